// The rendering core's paper lookups over a small model: finished (booklet) papers, the output-size
// codes 356 to 359, the output paper's entry, custom paper sizes and the print-position test; and the
// lists it reads for itself: colour-setting commands and the stamp texts and fonts.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model_data.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "pjl_emit.h"
#include "pjl_values.h"
#include "rdr_pdev.h"
#include "test_root.h"
#include "zpdc.h"

namespace {

// Layout of the colour-setting lists: a row is two 32-byte names, and a list is a 32-byte name,
// the row count at 32 and the offset of the rows at 36. The test with damaged lists writes to
// these two offsets directly.
const char* const kRenderKinds = R"(
kind color_setting_row 64
  group char[32] @0
  entry char[32] @32
end
kind color_setting_list 40
  name  char[32] @0
  count count(rows) @32
  rows  array(color_setting_row) @36
end
)";

// A3 folds to A4 (a device text with a full-bleed part), A4 to A5 (one text); Letter has no finished
// paper; the custom entry carries a description block and its values.
const char* const kPaperModel = R"(
settings FeatureSetting
  FullBleed = Enable
  AdhesiveBind = Enable
  SetCustomPaper_Device = Enable
  CopyProtect = Driver
end
key PaperSize paper
  default A4
  item name=A4 text="A4" code=9 width=2100 length=2970 margins=[41 42 43 44] area_switch=1 param="A4,A4FB" alt1_name=A5 alt1_words=[1480 2100 2] alt1_text="A5"
  item name=A3 text="A3" code=8 width=2970 length=4200 margins=[51 52 53 54] area_switch=1 param="A3" switch=1 alt1_name=A4 alt1_words=[2100 2970 2] alt1_text="A4,A4FB"
  item name=A5 text="A5" code=11 width=1480 length=2100
  item name=Letter text="Letter" code=1 width=2159 length=2794 margins=[9 9 9 9] area_switch=1
  item name=UserPaper text="Custom" code=256 width=889 length=1270 max_width=3200 max_length=4880 margins=[30 31 32 33] area_switch=1 block=0a0b0c blocks_switch=1 words=[5 6 7 8] words_switch=1 param="CUSTOM,CUSTOMFB"
end
key UserPaper_Width
  range min=889 max=3200 default=2100
end
key UserPaper_Length
  range min=1270 max=4880 default=2970
end
key ColorSettingCommand color_setting_list
  item name=Color_Auto rows=[ {group=Text_Halftone entry=Text_Detail} {group=Img_Halftone entry=Img_Smooth} ]
  item name=Color_Photo rows=[ {group=Graphics entry=Graph_MatchImage} ]
  item name=Color_Empty
end
key CPDE_String text
  default CPDE_Custom
  item name=cpde_custom text="Own text"
  item name=CPDE_String3 text="Confidential"
  item name=CPDE_Unknown text="Skipped"
end
key WM_Font text
  default Second
  item name=First text="Arial"
  item name=Second text="Courier New"
end
)";

// Compiles a model source in memory, so that a test can patch the bytes before they are written.
// Since the function returns a value it can only use EXPECT; after an error the caller goes on
// with whatever the compiler left in the buffer.
std::vector<uint8_t> CompileModel(const std::string& source) {
    std::vector<uint8_t> out;
    std::string error;
    // The shared kinds and the colour-setting kinds go in front of the model's own text, whose
    // keys refer to them by name.
    const std::string full = "include \"" + zt::SourceDir() + "/data/kinds.zpds\"\n" + kRenderKinds + source;
    EXPECT_TRUE(CompileZpd(full, "paper.zpds", out, error)) << error;
    return out;
}

// Replaces an existing file, which lets a test write to the same folder twice. The temporary
// stream is closed when the statement ends, so the file is complete on return.
void WriteModel(const std::filesystem::path& folder, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder / "ZELTOR_D.ZPD", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    // The at() call turns a start offset beyond the buffer into an exception instead of a stray
    // read, and the copy avoids an unaligned access.
    std::memcpy(&v, &b.at(at), 4);
    return v;
}

