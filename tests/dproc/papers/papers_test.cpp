// The paper sources of a sheet, through the real device-dependent library over the
// device-communication stand-in: the device's entry paper names and paper profiles fetched, cached per
// user with a checksum that a damaged cache fails, offered in the combos with their tips; the custom
// papers of the printer built into the session paper lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "constraints/constraint_work_area.h"
#include "device/page_start.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/work_area.h"
#include "media_lists.h"
#include "framework/page_neighbours.h"
#include "device/papers/papers.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "user_fixtures.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"
#include "base/device_custom_paper_table.h"
#include "base/paper_sizes.h"
#include "base/session_accessors.h"

namespace {

namespace fs = std::filesystem;

const char kFamily88[] = "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n";

// The fixture model with media lists named as the device reports them and the paper lists' texts.
std::string PapersModel(const std::string& entryType) {
    std::string s = dt::ModelSource("  EntryPaperName = Enable\n  EntryPaperType = " + entryType +
                                    "\n  SetCustomPaper_Device = Enable\n");
    s += R"zpd(key MediaWeight short_option
  default Weight40_49
  item name=Weight40_49 text="40-49 g/m2" value=18 param="40"
  item name=Weight131_161 text="131-161 g/m2" value=20 param="131"
end
key MediaColor short_option
  default White
  item name=White text="White" value=1 param="WHITE"
  item name=Yellow text="Yellow" value=3 param="YELLOW"
end
key MediaPrePunched short_option
  default Punch_OFF
  item name=Punch_OFF text="Not punched" value=0 param="OFF"
  item name=Punch_ON text="Punched" value=1 param="ON"
end
key SelectEntryPaperName text
  item name=EntryNameNoSet text="None"
end
key SelectViewName text
  item name=SelectList_No text="No."
  item name=SelectList_Name text="Name"
  item name=SelectList_Type text="Type"
  item name=SelectList_Weight text="Weight"
  item name=SelectList_Color text="Color"
  item name=SelectList_Hole text="Punched"
  item name=SelectList_Tray text="Trays"
end
key PaperProFileNoSet text
  item name=PaperProfileNoSet text="No profile"
end
key PaperProfile_Dir text
  item name=MediaDir_SEF text="Short edge first"
  item name=MediaDir_LEF text="Long edge first"
  item name=PaperProfile_DirAuto text="Automatic"
end
key PaperProFile_UserPaper text
  item name=PaperProfile_UserPaper_MM text="%s x %s mm"
  item name=PaperProfile_UserPaper_Inch text="%s x %s in"
end
key PaperProFileViewName text
  item name=PaperProfile_No text="No."
  item name=PaperProfile_Name text="Name"
  item name=PaperProfile_Size text="Size"
  item name=PaperProfile_Dir text="Feed"
  item name=PaperProfile_Type text="Type"
  item name=PaperProfile_Weight text="Weight"
  item name=PaperProfile_Color text="Color"
  item name=PaperProfile_Hole text="Punched"
end
)zpd";
    return s;
}

