// The body of My Tab: a child window (template 802) into which copies of the chosen controls of the
// other document pages are made from the pages' own templates, in two columns of groups. The owning
// pages' procedures run against this child, so they reach the copies by the same ids.
#include <cstring>
#include <string>

#include "devoption.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "framework/work_area.h"
#include "oemdev.h"
#include "pages/document/basics_page.h"
#include "pages/document/mytab/mytab.h"
#include "pages/document/other_page.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_page.h"
#include "sheet_session.h"
#include "win/strings.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/prsht.h"
#include "win/resources.h"
#include "ids/basics_ids.h"
#include "ids/finish_ids.h"
#include "ids/mytab_ids.h"
#include "ids/page_variants_ids.h"
#include "ids/quality_ids.h"

// Turns the stored arrangement into live windows and keeps them working for the pages that own
// them. LoadPageTemplatesForMyTab expands the layout's group keys into a creation list and
// attaches template items, CloneDialogTemplateControls places and creates the windows, and
// MyTabChildDispatch hands later messages to the owning pages' procedures. The shared MyTabState
// ties this together: the creation entries, pControlWindows and pSavedProcs use one index per
// control. The state must be initialised and its layout loaded before the templates are read, and
// the controls must exist before WM_INITDIALOG is dispatched to the pages.
LONG MarkFinishingPositions(HWND page, SheetPage* param);

