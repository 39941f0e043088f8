// The per-page lists under the constraint rows: forced entry values in the working copies with
// their messages, the staple device check, the confirmation and the tab-paper predicates.
#include "engine_fixture.h"
#include "win/memory.h"
#include "base/feature_work_banks.h"
#include "constraints/constraint_work_area.h"
#include "per_page_records.h"

namespace {

using ce::EngineTest;
using ce::g_answers;
using ce::g_boxes;

// Each fixture test opens a page, hangs a hand-built list in the shared work area and calls Bind,
// after which the per-page functions find the list through that work area. What a check decides is
// then read from separate places: the working copy and messages in the feature work banks, and the
// forced or declined markers in the list or the edited buffer. Global pass state, queued answers
// and recorded boxes also steer or show the outcome, so they are set before the call that uses
// them. The last test needs none of this and checks a plain code-to-class mapping.
constexpr LONG kCover = 203, kPerPage = 137;

// The head points into the vector's own storage, so the object must stay in place, keep its entry
// count and outlive every check that reads it through the work area.
struct OwnedList {
    PerPageList head = {};
    std::vector<BYTE> entries;
    explicit OwnedList(size_t count) : entries(count * PER_PAGE_ENTRY_SIZE, 0) {
        head.dwCount = static_cast<DWORD>(count);
        head.pEntries = entries.data();
        for (size_t i = 0; i < count; ++i) {
            // The buffer starts zeroed, and a zero print type would turn every entry into a blank
            // sheet, so neutral values go in first and a test changes just the fields it is about.
            Set32(i, PP_PAPER_SOURCE, 0x7FFF);
            Set32(i, PP_PRINT_TYPE, 3);  // printed as the document (0 inserts a blank sheet)
            Set16(i, PP_STAPLE, 255);
        }
    }
    BYTE* At(size_t i) { return entries.data() + i * PER_PAGE_ENTRY_SIZE; }
    // Writes exactly two bytes, leaving the neighbouring field alone; memcpy avoids any alignment
    // demand on the raw offset.
    void Set16(size_t i, LONG offset, LONG v) {
        const SHORT s = static_cast<SHORT>(v);
        std::memcpy(At(i) + offset, &s, 2);
    }
    void Set32(size_t i, LONG offset, LONG v) { std::memcpy(At(i) + offset, &v, 4); }
    SHORT Get16(size_t i, LONG offset) {
        SHORT s;
        std::memcpy(&s, At(i) + offset, 2);
        return s;
    }
    void SetTabSet(int set, LONG paper) { std::memcpy(set == 1 ? head.TabPaper1 : head.TabPaper2, &paper, 4); }
};

class PerPageTest : public EngineTest {
protected:
    // A failed allocation here is fatal, and GoogleTest then skips the test body, so no test
    // indexes missing banks.
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
        ASSERT_TRUE(AllocFeatureWorkBuffers(model_.get(), header_.dwRecordCount));
    }
    void TearDown() override {
        FreeFeatureWorkBuffers();
        EngineTest::TearDown();
    }
    ConstraintWorkArea& Work() { return *WorkAreaFields(workArea()); }
    // ASSERT_EQ needs a void function and on failure returns from Bind alone; the calling test
    // carries on.
    void Bind() { ASSERT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING); }
    // The working copy and messages the walk left for an entry.
    FeatureWorkEntry& State(LONG list, LONG entry) { return FeatureWorkBanks()[list * WORK_BANK_SLOTS + entry]; }
    // The copy sits behind a global memory handle, so the value is taken out while the block is
    // locked.
    SHORT Copy16(LONG list, LONG entry, LONG offset) {
        BYTE* copy = static_cast<BYTE*>(GlobalLock(State(list, entry).hPerPage));
        SHORT v;
        std::memcpy(&v, copy + offset, 2);
        GlobalUnlock(State(list, entry).hPerPage);
        return v;
    }
    // nCounter2 bounds the valid values, so a count of zero gives an empty vector whatever the
    // array still holds.
    std::vector<LONG> Messages(LONG list, LONG entry) {
        const FeatureWorkEntry& s = State(list, entry);
        return std::vector<LONG>(s.pRelationValues, s.pRelationValues + s.nCounter2);
    }
};

