// Stop icons: the relation rows' icons and tips beside their targets' labels, the hand-written
// icon rules with their lead lines once per slot, the watermark limits and the OHP interleave clear.
#include "constraints/ui_sink.h"
#include "engine_fixture.h"
#include "framework/work_area.h"
#include "base/custom_paper_block.h"
#include "constraints/constraint_work_area.h"
#include "per_page_records.h"

namespace {

using ce::EngineTest;
using ce::W;

// Page ids handed to OpenPage. The tests of icon 1154 open page 203; two later tests write other
// page ids (137 and 110) inline because they need controls of those pages.
constexpr LONG kBasics = 100, kCover = 203;
// A table of one hint row: the icon rules need no rows of their own.
const char* const kOneHint =
    "  relation 1024\n    first feature=Copies\n    name feature=Copies item=99 op=1005\n"
    "    values 0 1017\n    pair 1032 1\n  end\n";

// Shared steps of the icon tests. A test loads its relation rows, opens a page with the icon
// controls it wants to watch, writes the settings, device options and work area, runs Refresh and
// compares Tip with the expected text. Model data loaded with LoadModelBytes comes before the rows
// and the page. Pass facts set through Facts stay in force until the next override, so a test that
// depends on them sets them before its Refresh.
class StopIconTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The recording sink is reached through a global accessor, so icons shown by an earlier
        // test would otherwise still be there for Tip to find.
        DefaultConstraintUi().Reset();
        // Lead entries end with an escaped line break, which the rules cut off.
        for (LONG n : {1, 2, 3, 6, 7, 8, 9}) SetTip(n, "Lead" + std::to_string(n) + "\\n");
    }
    // The facts override is global too. It is dropped here so that the next test starts from the
    // facts the engine finds by itself.
    void TearDown() override {
        OverrideConstraintPassFacts(nullptr);
        EngineTest::TearDown();
    }
    // Replaces entry n of the tip pool. The pool is one flat array of slots of MESSAGE_POOL_CHARS
    // characters, so entry n starts at n * MESSAGE_POOL_CHARS. The text must be shorter than a
    // slot to leave room for its terminator.
    void SetTip(LONG n, const std::string& text) {
        WCHAR* at = &pools_[POOL_TOOLCHIP][static_cast<size_t>(n) * MESSAGE_POOL_CHARS];
        // Clearing the whole slot removes the tail of a longer old text and supplies the
        // terminator, since the copy below brings none. With an empty text this leaves an empty
        // entry, which several tests use to switch a message off.
        std::memset(at, 0, MESSAGE_POOL_CHARS * sizeof(WCHAR));
        const std::u16string w = W(text);
        std::memcpy(at, w.data(), w.size() * 2);
    }
    // Facts without a parameter here keep the defaults of ConstraintPassFacts. The tab paper test
    // needs nt52sp2 as well and therefore fills the structure itself.
    void Facts(bool connection, bool newOS, bool coreSheet = true, bool admin = false) {
        ConstraintPassFacts f;
        f.connection = connection;
        f.newOS = newOS;
        f.coreSheet = coreSheet;
        f.admin = admin;
        OverrideConstraintPassFacts(&f);
    }
    // The tip of an icon after a refresh, "-" when the icon is not shown.
    std::string Tip(LONG icon) {
        // A control without a slot and a slot that is hidden both give "-". A shown icon with an
        // empty tip gives an empty string instead, so the two states stay apart in a failure
        // message.
        const RecordingConstraintUi::Slot* s = DefaultConstraintUi().SlotOf(icon);
        if (!s || !s->bShown) return "-";
        std::string text;
        // Narrowing unit by unit is enough because the expected tips are plain ASCII.
        for (const WCHAR* p = s->szTip; *p; ++p) text += static_cast<char>(*p);
        return text;
    }
    // Runs a pass over the open page and expects it to finish. A failed ASSERT leaves this helper
    // but not the calling test, so the Tip comparisons after it still run and may fail as well.
    void Refresh() { ASSERT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE); }
    // A list box on the page whose items carry the records given; sel -1 selects nothing.
    void AddList(LONG id, const std::vector<std::vector<BYTE>>& records, LONG sel) {
        // For a child window the menu argument is the control id, which is how the rules can find
        // the list on the page. The style has no LBS_SORT, so items keep the order of the records
        // and an item's index equals its record's index.
        HWND box = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page_,
                                   reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
        ASSERT_NE(box, nullptr);
        for (const auto& r : records) {
            // The item data points into the stored copy, not into the caller's vector, because the
            // caller's records may be gone or changed by the time a pass reads them.
            records_.push_back(r);
            const LRESULT at = SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"item"));
            SendMessageW(box, LB_SETITEMDATA, static_cast<WPARAM>(at),
                         reinterpret_cast<LPARAM>(records_.back().data()));
        }
        // An index of -1 clears the selection of a single-selection list box.
        SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    }
    template <typename T>
    static void Put(std::vector<BYTE>& r, size_t at, T v) {
        std::memcpy(r.data() + at, &v, sizeof v);
    }
    // Selects a device option's value by name. nOptionValue runs parallel to the option table and
    // holds the position of the value within the row's pValues, not a number of the value. Both
    // tables end at an empty name. A name that is not found changes nothing and reports nothing,
    // so a misspelt one leaves the value of the previous case in place.
    void SetOption(const char* option, const char* value) {
        for (LONG i = 0; table_[i].szName[0]; ++i)
            if (std::strcmp(table_[i].szName, option) == 0)
                for (LONG v = 0; table_[i].pValues[v].szName[0]; ++v)
                    if (std::strcmp(table_[i].pValues[v].szName, value) == 0) devOption().nOptionValue[i] = v;
    }
    // Backing store of the list items' data. A deque does not move its elements when it grows at
    // the end, so the pointers handed to earlier items stay valid; the records live as long as the
    // fixture.
    std::deque<std::vector<BYTE>> records_;
};

