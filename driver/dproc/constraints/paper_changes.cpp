// The paper and finishing changes that follow a control change: staple and punch modes the new
// binding cannot take, entry papers a tray or output method cannot use, the perfect-binding cover
// tray, poster and N-up, full bleed, large custom papers, tab-paper trays. The message half writes
// one ChgMessageStr line per change into the pass's change text and counts the changes; the list
// half turns the counted changes into forced values the pass applies after the user agreed.
#include "per_page_records.h"
#include <cstring>
#include <initializer_list>

#include "constraint_internal.h"
#include "device_options.h"
#include "devoption.h"
#include "base/device_option_values.h"
#include "base/settings_normalizers.h"
#include "base/sheet_layout_rules.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "win/memory.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/device_settings_ids.h"
#include "ids/finish_ids.h"
#include "ids/layout_ids.h"
#include "ids/media_type_ids.h"
#include "ids/older_pages_ids.h"
#include "ids/overlay_info_ids.h"
#include "ids/page_edit_popups_ids.h"
#include "ids/page_variants_ids.h"
#include "ids/per_page_compact_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/perfect_binding_ids.h"
#include "constraints/constraint_work_area.h"

namespace {

// The three Chk and Check types are entry points that DDProcEntryPoint returns by index and this
// code casts unchecked. A signature here must therefore match the library's export exactly,
// calling convention included, because nothing at compile time or run time compares the two.
typedef LONG(WINAPI* PFN_ChangeMessageStaple)(const void* sheet, LONG controlId, LONG first, LONG second, LONG row);
typedef LONG(WINAPI* PFN_ChangeMessagePunch)(const void* sheet, LONG controlId, LONG first, LONG second);
typedef LONG(WINAPI* PFN_CheckStopPBCoverTray)(const void* sheet, const void* perPageList, LONG coverTray, LONG mode,
                                               LONG controlId, LONG* m1, LONG* m2, LONG* m3, LONG* m4, LONG* m5,
                                               LONG* m6, LONG* m7, LONG* m8, LONG maximum, LONG* value);
typedef LONG(WINAPI* PFN_GetMaxCheckValue)(const DeviceOptionRow* table, const DEVOPTION* values);

bool IsOneOf(LONG id, std::initializer_list<LONG> ids) {
    for (LONG i : ids)
        if (i == id) return true;
    return false;
}

// The lookup on the current page goes first, and 0xFFFF counts as not found there. The fallback
// result is returned unchecked, so callers test the range themselves, as PendingOf does.
LONG FeatureOfControl(LONG controlId) {
    const LONG f = FindControlFeature(g_pass.page, controlId);
    if (f != 0xFFFF && f >= 0 && f < ConstraintFeatureCount()) return f;
    // Controls of other pages: the first item of the control.
    return FindConstraintFeatureByControl(controlId);
}

// -1 has two sources: the control has no feature, or its table row holds -1 itself. MessageHalf
// treats both alike, as no value waiting for that control.
LONG PendingOf(LONG controlId) {
    const LONG f = FeatureOfControl(controlId);
    return f >= 0 && f < ConstraintFeatureCount() ? ConstraintFeatureTable()[f].nPendingValue : -1;
}

OemTrayEntryName TrayRecord(const OemTrayEntryName* at) {
    OemTrayEntryName t;
    // Copying the bytes gives the caller a snapshot to read without depending on how the record is
    // aligned in the settings.
    std::memcpy(&t, at, sizeof t);
    return t;
}

// The edited per-page entry uses tab paper.
bool EditedUsesTabPaper() {
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    if (!w || !w->PerPage.pEditedEntry) return false;
    LONG set;
    // The entry is a raw byte record with fields at PP_ offsets, so memcpy reads the four bytes
    // without assuming alignment. Any nonzero value counts as tab paper.
    std::memcpy(&set, w->PerPage.pEditedEntry + PP_TAB_PAPER, 4);
    return set != 0;
}

// The dialog's own list wins over the stored one, so the checks see edits still open in the
// dialog. The count is cleared first, which leaves 0 on each null return, and a list without an
// entry array also reports 0 whatever its dwCount says.
PerPageList* CurrentDialogList(LONG* entryCount) {
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    if (entryCount) *entryCount = 0;
    if (!w || w->PerPage.nCurrentList < 0 || w->PerPage.nCurrentList >= PER_PAGE_LISTS) return nullptr;
    PerPageList* l = w->PerPage.pDialogLists[w->PerPage.nCurrentList];
    if (!l) l = w->PerPage.pLists[w->PerPage.nCurrentList];
    if (l && entryCount) *entryCount = l->pEntries ? static_cast<LONG>(l->dwCount) : 0;
    return l;
}

}  // namespace

// Fills a format of the model data with one text: only its first "%s" takes the text and "%%"
// stands for "%"; any other conversion is copied as it stands.
void FormatTexts(const WCHAR* format, const WCHAR* const* texts, size_t count, WCHAR* out, size_t size) {
    // The bound n + 1 < size keeps one place for the terminator, so long text is cut rather than
    // overrun. size must be at least 1, since the terminator is written even for a null format.
    // With the text "Tab", "Use %s at 100%%" becomes "Use Tab at 100%".
    size_t n = 0, used = 0;
    for (size_t i = 0; format && format[i] && n + 1 < size; ++i) {
        if (format[i] == u'%' && format[i + 1] == u'%') {
            out[n++] = u'%';
            ++i;
        } else if (format[i] == u'%' && format[i + 1] == u's' && used < count) {
            // The inserted text is not scanned again, so a percent sign inside it stays as it is.
            // A null text inserts nothing but still uses up its place, and once the texts run out
            // a further "%s" is copied literally.
            const WCHAR* text = texts[used++];
            for (size_t j = 0; text && text[j] && n + 1 < size; ++j) out[n++] = text[j];
            ++i;
        } else {
            out[n++] = format[i];
        }
    }
    out[n] = 0;
}

void FormatOneText(const WCHAR* format, const WCHAR* text, WCHAR* out, size_t size) {
    const WCHAR* texts[] = {text};
    FormatTexts(format, texts, 1, out, size);
}

