// Static hints by dialog and state: the Edit Easy Set popup by the user's rights and the selected
// preset, the custom paper dialogs by the papers registered, the colour-profile list's pending
// changes and the fixed secure print.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_work_area.h"
#include "dproc_fixture.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/work_area.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "win/security.h"
#include "win/user.h"

namespace {

// Compiled and loaded afresh for each test, so the expected strings below must match these texts
// word for word.
const char* const kHints = R"zpd(
key HintStr text
  item name=Hint033 text="A fixed preset cannot be changed."
  item name=Hint034 text="Only an administrator changes this preset."
  item name=Hint035 text="Type a name."
  item name=Hint036 text="The name is the preset's title."
  item name=Hint261 text="No changes."
  item name=Hint262 text="Changes wait to be saved."
  item name=Hint285 text="Secure print is fixed."
  item name=Hint290 text="Register up to nine papers."
  item name=Hint291 text="Name the paper."
end
)zpd";

// Builds the windows the hints read by hand instead of opening the real dialogs: a list box and
// two edit boxes under a plain parent, found by their control ids.
class StaticHintsTest : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        // The pools must exist before the HintStr key can be loaded into one. The file stays open
        // in file_ for the whole test.
        file_ = Open(mt::Compile(kHints));
        ASSERT_TRUE(AllocMessagePools());
        ASSERT_TRUE(LoadMessagePool(file_.get(), "HintStr", POOL_HINT));
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        dlg_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
        list_ = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 0, 100, 100, dlg_, reinterpret_cast<HMENU>(1907),
                                nullptr, nullptr);
        // 1901 holds the preset name that Hint(168) judges, 1553 the paper name that Hint(210)
        // judges.
        for (int id : {1901, 1553})
            CreateWindowExW(0, u"EDIT", u"", WS_CHILD, 110, 0, 100, 20, dlg_, reinterpret_cast<HMENU>(id), nullptr,
                            nullptr);
    }
    void TearDown() override {
        // Destroying the parent destroys the list and the edit boxes with it, so they need no
        // calls of their own.
        DestroyWindow(dlg_);
        FreeMessagePools();
        dt::ServicesTest::TearDown();
    }
    // The hint text and the result.
    std::pair<std::u16string, BOOL> Hint(WORD id) {
        // Zeroed first, so a call that writes nothing reads as an empty string, which the rows
        // without a hint compare against.
        WCHAR text[HINT_TEXT_CHARS] = {};
        const BOOL result = GetPageHintText(dlg_, page_, id, text);
        return {std::u16string(text), result};
    }
    // Makes preset_ the only and selected entry of the list. The record is cleared first so that
    // nothing of the previous case stays; only the fixed flag (two bytes) and the private flag
    // (four bytes) are then set.
    void Preset(WORD fixed, DWORD priv) {
        std::memset(preset_, 0, sizeof preset_);
        std::memcpy(preset_ + PRESET_FIXED, &fixed, 2);
        std::memcpy(preset_ + PRESET_PRIVATE, &priv, 4);
        SendMessageW(list_, LB_RESETCONTENT, 0, 0);
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"Preset"));
        // The list keeps the pointer, not a copy, so preset_ has to live as long as the selection
        // is read.
        SendMessageW(list_, LB_SETITEMDATA, 0, reinterpret_cast<LPARAM>(preset_));
        SendMessageW(list_, LB_SETCURSEL, 0, 0);
    }
    FrameworkWorkArea* Area() { return FrameworkArea(page_); }
    mt::File file_;
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    BYTE preset_[1024] = {};
    HWND dlg_ = nullptr, list_ = nullptr;
};