class PapersTest : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        Model("TYPE1");
        const std::string folder = zt::ScratchDir("driver");
        fs::copy_file(zt::BinDir() + "/ZELTOR_D.DLL", folder + "/ZELTOR_D.DLL");
        fs::copy_file(std::string(BDC_STANDIN_DIR) + "/complete/ZELTOR_B.DLL", folder + "/ZELTOR_B.DLL");
        ddproc_ = LoadLibraryW(Wide(folder + "/ZELTOR_D.DLL").c_str());
        ASSERT_NE(ddproc_, nullptr);
        BindDDProcLibrary(ddproc_);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        Typed(u"10.0.0.7");
    }
    void TearDown() override {
        if (HWND dlg = Dialog()) {
            ResetPaperItemLists(dlg, 0);
            DestroyWindow(dlg);
        }
        UnbindDDProcLibrary();
        if (ddproc_) FreeLibrary(ddproc_);
        ResetLoaderTables();
        dt::ServicesTest::TearDown();
    }
    void Model(const std::string& entryType) { Model(mt::Compile(PapersModel(entryType))); }
    void Model(const mt::Bytes& bytes) {
        LoadModelBytes(bytes);
        ResetLoaderTables();
        mt::File f(ZpdOpen((folder_ + u"ZELTOR_D.ZPD").c_str()));
        ASSERT_NE(f, nullptr);
        LoadTextsFromModelFile(f.get(), model());
        // The weights' texts per unit, as the library's start-up takes them.
        LoadWeightTextsByUnit(f.get(), "MediaWeight_by_Unit", model()->pMediaWeight);
        Reset();
    }
    void Typed(const char16_t* address) {
        DEVOPTION& d = work_.DevModeExt.DevOption;
        d.bCustomAcquisition = 2;
        std::memset(d.szIPAddress, 0, sizeof d.szIPAddress);
        std::memcpy(d.szIPAddress, address, std::char_traits<char16_t>::length(address) * 2);
    }
    void Device(const std::string& lines) {
        fs::create_directories(root_.path() + "/bdc");
        std::ofstream(root_.path() + "/bdc/10.0.0.7.txt") << kFamily88 << lines;
    }
    PaperSourceArea* Area() { return PaperSources(page_); }
    HKEY UserKey() {
        HKEY key = nullptr;
        EXPECT_TRUE(OpenUserPrinterRegKey(printer_, &key));
        return key;
    }
    std::vector<BYTE> Value(const char16_t* name) {
        HKEY key = UserKey();
        std::vector<BYTE> bytes(200000);
        DWORD type = 0, size = static_cast<DWORD>(bytes.size());
        const bool ok = RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        if (!ok) return {};
        bytes.resize(size);
        return bytes;
    }
    void Store(const char16_t* name, DWORD type, const std::vector<BYTE>& bytes) {
        HKEY key = UserKey();
        RegSetValueExW(key, name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
        RegCloseKey(key);
    }
    // A dialog with the combos of the paper pages.
    HWND Dialog() {
        fixtures::Template t(false);
        t.Dialog(DS_SETFONT | WS_POPUP, 0, 0, 300, 120, u"Papers");
        t.Item(CBS_DROPDOWNLIST | WS_VSCROLL, 10, 4, 120, 60, 3014, 0x85, u"");
        t.Item(CBS_DROPDOWNLIST | WS_VSCROLL, 10, 24, 120, 60, 3339, 0x85, u"");
        t.Item(CBS_DROPDOWNLIST | WS_VSCROLL, 10, 44, 120, 60, 3307, 0x85, u"");
        const fixtures::Aligned bytes(t.Bytes());
        HWND dlg = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, DialogProc,
                                              reinterpret_cast<LPARAM>(&page_.page));
        EXPECT_NE(dlg, nullptr);
        return dlg;
    }
    static INT_PTR CALLBACK DialogProc(HWND dlg, UINT message, WPARAM, LPARAM lp) {
        if (message == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lp);
        return message == WM_INITDIALOG;
    }
    static std::u16string ComboText(HWND dlg, int id, LRESULT index) {
        WCHAR text[256] = {};
        SendDlgItemMessageW(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
        return text;
    }

    HMODULE ddproc_ = nullptr;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
};

const char kEntries[] =
    "entry|11|1|18|1|0|Plain White\n"
    "entry|12|1|35|3|1|Heavy Yellow\n"
    "entry|13|1|18|1|0|Plain White\n"  // the same name again: the device's duplicates are dropped
    "tray|1|260|1|0|1|18|1|0|Plain White|||0|\n"
    "tray|3|260|1|0|1|35|3|1|Heavy Yellow|||0|\n";

