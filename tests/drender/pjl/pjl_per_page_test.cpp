// Per-page settings in PJL: range expansion, ordering and tab renumbering in each mode, the page texts
// and front items, the chapter page list, and the Embeded groups writing one command per item.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_file.h"
#include "pjl_fixture.h"
#include "pjl_job_header.h"
#include "pjl_pending.h"
#include "pjl_per_page.h"
#include "rdr_pdev.h"

namespace {

struct Item {
    std::u16string pages;
    LONG printType = 1;
    LONG tabSet = 0;
    std::u16string tabText;
    LONG tray = 0x7FFF;
};

std::vector<BYTE> Items(const std::vector<Item>& items) {
    std::vector<BYTE> bytes(items.size() * PPS_ITEM_SIZE, 0);
    for (size_t i = 0; i < items.size(); ++i) {
        BYTE* p = bytes.data() + i * PPS_ITEM_SIZE;
        std::memcpy(p, items[i].pages.data(), items[i].pages.size() * 2);
        std::memcpy(p + 66, &items[i].printType, 4);
        std::memcpy(p + 70, &items[i].tray, 4);
        std::memcpy(p + 90, &items[i].tabSet, 4);
        std::memcpy(p + 94, items[i].tabText.data(), items[i].tabText.size() * 2);
        WORD as = 255;
        std::memcpy(p + 78, &as, 2);
        std::memcpy(p + 84, &as, 2);
        LONG width = 255;
        std::memcpy(p + 80, &width, 4);
    }
    return bytes;
}

std::u16string PagesOf(const BYTE* item) {
    std::u16string s;
    for (int i = 0; i < 33; ++i) {
        char16_t c;
        std::memcpy(&c, item + 2 * i, 2);
        if (!c) break;
        s += c;
    }
    return s;
}

TEST(PerPageBlock, TextsAndResultsByMode) {
    struct Case {
        const char* what;
        int mode;
        std::vector<Item> items;
        std::vector<std::string> texts;
        std::vector<DWORD> results;
    } cases[] = {
        {"ordered by last page", 0, {{u"3,1-2"}}, {"1-2,3"}, {1}},
        {"empty text", 0, {{u""}, {u"2"}}, {"", "2"}, {0, 1}},
        {"tab sheet shifts later pages", 0, {{u"3", 0, 1, u"Tab"}, {u"5"}, {u"2"}}, {"4", "6", "2"}, {1, 1, 1}},
        {"tab sheet without text does not shift", 0, {{u"3", 0, 1, u""}, {u"5"}}, {"3", "5"}, {0, 1}},
        {"inserted sheet before page 1", 0, {{u"5"}, {u"1", 4}}, {"F", "5"}, {4, 1}},  // front item moves first
        {"mode 2 tab set shifts", 2, {{u"3", 0, 1, u""}, {u"5"}}, {"4", "6"}, {1, 1}},
        {"mode 2 inserted sheet", 2, {{u"1-2", 4}}, {"F-1"}, {4}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> entries = Items(c.items);
        DWORD n = static_cast<DWORD>(c.items.size());
        std::vector<char[PPS_TEXT_SIZE]> texts(n);
        std::vector<DWORD> results(n, 99);
        ASSERT_TRUE(Pjl_LoadPerPageBlock(entries.data(), n, texts.data(), results.data(), c.mode)) << c.what;
        std::vector<std::string> got;
        for (DWORD i = 0; i < n; ++i) got.push_back(texts[i]);
        EXPECT_EQ(got, c.texts) << c.what;
        EXPECT_EQ(results, c.results) << c.what;
    }
    // The front item really moved inside the copy.
    std::vector<BYTE> entries = Items({{u"5"}, {u"1", 4}});
    char texts[2][PPS_TEXT_SIZE];
    DWORD results[2];
    ASSERT_TRUE(Pjl_LoadPerPageBlock(entries.data(), 2, texts, results, 0));
    EXPECT_EQ(PagesOf(entries.data()), u"1");
    EXPECT_EQ(PagesOf(entries.data() + PPS_ITEM_SIZE), u"5");
}

TEST(PerPageBlock, ChapterPageList) {
    struct Case {
        std::u16string chapter;
        std::vector<Item> items;
        DWORD capacity;
        std::string text;
    } cases[] = {
        {u"5,1-2", {}, 64, "1,2,5"},
        {u"5,,1-2,", {}, 64, "1,2,5"},
        {u"5,1-2", {}, 4, "1,2"},  // a page that would not fit with its zero is left out
        {u"", {}, 64, ""},
        // A tab sheet at page 3 moves the chapter pages above it and its own page is not a chapter.
        {u"2,5", {{u"3", 0, 1, u"Tab"}}, 64, "2,6"},
        {u"2,4", {{u"3", 0, 1, u"Tab"}}, 64, "2"},
        {u"2,5", {{u"3", 4, 1, u"Tab"}}, 64, "2,6"},  // an inserted tab sheet does the same
        {u"2,5", {{u"3", 1, 0, u""}}, 64, "2,5"},     // other per-page items move nothing
        {u"5-2,7", {}, 64, "7"},                      // a range backwards names no page
        // A typed page number far beyond any document is bounded before it sizes the page table.
        {u"99999999999-99999999999", {}, 8, "99999"},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> entries = Items(c.items);
        std::u16string chapter = c.chapter;
        chapter.push_back(0);
        std::vector<char> out(c.capacity, '#');
        Pjl_BuildChapterText(c.items.empty() ? nullptr : entries.data(), static_cast<DWORD>(c.items.size()),
                             reinterpret_cast<const WCHAR*>(chapter.c_str()), out.data(), c.capacity);
        EXPECT_EQ(std::string(out.data()), c.text) << std::string(c.chapter.begin(), c.chapter.end());
    }
}

class PerPageHeader : public pt::PjlTest {
protected:
    void TearDown() override {
        pdev->pPerPageList = nullptr;
        Pjl_FreeCommandTables(pdev);
        PjlTest::TearDown();
    }
    void UseCommands(const std::string& groups) {
        std::string src = "section PJL_StartCommand\n" + groups + "end\n";
        const std::string path = folder + "ZELTOR_M.ZPD";
        pt::CompileTo(src, folder + "commands.zpds", path);
        std::u16string wide(path.begin(), path.end());
        ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, wide.c_str()));
    }
    // A list head (64-bit or 32-bit layout) pointing at the items.
    void UseList(std::vector<BYTE>& items, DWORD count) {
        head_.assign(118, 0);
        std::memcpy(head_.data() + 34, &count, 4);
        BYTE* p = items.data();
        std::memcpy(head_.data() + 38, &p, sizeof p);
        pdev->pPerPageList = head_.data();
    }
    std::vector<BYTE> head_;
};

