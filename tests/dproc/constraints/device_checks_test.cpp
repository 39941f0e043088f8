// The device-dependent library's checks as the engine asks them: a stand-in ZELTOR_D.DLL answers
// from a script and records its arguments; the hand-written rules turn its answers into messages.
#include "../../../standins/ddcheck/ddcheck_script.h"
#include "engine_fixture.h"
#include "startup/startup.h"
#include "win/memory.h"
#include "win/modules.h"

namespace {

using ce::EngineTest;
using ce::g_boxes;

constexpr LONG kBasics = 100, kPerPage = 137;

class DeviceCheckTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
        library_ = LoadLibraryW(ce::W(DDCHECK_STANDIN).c_str());
        ASSERT_NE(library_, nullptr);
        auto script = reinterpret_cast<PFN_DDCheckStandIn_Script>(GetProcAddress(library_, "DDCheckStandIn_Script"));
        ASSERT_NE(script, nullptr);
        script_ = script();
        *script_ = {};
        // The engine binds the library beside the module it is given, as at start-up.
        BindDDProcLibrary(library_);
        ASSERT_NE(DDProcEntryPoint(DD_CheckStopEntryPaper), nullptr);
    }
    void TearDown() override {
        UnbindDDProcLibrary();
        if (library_) FreeLibrary(library_);
        EngineTest::TearDown();
    }
    // The warning text of the hand rules for a change of the control ("" when none).
    std::string Collect(LONG controlId, LONG attribute = -2) {
        BeginPass(controlId);
        g_pass.perPageAttribute = attribute;
        WCHAR text[CONSTRAINT_TEXT_CHARS_MAX + 1] = {};
        CheckHandRules(text);
        std::string s;
        for (const WCHAR* p = text; *p; ++p) s += static_cast<char>(*p);
        return s;
    }
    static OemTrayEntryName Entry(SHORT index, SHORT weight, SHORT media = 0, BYTE punch = 0) {
        OemTrayEntryName e = {};
        e.nEntryNameIndex = index;
        e.nValueMediaWeight = weight;
        e.nValueMediaType = media;
        e.nValueMediaPunch = punch;
        return e;
    }
    HMODULE library_ = nullptr;
    DDCheckScript* script_ = nullptr;
};

TEST_F(DeviceCheckTest, EntryPapersOfTheTraysAskTheDevice) {
    OpenPage(kBasics, {3014, 3017, 3020});
    oem().nDefaultSource = 3;
    oem().nCoverTray = 5;
    oem().nFrontCoverTray = 6;
    oem().bPerfectBinding = 1;
    struct Case {
        LONG control;
        OemTrayEntryName entry;
        LONG stop, message;
        const char* text;
        LONG source;  // asked with the tray of that control
    };
    const Case cases[] = {
        {3014, Entry(2, 120), 1, 0, "Cst lead:\r\nCst 697", 3},
        {3014, Entry(2, 120), 1, 655, "Cst lead:\r\nCst 655", 3},
        {3014, Entry(2, 120), 0, 655, "", 3},
        {3014, Entry(0, 120), 1, 0, "", -1},  // no entry paper: nothing is asked
        {3017, Entry(4, 200, 0, 1), 1, 0, "Cst lead:\r\nCst 698\r\nCst 737", 5},
        {3017, Entry(4, 200, 270), 0, 0, "Cst lead:\r\nCst 816", 5},
        {3020, Entry(7, 90, 270), 1, 0, "Cst lead:\r\nCst 697\r\nCst 816", 6},
    };
    for (const Case& c : cases) {
        OemTrayEntryNameSet& s = oem().TrayEntryNameSetInfo;
        s.InTaryEntryName[0] = s.PBTaryEntryName[0] = s.FCTaryEntryName[0] = OemTrayEntryName{};
        (c.control == 3014 ? s.InTaryEntryName : c.control == 3017 ? s.PBTaryEntryName : s.FCTaryEntryName)[0] = c.entry;
        script_->nEntryStop = c.stop;
        script_->nEntryMessage = c.message;
        script_->EntryPaper = {};
        EXPECT_EQ(Collect(c.control), c.text) << c.control << " " << c.stop << " " << c.message;
        if (c.source < 0) {
            EXPECT_EQ(script_->EntryPaper.nCalls, 0);
            continue;
        }
        ASSERT_EQ(script_->EntryPaper.nCalls, 1);
        const LONG* a = script_->EntryPaper.Args;  // weight, source, control, mode, perfect binding
        EXPECT_EQ(a[0], c.entry.nValueMediaWeight);
        EXPECT_EQ(a[1], c.source);
        EXPECT_EQ(a[2], c.control);
        EXPECT_EQ(a[3], 1);
        EXPECT_EQ(a[4], 1);
    }
}

