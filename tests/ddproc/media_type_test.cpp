// The Media Type Setting dialogs over a session's DEVOPTION: the tray rows the list shows, a change of
// the selected tray kept, refused or dropped on Cancel, the columns of each variant, the profile cells,
// the device weight unit and a session without change permission.
#include <gtest/gtest.h>

#include <utility>

#include <cstring>
#include <string>
#include <vector>

#include "dd_module.h"
#include "device_lists_ui.h"
#include "dialog_fixture.h"
#include "dialogs/dialog_hook.h"
#include "dialogs/media_type.h"
#include "media_lists.h"
#include "model_data.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/user.h"

namespace {

using automation::StateOf;

class MediaType : public zt::DialogFixture {
protected:
    // The handle is looked up anew each time because one test may open several dialogs in turn; a
    // handle kept from before Close() would be stale.
    HWND Item(int id) { return GetDlgItem(dialog_, id); }
    int Columns() {
        // The list view is asked for its header control because the number of columns is the
        // header's item count.
        HWND header = reinterpret_cast<HWND>(SendMessageW(Item(1844), LVM_GETHEADER, 0, 0));
        return static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    }
    std::u16string Cell(int row, int column) {
        WCHAR text[261] = {};
        LVITEMW lv{};
        lv.iSubItem = column;
        lv.pszText = text;
        // The limit is one below the buffer size, so the last character stays zero whatever the
        // control writes.
        lv.cchTextMax = 260;
        SendMessageW(Item(1844), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&lv));
        return std::u16string(reinterpret_cast<const char16_t*>(text));
    }
    // The item of a combo box with the value, chosen as a person would.
    void ChooseValue(int id, LONG value) {
        // The entry is searched by value, since its position depends on the model's list. Each
        // entry's item data is read as a pointer to its OptionItem.
        HWND combo = Item(id);
        const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            const auto* o =
                reinterpret_cast<const OptionItem*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
            if (o && o->nValue == value) {
                // A fatal failure in a helper returns only from the helper. The calling test goes
                // on, so later failures may just follow from this one.
                ASSERT_TRUE(automation::ChooseItem(combo, i));
                return;
            }
        }
        FAIL() << "no item " << value << " in " << id;
    }
    // The tests change a tray from the first size to the second, so the model needs at least two
    // sizes with different values; otherwise a kept change and a dropped one would look the same.
    LONG SecondSize() { return DdMediaLists()->pSizes[1].nValue; }
    LONG FirstSize() { return DdMediaLists()->pSizes[0].nValue; }
};

TEST_F(MediaType, TheListShowsTheModelsTraysWithoutTheAutomaticOne) {
    ASSERT_NE(OpenWith(155, MediaTypeDlgProc155), nullptr);
    const std::vector<std::u16string> rows = automation::ItemsOf(Item(1844));
    // Row 0 is already Tray 1 because the automatic entry is left out. The values run on from 257,
    // so the seventh tray, at index 6, has 263.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], u"Tray 1");
    EXPECT_EQ(std::string(devOption().TrayInfo[0].szKey), "InTray1");
    EXPECT_EQ(devOption().TrayInfo[6].nValue, 263);
    // The first tray starts out selected. The tests that choose in a combo box without selecting a
    // row first rely on this and expect TrayInfo[0] to change.
    EXPECT_EQ(StateOf(Item(1844)).selection, 0);
}

