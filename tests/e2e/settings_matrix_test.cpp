// Every key of the settings file's [OEMDEV] section, changed to a value the model offers (with the
// switch that makes it count turned on), imported through the driver's own settings import and printed
// with the printer's settings: the job must differ from the unchanged job, in its PJL lines or in its
// page description, unless the key stands in the table of settings that by design change no job, with
// its reason. A print setting that reaches nothing fails here. With ZT_MATRIX_SHOW set, each key's
// difference is printed (for bringing the tables up to date).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pjl_lines.h"
#include "printer_dc_fixture.h"
#include "rgb_picture.h"
#include "settings_matrix_cases.h"
#include "win/kernel.h"
#include "win/modules.h"

namespace {

namespace fs = std::filesystem;
using PFN_Settings = LONG(WINAPI*)(LPCSTR, LPCSTR);

constexpr char kPrinterA[] = "ZELTOR TL8810";
// Each shard takes the keys whose position in the sorted key map leaves its number as the
// remainder, and the suite is instantiated over the same constant, so the shards together cover
// every position once. Each shard also prints its own unchanged jobs, so a higher count costs more
// prints in total.
constexpr int kShards = 8;

// The lines of a settings file, and where its [OEMDEV] keys stand.
struct SettingsFile {
    // All lines of the file in order, other sections included and without line ends, so that Write
    // gives back a complete settings file.
    std::vector<std::string> lines;
    // The map is sorted by key, so every shard walks the keys in the same order. The line numbers
    // stay valid because Set replaces a line in place and nothing is inserted or removed after
    // Read.
    std::map<std::string, size_t> oemdev;  // key -> line

    // Only lines that stand under [OEMDEV] and contain an equals sign become keys. If a key stands
    // twice, the later line is the one that Get and Set work on.
    static SettingsFile Read(const fs::path& path) {
        SettingsFile f;
        std::ifstream in(path, std::ios::binary);
        std::string line, section;
        while (std::getline(in, line)) {
            // The stream is binary, so the carriage return of a CRLF file is still on the line.
            // Left there, it would end up in every value, would keep the section name from
            // matching, and would be doubled by Write.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty() && line.front() == '[') section = line;
            const size_t eq = line.find('=');
            // The line is appended only after this, so the present size of the list is the index
            // this line is about to get.
            if (section == "[OEMDEV]" && eq != std::string::npos) f.oemdev[line.substr(0, eq)] = f.lines.size();
            f.lines.push_back(line);
        }
        return f;
    }
    bool Has(const std::string& key) const { return oemdev.count(key) != 0; }
    // The value is everything after the first equals sign, so a value may itself contain one. An
    // unknown key makes at() throw, which is why the tests ask Has first for names that come from
    // a table.
    std::string Get(const std::string& key) const {
        const std::string& l = lines[oemdev.at(key)];
        return l.substr(l.find('=') + 1);
    }
    void Set(const std::string& key, const std::string& value) { lines[oemdev.at(key)] = key + "=" + value; }
    void Write(const fs::path& path) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const std::string& l : lines) out << l << "\r\n";
    }
};

// The job as compared: its PJL lines without the ones that differ from one print to the next, and its
// page description.
struct Job {
    std::vector<std::string> pjl;
    std::string body;
    bool operator==(const Job& o) const { return pjl == o.pjl && body == o.body; }
};

// Turns a spool file into a form that two prints of the same settings share. A header line with
// QZJOBID="1A2F" becomes QZJOBID="*": just one of the two groups takes part in a match and the
// other inserts nothing, so one replacement text serves both. Trailer lines follow the header
// lines unaltered.
Job JobOf(const std::string& bytes) {
    static const std::regex varying("(QZJOBID=\"?)[0-9A-F]+|(QZDATE=\"?)[0-9]+");
    const zt::PjlJob split = zt::SplitPjl(bytes);
    Job job;
    for (const std::string& l : split.lines) job.pjl.push_back(std::regex_replace(l, varying, "$1$2*"));
    for (const std::string& l : split.trailer) job.pjl.push_back(l);
    // Downloaded faces are named by a count that runs on across the jobs of one process.
    static const std::regex face("BP[0-9]{8}");
    // BP00000012 and BP00000345 both become BP*. Offsets that Difference reports therefore count
    // in this rewritten text, not in the spool file.
    job.body = std::regex_replace(split.body, face, "BP*");
    return job;
}