namespace {

// Left edges of the two columns in dialog units. With kColumnRight both columns are 115 wide (132
// - 17 and 264 - 149), and the dividing line at 139 falls between them.
constexpr LONG kColumnX[2] = {17, 149};
constexpr LONG kColumnRight[2] = {132, 264};
// Dialog units kept free at the top while the guide is shown: the columns then start at 69 instead
// of 1.
constexpr LONG kGuideHeight = 68;
// Capacity of the parse buffer for one page's template. Items beyond it are still walked by the
// parser but not kept.
constexpr LONG kMaxItems = 400;

// A shift in dialog units for the group or control with this id. A table of these ends at id 0.
struct Offset {
    LONG id, dx, dy;
};
// Moved with their whole group; dx below 0 asks for right alignment, worked out once.
Offset g_groupOffsets[] = {{IDC_BASICS_OUT_PAPER_SIZE, 12, 0},
                           {IDC_BASICS_COLLATE, 46, 5},
                           {IDC_BASICS_JOB_OFFSET, 46, 5},
                           {IDC_QUALITY_GLOSSY_MODE, 0, 5},
                           {IDC_QUALITY_GLOSSY_MODE_ICON, 0, 5},
                           {IDC_QUALITY_COLOR_SEPARATION, 0, 5},
                           {IDC_QUALITY_COLOR_SEPARATION_ICON, 0, 5},
                           {2256, 0, 5},
                           {2257, 0, 5},
                           {2258, 0, 5},
                           {2259, 0, 5},
                           {1834, -1, 0},
                           {IDC_QUALITY_PRINT_WITH_BLACK, -1, 0},
                           {0, 0, 0}};
// Shifts for a single control. They add to the shift of its group and do not carry over to the
// controls after it.
const Offset kControlOffsets[] = {{IDC_PAGE_VARIANTS_EXCEL_JOB_CTRL_ICON, 5, 1},
                                  {IDC_PAGE_VARIANTS_OVERLAY_FOR_PPT_ICON, 5, 1},
                                  {IDC_PAGE_VARIANTS_EMAIL_NOTIFY_ICON, 5, 1},
                                  {IDC_PAGE_VARIANTS_RECT_OUT_MODE_ICON, 5, 1},
                                  {IDC_PAGE_VARIANTS_CHK_BLANK_RATIO_OP_ICON, 5, 1},
                                  {IDC_QUALITY_PRINT_WITH_BLACK_ICON, 0, 5},
                                  {0, 0, 0}};
// Groups whose entry in g_groupOffsets counts only when they come first in their column; further
// down they get no shift.
const LONG kFirstOnly[] = {IDC_QUALITY_GLOSSY_MODE,
                           IDC_QUALITY_GLOSSY_MODE_ICON,
                           IDC_QUALITY_COLOR_SEPARATION,
                           IDC_QUALITY_DNST_TONER_SAVE_ICON,
                           IDC_QUALITY_COLOR_SEPARATION_ICON,
                           2256,
                           2257,
                           2258,
                           2259,
                           0};

// The list ends at 0, so 0 itself is never found.
bool InList(const LONG* list, LONG id) {
    for (; *list; ++list)
        if (*list == id) return true;
    return false;
}

// ---- template reading ----

struct Reader {
    // Borrowed from the caller, who must keep the bytes alive while reading; positions in at count
    // from this address.
    const BYTE* data;
    DWORD size;
    DWORD at;
    // Sticky: after one failed check later reads return 0 and do not advance, so a caller can read
    // a run of fields and test ok once at the end.
    bool ok = true;
    bool Need(DWORD n) {
        // The position is compared with the size before subtracting, because the subtraction is
        // unsigned: with size 18 and at 20 it would wrap to a huge number and pass. With at 17, a
        // two-byte read fails since only 1 byte is left.
        if (!ok || at > size || size - at < n) ok = false;
        return ok;
    }
    WORD Word() {
        WORD w = 0;
        // Copied bytewise because the data need not be aligned for a direct read.
        if (Need(2)) std::memcpy(&w, data + at, 2), at += 2;
        return w;
    }
    DWORD Dword() {
        DWORD d = 0;
        if (Need(4)) std::memcpy(&d, data + at, 4), at += 4;
        return d;
    }
    // Rounds up to the next multiple of 4 from the template's start: 18 becomes 20, 20 stays. It
    // may step past the end, which the next Need notices.
    void Align() { at = (at + 3) & ~3u; }
    // A string or an ordinal; the ordinal (0 for a string) and the string's first characters.
    WORD Field(std::u16string* text = nullptr) {
        // The first word decides the form: 0 is an empty field of one word, 0xFFFF announces an
        // ordinal in the next word, and any other value is already the first character of a
        // string.
        const WORD first = Word();
        if (!ok || first == 0) return 0;
        if (first == 0xFFFF) return Word();
        std::u16string s(1, static_cast<char16_t>(first));
        // Characters after the 64th are dropped but still read, so that the position ends up
        // behind the terminator and the next field is read from the right place.
        for (WORD w = Word(); ok && w; w = Word())
            if (s.size() < 64) s += static_cast<char16_t>(w);
        // Written only for a string; with an ordinal or an empty field the caller's text stays as
        // it was.
        if (text) *text = s;
        return 0;
    }
};

// Brings both ways a template names a class to one number. An ordinal passes through unchanged;
// names are compared exactly, case included, and an unknown one gives 0.
WORD ClassOrdinal(WORD ordinal, const std::u16string& name) {
    if (ordinal) return ordinal;
    if (name == u"msctls_updown32") return 144;
    if (name == u"msctls_trackbar32") return 145;
    if (name == u"msctls_progress32") return 146;
    if (name == u"msctls_statusbar32") return 147;
    if (name == u"msctls_hotkey32") return 148;
    if (name == u"Button") return 0x80;
    if (name == u"Edit") return 0x81;
    if (name == u"Static") return 0x82;
    if (name == u"ListBox") return 0x83;
    if (name == u"ScrollBar") return 0x84;
    if (name == u"ComboBox") return 0x85;
    return 0;
}

// Null for 0 and for ordinals without a case here; the creation loop relies on that to skip
// entries it cannot create.
LPCWSTR ClassName(WORD ordinal) {
    switch (ordinal) {
        case 0x80: return u"Button";
        case 0x81: return u"Edit";
        case 0x82: return u"Static";
        case 0x83: return u"ListBox";
        case 0x84: return u"ScrollBar";
        case 0x85: return u"ComboBox";
        case 144: return UPDOWN_CLASSW;
        case 145: return TRACKBAR_CLASSW;
        case 146: return PROGRESS_CLASSW;
        default: return nullptr;
    }
}

// ---- placing ----

LONG GroupDx(Offset& o, LONG column, LONG keyWidth) {
    // Moves the key so that its right edge meets the column's edge: a key 100 wide in the left
    // column gets 132 - 17 - 100 = 15. The result replaces the negative mark in the table; both
    // columns are equally wide, so it serves either one.
    if (o.dx < 0) o.dx = kColumnRight[column] - 0 - kColumnX[column] - keyWidth;
    return o.dx;
}

// Null when the table has no entry; the 0 id closes the search.
const Offset* FindOffset(const Offset* table, LONG id) {
    for (; table->id; ++table)
        if (table->id == id) return table;
    return nullptr;
}

LRESULT CALLBACK ClonedControlProc(HWND control, UINT message, WPARAM wp, LPARAM lp);

MyTabState* StateOfChild(HWND child) { return FindMyTabState(PageOf(child)); }

// Linear search by window handle. The index found is also valid in pSavedProcs and the creation
// list; -1 covers a missing state and a window that is not one of the clones.
LONG IndexOf(const MyTabState* s, HWND control) {
    if (!s || !s->pControlWindows) return -1;
    for (LONG i = 0; i < s->nControls; ++i)
        if (s->pControlWindows[i] == control) return i;
    return -1;
}

// Scrolls the child so that the whole group of the given control becomes visible with 4 pixels to
// spare. It unites the window rectangles of the group in screen coordinates and moves the scroll
// position by the amount that sticks out.
void ScrollGroupIntoView(HWND child, MyTabState* s, LONG index) {
    const MyTabCreation* e = s->pCreationList ? s->pCreationList->entries : nullptr;
    if (!e) return;
    // Steps back to the entry marked as key, which is where the group begins.
    LONG first = index;
    while (first > 0 && !(e[first].mark & MYTAB_MARK_KEY)) --first;
    RECT group = {};
    bool any = false;
    // The test i == first lets the key itself through; the next marked entry then ends the group.
    for (LONG i = first; i < s->nControls && (i == first || !(e[i].mark & MYTAB_MARK_KEY)); ++i) {
        RECT r;
        // A control that could not be created has a null slot and does not count towards the
        // group's extent.
        if (!s->pControlWindows[i] || !GetWindowRect(s->pControlWindows[i], &r)) continue;
        if (!any)
            group = r;
        else
            UnionRect(&group, &group, &r);
        any = true;
    }
    RECT frame;
    if (!any || !GetWindowRect(child, &frame)) return;
    // Example: a group ending at 510 in a child ending at 500 raises the position by 14. The
    // bottom is tested first, so a group that sticks out on both sides is aligned by its bottom.
    LONG to = s->nScrollPos;
    if (group.bottom + 4 > frame.bottom)
        to += group.bottom + 4 - frame.bottom;
    else if (group.top < frame.top + 4)
        to -= frame.top + 4 - group.top;
    // The correction can overshoot at either end of the content, so the position is held between 0
    // and nScrollMax.
    if (to < 0) to = 0;
    if (to > s->nScrollMax) to = s->nScrollMax;
    HWND page = GetParent(child);
    ScrollMyTabChild(page, GetDlgItem(page, IDC_MYTAB_MT_SETTING_SCROLL), s, to);
}

// Stands in front of each clone's own procedure outside a dispatch. It looks the control up by
// handle, scrolls on focus and passes the message on; a window without an index or a saved
// procedure gets 0 and the message goes no further.
LRESULT CALLBACK ClonedControlProc(HWND control, UINT message, WPARAM wp, LPARAM lp) {
    HWND child = GetParent(control);
    MyTabState* s = child ? StateOfChild(child) : nullptr;
    const LONG i = IndexOf(s, control);
    if (i < 0 || !s->pSavedProcs || !s->pSavedProcs[i]) return 0;
    // Keeps keyboard users oriented: tabbing to a clone outside the visible part brings its group
    // into view before the control handles the focus.
    if (message == WM_SETFOCUS) ScrollGroupIntoView(child, s, i);
    return CallWindowProcW(s->pSavedProcs[i], control, message, wp, lp);
}

// Allocates the table of id and help context pairs for the child, replacing an earlier one. It
// holds 6 fixed pairs, one per control and a closing zero pair, hence count + 7: for 10 controls
// 17 pairs. LPTR zeroes the memory, which supplies the end mark.
void FillHelpPairs(FrameworkWorkArea* w, LONG count) {
    if (!w) return;
    if (w->pMyTabChildHelp) LocalFree(w->pMyTabChildHelp);
    w->pMyTabChildHelp = static_cast<DWORD*>(LocalAlloc(LPTR, static_cast<SIZE_T>(count + 7) * 2 * sizeof(DWORD)));
    if (!w->pMyTabChildHelp) return;
    // Pairs of control id and help context; by the WinHelp convention -1 means that the control
    // has no help of its own.
    const DWORD fixed[] = {IDC_MYTAB_GUIDE_DIVIDER,
                           static_cast<DWORD>(-1),
                           812,
                           static_cast<DWORD>(-1),
                           815,
                           202,
                           816,
                           202,
                           813,
                           202,
                           814,
                           203};
    std::memcpy(w->pMyTabChildHelp, fixed, sizeof fixed);
}

// Puts the id into the first free pair. FillHelpPairs must have run with the same count, since
// that is what bounds the search.
void AddHelpPair(FrameworkWorkArea* w, LONG count, LONG id) {
    if (!w || !w->pMyTabChildHelp) return;
    DWORD* p = w->pMyTabChildHelp;
    LONG n = 0;
    while (n < count + 6 && p[2 * n]) ++n;
    // Stops before the last pair, which has to stay zero as the end of the table: with count 10
    // the pairs 0 to 15 may be used and pair 16 closes it.
    if (n >= count + 6) return;
    p[2 * n] = static_cast<DWORD>(id);
    p[2 * n + 1] = static_cast<DWORD>(-1);
}

// The guide appears only if no condition objects: the first two printer flags are 1 where flags
// exist, the second My Tab mode is 0, the work area's dword is 0 and the four info bytes together
// are 0.
bool GuideShown(SheetPage* session, const MyTabState* s) {
    const DEVOPTION* d = GetDevOption(session);
    const BYTE* flags = s->pPrinterFlags;
    if (flags && !(flags[0] == 1 && flags[1] == 1)) return false;
    if (d && d->byMyTabMode[1]) return false;
    const BYTE* area = GetSessionWorkArea(session);
    DWORD only = 0;
    // The work area is addressed as raw bytes here, so the value is copied out rather than read
    // through a cast pointer.
    if (area) std::memcpy(&only, area + PAGE_CONTEXT_MYTAB_ONLY, 4);
    if (only) return false;
    BYTE info[4] = {};
    ReadMyTabInfo(session, info);
    DWORD optOut = 0;
    std::memcpy(&optOut, info, 4);
    return optOut == 0;
}

// Brings dependent controls up to date after a dispatch. These functions find their controls by
// id, so they are given the child in place of a page.
void RunRefreshers(HWND child, SheetPage* session) {
    UpdateBasicsControls(child, session);
    SetOtherPageState(child, session);
    UpdateOverlayControls(child, session);
}

// True for a click notification from a radio button that is not checked now. ChildCommand drops
// those, so the pages act on the button that holds the check and not on the one that lost it.
bool IsUnchecking(HWND child, WPARAM wp) {
    // Only code 0, BN_CLICKED, is of interest. A menu command has that code too, but then normally
    // no control with its id exists and the test below answers false.
    if (HIWORD(wp) != 0) return false;
    HWND c = GetDlgItem(child, LOWORD(wp));
    WCHAR name[16] = {};
    if (!c || !GetClassNameW(c, name, 16) || lstrcmpiW(name, u"Button") != 0) return false;
    const DWORD type = static_cast<DWORD>(GetWindowLongPtrW(c, GWL_STYLE)) & 0xFF;
    // The style's type number is tested by bits: BS_RADIOBUTTON (4) and BS_AUTORADIOBUTTON (9,
    // that is 8 + 1) pass, while BS_AUTOCHECKBOX (3) does not, so clearing a check box still
    // reaches the pages.
    const bool radioLike = (type & 0x04) || ((type & 0x01) && (type & 0x08));
    return radioLike && SendMessageW(c, BM_GETCHECK, 0, 0) != BST_CHECKED;
}

}  // namespace

