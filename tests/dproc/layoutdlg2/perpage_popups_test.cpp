// The popups of the Per Page Setting dialog over a sheet session, with the hand-over that dialog
// writes before it opens them (ten working lists, the list and the row being edited): the list name,
// the document's punch and staple settings, the tab paper sets and the caption details, each kept on
// OK and put back on Cancel, bad values refused with their messages.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dproc_fixture.h"
#include "base/locale_paper.h"
#include "base/session_accessors.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "stores/per_page_entry.h"
#include "dialogs/perpage/perpage_dialog.h"
#include "sheet_session.h"
#include "framework/hints.h"
#include "framework/font_names.h"
#include "texts/ui_texts.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/resources.h"
#include "win/user.h"

namespace {

const char* const kTabPapers = R"zpd(
key TabPaperPaperSize tab_paper
  default TabA4
  item name=TabLetter text="Letter Tab" value=1 word16=2286 word20=2794 word24=127
  item name=TabA4 text="A4 Tab" value=9 word16=2230 word20=2970 word24=130
end
)zpd";

constexpr LONG kEdited = 2;  // the list being edited

class PerPagePopups : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        LoadModel(dt::ModelSource() + kTabPapers);
        Reset();
        // The compiled option lists of the tab popups (their texts stay empty without model texts).
        ASSERT_TRUE(ResetBuiltInOptionLists());
        templates_ = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
        ASSERT_NE(templates_, nullptr);
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
        const char16_t* names[10] = {u"Alpha", u"Beta", u"Gamma", u"Delta", u"Epsilon",
                                     u"Zeta",  u"Eta",  u"Theta", u"Iota",  u"Kappa"};
        entries_.resize(3);
        for (size_t i = 0; i < entries_.size(); ++i) {
            MakeFreshPerPageEntry(&entries_[i]);
            entries_[i].nIndex = static_cast<LONG>(i + 1);
        }
        FrameworkWorkArea* w = FrameworkArea(page_);
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < 10; ++i) {
            std::memset(&lists_[i], 0, sizeof lists_[i]);
            std::memcpy(lists_[i].szName, names[i], std::char_traits<char16_t>::length(names[i]) * 2);
            SetTab(i, 0, kBuiltInTabPaper);
            SetTab(i, 1, kBuiltInTabPaper);
            w->pPerPageWorkLists[i] = &lists_[i];
        }
        lists_[kEdited].dwCount = static_cast<DWORD>(entries_.size());
        lists_[kEdited].pEntries = reinterpret_cast<BYTE*>(entries_.data());
        w->nPerPageCurList = kEdited;
        w->nPerPageCurRow = 2;
    }
    void TearDown() override {
        automation::WatchMessageBoxes(nullptr);
        automation::ClearAnswers();
        if (dlg_) DestroyWindow(dlg_);
        if (FrameworkWorkArea* w = FrameworkArea(page_); w && w->pCaptionFonts) {
            delete w->pCaptionFonts;
            w->pCaptionFonts = nullptr;
        }
        if (templates_) FreeLibrary(templates_);
        FreeBuiltInOptionLists();
        dt::ServicesTest::TearDown();
    }
    HWND Open(WORD id, DLGPROC proc) {
        if (dlg_) DestroyWindow(dlg_);
        dlg_ =
            CreateDialogParamW(templates_, MAKEINTRESOURCEW(id), nullptr, proc, reinterpret_cast<LPARAM>(&page_.page));
        // Shown as MyDialogBox shows it; a modeless EndDialog hides it again.
        if (dlg_) ShowWindow(dlg_, SW_SHOW);
        return dlg_;
    }
    void Command(int id, int code = BN_CLICKED) {
        SendMessageW(dlg_, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dlg_, id)));
    }
    void Choose(int combo, int index) {
        SendDlgItemMessageW(dlg_, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        Command(combo, CBN_SELENDOK);
    }
    // The item whose row has the value.
    void ChooseValue(int combo, LONG value) {
        const LRESULT n = SendDlgItemMessageW(dlg_, combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            if (ItemValue(combo, static_cast<int>(i)) == value) return Choose(combo, static_cast<int>(i));
        ADD_FAILURE() << "no item of value " << value << " in " << combo;
    }
    LONG ItemValue(int combo, int index) {
        const auto* row = reinterpret_cast<const OptionItem*>(
            SendDlgItemMessageW(dlg_, combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        return row ? row->nValue : -1;
    }
    LONG SelectedValue(int combo) {
        const LRESULT at = SendDlgItemMessageW(dlg_, combo, CB_GETCURSEL, 0, 0);
        return at < 0 ? -1 : ItemValue(combo, static_cast<int>(at));
    }
    LRESULT Count(int combo) { return SendDlgItemMessageW(dlg_, combo, CB_GETCOUNT, 0, 0); }
    void Type(int id, const char16_t* text) { SetDlgItemTextW(dlg_, id, text); }
    std::u16string Text(int id) {
        WCHAR text[128] = {};
        GetDlgItemTextW(dlg_, id, text, 128);
        return text;
    }
    bool Enabled(int id) { return IsWindowEnabled(GetDlgItem(dlg_, id)) != FALSE; }
    bool Open_() { return IsWindow(dlg_) && IsWindowVisible(dlg_); }
    // Counts the warning boxes.
    void WatchWarnings() {
        automation::WatchMessageBoxes([this](const std::u16string&, const std::u16string&, UINT type, int, bool) {
            if (type & MB_ICONWARNING) ++warnings_;
        });
    }
    std::u16string Name(int list) {
        WCHAR name[17] = {};
        std::memcpy(name, lists_[list].szName, 16 * 2);
        return name;
    }
    TabPaper Tab(int list, int set) {
        TabPaper t;
        std::memcpy(&t, set ? lists_[list].TabPaper2 : lists_[list].TabPaper1, sizeof t);
        return t;
    }
    void SetTab(int list, int set, const TabPaper& t) {
        std::memcpy(set ? lists_[list].TabPaper2 : lists_[list].TabPaper1, &t, sizeof t);
    }
    PerPageTabText Caption(int entry) {
        PerPageTabText t;
        std::memcpy(&t, reinterpret_cast<const BYTE*>(&entries_[entry]) + offsetof(ISPerPage, TabText), sizeof t);
        return t;
    }
    // A text field of a packed caption record.
    static std::u16string Chars(const PerPageTabText& t, size_t offset, size_t chars) {
        std::u16string text(chars, u'\0');
        std::memcpy(text.data(), reinterpret_cast<const BYTE*>(&t) + offset, chars * 2);
        return text.substr(0, text.find(u'\0'));
    }
    OEMDEV& doc() { return *GetDocSettings(page_); }

    HMODULE templates_ = nullptr;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    HWND dlg_ = nullptr;
    PerPageList lists_[10];
    std::vector<ISPerPage> entries_;
    int warnings_ = 0;
};

TEST_F(PerPagePopups, ListNameRefusesAnEmptyOrTakenNameAndKeepsOnlyWhatOKAccepts) {
    WatchWarnings();
    ASSERT_NE(Open(138, ListNameEditDlgProc), nullptr);
    EXPECT_EQ(Text(1626), u"Gamma");
    const struct {
        const char16_t* typed;
        bool refused;
    } refusals[] = {{u"", true}, {u"Alpha", true}, {u"Kappa", true}};
    for (const auto& r : refusals) {
        warnings_ = 0;
        Type(1626, r.typed);
        Command(IDOK);
        EXPECT_EQ(warnings_, 1);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1626));
        EXPECT_EQ(Name(kEdited), u"Gamma");
    }

    // The list keeps its own name; a new one of 16 characters is taken as typed.
    warnings_ = 0;
    Type(1626, u"Gamma");
    Command(IDOK);
    EXPECT_EQ(warnings_, 0);
    ASSERT_NE(Open(138, ListNameEditDlgProc), nullptr);
    Type(1626, u"Monthly reports!");
    Command(IDOK);
    EXPECT_EQ(Name(kEdited), u"Monthly reports!");
    EXPECT_EQ(warnings_, 0);

    // Default without a list option of the document's number: "List %d" of the list index; Cancel
    // puts the name back.
    doc().CoverMFP.nPerPageList = 99;
    ASSERT_NE(Open(138, ListNameEditDlgProc), nullptr);
    Command(1032);
    EXPECT_EQ(Name(kEdited), u"List 2");
    EXPECT_EQ(Text(1626), u"List 2");
    Command(IDCANCEL);
    EXPECT_EQ(Name(kEdited), u"Monthly reports!");
}

TEST_F(PerPagePopups, PunchAndStapleKeepTheChoiceOnOKAndTheWholeRecordOnCancel) {
    const struct {
        WORD dialog;
        DLGPROC proc;
        int combo, label;
        BYTE OEMDEV::*field;
        BYTE start;
        LONG first, second, byDefault;
    } popups[] = {{139, PunchSettingDlgProc, 1050, 1628, &OEMDEV::nPunchNum, 0, 5, 0, 0},
                  {153, StapleSettingDlgProc, 1047, 1838, &OEMDEV::nStapleMode, 1, 2, 0, -2}};
    // The default punch (1) is no option of the fixture's model (0 and 5).
    ASSERT_EQ(GetDefaultSettings(model(), page_)->nPunchNum, 1);
    for (auto p : popups) {
        SCOPED_TRACE(p.dialog);
        if (p.byDefault < 0) p.byDefault = GetDefaultSettings(model(), page_)->*p.field;
        doc().*p.field = p.start;
        ASSERT_NE(Open(p.dialog, p.proc), nullptr);
        EXPECT_EQ(SelectedValue(p.combo), p.start);
        const OEMDEV before = doc();
        ChooseValue(p.combo, p.first);
        EXPECT_EQ(doc().*p.field, p.first);
        ChooseValue(p.combo, p.second);
        EXPECT_EQ(doc().*p.field, p.second);
        Command(IDCANCEL);
        EXPECT_EQ(std::memcmp(&doc(), &before, sizeof before), 0);

        ASSERT_NE(Open(p.dialog, p.proc), nullptr);
        ChooseValue(p.combo, p.first);
        Command(IDOK);
        EXPECT_EQ(doc().*p.field, p.first);

        // Default puts the default record's value back; a punch default that the model does not list
        // gives the first punch option.
        ASSERT_NE(Open(p.dialog, p.proc), nullptr);
        Command(1032);
        EXPECT_EQ(doc().*p.field, p.byDefault);
        EXPECT_EQ(SelectedValue(p.combo), p.byDefault);

        // Without change permission only OK and Cancel stay usable.
        session_->nPermission = 0;
        ASSERT_NE(Open(p.dialog, p.proc), nullptr);
        for (int id : {p.label, p.combo, 1032}) EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_TRUE(Enabled(IDOK));
        session_->nPermission = 1;
    }
}

TEST_F(PerPagePopups, IndexPaperGapFollowsPaperAndTabCount) {
    model()->PPS_TabPaperSetting = 1;
    ASSERT_NE(Open(140, IndexPaperDlgProc), nullptr);
    EXPECT_EQ(Count(1000), 2);
    EXPECT_EQ(Count(1002), 15);
    EXPECT_EQ(SelectedValue(1000), kBuiltInTabPaper.nPaperSize);
    EXPECT_EQ(SelectedValue(1002), kBuiltInTabPaper.nNumberOfTab);
    EXPECT_NE(Text(1631).find(u"Gamma"), std::u16string::npos);
    // Five tabs have a gap, editable from the start.
    EXPECT_TRUE(Enabled(1654));
    const struct {
        LONG paper, tabs;
        const char16_t* range;
    } gaps[] = {{1, 12, u"mm [0...17]"},
                {9, 12, u"mm [0...18]"},
                {1, 9, u"mm [0...20]"},
                {9, 10, u"mm [0...20]"},
                {1, 10, u"mm [0...19]"}};
    for (const auto& g : gaps) {
        SCOPED_TRACE(g.paper * 100 + g.tabs);
        ChooseValue(1000, g.paper);
        ChooseValue(1002, g.tabs);
        EXPECT_EQ(Text(1655), g.range);
        EXPECT_EQ(Tab(kEdited, 0).nPaperSize, g.paper);
        EXPECT_EQ(Tab(kEdited, 0).nNumberOfTab, g.tabs);
    }
    // The paper's sheet size and tab offset come with it.
    ChooseValue(1000, 1);
    EXPECT_EQ(Tab(kEdited, 0).sizPaper.cx, 2286);
    EXPECT_EQ(Tab(kEdited, 0).ofsHorzTab, 127);

    // A gap of 18 for 11 tabs on paper 1 is shown and stored as 14 for 15 tabs.
    ChooseValue(1002, 11);
    Type(1654, u"18");
    EXPECT_EQ(Tab(kEdited, 0).nGap, 18);
    ChooseValue(1002, 15);
    EXPECT_EQ(Text(1654), u"14");
    EXPECT_EQ(Tab(kEdited, 0).nGap, 14);

    // One tab has no gap.
    ChooseValue(1002, 1);
    for (int id : {1653, 1654, 1655, 1659}) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Tab(kEdited, 0).nGap, 0);
    ChooseValue(1002, 3);
    EXPECT_TRUE(Enabled(1654));
}