TEST_F(StaticHintsTest, EditEasySetByRightsAndPreset) {
    const std::u16string fixed = u"A fixed preset cannot be changed.",
                         admin = u"Only an administrator changes this preset.", name = u"Type a name.",
                         title = u"The name is the preset's title.";
    // With easySet 1 the hint tells what stops the edit: a fixed preset, an empty name, or both
    // joined by a line break. With easySet 2 it explains the title, unless a user without
    // administrator rights has chosen a shared or fixed preset.
    struct Case {
        bool administrator;
        WORD fixed;
        DWORD priv;
        LONG easySet;
        const char16_t* typed;
        std::u16string text;
        BOOL result;
    } cases[] = {
        {true, 1, 1, 1, u"Mine", fixed, TRUE},
        {true, 0, 0, 2, u"Mine", title, TRUE},   // shared, but an administrator may edit it
        {false, 0, 0, 2, u"Mine", admin, TRUE},  // shared: not for a user
        {false, 1, 1, 2, u"Mine", admin, TRUE},  // fixed: not for a user either
        {false, 0, 1, 2, u"Mine", title, TRUE},
        {false, 0, 1, 1, u"Mine", u"", FALSE},
        {true, 1, 0, 1, u"", fixed + u"\r\n" + name, TRUE},
        {false, 0, 1, 1, u"", name, TRUE},
    };
    for (const Case& c : cases) {
        // Rights come from the account the thread runs under, so the user rows switch to a visitor
        // before the hint is asked for.
        if (!c.administrator) {
            ASSERT_TRUE(PlatImpersonate(u"visitor", u"S-1-5-21-7-7-7-1107"));
        }
        model()->Dlg_EasySet = c.easySet;
        Preset(c.fixed, c.priv);
        SetDlgItemTextW(dlg_, 1901, c.typed);
        const auto [text, result] = Hint(168);
        // Reverted before the checks, so the next row starts from the original account again.
        if (!c.administrator) PlatRevert();
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(result, c.result);
    }
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);  // no preset chosen: no hint at all
    // The last row left easySet at 1, where an empty name alone gives a hint; the missing
    // selection has to suppress that one too.
    SetDlgItemTextW(dlg_, 1901, u"");
    EXPECT_EQ(Hint(168), std::make_pair(std::u16string(), FALSE));
}

TEST_F(StaticHintsTest, CustomPapersProfilesAndSecurePrint) {
    // Writes the number of registered papers into the first two bytes of the block and leaves the
    // rest alone.
    auto papers = [&](WORD local) { std::memcpy(Area()->CustomPaperBlock, &local, 2); };
    const std::u16string nameIt = u"Name the paper.", room = u"Register up to nine papers.";
    struct PaperCase {
        WORD local;
        const char16_t* typed;
        // The name hint needs at least one paper and a name that is empty or only blanks. The list
        // hint stays up to eight papers and goes at nine, when no room is left.
        std::u16string name, list;
    } paperCases[] = {{1, u"  ", nameIt, room},
                      {1, u"Card", u"", room},
                      {0, u"", u"", room},
                      {9, u"", nameIt, u""},
                      {8, u"", nameIt, room}};
    for (const PaperCase& c : paperCases) {
        papers(c.local);
        SetDlgItemTextW(dlg_, 1553, c.typed);
        EXPECT_EQ(Hint(210).first, c.name) << c.local;
        EXPECT_EQ(Hint(2225).first, c.list) << c.local;
    }
    EXPECT_EQ(Hint(2287).first, u"No changes.");
    // One changed value in the list is enough to switch from Hint261 to Hint262.
    Area()->ProfileListValues[2] = 4;
    EXPECT_EQ(Hint(2287).first, u"Changes wait to be saved.");

    // A reference into work_, so each row's values are in place when the hint is asked for.
    DEVOPTION& d = work_.DevModeExt.DevOption;
    struct SecureCase {
        LONG model;
        SHORT fixed, modeChoice;
        // Shown only for model 1, fixed 1 and choice 0; each later row changes one of the three
        // and loses the hint.
        BOOL shown;
    } secureCases[] = {{1, 1, 0, TRUE}, {1, 1, 1, FALSE}, {1, 0, 0, FALSE}, {2, 1, 0, FALSE}};
    for (const SecureCase& c : secureCases) {
        model()->FixSecurePrint = c.model;
        d.nFixSecurePrint = c.fixed;
        d.nSecurePrintModeChoice = c.modeChoice;
        EXPECT_EQ(Hint(3490).second, c.shown);
    }
    // Without a session of the user-interface core there is nothing to read.
    EXPECT_FALSE(GetPageHintText(dlg_, nullptr, 2225, nullptr));
    // A real buffer this time, so the refusal can only come from the null page.
    WCHAR text[HINT_TEXT_CHARS] = {};
    EXPECT_FALSE(GetPageHintText(dlg_, nullptr, 2287, text));
    EXPECT_FALSE(GetPageHintText(dlg_, nullptr, 3490, text));
}

}  // namespace