// A watermark list item: the shared flag and a record whose key is empty until it is stored.
std::vector<BYTE> WatermarkItem(LONG shared, bool stored) {
    // The flag fills the first four bytes and the key starts at byte 4. One character there is
    // enough to make the key non-empty and the item count as stored.
    std::vector<BYTE> r(456, 0);
    std::memcpy(r.data(), &shared, 4);
    if (stored) r[4] = 'K';
    return r;
}
// A preset: its private flag and the fixed-entry flag of its header.
std::vector<BYTE> Preset(bool personal, bool factory = false) {
    // The buffer ends right after the fixed-entry flag, so the private flag and the link at
    // PRESET_NEXT, which PresetLimits writes, must lie before that end.
    std::vector<BYTE> r(PRESET_FIXED + sizeof(WORD), 0);
    const LONG flag = personal ? 1 : 0;
    const WORD fixed = factory ? 1 : 0;
    std::memcpy(r.data() + PRESET_PRIVATE, &flag, 4);
    std::memcpy(r.data() + PRESET_FIXED, &fixed, 2);
    return r;
}

// Both rows test Copies against MediaType and share message 40; the second adds 41. With 4 copies
// both messages already appear, and with 6 message 40 is still listed once. The case of 1 copy
// stands between two that show the icon, so the icon must go off and come back. The lead ends in a
// bare "\n" here, its own expanded break, whereas the hand-written rules cut that break and join
// with "\r\n".
TEST_F(StopIconTest, RelationRowsExplainBesideTheLabel) {
    LoadConstraints(R"(  relation 1022
    first feature=MediaType
    name feature=Copies item=5 op=1013
    values 0 1017
    pair 1031 40
  end
  relation 1022
    first feature=MediaType
    name feature=Copies item=3 op=1013
    values 0 1017
    pair 1031 40
    pair 1031 41
  end
)");
    OpenPage(kBasics, {1003, 1011, 1108});
    struct Case {
        WORD copies;
        const char* tip;
    };
    // The lead line once (its line breaks expanded), joined to the first message; the same message
    // from two rows once.
    for (const Case& c : {Case{6, "Lead1\nTip 40\r\nTip 41"}, Case{4, "Lead1\nTip 40\r\nTip 41"}, Case{1, "-"},
                          Case{5, "Lead1\nTip 40\r\nTip 41"}}) {
        oem().nCopies = c.copies;
        Refresh();
        EXPECT_EQ(Tip(1108), c.tip) << c.copies;
    }
}

// Several rules write to the same icon, and the lead line may appear once however many of them
// speak. In the third case messages 304 and 312 share one "Lead1". Tip 158 on icon 1219 comes from
// a rule without a lead and is set off by a blank line; it is there in each case, and
// SharedFolderAndOverlayLists shows what turns it off.
TEST_F(StopIconTest, LeadLinesOncePerSlot) {
    LoadModelBytes(ModelWith("EMFSpool = Enable"));
    LoadConstraints(kOneHint);
    OpenPage(kBasics, {1219, 2596, 2214, 2533});
    devOption().nEMFSpool = 1;
    oem().bWmk = 1;
    struct Case {
        bool connection, newOS;
        const char* overlay;  // 1219
        const char* blank;    // 2596
        const char* perPage;  // 2214
    };
    // Icon 2214 speaks only for a connection on an old system. Icon 2596 has message 304 in each
    // row and gains 312 in the row with both a connection and a new system.
    const Case cases[] = {
        {true, false, "Lead1\r\nTip 304\r\n\r\nTip 158", "Lead1\r\nTip 304", "Lead1\r\nTip 304"},
        {false, false, "Tip 158", "Lead1\r\nTip 304", "-"},
        {true, true, "Lead1\r\nTip 304\r\nTip 312\r\n\r\nTip 158", "Lead1\r\nTip 304\r\nTip 312", "-"},
    };
    for (const Case& c : cases) {
        Facts(c.connection, c.newOS);
        Refresh();
        EXPECT_EQ(Tip(1219), c.overlay) << c.connection << c.newOS;
        EXPECT_EQ(Tip(2596), c.blank) << c.connection << c.newOS;
        EXPECT_EQ(Tip(2214), c.perPage) << c.connection << c.newOS;
        // A second pass starts from empty tips: still one lead line.
        Refresh();
        EXPECT_EQ(Tip(2596), c.blank);
    }
}

// Lines within a section are joined by one line break, sections by a blank line. A connection gets
// Lead6 and the extra section of Lead9; without one, the same four texts come under Lead7 and the
// Lead9 section is missing.
TEST_F(StopIconTest, SectionLeadsSeparateWithABlankLine) {
    LoadModelBytes(ModelWith("EMFSpool = Enable\nUserAuthentication = Enable\nAccountTrackSetting = Enable"));
    LoadConstraints(kOneHint);
    OpenPage(kBasics, {2503});
    devOption().nOutputMethodPreserve = 1;
    Facts(true, false);
    Refresh();
    EXPECT_EQ(Tip(2503), "Lead6\r\nTip 316\r\nTip 317\r\nTip 318\r\nTip 319\r\n\r\nLead9\r\nTip 329");
    Facts(false, false);
    Refresh();
    EXPECT_EQ(Tip(2503), "Lead7\r\nTip 316\r\nTip 317\r\nTip 318\r\nTip 319");
    // Without any of the four texts the icon stays off.
    for (LONG n : {316, 317, 318, 319}) SetTip(n, "");
    // The facts still say there is no connection, so the Lead9 section cannot keep the icon on.
    // What remains would be a lead without a message, and that must not show an icon.
    Refresh();
    EXPECT_EQ(Tip(2503), "-");
}

// The model's mode decides where the setting is read. Mode 1 follows nFixSecurePrint of the device
// options and ignores the option row: the first two cases give the opposite option and still
// follow the device value. Mode 2 follows the option row, so a device value of 1 with the "Dis"
// option adds nothing. The two modes also bring different messages, 326 and 327.
TEST_F(StopIconTest, FixedSecurePrintSectionsOfTheSpoolingIcon) {
    LoadModelBytes(ModelWith("EMFSpool = Enable\nFixSecurePrint = TYPE2"));
    ASSERT_EQ(model_->FixSecurePrint, 2);
    LoadConstraints(kOneHint);
    OpenPage(kBasics, {2503});
    devOption().nOutputMethodPreserve = 1;
    for (LONG n : {316, 317, 318, 319}) SetTip(n, "");  // no authentication section
    struct Case {
        LONG modelMode;
        SHORT deviceFixed;
        const char* option;  // OpFixSecurePrint
        bool connection;
        const char* tip;
    };
    const Case cases[] = {
        {1, 1, "DisOpFixSecurePrint", true, "Lead9\r\nTip 329\r\n\r\nLead1\r\nTip 326"},
        {1, 0, "EnaOpFixSecurePrint", true, "Lead9\r\nTip 329"},
        {2, 1, "EnaOpFixSecurePrint", true, "Lead9\r\nTip 329\r\n\r\nLead1\r\nTip 327"},
        {2, 1, "DisOpFixSecurePrint", true, "Lead9\r\nTip 329"},
        {2, 1, "EnaOpFixSecurePrint", false, "-"},  // the sections are for connections only
    };
    for (const Case& c : cases) {
        // The mode is written straight into the loaded model. The TYPE2 text above serves to check
        // that the loader turns it into 2.
        model_->FixSecurePrint = c.modelMode;
        devOption().nFixSecurePrint = c.deviceFixed;
        SetOption("OpFixSecurePrint", c.option);
        Facts(c.connection, false);
        Refresh();
        EXPECT_EQ(Tip(2503), c.tip) << c.modelMode << " " << c.deviceFixed << " " << c.option;
    }
}

