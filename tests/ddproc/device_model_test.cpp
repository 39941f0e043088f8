// The library's start-up model: the colour-setting lists and their name maps, the destination lists,
// the media column headings and the weight texts, from fixture data files; and the real library
// attaching in the driver folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dd_module.h"
#include "device_lists_ui.h"
#include "doc_defaults.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "test_root.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/user.h"
#include "zpdc.h"

namespace {

// The walk ends at the entry whose szName is empty, so a list needs that terminator. Items are
// joined as name=value with single spaces, and a list holding just the terminator gives an empty
// string.
std::string Names(int list) {
    std::string out;
    for (const OptionItem* i = DdColorListItems(list); i->szName[0]; ++i)
        out += std::string(out.empty() ? "" : " ") + i->szName + "=" + std::to_string(i->nValue);
    return out;
}

class DeviceModel : public zt::MachineTest {
protected:
    // Puts the shared kinds include ahead of the test's source, compiles both as one text, and
    // attaches the result as the model. A failed ASSERT here returns from Load but not from the
    // calling test.
    void Load(const std::string& source) {
        std::vector<uint8_t> bytes;
        std::string error;
        const std::string full = "include \"" + zt::SourceDir() + "/data/kinds.zpds\"\n" + source;
        ASSERT_TRUE(CompileZpd(full, "fixture.zpds", bytes, error)) << error;
        const std::string path = zt::ScratchDir("model") + "/ZELTOR_D.ZPD";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before DdAttachForTest is given the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        const std::u16string wide(path.begin(), path.end());
        DdAttachForTest(nullptr, wide.c_str());
        ASSERT_NE(DdModel(), nullptr);
    }
    // GoogleTest runs this after a failed ASSERT in the test body too, so an attached model does
    // not outlive its test.
    void TearDown() override { DdDetachForTest(); }
};

// One paper that is also the default. The defaults test relies on its code 9 and width 2100.
const char kBase[] = R"(
key PaperSize paper
  default A4
  item name=A4 text="A4" code=9 width=2100 length=2970
end
)";

// The fixture mixes known names, unknown names, odd letter case and absent keys, so that lists
// with different rules for the same situation can be told apart.
TEST_F(DeviceModel, ColourListsFollowTheirMaps) {
    Load(std::string(kBase) + R"(
key SimulationProf text
  item name=Simu_SWOP text="SWOP"
  item name=Simu_Unknown text="?"
  item name=simu_japancolor text="Japan Color"
end
key Text_RGBProf text
  item name=Text_sRGB text="sRGB"
  item name=Text_Unknown text="Other"
  item name=Text_AdobeRGB1998 text="Adobe RGB"
end
key Text_Destination text
  item name=Text_Other text="Other"
end
key Img_Destination text
  item name=Img_DestAuto text="Automatic"
end
key RGBProf text
  item name=First text="First"
  item name=Second text="Second"
  item name=Third text="Third"
end
)");
    // Values come from the name, not the position: the third item gets 6, and its lower-case
    // spelling still matches and is kept in the list. The unknown second item is dropped.
    EXPECT_EQ(Names(kSimulation), "Simu_SWOP=1 simu_japancolor=6") << "an unknown item leaves no gap";
    // Unlike the simulation list, this one keeps Text_Unknown, with value 0.
    EXPECT_EQ(Names(kTextRgbFull), "Text_sRGB=1 Text_Unknown=0 Text_AdobeRGB1998=128");
    // Both text lists read the same key. The short one stops after two items, so Text_AdobeRGB1998
    // is missing here.
    EXPECT_EQ(Names(kTextRgbShort), "Text_sRGB=1 Text_Unknown=0") << "the first two items";
    EXPECT_EQ(Names(kImgRgbShort), "Img_DeviceRGB=0 Img_sRGB=1") << "a missing key keeps the built-in entries";
    // An absent key does not have one common result: the image list above falls back to its
    // built-in entries, while the graphics lists end up with no items.
    EXPECT_EQ(Names(kGraphRgbFull), "") << "without Graph_RGBProf the graphics lists are empty";
    EXPECT_EQ(Names(kGraphRgbShort), "");
    EXPECT_EQ(Names(kTextDestination), "") << "a first item that is not Text_DestAuto leaves the list empty";
    EXPECT_EQ(Names(kImgDestination), "Img_DestAuto=0");
    EXPECT_EQ(std::u16string(DdColorListItems(kImgDestination)[0].szText), u"Automatic");
    // These names are in no map, so the value is the item's index: First is 0 and Second is 1.
    // Third does not fit and is left out.
    EXPECT_EQ(Names(kRgbProf), "First=0 Second=1") << "by position, cut to the list's room";
    // The fixture says nothing about graphics halftones, so this is the built-in order, which
    // starts with value 3. The model's own data file gives another order, checked in
    // TheDefaultModelsDataFileFillsTheColourLists.
    EXPECT_EQ(Names(kGraphHalftone),
              "Graph_HalftoneText=3 Graph_HalftoneImage=4 Graph_UltraDetail=0 Graph_Detail=1 Graph_Smooth=2");
    EXPECT_EQ(std::u16string(DdColorListItems(kGraphHalftone)[0].szText), u"Same as Text Setting");
    EXPECT_EQ(DdColorListItems(kSimulation)[0].wMarker, 32515);
    EXPECT_EQ(DdColorListItems(kSimulation)[0].dwSize, 144u);
}