TEST_F(DeviceCheckTest, PerPageEntryPaperOnThePostInserter) {
    OpenPage(kPerPage, {1539, 1610});
    std::vector<BYTE> paper(ENTRY_PAPER_RECORD_SIZE, 0), edited(PER_PAGE_ENTRY_SIZE, 0);
    const SHORT id = 9, weight = 160, media = 270;
    std::memcpy(paper.data() + ENTRY_PAPER_ID, &id, 2);
    std::memcpy(paper.data() + ENTRY_PAPER_WEIGHT, &weight, 2);
    std::memcpy(paper.data() + ENTRY_PAPER_MEDIA_TYPE, &media, 2);
    std::memcpy(edited.data() + PP_ENTRY_PAPER_ID, &id, 2);
    edited[0] = u'1';
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    w->PerPage.pEntryPapers = paper.data();
    w->PerPage.nEntryPapers = 1;
    w->PerPage.pEditedEntry = edited.data();
    oem().nDefaultSource = 4;
    script_->nEntryStop = 1;
    struct Case {
        LONG source;
        const char* text;
        LONG asked;
    };
    // Without a message of its own: 699 for a post-inserter tray, 697 for any other; the entry
    // paper's envelope type adds 816. "Same as the document" asks with the default source.
    for (const Case& c : {Case{1002, "Cst lead:\r\nCst 699\r\nCst 816", 1002}, Case{3, "Cst lead:\r\nCst 697\r\nCst 816", 3},
                          Case{0x7FFF, "Cst lead:\r\nCst 697\r\nCst 816", 4}}) {
        std::memcpy(edited.data() + PP_PAPER_SOURCE, &c.source, 4);
        EXPECT_EQ(Collect(1610, 10), c.text) << c.source;
        EXPECT_EQ(script_->EntryPaper.Args[1], c.asked);
        EXPECT_EQ(script_->EntryPaper.Args[2], 1610);
        EXPECT_EQ(script_->EntryPaper.Args[0], weight);
    }
    // Another attribute being edited asks nothing about the entry paper.
    script_->EntryPaper = {};
    EXPECT_EQ(Collect(1610, 3), "");
    EXPECT_EQ(script_->EntryPaper.nCalls, 0);
    w->PerPage = {};
}

TEST_F(DeviceCheckTest, PerfectBindingCoverTray) {
    OpenPage(kBasics, {2311, 2313});
    script_->nMaxCheckValue = 6;
    script_->nCoverStop = 1;
    const LONG messages[8] = {901, 0, 903, 904, 905, 906, 0, 908};
    std::memcpy(script_->CoverMessages, messages, sizeof messages);
    oem().nCoverTray = 2;
    // 2313 takes the first four, 2311 the last four; zeros add nothing.
    EXPECT_EQ(Collect(2313), "Cst lead:\r\nCst 901\r\nCst 903\r\nCst 904");
    EXPECT_EQ(script_->CoverTray.Args[0], 2);  // the tray, mode 1, the request's tag, the maximum
    EXPECT_EQ(script_->CoverTray.Args[1], 1);
    EXPECT_EQ(script_->CoverTray.Args[2], 1086);
    EXPECT_EQ(script_->CoverTray.Args[3], 6);
    EXPECT_EQ(Collect(2311), "Cst lead:\r\nCst 905\r\nCst 906\r\nCst 908");
    EXPECT_EQ(script_->CoverTray.Args[2], 2311);
    // A tray at or above the maximum is not asked about.
    script_->CoverTray = {};
    oem().nCoverTray = 6;
    EXPECT_EQ(Collect(2313), "");
    EXPECT_EQ(script_->CoverTray.nCalls, 0);
}

// The per-page walk's entry-paper check: an entry paper the device refuses for the entry's source
// goes back to "none" in the entry's working copy, with the device's message or 643.
TEST_F(DeviceCheckTest, StapleAndPunchAnnouncementsGetTheKeptPapers) {
    struct Case {
        bool punch;
        LONG announce;
        const char* text;   // the change text shown, "" for none
    };
    const Case cases[] = {
        {false, 1, "Chg lead:\r\nChg 410"},
        {false, 0, ""},
        {true, 1, "Chg lead:\r\nChg 411"},
        {true, 0, ""},
    };
    for (const Case& c : cases) {
        OpenPage(101, {1046});
        ConstraintWorkArea* w = WorkAreaFields(workArea());
        w->nPreviousPaperSize = 9;
        w->nPreviousOutPaperSize = 356;
        w->nMediaListRow = 2;
        // Duplex 4 with the linked output paper makes the engine ask before it announces.
        ConstraintIndices.bPaperSizeTwice = 1;
        oem().nDuplex = 4;
        oem().nBinding = 16;
        oem().nOrientation = c.punch ? 2 : 1;
        oem().InTrayPPFValue.nPPFFeedDirection = c.punch ? 2 : 1;
        if (c.punch) {
            oem().bPunch = 1;
            oem().nPunchNum = 8;
            SetGroup(model_->pHolePunch, 8, 16, 5);
        } else {
            oem().bStaple = 1;
            oem().nStapleMode = 6;
            SetGroup(model_->pStaple, 6, 16, 4);
        }
        *script_ = {};
        script_->nAnnounceStaple = script_->nAnnouncePunch = c.announce;
        g_boxes.clear();
        EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1046, -1, nullptr), CONSTRAINT_DONE);
        const std::string shown = g_boxes.empty() ? "" : Text(g_boxes[0]);
        EXPECT_EQ(shown, c.text) << c.punch << " " << c.announce;
        const DDCheckCall& call = c.punch ? script_->PunchChange : script_->StapleChange;
        ASSERT_EQ(call.nCalls, 1) << c.punch;
        EXPECT_EQ(call.Args[0], 1046);
        EXPECT_EQ(call.Args[1], 9);
        EXPECT_EQ(call.Args[2], 356);
        EXPECT_EQ(call.Args[3], c.punch ? 0 : 2);   // the media-list row goes to the staple check only
    }
}