// Offset of the key entry named key in compiled bytes.
uint32_t EntryOf(const std::vector<uint8_t>& b, const char* key) {
    // Key entries form a chain: the first lies at offset 8, each holds the offset of the next at
    // +48, and the word at 4 tells where the chain ends. Names are compared over at most 32
    // characters.
    for (uint32_t at = 8; at < Word(b, 4); at = Word(b, at + 48))
        if (std::strncmp(reinterpret_cast<const char*>(&b[at]), key, 32) == 0) return at;
    ADD_FAILURE() << "no key " << key;
    // Entries start at 8, so 0 cannot be taken for a real one.
    return 0;
}

// Shares one compiled model among the tests and gives each of them a single reference and a zeroed
// device record of its own.
class PaperLookups : public zt::MachineTest {
protected:
    static void SetUpTestSuite() {
        folder_ = zt::FixtureFolder("paper-lookups");
        WriteModel(folder_, CompileModel(kPaperModel));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override {
        ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder_).c_str()));
        s_ = std::make_unique<OEMDEV>();
    }
    // Drops every reference that is left, because the stamp test at the end loads further models
    // and a failed check may stop a test at any count.
    void TearDown() override {
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    }
    OEMDEV& s() { return *s_; }
    static std::filesystem::path folder_;
    std::unique_ptr<OEMDEV> s_;
};
std::filesystem::path PaperLookups::folder_;

// The settings that choose a paper, in the order of the short lists in the tables below. {8, 356,
// 3, 0, 0, 0, 0} is paper 8 with output 356 and duplex 3, with no combination, adhesive binding or
// full bleed.
struct Job {
    SHORT paper, out;
    BYTE duplex, layout, layoutMode, adhesive;
    SHORT fullBleed;
};

void Apply(OEMDEV& s, const Job& j) {
    // Clears the whole record first, so that nothing an earlier row set is left over. Settings a
    // test adds on its own must therefore follow this call.
    std::memset(&s, 0, sizeof s);
    s.nPaperSize = j.paper;
    s.nOutPaperSize = j.out;
    s.nDuplex = j.duplex;
    s.bLayout = j.layout;
    s.nLayoutMode = j.layoutMode;
    s.bMusenToji = j.adhesive;
    s.nFullBleed = j.fullBleed;
    // The four sizes have no value in common, so a result tells which one was used: 1500 by 2500
    // can only be the output size, 3000 by 4000 only the user-defined output size, and 1111 would
    // show that the wrong field was read.
    s.sizPaper = {1111, 2222};
    s.sizOutPaper = {1500, 2500};
    s.sizInUserDefPaperMM = {1000, 1800};
    s.sizOutUserDefPaperMM = {3000, 4000};
}

