// EDIT: single- and multi-line text with a selection, a limit, read-only and password modes, ES_NUMBER,
// one level of undo, and EN_* notifications. A change made by code (WM_SETTEXT, EM_REPLACESEL) raises
// EN_UPDATE and EN_CHANGE at once, as a change typed by a person does.
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "controls.h"

namespace user {
namespace {

// Keeps the text, selection and settings of one edit window, and answers its window messages from
// them. EditProc fetches this state for each message. Typing, pasting, cutting and EM_REPLACESEL
// go through Replace, which fits the new text to the style and limit, saves the undo text, then
// calls Mirror and Changed; WM_SETTEXT and undo set the text themselves but end with the same two
// calls. Line numbers are not stored: the line messages rebuild them from the text each time.
// Painting reads the same state and changes none of it.
struct Edit : Control {
    std::u16string text;
    size_t anchor = 0;  // the selection runs from anchor to caret
    // Both ends are UTF-16 offsets from 0 to text.size(). The caret may lie before the anchor, so
    // code that needs the range in order goes through SelStart and SelEnd.
    size_t caret = 0;
    // Counted in UTF-16 units and enforced in Replace only; WM_SETTEXT and the text given at
    // creation may exceed it.
    size_t limit = 0x7FFFFFFE;
    bool modified = false;
    bool focused = false;
    // Zero means no mask. Shown needs both this character and ES_PASSWORD before it hides the
    // text.
    WCHAR password = 0;
    // A copy of the whole text, not a record of the change; meaningful only while canUndo is set.
    std::u16string undo;
    bool canUndo = false;
    int leftMargin = 1, rightMargin = 1;
    int firstLine = 0;
    // Kept in the units the caller passed and turned into pixels at paint time, so a new font
    // rescales them.
    std::vector<int> tabStops;
    // Read only while hasFormat is set; otherwise the rectangle comes from the client area and the
    // margins.
    RECT format{};
    bool hasFormat = false;
};

// One string shared by the edits of this process, and separate from the system clipboard. It is
// allocated on first use and never deleted, so no destructor runs on it at exit.
std::u16string& Clipboard() {
    static std::u16string* clip = new std::u16string();
    return *clip;
}

bool Multi(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }

size_t SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
size_t SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

// Copies the text into the window's own record under the global lock. Code that changes the text
// calls this before Changed, so the record is already up to date when the parent hears of the
// change.
void Mirror(HWND h, const Edit& e) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (Window* w = Find(h)) w->text = e.text;
}

// The edit of a combo box passes its notifications to the combo box, which translates them.
void Notify(HWND h, UINT code) { NotifyParent(h, code); }

// The parent may destroy the window while it handles EN_UPDATE, hence the check before EN_CHANGE.
// For the same reason callers make this their last step and don't touch the state afterwards.
void Changed(HWND h) {
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, EN_UPDATE);
    if (IsWindow(h)) Notify(h, EN_CHANGE);
}

// Maps one UTF-16 unit to one unit, so the length never changes and the limit can be worked out on
// the result. With both styles set, lower case wins because it runs last.
std::u16string CaseFold(HWND h, std::u16string s) {
    const DWORD style = Style(h);
    if (style & ES_UPPERCASE)
        for (auto& c : s) c = static_cast<char16_t>(std::towupper(c));
    if (style & ES_LOWERCASE)
        for (auto& c : s) c = static_cast<char16_t>(std::towlower(c));
    return s;
}

