// The rendering core's model data: the reference count, option lists, papers, device options, fixed
// features, the vendor name and the printable width of the selected machine; the separator-page rows.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "model_data.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "rdr_helpers.h"
#include "test_root.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "zpd_reader.h"

namespace {

// Two items sit in OpMachine, so MachineA has index 0 and the default MachineB index 1. The
// MachineInfo entries differ on purpose: MachineA lists Speed ahead of the width, and MachineB
// writes the name in lower case and its value with a leading blank, so the width lookup has to
// skip, fold case and trim.
const char* const kExtra = R"(
kind registry_value 288
  name  char[32]  @0
  value char[256] @32
end
kind registry_block 12
  count   count(records)      @0
  records array(registry_value) @8
end
settings RegistryKeySetting registry_block
  VendorName = "NORDA PRINT"
end
key DeviceOption text
  item name=OpMachine
  item name=OpFixSecurePrint
  item name=DevUserAuthentication
end
key OpMachine text
  default MachineB
  item name=MachineA
  item name=MachineB
end
key OpFixSecurePrint text
  item name=DisOpFixSecurePrint
  item name=EnaOpFixSecurePrint
end
key DevUserAuthentication text
  item name=DevUserAuthentic_Off
  item name=DevUserAuthentic_InterSV
end
key MachineInfo machine_group
  item name=MachineA entries=[ {name=Speed value="60"} {name=PrintableWidthMax value="2970"} ]
  item name=MachineB entries=[ {name=printablewidth value=" 3200"} ]
end
)";

// Compiles the model once for the suite and gives each test exactly one reference to it. The tests
// only read the data, so sharing the file between them does no harm.
class ModelLookups : public zt::MachineTest {
protected:
    static void SetUpTestSuite() {
        folder_ = zt::FixtureFolder("model");
        // The loader is handed a folder alone, so the data has to be written under the file name
        // it looks for there.
        ASSERT_TRUE(zt::CompileFixture(std::string(zt::kTestModelSource) + kExtra, folder_ / "ZELTOR_D.ZPD"));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    void SetUp() override { ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(folder_).c_str())); }
    // Tests end with different counts (the first one with 0, the others with 1), and a failed
    // ASSERT can leave more. Looping to 0 keeps a leftover reference from turning the next SetUp's
    // load into a mere count increase.
    void TearDown() override {
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    }
    static std::filesystem::path folder_;
};
std::filesystem::path ModelLookups::folder_;

// Follows the count through 1, 2, 1 and 0. The model pointer must survive the first release and be
// null after the second.
TEST_F(ModelLookups, ReferencesAreCountedAndTheLastReleaseFrees) {
    EXPECT_EQ(Rdr_ModelRefCount(), 1);
    // A second load only adds a reference, even from a folder without the file.
    ASSERT_TRUE(Rdr_LoadModelDataFrom(u"/nonexistent/"));
    EXPECT_EQ(Rdr_ModelRefCount(), 2);
    Rdr_ReleaseModelData();
    EXPECT_NE(Rdr_Model(), nullptr);
    Rdr_ReleaseModelData();
    EXPECT_EQ(Rdr_Model(), nullptr);
    // The same call succeeded above while a model was loaded. Its failure now shows that the last
    // release really dropped the data and that the loader went back to the folder.
    EXPECT_FALSE(Rdr_LoadModelDataFrom(u"/nonexistent/")) << "no data file: the load fails";
    // Flag 9 reads 1 here with no model loaded and again in the next test with one, so that answer
    // does not depend on the data file.
    EXPECT_EQ(Rdr_ModelFlag(9), 1);
}

