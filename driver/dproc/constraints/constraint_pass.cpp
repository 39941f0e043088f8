// The constraint pass: binds every feature to its value, asks the relation rows whether a change
// is allowed, forces dependent values after the user agreed, recomputes marks and disabled items
// and reports one result code to the page that ran it.
#include "per_page_records.h"
#include <cstring>
#include <initializer_list>
#include <new>

#include "framework/page_neighbours.h"
#include "constraint_data.h"
#include "constraint_internal.h"
#include "base/custom_paper_limits.h"
#include "base/devmode_merge.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/page_param.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "texts/message_compose.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/user.h"
#include "ui_sink.h"
#include "framework/framework.h"
#include "win/kernel.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/device_settings_ids.h"
#include "ids/finish_ids.h"
#include "ids/layout_ids.h"
#include "ids/layout_popups3_ids.h"
#include "ids/media_type_ids.h"
#include "ids/older_pages_ids.h"
#include "ids/overlay_info_ids.h"
#include "ids/page_variants_ids.h"
#include "ids/per_page_compact_ids.h"
#include "ids/websvc_popups_ids.h"
#include "constraints/constraint_work_area.h"
#include "device_options.h"

// The entry points fill this global from the page's context, bind the features and then run the
// rules over the constraint data's four row groups. The steps and helpers read the page, settings
// and work area from here instead of taking them as arguments, so a pass must not start inside
// another. A change goes through refusal, the user's confirmation, the writing of forced values
// and then the recomputing of locks, hints and tips, in that order; a refusal or a declined
// question ends it early. Control 0 means a refresh, which asks nothing about a change and starts
// the marks afresh.
ConstraintPass g_pass;

namespace {

// Null means the platform's MessageBoxW.
PFN_ConstraintMessageBox g_messageBox = nullptr;

// The per-pass name cache.
constexpr LONG kScratchSlots = 32174;
// The slot index is a remainder of this number, so it runs from 0 to 32172 and stays inside the
// 32174 slots.
constexpr LONG kScratchModulus = 32173;

}  // namespace

// One remembered result of ParseConstraintItemCode: the text, the feature it was looked up for and
// the item position found. A length of 0 marks a free slot, which is why the block must be
// allocated zeroed. A text of 32 characters fills szText with no terminator, so it is compared by
// nLength.
struct ScratchSlot {
    WCHAR szText[32];
    LONG nFeature;
    LONG nItem;
    ULONGLONG nLength;
};
// The size is the same in 32-bit and 64-bit builds: 64 bytes of text, two 4-byte numbers and an
// 8-byte length make 80, and 32174 slots take 2,573,920 bytes.
static_assert(sizeof(ScratchSlot) == 80 && kScratchSlots * sizeof(ScratchSlot) == 2573920);

void SetConstraintMessageBox(PFN_ConstraintMessageBox box) { g_messageBox = box; }

int PlatformConstraintMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return g_messageBox ? g_messageBox(owner, text, caption, type) : MessageBoxW(owner, text, caption, type);
}

// The pass asks through the sink of ConstraintUi(), so a replaced sink receives the boxes before
// the function set by SetConstraintMessageBox is considered.
int ConstraintMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    return ConstraintUi().MessageBox(owner, text, caption, type);
}

MarkedItemList::~MarkedItemList() { Clear(); }

// Compares row addresses, not names, so two rows of the same name in different lists count as
// different items.
bool MarkedItemList::Contains(const OptionItem* item) const {
    for (const Node* n = head_; n; n = n->next)
        if (n->item == item) return true;
    return false;
}

// Null and items already listed are ignored, and an item is left out when no memory can be had for
// its node. The list keeps only the pointer; the option row stays with the feature table.
void MarkedItemList::Add(OptionItem* item) {
    if (!item || Contains(item)) return;
    Node* node = new (std::nothrow) Node{item, nullptr};
    if (!node) return;
    if (tail_)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
}

// Frees the nodes but leaves the option rows and their disabled flags as they are. The tail must
// be reset too, because Add would otherwise link the next node onto a deleted one.
void MarkedItemList::Clear() {
    while (head_) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
    tail_ = nullptr;
}

MarkedItemList& ConstraintMarkedItems() {
    static MarkedItemList list;
    return list;
}

// The constraint fields begin CONSTRAINT_WORK_AREA_OFFSET bytes into the page's work area. Null
// stays null instead of becoming a small bad address, so callers test the result alone.
ConstraintWorkArea* WorkAreaFields(BYTE* workArea) {
    return workArea ? reinterpret_cast<ConstraintWorkArea*>(workArea + CONSTRAINT_WORK_AREA_OFFSET) : nullptr;
}

// Works in place because the two characters of the escape become two others, a space and a line
// feed. The four characters a, backslash, n, b become a, space, line feed, b, and the length stays
// 4.
void ExpandNewlineEscapes(LPWSTR text) {
    if (!text) return;
    for (WCHAR* p = text; p[0]; ++p)
        if (p[0] == u'\\' && p[1] == u'n') p[0] = u' ', p[1] = u'\n';
}

// A pool is one block of fixed-length entries, so entry 3 starts at character 3 *
// MESSAGE_POOL_CHARS. In the constraint pool the pass takes entry 0 as the box caption;
// AppendConstraintMessage takes entry 1 of its pool as the lead line.
const WCHAR* PoolText(int pool, LONG number) {
    const WCHAR* texts = ProcMessagePool(pool);
    if (!texts || number < 0 || number >= MESSAGE_POOL_ENTRIES) return nullptr;
    const WCHAR* text = texts + static_cast<size_t>(number) * MESSAGE_POOL_CHARS;
    return text[0] ? text : nullptr;
}

namespace {

// The limit counts the terminator: with 1024 the text grows to 1023 characters at most and the
// rest is cut. Reading also stops after MESSAGE_POOL_CHARS, since a full pool entry need not end
// with a zero.
void AppendText(WCHAR* text, const WCHAR* add, size_t limit) {
    size_t n = 0;
    while (n < limit && text[n]) ++n;
    for (size_t i = 0; add[i] && i < MESSAGE_POOL_CHARS && n + 1 < limit; ++i) text[n++] = add[i];
    text[n] = 0;
}

}  // namespace

// The caller keeps seen and seenCount across calls for one text, and seen needs room for 64
// numbers; further messages are still appended but no longer remembered. An empty or missing
// message returns before the lead line is written, so a lead never stands alone.
void AppendConstraintMessage(WCHAR* text, int pool, LONG number, LONG* seen, LONG* seenCount) {
    if (!text) return;
    const WCHAR* message = PoolText(pool, number);
    if (!message) return;
    for (LONG i = 0; i < *seenCount; ++i)
        if (seen[i] == number) return;
    if (*seenCount < 64) seen[(*seenCount)++] = number;
    if (!text[0])
        if (const WCHAR* lead = PoolText(pool, 1)) AppendText(text, lead, CONSTRAINT_TEXT_CHARS_MAX);
    AppendConstraintLine(text, message);
}