// Message 315 depends on the row selected in the list as well as on the facts. Its lead is Lead3
// without a connection and Lead2 with one; a connection on a new system, another option or no
// selection gives no icon.
TEST_F(StopIconTest, AuthenticationOptionSelectedInTheConfigureList) {
    LoadModelBytes(ModelWith("EMFSpool = Enable"));
    LoadConstraints(kOneHint);
    // List 1078 carries the device options' numbers; 0 selects the first item.
    auto number = [&](const char* name) {
        // The list items carry the row's nNumber, unlike SetOption, which works with positions in
        // the table.
        for (LONG i = 0; table_[i].szName[0]; ++i)
            if (std::strcmp(table_[i].szName, name) == 0) return table_[i].nNumber;
        // Records the failure without leaving the lambda, which has to return a number; an unknown
        // name then continues with 0.
        ADD_FAILURE() << name;
        return LONG{0};
    };
    struct Case {
        const char* option;  // the selected row, none for no selection
        bool connection, newOS;
        const char* tip;
    };
    const Case cases[] = {
        {"DevUserAuthentication", false, false, "Lead3\r\nTip 315"},
        {"DevUserAuthentication", true, false, "Lead2\r\nTip 315"},
        {"DevUserAuthentication", true, true, "-"},
        {"OpFixSecurePrint", false, false, "-"},
        {nullptr, false, false, "-"},
    };
    for (const Case& c : cases) {
        OpenPage(kBasics, {2502});
        // Built by hand instead of with AddList because the item data is an option number here,
        // not a pointer to a record.
        HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, page_,
                                    reinterpret_cast<HMENU>(static_cast<LONG_PTR>(1078)), nullptr, nullptr);
        ASSERT_NE(list, nullptr);
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"option"));
        // Without an option the item carries -1 and nothing is selected, so the item cannot pass
        // for an authentication row.
        SendMessageW(list, LB_SETITEMDATA, 0, c.option ? number(c.option) : -1);
        SendMessageW(list, LB_SETCURSEL, c.option ? 0 : static_cast<WPARAM>(-1), 0);
        Facts(c.connection, c.newOS);
        Refresh();
        EXPECT_EQ(Tip(2502), c.tip) << (c.option ? c.option : "none") << c.connection << c.newOS;
    }
}

// One-sided printing gives messages 91 and 101. Two-sided printing with the "same" and "auto"
// flags set gives 90 and 100, and with both flags off it gives nothing. Icon 3390 repeats the
// image shift message in the two-sided case but stays off for the one-sided one. Message 42
// appears for source 3 with two-sided printing and not for source 7.
TEST_F(StopIconTest, SettingsRules) {
    model_->PaperSourceTraySetting = 1;
    LoadConstraints(kOneHint);
    OpenPage(kBasics, {1108, 1399, 1425, 3390});
    struct Case {
        BYTE duplex, bindingSame, shiftAuto;
        SHORT source;
        const char *paper, *bindShift, *imageShift, *imageShiftTab;
    };
    const Case cases[] = {
        {1, 1, 1, 7, "-", "Tip 91", "Tip 101", "-"},
        {2, 1, 1, 3, "Tip 42", "Tip 90", "Tip 100", "Tip 100"},
        {2, 0, 0, 7, "-", "-", "-", "-"},
    };
    for (const Case& c : cases) {
        oem().nDuplex = c.duplex;
        oem().bBindingSame = c.bindingSame;
        oem().bImgShiftBackAuto = c.shiftAuto;
        oem().nDefaultSource = c.source;
        Refresh();
        EXPECT_EQ(Tip(1108), c.paper) << int(c.duplex);
        EXPECT_EQ(Tip(1399), c.bindShift) << int(c.duplex);
        EXPECT_EQ(Tip(1425), c.imageShift) << int(c.duplex);
        EXPECT_EQ(Tip(3390), c.imageShiftTab) << int(c.duplex);
    }
}

// The limits are compared for equality, not "at least". A user with 20 private watermarks gets
// message 183, one with 21 gets none. The administrator's message 182 needs both counts at their
// limits, 30 public and 20 private; 29 and 20 or 30 and 19 leave the icon off.
TEST_F(StopIconTest, WatermarkLimitsAreExact) {
    LoadConstraints(kOneHint);
    OpenPage(kBasics, {2217, 2219});
    struct Case {
        bool admin;
        LONG publicCount, privateCount;
        const char* limit;
    };
    const Case cases[] = {
        {false, 0, 19, "-"},       {false, 0, 20, "Tip 183"}, {false, 30, 21, "-"},
        {true, 30, 20, "Tip 182"}, {true, 29, 20, "-"},       {true, 30, 19, "-"},
    };
    for (const Case& c : cases) {
        Facts(false, true, true, c.admin);
        // This page has no watermark list, so the counts come from the work area.
        // WatermarkListRows reaches the same limits by filling list 1681 and leaves these two
        // fields alone.
        WorkAreaFields(workArea())->nPublicWatermarks = c.publicCount;
        WorkAreaFields(workArea())->nPrivateWatermarks = c.privateCount;
        Refresh();
        EXPECT_EQ(Tip(2217), c.limit) << c.admin << " " << c.publicCount << " " << c.privateCount;
    }
    // For a user who is not an administrator, message 20 on the sharing icon does not wait for a
    // limit: the counts left by the last case are 30 and 19.
    Facts(false, true, true, false);
    Refresh();
    EXPECT_EQ(Tip(2219), "Tip 20");
    // The administrator's rows look at the selection of the watermark list, which this page lacks.
    Facts(false, true, true, true);
    // Thirty public watermarks would bring message 22 if a list item were there to look at, so the
    // "-" below shows that the missing list alone keeps the icon off.
    WorkAreaFields(workArea())->nPublicWatermarks = 30;
    Refresh();
    EXPECT_EQ(Tip(2219), "-");
}