// Walks the header and then each item with a Reader. When the data breaks off, the result is
// false, but count still gives the complete items read before that point, and those entries are
// usable.
bool ParseMyTabTemplate(const BYTE* data, DWORD size, MyTabParsedItem* items, LONG capacity, LONG* count) {
    if (count) *count = 0;
    // 18 bytes is the fixed part of a classic header: two dwords, the item count and four
    // coordinates.
    if (!data || size < 18) return false;
    Reader r{data, size, 0};
    // An extended template opens with version 1 and the signature 0xFFFF. The position is then
    // reset because in a classic template the same bytes are the style.
    const bool extended = r.Word() == 1 && r.Word() == 0xFFFF;
    r.at = 0;
    DWORD style = 0;
    WORD n = 0;
    if (extended) {
        r.at = 4;
        r.Dword();  // help id
        r.Dword();  // extended style
        style = r.Dword();
        n = r.Word();
    } else {
        style = r.Dword();
        r.Dword();
        n = r.Word();
    }
    // Skipped without a check; if this passes the end, the next Field fails and ok turns false.
    r.at += 8;  // x, y, cx, cy
    // Menu, window class and title, each of variable length, have to be read just to find where
    // the next part starts.
    r.Field();
    r.Field();
    r.Field();
    // The font block exists only with this style bit: point size and face name, and in the
    // extended layout also weight and an italic/charset word. Reading it when absent, or skipping
    // it when present, would misplace the items that follow.
    if (style & DS_SETFONT) {
        r.Word();
        if (extended) r.Word(), r.Word();
        r.Field();
    }
    LONG kept = 0;
    for (WORD i = 0; i < n && r.ok; ++i) {
        // Each item starts on a four-byte boundary, whatever the length of the strings before it.
        r.Align();
        MyTabParsedItem item = {};
        // The two layouts order these fields differently: the extended one has a help id first,
        // then extended style before style; the classic one has style first.
        if (extended) {
            r.Dword();
            item.item.exStyle = r.Dword();
            item.item.style = r.Dword();
        } else {
            item.item.style = r.Dword();
            item.item.exStyle = r.Dword();
        }
        item.item.x = static_cast<SHORT>(r.Word());
        item.item.y = static_cast<SHORT>(r.Word());
        item.item.cx = static_cast<SHORT>(r.Word());
        item.item.cy = static_cast<SHORT>(r.Word());
        // A classic id has 16 bits and is sign extended, so 0xFFFF becomes -1 and compares equal
        // to the 32-bit form in extended templates.
        item.id = extended ? static_cast<LONG>(r.Dword()) : static_cast<LONG>(static_cast<SHORT>(r.Word()));
        std::u16string name;
        const WORD ordinal = r.Field(&name);
        // The title is read only to get past it; clones are created with empty text.
        r.Field();
        // Length in bytes of the item's creation data, which is checked and jumped over. The
        // clones receive the session pointer as creation parameter instead.
        const WORD extra = r.Word();
        r.Need(extra);
        r.at += extra;
        // An item that was cut must not be kept: its last fields would be zeros from failed reads.
        if (!r.ok) break;
        item.item.classOrdinal = ClassOrdinal(ordinal, name);
        // When the buffer is full the walk goes on, so the return value still speaks for the whole
        // template: of 410 items with room for 400, 400 are kept.
        if (kept < capacity) items[kept++] = item;
    }
    if (count) *count = kept;
    return r.ok;
}

