// Everything the two resource-only libraries carry, read back from the built libraries through the
// platform's enumeration: per library each resource type, id and language against the list of what
// they must carry, the counts of bitmaps, icons and strings, and the content checks that catch an
// empty resource (a template of only OK and Cancel, a bitmap of one colour).
//
// kNotYetCarried names the expectations that other work in progress still has to meet. Each of them
// must still be unmet: when one is met, take it out of the list, so that it is checked from then on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resource_parse.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

constexpr WORD kJapanese = 0x0411, kEnglish = 0x0409;

// Expectations still to be met by work not in this tree yet (their keys as in Expectations()).
const std::set<std::string> kNotYetCarried = {};

// The templates of ZELTOR_S: 100 to 232 without the gaps, the five English ones, the single ids.
std::vector<unsigned> TemplateIds() {
    std::vector<unsigned> ids;
    const std::set<unsigned> gaps = {103, 114, 118, 120, 133, 150, 222};
    for (unsigned id = 100; id <= 232; ++id)
        if (!gaps.count(id)) ids.push_back(id);
    for (unsigned id : {800u, 802u, 820u, 840u, 861u}) ids.push_back(id);
    for (unsigned id : {2055, 2083, 2090, 2103, 2124, 2126, 2145, 2171, 2178, 2288, 2297, 2308, 2309, 2322, 2505, 2506,
                        2507, 2508, 2524, 2529, 2530, 2531, 2551, 2575, 2589, 2590, 3002, 3108, 3141, 3151, 3154, 3155,
                        3229, 3270, 3301, 3302, 3303, 3304, 3312, 3356, 3362, 3366, 3376, 3377, 3467, 3490})
        ids.push_back(id);
    return ids;
}
const std::set<unsigned> kEnglishTemplates = {800, 802, 820, 840, 861};

std::u16string TypeKey(LPCWSTR type) {
    if (!IS_INTRESOURCE(type)) return type;
    const std::string n = "#" + std::to_string(reinterpret_cast<uintptr_t>(type));
    return std::u16string(n.begin(), n.end());
}
const std::u16string kDialog = u"#5", kBitmap = u"#2", kIcon = u"#3", kIconGroup = u"#14", kCursor = u"#1",
                     kCursorGroup = u"#12", kString = u"#6", kMenu = u"#4", kVersion = u"#16", kAvi = u"AVI";

// One library as the enumeration gives it: type -> ordinal id -> languages (named resources as id 0).
struct Library {
    const char* name = "";
    HMODULE module = nullptr;
    std::map<std::u16string, std::map<unsigned, std::vector<WORD>>> types;
    std::set<std::u16string> namedTypes;  // types with a resource that has a name, not an id

    std::vector<unsigned> Ids(const std::u16string& type) const {
        std::vector<unsigned> ids;
        auto t = types.find(type);
        if (t != types.end())
            for (const auto& [id, languages] : t->second) ids.push_back(id);
        return ids;
    }
    const std::vector<WORD>* Languages(const std::u16string& type, unsigned id) const {
        auto t = types.find(type);
        if (t == types.end()) return nullptr;
        auto n = t->second.find(id);
        return n == t->second.end() ? nullptr : &n->second;
    }
    std::vector<uint8_t> Bytes(LPCWSTR type, unsigned id) const {
        HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), type);
        if (!info) return {};
        auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(module, info)));
        return p ? std::vector<uint8_t>(p, p + SizeofResource(module, info)) : std::vector<uint8_t>();
    }
};

struct Walk {
    Library* library;
    std::u16string type;
    unsigned id;
};

BOOL CALLBACK OnLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR lp) {
    auto* w = reinterpret_cast<Walk*>(lp);
    w->library->types[w->type][w->id].push_back(language);
    return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR lp) {
    auto* w = reinterpret_cast<Walk*>(lp);
    if (!IS_INTRESOURCE(name)) w->library->namedTypes.insert(w->type);
    w->id = IS_INTRESOURCE(name) ? static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)) : 0;
    return EnumResourceLanguagesW(module, type, name, OnLanguage, lp);
}

BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR lp) {
    auto* w = reinterpret_cast<Walk*>(lp);
    w->type = TypeKey(type);
    return EnumResourceNamesW(module, type, OnName, lp);
}