namespace {

// Both halves work from this row: it names the control a forced value is reported under, the tray
// record to test and clear, and which media rules apply on top of the library's check.
struct EntryPaperRow {
    LONG trayControl;        // 3014, 3017, 3020, 3023 or 1610
    OemTrayEntryName* tray;  // null for the per-page entry
    LONG source;
    LONG perfectBinding;
    bool mediaRule;     // media type 270 holds by itself
    bool envelopeRule;  // ... or the envelope rule of the output method
    bool tray4Rule;     // ... or 270 away from the fourth tray
};

// The entry-paper test of a control; false when the control has none.
bool EntryPaperRowOf(LONG controlId, EntryPaperRow* row) {
    // Fills *row only when it returns true, so callers must not read the row after false. The
    // changed control and the control in the row can differ: changing the output method, for
    // example, tests the entry paper of the input tray.
    OEMDEV* o = g_pass.settings;
    OemTrayEntryNameSet& s = o->TrayEntryNameSetInfo;
    const LONG attribute = g_pass.perPageAttribute;
    switch (controlId) {
        case IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST:
            // The per-page list has a test for two attributes only. Attribute 2 carries the
            // current binding state along, while attribute 10 counts only with perfect binding set
            // to 1. The null tray tells EntryPaperConflict to read the edited entry instead.
            if (attribute == 2)
                *row = {IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST,
                        nullptr,
                        0,
                        o->bPerfectBinding,
                        true,
                        false,
                        false};
            else if (attribute == 10 && o->bPerfectBinding == 1)
                *row = {IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST, nullptr, 0, 1, true, false, false};
            else
                return false;
            return true;
        // The output method is the one control with the envelope rule, because that rule depends
        // on nOutputMethod. It shares the fourth-tray rule with the input tray list.
        case IDC_BASICS_OUTPUT_METHOD_LIST:
            *row = {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST,
                    s.InTaryEntryName,
                    o->nDefaultSource,
                    o->bPerfectBinding,
                    false,
                    true,
                    true};
            return true;
        case IDC_BASICS_IN_TRAY_LIST:
            *row = {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST,
                    s.InTaryEntryName,
                    o->nDefaultSource,
                    o->bPerfectBinding,
                    false,
                    false,
                    true};
            return true;
        case IDC_COVER_F_COVER_TRAY_LIST:
            *row = {IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST,
                    s.FCTaryEntryName,
                    o->nFrontCoverTray,
                    o->bPerfectBinding,
                    true,
                    false,
                    false};
            return true;
        case IDC_COVER_B_COVER_TRAY_LIST:
            *row = {IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST,
                    s.BCTaryEntryName,
                    o->nBackCoverTray,
                    o->bPerfectBinding,
                    true,
                    false,
                    false};
            return true;
        // With all three media flags off, AskCheckStopEntryPaper alone decides here, even for
        // media type 270. The same holds for the perfect-binding control below.
        case IDC_OLDER_PAGES_COVER_TRAY_LIST:
            *row = {IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST,
                    s.PBTaryEntryName,
                    o->nCoverTray,
                    o->bPerfectBinding,
                    false,
                    false,
                    false};
            return true;
        case IDC_FINISH_PERFECT_BINDING:
            // Only switching perfect binding on can upset the entry paper of the input tray, so
            // any other value ends without a test.
            if (o->bPerfectBinding != 1) return false;
            *row = {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST,
                    s.InTaryEntryName,
                    o->nDefaultSource,
                    1,
                    false,
                    false,
                    false};
            return true;
        default: return false;
    }
}

// Whether the entry paper of the row must change; *message gets the check's message (640 for none).
bool EntryPaperConflict(const EntryPaperRow& row, LONG mode, LONG* message) {
    // The library check runs first and the flags of the row are tried afterwards, so a flag can
    // add a conflict but not lift one. The early returns for a missing entry paper leave *message
    // untouched, which is why callers start it at 0.
    const OEMDEV* o = g_pass.settings;
    const ModelData* m = ProcModel();
    LONG weight = 0, media = 0, source = row.source;
    if (row.tray) {
        const OemTrayEntryName t = TrayRecord(row.tray);
        // Index 0 means the tray has no entry paper chosen, so there is nothing to replace. This
        // also stops the change from being raised again after the record was cleared.
        if (t.nEntryNameIndex == 0) return false;
        weight = t.nValueMediaWeight;
        media = t.nValueMediaType;
    } else {
        const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
        const BYTE* entry = w ? w->PerPage.pEditedEntry : nullptr;
        // A per-page entry stores only the id of its paper. Weight and media type come from the
        // record that FindEntryPaperById returns, as 16-bit values widened to LONG, and an unknown
        // id ends without a conflict.
        SHORT id = 0;
        if (entry) std::memcpy(&id, entry + PP_ENTRY_PAPER_ID, 2);
        const BYTE* paper = entry ? FindEntryPaperById(w, id) : nullptr;
        if (!paper) return false;
        SHORT v;
        std::memcpy(&v, paper + ENTRY_PAPER_WEIGHT, 2);
        weight = v;
        std::memcpy(&v, paper + ENTRY_PAPER_MEDIA_TYPE, 2);
        media = v;
        std::memcpy(&source, entry + PP_PAPER_SOURCE, 4);
        // 0x7FFF in the entry stands for the sheet's own source, so the check gets nDefaultSource
        // and can judge an actual tray.
        if (source == 0x7FFF) source = o->nDefaultSource;
    }
    LONG said = 0;
    const bool stops =
        AskCheckStopEntryPaper(weight, source, row.trayControl, mode, row.perfectBinding, &said) != FALSE;
    // Set before the result is known, so a conflict found by the media rules below also has a
    // message. A check that returns 0 gives 640.
    if (message) *message = said ? said : 640;
    if (stops) return true;
    if (row.mediaRule && media == 270) return true;
    if (row.tray4Rule && o->nDefaultSource != PaperSourceCode("InTray4", 260) && media == 270) return true;
    // Media type 270 passes this rule if the envelope fusing unit option is enabled, or if the
    // output method is 7 or 3. With the option off and output method 1, for example, it is a
    // conflict.
    if (row.envelopeRule && media == 270 &&
        !IsDevOptionValue(g_pass.devOption, ProcDeviceOptionTable(), "OpEnvelopeFusingUnit",
                          "EnaOpEnvelopeFusingUnit") &&
        o->nOutputMethod != 7 && o->nOutputMethod != 3)
        return true;
    (void)m;
    return false;
}

// The device-dependent library's perfect-binding cover-tray check; false while it is not bound.
bool CoverTrayCheck(LONG mode, LONG controlId, LONG (&messages)[8], LONG* value) {
    // Everything is cleared before the library is looked up, so callers can read the messages and
    // the value as 0 even when the check is not bound.
    for (LONG& v : messages) v = 0;
    if (value) *value = 0;
    auto check = reinterpret_cast<PFN_CheckStopPBCoverTray>(DDProcEntryPoint(DD_CheckStopPBCoverTray));
    auto maximum = reinterpret_cast<PFN_GetMaxCheckValue>(DDProcEntryPoint(DD_lGetMaxCheckValue));
    if (!check) return false;
    // The maximum comes from a second, optional entry point. Without it the check still runs, with
    // 0 as its maximum.
    const LONG max = maximum ? maximum(ProcDeviceOptionTable(), g_pass.devOption) : 0;
    LONG count = 0;
    const PerPageList* list = CurrentDialogList(&count);
    LONG* m = messages;
    return check(g_pass.settings, list, g_pass.settings->nCoverTray, mode, controlId, &m[0], &m[1], &m[2], &m[3], &m[4],
                 &m[5], &m[6], &m[7], max, value) != 0;
}

// What the message half found, for the list half.
struct Findings {
    // A mode of 0 means there is nothing to force. The messages are kept apart from the modes
    // because ListHalf compares them with 410 and 411 to switch stapling or punching off
    // altogether.
    LONG stapleMode = 0, punchMode = 0;
    LONG stapleMessage = 0, punchMessage = 0;
    bool punchRan = false;
};

// Wraps the pass's text buffer without owning it. The buffer itself is the only state, so Empty
// also sees lines that were there before this object was made, and a null buffer turns each write
// into a no-op while the counting in MessageHalf goes on.
class ChangeText {
public:
    explicit ChangeText(WCHAR* text) : text_(text) {}
    bool Empty() const { return !text_ || !text_[0]; }
    void Add(LONG n) {
        if (text_) AppendConstraintLine(text_, Entry(n));
    }
    // True means the pool has the message, not that it was written: with a null buffer it still
    // returns true. Callers count the change whatever the result is.
    bool AddIfPresent(LONG n) {
        if (!Entry(n)) return false;
        Add(n);
        return true;
    }
    void AddLine(const WCHAR* line) {
        if (text_) AppendConstraintLine(text_, line);
    }
    // The lead line before the first line of the text (the next line starts on a line of its own).
    bool Lead() {
        // Returns true only when this call wrote the lead line, so it is false both for text
        // already begun and for a null buffer.
        if (!Empty() || !text_) return false;
        Add(1);
        return true;
    }
    void PlainLead() {
        if (Empty()) Add(1);
    }
    // Unlike Lead and PlainLead, this writes the lead line even when the text already has lines.
    void FixedLead() { Add(1); }

private:
    static const WCHAR* Entry(LONG n) { return PoolText(POOL_CHG_MESSAGE, n); }
    WCHAR* text_;
};

// Needs all of it at once: N-up on with layout 7, 8 or 9, a model with posters, and automatic zoom
// off. Layout 4, for example, does not count. Both halves call it, so message and forced value
// follow the same test.
bool PosterCondition(const OEMDEV* o, const ModelData* m) {
    return o->bNup && (o->nNup == 7 || o->nNup == 8 || o->nNup == 9) && m->Poster && !o->bScaleAuto;
}

bool BlankRatioCondition(LONG id, const OEMDEV* o, const ModelData* m) {
    if (!IsOneOf(id, {IDC_PAGE_VARIANTS_WATERMARK, IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST,
                      IDC_COVER_PER_PAGE_SETTING, IDC_COVER_PER_PAGE_SETTING_LIST,
                      IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_LIST}) ||
        !g_pass.facts.newOS || !m->ChkBlankRatio || !o->bChkBlankRatio)
        return false;
    // What counts against the blank-page check depends on the control. The watermark control looks
    // at the watermark alone, the per-page change list adds tab paper of the edited entry, and the
    // other three controls add any entries in the chosen per-page list.
    bool b = o->bWmk != 0;
    if (id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST)
        b = b || (o->CoverMFP.bUsePerPageSet && EditedUsesTabPaper());
    if (id != IDC_PAGE_VARIANTS_WATERMARK && id != IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST)
        b = b || ChosenPerPageListHasEntries(o, WorkAreaFields(g_pass.workArea));
    return b;
}

// Holds only until nCPE_CP_Color is 1, which is the value ListHalf forces, so applying the change
// settles the condition.
bool CopyProtectColourCondition(LONG id, const OEMDEV* o, const ModelData* m) {
    return IsOneOf(id, {IDC_PAGE_VARIANTS_SELECT_COLOR_LIST, 1060, 1061}) && m->CopyProtect == 0x100 &&
           o->nColorMode == 1 && o->nCPE_CP_Color != 1;
}

// The overlay must be on, and one of three things must stand against it: a watermark, tab paper in
// the edited entry while per-page settings are used, or copy protect on a model whose CopyProtect
// is 0x100.
bool OverlayOffCondition(const OEMDEV* o, const ModelData* m) {
    return o->bOverlay && (o->bWmk || (o->CoverMFP.bUsePerPageSet && EditedUsesTabPaper()) ||
                           (o->bCopyProtect && m->CopyProtect == 0x100));
}

// With full bleed on, only automatic zoom together with a scale of 100 passes. Automatic zoom at
// 90 and manual zoom at 100 both count as a conflict.
bool FullBleedZoomCondition(LONG id, const OEMDEV* o, const ModelData* m) {
    return id == IDC_BASICS_FULL_BLEED && m->FullBleedDepend && o->nFullBleed != 0 &&
           (!o->bScaleAuto || o->nScale != 100);
}

// Bundles the settings with the custom paper tables for IsFullBleedConflict. Without a work area
// the tables are null with counts of 0. The sheet only borrows its pointers, so it must not
// outlive the pass.
ConstraintSheet SheetOf() {
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    ConstraintSheet s{g_pass.settings, nullptr, 0, nullptr, 0};
    if (w) s = {g_pass.settings, w->InCustom, w->nInCustomCount, w->OutCustom, w->nOutCustomCount};
    return s;
}

// The First fields and the two Message fields are message numbers, while stapleThird, punchThird
// and foldingMode are values to force. ListHalf also uses foldingMessage, centerMessage and second
// as flags: a nonzero one switches folding off, centre staple off, or sets the binding edge to 14.
struct FoldCenter {
    LONG stapleFirst = 0, punchFirst = 0, foldingMessage = 0, centerMessage = 0, second = 0, stapleThird = 0,
         punchThird = 0, foldingMode = 0;
    bool applies = false;
};

// What the page context kept for the device-dependent library's staple and punch announcements.
struct KeptPaper {
    LONG paper = 0, outPaper = 0, mediaRow = 0;
};
KeptPaper KeptPaperOf() {
    KeptPaper k;
    if (const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea))
        k = {w->nPreviousPaperSize, w->nPreviousOutPaperSize, w->nMediaListRow};
    return k;
}