// The finished paper is the linked paper of the output sheet: A3 leads to A4 and A4 to A5. Custom
// sizes have no link and are halved instead. A booklet, a combination or adhesive binding is
// needed, otherwise there is no finished paper.
TEST_F(PaperLookups, BookletPaperIsTheFinishedPaperOfTheOutputSheet) {
    // Halving cuts the longer side, and the cut side becomes the width: 3000 by 4000 gives 2000 by
    // 3000, 1000 by 1800 gives 900 by 1000, and 1500 by 2500 gives 1250 by 1500. Table papers take
    // the text before the comma, or with full bleed the one after it.
    struct Case {
        const char* what;
        Job job;
        BOOL ok;
        const char* name;
        LONG code, width, length;
        const char* text;
    } cases[] = {
        {"booklet on A3", {8, 8, 3, 0, 0, 0, 0}, TRUE, "A4", 9, 2100, 2970, "A4"},
        {"full bleed takes the text after the comma", {8, 8, 4, 0, 0, 0, 1}, TRUE, "A4", 9, 2100, 2970, "A4FB"},
        {"a text without comma is kept", {9, 9, 3, 0, 0, 0, 1}, TRUE, "A5", 11, 1480, 2100, "A5"},
        {"combination other than kind 7", {8, 8, 1, 1, 2, 0, 0}, TRUE, "A4", 9, 2100, 2970, "A4"},
        {"combination kind 7", {8, 8, 1, 1, 7, 0, 0}, FALSE, "", 0, 0, 0, ""},
        {"adhesive binding", {8, 8, 1, 0, 0, 1, 0}, TRUE, "A4", 9, 2100, 2970, "A4"},
        {"one-sided", {8, 8, 1, 0, 0, 0, 0}, FALSE, "", 0, 0, 0, ""},
        {"a paper without finished paper", {1, 1, 3, 0, 0, 0, 0}, FALSE, "", 0, 0, 0, ""},
        {"356 resolves to the paper", {8, 356, 3, 0, 0, 0, 0}, TRUE, "A4", 9, 2100, 2970, "A4"},
        {"custom output: half the output user size", {9, 256, 3, 0, 0, 0, 0}, TRUE, "UserPaper", 256, 2000, 3000, ""},
        {"own custom paper: half the paper user size",
         {256, 357, 3, 0, 0, 0, 0},
         TRUE,
         "UserPaper",
         256,
         900,
         1000,
         ""},
        {"numbered user paper: its output size", {9, 514, 3, 0, 0, 0, 0}, TRUE, "UserPaper", 256, 1250, 1500, ""},
    };
    for (const Case& c : cases) {
        Apply(s(), c.job);
        RdrFinishedPaper f;
        ASSERT_EQ(Rdr_GetBookletPaperSize(&s(), &f), c.ok) << c.what;
        // Where no finished paper is expected, only the return value counts; the other columns of
        // such a row are fillers.
        if (!c.ok) continue;
        EXPECT_STREQ(f.szName, c.name) << c.what;
        EXPECT_EQ(f.nCode, c.code) << c.what;
        EXPECT_EQ(f.nWidth, c.width) << c.what;
        EXPECT_EQ(f.nLength, c.length) << c.what;
        EXPECT_STREQ(f.szText, c.text) << c.what;
    }
    Apply(s(), {9, 9, 3, 0, 0, 0, 0});
    RdrFinishedPaper f;
    // Without the output flag the size is 1000 by 1800, whose longer side halves to 900. The
    // user-defined output size would have given 2000.
    EXPECT_TRUE(Rdr_GetFinishedPaperInfo(256, FALSE, &s(), &f));
    EXPECT_EQ(f.nWidth, 900) << "the paper user size without the output flag";
    EXPECT_FALSE(Rdr_GetFinishedPaperInfo(70, TRUE, &s(), &f)) << "a code the table lacks";
}

