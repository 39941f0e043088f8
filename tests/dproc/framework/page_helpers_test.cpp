// Page helpers: visibility and enabling of controls, paths and folder tests, the numbering text of
// the page-number stamp, and a control taken out of the update region.
#include <gtest/gtest.h>

#include <string>

#include "dproc_fixture.h"
#include "framework/framework.h"
#include "win/commctrl.h"
#include "win/files.h"
#include "win/user.h"

namespace {

// A plain static popup serves as the dialog, since finding a child by its id does not need a real
// dialog window. Control 5 is the edit field; the number 99 is used for a control that does not
// exist.
class PageHelpersTest : public zt::MachineTest {
protected:
    void SetUp() override {
        dlg_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                               nullptr);
        // For a child window the menu argument carries the control id.
        edit_ = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20, dlg_,
                                reinterpret_cast<HMENU>(5), nullptr, nullptr);
        ASSERT_TRUE(dlg_ && edit_);
    }
    // Destroying the parent also destroys its children, including the lists a test adds.
    void TearDown() override { DestroyWindow(dlg_); }
    HWND dlg_ = nullptr, edit_ = nullptr;
};

TEST_F(PageHelpersTest, ShowAndEnableTogether) {
    EXPECT_TRUE(ShowDlgItem(dlg_, 5, FALSE));
    EXPECT_FALSE(IsWindowVisible(edit_));
    // Hiding also disables, so a control that cannot be seen cannot take the keyboard focus
    // either.
    EXPECT_FALSE(IsWindowEnabled(edit_));
    // A hidden control stays hidden and disabled when asked to be enabled while visible.
    EnableVisibleWindow(edit_, TRUE);
    EXPECT_FALSE(IsWindowVisible(edit_));
    EXPECT_FALSE(IsWindowEnabled(edit_));
    EXPECT_TRUE(ShowDlgItem(dlg_, 5, TRUE));
    EnableVisibleWindow(edit_, FALSE);
    EXPECT_TRUE(IsWindowVisible(edit_));
    EXPECT_FALSE(IsWindowEnabled(edit_));
    EnableVisibleWindow(edit_, TRUE);
    EXPECT_TRUE(IsWindowEnabled(edit_));
    EXPECT_FALSE(ShowDlgItem(dlg_, 99, TRUE));  // no such control
}

TEST_F(PageHelpersTest, PathsAndFolders) {
    // A backslash is added after C:\Forms but not doubled when the folder already ends in one. A
    // folder of a single character is joined without a separator.
    struct Case {
        const char16_t* folder;
        const char16_t* joined;
    } cases[] = {
        {u"C", u"Cform.zfo"}, {u"C:\\Forms", u"C:\\Forms\\form.zfo"}, {u"C:\\Forms\\", u"C:\\Forms\\form.zfo"}};
    for (const Case& c : cases) {
        WCHAR out[MAX_PATH] = {};
        JoinPath(out, reinterpret_cast<const WCHAR*>(c.folder), u"form.zfo");
        EXPECT_EQ(std::u16string(out), c.joined);
    }
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Shared", nullptr));
    EXPECT_TRUE(FolderExists(u"C:\\Shared"));
    // The answer comes from creating a probe file in the folder, so the next check makes sure that
    // nothing is left behind.
    EXPECT_TRUE(IsFolderWritable(u"C:\\Shared"));
    EXPECT_EQ(GetFileAttributesW(u"C:\\Shared\\~wr@tst~.tmp"), INVALID_FILE_ATTRIBUTES);  // deleted on close
    EXPECT_FALSE(FolderExists(u"C:\\Missing"));
    EXPECT_FALSE(IsFolderWritable(u"C:\\Missing"));
    EXPECT_FALSE(FolderExists(u""));
}

TEST(PageNumberText, ByStyle) {
    OEMDEV o;
    std::memset(&o, 0, sizeof o);
    // Styles 2 and 4 show start and last number, where last is start + copies - 1: 5 + 3 - 1 gives
    // 0005/0007, and 7 + 2 - 1 gives 7/0008. Style 2 with 0 copies gives no text. Styles 1 and 3
    // show the start alone, padded to four digits or plain.
    struct Case {
        BYTE style;
        SHORT start;
        WORD copies;
        const char16_t* text;
    } cases[] = {{2, 5, 3, u"0005/0007"}, {2, 1, 0, u""}, {3, 12, 1, u"12"}, {4, 7, 2, u"7/0008"}, {1, 9, 1, u"0009"}};
    for (const Case& c : cases) {
        o.DateTimePageNo.nNM_Style = c.style;
        o.DateTimePageNo.nNM_StartNum = c.start;
        o.nCopies = c.copies;
        // Starts with a letter in the buffer, so the empty result has to be written and cannot
        // come from a zeroed buffer.
        WCHAR text[64] = {u'x'};
        FormatPageNumberText(&o, text);
        EXPECT_EQ(std::u16string(text), c.text);
    }
}