TEST_F(ModelLookups, OptionListsPapersAndFlags) {
    CHAR name[32];
    ASSERT_TRUE(Rdr_ModelOptionName(RDR_LIST_IN_TRAY, 258, name));
    EXPECT_STREQ(name, "InTray2");
    EXPECT_FALSE(Rdr_ModelOptionName(RDR_LIST_IN_TRAY, 259, name));
    ASSERT_TRUE(Rdr_ModelOptionName(RDR_LIST_MEDIA_TYPE, 3, name));
    EXPECT_STREQ(name, "Bond");
    EXPECT_TRUE(Rdr_ModelHasOptionValue(RDR_LIST_OUT_PAPER_SIZE, 9));
    // Code 8 is missing from the output-size list, yet the paper table below has an entry for it.
    // The two lookups use separate lists, so one cannot stand in for the other.
    EXPECT_FALSE(Rdr_ModelHasOptionValue(RDR_LIST_OUT_PAPER_SIZE, 8));
    const RdrPaperEntry* a3 = Rdr_FindPaperEntry(8);
    ASSERT_NE(a3, nullptr);
    EXPECT_EQ(a3->nWidth, 2970);
    LONG code = 0, w = 0, l = 0;
    ASSERT_TRUE(Rdr_ModelDefaultPaper(&code, &w, &l));
    EXPECT_EQ(code, 9) << "the PaperSize key's default without the procedure library";
    EXPECT_EQ(l, 2970);
    EXPECT_EQ(Rdr_ModelFlag(0), 1) << "BookletPrint = Driver";
    EXPECT_EQ(Rdr_ModelFlag(9), 1);
    EXPECT_EQ(Rdr_ModelValue(RDR_MODEL_ROTATE180), 1);
    EXPECT_EQ(Rdr_ModelValue(RDR_MODEL_AUTO_TRAY_ID), 7);
    EXPECT_EQ(Rdr_ModelValue(RDR_MODEL_FIRST_TRAY_ID), 257);
    // Expected results of resolving an output code. 356 and 357 give the paper itself. 359 gives
    // the profile's paper only when the index is not 0: index 0 with paper 8 stays 9, index 2
    // gives 8. A profile paper of 256 comes back as 512, and a numbered code such as 523 passes
    // through.
    struct Out {
        LONG paper, out, index, ppf, code;
    } outs[] = {
        {9, 356, 0, 0, 9}, {9, 357, 0, 0, 9},     {9, 359, 0, 8, 9},
        {9, 359, 2, 8, 8}, {9, 359, 2, 256, 512}, {9, 523, 0, 0, 523},
    };
    for (const Out& o : outs) EXPECT_EQ(Rdr_ResolveOutputCode(o.paper, o.out, o.index, o.ppf), o.code) << o.out;
    EXPECT_EQ(std::u16string(Rdr_VendorName()), u"NORDA PRINT");
}

// Options are stored as indexes into the table's value lists, while callers name both option and
// value as text. The setter turns the text into an index, and the query compares the stored index
// with the named value.
TEST_F(ModelLookups, DeviceOptions) {
    const RdrDeviceOption* table = Rdr_DeviceOptions();
    ASSERT_NE(table, nullptr);
    // A zeroed record selects index 0 for each option, which is MachineA, although the model's
    // default is MachineB. The default has to be asked for separately, as the next line does.
    DEVOPTION dev{};
    EXPECT_EQ(Rdr_DefaultOptionValue(0), 1) << "MachineB";
    EXPECT_TRUE(Rdr_IsDevOptionValue(&dev, table, "OpMachine", "MachineA"));
    ASSERT_TRUE(Rdr_SetDevOptionValue(&dev, table, "OpMachine", "MachineB"));
    // MachineB is the second item, so index 1 is what the setter stores.
    EXPECT_EQ(dev.nOptionValue[0], 1);
    EXPECT_FALSE(Rdr_SetDevOptionValue(&dev, table, "OpMachine", "MachineC"));
    EXPECT_FALSE(Rdr_SetDevOptionValue(&dev, table, "opmachine", "MachineA")) << "names compare exactly";
    // Without the model's server setting the inter-server value is left out; fixed secure print kind 0
    // leaves out every value of OpFixSecurePrint.
    EXPECT_FALSE(Rdr_SetDevOptionValue(&dev, table, "DevUserAuthentication", "DevUserAuthentic_InterSV"));
    // The values of this option are left out of the table, so even a name that stands in the model
    // source cannot be set.
    EXPECT_FALSE(Rdr_SetDevOptionValue(&dev, table, "OpFixSecurePrint", "EnaOpFixSecurePrint"));
    // OpMachine has two values, so 57 points far outside its list. The query must bound the index
    // before using it and answer FALSE.
    dev.nOptionValue[0] = 57;
    EXPECT_FALSE(Rdr_IsDevOptionValue(&dev, table, "OpMachine", "MachineA")) << "an index past the list";
    EXPECT_FALSE(Rdr_IsFixSecurePrintOn(Rdr_Model(), &dev, table));
}

