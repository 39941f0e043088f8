// Forced control values of the program rules: which rules fire for which printer and settings, and
// how each kind of control takes its value.
#include "engine_fixture.h"
#include "texts/ui_texts.h"

namespace {

using ce::EngineTest;
using ce::W;

constexpr LONG kBasics = 100;

class ForcedListTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        LoadDefaultConstraints();
        OpenPage(kBasics, {});
    }
    void TearDown() override {
        OverrideConstraintPassFacts(nullptr);
        EngineTest::TearDown();
    }
    // The controls of the list the rules build for a change of the control.
    std::vector<LONG> Controls(LONG controlId, bool connection, bool newOS) {
        ConstraintPassFacts f;
        f.connection = connection;
        f.newOS = newOS;
        f.coreSheet = true;
        OverrideConstraintPassFacts(&f);
        EXPECT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
        ForcedValueEntry* list = nullptr;
        BOOL applied = 2;
        BuildConstraintForcedList(page_, controlId, &list, nullptr, 0, TRUE, &applied);
        std::vector<LONG> ids;
        values_.clear();
        for (const ForcedValueEntry* e = list; e && e->nControlId; ++e)
            ids.push_back(e->nControlId), values_.push_back(e->nValue);
        EXPECT_EQ(applied != FALSE, !ids.empty());
        FreeConstraintForcedList(list);
        return ids;
    }
    std::vector<LONG> values_;  // the values of the last list, in its order
};

TEST_F(ForcedListTest, RemoteSpoolingRules) {
    model_->EMFSpool = 1;
    devOption().nEMFSpool = 1;
    EXPECT_EQ(Controls(0, true, false), (std::vector<LONG>{1159, 1276, 1205}));
    // Windows NT 6: only the overlay goes off.
    EXPECT_EQ(Controls(0, true, true), std::vector<LONG>{1205});
    EXPECT_TRUE(Controls(0, false, false).empty());
    devOption().nEMFSpool = 0;
    EXPECT_TRUE(Controls(0, true, false).empty());
}

TEST_F(ForcedListTest, HostOverlaysOnAConnection) {
    // The default model has host and printer overlays.
    struct Case {
        BYTE op;
        bool emf, newOS, watermark;
        bool forced;
    };
    const Case cases[] = {
        {1, true, false, false, true}, {4, true, false, false, true},   {1, true, true, false, false},
        {2, true, true, false, true},  {2, false, false, false, false}, {2, false, true, true, true},
        {3, true, false, true, false},
    };
    for (const Case& c : cases) {
        model_->EMFSpool = c.emf;
        devOption().nEMFSpool = c.emf;
        oem().nOverlay_Switch_op = c.op;
        oem().bWmk = c.watermark;
        const std::vector<LONG> ids = Controls(0, true, c.newOS);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 3104) == 1, c.forced)
            << int(c.op) << " emf " << c.emf << " nt6 " << c.newOS << " wmk " << c.watermark;
    }
}

TEST_F(ForcedListTest, LargeCustomPaperAndColourCopyProtectTogether) {
    model_->CopyProtect = 256;
    // The user paper's outer limits of the model take in the large sizes.
    model_->UserPaper_MaxWidth = 3302;
    oem().nPaperSize = 256;
    oem().sizInUserDefPaperMM.cx = 3250;
    oem().sizInUserDefPaperMM.cy = 3000;
    ASSERT_EQ(IsCustomSizeClass3(&oem()), 1);
    oem().nOutPaperSize = 357;
    oem().nColorMode = 1;
    oem().nCPE_CP_Color = 2;
    EXPECT_EQ(Controls(1833, false, false), (std::vector<LONG>{1040, 2157}));
    // The output size becomes the default settings' paper size, as the paper rules force it.
    ASSERT_NE(ProcBuiltInOemDev()->nPaperSize, ProcBuiltInOemDev()->nOutPaperSize);
    EXPECT_EQ(values_, (std::vector<LONG>{ProcBuiltInOemDev()->nPaperSize, 1}));
    // The colour rule only for a change of the colour controls; the paper rule only for 357 and 358.
    EXPECT_EQ(Controls(1000, false, false), std::vector<LONG>{1040});
    oem().nOutPaperSize = 9;
    EXPECT_EQ(Controls(1060, false, false), std::vector<LONG>{2157});
}