void AppendConstraintLine(WCHAR* text, const WCHAR* line) {
    if (!text || !line) return;
    // The copy has one character more than a pool entry and starts zeroed, so it is terminated
    // even when the line fills the whole entry.
    WCHAR own[MESSAGE_POOL_CHARS + 1] = {};
    for (size_t i = 0; i < MESSAGE_POOL_CHARS && line[i]; ++i) own[i] = line[i];
    AppendMessagePart(text, CONSTRAINT_TEXT_CHARS_MAX, own, kMessageListLine);
}

// ---- values ----

void StoreFeatureValue(LONG feature, void* field, LONG value) {
    if (!field || !ConstraintFeatureTable() || feature < 0 || feature >= ConstraintFeatureCount()) return;
    auto* p = static_cast<BYTE*>(field);
    switch (ConstraintFeatureTable()[feature].nValueKind) {
        case 1:
        case 2:
        case 3:
        case 7:
        // The bytes are copied rather than assigned through a LONG pointer, so the field may lie
        // at an unaligned address.
        case 8: std::memcpy(p, &value, 4); break;
        case VALUE_KIND_U8:
        case VALUE_KIND_I8: *p = static_cast<BYTE>(value); break;
        case VALUE_KIND_I16:
        case VALUE_KIND_U16: {
            const WORD w = static_cast<WORD>(value);
            std::memcpy(p, &w, 2);
            break;
        }
        default: break;  // read-only and unknown kinds are never written
    }
}

