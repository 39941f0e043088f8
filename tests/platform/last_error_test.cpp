#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "win/errors.h"
#include "win/memory.h"

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_INVALID_DATA);
    DWORD other = 1;
    std::thread([&] {
        other = GetLastError();
        SetLastError(ERROR_NO_TOKEN);
    }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// The system's texts of the numbers the platform sets, into a caller's buffer or a LocalAlloc block.
TEST(LastError, NumbersHaveTheSystemsTexts) {
    const DWORD fromSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const struct {
        DWORD code;
        const char16_t* text;
    } cases[] = {{ERROR_SUCCESS, u"The operation completed successfully.\r\n"},
                 {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
                 {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
                 {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
                 {ERROR_MOD_NOT_FOUND, u"The specified module could not be found.\r\n"},
                 {ERROR_INVALID_PRINTER_NAME, u"The printer name is invalid.\r\n"},
                 {ERROR_CANCELLED, u"The operation was canceled by the user.\r\n"}};
    for (const auto& c : cases) {
        WCHAR text[128] = {};
        const std::u16string want(c.text);
        EXPECT_EQ(FormatMessageW(fromSystem, nullptr, c.code, 0, text, 128, nullptr), want.size()) << c.code;
        EXPECT_EQ(std::u16string(text), want) << c.code;
    }
    // Without the line end where a width is given; in a block the caller frees.
    WCHAR* block = nullptr;
    const DWORD n = FormatMessageW(fromSystem | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr,
                                   ERROR_ACCESS_DENIED, 0, reinterpret_cast<LPWSTR>(&block), 0, nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::u16string(block, n), u"Access is denied.");
    EXPECT_EQ(block[n], 0);
    LocalFree(block);
    // A number without a text, a buffer too small, and a source that is not the system's.
    WCHAR small[8] = {};
    EXPECT_EQ(FormatMessageW(fromSystem, nullptr, 99999, 0, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    EXPECT_EQ(FormatMessageW(fromSystem, nullptr, ERROR_ACCESS_DENIED, 0, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_STRING, u"text", 0, 0, small, 8, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
