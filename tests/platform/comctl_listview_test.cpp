// List views: items, sub-items and columns; selection and focus with their notifications; clicks, keys
// and check boxes; texts asked of the owner, finding and sorting; geometry and the header; owner-drawn
// rows and custom drawing with the owner's colours.
#include <algorithm>
#include <string>

#include "comctl_fixtures.h"
#include "test_root.h"
#include "win/gdi.h"

using namespace comctl_fixtures;

namespace {

// (item, old state, new state) of each LVN_ITEMCHANGING / LVN_ITEMCHANGED heard, with the code.
struct Change {
    UINT code;
    int item;
    UINT oldState, newState;
    // Lets a whole vector of changes be compared in one EXPECT_EQ, which checks the order of the
    // notices as well as their contents.
    bool operator==(const Change&) const = default;
};

// Base of the list view tests. The parent's answer function sorts incoming notifications into the
// vectors below, and the helpers wrap the messages. A test builds a list, usually with Filled,
// acts on it and compares the vectors. ParentProc has already put each notification in Log() by
// the time the answer function runs.
class ListViews : public ParentTest {
protected:
    void SetUp() override {
        // Must come first: the base set-up resets Answer(), which would drop the function
        // installed below.
        ParentTest::SetUp();
        ASSERT_TRUE(PlatInstallFont(u"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        refuse_ = -1;
        // The function holds a pointer to this fixture. The base TearDown clears it before
        // destroying the parent, so notices sent during destruction no longer reach the members.
        Answer() = [this](NMHDR* hdr) -> LRESULT {
            if (hdr->code == LVN_ITEMCHANGING || hdr->code == LVN_ITEMCHANGED) {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
                // Changes of text, image or parameter arrive under the same codes, so only those
                // flagged as state changes are kept.
                if (nm->uChanged & LVIF_STATE) changes_.push_back({hdr->code, nm->iItem, nm->uOldState, nm->uNewState});
                // TRUE to LVN_ITEMCHANGING forbids the change. The comparison yields that for the
                // row in refuse_ alone, and LVN_ITEMCHANGED gets 0 in any case.
                return hdr->code == LVN_ITEMCHANGING && nm->iItem == refuse_;
            }
            if (hdr->code == LVN_GETDISPINFOW) {
                auto* di = reinterpret_cast<NMLVDISPINFOW*>(hdr);
                // Builds one character per index, so the text is readable for indices 0 to 9: item
                // 5, sub-item 2 gives "asked 5.2".
                const std::u16string t = u"asked " + std::u16string(1, static_cast<char16_t>(u'0' + di->item.iItem)) +
                                         u"." + std::u16string(1, static_cast<char16_t>(u'0' + di->item.iSubItem));
                std::copy(t.begin(), t.end(), di->item.pszText);
                di->item.pszText[t.size()] = 0;
                return 0;
            }
            // With no function set, the notice falls through to the final 0, which is
            // CDRF_DODEFAULT.
            if (hdr->code == NM_CUSTOMDRAW && customDraw_) return customDraw_(reinterpret_cast<NMLVCUSTOMDRAW*>(hdr));
            if (hdr->code == LVN_KEYDOWN) keys_.push_back(reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey);
            if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == LVN_ITEMACTIVATE)
                activations_.emplace_back(hdr->code, reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem);
            if (hdr->code == LVN_COLUMNCLICK) columnClicks_.push_back(reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem);
            // TRUE to LVN_DELETEALLITEMS asks the list to leave out the LVN_DELETEITEM for each
            // row.
            return hdr->code == LVN_DELETEALLITEMS ? quietDelete_ : 0;
        };
    }
    HWND List(DWORD style, int w = 300, int h = 200) { return Child(WC_LISTVIEWW, style, 10, 10, w, h, 50); }
    // Inserts from index 0 upwards, so on a list that already has columns the new ones go in front
    // of them.
    static void Columns(HWND lv, std::initializer_list<std::pair<const char16_t*, int>> cols) {
        int i = 0;
        for (auto [title, width] : cols) {
            LVCOLUMNW c{};
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            c.pszText = const_cast<LPWSTR>(title);
            c.cx = width;
            SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i++), reinterpret_cast<LPARAM>(&c));
        }
    }
    // Returns the index the list really gave the item, which can differ from the one asked for.
    static int Insert(HWND lv, int at, const char16_t* text, LPARAM param = 0) {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM;
        it.iItem = at;
        it.pszText = const_cast<LPWSTR>(text);
        it.lParam = param;
        return static_cast<int>(SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    }
    static void SetText(HWND lv, int i, int sub, const char16_t* text) {
        LVITEMW it{};
        it.iSubItem = sub;
        it.pszText = const_cast<LPWSTR>(text);
        SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    }
    static std::u16string GetText(HWND lv, int i, int sub) {
        WCHAR buf[64] = {};
        LVITEMW it{};
        it.iSubItem = sub;
        it.pszText = buf;
        it.cchTextMax = 64;
        SendMessageW(lv, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        return buf;
    }
    // The mask names the bits to touch and the state gives their new values, so a state of 0 with
    // LVIS_SELECTED in the mask deselects. An index of -1 addresses all rows.
    static void SetState(HWND lv, int i, UINT state, UINT mask) {
        LVITEMW it{};
        it.state = state;
        it.stateMask = mask;
        SendMessageW(lv, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
    }
    // Starting from -1 puts the search before row 0. Each answer is the start of the next search,
    // and -1 ends the loop, so the rows come out in ascending order.
    static std::vector<int> Selected(HWND lv) {
        std::vector<int> out;
        for (int i = -1;
             (i = static_cast<int>(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            out.push_back(i);
        return out;
    }
    static int FocusedItem(HWND lv) {
        return static_cast<int>(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    }
    static RECT ItemRect(HWND lv, int i, int code) {
        RECT r{};
        // LVM_GETITEMRECT reads the wanted part from the left field and then overwrites the whole
        // rectangle with the result.
        r.left = code;
        SendMessageW(lv, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Takes client coordinates of the list. SendMessageW returns after the list has handled the
    // message, so the selection can be read straight afterwards.
    static void ClickAt(HWND lv, int x, int y) {
        SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    // Makes a report list with columns 100, 80 and 80 wide, 260 in all. Row i is named "Row i" and
    // carries the parameter 100 + i, which lets a test follow a row through a sort. From row 10
    // on, the last character is no longer a digit.
    HWND Filled(DWORD style, int rows = 5) {
        HWND lv = List(LVS_REPORT | style);
        Columns(lv, {{u"Name", 100}, {u"Size", 80}, {u"Tray", 80}});
        for (int i = 0; i < rows; ++i) {
            const std::u16string name = u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i));
            Insert(lv, i, name.c_str(), 100 + i);
        }
        // Drops the state changes heard while filling, so a test starts with none. Log() and the
        // other vectors are left as they are.
        changes_.clear();
        return lv;
    }

    zt::ScopedRoot root_;
    std::vector<Change> changes_;
    std::vector<WORD> keys_;
    std::vector<std::pair<UINT, int>> activations_;
    std::vector<int> columnClicks_;
    std::function<LRESULT(NMLVCUSTOMDRAW*)> customDraw_;
    // The row whose state change is refused; -1 matches no row.
    int refuse_ = -1;
    LRESULT quietDelete_ = 0;
};

TEST_F(ListViews, ItemsSubItemsAndColumnsKeepWhatWasSet) {
    HWND lv = List(LVS_REPORT);
    Columns(lv, {{u"Name", 100}, {u"Size", 80}});
    EXPECT_EQ(Insert(lv, 0, u"A4", 7), 0);
    EXPECT_EQ(Insert(lv, 99, u"Letter", 8), 1);  // past the end: appended
    // Goes in front of the other two, so the order is now A3, A4, Letter, and the checks below use
    // these indices.
    EXPECT_EQ(Insert(lv, 0, u"A3", 6), 0);
    EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 3);
    SetText(lv, 1, 1, u"210 x 297");
    EXPECT_EQ(GetText(lv, 1, 0), u"A4");
    EXPECT_EQ(GetText(lv, 1, 1), u"210 x 297");
    EXPECT_EQ(GetText(lv, 2, 1), u"");
    LVITEMW it{};
    // LVIF_TEXT is left out, so the call changes the parameter, image and indent of row 2 without
    // offering a text.
    it.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_INDENT;
    it.iItem = 2;
    it.iImage = 3;
    it.iIndent = 1;
    it.lParam = 42;
    EXPECT_TRUE(SendMessageW(lv, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    LVITEMW back{};
    back.mask = LVIF_PARAM | LVIF_IMAGE | LVIF_INDENT;
    back.iItem = 2;
    EXPECT_TRUE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&back)));
    EXPECT_EQ(back.lParam, 42);
    EXPECT_EQ(back.iImage, 3);
    EXPECT_EQ(back.iIndent, 1);
    // Bad items and sub-items fail without touching anything.
    const struct { int item, sub; } bad[] = {{3, 0}, {-1, 0}, {0, 2}, {0, -1}};
    // Three rows and two columns make 0 to 2 and 0 to 1 the valid indices, and each pair steps
    // just outside one of them.
    for (const auto& b : bad) {
        SCOPED_TRACE(b.item * 10 + b.sub);
        LVITEMW x{};
        x.mask = LVIF_TEXT;
        x.iItem = b.item;
        x.iSubItem = b.sub;
        x.pszText = const_cast<LPWSTR>(u"x");
        EXPECT_FALSE(SendMessageW(lv, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&x)));
        EXPECT_FALSE(SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&x)));
    }
    EXPECT_FALSE(SendMessageW(lv, LVM_GETITEMW, 0, 0));
    // Columns: read back, widened, and removed with their sub-item texts.
    WCHAR title[16] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH;
    c.pszText = title;
    c.cchTextMax = 16;
    EXPECT_TRUE(SendMessageW(lv, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&c)));
    EXPECT_EQ(std::u16string(title), u"Size");
    EXPECT_EQ(c.cx, 80);
    EXPECT_TRUE(SendMessageW(lv, LVM_SETCOLUMNWIDTH, 1, 120));
    EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 1, 0), 120);
    EXPECT_FALSE(SendMessageW(lv, LVM_GETCOLUMNW, 5, reinterpret_cast<LPARAM>(&c)));
    EXPECT_TRUE(SendMessageW(lv, LVM_DELETECOLUMN, 1, 0));
    // The new column at index 1 must come up empty rather than show the "210 x 297" that belonged
    // to the deleted one.
    Columns(lv, {{u"Name", 100}, {u"Other", 50}});
    EXPECT_EQ(GetText(lv, 1, 1), u"");
    // Deleting: one item, then all; an owner answering TRUE hears no per-item notice.
    Log().clear();
    EXPECT_TRUE(SendMessageW(lv, LVM_DELETEITEM, 0, 0));
    // With A3 gone from the front, A4 moves up from row 1 to row 0.
    EXPECT_EQ(GetText(lv, 0, 0), u"A4");
    EXPECT_FALSE(SendMessageW(lv, LVM_DELETEITEM, 5, 0));
    // Two rows are left. Answering TRUE keeps them quiet, so the single LVN_DELETEITEM counted
    // below is that of the one-row delete above; otherwise there would be three.
    quietDelete_ = TRUE;
    EXPECT_TRUE(SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 0);
    const std::vector<UINT> heard = Codes(WM_NOTIFY);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), static_cast<UINT>(LVN_DELETEITEM)), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), static_cast<UINT>(LVN_DELETEALLITEMS)), 1);
}

