/*
 * Predicts how the plug-in will treat a list of records without calling it. CheckRecords first
 * settles the scheme, then compares the tags sent with those that scheme reads, and last looks for
 * a resolution. Required records that are missing or mistyped become problems, other mistyped ones
 * are listed as ignored.
 */
#include "RecordCheck.h"

#include "zephrin_pmp.h"

namespace {

std::string Quoted(const std::string &name) { return "'" + name + "'"; }

} // namespace

RecordReport CheckRecords(const std::vector<ParamRecord> &records) {
    RecordReport report;

    const ParamRecord *type = FindParam(records, "Type");
    bool paper = false;
    if (type != nullptr) {
        // A mistyped 'Type' cannot select the paper scheme, so the choice goes on with the code
        // word test below, and the remaining checks follow whatever scheme that gives.
        if (type->tag != PMP_TYPE_BYTES)
            report.problems.push_back("'Type' is sent as " + DescribeTag(type->tag) +
                                      ", but the plug-in reads it as bytes (tag 11) to choose the scheme");
        else
            paper = type->bytes == "PaperMetaData";
    }
    if (paper)
        report.scheme = Scheme::Paper;
    else if (FindParam(records, "nCodeWordCol") != nullptr && FindParam(records, "nCodeWordRow") != nullptr)
        report.scheme = Scheme::Codewords;

    const std::string scheme = std::string("the ") + SchemeName(report.scheme) + " scheme";
    for (const SchemeParam &p : ParamsReadIn(report.scheme)) {
        const ParamRecord *found = FindParam(records, p.name);
        if (found == nullptr) {
            if (p.required)
                report.problems.push_back(Quoted(p.name) + " (" + p.role + ", " + DescribeTag(p.tag) +
                                          ") is missing; " + scheme + " requires it");
        } else if (found->tag != p.tag) {
            const std::string sent = Quoted(p.name) + " (" + p.role + ") is sent as " + DescribeTag(found->tag) +
                                     ", but " + scheme + " reads it as " + DescribeTag(p.tag);
            if (p.required)
                report.problems.push_back(sent);
            else
                report.ignored.push_back(sent + "; the plug-in uses its default instead");
        }
    }
    // An absent record is not reported here, as only a wrong tag makes the sent value count as 0.
    for (const SchemeParam &p : ParamsReadByName()) {
        const ParamRecord *found = FindParam(records, p.name);
        if (found != nullptr && found->tag != p.tag)
            report.ignored.push_back(Quoted(p.name) + " (" + p.role + ") is sent as " + DescribeTag(found->tag) +
                                     ", but the plug-in reads it as " + DescribeTag(p.tag) + "; it counts as 0");
    }

    const ParamRecord *resolution = FindParam(records, "Resolution");
    // A 'Resolution' with another tag is treated like a missing one: the code word scheme gets its
    // default, the others leave the field empty.
    if (resolution != nullptr && resolution->tag == PMP_TYPE_DOUBLE)
        report.resolution = resolution->value.doubleValue;
    else if (report.scheme == Scheme::Codewords)
        report.resolution = 300.0; // that scheme's default
    return report;
}