// SetWindowLongPtrW returns the procedure it replaces, and that goes back into the slot, so a
// second call undoes the first. If a page subclasses a clone between the two calls, the second one
// saves the page's procedure and ClonedControlProc will forward to it.
void SwapMyTabControlProcs(MyTabState* s) {
    if (!s || !s->pControlWindows || !s->pSavedProcs) return;
    for (LONG i = 0; i < s->nControls; ++i)
        if (HWND c = s->pControlWindows[i])
            s->pSavedProcs[i] = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s->pSavedProcs[i])));
}

// Works in three steps: count the controls and collect the pages, fill the creation list from the
// same layout, then read each page's template and attach its items. Ends by creating the windows.
void LoadPageTemplatesForMyTab(HWND child, SheetPage* session) {
    MyTabState* s = FindMyTabState(session);
    if (!s || !s->pItemTable || !s->pLayout || !s->pOwnerPages || !s->pTemplates) return;
    // The pages in use, in the order they first appear in the layout, and the number of controls.
    LONG controls = 0, pages = 0;
    // Bounds the walk in case no 0 is met in the buffer.
    const LONG capacity = MyTabLayoutCapacity(s);
    for (LONG i = 0; i < capacity && s->pLayout[i]; ++i) {
        const LONG key = s->pLayout[i];
        // -1 is the break between the columns, not a group.
        if (key == -1) continue;
        LONG page = 0;
        // Accepts an id only if it is the key of its own group. Other ids, such as one from the
        // middle of a group or one no longer in the item table, are passed over.
        if (FindMyTabGroupKey(s->pItemTable, key, &page) != key) continue;
        const LONG* p = s->pItemTable;
        while (*p && *p != key) ++p;
        for (; *p && *p != -1; ++p) ++controls;
        const int row = FindMyTabPageIndex(page);
        bool known = false;
        for (LONG j = 0; j < pages; ++j) known = known || s->pOwnerPages[j] == &kMyTabPageTable[row];
        // A page is entered once, at its first appearance. This order is also the order in which
        // MyTabChildDispatch calls the page procedures.
        if (!known && row >= 0 && pages < MYTAB_PAGE_ROWS) s->pOwnerPages[pages++] = &kMyTabPageTable[row];
    }
    if (!s->pCreationList) s->pCreationList = new MyTabCreationList{0, nullptr};
    MyTabCreationList* list = s->pCreationList;
    // The list is reused when it is big enough and replaced only when it must grow. Old entries
    // need not be copied, since they are filled afresh below.
    if (list->capacity < controls) {
        delete[] list->entries;
        list->entries = new MyTabCreation[static_cast<size_t>(controls)];
        list->capacity = controls;
    }
    // The layout tests here must stay the same as in the counting pass, because that count sized
    // the list; n < controls also guards the array.
    LONG n = 0;
    // Stays set once -1 has been seen, so the groups after the break belong to the right column.
    bool right = false;
    for (LONG i = 0; i < capacity && s->pLayout[i]; ++i) {
        const LONG key = s->pLayout[i];
        if (key == -1) {
            right = true;
            continue;
        }
        LONG page = 0;
        if (FindMyTabGroupKey(s->pItemTable, key, &page) != key) continue;
        const LONG* p = s->pItemTable;
        while (*p && *p != key) ++p;
        for (bool first = true; *p && *p != -1 && n < controls; ++p, first = false) {
            MyTabCreation& e = list->entries[n++];
            // Zeroing sets classOrdinal to 0, which means "no template item found" until one is
            // attached below.
            std::memset(&e, 0, sizeof e);
            e.id = *p;
            e.row = FindMyTabPageIndex(page);
            e.mark = (first ? MYTAB_MARK_KEY : 0) | (right ? MYTAB_MARK_RIGHT : 0);
        }
    }
    // Later loops over windows and saved procedures run to this number, so it has to be set before
    // the clones are made.
    s->nControls = n;
    s->nPages = pages;
    // The templates of the pages in use, and the items of the controls.
    HMODULE templates = ProcDialogResourceModule();
    s->pTemplates->count = 0;
    for (LONG j = 0; j < pages && templates; ++j) {
        const LONG id = s->pOwnerPages[j]->templateId;
        HRSRC found = FindResourceW(templates, MAKEINTRESOURCEW(id), RT_DIALOG);
        const DWORD size = found ? SizeofResource(templates, found) : 0;
        const void* resource = size ? LockResource(LoadResource(templates, found)) : nullptr;
        // A private copy that the state holds on to.
        BYTE* copy = resource ? static_cast<BYTE*>(LocalAlloc(LPTR, size)) : nullptr;
        if (!copy) continue;
        std::memcpy(copy, resource, size);
        s->pTemplates->copies[j] = copy;
        s->pTemplates->sizes[j] = size;
        // One past the last filled slot rather than a count of copies: a page whose template is
        // not found may leave an unfilled slot below it.
        s->pTemplates->count = j + 1;
        // Static to keep 400 entries off the stack. Each page overwrites it, so matches are copied
        // into the creation list straight away.
        static MyTabParsedItem parsed[kMaxItems];
        LONG count = 0;
        ParseMyTabTemplate(copy, size, parsed, kMaxItems, &count);
        const int row = FindMyTabPageIndex(id);
        for (LONG k = 0; k < count; ++k)
            for (LONG c = 0; c < n; ++c) {
                MyTabCreation& e = list->entries[c];
                // The page row is compared as well as the id, so an item of another page with the
                // same id cannot be taken by mistake.
                if (e.id != parsed[k].id || e.row != row) continue;
                if (!e.item.classOrdinal) e.item = parsed[k].item;
                // Stops at the first entry with this id even when it already has its item. A group
                // listed twice in the layout therefore gets items only the first time, and the
                // creation loop skips the second listing.
                break;
            }
    }
    CloneDialogTemplateControls(child, session);
}