// Replaces the selection; false when nothing of `insert` fits under the limit (EN_MAXTEXT sent).
bool Replace(HWND h, Edit& e, std::u16string insert, bool canUndo) {
    insert = CaseFold(h, std::move(insert));
    if (!Multi(h)) {
        // A single line keeps only the first line of what is inserted.
        const size_t nl = insert.find_first_of(u"\r\n");
        if (nl != std::u16string::npos) insert.resize(nl);
    }
    const size_t start = SelStart(e), end = SelEnd(e);
    // The length that stays once the selection is gone. With a limit of 10, 8 characters of text
    // and 3 of them selected, 5 are kept, so an insert of 7 is cut to 5.
    const size_t kept = e.text.size() - (end - start);
    bool truncated = false;
    if (kept + insert.size() > e.limit) {
        // The text may already be longer than the limit, and the unsigned subtraction would then
        // wrap; the test gives 0 instead.
        insert.resize(e.limit > kept ? e.limit - kept : 0);
        truncated = true;
    }
    // Sent before the text changes, and also when part of the insert still goes in.
    if (truncated) Notify(h, EN_MAXTEXT);
    // With nothing to insert and nothing selected the text stays as it is, so the undo text, the
    // modified flag and the change notifications are left alone. An empty insert over a selection
    // goes on, and that is how deletion works.
    if (insert.empty() && start == end) return !truncated;
    if (canUndo) {
        // Must be taken before the text is edited below.
        e.undo = e.text;
        e.canUndo = true;
    }
    e.text.replace(start, end - start, insert);
    // The selection collapses to a caret just after the inserted text.
    e.anchor = e.caret = start + insert.size();
    e.modified = true;
    Mirror(h, e);
    Changed(h);
    return true;
}

// Gives the offset at which each line begins. The first entry is 0 even for empty text, so the
// list is never empty; "ab\r\ncd" gives 0 and 4, and text ending in a newline has a last, empty
// line.
void LineStarts(const std::u16string& text, std::vector<size_t>& starts) {
    starts.assign(1, 0);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') starts.push_back(i + 1);
}

int LineOf(const std::u16string& text, size_t index) {
    std::vector<size_t> starts;
    LineStarts(text, starts);
    int line = 0;
    for (size_t i = 0; i < starts.size(); ++i)
        if (starts[i] <= index) line = static_cast<int>(i);
    return line;
}

// Counts from start to the line break or the end of the text; the break itself is not included.
size_t LineLength(const std::u16string& text, size_t start) {
    size_t end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    return end - start;
}

// The mask has one character per UTF-16 unit of the text, so selection offsets fit the masked
// string as well. Multi-line edits are never masked.
std::u16string Shown(HWND h, const Edit& e) {
    if ((Style(h) & ES_PASSWORD) && e.password && !Multi(h)) return std::u16string(e.text.size(), e.password);
    return e.text;
}