// A fetched list carries the device's papers with their model values and trays, lands in the cache,
// and the page's combo offers it with none first and a five-line tip per paper.
TEST_F(PapersTest, EntryPapersFetchedCachedAndOffered) {
    Device(kEntries);
    ASSERT_TRUE(FetchEntryPaperNames(nullptr, page_));
    const EntryPaperList& l = Area()->EntryPapers;
    ASSERT_EQ(LONG(l.nCount), 2);
    EXPECT_EQ(std::u16string(l.Entries[1].szName), u"Plain White");
    EXPECT_EQ(std::u16string(l.Entries[1].szNumber), u"11");
    EXPECT_EQ(+l.Entries[2].wId, 2);
    EXPECT_EQ(+l.Entries[2].wWeight, 20);
    EXPECT_EQ(+l.Entries[2].wColor, 3);
    EXPECT_EQ(+l.Entries[2].byPunch, 1);
    EXPECT_EQ(+l.Entries[1].Trays[0], 257);
    EXPECT_EQ(+l.Entries[1].Trays[1], 0);
    WCHAR trays[409];
    FormatEntryTrayText(&l, &l.Entries[1], trays, 409);
    EXPECT_EQ(std::u16string(trays), u"Tray 1");

    const std::vector<BYTE> cached = Value(u"EntryPaperNameList");
    ASSERT_EQ(cached.size(), 95608u);
    DWORD sum;
    std::memcpy(&sum, cached.data() + 95604, 4);
    EXPECT_EQ(sum, CalcBlockChecksum(cached.data(), 95604));

    SetAllBitsInSet(oem().byEntryPaperNameSet, 2);
    HWND dlg = Dialog();
    InitEntryPaperNameCombo(dlg, page_, 3014);
    ASSERT_EQ(SendDlgItemMessageW(dlg, 3014, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ComboText(dlg, 3014, 0), u"None");
    EXPECT_EQ(ComboText(dlg, 3014, 2), u"Heavy Yellow");
    WCHAR tip[256];
    ASSERT_TRUE(FormatEntryPaperTip(dlg, 3014, 2, tip, 256));
    EXPECT_EQ(std::u16string(tip), u"No.: 12\nType: Plain\nWeight: 131-161 g/m2\nColor: Yellow\nPunched: Punched");
    EXPECT_FALSE(FormatEntryPaperTip(dlg, 3014, -1, tip, 256));

    // Choosing a paper copies it into the settings with the tray it was chosen for; none clears it.
    oem().nDefaultSource = 258;
    SendDlgItemMessageW(dlg, 3014, CB_SETCURSEL, 2, 0);
    ASSERT_TRUE(GetEntryNameForPaper1(dlg, page_, 3014));
    const OemTrayEntryName& r = oem().TrayEntryNameSetInfo.InTaryEntryName[0];
    EXPECT_EQ(+r.nEntryNameIndex, 2);
    EXPECT_EQ(+r.nValueTray, 258);
    EXPECT_EQ(+r.nValueMediaWeight, 20);
    EXPECT_TRUE(IsEntryNameRecordCurrent(&l, &r));
    SendDlgItemMessageW(dlg, 3014, CB_SETCURSEL, 0, 0);
    ASSERT_TRUE(SelectComboByEntryId(dlg, 3014, &r));
    EXPECT_EQ(SendDlgItemMessageW(dlg, 3014, CB_GETCURSEL, 0, 0), 2);
    DestroyWindow(dlg);

    // A device that lost a paper gives a different list; the same list again changes nothing.
    Device("entry|11|1|18|1|0|Plain White\n");
    ASSERT_TRUE(FetchEntryPaperNames(nullptr, page_));
    EXPECT_EQ(+Area()->EntryPapers.nCount, 1);
}

// A cache that its checksum, its size or its count does not vouch for is deleted and never read.
TEST_F(PapersTest, DamagedEntryPaperCacheIsDeleted) {
    Device(kEntries);
    ASSERT_TRUE(FetchEntryPaperNames(nullptr, page_));
    const std::vector<BYTE> good = Value(u"EntryPaperNameList");
    ASSERT_EQ(good.size(), 95608u);
    struct Case {
        const char* what;
        std::vector<BYTE> list;
        DWORD count;
        bool loads;
    };
    std::vector<BYTE> offByOne = good;
    offByOne[95604] = static_cast<BYTE>(offByOne[95604] + 1);
    std::vector<BYTE> noChecksum(good.begin(), good.begin() + 95604);
    std::vector<BYTE> tooLong = good;
    tooLong.resize(95612);
    const Case cases[] = {
        {"as stored", good, 2, true},
        {"checksum off by one", offByOne, 2, false},
        {"without its checksum", noChecksum, 2, false},
        {"longer than a list", tooLong, 2, false},
        {"a count past the list", good, 300, false},
    };
    for (const Case& c : cases) {
        Store(u"EntryPaperNameList", REG_BINARY, c.list);
        Store(u"EntryPaperNameNum", REG_DWORD,
              std::vector<BYTE>(reinterpret_cast<const BYTE*>(&c.count), reinterpret_cast<const BYTE*>(&c.count) + 4));
        Area()->EntryPapers.nCount = 5;
        EXPECT_EQ(LoadEntryPaperNames(page_) != FALSE, c.loads) << c.what;
        EXPECT_EQ(LONG(Area()->EntryPapers.nCount), c.loads ? 2 : 0) << c.what;
        if (!c.loads) {
            EXPECT_TRUE(Value(u"EntryPaperNameList").empty()) << c.what;
            EXPECT_TRUE(Value(u"EntryPaperNameNum").empty()) << c.what;
            EXPECT_EQ(+Area()->EntryPapers.Entries[1].szName[0], 0) << c.what;
        }
    }
    // A count that is not a 32-bit value fails the load and leaves the list alone.
    Store(u"EntryPaperNameList", REG_BINARY, good);
    Store(u"EntryPaperNameNum", REG_BINARY, {2, 0});
    EXPECT_FALSE(LoadEntryPaperNames(page_));
    EXPECT_EQ(Value(u"EntryPaperNameList").size(), 95608u);
}

TEST_F(PapersTest, EntryEnableBitsAndListComparison) {
    BYTE set[32] = {};
    EXPECT_EQ(TestBitInSet(set, 0), 1);
    EXPECT_EQ(TestBitInSet(set, 300), -1);
    set[1] = 0x80;
    EXPECT_EQ(TestBitInSet(set, 9), 1);
    EXPECT_EQ(TestBitInSet(set, 8), 0);
    std::memset(set, 0, sizeof set);
    EXPECT_TRUE(SetAllBitsInSet(set, 256));
    EXPECT_EQ(std::count(set, set + 32, 0xFF), 32);
    std::memset(set, 0, sizeof set);
    EXPECT_FALSE(SetAllBitsInSet(set, 257));
    EXPECT_EQ(std::count(set, set + 32, 0xFF), 32);
    std::memset(set, 0, sizeof set);
    SetAllBitsInSet(set, 3);
    EXPECT_EQ(set[0], 0xE0);

    auto a = std::make_unique<EntryPaperList>(), b = std::make_unique<EntryPaperList>();
    std::memset(a.get(), 0, sizeof *a);
    std::memset(b.get(), 0, sizeof *b);
    for (EntryPaperList* l : {a.get(), b.get()}) {
        std::memcpy(l->Entries[1].szName, u"One", 8);
        std::memcpy(l->Entries[2].szName, u"Two", 8);
    }
    EXPECT_FALSE(EntryListsDiffer(a.get(), b.get(), 2, 2));
    b->Entries[2].szName[0] = u't';  // case does not count
    EXPECT_FALSE(EntryListsDiffer(a.get(), b.get(), 2, 2));
    b->Entries[2].wColor = 3;
    EXPECT_TRUE(EntryListsDiffer(a.get(), b.get(), 2, 2));
    EXPECT_TRUE(EntryListsDiffer(a.get(), a.get(), 2, 1));
    std::memset(a.get(), 0, sizeof *a);
    EXPECT_EQ(CalcBlockChecksum(a->Entries, 95604), 95604u);
}

// Through the model the build ships: the weight and hole the device reports for an entry paper or a
// paper profile are shown with the model's texts for them.
TEST_F(PapersTest, TheShippedModelShowsTheReportedWeightAndHole) {
    Model(ReadFile(zt::BinDir() + "/ZELTOR_D.ZPD"));
    session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
    Typed(u"10.0.0.7");
    // The weight in the unit of the document (entry papers) or of the profile itself: 5 lb Bond, 8 lb Cover.
    struct Case {
        int weight, hole, unit;
        const char16_t* weightText;
        const char16_t* holeText;
    } cases[] = {
        {34, 1, 0, u"92-130 g/m2", u"Pre-punched"},
        {18, 0, 0, u"40-49 g/m2", u"Not Pre-punched"},
        {33, 0, 0, u"72-91 g/m2", u"Not Pre-punched"},
        {38, 1, 0, u"245-300 g/m2", u"Pre-punched"},
        {65, 0, 0, u"301-350 g/m2", u"Not Pre-punched"},
        {99, 1, 0, u"", u"Pre-punched"},  // a weight code the device does not define names no class
        {34, 1, 5, u"25-34 lb Bond", u"Pre-punched"},
        {18, 0, 8, u"15-18 lb Cover", u"Not Pre-punched"},
    };
    for (const Case& c : cases) {
        const std::string w = std::to_string(c.weight), h = std::to_string(c.hole);
        SCOPED_TRACE("weight " + w + ", hole " + h + ", unit " + std::to_string(c.unit));
        oem().byMediaWeightUnit = static_cast<BYTE>(c.unit);
        // entry|number|type|weight|colour|hole|name and profile|number|name|colour|unit|weight|code|hole|size|...
        Device("entry|5|1|" + w + "|1|" + h + "|Stock\n" + "profile|9|Stock|1|-1|" + w + "|1|" + h + "|260|0|0\n");
        ASSERT_TRUE(FetchEntryPaperNames(nullptr, page_));
        ASSERT_EQ(LONG(Area()->EntryPapers.nCount), 1);
        WCHAR entry[6][48];
        FormatEntryPaperFields(page_, &Area()->EntryPapers.Entries[1], entry);
        EXPECT_EQ(std::u16string(entry[3]), c.weightText);
        EXPECT_EQ(std::u16string(entry[5]), c.holeText);

        ASSERT_TRUE(FetchPaperProfiles(nullptr, page_, FALSE));
        ASSERT_EQ(LONG(Area()->Profiles.nCount), 1);
        Area()->Profiles.Entries[1].Value.nPPFWeightUnit = static_cast<SHORT>(c.unit);
        WCHAR profile[9][48];
        FormatPaperProfileFields(page_, &Area()->Profiles.Entries[1], profile);
        EXPECT_EQ(std::u16string(profile[5]), c.weightText);
        EXPECT_EQ(std::u16string(profile[8]), c.holeText);
    }
}

// Paper profiles: a custom-size profile has the automatic feed; the combo's tip tells all of a
// profile; a failed fetch leaves no list, and the cache keeps whatever the fetch gave.
TEST_F(PapersTest, PaperProfilesFetchedAndDescribed) {
    Model("TYPE2");
    session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
    Typed(u"10.0.0.7");
    // profile|number|name|colour|unit|weight|code|hole|size|length|width
    Device(
        "profile|12|Coated|1|-1|18|1|0|260|297000|210000\n"
        "profile|7|Long|3|-1|18|1|1|0|450000|210049\n");
    ASSERT_TRUE(FetchPaperProfiles(nullptr, page_, FALSE));
    const PaperProfileList& l = Area()->Profiles;
    ASSERT_EQ(LONG(l.nCount), 2);
    EXPECT_EQ(+l.Entries[1].Value.nPPFIndex, 12);
    EXPECT_EQ(+l.Entries[1].wIcon, STOP_MARK_ICON);
    EXPECT_EQ(+l.Entries[2].Value.nPPFColor, 3);
    EXPECT_EQ(+l.Entries[2].Value.nPPFHole, 1);
    EXPECT_EQ(+l.Entries[2].Value.szPPFPaperSize.cx, 210049);

    // The custom-size text in the user's measure: metric in tenths of a millimetre, else in
    // thousandths of an inch, whole values without decimals.
    PaperProfileEntry custom = {};
    custom.Value.nPPFPaper = 256;
    struct SizeCase {
        LCID locale;
        LONG width, length;
        const char16_t* text;
    } sizes[] = {
        {0x0407, 210000, 297000, u"210 x 297 mm"},     {0x0407, 210049, 100040, u"210 x 100 mm"},
        {0x0407, 210050, 100060, u"210.1 x 100.1 mm"}, {0x0409, 210000, 297000, u"8.268 x 11.693 in"},
        {0x0409, 254000, 25400, u"10 x 1 in"},
    };
    for (const SizeCase& c : sizes) {
        PlatSetLocale(c.locale);
        custom.Value.szPPFPaperSize = {c.width, c.length};
        WCHAR text[48];
        FormatCustomSizeText(&custom, text, 48);
        EXPECT_EQ(std::u16string(text), c.text) << c.width;
    }
    PlatSetLocale(0x0409);

    HWND dlg = Dialog();
    InitPaperProfileCombo(dlg, page_, 3339);
    ASSERT_EQ(SendDlgItemMessageW(dlg, 3339, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ComboText(dlg, 3339, 0), u"No profile");
    WCHAR tip[256];
    ASSERT_TRUE(FormatPaperProfileTip(dlg, 3339, 2, tip, page_));
    // The device names no paper size or media type the model knows for it: those lines stay empty.
    EXPECT_EQ(std::u16string(tip),
              u"No.: 7\nName: Long\nSize: \nFeed: Short edge first\nType: \nWeight: 40-49 g/m2\n"
              u"Color: Yellow\nPunched: Punched");
    EXPECT_FALSE(FormatPaperProfileTip(dlg, 3339, 5, tip, page_));
    // Reading none stores the per-page none text as the name; a chosen profile comes back whole.
    OemPaperProfile ref = {};
    SendDlgItemMessageW(dlg, 3339, CB_SETCURSEL, 1, 0);
    ASSERT_TRUE(GetProfileRefCombo(dlg, 3339, &ref));
    EXPECT_EQ(+ref.nPPFIndex, 12);
    EXPECT_TRUE(SetProfileRefCombo(dlg, 3339, &ref));
    EXPECT_EQ(SendDlgItemMessageW(dlg, 3339, CB_GETCURSEL, 0, 0), 1);
    ref.nPPFColor = 6;  // the profile changed on the device since it was chosen
    SetProfileRefCombo(dlg, 3339, &ref);
    EXPECT_EQ(SendDlgItemMessageW(dlg, 3339, CB_GETCURSEL, 0, 0), 0);
    DestroyWindow(dlg);

    // The stop mark follows the output paper.
    oem().nOutPaperSize = 1;
    MarkPaperProfileMismatches(nullptr, page_, 3339);
    EXPECT_EQ(+Area()->Profiles.Entries[1].dwStop & 1, 1u);
    EXPECT_EQ(+Area()->Profiles.Entries[0].dwStop & 1, 0u);

    // A device that does not answer: no list, and the page start stores the empty cache.
    fs::remove(root_.path() + "/bdc/10.0.0.7.txt");
    RefreshPaperProfilesAtPageStart(nullptr, page_);
    EXPECT_EQ(+Area()->Profiles.nCount, 0);
    EXPECT_EQ(Value(u"PaperProfileList").size(), 100204u);
    EXPECT_TRUE(LoadPaperProfiles(page_));
    EXPECT_EQ(+Area()->Profiles.nCount, 0);
}

// The session lists: the model's papers, then the printer's own custom papers (and the device's
// papers), then the spooler forms that fit; the feature table sees them while a page exists.
TEST_F(PapersTest, SessionPaperListsTakeCustomPapersAndForms) {
    CustomPaperBlock block = {};
    block.nLocal = 2;
    const char16_t* names[] = {u"Poster", u"Banner"};
    for (int i = 0; i < 2; ++i) {
        CustomPaperEntry& e = block.Entries[i];
        std::memcpy(e.szName, names[i], std::char_traits<char16_t>::length(names[i]) * 2);
        e.nWidth = 200050 + i * 1000;
        e.nLength = 300000;
        e.nImageLeft = 4000;
        e.nImageTop = 5000;
        e.nImageRight = e.nWidth - 6000;
        e.nImageBottom = e.nLength - 7000;
        e.wPaper = static_cast<WORD>(512 + i);
        e.wUnit = static_cast<WORD>(i);
    }
    SetData(u"CustomPaperData", REG_BINARY, &block, sizeof block);
    FORM_INFO_1W forms[] = {
        {0, const_cast<LPWSTR>(u"Fits"), {210000, 297000}, {0, 0, 210000, 297000}},
        {0, const_cast<LPWSTR>(u"Poster"), {210000, 297000}, {0, 0, 210000, 297000}},  // a custom paper's name
        {0, const_cast<LPWSTR>(u"A4"), {100010, 200000}, {0, 0, 100010, 200000}},      // a model paper's name
    };
    for (FORM_INFO_1W& f : forms) AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&f));
    ext().DevOption.nUseServerForm = 1;

    ASSERT_EQ(OnPageActivateCustomPaper(nullptr, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&page_.page)), 1);
    EXPECT_EQ(OnPageActivateCustomPaper(nullptr, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&page_.page)), 0);
    const PaperSourceArea* a = Area();
    const LONG rows = PaperTableRowCount(model());
    ASSERT_GE(+a->nPaperItems, rows + 2);
    const SessionPaperItem* papers = a->pPaperList;
    EXPECT_EQ(+papers[0].dwSize, 164u);
    EXPECT_EQ(+papers[0].nCode, model()->pPaperSize[0].nValue);
    const SessionPaperItem& poster = papers[rows];
    EXPECT_STREQ(poster.szKey, "CustomPaper");
    EXPECT_EQ(+poster.nCode, 512);
    EXPECT_EQ(+poster.nWidth, 2000);
    EXPECT_EQ(+poster.nExactWidth, 200050);
    EXPECT_EQ(+poster.Margins[0], 40);
    EXPECT_EQ(+poster.Margins[2], 60);
    EXPECT_EQ(+poster.Margins[3], 70);
    EXPECT_EQ(+poster.wMarker, 32515);
    EXPECT_EQ(+papers[rows + 1].wUnit, 1);
    // Of the forms only the one named like nothing else is offered, in 0.1 mm rounded up.
    std::vector<std::u16string> formNames;
    for (LONG i = 0; i < a->nPaperItems; ++i)
        if (papers[i].nCode & 0x1000) formNames.push_back(papers[i].szName);
    EXPECT_NE(std::find(formNames.begin(), formNames.end(), u"Fits"), formNames.end());
    for (const char16_t* refused : {u"Poster", u"A4"})
        EXPECT_EQ(std::find(formNames.begin(), formNames.end(), refused), formNames.end())
            << std::string(refused, refused + 2);
    // The output list has the model's output papers, the custom papers as output papers and the
    // standard-range forms.
    bool outCustom = false;
    for (LONG i = 0; i < a->nOutPaperItems; ++i)
        outCustom = outCustom ||
                    (std::string(a->pOutPaperList[i].szKey) == "OutCustomPaper" && a->pOutPaperList[i].nCode == 513);
    EXPECT_TRUE(outCustom);
    const ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(page_));
    EXPECT_EQ(+w->bCustomPapersLoaded, 1);
    EXPECT_GE(+w->nInCustomCount, 2);

    ResetPaperItemLists(nullptr, 0);  // no page: the lists stay with the session
    EXPECT_NE(+Area()->pPaperList, nullptr);
    HWND dlg = Dialog();
    ResetPaperItemLists(dlg, 0);
    EXPECT_EQ(+Area()->pPaperList, nullptr);
    EXPECT_EQ(+w->bCustomPapersLoaded, 0);
    DestroyWindow(dlg);
}