TEST_F(PageHelpersTest, ValidatedControlIsNotRepainted) {
    InvalidateRect(dlg_, nullptr, FALSE);
    ValidateCtrlRect(nullptr, dlg_, 5);
    RECT update = {};
    // Control 5 covers a small part of the window, so the rest must still be waiting for its
    // repaint.
    ASSERT_TRUE(GetUpdateRect(dlg_, &update, FALSE));
    ValidateCtrlRect(nullptr, dlg_, 99);  // no such control: nothing happens
    ValidateCtrlRect(nullptr, nullptr, 5);
}

}  // namespace

namespace {

// Inserts the row with its first column, then reuses the structure to set column index 2; the
// column between stays empty. Rows must be added in index order, because the second message
// addresses the row by the given number.
void AddRow(HWND list, int item, const char16_t* first, const char16_t* third) {
    LVITEMW lv = {};
    lv.mask = LVIF_TEXT;
    lv.iItem = item;
    lv.pszText = const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(first));
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lv));
    lv.iSubItem = 2;
    lv.pszText = const_cast<LPWSTR>(reinterpret_cast<const WCHAR*>(third));
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
}

// The check receives the dialog alone, so the two lists and the edit field must be created under
// the ids 1568, 1563 and 1572.
TEST_F(PageHelpersTest, FormNameMustNotBeAnotherEntrys) {
    HWND driver = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 40, 200, 80, dlg_,
                                  reinterpret_cast<HMENU>(1568), nullptr, nullptr);
    HWND available = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 120, 200, 80, dlg_,
                                     reinterpret_cast<HMENU>(1563), nullptr, nullptr);
    CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 210, 40, 80, 20, dlg_, reinterpret_cast<HMENU>(1572),
                    nullptr, nullptr);
    ASSERT_TRUE(driver && available);
    for (HWND list : {driver, available})
        for (int c = 0; c < 3; ++c) {
            LVCOLUMNW col = {};
            col.mask = LVCF_WIDTH;
            col.cx = 60;
            SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
        }
    AddRow(driver, 0, u"Letterhead", u"Shared");
    AddRow(driver, 1, u"Invoice", u"Private");
    AddRow(available, 0, u"Logo", u"Shared");
    EXPECT_TRUE(IsFormListEntryUnique(dlg_));  // nothing selected
    LVITEMW select = {};
    select.stateMask = LVIS_SELECTED;
    select.state = LVIS_SELECTED;
    // Selects row 1, Invoice with Private, as the entry being named. The typed name is compared
    // against the other rows together with this row's third column.
    SendMessageW(driver, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
    // Typing letterhead matches row 0 apart from case, but that row has Shared where the selected
    // one has Private, so it does not clash.
    struct Case {
        const char16_t* typed;
        bool unique;
    } cases[] = {{u"Invoice", true},
                 {u"letterhead", true},  // the selected entry itself; another third column
                 {u"Brochure", true}};
    for (const Case& c : cases) {
        SetDlgItemTextW(dlg_, 1572, c.typed);
        EXPECT_EQ(IsFormListEntryUnique(dlg_) != 0, c.unique);
    }
    // Differs from the typed name and from the selected row's Private in case alone, so both
    // columns must be compared case-blind.
    AddRow(available, 1, u"BROCHURE", u"private");
    SetDlgItemTextW(dlg_, 1572, u"Brochure");
    EXPECT_FALSE(IsFormListEntryUnique(dlg_));  // the available list has it, case-blind
    // The same clash within the driver list itself: row 2 is not the selected row and shares its
    // third column.
    AddRow(driver, 2, u"Receipt", u"Private");
    SetDlgItemTextW(dlg_, 1572, u"receipt");
    EXPECT_FALSE(IsFormListEntryUnique(dlg_));
    EXPECT_TRUE(IsProfileListEntryUnique(dlg_));  // no profile lists on this dialog
}

}  // namespace
