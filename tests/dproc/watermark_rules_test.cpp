// The watermark of the settings against the display's fonts and the user's registered watermarks: the
// face lookup, the font check ("Arial" for a face the display lacks), the name test of an order entry
// and the choice of the current watermark.
#include "oemdev.h"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/watermark_order.h"
#include "test_root.h"
#include "win/gdi.h"

namespace {

// Compares fields such as the WORD list position as signed 64-bit copies, not through references
// to the fields.
#define V(x) static_cast<long long>(x)

// Prefers DejaVuSans.ttf, so that hosts which have it test with the same font. Otherwise the first
// .ttf found is used, which depends on the directory order. An empty string means that there is
// none.
std::string HostFont() {
    namespace fs = std::filesystem;
    std::string first;
    std::error_code ec;
    // With the error_code overloads a missing font directory ends the loop at once instead of
    // throwing.
    for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".ttf") continue;
        if (it->path().filename() == "DejaVuSans.ttf") return it->path().string();
        if (first.empty()) first = it->path().string();
    }
    return first;
}

std::u16string FontName(const WatermarkRecord& r) {
    // One unit longer than the 32-unit field and zeroed, so the text is terminated even when the
    // field is full.
    WCHAR face[33] = {};
    std::memcpy(face, reinterpret_cast<const BYTE*>(&r) + offsetof(WatermarkRecord, szFontName), 64);
    return face;
}

// Clears the whole field first so that no earlier text remains. A text of exactly the field's
// length leaves no terminator, which the 32 letters Q in the font test rely on.
void SetWide(void* field, size_t units, const std::u16string& text) {
    std::memset(field, 0, units * 2);
    std::memcpy(field, text.data(), std::min(text.size(), units) * 2);
}

WatermarkRecord Watermark(const char* key, const std::u16string& title, const std::u16string& font) {
    // Zeroing first gives unused bytes a known value; the tests compare whole records with memcmp.
    WatermarkRecord r{};
    std::strncpy(r.szKey, key, sizeof r.szKey - 1);
    BYTE* p = reinterpret_cast<BYTE*>(&r);
    SetWide(p + offsetof(WatermarkRecord, szWmkTitle), 32, title);
    SetWide(p + offsetof(WatermarkRecord, szWmkStr), 129, title + u" text");
    SetWide(p + offsetof(WatermarkRecord, szFontName), 32, font);
    r.nStyle = 1;
    r.wSize = 72;
    r.crColor = 255;
    r.nAngle = 45;
    r.wFrame = 1;
    return r;
}

WatermarkOrderEntry Order(const char* key, LONG shared, const std::u16string& name) {
    WatermarkOrderEntry e{};
    std::strncpy(e.szKey, key, sizeof e.szKey - 1);
    // Says which list the entry refers to: 1 for the shared watermarks, 0 for the user's own.
    e.bPublic = shared;
    SetWide(reinterpret_cast<BYTE*>(&e) + offsetof(WatermarkOrderEntry, szName), 32, name);
    return e;
}

// A machine whose display has one font, the host's TrueType file.
class WatermarkRules : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string font = HostFont();
        // A skip in SetUp also keeps the test body from running, so a host without fonts does not
        // count as a failure.
        if (font.empty()) GTEST_SKIP() << "no TrueType font under /usr/share/fonts";
        // Widens the path byte by byte, which holds for plain ASCII paths.
        ASSERT_TRUE(PlatInstallFont(std::u16string(font.begin(), font.end()).c_str()));
        HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        LOGFONTW all{};
        // This character set with an empty face name asks for all families.
        all.lfCharSet = DEFAULT_CHARSET;
        // Returning 0 stops the enumeration after the first family. The name is taken from the
        // display because the font's file name need not match it.
        auto first = [](const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM p) -> int {
            *reinterpret_cast<std::u16string*>(p) = lf->lfFaceName;
            return 0;
        };
        EnumFontFamiliesExW(dc, &all, first, reinterpret_cast<LPARAM>(&family_), 0);
        DeleteDC(dc);
        ASSERT_FALSE(family_.empty());
    }
    std::u16string family_;
};