// What changed between two jobs, for the failure message.
std::string Difference(const Job& a, const Job& b) {
    std::ostringstream out;
    // Sets make the message short, but they drop order and repetition. Whether two jobs are equal
    // is decided by Job's operator==, which compares the lines in order; this text only explains
    // the result.
    std::set<std::string> before(a.pjl.begin(), a.pjl.end()), after(b.pjl.begin(), b.pjl.end());
    for (const std::string& l : after)
        if (!before.count(l)) out << " +" << l;
    for (const std::string& l : before)
        if (!after.count(l)) out << " -" << l;
    if (a.body != b.body) {
        // Finds the first differing byte, or the end of the shorter body when one is the start of
        // the other. It never passes either end, so the excerpts can be cut from both bodies. With
        // a difference at byte 100, each excerpt starts at byte 60 and holds up to 80 bytes.
        size_t at = 0;
        while (at < a.body.size() && at < b.body.size() && a.body[at] == b.body[at]) ++at;
        out << " (page description differs from byte " << at << " of " << a.body.size() << "/" << b.body.size() << ": "
            << std::string(a.body, at > 40 ? at - 40 : 0, 80) << " | " << std::string(b.body, at > 40 ? at - 40 : 0, 80)
            << ")";
    }
    return out.str();
}

// The value that differs from `value` and that the model offers, by the key's form.
std::string ChangedValue(const std::string& key, const std::string& value, bool text) {
    if (text) return value == "Matrix" ? "Other" : "Matrix";
    // An empty value is read as 0 here, since strtol finds no digits.
    const long v = std::strtol(value.c_str(), nullptr, 10);
    // The field name is what follows the last dot or closing bracket: DateTimePageNo.bNumbering
    // gives bNumbering, and a key with neither is taken whole.
    const std::string field = key.substr(key.find_last_of(".]") == std::string::npos ? 0 : key.find_last_of(".]") + 1);
    // A field starting with b that holds 0 or 1 is treated as a flag and flipped. Without this, a
    // flag of 1 would fall to the next rule and become 2.
    if (field.rfind("b", 0) == 0 && (v == 0 || v == 1)) return v ? "0" : "1";
    // 0 becomes 1, 1 becomes 2 and everything else becomes 0, so the result always differs from
    // the old number. Where these values do not suit a key, its row in the case table can give
    // one.
    return std::to_string(v == 0 ? 1 : v == 1 ? 2 : 0);
}

// The "key=value" pairs of a case's switches, apart at blanks outside a quoted text value.
std::vector<std::string> SwitchPairs(const std::string& switches) {
    // The last element is the pair being built, so the list starts with one empty string. For
    // example, a=1 b="x y" gives two pairs, a=1 and b="x y", with the quotes kept in the value.
    std::vector<std::string> pairs(1);
    bool quoted = false;
    for (char c : switches) {
        if (c == '"') quoted = !quoted;
        if (c == ' ' && !quoted) {
            // A new pair is opened only when the last one has content, so leading or repeated
            // blanks make no empty pairs.
            if (!pairs.back().empty()) pairs.emplace_back();
            continue;
        }
        pairs.back() += c;
    }
    // Empty input or a blank at the end leaves an unfilled last element, which must not reach the
    // caller as a pair without a key.
    if (pairs.back().empty()) pairs.pop_back();
    return pairs;
}

// SetUp exports the printer's settings once into base_; a test edits a copy of it and hands that
// to Print, which imports it and returns the job. Print writes the whole file, not just the
// changed keys, so that values set by an earlier case are put back.
class SettingsPrint : public ::testing::Test {
protected:
    // Every case stores the printer's settings: in memory, the stores do not wait on the disk.
    zt::ScopedRoot root_{"/dev/shm"};