// Lays the groups out in dialog units, converts each rectangle to pixels and creates the window.
// Within a group the controls keep their template distances from the key; groups are stacked per
// column with a gap of 4.
void CloneDialogTemplateControls(HWND child, SheetPage* session) {
    MyTabState* s = FindMyTabState(session);
    if (!s || !s->pCreationList) return;
    FrameworkWorkArea* w = FrameworkArea(session);
    const LONG n = s->nControls;
    // One slot more than needed keeps the allocation from being empty for an empty layout. The
    // zero fill matters: a null slot marks a control that was not created.
    s->pControlWindows = static_cast<HWND*>(LocalAlloc(LPTR, static_cast<SIZE_T>(n + 1) * sizeof(HWND)));
    s->pSavedProcs = static_cast<WNDPROC*>(LocalAlloc(LPTR, static_cast<SIZE_T>(n + 1) * sizeof(WNDPROC)));
    if (!s->pControlWindows || !s->pSavedProcs) return;
    ReadMyTabPrinterFlags(session);
    const bool guide = GuideShown(session, s);
    const LONG start = guide ? kGuideHeight + 1 : 1;
    if (guide) {
        WCHAR text[290] = {};
        GetPoolText(POOL_HINT, 20, text, 290);
        std::u16string shown;
        // The text carries line breaks as a backslash followed by n; each such pair becomes a
        // space and a real newline, and the second character is skipped.
        for (const WCHAR* p = text; *p; ++p) {
            if (p[0] == u'\\' && p[1] == u'n') {
                shown += u" \n";
                ++p;
            } else {
                shown += *p;
            }
        }
        SetDlgItemTextW(child, IDC_MYTAB_GUIDE_TEXT, shown.c_str());
        if (w) {
            if (HWND frame = GetDlgItem(child, IDC_MYTAB_GUIDE_FRAME)) {
                // The work area is packed: the rectangle is made here and copied in.
                RECT guideRect{};
                GetWindowRect(frame, &guideRect);
                // Kept in the child's own coordinates for the unscrolled position; PaintGuide
                // subtracts the scroll position when drawing.
                MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&guideRect), 2);
                w->rcMyTabGuide = guideRect;
            }
        }
        // The frame control only marks the place; the visible frame is drawn by PaintGuide.
        ShowDlgItem(child, IDC_MYTAB_GUIDE_FRAME, FALSE);
    } else {
        for (int id : {IDC_MYTAB_GUIDE_FRAME, IDC_MYTAB_GUIDE_LAMP, IDC_MYTAB_GUIDE_TEXT, IDC_MYTAB_MT_MORE_INFO,
                       IDC_MYTAB_MT_NO_MORE_INFO})
            ShowDlgItem(child, id, FALSE);
        // An empty rectangle tells PaintGuide to draw nothing.
        if (w) w->rcMyTabGuide = RECT{};
    }
    // Has to come before the loop, since AddHelpPair fills the table allocated here.
    FillHelpPairs(w, n);
    HMODULE templates = ProcDialogResourceModule();
    HWND page = GetParent(child);
    HFONT font = nullptr;
    if (HWND label = page ? GetDlgItem(page, IDC_MYTAB_EASY_SET) : nullptr)
        font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Creating a control can send messages to the child, WM_MEASUREITEM for instance, and those
    // run the page procedures while the set of clones is incomplete. The settings are therefore
    // saved before each creation and put back after it.
    OEMDEV* settings = GetDocSettings(session);
    // Lowest occupied line of each column in dialog units, still including the space that the
    // current group will give up through collapse.
    LONG bottom[2] = {start, start};
    // The origin is the key's place in its own template. collapse is the height taken by
    // unavailable items in the current group, by which the following controls move up.
    LONG column = 0, originX = 0, originY = 0, groupTop = 0, gdx = 0, gdy = 0, collapse = 0;
    bool firstInColumn[2] = {true, true};
    for (LONG i = 0; i < n; ++i) {
        MyTabCreation& e = s->pCreationList->entries[i];
        const MyTabItem& it = e.item;
        if (!ClassName(it.classOrdinal)) continue;
        if (e.mark & MYTAB_MARK_KEY) {
            // Settles the finished group while column still names its column; after the assignment
            // below the deduction could hit the other one.
            bottom[column] -= collapse;
            collapse = 0;
            originX = it.x;
            originY = it.y;
            column = (e.mark & MYTAB_MARK_RIGHT) ? 1 : 0;
            groupTop = bottom[column] + 4;
            gdx = gdy = 0;
            for (Offset* o = g_groupOffsets; o->id; ++o)
                if (o->id == e.id && (!InList(kFirstOnly, e.id) || firstInColumn[column])) {
                    gdx = GroupDx(*o, column, it.cx);
                    gdy = o->dy;
                }
            firstInColumn[column] = false;
        }
        LONG cdx = 0, cdy = 0;
        if (const Offset* o = FindOffset(kControlOffsets, e.id)) cdx = o->dx, cdy = o->dy;
        RECT r;
        // Example: a control at x 32 whose key is at x 20 lands at 32 - 20 + 17 = 29 in the left
        // column when no shift applies.
        r.left = it.x - originX + cdx + kColumnX[column] + gdx;
        r.top = it.y - originY + cdy + groupTop + gdy;
        r.right = r.left + it.cx;
        r.bottom = r.top + it.cy;
        const bool combo = it.classOrdinal == 0x85;
        // A combo box's template height includes the dropped-down list, so the height of the
        // closed box is used instead: 27 for the variable owner-drawn ones and the folding list,
        // otherwise 16.
        const LONG occupied = combo ? r.top + ((it.style & CBS_OWNERDRAWVARIABLE) == CBS_OWNERDRAWVARIABLE ||
                                                       e.id == IDC_FINISH_FOLDING_LIST
                                                   ? 27
                                                   : 16)
                                    : r.bottom;
        // Only the part that extends the column counts. With the bottom at 60 and an unavailable
        // control reaching 76, collapse grows by 16. The control is still created, so the pages
        // find it by id.
        if (!IsMyTabItemAvailable(e.id, session) && occupied > bottom[column]) collapse += occupied - bottom[column];
        if (e.id == IDC_PAGE_VARIANTS_OVL_HOST_DEVICE_INFO) collapse = 0;
        // The bottom stays uncollapsed within the group because occupied is too; both must use the
        // same scale for the comparison.
        if (occupied > bottom[column]) bottom[column] = occupied;
        r.top -= collapse;
        r.bottom -= collapse;
        // Wide controls are cut at the column's edge so that they do not run into the dividing
        // line or the other column.
        if (r.right > kColumnRight[column]) r.right = kColumnRight[column];
        // Conversion to pixels comes last, as the offsets and column limits above are in dialog
        // units.
        MapDialogRect(child, &r);
        e.placed = r;
        DWORD style = it.style, exStyle = it.exStyle;
        // Edit fields and list boxes get the sunken edge in place of a plain border, not both.
        if (it.classOrdinal == 0x81 || it.classOrdinal == 0x83) {
            style &= ~static_cast<DWORD>(WS_BORDER);
            exStyle |= WS_EX_CLIENTEDGE;
        }
        style &= ~static_cast<DWORD>(WS_GROUP);
        OEMDEV kept;
        if (settings) std::memcpy(&kept, settings, sizeof kept);
        HWND c = CreateWindowExW(exStyle, ClassName(it.classOrdinal), u"", style | WS_CHILD | WS_VISIBLE, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, child,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(e.id)), templates, session);
        if (settings) std::memcpy(settings, &kept, sizeof kept);
        if (!c) continue;
        s->pControlWindows[i] = c;
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        AddHelpPair(w, n, e.id);
        // Subclassed only after creation, so the control's own class procedure handles its
        // creation messages; that procedure is saved here for forwarding.
        s->pSavedProcs[i] = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ClonedControlProc)));
    }
    // The last group has no following key to settle its collapse.
    bottom[column] -= collapse;
    // Dialog units; the taller column decides. The divider is measured with this value before the
    // margin of 4 is added below.
    s->nContentHeight = bottom[0] > bottom[1] ? bottom[0] : bottom[1];
    const LONG guideHeight = guide ? kGuideHeight : 0;
    RECT line = {139, guideHeight + 4, 140, s->nContentHeight};
    MapDialogRect(child, &line);
    if (HWND sep = GetDlgItem(child, IDC_MYTAB_GUIDE_DIVIDER))
        SetWindowPos(sep, nullptr, line.left, line.top, line.right - line.left, line.bottom - line.top, SWP_NOZORDER);
    s->nContentHeight += 4;
    // Places the child right after this control in the z-order, which is also the tab order, so
    // the keyboard enters the clones at that point.
    if (page)
        SetWindowPos(child, GetDlgItem(page, IDC_MYTAB_PRESET_ROW_LINE), 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Calls the procedures of the pages in use, one after the other, with the child as their window.
// The clones carry their own procedures meanwhile, so the pages deal with plain controls; the
// closing swap puts ClonedControlProc back in front and must be reached on each path after the
// first.
LRESULT MyTabChildDispatch(HWND child, UINT message, WPARAM wp, LPARAM lp, SheetPage* session) {
    MyTabState* s = FindMyTabState(session ? session : PageOf(child));
    if (!s || !s->pOwnerPages) return 0;
    SwapMyTabControlProcs(s);
    LRESULT result = 0;
    DWORD gathered = 0;
    for (LONG i = 0; i < s->nPages; ++i) {
        const MyTabPageRow* row = s->pOwnerPages[i];
        if (!row || !row->proc) continue;
        // Cleared per page so that the bits set by each call can be gathered; the sum is stored at
        // the end.
        s->dwChangeBits = 0;
        const INT_PTR r = row->proc(child, message, wp, lp);
        if (r) result = r;
        // The first page that handles a command ends the round, so a later page does not act on it
        // again. IDC_MYTAB_DEFAULT goes to the remaining pages too, which is why its change bits
        // are complete when ChildCommand reads them.
        if (message == WM_COMMAND && r && LOWORD(wp) != IDC_MYTAB_DEFAULT) break;
        // A nonzero answer to PSN_KILLACTIVE stops the round, so the remaining pages are not asked
        // as well.
        if (message == WM_NOTIFY && r && lp &&
            reinterpret_cast<const NMHDR*>(lp)->code == static_cast<UINT>(PSN_KILLACTIVE))
            break;
        gathered |= s->dwChangeBits;
    }
    s->dwChangeBits = gathered;
    SwapMyTabControlProcs(s);
    return result;
}

// Gives a clone's current rectangle in the child's client pixels. FALSE when the window is not the
// My Tab child or the control was not created, so a caller can fall back on its usual placement.
BOOL GetMyTabClonePlacement(HWND hDlg, int id, RECT* placed) {
    const MyTabState* s = hDlg ? FindMyTabState(PageOf(hDlg)) : nullptr;
    if (!s || s->hChild != hDlg || !s->pCreationList || !placed) return FALSE;
    for (LONG i = 0; i < s->nControls; ++i) {
        const MyTabCreation& e = s->pCreationList->entries[i];
        if (e.id != id || !s->pControlWindows || !s->pControlWindows[i]) continue;
        *placed = e.placed;
        // The stored place is unscrolled; the current scroll position is taken off the copy only.
        OffsetRect(placed, 0, -s->nScrollPos);
        return TRUE;
    }
    return FALSE;
}

namespace {

INT_PTR ChildNotify(HWND child, SheetPage* session, NMHDR* hdr) {
    MyTabState* s = FindMyTabState(session);
    if (!hdr || !s) return 0;
    const UINT code = hdr->code;
    // The other notifications end here and never reach the pages.
    if (code != static_cast<UINT>(UDN_DELTAPOS) && code != static_cast<UINT>(PSN_HELP) &&
        code != static_cast<UINT>(PSN_APPLY) && code != static_cast<UINT>(PSN_KILLACTIVE) &&
        code != static_cast<UINT>(PSN_SETACTIVE))
        return 0;
    if (code == static_cast<UINT>(PSN_SETACTIVE)) {
        // The settings are normalised before the pages load them into their controls; the flag is
        // set only while the pages handle the activation.
        RefreshPageSettingsState(child, session, 0, 0, 1, NORMALISE_ALL);
        s->dwFlags |= MYTAB_FLAG_ACTIVATING;
    }
    const LRESULT result = MyTabChildDispatch(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(hdr), session);
    s->dwFlags &= ~static_cast<DWORD>(MYTAB_FLAG_ACTIVATING);
    if (code == static_cast<UINT>(PSN_SETACTIVE)) RunRefreshers(child, session);
    return result;
}

INT_PTR ChildCommand(HWND child, SheetPage* session, WPARAM wp, LPARAM lp) {
    MyTabState* s = FindMyTabState(session);
    switch (LOWORD(wp)) {
        // The guide's two buttons belong to the child itself and are answered before the pages see
        // the command.
        case IDC_MYTAB_MT_MORE_INFO: ShowDriverHelp(child, HELP_CONTEXT, 200); return 1;
        case IDC_MYTAB_MT_NO_MORE_INFO: NotifySheetChanged(child, session); return 1;
        default: break;
    }
    if (!s || IsUnchecking(child, wp)) return 0;
    if (!MyTabChildDispatch(child, WM_COMMAND, wp, lp, session)) return 0;
    MarkFinishingPositions(child, session);
    const WORD code = HIWORD(wp);
    if (code == CBN_CLOSEUP) return 1;
    // Typing in an edit field takes a lighter route: the dependent controls are refreshed, but the
    // pages are not reloaded through PSN_SETACTIVE.
    if (code == EN_KILLFOCUS || code == EN_CHANGE || code == EN_UPDATE) {
        RunRefreshers(child, session);
        for (int id : {IDC_BASICS_COPIES_SPIN, IDC_BASICS_ZOOM_MANUAL_SPIN})
            if (GetDlgItem(child, id)) {
                ValidateCtrlRect(session, child, id);
                InvalidateRect(GetDlgItem(child, id), nullptr, FALSE);
            }
        return 1;
    }
    // A default command that changed nothing needs no reload.
    if (LOWORD(wp) == IDC_MYTAB_DEFAULT && !s->dwChangeBits) return 1;
    RefreshPageSettingsState(child, session, 0, 1, 1, NORMALISE_ALL);
    s->dwFlags |= MYTAB_FLAG_RESYNC;
    // A choice on one page can affect controls cloned from another, so the pages are made to
    // reload through a made-up activation. It goes straight to the dispatch, past ChildNotify, and
    // runs under the RESYNC flag, not the ACTIVATING one.
    NMHDR hdr = {nullptr, 0, static_cast<UINT>(PSN_SETACTIVE)};
    MyTabChildDispatch(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr), session);
    s->dwFlags &= ~static_cast<DWORD>(MYTAB_FLAG_RESYNC);
    RunRefreshers(child, session);
    RefreshPreviewPane(GetParent(child));
    return 1;
}

// Offers the edit menu where editing is allowed and falls back to context help when no menu was
// shown.
void ChildContextMenu(HWND child, SheetPage* session, HWND window, LPARAM lp) {
    MyTabState* s = FindMyTabState(session);
    if (!s) return;
    s->dwFlags |= MYTAB_FLAG_CHILD_MENU;
    HWND control = window;
    // Windows passes a click on a disabled control to its parent, so the control is looked up by
    // position when the child itself is reported.
    if (window == child && s->pControlWindows) {
        // The casts keep the sign: on a screen left of the main one 0xFFF6 has to mean -10, not
        // 65526.
        const POINT at{static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp))};
        for (LONG i = 0; i < s->nControls; ++i) {
            RECT r;
            if (s->pControlWindows[i] && GetWindowRect(s->pControlWindows[i], &r) && PtInRect(&r, at)) {
                control = s->pControlWindows[i];
                break;
            }
        }
    }
    const LONG id = control ? GetDlgCtrlID(control) : 0;
    if (MyTabEditAllowed(s) || IsMyTabAdminOverride(session)) {
        if (ShowMyTabContextMenu(child, control, lp)) {
            if (s->dwFlags & MYTAB_FLAG_REBUILD) {
                FrameworkWorkArea* w = FrameworkArea(session);
                HWND box =
                    CreateDialogParamW(ProcDialogResourceModule(), MAKEINTRESOURCEW(IDD_MY_TAB_WAITING),
                                       GetParent(child), Prc_DocMyTabWaitingProc, reinterpret_cast<LPARAM>(session));
                // AdvanceWaitBox finds the box through this field, so it is set before the rebuild
                // and cleared once the box is gone.
                if (w) w->hMyTabWaitBox = box;
                RebuildMyTabControls(GetParent(child), session, TRUE, FALSE);
                if (box) DestroyWindow(box);
                if (w) w->hMyTabWaitBox = nullptr;
            }
            return;
        }
        if (id == IDC_MYTAB_MT_MORE_INFO || id == IDC_MYTAB_MT_NO_MORE_INFO) return;
    }
    FrameworkWorkArea* w = FrameworkArea(session);
    if (w && w->pMyTabChildHelp)
        ShowDriverHelp(control, HELP_CONTEXTMENU, reinterpret_cast<ULONG_PTR>(w->pMyTabChildHelp));
}

