// The ICC profile panel of the colour adjust dialog on a model with ICC profiles: the model's profiles
// are listed (the printer's resident ones only outside a sheet of the user-interface core), a choice
// per object is stored with its record, the all-objects scope stores nothing, a stored number the
// lists lack falls back to the first item, and Manage Profiles without a device changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/colour/color_dialogs.h"
#include "device/resident_cache.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/popups.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/automation.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/user.h"

namespace {

const char kTexts[] = R"zpd(key ColAdj_EachObject text
  item name=CM_ObjectText text="Text"
  item name=CM_ObjectPhoto text="Photos"
  item name=CM_ObjectFigure text="Figures"
end
key ColAdj_RGBProf text
  item name=ColAdj_DeviceRGB text="Device RGB"
  item name=ColAdj_sRGB text="sRGB"
  item name=ColAdj_AppleRGB text="Apple RGB"
  item name=ColAdj_AdobeRGB1998 text="Adobe RGB (1998)"
  item name=ColAdj_ColorMatchRGB text="ColorMatch RGB"
  item name=ColAdj_BlueAdjust text="sRGB with Blue Adjustment"
  item name=ColAdj_RGBProf_DL01 text="Downloaded RGB Profile 1"
end
key ColAdj_DestinationProf text
  item name=ColAdj_DestAuto text="Automatic"
  item name=ColAdj_DestProf_DL01 text="Downloaded Destination Profile 1"
end
key ColAdj_SimulationProf text
  item name=ColAdj_Simu_None text="Off"
  item name=ColAdj_Simu_SWOP text="SWOP"
  item name=ColAdj_Simu_Euroscale text="Euroscale"
  item name=ColAdj_Simu_CommercialPress text="Commercial Press"
  item name=ColAdj_Simu_TOYO text="TOYO"
  item name=ColAdj_Simu_DIC text="DIC"
end
key ColAdj_Simu_CMYKGray text
  item name=ColAdj_Simu_4Color text="Four Colors"
  item name=ColAdj_Simu_BandG text="Black and Gray"
  item name=ColAdj_Simu_BlackOnly text="Black Only"
end
key Prof_Location short_option
  default Prof_Host
  item name=Prof_Host text="This Computer" value=0 param="HOST"
  item name=Prof_Printer text="Printer" value=1 param="PRINTER"
end
)zpd";

std::u16string Text(const WCHAR* field, size_t chars) {
    std::vector<WCHAR> copy(field, field + chars);
    copy.push_back(0);
    return copy.data();
}

class IccProfilePanel : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        LoadModel(
            dt::ModelSource("  Dlg_ColorAdjust = TYPE3\n  ColorAdjustIccProf = Enable\n  ColAdj_MngProf = Enable\n") +
            kTexts);
        ResetLoaderTables();
        {
            mt::File f(ZpdOpen((folder_ + u"ZELTOR_D.ZPD").c_str()));
            ASSERT_NE(f, nullptr);
            LoadTextsFromModelFile(f.get(), model());
        }
        Reset();
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
        templates_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        SetPopupTemplateModule(templates_);
    }
    void TearDown() override {
        SetPopupTemplateModule(nullptr);
        if (templates_) FreeLibrary(templates_);
        ResetLoaderTables();
        dt::ServicesTest::TearDown();
    }
    // Two resident RGB source profiles in the user's stored list (the second without a profile name).
    void StoreResidentProfiles() {
        ColorProfileRecord r[2];
        std::memset(r, 0, sizeof r);
        std::memcpy(r[0].Profile.szProfileName, u"Office RGB", 22);
        std::memcpy(r[0].Profile.szDownloadName, u"office.icc", 22);
        r[0].Profile.dwSrcType = 1;
        std::memcpy(r[1].Profile.szDownloadName, u"press.icc", 20);
        ASSERT_EQ(WriteRGBSourceProfileList(printer_, r, 2), ERROR_SUCCESS);
    }
    // Opens 146 and runs `act` on the dialog and its panel 189. A sheet of the user-interface core
    // keeps the panel hidden (its tabs show 147, 148 and 149): it is shown here in their place.
    LONG Run(std::function<void(HWND, HWND)> act) {
        automation::AnswerNextDialog([&](HWND dlg) {
            HWND panel = nullptr;
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                const UINT id = automation::TemplateIdOf(c);
                if (id == 189)
                    panel = c;
                else if (id >= 147 && id <= 162)
                    ShowWindow(c, SW_HIDE);
            }
            ASSERT_NE(panel, nullptr);
            ShowWindow(panel, SW_SHOW);
            EnableWindow(panel, TRUE);
            EnableProfilePanel(panel, page_, 5);
            act(dlg, panel);
        });
        return MyDialogBox(templates_, nullptr, 146, ColorAdjustObjectsDlgProc, reinterpret_cast<LPARAM>(&page_.page));
    }

    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HMODULE templates_ = nullptr;
};

