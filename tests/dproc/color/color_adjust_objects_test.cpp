// The colour adjust dialog for all objects or each object apart: the panel chosen by tab, scope and
// model, sliders that recolour their previews and are kept on OK and undone on Cancel, a refused value
// that keeps the dialog open, and the recolouring arithmetic of the previews.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/colour/color_dialogs.h"
#include "dialogs/colour/color_tone.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/popups.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/user.h"

namespace {

// Each dialog test opens a model, sets the colour settings in oem(), plays the user in a lambda
// handed to Run, and compares the settings once the dialog has closed. Controls exist only while
// the dialog runs, so whatever is to be checked about them is copied into locals inside the
// lambda. The panels are child dialogs, found by their template id. The ColorTone tests at the end
// need no dialog: they call the preview arithmetic on small bitmaps built in memory.
const char kTexts[] = R"zpd(key ColAdj_EachObject text
  item name=CM_ObjectText text="Text"
  item name=CM_ObjectPhoto text="Photos"
  item name=CM_ObjectFigure text="Figures"
end
)zpd";

class ColorAdjustObjects : public dt::ServicesTest {
protected:
    // The kind goes into the model source as Dlg_ColorAdjust and decides which panels figures get.
    // A failed ASSERT leaves only this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE. Set colour settings after this call, not before.
    void Open(const char* kind) {
        LoadModel(dt::ModelSource(std::string("  Dlg_ColorAdjust = ") + kind + "\n") + kTexts);
        ResetLoaderTables();
        {
            // The texts for the object list come from the file just compiled; the inner scope lets
            // go of it as soon as they are read.
            mt::File f(ZpdOpen((folder_ + u"ZELTOR_D.ZPD").c_str()));
            ASSERT_NE(f, nullptr);
            LoadTextsFromModelFile(f.get(), model());
        }
        Reset();
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
        images_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_R.DLL").c_str());
        ASSERT_NE(images_, nullptr);
        // The previews need the image library and the dialog its templates, so both are registered
        // before a test can call Run.
        ProcSetCompanions(images_, nullptr);
        templates_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        SetPopupTemplateModule(templates_);
    }
    void TearDown() override {
        // The watcher set by a test captures that test's locals by reference, so it has to go once
        // the test body is over.
        automation::WatchMessageBoxes(nullptr);
        // Both registrations are withdrawn before the libraries are freed, so nothing refers to an
        // unloaded module. The handles are still null if Open stopped early.
        SetPopupTemplateModule(nullptr);
        ProcSetCompanions(nullptr, nullptr);
        if (templates_) FreeLibrary(templates_);
        if (images_) FreeLibrary(images_);
        ResetLoaderTables();
        dt::ServicesTest::TearDown();
    }
    // The dialog is modal, so the act is queued before it opens and must itself press the button
    // that closes it. The result is the id of that button.
    LONG Run(std::function<void(HWND)> act) {
        automation::AnswerNextDialog(act);
        return MyDialogBox(templates_, nullptr, 146, ColorAdjustObjectsDlgProc, reinterpret_cast<LPARAM>(&page_.page));
    }
    // The visible panel of the dialog (its template id), 0 when none shows.
    static UINT Shown(HWND dlg) {
        // Several panels can exist as children at the same time, so the id alone says nothing
        // about which one is in use; visibility decides.
        for (UINT id : {147u, 148u, 149u, 162u})
            for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (automation::TemplateIdOf(c) == id && IsWindowVisible(c)) return id;
        return 0;
    }
    // Finds a panel whether it shows or not, unlike Shown, and returns null if the dialog has not
    // created it.
    static HWND Panel(HWND dlg, UINT id) {
        for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (automation::TemplateIdOf(c) == id) return c;
        return nullptr;
    }
    // The size is dropped, so compare only pictures of the same control.
    static std::vector<uint32_t> Picture(HWND h) {
        std::vector<uint32_t> pixels;
        int w = 0, hh = 0;
        automation::Capture(h, pixels, w, hh);
        return pixels;
    }

    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HMODULE images_ = nullptr, templates_ = nullptr;
};

