// Headless windows: creation with ids and texts, dialog longs, styles, children found by id, texts
// cut to buffers, destruction of a tree and stale handles, message boxes and the shell's requests.
#include <gtest/gtest.h>

#include <string>

#include "win/shell.h"
#include "win/user.h"

namespace {

// Checks the window calls by their return values, last errors and texts rather than by messages.
// Child makes small controls with a given id, and Text reads a caption back. The first test
// follows one dialog from creation to destruction, so its later steps rely on the controls made at
// its start. The last two tests make a request that shows nothing on a screen and then ask the
// platform what was noted, which is the most recent request.
HWND Child(HWND parent, int id, const char16_t* text, DWORD style = WS_CHILD) {
    return CreateWindowExW(0, u"Static", text, style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
}

// The buffer holds 64 characters and starts zeroed, so a failed read gives an empty string; cch
// must not exceed 64.
std::u16string Text(HWND w, int cch = 64) {
    WCHAR text[64] = {};
    GetWindowTextW(w, text, cch);
    return text;
}

TEST(Windows, DialogWithControlsById) {
    HWND dlg = CreateWindowExW(0, WC_DIALOG, u"Caption", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dlg, nullptr);
    HWND a = Child(dlg, 1001, u"First");
    HWND b = Child(dlg, 1002, u"Second", WS_CHILD | WS_TABSTOP);
    // Shares the id of the first control: GetDlgItem must keep returning the earlier one.
    Child(dlg, 1001, u"Same id, later");
    EXPECT_EQ(GetDlgItem(dlg, 1001), a);
    EXPECT_EQ(GetDlgItem(dlg, 1002), b);
    EXPECT_EQ(GetDlgItem(dlg, 9), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    EXPECT_EQ(GetDlgCtrlID(b), 1002);
    EXPECT_EQ(GetParent(b), dlg);

    EXPECT_TRUE(SetDlgItemTextW(dlg, 1002, u"Changed"));
    WCHAR buffer[4];
    // A buffer of 4 holds 3 characters and the terminator, so "Changed" is cut to "Cha" and 3 is
    // returned; the full length stays 7.
    EXPECT_EQ(GetDlgItemTextW(dlg, 1002, buffer, 4), 3u);
    EXPECT_EQ(std::u16string(buffer), u"Cha");
    EXPECT_EQ(GetWindowTextLengthW(b), 7);
    EXPECT_TRUE(SetWindowTextW(dlg, u"New caption"));
    EXPECT_EQ(Text(dlg), u"New caption");
    EXPECT_FALSE(SetDlgItemTextW(dlg, 77, u"x"));

    // Dialog longs live in the dialog's extra bytes; a plain window has none.
    EXPECT_EQ(SetWindowLongPtrW(dlg, DWLP_USER, 0x1234), 0);
    // The previous value was 0, which looks the same as a failure, so the last error is what tells
    // the two apart.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 0x1234);
    EXPECT_EQ(SetWindowLongPtrW(dlg, DWLP_USER, 0x5678), 0x1234);
    EXPECT_EQ(GetWindowLongPtrW(a, DWLP_USER), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    // The offset DLGWINDOWEXTRA is the first one past the dialog's extra bytes, so it is refused.
    EXPECT_EQ(GetWindowLongPtrW(dlg, DLGWINDOWEXTRA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

    const LONG_PTR style = GetWindowLongPtrW(b, GWL_STYLE);
    EXPECT_TRUE(style & WS_TABSTOP);
    // Clears one bit and writes the others back; the checks below make sure WS_CHILD survived.
    SetWindowLongPtrW(b, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    EXPECT_FALSE(GetWindowLongPtrW(b, GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongPtrW(b, GWL_STYLE) & WS_CHILD);
    SetWindowLongPtrW(a, GWLP_USERDATA, 99);
    EXPECT_EQ(GetWindowLongPtrW(a, GWLP_USERDATA), 99);

    // Destroying the dialog destroys its controls; their handles fail from then on.
    EXPECT_TRUE(DestroyWindow(dlg));
    EXPECT_FALSE(IsWindow(dlg));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(SetWindowTextW(a, u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // The buffer starts with a letter, so the check below proves that a failed read still empties
    // it.
    WCHAR stale[8] = {u'x'};
    EXPECT_EQ(GetWindowTextW(a, stale, 8), 0);
    EXPECT_EQ(stale[0], 0);
    EXPECT_FALSE(DestroyWindow(dlg));
}

TEST(Windows, CreationRules) {
    EXPECT_EQ(Child(nullptr, 1, u"orphan"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    // Makes a handle that was once real, to tell a dead parent from a missing one: the two give
    // different errors.
    HWND stale = CreateWindowExW(0, u"Plain", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(stale);
    EXPECT_EQ(Child(stale, 1, u"x"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // A new window never gets a destroyed window's handle.
    HWND next = CreateWindowExW(0, u"Plain", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(next, stale);
    // A destroyed child leaves its parent's list.
    HWND child = Child(next, 5, u"c");
    DestroyWindow(child);
    EXPECT_EQ(GetDlgItem(next, 5), nullptr);
    DestroyWindow(next);
}

TEST(Windows, MessageBoxesAnswerAsIfClosed) {
    PlatResetMessageBoxes();
    // After the reset there is nothing to report, so the query fails and accepts null buffers.
    EXPECT_FALSE(PlatLastMessageBox(nullptr, 0, nullptr, 0, nullptr));
    const struct {
        UINT type;
        int answer;
    } cases[] = {{MB_OK | MB_ICONWARNING, IDOK}, {MB_OKCANCEL, IDCANCEL},        {MB_YESNO, IDNO},
                 {MB_YESNOCANCEL, IDCANCEL},     {MB_ABORTRETRYIGNORE, IDABORT}, {MB_RETRYCANCEL, IDCANCEL}};
    // The answer is the one closing the box would give: Cancel where there is such a button,
    // otherwise OK, No or Abort as listed.
    for (const auto& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"Text", u"Caption", c.type), c.answer);
    WCHAR text[3], caption[16];
    UINT type = 0;
    // Room for 3 characters leaves "Te" and the terminator. The type shows that the last box of
    // the loop is the one remembered.
    ASSERT_TRUE(PlatLastMessageBox(text, 3, caption, 16, &type));
    EXPECT_EQ(std::u16string(text), u"Te");
    EXPECT_EQ(std::u16string(caption), u"Caption");
    EXPECT_EQ(type, static_cast<UINT>(MB_RETRYCANCEL));
}

TEST(Shell, RequestsAreNoted) {
    // ShellExecuteW reports success as a value above 32; smaller values are error codes, as for
    // the null file below.
    EXPECT_GT(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, u"open", u"C:\\help.htm", nullptr, u"C:\\", SW_SHOW)),
              32u);
    WCHAR op[8], file[32], dir[8];
    INT show = 0;
    ASSERT_TRUE(PlatLastShellExecute(op, 8, file, 32, dir, 8, &show));
    EXPECT_EQ(std::u16string(file), u"C:\\help.htm");
    EXPECT_EQ(std::u16string(dir), u"C:\\");
    EXPECT_EQ(show, SW_SHOW);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, SW_SHOW)),
              static_cast<ULONG_PTR>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