// Near-miss names sit beside the real ones here, to show which item a column takes its heading
// from.
TEST_F(DeviceModel, ColumnHeadingsAndTables) {
    Load(std::string(kBase) + R"(
key Dlg_PaperSourceTraySetting text
  item name=Dlg_PaperSourceTraySetting text="Paper Source Tray Setting"
  item name=MediaTypeList_Size text="Paper Size"
  item name=mediatypelist_hole text="Punched"
  item name=MediaType_Size text="Size:"
end
key Property_0 text
  item name=ok text="OK"
end
)");
    const MediaTypeListColumn* c = DdMediaColumns();
    // The fixture's "Paper Source Tray Setting" does not replace this heading.
    EXPECT_EQ(std::u16string(c[0].szText), u"Tray");
    // The text comes from MediaTypeList_Size. The similar MediaType_Size, with "Size:", must not
    // be picked up.
    EXPECT_EQ(std::u16string(c[2].szText), u"Paper Size");
    EXPECT_EQ(std::u16string(c[8].szText), u"Punched");
    // No item in the fixture gives this heading, so the built-in text stands.
    EXPECT_EQ(std::u16string(c[3].szText), u"Orientation");
    EXPECT_STREQ(c[9].szKey, "") << "an empty key ends the table";
    const DdDispEntry* p0 = DdDispTable(kProperty0);
    // The fixture's Property_0 has a single item, yet the entry is number 12: the index follows
    // the library's table, not the order in the file.
    EXPECT_EQ(std::u16string(p0[12].szText), u"OK");
    EXPECT_EQ(p0[12].nIds[0], 1);
    EXPECT_EQ(DdDispTable(kDlgColorSetting)[0].nIds[12], 2590);
}