TEST_F(MediaType, ASizeChangeIsKeptRefusedOrDroppedOnCancel) {
    // An answer of 0 lets the change through and 101 refuses it. Only an accepted change confirmed
    // with OK may reach the DEVOPTION.
    struct Case {
        LONG answer;
        int button;
        bool kept;
    };
    for (const Case& c : {Case{0, IDOK, true}, Case{101, IDOK, false}, Case{0, IDCANCEL, false}}) {
        // This packs both inputs into one number for the failure output: answer 101 with IDOK,
        // which is 1, shows as 1011.
        SCOPED_TRACE(c.answer * 10 + c.button);
        for (int i = 0; i < DEVOPTION_TRAY_COUNT; ++i) {
            devOption().TrayInfo[i].nPaperSize = static_cast<SHORT>(FirstSize());
            devOption().bNoPaperName[i] = 0;
        }
        for (auto variant : {std::pair<WORD, DLGPROC>{155, MediaTypeDlgProc155}, {166, MediaTypeDlgProc166}}) {
            ASSERT_NE(OpenWith(variant.first, variant.second), nullptr);
            // The answer is set after the dialog is open, so it applies to the choice below and
            // not to anything checked during opening.
            AnswerConstraints(c.answer);
            ChooseValue(1860, SecondSize());
            ASSERT_TRUE(automation::Click(Item(c.button)));
            EXPECT_TRUE(Ended());
            EXPECT_EQ(devOption().TrayInfo[0].nPaperSize, c.kept ? SecondSize() : FirstSize()) << variant.first;
            // The flag goes to 1 together with a kept size and stays 0 when the change is refused
            // or cancelled. Tray 2 is checked next, to show that only the selected row is written.
            EXPECT_EQ(devOption().bNoPaperName[0], c.kept ? 1 : 0) << variant.first;
            EXPECT_EQ(devOption().TrayInfo[1].nPaperSize, FirstSize());
            if (c.answer == 0 && c.button == IDOK) {
                EXPECT_EQ(LastHint(), 156);
            }
            Close();
            // The first size is put back for the second variant. Without this the second size
            // would already be set, and choosing it would no longer be a change.
            devOption().TrayInfo[0].nPaperSize = static_cast<SHORT>(FirstSize());
            devOption().bNoPaperName[0] = 0;
        }
    }
}

TEST_F(MediaType, EachVariantHasItsColumnsAndCombos) {
    // The model shows the paper profile, weight, colour and pre-punched columns.
    struct Case {
        WORD id;
        DLGPROC proc;
        // The column count and the combo boxes go together: 165 has no weight combo and one column
        // less than 155, and 166 lacks the colour combo too and shows 5 columns.
        int columns;
        bool weight, color;
    };
    for (const Case& c :
         {Case{155, MediaTypeDlgProc155, 8, true, true}, Case{165, MediaTypeDlgProc165, 7, false, true},
          Case{166, MediaTypeDlgProc166, 5, false, false}, Case{3301, MediaTypeDlgProc3301, 8, true, true}}) {
        SCOPED_TRACE(c.id);
        ASSERT_NE(OpenWith(c.id, c.proc), nullptr);
        EXPECT_EQ(Columns(), c.columns);
        // GetDlgItem returns null for a control that the template doesn't contain, so this tests
        // whether the combo exists, not whether it is visible.
        EXPECT_EQ(Item(1086) != nullptr, c.weight);
        EXPECT_EQ(Item(1091) != nullptr, c.color);
        EXPECT_GT(automation::ItemsOf(Item(1003)).size(), 1u);
        if (c.id == 166) {
            // The Type column takes the rest of the list's width.
            RECT client{};
            GetClientRect(Item(1844), &client);
            int sum = 0;
            for (int i = 0; i < c.columns; ++i)
                sum += static_cast<int>(SendMessageW(Item(1844), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
            // The sum has to match the client width exactly: a smaller one would leave a gap at
            // the right and a larger one would bring a horizontal scroll bar.
            EXPECT_EQ(sum, client.right);
        }
        Close();
    }
}

// No text of the list is cut and no column lies past the list's right edge, in every variant.
TEST_F(MediaType, EveryTextOfTheListShowsWhole) {
    for (const auto& [id, proc] : {std::pair<WORD, DLGPROC>{155, MediaTypeDlgProc155},
                                   {165, MediaTypeDlgProc165},
                                   {166, MediaTypeDlgProc166},
                                   {3301, MediaTypeDlgProc3301}}) {
        SCOPED_TRACE(id);
        ASSERT_NE(OpenWith(id, proc), nullptr);
        HWND list = Item(1844);
        RECT client{};
        GetClientRect(list, &client);
        int sum = 0;
        const LRESULT rows = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
        for (int c = 0; c < Columns(); ++c) {
            const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
            sum += width;
            for (LRESULT r = 0; r < rows; ++r) {
                WCHAR text[128] = {};
                LVITEMW item{};
                item.iSubItem = c;
                item.pszText = text;
                item.cchTextMax = 128;
                SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&item));
                // LVM_GETSTRINGWIDTHW measures the bare text without the padding of a cell, so the
                // column has to be wider than the text and not just equal to it.
                EXPECT_LT(SendMessageW(list, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text)), width)
                    << "column " << c << " row " << r;
            }
        }
        EXPECT_LE(sum, client.right) << "the last column in sight";
        Close();
    }
}