// All objects: matching on tab 0 with its previews, balance on tab 1, others on tab 2; a brightness
// and a cyan change recolour or move what they show and are kept on OK; Cancel undoes a change.
TEST_F(ColorAdjustObjects, SlidersRecolourThePreviewAndAreKeptOnOk) {
    ASSERT_NO_FATAL_FAILURE(Open("TYPE3"));
    // 0 edits one group for all objects, 1 a group for each object.
    oem().ColorAdjustMFP.nMatchSettings = 0;
    std::vector<UINT> panels;
    std::vector<uint32_t> before, after, contrastBefore, contrastAfter;
    // Both start as the opposite of what is expected, so a lambda that never ran would fail the
    // checks.
    bool listEnabled = true, tabVisible = false;
    std::vector<std::u16string> objects;
    EXPECT_EQ(Run([&](HWND dlg) {
                  HWND tab = automation::FindControl(dlg, 1877);
                  tabVisible = IsWindowVisible(tab);
                  listEnabled = IsWindowEnabled(automation::FindControl(dlg, 1739));
                  objects = automation::ItemsOf(automation::FindControl(dlg, 1739));
                  panels.push_back(Shown(dlg));
                  HWND match = Panel(dlg, 147);
                  before = Picture(automation::FindControl(match, 2024));
                  contrastBefore = Picture(automation::FindControl(match, 2025));
                  automation::SavePng(dlg, "/tmp/h57b_png/146_matching_before.png");
                  // The letter must not get into the value: the brightness stored on OK is 5.
                  automation::Type(automation::FindControl(match, 1453), u"5x");
                  // Lets the pending messages run, so the preview is repainted before its picture
                  // is taken.
                  automation::Pump();
                  after = Picture(automation::FindControl(match, 2024));
                  contrastAfter = Picture(automation::FindControl(match, 2025));
                  automation::SavePng(dlg, "/tmp/h57b_png/146_matching_brightness5.png");
                  automation::ChooseTab(tab, 1);
                  panels.push_back(Shown(dlg));
                  // The tab is changed once more before OK, so this also checks that a value on a
                  // panel no longer showing is still stored.
                  automation::Type(automation::FindControl(Panel(dlg, 148), 1756), u"-3");
                  automation::SavePng(dlg, "/tmp/h57b_png/146_balance.png");
                  automation::ChooseTab(tab, 2);
                  panels.push_back(Shown(dlg));
                  automation::SavePng(dlg, "/tmp/h57b_png/146_others.png");
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_TRUE(tabVisible);
    EXPECT_FALSE(listEnabled) << "the object list serves the per-object scope only";
    EXPECT_EQ(objects, (std::vector<std::u16string>{u"Text", u"Photos", u"Figures"}));
    EXPECT_EQ(panels, (std::vector<UINT>{147, 148, 149}));
    // The contrast pictures below would also be equal if captures came back empty; this shows that
    // capturing works.
    ASSERT_FALSE(before.empty());
    EXPECT_NE(before, after) << "brightness 5 recolours its preview";
    EXPECT_EQ(contrastBefore, contrastAfter) << "the other rows' previews stay";
    // The unary plus hands the macro a promoted copy instead of a reference to the field, and a
    // small integer prints as a number.
    EXPECT_EQ(+oem().ColorAdjustMFP.MatchAll.nBrightness, 5);
    EXPECT_EQ(+oem().ColorAdjustMFP.BalanceAll.nCyan, -3);
    EXPECT_EQ(+oem().ColorAdjustMFP.EachText.Match.nBrightness, 0) << "only the all-objects group changes";

    // Starts from the 5 stored by the first run. The -7 is typed into the same box, yet after
    // Cancel the setting is 5 again.
    EXPECT_EQ(Run([&](HWND dlg) {
                  automation::Type(automation::FindControl(Panel(dlg, 147), 1453), u"-7");
                  automation::Click(automation::FindControl(dlg, IDCANCEL));
              }),
              IDCANCEL);
    EXPECT_EQ(+oem().ColorAdjustMFP.MatchAll.nBrightness, 5);
}

// Per object: the list chooses the group; a value outside -9..9 or an empty box keeps the dialog
// open with the row's message, the rows before it already stored.
TEST_F(ColorAdjustObjects, EachObjectEditsItsGroupAndABadValueKeepsTheDialogOpen) {
    ASSERT_NO_FATAL_FAILURE(Open("TYPE3"));
    oem().ColorAdjustMFP.nMatchSettings = 1;
    // Starts on the texts, so the 1 expected at the end can come only from choosing the second
    // item, the photos.
    oem().ColorAdjustMFP.nMatchType = 0;
    std::vector<std::u16string> messages;
    automation::WatchMessageBoxes(
        [&](const std::u16string&, const std::u16string& text, UINT, int, bool) { messages.push_back(text); });
    bool stillOpen = false;
    EXPECT_EQ(Run([&](HWND dlg) {
                  automation::ChooseItem(automation::FindControl(dlg, 1739), 1);
                  automation::ChooseTab(automation::FindControl(dlg, 1877), 1);
                  HWND balance = Panel(dlg, 148);
                  // The two ends of the range, -9 and 9, are typed on purpose: both must be
                  // accepted without a message.
                  automation::Type(automation::FindControl(balance, 1756), u"-9");
                  automation::Type(automation::FindControl(balance, 1761), u"9");
                  // The letter is not taken, which leaves the box empty, and an empty box makes OK
                  // refuse.
                  automation::Type(automation::FindControl(balance, 1487), u"x");
                  automation::SavePng(dlg, "/tmp/h57b_png/146_each_photo_balance.png");
                  automation::Click(automation::FindControl(dlg, IDOK));
                  // Has to be asked here, between the two clicks on OK; by the time Run returns
                  // the dialog is closed either way.
                  stillOpen = automation::IsOpen(dlg);
                  automation::Type(automation::FindControl(balance, 1487), u"2");
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_TRUE(stillOpen);
    // Exactly one: the refused black value. Neither the limits nor the second OK may add another.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(+oem().ColorAdjustMFP.nMatchType, 1);
    EXPECT_EQ(+oem().ColorAdjustMFP.EachPhoto.Balance.nCyan, -9);
    EXPECT_EQ(+oem().ColorAdjustMFP.EachPhoto.Balance.nMagenta, 9);
    EXPECT_EQ(+oem().ColorAdjustMFP.EachPhoto.Balance.nBlack, 2);
    EXPECT_EQ(+oem().ColorAdjustMFP.BalanceAll.nCyan, 0);
}

// Figures on a model whose kind is not 2 and without ICC profiles: no tabs, the figure choices
// instead; the matching rows address nothing and store nothing. On a kind-2 model figures have
// their own group.
TEST_F(ColorAdjustObjects, FiguresShowTheirOwnChoicesUnlessTheModelKeepsAFigureGroup) {
    ASSERT_NO_FATAL_FAILURE(Open("TYPE3"));
    oem().ColorAdjustMFP.nMatchSettings = 1;
    oem().ColorAdjustMFP.nMatchType = 2;
    // Differs from the 3 expected after the choice, so an unchanged setting would be noticed.
    oem().ColorAdjustMFP.EachEtc.nMatchBalance = 1;
    bool tabVisible = true;
    UINT shown = 0;
    EXPECT_EQ(Run([&](HWND dlg) {
                  tabVisible = IsWindowVisible(automation::FindControl(dlg, 1877));
                  shown = Shown(dlg);
                  automation::SavePng(dlg, "/tmp/h57b_png/146_figures.png");
                  automation::ChooseItemText(automation::FindControl(Panel(dlg, 162), 1887), u"Same as Photos");
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_FALSE(tabVisible);
    EXPECT_EQ(shown, 162u);
    EXPECT_EQ(+oem().ColorAdjustMFP.EachEtc.nMatchBalance, 3);
    // The group that only a kind-2 model uses for figures stays untouched here.
    EXPECT_EQ(+oem().ColorAdjustMFP.EachEtcType2.Match.nBrightness, 0);

    // The same scope and object on the other kind of model: now the tabs and the matching panel
    // show.
    ASSERT_NO_FATAL_FAILURE(Open("TYPE2"));
    oem().ColorAdjustMFP.nMatchSettings = 1;
    oem().ColorAdjustMFP.nMatchType = 2;
    EXPECT_EQ(Run([&](HWND dlg) {
                  tabVisible = IsWindowVisible(automation::FindControl(dlg, 1877));
                  shown = Shown(dlg);
                  automation::Type(automation::FindControl(Panel(dlg, 147), 1459), u"-4");
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_TRUE(tabVisible);
    EXPECT_EQ(shown, 147u);
    // The contrast typed for figures lands in EachEtcType2, the group the first half of the test
    // left at 0.
    EXPECT_EQ(+oem().ColorAdjustMFP.EachEtcType2.Match.nContrast, -4);
}

// Default copies the panel's fields of the edited group from the defaults; per object with no object
// chosen in the list it copies nothing.
TEST_F(ColorAdjustObjects, DefaultResetsTheEditedGroupOnly) {
    ASSERT_NO_FATAL_FAILURE(Open("TYPE3"));
    oem().ColorAdjustMFP.nMatchSettings = 0;
    // Two different values away from the default, one in the edited group and one outside it, show
    // how far Default reaches.
    oem().ColorAdjustMFP.MatchAll.nBrightness = 4;
    oem().ColorAdjustMFP.EachText.Match.nBrightness = 6;
    std::u16string shown;
    EXPECT_EQ(Run([&](HWND dlg) {
                  automation::Click(automation::FindControl(Panel(dlg, 147), 1032));
                  // Read before OK is pressed, so it proves that Default refreshes the box at once
                  // and not just the stored value.
                  shown = automation::TextOf(automation::FindControl(Panel(dlg, 147), 1453));
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_EQ(+oem().ColorAdjustMFP.MatchAll.nBrightness, 0);
    EXPECT_EQ(shown, u"0");
    EXPECT_EQ(+oem().ColorAdjustMFP.EachText.Match.nBrightness, 6);

    oem().ColorAdjustMFP.nMatchSettings = 1;
    oem().ColorAdjustMFP.nMatchType = 7;  // no object of the list
    EXPECT_EQ(Run([&](HWND dlg) {
                  automation::Click(automation::FindControl(Panel(dlg, 147), 1032));
                  automation::Click(automation::FindControl(dlg, IDOK));
              }),
              IDOK);
    EXPECT_EQ(+oem().ColorAdjustMFP.EachText.Match.nBrightness, 6);
    // OK keeps the number that matches no item and does not replace it by a valid choice.
    EXPECT_EQ(+oem().ColorAdjustMFP.nMatchType, 7);
}

// A grey-level picture of 8 bits whose colour table holds the levels given.
std::vector<BYTE> GreyDib(const std::vector<BYTE>& levels) {
    const int n = static_cast<int>(levels.size());
    // Header, four bytes for each colour, and one row of pixels padded to a multiple of four
    // bytes. Four levels take 40 + 16 + 4 = 60 bytes, a single level 40 + 4 + 4 = 48.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + n * 4 + ((n + 3) / 4) * 4, 0);
    BITMAPINFOHEADER h = {};
    h.biSize = sizeof h;
    h.biWidth = n;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 8;
    // Must be given: with 0 an 8-bit bitmap is taken to have 256 colours, more than the buffer
    // holds.
    h.biClrUsed = static_cast<DWORD>(n);
    std::memcpy(dib.data(), &h, sizeof h);
    for (int i = 0; i < n; ++i) {
        BYTE* e = dib.data() + sizeof h + i * 4;
        e[0] = e[1] = e[2] = levels[static_cast<size_t>(i)];
        // Pixel i uses colour i, so each level given occurs exactly once in the picture, which is
        // what fixes its median.
        dib[sizeof h + n * 4 + i] = static_cast<BYTE>(i);
    }
    return dib;
}

TEST(ColorTone, TablesFollowContrastAndBrightnessAroundTheMedian) {
    // Slider steps from -9 to 9 become percentages, rounded to the nearest: 5 * 100 / 9 = 55.6
    // gives 56, and -4 gives -44.4, so -44.
    EXPECT_EQ(ColorSliderPercent(5), 56);
    EXPECT_EQ(ColorSliderPercent(-4), -44);
    EXPECT_EQ(ColorSliderPercent(9), 100);
    std::vector<BYTE> dib = GreyDib({10, 60, 100, 200});
    struct Case {
        LONG contrast, brightness;
        // The outputs for the inputs 0, 99, 100 and 255. Brightness 100 adds 100: 99 becomes 199
        // and 255 stays at the top. Brightness -100 subtracts it: 99 is clipped to 0 and 255
        // becomes 155. Contrast -100 turns every input into the median.
        BYTE at0, at99, at100, at255;
    } const cases[] = {
        {0, 0, 0, 99, 100, 255},                                      // identity
        {100, 0, 0, 0, 255, 255},                                     // the range collapses onto the median 100
        {-100, 0, 100, 100, 100, 100}, {0, 100, 100, 199, 200, 255},  // clipped at the top
        {0, -100, 0, 0, 0, 155},
    };
    for (const Case& c : cases) {
        BYTE* t = BuildToneTable(c.contrast, c.brightness, dib.data());
        ASSERT_NE(t, nullptr);
        // At full contrast the table is a step, so the two inputs on either side of it are
        // checked: 99 goes to black, the median itself to white.
        if (c.contrast == 100) {
            EXPECT_EQ(t[99], 0);
            EXPECT_EQ(t[100], 255);
        } else {
            EXPECT_EQ(t[0], c.at0) << c.contrast << " " << c.brightness;
            EXPECT_EQ(t[99], c.at99) << c.contrast << " " << c.brightness;
            EXPECT_EQ(t[100], c.at100) << c.contrast << " " << c.brightness;
            EXPECT_EQ(t[255], c.at255) << c.contrast << " " << c.brightness;
        }
        // The result holds three tables of 256 bytes one after another, and all three are the
        // same.
        EXPECT_EQ(std::memcmp(t, t + 256, 256), 0);
        EXPECT_EQ(std::memcmp(t, t + 512, 256), 0);
        // The table belongs to the caller and is released as an array.
        delete[] t;
    }
}

TEST(ColorTone, SaturationOfTheColourTable) {
    std::vector<BYTE> dib = GreyDib({0});
    BYTE* e = dib.data() + sizeof(BITMAPINFOHEADER);
    e[0] = 40, e[1] = 80, e[2] = 200;  // blue, green, red
    // The function changes the bitmap in place, so each case works on its own copy.
    std::vector<BYTE> grey = dib;
    ChangeDibSaturation(grey.data(), -100);
    const BYTE* g = grey.data() + sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(g[0], 200);
    EXPECT_EQ(g[1], 200);
    EXPECT_EQ(g[2], 200) << "no saturation left: the value of the colour";
    std::vector<BYTE> full = dib;
    ChangeDibSaturation(full.data(), 100);
    const BYTE* f = full.data() + sizeof(BITMAPINFOHEADER);
    // At full saturation the smallest part, blue, drops from 40 to 0, while the largest, red,
    // keeps its 200.
    EXPECT_EQ(f[0], 0);
    EXPECT_EQ(f[2], 200);
    std::vector<BYTE> same = dib;
    ChangeDibSaturation(same.data(), 0);
    // Compares the whole bitmap, so with 0 no byte of the header, the colour table or the pixels
    // may change.
    EXPECT_EQ(same, dib);
}

}  // namespace