// Checks the sources of a default record in turn: the data file, the stored printer data, and the
// changes for a mono model. The steps share one record and depend on their order.
TEST_F(DeviceModel, DefaultsFromPrinterDataOrTheBuiltInRecord) {
    Load(std::string(kBase));
    const std::string folder = zt::ScratchDir("model");
    const std::u16string wideFolder(folder.begin(), folder.end());
    // This is the scratch folder that Load wrote the data file into.
    DdSetFolderForTest(wideFolder.c_str());
    const std::string binDir = zt::BinDir();
    const std::u16string bin(binDir.begin(), binDir.end());
    // The three queues share a driver folder and port and differ in model name, so a difference in
    // their defaults comes from the name or from printer data set below.
    ASSERT_TRUE(PlatInstallPrinter(u"Colour", u"ZELTOR TL8810 PCL XL", bin.c_str(), u"LPT1:", nullptr));
    ASSERT_TRUE(PlatInstallPrinter(u"Mono", u"ZELTOR TL8810 Mono", bin.c_str(), u"LPT1:", nullptr));
    ASSERT_TRUE(PlatInstallPrinter(u"Lower", u"ZELTOR TL8810 mono", bin.c_str(), u"LPT1:", nullptr));
    // Full access is asked for because the colour handle is also used to write printer data. The
    // check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
    auto open = [](const char16_t* name) {
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
        EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name), &h, &all));
        return h;
    };
    auto settings = std::make_unique<OEMDEV>();
    HANDLE colour = open(u"Colour");
    ASSERT_EQ(FillDefaultDocSettings(colour, settings.get()), settings.get());
    EXPECT_EQ(settings->nPaperSize, 9) << "the data file's default paper";
    EXPECT_EQ(settings->sizPaper.cx, 2100);
    // Tenths of a millimetre become hundredths of an inch, and adding 127, half of 254, rounds to
    // nearest: 210127 / 254 gives 827, that is 8.27 inches.
    EXPECT_EQ(settings->sizInUserDefPaperIN.cx, (2100 * 100 + 127) / 254);
    EXPECT_EQ(settings->byUnitInUserDefPaper, 1) << "a U.S. measure locale";
    // Kept before printer data is stored, because the loop below leaves the stored values in
    // settings. The lower-case model is compared with this copy at the end.
    auto colourRecord = std::make_unique<OEMDEV>(*settings);

    // Printer data of exactly one record is taken; one byte more or less is ignored.
    for (DWORD size : {sizeof(OEMDEV) - 1, sizeof(OEMDEV) + 1, sizeof(OEMDEV)}) {
        // Zeroed apart from the paper, so 77 can appear in the result only if these bytes were
        // taken. The exact size comes last, so the two wrong sizes are tried before a usable
        // record exists.
        std::vector<BYTE> stored(size, 0);
        reinterpret_cast<OEMDEV*>(stored.data())->nPaperSize = 77;
        ASSERT_EQ(SetPrinterDataW(colour, const_cast<LPWSTR>(u"DefaultOEMDEV"), REG_BINARY, stored.data(), size), 0u);
        FillDefaultDocSettings(colour, settings.get());
        EXPECT_EQ(settings->nPaperSize, size == sizeof(OEMDEV) ? 77 : 9) << size;
    }
    ClosePrinter(colour);

    HANDLE mono = open(u"Mono");
    // The record still holds the colour queue's stored data, and this call has to replace it.
    FillDefaultDocSettings(mono, settings.get());
    EXPECT_EQ(settings->nColorMode, 1);
    EXPECT_EQ(settings->nCPE_SS_Color, 1);
    EXPECT_EQ(settings->DateTimePageNo.nPN_PrintNumColor, 1);
    EXPECT_EQ(settings->DevOvlInfo.DevOvlBack.nDevOvlColor, 2);
    ClosePrinter(mono);
    HANDLE lower = open(u"Lower");
    FillDefaultDocSettings(lower, settings.get());
    // Comparing whole records also shows that neither the stored paper 77 nor the mono values set
    // just before remain in the reused buffer.
    EXPECT_EQ(std::memcmp(settings.get(), colourRecord.get(), sizeof(OEMDEV)), 0) << "the suffix is case-sensitive";
    ClosePrinter(lower);
    EXPECT_EQ(FillDefaultDocSettings(nullptr, nullptr), nullptr);
    DdSetFolderForTest(nullptr);
}