TEST_F(ListViews, SelectionAndFocusChangesAreOfferedThenTold) {
    const UINT sel = LVIS_SELECTED, foc = LVIS_FOCUSED;
    {
        SCOPED_TRACE("single selection");
        HWND lv = Filled(LVS_SINGLESEL);
        // Row 1 gets selection and focus in one call, which must come as one change and not two.
        SetState(lv, 1, sel | foc, sel | foc);
        SetState(lv, 3, sel, sel);
        EXPECT_EQ(Selected(lv), std::vector<int>{3});
        EXPECT_EQ(FocusedItem(lv), 1);
        // Selecting row 3 first asks about row 3, then takes the selection from row 1 with its own
        // pair of notices, and tells of row 3 last. Row 1 goes from selected and focused to
        // focused, since the call for row 3 did not touch the focus.
        EXPECT_EQ(changes_, (std::vector<Change>{{LVN_ITEMCHANGING, 1, 0, sel | foc},
                                                 {LVN_ITEMCHANGED, 1, 0, sel | foc},
                                                 {LVN_ITEMCHANGING, 3, 0, sel},
                                                 {LVN_ITEMCHANGING, 1, sel | foc, foc},
                                                 {LVN_ITEMCHANGED, 1, sel | foc, foc},
                                                 {LVN_ITEMCHANGED, 3, 0, sel}}));
        // A refused change is not made and not told.
        changes_.clear();
        refuse_ = 4;
        SetState(lv, 4, sel, sel);
        EXPECT_EQ(Selected(lv), std::vector<int>{3});
        // The single entry shows that the question comes before row 3 loses its selection: a
        // refusal must leave the old selection in place and unmentioned.
        EXPECT_EQ(changes_, (std::vector<Change>{{LVN_ITEMCHANGING, 4, 0, sel}}));
        DestroyWindow(lv);
    }
    {
        SCOPED_TRACE("multiple selection");
        // Left at 4, this would refuse the last row below, and the count would be 4 instead of 5.
        refuse_ = -1;
        HWND lv = Filled(0);
        SetState(lv, -1, sel, sel);  // every item
        EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 5);
        SetState(lv, 2, 0, sel);
        EXPECT_EQ(Selected(lv), (std::vector<int>{0, 1, 3, 4}));
        EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 3, sel | foc), static_cast<LRESULT>(sel));
        // Searches upwards from row 3 without counting row 3 itself. Row 2 has just been
        // deselected, so row 1 is the nearest match.
        EXPECT_EQ(SendMessageW(lv, LVM_GETNEXTITEM, 3, LVNI_SELECTED | LVNI_ABOVE), 1);
        changes_.clear();
        SetState(lv, 3, sel, sel);  // no change, no notice
        EXPECT_TRUE(changes_.empty());
        DestroyWindow(lv);
    }
}