// Checks size and image area for the output codes, together with the test for an output equal to
// the original. A booklet replaces the size by the finished one, and then, as with full bleed, the
// caller's image area is not written.
TEST_F(PaperLookups, OutputSizeCodes) {
    // No margin in the model is negative, so this value shows that the image area was left alone.
    constexpr LONG kUntouched = -7;
    // The same column is not about equal sizes: 359 without a profile prints the paper's own 2100
    // by 2970 and still counts as different. With 359 the profile's paper is used only when its
    // index is not 0, so index 2 with paper 8 gives A3, and index 0 ignores the 8.
    struct Case {
        const char* what;
        Job job;
        SHORT ppfIndex, ppfPaper;
        BOOL ok, same;
        LONG width, length, areaLeft;
    } cases[] = {
        {"356 prints the paper", {8, 356, 1, 0, 0, 0, 0}, 0, 0, TRUE, TRUE, 2970, 4200, 51},
        {"356 with a booklet: the booklet size", {8, 356, 3, 0, 0, 0, 0}, 0, 0, TRUE, FALSE, 2100, 2970, kUntouched},
        {"357 with a booklet", {8, 357, 4, 0, 0, 0, 0}, 0, 0, TRUE, FALSE, 2100, 2970, kUntouched},
        {"358 keeps the paper, not the linked one", {9, 358, 3, 0, 0, 0, 0}, 0, 0, TRUE, TRUE, 2100, 2970, 41},
        {"359 with a profile: its paper", {9, 359, 1, 0, 0, 0, 0}, 2, 8, TRUE, FALSE, 2970, 4200, 51},
        {"359 without a profile: the paper", {9, 359, 1, 0, 0, 0, 0}, 0, 8, TRUE, FALSE, 2100, 2970, 41},
        {"a table output paper", {9, 1, 1, 0, 0, 0, 0}, 0, 0, TRUE, FALSE, 2159, 2794, 9},
        {"custom output size", {9, 256, 1, 0, 0, 0, 0}, 0, 0, TRUE, FALSE, 3000, 4000, 30},
        {"numbered user paper", {9, 514, 1, 0, 0, 0, 0}, 0, 0, TRUE, FALSE, 1500, 2500, 30},
        {"own custom paper under 356", {256, 356, 1, 0, 0, 0, 0}, 0, 0, TRUE, TRUE, 1000, 1800, 30},
        {"full bleed leaves the image area", {8, 8, 1, 0, 0, 0, 1}, 0, 0, TRUE, FALSE, 2970, 4200, kUntouched},
        {"a paper the table lacks", {9, 70, 1, 0, 0, 0, 0}, 0, 0, FALSE, FALSE, 0, 0, kUntouched},
    };
    for (const Case& c : cases) {
        Apply(s(), c.job);
        // Set after Apply, which clears the whole record including these two fields.
        s().InTrayPPFValue.nPPFIndex = c.ppfIndex;
        s().InTrayPPFValue.nPPFPaper = c.ppfPaper;
        LONG w = 0, l = 0, area[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
        ASSERT_EQ(Rdr_GetOutputPaperSize(&s(), &w, &l, area), c.ok) << c.what;
        // Compared before the failing rows are skipped, so a paper the table lacks must also count
        // as not the same.
        EXPECT_EQ(Rdr_IsOutputSameAsOriginal(&s()), c.same) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(l, c.length) << c.what;
        EXPECT_EQ(area[0], c.areaLeft) << c.what;
    }
}

// Looks up the complete table entry of the output paper, first from a device record and then
// through a page's settings, and ends with the print-position flag of the resolved paper.
TEST_F(PaperLookups, OutputPaperEntryAndPrintPositionFlag) {
    CHAR name[32], text[128];
    LONG code = 0;
    RdrOutputPaperSize size;
    Apply(s(), {9, 8, 1, 0, 0, 0, 0});
    ASSERT_TRUE(Rdr_GetOutputPaperEntry(&s(), name, &code, &size, text));
    EXPECT_STREQ(name, "A3");
    EXPECT_EQ(code, 8);
    EXPECT_EQ(size.nWidth, 2970);
    EXPECT_EQ(size.anImageArea[3], 54);
    // Full bleed is off here. The text has no comma, so there is only this one part to return.
    EXPECT_STREQ(text, "A3") << "a text without comma serves both";
    s().nOutPaperSize = 9;
    s().nFullBleed = 1;
    ASSERT_TRUE(Rdr_GetOutputPaperEntry(&s(), name, &code, &size, text));
    // The entry's text is A4,A4FB, and full bleed selects the part after the comma.
    EXPECT_STREQ(text, "A4FB");

    Apply(s(), {9, 514, 1, 0, 0, 0, 0});
    ASSERT_TRUE(Rdr_GetOutputPaperEntry(&s(), name, &code, &size, text));
    EXPECT_STREQ(name, "UserPaper") << "user codes use the custom entry";
    // Only the entry is shared: the name is that of the custom paper, while the code stays the 514
    // the job asked for and the size comes from the job's output size.
    EXPECT_EQ(code, 514);
    EXPECT_EQ(size.nWidth, 1500);
    EXPECT_EQ(size.Description[1], 0x0b);
    // The entry's four words are followed by its three switches, all 1 in the source. The array
    // holds plain LONGs without padding, so comparing the memory is exact.
    const LONG values[7] = {5, 6, 7, 8, 1, 1, 1};
    EXPECT_EQ(std::memcmp(size.anValues, values, sizeof values), 0);
    EXPECT_STREQ(text, "CUSTOM");
    s().nOutPaperSize = 70;
    EXPECT_FALSE(Rdr_GetOutputPaperEntry(&s(), name, &code, &size, text));
    // A failed lookup clears the name, so the UserPaper from the call before must not remain.
    EXPECT_STREQ(name, "");

    // The page's own settings replace the job's before the entry is looked up.
    auto pdev = std::make_unique<RDR_PDEV>();
    // Both the job's paper and its output are A4, so the A3 found below can only come from the
    // page's settings.
    pdev->dmWork.DevMode.OEMDev.nPaperSize = pdev->dmWork.DevMode.OEMDev.nOutPaperSize = 9;
    PageSettings page{};
    page.nPaperSize = 9;
    page.nOutPaperSize = 8;
    ASSERT_TRUE(Rdr_GetPagePaperEntry(pdev.get(), &page, name, &code, &size, text));
    EXPECT_STREQ(name, "A3");
    // Without page settings the job's own output 9 counts. Getting A4 after the A3 above also
    // shows that the page's values were not written into the job.
    ASSERT_TRUE(Rdr_GetPagePaperEntry(pdev.get(), nullptr, name, &code, &size, text));
    EXPECT_STREQ(name, "A4");

    // The output code is resolved first, so 356 with paper 8 reads A3's switch. A4 has no switch
    // and is the one FALSE; codes the table does not hold, such as 70 and 0x1003, answer TRUE.
    struct Flag {
        LONG paper, out, index, ppf;
        BOOL flag;
    } flags[] = {
        {9, 8, 0, 0, TRUE},                             // A3 has its print-position switch
        {8, 9, 0, 0, FALSE},     {8, 356, 0, 0, TRUE},  // the output is the paper
        {9, 359, 1, 256, TRUE},                         // the profile's custom paper
        {9, 70, 0, 0, TRUE},                            // not in the table
        {9, 0x1003, 0, 0, TRUE},
    };
    for (const Flag& f : flags) EXPECT_EQ(Rdr_OutputPaperTableFlag(f.paper, f.out, f.index, f.ppf), f.flag) << f.out;
}

// Codes from 512 up are numbered user papers with number = code - 511, so 514 is number 3. Only
// entries kept in inches take their size from the table; for the rest, and in a booklet, the job's
// millimetre sizes are used.
TEST_F(PaperLookups, CustomPaperSizes) {
    auto table = std::make_unique<CustomPaperBlock>();
    // Local entries come first in the array and the device's follow directly. Device numbers start
    // at 10, so code 522 is number 11, the second device entry, found at index 3 + 1 = 4.
    table->nLocal = 3;
    table->nDevice = 2;
    // Sizes are given in thousandths of a millimetre. An inch entry comes out in thousandths of an
    // inch: 215900 / 25.4 = 8500 and 279400 / 25.4 = 11000.
    auto entry = [&](int i, LONG w, LONG l, WORD unit) {
        table->Entries[i].nWidth = w, table->Entries[i].nLength = l, table->Entries[i].wUnit = unit;
    };
    entry(2, 215900, 279400, 1);  // number 3, inches
    entry(1, 100000, 150000, 0);  // number 2, millimetres
    // The width of 50 mm is raised to the model's minimum of 889 tenths of a millimetre, which is
    // 3500 thousandths of an inch. The length of 400 mm is within the range and gives 15748.
    entry(4, 50000, 400000, 1);   // the device's second entry: below the minimum width
    // A millimetre entry reports the job's 1500 by 2500, not the 100000 by 150000 in the table. An
    // entry the table does not hold still gets its number, 530 - 511 = 19, with the job's size.
    // Forms and the plain custom size have number 0.
    struct Case {
        const char* what;
        Job job;
        BYTE outUnit;
        BOOL ok;
        LONG number;
        BOOL inch;
        LONG width, length;
    } cases[] = {
        {"a table paper", {9, 8, 1, 0, 0, 0, 0}, 0, FALSE, 0, FALSE, 0, 0},
        {"a form", {9, 0x1001, 1, 0, 0, 0, 0}, 0, TRUE, 0, FALSE, 1500, 2500},
        {"an inch entry", {9, 514, 1, 0, 0, 0, 0}, 0, TRUE, 3, TRUE, 8500, 11000},
        {"an inch entry in a booklet", {9, 514, 3, 0, 0, 0, 0}, 0, TRUE, 3, FALSE, 1250, 1500},
        {"a millimetre entry", {9, 513, 1, 0, 0, 0, 0}, 0, TRUE, 2, FALSE, 1500, 2500},
        {"a device entry after the local ones", {9, 522, 1, 0, 0, 0, 0}, 0, TRUE, 11, TRUE, 3500, 15748},
        {"an entry the table does not hold", {9, 530, 1, 0, 0, 0, 0}, 0, TRUE, 19, FALSE, 1500, 2500},
        {"custom size stored in inches", {9, 256, 1, 0, 0, 0, 0}, 1, TRUE, 0, TRUE, 11811, 15748},
        {"custom size in millimetres", {9, 256, 1, 0, 0, 0, 0}, 0, TRUE, 0, FALSE, 3000, 4000},
        {"custom size in a booklet", {9, 256, 3, 0, 0, 0, 0}, 1, TRUE, 0, FALSE, 2000, 3000},
    };
    for (const Case& c : cases) {
        Apply(s(), c.job);
        s().byUnitOutUserDefPaper = c.outUnit;
        // The inch form of the 3000 by 4000 that Apply sets: 300 mm / 25.4 is 11.811 inches. It is
        // used only when the unit says inches and no booklet is made.
        s().sizOutUserDefPaperIN = {11811, 15748};
        LONG number = -1, w = 0, l = 0;
        // Neither TRUE nor FALSE, so a flag the function fails to write is noticed.
        BOOL inch = -1;
        ASSERT_EQ(Rdr_GetCustomPaperSize(&s(), table.get(), &number, &inch, &w, &l), c.ok) << c.what;
        if (!c.ok) continue;
        EXPECT_EQ(number, c.number) << c.what;
        EXPECT_EQ(inch, c.inch) << c.what;
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(l, c.length) << c.what;
    }
}

// The device record carries an array of named lists, ended by one with an empty name. Each list
// points to its rows, which end in the same way with an empty group.
TEST_F(PaperLookups, ColorSettingListsOfTheDeviceRecord) {
    auto pdev = std::make_unique<RDR_PDEV>();
    ASSERT_TRUE(Rdr_LoadColorSettingListsFrom(pdev.get(), zt::WideFolder(folder_).c_str()));
    const auto* lists = static_cast<const PjlCommandGroup*>(pdev->pColorSettingLists);
    ASSERT_NE(lists, nullptr);
    EXPECT_STREQ(lists[0].szName, "Color_Auto");
    const auto* rows = static_cast<const PjlColorSettingRow*>(lists[0].pEntries);
    EXPECT_STREQ(rows[Pjl_FindColorSettingRow(rows, "Img_Halftone")].szEntry, "Img_Smooth");
    // A group that is not in the list yields the index of a row with an empty entry, so the result
    // can be used as an index without a test.
    EXPECT_STREQ(rows[Pjl_FindColorSettingRow(rows, "Graphics")].szEntry, "") << "a group the list does not name";
    EXPECT_STREQ(lists[1].szName, "Color_Photo");
    EXPECT_STREQ(lists[2].szName, "Color_Empty");
    // Even a list without items has a rows array; its first row is already the end mark.
    EXPECT_STREQ(static_cast<const PjlColorSettingRow*>(lists[2].pEntries)[0].szGroup, "");
    EXPECT_STREQ(lists[3].szName, "");
    // A second load replaces the lists; a folder without the file leaves none.
    ASSERT_TRUE(Rdr_LoadColorSettingListsFrom(pdev.get(), zt::WideFolder(folder_).c_str()));
    EXPECT_FALSE(Rdr_LoadColorSettingListsFrom(pdev.get(), u"/nonexistent/"));
    // The failed load must still drop the lists of the load before, so a job never runs with those
    // of another model. Nothing is left for the test to free.
    EXPECT_EQ(pdev->pColorSettingLists, nullptr);
}

// Patches the compiled model so that two of the three lists are unusable, and later the key's item
// count. Bad lists are dropped one by one, while a bad count drops them all.
TEST_F(PaperLookups, DamagedColorSettingListsAreLeftOut) {
    std::vector<uint8_t> bytes = CompileModel(kPaperModel);
    // The list header starts 52 bytes into the key entry, just after the link to the next entry at
    // +48. It has the item count at 0 and the offset of the index table at 8.
    const uint32_t header = EntryOf(bytes, "ColorSettingCommand") + 52;
    const uint32_t index = Word(bytes, header + 8);
    const uint32_t first = Word(bytes, index), second = Word(bytes, index + 4);
    const uint32_t huge = 0x7FFFFFF0u;
    // The count is so large that multiplied by the 64 bytes of a row it no longer fits in 32 bits.
    std::memcpy(&bytes[first + 32], &huge, 4);  // a row count beyond the file
    // Only 8 bytes remain from here to the end of the file, while a single row takes 64.
    const uint32_t past = static_cast<uint32_t>(bytes.size()) - 8;
    std::memcpy(&bytes[second + 36], &past, 4);  // rows that run past the end
    const std::filesystem::path damaged = zt::FixtureFolder("paper-lookups-damaged");
    WriteModel(damaged, bytes);
    auto pdev = std::make_unique<RDR_PDEV>();
    ASSERT_TRUE(Rdr_LoadColorSettingListsFrom(pdev.get(), zt::WideFolder(damaged).c_str()));
    const auto* lists = static_cast<const PjlCommandGroup*>(pdev->pColorSettingLists);
    ASSERT_NE(lists, nullptr);
    // Color_Empty is the third item of the model but comes first here: the lists that remain move
    // up, so the empty name after them is still the end mark.
    EXPECT_STREQ(lists[0].szName, "Color_Empty") << "only the sound list is kept";
    EXPECT_STREQ(lists[1].szName, "");
    Rdr_FreeColorSettingLists(pdev.get());

    // A key count beyond what the list can hold: no lists at all.
    const uint32_t many = 100000;
    // The count is the first word of the list header. The earlier damage stays in the bytes but no
    // longer matters, because the lists are given up as a whole.
    std::memcpy(&bytes[header], &many, 4);
    WriteModel(damaged, bytes);
    ASSERT_TRUE(Rdr_LoadColorSettingListsFrom(pdev.get(), zt::WideFolder(damaged).c_str()));
    // The load reports success although there are no lists, so a caller has to check the pointer
    // as well as the return value.
    EXPECT_EQ(pdev->pColorSettingLists, nullptr);
    std::filesystem::remove_all(damaged);
}

// A model item only selects a built-in row by name and supplies its text; the other fields come
// from that row. The chosen rows are packed in item order and closed by an empty name.
TEST_F(PaperLookups, StampTextsAndFonts) {
    // The items choose the built-in rows in their order (names case-blind); unknown names are skipped.
    const RdrStampText* rows = Rdr_StampTexts();
    // The model writes cpde_custom, but the row keeps the built-in spelling.
    EXPECT_STREQ(rows[0].szName, "CPDE_Custom");
    // The model source gives no such number for the item, so the 100 shows that the built-in row
    // was copied. The plus signs hand EXPECT_EQ a value instead of a reference to the field.
    EXPECT_EQ(+rows[0].nValue, 100);
    EXPECT_EQ(+rows[0].wMarker, 0x7F03);
    EXPECT_EQ(+rows[0].dwSize, 146u);
    EXPECT_EQ(std::u16string(rows[0].szText), u"Own text");
    EXPECT_STREQ(rows[1].szName, "CPDE_String3");
    EXPECT_EQ(+rows[1].nValue, 3);
    // CPDE_Unknown matches no built-in row and takes no place, so the list ends after two rows.
    EXPECT_STREQ(rows[2].szName, "");
    EXPECT_EQ(std::u16string(Rdr_StampFonts()[1]), u"Courier New");
    EXPECT_EQ(std::u16string(Rdr_StampFonts()[2]), u"");
    // The default font is the text of the item the key names as its default, here the second one,
    // not simply the first in the list.
    EXPECT_EQ(std::u16string(Rdr_StampDefaultFont()), u"Courier New");
}

// A list is taken whole or not at all: one text that is too long, too many items, or a copy
// protect drawn by the printer leaves the built-in stamp rows, a default font of Arial and an
// empty font list.
TEST_F(PaperLookups, StampListsThatDoNotFitKeepTheBuiltInValues) {
    // The font name has 21 characters, the stamp text 49, and the third case lists ten items.
    // Where the keys ask for CPDE_String2, a first row of CPDE_String1 shows that the model's item
    // was not used.
    struct Case {
        const char* what;
        const char* keys;
        const char* firstRow;
        const char16_t* defaultFont;
    } cases[] = {
        {"a font name longer than its slot",
         "key WM_Font text\n default F\n item name=F text=\"A Very Long Font Name\"\nend\n", "CPDE_String1", u"Arial"},
        {"a stamp text longer than its row",
         "key CPDE_String text\n default CPDE_String2\n item name=CPDE_String2 "
         "text=\"0123456789012345678901234567890123456789012345678\"\nend\n",
         "CPDE_String1", u"Arial"},
        {"more stamp items than rows",
         "key CPDE_String text\n default A\n item name=A\n item name=B\n item name=C\n item name=D\n item name=E\n"
         " item name=F\n item name=G\n item name=H\n item name=I\n item name=J\nend\n",
         "CPDE_String1", u"Arial"},
        {"a model whose copy protect the printer draws",
         "key CPDE_String text\n default CPDE_String2\n item name=CPDE_String2\nend\n", "CPDE_String1", u"Arial"},
    };
    // SetUp has already loaded the shared model. Its reference has to go before each case, since a
    // load on top of it would only raise the count and keep the old data.
    for (const Case& c : cases) {
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
        // The label decides the setting: only the last case has the word printer in its text.
        // Rewording a label can therefore change what the case tests.
        const bool printer = std::strstr(c.what, "printer") != nullptr;
        const std::string source = std::string("settings FeatureSetting\n  CopyProtect = ") +
                                   (printer ? "Enable" : "Driver") + "\nend\n" + c.keys;
        const std::filesystem::path folder = zt::FixtureFolder("stamp-fonts");
        WriteModel(folder, CompileModel(source));
        ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder).c_str())) << c.what;
        EXPECT_STREQ(Rdr_StampTexts()[0].szName, c.firstRow) << c.what;
        // Row 8 is checked along with row 0 so that a list replaced or cut off part of the way
        // would be noticed.
        EXPECT_STREQ(Rdr_StampTexts()[8].szName, "CPDE_Custom") << c.what;
        EXPECT_EQ(std::u16string(Rdr_StampDefaultFont()), c.defaultFont) << c.what;
        // Empty in the first case too, where the model does have a font key: the name that does
        // not fit is not cut short and stored.
        EXPECT_EQ(std::u16string(Rdr_StampFonts()[0]), u"") << c.what;
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
