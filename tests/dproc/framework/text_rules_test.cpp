// Edit-box input rules from the model data: the range label and message in millimetres and inches,
// report and repair modes, character lists, length cuts in characters, ANSI and UTF-8 bytes on code
// page 932, the length check, the string check of the export, and the checked message formatter.
#include <gtest/gtest.h>

#include <string>

#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/text_rules.h"
#include "texts/ui_texts.h"
#include "user_fixtures.h"
#include "win/codepage.h"
#include "win/user.h"
#include "base/custom_paper_limits.h"

namespace {

// The rules name their messages by number: range_mm=3 is Msg003, range_inch=7 is Msg007.
// BindShift_Front and BindShift_Back have the same bounds and differ in mode, 113 reporting a bad
// value and 112 repairing it. The raw string keeps both backslashes, so the zpd compiler sees an
// escaped one: list2 holds a single backslash.
const char* const kRules = R"zpd(
key MessageStr text
  item name=Msg001 text="Setting Error"
  item name=Msg002 text="Enter a value within the range.\\n"
  item name=Msg003 text="%s to %s mm"
  item name=Msg004 text="%s to %s inch"
  item name=Msg005 text="Length Error"
  item name=Msg006 text="Enter %d to %d characters. "
  item name=Msg007 text="%s %s %s %d"
end
key BindShift_Front
  textbox lower=1000 upper=2970 mode=113 range_caption=1 range_text=2 range_mm=3 range_inch=4
end
key BindShift_Back
  textbox lower=1000 upper=2970 mode=112 range_caption=1 range_text=2 range_mm=3 range_inch=4
end
key ImgShiftPrn_FrontH
  textbox upper=50 mode=113 range_caption=1 range_text=2 range_mm=3 range_inch=7
end
key Paper_Name
  textbox kind=102 max=8 mode=112 op2=108 list2="\\"
end
key SaveEasy_Name
  textbox kind=103 max=30 mode=112
end
key SecurePrintId
  textbox kind=101 min=4 max=8 mode=113 op0=107 list0="" length_check=114 length_caption=5 length_text=6 length_format=6
end
key UserPaper_Width
  textbox lower=1 upper=2 mode=113
end
)zpd";

// Returns TRUE for WM_INITDIALOG alone, which lets the dialog manager set the focus; zero for
// other messages leaves them to the default handling.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Runs the rules against a real dialog made from a template in memory, with one edit box for each
// rule under test and a static control for the range label.
class TextRulesTest : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        file_ = Open(mt::Compile(kRules));
        ASSERT_TRUE(AllocMessagePools());
        ASSERT_TRUE(LoadMessagePool(file_.get(), "MessageStr", POOL_MESSAGE));
        // The rules go into storage shared by the whole process, reached later by control id or
        // key name, which is why TearDown has to free them.
        LoadTextBoxRules(file_.get(), model());
        fixtures::Template t(false);
        t.Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, u"Rules");
        short y = 0;
        // y grows by 14 before each item and the boxes are 12 high, so they do not overlap. Class
        // 0x81 is the predefined edit control and 0x82 the static one.
        for (int id : {1362, 1365, 1258, 1553, 1901, 1424})
            t.Item(ES_AUTOHSCROLL | WS_BORDER, 0, y += 14, 100, 12, static_cast<DWORD>(id), 0x81, u"");
        t.Item(SS_LEFT, 120, 0, 150, 10, 100, 0x82, u"");
        // CreateDialogIndirectParamW needs its template on a DWORD boundary, which a plain byte
        // vector does not promise.
        const fixtures::Aligned bytes(t.Bytes());
        dlg_ = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, PlainDialogProc, 0);
        ASSERT_NE(dlg_, nullptr);
        // Drops boxes recorded earlier, so that LastBox sees only those of this test.
        PlatResetMessageBoxes();
    }
    void TearDown() override {
        DestroyWindow(dlg_);
        FreeTextBoxRules();
        FreeMessagePools();
        // The code page belongs to the process; a test that chose 932 would otherwise change the
        // byte counts of those after it.
        PlatSetAnsiCodePage(1252);
        file_.reset();
        dt::ServicesTest::TearDown();
    }
    // Puts the caret at the given position, or behind the last character when caret is left at
    // 0xFFFF. Start and end are equal, so nothing is selected.
    void Set(int id, const char16_t* text, DWORD caret = 0xFFFF) {
        SetDlgItemTextW(dlg_, id, text);
        const DWORD at = caret == 0xFFFF ? static_cast<DWORD>(std::char_traits<char16_t>::length(text)) : caret;
        SendDlgItemMessageW(dlg_, id, EM_SETSEL, at, at);
    }
    std::u16string Text(int id) {
        WCHAR text[1100] = {};
        GetDlgItemTextW(dlg_, id, text, 1100);
        return text;
    }
    DWORD Caret(int id) {
        DWORD start = 0, end = 0;
        SendDlgItemMessageW(dlg_, id, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start;
    }
    // The last message box's text and caption; empty when none was shown.
    std::pair<std::u16string, std::u16string> LastBox() {
        WCHAR text[600] = {}, caption[300] = {};
        UINT type = 0;
        if (!PlatLastMessageBox(text, 600, caption, 300, &type)) return {};
        // Reading a box also forgets it, so a second call returns empty strings unless another box
        // was shown in between.
        PlatResetMessageBoxes();
        return {text, caption};
    }
    mt::File file_;
    HWND dlg_ = nullptr;
};