TEST_F(PerPagePopups, IndexPaperNumbersAreFilteredStoredInRangeAndCheckedOnOK) {
    model()->PPS_TabPaperSetting = 1;
    WatchWarnings();
    ASSERT_NE(Open(140, IndexPaperDlgProc), nullptr);
    const TabPaper before = Tab(kEdited, 0);
    // No minus sign in the space above: nothing is left to store; the text position takes it.
    Type(1645, u"-5");
    EXPECT_EQ(Text(1645), u"");
    EXPECT_EQ(Tab(kEdited, 0).nSpaceAbove, before.nSpaceAbove);
    Type(1656, u"-5");
    EXPECT_EQ(Tab(kEdited, 0).nTextPosition, -5);
    Type(1650, u"12");
    EXPECT_EQ(Tab(kEdited, 0).nSpaceBelow, 12);
    Type(1650, u"60");  // out of range while typing: not stored
    EXPECT_EQ(Tab(kEdited, 0).nSpaceBelow, 12);

    // The up-down steps on from where it is, one millimetre a step.
    Type(1645, u"20");
    for (int step = 0; step < 2; ++step) {
        NMUPDOWN ud = {};
        ud.hdr.hwndFrom = GetDlgItem(dlg_, 1646);
        ud.hdr.idFrom = 1646;
        ud.hdr.code = static_cast<UINT>(UDN_DELTAPOS);
        ud.iPos = static_cast<int>(SendDlgItemMessageW(dlg_, 1646, UDM_GETPOS32, 0, 0));
        ud.iDelta = 1;
        SendMessageW(dlg_, WM_NOTIFY, 1646, reinterpret_cast<LPARAM>(&ud));
    }
    EXPECT_EQ(Text(1645), u"22");
    EXPECT_EQ(Tab(kEdited, 0).nSpaceAbove, 22);

    // OK names the first number out of range, with the focus on it.
    Type(1650, u"60");
    Command(IDOK);
    EXPECT_EQ(warnings_, 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1650));
    EXPECT_TRUE(Open_());

    // Cancel puts both sets back.
    Command(IDCANCEL);
    EXPECT_EQ(std::memcmp(lists_[kEdited].TabPaper1, &before, sizeof before), 0);
}