TEST_F(PerPageTest, BlankSheetsAreForcedUnstapledInTheirCopies) {
    OpenPage(kCover, {1159});
    OwnedList list(3);
    list.Set32(0, PP_PRINT_TYPE, 0);  // blank sheet, stapled: forced off
    list.Set16(0, PP_STAPLE, 261);
    list.Set32(1, PP_PRINT_TYPE, 1);  // one-sided, stapled: kept
    list.Set16(1, PP_STAPLE, 261);
    list.Set32(2, PP_PRINT_TYPE, 0);  // blank, already unstapled: nothing to do
    list.Set16(2, PP_STAPLE, 0);
    Work().PerPage.pLists[4] = &list.head;
    Bind();
    EXPECT_FALSE(CheckPerPageLists(page_, 0, FALSE));
    EXPECT_EQ(Copy16(4, 0, PP_STAPLE), 0);
    EXPECT_EQ(State(4, 0).nCounter, 1);
    EXPECT_EQ(list.Get16(0, PP_FORCED), 1);
    EXPECT_EQ(list.Get16(0, PP_STAPLE), 261);  // the sheet's entry waits for the copy to be taken
    EXPECT_EQ(Copy16(4, 1, PP_STAPLE), 261);
    EXPECT_EQ(State(4, 1).nCounter, 0);
    EXPECT_EQ(list.Get16(1, PP_FORCED), 0);
    EXPECT_EQ(State(4, 2).nCounter, 0);
    EXPECT_TRUE(PerPageListChanged(4));
    EXPECT_FALSE(PerPageListChanged(0));
}

TEST_F(PerPageTest, StapleDeviceCheckReplacesAForbiddenPosition) {
    // Two staples on the left (class 5) are refused at binding position 16.
    FinishingItem* row = model_->pStaple;
    while (row->szName[0] && row->nValue != 5) ++row;
    // The search stops at class 5 or at the empty name ending the table; this tells the two apart
    // before the row is overwritten.
    ASSERT_TRUE(row->szName[0]);
    const LONG groups[3][4] = {{0, 0, 0, 0}, {1, 697, 6, 153}, {0, 0, 0, 0}};
    std::memcpy(row->reserved, groups, sizeof groups);
    OpenPage(kCover, {1159});
    oem().nBinding = 16;
    oem().CoverMFP.bUsePerPageSet = 1;
    OwnedList list(2);
    list.Set16(0, PP_STAPLE, 263);  // class 5
    list.Set16(1, PP_STAPLE, 261);  // class 3: allowed
    Work().PerPage.pLists[0] = &list.head;
    Bind();
    CheckPerPageLists(page_, 0, FALSE);
    // The refused 263 gives way to 255, the value OwnedList starts with, and one message records
    // it.
    EXPECT_EQ(Copy16(0, 0, PP_STAPLE), 255);
    EXPECT_EQ(Messages(0, 0), std::vector<LONG>{148});
    EXPECT_EQ(Copy16(0, 1, PP_STAPLE), 261);
    EXPECT_TRUE(Messages(0, 1).empty());
    // Without per-page settings in use the device check does nothing.
    oem().CoverMFP.bUsePerPageSet = 0;
    Bind();
    CheckPerPageLists(page_, 0, FALSE);
    // The previous walk left 255 in the copy, so 263 shows that it was taken afresh from the list,
    // whose own entry kept its value.
    EXPECT_EQ(Copy16(0, 0, PP_STAPLE), 263);
    EXPECT_TRUE(Messages(0, 0).empty());
    // A second walk rebuilds the messages: still one 148.
    oem().CoverMFP.bUsePerPageSet = 1;
    Bind();
    CheckPerPageLists(page_, 0, FALSE);
    CheckPerPageLists(page_, 0, FALSE);
    EXPECT_EQ(Messages(0, 0), std::vector<LONG>{148});
}

TEST_F(PerPageTest, DecliningTheConfirmationMarksTheEntry) {
    OpenPage(kPerPage, {1539, 1610});
    OwnedList list(2);
    list.Set32(1, PP_PRINT_TYPE, 0);
    list.Set16(1, PP_STAPLE, 262);
    BYTE edited[PER_PAGE_ENTRY_SIZE];
    std::memcpy(edited, list.At(1), sizeof edited);
    Work().PerPage.pDialogLists[0] = &list.head;
    Work().PerPage.nCurrentList = 0;
    Work().PerPage.pEditedEntry = edited;
    // The edited index counts from one: 2 means the entry at offset 1, the one copied into the
    // buffer and looked up as State(0, 1).
    Work().PerPage.nEditedIndex = 2;
    Work().bPerPageEntries = 1;
    Bind();
    CheckPerPageLists(page_, 0, FALSE);
    EXPECT_EQ(Work().bPerPageEntryForced, 1);
    EXPECT_EQ(Work().bPerPageChangePending, 1);
    // Planting one message, value and count together, fixes what the box must list: 163 on the
    // line after 147.
    State(0, 1).pRelationValues[0] = 163;
    State(0, 1).nCounter2 = 1;
    // The answer has to be queued first because the box is raised inside DoConstraints.
    g_answers.push_back(IDNO);
    EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1539, -1, nullptr), CONSTRAINT_PERPAGE_DECLINED);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(Text(g_boxes[0]), "Chg 147\r\nChg 163");
    SHORT declined;
    std::memcpy(&declined, edited + PP_DECLINED, 2);
    EXPECT_EQ(declined, 1);
    EXPECT_EQ(Work().bPerPageDeclined, 1);
}