TEST_F(TextRulesTest, RangeInInchesReportedOrRepaired) {
    // Stored 100.0 to 297.0 mm, shown in hundredths of an inch: the shown range stays inside.
    EXPECT_TRUE(SetTextBoxRangeText(dlg_, nullptr, 1362, 0, 100, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH));
    // 100.0 mm is 3.937 inches and goes up to 3.94; 297.0 mm is 11.693 inches and goes down to
    // 11.69. Rounding the other way would offer values the check then refuses.
    EXPECT_EQ(Text(100), u"inch [3.94...11.69]");
    SetTextBoxRangeText(dlg_, nullptr, 1362, 0, 100, UNIT_TENTH_MM, UNIT_TENTH_MM);
    EXPECT_EQ(Text(100), u"mm [100.0...297.0]");
    SetTextBoxRangeText(dlg_, nullptr, 1362, 0, 100, UNIT_TENTH_MM, UNIT_MM);
    EXPECT_EQ(Text(100), u"mm [100...297]");
    EXPECT_FALSE(SetTextBoxRangeText(dlg_, nullptr, 1011, 0, 100, UNIT_TENTH_MM, UNIT_MM));  // no rule

    // Report mode refuses 12.00 inches with the range message and leaves the text.
    Set(1362, u"12.00");
    EXPECT_FALSE(ValidateTextBox(dlg_, nullptr, 1362, TRUE, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH, 31));
    EXPECT_EQ(Text(1362), u"12.00");
    const auto box = LastBox();
    // Two messages in one box: Msg002, whose text ends in a line break, followed by the inch
    // message with both bounds filled in.
    EXPECT_EQ(box.first, u"Enter a value within the range.\n3.94 to 11.69 inch");
    EXPECT_EQ(box.second, u"Setting Error");
    Set(1362, u"11.69");
    EXPECT_TRUE(ValidateTextBox(dlg_, nullptr, 1362, TRUE, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH, 31));
    EXPECT_TRUE(LastBox().first.empty());

    // Repair mode clamps silently to the bound, written in the field's display kind.
    struct Case {
        const char16_t* typed;
        LONG kind;
        const char16_t* kept;
    } cases[] = {{u"12.00", UNIT_HUNDREDTH_INCH, u"11.69"},
                 {u"1.00", UNIT_HUNDREDTH_INCH, u"3.94"},
                 {u"5.5", UNIT_HUNDREDTH_INCH, u"5.5"},
                 {u"300.0", UNIT_TENTH_MM, u"297.0"},
                 {u"99", UNIT_MM, u"100"},
                 {u"12.000", UNIT_THOUSANDTH_INCH, u"11.693"}};
    for (const Case& c : cases) {
        Set(1365, c.typed);
        EXPECT_TRUE(ValidateTextBox(dlg_, nullptr, 1365, TRUE, UNIT_TENTH_MM, c.kind, 31));
        EXPECT_EQ(Text(1365), c.kept);
    }
    // Checked once after the loop: none of the repairs may have shown a box.
    EXPECT_TRUE(LastBox().first.empty());
}