TEST_F(PerPagePopups, IndexPaperOfTwoSetsEditsTheChosenSet) {
    model()->PPS_TabPaperSetting = 2;
    ASSERT_NE(Open(209, IndexPaperDlgProc), nullptr);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 2499, LB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageW(dlg_, 2499, LB_GETCURSEL, 0, 0), 0);
    SendDlgItemMessageW(dlg_, 2499, LB_SETCURSEL, 1, 0);
    Command(2499, LBN_SELCHANGE);
    ChooseValue(1002, 8);
    Type(1645, u"9");
    EXPECT_EQ(Tab(kEdited, 1).nNumberOfTab, 8);
    EXPECT_EQ(Tab(kEdited, 1).nSpaceAbove, 9);
    EXPECT_EQ(Tab(kEdited, 0).nNumberOfTab, kBuiltInTabPaper.nNumberOfTab);
    Command(IDOK);
    EXPECT_EQ(Tab(kEdited, 1).nNumberOfTab, 8);
}

TEST_F(PerPagePopups, IndexPaperAsksToSuitTheOutputSizeOfTabEntries) {
    model()->PPS_TabPaperSetting = 1;
    model()->PPS_OutPaperSize = 1;
    entries_[1].fgUseTabPaper = 1;
    entries_[1].nOutPaperSize = 0;
    ASSERT_NE(Open(140, IndexPaperDlgProc), nullptr);
    ChooseValue(1000, 9);
    int questions = 0;
    automation::WatchMessageBoxes([&](const std::u16string&, const std::u16string&, UINT type, int, bool) {
        if (type & MB_YESNO) ++questions;
    });
    automation::AnswerNextMessageBox(IDNO);
    Command(IDOK);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(Open_());
    EXPECT_EQ(+entries_[1].nOutPaperSize, 0);
    automation::AnswerNextMessageBox(IDYES);
    Command(IDOK);
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(+entries_[1].nOutPaperSize, 500);
    EXPECT_EQ(+entries_[0].nOutPaperSize, 0);  // no tab paper: left alone
}