// The width comes from the MachineInfo entry of the machine chosen in the device record and goes
// to the caller's variable only. The loaded model is shared, so it must stay as it was.
TEST_F(ModelLookups, PrintableWidthOfTheSelectedMachine) {
    const RdrDeviceOption* table = Rdr_DeviceOptions();
    DEVOPTION dev{};
    // Kept for the last check, which compares the model's own width before and after the three
    // lookups.
    const LONG shared = Rdr_Model()->PrintableWidth;
    LONG width = -1;
    ASSERT_TRUE(Rdr_LoadPrintableWidth(&dev, table, &width));
    // Index 0 is MachineA. Its Speed entry is passed over and PrintableWidthMax matches by its
    // beginning, so the value 2970 is taken.
    EXPECT_EQ(width, 2970) << "the first item that begins with PrintableWidth";
    dev.nOptionValue[0] = 1;
    ASSERT_TRUE(Rdr_LoadPrintableWidth(&dev, table, &width));
    // Index 1 is MachineB, where the lower-case printablewidth matches as well and the blank in
    // front of 3200 is skipped.
    EXPECT_EQ(width, 3200);
    dev.nOptionValue[0] = 9;
    // Reset to a value no lookup returns here; otherwise the 3200 from the call before would hide
    // whether the failing call wrote anything.
    width = -1;
    EXPECT_FALSE(Rdr_LoadPrintableWidth(&dev, table, &width));
    EXPECT_EQ(width, -1) << "no machine selected: unchanged";
    // The unary plus makes a temporary value, because EXPECT_EQ takes its arguments by reference
    // and would otherwise bind to the structure's field.
    EXPECT_EQ(+Rdr_Model()->PrintableWidth, shared) << "the shared model data is not changed";
}