TEST_F(ForcedListTest, EnvelopeEntryPaperIsCleared) {
    OemTrayEntryName main = {};
    main.nEntryNameIndex = 4;
    main.nValueMediaType = 270;
    std::memcpy(oem().TrayEntryNameSetInfo.InTaryEntryName, &main, sizeof main);
    oem().nOutputMethod = 0;
    EXPECT_EQ(Controls(0, false, false), std::vector<LONG>{3014});
    oem().nOutputMethod = 3;
    EXPECT_TRUE(Controls(0, false, false).empty());
}

TEST_F(ForcedListTest, ApplyingByControlKind) {
    OpenPage(101, {});
    for (LONG id : {1227, 1228})
        CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 0, 50, 10, page_,
                        reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
    ASSERT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
    const LONG zoom = FindConstraintFeatureByControl(1227);
    ASSERT_GT(zoom, 0);
    SendMessageW(GetDlgItem(page_, 1228), BM_SETCHECK, BST_CHECKED, 0);
    const ConstraintFeature& f = ConstraintFeatureTable()[zoom];
    ASSERT_NE(f.pValue, nullptr);
    const LONG before = LoadFeatureValue(f.pValue, zoom);
    // The zoom pair: 1227 by the value, 1228 cleared; an entry without a feature item ends the list.
    ForcedValueEntry list[] = {{1227, f.pValue, f.nValueKind, 1, zoom},
                               {1227, f.pValue, f.nValueKind, before, 0},
                               {1227, f.pValue, f.nValueKind, 7, zoom},
                               {}};
    ApplyConstraintForcedList(page_, 0, list);
    EXPECT_EQ(LoadFeatureValue(f.pValue, zoom), 1);
    EXPECT_EQ(SendMessageW(GetDlgItem(page_, 1227), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(GetDlgItem(page_, 1228), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A field written as 8 bits; a null list does nothing.
    BYTE binding = 3;
    ForcedValueEntry bytes[] = {{1046, &binding, 0, 0x1FE, 0}, {}};
    ApplyConstraintForcedList(page_, 0, bytes);
    EXPECT_EQ(binding, 0xFE);
    ApplyConstraintForcedList(page_, 0, nullptr);
}

TEST_F(ForcedListTest, PaperProfileComboIsReset) {
    ASSERT_TRUE(ResetBuiltInOptionLists());
    auto* none = reinterpret_cast<OptionItem*>(FindBuiltInList("PaperProFileNoSet"));
    ASSERT_NE(none, nullptr);
    std::memcpy(none->szText, u"No profile", 11 * sizeof(WCHAR));
    OpenPage(kBasics, {});
    HWND combo = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 50, 80, page_,
                                 reinterpret_cast<HMENU>(static_cast<LONG_PTR>(3339)), nullptr, nullptr);
    // The combo's paper-profile items begin with their number.
    LONG profiles[3][83] = {{4}, {0}, {7}};
    for (auto& p : profiles) {
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"profile"));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(p));
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    OemPaperProfile& chosen = oem().InTrayPPFValue;
    std::memcpy(chosen.szPPFName, u"Heavy gloss", 12 * sizeof(WCHAR));
    chosen.nPPFIndex = 4;
    chosen.nPPFPaper = 9;
    chosen.nPPFHole = 1;
    ForcedValueEntry list[] = {{3339, &chosen, 0, 0, 0}, {}};
    ApplyConstraintForcedList(page_, 0, list);
    WCHAR name[64];  // the settings record is packed: copy the name out before reading it
    std::memcpy(name, chosen.szPPFName, sizeof name);
    EXPECT_EQ(std::u16string(name, 10), u"No profile");
    EXPECT_EQ(name[10], 0);
    EXPECT_EQ(+chosen.nPPFIndex, 0);
    EXPECT_EQ(+chosen.nPPFPaper, 0);
    EXPECT_EQ(+chosen.nPPFHole, 0);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    FreeBuiltInOptionLists();
}

}  // namespace