    // The printer has to be installed before its settings can be exported. A failed assertion here
    // skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(e2e::InstallBuildPrinter());
        const std::string library = zt::BinDir() + "/ZELTOR_U.DLL";
        lib_ = LoadLibraryW(std::u16string(library.begin(), library.end()).c_str());
        ASSERT_NE(lib_, nullptr);
        // Both pointers lead into the loaded library and are valid only until TearDown frees it.
        export_ = reinterpret_cast<PFN_Settings>(GetProcAddress(lib_, "DUVUROZ_SettingExport"));
        import_ = reinterpret_cast<PFN_Settings>(GetProcAddress(lib_, "DUVUROZ_SettingImport"));
        ASSERT_TRUE(export_ && import_);
        scratch_ = zt::ScratchDir("matrix");
        const fs::path base = scratch_ / "base.ini";
        ASSERT_EQ(export_(kPrinterA, base.string().c_str()), 0);
        base_ = SettingsFile::Read(base);
        // Guards against an export that is nearly empty or whose section was not recognised: the
        // matrix loops over these keys and would otherwise pass without testing anything.
        ASSERT_GT(base_.oemdev.size(), 400u);
    }
    void TearDown() override {
        // The handle is still null when SetUp stopped before or at loading the library.
        if (lib_) FreeLibrary(lib_);
    }

    // Imports the file and prints the two pages with the printer's settings; false on a failure.
    bool Print(const SettingsFile& file, Job* job, std::string* why) {
        // Every print overwrites the same file. The caller's job is written only on success and
        // the reason only on failure.
        const fs::path path = scratch_ / "case.ini";
        file.Write(path);
        const LONG rc = import_(kPrinterA, path.string().c_str());
        if (rc != 0) {
            *why = "the import refused it with code " + std::to_string(rc);
            return false;
        }
        // The last argument is null, so the DC takes the settings stored for the printer instead
        // of a DEVMODE passed in. That is why the import has to come before the DC is made.
        HDC dc = CreateDCW(u"WINSPOOL", e2e::kPrinter, nullptr, nullptr);
        if (!dc) {
            *why = "no printer DC";
            return false;
        }
        DOCINFOW info{};
        info.cbSize = sizeof info;
        info.lpszDocName = u"Matrix";
        // On success this is the number of the print job, which is used below to find its spool
        // file.
        const int id = StartDocW(dc, &info);
        bool ok = id > 0;
        // The first step that fails ends the loop, and no further page is started.
        for (int page = 0; ok && page < 2; ++page) ok = StartPage(dc) > 0 && DrawPage(dc, page) && EndPage(dc) > 0;
        // EndDoc stands on the left so that it is called even when a page has failed; with ok
        // first, the call would be skipped and the document left open.
        ok = EndDoc(dc) > 0 && ok;
        DeleteDC(dc);
        if (!ok) {
            *why = "the job did not print";
            return false;
        }
        *job = JobOf(zt::ReadSpoolFile(e2e::kPrinter, static_cast<DWORD>(id)));
        return true;
    }

    // Coloured text in a face of this machine (the substitution cases name it in the table), a coloured
    // and a hatched area, a thin line and a picture.
    static bool DrawPage(HDC dc, int page) {
        LOGFONTW lf{};
        // A negative height asks for the character height, a positive one for the height of the
        // whole cell.
        lf.lfHeight = -120;
        lf.lfWeight = FW_NORMAL;
        // The size includes the terminating zero: 16 UTF-16 units, which fit the 32 of lfFaceName.
        std::memcpy(lf.lfFaceName, u"Liberation Sans", sizeof u"Liberation Sans");
        HFONT font = CreateFontIndirectW(&lf);
        HGDIOBJ old = SelectObject(dc, font);
        // The first page has black text and the second red, so settings that treat black and
        // coloured text differently both find something to act on.
        SetTextColor(dc, page ? RGB(200, 0, 0) : RGB(0, 0, 0));
        const std::u16string text = page ? u"Second page" : u"First page";
        bool ok = TextOutW(dc, 300, 300, text.c_str(), static_cast<int>(text.size())) != 0;
        // The font must be out of the DC before it is deleted, so the old one is selected back
        // first.
        SelectObject(dc, old);
        DeleteObject(font);
        HBRUSH brush = CreateSolidBrush(RGB(30, 120, 200));
        RECT r{300, 600, 1500, 1400};
        // The drawing call stands before ok here and below, so everything is drawn even after an
        // earlier call has failed.
        ok = FillRect(dc, &r, brush) != 0 && ok;
        DeleteObject(brush);
        MoveToEx(dc, 300, 1600, nullptr);
        ok = LineTo(dc, 2000, 1600) != 0 && ok;
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 150, 60));
        RECT h{1600, 600, 2200, 1400};
        ok = FillRect(dc, &h, hatch) != 0 && ok;
        DeleteObject(hatch);
        // A small photograph-like picture, for the settings that act on pictures.
        static const std::vector<BYTE> bits = [] {
            std::vector<BYTE> b(e2e::Rgb24Pitch(64) * 48);
            // The bytes follow from their index alone, so every print gets the same picture;
            // random content would make the unchanged jobs differ. Byte 100, for example, is 700 +
            // 1 = 701, cut to its low eight bits: 189.
            for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<BYTE>((i * 7 + i / 97) & 0xFF);
            return b;
        }();
        // The picture is 64 by 48 pixels and is drawn at 640 by 480, ten times its size each way,
        // so scaling is part of the job too.
        const BITMAPINFO info = e2e::Rgb24Info(64, 48);
        ok =
            StretchDIBits(dc, 300, 1800, 640, 480, 0, 0, 64, 48, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY) > 0 && ok;
        return ok;
    }

    HMODULE lib_ = nullptr;
    PFN_Settings export_ = nullptr, import_ = nullptr;
    fs::path scratch_;
    // The settings as exported in SetUp. Tests change copies only, since each case has to start
    // from the same state.
    SettingsFile base_;
};