TEST_F(StopIconTest, UncollatedCopiesOnOhpClearTheInterleave) {
    // The model's transparency row stands for "OHP2" here, the other name the rule knows.
    for (OptionParamItem* item = model_->pMediaType; item && item->szName[0];
         item = reinterpret_cast<OptionParamItem*>(
             const_cast<OptionItem*>(NextOptionItem(reinterpret_cast<OptionItem*>(item)))))
        if (std::strcmp(item->szName, "OHP") == 0) std::strcpy(item->szName, "OHP2");
    LoadConstraints(kOneHint);
    OpenPage(kCover, {1154});
    // Source 7 is the automatic tray, whose media is kept in PTInfoAuto. The value is looked up
    // after the rename above because the name "OHP2" does not exist before it.
    oem().nDefaultSource = 7;
    oem().PTInfoAuto.nPaperType2 = static_cast<SHORT>(ValueOf("MediaType", "OHP2"));
    struct Case {
        BYTE collate;
        WORD copies;
        BYTE ohpAfter;
        const char* tip;
    };
    // The rule needs both conditions, uncollated output and more than one copy. With 3 collated
    // copies or a single uncollated one the interleave stays 1; with 3 uncollated copies it
    // becomes 0 and message 132 explains why.
    for (const Case& c : {Case{1, 3, 1, "-"}, Case{0, 1, 1, "-"}, Case{0, 3, 0, "Tip 132"}}) {
        oem().bCollate = c.collate;
        oem().nCopies = c.copies;
        // Set again in each round because the pass itself writes this setting; otherwise a cleared
        // value would carry over into the next case.
        oem().bOHP = 1;
        Refresh();
        EXPECT_EQ(oem().bOHP, c.ohpAfter) << int(c.collate) << " " << c.copies;
        EXPECT_EQ(Tip(1154), c.tip);
        // The pass also publishes the outcome in this global, which must agree with the setting
        // after both a kept and a cleared interleave.
        EXPECT_EQ(OhpInterleaveEnabled, c.ohpAfter);
    }
}

// Shows which media the OHP rule reads. With media per tray, source 1 takes its own row, source 7
// the automatic tray and source 5, which has no row, the document's media. Without media per tray
// the document's media counts whatever the source. The fields that should be ignored mostly hold
// the opposite media, so reading the wrong one changes the result.
TEST_F(StopIconTest, OhpMediaOfTheSelectedSource) {
    const SHORT ohp = static_cast<SHORT>(ValueOf("MediaType", "OHP")),
                plain = static_cast<SHORT>(ValueOf("MediaType", "Plain"));
    // If both names gave the same value, the cases below could not tell the media apart.
    ASSERT_NE(ohp, plain);
    LoadConstraints(kOneHint);
    struct Case {
        LONG perTray;  // the model keeps media per tray
        SHORT source;  // 7 the automatic tray; 1 has a row of its own; 5 has none
        SHORT autoMedia, rowMedia, documentMedia;
        const char* tip;
    };
    const Case cases[] = {
        {1, 1, plain, ohp, plain, "Tip 132"},
        {1, 1, ohp, plain, ohp, "-"},
        {1, 7, ohp, plain, plain, "Tip 132"},
        {1, 5, plain, ohp, ohp, "Tip 132"},  // a source without a row takes the document's media
        {0, 1, plain, ohp, plain, "-"},
        {0, 1, plain, plain, ohp, "Tip 132"},
    };
    for (const Case& c : cases) {
        OpenPage(kCover, {1154});
        model_->PaperSourceTraySetting = c.perTray;
        oem().nDefaultSource = c.source;
        oem().PTInfoAuto.nPaperType2 = c.autoMedia;
        // Rows are matched by nValue. Clearing them and giving number 1 to the row at index 2
        // leaves one match for source 1, and shows that the source is not used as an index.
        for (OemPaperTypeInfo& row : oem().PTInfoEach) row.nValue = 0;
        oem().PTInfoEach[2].nValue = 1;
        oem().PTInfoEach[2].nPaperType2 = c.rowMedia;
        oem().nMediaType = c.documentMedia;
        // Uncollated output with two copies satisfies the other half of the rule, so the media
        // alone decides the icon.
        oem().bCollate = 0;
        oem().nCopies = 2;
        Refresh();
        EXPECT_EQ(Tip(1154), c.tip) << c.perTray << " " << c.source;
    }
}

// The two icons react to opposite states of the profile index. Icon 3340 needs output size 359
// together with index 0; icon 3351 shows for index 3 whether the output size is 359 or 9.
TEST_F(StopIconTest, PaperProfileIcons) {
    LoadConstraints(kOneHint);
    struct Case {
        SHORT outPaper, profile;
        const char *sameAsProfile, *feed;  // 3340, 3351
    };
    const Case cases[] = {
        {359, 0, "Tip 337", "-"},
        {359, 3, "-", "Lead2\r\nTip 299"},
        {9, 3, "-", "Lead2\r\nTip 299"},
        {9, 0, "-", "-"},
    };
    for (const Case& c : cases) {
        OpenPage(kBasics, {3340, 3351});
        oem().nOutPaperSize = c.outPaper;
        oem().InTrayPPFValue.nPPFIndex = c.profile;
        Refresh();
        EXPECT_EQ(Tip(3340), c.sameAsProfile) << c.outPaper << " " << c.profile;
        EXPECT_EQ(Tip(3351), c.feed) << c.outPaper << " " << c.profile;
    }
}