// The device's custom-paper table becomes the block's device entries, after the local ones.
TEST_F(PapersTest, DeviceCustomPapersMergeAfterTheLocalOnes) {
    CustomPaperBlock block = {};
    block.nLocal = 28;
    CustomPaperData table = {};
    table.dwCount = 3;
    const char* names[] = {"Device paper with a long name", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(table.Entries[i].szName, names[i]);
        table.Entries[i].nSecond = 2000 + i;
        table.Entries[i].nFirst = 3000;
        table.Entries[i].wCode = static_cast<WORD>(521 + i);
    }
    MergeDeviceCustomPapers(&block, &table);
    EXPECT_EQ(+block.nDevice, 1);  // only one slot is free
    const CustomPaperEntry& e = block.Entries[28];
    EXPECT_EQ(std::u16string(e.szName), u"Device paper with");
    EXPECT_EQ(+e.nWidth, 200000);
    EXPECT_EQ(+e.nImageRight, 200000);
    EXPECT_EQ(+e.nImageBottom, 300000);
    EXPECT_EQ(+e.wPaper, 521);
}

}  // namespace

namespace {

// The import of the device's custom-size profiles as device custom papers: each becomes "[number]
// name" with a code of its own, stored by profile number; a profile the block already holds as it
// is starts unselected, and taking it again asks first (No keeps the paper, Yes replaces it under a
// new code); profiles of standard sizes are not offered.
TEST_F(PapersTest, CustomSizeProfilesImportedAsDevicePapers) {
    Model("TYPE2");
    session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
    PaperProfileList& l = Area()->Profiles;
    struct Profile {
        SHORT number;
        const char16_t* name;
        SHORT paper;
        LONG width, length;
    } profiles[] = {{30, u"Wide", 256, 300000, 450000},
                    {7, u"Coated", 256, 210000, 297000},
                    {5, u"Letter", 1, 215900, 279400},
                    {12, u"A very long profile name beyond the limit", 256, 100000, 148000}};
    l.nCount = 4;
    for (int i = 0; i < 4; ++i) {
        OemPaperProfile& v = l.Entries[i + 1].Value;
        v.nPPFIndex = profiles[i].number;
        std::memcpy(v.szPPFName, profiles[i].name, std::char_traits<char16_t>::length(profiles[i].name) * 2);
        v.nPPFPaper = profiles[i].paper;
        v.szPPFPaperSize = {profiles[i].width, profiles[i].length};
    }
    CustomPaperBlock* b = SessionCustomPaperBlock(page_);
    ASSERT_NE(b, nullptr);
    std::memset(b, 0, sizeof *b);
    b->nLocal = 1;
    std::memcpy(b->Entries[0].szName, u"Own", 6);
    b->Entries[0].wPaper = 512;

    HMODULE templates = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    auto import = [&](const std::function<void(HWND)>& act) {
        automation::AnswerNextDialog(act);
        const INT_PTR r = DialogBoxParamW(templates, MAKEINTRESOURCEW(3002), nullptr, PaperProfileManageDlgProc,
                                          reinterpret_cast<LPARAM>(&page_.page));
        automation::ClearAnswers();
        return r;
    };
    auto name = [&](int i) {
        WCHAR n[37] = {};
        std::memcpy(n, b->Entries[i].szName, sizeof b->Entries[i].szName);
        return std::u16string(n);
    };
    std::vector<std::u16string> rows;
    LRESULT selected = 0;
    ASSERT_EQ(import([&](HWND dlg) {
                  rows = automation::ItemsOf(GetDlgItem(dlg, 3008));
                  selected = SendDlgItemMessageW(dlg, 3008, LVM_GETSELECTEDCOUNT, 0, 0);
                  automation::Click(GetDlgItem(dlg, IDOK));
              }),
              IDOK);
    ASSERT_EQ(rows.size(), 3u) << "the standard-size profile is not offered";
    EXPECT_EQ(selected, 3);
    // By profile number, each with the code it got in the order of import.
    ASSERT_EQ(+b->nLocal, 1);
    ASSERT_EQ(+b->nDevice, 3);
    EXPECT_EQ(name(0), u"Own");
    EXPECT_EQ(name(1), u"[7] Coated");
    EXPECT_EQ(name(2), u"[12] A very long profile name b");
    EXPECT_EQ(name(3), u"[30] Wide");
    EXPECT_EQ(+b->Entries[1].wPaper, 522);
    EXPECT_EQ(+b->Entries[2].wPaper, 523);
    EXPECT_EQ(+b->Entries[3].wPaper, 521);
    EXPECT_EQ(+b->Entries[3].nWidth, 300000);
    EXPECT_EQ(+b->Entries[3].nImageRight, 300000 - model()->UserPaper_Area[2] * 100);

    // Held as they are: nothing starts selected and OK waits for a choice.
    for (int answer : {IDNO, IDYES}) {
        LONG asked = 0;
        BOOL okEnabled = TRUE;
        automation::AnswerNextMessageBox([&](const std::u16string&, const std::u16string&, UINT type) {
            asked += (type & 0xF) == MB_YESNO;
            return answer;
        });
        import([&](HWND dlg) {
            selected = SendDlgItemMessageW(dlg, 3008, LVM_GETSELECTEDCOUNT, 0, 0);
        okEnabled = IsWindowEnabled(GetDlgItem(dlg, IDOK));
        automation::ChooseItem(GetDlgItem(dlg, 3008), 0);  // [30] Wide
        automation::Click(GetDlgItem(dlg, IDOK));
    });
    EXPECT_EQ(selected, 0);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(+b->nDevice, 3);
    EXPECT_EQ(name(3), u"[30] Wide");
    EXPECT_EQ(+b->Entries[3].wPaper, answer == IDYES ? 524 : 521);
}
FreeLibrary(templates);
}

}  // namespace