// The counterpart of StoreFeatureValue, except that read-only features can be loaded as 32-bit
// values. The kind decides the sign: the byte 0xFF gives 255 for VALUE_KIND_U8 and -1 for
// VALUE_KIND_I8. The 0 for a missing field or unknown kind cannot be told from a stored 0.
LONG LoadFeatureValue(const void* field, LONG feature) {
    if (!field || !ConstraintFeatureTable() || feature < 0 || feature >= ConstraintFeatureCount()) return 0;
    const auto* p = static_cast<const BYTE*>(field);
    switch (ConstraintFeatureTable()[feature].nValueKind) {
        case 1:
        case 2:
        case 3:
        case 7:
        case 8:
        case VALUE_KIND_READ_ONLY: {
            LONG v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case VALUE_KIND_U8: return *p;
        case VALUE_KIND_I8: return static_cast<signed char>(*p);
        case VALUE_KIND_I16: {
            SHORT v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case VALUE_KIND_U16: {
            WORD v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: return 0;
    }
}

namespace {

// The number of an edit feature's item text: the integer part and at most one digit after the
// point, in tenths when a point is written (a length in 0.1 mm), else the integer.
LONG ParseDecimalText(const WCHAR* text) {
    // Worked examples: "210" gives 210, "12.7" gives 127, "12.75" also gives 127 because the
    // second decimal is dropped, and "-5.0" gives -50. The scale therefore depends on whether a
    // point is written.
    size_t i = 0;
    while (text[i] == u' ') ++i;
    bool negative = false;
    if (text[i] == u'-' || text[i] == u'+') negative = text[i++] == u'-';
    LONG value = 0;
    // Once the value has nine digits further ones are skipped, not added. The loop still steps
    // over them, so a decimal point after a long number is found.
    for (; i < 32 && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value < 100000000) value = value * 10 + (text[i] - u'0');
    if (i < 32 && text[i] == u'.') {
        ++i;
        // A point with no digit after it still switches to tenths, so "12." gives 120.
        const LONG digit = i < 32 && text[i] >= u'0' && text[i] <= u'9' ? text[i] - u'0' : 0;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

// Turns the item text of a constraint row into what the rows compare with: a number for an edit
// feature, a reserved code for the four paper names, otherwise the position in the feature's list
// counted from 0. The result is not the stored value; GetFeatureItemValue turns it into one.
LONG ParseConstraintItemCode(LPCWSTR text, LONG feature) {
    if (!text || !ConstraintFeatureTable() || feature < 0 || feature >= ConstraintFeatureCount())
        return ITEM_CODE_NOT_FOUND;
    const ConstraintFeature& f = ConstraintFeatureTable()[feature];
    if (f.nKind == CONTROL_EDIT) {
        // The 33rd character stays zero and ends a text that fills all 32 characters.
        WCHAR copy[33] = {};
        for (size_t i = 0; i < 32 && text[i]; ++i) copy[i] = text[i];
        return ParseDecimalText(copy);
    }
    if (WideIs(text, "DefaultPaper")) return ITEM_CODE_DEFAULT_PAPER;
    if (WideIs(text, "UserPaper")) return ITEM_CODE_USER;
    if (WideIs(text, "UserLongLengthPaper")) return ITEM_CODE_USER_LONG;
    if (WideIs(text, "UserLargePaper")) return ITEM_CODE_USER_LARGE;
    if (!f.pItems) return ITEM_CODE_NOT_FOUND;
    ScratchSlot* slot = nullptr;
    ULONGLONG length = 0;
    while (length < 32 && text[length]) ++length;
    // The slot comes from the sum of the characters plus the feature index: "A4" for feature 10
    // gives 65 + 52 + 10 = 127. "4A" falls on the same slot, so length, feature and text are
    // compared before the stored position is used. Without the block, outside a pass or after a
    // failed allocation, the list is searched each time.
    if (g_pass.scratch) {
        ULONGLONG sum = 0;
        for (ULONGLONG i = 0; i < length; ++i) sum += text[i];
        slot = &g_pass.scratch[(sum + static_cast<ULONGLONG>(feature)) % kScratchModulus];
        if (slot->nLength == length && slot->nFeature == feature && length &&
            std::memcmp(slot->szText, text, length * sizeof(WCHAR)) == 0)
            return slot->nItem;
    }
    char name[33];
    NarrowName(name, text);
    LONG position = 0;
    // The list ends at a row with an empty name, or where NextOptionItem cannot step on.
    for (const OptionItem* item = f.pItems; item && item->szName[0]; item = NextOptionItem(item), ++position) {
        char own[33] = {};
        std::memcpy(own, item->szName, 32);
        if (!SameTextNoCase(own, name)) continue;
        // The first text to reach a slot keeps it for the whole pass; another that falls on the
        // same slot is searched in the list again. Texts that are not found are not remembered.
        if (slot && slot->nLength == 0 && length) {
            std::memcpy(slot->szText, text, length * sizeof(WCHAR));
            slot->nFeature = feature;
            slot->nItem = position;
            slot->nLength = length;
        }
        return position;
    }
    return ITEM_CODE_NOT_FOUND;
}

// Translates the code from ParseConstraintItemCode into the value kept in the settings.
// ITEM_VALUE_NONE says the code has no value, ITEM_VALUE_NO_LIST that the feature has no list to
// look in, and callers must test for both before storing. For an edit feature the code is already
// the value.
LONG GetFeatureItemValue(LONG feature, LONG code) {
    if (!ConstraintFeatureTable() || feature < 0 || feature >= ConstraintFeatureCount()) return ITEM_VALUE_NO_LIST;
    const ConstraintFeature& f = ConstraintFeatureTable()[feature];
    if (f.nKind == CONTROL_EDIT) return code;
    // The user-paper codes stand for a class of sizes and the empty code for no item, so there is
    // no single value to return.
    if (code == ITEM_CODE_EMPTY || code == ITEM_CODE_USER || code == ITEM_CODE_USER_LONG ||
        code == ITEM_CODE_USER_LARGE)
        return ITEM_VALUE_NONE;
    // The default paper is the one in the driver's built-in settings, not the paper now selected
    // on the sheet.
    if (code == ITEM_CODE_DEFAULT_PAPER) {
        const OEMDEV* d = ProcBuiltInOemDev();
        return d ? d->nPaperSize : ITEM_VALUE_NONE;
    }
    if (!f.pItems) return ITEM_VALUE_NO_LIST;
    const OptionItem* item = OptionItemAt(f.pItems, code);
    return item ? item->nValue : ITEM_VALUE_NONE;
}

// With a BindingEdge set in the model no control counts as a paper control. The paper rules may
// still run then, because ApplyConstraintRules also asks IsPaperFinishingControl, whose list
// shares the paper size lists and the N-up control.
BOOL IsConstraintPaperControl(HWND, LONG controlId) {
    const ModelData* m = ProcModel();
    if (m && m->BindingEdge) return FALSE;
    switch (controlId) {
        case IDC_BASICS_PAPER_SIZE_LIST:
        case IDC_BASICS_PORTRAIT:
        case IDC_BASICS_LANDSCAPE:
        case IDC_LAYOUT_NUP_LIST:
        case IDC_LAYOUT_COMBINATION_LIST:
        case IDC_BASICS_OUT_PAPER_SIZE_LIST:
        case IDC_LAYOUT_BINDING_EDGE_LIST:
        case IDC_LAYOUT_COMBINATION:
        case IDC_LAYOUT_NUP: return TRUE;
        default: return FALSE;
    }
}

// TRUE means the item is now locked; unlocking and an unknown item both give FALSE. Unlocking
// leaves items in the marked list alone, because their flag belongs to the relation rows and
// clearing it here would undo a row's result.
BOOL SetFeatureLockFlag(LPCWSTR feature, LPCWSTR item, BOOL lock) {
    OptionItem* row = FindConstraintFeature(feature, item);
    if (!row) return FALSE;
    if (lock) {
        ItemDisabled(row) = 1;
        return TRUE;
    }
    if (!ConstraintMarkedItems().Contains(row)) ItemDisabled(row) = 0;
    return FALSE;
}

BOOL AreUserPaperCodes(LONG feature, LONG a, LONG b) {
    if (feature < 0 || (feature != ConstraintIndices().PaperSize && feature != ConstraintIndices().OutPaperSize))
        return FALSE;
    // Three forms of custom paper: code 256, the codes 512 to 541, and any code with bit 0x1000.
    // So 256 and 515 are both user papers, while 256 and 9 are not.
    auto user = [](LONG c) { return c == 256 || (c >= 512 && c <= 541) || (c & 0x1000); };
    return user(a) && user(b);
}

// Looks at the input paper only. Class 3 is the class that MatchUserPaperClass pairs with
// ITEM_CODE_USER_LARGE. A code with bit 0x1000 is measured by sizServerPaper and code 256 by
// sizInUserDefPaperMM; the codes 512 to 541 are not examined and give 0.
LONG IsCustomSizeClass3(const OEMDEV* o) {
    if (!o) return 0;
    const ModelData* m = ProcModel();
    if ((o->nPaperSize & 0x1000) && ClassifyCustomPaperSize(m, o->sizServerPaper.cx, o->sizServerPaper.cy) == 3)
        return 1;
    if (o->nPaperSize == 256 && ClassifyCustomPaperSize(m, o->sizInUserDefPaperMM.cx, o->sizInUserDefPaperMM.cy) == 3)
        return 1;
    return 0;
}

namespace {

// Code 256 is left out on purpose of this test: its size is read from the settings, while these
// codes are looked up in the custom paper records or the paper list.
bool IsCustomCode(LONG c) { return (c >= 512 && c <= 541) || (c & 0x1000); }

}  // namespace

BOOL MatchUserPaperClass(BYTE* workArea, const ModelData* model, LPCWSTR feature, LONG code, const OEMDEV* o,
                         LONG* outCustom) {
    if (!feature || !o) return FALSE;
    auto is = [feature](const char* name) {
        for (size_t i = 0; i < 31; ++i) {
            const WCHAR c = static_cast<unsigned char>(name[i]);
            if (feature[i] != c) return false;
            if (!c) return true;
        }
        return true;
    };
    const bool out = is("OutPaperSize");
    if (!out && !is("PaperSize")) return FALSE;
    // Maps the item code to the class number that ClassifyCustomPaperSize returns. Other codes
    // give 0 and end the check.
    const LONG wanted = code == ITEM_CODE_USER         ? 1
                        : code == ITEM_CODE_USER_LONG  ? 2
                        : code == ITEM_CODE_USER_LARGE ? 3
                                                       : 0;
    if (!wanted) return FALSE;
    const LONG selected = out ? o->nOutPaperSize : o->nPaperSize;
    // Class 0 never equals a wanted class, so a standard paper, or a custom one whose record is
    // not found, does not match.
    LONG cls = 0;
    if (selected == 256) {
        cls = out ? ClassifyCustomPaperSize(model, o->sizOutUserDefPaperMM.cx, o->sizOutUserDefPaperMM.cy)
                  : ClassifyCustomPaperSize(model, o->sizInUserDefPaperMM.cx, o->sizInUserDefPaperMM.cy);
    } else if (IsCustomCode(selected)) {
        const ConstraintWorkArea* w = WorkAreaFields(workArea);
        LONG record[CUSTOM_PAPER_RECORD_WORDS];
        if (w && FindCustomPaperRecord(out ? w->OutCustom : w->InCustom, out ? w->nOutCustomCount : w->nInCustomCount,
                                       selected, record))
            cls = ClassifyCustomPaperSize(model, record[31], record[32]);
        // Set as soon as the selected code is a custom one, even when no record is found or the
        // class differs, and not set for code 256. It is never cleared here, so the caller must
        // initialise it.
        if (outCustom) *outCustom = 1;
    }
    return cls == wanted ? TRUE : FALSE;
}

// Both the input and the output dimensions are looked up in the PaperSize feature's list; only the
// selected code differs. Code 256 gives FALSE here because it is not one of the codes IsCustomCode
// accepts.
BOOL CompareCustomPaperDimension(const ConstraintFeature* table, LONG feature, LONG number, DWORD op) {
    if (!table || feature < 0 || feature >= ConstraintFeatureCount() || !g_pass.settings) return FALSE;
    const WCHAR* name = table[feature].szFeature;
    const bool width = WideIs(name, "UserPaper_Width") || WideIs(name, "OutUserPaper_Width");
    const bool out = WideIs(name, "OutUserPaper_Width") || WideIs(name, "OutUserPaper_Length");
    if (!width && !WideIs(name, "UserPaper_Length") && !WideIs(name, "OutUserPaper_Length")) return FALSE;
    const LONG code = out ? g_pass.settings->nOutPaperSize : g_pass.settings->nPaperSize;
    if (!IsCustomCode(code) || ConstraintIndices().PaperSize <= 0 || op < 1005 || op > 1014) return FALSE;
    // The custom paper's row of the paper list.
    for (const OptionItem* item = table[ConstraintIndices().PaperSize].pItems; item && item->szName[0];
         item = NextOptionItem(item)) {
        // Rows shorter than a PaperSizeRecord are skipped because width and length would lie
        // beyond their end.
        if (item->nValue != code || item->dwSize < sizeof(PaperSizeRecord)) continue;
        const auto* paper = reinterpret_cast<const PaperSizeRecord*>(item);
        const LONG dimension = width ? paper->nWidth : paper->nLength;
        // A dimension of 0 fails for every operator, even for one that would hold for 0, because
        // it means the row gives no size.
        return dimension != 0 && CompareByOperator(dimension, number, op) ? TRUE : FALSE;
    }
    return FALSE;
}

// Writes the flag value into the items of the class the code names, so 1 disables them and 0
// enables them. Standard papers and custom papers of another class keep their flag.
void MarkUserPaperItems(HWND, LONG feature, LONG code, LONG value) {
    if (!ConstraintFeatureTable() || feature < 0 || feature >= ConstraintFeatureCount()) return;
    const bool out = feature == ConstraintIndices().OutPaperSize;
    if (feature != ConstraintIndices().PaperSize && !out) return;
    const LONG wanted = code == ITEM_CODE_USER         ? 1
                        : code == ITEM_CODE_USER_LONG  ? 2
                        : code == ITEM_CODE_USER_LARGE ? 3
                                                       : 0;
    if (!wanted) return;
    const ModelData* m = ProcModel();
    const OEMDEV* o = g_pass.settings;
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    // Declared outside the loop because a custom paper without a record reuses the class found for
    // an earlier item. Moving it inside would change which items are marked.
    LONG cls = 0;
    for (OptionItem* item = ConstraintFeatureTable()[feature].pItems; item && item->szName[0];
         item = const_cast<OptionItem*>(NextOptionItem(item))) {
        const LONG c = item->nValue;
        if (c == 256 && o) {
            cls = out ? ClassifyCustomPaperSize(m, o->sizOutUserDefPaperMM.cx, o->sizOutUserDefPaperMM.cy)
                      : ClassifyCustomPaperSize(m, o->sizInUserDefPaperMM.cx, o->sizInUserDefPaperMM.cy);
        } else if ((c >= 512 && c <= 541) || (c & 0x1000)) {
            // A custom paper without an entry keeps the class of the item before it.
            LONG record[CUSTOM_PAPER_RECORD_WORDS];
            if (w && FindCustomPaperRecord(out ? w->OutCustom : w->InCustom,
                                           out ? w->nOutCustomCount : w->nInCustomCount, c, record))
                cls = ClassifyCustomPaperSize(m, record[31], record[32]);
        } else {
            continue;
        }
        if (cls == wanted) ItemDisabled(item) = value;
    }
}

BOOL RefreshNoRepaintControl(HWND page, LONG controlId) {
    HWND control = page ? GetDlgItem(page, controlId) : nullptr;
    if (!control) return FALSE;
    // The page's repaint skips the control's rectangle; the control repaints itself.
    RECT rc;
    if (GetWindowRect(control, &rc)) {
        // The rectangle is passed as two points, its corners, and goes from screen to page
        // coordinates, which ValidateRect needs.
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rc), 2);
        ValidateRect(page, &rc);
    }
    InvalidateRect(control, nullptr, FALSE);
    return TRUE;
}

// -1 is the mark for "nothing pending". When the user declines a change, this drops the computed
// values so that a later step cannot write them.
void ClearPendingValues() {
    for (LONG i = 0; ConstraintFeatureTable() && i < ConstraintFeatureCount(); ++i)
        ConstraintFeatureTable()[i].nPendingValue = -1;
}

namespace {

// The fixed pairs of the session, as UTF-16 names.
// The work area of a page (the pass's own when the page has no context).
BYTE* PageWorkArea(HWND page) {
    const LONG_PTR param = page ? GetWindowLongPtrW(page, DWLP_USER) : 0;
    return param ? GetSessionWorkArea(PageOf(param)) : g_pass.workArea;
}

template <typename F>
void ForEachFixedPair(HWND page, F&& f) {
    // Takes the work area from the page itself, so ApplyFixedSettings can be called with a page
    // other than the pass's own.
    const ConstraintWorkArea* w = WorkAreaFields(PageWorkArea(page));
    if (!w || !ConstraintFeatureTable()) return;
    // The stored count is cut to the array's size before it is used as an index.
    const DWORD count = w->Fixed.dwCount < FIX_SETTING_MAX ? w->Fixed.dwCount : FIX_SETTING_MAX;
    for (DWORD p = 0; p < count; ++p) {
        char feature[33] = {}, item[33] = {};
        // Each pair is 64 bytes, the feature name in the first 32 and the item name in the next
        // 32. The 33-byte buffers end names that fill their whole field.
        std::memcpy(feature, w->Fixed.szFeature[p], 32);
        std::memcpy(item, w->Fixed.szFeature[p] + 32, 32);
        WCHAR wf[32], wi[32];
        WidenName(wf, feature);
        WidenName(wi, item);
        // The search goes on after a hit because a feature name can have several rows, such as one
        // for each radio button, and all of them must get the setting.
        for (LONG i = 0; i < ConstraintFeatureCount(); ++i)
            if (SameName32NoCase(ConstraintFeatureTable()[i].szFeature, wf)) f(i, wi);
    }
}

}  // namespace

// Sets each fixed pair through the pending value, so ApplyPendingFeatureValue writes the field and
// updates the control together. Pairs with an unknown item, without a value or already in force
// are skipped, which avoids needless control updates.
void ApplyFixedSettings(HWND page) {
    ForEachFixedPair(page, [](LONG feature, const WCHAR* item) {
        const LONG code = item[0] ? ParseConstraintItemCode(item, feature) : ITEM_CODE_EMPTY;
        if (code == ITEM_CODE_NOT_FOUND) return;
        const LONG value = GetFeatureItemValue(feature, code);
        ConstraintFeature& f = ConstraintFeatureTable()[feature];
        if (value == ITEM_VALUE_NONE || value == ITEM_VALUE_NO_LIST || value == LoadFeatureValue(f.pValue, feature))
            return;
        f.nPendingValue = value;
        ApplyPendingFeatureValue(feature);
    });
}

namespace {

// Disables the controls of the fixed settings without touching their values. The pass calls it
// after the relation rows and the hand rules, so an enabling by one of those cannot leave a fixed
// control open to the user.
void LockFixedSettings() {
    ForEachFixedPair(g_pass.page, [](LONG feature, const WCHAR* item) {
        const LONG code = item[0] ? ParseConstraintItemCode(item, feature) : ITEM_CODE_EMPTY;
        if (code == ITEM_CODE_NOT_FOUND) return;
        ConstraintFeatureTable()[feature].bMarked = 1;
        SetFeatureControlEnable(g_pass.page, feature, code, false);
    });
}

// A relation row and its source row in the constraint data share one index, so the relation count
// bounds both.
const ConstraintDataEntry* DataRow(LONG row) {
    return ConstraintData.pRows && row >= 0 && row < ConstraintRelationCount() ? &ConstraintData.pRows[row] : nullptr;
}

// The row item code of a row for its target feature; an empty item counts as "no item".
LONG RowItemCode(LONG row, LONG target) {
    const ConstraintDataEntry* e = DataRow(row);
    if (!e) return ITEM_CODE_NOT_FOUND;
    if (!e->SecondText.szItem[0]) return ITEM_CODE_EMPTY;
    return ParseConstraintItemCode(e->SecondText.szItem, target);
}

// The range 0xFFEC to 0xFFEF also takes in the default-paper code. Callers leave such rows out
// because these codes are not positions in the item list.
bool IsUserPaperCode(LONG code) { return code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_DEFAULT_PAPER; }

bool FeatureOnPage(LONG feature) {
    return g_pass.page && feature >= 0 && GetDlgItem(g_pass.page, ConstraintFeatureTable()[feature].nControlId);
}

template <typename F>
void ForGroupRows(LONG group, F&& f) {
    // Groups 0 and 3 force values and control states, group 3 on document sheets only; group 1
    // refuses changes and disables items; group 2 supplies hint values. The second bound keeps a
    // group within the rows that exist. A callback's return ends just its own row.
    const ConstraintGroup& g = ConstraintGroups()[group];
    for (LONG r = g.nFirst; r < g.nFirst + g.nCount && r < ConstraintRelationCount(); ++r) f(r);
}

// Owns the memory that g_pass points into for one run of the rules. The destructor frees it and
// clears the pointers on each way out, including refusals, declined questions and a half-failed
// allocation.
struct PassBuffers {
    LONG* arrays = nullptr;
    WCHAR* texts = nullptr;
    bool Allocate(LONG rows) {
        // One zeroed block holds four arrays of one LONG per row. With 100 rows it has 404
        // numbers: forced from 0, markFeature from 100, markCode from 200 and markValue from 300.
        // The four extra keep the size above zero when there are no rows.
        arrays = static_cast<LONG*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(rows) * 4 + 4) * sizeof(LONG)));
        texts = static_cast<WCHAR*>(GlobalAlloc(GPTR, 2 * (CONSTRAINT_TEXT_CHARS_MAX + 1) * sizeof(WCHAR)));
        if (!arrays || !texts) return false;
        g_pass.forced = arrays;
        g_pass.markFeature = arrays + rows;
        g_pass.markCode = arrays + 2 * rows;
        g_pass.markValue = arrays + 3 * rows;
        // Feature 0 and item 0 are valid, so unused places need -1 instead of the zero the
        // allocation gives.
        for (LONG r = 0; r < rows; ++r) g_pass.markFeature[r] = g_pass.markCode[r] = -1;
        g_pass.warning = texts;
        g_pass.change = texts + CONSTRAINT_TEXT_CHARS_MAX + 1;
        return true;
    }
    ~PassBuffers() {
        if (arrays) GlobalFree(arrays);
        if (texts) GlobalFree(texts);
        g_pass.forced = g_pass.markFeature = g_pass.markCode = g_pass.markValue = nullptr;
        g_pass.warning = g_pass.change = nullptr;
    }
};

// The controls whose change the paper and finishing rules look at, besides the paper controls.
bool IsPaperFinishingControl(LONG id) {
    static constexpr LONG kControls[] = {IDC_BASICS_PAPER_SIZE_LIST,
                                         IDC_BASICS_IN_TRAY_LIST,
                                         IDC_BASICS_OUT_PAPER_SIZE_LIST,
                                         1060,
                                         1061,
                                         IDC_DEVICE_CONFIGURE_DEVICE_OPTION_LIST,
                                         IDC_DEVICE_CONFIGURE_OPTION_SETTING_LIST,
                                         IDC_LAYOUT_POPUPS3_MEDIA_WEIGHT_LIST,
                                         IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_LIST,
                                         IDC_MEDIA_TYPE_HOLE_LIST,
                                         IDC_BASICS_OUTPUT_METHOD_LIST,
                                         1149,
                                         IDC_COVER_PER_PAGE_SETTING,
                                         IDC_PAGE_VARIANTS_COPY_PROTECT,
                                         IDC_PAGE_VARIANTS_WATERMARK,
                                         IDC_COVER_PER_PAGE_SETTING_LIST,
                                         IDC_BASICS_ZOOM_AUTO,
                                         IDC_BASICS_ZOOM_MANUAL,
                                         IDC_LAYOUT_ADHESIVE_BIND,
                                         IDC_COVER_F_COVER_TRAY_LIST,
                                         IDC_COVER_B_COVER_TRAY_LIST,
                                         IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST,
                                         IDC_LAYOUT_NUP,
                                         IDC_PAGE_VARIANTS_SELECT_COLOR_LIST,
                                         IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC,
                                         IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG,
                                         IDC_DEVICE_SETTINGS_EMF_SPOOL,
                                         IDC_FINISH_PERFECT_BINDING,
                                         IDC_OLDER_PAGES_COVER_MODE_LIST,
                                         IDC_OLDER_PAGES_COVER_TRAY_LIST,
                                         IDC_BASICS_FULL_BLEED,
                                         IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT,
                                         IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG,
                                         IDC_OVERLAY_INFO_OVL_OTHER_PAGES,
                                         IDC_BASICS_PAPER_PROFILE_LIST,
                                         IDC_BASICS_FEED_DIRECTION_LIST};
    for (LONG c : kControls)
        if (c == id) return true;
    return false;
}

// The order of steps matters. Refusals come before forced values are computed or written, the
// user's answer comes before those values are applied, and states, marks and tips are computed
// last so that they describe the final settings. The result is CONSTRAINT_DONE unless a step
// refuses, is declined or confirms a per-page change.
LONG ApplyConstraintRules(HWND page, HWND, LONG controlId, BOOL deviceSheet, BOOL messages, BOOL changed) {
    g_pass.changed = changed;
    g_pass.messages = messages;
    ConstraintFeature* t = ConstraintFeatureTable();
    PassBuffers buffers;
    // Without the buffers no rule is evaluated and the change stands as the page made it.
    if (!buffers.Allocate(ConstraintRelationCount())) return CONSTRAINT_DONE;
    if (controlId != IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST &&
        controlId != IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_VIEW)
        g_pass.perPageAttribute = -2;
    const bool refresh = controlId == 0;
    // Only a refresh empties the list. After a single control's change the items marked by earlier
    // passes stay known, and the unlocking steps keep respecting them.
    if (refresh) ConstraintMarkedItems().Clear();
    const ModelData* m = ProcModel();
    // These items start enabled unless the relation rows hold their flag. After a refresh the list
    // is empty, so they are enabled here and wait for the later steps to lock them again.
    if (m && m->Overlay_DlgType == 2) {
        for (const char* name : {"Ovl_Host_Create", "Ovl_Host_Print"}) {
            WCHAR f[32], i[32];
            WidenName(f, "Overlay_Switch");
            WidenName(i, name);
            if (OptionItem* row = FindConstraintFeature(f, i))
                if (!ConstraintMarkedItems().Contains(row)) ItemDisabled(row) = 0;
        }
    }
    if (m && m->CopyProtect == 2) {
        WCHAR f[32], i[32];
        WidenName(f, "CopyProtect_op");
        WidenName(i, "CP_PasswordCopy");
        if (OptionItem* row = FindConstraintFeature(f, i))
            if (!ConstraintMarkedItems().Contains(row)) ItemDisabled(row) = 0;
    }
    LONG result = CONSTRAINT_DONE;
    if (changed) {
        const LONG warnings = BuildConstraintWarningText(g_pass.warning);
        // Called even when the relation rows already gave warnings, so that both kinds of message
        // collect in one text. The hand rules decide the outcome only if no relation row refuses.
        const LONG hand = CheckHandRules(g_pass.warning);
        if (warnings) {
            LONG refused = 0;
            ForGroupRows(1, [&](LONG r) {
                // The row walk cannot be broken off from inside the callback, so the rows after a
                // refusal are passed over here.
                if (refused) return;
                const LONG target = GetConstraintRelationFeature(t, deviceSheet, r);
                const ConstraintDataEntry* e = DataRow(r);
                if (target < 0 || !e || !e->SecondText.szItem[0]) return;
                const LONG code = ParseConstraintItemCode(e->SecondText.szItem, target);
                if (code == ITEM_CODE_DEFAULT_PAPER || code == ITEM_CODE_EMPTY || code == ITEM_CODE_NOT_FOUND) return;
                // A user-paper code names a size class, while ShowConstraintRefusal is given a
                // list position. The position of the selected paper is therefore searched by its
                // stored value; if paper 256 is the sixth row, 5 is passed on.
                if (code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_USER) {
                    if (target != ConstraintIndices().PaperSize && target != ConstraintIndices().OutPaperSize) return;
                    // The item of the list that holds the selected paper code.
                    const LONG selected = LoadFeatureValue(t[target].pValue, target);
                    LONG position = 0;
                    for (const OptionItem* item = t[target].pItems; item && item->szName[0];
                         item = NextOptionItem(item), ++position)
                        if (item->nValue == selected) {
                            if (ShowConstraintRefusal(r, position) == CONSTRAINT_REFUSED) refused = 1;
                            break;
                        }
                    return;
                }
                if (ShowConstraintRefusal(r, code) == CONSTRAINT_REFUSED) refused = 1;
            });
            if (refused) return CONSTRAINT_REFUSED;
        }
        if (hand) {
            // The escapes are expanded once, after all messages are in the text.
            ExpandNewlineEscapes(g_pass.warning);
            ConstraintMessageBox(GetActiveWindow(), g_pass.warning, PoolText(POOL_CST_MESSAGE, 0),
                                 MB_OK | MB_ICONWARNING);
            return CONSTRAINT_REFUSED;
        }
    }
    // The fixed settings go in before the forced values are computed, so the relation rows are
    // evaluated against them.
    if (refresh) {
        ApplyFixedSettings(page);
        ResetHandRuleLocks();
    }
    // A per-page change on the document sheet's per-page list waits for the user's answer.
    ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    if (g_pass.documentSheet && controlId == IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_VIEW &&
        GetDlgItem(page, IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_VIEW) && w && w->bPerPageEntries &&
        w->bPerPageEntryForced && w->bPerPageChangePending) {
        // Declining returns before the pending per-page values are written.
        if (!ConfirmPerPageChange()) return CONSTRAINT_PERPAGE_DECLINED;
        ForGroupRows(3, [&](LONG r) {
            const LONG target = GetConstraintRelationFeature(t, FALSE, r);
            // Column features are left out because their value belongs to a per-page entry, not to
            // a field of the settings.
            if (target < 0 || t[target].nKind == CONTROL_COLUMN || t[target].nPendingValue == -1) return;
            StoreFeatureValue(target, t[target].pValue, t[target].nPendingValue);
            t[target].nPendingValue = -1;
        });
        w->bPerPageChangePending = 0;
        // This code survives to the end of the pass unless the user declines the forced changes
        // asked about below.
        result = CONSTRAINT_PERPAGE_CONFIRMED;
    }
    // Forced values are computed in a refresh too, but there they are applied without a question,
    // because only a change leads to the confirmation.
    const LONG relationMessages = ComputeForcedRelationValues(g_pass.change);
    ForcedValueEntry* paperList = nullptr;
    BOOL paperApplied = FALSE;
    LONG paperMessages = 0;
    if (changed && (IsConstraintPaperControl(page, controlId) || IsPaperFinishingControl(controlId)))
        paperMessages = CheckPaperFinishingChanges(g_pass.change, &paperList, &paperApplied);
    // Holds a reference to the list pointer and frees the list on each later way out, the declined
    // return included.
    struct ListGuard {
        ForcedValueEntry*& list;
        ~ListGuard() { FreeConstraintForcedList(list); }
    } paperGuard{paperList};
    if (changed && (relationMessages || paperMessages)) {
        if (!ConfirmConstraintChange(g_pass.change)) {
            // The values already computed must go, or they would still be pending in the feature
            // table when the next pass starts.
            ClearPendingValues();
            return CONSTRAINT_DECLINED;
        }
    }
    for (LONG group : {0, 3}) {
        if (group == 3 && !g_pass.documentSheet) break;
        ForGroupRows(group, [&](LONG r) {
            const LONG target = GetConstraintRelationFeature(t, group == 0 ? deviceSheet : FALSE, r);
            if (target < 0) return;
            if (t[target].nKind == CONTROL_COLUMN) {
                // A forced per-page column goes into the entry being edited and back into its list.
                BYTE* edited = w ? w->PerPage.pEditedEntry : nullptr;
                if (g_pass.forced[r] && t[target].nPendingValue != -1 && edited &&
                    controlId == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST &&
                    GetDlgItem(page, IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_VIEW)) {
                    LONG kind = 0;
                    BOOL bound = FALSE;
                    // The test is on bound, not on the pointer: BindPerPageColumn reports through
                    // it whether the column has a field in this entry.
                    if (void* field = BindPerPageColumn(page, target, edited, &kind, &bound); bound) {
                        t[target].pValue = field;
                        StoreFeatureValue(target, field, t[target].nPendingValue);
                        PerPageList* list = w->PerPage.nCurrentList >= 0 && w->PerPage.nCurrentList < PER_PAGE_LISTS
                                                ? w->PerPage.pDialogLists[w->PerPage.nCurrentList]
                                                : nullptr;
                        // The edited index counts from 1: index 3 is entry 2 of the list. Index 0
                        // gives -1 and nothing is copied back.
                        const LONG index = w->PerPage.nEditedIndex - 1;
                        if (list && list->pEntries && index >= 0 && static_cast<DWORD>(index) < list->dwCount)
                            std::memcpy(list->pEntries + static_cast<size_t>(index) * PER_PAGE_ENTRY_SIZE, edited,
                                        PER_PAGE_ENTRY_SIZE);
                    }
                }
                // Cleared even when no entry took the value, so a column's forced value does not
                // carry over into a later step or pass.
                t[target].nPendingValue = -1;
                g_pass.forced[r] = 0;
                return;
            }
            const LONG code = RowItemCode(r, target);
            if (IsUserPaperCode(code) || code == ITEM_CODE_NOT_FOUND) return;
            // ApplyPendingFeatureValue also clears the row's forced flag through the pointer.
            if (g_pass.forced[r]) ApplyPendingFeatureValue(target, &g_pass.forced[r]);
        });
    }
    // Applied after the relation rows, so where both set the same field the paper and finishing
    // rules win.
    if (paperApplied) ApplyConstraintForcedList(page, controlId, paperList);
    ForcedValueEntry* programList = nullptr;
    BOOL programApplied = FALSE;
    // Built only after the two earlier sets of values are written, and applied last of the three,
    // so its value stands where they overlap.
    BuildConstraintForcedList(page, controlId, &programList, g_pass.change, CONSTRAINT_TEXT_CHARS_MAX, messages,
                              &programApplied);
    if (programApplied) ApplyConstraintForcedList(page, controlId, programList);
    FreeConstraintForcedList(programList);
    // In a refresh the per-page lists are checked only if the work area asks for it, and the
    // notice is shown only after a change by the user.
    if (g_pass.documentSheet && (changed || (w && w->bPerPageCheck)))
        if (CheckPerPageLists(page, controlId, changed) && changed) ShowPerPageChangedInfo();
    UpdateConstraintMarks();
    // The hint table is global and still holds the previous pass's values. Its extra last row has
    // dialog 0 and ends the walk.
    for (ConstraintHintRow* h = ConstraintHintTable; h->nDialogId; ++h) h->bInUse = 0, h->nCount = 0;
    for (LONG group : {0, 3}) {
        if (group == 3 && !g_pass.documentSheet) break;
        ForGroupRows(group, [&](LONG r) {
            const LONG target = GetConstraintRelationFeature(t, group == 0 ? deviceSheet : FALSE, r);
            // A row's action changes controls, so rows whose target has no control on this page
            // are left out.
            if (!FeatureOnPage(target)) return;
            const LONG code = RowItemCode(r, target);
            if (IsUserPaperCode(code) || code == ITEM_CODE_NOT_FOUND) return;
            BOOL evaluated = FALSE, holds = FALSE;
            RunRelationRowActions(r, target, code, &evaluated, &holds);
        });
    }
    if (m && m->SoftOverlay_DlgType == 2 && g_pass.settings) {
        // The four page choices are locked while bEnable2p is set and released otherwise, except
        // for items the relation rows have marked.
        const BOOL lock = g_pass.settings->bEnable2p != 0;
        WCHAR f[32];
        WidenName(f, "Ovl_Pages");
        for (const char* name : {"Ovl_FirstPage", "Ovl_EvenPage", "Ovl_OddPage", "Ovl_FirstPageOnly"}) {
            WCHAR i[32];
            WidenName(i, name);
            SetFeatureLockFlag(f, i, lock);
        }
    }
    ForGroupRows(1, [&](LONG r) {
        const LONG target = GetConstraintRelationFeature(t, deviceSheet, r);
        if (target < 0) return;
        const LONG code = RowItemCode(r, target);
        if (code == ITEM_CODE_NOT_FOUND) return;
        BOOL holds = FALSE;
        if (EvaluateRelationRow(r, FALSE, &holds) != ROW_EVALUATED) return;
        LONG slot = -1;
        // Rows with the same target and item share one place, so that one holding row is enough.
        // If two rows name item 3 and only the first holds, the mark stays 1 and the second cannot
        // enable the item again. Places fill from the front, so the first -1 ends the search.
        for (LONG s = 0; s < ConstraintRelationCount(); ++s) {
            if (g_pass.markFeature[s] == target && g_pass.markCode[s] == code) {
                slot = s;
                break;
            }
            if (g_pass.markFeature[s] == -1) {
                slot = s;
                g_pass.markFeature[s] = target;
                g_pass.markCode[s] = code;
                break;
            }
        }
        if (slot < 0) return;
        if (holds) g_pass.markValue[slot] = 1;
        if (code >= ITEM_CODE_USER_LARGE && code <= ITEM_CODE_USER) {
            MarkUserPaperItems(page, target, code, g_pass.markValue[slot]);
            return;
        }
        if (OptionItem* item = OptionItemAt(t[target].pItems, code)) {
            ItemDisabled(item) = g_pass.markValue[slot] ? 1 : 0;
            // The item is added whether the flag became 1 or 0: from here on the rows decide it,
            // and SetFeatureLockFlag will no longer clear it.
            ConstraintMarkedItems().Add(item);
        }
    });
    // These rows have no target feature. A row that holds gives its values to the dialogs that
    // contain the feature of its first column.
    ForGroupRows(2, [&](LONG r) {
        BOOL evaluated = FALSE, holds = FALSE;
        RunRelationRowActions(r, -1, ITEM_CODE_EMPTY, &evaluated, &holds);
        const ConstraintDataEntry* e = DataRow(r);
        const LONG first = GetConstraintRelationCell(r, 0);
        if (!evaluated || !holds || !e || first < 0) return;
        for (LONG id : t[first].DialogIds) {
            if (!id) break;
            for (ConstraintHintRow* h = ConstraintHintTable; h->nDialogId; ++h) {
                if (h->nDialogId != id) continue;
                h->bInUse = 1;
                for (LONG a = 0; a < e->byPairCount && e->pPairs; ++a) {
                    const LONG value = e->pPairs[a].nSecond;
                    bool listed = false;
                    for (LONG v = 0; v < h->nCount; ++v) listed = listed || h->Values[v] == value;
                    // A value is listed once per dialog, and values past the 100th are dropped.
                    if (!listed && h->nCount < CONSTRAINT_HINT_VALUES) h->Values[h->nCount++] = value;
                }
            }
        }
    });
    // The hint rows the dialogs show.
    ConstraintUi().ClearHintRows();
    for (const ConstraintHintRow* h = ConstraintHintTable; h->nDialogId; ++h)
        if (h->bInUse) ConstraintUi().SetHintRow(h->nDialogId, h->Values, h->nCount);
    // Called without a text to set the locks only. It follows the relation rows because those
    // write the disabled flags outright and would overwrite locks set earlier.
    CheckHandRules(nullptr);
    LockFixedSettings();
    // The tips come after all locks, so they explain the state the page now shows.
    BuildStopIconTips();
    ConstraintUi().RefreshStopIcons(page);
    InvalidateRect(page, nullptr, FALSE);
    return result;
}

LONG RunConstraintRules(HWND page, HWND toolTip, LONG controlId, BOOL deviceSheet, BOOL messages, LONG noRepaint) {
    const BOOL changed = controlId != 0;
    if (changed) InvalidateRect(page, nullptr, FALSE);
    // Done before and after the rules, because both this function and the rules invalidate the
    // whole page, which would otherwise repaint the control along with it.
    if (noRepaint) RefreshNoRepaintControl(page, noRepaint);
    const LONG result = ApplyConstraintRules(page, toolTip, controlId, deviceSheet, messages, changed);
    if (noRepaint) RefreshNoRepaintControl(page, noRepaint);
    // A host that built the sheet's context hears the settings the pass leaves.
    if (!deviceSheet) ApplyEasySetPaper(page, PageOf(page));
    return result;
}

}  // namespace

namespace {

// While this is set, TakePassFacts returns the fixed facts and asks neither the printer nor the
// system.
bool g_factsFixed = false;
ConstraintPassFacts g_fixedFacts;

// A fact that cannot be found out stays FALSE. Without a session there is no printer handle, so
// only the system facts are filled; without a printer name, admin and mono stay FALSE.
ConstraintPassFacts TakePassFacts(SheetPage* context) {
    if (g_factsFixed) return g_fixedFacts;
    ConstraintPassFacts f;
    const SheetSession* session = SessionOf(context);
    f.coreSheet = session != nullptr;
    HANDLE printer = session ? session->hPrinter : nullptr;
    OSVERSIONINFOEXW v = {};
    v.dwOSVersionInfoSize = sizeof v;
    const bool nt = GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v)) && v.dwPlatformId == VER_PLATFORM_WIN32_NT;
    // For a process without a matching manifest GetVersionExW reports newer systems as 6.2, which
    // is still above 5, so the test holds there too.
    f.newOS = nt && v.dwMajorVersion > 5;
    f.nt52sp2 =
        nt && v.dwMajorVersion == 5 && v.dwMinorVersion == 2 && v.wServicePackMajor == 2 && v.wServicePackMinor == 0;
    if (printer && printer != INVALID_HANDLE_VALUE) {
        f.connection = IsPrinterConnection(printer);
        f.rawOnly = IsRawOnlyPrinter(printer);
        WCHAR name[MAX_PATH] = {};
        if (GetPrinterName(printer, name, MAX_PATH)) {
            f.admin = IsPrinterAdmin(name);
            f.mono = IsMonoDriver(printer, name);
        }
    }
    return f;
}

}  // namespace

