// The icons, cursors and the animation clip of the two resource-only libraries, loaded from the driver
// folder: their ids, groups and language, that each shows a real picture, that the cursors point with
// their hot spot and that the clip plays in an animation control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "win/automation.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

constexpr WORD kJapanese = 0x0411;

BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
    reinterpret_cast<std::set<unsigned>*>(out)->insert(
        IS_INTRESOURCE(name) ? static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)) : 0u);
    return TRUE;
}

std::set<unsigned> Names(HMODULE m, LPCWSTR type) {
    std::set<unsigned> ids;
    EnumResourceNamesW(m, type, AddName, reinterpret_cast<LONG_PTR>(&ids));
    return ids;
}

std::vector<uint8_t> Bytes(HMODULE m, LPCWSTR type, unsigned id) {
    HRSRC info = FindResourceW(m, MAKEINTRESOURCEW(id), type);
    if (!info) return {};
    auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(m, info)));
    return p ? std::vector<uint8_t>(p, p + SizeofResource(m, info)) : std::vector<uint8_t>();
}

// The picture ids a group lists (entries of 14 bytes after a 6-byte header, the id last).
std::vector<unsigned> Members(HMODULE m, LPCWSTR groupType, unsigned group) {
    const std::vector<uint8_t> g = Bytes(m, groupType, group);
    std::vector<unsigned> ids;
    if (g.size() < 6) return ids;
    const unsigned count = static_cast<unsigned>(g[4] | g[5] << 8);
    for (unsigned k = 0; k < count && 6 + 14 * (k + 1) <= g.size(); ++k)
        ids.push_back(static_cast<unsigned>(g[6 + 14 * k + 12] | g[6 + 14 * k + 13] << 8));
    return ids;
}

std::set<unsigned> Range(unsigned first, unsigned last) {
    std::set<unsigned> s;
    for (unsigned i = first; i <= last; ++i) s.insert(i);
    return s;
}

class PointerResources : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        templates_ = LoadLibraryW(u"ZELTOR_S.DLL");
        images_ = LoadLibraryW(u"ZELTOR_R.DLL");
        ASSERT_NE(templates_, nullptr);
        ASSERT_NE(images_, nullptr);
    }
    void TearDown() override {
        if (images_) FreeLibrary(images_);
        if (templates_) FreeLibrary(templates_);
    }
    HMODULE templates_ = nullptr, images_ = nullptr;
};

TEST_F(PointerResources, EachLibraryCarriesItsIconsCursorsAndClip) {
    const struct Case {
        const char* name;
        HMODULE module;
        std::set<unsigned> icons, groups;  // groups: exactly these, or empty to check count and range
        size_t groupCount;
        unsigned groupFirst, groupLast;
        std::set<unsigned> named;  // groups the pages and dialogs load by number
        std::set<unsigned> cursors, cursorGroups, clips;
        WORD language;  // every resource of these kinds tagged with it; 0: not fixed
    } cases[] = {
        {"ZELTOR_S",
         templates_,
         Range(1, 7),
         {920, 921, 922, 923, 925, 926, 927},
         7,
         920,
         927,
         {920, 921, 922, 923, 925, 926, 927},
         {},
         {},
         {},
         0},
        {"ZELTOR_R",
         images_,
         Range(1, 52),
         {},
         40,
         135,
         1140,
         {453, 454, 456, 473, 474, 1091, 1092, 1122, 1123, 1139, 1140},
         {53, 54},
         {10032, 10033},
         {11141},
         kJapanese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Names(c.module, RT_ICON), c.icons);
        const std::set<unsigned> groups = Names(c.module, RT_GROUP_ICON);
        if (!c.groups.empty()) {
            EXPECT_EQ(groups, c.groups);
        }
        EXPECT_EQ(groups.size(), c.groupCount);
        ASSERT_FALSE(groups.empty());
        EXPECT_GE(*groups.begin(), c.groupFirst);
        EXPECT_LE(*groups.rbegin(), c.groupLast);
        for (unsigned id : c.named) EXPECT_TRUE(groups.count(id)) << id;
        EXPECT_EQ(Names(c.module, RT_CURSOR), c.cursors);
        EXPECT_EQ(Names(c.module, RT_GROUP_CURSOR), c.cursorGroups);
        EXPECT_EQ(Names(c.module, u"AVI"), c.clips);
        // Every picture belongs to exactly one group of its kind, and each carries the library's language.
        auto tagged = [&](LPCWSTR type, unsigned id) {
            return !c.language || FindResourceExW(c.module, type, MAKEINTRESOURCEW(id), c.language) != nullptr;
        };
        const struct {
            LPCWSTR group, picture;
            const std::set<unsigned>& groupIds;
            const std::set<unsigned>& pictureIds;
        } kinds[] = {{RT_GROUP_ICON, RT_ICON, groups, c.icons},
                     {RT_GROUP_CURSOR, RT_CURSOR, c.cursorGroups, c.cursors}};
        for (const auto& k : kinds) {
            std::map<unsigned, int> uses;
            for (unsigned g : k.groupIds) {
                const std::vector<unsigned> members = Members(c.module, k.group, g);
                EXPECT_FALSE(members.empty()) << "group " << g;
                for (unsigned id : members) ++uses[id];
                EXPECT_TRUE(tagged(k.group, g)) << g;
            }
            for (unsigned id : k.pictureIds) {
                EXPECT_EQ(uses[id], 1) << "picture " << id;
                EXPECT_TRUE(tagged(k.picture, id)) << id;
            }
            EXPECT_EQ(uses.size(), k.pictureIds.size());  // no group names a picture that is not there
        }
        for (unsigned id : c.clips) EXPECT_TRUE(tagged(u"AVI", id)) << id;
    }
}