// Each row is a paper list with the paper code and width expected afterwards, one row for each
// step of the fallback.
TEST_F(DeviceModel, TheLocalesPaperElseTheFilesDefaultElseOnlyTheUnits) {
    // In the first row Letter lists country 1 and wins over the default A4. In the second no paper
    // lists the locale's country, so the default A4 gives 9 and 2100. In the third the record
    // keeps the 77 and 1234 it started with.
    const struct {
        const char* papers;
        SHORT paper, width;
    } cases[] = {
        {"  default A4\n  item name=A4 text=\"A4\" code=9 width=2100 length=2970 countries=[44]\n"
         "  item name=Letter text=\"Letter\" code=1 width=2159 length=2794 countries=[1 2]\n",
         1, 2159},
        {"  default A4\n  item name=A4 text=\"A4\" code=9 width=2100 length=2970 countries=[44]\n", 9, 2100},
        // A default whose code is not positive names no paper: only the units change.
        {"  default Custom\n  item name=Custom text=\"Custom\" code=0 width=1000 length=1000\n"
         "  item name=A4 text=\"A4\" code=9 width=2100 length=2970 countries=[44]\n",
         77, 1234},
    };
    const std::string folder = zt::ScratchDir("model");
    for (const auto& c : cases) {
        // Every round compiles and attaches its own data file, without the kBase paper, which
        // would otherwise define the same key.
        Load(std::string("key PaperSize paper\n") + c.papers + "end\n");
        const std::u16string wideFolder(folder.begin(), folder.end());
        DdSetFolderForTest(wideFolder.c_str());
        auto record = std::make_unique<OEMDEV>();
        // No row's papers use 77 or 1234, so finding them afterwards means the paper was left
        // alone.
        record->nPaperSize = 77;
        record->sizPaper.cx = 1234;
        record->sizPaper.cy = 2000;
        SetLocaleDefaultPaper(record.get());
        // Copied out first: the packed record leaves the user sizes unaligned.
        const SHORT paper = record->nPaperSize, width = record->sizPaper.cx, userWidth = record->sizInUserDefPaperMM.cx;
        const int unit = record->byUnitOutUserDefPaper;
        EXPECT_EQ(paper, c.paper) << c.papers;
        EXPECT_EQ(width, c.width);
        // This holds in the third row too: the user width becomes 1234, taken from the record's
        // unchanged paper.
        EXPECT_EQ(userWidth, c.width) << "the user sizes follow";
        EXPECT_EQ(unit, 1) << "a U.S. measure locale";
        DdSetFolderForTest(nullptr);
    }
}

// Help calls are recorded by the platform, so the test reads back which help system was called,
// with what file, command and data. The version set at the time decides between the two.
TEST(DriverHelp, HtmlHelpForTopicsAndWinHelpOnOldSystems) {
    zt::ScopedRoot root;
    const std::string folder = zt::ScratchDir("help");
    const std::u16string wide(folder.begin(), folder.end());
    DdSetFolderForTest(wide.c_str());
    // Clears the record, so that the check for no call cannot see an earlier one.
    PlatResetHelpCalls();
    int which = -1;
    WCHAR file[MAX_PATH] = {};
    UINT command = 0;
    ULONG_PTR data = 0;
    EXPECT_FALSE(ShowDriverHelp(nullptr, HELP_WM_HELP, 0));
    EXPECT_FALSE(PlatLastHelpCall(&which, file, MAX_PATH, &command, &data, nullptr, 0))
        << "no help for the control commands";
    // A bit above the low 32 is set on purpose: the topic must arrive as 7000 without it.
    ShowDriverHelp(nullptr, HELP_CONTEXT, (ULONG_PTR{1} << 32) | 7000);
    ASSERT_TRUE(PlatLastHelpCall(&which, file, MAX_PATH, &command, &data, nullptr, 0));
    EXPECT_EQ(which, 1);
    EXPECT_EQ(command, static_cast<UINT>(HH_HELP_CONTEXT));
    EXPECT_EQ(data, 7000u) << "the low 32 bits";
    EXPECT_EQ(std::u16string(file), wide + u"/ZELTOR__.CHM");

    // The WinHelp file has to exist before the request below. Its content does not matter, since
    // the call is just recorded.
    std::ofstream(folder + "/ZELTOR__.HLP") << "help";
    PlatSetVersion(5, 1, 2600);
    PlatResetHelpCalls();
    // Pairs of control id and help topic, ended by a pair of zeros, as WinHelp expects.
    const DWORD pairs[] = {1032, 8000, 0, 0};
    ShowDriverHelp(nullptr, HELP_WM_HELP, reinterpret_cast<ULONG_PTR>(pairs));
    DWORD got[4] = {};
    ASSERT_TRUE(PlatLastHelpCall(&which, file, MAX_PATH, &command, &data, got, 4));
    EXPECT_EQ(which, 0);
    EXPECT_EQ(got[1], 8000u) << "the table reached WinHelp whole";
    // The version and the folder are process-wide settings, so both are put back for later tests.
    PlatSetVersion(6, 1, 7601);  // the platform's own again
    DdSetFolderForTest(nullptr);
}