// The parameter is the shard number, from 0 to kShards - 1.
class SettingsMatrix : public SettingsPrint, public ::testing::WithParamInterface<int> {};

// For each key of the shard, one job is printed with the key's switches and its changed value, and
// compared with a job that has the switches alone. The two must differ for an ordinary key and be
// equal for one listed as changing no job.
TEST_P(SettingsMatrix, EveryKeyChangesTheJobOrSaysWhyNot) {
    Job base;
    std::string why;
    ASSERT_TRUE(Print(base_, &base, &why)) << why;
    // The unchanged file prints the same job again: what differs below is the key's doing.
    Job again;
    ASSERT_TRUE(Print(base_, &again, &why)) << why;
    ASSERT_TRUE(base == again) << Difference(base, again);

    std::map<std::string, const zmx::KeyCase*> cases;
    for (const zmx::KeyCase& c : zmx::kKeyCases) cases[c.key] = &c;
    // A key in this table may end in an asterisk and then stands for all keys that begin with the
    // text before it, so it has to be matched by prefix as well as by name.
    std::map<std::string, const char*> inert;
    for (const zmx::NoJobChange& n : zmx::kNoJobChange) inert[n.key] = n.reason;

    // A table row naming no key of the file is stale.
    for (const auto& [key, c] : cases) EXPECT_TRUE(base_.Has(key)) << "no key " << key;
    for (const auto& [key, reason] : inert) {
        bool found = base_.Has(key);
        for (const auto& [k, line] : base_.oemdev)
            found = found || (key.back() == '*' && k.compare(0, key.size() - 1, key, 0, key.size() - 1) == 0);
        EXPECT_TRUE(found) << "no key " << key;
    }

    // Reference jobs by the text of their switches. Keys without switches use the empty text,
    // which is already filled with the unchanged job, so they cost one print each instead of two.
    std::map<std::string, Job> references{{"", base}};
    size_t index = 0;
    for (const auto& [key, line] : base_.oemdev) {
        // The counter advances for every key, including those skipped here or as later array
        // elements, so that all shards agree on the positions. Position 10 belongs to shard 2, as
        // 10 % 8 is 2.
        if (index++ % kShards != static_cast<size_t>(GetParam())) continue;
        // Of an array, its first element stands for it.
        if (key.find('[') != std::string::npos && key.find("[0]") == std::string::npos &&
            key.find("[nIndex]") == std::string::npos)
            continue;
        SCOPED_TRACE(key);
        SettingsFile file = base_;
        const auto c = cases.find(key);
        // Read before the switches are applied: this is the value the reference print puts back.
        const std::string current = file.Get(key);
        // Any character other than a digit or a minus sign makes the value text: Board is text, 12
        // and -1 are numbers. An empty value counts as a number.
        const bool text = !current.empty() && (current.find_first_not_of("-0123456789") != std::string::npos);
        std::string value = c != cases.end() && c->second->value ? c->second->value : ChangedValue(key, current, text);
        if (c != cases.end() && c->second->switches) {
            for (const std::string& pair : SwitchPairs(c->second->switches)) {
                const size_t eq = pair.find('=');
                // A switch that names no key is an error in the table and ends the whole shard,
                // whereas a failed print below is recorded and the loop goes on with the next key.
                ASSERT_TRUE(file.Has(pair.substr(0, eq))) << "switch " << pair;
                file.Set(pair.substr(0, eq), pair.substr(eq + 1));
            }
        }
        // Set after the switches, so that the value under test stands even if a switch names the
        // same key.
        file.Set(key, value);
        Job job;
        if (!Print(file, &job, &why)) {
            ADD_FAILURE() << key << "=" << value << ": " << why;
            continue;
        }
        // With only the switches set, the key's own change must still show (one print per set of switches).
        const std::string switches = c != cases.end() && c->second->switches ? c->second->switches : "";
        if (!references.count(switches)) {
            // The copy already has the switches and the changed key; putting the key's old value
            // back leaves the switches as the only change.
            SettingsFile switched = file;
            switched.Set(key, current);
            Job reference;
            if (!Print(switched, &reference, &why)) {
                ADD_FAILURE() << key << " switches: " << why;
                continue;
            }
            references[switches] = reference;
        }
        // Comparing with the unchanged job instead would let a key pass merely because its
        // switches alter the job.
        const Job& reference = references[switches];
        const bool changed = !(job == reference);
        if (std::getenv("ZT_MATRIX_SHOW")) std::printf("%s: %s\n", key.c_str(), Difference(reference, job).c_str());
        auto listed = inert.find(key);
        // Runs only if the exact name was not found, and stops at the first prefix that fits, so a
        // row for one key takes precedence over a row with an asterisk.
        for (auto i = inert.begin(); listed == inert.end() && i != inert.end(); ++i)
            if (i->first.back() == '*' && key.compare(0, i->first.size() - 1, i->first, 0, i->first.size() - 1) == 0)
                listed = i;
        // The check goes both ways: an unlisted key must change the job, and a listed one must
        // not, so a row has to be removed once its setting starts to reach the job.
        if (listed == inert.end())
            EXPECT_TRUE(changed) << "MATRIX-INERT " << key << "=" << value << " (was " << current << ")";
        else
            EXPECT_FALSE(changed) << "MATRIX-CHANGES " << key << " changes the job though listed as \""
                                  << listed->second << "\":" << Difference(reference, job);
    }
}