// Pixels of an icon or cursor drawn at its size over white and over black: a pixel the same in
// both is part of the picture.
struct Drawn {
    int opaque = 0, total = 0;
    std::set<uint32_t> colours;
    std::vector<bool> covered;
};

Drawn DrawOver(HICON icon, int side) {
    Drawn d;
    std::vector<uint32_t> over[2];
    for (int pass = 0; pass < 2; ++pass) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = side;
        bi.bmiHeader.biHeight = -side;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!target) return d;
        auto* px = static_cast<uint32_t*>(bits);
        const size_t n = static_cast<size_t>(side) * static_cast<size_t>(side);
        std::fill(px, px + n, pass ? 0x000000u : 0xFFFFFFu);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, target);
        DrawIconEx(dc, 0, 0, icon, side, side, 0, nullptr, DI_NORMAL);
        over[pass].assign(px, px + n);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(target);
    }
    d.total = side * side;
    d.covered.assign(static_cast<size_t>(d.total), false);
    for (size_t k = 0; k < over[0].size(); ++k)
        if ((over[0][k] & 0xFFFFFF) == (over[1][k] & 0xFFFFFF)) {
            ++d.opaque;
            d.covered[k] = true;
            d.colours.insert(over[0][k] & 0xFFFFFF);
        }
    return d;
}

TEST_F(PointerResources, EveryIconShowsAPicture) {
    for (HMODULE module : {templates_, images_})
        for (unsigned id : Names(module, RT_GROUP_ICON)) {
            SCOPED_TRACE(std::to_string(id));
            // The list size every caller asks for, and the large one from the group's nearest picture.
            for (int side : {16, 32}) {
                HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, side, side, 0));
                ASSERT_NE(icon, nullptr);
                const Drawn d = DrawOver(icon, side);
                EXPECT_GE(d.opaque * 8, d.total) << side;  // at least an eighth of the square is drawn
                EXPECT_LT(d.opaque, d.total) << side;      // and it has a shape: something is clear
                DestroyIcon(icon);
            }
        }
}

TEST_F(PointerResources, CursorsPointWithTheirHotSpot) {
    const struct {
        unsigned id;
        DWORD x, y;
    } cases[] = {{10032, 11, 1}, {10033, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        HCURSOR shared = LoadCursorW(images_, MAKEINTRESOURCEW(c.id));
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(LoadCursorW(images_, MAKEINTRESOURCEW(c.id)), shared);  // one shared handle
        HCURSOR own = static_cast<HCURSOR>(LoadImageW(images_, MAKEINTRESOURCEW(c.id), IMAGE_CURSOR, 32, 32, 0));
        ASSERT_NE(own, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(own, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, c.x);
        EXPECT_EQ(info.yHotspot, c.y);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        // The hot spot lies on the drawn shape, which stands out from what is behind it.
        const Drawn d = DrawOver(own, 32);
        ASSERT_EQ(d.covered.size(), 32u * 32u);
        EXPECT_TRUE(d.covered[c.y * 32 + c.x]);
        EXPECT_GE(d.colours.size(), 2u);
        EXPECT_GE(d.opaque * 10, d.total);
        DestroyCursor(own);
    }
    // An icon group is not a cursor, and a cursor group is not an icon.
    EXPECT_EQ(LoadCursorW(images_, MAKEINTRESOURCEW(135)), nullptr);
    EXPECT_EQ(LoadImageW(images_, MAKEINTRESOURCEW(10032), IMAGE_ICON, 32, 32, 0), nullptr);
}

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(PointerResources, TheClipPlaysInAnAnimationControl) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Plain;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = u"ClipParent";
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassW(&wc);
    HWND parent = CreateWindowExW(0, u"ClipParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND clip = CreateWindowExW(0, ANIMATE_CLASSW, u"", WS_CHILD | WS_VISIBLE | ACS_TRANSPARENT, 10, 10, 100, 100,
                                parent, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(SendMessageW(clip, ACM_OPENW, reinterpret_cast<WPARAM>(images_),
                             reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(11141))));
    RECT r{};
    GetClientRect(clip, &r);
    EXPECT_EQ(r.right, 48);  // sized to its frames
    EXPECT_EQ(r.bottom, 48);
    auto shot = [&] {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(automation::Capture(clip, px, w, h));
        return px;
    };
    const std::vector<uint32_t> first = shot();
    // The clip's transparent colour shows the dialog's face, and the printer is drawn over it.
    const uint32_t face = GetSysColor(COLOR_BTNFACE);
    const uint32_t faceRgb = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
    EXPECT_EQ(first.front() & 0xFFFFFF, faceRgb);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [&](uint32_t p) { return (p & 0xFFFFFF) != faceRgb; }),
              static_cast<long>(first.size() / 3));
    ASSERT_TRUE(SendMessageW(clip, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)));
    std::set<std::vector<uint32_t>> seen{first};
    std::vector<uint32_t> last;
    for (int step = 0; step < 8; ++step) {
        automation::AdvanceClock(150);
        last = shot();
        seen.insert(last);
    }
    EXPECT_GE(seen.size(), 4u);  // it moves through frames of its own
    EXPECT_EQ(last, first);      // and starts over after its last
    ASSERT_TRUE(SendMessageW(clip, ACM_STOP, 0, 0));
    EXPECT_FALSE(SendMessageW(clip, ACM_ISPLAYING, 0, 0));
    DestroyWindow(parent);
}

}  // namespace