TEST_F(TextRulesTest, MissingBoundAndUncheckedFormat) {
    // A missing lower bound is a single blank; a format asking for more than two texts keeps the rest.
    Set(1258, u"51");
    EXPECT_FALSE(ValidateTextBox(dlg_, nullptr, 1258, FALSE, 0, 0, 31));
    // The first blank stands for the missing bound, the second belongs to the format "%s to %s
    // mm".
    EXPECT_EQ(LastBox().first, u"Enter a value within the range.\n  to 50 mm");
    Set(1258, u"51");
    EXPECT_FALSE(ValidateTextBox(dlg_, nullptr, 1258, TRUE, 0, UNIT_HUNDREDTH_INCH, 31));
    // Msg007 is "%s %s %s %d". The blank and 0.50 fill the first two places; the third %s and the
    // %d have no argument and stay as written. With unit 0 the bound is not converted: 50 is
    // simply written as hundredths, 0.50.
    EXPECT_EQ(LastBox().first, u"Enter a value within the range.\n  0.50 %s %d");
    // A bounded field without sign or point takes digits only: other text is refused, not let through.
    Set(1258, u"1x");
    EXPECT_FALSE(ValidateTextBox(dlg_, nullptr, 1258, FALSE, 0, 0, 31));
    EXPECT_FALSE(LastBox().first.empty());
}

TEST_F(TextRulesTest, ForbiddenCharactersRemovedWhileTyping) {
    // The caret stands behind the backslash, as after typing it. Removing that character must move
    // the caret back by one, from 3 to 2, or the next key would land behind the c.
    Set(1553, u"ab\\cd", 3);
    EXPECT_TRUE(CheckTextBoxChars(dlg_, nullptr, 1553, 1024));
    EXPECT_EQ(Text(1553), u"abcd");
    EXPECT_EQ(Caret(1553), 2u);
    EXPECT_TRUE(LastBox().first.empty());  // repair mode shows nothing
}

TEST_F(TextRulesTest, LengthCutsKeepWholeCharacters) {
    // In this code page a Hiragana letter takes two bytes, so the eight bytes allowed for
    // Paper_Name hold four of them. SaveEasy_Name counts UTF-8 instead, where the same letter
    // takes three.
    ASSERT_TRUE(PlatSetAnsiCodePage(932));
    struct Case {
        int id;
        const char16_t* typed;
        const char16_t* kept;
    } cases[] = {
        {1553, u"abcdefgh", u"abcdefgh"},                                  // eight bytes
        {1553, u"\u3042\u3044\u3046\u3048", u"\u3042\u3044\u3046\u3048"},  // four double-byte characters
        {1553, u"abcdefghi", u"abcdefgh"},                                 // a ninth byte is cut
        {1553, u"abcdefg\u3042", u"abcdefg"},                              // a character across the limit goes whole
        {1901, u"\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042",
         u"\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042\u3042"},  // 33 UTF-8 bytes to 30
    };
    for (const Case& c : cases) {
        Set(c.id, c.typed);
        // The cut is made by the check that runs while typing, not left to the validation.
        EXPECT_TRUE(CheckTextBoxChars(dlg_, nullptr, c.id, 1024));
        EXPECT_EQ(Text(c.id), c.kept);
    }
}