// For other controls, or a model without FeedDirection, all fields stay 0 and applies is false.
// Both halves call this separately, so the settings must not change between them.
FoldCenter FoldCenterOf(LONG id, const OEMDEV* o, const ModelData* m) {
    FoldCenter f;
    if (IsOneOf(id, {IDC_BASICS_PAPER_PROFILE_LIST, IDC_BASICS_PORTRAIT, IDC_BASICS_LANDSCAPE}) && m->FeedDirection)
        f.applies = CheckFoldCenterStapleRule(o, &f.stapleFirst, &f.punchFirst, &f.foldingMessage, &f.centerMessage,
                                              &f.second, &f.stapleThird, &f.punchThird, &f.foldingMode) != FALSE;
    return f;
}

// The message half; the change count and what the list half needs.
LONG MessageHalf(LONG id, ChangeText& t, Findings& found, LONG* count) {
    OEMDEV* o = g_pass.settings;
    const DEVOPTION* d = g_pass.devOption;
    const ModelData* m = ProcModel();
    const ConstraintPassFacts& facts = g_pass.facts;
    const bool deviceEmf = d && d->nEMFSpool;
    LONG written = 0;
    // 1. Staple and punch modes against the binding edge.
    if (id == IDC_LAYOUT_BINDING_EDGE_LIST || o->nBinding == 14) {
        const KeptPaper kept = KeptPaperOf();
        const LONG fd = GetFeedDirection(m, o->nOrientation, o);
        const LONG staple = FindConstraintFeatureByControl(IDC_FINISH_STAPLE_LIST);
        // A value already pending for the staple mode means an earlier rule has decided it, so
        // this check stays out. Feature 0 is treated like a missing one by the test for greater
        // than 0.
        if (staple > 0 && ConstraintFeatureTable()[staple].nPendingValue == -1) {
            LONG r = 0;
            const LONG sm = CheckStapleModeRule(m, o->nStapleMode, fd, &r, o, id);
            found.stapleMessage = sm;
            // The change is counted before anyone decides whether to announce it. ListHalf
            // therefore still runs for a silent change, and a message of 410 can switch stapling
            // off without a line in the text.
            if (sm) {
                *count = 1;
                bool announce = o->bStaple != 0;
                // Where the paper size may be handled twice, with layout, adhesive binding or
                // duplex 4 in play, the library decides from the kept paper sizes whether to
                // announce. If its entry point is not bound, nothing is announced.
                if (announce && ConstraintIndices().bPaperSizeTwice &&
                    (IsOneOf(id, {IDC_LAYOUT_COMBINATION, IDC_LAYOUT_ADHESIVE_BIND, IDC_LAYOUT_DOUBLE_SIDES_LIST}) ||
                     o->bLayout || o->bMusenToji || o->nDuplex == 4)) {
                    auto f = reinterpret_cast<PFN_ChangeMessageStaple>(DDProcEntryPoint(DD_Chk_ChangeMessage_Staple));
                    announce = f && f(o, id, kept.paper, kept.outPaper, kept.mediaRow) != 0;
                }
                if (announce) {
                    // The pending value of the staple switch picks the path. With -1 the current
                    // settings are tested on a copy, a low byte of 1 means stapling is about to be
                    // on and the line is written directly, and any other value writes nothing.
                    const LONG pending = PendingOf(IDC_FINISH_STAPLE);
                    if (pending == -1) {
                        // NormalizeStaplePosition takes a writable record, so it gets a copy and
                        // the live settings stay as the user left them. A pending output paper
                        // size goes into the copy first, so the position is judged against the
                        // paper that is about to apply.
                        OEMDEV copy;
                        std::memcpy(&copy, o, sizeof copy);
                        const LONG out = PendingOf(IDC_BASICS_OUT_PAPER_SIZE_LIST);
                        if (out != -1) copy.nOutPaperSize = static_cast<SHORT>(out);
                        if (NormalizeStaplePosition(m, &copy)) {
                            t.PlainLead();
                            t.Add(sm);
                            written = 1;
                            found.stapleMode = r;
                        }
                    } else if ((pending & 0xFF) == 1) {
                        t.PlainLead();
                        t.Add(sm);
                        written = 1;
                    }
                }
            }
        }
        // Starts from the staple result, which then stands if the punch check below does not run
        // because the feature is missing or already has a pending value.
        found.punchMessage = found.stapleMessage;
        const LONG punch = FindConstraintFeatureByControl(IDC_FINISH_HOLE_PUNCH_LIST);
        if (punch > 0 && ConstraintFeatureTable()[punch].nPendingValue == -1) {
            LONG r2 = 0;
            const LONG pm = CheckPunchModeRule(m, o->nPunchNum, fd, &r2, o, id);
            found.punchRan = true;
            found.punchMessage = pm;
            if (pm) {
                // Only the announcement depends on punching being effective. The count and the
                // replacement mode are set further down in either case.
                if (IsHolePunchEffective(nullptr)) {
                    auto f = reinterpret_cast<PFN_ChangeMessagePunch>(DDProcEntryPoint(DD_Chk_ChangeMessage_Punch));
                    bool announce = true;
                    if (ConstraintIndices().bPaperSizeTwice &&
                        (IsOneOf(id,
                                 {IDC_LAYOUT_COMBINATION, IDC_LAYOUT_ADHESIVE_BIND, IDC_LAYOUT_DOUBLE_SIDES_LIST}) ||
                         o->bLayout || o->bMusenToji || o->nDuplex == 4))
                        announce = f && f(o, id, kept.paper, kept.outPaper) != 0;
                    const LONG pending = PendingOf(IDC_FINISH_HOLE_PUNCH);
                    if (announce && pending == -1) {
                        // As with stapling, the position is normalized on a copy that carries the
                        // pending output paper size, which keeps the live settings unchanged.
                        OEMDEV copy;
                        std::memcpy(&copy, o, sizeof copy);
                        const LONG out = PendingOf(IDC_BASICS_OUT_PAPER_SIZE_LIST);
                        if (out != -1) copy.nOutPaperSize = static_cast<SHORT>(out);
                        if (NormalizePunchPosition(m, &copy)) t.PlainLead(), t.Add(pm), written = 1;
                    } else if (announce && (pending & 0xFF) == 1) {
                        t.PlainLead(), t.Add(pm), written = 1;
                    }
                }
                // The replacement mode is kept whether or not a line was written. The staple mode
                // differs: it is kept only after its position test on the copy has passed.
                ++*count;
                found.punchMode = r2;
            }
        }
    }
    // 2. Copy protect with password copy cannot spool through EMF on a connection.
    if (id == IDC_DEVICE_SETTINGS_EMF_SPOOL && facts.coreSheet && !facts.newOS && facts.connection && m->EMFSpool &&
        m->CopyProtect == 2 && deviceEmf && o->bCopyProtect && o->nCSE_CopyProtectOp == 2) {
        t.Lead();
        t.AddIfPresent(168);
        ++*count;
        written = 1;
    }
    // 3. Spooling and overlays of a connection.
    bool skipToFour = false;
    if (facts.connection && facts.coreSheet) {
        if (!facts.newOS && id == IDC_DEVICE_SETTINGS_EMF_SPOOL && deviceEmf) {
            t.Lead();
            // The trailing 0 pads the second array to three elements. Both arrays then have the
            // same type, so the conditional expression yields an array the range loop can walk;
            // with different lengths it would decay to a pointer and not compile. The loop skips
            // the 0.
            static constexpr LONG kOverlays[] = {163, 164, 154}, kPlain[] = {152, 153, 0};
            for (LONG n : m->Overlay_DlgType == 2 ? kOverlays : kPlain)
                if (n) t.AddIfPresent(n);
            // Announced without raising *count. If nothing else is counted, the caller gets the
            // text but no list of forced values.
            written = 1;
        } else if (facts.newOS && id == IDC_DEVICE_SETTINGS_EMF_SPOOL) {
            if (!deviceEmf) {
                skipToFour = true;
            } else {
                t.Lead();
                t.AddIfPresent(m->Overlay_DlgType == 2 ? 164 : 153);
                ++*count;
                written = 1;
            }
        } else if (facts.newOS &&
                   IsOneOf(id, {IDC_PAGE_VARIANTS_WATERMARK, IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST, 1149,
                                IDC_PAGE_VARIANTS_COPY_PROTECT})) {
            const bool tab = o->CoverMFP.bUsePerPageSet && EditedUsesTabPaper();
            if (m->Overlay_DlgType == 2) {
                // Models with overlay dialog type 2 are judged by nOverlay_Switch_op and ignore
                // bOverlay. The others go through OverlayOffCondition, which also takes copy
                // protect into account.
                if (o->nOverlay_Switch_op == 2 && (o->bWmk || tab))
                    t.Lead(), t.AddIfPresent(162), ++*count, written = 1;
            } else if (OverlayOffCondition(o, m)) {
                t.Lead(), t.AddIfPresent(160), ++*count, written = 1;
            }
        }
    }
    (void)skipToFour;
    // 4. Fixed secure print keeps the output method.
    if (d && d->nOutputMethodPreserve && facts.coreSheet) {
        // Both tests for message 149 require an empty text, so it is added only when no earlier
        // rule has spoken. Once the first test has written its lines, the second does not repeat
        // them.
        if (facts.connection && !facts.newOS && id == IDC_PAGE_EDIT_POPUPS_FIX_SECURE_PRINT && deviceEmf &&
            d->nFixSecurePrint && m->FixSecurePrint && t.Empty())
            t.Lead(), t.AddIfPresent(149), ++*count, written = 1;
        if (facts.connection && !facts.newOS && m->FixSecurePrint == 2 &&
            IsDevOptionValue(d, ProcDeviceOptionTable(), "OpFixSecurePrint", "EnaOpFixSecurePrint") && deviceEmf &&
            t.Empty())
            t.Lead(), t.AddIfPresent(149), ++*count, written = 1;
    }
    // 5. The blank-page check needs the printer's own spooling.
    if (id == IDC_DEVICE_SETTINGS_EMF_SPOOL && m->EMFSpool && deviceEmf && m->ChkBlankRatio)
        t.Lead(), t.AddIfPresent(166), ++*count, written = 1;
    // 6. ... and no watermark or tab paper.
    if (BlankRatioCondition(id, o, m)) t.Lead(), t.AddIfPresent(167), ++*count, written = 1;
    // 7. Entry papers.
    EntryPaperRow row;
    if (m->EntryPaperName && EntryPaperRowOf(id, &row)) {
        LONG message = 0;
        if (EntryPaperConflict(row, 2, &message)) t.Lead(), t.AddIfPresent(message), ++*count, written = 1;
    }
    // 8. The perfect-binding cover tray.
    if (m->PerfectBinding) {
        const LONG mode = WorkAreaFields(g_pass.workArea) ? WorkAreaFields(g_pass.workArea)->nMediaDialogMode : 0;
        LONG out[8], value = 0;
        // Returns the first nonzero message in the order the indexes are given, or 0. With out[4]
        // = 0 and out[5] = 12, the group 4 to 7 gives 12.
        auto firstOf = [&](std::initializer_list<LONG> at) -> LONG {
            for (LONG i : at)
                if (out[i]) return out[i];
            return 0;
        };
        // In the media dialog each control reads its own pair of messages: weight takes out[4] and
        // out[0], hole takes out[5] and out[1]. The first of each pair is counted by itself and
        // the conflict counts once more, so a conflict with both messages adds 2.
        if (mode == 2 && (id == IDC_MEDIA_TYPE_WEIGHT_LIST || id == IDC_MEDIA_TYPE_HOLE_LIST)) {
            if (CoverTrayCheck(2, id, out, &value)) {
                t.Lead();
                const LONG tray = out[id == IDC_MEDIA_TYPE_WEIGHT_LIST ? 4 : 5],
                           main = out[id == IDC_MEDIA_TYPE_WEIGHT_LIST ? 0 : 1];
                if (tray) t.AddIfPresent(tray), ++*count;
                if (main) t.AddIfPresent(main);
                ++*count;
                written = 1;
            }
        } else if (id == IDC_FINISH_PERFECT_BINDING) {
            // Switching perfect binding on has no check of its own, so the library is asked as if
            // the weight list had changed. Any of the eight messages may be set, so one is taken
            // from each group of four.
            if (CoverTrayCheck(2, IDC_MEDIA_TYPE_WEIGHT_LIST, out, &value)) {
                t.Lead();
                if (LONG n = firstOf({4, 5, 6, 7})) t.AddIfPresent(n), ++*count;
                if (LONG n = firstOf({0, 1, 2, 3})) t.AddIfPresent(n);
                ++*count;
                written = 1;
            }
        } else if (id == IDC_OLDER_PAGES_COVER_MODE_LIST) {
            // This control needs more than a conflict: without a message in out[0] nothing is
            // announced or counted.
            if (CoverTrayCheck(2, IDC_OLDER_PAGES_COVER_MODE_LIST, out, &value) && out[0])
                t.Lead(), t.AddIfPresent(out[0]), ++*count, written = 1;
        }
    }
    // 9. Poster layouts and the zoom or N-up.
    if ((id == IDC_BASICS_ZOOM_AUTO || id == IDC_BASICS_ZOOM_MANUAL) && PosterCondition(o, m))
        t.Lead(), t.AddIfPresent(73), ++*count, written = 1;
    if (id == IDC_LAYOUT_NUP && PosterCondition(o, m)) t.Lead(), t.AddIfPresent(74), ++*count, written = 1;
    // 10. Two-page overlays.
    if (m->SoftOverlay_DlgType == 2 && id == IDC_OVERLAY_INFO_OVL_OTHER_PAGES && o->bEnable2p && o->nOverlay != 2)
        t.Lead(), t.AddIfPresent(165), ++*count, written = 1;
    // 11. Large custom papers and the output size.
    if (id == IDC_BASICS_PAPER_SIZE_LIST && m->UseLargeCustomPaper && IsCustomSizeClass3(o) &&
        (o->nOutPaperSize == 357 || o->nOutPaperSize == 358)) {
        // One line names the output size, 170 for 357 and 171 for 358, and 172 follows for both.
        // No lead line is written before them.
        t.Add(o->nOutPaperSize == 357 ? 170 : 171);
        t.Add(172);
        ++*count;
        written = 1;
    }
    // 12. Colour copy protect in grey printing.
    if (CopyProtectColourCondition(id, o, m)) t.FixedLead(), t.Add(173), ++*count, written = 1;
    // 13. Paper profiles.
    if (id == IDC_BASICS_OUT_PAPER_SIZE_LIST && IsCustomPaperProfileUsed(o))
        t.Lead(), t.AddIfPresent(175), ++*count, written = 1;
    // 14. Folding and centre staple against the feed direction.
    const FoldCenter fc = FoldCenterOf(id, o, m);
    if (fc.applies) {
        t.Lead();
        // Each of the four messages raises the count, and the rule adds one more afterwards. With
        // only stapleFirst and foldingMessage set, the count grows by 3.
        for (LONG n : {fc.stapleFirst, fc.punchFirst, fc.foldingMessage, fc.centerMessage})
            if (n) t.AddIfPresent(n), ++*count;
        // This message is written without a count of its own, although it leads to a forced
        // binding edge. The spare places in the list leave room for that entry.
        if (fc.second) t.AddIfPresent(fc.second);
        ++*count;
        written = 1;
    }
    // 15, 16. Full bleed.
    const ConstraintSheet sheet = SheetOf();
    if (IsOneOf(id, {IDC_BASICS_PAPER_SIZE_LIST, IDC_BASICS_OUT_PAPER_SIZE_LIST, IDC_BASICS_PAPER_PROFILE_LIST}) &&
        IsFullBleedConflict(&sheet))
        t.Lead(), t.AddIfPresent(178), ++*count, written = 1;
    if (FullBleedZoomCondition(id, o, m)) t.Lead(), t.AddIfPresent(177), ++*count, written = 1;
    // 17. Tab paper of the per-page entry.
    if (id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST) {
        const bool tab = CheckPerPageTabRule() != FALSE, conflict = IsPerPageTrayConflict() != FALSE;
        if (tab || conflict) {
            if (t.Lead()) written = 1;
            const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
            LONG entries = 0;
            const PerPageList* l = CurrentDialogList(&entries);
            const LONG index = w ? w->PerPage.nEditedIndex : 0;
            // nEditedIndex counts from 1, so 0 and anything above the number of entries is out of
            // range. Without this test the offset below would point outside the entry array.
            const bool valid = l && index >= 1 && index <= entries;
            if (tab && valid) {
                LONG source;
                // Index 3 reads the paper source at 2 * PER_PAGE_ENTRY_SIZE + PP_PAPER_SOURCE. The
                // entries are packed bytes, hence the copy instead of a cast.
                std::memcpy(&source,
                            l->pEntries + static_cast<size_t>(index - 1) * PER_PAGE_ENTRY_SIZE + PP_PAPER_SOURCE, 4);
                const WCHAR* name = u"";
                // The option list ends at an item with an empty szName. If no item has this
                // source, the name stays empty and the message is still formatted, just without a
                // tray name.
                for (const OptionItem* item = m->pPerPageListPaperSrc; item && item->szName[0];
                     item = NextOptionItem(item))
                    if (item->nValue == source) {
                        name = item->szText;
                        break;
                    }
                WCHAR line[MESSAGE_POOL_CHARS + 1];
                FormatOneText(PoolText(POOL_CHG_MESSAGE, 180), name, line, MESSAGE_POOL_CHARS + 1);
                if (line[0]) t.AddLine(line);
                ++*count;
            }
            if (conflict && valid) t.AddIfPresent(179), ++*count;
        }
    }
    return written;
}

