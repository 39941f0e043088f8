// The printer's own colour resources in a sheet: fetched from the device through the real
// device-dependent library, completed with the model's and the built-in first entries, kept per user
// in the registry and read back, a damaged copy or one with counts the lists cannot hold refused, the
// document's choices checked against the lists, and the per-user profile-record lists.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/colour/color_dialogs.h"
#include "device/resident_cache.h"
#include "framework/framework.h"
#include "framework/popups.h"
#include "constraints/constraint_work_area.h"
#include "device/page_start.h"
#include "dproc_fixture.h"
#include "framework/work_area.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/registry.h"
#include "win/user.h"
#include "base/session_accessors.h"

namespace {

namespace fs = std::filesystem;

const char kFamily88[] = "oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1\n";
const char kDevice[] =
    "tonecurvedef|Bright curve\nccdefault|1|2\ndevlink|Link image|Link text|Link graphics\n"
    "rgbdef|sRGB Press|3|4|3|2\ndestdef|Coated press\nconfigdef|Studio\n"
    "cmprofile|sRGB Press|1|6\ncmprofile|Adobe Wide|1|6\ncmprofile|Photo link|4|6\ncmprofile|Coated press|3|0\n"
    "tonecurve|5|Soft curve\ntonecurve|9|Bright curve with a name longer than thirty-one characters\n"
    "config|4|Studio\nconfig|7|Office\nscreens|1|-2|1|-2|-2|1|1|1\n";

std::string ColourModel() {
    std::string s =
        dt::ModelSource("  Dlg_ColorAdjust = TYPE3\n  EntryColorConf = Enable\n  CCD_RGBDevLink = Enable\n");
    s += R"zpd(key ColAdj_ColConf text
  default ColAdj_ColConf_NoSet
  item name=ColAdj_ColConf_NoSet text="Not Set"
  item name=ColAdj_ColConf_Device text="Printer's Color Configuration"
  item name=ColAdj_ColConf_Manual text="Manual"
end
key ColAdj_ToneCrv text
  item name=ColAdj_ToneCrv_NoSet text="No tone curve"
end
key CCD_RGBSrcProf text
  item name=CCD_RGBSrcProf_Dev text="Printer source"
end
key CCD_SelectDestProf text
  item name=CCD_SelectDestProf_Dev text="Printer destination"
end
key CCD_RGBDevLink_Img text
  item name=CCD_RGBDevLink_Img_Dev text="Printer link for images"
end
key CCD_RGBDevLink_Graph text
  item name=CCD_RGBDevLink_Graph_Dev text="Printer link for graphics"
end
key CCD_RGBDevLink_Text text
  item name=CCD_RGBDevLink_Text_Dev text="Printer link for text"
end
key CCD_ToneCrv text
  item name=CCD_ToneCrv_NoSet text="No managed curve"
end
)zpd";
    return s;
}

std::u16string Text(const WCHAR* field) {
    WCHAR copy[RESIDENT_NAME_CHARS];
    std::memcpy(copy, field, sizeof copy);
    copy[RESIDENT_NAME_CHARS - 1] = 0;
    return copy;
}