// The limits and sharing rows again, this time counted from the items of list 1681. For the
// administrator with sharing on, 20 private items give message 21 and 19 give none; with sharing
// off, 30 shared items give message 22 and 29 give none. With nothing selected, icons 2218 and
// 2219 stay off although message 182 still reports both limits. A user sees message 20 whatever
// the list holds.
TEST_F(StopIconTest, WatermarkListRows) {
    LoadConstraints(kOneHint);
    struct Case {
        bool admin, sharing;
        std::vector<std::pair<LONG, bool>> items;  // {shared, stored}
        LONG sel;
        WORD listPos;
        const char *limit, *fresh, *share, *personal;  // 2217, 2218, 2219, 2547
    };
    // The head items come first, so their positions stay known to sel and listPos however many
    // filler items follow.
    auto many = [](std::vector<std::pair<LONG, bool>> head, LONG shared, LONG personal) {
        for (LONG i = 0; i < shared; ++i) head.push_back({1, true});
        for (LONG i = 0; i < personal; ++i) head.push_back({0, true});
        return head;
    };
    const Case cases[] = {
        {false, true, {{0, false}, {1, true}}, 0, 0, "-", "Tip 184", "Tip 20", "Tip 151"},
        {false, true, {{0, false}, {1, true}}, 1, 0, "-", "Tip 185", "Tip 20", "-"},
        {false, false, {{0, false}}, 0, 0, "-", "-", "Tip 20", "-"},
        {false, false, many({}, 0, 20), 0, 0, "Tip 183", "Tip 185", "Tip 20", "-"},
        {false, false, many({}, 0, 19), 0, 0, "-", "Tip 185", "Tip 20", "-"},
        // The administrator: the item at the settings' list position decides the sharing rows.
        {true, true, many({{1, false}}, 0, 20), 3, 0, "-", "Tip 185", "Tip 21", "-"},
        {true, true, many({{1, false}}, 0, 19), 3, 0, "-", "Tip 185", "-", "-"},
        {true, true, {{0, false}, {1, true}}, 0, 1, "-", "-", "Tip 186", "-"},
        {true, false, many({}, 30, 0), 0, 0, "-", "Tip 185", "Tip 22", "-"},
        {true, false, many({}, 30, 20), -1, 0, "Tip 182", "-", "-", "-"},
        {true, false, many({}, 29, 20), 0, 0, "-", "Tip 185", "-", "-"},
    };
    for (const Case& c : cases) {
        OpenPage(kBasics, {2217, 2218, 2219, 2547});
        std::vector<std::vector<BYTE>> items;
        for (const auto& [shared, stored] : c.items) items.push_back(WatermarkItem(shared, stored));
        AddList(1681, items, c.sel);
        Facts(false, true, true, c.admin);
        WorkAreaFields(workArea())->bWatermarkSharing = c.sharing;
        // The list position in the settings is separate from the list's selection. One
        // administrator case selects item 3 while the position is 0, another selects item 0 while
        // the position is 1.
        oem().wWmkListPos = c.listPos;
        Refresh();
        const std::string at = std::to_string(c.admin) + std::to_string(c.sharing) + " " +
                               std::to_string(c.items.size()) + " sel " + std::to_string(c.sel);
        EXPECT_EQ(Tip(2217), c.limit) << at;
        EXPECT_EQ(Tip(2218), c.fresh) << at;
        EXPECT_EQ(Tip(2219), c.share) << at;
        EXPECT_EQ(Tip(2547), c.personal) << at;
    }
}

// A user gets message 20 for a private preset and nothing for a shared one. For the administrator,
// a shared preset meets the limit of 20 private ones (message 21) and a private preset the limit
// of 30 shared ones (message 22); one less gives no message. A factory preset has no sharing
// message, yet icon 1929 still reports the 20 private entries.
TEST_F(StopIconTest, PresetLimits) {
    LoadConstraints(kOneHint);
    struct Case {
        bool admin;
        std::vector<std::pair<bool, bool>> list;  // list 1907: {private, factory}
        LONG index;
        const char *sharing, *import;  // 1927, 1929
    };
    auto with = [](std::vector<std::pair<bool, bool>> head, LONG shared, LONG personal) {
        for (LONG i = 0; i < shared; ++i) head.push_back({false, false});
        for (LONG i = 0; i < personal; ++i) head.push_back({true, false});
        return head;
    };
    // The lists with 20 private fillers hold 21 items, indexes 0 to 20. Index 21 is thus one past
    // the end: the sharing icon has no preset to judge, while the import icon still counts the
    // list. Index -1 turns both icons off.
    const Case cases[] = {
        {false, {{true, false}}, 0, "Tip 20", "-"},
        {false, {{false, false}}, 0, "-", "-"},
        {true, with({{false, false}}, 0, 20), 0, "Tip 21", "Tip 4"},
        {true, with({{false, true}}, 0, 20), 0, "-", "Tip 4"},
        {true, with({{false, false}}, 0, 19), 0, "-", "-"},
        {true, with({{true, false}}, 30, 0), 0, "Tip 22", "-"},
        {true, with({{true, false}}, 29, 0), 0, "-", "-"},
        {true, with({{false, false}}, 0, 20), -1, "-", "-"},
        {true, with({{false, false}}, 0, 20), 21, "-", "Tip 4"},  // no preset at that index
    };
    for (const Case& c : cases) {
        OpenPage(kBasics, {1927, 1929});
        std::vector<std::vector<BYTE>> presets;
        for (const auto& [personal, factory] : c.list) presets.push_back(Preset(personal, factory));
        AddList(1907, presets, 0);
        // The preset in question is taken from this index, not from the list's selection, which is
        // item 0 in each case.
        WorkAreaFields(workArea())->nEditPresetIndex = c.index;
        Facts(false, true, true, c.admin);
        Refresh();
        EXPECT_EQ(Tip(1927), c.sharing) << c.admin << " " << c.list.size() << " " << c.index;
        EXPECT_EQ(Tip(1929), c.import) << c.admin << " " << c.list.size() << " " << c.index;
    }
    // The Save Easy Set popup counts the session's chain.
    struct Chain {
        bool admin;
        LONG shared, personal;
        const char* tip;
    };
    // Without administrator rights message 20 appears even for an empty chain. When both limits
    // are reached, 30 and 20, message 22 is the one shown; 29 and 20 gives 21, and 29 and 19 gives
    // none.
    for (const Chain& c : {Chain{false, 0, 0, "Tip 20"}, Chain{true, 30, 20, "Tip 22"}, Chain{true, 29, 20, "Tip 21"},
                           Chain{true, 29, 19, "-"}}) {
        OpenPage(kBasics, {1995});
        std::vector<std::vector<BYTE>> chain;
        for (LONG i = 0; i < c.shared + c.personal; ++i) chain.push_back(Preset(i >= c.shared));
        // Written as i + 1 < size because size() - 1 would wrap around for the empty chain. The
        // last preset keeps the zero bytes it was created with as its link, which ends the chain.
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
            const BYTE* next = chain[i + 1].data();
            std::memcpy(chain[i].data() + PRESET_NEXT, &next, sizeof next);
        }
        WorkAreaFields(workArea())->pPresets = chain.empty() ? nullptr : chain[0].data();
        Facts(false, true, true, c.admin);
        Refresh();
        EXPECT_EQ(Tip(1995), c.tip) << c.admin << " " << c.shared << " " << c.personal;
        // The chain's buffers are freed at the end of this round, so the work area must not keep a
        // pointer to them.
        WorkAreaFields(workArea())->pPresets = nullptr;
    }
}