class PerPageDeviceCheckTest : public DeviceCheckTest {
protected:
    void SetUp() override {
        DeviceCheckTest::SetUp();
        ASSERT_TRUE(AllocFeatureWorkBuffers(model_.get(), header_.dwRecordCount));
    }
    void TearDown() override {
        WorkAreaFields(workArea())->PerPage = {};
        FreeFeatureWorkBuffers();
        DeviceCheckTest::TearDown();
    }
    FeatureWorkEntry& State(LONG list, LONG entry) { return FeatureWorkBanks()[list * WORK_BANK_SLOTS + entry]; }
    SHORT CopyPaperId(LONG list, LONG entry) {
        BYTE* copy = static_cast<BYTE*>(GlobalLock(State(list, entry).hPerPage));
        SHORT v = -1;
        if (copy) std::memcpy(&v, copy + PP_ENTRY_PAPER_ID, 2);
        GlobalUnlock(State(list, entry).hPerPage);
        return v;
    }
    std::vector<LONG> Messages(LONG list, LONG entry) {
        const FeatureWorkEntry& s = State(list, entry);
        return std::vector<LONG>(s.pRelationValues, s.pRelationValues + s.nCounter2);
    }
};

TEST_F(PerPageDeviceCheckTest, EntryPaperTheDeviceRefusesForTheSource) {
    OpenPage(203, {1159});
    oem().CoverMFP.bUsePerPageSet = 1;
    oem().bPerfectBinding = 1;
    oem().nDefaultSource = 7;
    std::vector<BYTE> paper(ENTRY_PAPER_RECORD_SIZE, 0);
    const SHORT id = 5, weight = 220;
    std::memcpy(paper.data() + ENTRY_PAPER_ID, &id, 2);
    std::memcpy(paper.data() + ENTRY_PAPER_WEIGHT, &weight, 2);
    std::vector<BYTE> entries(2 * PER_PAGE_ENTRY_SIZE, 0);
    const LONG sources[2] = {3, 0x7FFF};
    for (int i = 0; i < 2; ++i) {
        BYTE* e = entries.data() + i * PER_PAGE_ENTRY_SIZE;
        const SHORT none = 255;
        std::memcpy(e + PP_STAPLE, &none, 2);
        std::memcpy(e + PP_ENTRY_PAPER_ID, &id, 2);
        std::memcpy(e + PP_PAPER_SOURCE, &sources[i], 4);
    }
    PerPageList list = {};
    list.dwCount = 2;
    list.pEntries = entries.data();
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    w->PerPage.pLists[2] = &list;
    w->PerPage.pEntryPapers = paper.data();
    w->PerPage.nEntryPapers = 1;
    struct Case {
        LONG stop, message;
        std::vector<LONG> messages;
        SHORT paperAfter;
        BOOL reported;
    };
    for (const Case& c : {Case{1, 0, {643}, 0, TRUE}, Case{1, 652, {652}, 0, TRUE}, Case{0, 0, {}, 5, FALSE}}) {
        script_->nEntryStop = c.stop;
        script_->nEntryMessage = c.message;
        script_->EntryPaper = {};
        ASSERT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
        EXPECT_EQ(CheckPerPageLists(page_, 1159, TRUE), c.reported) << c.stop << " " << c.message;
        for (LONG e = 0; e < 2; ++e) {
            EXPECT_EQ(Messages(2, e), c.messages) << e;
            EXPECT_EQ(CopyPaperId(2, e), c.paperAfter) << e;
        }
        // Asked for the entry's own source, or the default one for "same as the document"; the
        // per-page mode with the perfect-binding flag.
        EXPECT_EQ(script_->EntryPaper.nCalls, 2);
        const LONG* a = script_->EntryPaper.Args;
        EXPECT_EQ(a[0], weight);
        EXPECT_EQ(a[1], 7);
        EXPECT_EQ(a[2], 1610);
        EXPECT_EQ(a[3], 3);
        EXPECT_EQ(a[4], 1);
    }
}

}  // namespace
