// The computations behind the per-page list view and its pictures: the tab numbering of a list's
// tab entries and the staple-position marks of the per-page staple options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "perpage/perpage_dialog.h"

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

TEST(StaplePositionMark, ByBindingPositionForTheSixStapleKeys) {
    const struct {
        LONG binding;
        const char* key;
        LONG found;
        DWORD mark;
    } cases[] = {
        {15, "PPSOneStapleLTop", 1, 0}, {16, "PPSOneStapleLTop", 1, 1},  {15, "PPSOneStapleRTop", 1, 1},
        {17, "PPSTwoStaplesL", 1, 1},   {17, "ppstwostaplesr", 1, 1},   {17, "PPSTwoStaplesTop", 1, 0},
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

}  // namespace
