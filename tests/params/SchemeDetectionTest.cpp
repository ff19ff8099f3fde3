// Which of the three naming schemes a parameter list selects.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ParamRecords.h"

namespace {

using namespace paramtest;

// Runs a table of parameter lists through DefaultEncoderGenParams and compares, as text, the
// scheme each list selects or the reason it is refused. DetectedScheme folds both outcomes into
// one string, so a list that throws is just another row. Two further tests build parameter sets by
// hand: one counts fill calls through a subclass, the other destroys the source list before it
// asks the set anything.
const std::string kPaper = "PaperMetaData";

std::string DetectedScheme(const ParamList &list) {
    // Construction and the Scheme() call both sit inside the try, so a wrong tag met by either
    // becomes the row's result.
    try {
        return SchemeName(DefaultEncoderGenParams(list).Scheme());
    } catch (const PMPGenParamException &e) {
        return ShowReason(e);
    }
}

struct SchemeRow {
    const char *what;
    ParamList list;
    std::string expected;
};

// Type is matched byte for byte and, if it fits, wins over the counts. For the counts only the
// presence of both exact names matters, not their tags or contents. The rows use kPaper during
// static initialisation, so it must stay defined above this table.
const SchemeRow kSchemes[] = {
    {"empty list", {}, "EGPSchemeGeneral"},
    {"Type PaperMetaData", List({Text("Type", kPaper)}), "EGPSchemePaperMetaData"},
    {"Type PaperMetaData beats both code-word counts",
     List({Short("nCodeWordCol", 3), Short("nCodeWordRow", 4), Text("Type", kPaper)}), "EGPSchemePaperMetaData"},
    {"both code-word counts", List({Short("nCodeWordRow", 4), Short("nCodeWordCol", 3)}), "EGPSchemeCodeWordCount"},
    {"only nCodeWordCol", List({Short("nCodeWordCol", 3)}), "EGPSchemeGeneral"},
    {"only nCodeWordRow", List({Short("nCodeWordRow", 3)}), "EGPSchemeGeneral"},
    {"code-word counts as byte strings, any content",
     List({Text("nCodeWordCol", "not a number"), Text("nCodeWordRow", "")}), "EGPSchemeCodeWordCount"},
    {"code-word counts of two other types", List({Double("nCodeWordCol", -1), UInt("nCodeWordRow", 0)}),
     "EGPSchemeCodeWordCount"},
    {"a code-word count in another letter case", List({Short("nCodeWordCol", 3), Short("ncodewordrow", 4)}),
     "EGPSchemeGeneral"},
    {"Type in lower case", List({Text("Type", "papermetadata")}), "EGPSchemeGeneral"},
    {"Type in upper case", List({Text("Type", "PAPERMETADATA")}), "EGPSchemeGeneral"},
    {"Type with one letter case changed", List({Text("Type", "PaperMetadata")}), "EGPSchemeGeneral"},
    {"Type with a further letter", List({Text("Type", kPaper + "s")}), "EGPSchemeGeneral"},
    {"Type with a trailing zero byte (14 bytes)", List({Text("Type", std::string("PaperMetaData\0", 14))}),
     "EGPSchemeGeneral"},
    {"Type that is a prefix", List({Text("Type", "PaperMeta")}), "EGPSchemeGeneral"},
    {"Type empty", List({Text("Type", "")}), "EGPSchemeGeneral"},
    {"another Type with both counts decides by the counts",
     List({Text("Type", "Other"), Short("nCodeWordCol", 3), Short("nCodeWordRow", 4)}), "EGPSchemeCodeWordCount"},
    {"lower-case type PaperMetaData", List({Text("type", kPaper)}), "EGPSchemeGeneral"},
    {"lower-case type PaperMetaData with both counts",
     List({Text("type", kPaper), Short("nCodeWordCol", 3), Short("nCodeWordRow", 4)}), "EGPSchemeCodeWordCount"},
    {"only the first Type counts", List({Text("Type", "Other"), Text("Type", kPaper)}), "EGPSchemeGeneral"},
    {"a later Type of a wrong tag is never read", List({Text("Type", kPaper), Int("Type", 1)}),
     "EGPSchemePaperMetaData"},
    {"Type as a PMP_TYPE_INT integer", List({Int("Type", 0)}), "reason 1"},
    {"Type as a PMP_TYPE_UINT integer, even with both counts",
     List({Short("nCodeWordCol", 3), Short("nCodeWordRow", 4), UInt("Type", 0)}), "reason 1"},
    {"Type as a double", List({Double("Type", 0)}), "reason 1"},
};

TEST(SchemeDetection, Cases) {
    for (const SchemeRow &row : kSchemes)
        EXPECT_EQ(DetectedScheme(row.list), row.expected) << row.what;
}

// A parameter set that counts the fills it is asked for once it is built.
class CountingParams : public DefaultEncoderGenParams {
public:
    using DefaultEncoderGenParams::DefaultEncoderGenParams;
    // A virtual call made while the base constructor runs reaches the base version, since the
    // derived part does not exist yet. The three overrides therefore see only calls made after
    // construction, and they fill nothing.
    void FillPaperMetaDataDefaults() override { ++fills; }
    void FillGeneralDefaults() override { ++fills; }
    void FillCodeWordCountDefaults() override { ++fills; }
    int fills = 0;
};

TEST(SchemeDetection, LaterParameterSetsFindTheTablesFilled) {
    const ParamList list = List({Text("Type", kPaper)});
    // Not read again; it is here so that a set with this scheme has been built before the counting
    // one.
    const DefaultEncoderGenParams first(list);
    CountingParams later(list);
    // Runs the detection on the finished object, where the overrides can be reached.
    later.DetectScheme();
    EXPECT_EQ(later.fills, 0);
    EXPECT_EQ(later.Scheme(), EGPSchemePaperMetaData);
}

TEST(SchemeDetection, TheSetKeepsItsOwnCopyOfTheList) {
    // Held by pointer so that the list can be destroyed while params lives on.
    auto list = std::make_unique<ParamList>(List({Text("Type", kPaper), Double("Resolution", 150.0)}));
    const DefaultEncoderGenParams params(*list);
    list.reset();
    EXPECT_EQ(params.Scheme(), EGPSchemePaperMetaData);
    EXPECT_EQ(params.GetDouble(EGP_RESOLUTION), 150.0);
}

} // namespace