TEST_F(TextRulesTest, LengthCheckOnValidation) {
    // Two characters fall short of the minimum of 4, and nine exceed the maximum of 8.
    for (const char16_t* refused : {u"12", u"123456789"}) {
        Set(1424, refused);
        EXPECT_FALSE(ValidateTextBox(dlg_, nullptr, 1424, FALSE, 0, 0, 1024));
        // length_text and length_format both name Msg006. The first is shown as it stands, with
        // its %d untouched, and the second is filled with the rule's limits, so the sentence
        // appears twice.
        EXPECT_EQ(LastBox(), std::make_pair(std::u16string(u"Enter %d to %d characters. \nEnter 4 to 8 characters. "),
                                            std::u16string(u"Length Error")));
    }
    Set(1424, u"1234");
    EXPECT_TRUE(ValidateTextBox(dlg_, nullptr, 1424, FALSE, 0, 0, 1024));
    // A letter where only the listed letters (none) are allowed is reported in report mode.
    Set(1424, u"12a45");
    EXPECT_FALSE(ValidateTextBox(dlg_, nullptr, 1424, FALSE, 0, 0, 1024));
    // Fields without a rule accept anything.
    EXPECT_TRUE(ValidateTextBox(dlg_, nullptr, 1011, FALSE, 0, 0, 1024));
}

