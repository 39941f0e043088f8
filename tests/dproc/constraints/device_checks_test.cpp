// The device-dependent library's checks as the engine asks them: the real ZELTOR_D.DLL answers from
// the model in its folder; the hand-written rules and the change texts turn its answers into messages.
#include <string>
#include <vector>

#include "device_options.h"
#include "engine_fixture.h"
#include "startup/startup.h"
#include "win/memory.h"
#include "win/modules.h"
#include "base/feature_work_banks.h"
#include "constraints/constraint_work_area.h"
#include "per_page_records.h"

namespace {

using ce::EngineTest;
using ce::g_boxes;

constexpr LONG kBasics = 100, kPerPage = 137;

class DeviceCheckTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
        library_ = LoadLibraryW(ce::W(DDPROC_LIBRARY).c_str());
        ASSERT_NE(library_, nullptr);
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
};

// Every name ZELTOR_U binds of the library resolves.
TEST_F(DeviceCheckTest, EveryBoundNameResolves) {
    for (int i = 0; i < DDPROC_ENTRY_COUNT; ++i) EXPECT_NE(DDProcEntryPoint(i), nullptr) << DDProcEntryNames[i];
}

TEST_F(DeviceCheckTest, EntryPapersOfTheTraysAskTheDevice) {
    OpenPage(kBasics, {3014, 3017, 3020});
    oem().byMediaWeightUnit = 0;
    oem().nDefaultSource = 3;
    oem().nCoverTray = 5;
    oem().nFrontCoverTray = 6;
    struct Case {
        LONG control;
        OemTrayEntryName entry;
        BYTE perfectBinding;
        const char* text;
    };
    // With perfect binding the main tray takes only cover weights (259 to 261); the binder's tray
    // (3017) refuses the weights it cannot bind; the front cover tray only weight 267.
    const Case cases[] = {
        {3014, Entry(2, 120), 1, "Cst lead:\r\nCst 477"},
        {3014, Entry(2, 260), 1, ""},
        {3014, Entry(0, 120), 1, ""},  // no entry paper: nothing is asked
        {3014, Entry(2, 267), 0, "Cst lead:\r\nCst 664"},
        {3014, Entry(2, 120), 0, ""},
        {3017, Entry(4, 200, 0, 1), 1, "Cst lead:\r\nCst 698\r\nCst 737"},
        {3017, Entry(4, 262, 270), 1, "Cst lead:\r\nCst 816"},
        {3020, Entry(7, 90, 270), 1, "Cst lead:\r\nCst 816"},
        {3020, Entry(7, 267, 270), 1, "Cst lead:\r\nCst 664\r\nCst 816"},
    };
    for (const Case& c : cases) {
        OemTrayEntryNameSet& s = oem().TrayEntryNameSetInfo;
        s.InTaryEntryName[0] = s.PBTaryEntryName[0] = s.FCTaryEntryName[0] = OemTrayEntryName{};
        (c.control == 3014   ? s.InTaryEntryName
         : c.control == 3017 ? s.PBTaryEntryName
                             : s.FCTaryEntryName)[0] = c.entry;
        oem().bPerfectBinding = c.perfectBinding;
        EXPECT_EQ(Collect(c.control), c.text) << c.control << " " << c.entry.nValueMediaWeight;
    }
}

TEST_F(DeviceCheckTest, PerPageEntryPaperOnThePostInserter) {
    OpenPage(kPerPage, {1539, 1610});
    std::vector<BYTE> paper(ENTRY_PAPER_RECORD_SIZE, 0), edited(PER_PAGE_ENTRY_SIZE, 0);
    const SHORT id = 9, weight = 267, media = 270;
    std::memcpy(paper.data() + ENTRY_PAPER_ID, &id, 2);
    std::memcpy(paper.data() + ENTRY_PAPER_WEIGHT, &weight, 2);
    std::memcpy(paper.data() + ENTRY_PAPER_MEDIA_TYPE, &media, 2);
    std::memcpy(edited.data() + PP_ENTRY_PAPER_ID, &id, 2);
    edited[0] = u'1';
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    w->PerPage.pEntryPapers = paper.data();
    w->PerPage.pEditedEntry = edited.data();
    w->PerPage.nEntryPapers = 1;
    oem().nDefaultSource = 1004;
    struct Case {
        LONG source;
        const char* text;
    };
    // 699 for a post-inserter tray, 664 for any other; the entry paper's envelope type adds 816.
    // "Same as Document" is asked with the default source.
    for (const Case& c : {Case{1002, "Cst lead:\r\nCst 699\r\nCst 816"}, Case{3, "Cst lead:\r\nCst 664\r\nCst 816"},
                          Case{0x7FFF, "Cst lead:\r\nCst 699\r\nCst 816"}}) {
        std::memcpy(edited.data() + PP_PAPER_SOURCE, &c.source, 4);
        EXPECT_EQ(Collect(1610, 10), c.text) << c.source;
    }
    // Another attribute being edited asks nothing about the entry paper.
    EXPECT_EQ(Collect(1610, 3), "");
    w->PerPage = {};
}

