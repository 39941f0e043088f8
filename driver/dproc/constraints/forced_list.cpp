// Forced control values written by program rules rather than relation rows: spooling, overlay and
// per-page settings a remote connection cannot honour, printer screens the device lacks, an output
// size a large custom paper excludes, a copy-protect colour grey printing excludes and the entry
// paper an envelope needs. A list of entries (control, field, kind, value, feature) is built for one
// pass and applied control by control: the value goes into the settings and into the control.
#include "per_page_records.h"
#include <cstring>
#include <initializer_list>
#include <new>

#include "constraint_internal.h"
#include "device_options.h"
#include "devoption.h"
#include "base/device_option_values.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "win/memory.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/per_page_compact_ids.h"
#include "ids/color_adjust_ids.h"
#include "ids/cover_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/device_settings_ids.h"
#include "ids/finish_ids.h"
#include "ids/layout_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/quality_ids.h"
#include "ids/sheet_ids.h"
#include "ids/stamp_ids.h"
#include "ids/websvc_popups_ids.h"
#include "constraints/constraint_work_area.h"

namespace {

// Appends entries to an array that the caller allocated and still owns. The array must be zeroed
// and hold one element more than room, because the first unused entry serves as the end mark.
struct ListBuilder {
    ForcedValueEntry* entries;
    LONG room;
    LONG count = 0;
    BOOL* applied;