// Orientations are 1 and 2, and a turn swaps them. The first half checks how job settings turn the
// page into the sheet's orientation, the second how feed direction and binding follow from the
// result.
TEST_F(ModelLookups, SheetOrientationAndBinding) {
    const ModelData* m = Rdr_Model();
    // Turns add up: 2-up kind 3 inside a combination turns twice, 1 to 2 and back to 1, while kind
    // 2 turns only for the combination and ends at 2. Kind 8 keeps page 2 at 2 even though a
    // combination is set.
    struct Case {
        BYTE duplex, nup, kind, layout, layoutMode, page, sheet;
    } cases[] = {
        {1, 0, 0, 0, 0, 1, 1}, {3, 0, 0, 0, 0, 1, 2},  // a booklet on a model with the booklet flag turns
        {1, 1, 1, 0, 0, 1, 2}, {1, 1, 2, 0, 0, 2, 2},  // 2-up kinds 1 and 3 turn, 2 does not
        {1, 1, 2, 1, 1, 1, 2}, {1, 1, 3, 1, 1, 1, 1},  // a combination turns once more
        {1, 1, 2, 1, 7, 1, 1},                         // ... unless its kind is 7
        {1, 1, 8, 1, 1, 2, 2}, {1, 0, 0, 1, 1, 1, 2},  // posters keep the page; a plain combination turns
    };
    for (const Case& c : cases) {
        // A new zeroed record per row, so no setting of an earlier case leaks into the next.
        OEMDEV s{};
        s.nDuplex = c.duplex;
        s.bNup = c.nup;
        s.nNup = c.kind;
        s.bLayout = c.layout;
        s.nLayoutMode = c.layoutMode;
        EXPECT_EQ(Rdr_SheetOrientation(m, c.page, &s), c.sheet)
            << int(c.duplex) << " " << int(c.nup) << " " << int(c.kind) << " " << int(c.layout) << " "
            << int(c.layoutMode);
    }
    OEMDEV s{};
    EXPECT_EQ(Rdr_FeedDirectionOfPaper(m, 9, 1, &s), 15);
    EXPECT_EQ(Rdr_FeedDirectionOfPaper(m, 9, 2, &s), 17);
    // The unknown paper gives 15 even for orientation 2, where paper 9 gave 17, so the fallback
    // ignores the page's orientation.
    EXPECT_EQ(Rdr_FeedDirectionOfPaper(m, 777, 2, &s), 15) << "a paper not in the table";
    s.bLayout = 1;
    // The page is passed as 1, the combination turns it to 2, and orientation 2 on paper 9 means
    // 17 as above.
    EXPECT_EQ(Rdr_FeedDirectionOfPaper(m, 9, 1, &s), 17) << "a combination turns first";
    // Cleared again so that the binding results below follow from the page's own orientation,
    // without the extra turn.
    s.bLayout = 0;
    EXPECT_EQ(Rdr_ResolveAutoBinding(m, 9, 1, &s), 15);
    EXPECT_EQ(Rdr_ResolveAutoBinding(m, 9, 2, &s), 17);
    EXPECT_EQ(Rdr_ResolveAutoBinding(m, 523, 2, &s), 15) << "user sizes use the custom entry, absent here";
    s.nPaperSize = 9;
    // Code 356 stands for the paper itself, so the bindings below are judged against paper 9,
    // whose directions are 15 for orientation 1 and 17 for orientation 2.
    s.nOutPaperSize = 356;
    s.nOrientation = 1;
    // Binding 17 matches page 2 but not page 1, in line with those directions, while 14 matches
    // both. nOrientation stays 1 for all rows, so the differing results come from the page
    // argument.
    struct Bind {
        BYTE binding;
        BYTE page;
        BOOL match;
    } binds[] = {
        {0, 1, TRUE},   {12, 2, TRUE}, {15, 1, TRUE}, {16, 2, FALSE}, {17, 2, TRUE},
        {17, 1, FALSE}, {14, 1, TRUE}, {14, 2, TRUE}, {20, 1, FALSE},
    };
    for (const Bind& b : binds) {
        s.nBinding = b.binding;
        EXPECT_EQ(Rdr_FeedMatchesOrientation(m, b.page, &s), b.match) << int(b.binding) << " " << int(b.page);
    }
}

