// Settings read by index through the default table of the scheme in force,
// and by name; the three default tables themselves.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "support/ParamRecords.h"

namespace {

using namespace paramtest;

using Read = std::function<std::string(const EncoderGenParams &)>;

// Each reader builder only stores the accessor and the index; the read happens later, on the
// parameter set that Outcome builds. The type word in the result keeps equal numbers apart:
// \"short 4\" is not \"uint 4\".
Read GetDouble(int32_t i) {
    return [i](const EncoderGenParams &p) { return ShowDouble(p.GetDouble(i)); };
}
Read GetShort(int32_t i) {
    return [i](const EncoderGenParams &p) { return "short " + std::to_string(p.GetShort(i)); };
}
Read GetInt(int32_t i) {
    return [i](const EncoderGenParams &p) { return "int " + std::to_string(p.GetInt(i)); };
}
Read GetUInt(int32_t i) {
    return [i](const EncoderGenParams &p) { return "uint " + std::to_string(p.GetUInt(i)); };
}
Read GetBytes(int32_t i) {
    return [i](const EncoderGenParams &p) { return ShowBytes(p.GetBytes(i)); };
}
// The capture is by value, so the closure holds its own copy of the name and can outlive the
// temporary string that a table row passes in.
Read GetUIntByName(const std::string &name, uint32_t fallback) {
    return [=](const EncoderGenParams &p) { return "uint " + std::to_string(p.GetUIntByName(name, fallback)); };
}

// Must stay above kAccess: objects at namespace scope in one file are initialised in order of
// definition, and the table copies this string while it is being built.
const std::string kInternal = "internal";

// Turns a value, a parameter error or an internal error into one string, so that every row is
// checked by the same comparison. The parameter set is built inside the try block, so an error
// thrown by its constructor is shown the same way. An exception of another type leaves the
// function and fails the test.
std::string Outcome(const ParamList &list, const Read &read) {
    try {
        const DefaultEncoderGenParams params(list);
        return read(params);
    } catch (const PMPGenParamException &e) {
        return ShowReason(e);
    } catch (const EncoderGenParams::EGPInternalException &) {
        return kInternal;
    }
}

// The order is kept, head before more, which matters because the first record of a name wins. A
// row can therefore add a second record of a name but cannot override one from head.
ParamList With(std::initializer_list<PMPGenParamValue> head, std::initializer_list<PMPGenParamValue> more) {
    ParamList list;
    for (const PMPGenParamValue &r : head)
        list.Append(r);
    for (const PMPGenParamValue &r : more)
        list.Append(r);
    return list;
}

// One list per scheme, with whatever else a row sends after the records
// that select it.
ParamList Paper(std::initializer_list<PMPGenParamValue> more = {}) {
    return With({Text("Type", "PaperMetaData")}, more);
}
// No record selects a scheme here, which leaves the general one in force.
ParamList General(std::initializer_list<PMPGenParamValue> more = {}) { return With({}, more); }
ParamList Counts(std::initializer_list<PMPGenParamValue> more = {}) {
    // Both counts are sent as shorts, though their names seem to be enough to select the scheme:
    // the row that sends both as byte strings still reads the short default 0 from this scheme's
    // table.
    return With({Short("nCodeWordCol", 3), Short("nCodeWordRow", 4)}, more);
}

// The expected text is what Outcome returns: a shown value, \"reason 1\" for a wrong tag, \"reason
// 2\" for a required record that is absent, or \"internal\" for an index the table does not hold.
struct AccessRow {
    const char *what;
    ParamList list;
    Read read;
    std::string expected;
};

// Built once for the rows whose default is the one-character text 0, and defined before the table
// for the same reason as kInternal.
const std::string kZeroText = ShowBytes(B("0"));

// The prefixes s0, s1 and s2 stand for the schemes of Paper, General and Counts. A required entry
// fails with reason 2 when absent and reason 1 when its tag is wrong; an optional entry gives its
// default in both cases. For an optional entry the accessor must also match the tag in the table:
// GetInt of moduleWidth fails with reason 1 even when the record was sent as an int, because the
// table says double. Indexes run from 0 to 11, so -1 and 12 are the nearest ones outside.
const AccessRow kAccess[] = {
    // EGPSchemeCodeWordCount: resolution is optional, sizes are integers.
    {"s2 Resolution absent gives 300", Counts(), GetDouble(EGP_RESOLUTION), ShowDouble(300.0)},
    {"s2 Resolution as PMP_TYPE_INT gives 300", Counts({Int("Resolution", 150)}), GetDouble(EGP_RESOLUTION),
     ShowDouble(300.0)},
    {"s2 Resolution sent", Counts({Double("Resolution", 150.0)}), GetDouble(EGP_RESOLUTION), ShowDouble(150.0)},
    {"s2 Width as PMP_TYPE_INT", Counts({Int("Width", 640)}), GetInt(EGP_WIDTH), "int 640"},
    {"s2 Width absent", Counts(), GetInt(EGP_WIDTH), "reason 2"},
    {"s2 Width as double read as int", Counts({Double("Width", 2.0)}), GetInt(EGP_WIDTH), "reason 1"},
    {"s2 Width as double read as double: only the name comes from the table", Counts({Double("Width", 2.0)}),
     GetDouble(EGP_WIDTH), ShowDouble(2.0)},
    {"s2 XSymWidth 0xFFFF", Counts({Short("XSymWidth", 0xFFFF)}), GetShort(EGP_MODULE_WIDTH), "short 65535"},
    {"s2 XSymWidth as PMP_TYPE_UINT", Counts({UInt("XSymWidth", 3)}), GetShort(EGP_MODULE_WIDTH), "reason 1"},
    {"s2 two ECC, the first of PMP_TYPE_UINT", Counts({UInt("ECC", 2), Short("ECC", 3)}), GetShort(EGP_ECC_LEVEL),
     "reason 1"},
    {"s2 two ECC, the first of PMP_TYPE_SHORT", Counts({Short("ECC", 3), UInt("ECC", 2)}), GetShort(EGP_ECC_LEVEL),
     "short 3"},
    {"s2 nCodeWordRow as sent", Counts(), GetShort(EGP_ROWS), "short 4"},
    {"s2 nCodeWordRow as a byte string gives its default", List({Text("nCodeWordCol", "3"), Text("nCodeWordRow", "4")}),
     GetShort(EGP_ROWS), "short 0"},
    {"s2 optional index read by an accessor of another tag", Counts(), GetDouble(EGP_ROWS), "reason 1"},
    {"s2 modelNumber default", Counts(), GetUInt(EGP_MODEL_NUMBER), "uint 2"},
    {"s2 Version default", Counts(), GetUInt(EGP_VERSION), "uint 1"},
    {"s2 Symbology default is empty", Counts(), GetBytes(EGP_SYMBOLOGY), "bytes[0]"},
    {"s2 index 12", Counts(), GetDouble(12), kInternal},
    {"s2 index -1", Counts(), GetDouble(-1), kInternal},

    // EGPSchemePaperMetaData: everything the driver reads is required.
    {"s0 Resolution absent", Paper(), GetDouble(EGP_RESOLUTION), "reason 2"},
    {"s0 Resolution as PMP_TYPE_INT", Paper({Int("Resolution", 300)}), GetDouble(EGP_RESOLUTION), "reason 1"},
    {"s0 Resolution sent", Paper({Double("Resolution", 600.0)}), GetDouble(EGP_RESOLUTION), ShowDouble(600.0)},
    {"s0 Width as PMP_TYPE_INT read as double", Paper({Int("Width", 42)}), GetDouble(EGP_WIDTH), "reason 1"},
    {"s0 Width as PMP_TYPE_INT read as int", Paper({Int("Width", 42)}), GetInt(EGP_WIDTH), "int 42"},
    {"s0 ECC keeps all 32 bits", Paper({UInt("ECC", 0xFFFFFFFFu)}), GetUInt(EGP_ECC_LEVEL), "uint 4294967295"},
    {"s0 ECC absent", Paper(), GetUInt(EGP_ECC_LEVEL), "reason 2"},
    {"s0 ECC in another letter case is absent", Paper({UInt("ecc", 2)}), GetUInt(EGP_ECC_LEVEL), "reason 2"},
    {"s0 XSymWidth as PMP_TYPE_SHORT", Paper({Short("XSymWidth", 3)}), GetUInt(EGP_MODULE_WIDTH), "reason 1"},
    {"s0 nCodeWordRow as PMP_TYPE_UINT", Paper({UInt("nCodeWordRow", 5)}), GetUInt(EGP_ROWS), "uint 5"},
    {"s0 nCodeWordRow as PMP_TYPE_SHORT gives its default", Paper({Short("nCodeWordRow", 5)}), GetUInt(EGP_ROWS),
     "uint 0"},
    {"s0 Type as sent", Paper(), GetBytes(EGP_TYPE), ShowBytes(B("PaperMetaData"))},
    {"s0 index 12", Paper(), GetDouble(12), kInternal},
    {"s0 index -1", Paper(), GetDouble(-1), kInternal},

    // EGPSchemeGeneral: module sizes and the level are optional.
    {"s1 moduleWidth absent", General(), GetDouble(EGP_MODULE_WIDTH), ShowDouble(0.01333333)},
    {"s1 moduleHeight absent", General(), GetDouble(EGP_MODULE_HEIGHT), ShowDouble(0.02666667)},
    {"s1 moduleWidth sent", General({Double("moduleWidth", 0.02)}), GetDouble(EGP_MODULE_WIDTH), ShowDouble(0.02)},
    {"s1 moduleWidth as PMP_TYPE_INT gives its default", General({Int("moduleWidth", 3)}), GetDouble(EGP_MODULE_WIDTH),
     ShowDouble(0.01333333)},
    {"s1 two moduleWidth, the first of a wrong tag, give the default",
     General({Int("moduleWidth", 3), Double("moduleWidth", 0.05)}), GetDouble(EGP_MODULE_WIDTH),
     ShowDouble(0.01333333)},
    {"s1 GetInt of moduleWidth, absent", General(), GetInt(EGP_MODULE_WIDTH), "reason 1"},
    {"s1 GetInt of moduleWidth, sent as PMP_TYPE_INT", General({Int("moduleWidth", 3)}), GetInt(EGP_MODULE_WIDTH),
     "reason 1"},
    {"s1 errorCorrectionLevel as PMP_TYPE_UINT gives \"0\"", General({UInt("errorCorrectionLevel", 5)}),
     GetBytes(EGP_ECC_LEVEL), kZeroText},
    {"s1 errorCorrectionLevel absent gives \"0\"", General(), GetBytes(EGP_ECC_LEVEL), kZeroText},
    {"s1 errorCorrectionLevel sent", General({Text("errorCorrectionLevel", "5")}), GetBytes(EGP_ECC_LEVEL),
     ShowBytes(B("5"))},
    {"s1 errorCorrectionLevel sent empty", General({Text("errorCorrectionLevel", "")}), GetBytes(EGP_ECC_LEVEL),
     "bytes[0]"},
    {"s1 errorCorrectionLevel keeps its zeros",
     General({Text("errorCorrectionLevel", std::string("1\0"
                                                       "2",
                                                       3))}),
     GetBytes(EGP_ECC_LEVEL), "bytes[3] 31 00 32"},
    {"s1 dataRowCount absent gives \"0\"", General(), GetBytes(EGP_ROWS), kZeroText},
    {"s1 Resolution is required", General(), GetDouble(EGP_RESOLUTION), "reason 2"},
    {"s1 Width sent", General({Double("Width", 1.25)}), GetDouble(EGP_WIDTH), ShowDouble(1.25)},
    {"s1 lower-case type is its index 1", General({Text("type", "x"), Text("Type", "y")}), GetBytes(EGP_TYPE),
     ShowBytes(B("x"))},
    {"s1 index 12", General(), GetDouble(12), kInternal},
    {"s1 index -1", General(), GetDouble(-1), kInternal},
    {"s1 index 12 with another accessor", General(), GetBytes(12), kInternal},

    // By name, in any scheme, with the caller's fallback.
    {"XShave absent", General(), GetUIntByName("XShave", 0), "uint 0"},
    {"XShave absent, fallback 9", Counts(), GetUIntByName("XShave", 9), "uint 9"},
    {"XShave as a double", General({Double("XShave", 3.0)}), GetUIntByName("XShave", 0), "uint 0"},
    {"XShave as PMP_TYPE_INT", Paper({Int("XShave", 3)}), GetUIntByName("XShave", 0), "uint 0"},
    {"XShave as PMP_TYPE_UINT holding 3", General({UInt("XShave", 3)}), GetUIntByName("XShave", 0), "uint 3"},
    {"xshave is another name", General({UInt("xshave", 3)}), GetUIntByName("XShave", 0), "uint 0"},
    {"only the first XShave counts", General({Double("XShave", 1.0), UInt("XShave", 3)}), GetUIntByName("XShave", 0),
     "uint 0"},
    {"ReaderInitialization in EGPSchemeCodeWordCount", Counts({UInt("ReaderInitialization", 1)}),
     GetUIntByName("ReaderInitialization", 0), "uint 1"},
};

// Each row gets a parameter set of its own, and a failed expectation does not stop the loop, so
// one run reports all the rows that differ.
TEST(ParamAccess, Cases) {
    for (const AccessRow &row : kAccess)
        EXPECT_EQ(Outcome(row.list, row.read), row.expected) << row.what;
}

// The comparisons are exact on purpose. 1.0 / 75 is 0.0133333333..., about 3.3e-9 above the
// written 0.01333333, and 2.0 / 75 lies about as far below 0.02666667. A tolerance would hide a
// table filled with the fractions instead.
TEST(ParamAccess, ModuleDefaultsAreTheWrittenDecimalsNotSeventyFifths) {
    const DefaultEncoderGenParams params(General());
    EXPECT_EQ(params.GetDouble(EGP_MODULE_WIDTH), 0.01333333);
    EXPECT_NE(params.GetDouble(EGP_MODULE_WIDTH), 1.0 / 75);
    EXPECT_EQ(params.GetDouble(EGP_MODULE_HEIGHT), 0.02666667);
    EXPECT_NE(params.GetDouble(EGP_MODULE_HEIGHT), 2.0 / 75);
}

TEST(ParamAccess, BytesToTextKeepsEveryByte) {
    const std::string text = BytesToText(Bytes{0x31, 0x00, 0x32});
    EXPECT_EQ(text.size(), 3u);
    // The literal is split so that the digit 2 is not read as part of the octal escape, and the
    // length is passed because a plain C string would end at the zero byte.
    EXPECT_EQ(text, std::string("1\0"
                                "2",
                                3));
    EXPECT_EQ(BytesToText(Bytes{}), "");
}

// A parameter set over tables of the test's own making.
constexpr EGPDefault kOwnPaper[] = {{EGP_WIDTH, "Width", PMP_TYPE_DOUBLE, 2, 0, ""}}; // neither required nor optional
// The defaults 1.0 here and 2.0 in the next table differ only so that the value read tells which
// table it came from.
constexpr EGPDefault kOwnGeneral[] = {{EGP_WIDTH, "Width", PMP_TYPE_DOUBLE, EGPOptional, 1.0, ""}};
constexpr EGPDefault kOwnCounts[] = {{EGP_WIDTH, "Width", PMP_TYPE_DOUBLE, EGPOptional, 2.0, ""}};

// The tables are built by member initialisers from the constant arrays, so the fill hooks have
// nothing to do. Those members come into being after the base constructor has run, and the base
// constructor therefore must not depend on them.
class OwnTables : public EncoderGenParams {
public:
    // The assignment runs after the base constructor and so replaces whatever scheme the list led
    // to. This lets a test pair a scheme with a list that would not select it.
    OwnTables(const ParamList &list, EGPScheme forced) : EncoderGenParams(list) { scheme = forced; }
    void FillPaperMetaDataDefaults() override {}
    void FillGeneralDefaults() override {}
    void FillCodeWordCountDefaults() override {}
    const EGPDefaultTable &PaperMetaDataDefaults() const override { return paper; }
    const EGPDefaultTable &GeneralDefaults() const override { return general; }
    const EGPDefaultTable &CodeWordCountDefaults() const override { return counts; }

protected:
    void EnsureDefaultsFilled() override {}

private:
    EGPDefaultTable paper{kOwnPaper}, general{kOwnGeneral}, counts{kOwnCounts};
};

TEST(ParamAccess, AnEntryNeitherRequiredNorOptionalIsAnInternalError) {
    // The record is present and has the right tag, so the exception can come only from the entry's
    // flag of 2, not from a missing or mistyped value.
    const OwnTables params(List({Double("Width", 5.0)}), EGPSchemePaperMetaData);
    EXPECT_THROW(params.GetDouble(EGP_WIDTH), EncoderGenParams::EGPInternalException);
}

TEST(ParamAccess, AnySchemeBeyondTheGeneralOneReadsTheCodeWordCountTable) {
    // The lists are empty, so each read falls through to the default of its table.
    EXPECT_EQ(OwnTables(ParamList(), EGPSchemeGeneral).GetDouble(EGP_WIDTH), 1.0);
    EXPECT_EQ(OwnTables(ParamList(), EGPSchemeCodeWordCount).GetDouble(EGP_WIDTH), 2.0);
    // The value 7 gives 2.0 as well, which shows that the code word count table is the one left
    // over after the other two schemes and is not matched by its own number.
    EXPECT_EQ(OwnTables(ParamList(), static_cast<EGPScheme>(7)).GetDouble(EGP_WIDTH), 2.0);
}

TEST(DefaultTables, HoldExactlyTheTwelveRowsOfEachScheme) {
    // The braces matter: with round brackets the line would declare a function that takes a
    // pointer to a function returning ParamList. The list is empty because the tables do not
    // depend on what was sent.
    const DefaultEncoderGenParams params{ParamList()};
    // TableMismatches answers with text, and the empty string means that nothing differs;
    // otherwise the text appears in the failure message.
    EXPECT_EQ(TableMismatches(params), "");
}

TEST(DefaultTables, RefillingKeepsEveryEntry) {
    DefaultEncoderGenParams params{ParamList()};
    const EGPDefaultTable &general = params.GeneralDefaults();
    // The address is kept, not just the contents. A refill that emptied the table and built it
    // again could restore equal rows and still leave callers holding pointers to entries that are
    // gone.
    const EGPDefault *const before = general.Find(EGP_ECC_LEVEL);
    // A null here would make the later comparison pass with no entry found either time.
    ASSERT_NE(before, nullptr);
    params.FillGeneralDefaults();
    params.FillPaperMetaDataDefaults();
    params.FillCodeWordCountDefaults();
    EXPECT_EQ(general.Find(EGP_ECC_LEVEL), before);
    EXPECT_EQ(TableMismatches(params), "");
}

} // namespace