// Name and password have a flag and an icon each, and the first two cases set one flag at a time.
// The flags count only for a recipient user and an authentication kind the model's targets cover:
// 3 covers both Engin and GeneralSV but not InterSV, while 1 leaves GeneralSV out.
TEST_F(StopIconTest, FixedUserNameAndPasswordFlags) {
    LoadConstraints(kOneHint);
    struct Case {
        BYTE recipient;
        const char* authentication;
        WORD targets;
        SHORT fixName, fixPassword;
        const char *name, *password;  // 3473, 3474
    };
    const Case cases[] = {
        {1, "DevUserAuthentic_Engin", 3, 1, 0, "Tip 349", "-"},
        {1, "DevUserAuthentic_GeneralSV", 3, 0, 1, "-", "Tip 338"},
        {1, "DevUserAuthentic_GeneralSV", 1, 1, 1, "-", "-"},  // the model fixes only the printer's
        {1, "DevUserAuthentic_InterSV", 3, 1, 1, "-", "-"},
        {0, "DevUserAuthentic_Engin", 3, 1, 1, "-", "-"},  // public user
    };
    for (const Case& c : cases) {
        OpenPage(kBasics, {3473, 3474});
        model_->FixUserNamePasswordTargetAuth = c.targets;
        oem().bRecipientUser = c.recipient;
        SetOption("DevUserAuthentication", c.authentication);
        devOption().nChkFixUserName = c.fixName;
        devOption().nChkFixPassword = c.fixPassword;
        Refresh();
        EXPECT_EQ(Tip(3473), c.name) << c.authentication << " " << c.targets;
        EXPECT_EQ(Tip(3474), c.password) << c.authentication << " " << c.targets;
    }
}

// On a new system message 311 appears only outside the core sheet. On an old one it needs nt52sp2
// and device spooling off, and without a connection it is followed by Lead1 and message 315. That
// lead is joined by a single line break, not by the blank line that separates the sections of icon
// 2503.
TEST_F(StopIconTest, TabPaperSpoolingOnOldAndNewSystems) {
    LoadModelBytes(ModelWith("EMFSpool = Enable"));
    LoadConstraints(kOneHint);
    OpenPage(kBasics, {2532});
    struct Case {
        bool newOS, sp2, connection, coreSheet;
        SHORT deviceEmf;
        const char* tip;
    };
    const Case cases[] = {
        {true, false, true, false, 0, "Tip 311"},
        {true, false, true, true, 0, "-"},
        {false, true, false, true, 0, "Tip 311\r\nLead1\r\nTip 315"},
        {false, true, true, true, 0, "Tip 311"},
        {false, true, false, true, 1, "-"},
        {false, false, false, true, 0, "-"},
    };
    for (const Case& c : cases) {
        ConstraintPassFacts f;
        f.newOS = c.newOS;
        f.nt52sp2 = c.sp2;
        f.connection = c.connection;
        f.coreSheet = c.coreSheet;
        OverrideConstraintPassFacts(&f);
        devOption().nEMFSpool = c.deviceEmf;
        Refresh();
        EXPECT_EQ(Tip(2532), c.tip) << c.newOS << c.sp2 << c.connection << c.coreSheet << c.deviceEmf;
    }
}

// The "%s" in each text is replaced by the shared folder's path. Device sharing off silences all
// three icons. With sharing on, state 0 reports the folder as out of reach, states 0 and 1 refuse
// the setting, and state 17 does neither. Icon 3289 depends on the selected form being one from
// the shared folder.
TEST_F(StopIconTest, SharedFolderAndOverlayLists) {
    LoadConstraints(kOneHint);
    SetTip(334, "Cannot write to %s");
    SetTip(335, "Form of %s");
    SetTip(336, "Cannot reach %s");
    // Form entries of list 1326: one from the shared folder, one registered.
    std::vector<BYTE> shared(FORM_ENTRY_SHARED + 4, 0), registered(FORM_ENTRY_SHARED + 4, 0);
    const LONG one = 1;
    std::memcpy(shared.data() + FORM_ENTRY_SHARED, &one, 4);
    struct Case {
        SHORT deviceShared;
        LONG state;
        LONG sel;                                    // in list 1326: 0 the shared form, 1 the registered one
        const char *overlaySwitch, *setting, *form;  // 3105, 3286, 3289
    };
    const Case cases[] = {
        {1, 0, 0, "Cannot reach \\\\srv\\forms", "Cannot write to \\\\srv\\forms", "Form of \\\\srv\\forms"},
        {1, 1, 1, "-", "Cannot write to \\\\srv\\forms", "-"},
        {1, 17, -1, "-", "-", "-"},
        {0, 0, 0, "-", "-", "-"},
    };
    for (const Case& c : cases) {
        OpenPage(kBasics, {3105, 3286, 3289});
        AddList(1326, {shared, registered}, c.sel);
        devOption().nOverlayShared = c.deviceShared;
        // Twelve characters: the path has eleven and the last one is the terminator.
        std::memcpy(devOption().szOverlaySharedPath, u"\\\\srv\\forms", 12 * sizeof(WCHAR));
        devOption().dwOverlaySharedKind = static_cast<DWORD>(c.state);
        oem().nOverlay_Switch_op = 1;
        Refresh();
        EXPECT_EQ(Tip(3105), c.overlaySwitch) << c.deviceShared << " " << c.state;
        EXPECT_EQ(Tip(3286), c.setting) << c.deviceShared << " " << c.state;
        EXPECT_EQ(Tip(3289), c.form) << c.deviceShared << " " << c.state << " " << c.sel;
    }
    // Host print overlays need forms; the overlay icon tells whether the list has any.
    OpenPage(kBasics, {3105, 1219});
    Facts(false, true);
    oem().nOverlay_Switch_op = 2;
    oem().nDuplex = 3;
    Refresh();
    EXPECT_EQ(Tip(3105), "Tip 323");
    EXPECT_EQ(Tip(1219), "Tip 158");
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    // A registered form removes message 323 from the switch. The overlay icon then moves on to its
    // next reason, message 157 for booklet duplex, and goes off once duplex is 1.
    w->bOverlayList = 1;
    w->pRegisteredForms = registered.data();
    Refresh();
    EXPECT_EQ(Tip(3105), "-");
    EXPECT_EQ(Tip(1219), "Tip 157");  // booklet duplex
    oem().nDuplex = 1;
    Refresh();
    EXPECT_EQ(Tip(1219), "-");
    // The printer overlays of kind 0 are the device's: registered forms do not count.
    model_->Overlay_DlgType = 0;
    Refresh();
    EXPECT_EQ(Tip(1219), "Tip 158");
}