void Paint(HWND h) {
    PaintScope paint(h);
    HDC dc = paint.dc();
    Edit* e = State<Edit>(h);
    if (!dc || !e) return;
    const bool enabled = IsWindowEnabled(h);
    const bool readOnly = (Style(h) & ES_READONLY) != 0;
    // Read-only and disabled edits ask for their colours as a static control does.
    HBRUSH brush = ControlColor(h, dc, (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    RECT client = ClientRectOf(h);
    FillRect(dc, &client, brush);
    // Comes after ControlColor so that the grey replaces any text colour set there.
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT r = e->hasFormat
                 ? e->format
                 : RECT{client.left + e->leftMargin, client.top + 1, client.right - e->rightMargin, client.bottom};
    UINT format = DT_NOPREFIX | DT_EXPANDTABS;
    switch (Style(h) & (ES_CENTER | ES_RIGHT)) {
        case ES_CENTER: format |= DT_CENTER; break;
        case ES_RIGHT: format |= DT_RIGHT; break;
        default: break;
    }
    format |= Multi(h) ? (DT_WORDBREAK | DT_EDITCONTROL) : DT_SINGLELINE;
    const std::u16string shown = Shown(h, *e);
    // The highlight is drawn only in a focused single-line edit; the line is split in three at the
    // selection, and each part is placed by the measured width of what precedes it.
    if (e->focused && SelStart(*e) != SelEnd(*e) && !Multi(h)) {
        // The selected run on a highlight, the rest as it is.
        const size_t a = SelStart(*e), b = SelEnd(*e);
        HFONT font = FontOf(h);
        RECT before = r, sel = r, after = r;
        sel.left = r.left + TextWidth(font, shown.substr(0, a));
        sel.right = sel.left + TextWidth(font, shown.substr(a, b - a));
        after.left = sel.right;
        before.right = sel.left;
        DrawTextIn(dc, shown.substr(0, a), before, format | DT_LEFT);
        RECT hl{sel.left, r.top, sel.right, r.top + LineHeight(font)};
        FillRect(dc, &hl, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        DrawTextIn(dc, shown.substr(a, b - a), sel, format | DT_LEFT);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        DrawTextIn(dc, shown.substr(b), after, format | DT_LEFT);
        return;
    }
    if (Multi(h) && !e->tabStops.empty()) {
        // Tab stops in dialog units of the edit's font: each line's pieces start at the stops.
        HFONT font = FontOf(h);
        // The average width of the 52 letters serves as the horizontal base unit.
        const int unit = TextWidth(font, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52;
        std::vector<int> stops;
        // A dialog unit is a quarter of the base unit: with a base of 6 pixels, a stop at 32 lands
        // at 48. If the font measures as zero, 6 is used.
        for (int s : e->tabStops) stops.push_back(s * (unit > 0 ? unit : 6) / 4);
        // A single stop is a spacing, not a position: 48 becomes 48, 96, 144 and so on, up to 63
        // stops.
        if (stops.size() == 1)
            for (int k = 2; k < 64; ++k) stops.push_back(stops[0] * k);
        int y = r.top;
        // The test includes the end of the text, so an empty last line still gets its turn;
        // drawing stops at the bottom of the rectangle.
        for (size_t at = 0; at <= shown.size() && y < r.bottom;) {
            const size_t length = LineLength(shown, at);
            const std::u16string line = shown.substr(at, length);
            int x = 0;
            size_t stop = 0;
            for (size_t piece = 0; piece <= line.size();) {
                size_t tab = line.find(u'\t', piece);
                // Without a further tab the piece runs to the end of the line, and piece then
                // becomes line.size() + 1, which ends the loop.
                if (tab == std::u16string::npos) tab = line.size();
                RECT pr{r.left + x, y, r.right, y + LineHeight(font)};
                DrawTextIn(dc, line.substr(piece, tab - piece), pr, DT_NOPREFIX | DT_SINGLELINE | DT_LEFT);
                x += TextWidth(font, line.substr(piece, tab - piece));
                while (stop < stops.size() && stops[stop] <= x) ++stop;
                // Moves to the first stop beyond the text drawn so far: with stops at 48 and 96, a
                // piece ending at 50 is followed by one at 96. Past the last stop a tab is 8
                // pixels wide.
                if (tab < line.size()) x = stop < stops.size() ? stops[stop] : x + 8;
                piece = tab + 1;
            }
            y += LineHeight(font);
            at += length;
            // Steps over "\r\n" or a bare "\n". If no newline is there, this was the last line and
            // the loop ends.
            if (at < shown.size() && shown[at] == u'\r') ++at;
            if (at < shown.size() && shown[at] == u'\n')
                ++at;
            else
                break;
        }
        return;
    }
    DrawTextIn(dc, shown, r, format);
}

// Clamps the target to the end of the text, so callers may pass caret + 1 without checking. With
// extend the anchor stays put and the selection grows or shrinks; without it the selection
// collapses.
void MoveCaret(HWND h, Edit& e, size_t to, bool extend) {
    e.caret = std::min(to, e.text.size());
    if (!extend) e.anchor = e.caret;
    InvalidateRect(h, nullptr, TRUE);
}

// Both the parent's class and the child id must match; an edit that merely sits in some other
// parent is handled as a plain edit.
bool InCombo(HWND h) {
    HWND parent = GetParent(h);
    return parent && IsClass(parent, u"ComboBox") && Id(h) == 1001;
}

}  // namespace

LRESULT CALLBACK EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Edit* e = State<Edit>(h);
    // Without state the answer is 0 even to WM_NCCREATE, which makes the creation of the window
    // fail.
    if (!e) return 0;
    switch (msg) {
        case WM_NCCREATE: {
            auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
            if (Style(h) & ES_PASSWORD) e->password = u'*';
            if (Multi(h)) e->limit = 0xFFFFFFFF;
            // The name may be a resource ordinal, given either as a small integer in place of a
            // pointer or as a string starting with 0xFFFF; neither is text to show.
            if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] != 0xFFFF)
                e->text = CaseFold(h, Text(cs->lpszName));
            Mirror(h, *e);
            return TRUE;
        }
        case WM_GETDLGCODE: {
            LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            // A multi-line edit claims all keys except those the dialog needs: Escape, Tab, and
            // Return unless ES_WANTRETURN is set. lp is null when the question is not about a
            // particular message.
            if (Multi(h)) {
                auto* m = reinterpret_cast<const MSG*>(lp);
                const bool key = m && m->message == WM_KEYDOWN;
                const bool passes = key && ((m->wParam == VK_RETURN && !(Style(h) & ES_WANTRETURN)) ||
                                            m->wParam == VK_ESCAPE || m->wParam == VK_TAB);
                if (!passes) code |= DLGC_WANTALLKEYS;
            }
            auto* m = reinterpret_cast<const MSG*>(lp);
            // While the combo's list is open, Return and Escape are claimed here so that the
            // dialog doesn't act on them; WM_KEYDOWN then hands them to the combo box.
            if (InCombo(h) && m && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE) &&
                SendMessageW(GetParent(h), CB_GETDROPPEDSTATE, 0, 0))
                code |= DLGC_WANTMESSAGE;
            return code;
        }
        case WM_SETTEXT: {
            e->text = CaseFold(h, Text(reinterpret_cast<LPCWSTR>(lp)));
            if (!Multi(h)) {
                const size_t nl = e->text.find_first_of(u"\r\n");
                if (nl != std::u16string::npos) e->text.resize(nl);
            }
            // Offsets into the old text mean nothing now, so the selection goes to the start; the
            // modified flag and the undo text are dropped with it.
            e->anchor = e->caret = 0;
            e->modified = false;
            e->canUndo = false;
            Mirror(h, *e);
            Changed(h);
            return TRUE;
        }
        case WM_GETTEXT: return CopyText(e->text, reinterpret_cast<LPWSTR>(lp), static_cast<int>(wp));
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->text.size());
        case EM_GETSEL: {
            const DWORD a = static_cast<DWORD>(SelStart(*e)), b = static_cast<DWORD>(SelEnd(*e));
            // The pointers receive full 32-bit offsets. The return value has only 16 bits for
            // each, so an offset of 70000 comes back there as 65535.
            if (wp) *reinterpret_cast<DWORD*>(wp) = a;
            if (lp) *reinterpret_cast<DWORD*>(lp) = b;
            return MAKELRESULT(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
        }
        case EM_SETSEL: {
            const auto start = static_cast<int>(wp), end = static_cast<int>(lp);
            if (start == -1) {
                e->anchor = e->caret;  // no selection, the caret stays
            } else {
                const size_t n = e->text.size();
                const size_t a = std::min<size_t>(static_cast<size_t>(std::max(start, 0)), n);
                // A negative end means the end of the text, so 0 and -1 select everything. A start
                // beyond the end is kept in that order, with the caret at the lower offset.
                const size_t b = end < 0 ? n : std::min<size_t>(static_cast<size_t>(end), n);
                e->anchor = a;
                e->caret = b;
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case EM_REPLACESEL: Replace(h, *e, Text(reinterpret_cast<LPCWSTR>(lp)), wp != 0); return 0;
        // Zero restores the default for the style. Text already longer than the new limit is not
        // shortened.
        case EM_LIMITTEXT: e->limit = wp ? static_cast<size_t>(wp) : (Multi(h) ? 0xFFFFFFFF : 0x7FFFFFFE); return 0;
        case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
        case EM_GETMODIFY: return e->modified;
        case EM_SETMODIFY: e->modified = wp != 0; return 0;
        case EM_CANUNDO: return e->canUndo;
        case EM_EMPTYUNDOBUFFER: e->canUndo = false; return 0;
        case EM_UNDO:
        case WM_UNDO: {
            if (!e->canUndo) return FALSE;
            // Swapping keeps the replaced text as the next undo, so a second undo brings it back:
            // after typing c behind "ab", undo gives "ab" and another gives "abc". canUndo
            // therefore stays set.
            std::swap(e->text, e->undo);
            // The old selection was not saved, and its offsets might not fit the restored text.
            e->anchor = e->caret = e->text.size();
            e->modified = true;
            Mirror(h, *e);
            Changed(h);
            return TRUE;
        }
        case EM_GETLINECOUNT: {
            if (!Multi(h)) return 1;
            std::vector<size_t> starts;
            LineStarts(e->text, starts);
            return static_cast<LRESULT>(starts.size());
        }
        case EM_LINEINDEX: {
            // A line of -1 asks for the line holding the caret; a number outside the text gets -1
            // as its answer.
            const int line = static_cast<int>(wp) == -1 ? LineOf(e->text, e->caret) : static_cast<int>(wp);
            std::vector<size_t> starts;
            LineStarts(e->text, starts);
            if (line < 0 || static_cast<size_t>(line) >= starts.size()) return -1;
            return static_cast<LRESULT>(starts[static_cast<size_t>(line)]);
        }
        case EM_LINEFROMCHAR: {
            const size_t at = static_cast<int>(wp) == -1 ? e->caret : std::min(static_cast<size_t>(wp), e->text.size());
            return LineOf(e->text, at);
        }
        case EM_LINELENGTH: {
            // wp is a character offset, not a line number; the answer is the length of the line
            // containing it. The cast to int lets -1 be recognised in the unsigned wp, and other
            // values are clamped to the text.
            const size_t at = static_cast<int>(wp) == -1 ? e->caret : std::min(static_cast<size_t>(wp), e->text.size());
            std::vector<size_t> starts;
            LineStarts(e->text, starts);
            return static_cast<LRESULT>(LineLength(e->text, starts[static_cast<size_t>(LineOf(e->text, at))]));
        }
        case EM_GETLINE: {
            std::vector<size_t> starts;
            LineStarts(e->text, starts);
            // A single-line edit ignores the line number.
            const size_t line = Multi(h) ? static_cast<size_t>(wp) : 0;
            auto* buffer = reinterpret_cast<WCHAR*>(lp);
            if (!buffer || line >= starts.size()) return 0;
            WORD max = 0;
            // The caller stores the buffer's capacity in its first WORD, so it has to be read
            // before the text overwrites it. The copied line gets no terminating null; the caller
            // relies on the returned length.
            std::memcpy(&max, buffer, sizeof max);
            const size_t len = std::min<size_t>(LineLength(e->text, starts[line]), max);
            std::copy(e->text.begin() + static_cast<ptrdiff_t>(starts[line]),
                      e->text.begin() + static_cast<ptrdiff_t>(starts[line] + len), buffer);
            return static_cast<LRESULT>(len);
        }
        case EM_SETREADONLY: {
            const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
            // The flag is kept in the window style, where painting and the editing messages look
            // it up each time.
            SetWindowLongPtrW(h, GWL_STYLE, wp ? (style | ES_READONLY) : (style & ~static_cast<LONG_PTR>(ES_READONLY)));
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        case EM_SETPASSWORDCHAR: {
            e->password = static_cast<WCHAR>(wp);
            const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
            // The style follows the character: zero shows the text again, and copying and cutting
            // are then allowed too.
            SetWindowLongPtrW(h, GWL_STYLE, wp ? (style | ES_PASSWORD) : (style & ~static_cast<LONG_PTR>(ES_PASSWORD)));
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case EM_GETPASSWORDCHAR: return e->password;
        case EM_SETTABSTOPS: {
            e->tabStops.clear();
            const auto* stops = reinterpret_cast<const int*>(lp);
            // A null pointer or a count of zero leaves the list empty, and Paint goes back to the
            // default tabs.
            for (WPARAM i = 0; stops && i < wp; ++i) e->tabStops.push_back(stops[i]);
            return Multi(h) ? TRUE : FALSE;
        }
        case EM_SETMARGINS:
            // Each margin changes only if its flag is set, the left from the low word and the
            // right from the high word. EC_USEFONTINFO gives 1 pixel whatever the font.
            if (wp & EC_LEFTMARGIN) e->leftMargin = LOWORD(lp) == EC_USEFONTINFO ? 1 : LOWORD(lp);
            if (wp & EC_RIGHTMARGIN) e->rightMargin = HIWORD(lp) == EC_USEFONTINFO ? 1 : HIWORD(lp);
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case EM_GETMARGINS: return MAKELRESULT(e->leftMargin, e->rightMargin);
        case EM_GETRECT: {
            auto* r = reinterpret_cast<RECT*>(lp);
            if (!r) return 0;
            const RECT client = ClientRectOf(h);
            *r = e->hasFormat
                     ? e->format
                     : RECT{client.left + e->leftMargin, client.top + 1, client.right - e->rightMargin, client.bottom};
            return 0;
        }
        case EM_SETRECT:
        case EM_SETRECTNP:
            // A null rectangle drops the custom one, so the margins apply again.
            if (lp) {
                e->format = *reinterpret_cast<const RECT*>(lp);
                e->hasFormat = true;
            } else {
                e->hasFormat = false;
            }
            InvalidateRect(h, nullptr, TRUE);
            return 0;
        case EM_GETFIRSTVISIBLELINE: return e->firstLine;
        case EM_LINESCROLL: e->firstLine = std::max(0, e->firstLine + static_cast<int>(lp)); return TRUE;
        case EM_SCROLLCARET: return TRUE;
        case EM_SCROLL: return MAKELRESULT(0, TRUE);
        case EM_POSFROMCHAR: {
            const size_t at = std::min(static_cast<size_t>(wp), e->text.size());
            std::vector<size_t> starts;
            LineStarts(e->text, starts);
            const int line = LineOf(e->text, at);
            HFONT font = FontOf(h);
            const int x = e->leftMargin + TextWidth(font, e->text.substr(starts[static_cast<size_t>(line)],
                                                                         at - starts[static_cast<size_t>(line)]));
            return MAKELRESULT(x, (line - e->firstLine) * LineHeight(font) + 1);
        }
        case EM_CHARFROMPOS: {
            HFONT font = FontOf(h);
            const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
            std::vector<size_t> starts;
            LineStarts(e->text, starts);
            size_t line = static_cast<size_t>(std::max(0, e->firstLine + y / std::max(1, LineHeight(font))));
            // A point below the last line counts as being on it; starts has at least one entry, so
            // the subtraction can't wrap.
            line = std::min(line, starts.size() - 1);
            const size_t len = LineLength(e->text, starts[line]);
            // Adding half a character width rounds to the nearer gap between characters: with
            // margin 1, width 8 and x 14, (13 + 4) / 8 gives column 2. The column never passes the
            // end of the line.
            const size_t col = std::min<size_t>(
                static_cast<size_t>(std::max(0, (x - e->leftMargin + CharWidth(font) / 2) / CharWidth(font))), len);
            return MAKELRESULT(starts[line] + col, line);
        }
        case WM_CLEAR:
            if (!(Style(h) & ES_READONLY) && SelStart(*e) != SelEnd(*e)) Replace(h, *e, u"", true);
            return 0;
        case WM_COPY:
            // Refused in password mode, since the copy would hold the real text and not the mask.
            if (!(Style(h) & ES_PASSWORD)) Clipboard() = e->text.substr(SelStart(*e), SelEnd(*e) - SelStart(*e));
            return 0;
        case WM_CUT:
            if (!(Style(h) & (ES_PASSWORD | ES_READONLY))) {
                // Must come before Replace, which deletes the selected text.
                Clipboard() = e->text.substr(SelStart(*e), SelEnd(*e) - SelStart(*e));
                Replace(h, *e, u"", true);
            }
            return 0;
        case WM_PASTE:
            // The pasted text goes through Replace, so case folding, the cut at the first line
            // break and the limit apply to it.
            if (!(Style(h) & ES_READONLY)) Replace(h, *e, Clipboard(), true);
            return 0;
        case WM_CHAR: {
            const WCHAR ch = static_cast<WCHAR>(wp);
            if (ch == 1) {  // Ctrl+A
                SendMessageW(h, EM_SETSEL, 0, -1);
                return 0;
            }
            // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V 0x16, X
            // 0x18 and Z 0x1A. They stand before the read-only test so that copying still works
            // there; paste and cut make their own test.
            if (ch == 3) return SendMessageW(h, WM_COPY, 0, 0);
            if (ch == 0x16) return SendMessageW(h, WM_PASTE, 0, 0);
            if (ch == 0x18) return SendMessageW(h, WM_CUT, 0, 0);
            if (ch == 0x1A) return SendMessageW(h, EM_UNDO, 0, 0);
            if (Style(h) & ES_READONLY) {
                MessageBeep(0);
                return 0;
            }
            if (ch == VK_BACK) {
                if (SelStart(*e) == SelEnd(*e)) {
                    if (e->caret == 0) return 0;
                    e->anchor = e->caret - 1;
                    // A line break is removed as a pair. In "a\r\nb" with the caret at 3, the
                    // anchor moves to 2 and then to 1, so both characters go and no lone "\r" is
                    // left behind.
                    if (e->anchor > 0 && e->text[e->anchor] == u'\n' && e->text[e->anchor - 1] == u'\r') e->anchor--;
                }
                Replace(h, *e, u"", true);
                return 0;
            }
            if (ch == VK_RETURN) {
                // Inserted as a pair, the form Backspace removes in one go; in a single-line edit
                // Return is swallowed.
                if (Multi(h)) Replace(h, *e, u"\r\n", true);
                return 0;
            }
            if (ch == VK_TAB) {
                if (Multi(h)) Replace(h, *e, u"\t", true);
                return 0;
            }
            // Drops the remaining control codes and DEL, which would otherwise be inserted as
            // text.
            if (ch < 0x20 || ch == 0x7F) return 0;
            if ((Style(h) & ES_NUMBER) && (ch < u'0' || ch > u'9')) {
                // Not a digit: refused, as the number edit does.
                MessageBeep(0);
                return 0;
            }
            Replace(h, *e, std::u16string(1, ch), true);
            return 0;
        }
        case WM_KEYDOWN: {
            // Keys that work the list go to the combo box: the arrows, F4 and paging at any time,
            // Return and Escape only while the list is open.
            if (InCombo(h) &&
                (wp == VK_UP || wp == VK_DOWN || wp == VK_F4 || wp == VK_PRIOR || wp == VK_NEXT ||
                 ((wp == VK_RETURN || wp == VK_ESCAPE) && SendMessageW(GetParent(h), CB_GETDROPPEDSTATE, 0, 0))))
                return SendMessageW(GetParent(h), msg, wp, lp);
            const bool shift = GetKeyState(VK_SHIFT) < 0;
            switch (wp) {
                case VK_LEFT: MoveCaret(h, *e, e->caret ? e->caret - 1 : 0, shift); return 0;
                case VK_RIGHT: MoveCaret(h, *e, e->caret + 1, shift); return 0;
                case VK_HOME: MoveCaret(h, *e, 0, shift); return 0;
                case VK_END: MoveCaret(h, *e, e->text.size(), shift); return 0;
                case VK_DELETE:
                    if (Style(h) & ES_READONLY) return 0;
                    if (SelStart(*e) == SelEnd(*e)) {
                        if (e->caret >= e->text.size()) return 0;
                        // With no selection, the character after the caret is selected so that
                        // Replace can delete it; at the end of the text there is none, and the key
                        // does nothing.
                        e->anchor = e->caret + 1;
                    }
                    Replace(h, *e, u"", true);
                    return 0;
                default: break;
            }
            break;
        }
        case WM_LBUTTONDOWN: SetFocus(h); return 0;
        case WM_SETFOCUS:
            // Paint shows the selection only while this is set, so gaining or losing focus needs a
            // repaint.
            e->focused = true;
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            e->focused = false;
            InvalidateRect(h, nullptr, TRUE);
            Notify(h, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
        case WM_SETFONT:
        case WM_GETFONT: return FontMessage(h, msg, wp, lp);
        // Paint fills the whole client area itself, so erasing first would only add flicker.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: Paint(h); return 0;
        default: break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace user