TEST_F(DeviceCheckTest, PerfectBindingCoverTray) {
    OpenPage(kBasics, {2311, 2313});
    oem().byMediaWeightUnit = 0;
    // The model's options with a paper-feed unit of six trays.
    std::vector<DeviceOptionRow> rows;
    for (const DeviceOptionRow* r = table_; r->szName[0]; ++r) rows.push_back(*r);
    std::vector<OptionItem> units(3);
    std::strcpy(units[0].szName, "DisOpInTrayUnit");
    std::strcpy(units[1].szName, "OpInTrayUnit1");
    DeviceOptionRow unit = {};
    unit.dwSize = sizeof unit;
    std::strcpy(unit.szName, "OpInTrayUnit");
    unit.nNumber = static_cast<LONG>(rows.size());
    unit.pValues = units.data();
    const size_t at = rows.size();
    rows.push_back(unit);
    rows.push_back(DeviceOptionRow{});
    ProcSetRecords({model_.get(), rows.data(), nullptr, nullptr, nullptr});
    devOption().nOptionValue[at] = 1;
    oem().bPerfectBinding = 1;
    for (OemPaperTypeInfo& t : oem().PTInfoEach) {
        t.nPaperWeight = 256;  // plain paper: neither a cover weight nor a cover type
        t.nPaperType2 = 0;
        t.nPaperPrePunched = 0;
    }
    oem().nCoverTray = 2;
    struct Case {
        LONG control;
        bool usableTray3;
        const char* text;
    };
    // 2313 reports on the chosen tray (its first four messages), 2311 on the lack of any usable tray.
    const Case cases[] = {
        {2313, true, "Cst lead:\r\nCst 698\r\nCst 816"},
        {2311, true, ""},
        {2311, false, "Cst lead:\r\nCst 698\r\nCst 816"},
    };
    for (const Case& c : cases) {
        oem().PTInfoEach[2].nPaperWeight = c.usableTray3 ? 262 : 256;
        oem().PTInfoEach[2].nPaperType2 = c.usableTray3 ? 258 : 0;
        EXPECT_EQ(Collect(c.control), c.text) << c.control << " " << c.usableTray3;
    }
    // A tray at or above the unit's count is not asked about.
    oem().nCoverTray = 6;
    EXPECT_EQ(Collect(2313), "");
    ProcSetRecords({model_.get(), table_, nullptr, nullptr, nullptr});
}

// The change texts of the staple and punch modes, announced only when the library asks for them.
TEST_F(DeviceCheckTest, StapleAndPunchAnnouncementsAskTheLibrary) {
    struct Case {
        bool punch;
        BYTE musenToji;    // seamless binding: the library asks for no announcement
        const char* text;  // the change text shown, "" for none
    };
    const Case cases[] = {
        {false, 0, "Chg lead:\r\nChg 410"},
        {false, 1, ""},
        {true, 0, "Chg lead:\r\nChg 411"},
        {true, 1, ""},
    };
    for (const Case& c : cases) {
        OpenPage(101, {1046});
        ConstraintWorkArea* w = WorkAreaFields(workArea());
        w->nPreviousPaperSize = 9;
        w->nPreviousOutPaperSize = 9;
        w->nMediaListRow = 2;
        // Duplex 4 with the linked output paper makes the engine ask before it announces.
        ConstraintIndices().bPaperSizeTwice = 1;
        oem().nDuplex = 4;
        oem().nBinding = 16;
        oem().nPaperSize = 9;
        oem().nOutPaperSize = 9;
        oem().bMusenToji = c.musenToji;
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
        g_boxes.clear();
        EXPECT_EQ(DoConstraints(FALSE, page_, nullptr, 1046, -1, nullptr), CONSTRAINT_DONE);
        const std::string shown = g_boxes.empty() ? "" : Text(g_boxes[0]);
        EXPECT_EQ(shown, c.text) << c.punch << " " << int(c.musenToji);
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
    const SHORT id = 5;
    std::memcpy(paper.data() + ENTRY_PAPER_ID, &id, 2);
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
        SHORT weight;
        LONG source;
        std::vector<LONG> messages;
        SHORT paperAfter;
        BOOL reported;
    };
    // With perfect binding only cover weights (259 to 261) pass on the main trays, and the
    // post-inserter trays take no entry paper; 643 for each refused entry.
    for (const Case& c : {Case{220, 3, {643}, 0, TRUE}, Case{260, 3, {}, 5, FALSE}, Case{260, 1002, {643}, 0, TRUE}}) {
        std::memcpy(paper.data() + ENTRY_PAPER_WEIGHT, &c.weight, 2);
        for (int i = 0; i < 2; ++i) {
            BYTE* e = entries.data() + i * PER_PAGE_ENTRY_SIZE;
            std::memcpy(e + PP_ENTRY_PAPER_ID, &id, 2);
            std::memcpy(e + PP_PAPER_SOURCE, i == 0 ? &c.source : &sources[1], 4);
        }
        oem().nDefaultSource = static_cast<SHORT>(c.source);
        ASSERT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
        EXPECT_EQ(CheckPerPageLists(page_, 1159, TRUE), c.reported) << c.weight << " " << c.source;
        for (LONG e = 0; e < 2; ++e) {
            EXPECT_EQ(Messages(2, e), c.messages) << e;
            EXPECT_EQ(CopyPaperId(2, e), c.paperAfter) << e;
        }
    }
}

}  // namespace