// Independent rules that read page state rather than relation rows. The first half puts the states
// where most icons explain themselves; the second half reverses them and expects icons to go off
// or to change to another message.
TEST_F(StopIconTest, PageStateRules) {
    LoadConstraints(kOneHint);
    SetTip(164, "At %s dpi the font is %s pt");
    OpenPage(kBasics, {2220, 3300, 2216, 1192, 1530, 2222});
    Facts(false, true, true);
    auto* fw = reinterpret_cast<FrameworkWorkArea*>(workArea());
    devOption().bVistaloom = 0;
    fw->FullBleedPostcardOk = 0;
    // The reason is itself a message number: 344 here becomes "Tip 344" below the lead.
    fw->FullBleedPostcardReason = 344;
    ConstraintWorkArea* w = WorkAreaFields(workArea());
    // The two numbers fill the "%s" places of text 164 in this order, resolution first. A font
    // size of 0 further down turns this row off and lets the next row of icon 2216 speak.
    w->nWatermarkFontResolution = 600;
    w->nWatermarkFontSize = 12;
    oem().nColorMode = 1;
    Refresh();
    EXPECT_EQ(Tip(2220), "Tip 250");  // the model offers "2Color"
    EXPECT_EQ(Tip(3300), "Lead1\r\nTip 344");
    EXPECT_EQ(Tip(2216), "At 600 dpi the font is 12 pt");
    EXPECT_EQ(Tip(1192), "-");        // host and printer overlays bring their own
    EXPECT_EQ(Tip(1530), "Tip 205");  // no download manager here
    EXPECT_EQ(Tip(2222), "Tip 282");  // no device address looked up
    // Ten bytes are nine characters and the terminator. A non-empty address is enough to take the
    // icon away.
    std::memcpy(fw->szDeviceAddress, "192.0.2.7", 10);
    Refresh();
    EXPECT_EQ(Tip(2222), "-");

    oem().nColorMode = 2;
    fw->FullBleedPostcardOk = 1;
    w->nWatermarkFontSize = 0;
    oem().nDuplex = 3;
    model_->Overlay_DlgType = 0;
    Facts(false, true, false);
    Refresh();
    EXPECT_EQ(Tip(2220), "-");
    EXPECT_EQ(Tip(3300), "-");
    EXPECT_EQ(Tip(2216), "Tip 154");  // the second row: booklet outside the sheet
    EXPECT_EQ(Tip(1192), "Tip 205");
}

// The icon needs exactly 9 counted papers. With SetCustomPaper_Device at 1 the device's papers do
// not count, so 9 and 3 still shows it while 8 and 3 does not. At 0 they do count, and 8 and 1
// make 9. With 10 the icon is off, because the comparison is for equality.
TEST_F(StopIconTest, CustomPaperListIsFull) {
    LoadConstraints(kOneHint);
    // The list's items are the dialog's custom paper entries (100 bytes).
    auto paper = [](LONG code) {
        std::vector<BYTE> r(CUSTOM_PAPER_ENTRY_SIZE, 0);
        const WORD w = static_cast<WORD>(code);
        std::memcpy(r.data() + CUSTOM_PAPER_ITEM_CODE, &w, 2);
        return r;
    };
    struct Case {
        LONG own, device;  // papers of the user, papers of the device (codes 521 to 541)
        LONG deviceList;   // SetCustomPaper_Device
        const char* tip;
    };
    for (const Case& c : {Case{9, 0, 1, "Tip 292"}, Case{9, 3, 1, "Tip 292"}, Case{8, 3, 1, "-"},
                          Case{8, 1, 0, "Tip 292"}, Case{10, 0, 1, "-"}}) {
        OpenPage(kBasics, {1548});
        std::vector<std::vector<BYTE>> list;
        // Codes from 600 on lie outside the device's range of 521 to 541, so these entries count
        // as the user's own.
        for (LONG i = 0; i < c.own; ++i) list.push_back(paper(600 + i));
        for (LONG i = 0; i < c.device; ++i) list.push_back(paper(521 + i));
        AddList(1547, list, -1);
        model_->SetCustomPaper_Device = c.deviceList;
        Refresh();
        EXPECT_EQ(Tip(1548), c.tip) << c.own << " " << c.device << " " << c.deviceList;
    }
}