TEST_F(WatermarkRules, FontKeptWhenTheDisplayHasItElseArial) {
    // A family name without capital letters comes out the same here, so the row expects the face
    // to be kept in that case, hence lower == family_.
    std::u16string lower = family_;
    for (auto& c : lower)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    const struct {
        const char* what;
        std::u16string face;
        bool kept;
    } cases[] = {
        {"an installed face", family_, true},
        {"the face in another case (faces compare exactly)", lower, lower == family_},
        {"a face the display lacks", u"No Such Face", false},
        {"no face", u"", false},
        {"a field without its NUL", std::u16string(32, u'Q'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WatermarkRecord r = Watermark("WM_001", u"Title", c.face);
        const WatermarkRecord before = r;
        ValidateWatermarkFont(&r);
        EXPECT_EQ(FontName(r), c.kept ? c.face : u"Arial");
        // Only the face changes, and a replaced face leaves no rest of the old one behind.
        WatermarkRecord expect = before;
        if (!c.kept) SetWide(reinterpret_cast<BYTE*>(&expect) + offsetof(WatermarkRecord, szFontName), 32, u"Arial");
        EXPECT_EQ(std::memcmp(&r, &expect, sizeof r), 0);
    }
    // A null record is ignored.
    ValidateWatermarkFont(nullptr);
}

TEST_F(WatermarkRules, FaceLookupOnTheDisplay) {
    HDC dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    LOGFONTW lf{};
    // An italic request finds the upright face and reports the asked slant, width and weight 0.
    ASSERT_TRUE(FindFontByFaceName(dc, family_.c_str(), 1, &lf));
    EXPECT_EQ(std::u16string(lf.lfFaceName), family_);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfWeight, 0);
    EXPECT_EQ(lf.lfWidth, 0);
    // Not found: the record is left as it was.
    LOGFONTW untouched;
    // A recognizable fill, so that any write to the record by a failing lookup would show.
    std::memset(&untouched, 0x5A, sizeof untouched);
    LOGFONTW copy = untouched;
    EXPECT_FALSE(FindFontByFaceName(dc, u"No Such Face", 0, &copy));
    EXPECT_EQ(std::memcmp(&copy, &untouched, sizeof copy), 0);
    EXPECT_FALSE(FindFontByFaceName(nullptr, family_.c_str(), 0, &copy));
    DeleteDC(dc);
}

TEST(WatermarkNames, OrderEntryAgainstRecord) {
    const struct {
        const char* entryKey;
        std::u16string entryName;
        const char* recordKey;
        std::u16string title;
        BOOL same;
    } cases[] = {
        {"WM_001", u"Any", "WM_001", u"Other", TRUE},  // keys decide when the entry has one
        {"WM_001", u"Same", "WM_002", u"Same", FALSE},
        {"WM_001", u"Same", "", u"Same", FALSE},
        {"", u"Mine", "", u"Mine", TRUE},  // without keys the name and the title
        {"", u"Mine", "", u"mine", FALSE},
        {"", u"Mine", "WM_003", u"Mine", FALSE},
    };
    for (const auto& c : cases) {
        const WatermarkOrderEntry e = Order(c.entryKey, 1, c.entryName);
        const WatermarkRecord r = Watermark(c.recordKey, c.title, u"Arial");
        EXPECT_EQ(IsSameWatermarkName(&e, &r), c.same) << c.entryKey << " " << c.recordKey;
    }
    EXPECT_FALSE(IsSameWatermarkName(nullptr, nullptr));
}

// With the watermark on, a registered record identical to the settings is looked for first and its
// position is taken. Otherwise the order entry at the stored position decides, or the first entry
// if that position is outside the list. If no registered record can be found for the entry, the
// settings stay as they are.
TEST_F(WatermarkRules, SelectCurrentWatermark) {
    // Shared: A and B; private: C, whose face the display lacks. Order: B, C, A.
    const WatermarkRecord A = Watermark("WM_001", u"Confidential", family_);
    const WatermarkRecord B = Watermark("WM_002", u"Draft", family_);
    const WatermarkRecord C = Watermark("", u"Mine", u"Gone Face");
    const WatermarkRecord shared[] = {A, B};
    const WatermarkRecord own[] = {C};
    // The positions are 0 for B, 1 for C and 2 for A, so A starting at position 0 ends at 2.
    const WatermarkOrderEntry order[] = {Order("WM_002", 1, u"Draft"), Order("", 0, u"Mine"),
                                         Order("WM_001", 1, u"Confidential")};
    const WatermarkLists full = {order, 3, shared, 2, own, 1};
    const WatermarkLists noShared = {order, 3, nullptr, 0, own, 1};
    const WatermarkLists noOrder = {nullptr, 0, shared, 2, own, 1};
    const WatermarkOrderEntry stale[] = {Order("WM_404", 1, u"Gone")};
    const WatermarkLists staleOrder = {stale, 1, shared, 2, own, 1};

    // Differs from A only in the angle, 0 instead of 45, which is enough to stop it matching any
    // registered record.
    WatermarkRecord turned = A;
    turned.nAngle = 0;
    // The expected form of C: its missing face is replaced by Arial in the registered record and
    // in the settings, so the two still match.
    WatermarkRecord cArial = C;
    SetWide(reinterpret_cast<BYTE*>(&cArial) + offsetof(WatermarkRecord, szFontName), 32, u"Arial");
    const struct {
        const char* what;
        const WatermarkLists* lists;
        BYTE bWmk;
        WatermarkRecord start;
        WORD startPos;
        WORD wantPos;
        WatermarkRecord want;
    } cases[] = {
        {"identical registered watermark: its position", &full, 1, A, 0, 2, A},
        {"identical but for a face both lack (both Arial)", &full, 1, C, 0, 1, cArial},
        {"changed watermark: the registered one at its position", &full, 1, turned, 2, 2, A},
        {"watermark off: the registered one at its position", &full, 0, A, 1, 1, cArial},
        {"position outside the list: the first", &full, 1, turned, 9, 0, B},
        {"the list the entry names is missing: unchanged", &noShared, 1, turned, 0, 0, turned},
        {"no order list: unchanged", &noOrder, 1, turned, 1, 1, turned},
        {"an entry that names no registered watermark: unchanged", &staleOrder, 0, turned, 0, 0, turned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the three watermark fields matter here, so the rest stays zero.
        OEMDEV o{};
        o.bWmk = c.bWmk;
        o.wWmkListPos = c.startPos;
        o.WmkInfo = c.start;
        SelectCurrentWatermark(c.lists, &o);
        EXPECT_EQ(V(o.wWmkListPos), V(c.wantPos));
        EXPECT_EQ(std::memcmp(&o.WmkInfo, &c.want, sizeof c.want), 0);
    }
    OEMDEV o{};
    // Either argument may be null, and the call then simply returns.
    SelectCurrentWatermark(nullptr, &o);
    SelectCurrentWatermark(&full, nullptr);
}

}  // namespace
