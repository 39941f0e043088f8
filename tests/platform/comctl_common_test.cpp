// The common part: InitCommonControlsEx's record check and every class there to create.
#include <gtest/gtest.h>

#include <string>

#include "win/commctrl.h"

namespace {

// Checks that InitCommonControlsEx accepts a well-sized record and refuses a wrong size or a null
// pointer, then creates a child of each listed class under a popup parent and reads its class name
// back.
TEST(CommonControls, TheRecordIsCheckedAndEveryClassIsThere) {
    const INITCOMMONCONTROLSEX good{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&good));
    // The record holds two DWORDs, 8 bytes, so a size of 4 is wrong, while the class flag is a
    // valid one and cannot be the ground for the refusal.
    const INITCOMMONCONTROLSEX bad{4, ICC_LISTVIEW_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    HWND parent = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    for (const char16_t* cls :
         {TOOLTIPS_CLASSW, UPDOWN_CLASSW, TRACKBAR_CLASSW, PROGRESS_CLASSW, WC_LISTVIEWW, WC_HEADERW, ANIMATE_CLASSW}) {
        SCOPED_TRACE(std::string(cls, cls + std::char_traits<char16_t>::length(cls)));
        HWND h = CreateWindowExW(0, cls, u"", WS_CHILD, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        WCHAR name[64] = {};
        GetClassNameW(h, name, 64);
        EXPECT_EQ(std::u16string(name), std::u16string(cls));
        DestroyWindow(h);
    }
    DestroyWindow(parent);
}

}  // namespace