TEST_F(TextRulesTest, StringCheckOfTheExport) {
    // The text must satisfy both the rule's maximum and the caller's: nine characters fail the
    // rule's 8 although the caller allows 32, and six fail the caller's 5. A caller's maximum of 0
    // sets no limit. Names match without regard to case, and a shorter name matches a rule that
    // starts with it, but an empty name matches none.
    struct Case {
        const char* key;
        const char16_t* text;
        LONG max;
        BOOL ok;
    } cases[] = {
        {"NoSuchRule", u"anything \\ at all", 10, TRUE},
        {"Paper_Name", u"abc", 32, TRUE},
        {"PAPER_NAME", u"a\\b", 32, FALSE},
        {"Paper_Name", u"abcdefghi", 32, FALSE},
        {"Paper_Name", u"abcdef", 5, FALSE},
        {"Paper", u"abc\\", 32, FALSE},  // the shorter name decides
        {"SecurePrintId", u"123", 8, FALSE},
        {"SecurePrintId", u"12345", 0, TRUE},
        {"", u"a\\b", 10, TRUE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Prc_TBLimit_CheckString(c.key, reinterpret_cast<const WCHAR*>(c.text), c.max), c.ok) << c.key;
}

TEST_F(TextRulesTest, UserPaperBoundsComeFromTheModel) {
    LONG minWidth, minLength, maxWidth, maxLength;
    // The expected bounds are taken from the same model the rules were loaded with.
    GetPaperSizeLimits(model(), &minWidth, &minLength, &maxWidth, &maxLength);
    const TextBoxRule* r = GetTextBoxRule(1555);
    ASSERT_NE(r, nullptr);
    // The file says 1 and 2 for UserPaper_Width; the limits of the model replace both.
    EXPECT_EQ(r->nLowerBound, minWidth);
    EXPECT_EQ(r->nUpperBound, maxWidth);
    EXPECT_EQ(GetTextBoxRule(1559), nullptr);  // the file has no UserPaper_Length rule
}

TEST(LimitConversion, RoundsToStayInside) {
    // Direction -1 marks a lower bound and 1 an upper one. -1000 tenths of a millimetre are -393.7
    // hundredths of an inch: as a lower bound that becomes -393, as an upper bound -394. The two
    // rows that end on half a millimetre go away from zero, 1.5 to 2 and -1.5 to -2. Unit 0 passes
    // the value through unchanged.
    struct Case {
        LONG value, unit, kind;
        int direction;
        LONG shown;
    } cases[] = {
        {1000, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH, -1, 394},
        {2970, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH, 1, 1169},
        {2970, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH, 0, 1169},
        {-1000, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH, -1, -393},
        {-1000, UNIT_TENTH_MM, UNIT_HUNDREDTH_INCH, 1, -394},
        {15, UNIT_TENTH_MM, UNIT_MM, 1, 2},
        {-15, UNIT_TENTH_MM, UNIT_MM, -1, -2},
        {1169, UNIT_HUNDREDTH_INCH, UNIT_TENTH_MM, 0, 2969},
        {11693, UNIT_THOUSANDTH_INCH, UNIT_HUNDREDTH_INCH, 1, 1169},
        {5, UNIT_MM, UNIT_TENTH_MM, 0, 50},
        {7, 0, UNIT_MM, -1, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertLimit(c.value, c.unit, c.kind, c.direction), c.shown)
            << c.value << " " << c.unit << "->" << c.kind;
}

TEST(CheckedFormat, OnlyConversionsWithTheirArguments) {
    // The first member tells which of the other two counts: false for the number, true for the
    // text.
    const FormatArg number{false, 5, nullptr}, text{true, 0, u"A4"};
    // A conversion is replaced only if an argument is left and its type fits. A number offered to
    // %s, a second %d without an argument, and %n or %p all stay in the output as written. Width,
    // precision flags such as %04d and the l of %ld are accepted, and %% gives one percent sign.
    struct Case {
        const char16_t* format;
        std::vector<FormatArg> args;
        const char16_t* out;
    } cases[] = {
        {u"%d copies", {number}, u"5 copies"}, {u"%s copies", {number}, u"%s copies"},
        {u"%d of %d", {number}, u"5 of %d"},   {u"100%% %s", {text}, u"100% A4"},
        {u"[%04d]", {number}, u"[0005]"},      {u"%-3s|", {text}, u"A4 |"},
        {u"%n%p%", {number}, u"%n%p%"},        {u"%ld", {number}, u"5"},
    };
    for (const Case& c : cases) {
        WCHAR out[64];
        FormatChecked(out, 64, reinterpret_cast<const WCHAR*>(c.format), c.args.data(),
                      static_cast<int>(c.args.size()));
        EXPECT_EQ(std::u16string(out), c.out);
    }
    // Room for three characters and the terminator, so "5 copies" ends after the c.
    WCHAR small[4];
    FormatChecked(small, 4, u"%d copies", &number, 1);
    EXPECT_EQ(std::u16string(small), u"5 c");
}

}  // namespace

namespace {

// The default model's own rules: what its data file gives the text fields.
class DefaultModelRulesTest : public mt::ModelTest {};

TEST_F(DefaultModelRulesTest, TheShippedFileRulesTheMainFields) {
    // Reads the data file from the build directory instead of compiling rules in the test, so a
    // change to that file can fail here.
    mt::File file(ZpdOpen(mt::Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str()));
    ASSERT_NE(file, nullptr);
    mt::Model model(LoadFeatureOptionLists(file.get()));
    ASSERT_NE(model, nullptr);
    LoadTextBoxRules(file.get(), model.get());
    // The fields looked up here must each have a rule; the printed id tells which one is missing.
    for (int id : {1011, 1553, 1555, 1559, 1901, 1424, 3364}) EXPECT_NE(GetTextBoxRule(id), nullptr) << id;
    const TextBoxRule* copies = GetTextBoxRule(1011);
    ASSERT_NE(copies, nullptr);
    EXPECT_EQ(copies->nLowerBound, 1);  // the range of the key
    EXPECT_EQ(copies->nUpperBound, 9999);
    // Four digits are just enough for the upper bound of 9999.
    EXPECT_EQ(copies->nMaxLength, 4);
    // The two texts differ only in the backslash, which must therefore be the reason for the
    // refusal.
    EXPECT_FALSE(Prc_TBLimit_CheckString("Paper_Name", u"Tray 1\\Letter", 32));
    EXPECT_TRUE(Prc_TBLimit_CheckString("Paper_Name", u"Tray 1 Letter", 32));
    // The caller allows 64 characters, so it is the rule's own maximum that refuses 33.
    EXPECT_FALSE(Prc_TBLimit_CheckString("SaveEasy_Name", std::u16string(33, u'a').c_str(), 64));
    // The loaded rules do not belong to file or model and would stay behind when both go out of
    // scope.
    FreeTextBoxRules();
}

}  // namespace