// Runs the built data file through the same lists as the fixture tests. Without the DeviceModel
// fixture, the test makes its own root and detaches by itself.
TEST(DeviceModelAttach, TheDefaultModelsDataFileFillsTheColourLists) {
    zt::ScopedRoot root;
    const std::string path = zt::BinDir() + "/ZELTOR_D.ZPD";
    const std::u16string wide(path.begin(), path.end());
    DdAttachForTest(nullptr, wide.c_str());
    ASSERT_NE(DdModel(), nullptr);
    const struct {
        int list;
        const char* names;
    } cases[] = {
        {kRgbProf, "RGBProf_Device=0 RGBProf_sRGB=1"},
        {kTextRgbShort, "Text_DeviceRGB=0 Text_sRGB=1"},
        {kImgRgbFull,
         "Img_DeviceRGB=0 Img_sRGB=1 Img_AdobeRGB1998=128 Img_AppleRGB=129 Img_ColorMatchRGB=131 Img_BlueAdjust=141"},
        {kGraphRgbShort, "Graph_DeviceRGB=0 Graph_sRGB=1"},
        {kTextMatch, "Text_Vivid=0 Text_Photographic=1 Text_Proof=2 Text_Match=3"},
        {kImgGray, "Img_4Color=0 Img_BandG=1 Img_BlackOnly=2"},
        {kGraphHalftone,
         "Graph_UltraDetail=0 Graph_Detail=1 Graph_Smooth=2 Graph_HalftoneText=3 Graph_HalftoneImage=4"},
        {kSimulation, "Simu_None=0 Simu_SWOP=1 Simu_Euroscale=2 Simu_CommercialPress=3 Simu_JapanColor=6"},
        {kDestination, "DestProf_Auto=0"},
        {kSimuCmykGray, "Simu_4Color=0 Simu_BandG=1 Simu_BlackOnly=2"},
        {kGraphDestination, "Graph_DestAuto=0"},
    };
    // The list number is printed on a mismatch, as the names alone may not tell which list failed.
    for (const auto& c : cases) EXPECT_EQ(Names(c.list), c.names) << c.list;
    // The texts are the file's, in place of the built-in ones.
    EXPECT_EQ(std::u16string(DdColorListItems(kGraphHalftone)[3].szText), u"As Text");
    EXPECT_EQ(std::u16string(DdColorListItems(kTextRgbFull)[2].szText), u"Adobe RGB (1998)");
    EXPECT_EQ(std::u16string(DdColorListItems(kTextDestination)[0].szText), u"Automatic");
    EXPECT_EQ(DdColorListItems(kSimulation)[0].wMarker, 32515);
    DdDetachForTest();
}

// Loads the library twice, so the second round shows that detaching left nothing behind that stops
// a new attach.
TEST(DeviceModelAttach, TheDriverFolderLibraryAttachesAndDetaches) {
    zt::ScopedRoot root;
    const std::string path = zt::BinDir() + "/ZELTOR_D.DLL";
    const std::u16string wide(path.begin(), path.end());
    for (int i = 0; i < 2; ++i) {
        HMODULE lib = LoadLibraryW(wide.c_str());
        ASSERT_NE(lib, nullptr);
        // Exports are looked up by their plain names, so a renamed or decorated export fails here.
        EXPECT_NE(GetProcAddress(lib, "MIB_OptionRequest"), nullptr);
        EXPECT_NE(GetProcAddress(lib, "DDProc_GetPrinterInfo_MIB2"), nullptr);
        EXPECT_NE(GetProcAddress(lib, "DDProc_DeviceCapabilities"), nullptr);
        EXPECT_TRUE(FreeLibrary(lib));
    }
}

}  // namespace