// Collects forced values in an array owned by the caller. Only addresses and values are recorded,
// so the settings themselves stay unchanged until the pass applies the list.
struct ListOut {
    ForcedValueEntry* entries;
    LONG room;
    LONG count = 0;
    BOOL* applied;
    // Takes target address and value kind from the feature table. A control without a feature, or
    // with one that has no value address, is skipped silently.
    void Feature(LONG controlId, LONG value) {
        const LONG f = FindConstraintFeatureByControl(controlId);
        if (f < 0 || f >= ConstraintFeatureCount() || !ConstraintFeatureTable()[f].pValue) return;
        Field(controlId, ConstraintFeatureTable()[f].pValue, ConstraintFeatureTable()[f].nValueKind, value, f);
    }
    void Field(LONG controlId, void* target, LONG kind, LONG value, LONG feature) {
        // A full list drops the entry without a sign to the caller, so the room worked out by the
        // caller must cover the worst case. *applied turns TRUE only once an entry is stored.
        if (count >= room) return;
        entries[count++] = {controlId, target, kind, value, feature};
        if (applied) *applied = TRUE;
    }
    // For values whose address is known here, with kind 0. Unlike Feature, it stores the entry
    // even when the control has no feature, using feature number 0.
    void FieldOf(LONG controlId, void* target, LONG value) {
        const LONG f = FindConstraintFeatureByControl(controlId);
        Field(controlId, target, 0, value, f > 0 ? f : 0);
    }
};

