// The two resource-only libraries and the font library, loaded by name from the driver folder: their
// entry, their version resource, and the templates, pictures and strings they carry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource_parse.h"
#include "win/modules.h"
#include "win/resources.h"

namespace {

std::vector<uint8_t> Bytes(HMODULE m, LPCWSTR type, LPCWSTR name) {
    HRSRC info = FindResourceW(m, name, type);
    if (!info) return {};
    auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(m, info)));
    return p ? std::vector<uint8_t>(p, p + SizeofResource(m, info)) : std::vector<uint8_t>();
}

// The text of a version value found by its path of keys.
std::u16string VersionText(const rt::VersionNode& root, std::initializer_list<const char16_t*> path) {
    const rt::VersionNode* n = &root;
    for (const char16_t* key : path) {
        const rt::VersionNode* next = nullptr;
        for (const rt::VersionNode& c : n->children)
            if (c.key == key) next = &c;
        if (!next) return u"(missing)";
        n = next;
    }
    if (n->type != 1 || n->value.size() < 2) return u"(not text)";
    return std::u16string(reinterpret_cast<const char16_t*>(n->value.data()), n->value.size() / 2 - 1);
}

TEST(ResourceLibraries, LoadByNameWithEntryAndVersion) {
    struct Case {
        const char16_t* file;
        const char* entry;
        const char16_t* original;
    } cases[] = {{u"ZELTOR_S.DLL", "DllInitialize", u"ZELTOR_S.DLL"},
                 {u"zeltor_r.dll", "DllInitialize", u"ZELTOR_R.DLL"},  // names match without regard to case
                 {u"ZELTOR_F", "InitXLFontData", u"ZELTOR_F.DLL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry));
        HMODULE m = LoadLibraryW(c.file);
        ASSERT_NE(m, nullptr) << GetLastError();
        EXPECT_NE(GetProcAddress(m, c.entry), nullptr);
        std::vector<uint8_t> v = Bytes(m, RT_VERSION, MAKEINTRESOURCEW(1));
        rt::VersionNode root;
        ASSERT_TRUE(rt::ParseVersion(v, 0, v.size(), root));
        EXPECT_EQ(VersionText(root, {u"StringFileInfo", u"041104b0", u"OriginalFilename"}), c.original);
        EXPECT_TRUE(FreeLibrary(m));
    }
}

TEST(ResourceLibraries, DllInitializeAcceptsEveryReason) {
    HMODULE m = LoadLibraryW(u"ZELTOR_S.DLL");
    ASSERT_NE(m, nullptr);
    auto init = reinterpret_cast<BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID)>(GetProcAddress(m, "DllInitialize"));
    ASSERT_NE(init, nullptr);
    for (DWORD reason : {DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
        EXPECT_TRUE(init(m, reason, nullptr));
    FreeLibrary(m);
}

TEST(ResourceLibraries, TemplatesPicturesAndStringsAreCarried) {
    HMODULE s = LoadLibraryW(u"ZELTOR_S.DLL");
    HMODULE r = LoadLibraryW(u"ZELTOR_R.DLL");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(r, nullptr);
    // The "My Tab" page template, in English.
    HRSRC page = FindResourceExW(s, RT_DIALOG, MAKEINTRESOURCEW(800), 0x0409);
    ASSERT_NE(page, nullptr);
    rt::Template t;
    auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(s, page)));
    ASSERT_TRUE(rt::ParseTemplate(p, SizeofResource(s, page), t));
    EXPECT_EQ(t.title, u"My Tab");
    EXPECT_EQ(t.style & 0x40000000u, 0x40000000u);  // a child page
    EXPECT_FALSE(t.items.empty());
    // A picture as a packed DIB, and a string, both Japanese-language resources.
    HRSRC pic = FindResourceExW(r, RT_BITMAP, MAKEINTRESOURCEW(178), 0x0411);
    ASSERT_NE(pic, nullptr);
    auto* dib = static_cast<const uint8_t*>(LockResource(LoadResource(r, pic)));
    uint32_t header;
    std::memcpy(&header, dib, 4);
    EXPECT_EQ(header, 40u);
    WCHAR text[32];
    EXPECT_GT(LoadStringW(r, 1, text, 32), 0);
    FreeLibrary(r);
    FreeLibrary(s);
}

}  // namespace