TEST_F(IccProfilePanel, AChoiceForPhotosIsStoredWithItsRecord) {
    ASSERT_NO_FATAL_FAILURE(StoreResidentProfiles());
    oem().ColorAdjustMFP.nMatchSettings = 1;
    oem().ColorAdjustMFP.nMatchType = 1;
    const SHORT text = oem().nCharRGBColor;
    std::vector<std::u16string> rgb, dest, sim;
    bool visible = false;
    EXPECT_EQ(Run([&](HWND dlg, HWND panel) {
                  visible = IsWindowVisible(panel);
                  rgb = automation::ItemsOf(automation::FindControl(panel, 2268));
                  dest = automation::ItemsOf(automation::FindControl(panel, 2270));
                  sim = automation::ItemsOf(automation::FindControl(panel, 2273));
                  automation::ChooseItemText(automation::FindControl(panel, 2268), u"Adobe RGB (1998)");
                  automation::ChooseItemText(automation::FindControl(panel, 2273), u"SWOP");
                  automation::Click(automation::FindControl(panel, 2274));
                  automation::ChooseItemText(automation::FindControl(panel, 2276), u"Black Only");
                  automation::SavePng(dlg, "/tmp/s3_55b_png/146_icc_photos.png");
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_TRUE(visible);
    // The model's profiles without the rows that only stand for resident numbers; in a sheet of the
    // user-interface core none of the printer's, though the user's lists hold two.
    EXPECT_EQ(rgb, (std::vector<std::u16string>{u"Device RGB", u"sRGB", u"Apple RGB", u"Adobe RGB (1998)",
                                                u"ColorMatch RGB", u"sRGB with Blue Adjustment"}));
    EXPECT_EQ(dest, (std::vector<std::u16string>{u"Automatic"}));
    EXPECT_EQ(sim.size(), 6u);
    const OEMDEV o = oem();
    EXPECT_EQ(o.nImageRGBColor, 128);
    const OemProfile image = o.ImageRGBSc;
    EXPECT_EQ(Text(image.szProfileName, 41), u"Adobe RGB (1998)");
    EXPECT_EQ(image.szDownloadName[0], 0);
    EXPECT_EQ(image.dwSrcType, 0);
    EXPECT_EQ(o.nCharRGBColor, text) << "only the photo's profile changes";
    EXPECT_EQ(o.nSimProfileMode, 1);
    const OemProfile simulation = o.SimProfile;
    EXPECT_EQ(Text(simulation.szProfileName, 41), u"SWOP");
    EXPECT_EQ(o.bMatchPaperColor, 1);
    EXPECT_EQ(o.nSimCMYKGray, 2);

    // Manage Profiles with no device to ask: a message, and the user's lists stay as they were.
    std::vector<std::u16string> messages;
    automation::WatchMessageBoxes(
        [&](const std::u16string&, const std::u16string& text, UINT, int, bool) { messages.push_back(text); });
    EXPECT_EQ(Run([&](HWND dlg, HWND) {
                  automation::Click(automation::FindControl(dlg, 1528));
                  automation::Click(automation::FindControl(dlg, IDCANCEL));
              }),
              IDCANCEL);
    automation::WatchMessageBoxes(nullptr);
    EXPECT_EQ(messages.size(), 1u);
    ColorProfileRecord* records = nullptr;
    LONG count = 0;
    EXPECT_EQ(ReadRGBSourceProfileList(printer_, &records, &count), ERROR_SUCCESS);
    EXPECT_EQ(count, 2);
    if (records) LocalFree(records);
}

TEST_F(IccProfilePanel, AllObjectsShowTheFirstItemsAndStoreNothing) {
    oem().ColorAdjustMFP.nMatchSettings = 0;
    oem().nCharRGBColor = 1;
    bool rowEnabled = true, defaultEnabled = true;
    std::u16string shown;
    EXPECT_EQ(Run([&](HWND dlg, HWND panel) {
                  HWND rgb = automation::FindControl(panel, 2268);
                  rowEnabled = IsWindowEnabled(rgb);
                  defaultEnabled = IsWindowEnabled(automation::FindControl(panel, 1032));
                  const LRESULT at = SendMessageW(rgb, CB_GETCURSEL, 0, 0);
                  WCHAR text[100] = {};
                  SendMessageW(rgb, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
                  shown = text;
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_FALSE(rowEnabled);
    EXPECT_FALSE(defaultEnabled);
    EXPECT_EQ(shown, u"Device RGB");
    EXPECT_EQ(oem().nCharRGBColor, 1) << "nothing is stored in all-objects scope";
}

// Numbers the lists lack: a destination or gray rendering becomes the first item; a resident number
// beyond the current list does too (nothing could be copied for it).
TEST_F(IccProfilePanel, AStoredNumberTheListsLackBecomesTheFirstItem) {
    oem().ColorAdjustMFP.nMatchSettings = 1;
    oem().ColorAdjustMFP.nMatchType = 0;
    oem().nCharDestColor = 5;
    oem().nSimCMYKGray = 9;
    oem().nCharRGBColor = 300;
    EXPECT_EQ(Run([&](HWND dlg, HWND) { automation::Click(automation::FindControl(dlg, IDOK)); }), IDOK);
    EXPECT_EQ(oem().nCharDestColor, 0);
    const OemProfile dest = oem().CharDestSc;
    EXPECT_EQ(Text(dest.szProfileName, 41), u"Automatic");
    EXPECT_EQ(oem().nSimCMYKGray, 0);
    EXPECT_EQ(oem().nCharRGBColor, 0);
}

// A resident profile's text, and a resident number the current list does not reach: the number is
// kept with an empty record.
TEST_F(IccProfilePanel, ResidentProfileTextsAndNumbersBeyondTheList) {
    ColorProfileRecord r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.Profile.szDownloadName, u"press.icc", 20);
    r.Profile.dwSrcType = 1;
    WCHAR text[300] = {};
    ASSERT_TRUE(FormatResidentProfileName(&r, text));
    EXPECT_EQ(std::u16string(text), u"press.icc Printer");
    std::memcpy(r.Profile.szProfileName, u"Press CMYK", 22);
    ASSERT_TRUE(FormatResidentProfileName(&r, text));
    EXPECT_EQ(std::u16string(text), u"press.icc (Press CMYK) Printer");
    EXPECT_FALSE(FormatResidentProfileName(nullptr, text));
    oem().CharDestSc.dwSrcType = 7;
    SetDestinationProfile(nullptr, page_, 0, 130);
    EXPECT_EQ(oem().nCharDestColor, 130);
    const OemProfile dest = oem().CharDestSc;
    EXPECT_EQ(dest.dwSrcType, 0);
    EXPECT_EQ(dest.szDownloadName[0], 0);
}

}  // namespace