// Stores the fixed-setting block as printer data and reads it back through the lookups. A block of
// the wrong size counts as no block, which leaves the output method free to be taken.
TEST_F(ModelLookups, FixedFeaturesOfThePrinter) {
    const std::string folder = zt::ScratchDir("driver");
    const std::u16string wide(folder.begin(), folder.end());
    ASSERT_TRUE(PlatInstallPrinter(u"Fixed", u"ZELTOR TL8810", wide.c_str(), u"LPT1:", nullptr));
    WCHAR printer[] = u"Fixed";
    HANDLE h = nullptr;
    // Writing printer data needs administrative access to the printer, which a handle opened
    // without these defaults does not ask for.
    PRINTER_DEFAULTSW admin = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(printer, &h, &admin));
    RdrFixSetting block{};
    block.nCount = 2;
    std::strcpy(block.aszName[0], "Staple");
    // Written in lower case on purpose: the lookup further down asks for OutputMethod and must
    // still find it.
    std::strcpy(block.aszName[1], "outputmethod");
    WCHAR value[] = u"DD-FixSetting";
    // One byte short of the 452 that the reader accepts further down.
    ASSERT_EQ(SetPrinterDataW(h, value, REG_BINARY, reinterpret_cast<LPBYTE>(&block), 451),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Left uninitialised, so the count of 0 below shows that the reader clears the block even when
    // it fails.
    RdrFixSetting read;
    EXPECT_FALSE(Rdr_ReadFixSetting(h, &read)) << "451 bytes are not a fixed-setting block";
    EXPECT_EQ(read.nCount, 0u);
    BYTE target = 1, source = 3;
    // With no valid block nothing is fixed, so the source's 3 replaces the target's 1.
    EXPECT_TRUE(Rdr_TakeOutputMethod(&target, &source, h));
    EXPECT_EQ(target, 3);
    ASSERT_EQ(SetPrinterDataW(h, value, REG_BINARY, reinterpret_cast<LPBYTE>(&block), 452),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(Rdr_ReadFixSetting(h, &read));
    EXPECT_TRUE(Rdr_IsFixedFeature(&read, "OutputMethod"));
    EXPECT_FALSE(Rdr_IsFixedFeature(&read, "Punch"));
    // A value other than the target's 3, so that a copy made in spite of the fixed feature would
    // show.
    source = 5;
    EXPECT_FALSE(Rdr_TakeOutputMethod(&target, &source, h)) << "a fixed output method is not taken";
    EXPECT_EQ(target, 3);
    EXPECT_FALSE(Rdr_TakeOutputMethod(nullptr, &source, h));
    block.nCount = 900;  // a count past the seven names is bounded
    ASSERT_EQ(SetPrinterDataW(h, value, REG_BINARY, reinterpret_cast<LPBYTE>(&block), 452),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_TRUE(Rdr_ReadFixSetting(h, &read));
    // The stored 900 is cut to 7, the number of name slots, so a loop over nCount stays inside the
    // array.
    EXPECT_EQ(read.nCount, 7u);
    ClosePrinter(h);
}

// ---- separator-page rows ----

struct Row {
    // Owning copies of a row's texts, so that a row stays valid after the local structure is gone
    // and after a later job start replaces the rows.
    std::u16string text;
    std::string name, command;
    LONG value;
};

Row RowOf(DWORD i) {
    RdrSeparatorText r;
    // Filled with a non-zero pattern first, so a field the getter forgets to write shows up as
    // rubbish instead of passing for empty.
    std::memset(&r, 0x5A, sizeof r);
    EXPECT_TRUE(Rdr_GetSeparatorText(i, &r));
    return {r.szText, r.szName, r.szCommand, r.nValue};
}

void ExpectEmptyRows(const char* what) {
    for (DWORD i = 0; i < RDR_SEPARATOR_ROWS; ++i) {
        const Row r = RowOf(i);
        EXPECT_TRUE(r.text.empty() && r.name.empty() && r.command.empty() && r.value == 0) << what << ", row " << i;
    }
}

// Loads the rows as a job start does, for a fresh device record.
BOOL JobStart(const std::u16string& folder) {
    auto pdev = std::make_unique<RDR_PDEV>();
    const BOOL ok = Rdr_LoadColorSettingListsFrom(pdev.get(), folder.c_str());
    // The record's lists are freed before returning, yet RowOf still finds the rows afterwards:
    // they are kept outside the device record.
    Rdr_FreeColorSettingLists(pdev.get());
    return ok;
}

// Seven items for six rows. Sep1 has no command, Sep2 no display text, Sep3 a negative value, and
// the text of Sep4 has 69 characters where a row holds 63.
const char* const kSeparatorSource = R"(
key SeparatorPage short_option
  default Sep0
  item name=Sep0 text="First" value=10 param="ONE"
  item name=Sep1 text="Second" value=11
  item name=Sep2 value=12 param="NO TEXT"
  item name=Sep3 text="Fourth" value=-13 param="FOUR"
  item name=Sep4 text="A display text far longer than the sixty-three characters a row holds" value=14
  item name=Sep5 text="Sixth" value=15 param="SIX"
  item name=Sep6 text="Seventh" value=16 param="SEVEN"
end
)";

// Holds one folder whose model has the SeparatorPage key and one whose model lacks it. No model is
// loaded up front, because each test fills the rows through JobStart.
class SeparatorTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        with_ = zt::FixtureFolder("separator-with");
        without_ = zt::FixtureFolder("separator-without");
        ASSERT_TRUE(zt::CompileFixture(std::string(zt::kTestModelSource) + kSeparatorSource, with_ / "ZELTOR_D.ZPD"));
        ASSERT_TRUE(zt::CompileFixture(zt::kTestModelSource, without_ / "ZELTOR_D.ZPD"));
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(with_);
        std::filesystem::remove_all(without_);
        // The rows outlive the device records, so the suite drops them itself and leaves nothing
        // behind for later suites.
        Rdr_FreeSeparatorTexts();
    }
    static std::filesystem::path with_, without_;
};
std::filesystem::path SeparatorTexts::with_, SeparatorTexts::without_;