TEST_F(PerPageHeader, OneCommandPerItemAndOnlyForHandlersOneAndTwo) {
    const std::string group =
        "    PerPageSet = \"\\\"@PJL P=%s{X(PPSParam),-1,A,N}\\\\r\\\\n\\\"\"\n"
        "    PPSInsertPages = \"\\\"@PJL I\\\\r\\\\n\\\"\"\n";
    UseCommands("  group Embeded_1\n" + group + "  end\n  group Embeded_11\n" + group + "  end\n  group Embeded\n" +
                group + "  end\n");
    std::vector<BYTE> items = Items({{u"3,1-2"}, {u"7", 0, 0, u"", 257}});
    UseList(items, 2);
    dm().CoverMFP.bUsePerPageSet = 0;
    Pjl_ComposeJobHeader(pdev);
    EXPECT_EQ(Written(), "");  // the per-page switch is off
    dm().CoverMFP.bUsePerPageSet = 1;
    dm().nDefaultSource = 7;
    dm().nMediaType = 1;
    dm().nDuplex = 1;
    Pjl_ComposeJobHeader(pdev);
    EXPECT_EQ(Written(),
              "@PJL P=PRINT,LEFT,OFF,AUTO,PLAIN,NOSET,NOSET,OFF,NONE,OFF,OFF,CONT,1-2,3\r\n"
              "@PJL P=BLANK,LEFT,OFF,TRAY1,NOSET,NOSET,NOSET,OFF,NONE,OFF,OFF,CONT,7\r\n");
    // After the groups no item is current: the producers fail.
    BYTE out[64];
    EXPECT_FALSE(Pjl_PpsParam(pdev, FALSE, FALSE, 0, out, sizeof out));
}

// Fields 5 to 12 of the per-page parameters for single items.
TEST_F(PerPageHeader, ParameterWordsOfAnItem) {
    UseCommands("  group Embeded_1\n    PerPageSet = \"\\\"@PJL P=%s{X(PPSParam),-1,A,N}\\\\r\\\\n\\\"\"\n  end\n");
    struct Case {
        const char* what;
        LONG tray;
        WORD staple;
        LONG tabSet;
        LONG tabs;
        BYTE jobStaple, jobMode, fold;
        std::string fields;  // fields 4 to 12
    } cases[] = {
        {"inserter tray", 1003, 255, 0, 0, 0, 0, 0, "NOSET,NOSET,NOSET,OFF,NONE,OFF,OFF,CONT"},
        {"staple as the job, job off", 257, 255, 0, 0, 0, 3, 0, "NOSET,NOSET,NOSET,OFF,NONE,OFF,OFF,CONT"},
        {"staple as the job, job left", 257, 255, 0, 0, 1, 3, 0, "NOSET,NOSET,NOSET,OFF,NONE,LEFT1POINT,OFF,CONT"},
        {"staple as the job, fold", 257, 255, 0, 0, 0, 0, 1, "NOSET,NOSET,NOSET,OFF,NONE,CENTER,OFF,CONT"},
        {"own staple right", 257, 262, 0, 0, 0, 0, 0, "NOSET,NOSET,NOSET,OFF,NONE,RIGHT1POINT,OFF,CONT"},
        {"tab count 1", 257, 255, 1, 1, 0, 0, 0, "NOSET,NOSET,NOSET,OFF,TAB,OFF,OFF,CONT"},
        {"tab count 5", 257, 255, 1, 5, 0, 0, 0, "NOSET,NOSET,NOSET,OFF,TAB5,OFF,OFF,CONT"},
        {"tab count 16", 257, 255, 1, 16, 0, 0, 0, "NOSET,NOSET,NOSET,OFF,NONE,OFF,OFF,CONT"},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> items = Items({{u"2", 1, c.tabSet, u"", c.tray}});
        std::memcpy(items.data() + 78, &c.staple, 2);
        UseList(items, 1);
        std::memcpy(head_.data() + 46, &c.tabs, 4);
        dm().CoverMFP.bUsePerPageSet = 1;
        dm().bStaple = c.jobStaple, dm().nStapleMode = c.jobMode, dm().bCenterStapleFold = c.fold;
        Pjl_ComposeJobHeader(pdev);
        std::string out = Written();
        // PRINT or BLANK, binding, duplex, tray; then the fields under test; then the page text.
        size_t start = 0;
        for (int i = 0; i < 4 && start != std::string::npos; ++i) start = out.find(',', start + 1);
        ASSERT_NE(start, std::string::npos) << c.what << ": " << out;
        size_t end = out.rfind(',');
        EXPECT_EQ(out.substr(start + 1, end - start - 1), c.fields) << c.what;
    }
}

}  // namespace
