// The printer measured and given back as a user does it: pdf417-grade
// --save-printer from scans, --printer in pdf417-grade and pdf417-encode
// --grade giving the grade of the same explicit print options, and a bad
// profile refused with the field at fault named.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Json.h"
#include "PrinterProfile.h"
#include "lib/grading/GradingSupport.h"
#include "lib/grading/ScanSimulator.h"

namespace {

using gradetest::ToolRun;

// Follows a printer profile from measurement to use. ScanFile simulates scans of a print with
// known gain and blur, SaveProfile has pdf417-grade turn two of them into a profile, and the tests
// hand that file to the grader and the encoder. ExplicitOptions writes the same profile out as
// print options, so that both routes can be compared by their output. The other tests check that
// faulty profiles are refused and that a failed measurement leaves an existing file as it was.
ToolRun Grade(const std::string &args) { return gradetest::RunTool(PDF417_GRADE_PATH, args, 60); }
ToolRun Encode(const std::string &args) { return gradetest::RunTool(PDF417_ENCODE_PATH, args, 60); }

std::string Quoted(const std::string &path) { return "'" + path + "'"; }

std::string ReadBytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The stream closes on return, so the file is complete before a tool is started on it.
void WritePgm(const std::string &path, const GreyImage &g) {
    std::ofstream f(path, std::ios::binary);
    f << "P5\n" << g.width << " " << g.height << "\n255\n";
    f.write(reinterpret_cast<const char *>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
}

// The scans, the master and the encoder's drawing in the first test all carry this message, so the
// profile is used on the symbol it was measured from.
const char kMessage[] = "Printer 7, label stock B";

// A scan at 600 ppi of a 300 dpi print of the message with 3-dot modules.
std::string ScanFile(const std::string &name, double gainX, double gainY, double blur, uint32_t seed) {
    // Encoded at one pixel a module, the raster gives the bare module pattern. The size in dots
    // and the scan's resolution are left to the simulator.
    const gradetest::ModuleRows rows = gradetest::ModuleRowsOf(gradetest::Encode(kMessage, 1, 3).raster);
    gradetest::PrintAndScan p;
    p.gainX = gainX;
    p.gainY = gainY;
    p.blur = blur;
    p.noise = 0.01;
    // The noise is drawn from the seed, so two scans can differ from each other and still be the
    // same on every run.
    p.seed = seed;
    std::string path = gradetest::TempPath(name);
    WritePgm(path, gradetest::ScanSimulator(rows, p).Scan());
    return path;
}

// Four decimals are what the typed options carry. The exact comparison of reports below relies on
// this rounding being too fine to show in them.
std::string Number(double v, const char *format = "%.4f") {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

// The print options a profile stands for, as a user would type them.
std::string ExplicitOptions(const grading::PrinterProfile &p) {
    return "--print-gain " + Number(p.gainAlongDots) + "," + Number(p.gainAcrossDots) + " --print-blur " +
           Number(p.blurDots) + " --print-ink " + Number(p.ink) + " --print-paper " + Number(p.paper);
}

// The profile as read back from the file at path. The file is left in place for --printer, and
// whoever calls SaveProfile removes it.
struct Saved {
    std::string path;
    grading::PrinterProfile profile;
};

// The scans differ on purpose, so the profile has a mean and a spread to record. Gains of 0.6 and
// 0.9 dots along the rows average 0.75, and blurs of 0.5 and 0.7 average 0.6.
Saved SaveProfile() {
    const std::string a = ScanFile("scan-a.pgm", 0.6, 0.3, 0.5, 1), b = ScanFile("scan-b.pgm", 0.9, 0.45, 0.7, 2);
    Saved s{gradetest::TempPath("printer.json"), {}};
    // Removes a file left by an earlier run, which could otherwise be taken for the one written
    // now.
    std::remove(s.path.c_str());
    const ToolRun run = Grade(Quoted(a) + " " + Quoted(b) +
                              " --resolution 600 --printer-resolution 300 --save-printer " + Quoted(s.path));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("image: " + a), std::string::npos) << run.out;
    // These are the first scan's figures: with 3-dot modules, 0.60 dots are 0.20 X and 0.30 dots
    // are 0.10 X.
    EXPECT_NE(run.out.find("print growth: bars +0.20 X (+0.60 dots) along the rows, +0.10 X (+0.30 dots) across"),
              std::string::npos)
        << run.out;
    s.profile = grading::ReadPrinterProfile(ReadBytes(s.path));
    std::remove(a.c_str());
    std::remove(b.c_str());
    return s;
}

TEST(PrinterProfileCommand, SavedFromScansGivesTheGradeOfItsExplicitOptions) {
    const Saved saved = SaveProfile();
    const grading::PrinterProfile &p = saved.profile;
    EXPECT_EQ(p.version, 1);
    EXPECT_DOUBLE_EQ(p.printerResolution, 300);
    // An ASSERT, because the means and ranges below make sense only if both scans were taken in.
    ASSERT_EQ(p.scans.size(), 2u);
    EXPECT_NEAR(p.gainAlongDots, 0.75, 0.15);
    EXPECT_NEAR(p.gainAlong.min, 0.6, 0.15);
    // The tolerance is half the distance between the two gains, so the least and the greatest
    // cannot be mistaken for each other.
    EXPECT_NEAR(p.gainAlong.max, 0.9, 0.15);
    EXPECT_NEAR(p.blurDots, 0.6, 0.3);
    EXPECT_LT(p.blur.min, p.blur.max);

    const GreyImage master = gradetest::Encode(kMessage, 3, 3).grey;
    const std::string image = gradetest::TempPath("master.pgm");
    WritePgm(image, master);
    const ToolRun profiled = Grade(Quoted(image) + " --resolution 300 --printer " + Quoted(saved.path));
    const ToolRun typed = Grade(Quoted(image) + " --resolution 300 " + ExplicitOptions(p));
    EXPECT_EQ(profiled.status, typed.status);
    // The whole output must match, first line included, so a profile may not add a word of its own
    // to the report.
    EXPECT_EQ(profiled.out, typed.out);
    EXPECT_NE(profiled.out.find("graded: a simulated print of the image: gain"), std::string::npos) << profiled.out;
    const ToolRun json = Grade(Quoted(image) + " --resolution 300 --json --printer " + Quoted(saved.path));
    EXPECT_EQ(json.out, Grade(Quoted(image) + " --resolution 300 --json " + ExplicitOptions(p)).out);

    // An option given over the profile wins, whichever comes first.
    const ToolRun sharp = Grade("--print-blur 0 " + Quoted(image) + " --resolution 300 --printer " +
                                Quoted(saved.path));
    EXPECT_NE(sharp.out.find(", no blur, ink " + Number(p.ink, "%.3f")), std::string::npos) << sharp.out;
    // A profile of a 300 dpi printer does not print a 600 ppi image.
    const ToolRun other = Grade(Quoted(image) + " --resolution 600 --printer " + Quoted(saved.path));
    EXPECT_EQ(other.status, 2) << other.out;
    EXPECT_NE(other.out.find("printer_resolution: the profile is of a 300 dpi printer"), std::string::npos)
        << other.out;

    // pdf417-encode --grade prints the same way with the profile as with its flags.
    const std::string drawn = gradetest::TempPath("drawn.png");
    const std::string draw = "'" + std::string(kMessage) + "' -o " + Quoted(drawn) + " --resolution 300 --grade ";
    // The image is drawn at the 300 dots an inch the profile was measured at, as the grade
    // requires.
    const ToolRun encoded = Encode(draw + "--printer " + Quoted(saved.path));
    EXPECT_EQ(encoded.status, 0) << encoded.out;
    EXPECT_NE(encoded.out.find("gain " + Number(p.gainAlongDots, "%+.2f") + " dots"), std::string::npos) << encoded.out;
    // A profile of another resolution than the drawing's fails its grade.
    const ToolRun mismatch = Encode("'ABC' -o " + Quoted(drawn) + " --resolution 600 --grade --printer " +
                                    Quoted(saved.path));
    // The encoder ends with 1 here, while the grader answers the same mismatch with 2.
    EXPECT_EQ(mismatch.status, 1) << mismatch.out;
    EXPECT_NE(mismatch.out.find("printer_resolution"), std::string::npos) << mismatch.out;
    // The last name is one the encoder may have used for the drawing that failed. Removing a file
    // that is not there does no harm.
    for (const std::string &f : {image, drawn, saved.path, drawn + ".unverified.png"})
        std::remove(f.c_str());
}

struct BadProfile {
    const char *what;
    std::string text; // empty: the file is not made
    std::string said;
};

TEST(PrinterProfileCommand, BadProfilesAreRefusedWithTheFieldNamed) {
    const GreyImage master = gradetest::Encode("ABC", 3, 2).grey;
    const std::string image = gradetest::TempPath("bad-master.pgm"), profile = gradetest::TempPath("bad.json");
    WritePgm(image, master);
    const std::string good = R"({"version": 1, "printer_resolution": 300, "gain_along_dots": 0.5,
        "gain_across_dots": 0.2, "blur_dots": 0.6, "ink": 0.05, "paper": 0.85})";
    // Changes the first match in the good profile, leaving one fault a case. The text must occur
    // there: otherwise find gives npos and replace throws std::out_of_range.
    const auto with = [&](const std::string &from, const std::string &to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // The malformed text is 13 characters long, so the missing brace is reported at column 14,
    // just past its end. An ink of 0.9 is a possible reflectance by itself and is refused only
    // against the paper's 0.85. The last case is one byte over the bound.
    const BadProfile cases[] = {
        {"missing", "", "cannot read it"},
        {"malformed", "{\"version\": 1", "profile: not JSON: '}' expected at line 1, column 14"},
        {"from a later version", with("\"version\": 1", "\"version\": 3"), "version: 3 is of a later pdf417-grade"},
        {"a negative resolution", with("300", "-300"), "printer_resolution: -300 is impossible"},
        {"negative blur", with("0.6", "-0.6"), "blur_dots: -0.6 is impossible"},
        {"ink lighter than paper", with("0.05", "0.9"), "ink: ink (0.9000) must be darker than paper"},
        {"a reflectance past 1", with("0.85", "1.5"), "paper: 1.5 is impossible"},
        {"an unknown field", with("\"version\": 1", "\"version\": 1, \"gain\": 0"), "gain: unknown field"},
        {"past the size bound", std::string(grading::kJsonMaxBytes + 1, ' '),
         "over " + std::to_string(grading::kJsonMaxBytes) + " bytes"},
    };
    for (const BadProfile &c : cases) {
        // Clears the profile of the case before, so that an empty text really means no file.
        std::remove(profile.c_str());
        if (!c.text.empty())
            WriteBytes(profile, c.text);
        const ToolRun grade = Grade(Quoted(image) + " --printer " + Quoted(profile));
        EXPECT_EQ(grade.status, 2) << c.what << ": " << grade.out;
        // The grader's message names the option and the path before the fault, so the user can see
        // which file to mend.
        EXPECT_NE(grade.out.find("--printer " + profile + ": " + c.said), std::string::npos)
            << c.what << ": " << grade.out;
        const ToolRun encode = Encode("ABC -o " + Quoted(gradetest::TempPath("bad.png")) + " --grade --printer " +
                                      Quoted(profile));
        EXPECT_EQ(encode.status, 2) << c.what << ": " << encode.out;
        EXPECT_NE(encode.out.find(c.said), std::string::npos) << c.what << ": " << encode.out;
    }
    // The root directory exists but is not a file, which is a different case from a missing path.
    EXPECT_EQ(Grade(Quoted(image) + " --printer /").status, 2);
    EXPECT_NE(Grade(Quoted(image) + " --printer /").out.find("not a regular file"), std::string::npos);
    for (const std::string &f : {image, profile, gradetest::TempPath("bad.png")})
        std::remove(f.c_str());
}

// A profile is only written of scans measured in printer dots, and nothing
// in its place is touched otherwise.
TEST(PrinterProfileCommand, IsNotSavedWithoutFiguresInDots) {
    const std::string scan = ScanFile("coarse.pgm", 0.6, 0.3, 0.5, 3), profile = gradetest::TempPath("kept.json");
    // Known contents stand in for a profile saved earlier, and both failed runs below must leave
    // them alone.
    WriteBytes(profile, "what was there");
    // Without --printer-resolution the growth cannot be turned into printer dots, which a profile
    // is made of.
    const ToolRun noPrinter = Grade(Quoted(scan) + " --resolution 600 --save-printer " + Quoted(profile));
    EXPECT_EQ(noPrinter.status, 1) << noPrinter.out;
    EXPECT_NE(noPrinter.out.find("not written: " + scan + ": no figures in printer dots"), std::string::npos)
        << noPrinter.out;
    // The same scan, now declared to be at 400 ppi: 400 / 300 = 1.33 pixels a dot, under the two
    // needed.
    const ToolRun coarse = Grade(Quoted(scan) + " --resolution 400 --printer-resolution 300 --save-printer " +
                                 Quoted(profile));
    EXPECT_EQ(coarse.status, 1) << coarse.out;
    EXPECT_NE(coarse.out.find("at least 2 pixels a dot, and this one has 1.33"), std::string::npos) << coarse.out;
    EXPECT_EQ(ReadBytes(profile), "what was there");
    // Several images only for a profile, and never with one-file outputs.
    EXPECT_EQ(Grade(Quoted(scan) + " " + Quoted(scan)).status, 2);
    EXPECT_EQ(Grade(Quoted(scan) + " " + Quoted(scan) + " --save-printer " + Quoted(profile) + " --map m.png").status,
              2);
    std::remove(scan.c_str());
    std::remove(profile.c_str());
}

} // namespace