// Runs only when MessageHalf counted something, and tests most conditions again instead of
// receiving them. Nothing may write to the settings between the halves, or the list could differ
// from what the user was shown.
void ListHalf(LONG id, const Findings& found, ListOut& list) {
    OEMDEV* o = g_pass.settings;
    const ModelData* m = ProcModel();
    const ConstraintPassFacts& facts = g_pass.facts;
    if (found.stapleMode) list.Feature(IDC_FINISH_STAPLE_LIST, found.stapleMode);
    if (found.punchMode) list.Feature(IDC_FINISH_HOLE_PUNCH_LIST, found.punchMode);
    // 410 and 411 mean no mode fits, so the whole staple or punch switch goes off. These tests use
    // the messages, not the modes, and hold even when nothing was announced.
    if (found.stapleMessage == 410) list.FieldOf(IDC_FINISH_STAPLE, &o->bStaple, 0);
    if (found.punchMessage == 411) list.FieldOf(IDC_FINISH_HOLE_PUNCH, &o->bPunch, 0);
    if (facts.connection && facts.coreSheet && facts.newOS && OverlayOffCondition(o, m))
        list.Feature(IDC_PAGE_VARIANTS_OVERLAY, 0);
    EntryPaperRow row;
    if (m->EntryPaperName && EntryPaperRowOf(id, &row)) {
        LONG message = 0;
        if (EntryPaperConflict(row, id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST ? 2 : 5, &message)) {
            const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
            // The target is the record as a whole, either the tray's entry paper or the edited
            // per-page entry, and the value 0 goes with it. Without a work area the per-page case
            // has no target and adds no entry.
            void* target = row.tray ? static_cast<void*>(row.tray) : (w ? w->PerPage.pEditedEntry : nullptr);
            if (target) list.Field(row.trayControl, target, 0, 0, 0);
        }
    }
    if (m->PerfectBinding) {
        const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
        const LONG mode = w ? w->nMediaDialogMode : 0;
        // Picks the control to ask about in the same way as the message half, including the weight
        // list on behalf of perfect binding. 0 means this change does not concern the cover tray.
        LONG asked = 0;
        if (mode == 2 && (id == IDC_MEDIA_TYPE_WEIGHT_LIST || id == IDC_MEDIA_TYPE_HOLE_LIST))
            asked = id;
        else if (id == IDC_FINISH_PERFECT_BINDING)
            asked = IDC_MEDIA_TYPE_WEIGHT_LIST;
        else if (id == IDC_OLDER_PAGES_COVER_MODE_LIST)
            asked = IDC_OLDER_PAGES_COVER_MODE_LIST;
        LONG out[8], value = 0;
        if (asked && CoverTrayCheck(5, asked, out, &value)) {
            // A replacement tray of 31 also needs cover mode 1, and that entry is placed ahead of
            // the tray. It is left out when the user has just changed the cover mode, so their
            // choice is not overwritten.
            if (id != IDC_OLDER_PAGES_COVER_MODE_LIST && value == 31)
                list.FieldOf(IDC_OLDER_PAGES_COVER_MODE_LIST, &o->nCoverMode, 1);
            list.FieldOf(IDC_OLDER_PAGES_COVER_TRAY_LIST, &o->nCoverTray, value);
        }
    }
    if (BlankRatioCondition(id, o, m)) list.Feature(IDC_PAGE_VARIANTS_CHK_BLANK_RATIO, 0);
    // The setting the user touched is kept and the other side gives way: a zoom change switches
    // N-up off, while switching N-up on, tested next, keeps it and sets its layout to 1.
    if ((id == IDC_BASICS_ZOOM_AUTO || id == IDC_BASICS_ZOOM_MANUAL) && PosterCondition(o, m))
        list.Feature(IDC_LAYOUT_NUP, 0);
    if (id == IDC_LAYOUT_NUP && PosterCondition(o, m)) list.Feature(IDC_LAYOUT_NUP_LIST, 1);
    if (m->SoftOverlay_DlgType == 2 && id == IDC_OVERLAY_INFO_OVL_OTHER_PAGES && o->bEnable2p && o->nOverlay != 2)
        list.Feature(IDC_OVERLAY_INFO_OVL_PAGES_LIST, 2);
    if (id == IDC_BASICS_PAPER_SIZE_LIST && m->UseLargeCustomPaper && IsCustomSizeClass3(o) &&
        (o->nOutPaperSize == 357 || o->nOutPaperSize == 358))
        if (const OEMDEV* defaults = ProcBuiltInOemDev())
            list.Feature(IDC_BASICS_OUT_PAPER_SIZE_LIST, defaults->nPaperSize);
    if (CopyProtectColourCondition(id, o, m)) list.Feature(IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, 1);
    if (id == IDC_BASICS_OUT_PAPER_SIZE_LIST && IsCustomPaperProfileUsed(o))
        list.Field(IDC_BASICS_PAPER_PROFILE_LIST, o->InTrayPPFValue.szPPFName, 0, 0, 0);
    const FoldCenter fc = FoldCenterOf(id, o, m);
    if (fc.applies) {
        if (fc.stapleThird) list.FieldOf(IDC_FINISH_STAPLE_LIST, &o->nStapleMode, fc.stapleThird);
        if (fc.punchThird) list.FieldOf(IDC_FINISH_HOLE_PUNCH_LIST, &o->nPunchNum, fc.punchThird);
        if (fc.foldingMessage) {
            list.FieldOf(IDC_FINISH_FOLDING, &o->bFolding, 0);
            list.FieldOf(IDC_FINISH_FOLDING_LIST, &o->nFoldingMode, fc.foldingMode);
        }
        if (fc.centerMessage) list.FieldOf(IDC_FINISH_CENTER_STAPLE, &o->bCenterStapleFold, 0);
        // Binding edge 14 is the same value that makes MessageHalf run its staple and punch checks
        // whatever control was changed.
        if (fc.second) list.FieldOf(IDC_LAYOUT_BINDING_EDGE_LIST, &o->nBinding, 14);
    }
    const ConstraintSheet sheet = SheetOf();
    if (IsOneOf(id, {IDC_BASICS_PAPER_SIZE_LIST, IDC_BASICS_OUT_PAPER_SIZE_LIST, IDC_BASICS_PAPER_PROFILE_LIST}) &&
        IsFullBleedConflict(&sheet))
        list.FieldOf(IDC_BASICS_FULL_BLEED, &o->nFullBleed, 0);
    if (FullBleedZoomCondition(id, o, m)) list.FieldOf(IDC_BASICS_ZOOM_AUTO, &o->bScaleAuto, 1);
    if (id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST) {
        LONG entries = 0;
        PerPageList* l = CurrentDialogList(&entries);
        const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
        BYTE* edited = w ? w->PerPage.pEditedEntry : nullptr;
        // The target is the list as a whole rather than one entry, so the code that applies it
        // must tell it apart by the control id.
        if (l && CheckPerPageTabRule()) list.Field(IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_VIEW, l, 0, 0, 0);
        if (l && edited && IsPerPageTrayConflict()) {
            LONG set;
            std::memcpy(&set, edited + PP_TAB_PAPER, 4);
            LONG paper = 0;
            // The entry's tab setting selects which tab paper of the list to read, and its first
            // four bytes give the size. With setting 2 and a TabPaper2 that starts with 9, the
            // forced value is 500; 1 gives 499, and anything else gives 0.
            if (set == 1 || set == 2) std::memcpy(&paper, set == 1 ? l->TabPaper1 : l->TabPaper2, 4);
            list.Field(3459, edited, 0, paper == 9 ? 500 : paper == 1 ? 499 : 0, 0);
            list.Field(3460, edited, 0, 0, 0);
        }
    }
}

}  // namespace