TEST_F(ListViews, ClicksAndKeysChooseAsAPersonDoes) {
    HWND lv = Filled(LVS_SHOWSELALWAYS);
    const RECT row2 = ItemRect(lv, 2, LVIR_LABEL);
    const int y = (row2.top + row2.bottom) / 2;
    // Without full-row selection the click has to fall on the label, so the point is taken 5
    // pixels inside it.
    ClickAt(lv, row2.left + 5, y);
    EXPECT_EQ(Selected(lv), std::vector<int>{2});
    EXPECT_EQ(FocusedItem(lv), 2);
    EXPECT_EQ(activations_, (std::vector<std::pair<UINT, int>>{{NM_CLICK, 2}}));
    // The entries run in order, each from the state the last one left; the click above leaves row
    // 2. Down goes to 3, Shift+Down extends to 3 and 4, Home returns to 0. Control+Down moves only
    // the focus to 1, and Space then selects that row in place of 0. End goes to 4 and Up back to
    // 3.
    const struct {
        UINT vk;
        std::vector<UINT> held;
        std::vector<int> selected;
        int focus;
    } keys[] = {
        {VK_DOWN, {}, {3}, 3},  {VK_DOWN, {VK_SHIFT}, {3, 4}, 4},
        {VK_HOME, {}, {0}, 0},  {VK_DOWN, {VK_CONTROL}, {0}, 1},
        {VK_SPACE, {}, {1}, 1}, {VK_END, {}, {4}, 4},
        {VK_UP, {}, {3}, 3},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.vk);
        // WM_KEYDOWN carries just its own key, so modifiers are held down through automation
        // around the message and let go before the next entry.
        for (UINT m : k.held) automation::SetKey(m, true);
        SendMessageW(lv, WM_KEYDOWN, k.vk, 1);
        for (UINT m : k.held) automation::SetKey(m, false);
        EXPECT_EQ(Selected(lv), k.selected);
        EXPECT_EQ(FocusedItem(lv), k.focus);
    }
    EXPECT_EQ(keys_.size(), std::size(keys));  // each key told first
    EXPECT_EQ(keys_.front(), VK_DOWN);
    // Control-click adds; a click on no item clears; a double click activates.
    const RECT row0 = ItemRect(lv, 0, LVIR_LABEL);
    automation::SetKey(VK_CONTROL, true);
    ClickAt(lv, row0.left + 5, row0.top + 2);
    automation::SetKey(VK_CONTROL, false);
    // Row 3 is still selected from the last key of the table, and the control-click adds row 0 to
    // it.
    EXPECT_EQ(Selected(lv), (std::vector<int>{0, 3}));
    // Five rows end well above y = 190 in a list 200 pixels high, so this point is on no item.
    ClickAt(lv, 5, 190);
    EXPECT_TRUE(Selected(lv).empty());
    activations_.clear();
    EXPECT_TRUE(automation::DoubleClick(lv));  // the middle of the list: row 4 and below is empty here
    // The automation call hits the middle of the list and so no row; this message is aimed at the
    // label of row 0.
    SendMessageW(lv, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row0.left + 5, row0.top + 2));
    // Looks at the last record alone, so click or double-click notices ahead of the activation do
    // not disturb the check.
    EXPECT_EQ(activations_.back(), (std::pair<UINT, int>{LVN_ITEMACTIVATE, 0}));
    // Automation chooses by index or text and reads the items.
    EXPECT_TRUE(automation::ChooseItemText(lv, u"row 4"));
    EXPECT_EQ(Selected(lv), std::vector<int>{4});
    EXPECT_EQ(automation::StateOf(lv).selection, 4);
    EXPECT_EQ(automation::ItemsOf(lv).size(), 5u);
    EXPECT_FALSE(automation::ChooseItem(lv, 5));
}