// The tip lists machines by their web-service version, one line per machine or per machine and
// phase. Text 330 has one place, for the machine; text 331 has a second one for the phase.
TEST_F(StopIconTest, MachinesThatTakeTheDeviceInformationPassword) {
    LoadConstraints(kOneHint);
    SetTip(330, "Supported: %s");
    SetTip(331, "Supported: %s, %s");
    auto values = [](std::initializer_list<std::pair<const char*, const char16_t*>> names) {
        // One zeroed item more than there are names: its empty name ends the table. The zero fill
        // also terminates szText, which is copied without a terminator.
        std::vector<OptionItem> v(names.size() + 1);
        std::memset(v.data(), 0, v.size() * sizeof(OptionItem));
        size_t i = 0;
        for (const auto& [name, text] : names) {
            v[i].dwSize = sizeof(OptionItem);
            std::strcpy(v[i].szName, name);
            std::memcpy(v[i].szText, text, std::char_traits<char16_t>::length(text) * 2);
            ++i;
        }
        return v;
    };
    std::vector<OptionItem> machines =
        values({{"TL8810", u"TL-8810"}, {"TL8812", u"TL-8812"}, {"TL9010", u"TL-9010"}, {"TL9999", u"TL-9999"}});
    std::vector<OptionItem> phases = values({{"Phase1", u"Phase 1"}, {"Phase2", u"Phase 2"}, {"Phase3", u"Phase 3"}});
    DeviceOptionRow options[3] = {};
    std::strcpy(options[0].szName, "OpMachine");
    options[0].pValues = machines.data();
    std::strcpy(options[1].szName, "opmachinephase");  // option names compare case-blind
    options[1].pValues = phases.data();
    // The machines' web-service versions: one each, or one per phase.
    MachineInfoEntry one[2] = {{"QRVXVersion", "VERSION_4_2"}, {}}, old[2] = {{"QRVXVersion", "VERSION_4_0"}, {}},
                     phased[2] = {{"QRVXVersion", " VERSION_4_0 ,VERSION_5_0"}, {}};
    // TL9999 has no group and is left out of the tip. The phased entry lists its versions by
    // position, separated by a comma and with spaces around the first: 4.0 belongs to the first
    // phase and 5.0 to the second.
    MachineInfoGroup groups[3] = {{"TL8810", 2, one}, {"tl8812", 2, old}, {"TL9010", 2, phased}};
    // The groups are locals of this test, so the model's own pointer and count are kept and put
    // back at the end, as is the fixture's option table.
    MachineInfoGroup* const savedGroups = model_->pMachineInfo;
    const LONG savedCount = model_->MachineInfoCount;
    model_->pMachineInfo = groups;
    model_->MachineInfoCount = 3;
    ProcSetRecords({model_.get(), options, &builtInOemDev_, &builtInDevOption_, nullptr});
    OpenPage(kBasics, {3283});
    Refresh();
    // 4.2 takes it; 4.0 does not; the phased machine only at its second phase (a third has no version).
    EXPECT_EQ(Tip(3283), "Lead1\r\nSupported: TL-8810\r\nSupported: TL-9010, Phase 2");
    // Without phases every machine goes by its first version.
    options[1].pValues = nullptr;
    // The option table is read afresh in each pass, so clearing the phases in place is enough.
    // TL9010 now goes by its first version, 4.0, and drops out.
    Refresh();
    EXPECT_EQ(Tip(3283), "Lead1\r\nSupported: TL-8810");
    // The popup found the current machine supports it: no icon.
    WorkAreaFields(workArea())->bDeviceInfoPassword = 1;
    Refresh();
    EXPECT_EQ(Tip(3283), "-");
    model_->pMachineInfo = savedGroups;
    model_->MachineInfoCount = savedCount;
    ProcSetRecords({model_.get(), table_, &builtInOemDev_, &builtInDevOption_, nullptr});
}

// The attribute chooses which field of the edited entry is judged. For 14 an output size of 0
// gives message 767 and 9 gives none. For 15 a staple value of 0 or 261 gives message 550 and 1
// gives none; 255 defers to the document, which passes with stapling on in mode 1 but not with
// stapling off or in mode 3. Attribute 3 stays silent although both fields are 0.
TEST_F(StopIconTest, PerPageFeedAndStapleWidth) {
    LoadConstraints(kOneHint);
    OpenPage(137, {1539, 1610, 3463});
    std::vector<BYTE> edited(PER_PAGE_ENTRY_SIZE, 0);
    WorkAreaFields(workArea())->PerPage.pEditedEntry = edited.data();
    struct Case {
        LONG attribute;
        SHORT outSize, staple;
        BYTE documentStaple, documentMode;
        const char* tip;
    };
    const Case cases[] = {
        {14, 0, 1, 1, 1, "Tip 767"},   {14, 9, 1, 1, 1, "-"},   {15, 0, 0, 1, 1, "Tip 550"},
        {15, 0, 261, 1, 1, "Tip 550"}, {15, 0, 1, 1, 1, "-"},   {15, 0, 255, 0, 1, "Tip 550"},
        {15, 0, 255, 1, 3, "Tip 550"}, {15, 0, 255, 1, 1, "-"}, {3, 0, 0, 0, 1, "-"},
    };
    for (const Case& c : cases) {
        // The entry is a raw byte record, so the fields are copied in at their offsets as two-byte
        // values.
        std::memcpy(edited.data() + PP_OUT_PAPER_SIZE, &c.outSize, 2);
        std::memcpy(edited.data() + PP_STAPLE, &c.staple, 2);
        oem().bStaple = c.documentStaple;
        oem().nStapleMode = c.documentMode;
        g_pass.perPageAttribute = c.attribute;
        DoConstraints(FALSE, page_, nullptr, 1610, -1, nullptr);
        EXPECT_EQ(Tip(3463), c.tip) << c.attribute << " " << c.staple << " " << int(c.documentStaple)
                                    << int(c.documentMode);
    }
    // The entry is a local buffer and g_pass is global, so both are reset before either can reach
    // another test.
    WorkAreaFields(workArea())->PerPage.pEditedEntry = nullptr;
    g_pass.perPageAttribute = -2;
}
}  // namespace

namespace {

// Adds nothing to the fixture; it groups the tests that run on the default relation data instead
// of rows written in the test.
class DefaultDataIconTest : public StopIconTest {};

TEST_F(DefaultDataIconTest, EnvelopeSizesAndRefusedItemsExplainThemselves) {
    LoadDefaultConstraints();
    OpenPage(kBasics, {1003, 1108});
    // The envelope size alone brings up the icon, and going back to A4 must take it off again in
    // the same open page.
    oem().nPaperSize = static_cast<SHORT>(ValueOf("PaperSize", "EnvelopeDL"));
    Refresh();
    EXPECT_EQ(Tip(1108), "Lead1\nTip 898");
    oem().nPaperSize = static_cast<SHORT>(ValueOf("PaperSize", "A4"));
    Refresh();
    EXPECT_EQ(Tip(1108), "-");
    // The saddle stitch refused on A6: its list item carries the refusing row's tip.
    OpenPage(110, {1047});
    oem().nPaperSize = 70;
    Refresh();
    // A refused list item is explained through a linked list of item tips instead of an icon. The
    // entry names the control and the feature's value, not the item's position, and the null link
    // at the end proves that nothing else was refused.
    const ConstraintItemTip* tip = ConstraintItemTips();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->nControlId, 1047);
    EXPECT_EQ(tip->nValue, ValueOf("Staple_op", "TwoStaplesCenter"));
    EXPECT_EQ(std::u16string(tip->szText), u"Tip 870");
    EXPECT_EQ(tip->pNext, nullptr);
}

}  // namespace