TEST_F(MediaType, TheProfileCellNamesTheTraysPaper) {
    devOption().TrayInfo[0].nEntryNameIndex = 7;
    // 14 bytes are the six letters of "Glossy" and the terminator, at two bytes each.
    std::memcpy(devOption().TrayInfo[0].szEntryName, u"Glossy", 14);
    devOption().TrayInfo[1].nEntryNameIndex = 0;
    // An index of -2 makes the cell show the text of the tray's paper type, so the type is set as
    // well. Index 0 shows the first unknown-profile text instead, and a positive one its number in
    // three digits and the entry name, as in "007-Glossy".
    devOption().TrayInfo[2].nEntryNameIndex = -2;
    devOption().TrayInfo[2].nPaperType = static_cast<SHORT>(DdMediaLists()->pTypes[0].nValue);
    ASSERT_NE(OpenWith(155, MediaTypeDlgProc155), nullptr);
    EXPECT_EQ(Cell(0, 1), u"007-Glossy");
    EXPECT_EQ(Cell(1, 1),
              u"      " + std::u16string(reinterpret_cast<const char16_t*>(DdUnknownPaperProfile()[0].szText)));
    EXPECT_EQ(Cell(2, 1),
              u"      " + std::u16string(reinterpret_cast<const char16_t*>(DdMediaLists()->pTypes[0].szText)));
}

TEST_F(MediaType, TheDeviceWeightUnitShowsItsMeaning) {
    const OptionItem* units = DdModel()->pMediaType_WeightUnitDev;
    ASSERT_NE(units, nullptr);
    // The test switches from the first unit to the second, so it stops here if the model lists
    // fewer than two.
    ASSERT_TRUE(units[0].szName[0] && units[1].szName[0]);
    devOption().byWeightUnitDev = static_cast<BYTE>(units[0].nValue);
    ASSERT_NE(OpenWith(155, MediaTypeDlgProc155), nullptr);
    const std::u16string before = automation::TextOf(Item(3258));
    ASSERT_TRUE(automation::ChooseItem(Item(3257), 1));
    // The unit is written as soon as it is chosen, before any button. Cancel therefore has to put
    // the old one back, which the last check confirms.
    EXPECT_EQ(devOption().byWeightUnitDev, units[1].nValue);
    EXPECT_NE(automation::TextOf(Item(3258)), before);
    EXPECT_FALSE(automation::TextOf(Item(3258)).empty());
    ASSERT_TRUE(automation::Click(Item(IDCANCEL)));
    EXPECT_EQ(devOption().byWeightUnitDev, units[0].nValue);
}

TEST_F(MediaType, ASessionWithoutPermissionLocksTheListAndCombos) {
    // The permission is taken away before the dialog opens, so the controls have to come up
    // disabled. OK, Cancel and Help, whose id is 9, stay usable.
    session().nPermission = 0;
    ASSERT_NE(OpenWith(155, MediaTypeDlgProc155), nullptr);
    for (int id : {1844, 1860, 1862, 1003, 1086, 1091, 1094, 3257}) EXPECT_FALSE(StateOf(Item(id)).enabled) << id;
    for (int id : {IDOK, IDCANCEL, 9}) EXPECT_TRUE(StateOf(Item(id)).enabled) << id;
}

TEST_F(MediaType, TheFullestDialogLooksAsStored) {
    const MediaTypeLists* lists = DdMediaLists();
    for (int i = 0; i < DEVOPTION_TRAY_COUNT; ++i) {
        DevOptionTrayInfo& r = devOption().TrayInfo[i];
        // The sizes and directions alternate so that neighbouring rows differ in the picture. This
        // needs at least three sizes, two directions and two weights in the model's lists.
        r.nPaperSize = static_cast<SHORT>(lists->pSizes[i % 3].nValue);
        r.nPaperDir = static_cast<SHORT>(lists->pOrientations[i % 2].nValue);
        r.nPaperType = static_cast<SHORT>(lists->pTypes[0].nValue);
        r.nPaperWeight = static_cast<SHORT>(lists->pWeights[1].nValue);
        r.nPaperColor = static_cast<SHORT>(lists->pColors[0].nValue);
        r.nPaperPrePunched = static_cast<BYTE>(lists->pHoles[0].nValue);
        r.nEntryNameIndex = -2;
    }
    ASSERT_NE(OpenWith(155, MediaTypeDlgProc155), nullptr);
    // The picture is compared with a stored one, so a change to the rows above or to the model's
    // texts also changes what it has to look like.
    ExpectPicture("media_type_155");
}

}  // namespace