// Both outputs are cleared before any early return, so the caller can rely on them even without
// settings or model data. A list handed out through *out comes from GlobalAlloc and is not
// released here, so it passes to the caller.
LONG CheckPaperFinishingChanges(WCHAR* change, ForcedValueEntry** out, BOOL* applied) {
    if (out) *out = nullptr;
    if (applied) *applied = FALSE;
    if (!g_pass.settings || !ProcModel() || !ConstraintFeatureTable()) return 0;
    const LONG id = g_pass.controlId;
    ChangeText text(change);
    Findings found;
    LONG count = 0;
    const LONG written = MessageHalf(id, text, found, &count);
    if (count == 0 || !out) return written;
    // Room for every counted change and for the entries that come in pairs.
    const LONG room = count + 8;
    // GPTR zeroes the memory, and ListOut stops at room, so the one extra entry stays zero behind
    // the last one used. A count of 2 gives room for 10 entries and allocates 11. Counted changes
    // that add no entry leave further zero entries.
    auto* entries = static_cast<ForcedValueEntry*>(GlobalAlloc(GPTR, sizeof(ForcedValueEntry) * (room + 1)));
    // If the allocation fails, the text is already written and the result still reports it, but
    // *out stays null and *applied stays FALSE.
    if (!entries) return written;
    *out = entries;
    ListOut list{entries, room, 0, applied};
    ListHalf(id, found, list);
    // With messages switched off the result is 0, yet the list and *applied are filled as usual.
    // Callers must look at those, not at the result, to learn whether values have to be forced.
    return g_pass.messages ? written : 0;
}