// The end of Range is not included, which gives the parameters 0 to 7.
INSTANTIATE_TEST_SUITE_P(Shards, SettingsMatrix, ::testing::Range(0, kShards));

// The settings that only the printer finishes, from a settings file into the printed job's header:
// each case's lines are there, and the lines of its switched-off form are not.
TEST_F(SettingsPrint, SettingsThePrinterFinishesReachTheJobHeader) {
    struct Case {
        const char* what;
        const char* settings;  // "key=value ..." over the printer's settings
        // Whole header lines that must be present, written exactly as in the job, quotes included.
        std::vector<std::string> lines;
        // Whole lines that must not be there. The same setting with another value does not count
        // as a match.
        std::vector<std::string> absent;
    };
    // One header line may collect several settings. In the crop mark case, corner type 2 and
    // length 80 become QZCROPMARKCORNER=2,80. Cases with an empty list of lines check that a
    // setting stays out of the header while its switch is off or does not apply.
    const Case cases[] = {
        {"crop marks",
         "bCropMark=1 nCM_Position=3 nCM_CornerType=2 nCM_CornerLength=80 nCM_OffsetX=20 nCM_OffsetY=25 "
         "nCM_WithImposition=2 bCM_WithDuplex=1",
         {"@PJL SET QZCROPMARK=ON", "@PJL SET QZCROPMARKPOSITION=3", "@PJL SET QZCROPMARKCORNER=2,80",
          "@PJL SET QZCROPMARKOFFSET=20,25", "@PJL SET QZCROPMARKIMPOSITION=2", "@PJL SET QZCROPMARKDUPLEX=ON"},
         {}},
        {"no crop marks", "bCropMark=0 nCM_Position=3", {}, {"@PJL SET QZCROPMARK=ON"}},
        {"stamp numbering",
         "DateTimePageNo.bNumbering=1 DateTimePageNo.nNM_StartNum=7 DateTimePageNo.nNM_PagetoPrint=1 "
         "DateTimePageNo.nNM_Color=2 DateTimePageNo.nNM_Position=5 DateTimePageNo.nNM_Style=2 "
         "DateTimePageNo.nNM_FontSize=3",
         {"@PJL SET QZDPENUMBERING=ON", "@PJL SET QZDPENUMBERINGSTART=7", "@PJL SET QZDPENUMBERINGPAGES=1",
          "@PJL SET QZDPENUMBERINGLOOK=2,5,2,3"},
         {}},
        {"date and time fonts",
         "DateTimePageNo.bDateTime=1 DateTimePageNo.nDT_Font=3 DateTimePageNo.nDT_FontSize=2",
         {"@PJL SET QZDPEDATETIMEFONT=3", "@PJL SET QZDPEDATETIMEFONTSIZE=2"},
         {}},
        {"page number fonts",
         "DateTimePageNo.bPageNo=1 DateTimePageNo.nPN_Font=2 DateTimePageNo.nPN_FontSize=4",
         {"@PJL SET QZDPEPAGENUMFONT=2", "@PJL SET QZDPEPAGENUMFONTSIZE=4"},
         {}},
        {"fonts of stamps that are off",
         "DateTimePageNo.bDateTime=0 DateTimePageNo.bPageNo=0 DateTimePageNo.nDT_Font=3",
         {},
         {"@PJL SET QZDPEDATETIMEFONT=3", "@PJL SET QZDPEPAGENUMFONT=1"}},
        {"trapping and overprint",
         "bAutoTrapping=1 bBlackOverPrint=1 nBlackOverPrint=1",
         {"@PJL SET QZAUTOTRAPPING=ON", "@PJL SET QZBLACKOVERPRINT=TEXTGRAPHICS"},
         {"@PJL SET QZBLACKOVERPRINT=OFF"}},
        {"overprint of text", "bBlackOverPrint=1 nBlackOverPrint=0", {"@PJL SET QZBLACKOVERPRINT=TEXT"}, {}},
        {"outline area", "nOutlineArea=1", {"@PJL SET QZOUTLINEAREA=ALL"}, {"@PJL SET QZOUTLINEAREA=TEXTGRAPHICS"}},
        {"two-colour gradation", "nColorMode=2 b2ColorGradation=0", {"@PJL SET QZTWOCOLORGRADATION=OFF"}, {}},
        {"gradation of a colour job", "nColorMode=0 b2ColorGradation=1", {}, {"@PJL SET QZTWOCOLORGRADATION=ON"}},
        {"paper options",
         "bPaperOption2=1 bFullBleed_PostCard=1 nFeedDirection=1 nTabPaperEjection=1",
         {"@PJL SET QZPAPEROPTION2=ON", "@PJL SET QZPOSTCARDFULLBLEED=ON", "@PJL SET QZFEEDDIRECTION=SEF",
          "@PJL SET QZTABEJECTION=ON"},
         {"@PJL SET QZFEEDDIRECTION=LEF"}},
        {"glossy perfect-binding cover", "bPerfectBinding=1 bCoverGlossyMode=1", {"@PJL SET QZPBCOVERGLOSSY=ON"}, {}},
        {"glossy cover without perfect binding",
         "bPerfectBinding=0 bCoverGlossyMode=1",
         {},
         {"@PJL SET QZPBCOVERGLOSSY=ON"}},
        {"custom perfect-binding cover size",
         "bPerfectBinding=1 PBCoverPPFValue.nPPFIndex=510 sizPB_UserPaperMM.cx=2200 sizPB_UserPaperMM.cy=3050",
         {"@PJL SET QZPBCOVERSIZE=CUSTOM", "@PJL SET QZPBCOVERCUSTOMSIZE=2200,3050"},
         {}},
        {"perfect-binding cover on a paper profile",
         "bPerfectBinding=1 PBCoverPPFValue.nPPFIndex=4 PBCoverPPFValue.nPPFPaper=8 PBCoverPPFValue.szPPFName=Board",
         {"@PJL SET QZPBCOVERSIZE=PROFILE", "@PJL SET QZPBCOVERPROFILE=4,\"Board\""},
         {}},
        {"perfect-binding cover of the body's size",
         "bPerfectBinding=1 PBCoverPPFValue.nPPFIndex=0",
         {},
         {"@PJL SET QZPBCOVERSIZE=CUSTOM", "@PJL SET QZPBCOVERSIZE=PROFILE"}},
        {"front cover on a paper profile",
         "bFrontCover=1 FCoverPPFValue.nPPFIndex=3 FCoverPPFValue.nPPFPaper=9 FCoverPPFValue.szPPFName=Heavy",
         {"@PJL SET QZDRIVERFRONTCOVERPROFILE=3,\"Heavy\""},
         {}},
        {"media name of a front cover",
         "bFrontCover=1 TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nEntryNameIndex=2 "
         "TrayEntryNameSetInfo.FCTaryEntryName[nIndex].szValueEntryName=Glossy",
         {"@PJL SET QZDRIVERFRONTCOVERMEDIANAME=\"Glossy\""},
         {}},
        {"front cover without a media name",
         "bFrontCover=1 TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nEntryNameIndex=0 "
         "TrayEntryNameSetInfo.FCTaryEntryName[nIndex].szValueEntryName=Glossy",
         {},
         {"@PJL SET QZDRIVERFRONTCOVERMEDIANAME=\"Glossy\""}},
        {"tab width", "bTABImageShift=1 nTABWidth_mm=110", {"@PJL SET QZTABSHIFT=110"}, {}},
        {"front cover of a job that is no booklet",
         "bFrontCover=1 nFrontCoverMode=5 nFrontCoverTray=258",
         {"@PJL SET QZDRIVERFRONTCOVER=5", "@PJL SET QZDRIVERFRONTCOVERTRAY=TRAY2"},
         {}},
        {"back cover of a job that is no booklet",
         "bBackCover=1 nBackCoverMode=4 nBackCoverTray=257",
         {"@PJL SET QZDRIVERBACKCOVER=4", "@PJL SET QZDRIVERBACKCOVERTRAY=TRAY1"},
         {}},
        {"covers of a booklet",
         "nDuplex=3 bFrontCover=1 bBackCover=1",
         {},
         {"@PJL SET QZDRIVERFRONTCOVER=4", "@PJL SET QZDRIVERBACKCOVER=4"}},
        {"OHP slip sheets",
         "bOHP=1 nOHPMode=2 nOHPTray=259",
         {"@PJL SET QZOHPSLIPSHEET=DUPLICATE", "@PJL SET QZOHPSLIPSHEETTRAY=TRAY3"},
         {}},
        {"image-shift pages",
         "bImgShift=1 ImgShiftFronSide.nInterval=4 ImgShiftFronSide.nOffset=6 "
         "ImgShiftBackSide.nInterval=3",
         {"@PJL SET QZIMAGESHIFTPAGESFRONT=4,6,0,0,0", "@PJL SET QZIMAGESHIFTPAGESBACK=3,0,0,0,0"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the exported settings, so the cases do not build on one another
        // and can be reordered.
        SettingsFile file = base_;
        std::istringstream in(c.settings);
        std::string pair;
        // Splits at every blank and, unlike SwitchPairs, takes no notice of quotes, so a value in
        // this table cannot contain a blank.
        while (in >> pair) {
            const size_t eq = pair.find('=');
            ASSERT_TRUE(file.Has(pair.substr(0, eq))) << pair;
            file.Set(pair.substr(0, eq), pair.substr(eq + 1));
        }
        Job job;
        std::string why;
        ASSERT_TRUE(Print(file, &job, &why)) << why;
        // Only the presence of a line matters in this test, not its place or how often it occurs.
        const std::set<std::string> seen(job.pjl.begin(), job.pjl.end());
        for (const std::string& l : c.lines) {
            // Collects the job's lines that share the first 20 characters with the missing one,
            // for the failure message. If QZFEEDDIRECTION=SEF is missing but the job has
            // QZFEEDDIRECTION=LEF, the message shows the latter, which tells a wrong value from an
            // absent setting.
            std::string near;
            for (const std::string& p : job.pjl)
                if (p.compare(0, 20, l, 0, 20) == 0) near += " " + p;
            EXPECT_TRUE(seen.count(l)) << "missing " << l << "; the job has" << near;
        }
        for (const std::string& l : c.absent) EXPECT_FALSE(seen.count(l)) << "unexpected " << l;
    }
}

}  // namespace
