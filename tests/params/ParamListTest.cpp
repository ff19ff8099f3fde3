// Lookups by name on a list of parameters: exact, case-sensitive, first match.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ParamRecords.h"

namespace {

using namespace paramtest;

// The positions in kLookups count the records in this order, from 0 to 4, so adding or moving a
// record means changing that table too. The two records named Width differ in tag as well as
// value, so picking the wrong one cannot go unnoticed.
ParamList Sample() {
    return List({
        Double("Width", 1.5),
        Int("Width", 7),
        Text("Type", "PaperMetaData"),
        UInt("Height", 3),
        Text("", "nameless"),
    });
}

// The name is a std::string because one row needs a zero byte inside it, which a C string could
// not carry.
struct LookupRow {
    const char *what;
    std::string name;
    int position; // -1: not found
};

const LookupRow kLookups[] = {
    {"exact name", "Type", 2},
    {"repeated name: the first record wins", "Width", 0},
    {"another letter case is another name", "type", -1},
    {"upper case is another name", "WIDTH", -1},
    {"a prefix is not a match", "Typ", -1},
    {"a longer name is not a match", "TypeX", -1},
    {"a trailing space counts", "Height ", -1},
    {"a trailing zero byte counts", std::string("Width\0", 6), -1},
    {"the empty name matches only itself", "", 4},
    {"absent name", "Resolution", -1},
};

// An absent name must show in three ways: Find gives end, Contains gives false and Get throws
// reason 2.
TEST(ParamListLookup, FindContainsAndGetAgree) {
    const ParamList list = Sample();
    for (const LookupRow &row : kLookups) {
        SCOPED_TRACE(row.what);
        const auto it = list.Find(row.name);
        if (row.position < 0) {
            EXPECT_EQ(it, list.end());
            EXPECT_FALSE(list.Contains(row.name));
            try {
                list.Get(row.name);
                // Reached only if Get returns; without it a Get that failed to throw would pass
                // unseen.
                ADD_FAILURE() << "Get found a record";
            } catch (const PMPGenParamException &e) {
                EXPECT_EQ(e.reason, 2);
            }
        } else {
            // The position is compared, since the name alone would not tell the two Width records
            // apart.
            EXPECT_EQ(it - list.begin(), row.position);
            EXPECT_TRUE(list.Contains(row.name));
            const PMPGenParamValue got = list.Get(row.name);
            EXPECT_EQ(got.Name(), row.name);
            EXPECT_EQ(Show(got), Show(list[static_cast<size_t>(row.position)]));
        }
    }
    EXPECT_EQ(list.Size(), 5u) << "lookups leave the list as it was";
}

TEST(ParamListLookup, GetOfARepeatedNameCopiesTheFirst) {
    const ParamList list = Sample();
    // Had the second Width been returned, AsDouble would throw, because that record holds an int.
    EXPECT_EQ(list.Get("Width").AsDouble(), 1.5);
}

TEST(ParamListLookup, GetReturnsADeepCopy) {
    // The list lives on the heap so that it can be destroyed before the copy is read. The two
    // addresses are compared while both still exist.
    auto list = std::make_unique<ParamList>(Sample());
    const PMPGenParamValue type = list->Get("Type");
    EXPECT_NE(type.Host().value.bytesValue, list->Find("Type")->Host().value.bytesValue);
    list.reset();
    EXPECT_EQ(type.AsBytes(), B("PaperMetaData"));
    // Reads the copy a second time through the host record, whose pointer must also address the
    // copy's own bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(type.Host().value.bytesValue), type.Host().length),
              "PaperMetaData");
}

TEST(ParamListLookup, CopiedListOwnsNewRecords) {
    auto original = std::make_unique<ParamList>(Sample());
    const ParamList copy(*original);
    // The nameless record is used because it is a byte string and so has a pointer to compare.
    EXPECT_NE(copy.Find("")->Host().value.bytesValue, original->Find("")->Host().value.bytesValue);
    original.reset();
    ASSERT_EQ(copy.Size(), 5u);
    EXPECT_EQ(copy.Get("").AsBytes(), B("nameless"));
    EXPECT_EQ(copy[1].AsInt(), 7) << "order and duplicates are kept";
}

// Lists short enough to keep their views inside themselves, and longer ones:
// whichever way a list is moved or copied, it reads its own records, never
// the source's, which is gone before it is read.
ParamList Numbered(size_t n, const std::string &prefix) {
    // With the prefix m, record 2 is named m2 and holds twenty letters a followed by 2. Each name
    // and value carries its index, so a record out of place shows.
    ParamList list;
    for (size_t i = 0; i < n; ++i)
        list.Append(Text(prefix + std::to_string(i), std::string(20, 'a') + std::to_string(i)));
    return list;
}

void ExpectNumbered(const ParamList &list, size_t n, const std::string &prefix) {
    ASSERT_EQ(list.Size(), n);
    for (size_t i = 0; i < n; ++i) {
        const PMPGenParamValue expected = Text(prefix + std::to_string(i), std::string(20, 'a') + std::to_string(i));
        ASSERT_EQ(list[i].Name(), expected.Name());
        ASSERT_EQ(Show(list[i]), Show(expected));
    }
    // With n = 0 there is no last record, and n - 1 would wrap around.
    if (n > 0) {
        EXPECT_EQ(list.Find(prefix + std::to_string(n - 1)) - list.begin(), static_cast<long>(n - 1));
    }
}

TEST(ParamListLookup, MovedAndCopiedListsReadTheirOwnRecords) {
    for (const size_t n : {size_t{0}, size_t{5}, size_t{32}, size_t{33}, size_t{80}}) {
        SCOPED_TRACE(n);
        auto source = std::make_unique<ParamList>(Numbered(n, "m"));
        const ParamList moved(std::move(*source));
        EXPECT_TRUE(source->Empty()) << "a moved-from list holds nothing";
        source.reset();
        ExpectNumbered(moved, n, "m");

        // The target already holds 3 or 50 records, so assignment has to replace both shorter and
        // longer contents; a leftover would show by its old prefix or by the size.
        for (const size_t before : {size_t{3}, size_t{50}}) {
            ParamList target = Numbered(before, "old");
            auto other = std::make_unique<ParamList>(Numbered(n, "a"));
            target = std::move(*other);
            other.reset();
            ExpectNumbered(target, n, "a");

            ParamList copied = Numbered(before, "old");
            copied = target;
            // The source of the copy is overwritten before the copy is read, so records shared
            // between the two would show.
            target = Numbered(1, "x");
            ExpectNumbered(copied, n, "a");
        }
    }
}

TEST(ParamListLookup, EmptyListFindsNothing) {
    // Even the empty name is not found, as it matches a record with that name and not the lack of
    // one.
    const ParamList list;
    EXPECT_FALSE(list.Contains(""));
    EXPECT_FALSE(list.Contains("Type"));
}

} // namespace