TEST_F(SeparatorTexts, EachJobStartReplacesTheRows) {
    ASSERT_TRUE(JobStart(zt::WideFolder(zt::BinDir())));
    const Row first = RowOf(0), last = RowOf(5);
    EXPECT_EQ(first.name, "SepPage_JobName");
    EXPECT_EQ(first.text, u"Job Name");
    EXPECT_EQ(first.command, "JOBNAME");
    EXPECT_EQ(first.value, 1);
    EXPECT_EQ(last.name, "SepPage_PageCount");
    EXPECT_EQ(last.value, 6);
    RdrSeparatorText r;
    // Valid rows run from 0 to RDR_SEPARATOR_ROWS - 1, so the count itself is already refused, as
    // is a null target.
    EXPECT_FALSE(Rdr_GetSeparatorText(RDR_SEPARATOR_ROWS, &r));
    EXPECT_FALSE(Rdr_GetSeparatorText(0, nullptr));

    // The next job start reads the model's rows again: item i is row i, an item that does not fit its
    // row leaves it empty, items after the sixth are not read.
    ASSERT_TRUE(JobStart(zt::WideFolder(with_)));
    const Row rows[] = {RowOf(0), RowOf(1), RowOf(2), RowOf(3), RowOf(4), RowOf(5)};
    EXPECT_EQ(rows[0].name, "Sep0");
    EXPECT_EQ(rows[0].text, u"First");
    EXPECT_EQ(rows[0].command, "ONE");
    EXPECT_EQ(rows[0].value, 10);
    EXPECT_EQ(rows[1].command, "") << "no command text";
    EXPECT_EQ(rows[2].text, u"") << "no display text";
    // A missing display text leaves only that field empty; the item's command is still taken. A
    // text that is too long, as in row 4, empties the whole row.
    EXPECT_EQ(rows[2].command, "NO TEXT");
    EXPECT_EQ(rows[3].value, -13);
    EXPECT_EQ(rows[4].name, "") << "a text too long for its row";
    // The row after the rejected one keeps its place, so rows are not moved up to close a gap.
    EXPECT_EQ(rows[5].name, "Sep5");

    // A model without the key, and a folder without the data file, give six empty rows.
    ASSERT_TRUE(JobStart(zt::WideFolder(without_)));
    ExpectEmptyRows("no SeparatorPage key");
    // Fills the rows again first. Without this they would already be empty from the model before,
    // and the check after the failing load would prove nothing.
    ASSERT_TRUE(JobStart(zt::WideFolder(with_)));
    EXPECT_FALSE(JobStart(u"/nonexistent/"));
    ExpectEmptyRows("no data file");

    // The rows go with the model data's last reference (the process entry drops it at detach).
    ASSERT_TRUE(JobStart(zt::WideFolder(with_)));
    // A job start keeps no model reference, so the load below takes the first one and the release
    // after it is also the last, which must clear the rows.
    ASSERT_EQ(Rdr_ModelRefCount(), 0);
    ASSERT_TRUE(Rdr_LoadModelDataFrom(zt::WideFolder(with_).c_str()));
    Rdr_ReleaseModelData();
    ExpectEmptyRows("after the last release");
}