class ResidentColour : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        LoadModel(ColourModel());
        ResetLoaderTables();
        {
            mt::File f(ZpdOpen((folder_ + u"ZELTOR_D.ZPD").c_str()));
            ASSERT_NE(f, nullptr);
            LoadTextsFromModelFile(f.get(), model());
        }
        Reset();
        const std::string folder = zt::ScratchDir("driver");
        fs::copy_file(zt::BinDir() + "/ZELTOR_D.DLL", folder + "/ZELTOR_D.DLL");
        fs::copy_file(std::string(BDC_STANDIN_DIR) + "/complete/ZELTOR_B.DLL", folder + "/ZELTOR_B.DLL");
        // The device library reads the same model beside it.
        const std::string model(folder_.begin(), folder_.end());
        fs::copy_file(model + "ZELTOR_D.ZPD", folder + "/ZELTOR_D.ZPD");
        ddproc_ = LoadLibraryW(Wide(folder + "/ZELTOR_D.DLL").c_str());
        ASSERT_NE(ddproc_, nullptr);
        BindDDProcLibrary(ddproc_);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
        DEVOPTION& d = work_.DevModeExt.DevOption;
        d.bCustomAcquisition = 2;
        std::memset(d.szIPAddress, 0, sizeof d.szIPAddress);
        std::memcpy(d.szIPAddress, u"10.0.0.9", 16);
    }
    void TearDown() override {
        UnbindDDProcLibrary();
        if (ddproc_) FreeLibrary(ddproc_);
        ResetLoaderTables();
        dt::ServicesTest::TearDown();
    }
    void Device(const std::string& lines) {
        fs::create_directories(root_.path() + "/bdc");
        std::ofstream(root_.path() + "/bdc/10.0.0.9.txt") << kFamily88 << lines;
    }
    PrinterResidentCache* Cache() { return GetPrinterResidentCache(page_); }
    HKEY Key(const char16_t* sub) {
        HKEY user = nullptr, key = nullptr;
        EXPECT_TRUE(OpenUserPrinterRegKey(printer_, &user));
        std::u16string path = u"Printer Resident";
        if (sub[0]) path += std::u16string(u"\\") + sub;
        RegCreateKeyExW(user, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegCloseKey(user);
        return key;
    }
    DWORD ValueSize(const char16_t* sub, const char16_t* name) {
        HKEY key = Key(sub);
        DWORD type = 0, size = 0;
        const LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? size : 0;
    }
    void Store(const char16_t* sub, const char16_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = Key(sub);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    const ConstraintWorkArea* Engine() { return WorkAreaFields(GetSessionWorkArea(page_)); }

    HMODULE ddproc_ = nullptr;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
};

// The device's answer lands in the lists with the device's ids, names cut to their lengths, the
// defaults and the screens; the constraint engine learns which screens are offered; the copy goes
// to the registry whole and reads back the same.
TEST_F(ResidentColour, FetchedListsAreCompletedSavedAndReadBack) {
    Device(kDevice);
    ClearPrinterResidentCache(page_);
    ASSERT_TRUE(FetchPrinterResidentProfiles(nullptr, page_, 0));
    PrinterResidentCache* c = Cache();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(+c->valid, 1);
    // The model's three configurations come first, the device's two after them.
    EXPECT_EQ(+c->ColorConfigs.nLastIndex, 4);
    EXPECT_EQ(+c->ColorConfigs.Entries[3].nId, 4);
    EXPECT_EQ(Text(c->ColorConfigs.Entries[4].szName), u"Office");
    EXPECT_EQ(+c->ToneCurves.nLastIndex, 2);
    EXPECT_EQ(+c->ToneCurves.Entries[2].nId, 9);
    EXPECT_EQ(Text(c->ToneCurves.Entries[2].szName).size(), 31u);
    EXPECT_EQ(+c->RGBSourceProfiles.nLastIndex, 2);
    EXPECT_EQ(Text(c->RGBSourceProfiles.Entries[2].szName), u"Adobe Wide");
    EXPECT_EQ(+c->RGBSourceProfiles.Entries[2].nId, 1);
    EXPECT_EQ(Text(c->DestinationProfiles.Entries[1].szName), u"Coated press");
    EXPECT_EQ(Text(c->DevLinkImage.Entries[1].szName), u"Photo link");
    EXPECT_EQ(Text(c->CPDefaultDevLinkNameGraphics), u"Link graphics");
    EXPECT_EQ(Text(c->CPDefaultDevLinkNameText), u"Link text");
    EXPECT_EQ(+c->CPRGBDefaultProfileColorConv, 2);
    EXPECT_EQ(+c->CPRGBDefaultProfileImage, 3);
    EXPECT_EQ(+c->CPRGBDefaultProfileText, 4);
    EXPECT_EQ(+c->CPRGBDefaultProfileGraphics, 3);
    EXPECT_EQ(+c->CPDefaultDestProfileMethod, 1);
    EXPECT_EQ(+c->CCDefaultReplaceColorMode, 2);
    EXPECT_EQ(+c->ESAvlImgLine1, -2);
    ASSERT_NE(Engine(), nullptr);
    EXPECT_TRUE(Engine()->bResidentScreensLoaded);
    EXPECT_EQ(Engine()->ScreenAvailability[4], -2);

    CompleteResidentLists(page_);
    EXPECT_EQ(Text(c->ColorConfigs.Entries[2].szName), u"Manual");
    EXPECT_EQ(+c->ColorConfigs.Entries[2].nId, 103);
    EXPECT_EQ(Text(c->ToneCurves.Entries[0].szName), u"No tone curve");
    EXPECT_EQ(+c->DevLinkText.nLastIndex, 1);
    EXPECT_EQ(Text(c->DevLinkText.Entries[0].szName), u"Printer link for text");
    EXPECT_EQ(Text(c->DevLinkText.Entries[1].szName), u"Photo link");
    EXPECT_EQ(Text(c->CMToneCurves.Entries[0].szName), u"No managed curve");
    EXPECT_EQ(+c->CMToneCurves.Entries[1].nId, 5);

    ASSERT_TRUE(SavePrinterResidentProfiles(page_));
    const struct {
        const char16_t* sub;
        const char16_t* value;
    } lists[] = {{u"Color Configurations", u"ColorConfigList"},
                 {u"ToneCurves", u"ToneCurvesList"},
                 {u"RGB Source Profiles", u"RGBSrcProfileList"},
                 {u"Destination Profiles", u"CMProfileList"},
                 {u"RGB DeviceLink Profiles", u"CMYKProfileList"}};
    for (const auto& l : lists) EXPECT_EQ(ValueSize(l.sub, l.value), 7446u) << std::string(l.value, l.value + 8);

    std::vector<BYTE> fetched(sizeof(PrinterResidentCache));
    std::memcpy(fetched.data(), c, fetched.size());
    ClearPrinterResidentCache(page_);
    EXPECT_FALSE(Engine()->bResidentScreensLoaded);
    ASSERT_TRUE(LoadPrinterResidentProfiles(page_));
    EXPECT_EQ(+c->valid, 1);
    EXPECT_EQ(+c->ToneCurves.nLastIndex, 2);
    EXPECT_EQ(Text(c->ColorConfigs.Entries[4].szName), u"Office");
    EXPECT_EQ(Text(c->ToneCurvesDefaultFileName), u"Bright curve");
    EXPECT_EQ(+c->CCDefaultReplaceColorMode, 2);
    EXPECT_EQ(+c->ESAvlTxtGraphDot2, -2);
    EXPECT_TRUE(Engine()->bResidentScreensLoaded);
    // The stored lists are those of the device; the derived ones are never stored.
    EXPECT_EQ(std::memcmp(&c->ColorConfigs, fetched.data() + offsetof(PrinterResidentCache, ColorConfigs),
                          sizeof(ResidentList)),
              0);
    EXPECT_EQ(+c->DevLinkText.nLastIndex, 0);
}

// A device that cannot be reached, or is not of a family the query serves, leaves the cache as it
// was; a missing default makes the registry copy incomplete.
TEST_F(ResidentColour, FailedFetchesAndIncompleteCopiesLeaveTheCacheInvalid) {
    ClearPrinterResidentCache(page_);
    EXPECT_FALSE(FetchPrinterResidentProfiles(nullptr, page_, 0)) << "no device answers";
    EXPECT_EQ(+Cache()->valid, 0);

    Device(kDevice);
    ASSERT_TRUE(FetchPrinterResidentProfiles(nullptr, page_, 0));
    ASSERT_TRUE(SavePrinterResidentProfiles(page_));
    HKEY key = Key(u"");
    RegDeleteValueW(key, u"CCDefaultReplaceColorMode");
    RegCloseKey(key);
    ClearPrinterResidentCache(page_);
    EXPECT_FALSE(LoadPrinterResidentProfiles(page_));
    EXPECT_EQ(+Cache()->valid, 0);
    EXPECT_EQ(+Cache()->ToneCurves.nLastIndex, 2) << "the parts read before stay";
    EXPECT_FALSE(Engine()->bResidentScreensLoaded);
}

// A stored list longer than the list, or whose count names more entries than the list holds, is a
// damaged copy: the part fails, both its values go, the list is empty and the parts after it are
// not read.
TEST_F(ResidentColour, ADamagedOrOvercountedListIsRefusedAndDeleted) {
    Device(kDevice);
    ASSERT_TRUE(FetchPrinterResidentProfiles(nullptr, page_, 0));
    ASSERT_TRUE(SavePrinterResidentProfiles(page_));
    const struct {
        const char* what;
        DWORD bytes;
        DWORD count;
    } cases[] = {{"an 8,000-byte list", 8000, 2}, {"a last index of 60", 7446, 60}, {"a last index of 51", 7446, 51}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(SavePrinterResidentProfiles(page_));
        std::vector<BYTE> big(k.bytes, 0x41);
        Store(u"RGB Source Profiles", u"RGBSrcProfileList", REG_BINARY, big.data(), k.bytes);
        Store(u"RGB Source Profiles", u"RGBSrcProfileNum", REG_DWORD, &k.count, 4);
        ClearPrinterResidentCache(page_);
        EXPECT_FALSE(LoadPrinterResidentProfiles(page_));
        EXPECT_EQ(+Cache()->valid, 0);
        EXPECT_EQ(+Cache()->RGBSourceProfiles.nLastIndex, 0);
        EXPECT_EQ(+Cache()->RGBSourceProfiles.Entries[1].szName[0], 0);
        EXPECT_EQ(ValueSize(u"RGB Source Profiles", u"RGBSrcProfileList"), 0u);
        EXPECT_EQ(ValueSize(u"RGB Source Profiles", u"RGBSrcProfileNum"), 0u);
        EXPECT_EQ(+Cache()->DestinationProfiles.nLastIndex, 0) << "the next part is not read";
        // The next save writes the list afresh.
        ASSERT_TRUE(FetchPrinterResidentProfiles(nullptr, page_, 0));
    }
}

// A document's choice that no longer names an entry of its list takes the default settings'
// choice; a built-in or model choice (101 and up) stays.
TEST_F(ResidentColour, ChoicesNoLongerOnTheDeviceFallBackToTheDefaults) {
    Device(kDevice);
    ASSERT_TRUE(FetchPrinterResidentProfiles(nullptr, page_, 0));
    CompleteResidentLists(page_);
    OEMDEV& o = oem();
    auto set = [](OemIndexedName& c, SHORT index, const char16_t* name) {
        OemIndexedName v = {};
        v.nIndex = index;
        std::memcpy(v.szName, name, std::char_traits<char16_t>::length(name) * 2);
        std::memcpy(&c, &v, sizeof v);
    };
    set(o.ColAdj_ColConfInfo, 7, u"Office");      // on the device
    set(o.ColAdj_ToneCrvInfo, 5, u"Old curve");   // id found, name not
    set(o.CCD_ToneCrvInfo, 6, u"Soft curve");     // name found, id not
    set(o.CCD_RGBSrcProfInfo, 101, u"Anything");  // built in
    ValidateResidentSelections(page_);
    const OEMDEV* d = GetDefaultSettings(model(), page_);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(+o.ColAdj_ColConfInfo.nIndex, 7);
    EXPECT_EQ(+o.ColAdj_ToneCrvInfo.nIndex, d->ColAdj_ToneCrvInfo.nIndex);
    EXPECT_EQ(+o.CCD_ToneCrvInfo.nIndex, d->CCD_ToneCrvInfo.nIndex);
    EXPECT_EQ(+o.CCD_RGBSrcProfInfo.nIndex, 101);
    EXPECT_EQ(Text(o.CCD_RGBSrcProfInfo.szName), u"Anything");
}

// The three per-user profile-record lists: written and read back whole; a missing key answers its
// error with a zero block and the count untouched; a count above the block's twelve records is
// refused.
TEST_F(ResidentColour, ProfileRecordListsRoundTripAndRefuseBadCounts) {
    ColorProfileRecord records[3] = {};
    for (int i = 0; i < 3; ++i) {
        std::u16string name = u"Profile " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        std::memcpy(records[i].Profile.szProfileName, name.c_str(), name.size() * 2);
        records[i].Profile.dwSrcType = i + 1;
    }
    using Reader = LONG (*)(HANDLE, ColorProfileRecord**, LONG*);
    using Writer = LONG (*)(HANDLE, const ColorProfileRecord*, LONG);
    const struct {
        const char* what;
        Reader read;
        Writer write;
        const char16_t* sub;
        const char16_t* count;
    } lists[] = {
        {"RGB source", ReadRGBSourceProfileList, WriteRGBSourceProfileList, u"RGB Source Profiles", u"RGBScNum"},
        {"simulation", ReadSimulationProfileList, WriteSimulationProfileList, u"Simulation Profiles", u"ICCSmNum"},
        {"destination", ReadDestinationProfileList, WriteDestinationProfileList, u"Destination Profiles", u"DESTiNum"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.what);
        ColorProfileRecord* block = nullptr;
        LONG count = 77;
        if (std::u16string(l.sub) == u"Simulation Profiles") {
            EXPECT_NE(l.read(printer_, &block, &count), 0) << "no key yet";
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(count, 77);
            EXPECT_EQ(block[0].Profile.szProfileName[0], 0);
            LocalFree(block);
        }
        ASSERT_EQ(l.write(printer_, records, 3), 0);
        ASSERT_EQ(l.read(printer_, &block, &count), 0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(std::memcmp(block, records, sizeof records), 0);
        EXPECT_EQ(block[3].Profile.szProfileName[0], 0);
        LocalFree(block);

        const DWORD tooMany = 13;
        Store(l.sub, l.count, REG_DWORD, &tooMany, 4);
        count = 77;
        EXPECT_NE(l.read(printer_, &block, &count), 0);
        EXPECT_EQ(count, 0);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[0].Profile.szProfileName[0], 0) << "nothing of a list with a bad count is handed on";
        LocalFree(block);
        EXPECT_NE(l.write(printer_, records, 13), 0);
    }
}

// The tabbed Color Adjustment as a person uses it: it asks the device when it opens, lists the
// model's and the device's configurations, opens the detail only for the manual one, keeps the
// choices on OK and puts them back on Cancel; with the device gone it opens silently on the copy.
TEST_F(ResidentColour, TheTabbedDialogOffersTheDevicesResourcesAndKeepsChoicesOnOk) {
    HMODULE templates = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    SetPopupTemplateModule(templates);
    Device(kDevice);
    work_.DevModeExt.DevOption.nAutoAcquisition = 1;
    std::vector<std::u16string> boxes;
    automation::WatchMessageBoxes(
        [&](const std::u16string&, const std::u16string& text, UINT, int, bool) { boxes.push_back(text); });
    auto open = [&](std::function<void(HWND)> act) {
        automation::AnswerNextDialog(act);
        return MyDialogBox(templates, nullptr, 228, ColorAdjustTabDlgProc, reinterpret_cast<LPARAM>(&page_.page));
    };
    std::vector<std::u16string> configs, tones, sources;
    bool detailBefore = true, detailAfter = false;
    LRESULT startTab = -1;
    oem().nColorMode = 1;  // a monochrome document opens on the tone curve
    EXPECT_EQ(open([&](HWND dlg) {
                  HWND tab = automation::FindControl(dlg, 3418);
                  startTab = SendMessageW(tab, TCM_GETCURSEL, 0, 0);
                  automation::ChooseTab(tab, 0);
                  HWND conf = automation::FindControl(dlg, 3393), detail = automation::FindControl(dlg, 3451);
                  configs = automation::ItemsOf(conf);
                  tones = automation::ItemsOf(automation::FindControl(dlg, 3448));
                  detailBefore = IsWindowEnabled(detail);
                  automation::ChooseItemText(conf, u"Manual");
                  detailAfter = IsWindowEnabled(detail);
                  automation::AnswerNextDialog([&](HWND d) {
                      HWND source = automation::FindControl(d, 3430);
                      sources = automation::ItemsOf(source);
                      automation::ChooseItemText(source, u"Adobe Wide");
                      automation::Click(automation::FindControl(d, IDOK));
                  });
                  automation::Click(detail);
                  automation::ChooseTab(tab, 1);
                  automation::ChooseItemText(automation::FindControl(dlg, 3448), u"Soft curve");
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_EQ(startTab, 1);
    EXPECT_EQ(configs, (std::vector<std::u16string>{u"Not Set", u"Printer's Color Configuration", u"Manual", u"Studio",
                                                    u"Office"}));
    ASSERT_EQ(tones.size(), 3u);
    EXPECT_EQ(tones[0], u"No tone curve");
    EXPECT_EQ(sources, (std::vector<std::u16string>{u"Printer source", u"sRGB Press", u"Adobe Wide"}));
    EXPECT_FALSE(detailBefore);
    EXPECT_TRUE(detailAfter);
    EXPECT_EQ(+oem().ColAdj_ColConfInfo.nIndex, 103);
    EXPECT_EQ(+oem().ColAdj_ToneCrvInfo.nIndex, 5);
    EXPECT_EQ(Text(oem().ColAdj_ToneCrvInfo.szName), u"Soft curve");
    EXPECT_EQ(+oem().CCD_RGBSrcProfInfo.nIndex, 1);
    EXPECT_EQ(Text(oem().CCD_RGBSrcProfInfo.szName), u"Adobe Wide");
    EXPECT_EQ(ValueSize(u"ToneCurves", u"ToneCurvesList"), 7446u) << "the fetch at opening is kept";

    // Cancel puts back what the dialog opened with.
    EXPECT_EQ(open([&](HWND dlg) {
                  automation::ChooseTab(automation::FindControl(dlg, 3418), 0);
                  automation::ChooseItemText(automation::FindControl(dlg, 3393), u"Office");
                  automation::Click(automation::FindControl(dlg, IDCANCEL));
              }),
              IDCANCEL);
    EXPECT_EQ(+oem().ColAdj_ColConfInfo.nIndex, 103);

    // The device gone: no message, the lists of the registry copy.
    fs::remove(root_.path() + "/bdc/10.0.0.9.txt");
    configs.clear();
    EXPECT_EQ(open([&](HWND dlg) {
                  configs = automation::ItemsOf(automation::FindControl(dlg, 3393));
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_EQ(configs.size(), 5u);
    EXPECT_TRUE(boxes.empty()) << std::string(boxes.empty() ? "" : "a message box");
    automation::WatchMessageBoxes(nullptr);
    SetPopupTemplateModule(nullptr);
    FreeLibrary(templates);
}

// Restore Device Information in the detail copies the printer's defaults into the document: the
// conversion and intents as numbers, the profiles by their names in the lists, the alternative colour
// by the printer's mode; Cancel of the detail puts back what it opened with.
TEST_F(ResidentColour, TheDetailRestoresThePrintersDefaultsAndCancelUndoesIt) {
    HMODULE templates = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    Device(kDevice);
    work_.DevModeExt.DevOption.nAutoAcquisition = 1;
    oem().nColorMode = 0;
    oem().bCCD_AltCol = 0;
    auto run = [&](int detailButton) {
        automation::AnswerNextDialog([&, detailButton](HWND dlg) {
            automation::ChooseItemText(automation::FindControl(dlg, 3393), u"Manual");
            automation::AnswerNextDialog([&, detailButton](HWND d) {
                automation::Click(automation::FindControl(d, 3403));
                automation::Click(automation::FindControl(d, detailButton));
            });
            automation::Click(automation::FindControl(dlg, 3451));
            automation::Click(automation::FindControl(dlg, IDOK));
        });
        return MyDialogBox(templates, nullptr, 228, ColorAdjustTabDlgProc, reinterpret_cast<LPARAM>(&page_.page));
    };
    ASSERT_EQ(run(IDCANCEL), IDOK);
    EXPECT_EQ(+oem().bCCD_AltCol, 0);
    EXPECT_NE(Text(oem().CCD_RGBSrcProfInfo.szName), u"sRGB Press");
    const std::u16string graphLink = Text(oem().CCD_RGBDevLink_Graph.szName), tone = Text(oem().CCD_ToneCrvInfo.szName);

    ASSERT_EQ(run(IDOK), IDOK);
    EXPECT_EQ(+oem().nCCD_RGBConv, 2);
    EXPECT_EQ(+oem().nCCD_RGBRender_Img, 3);
    EXPECT_EQ(+oem().nCCD_RGBRender_Text, 4);
    EXPECT_EQ(+oem().nCCD_DestProfMethod, 1);
    EXPECT_EQ(+oem().CCD_RGBSrcProfInfo.nIndex, 0);
    EXPECT_EQ(Text(oem().CCD_RGBSrcProfInfo.szName), u"sRGB Press");
    EXPECT_EQ(Text(oem().CCD_SelectDestProfInfo.szName), u"Coated press");
    EXPECT_EQ(Text(oem().CCD_RGBDevLink_Graph.szName), graphLink) << "the printer's link is not in its list";
    EXPECT_EQ(Text(oem().CCD_ToneCrvInfo.szName), tone) << "nor is its default tone curve";
    EXPECT_EQ(+oem().bCCD_AltCol, 1);
    FreeLibrary(templates);
}

}  // namespace