// Runs the gauge to its end once the controls are built; without a wait box it does nothing. The
// end values must match the range set in Prc_DocMyTabWaitingProc.
void AdvanceWaitBox(SheetPage* session, LONG controls) {
    FrameworkWorkArea* w = FrameworkArea(session);
    HWND bar = w && w->hMyTabWaitBox ? GetDlgItem(w->hMyTabWaitBox, IDC_MYTAB_MT_WAITING_GAUGE) : nullptr;
    if (!bar) return;
    if (IsVistaOrLater()) {
        SendMessageW(bar, PBM_SETPOS, 100, 0);
        return;
    }
    // 30 controls give steps of 33. The step is at least 1, since with more than 1000 controls the
    // division yields 0 and the loop would not end.
    const LONG step = controls > 0 ? (1000 / controls > 0 ? 1000 / controls : 1) : 1000;
    for (LONG at = 0; at <= 1000; at += step) SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(at), 0);
}

// Sets up the child in a fixed order: session pointer, state, item table and layout, clones, then
// the pages' own initialisation, which needs the clones to exist.
void BuildChild(HWND child, SheetPage* session) {
    SetWindowLongPtrW(child, DWLP_USER, reinterpret_cast<LONG_PTR>(session));
    ApplyCmnItemDispStrings(child, FindDispTable("Property_0"));
    ReplaceDlgDispString(child, FindDispTable("Property_MT1"));
    if (!FrameworkArea(session)) return;
    MyTabState* s = FindMyTabState(session);
    // After a teardown for a rebuild the state is still registered and is used again; otherwise a
    // zeroed one is allocated and registered.
    if (!s) {
        s = static_cast<MyTabState*>(LocalAlloc(LPTR, sizeof(MyTabState)));
        if (!s) return;
        RegisterMyTabState(SessionOf(session), s);
    }
    s->hChild = child;
    InitMyTabState(session, s);
    LoadMyTabLayout(session);
    s->dwTag = MYTAB_TAG;
    LoadPageTemplatesForMyTab(child, session);
    // The pages it borrows controls from name the window after themselves: it stays My Tab's.
    WCHAR caption[128] = {};
    GetWindowTextW(child, caption, 128);
    MyTabChildDispatch(child, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(session), session);
    SetWindowTextW(child, caption);
    AdvanceWaitBox(session, s->nControls);
    // New content starts at the top; the scroll range is worked out after that.
    s->nScrollPos = 0;
    if (HWND page = GetParent(child)) SetMyTabScrollRange(page, s);
}

