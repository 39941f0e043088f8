// The Color Setting dialogs hosted as ZELTOR_U hosts a popup: what they show, what a change, OK,
// Cancel and Default leave in the settings, the constraint engine's refusals, the locked controls of a
// session without change permission, and the resident profiles of the session.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dd_module.h"
#include "dialog_fixture.h"
#include "dialogs/dialog_hook.h"
#include "dialogs/color_profiles.h"
#include "doc_defaults.h"
#include "resident_profiles.h"
#include "win/automation.h"
#include "win/user.h"

namespace {

using automation::StateOf;

// The tests set fields in oem(), open a template by its id and then work its controls, reading the
// result back from oem(). The helpers act on dialog_, so a dialog has to be open when they are
// called.
class ColorSetting : public zt::DialogFixture {
protected:
    HWND Item(int id) { return GetDlgItem(dialog_, id); }
    int Selection(int id) { return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }
    // With nothing selected the index is -1 and the answer CB_ERR, also -1, so a comparison with a
    // real value fails as it should.
    LONG Data(int id, int index) {
        return static_cast<LONG>(SendMessageW(Item(id), CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    }
    // Chooses the item of the combo box whose data is value, as a person would.
    void ChooseValue(int id, LONG value) {
        // The item is searched by its data because its position depends on the dialog and session.
        // The assertions return from this helper alone; the calling test is marked as failed and
        // runs on.
        const int n = static_cast<int>(SendMessageW(Item(id), CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
            if (Data(id, i) == value) {
                ASSERT_TRUE(automation::ChooseItem(Item(id), i)) << id;
                return;
            }
        FAIL() << "no item " << value << " in " << id;
    }
    void Press(int id) { ASSERT_TRUE(automation::Click(Item(id))) << id; }
    std::u16string Name(const OemProfile& p) {
        return std::u16string(reinterpret_cast<const char16_t*>(p.szProfileName));
    }

    // Three resident profiles of each kind, named "<kind><i>".
    void GiveResidentProfiles() {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) {
                // Names are copied without their terminator, which the zeroed record supplies. The
                // 8 added to the second length is the size of " profile", so "Sim1" becomes "Sim1
                // profile" with 12 characters.
                ColorProfileRecord& r = records_[k][i];
                std::memset(&r, 0, sizeof r);
                const std::u16string name = std::u16string(k == 0   ? u"Rgb"
                                                           : k == 1 ? u"Sim"
                                                                    : u"Dest") +
                                            char16_t(u'0' + i);
                std::memcpy(r.Profile.szDownloadName, name.c_str(), 2 * name.size());
                std::memcpy(r.Profile.szProfileName, (name + u" profile").c_str(), 2 * (name.size() + 8));
            }
        // The lists hang on the session's page context and get a pointer and a count, so the
        // records are a member of the fixture and last as long as the test. Call this before
        // opening the dialog that is to show them.
        ResidentProfileLists* lists = ResidentProfilesOf(session().PageContext);
        // Dest0 loses its profile name, for the case of a list text without parentheses.
        std::memset(records_[2][0].Profile.szProfileName, 0, sizeof records_[2][0].Profile.szProfileName);
        lists->Rgb = {records_[0], 3};
        lists->Simulation = {records_[1], 3};
        lists->Destination = {records_[2], 3};
    }
    ColorProfileRecord records_[3][3];
};

TEST_F(ColorSetting, EveryTemplateOpensWithItsListsFilledFromTheSettings) {
    // Two different values, so a list that showed the setting of the wrong object would be
    // noticed.
    oem().ColorChar.nScreen = 2;
    oem().ColorGraphics.nScreen = 4;
    for (WORD id : {122, 123, 124, 125, 128, 2505, 2506, 2507, 2508, 2529, 2530, 2589, 2590}) {
        SCOPED_TRACE(id);
        ASSERT_NE(OpenHooked(id), nullptr);
        EXPECT_EQ(automation::ItemsOf(Item(1330)).size(), 3u);
        EXPECT_EQ(Data(1330, Selection(1330)), 2);
        // Not every template has the graphics list, so it is checked where it exists.
        if (Item(1522)) {
            EXPECT_EQ(Data(1522, Selection(1522)), 4);  // "Same as Image Setting"
        }
        EXPECT_GE(ConstraintCalls(), 1);  // the opening pass over the whole dialog
        Close();
    }
}

TEST_F(ColorSetting, OkKeepsAChangeAndCancelReturnsToTheOpeningState) {
    for (int button : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(button);
        // The OK round leaves its changes in the settings, so each round starts again from the
        // defaults.
        FillDefaultDocSettings(nullptr, &oem());
        oem().ColorChar.nColorChg = 0;
        oem().ColorImage.nScreen = 0;
        ASSERT_NE(OpenHooked(2505), nullptr);
        const OEMDEV opened = oem();
        ChooseValue(1353, 2);
        ChooseValue(1332, 1);
        EXPECT_EQ(oem().ColorChar.nColorChg, 2);  // written at once
        Press(button);
        EXPECT_TRUE(Ended());
        if (button == IDOK) {
            EXPECT_EQ(oem().ColorChar.nColorChg, 2);
            EXPECT_EQ(oem().ColorImage.nScreen, 1);
        } else {
            // The whole record is compared byte by byte, so a change to a field this test does not
            // name is caught as well.
            EXPECT_EQ(std::memcmp(&oem(), &opened, sizeof opened), 0);
        }
        Close();
    }
}

TEST_F(ColorSetting, ARefusedChangeIsPutBackAndShownAgain) {
    // Both 100 and 101 are refusals, and 0 lets a change through.
    for (LONG answer : {100, 101}) {
        SCOPED_TRACE(answer);
        oem().ColorChar.nColorChg = 1;
        oem().nSimCMYKGray = 0;
        ASSERT_NE(OpenHooked(122), nullptr);
        // Set after opening, so the opening pass of the engine is not refused along with the
        // change.
        AnswerConstraints(answer);
        ChooseValue(1353, 3);
        EXPECT_EQ(oem().ColorChar.nColorChg, 1);
        EXPECT_EQ(Data(1353, Selection(1353)), 1);
        ChooseValue(1627, 2);
        EXPECT_EQ(oem().nSimCMYKGray, 0);
        // The same choice as the refused one now stays, which shows that a refusal does not block
        // the control for good.
        AnswerConstraints(0);
        ChooseValue(1627, 2);
        EXPECT_EQ(oem().nSimCMYKGray, 2);
        // The constraint engine is told which dialog asks by the dialog's own id.
        EXPECT_EQ(LastHint(), 122);
        Close();
    }
}

TEST_F(ColorSetting, DefaultCopiesOnlyTheDialogsOwnFields) {
    OEMDEV defaults{};
    FillDefaultDocSettings(nullptr, &defaults);
    struct Case {
        WORD id;
        bool simulationReset;  // the dialog's list holds the simulation fields
    };
    for (const Case& c : {Case{2506, false}, Case{2505, true}, Case{2590, false}}) {
        SCOPED_TRACE(c.id);
        FillDefaultDocSettings(nullptr, &oem());
        // The fields are moved away from the values Default is meant to restore, so a field that
        // was reset can be told from one left alone.
        oem().ColorImage.nColorChg = 3;
        oem().ColorImage.nDestProfile = 9;
        oem().bCharEdgeEnhance = 1;
        oem().nSimProfileMode = 3;
        oem().GraphDestSc.szDownloadName[0] = u'Z';
        oem().CharRGBSc.szDownloadName[0] = u'Q';
        ASSERT_NE(OpenHooked(c.id), nullptr);
        Press(1032);
        EXPECT_EQ(oem().ColorImage.nColorChg, defaults.ColorImage.nColorChg);
        EXPECT_EQ(oem().ColorImage.nDestProfile, defaults.ColorImage.nDestProfile);  // the group of four, whole
        // Of the three dialogs 2505 alone resets the simulation mode; 2506 and 2590 must leave the
        // 3 in place.
        EXPECT_EQ(oem().nSimProfileMode, c.simulationReset ? defaults.nSimProfileMode : 3);
        // 2506 copies the graphics destination record, 2590 the text RGB record, without showing them.
        EXPECT_EQ(oem().GraphDestSc.szDownloadName[0], c.id == 2590 ? u'Z' : defaults.GraphDestSc.szDownloadName[0]);
        EXPECT_EQ(oem().CharRGBSc.szDownloadName[0], defaults.CharRGBSc.szDownloadName[0]);
        EXPECT_EQ(oem().bCharEdgeEnhance, c.id == 2590 ? 1 : defaults.bCharEdgeEnhance);
        Close();
    }
}

TEST_F(ColorSetting, DefaultWithoutADefaultRecordOnlyMovesTheFocus) {
    ASSERT_NE(OpenHooked(2529), nullptr);
    const OEMDEV before = oem();
    // The kind changes once the dialog is up, so the Default press finds no settings for the
    // session. The message goes straight to the hook to make its handled flag visible.
    session().dwKind = 1;  // a session of another kind: no settings, no defaults
    LONG handled = 0;
    DDProc_DlgProc(2529, dialog_, WM_COMMAND, 1032, 0, &handled);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(GetFocus(), Item(1032));
    session().dwKind = 0;
    EXPECT_EQ(std::memcmp(&oem(), &before, sizeof before), 0);
}

TEST_F(ColorSetting, ASessionWithoutPermissionLocksTheDialogsControls) {
    // Permission is taken away before the dialogs open, because the controls are checked as they
    // stand right after opening.
    session().nPermission = 0;
    struct Case {
        WORD id;
        int locked[4];
        int open[4];
    };
    // OK and Cancel stay usable in a locked dialog. A 0 in a list is a filler for dialogs with
    // fewer than four controls to check, and the loop below skips it.
    for (const Case& c : {Case{2505, {1504, 1501, 1398, 1032}, {IDOK, IDCANCEL, 9, 1069}},
                          Case{122, {1509, 1502, 1525, 1393}, {1507, IDOK, IDCANCEL, 9}},
                          Case{123, {1504, 1477, 1502, 1501}, {IDOK, IDCANCEL, 9, 0}}}) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(OpenHooked(c.id), nullptr);
        for (int id : c.locked) EXPECT_FALSE(StateOf(Item(id)).enabled) << id;
        for (int id : c.open) {
            if (id) {
                EXPECT_TRUE(StateOf(Item(id)).enabled) << id;
            }
        }
        Close();
    }
}

TEST_F(ColorSetting, EdgeTicksOfTheFullestDialogWaitForOk) {
    oem().bCharEdgeEnhance = 0;
    ASSERT_NE(OpenHooked(2505), nullptr);
    // In 2505 the tick reaches the settings with OK, while in 2506, opened further down, the same
    // control writes at once.
    Press(2510);
    EXPECT_EQ(oem().bCharEdgeEnhance, 0);
    Press(IDOK);
    EXPECT_EQ(oem().bCharEdgeEnhance, 1);
    Close();
    oem().bCharEdgeEnhance = 0;
    ASSERT_NE(OpenHooked(2506), nullptr);
    Press(2510);
    EXPECT_EQ(oem().bCharEdgeEnhance, 1);
}

TEST_F(ColorSetting, SameAsButtonsWriteTheGraphicsFromTheObjectTheyFollow) {
    // The value 2 shows as a tick on 1475, and pressing 1477 turns it into 1.
    oem().nColorGraphics = 2;
    ASSERT_NE(OpenHooked(122), nullptr);
    EXPECT_EQ(StateOf(Item(1475)).check, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(StateOf(Item(1477)).check, static_cast<UINT>(BST_UNCHECKED));
    // These two choices are made on the object the graphics are about to follow. After OK the same
    // 1 and 2 must appear in the graphics fields, along with a named RGB record.
    ChooseValue(1504, 1);
    ChooseValue(1354, 2);
    Press(1477);
    Press(IDOK);
    EXPECT_EQ(oem().nColorGraphics, 1);
    EXPECT_EQ(oem().nGraphicsRGBColor, 1);
    EXPECT_EQ(oem().ColorGraphics.nColorChg, 2);
    EXPECT_FALSE(Name(oem().GraphRGBSc).empty());
}

TEST_F(ColorSetting, ASheetSessionOffersTheShortRgbListAndRewritesOtherSources) {
    // 135 is not among the two entries a sheet session offers. Opening the dialog therefore
    // selects the first entry and writes its value 0 and its name into the settings at once.
    oem().nImageRGBColor = 135;
    ASSERT_NE(OpenHooked(2505), nullptr);
    EXPECT_EQ(automation::ItemsOf(Item(1504)).size(), 2u);
    EXPECT_EQ(Selection(1504), 0);
    EXPECT_EQ(oem().nImageRGBColor, 0);
    EXPECT_EQ(Name(oem().ImageRGBSc), automation::ItemsOf(Item(1504))[0]);
    Press(IDCANCEL);
    // Cancel returns to the state from before the opening rewrote the source, not to the rewritten
    // one.
    EXPECT_EQ(oem().nImageRGBColor, 135);
}

TEST_F(ColorSetting, ResidentProfilesAreFoundByTheirDownloadName) {
    GiveResidentProfiles();
    oem().nImageDestColor = 128;
    // Twelve bytes are the five characters and the terminator. The record is named Dest2, so the
    // match ignores case. The setting says 128, yet the third profile is chosen: the name decides,
    // not the number.
    std::memcpy(oem().ImageDestSc.szDownloadName, u"DEST2", 12);
    oem().nSimProfileMode = 129;
    std::memcpy(oem().SimProfile.szDownloadName, u"sim1", 10);
    ASSERT_NE(OpenHooked(2505), nullptr);
    EXPECT_EQ(Selection(1599), 3);  // the automatic entry, then the three profiles
    EXPECT_EQ(Data(1524, Selection(1524)), 129);
    // Download name, profile name, where the profile lives; no parentheses without a profile name.
    const std::u16string location = automation::ItemsOf(Item(1599))[3].substr(22);
    EXPECT_EQ(automation::ItemsOf(Item(1599))[3], u"Dest2 (Dest2 profile) " + location);
    EXPECT_EQ(automation::ItemsOf(Item(1599))[1], u"Dest0 " + location);
    ChooseValue(1524, 130);
    EXPECT_EQ(oem().nSimProfileMode, 130);
    // Resident profiles carry 128 plus their index as data, so 130 is the third, Sim2, and its
    // whole record is copied into the settings.
    EXPECT_EQ(std::memcmp(&oem().SimProfile, &records_[1][2], sizeof(OemProfile)), 0);
    ChooseValue(1524, 1);
    // An entry that is not a resident profile has no record to copy; the text of the list becomes
    // the profile name.
    EXPECT_EQ(Name(oem().SimProfile), automation::ItemsOf(Item(1524))[1]);
    Close();
    // A profile no longer on the printer falls back to the first entry, and the setting with it.
    std::memcpy(oem().ImageDestSc.szDownloadName, u"Gone0", 12);
    ASSERT_NE(OpenHooked(2505), nullptr);
    EXPECT_EQ(Selection(1599), 0);
    EXPECT_EQ(oem().nImageDestColor, 0);
    // The stale download name is cleared too, so the record no longer points to a missing profile.
    EXPECT_EQ(oem().ImageDestSc.szDownloadName[0], u'\0');
}

// The optional messages: activation and the private reload, by dialog.
TEST_F(ColorSetting, ActivationAndReloadRefreshOnlyTheDialogsThatTakeThem) {
    struct Case {
        WORD id;
        UINT message;
        WPARAM wParam;
        bool handled;
        bool checked;  // the constraint engine ran for the whole dialog
    };
    for (const Case& c :
         {Case{2507, WM_ACTIVATE, WA_ACTIVE, true, true}, Case{2507, WM_ACTIVATE, WA_INACTIVE, true, false},
          Case{2589, WM_ACTIVATE, WA_ACTIVE, false, false}, Case{122, 1124, 0, true, false},
          Case{2506, 1124, 0, false, false}}) {
        SCOPED_TRACE(c.id * 10000 + c.message);
        ASSERT_NE(OpenHooked(c.id), nullptr);
        // Counted after opening, since the opening pass has already called the engine.
        const LONG calls = ConstraintCalls();
        oem().ColorChar.nScreen = 1;  // changed behind the dialog's back: a refresh shows it
        LONG handled = 0;
        DDProc_DlgProc(c.id, dialog_, static_cast<LONG>(c.message), c.wParam, 0, &handled);
        EXPECT_EQ(handled != 0, c.handled);
        EXPECT_EQ(ConstraintCalls() > calls, c.checked);
        // The list shows the new value after an activation that ran the engine or after a reload
        // the dialog takes. Deactivating 2507 is handled but refreshes nothing, so there the old
        // value stays on show.
        EXPECT_EQ(Data(1330, Selection(1330)) == 1, c.handled && (c.checked || c.message == 1124));
        // Back to 0, so the next dialog opens with a value other than the 1 it is tested for.
        oem().ColorChar.nScreen = 0;
        Close();
    }
}

TEST_F(ColorSetting, DownloadManagerIsOffWhenItIsNotInstalled) {
    for (LONG installed : {1, 0}) {
        if (auto set = reinterpret_cast<void (*)(LONG)>(GetProcAddress(services_, "FakeSetDownloadManager")))
            set(installed);
        ASSERT_NE(OpenHooked(128), nullptr);
        EXPECT_EQ(StateOf(Item(1393)).enabled, installed != 0);
        Close();
    }
}

TEST_F(ColorSetting, WithoutTheUiLibraryTheDialogStillWorks) {
    // Has to come before opening. Without the library there is no constraint engine to ask, so
    // changes are written unchecked and the count of calls stays 0.
    WithoutUiLibrary();
    oem().ColorChar.nScreen = 0;
    ASSERT_NE(OpenHooked(2529), nullptr);
    ChooseValue(1330, 1);
    EXPECT_EQ(oem().ColorChar.nScreen, 1);
    EXPECT_EQ(ConstraintCalls(), 0);
    Press(IDOK);
    EXPECT_TRUE(Ended());
}

TEST_F(ColorSetting, TheFullestDialogLooksAsStored) {
    ASSERT_NE(OpenHooked(2505), nullptr);
    ExpectPicture("color_setting_2505");
}

}  // namespace

namespace {

// Adds nothing to the fixture; the name of its own sets the tests that use the driver's real
// library apart from the others.
class ColorSettingWithDriver : public ColorSetting {};

TEST_F(ColorSettingWithDriver, TheDriversUiLibraryGivesTheModelsTexts) {
    const std::string bin = zt::BinDir();
    const std::u16string folder(bin.begin(), bin.end());
    // The folder must be set before the dialog opens, so that the services are bound from the
    // driver's own library and the texts checked below are the real ones.
    DdSetFolderForTest(folder.c_str());
    ASSERT_NE(OpenHooked(122), nullptr);
    EXPECT_EQ(automation::TextOf(dialog_), u"Color Setting");
    EXPECT_EQ(automation::TextOf(Item(1477)), u"Same as Images");
    // 1632 - 130 is 1502, the label of the RGB source list.
    EXPECT_EQ(automation::TextOf(Item(1632 - 130)), u"RGB Source:");
    ExpectPicture("color_setting_122");
}

}  // namespace