namespace {

// While the weight-unit list is dropped a tip names the highlighted unit; it goes when the list closes.
TEST_F(MediaType, TheWeightUnitListExplainsTheHighlightedUnit) {
    ASSERT_NE(OpenWith(155, MediaTypeDlgProc155), nullptr);
    auto tip = [&] { return automation::FindTopLevel(nullptr, u"tooltips_class32"); };
    // The tooltip window may exist while hidden, so finding it is not enough.
    auto visibleTip = [&] {
        HWND t = tip();
        return t && IsWindowVisible(t);
    };
    // The tip is brought up by a timer, and the clock moves only when the test advances it.
    // Without this step a check right after the drop-down would see no tip, whatever the list.
    auto tick = [] { automation::AdvanceClock(100); };  // one period of the tip's timer
    SendMessageW(Item(1860), CB_SHOWDROPDOWN, TRUE, 0);
    tick();
    EXPECT_FALSE(visibleTip()) << "the paper sizes have no tips";
    SendMessageW(Item(1860), CB_SHOWDROPDOWN, FALSE, 0);
    SendMessageW(Item(3257), CB_SHOWDROPDOWN, TRUE, 0);
    tick();
    ASSERT_TRUE(visibleTip());
    SendMessageW(Item(3257), CB_SHOWDROPDOWN, FALSE, 0);
    // There is no tick before this check: closing the list has to hide the tip at once, not at the
    // next timer period.
    EXPECT_FALSE(visibleTip());
}

}  // namespace

namespace {

// A plain window procedure has no access to the fixture, so the count is a global, and the test
// sets it to 0 before each case.
UINT g_changed = 0;
LRESULT CALLBACK SheetProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == PSM_CHANGED) ++g_changed;
    return DefWindowProcW(w, m, wp, lp);
}

// The Configure page's button opens the model's variant; only an OK marks the sheet changed, and the
// page handles the click as well.
TEST_F(MediaType, TheConfigurePageButtonOpensTheModelsVariant) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = SheetProc;
    wc.lpszClassName = u"MediaTestSheet";
    RegisterClassW(&wc);
    HWND sheet =
        CreateWindowExW(0, u"MediaTestSheet", u"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    // The page is made a child of the counting window because a property page sends PSM_CHANGED to
    // its parent.
    HWND page = CreateWindowExW(0, u"#32770", u"", WS_CHILD, 0, 0, 50, 50, sheet, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    // The dialog procedure finds its property page in DWLP_USER, so this has to be set before the
    // first message. The local variable hides the fixture's page(), hence the this->.
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(this->page()));
    // The functions are looked up in the loaded services library, so the test talks to the same
    // copy whose MyDialogBox the page calls.
    auto answer = reinterpret_cast<void (*)(LONG)>(GetProcAddress(services_, "FakeSetDialogAnswer"));
    auto last = reinterpret_cast<LONG (*)()>(GetProcAddress(services_, "FakeLastTemplate"));
    ASSERT_TRUE(answer && last);
    struct Case {
        WPARAM wParam;
        LONG dialogResult;
        LONG opened;
        UINT changed;
    };
    // The third case has 1 in the high word, which is not the code of a click (0), so nothing may
    // open. The second opens template 165 but ends with 2, which must not mark the sheet as
    // changed.
    for (const Case& c : {Case{1847, 1, 165, 1}, Case{1847, 2, 165, 0}, Case{0x10000 | 1847, 1, 0, 0}}) {
        SCOPED_TRACE(c.wParam * 10 + c.dialogResult);
        g_changed = 0;
        // The reset has to come before the answer is set, because it puts the dialog answer back
        // to 1. It also clears the last template, so 0 afterwards means that no dialog was opened.
        if (auto reset = reinterpret_cast<void (*)()>(GetProcAddress(services_, "FakeReset"))) reset();
        answer(c.dialogResult);
        LONG handled = 0;
        EXPECT_EQ(DDProc_DlgProc(156, page, WM_COMMAND, c.wParam, 0, &handled), 0);
        // Handled stays 0 even when the button opened the dialog, which leaves the click to the
        // page's own procedure as well.
        EXPECT_EQ(handled, 0);
        EXPECT_EQ(last(), c.opened);
        EXPECT_EQ(g_changed, c.changed);
    }
    // Destroying the sheet also destroys the page, which is its child window.
    DestroyWindow(sheet);
}

}  // namespace
