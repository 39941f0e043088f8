// The computations behind the per-page list view and its pictures: the tab numbering of a list's
// tab entries and the staple-position marks of the per-page staple options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/perpage/perpage_dialog.h"
#include "win/gdi.h"

namespace {

struct TabEntry {
    const char16_t* pages;
    LONG set;
    LONG tabPos;
    LONG printType;
};

// The list being edited, as the dialog keeps it, with `tabs` tabs in set 1.
class TabNumbering : public ::testing::Test {
protected:
    void Use(const std::vector<TabEntry>& entries, LONG tabs) {
        entries_.assign(entries.size() * sizeof(ISPerPage), 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            ISPerPage e;
            std::memset(&e, 0, sizeof e);
            std::memcpy(e.szPageNumber, entries[i].pages, std::char_traits<char16_t>::length(entries[i].pages) * 2);
            e.fgUseTabPaper = entries[i].set;
            e.TabText.nTabPos = entries[i].tabPos;
            e.nPrintType = entries[i].printType;
            e.nIndex = static_cast<LONG>(i) + 1;
            std::memcpy(entries_.data() + i * sizeof e, &e, sizeof e);
        }
        std::memset(&list_, 0, sizeof list_);
        list_.dwCount = static_cast<DWORD>(entries.size());
        list_.pEntries = entries_.data();
        TabPaper set = {};
        set.nNumberOfTab = tabs;
        std::memcpy(list_.TabPaper1, &set, sizeof set);
        std::memcpy(list_.TabPaper2, &set, sizeof set);
        PerPageEditState* s = PerPageEdit();
        std::memset(s, 0, sizeof *s);
        s->pWorkLists[0] = &list_;
        s->nCurList = 0;
    }
    void TearDown() override { std::memset(PerPageEdit(), 0, sizeof(PerPageEditState)); }
    std::vector<LONG> Numbers(size_t n) {
        NumberTabEntries(nullptr, FALSE);
        const PerPageEditState* s = PerPageEdit();
        return std::vector<LONG>(s->TabNumbers, s->TabNumbers + n);
    }
    std::vector<BYTE> entries_;
    PerPageList list_;
};

TEST_F(TabNumbering, TabsCountOnPageByPageAndAFixedPositionRestartsTheCount) {
    const struct {
        const char* what;
        std::vector<TabEntry> entries;
        LONG tabs;
        std::vector<LONG> numbers;
    } cases[] = {
        {"continued tabs in page order", {{u"9", 1, 0, 0}, {u"3", 1, 0, 0}}, 5, {2, 1}},
        {"a fixed position goes on from there", {{u"3", 1, 5, 0}, {u"9", 1, 0, 0}}, 5, {5, 1}},
        {"the count wraps after the last tab", {{u"1", 1, 0, 0}, {u"2", 1, 0, 0}, {u"4", 1, 0, 0}}, 2, {1, 2, 1}},
        {"at most two entries of one page", {{u"5", 1, 0, 0}, {u"5", 1, 0, 0}, {u"5", 1, 0, 0}}, 5, {1, 2, 0}},
        {"entries without tab paper are left out", {{u"2", 0, 0, 1}, {u"4", 1, 0, 0}}, 5, {0, 1}},
        {"a set without tabs numbers nothing", {{u"2", 1, 0, 0}}, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Use(c.entries, c.tabs);
        EXPECT_EQ(Numbers(c.entries.size()), c.numbers);
    }
}

TEST_F(TabNumbering, PagesOfTheEntriesAreTheNumbersTheirTextsStartWith) {
    Use({{u"12,14", 1, 0, 0}, {u"3", 0, 0, 1}}, 5);
    NumberTabEntries(nullptr, FALSE);
    EXPECT_EQ(PerPageEdit()->TabPages[0], 12);
    EXPECT_EQ(PerPageEdit()->TabPages[1], -1);
}

// The index paper summary names at most four tabs: all of a small set, else the first two and the
// last two (the picture breaks its tab column between them).
TEST_F(TabNumbering, TheIndexPaperSummaryNamesTheFirstAndLastTabsOfALargeSet) {
    const struct {
        LONG tabs;
        std::vector<std::u16string> slots;
    } cases[] = {
        {1, {u"1/1", u"", u"", u"", u""}},
        {5, {u"1/5", u"2/5", u"3/5", u"4/5", u"5/5"}},
        {6, {u"1/6", u"2/6", u"5/6", u"6/6", u""}},
        {12, {u"1/12", u"2/12", u"11/12", u"12/12", u""}},
        {0, {u"", u"", u"", u"", u""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        Use({}, c.tabs);
        IndexPaperSummaryTexts texts;
        std::memset(&texts, 0x55, sizeof texts);
        BuildIndexPaperSummaryTexts(&texts, nullptr);
        EXPECT_EQ(texts.nTabs, c.tabs);
        std::vector<std::u16string> slots;
        for (const auto& slot : texts.szTabs) slots.emplace_back(slot);
        EXPECT_EQ(slots, c.slots);
    }
}

TEST(StaplePositionMark, ByBindingPositionForTheSixStapleKeys) {
    const struct {
        LONG binding;
        const char* key;
        LONG found;
        DWORD mark;
    } cases[] = {
        {15, "PPSOneStapleLTop", 1, 0}, {16, "PPSOneStapleLTop", 1, 1},    {15, "PPSOneStapleRTop", 1, 1},
        {17, "PPSTwoStaplesL", 1, 1},   {17, "ppstwostaplesr", 1, 1},      {17, "PPSTwoStaplesTop", 1, 0},
        {16, "PPSTwoStaplesTop", 1, 1}, {15, "PPSTwoStaplesCenter", 1, 0}, {14, "PPSOneStapleLTop", 0, 7},
        {15, "PPSStaple_Off", 0, 7},    {15, "PPSOneStapleLTopX", 0, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.binding));
        DWORD mark = 7;
        EXPECT_EQ(GetStaplePositionMark(c.binding, c.key, &mark), c.found);
        EXPECT_EQ(mark, c.mark);
    }
}

// The rows of a 120 x 200 picture of the tab close-up that carry the tab's fill colour.
class TabCloseUp : public ::testing::Test {
protected:
    void SetUp() override {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kW;
        bi.bmiHeader.biHeight = -kH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bm_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        ASSERT_NE(bm_, nullptr);
        old_ = SelectObject(dc_, bm_);
    }
    void TearDown() override {
        SelectObject(dc_, old_);
        DeleteObject(bm_);
        DeleteDC(dc_);
    }
    // Draws the close-up of a tab set of `tabs` tabs on a sheet of `length` 0.1 mm; the number of
    // rows that show the tab colour.
    int TabRows(LONG tabs, LONG length, LONG captionSize) {
        RECT all = {0, 0, kW, kH};
        FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PerPageTabText text;
        std::memset(&text, 0, sizeof text);
        text.dwSize = captionSize;
        TabPaper set = {};
        set.nNumberOfTab = tabs;
        RECT r = all;
        DrawTabCloseUp(dc_, nullptr, &text, &set, nullptr, &r, 2100, length);
        // The tab's outer edge: the rightmost column of the fill colour.
        auto fill = [&](int x, int y) {
            const DWORD p = static_cast<const DWORD*>(bits_)[y * kW + x];
            return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) == RGB(242, 215, 166);
        };
        int edge = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (fill(x, y) && x > edge) edge = x;
        int rows = 0;
        for (int y = 0; edge >= 0 && y < kH; ++y) rows += fill(edge, y) ? 1 : 0;
        return rows;
    }
    static constexpr int kW = 120, kH = 200;
    HDC dc_ = nullptr;
    HBITMAP bm_ = nullptr;
    HGDIOBJ old_ = nullptr;
    void* bits_ = nullptr;
};

TEST_F(TabCloseUp, ALongTabFillsTheRectangleAndAShortOneIsDrawnToScale) {
    // 59.3 mm tabs are fitted to the rectangle with their slopes and margins: 172 of its 200 rows.
    EXPECT_NEAR(TabRows(5, 2970, 12), 172, 2);
    // 29.6 mm tabs: a 37.8 mm tab would get 160 rows; this one gets 296 / 378 of them.
    EXPECT_NEAR(TabRows(10, 2970, 12), 125, 2);
    // Nothing without a caption size, a sheet length or tabs.
    EXPECT_EQ(TabRows(5, 2970, 0), 0);
    EXPECT_EQ(TabRows(5, 0, 12), 0);
    EXPECT_EQ(TabRows(0, 2970, 12), 0);
}

}  // namespace