TEST_F(PerPagePopups, CaptionDetailFillsTheFontsAndKeepsOrPutsBackTheCaption) {
    model()->PerPageListCaptionSize_Min = 6;
    model()->PerPageListCaptionSize_Max = 72;
    model()->PPS_TabTextColor = 1;
    model()->Country = 1033;
    std::memcpy(reinterpret_cast<BYTE*>(&entries_[1]) + offsetof(ISPerPage, TabText), u"Chapter 2", 20);
    entries_[1].TabText.nTabPos = 3;
    WatchWarnings();
    ASSERT_NE(Open(141, CaptionDetailDlgProc), nullptr);

    // Each TrueType family once, no vertical variants, in the combo.
    // The work area is packed: its pointer is read by value.
    FrameworkWorkArea* w = FrameworkArea(page_);
    const auto fonts = [w] { return static_cast<FontNameList*>(w->pCaptionFonts); };
    ASSERT_NE(fonts(), nullptr);
    std::vector<std::u16string> faces;
    for (const FontNameNode* n = fonts()->First(); n; n = n->pNext) faces.push_back(n->szKey);
    ASSERT_FALSE(faces.empty());
    for (size_t i = 0; i < faces.size(); ++i) {
        EXPECT_NE(faces[i][0], u'@');
        for (size_t j = i + 1; j < faces.size(); ++j) EXPECT_NE(faces[i], faces[j]);
    }
    EXPECT_EQ(Count(1669), static_cast<LRESULT>(faces.size()));
    // Outside the east Asian countries no vertical caption is offered.
    EXPECT_EQ(Count(1664), 2);
    EXPECT_EQ(Count(3295), 15);
    EXPECT_EQ(Text(1672), u"12");

    const PerPageTabText before = Caption(1);
    ChooseValue(1665, 2);
    ChooseValue(1004, 0);
    ChooseValue(1671, 3);
    ChooseValue(3295, 0x0000FF);
    ChooseValue(1664, 1);
    SendDlgItemMessageW(dlg_, 1669, CB_SETCURSEL, 0, 0);
    Command(1669, CBN_SELENDOK);
    Type(1672, u"20");
    PerPageTabText t = Caption(1);
    EXPECT_EQ(+t.nPositionV, 2);
    EXPECT_EQ(+t.nPositionH, 0);
    EXPECT_EQ(+t.nStyle, 3);
    EXPECT_EQ(+t.TextColor, 0x0000FF);
    EXPECT_EQ(+t.nOrient, 1);
    WCHAR first[LF_FULLFACESIZE + 1] = {};
    SendDlgItemMessageW(dlg_, 1669, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(Chars(t, offsetof(PerPageTabText, szFontName), 32), std::u16string(first).substr(0, 31));
    EXPECT_EQ(+t.dwSize, 20);
    Type(1672, u"100");  // above the model's range: not stored, refused at OK
    EXPECT_EQ(+Caption(1).dwSize, 20);
    Command(IDOK);
    EXPECT_EQ(warnings_, 1);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg_, 1672));

    // Default keeps the caption text and the tab.
    Command(1032);
    t = Caption(1);
    EXPECT_EQ(Chars(t, offsetof(PerPageTabText, szText), 301), u"Chapter 2");
    EXPECT_EQ(+t.nTabPos, 3);
    EXPECT_EQ(+t.nStyle, 0);
    EXPECT_EQ(+t.dwSize, 12);

    // Cancel puts every caption field back and drops the font list.
    Command(IDCANCEL);
    EXPECT_EQ(
        std::memcmp(&before, reinterpret_cast<const BYTE*>(&entries_[1]) + offsetof(ISPerPage, TabText), sizeof before),
        0);
    EXPECT_EQ(fonts(), nullptr);

    // OK keeps the changes; the east Asian countries get the vertical caption too.

    model()->Country = 17;
    ASSERT_NE(Open(141, CaptionDetailDlgProc), nullptr);
    EXPECT_EQ(Count(1664), 3);
    ChooseValue(1664, 2);
    Type(1672, u"9");
    Command(IDOK);
    EXPECT_EQ(+Caption(1).nOrient, 2);
    EXPECT_EQ(+Caption(1).dwSize, 9);
    EXPECT_EQ(fonts(), nullptr);
}

TEST_F(PerPagePopups, CaptionColoursShowTheirSwatch) {
    HMODULE images = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_R.DLL").c_str());
    ASSERT_NE(images, nullptr);
    SetMarkImageModule(images);
    model()->PPS_TabTextColor = 1;
    ASSERT_NE(Open(141, CaptionDetailDlgProc), nullptr);
    // Colour values are COLORREFs (0x00BBGGRR); the captured pixels are 0x00RRGGBB.
    const struct {
        LONG colour;
        uint32_t pixel;
    } cases[] = {{0x0000FF, 0xFF0000}, {0xFF0000, 0x0000FF}, {0x00FFFF, 0xFFFF00}, {0x008080, 0x808000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        ChooseValue(3295, c.colour);
        InvalidateRect(GetDlgItem(dlg_, 3295), nullptr, TRUE);
        automation::Pump();
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(automation::Capture(dlg_, pixels, width, height));
        int swatch = 0;
        for (uint32_t p : pixels) swatch += (p & 0xFFFFFF) == c.pixel ? 1 : 0;
        EXPECT_GE(swatch, 100);  // the 12 x 12 inside of the swatch
    }
    SetMarkImageModule(nullptr);
    FreeLibrary(images);
}

}  // namespace