namespace {

// The perfect-binding cover sizes offer the device's profiles after the model's sizes, and the
// document's cover profile is found among them again only while it is the device's as it was.
// The Custom Paper Setting list shows each size 200 dialog units in, beside its name and inside the
// list, whatever units the list itself counts its stops in.
TEST_F(PapersTest, CustomPaperSizesStandBesideTheirNames) {
    const std::vector<BYTE> block = dt::CustomPaperBlock({{u"Strip", 250000, 400000, 512}}, {});
    SetData(u"CustomPaperData", REG_BINARY, block.data(), static_cast<DWORD>(block.size()));
    HMODULE templates = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    int column = -1, expected = 0, width = 0;
    std::vector<std::u16string> lines;
    automation::AnswerNextDialog([&](HWND dlg) {
        HWND list = GetDlgItem(dlg, 1547);
        lines = automation::ItemsOf(list);
        RECT at = {0, 0, 200, 0};
        MapDialogRect(dlg, &at);
        expected = at.right + 2;  // the text's own indent
        std::vector<uint32_t> px;
        int h = 0;
        if (automation::Capture(list, px, width, h)) {
            const int line = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
            // Between the short name and the size the line shows only its background.
            const int from = expected / 2;
            const uint32_t back =
                px[static_cast<size_t>(line / 2) * static_cast<size_t>(width) + static_cast<size_t>(from)];
            for (int x = from; x < width && column < 0; ++x)
                for (int y = line / 3; y <= 2 * line / 3 && column < 0; ++y)
                    if (px[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] != back)
                        column = x;
        }
        automation::Click(GetDlgItem(dlg, IDCANCEL));
    });
    EXPECT_EQ(DialogBoxParamW(templates, MAKEINTRESOURCEW(210), nullptr, CustomPaperDlgProc,
                              reinterpret_cast<LPARAM>(&page_.page)),
              2);
    automation::ClearAnswers();
    FreeLibrary(templates);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 6), u"Strip\t");
    EXPECT_GE(column, expected);
    EXPECT_LE(column, expected + 8);
    EXPECT_LT(column + 60, width) << "no room left for the size";
}