    // An entry for a control through the first feature item of that control with a bound value.
    void AddControl(LONG controlId, LONG value) {
        // The search ends at the first feature of the control even if that feature has no bound
        // value; no entry is added then. The index i travels with the entry, so that the value can
        // later be stored through the same feature.
        for (LONG i = 0; i < ConstraintFeatureCount(); ++i) {
            const ConstraintFeature& f = ConstraintFeatureTable()[i];
            if (f.nControlId != controlId) continue;
            if (f.pValue) AddField(controlId, f.pValue, f.nValueKind, value, i);
            return;
        }
    }
    void AddField(LONG controlId, void* target, LONG kind, LONG value, LONG feature) {
        // Keeps the last, zeroed element free as the end mark; an entry beyond room is dropped and
        // does not set *applied.
        if (count >= room) return;
        entries[count++] = {controlId, target, kind, value, feature};
        if (applied) *applied = TRUE;
    }
};

bool EmfOn(const ModelData* m, const DEVOPTION* d) { return m->EMFSpool && d && d->nEMFSpool; }

// A printer screen the page context marks unavailable (-2); without the device's lists every
// screen but the default one is.
bool ScreenUnavailable(const ConstraintWorkArea* w, LONG screen, bool text) {
    // Screen 0 is the default and is never unavailable. Image screens use the first four slots and
    // text screens the next four: text screen 2 is slot 5, image screen 2 is slot 1.
    if (screen < 1 || screen > 4) return false;
    if (!w || !w->bResidentScreensLoaded) return true;
    return w->ScreenAvailability[(text ? 4 : 0) + screen - 1] == -2;
}

// Selects every combo-box item whose option row carries the value.
void SelectComboValue(HWND page, LONG controlId, LONG value) {
    HWND combo = page ? GetDlgItem(page, controlId) : nullptr;
    if (!combo) return;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        const auto* item = reinterpret_cast<const OptionItem*>(data);
        // The item data is used as a pointer to an option row, so empty data and CB_ERR are
        // skipped first. The loop runs on after a match, so the last matching item stays selected.
        // CB_SETCURSEL sends the page no CBN_SELCHANGE.
        if (data && data != CB_ERR && item->nValue == value)
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
}

// A null page or a control that is not on the page is skipped, so the settings can be changed
// without the check box being present.
void SetCheck(HWND page, LONG controlId, LONG value) {
    if (HWND c = page ? GetDlgItem(page, controlId) : nullptr)
        SendMessageW(c, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

bool IsOneOf(LONG id, std::initializer_list<LONG> ids) {
    for (LONG i : ids)
        if (i == id) return true;
    return false;
}

}  // namespace

// The return value is 0 on every path, so the outcome is read from *out and *applied. *out can be
// a list without entries; it belongs to the caller, who releases it with FreeConstraintForcedList.
// It stays null if the model, settings or feature table is absent or the allocation fails.
LONG BuildConstraintForcedList(HWND page, LONG controlId, ForcedValueEntry** out, WCHAR*, LONG, BOOL, BOOL* applied) {
    if (applied) *applied = FALSE;
    if (out) *out = nullptr;
    const ModelData* m = ProcModel();
    const OEMDEV* o = g_pass.settings;
    const DEVOPTION* d = g_pass.devOption;
    if (!out || !m || !o || !ConstraintFeatureTable()) return 0;
    // Room is reckoned from the features in play: with EMF spooling and Dlg_ColorAdjust 3 it is 2
    // + 8 + 2 + 1 = 13 entries, without either it is 3.
    LONG room = 2;
    if (d && d->nEMFSpool) room += 8;
    if (m->Dlg_ColorAdjust == 3) room += 2;
    room += 1;
    // GPTR zeroes the block. The extra element therefore keeps a control id of 0, at which
    // ApplyConstraintForcedList stops.
    auto* entries = static_cast<ForcedValueEntry*>(GlobalAlloc(GPTR, sizeof(ForcedValueEntry) * (room + 1)));
    if (!entries) return 0;
    *out = entries;
    ListBuilder list{entries, room, 0, applied};
    const ConstraintPassFacts& f = g_pass.facts;
    const bool remote = f.connection, sheet = f.coreSheet, emf = EmfOn(m, d), nt6 = f.newOS;
    // On a remote connection with EMF spooling, three controls are switched off when newOS is not
    // set; when it is set, only the overlay is.
    if (remote && sheet && emf && !nt6) {
        list.AddControl(IDC_COVER_PER_PAGE_SETTING, 0);
        list.AddControl(IDC_STAMP_OVL_CREATE, 0);
        list.AddControl(IDC_STAMP_OVERLAY, 0);
    }
    if (remote && sheet && emf && nt6) list.AddControl(IDC_STAMP_OVERLAY, 0);
    if (m->Overlay_DlgType == 2 && sheet && remote) {
        const LONG op = o->nOverlay_Switch_op;
        const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
        bool perPage = false;
        if (o->CoverMFP.bUsePerPageSet && w) {
            const LONG n = o->CoverMFP.nPerPageList;
            // The list number counts from 1: 3 picks index 2. A number out of range, 0 included,
            // falls back to the first list.
            const PerPageList* l = w->PerPage.pLists[n >= 1 && n <= PER_PAGE_LISTS ? n - 1 : 0];
            perPage = l && l->pEntries && l->dwCount > 0;
        }
        // Switch values 1 and 4 are reset only with EMF spooling and without newOS. Value 2 is
        // reset with EMF spooling on either system, and with newOS also without spooling if a
        // watermark flag or a filled per-page list is in use.
        if (((op == 1 || op == 4) && emf && !nt6) || (op == 2 && emf) || (nt6 && op == 2 && (o->bWmk || perPage)))
            list.AddControl(IDC_STAMP_OVERLAY_SWITCH_COMBO, 0);
    }
    if (m->Dlg_ColorAdjust == 3) {
        const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
        const bool loaded = w && w->bResidentScreensLoaded;
        // Until the device's screens are loaded, a choice other than 0 is reset; afterwards only a
        // screen marked unavailable is. The text and graphics screen below follows the same rule
        // with its own slots.
        if (loaded ? ScreenUnavailable(w, o->nColAdj_ScrImage, false) : o->nColAdj_ScrImage != 0)
            list.AddControl(IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_LIST, 0);
        if (loaded ? ScreenUnavailable(w, o->nColAdj_ScrTextGraph, true) : o->nColAdj_ScrTextGraph != 0)
            list.AddControl(IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_LIST, 0);
    }
    if (d && d->nOutputMethodPreserve && sheet && remote && !nt6 &&
        IsSecurePrintFixed(m, d, ProcDeviceOptionTable(), nullptr))
        list.AddControl(IDC_DEVICE_SETTINGS_EMF_SPOOL, 0);
    // Sizes 357 and 358 name no fixed paper of their own, so a large custom paper replaces them
    // with the paper size from the built-in defaults.
    if (m->UseLargeCustomPaper && IsCustomSizeClass3(o) && (o->nOutPaperSize == 357 || o->nOutPaperSize == 358)) {
        const OEMDEV* defaults = ProcBuiltInOemDev();
        if (defaults) list.AddControl(IDC_BASICS_OUT_PAPER_SIZE_LIST, defaults->nPaperSize);
    }
    // Runs only when the pass was started for one of these three controls, so a pass for another
    // control leaves the copy-protect color alone.
    if (m->CopyProtect == 256 && IsOneOf(controlId, {IDC_QUALITY_SELECT_COLOR_LIST, 1060, 1061}) &&
        o->nColorMode == 1 && o->nCPE_CP_Color != 1)
        list.AddControl(IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST, 1);
    if (m->EntryPaperName &&
        !IsDevOptionValue(d, ProcDeviceOptionTable(), "OpEnvelopeFusingUnit", "EnaOpEnvelopeFusingUnit") &&
        o->nOutputMethod != 7 && o->nOutputMethod != 3) {
        OemTrayEntryName main;
        std::memcpy(&main, o->TrayEntryNameSetInfo.InTaryEntryName, sizeof main);
        // The target is reached through g_pass.settings because o is const. Feature 0 is
        // acceptable here: this control is not among those that ApplyConstraintForcedList stores
        // through a feature.
        if (main.nValueMediaType == 270)
            list.AddField(IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST,
                          g_pass.settings->TrayEntryNameSetInfo.InTaryEntryName, 0, 0, 0);
    }
    return 0;
}

// Must stay paired with the GlobalAlloc in BuildConstraintForcedList; a null list is accepted.
void FreeConstraintForcedList(ForcedValueEntry* list) {
    if (list) GlobalFree(list);
}

// Walks the list to the entry with control id 0. For each entry the setting is written first and
// the control on the page is then brought into line; the control id alone selects the branch, and
// an id that no branch knows is skipped.
void ApplyConstraintForcedList(HWND page, LONG, const ForcedValueEntry* list) {
    if (!list || !ConstraintFeatureTable()) return;
    const ModelData* m = ProcModel();
    ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    for (const ForcedValueEntry* e = list; e->nControlId; ++e) {
        const LONG id = e->nControlId;
        // These controls store their value through StoreFeatureValue and so need a feature index.
        // The other branches write to the target directly and ignore nFeature.
        const bool throughFeature = IsOneOf(id, {IDC_LAYOUT_NUP_LIST,
                                                 IDC_BASICS_OUT_PAPER_SIZE_LIST,
                                                 IDC_FINISH_STAPLE_LIST,
                                                 IDC_FINISH_HOLE_PUNCH_LIST,
                                                 IDC_DEVICE_CONFIGURE_OPTION_SETTING_LIST,
                                                 IDC_STAMP_OVL_PAGES_LIST,
                                                 IDC_STAMP_OVERLAY_SWITCH_COMBO,
                                                 IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_LIST,
                                                 IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_LIST,
                                                 IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST,
                                                 IDC_FINISH_STAPLE,
                                                 IDC_FINISH_HOLE_PUNCH,
                                                 IDC_FINISH_FOLDING,
                                                 IDC_COVER_PER_PAGE_SETTING,
                                                 IDC_STAMP_OVERLAY,
                                                 IDC_STAMP_OVL_CREATE,
                                                 IDC_LAYOUT_NUP,
                                                 IDC_FINISH_CENTER_STAPLE,
                                                 IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC,
                                                 IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG,
                                                 IDC_DEVICE_SETTINGS_EMF_SPOOL,
                                                 IDC_BASICS_FULL_BLEED,
                                                 IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG,
                                                 IDC_SHEET_CHK_BLANK_RATIO,
                                                 IDC_BASICS_ZOOM_AUTO});
        // Feature index 0 counts as "no feature" here. The return ends the whole run, so the
        // entries after this one are not applied either.
        if (throughFeature && e->nFeature == 0) return;
        if (IsOneOf(id, {IDC_LAYOUT_NUP_LIST, IDC_BASICS_OUT_PAPER_SIZE_LIST, IDC_FINISH_STAPLE_LIST,
                         IDC_FINISH_HOLE_PUNCH_LIST, IDC_DEVICE_CONFIGURE_OPTION_SETTING_LIST, IDC_STAMP_OVL_PAGES_LIST,
                         IDC_STAMP_OVERLAY_SWITCH_COMBO, IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_LIST,
                         IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_LIST, IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST})) {
            // This too leaves the function and not just the entry: without CopyProtect 256 the
            // rest of the list is dropped.
            if (id == IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST && (!m || m->CopyProtect != 256)) return;
            StoreFeatureValue(e->nFeature, e->pTarget, e->nValue);
            SelectComboValue(page, id, e->nValue);
        } else if (IsOneOf(id,
                           {IDC_FINISH_STAPLE, IDC_FINISH_HOLE_PUNCH, IDC_FINISH_FOLDING, IDC_COVER_PER_PAGE_SETTING,
                            IDC_STAMP_OVERLAY, IDC_STAMP_OVL_CREATE, IDC_LAYOUT_NUP, IDC_FINISH_CENTER_STAPLE,
                            IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC, IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG,
                            IDC_DEVICE_SETTINGS_EMF_SPOOL, IDC_BASICS_FULL_BLEED,
                            IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG, IDC_SHEET_CHK_BLANK_RATIO})) {
            StoreFeatureValue(e->nFeature, e->pTarget, e->nValue);
            SetCheck(page, id, e->nValue);
        } else if (id == IDC_BASICS_ZOOM_AUTO) {
            StoreFeatureValue(e->nFeature, e->pTarget, e->nValue);
            SetCheck(page, IDC_BASICS_ZOOM_AUTO, e->nValue);
            // Automatic and manual zoom exclude each other, and setting one button by message does
            // not clear its partner, so the manual one is cleared explicitly.
            SetCheck(page, IDC_BASICS_ZOOM_MANUAL, 0);
        } else if (IsOneOf(id, {IDC_LAYOUT_BINDING_EDGE_LIST, IDC_FINISH_FOLDING_LIST,
                                IDC_PERFECT_BINDING_PB_COVER_MODE_LIST, IDC_PERFECT_BINDING_PB_COVER_TRAY_LIST})) {
            // These settings are single bytes, so only the low byte of the value is kept. A null
            // target skips the store, but the list on the page still follows.
            if (e->pTarget) *static_cast<BYTE*>(e->pTarget) = static_cast<BYTE>(e->nValue);
            SelectComboValue(page, id, e->nValue);
        } else if (IsOneOf(
                       id,
                       {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST, IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST,
                        IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST})) {
            // The stored entry paper is wiped as a whole, whatever value is forced; the value only
            // picks the item to select in the list.
            if (e->pTarget) std::memset(e->pTarget, 0, sizeof(OemTrayEntryName));
            if (HWND combo = page ? GetDlgItem(page, id) : nullptr) {
                // The entry-paper items carry their id in their first 16 bits.
                const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
                for (LRESULT i = 0; i < count; ++i) {
                    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
                    // -1 stands for an item without usable data, so that it cannot match a forced
                    // value such as 0.
                    SHORT itemId = -1;
                    if (data && data != CB_ERR) std::memcpy(&itemId, reinterpret_cast<const void*>(data), 2);
                    if (itemId == e->nValue) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                }
            }
        } else if (id == IDC_BASICS_PAPER_PROFILE_LIST) {
            if (e->pTarget) {
                auto* profile = static_cast<OemPaperProfile*>(e->pTarget);
                // Zeroing first removes the old profile's data and ends a shorter name with a
                // zero. Then up to 47 characters of the "not set" row's text become the name, so
                // the setting reads like the list's own empty choice.
                std::memset(profile, 0, sizeof *profile);
                const OptionItem* none = ProcPaperProfileNotSet();
                for (size_t i = 0; none && i < 47 && none->szText[i]; ++i) profile->szPPFName[i] = none->szText[i];
            }
            // The paper-profile items carry their number first.
            if (HWND combo = page ? GetDlgItem(page, id) : nullptr) {
                const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
                for (LRESULT i = 0; i < count; ++i) {
                    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
                    LONG number = -1;
                    if (data && data != CB_ERR) std::memcpy(&number, reinterpret_cast<const void*>(data), 4);
                    if (number == e->nValue) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
                }
            }
        } else if (id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST) {
            // Only attribute 2 of a per-page entry is meant. Unlike the returns above, continue
            // skips just this entry and lets the rest of the list run.
            if (g_pass.perPageAttribute != 2 || !e->pTarget) continue;
            auto* entry = static_cast<BYTE*>(e->pTarget);
            const SHORT v = static_cast<SHORT>(e->nValue);
            std::memcpy(entry + PP_ENTRY_PAPER_ID, &v, 2);
            // The whole name area is cleared before the new name is written, so no tail of a
            // longer old name is left and the new one ends in a zero.
            std::memset(entry + PP_ENTRY_PAPER_NAME, 0, 256);
            const LONG column = FindFeatureIndexByName(u"PPSListEntryPaperName");
            const OptionItem* none = column >= 0 ? ConstraintFeatureTable()[column].pItems : nullptr;
            for (size_t i = 0; none && i < 32 && none->szName[i]; ++i) {
                // The row's name is in single bytes, the entry's in 16-bit characters. The
                // unsigned cast keeps bytes above 127 positive: 0xE9 becomes 0x00E9, not 0xFFE9.
                // At most 32 characters, or 64 of the 256 bytes, are filled.
                const WCHAR c = static_cast<unsigned char>(none->szName[i]);
                std::memcpy(entry + PP_ENTRY_PAPER_NAME + 2 * i, &c, 2);
            }
            // ... and the same in the current entry of the current list.
            if (w && w->PerPage.nCurrentList >= 0 && w->PerPage.nCurrentList < PER_PAGE_LISTS) {
                PerPageList* l = w->PerPage.pDialogLists[w->PerPage.nCurrentList];
                // nEditedIndex counts from 1, so 1 is the first entry. 0 becomes -1 and is
                // rejected by the test below, as is an index past the list's count.
                const LONG index = w->PerPage.nEditedIndex - 1;
                if (l && l->pEntries && index >= 0 && static_cast<DWORD>(index) < l->dwCount) {
                    BYTE* current = l->pEntries + static_cast<size_t>(index) * PER_PAGE_ENTRY_SIZE;
                    // The target may already be the list's own entry; memcpy must not be given the
                    // same memory as source and destination.
                    if (current != entry) {
                        std::memcpy(current + PP_ENTRY_PAPER_ID, entry + PP_ENTRY_PAPER_ID, 2);
                        std::memcpy(current + PP_ENTRY_PAPER_NAME, entry + PP_ENTRY_PAPER_NAME, 256);
                    }
                }
            }
        } else if (id == IDC_PER_PAGE_COMPACT_PER_PAGE_LIST_NAME_VIEW) {
            // Spreads the paper source of the entry being edited to the other entries with the
            // same PP_TAB_PAPER value. The target is the whole list, and the forced value itself
            // is not used.
            auto* l = static_cast<PerPageList*>(e->pTarget);
            const BYTE* edited = w ? w->PerPage.pEditedEntry : nullptr;
            if (!l || !l->pEntries || !edited) continue;
            LONG set, source;
            std::memcpy(&set, edited + PP_TAB_PAPER, 4);
            std::memcpy(&source, edited + PP_PAPER_SOURCE, 4);
            // The count is capped before it is narrowed to LONG, so a count above the limit cannot
            // lead the loop beyond PER_PAGE_ENTRIES_MAX entries.
            const LONG count = l->dwCount > PER_PAGE_ENTRIES_MAX ? PER_PAGE_ENTRIES_MAX : static_cast<LONG>(l->dwCount);
            for (LONG j = 0; j < count; ++j) {
                BYTE* entry = l->pEntries + static_cast<size_t>(j) * PER_PAGE_ENTRY_SIZE;
                LONG s, own;
                std::memcpy(&s, entry + PP_TAB_PAPER, 4);
                std::memcpy(&own, entry + PP_PAPER_SOURCE, 4);
                // A PP_TAB_PAPER of 0 belongs to no group. If the edited entry has value 2 and
                // source 5, an entry with value 2 and source 3 gets source 5 and its row is
                // refreshed; one that already has source 5 is skipped and causes no redraw.
                if (!s || s != set || own == source) continue;
                std::memcpy(entry + PP_PAPER_SOURCE, &source, 4);
                RefreshPerPageListRow(page, j);
            }
        } else if (id == 3459) {
            // Only the record changes here, with the low 16 bits of the value; no control on the
            // page is updated.
            if (e->pTarget) {
                const SHORT v = static_cast<SHORT>(e->nValue);
                std::memcpy(static_cast<BYTE*>(e->pTarget) + PP_OUT_PAPER_SIZE, &v, 2);
            }
        } else if (id == 3460) {
            if (e->pTarget) {
                const SHORT v = static_cast<SHORT>(e->nValue);
                std::memcpy(static_cast<BYTE*>(e->pTarget) + PP_PAPER_PROFILE, &v, 2);
                // The profile's number and its 151 bytes of data belong together. The data comes
                // from the work area, so without one only the number is stored.
                if (w)
                    std::memcpy(static_cast<BYTE*>(e->pTarget) + PP_PAPER_PROFILE_VALUE, w->SelectedPaperProfile, 151);
            }
        }
    }
}
