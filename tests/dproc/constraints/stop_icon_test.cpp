// Stop icons: the relation rows' icons and tips beside their targets' labels, the hand-written
// icon rules with their lead lines once per slot, the watermark limits and the OHP interleave clear.
#include "constraints/ui_sink.h"
#include "engine_fixture.h"

namespace {

using ce::EngineTest;
using ce::W;

constexpr LONG kBasics = 100, kCover = 203;
// A table of one hint row: the icon rules need no rows of their own.
const char* const kOneHint = "  relation 1024\n    first feature=Copies\n    name feature=Copies item=99 op=1005\n"
                             "    values 0 1017\n    pair 1032 1\n  end\n";

class StopIconTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        DefaultConstraintUi().Reset();
        // Lead entries end with an escaped line break, which the rules cut off.
        for (LONG n : {1, 2, 3, 6, 7, 8, 9}) SetTip(n, "Lead" + std::to_string(n) + "\\n");
    }
    void TearDown() override {
        OverrideConstraintPassFacts(nullptr);
        EngineTest::TearDown();
    }
    void SetTip(LONG n, const std::string& text) {
        WCHAR* at = &pools_[POOL_TOOLCHIP][static_cast<size_t>(n) * MESSAGE_POOL_CHARS];
        std::memset(at, 0, MESSAGE_POOL_CHARS * sizeof(WCHAR));
        const std::u16string w = W(text);
        std::memcpy(at, w.data(), w.size() * 2);
    }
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
        const RecordingConstraintUi::Slot* s = DefaultConstraintUi().SlotOf(icon);
        if (!s || !s->bShown) return "-";
        std::string text;
        for (const WCHAR* p = s->szTip; *p; ++p) text += static_cast<char>(*p);
        return text;
    }
    void Refresh() { ASSERT_EQ(DoConstraints(FALSE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_DONE); }
};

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
    for (const Case& c : {Case{6, "Lead1 \nTip 40\r\nTip 41"}, Case{4, "Lead1 \nTip 40\r\nTip 41"}, Case{1, "-"},
                          Case{5, "Lead1 \nTip 40\r\nTip 41"}}) {
        oem().nCopies = c.copies;
        Refresh();
        EXPECT_EQ(Tip(1108), c.tip) << c.copies;
    }
}

TEST_F(StopIconTest, LeadLinesOncePerSlot) {
    LoadModelBytes(ModelWith("EMFSpool = Enable"));
    LoadConstraints(kOneHint);
    OpenPage(kBasics, {1219, 2596, 2214, 2533});
    devOption().nEMFSpool = 1;
    oem().bWmk = 1;
    struct Case {
        bool connection, newOS;
        const char* overlay;   // 1219
        const char* blank;     // 2596
        const char* perPage;   // 2214
    };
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
    Refresh();
    EXPECT_EQ(Tip(2503), "-");
}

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

TEST_F(StopIconTest, WatermarkLimitsAreExact) {
    LoadConstraints(kOneHint);
    OpenPage(kBasics, {2217, 2219});
    struct Case {
        bool admin;
        LONG publicCount, privateCount;
        const char* limit;
    };
    const Case cases[] = {
        {false, 0, 19, "-"}, {false, 0, 20, "Tip 183"}, {false, 30, 21, "-"},
        {true, 30, 20, "Tip 182"}, {true, 29, 20, "-"}, {true, 30, 19, "-"},
    };
    for (const Case& c : cases) {
        Facts(false, true, true, c.admin);
        WorkAreaFields(workArea())->nPublicWatermarks = c.publicCount;
        WorkAreaFields(workArea())->nPrivateWatermarks = c.privateCount;
        Refresh();
        EXPECT_EQ(Tip(2217), c.limit) << c.admin << " " << c.publicCount << " " << c.privateCount;
    }
    Facts(false, true, true, false);
    Refresh();
    EXPECT_EQ(Tip(2219), "Tip 20");
    Facts(false, true, true, true);
    WorkAreaFields(workArea())->nPublicWatermarks = 30;
    Refresh();
    EXPECT_EQ(Tip(2219), "Tip 22");
    WorkAreaFields(workArea())->bWatermarkSharing = 1;
    Refresh();
    EXPECT_EQ(Tip(2219), "-");
}

TEST_F(StopIconTest, UncollatedCopiesOnOhpClearTheInterleave) {
    // The transparency row of the model's media list stands for "OHP2" here.
    for (OptionParamItem* item = model_->pMediaType; item && item->szName[0];
         item = reinterpret_cast<OptionParamItem*>(const_cast<OptionItem*>(NextOptionItem(reinterpret_cast<OptionItem*>(item)))))
        if (std::strcmp(item->szName, "Transparency") == 0) std::strcpy(item->szName, "OHP2");
    LoadConstraints(kOneHint);
    OpenPage(kCover, {1154});
    oem().nDefaultSource = 7;
    oem().PTInfoAuto.nPaperType2 = static_cast<SHORT>(ValueOf("MediaType", "OHP2"));
    struct Case {
        BYTE collate;
        WORD copies;
        BYTE ohpAfter;
        const char* tip;
    };
    for (const Case& c : {Case{1, 3, 1, "-"}, Case{0, 1, 1, "-"}, Case{0, 3, 0, "Tip 132"}}) {
        oem().bCollate = c.collate;
        oem().nCopies = c.copies;
        oem().bOHP = 1;
        Refresh();
        EXPECT_EQ(oem().bOHP, c.ohpAfter) << int(c.collate) << " " << c.copies;
        EXPECT_EQ(Tip(1154), c.tip);
        EXPECT_EQ(OhpInterleaveEnabled, c.ohpAfter);
    }
}

}  // namespace

namespace {

class DefaultDataIconTest : public StopIconTest {};

TEST_F(DefaultDataIconTest, EnvelopeSizesAndRefusedItemsExplainThemselves) {
    LoadDefaultConstraints();
    OpenPage(kBasics, {1003, 1108});
    oem().nPaperSize = static_cast<SHORT>(ValueOf("PaperSize", "EnvelopeDL"));
    Refresh();
    EXPECT_EQ(Tip(1108), "Lead1 \nTip 146");
    oem().nPaperSize = static_cast<SHORT>(ValueOf("PaperSize", "A4"));
    Refresh();
    EXPECT_EQ(Tip(1108), "-");
    // The saddle stitch refused on A6: its list item carries the refusing row's tip.
    OpenPage(110, {1047});
    oem().nPaperSize = 70;
    Refresh();
    const ConstraintItemTip* tip = ConstraintItemTips();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->nControlId, 1047);
    EXPECT_EQ(tip->nValue, ValueOf("Staple_op", "TwoStaplesCenter"));
    EXPECT_EQ(std::u16string(tip->szText), u"Tip 141");
    EXPECT_EQ(tip->pNext, nullptr);
}

}  // namespace