// Undoes BuildChild. The pages get WM_DESTROY first, while the state and the clones' procedures
// are still in place for the dispatch.
void TearDownChild(HWND child, SheetPage* session) {
    MyTabState* s = FindMyTabState(session);
    if (!s) return;
    MyTabChildDispatch(child, WM_DESTROY, 0, 0, session);
    FreeMyTabState(s);
    if (s->pPrinterFlags) {
        LocalFree(s->pPrinterFlags);
        s->pPrinterFlags = nullptr;
    }
    // During a rebuild the structure itself stays registered, so the next BuildChild finds it.
    // Otherwise it is unregistered before being freed, so no lookup returns a dead pointer.
    if (!(s->dwFlags & MYTAB_FLAG_REBUILD)) {
        RegisterMyTabState(SessionOf(session), nullptr);
        LocalFree(s);
    }
    if (FrameworkWorkArea* w = FrameworkArea(session); w && w->pMyTabChildHelp) {
        LocalFree(w->pMyTabChildHelp);
        w->pMyTabChildHelp = nullptr;
    }
    InvalidateRect(child, nullptr, TRUE);
}

void PaintGuide(HWND child, SheetPage* session) {
    PAINTSTRUCT ps;
    // Called even when there is no guide to draw: BeginPaint and EndPaint validate the window, and
    // without them WM_PAINT would keep coming.
    HDC dc = BeginPaint(child, &ps);
    const FrameworkWorkArea* w = FrameworkArea(session);
    const MyTabState* s = FindMyTabState(session);
    RECT r = w ? w->rcMyTabGuide : RECT{};
    if (dc && !IsRectEmpty(&r)) {
        OffsetRect(&r, 0, -(s ? s->nScrollPos : 0));
        // A hollow brush makes RoundRect draw the outline only, leaving the inside as it is.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        for (int ring = 0; ring < 2; ++ring) {
            HPEN pen = CreatePen(PS_SOLID, 1, ring ? RGB(132, 132, 255) : RGB(0, 0, 255));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
            // The pen must be out of the device context before it is deleted.
            SelectObject(dc, oldPen);
            DeleteObject(pen);
            InflateRect(&r, -2, -2);
        }
        SelectObject(dc, oldBrush);
    }
    EndPaint(child, &ps);
}

}  // namespace