TEST_F(ListViews, CheckBoxesToggleByClickAndSpace) {
    HWND lv = Filled(0, 3);
    SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
                 LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // The state image index sits in bits 12 to 15: 1 is an empty box, 2 a ticked one. A ticked row
    // gives 0x2000, shifted to 2, less 1 is 1. A row with no box gives -1, which also counts as
    // not checked.
    auto checked = [&](int i) {
        return ((SendMessageW(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
    };
    EXPECT_FALSE(checked(0));
    // The check above would pass with no box at all; the index of 1 proves that an empty box is
    // there.
    EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    const RECT box = ItemRect(lv, 1, LVIR_BOUNDS);
    ClickAt(lv, box.left + 6, (box.top + box.bottom) / 2);  // on the box
    EXPECT_TRUE(checked(1));
    EXPECT_TRUE(Selected(lv).empty());                        // the box does not choose the row
    // 150 pixels in lies in the Size column, from 100 to 180, which chooses the row only because
    // full-row selection is on.
    ClickAt(lv, box.left + 150, (box.top + box.bottom) / 2);  // elsewhere on the full row
    EXPECT_EQ(Selected(lv), std::vector<int>{1});
    // The click before it left row 1 focused, so Space acts on that row and unticks it.
    SendMessageW(lv, WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_FALSE(checked(1));
    // A later item gets its box too.
    Insert(lv, 3, u"New");
    EXPECT_FALSE(checked(3));
    EXPECT_EQ(SendMessageW(lv, LVM_GETITEMSTATE, 3, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

// Receives the parameters of two items, not their indices. Puts the larger first and gives 0 for
// equal ones. It compares instead of subtracting, since the difference of two LPARAMs may not fit
// an int.
int CALLBACK ByParamDown(LPARAM a, LPARAM b, LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }
int CALLBACK Nonsense(LPARAM, LPARAM, LPARAM) { return -1; }  // every pair "less": no order at all

TEST_F(ListViews, TextsAskedFindingAndSorting) {
    HWND lv = Filled(0);
    // This row has no text of its own: the list asks the owner through LVN_GETDISPINFOW when the
    // text is needed.
    Insert(lv, 5, LPSTR_TEXTCALLBACKW, 500);
    SetText(lv, 5, 2, LPSTR_TEXTCALLBACKW);
    EXPECT_EQ(GetText(lv, 5, 0), u"asked 5.0");
    EXPECT_EQ(GetText(lv, 5, 2), u"asked 5.2");
    // The search starts after the start index. Parameter 101 is on row 1, so from -1 it is found,
    // from 1 it is not, and with LVFI_WRAP the search comes round to row 1 again. Whole strings
    // match without regard to case, "Row" alone needs LVFI_PARTIAL, and the last entry finds a
    // text supplied by the owner.
    const struct {
        UINT flags;
        const char16_t* text;
        LPARAM param;
        int start;
        int found;
    } finds[] = {
        {LVFI_STRING, u"row 3", 0, -1, 3},     {LVFI_STRING, u"Row", 0, -1, -1},
        {LVFI_PARTIAL, u"Row", 0, 1, 2},       {LVFI_PARAM, nullptr, 101, -1, 1},
        {LVFI_PARAM, nullptr, 101, 1, -1},     {LVFI_PARAM | LVFI_WRAP, nullptr, 101, 1, 1},
        {LVFI_STRING, u"asked 5.0", 0, -1, 5},
    };
    for (const auto& f : finds) {
        SCOPED_TRACE(f.found);
        LVFINDINFOW fi{};
        fi.flags = f.flags;
        fi.psz = f.text;
        fi.lParam = f.param;
        EXPECT_EQ(SendMessageW(lv, LVM_FINDITEMW, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(&fi)),
                  f.found);
    }
    // Row 1 carries parameter 101, which the descending sort moves to index 4.
    SetState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_TRUE(SendMessageW(lv, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(ByParamDown)));
    std::vector<LPARAM> params;
    for (int i = 0; i < 6; ++i) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        SendMessageW(lv, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        params.push_back(it.lParam);
    }
    EXPECT_EQ(params, (std::vector<LPARAM>{500, 104, 103, 102, 101, 100}));
    EXPECT_EQ(Selected(lv), std::vector<int>{4});  // the state went with its item
    // A comparison that makes no sense still leaves every item there.
    EXPECT_TRUE(SendMessageW(lv, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(Nonsense)));
    // No particular order can be expected from such a comparison, so only the number of items is
    // checked.
    EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 6);
    EXPECT_FALSE(SendMessageW(lv, LVM_SORTITEMS, 0, 0));
}

TEST_F(ListViews, RowsHeaderAndHitTesting) {
    // Thirty rows are more than a list 200 pixels high can show, which the scrolling checks below
    // depend on.
    HWND lv = Filled(0, 30);
    HWND header = reinterpret_cast<HWND>(SendMessageW(lv, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
    RECT hr{};
    EXPECT_TRUE(SendMessageW(header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&hr)));
    // Column 0 is 100 wide and column 1 is 80, so the second title runs from 100 to 180.
    EXPECT_EQ(hr.left, 100);
    EXPECT_EQ(hr.right, 180);
    const RECT r0 = ItemRect(lv, 0, LVIR_BOUNDS), r1 = ItemRect(lv, 1, LVIR_BOUNDS);
    EXPECT_EQ(r0.top, hr.bottom);  // rows start under the header
    EXPECT_EQ(r1.top, r0.bottom);
    EXPECT_EQ(r0.right, 260);  // across every column
    RECT sub{};
    // LVM_GETSUBITEMRECT takes the sub-item in top and the wanted part in left, then replaces both
    // with the answer. Sub-item 2 starts after 100 + 80 pixels.
    sub.top = 2;
    sub.left = LVIR_BOUNDS;
    EXPECT_TRUE(SendMessageW(lv, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(sub.left, 180);
    EXPECT_EQ(sub.top, r1.top);
    LVHITTESTINFO hit{};
    hit.pt = POINT{20, (r1.top + r1.bottom) / 2};
    EXPECT_EQ(SendMessageW(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
    // x = 200 is inside column 2, which covers 180 to 260.
    hit.pt.x = 200;  // a sub-item: on the item only with full-row selection
    EXPECT_EQ(SendMessageW(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(SendMessageW(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    EXPECT_EQ(SendMessageW(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.iSubItem, 2);
    // Scrolling an item into view moves the rows.
    const int per = static_cast<int>(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_LT(per, 30);
    EXPECT_TRUE(SendMessageW(lv, LVM_ENSUREVISIBLE, 25, FALSE));
    // The list scrolls just far enough to make row 25 the last whole row. With 10 rows a page, for
    // example, the top would be row 16.
    EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 25 - per + 1);
    const RECT r25 = ItemRect(lv, 25, LVIR_BOUNDS);
    EXPECT_GE(r25.top, hr.bottom);
    EXPECT_LE(r25.bottom, 200);
    // Widths from texts; the last column fills the rest.
    const LRESULT shortW = SendMessageW(lv, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"Tray"));
    const LRESULT longW = SendMessageW(lv, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(u"Tray Tray Tray"));
    EXPECT_GT(shortW, 10);
    EXPECT_GT(longW, 2 * shortW);
    EXPECT_EQ(SendMessageW(header, HDM_GETBITMAPMARGIN, 0, 0), 6);
    EXPECT_TRUE(SendMessageW(lv, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER));
    RECT client{};
    GetClientRect(lv, &client);
    // The first two columns take 100 + 80 pixels, and the last one gets what remains of the client
    // width.
    EXPECT_EQ(SendMessageW(lv, LVM_GETCOLUMNWIDTH, 2, 0), client.right - 180);
    // Clicking a title tells the owner; without the button style it is no button.
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 5));
    // x = 120 lies in column 1, so its index is the one reported.
    EXPECT_EQ(columnClicks_, std::vector<int>{1});
    SetWindowLongW(header, GWL_STYLE, GetWindowLongW(header, GWL_STYLE) & ~HDS_BUTTONS);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
    // The vector still holds the first click alone, so the press on column 0 went unreported.
    EXPECT_EQ(columnClicks_, std::vector<int>{1});
}

// A report list made in a dialog not yet shown measures its rows under its header: its bar comes with
// the first row that passes the bottom, while the dialog is hidden and after it is shown.
TEST_F(ListViews, TheBarComesWithTheFirstRowPastTheBottomWhileTheDialogIsHidden) {
    // Hidden before the list is made, so the list is filled and measured without ever having been
    // shown.
    ShowWindow(parent_, SW_HIDE);
    HWND lv = Filled(0, 1);
    const RECT r0 = ItemRect(lv, 0, LVIR_BOUNDS);
    const int header = r0.top, row = r0.bottom - r0.top;
    ASSERT_GT(header, 0) << "the header stands above the rows while hidden";
    RECT client{};
    GetClientRect(lv, &client);
    // Integer division drops a partly visible row: 180 pixels under the header with rows of 17
    // make 10 that fit.
    const int fit = (client.bottom - header) / row;
    auto bar = [&] { return (GetWindowLongPtrW(lv, GWL_STYLE) & WS_VSCROLL) != 0; };
    // The list starts with one row, so n is the row count after each insertion. The loop stops two
    // rows past what fits, which covers both sides of the change.
    for (int n = 2; n <= fit + 2; ++n) {
        Insert(lv, n - 1, u"Row");
        EXPECT_EQ(bar(), n > fit) << n << " rows, " << fit << " fit";
        // The page size must stay the same after the bar appears, since a vertical bar takes width
        // and not height.
        EXPECT_EQ(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0), fit) << n << " rows";
    }
    ShowWindow(parent_, SW_SHOW);
    EXPECT_TRUE(bar());
    SendMessageW(lv, WM_VSCROLL, SB_BOTTOM, 0);
    // With fit + 2 rows and fit of them on a page, the last page starts at row 2.
    EXPECT_EQ(SendMessageW(lv, LVM_GETTOPINDEX, 0, 0), 2) << "the last row reached";
}

// The list's procedure from before the subclassing. RedBackground hands on to it whatever it does
// not handle, so this must be set before such a message arrives.
WNDPROC g_listProc = nullptr;
LRESULT CALLBACK RedBackground(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_ERASEBKGND) {
        RECT c{};
        GetClientRect(h, &c);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(reinterpret_cast<HDC>(w), &c, red);
        DeleteObject(red);
        // A nonzero result says the background is done. Returning early also keeps the list's own
        // erasing from covering the red.
        return 1;
    }
    return CallWindowProcW(g_listProc, h, m, w, l);
}

TEST_F(ListViews, OwnerDrawnRowsAreMeasuredAndDrawnByTheOwner) {
    HWND lv = Filled(LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 3);
    SetState(lv, 1, LVIS_SELECTED, LVIS_SELECTED);
    const RECT r = ItemRect(lv, 0, LVIR_BOUNDS);
    // ParentProc answers WM_MEASUREITEM with 20, and the row takes that height.
    EXPECT_EQ(r.bottom - r.top, 20);  // the owner's height
    EXPECT_EQ(Codes(WM_MEASUREITEM), std::vector<UINT>{ODT_LISTVIEW});
    // Removes what was heard during creation and selection, so the draw requests below come from
    // the capture.
    Log().clear();
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(lv, px, w, h));
    std::vector<std::pair<UINT, int>> drawn;
    // Keeps only the selected bit, so other state bits such as focus cannot upset the comparison.
    for (const Heard& e : Log())
        if (e.msg == WM_DRAWITEM) drawn.emplace_back(e.code, e.value & ODS_SELECTED);
    EXPECT_EQ(drawn, (std::vector<std::pair<UINT, int>>{{0, 0}, {1, ODS_SELECTED}, {2, 0}}));
    // A subclass that paints the background itself keeps it under rows the owner draws transparently.
    g_listProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RedBackground)));
    ASSERT_TRUE(automation::Capture(lv, px, w, h));
    // ParentProc answers WM_DRAWITEM without painting anything, so inside row 0 the red must still
    // show through.
    EXPECT_EQ(px[static_cast<size_t>(r.top + 3) * static_cast<size_t>(w) + 30], 0xFF0000u);
    // This point is 5 pixels from the bottom, below the three rows.
    EXPECT_EQ(px[static_cast<size_t>(h - 5) * static_cast<size_t>(w) + 30], 0xFF0000u);
    // Put back before TearDown destroys the window, so its last messages go directly to the list's
    // own procedure.
    SetWindowLongPtrW(lv, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
}

TEST_F(ListViews, CustomDrawStagesAndTheOwnersColours) {
    HWND lv = Filled(0, 3);
    std::vector<std::pair<DWORD, int>> stages;  // (stage, item or sub-item)
    customDraw_ = [&](NMLVCUSTOMDRAW* cd) -> LRESULT {
        const DWORD stage = cd->nmcd.dwDrawStage;
        // For a sub-item stage the column is recorded, for the others dwItemSpec, which is the row
        // during item stages.
        stages.emplace_back(stage, (stage & CDDS_SUBITEM) ? cd->iSubItem : static_cast<int>(cd->nmcd.dwItemSpec));
        // Without these two flags the list would send neither the item stages nor the closing
        // CDDS_POSTPAINT.
        if (stage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (stage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 0) {
            cd->clrTextBk = RGB(255, 0, 0);
            return CDRF_NEWFONT;
        }
        // Only row 1 asks for its sub-items, so rows 0 and 2 are expected with a single stage
        // each.
        if (stage == CDDS_ITEMPREPAINT && cd->nmcd.dwItemSpec == 1) return CDRF_NOTIFYSUBITEMDRAW;
        if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && cd->iSubItem == 1) {
            cd->clrTextBk = RGB(0, 0, 255);
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    };
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(automation::Capture(lv, px, w, h));
    // Row 1 is followed by its three sub-items before row 2 begins, and the post-paint stage comes
    // after all rows.
    const std::vector<std::pair<DWORD, int>> expected{{CDDS_PREPAINT, 0},
                                                      {CDDS_ITEMPREPAINT, 0},
                                                      {CDDS_ITEMPREPAINT, 1},
                                                      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 0},
                                                      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 1},
                                                      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 2},
                                                      {CDDS_ITEMPREPAINT, 2},
                                                      {CDDS_POSTPAINT, 0}};
    EXPECT_EQ(stages, expected);
    auto at = [&](int x, int y) {
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    };
    const RECT r0 = ItemRect(lv, 0, LVIR_BOUNDS), r1 = ItemRect(lv, 1, LVIR_BOUNDS), r2 = ItemRect(lv, 2, LVIR_BOUNDS);
    // The points sit near the right end of a column and one pixel below the row's top, away from
    // the short texts, so they show background and not letters.
    EXPECT_EQ(at(95, r0.top + 1), 0xFF0000u);   // row 0: the owner's background
    EXPECT_EQ(at(175, r1.top + 1), 0x0000FFu);  // row 1, column 1 only
    // The blue was set for sub-item 1 and must not spread to column 0 of the same row.
    EXPECT_NE(at(95, r1.top + 1), 0x0000FFu);
    EXPECT_EQ(at(95, r2.top + 1), 0xFFFFFFu);  // row 2: the default colours
    // An owner that draws everything itself leaves the list's background.
    customDraw_ = [](NMLVCUSTOMDRAW* cd) -> LRESULT {
        // Skipping at the first stage covers the whole control, so the rows are not drawn either.
        return cd->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_SKIPDEFAULT : 0;
    };
    SendMessageW(lv, LVM_SETBKCOLOR, 0, RGB(0, 128, 0));
    InvalidateRect(lv, nullptr, TRUE);
    ASSERT_TRUE(automation::Capture(lv, px, w, h));
    // The sum comes to the middle of row 0, and RGB(0, 128, 0) reads back as 0x008000.
    EXPECT_EQ(at(20, r0.top + r0.bottom / 2 - r0.top / 2), 0x008000u);
    int ink = 0;
    // Runs along the middle line of row 0 across the Name column, where the letters of "Row 0"
    // would otherwise leave other colours.
    for (int x = 0; x < 100; ++x) ink += at(x, (r0.top + r0.bottom) / 2) != 0x008000u;
    EXPECT_EQ(ink, 0);  // no text
}

TEST_F(ListViews, IconViewLaysItemsOutInRows) {
    HWND lv = List(LVS_ICON | LVS_SINGLESEL, 240, 280);
    for (int i = 0; i < 7; ++i) Insert(lv, i, u"Icon");
    // c is item 3, the fourth one, which is the first that no longer fits beside the others.
    const RECT a = ItemRect(lv, 0, LVIR_BOUNDS), b = ItemRect(lv, 1, LVIR_BOUNDS), c = ItemRect(lv, 3, LVIR_BOUNDS);
    EXPECT_EQ(b.top, a.top);
    EXPECT_EQ(b.left, a.right);  // side by side
    EXPECT_GT(c.top, a.top);     // three cells fit a row of 240 pixels: the fourth starts the next
    EXPECT_EQ(c.left, a.left);
    const RECT icon = ItemRect(lv, 0, LVIR_ICON), label = ItemRect(lv, 0, LVIR_LABEL);
    EXPECT_LE(icon.bottom, label.top);  // the label under the icon
    // The arrow keys move from the focused item, so item 0 gets the focus along with the
    // selection.
    SetState(lv, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageW(lv, WM_KEYDOWN, VK_RIGHT, 1);
    EXPECT_EQ(Selected(lv), std::vector<int>{1});
    SendMessageW(lv, WM_KEYDOWN, VK_DOWN, 1);
    // Down goes to the same column in the next row. With three items in a row, that leads from 1
    // to 4.
    EXPECT_EQ(Selected(lv), std::vector<int>{4});
}

}  // namespace
