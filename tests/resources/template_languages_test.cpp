// The languages of the dialog templates in ZELTOR_S: all Japanese-tagged except the five of My Tab,
// and every one of them found by a caller that asks with the neutral language, whatever the user's
// language is.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "win/kernel.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

constexpr WORD kJapanese = 0x0411;
constexpr WORD kEnglish = 0x0409;
const std::set<uintptr_t> kEnglishTemplates = {800, 802, 820, 840, 861};

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR list) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<uintptr_t>*>(list)->push_back(reinterpret_cast<uintptr_t>(name));
    return TRUE;
}

INT_PTR CALLBACK QuietProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class TemplateLanguages : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(u"ZELTOR_S.DLL");
        ASSERT_NE(module_, nullptr) << GetLastError();
        ASSERT_TRUE(EnumResourceNamesW(module_, RT_DIALOG, CollectName, reinterpret_cast<LONG_PTR>(&ids_)));
        ASSERT_FALSE(ids_.empty());
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
        PlatSetLocale(kEnglish);
    }
    HMODULE module_ = nullptr;
    std::vector<uintptr_t> ids_;
};

TEST_F(TemplateLanguages, EachTemplateHasExactlyItsOneLanguage) {
    for (uintptr_t id : ids_) {
        SCOPED_TRACE(id);
        const bool english = kEnglishTemplates.count(id) != 0;
        HRSRC ja = FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(id), kJapanese);
        HRSRC en = FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(id), kEnglish);
        EXPECT_EQ(ja != nullptr, !english);
        EXPECT_EQ(en != nullptr, english);
        // Nothing is left untagged, where a neutral copy would shadow the tagged one.
        EXPECT_EQ(FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(id), 0x0000), english ? en : ja);
    }
    for (uintptr_t id : kEnglishTemplates) EXPECT_NE(std::find(ids_.begin(), ids_.end(), id), ids_.end()) << id;
}

TEST_F(TemplateLanguages, NeutralLookupFindsEveryTemplateInAnyUserLanguage) {
    for (LCID locale : {0x0409u, 0x0411u, 0x0407u, 0x0809u}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(PlatSetLocale(locale));
        for (uintptr_t id : ids_) {
            SCOPED_TRACE(id);
            const WORD language = kEnglishTemplates.count(id) ? kEnglish : kJapanese;
            HRSRC found = FindResourceW(module_, MAKEINTRESOURCEW(id), RT_DIALOG);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found, FindResourceExW(module_, RT_DIALOG, MAKEINTRESOURCEW(id), language));
        }
    }
}

TEST_F(TemplateLanguages, JapaneseTaggedTemplatesOpenUnderAnEnglishUser) {
    ASSERT_TRUE(PlatSetLocale(kEnglish));
    struct Case {
        int dialog;
        int control;
        const char16_t* text;
    } cases[] = {
        {186, 2265, u"Close"},            // the version popup
        {159, 1879, u"E-mail Address:"},  // a popup of the Initialize page
        {211, IDCANCEL, u"Cancel"},       // the wait dialog
        {861, 0, nullptr},                // My Tab Setting, one of the English ones beside them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        HWND dialog = CreateDialogParamW(module_, MAKEINTRESOURCEW(c.dialog), nullptr, QuietProc, 0);
        ASSERT_NE(dialog, nullptr) << GetLastError();
        if (c.text) {
            WCHAR text[64] = {};
            GetDlgItemTextW(dialog, c.control, text, 64);
            EXPECT_EQ(std::u16string(text), c.text);
        }
        DestroyWindow(dialog);
    }
}

}  // namespace