void OverrideConstraintPassFacts(const ConstraintPassFacts* facts) {
    g_factsFixed = facts != nullptr;
    if (facts) g_fixedFacts = *facts;
}

LONG DoConstraintsCore(BOOL bindOnly, HWND page, HWND toolTip, WORD controlId, LONG item, void*, LONG noRepaint) {
    // Cleared before the first return, so a page without a context cannot leave the name cache or
    // item of an earlier call in force.
    g_pass.scratch = nullptr;
    g_pass.item = -1;  // the item argument holds only while the pass runs
    const LONG_PTR param = page ? GetWindowLongPtrW(page, DWLP_USER) : 0;
    if (!param) return CONSTRAINT_NOTHING;
    SheetPage* context = PageOf(param);
    g_pass.page = page;
    g_pass.toolTip = toolTip;
    g_pass.controlId = controlId;
    g_pass.settings = GetDocSettings(context);
    g_pass.devOption = GetDevOption(context);
    g_pass.workArea = GetSessionWorkArea(context);
    const SheetSession* session = SessionOf(context);
    g_pass.facts = TakePassFacts(context);
    g_pass.deviceSheet = session && session->nSheetMode == SHEET_MODE_DEVICE;
    // A page without a session counts as a document sheet.
    g_pass.documentSheet = !g_pass.deviceSheet;
    // Without the tables (attach failed) nothing is bound and no row is evaluated.
    if (!ConstraintFeatureTable() || !ConstraintRelationTable()) return bindOnly ? CONSTRAINT_NOTHING : CONSTRAINT_DONE;
    g_pass.item = item < 0 ? -1 : item;
    // Zeroed memory makes all slots free. If the allocation fails the pass still runs, only with a
    // list search for each name.
    g_pass.scratch = static_cast<ScratchSlot*>(GlobalAlloc(GPTR, kScratchSlots * sizeof(ScratchSlot)));
    // Must come before the rules: they read and write the settings through the pointers bound
    // here. With bindOnly set the work ends after this step, and the caller gets
    // CONSTRAINT_NOTHING.
    BindFeatureValues(page, controlId, ConstraintFeatureTable(), g_pass.settings, g_pass.devOption, g_pass.workArea,
                      ProcDeviceOptionTable());
    LONG result = CONSTRAINT_NOTHING;
    if (!bindOnly) {
        // Messages are on when the sheet has no device options to say otherwise.
        const BOOL messages = g_pass.devOption ? g_pass.devOption->nDisplayConstMsg != 0 : TRUE;
        result = RunConstraintRules(page, toolTip, controlId, g_pass.deviceSheet, messages, noRepaint);
    }
    if (g_pass.scratch) GlobalFree(g_pass.scratch);
    // ParseConstraintItemCode takes a non-null pointer as a usable cache, even between passes, so
    // it must not keep the freed address.
    g_pass.scratch = nullptr;
    g_pass.item = -1;
    return result;
}

// Runs the pass with no control exempted from the repaint. The reserved argument is handed on but
// not used by the core.
DRVEXPORT LONG WINAPI DoConstraints(BOOL bindOnly, HWND page, HWND toolTip, WORD controlId, LONG item, void* reserved) {
    return DoConstraintsCore(bindOnly, page, toolTip, controlId, item, reserved, 0);
}
