// The bitmaps of the picture library ZELTOR_R as the user interface finds them: which ids it carries
// and in what runs, their language, and that each one loads and shows something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

class PictureLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = LoadLibraryW(u"ZELTOR_R.DLL");
        ASSERT_NE(lib_, nullptr) << GetLastError();
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
    }

    std::vector<unsigned> BitmapIds() const {
        std::vector<unsigned> ids;
        EnumResourceNamesW(
            lib_, RT_BITMAP,
            [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
                if (IS_INTRESOURCE(name))
                    reinterpret_cast<std::vector<unsigned>*>(param)->push_back(
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&ids));
        return ids;
    }

    // The stored header of a bitmap (read by value from the packed DIB).
    bool Header(unsigned id, BITMAPINFOHEADER& h) const {
        HRSRC info = FindResourceW(lib_, MAKEINTRESOURCEW(id), RT_BITMAP);
        if (!info || SizeofResource(lib_, info) < sizeof(BITMAPINFOHEADER)) return false;
        std::memcpy(&h, LockResource(LoadResource(lib_, info)), sizeof h);
        return true;
    }

    // The bitmap as LoadBitmapW gives it to a page, read back as 32-bit pixels, top row first.
    bool Pixels(unsigned id, LONG& w, LONG& h, std::vector<uint32_t>& px) const {
        HBITMAP bm = LoadBitmapW(lib_, MAKEINTRESOURCEW(id));
        if (!bm) return false;
        BITMAP b{};
        GetObjectW(bm, sizeof b, &b);
        w = b.bmWidth, h = b.bmHeight;
        BITMAPINFO bmi{};
        bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bmi.bmiHeader.biWidth = w;
        bmi.bmiHeader.biHeight = -h;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        px.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        const int lines = GetDIBits(nullptr, bm, 0, static_cast<UINT>(h), px.data(), &bmi, DIB_RGB_COLORS);
        DeleteObject(bm);
        return w > 0 && h > 0 && lines == h;
    }

    HMODULE lib_ = nullptr;
};

TEST_F(PictureLibrary, IdsComeInTheirRunsAndLeaveTheOtherResourcesTheirIds) {
    const std::vector<unsigned> ids = BitmapIds();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.size(), 1262u);
    EXPECT_EQ(ids.front(), 178u);
    EXPECT_EQ(ids.back(), 11318u);
    std::vector<std::pair<unsigned, unsigned>> runs;
    for (unsigned id : ids)
        if (!runs.empty() && runs.back().second + 1 == id)
            runs.back().second = id;
        else
            runs.push_back({id, id});
    std::string listed;
    for (const auto& [a, b] : runs) {
        listed += std::to_string(a);
        if (a != b) listed.append(1, '-').append(std::to_string(b));
        listed.append(1, ' ');
    }
    EXPECT_EQ(runs.size(), 36u) << listed;
    // The picture ids the pages ask for by number, from the first and last runs and between.
    const std::set<unsigned> have(ids.begin(), ids.end());
    for (unsigned id : {178u,  188u,  189u,  198u,   199u,   204u,   371u,   402u,   410u,   411u,
                        1063u, 1084u, 1085u, 10008u, 10034u, 10035u, 10061u, 11140u, 11142u, 11318u})
        EXPECT_TRUE(have.count(id)) << id;
    // Icon groups, cursor groups and the animation keep their ids: no bitmap stands on them.
    for (unsigned id :
         {135u, 177u, 453u, 454u, 456u, 473u, 474u, 1091u, 1092u, 1122u, 1123u, 1139u, 1140u, 10032u, 10033u, 11141u})
        EXPECT_FALSE(have.count(id)) << id;
}

TEST_F(PictureLibrary, EveryBitmapIsJapaneseTaggedAndFoundWhateverTheUsersLanguage) {
    const std::vector<unsigned> ids = BitmapIds();
    ASSERT_FALSE(ids.empty());
    for (unsigned id : ids) {
        EXPECT_NE(FindResourceExW(lib_, RT_BITMAP, MAKEINTRESOURCEW(id), 0x0411), nullptr) << id;
        EXPECT_EQ(FindResourceExW(lib_, RT_BITMAP, MAKEINTRESOURCEW(id), 0x0409), nullptr) << id;
    }
    const LCID before = GetUserDefaultLCID();
    for (LCID user : {LCID(0x0409), LCID(0x0407), LCID(0x0411)}) {
        SCOPED_TRACE(user);
        ASSERT_TRUE(PlatSetLocale(user));
        for (unsigned id : {178u, 189u, 11318u}) {
            HBITMAP bm = LoadBitmapW(lib_, MAKEINTRESOURCEW(id));
            EXPECT_NE(bm, nullptr) << id;
            if (bm) DeleteObject(bm);
        }
    }
    PlatSetLocale(before);
}

// A bitmap that is white throughout is blank: as a mask it covers nothing, and a plain picture (drawn
// with SRCAND) leaves the page as it is. An image that is black throughout still shows its mask's
// shape.
TEST_F(PictureLibrary, EveryBitmapLoadsAndShowsSomething) {
    const std::vector<unsigned> ids = BitmapIds();
    ASSERT_FALSE(ids.empty());
    for (unsigned id : ids) {
        LONG w = 0, h = 0;
        std::vector<uint32_t> px;
        ASSERT_TRUE(Pixels(id, w, h, px)) << id;
        EXPECT_FALSE(std::all_of(px.begin(), px.end(), [](uint32_t p) { return (p & 0xFFFFFFu) == 0xFFFFFFu; }))
            << id << " is white throughout";
    }
}

// The sizes and kinds of bitmap that the pages draw by number.
TEST_F(PictureLibrary, PicturesThePagesNameHaveTheirSizeAndKind) {
    struct Case {
        unsigned id;
        LONG w, h;
        bool colourTable;  // a device-independent bitmap with a colour table of its own
    } cases[] = {
        {188, 16, 16, false},   {189, 16, 16, false},  {410, 32, 32, false},    {10034, 15, 45, false},
        {10035, 15, 45, false}, {307, 11, 13, false},  {323, 19, 13, false},    {11173, 197, 197, false},
        {11177, 7, 13, false},  {11179, 13, 7, false}, {1012, 214, 186, false}, {1016, 183, 166, false},
        {1118, 33, 46, false},  {485, 48, 48, true},   {371, 120, 90, true},    {1084, 120, 90, true},
    };
    for (const Case& c : cases) {
        BITMAPINFOHEADER h{};
        ASSERT_TRUE(Header(c.id, h)) << c.id;
        EXPECT_EQ(h.biWidth, c.w) << c.id;
        EXPECT_EQ(h.biHeight < 0 ? -h.biHeight : h.biHeight, c.h) << c.id;
        if (c.colourTable) {
            EXPECT_LE(h.biBitCount, 8) << c.id;
        }
    }
    // Every quality picture, and its mask, carries its colour table: the page builds its palette from it.
    for (unsigned id : BitmapIds()) {
        if ((id < 371 || id > 402) && id != 1084 && id != 1085) continue;
        BITMAPINFOHEADER h{};
        ASSERT_TRUE(Header(id, h)) << id;
        EXPECT_LE(h.biBitCount, 8) << id;
        EXPECT_EQ(h.biWidth, 120) << id;
    }
}

}  // namespace