TEST_F(PapersTest, CoverSizesOfferTheDevicesProfiles) {
    Model("TYPE2");
    session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
    PaperProfileList& l = Area()->Profiles;
    l.nCount = 2;
    for (int i = 1; i <= 2; ++i) {
        OemPaperProfile& v = l.Entries[i].Value;
        v.nPPFIndex = static_cast<SHORT>(40 + i);
        std::memcpy(v.szPPFName, i == 1 ? u"Cover Gloss" : u"Cover Matt", 22);
        v.nPPFPaper = 1;
    }
    fixtures::Template t(false);
    t.Dialog(DS_SETFONT | WS_POPUP, 0, 0, 200, 60, u"Cover");
    t.Item(CBS_DROPDOWNLIST | WS_VSCROLL, 10, 4, 120, 60, 3324, 0x85, u"");
    const fixtures::Aligned bytes(t.Bytes());
    HWND dlg =
        CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, DialogProc, reinterpret_cast<LPARAM>(&page_.page));
    ASSERT_NE(dlg, nullptr);
    FillPBCoverSizeCombo(dlg, page_);
    const LRESULT n = SendDlgItemMessageW(dlg, 3324, CB_GETCOUNT, 0, 0);
    ASSERT_GE(n, 2);
    EXPECT_EQ(ComboText(dlg, 3324, n - 2), u"Cover Gloss");
    EXPECT_EQ(ComboText(dlg, 3324, n - 1), u"Cover Matt");
    oem().PBCoverPPFValue = l.Entries[2].Value;
    SelectPBCoverSizeCombo(dlg, page_);
    EXPECT_EQ(SendDlgItemMessageW(dlg, 3324, CB_GETCURSEL, 0, 0), n - 1);
    oem().PBCoverPPFValue.nPPFColor = 3;  // changed on the device since
    SelectPBCoverSizeCombo(dlg, page_);
    EXPECT_EQ(SendDlgItemMessageW(dlg, 3324, CB_GETCURSEL, 0, 0), 0);
    DestroyWindow(dlg);
}

}  // namespace