DRVEXPORT INT_PTR WINAPI Prc_DocMyTabChildProc(HWND child, UINT message, WPARAM wp, LPARAM lp) {
    HWND page = GetParent(child);
    EasySetPageProc(page, message, wp, lp);
    if (message == WM_DESTROY)
        ResetPaperItemLists(child, lp);
    else if (message == WM_INITDIALOG)
        OnPageActivateCustomPaper(child, message, wp, lp);
    ComboBehaviourProc(child, message, wp, lp);
    // During WM_INITDIALOG the window does not hold the session yet, as BuildChild stores it, so
    // it is taken from lp.
    SheetPage* session = message == WM_INITDIALOG ? PageOf(lp) : PageOf(child);
    switch (message) {
        case WM_INITDIALOG: BuildChild(child, session); return 0;
        case WM_DESTROY: TearDownChild(child, session); return 0;
        case WM_PAINT: PaintGuide(child, session); return 1;
        case WM_DRAWITEM: {
            MyTabState* s = FindMyTabState(session);
            const DWORD tag = s ? s->dwTag : 0;
            // The tag is set for the length of the dispatch and then returned to its earlier
            // value, so a draw request arriving in the middle of other work leaves that work's tag
            // intact.
            if (s) s->dwTag = MYTAB_TAG;
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && item->CtlID == IDC_MYTAB_GUIDE_LAMP) DrawBitmapItem(item);
            const LRESULT r = MyTabChildDispatch(child, message, wp, lp, session);
            if (s) s->dwTag = tag;
            return r;
        }
        case WM_MEASUREITEM: return MyTabChildDispatch(child, message, wp, lp, session);
        case WM_NOTIFY: {
            const INT_PTR r = ChildNotify(child, session, reinterpret_cast<NMHDR*>(lp));
            return r;
        }
        case WM_HELP: {
            const auto* info = reinterpret_cast<const HELPINFO*>(lp);
            const FrameworkWorkArea* w = FrameworkArea(session);
            // The guide's two buttons are left out of the F1 help.
            if (info && info->iCtrlId != IDC_MYTAB_MT_MORE_INFO && info->iCtrlId != IDC_MYTAB_MT_NO_MORE_INFO && w &&
                w->pMyTabChildHelp)
                ShowDriverHelp(static_cast<HWND>(info->hItemHandle), HELP_WM_HELP,
                               reinterpret_cast<ULONG_PTR>(w->pMyTabChildHelp));
            return 0;
        }
        case WM_CONTEXTMENU: ChildContextMenu(child, session, reinterpret_cast<HWND>(wp), lp); return 0;
        case WM_COMMAND: return ChildCommand(child, session, wp, lp);
        default: return 0;
    }
}

DRVEXPORT INT_PTR WINAPI Prc_DocMyTabWaitingProc(HWND box, UINT message, WPARAM, LPARAM lp) {
    if (message != WM_INITDIALOG) return 0;
    if (HWND bar = GetDlgItem(box, IDC_MYTAB_MT_WAITING_GAUGE)) {
        // The range differs by system just as in AdvanceWaitBox, 100 or 1000, so that its last
        // position fills the gauge.
        SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, IsVistaOrLater() ? 100 : 1000));
        SendMessageW(bar, PBM_SETSTEP, 10, 0);
    }
    SetWindowLongPtrW(box, DWLP_USER, lp);
    ApplyCmnItemDispStrings(box, FindDispTable("Property_0"));
    ReplaceDlgDispString(box, FindDispTable("PgBar_MyTab_Waiting"));
    return 1;
}