TEST_F(PerPageTest, TabPaperPredicates) {
    OpenPage(kPerPage, {1539, 1610});
    OwnedList list(2);
    list.SetTabSet(1, 1);  // Letter
    list.SetTabSet(2, 9);  // A4
    BYTE edited[PER_PAGE_ENTRY_SIZE] = {};
    Work().PerPage.pDialogLists[0] = &list.head;
    Work().PerPage.pEditedEntry = edited;
    Work().PerPage.nEditedIndex = 1;
    Bind();
    struct Case {
        LONG set0, size0, set1, size1, conflicts;
    };
    // The result is a bit mask, 1 for a misfit on tab set 1 and 2 for set 2. Size 499 fits Letter
    // and 500 fits A4, so 500 on set 1 with 9 on set 2 gives 1 + 2 = 3, while entries on set 0
    // never count.
    for (const Case& c : {Case{2, 499, 0, 0, 2}, Case{2, 500, 1, 499, 0}, Case{1, 500, 2, 9, 3}, Case{0, 7, 0, 7, 0}}) {
        list.Set32(0, PP_TAB_PAPER, c.set0);
        list.Set16(0, PP_OUT_PAPER_SIZE, c.size0);
        list.Set32(1, PP_TAB_PAPER, c.set1);
        list.Set16(1, PP_OUT_PAPER_SIZE, c.size1);
        EXPECT_EQ(GetPerPageTrayConflicts(), c.conflicts)
            << c.set0 << "/" << c.size0 << " " << c.set1 << "/" << c.size1;
    }
    // The edited entry on tab set 2 (A4): only 500 fits it.
    std::memcpy(edited + PP_TAB_PAPER, "\x02\0\0\0", 4);
    g_pass.perPageAttribute = 11;
    // Starting at -1 proves that the 161 and 157 below were written by the calls.
    LONG message = -1;
    EXPECT_FALSE(GetPerPagePaperRule(500, &message));
    EXPECT_TRUE(GetPerPagePaperRule(499, &message));
    EXPECT_EQ(message, 161);
    EXPECT_TRUE(GetPerPagePaperRule(9, &message));
    EXPECT_EQ(message, 157);
    g_pass.perPageAttribute = 6;
    const SHORT size = 499;
    // The last loop case left the list's first entry on set 0, so this conflict can come only from
    // the edited buffer, which has 499 on the A4 set.
    std::memcpy(edited + PP_OUT_PAPER_SIZE, &size, 2);
    EXPECT_TRUE(IsPerPageTrayConflict());
    // Another entry on the same set with another tray breaks the tab rule.
    list.Set32(1, PP_TAB_PAPER, 2);
    list.Set32(1, PP_PAPER_SOURCE, 3);
    EXPECT_TRUE(CheckPerPageTabRule());
    // The edited buffer was zeroed and its paper source never set, so 0 matches it where 3 did
    // not.
    list.Set32(1, PP_PAPER_SOURCE, 0);
    EXPECT_FALSE(CheckPerPageTabRule());
    g_pass.perPageAttribute = -2;
    EXPECT_FALSE(CheckPerPageTabRule());
}

TEST(PaperCodeClass, CodesAndClasses) {
    // Classes follow array order, not the distance between codes: 259 and 260 are skipped, so 258
    // is class 2 and 261 is class 3.
    const LONG codes[] = {257, 258, 261, 262, 263, 264, 265, 266};
    for (LONG i = 0; i < 8; ++i) {
        LONG cls = -1;
        EXPECT_TRUE(GetPaperCodeClass(codes[i], &cls));
        EXPECT_EQ(cls, i + 1);
    }
    for (LONG code : {0, 255, 256, 259, 260, 267}) {
        // A rejected code must still write 0, which the -1 start makes visible.
        LONG cls = -1;
        EXPECT_FALSE(GetPaperCodeClass(code, &cls));
        EXPECT_EQ(cls, 0);
    }
}

}  // namespace