// Finds the key's header and item offsets in a sound file, then patches copies of its bytes.
// Damage inside one item may cost only that item's row, and an unusable index table costs all
// rows, but the load itself still succeeds.
TEST_F(SeparatorTexts, AMalformedItemIsRefused) {
    std::ifstream in(with_ / "ZELTOR_D.ZPD", std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string good = read.str();
    // Where the key's list header and items are, as the reader finds them.
    ZpdFile* file = ZpdOpen(zt::WidePath(with_ / "ZELTOR_D.ZPD").c_str());
    ASSERT_NE(file, nullptr);
    const DWORD header = ZpdFindRecord(file, "SeparatorPage") + ZPD_LIST_HEADER_DELTA;
    ZpdListHeader list;
    ASSERT_TRUE(ZpdReadListHeader(file, header, &list));
    DWORD items[RDR_SEPARATOR_ROWS];
    // The index table holds one 4-byte file offset per item, so entry i lies at indexTable + 4 *
    // i.
    for (DWORD i = 0; i < RDR_SEPARATOR_ROWS; ++i) ASSERT_TRUE(ZpdRead4(file, list.indexTable + 4 * i, &items[i]));
    ZpdClose(file);

    // Copies the bytes instead of assigning through a pointer, since an offset in the string need
    // not be aligned for a 32-bit value.
    auto put = [](std::string& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    const std::filesystem::path damaged = zt::FixtureFolder("separator-damaged");
    auto load = [&](const std::string& bytes) {
        // The stream is a temporary, so it is closed at the end of this statement and the whole
        // file is on disk before the job start reads it.
        std::ofstream(damaged / "ZELTOR_D.ZPD", std::ios::binary | std::ios::trunc) << bytes;
        return JobStart(zt::WideFolder(damaged));
    };

    std::string bytes = good;
    put(bytes, items[0], 0xFFFFFF00u);                                          // a name beyond the file
    std::memset(&bytes[items[1] + 16], 'X', 128);                               // a command text without its NUL
    // Entry 2 of the table lies at 2 * 4 = 8. Its new offset leaves only 20 bytes before the end
    // of the file, too few for an item.
    put(bytes, list.indexTable + 8, static_cast<uint32_t>(bytes.size() - 20));  // an item past the end
    put(bytes, items[3] + 8, static_cast<uint32_t>(bytes.size() - 1));          // a text without its NUL
    ASSERT_TRUE(load(bytes));
    for (DWORD i = 0; i < 4; ++i) EXPECT_EQ(RowOf(i).name, "") << "damaged item " << i;
    EXPECT_EQ(RowOf(5).name, "Sep5") << "the sound items still count";

    bytes = good;
    // Starts from the sound bytes again, so only the header is damaged now.
    put(bytes, header, 0x7FFFFFFFu);      // a count far past the items
    // Entry 4 would lie at 0xFFFFFFF0 + 16, which wraps to 0 in 32 bits. A range check on the
    // wrapped sum alone would accept it.
    put(bytes, header + 8, 0xFFFFFFF0u);  // and an index table beyond the file
    ASSERT_TRUE(load(bytes));
    ExpectEmptyRows("an index table beyond the file");
    std::filesystem::remove_all(damaged);
}

}  // namespace