// "100-102 104" for a sorted list of ids.
std::string Runs(const std::vector<unsigned>& ids) {
    std::string out;
    for (size_t i = 0; i < ids.size();) {
        size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1) ++j;
        if (!out.empty()) out.push_back(' ');
        out.append(std::to_string(ids[i]));
        if (j > i) out.append("-").append(std::to_string(ids[j]));
        i = j + 1;
    }
    return out.empty() ? "none" : out;
}

size_t RunCount(const std::vector<unsigned>& ids) {
    size_t runs = 0;
    for (size_t i = 0; i < ids.size(); ++i) runs += i == 0 || ids[i] != ids[i - 1] + 1;
    return runs;
}

// "" when the ids are exactly the wanted ones, else what is missing and what is extra.
std::string Differs(const std::vector<unsigned>& have, const std::vector<unsigned>& want) {
    std::vector<unsigned> missing, extra;
    std::set_difference(want.begin(), want.end(), have.begin(), have.end(), std::back_inserter(missing));
    std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra));
    if (missing.empty() && extra.empty()) return "";
    return "missing " + Runs(missing) + ", extra " + Runs(extra);
}

std::vector<unsigned> Range(unsigned first, unsigned last) {
    std::vector<unsigned> ids;
    for (unsigned id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

// The icon (or cursor) ids that the groups of the type name, "" when each one exists.
std::string GroupsNameTheirImages(const Library& l, LPCWSTR groupType, const std::u16string& imageType) {
    std::string wrong;
    for (unsigned group : l.Ids(TypeKey(groupType))) {
        const std::vector<uint8_t> g = l.Bytes(groupType, group);
        rt::Reader r{g.data(), g.size()};
        r.U16();
        r.U16();
        const uint16_t count = r.U16();
        for (uint16_t k = 0; k < count && r.ok; ++k) {
            // Size and colours, planes and bits (or the cursor's hot spot), the bytes.
            for (int skip = 0; skip < 3; ++skip) r.U32();
            const unsigned image = r.U16();
            if (!l.Languages(imageType, image))
                wrong += " group " + std::to_string(group) + " names " + std::to_string(image);
        }
        if (!r.ok || count == 0) wrong += " group " + std::to_string(group) + " is unreadable or empty";
    }
    return wrong;
}

// The templates whose items are only OK, Cancel and Help (or none), or that cannot be read.
std::string TemplatesWithoutContent(const Library& l) {
    std::string wrong;
    for (unsigned id : l.Ids(kDialog)) {
        const std::vector<uint8_t> bytes = l.Bytes(RT_DIALOG, id);
        rt::Template t;
        if (!rt::ParseTemplate(bytes.data(), bytes.size(), t)) {
            wrong += " " + std::to_string(id) + " (unreadable)";
            continue;
        }
        const bool content = std::any_of(t.items.begin(), t.items.end(), [](const rt::Item& it) {
            return it.id != IDOK && it.id != IDCANCEL && it.id != IDHELP;
        });
        if (!content) wrong += " " + std::to_string(id);
    }
    return wrong;
}

// A bitmap decoded by the platform as a screen would get it: its size and the colours it shows
// (at most two counted); false when it does not load.
struct Decoded {
    LONG width = 0, height = 0;
    size_t colours = 0;
    uint32_t first = 0;
};
bool Decode(HMODULE module, unsigned id, HDC dc, Decoded& d) {
    HBITMAP b = LoadBitmapW(module, MAKEINTRESOURCEW(id));
    BITMAP bm{};
    if (!b || !GetObjectW(b, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        if (b) DeleteObject(b);
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
    const int lines = GetDIBits(dc, b, 0, static_cast<UINT>(bm.bmHeight), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(b);
    if (lines != bm.bmHeight) return false;
    d.width = bm.bmWidth;
    d.height = bm.bmHeight;
    d.first = pixels[0] & 0xFFFFFFu;
    d.colours =
        std::any_of(pixels.begin(), pixels.end(), [&d](uint32_t p) { return (p & 0xFFFFFFu) != d.first; }) ? 2 : 1;
    return true;
}

// The bitmaps that do not load or show nothing. A bitmap of one colour shows something when the
// colour is neither black nor white (a band or a line of that colour), or when it is the image of an
// image and mask pair: the mask beside it (the next or the previous id, the same size) gives the shape.
std::string BlankBitmaps(const Library& l) {
    std::string wrong;
    HDC dc = CreateCompatibleDC(nullptr);
    std::map<unsigned, Decoded> decoded;
    for (unsigned id : l.Ids(kBitmap)) {
        Decoded d;
        if (!Decode(l.module, id, dc, d))
            wrong += " " + std::to_string(id) + " (does not load)";
        else
            decoded[id] = d;
    }
    DeleteDC(dc);
    auto masked = [&decoded](unsigned id, const Decoded& d) {
        for (unsigned other : {id - 1, id + 1}) {
            auto m = decoded.find(other);
            if (m != decoded.end() && m->second.colours > 1 && m->second.width == d.width &&
                m->second.height == d.height)
                return true;
        }
        return false;
    };
    for (const auto& [id, d] : decoded)
        if (d.colours == 1 && (d.first == 0 || d.first == 0xFFFFFFu) && !masked(id, d))
            wrong += " " + std::to_string(id);
    return wrong;
}

// The string blocks' ids and the number of their strings (a string is a non-empty slot).
struct Strings {
    std::vector<unsigned> blocks;
    size_t count = 0;
    std::string unreadable;
};
Strings CountStrings(const Library& l) {
    Strings s;
    s.blocks = l.Ids(kString);
    for (unsigned block : s.blocks) {
        const std::vector<uint8_t> b = l.Bytes(RT_STRING, block);
        rt::Reader r{b.data(), b.size()};
        for (int k = 0; k < 16 && r.ok; ++k) {
            const uint16_t n = r.U16();
            s.count += n != 0;
            r.at += 2u * n;
        }
        if (!r.ok || r.at != b.size()) s.unreadable += " " + std::to_string(block);
    }
    return s;
}

std::string LoadedString(HMODULE m, UINT id) {
    WCHAR text[64];
    const int n = LoadStringW(m, id, text, 64);
    return std::string(text, text + (n > 0 ? n : 0));
}

class LibraryInventory : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (Library* l : {&s_, &r_}) {
            l->name = l == &s_ ? "ZELTOR_S.DLL" : "ZELTOR_R.DLL";
            const std::string n = l->name;
            l->module = LoadLibraryW(std::u16string(n.begin(), n.end()).c_str());
            if (!l->module) continue;
            Walk w{l, u"", 0};
            EnumResourceTypesW(l->module, OnType, reinterpret_cast<LONG_PTR>(&w));
        }
    }
    static void TearDownTestSuite() {
        for (Library* l : {&s_, &r_})
            if (l->module) FreeLibrary(l->module);
    }
    static Library s_, r_;
};
Library LibraryInventory::s_, LibraryInventory::r_;

struct Expectation {
    std::string key;
    std::function<std::string()> unmet;  // "" when the expectation holds, else what differs
};

// Every language of every resource of the types is the one wanted; "" or the resources that differ.
std::string TaggedWith(const Library& l, const std::vector<std::u16string>& types,
                       std::function<WORD(unsigned)> wanted) {
    std::string wrong;
    for (const auto& type : types) {
        auto t = l.types.find(type);
        if (t == l.types.end()) continue;
        for (const auto& [id, languages] : t->second)
            if (languages != std::vector<WORD>{wanted(id)})
                wrong.append(" ").append(type.begin(), type.end()).append("/").append(std::to_string(id));
    }
    return wrong;
}

std::vector<Expectation> Expectations(const Library& s, const Library& r) {
    std::vector<Expectation> e;
    // ZELTOR_S.
    for (unsigned id : TemplateIds())
        e.push_back({"ZELTOR_S template " + std::to_string(id),
                     [&s, id] { return s.Languages(kDialog, id) ? "" : std::string("not carried"); }});
    e.push_back({"ZELTOR_S carries no other templates", [&s] {
                     std::vector<unsigned> want = TemplateIds(), extra, have = s.Ids(kDialog);
                     std::sort(want.begin(), want.end());
                     std::set_difference(have.begin(), have.end(), want.begin(), want.end(), std::back_inserter(extra));
                     return extra.empty() ? std::string() : "extra " + Runs(extra);
                 }});
    e.push_back({"ZELTOR_S templates are tagged with their languages", [&s] {
                     return TaggedWith(s, {kDialog},
                                       [](unsigned id) { return kEnglishTemplates.count(id) ? kEnglish : kJapanese; });
                 }});
    e.push_back({"ZELTOR_S has 172 Japanese and 5 English templates", [&s] {
                     size_t japanese = 0, english = 0;
                     for (unsigned id : s.Ids(kDialog))
                         for (WORD language : *s.Languages(kDialog, id)) {
                             japanese += language == kJapanese;
                             english += language == kEnglish;
                         }
                     return japanese == 172 && english == 5
                                ? std::string()
                                : std::to_string(japanese) + " Japanese, " + std::to_string(english) + " English";
                 }});
    e.push_back({"ZELTOR_S has no template of only OK and Cancel", [&s] { return TemplatesWithoutContent(s); }});
    e.push_back({"ZELTOR_S icons are 1 to 7", [&s] { return Differs(s.Ids(kIcon), Range(1, 7)); }});
    e.push_back({"ZELTOR_S has 7 icon groups among 920 to 927", [&s] {
                     const std::vector<unsigned> g = s.Ids(kIconGroup);
                     const bool ok = g.size() == 7 && g.front() >= 920 && g.back() <= 927;
                     return ok ? std::string() : "groups " + Runs(g);
                 }});
    e.push_back(
        {"ZELTOR_S icon groups name its icons", [&s] { return GroupsNameTheirImages(s, RT_GROUP_ICON, kIcon); }});
    e.push_back({"ZELTOR_S carries the menu 900", [&s] { return Differs(s.Ids(kMenu), {900}); }});
    e.push_back({"ZELTOR_S carries one version resource", [&s] { return Differs(s.Ids(kVersion), {1}); }});
    e.push_back({"ZELTOR_S carries only templates, icons, the menu and the version", [&s] {
                     std::string wrong;
                     for (const auto& [type, ids] : s.types)
                         if (type != kDialog && type != kIcon && type != kIconGroup && type != kMenu &&
                             type != kVersion)
                             wrong += " " + std::string(type.begin(), type.end());
                     return wrong + (s.namedTypes.empty() ? "" : " (named resources)");
                 }});
    // ZELTOR_R.
    e.push_back({"ZELTOR_R has 1262 bitmaps from 178 to 11318 in 36 runs", [&r] {
                     const std::vector<unsigned> b = r.Ids(kBitmap);
                     const bool ok = b.size() == 1262 && b.front() == 178 && b.back() == 11318 && RunCount(b) == 36;
                     return ok ? std::string()
                               : std::to_string(b.size()) + " bitmaps in " + std::to_string(RunCount(b)) +
                                     " runs: " + Runs(b);
                 }});
    e.push_back({"ZELTOR_R has no blank bitmap", [&r] { return BlankBitmaps(r); }});
    e.push_back({"ZELTOR_R icons are 1 to 52", [&r] { return Differs(r.Ids(kIcon), Range(1, 52)); }});
    e.push_back({"ZELTOR_R has 40 icon groups from 135 to 1140", [&r] {
                     const std::vector<unsigned> g = r.Ids(kIconGroup);
                     const bool ok = g.size() == 40 && g.front() >= 135 && g.back() <= 1140;
                     return ok ? std::string() : std::to_string(g.size()) + " groups: " + Runs(g);
                 }});
    e.push_back(
        {"ZELTOR_R icon groups name its icons", [&r] { return GroupsNameTheirImages(r, RT_GROUP_ICON, kIcon); }});
    e.push_back({"ZELTOR_R cursors are 53 and 54", [&r] { return Differs(r.Ids(kCursor), {53, 54}); }});
    e.push_back({"ZELTOR_R cursor groups are 10032 and 10033", [&r] {
                     const std::string d = Differs(r.Ids(kCursorGroup), {10032, 10033});
                     return d.empty() ? GroupsNameTheirImages(r, RT_GROUP_CURSOR, kCursor) : d;
                 }});
    e.push_back({"ZELTOR_R carries the animation 11141", [&r] {
                     if (!Differs(r.Ids(kAvi), {11141}).empty()) return "AVI " + Runs(r.Ids(kAvi));
                     const std::vector<uint8_t> a = r.Bytes(u"AVI", 11141);
                     const bool riff = a.size() > 12 && std::memcmp(a.data(), "RIFF", 4) == 0 &&
                                       std::memcmp(a.data() + 8, "AVI ", 4) == 0;
                     return riff ? std::string() : std::string("not a RIFF AVI");
                 }});
    e.push_back({"ZELTOR_R has 512 strings in 85 blocks up to block 623", [&r] {
                     const Strings st = CountStrings(r);
                     const bool ok =
                         st.count == 512 && st.blocks.size() == 85 && st.blocks.back() == 623 && st.unreadable.empty();
                     return ok ? std::string()
                               : std::to_string(st.count) + " strings in blocks " + Runs(st.blocks) + st.unreadable;
                 }});
    e.push_back({"ZELTOR_R carries one version resource", [&r] { return Differs(r.Ids(kVersion), {1}); }});
    e.push_back({"ZELTOR_R resources are all Japanese", [&r] {
                     std::vector<std::u16string> types;
                     for (const auto& [type, ids] : r.types) types.push_back(type);
                     return TaggedWith(r, types, [](unsigned) { return kJapanese; });
                 }});
    e.push_back({"ZELTOR_R carries only pictures, icons, cursors, the animation, strings and the version", [&r] {
                     std::string wrong;
                     for (const auto& [type, ids] : r.types)
                         if (type != kBitmap && type != kIcon && type != kIconGroup && type != kCursor &&
                             type != kCursorGroup && type != kAvi && type != kString && type != kVersion)
                             wrong += " " + std::string(type.begin(), type.end());
                     return wrong + (r.namedTypes.empty() ? "" : " (named resources)");
                 }});
    return e;
}

TEST_F(LibraryInventory, BothLibrariesCarryTheWholeList) {
    ASSERT_NE(s_.module, nullptr) << "ZELTOR_S.DLL does not load";
    ASSERT_NE(r_.module, nullptr) << "ZELTOR_R.DLL does not load";
    std::set<std::string> keys;
    for (const Expectation& x : Expectations(s_, r_)) {
        keys.insert(x.key);
        const std::string unmet = x.unmet();
        if (kNotYetCarried.count(x.key))
            EXPECT_FALSE(unmet.empty()) << x.key << " holds now: take it out of kNotYetCarried";
        else
            EXPECT_TRUE(unmet.empty()) << x.key << ": " << unmet;
    }
    for (const std::string& k : kNotYetCarried)
        EXPECT_TRUE(keys.count(k)) << "kNotYetCarried names no expectation \"" << k << "\"";
}

// Callers ask with the neutral language: the Japanese-tagged texts and the English templates are
// found whatever the user's language is, and the duplex texts are the ones the host's item matches.
TEST_F(LibraryInventory, NeutralLookupsFindTheTaggedResourcesInEveryLanguage) {
    ASSERT_NE(s_.module, nullptr);
    ASSERT_NE(r_.module, nullptr);
    const LCID before = GetUserDefaultLCID();
    for (LCID locale : {0x0409u, 0x0411u, 0x0407u}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(PlatSetLocale(locale));
        EXPECT_EQ(LoadedString(r_.module, 9015), "None");
        EXPECT_EQ(LoadedString(r_.module, 9016), "DuplexNoTumble");
        EXPECT_EQ(LoadedString(r_.module, 9017), "DuplexTumble");
        EXPECT_EQ(LoadedString(r_.module, 1), "ZELTOR_R");
        EXPECT_NE(FindResourceW(s_.module, MAKEINTRESOURCEW(800), RT_DIALOG), nullptr);
        EXPECT_NE(FindResourceW(s_.module, MAKEINTRESOURCEW(211), RT_DIALOG), nullptr);
        HBITMAP picture = LoadBitmapW(r_.module, MAKEINTRESOURCEW(178));
        EXPECT_NE(picture, nullptr);
        if (picture) DeleteObject(picture);
    }
    PlatSetLocale(before);
}

}  // namespace
