// The Basics page's lists and values: the paper, type, source and method lists, the readers that
// take each control into the settings, the values shown back and the availability of the controls
// that depend on others.
#include "pages/document/basics_page.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "settings_records.h"
#include "dproc_exports.h"
#include "base/device_option_values.h"
#include "base/paper_sizes.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "settings/host_items.h"
#include "settings/offered_papers.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/paper_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/popups.h"
#include "framework/postcard_unit.h"
#include "framework/preview/function_view.h"
#include "framework/work_area.h"
#include "device_options.h"
#include "password_codec.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/layout_page.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/page_frame_ids.h"
#include "ids/basics_ids.h"
#include "ids/mytab_ids.h"
#include "pages/document/basics_page_parts.h"
#include "texts/message_ids.h"

namespace basics {

HWND g_toolTip = nullptr;
bool g_refreshing = false;  // the activation handler runs: the copies handler skips its pass
// Enter-repeat guards: the second selection notice of one held Enter key opens no popup.
bool g_enterPaper = false, g_enterOutPaper = false, g_enterMethod = false;
bool g_validating = false;  // the leave-page check runs: range messages appear only then

// The popup-mode bits of the work area that tell a popup why it opened.
void SetPopupBits(SheetPage* param, DWORD mask, DWORD bits) {
    // Clears the bits of mask, then sets bits: flags 7 with mask 6 and bits 2 become 3. Bits
    // outside mask are not cleared, but one passed in bits is still set, so callers keep bits
    // within mask. Without a work area the call does nothing.
    if (FrameworkWorkArea* w = FrameworkArea(param)) w->dwFlags = (w->dwFlags & ~mask) | bits;
}

// The page's lists; item data points into them.
std::vector<PageItem> g_papers, g_outPapers, g_types, g_sources, g_methods, g_feeds;

// The array is handed to DisableWithoutPermission without a length, so the closing 0 marks its end
// and new ids go before it.
const int kSettingsControls[] = {IDC_PAGE_FRAME_PREVIEW,
                                 IDC_PAGE_FRAME_FUNCTION_VIEW,
                                 IDC_PAGE_FRAME_VIEW_PRINTER,
                                 IDC_PAGE_FRAME_EASY_SET,
                                 IDC_PAGE_FRAME_EASY_SET_LIST,
                                 IDC_PAGE_FRAME_SAVE_EASY_SET,
                                 IDC_PAGE_FRAME_EDIT_EASY_SET,
                                 IDC_BASICS_PAPER_SIZE,
                                 IDC_BASICS_PAPER_SIZE_LIST,
                                 IDC_BASICS_OUT_PAPER_SIZE,
                                 IDC_BASICS_OUT_PAPER_SIZE_LIST,
                                 IDC_BASICS_ORIENTATION,
                                 IDC_BASICS_PORTRAIT,
                                 IDC_BASICS_LANDSCAPE,
                                 IDC_BASICS_MEDIA_TYPE,
                                 IDC_BASICS_MEDIA_TYPE_LIST,
                                 IDC_BASICS_IN_TRAY,
                                 IDC_BASICS_IN_TRAY_LIST,
                                 IDC_BASICS_COPIES,
                                 IDC_BASICS_COPIES_EDIT,
                                 IDC_BASICS_COPIES_SPIN,
                                 IDC_BASICS_N1_9999,
                                 IDC_BASICS_COLLATE,
                                 IDC_BASICS_JOB_OFFSET,
                                 IDC_BASICS_OFFSET_SETTING,
                                 IDC_BASICS_ZOOM,
                                 IDC_BASICS_ZOOM_AUTO,
                                 IDC_BASICS_ZOOM_MANUAL,
                                 IDC_BASICS_ZOOM_MANUAL_EDIT,
                                 IDC_BASICS_ZOOM_MANUAL_SPIN,
                                 IDC_BASICS_ZOOM_MANUAL_PERCENT,
                                 IDC_BASICS_OUTPUT_METHOD,
                                 IDC_BASICS_OUTPUT_METHOD_LIST,
                                 IDC_PAGE_FRAME_DEFAULT,
                                 0};

// May be null, as may Settings and PublicDevMode below; the functions here test the result before
// they use it.
const ModelData* Model() { return ProcModel(); }

OEMDEV* Settings(SheetPage* param) { return GetDocSettings(param); }

DEVMODEW* PublicDevMode(SheetPage* param) {
    // The result points into the session's own page data, so what the readers write through it
    // lands there directly and needs no copying back.
    DriverDevMode* d = GetSessionPageData(param);
    return d ? &d->dmPublic : nullptr;
}

void CopyText(WCHAR (&out)[64], const WCHAR* text) {
    // Keeps at most 63 characters and always terminates: a text of 70 characters is cut to its
    // first 63, with the zero in out[63]. A null text gives an empty string.
    int i = 0;
    for (; text && text[i] && i < 63; ++i) out[i] = text[i];
    out[i] = 0;
}

void ZoomLimits(LONG* min, LONG* max) {
    const ModelData* m = Model();
    // Each limit falls back by itself when the model is absent or gives zero or less: Zoom_Min 0
    // with Zoom_Max 200 yields 25 to 200.
    const LONG hi = m ? m->Zoom_Max : 0, lo = m ? m->Zoom_Min : 0;
    *max = hi > 0 ? hi : 400;
    *min = lo > 0 ? lo : 25;
}

void CopiesLimits(LONG* min, LONG* max) {
    const ModelData* m = Model();
    *min = m && m->Copies_Min ? m->Copies_Min : 1;
    *max = m && m->Copies_Max ? m->Copies_Max : 9999;
}

// ---- Lists ------------------------------------------------------------------------------------------

template <typename Item>
void LoadList(std::vector<PageItem>& out, const Item* items) {
    // Emptied first, so a null table leaves an empty list rather than the previous one.
    out.clear();
    // The table carries no count; a record with an empty szName ends it.
    for (const Item* it = items; it && it->szName[0]; ++it) {
        PageItem p{};
        p.code = it->nValue;
        CopyText(p.text, it->szText[0] ? it->szText : nullptr);
        // An item without a display text shows its narrow name instead, widened character by
        // character. At most 31 characters are copied into the zeroed text, so it stays
        // terminated.
        if (!p.text[0])
            for (int i = 0; i < 31 && it->szName[i]; ++i) p.text[i] = static_cast<WCHAR>(it->szName[i]);
        out.push_back(p);
    }
}

void LoadPaperLists(SheetPage* param) {
    // Rebuilds both paper lists. Clearing and growing the vectors invalidates pointers to their
    // old items, so combo boxes whose item data points there must be filled again before their
    // selection is read.
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    HANDLE printer = GetSessionPrinter(param);
    g_papers.clear();
    PageItem user{};
    bool hasUser = false;
    // Without model data or settings the count is 0 and the input list stays empty, which
    // ReadPaperSize then treats as a failure.
    const LONG n = m && o ? CountOfferedPapers(m, o, nullptr, printer) : 0;
    for (LONG i = 0; i < n; ++i) {
        PageItem p{};
        p.code = GetOfferedPaperCode(m, o, nullptr, printer, i);
        GetOfferedPaperName(m, o, nullptr, printer, i, p.text, 64);
        GetOfferedPaperSize(m, o, nullptr, printer, i, &p.width, &p.length);
        // Held back until the loop ends, because the offered order may place it anywhere. Should
        // the code occur more than once, the last entry is the one kept.
        if (p.code == kUserSize) {
            user = p;
            hasUser = true;
            continue;
        }
        g_papers.push_back(p);
    }
    // The user-defined size stands last.
    if (hasUser) g_papers.push_back(user);
    // Cleared before the model test, so a missing model leaves no output sizes from an earlier
    // load.
    g_outPapers.clear();
    if (!m) return;
    // The output sizes get the same order by way of a second vector: entries with the user code
    // collect here and are appended after the others, all of them kept.
    std::vector<PageItem> userOut;
    for (const OutputPaperRecord* r = m->pOutPaperSize; r && r->szName[0]; ++r) {
        PageItem p{};
        p.code = r->nValue;
        CopyText(p.text, r->szText);
        (p.code == kUserSize ? userOut : g_outPapers).push_back(p);
    }
    g_outPapers.insert(g_outPapers.end(), userOut.begin(), userOut.end());
}

void LoadOptionLists() {
    const ModelData* m = Model();
    // As with the papers, a reload invalidates item pointers held by the combo boxes. All four
    // lists are emptied before the model test, so none survives from an earlier model.
    g_types.clear(), g_sources.clear(), g_methods.clear(), g_feeds.clear();
    if (!m) return;
    LoadList(g_types, m->pMediaType);
    LoadList(g_sources, m->pInTray);
    LoadList(g_methods, m->pOutputMethod);
    LoadList(g_feeds, m->pFeedDirection);
}

void SelectPaper(HWND page, int id, LONG code, LONG fallback) {
    // The fallback is tried when the list has no entry for code, for example a stored size that
    // this printer doesn't offer. The settings keep their code; this changes the shown selection
    // alone.
    if (!SelectByCode(page, id, code)) SelectByCode(page, id, fallback);
}

// ---- Readers ----------------------------------------------------------------------------------------

void UpdatePaperDimensions(SheetPage* param) {
    // Derives the sizes and margins from the two paper codes, so it has to run after either code
    // changes. It does nothing until the output list has been loaded.
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    DEVMODEW* dm = PublicDevMode(param);
    if (!m || !o || g_outPapers.empty()) return;
    LONG w = 0, l = 0;
    LONG area[4] = {};
    // When the lookup fails, the paper size and margins of the previous selection stay, and the
    // output size below may then be taken from them.
    if (GetPaperSizeAndArea(m, dm, o, o->nPaperSize, FALSE, &w, &l, area)) {
        o->sizPaper.cx = static_cast<SHORT>(w);
        o->sizPaper.cy = static_cast<SHORT>(l);
        // The area comes back in the order left, top, right, bottom.
        o->rcMargin.left = static_cast<SHORT>(area[0]);
        o->rcMargin.top = static_cast<SHORT>(area[1]);
        o->rcMargin.right = static_cast<SHORT>(area[2]);
        o->rcMargin.bottom = static_cast<SHORT>(area[3]);
    }
    // These two codes bring no size of their own: the output takes the size just stored for the
    // input paper, so this test must follow the block above. A paper of 2100 by 2970 gives an
    // output of 2100 by 2970. A failed output lookup ends the same way.
    if (o->nOutPaperSize == 356 || o->nOutPaperSize == 357) {
        o->sizOutPaper = o->sizPaper;
    } else if (GetOutputPaperSize(m, o, &w, &l)) {
        o->sizOutPaper.cx = static_cast<SHORT>(w);
        o->sizOutPaper.cy = static_cast<SHORT>(l);
    } else {
        o->sizOutPaper = o->sizPaper;
    }
    // The public device mode gets the input paper's size, not the output's. ReadPaperSize replaces
    // these two values after its call.
    if (dm) {
        dm->dmPaperLength = o->sizPaper.cy;
        dm->dmPaperWidth = o->sizPaper.cx;
    }
}

bool ReadPaperSize(HWND page, SheetPage* param) {
    // A page without the list has nothing to read, which counts as success. A list without a
    // selection does not, and fails before any setting is touched.
    if (!HasControl(page, IDC_BASICS_PAPER_SIZE_LIST)) return true;
    const PageItem* item = SelectedItem(page, IDC_BASICS_PAPER_SIZE_LIST);
    OEMDEV* o = Settings(param);
    if (!item || !o || g_papers.empty()) return false;
    o->nPaperSize = static_cast<SHORT>(item->code);
    if (DEVMODEW* dm = PublicDevMode(param)) {
        dm->dmPaperSize = static_cast<SHORT>(item->code);
        // dmFields tells which members of the device mode are valid. The user size needs its
        // length and width declared; for other codes dmPaperSize alone names the paper, so those
        // two bits are cleared lest old dimensions override it. While the session is tracking, the
        // fields stay as they are.
        if (!IsSessionTracking(param)) {
            if (item->code == kUserSize)
                dm->dmFields |= DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
            else
                dm->dmFields = (dm->dmFields | DM_PAPERSIZE) & ~static_cast<DWORD>(DM_PAPERLENGTH | DM_PAPERWIDTH);
        }
    }
    // Stored before UpdatePaperDimensions, which passes the whole settings to the size lookup; in
    // the other order the lookup would be given the dimensions of the previous selection.
    if (IsCustomOrFormCode(item->code)) {
        o->sizServerPaper.cx = static_cast<SHORT>(item->width);
        o->sizServerPaper.cy = static_cast<SHORT>(item->length);
    }
    UpdatePaperDimensions(param);
    // Must follow UpdatePaperDimensions, which writes sizPaper into the same two members. The user
    // size publishes its dimensions from sizInUserDefPaperMM instead, and other papers publish 0
    // because their code says enough.
    if (DEVMODEW* dm = PublicDevMode(param)) {
        if (item->code == kUserSize) {
            dm->dmPaperLength = o->sizInUserDefPaperMM.cy;
            dm->dmPaperWidth = o->sizInUserDefPaperMM.cx;
        } else {
            dm->dmPaperLength = 0;
            dm->dmPaperWidth = 0;
        }
    }
    // The host's form list is matched by the displayed name, except for the user size, which is
    // taken as the last form item.
    if (item->code == kUserSize)
        SelectLastFormItem(param);
    else
        SelectHostItemParam(param, DMPUB_FORMNAME, item->text);
    return true;
}

bool ReadOutPaperSize(HWND page, SheetPage* param) {
    if (!HasControl(page, IDC_BASICS_OUT_PAPER_SIZE_LIST)) return true;
    const PageItem* item = SelectedItem(page, IDC_BASICS_OUT_PAPER_SIZE_LIST);
    OEMDEV* o = Settings(param);
    if (!o) return false;
    // Unlike the input paper, a missing selection is no failure: the old code stays and the
    // dimensions are still worked out again.
    if (item) o->nOutPaperSize = static_cast<SHORT>(item->code);
    UpdatePaperDimensions(param);
    return true;
}

bool ReadZoomMode(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    // The automatic button alone decides; when it is not checked the mode is manual. A page
    // without the button keeps the stored mode, and the result is false just when there are no
    // settings.
    if (o && HasControl(page, IDC_BASICS_ZOOM_AUTO)) o->bScaleAuto = IsChecked(page, IDC_BASICS_ZOOM_AUTO) ? 1 : 0;
    return o != nullptr;
}

bool ReadZoomValue(HWND page, SheetPage* param, bool validating) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT)) return true;
    BOOL ok = FALSE;
    // ok stays FALSE for an empty or non-numeric field, which sets that case apart from a typed 0.
    const LONG value = static_cast<LONG>(GetDlgItemInt(page, IDC_BASICS_ZOOM_MANUAL_EDIT, &ok, TRUE));
    // On My Tab an empty field or 0 leaves the stored zoom alone and raises no message, even while
    // validating.
    if (IsPageInMyTab(param) && (!ok || value == 0)) return true;
    LONG min, max;
    ZoomLimits(&min, &max);
    // The range counts just for a manual zoom on a validating call. With limits 25 to 400, a typed
    // 500 then shows the message and nScale keeps its old value. While the user is still typing,
    // validating is false, so a half-typed 1 on the way to 150 passes without a message.
    if (validating && !o->bScaleAuto && (!ok || value < min || value > max)) {
        MsgBoxById(page, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_ZOOM_RANGE, MB_ICONWARNING | MB_OK, min, max);
        return false;
    }
    if (ok) o->nScale = static_cast<SHORT>(value);
    return true;
}

bool ReadOrientation(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_BASICS_PORTRAIT)) return o != nullptr;
    // 1 and 2 equal DMORIENT_PORTRAIT and DMORIENT_LANDSCAPE, so the value goes into the public
    // device mode unchanged.
    o->nOrientation = IsChecked(page, IDC_BASICS_PORTRAIT) ? 1 : 2;
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmOrientation = o->nOrientation;
    SelectHostItemParam(param, DMPUB_ORIENTATION,
                        MAKEINTRESOURCEW(o->nOrientation == 1 ? IDS_CPSUI_PORTRAIT : IDS_CPSUI_LANDSCAPE));
    return true;
}

// The four settings that mean something only for one orientation follow it.
bool NormalizeForOrientation(SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return false;
    bool changed = NormalizeEdgeByOrientation(o) != FALSE;
    // The call stands left of the || so that it runs whatever came before. Written as changed ||
    // Normalize..., the first change would skip the remaining normalizers and leave their settings
    // unfit for the new orientation.
    changed = NormalizeSheetKindSetting(m, o) != FALSE || changed;
    changed = NormalizeStaplePosition(m, o) != FALSE || changed;
    changed = NormalizePunchPosition(m, o) != FALSE || changed;
    return changed;
}

// Dereferences o, so callers check it first. The index can lie outside the per-tray records; the
// users below accept 0 to 10.
LONG SourceEntry(const OEMDEV* o) { return GetTrayEntryIndex(o->nDefaultSource, o); }

bool PerSourceType() {
    const ModelData* m = Model();
    // A model that sets media types in detail is excluded even when it has the per-tray setting.
    // This gates StoreSourceType and LoadSourceType, but not TakeSourceMediaType.
    return m && m->PaperSourceTraySetting && !m->MediaTypeDetail;
}

void StoreSourceType(OEMDEV* o) {
    const LONG at = SourceEntry(o);
    // Copies the document's media type into the record of the current source, so nMediaType and
    // nDefaultSource must both be up to date before the call.
    if (PerSourceType() && at >= 0 && at <= 10) o->PTInfoEach[at].nPaperType2 = o->nMediaType;
}

void LoadSourceType(HWND page, OEMDEV* o) {
    // The reverse of StoreSourceType: the tray's remembered type becomes the document's. The
    // automatic source is left out, since it stands for no single tray.
    const LONG at = SourceEntry(o);
    if (!PerSourceType() || o->nDefaultSource == kAutoSource || at < 0 || at > 10) return;
    // 0 means that the tray has no type recorded. With a document type of 3, a record of 0 leaves
    // 3 and a record of 5 makes it 5; the list is then set to the result either way.
    if (o->PTInfoEach[at].nPaperType2) o->nMediaType = o->PTInfoEach[at].nPaperType2;
    SelectByCode(page, IDC_BASICS_MEDIA_TYPE_LIST, o->nMediaType);
}

bool TakeSourceMediaType(HWND page, OEMDEV* o) {
    // Differs from LoadSourceType in that the automatic source has a record of its own here and a
    // recorded 0 is taken over as it is. The public device mode is not updated.
    const LONG at = SourceEntry(o);
    if (o->nDefaultSource == kAutoSource)
        o->nMediaType = o->PTInfoAuto.nPaperType2;
    else if (at >= 0 && at <= 10)
        o->nMediaType = o->PTInfoEach[at].nPaperType2;
    else
        return false;
    SelectByCode(page, IDC_BASICS_MEDIA_TYPE_LIST, o->nMediaType);
    return true;
}

bool IsTransparencyType(SHORT code) {
    const ModelData* m = Model();
    // The type is recognised by its record name, ignoring case, and not by its code. The first
    // record with the code decides; a code that is not in the table is no transparency.
    for (const OptionParamItem* r = m ? m->pMediaType : nullptr; r && r->szName[0]; ++r)
        if (r->nValue == code) return lstrcmpiA(r->szName, "OHP") == 0 || lstrcmpiA(r->szName, "OHP2") == 0;
    return false;
}

// On a host-built context a change that would leave transparency interleave with copies above 1 and
// no collation asks first; false when the user keeps the interleave (the change is refused). Yes
// switches the interleave off.
bool ConfirmTransparency(HWND page, SheetPage* param, LONG copies, BYTE collate, SHORT mediaType) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    // The question matters just while interleave is on and the model supports it; in other cases
    // the change goes through unasked.
    if (!IsHostBuiltContext(param) || !m || !o || !m->OHP_Interleave || !m->OHPPrint || !o->bOHP) return true;
    // The arguments describe the state after the change, so callers ask before they store. With
    // interleave on and a transparency type, going from 1 to 2 copies without collation brings up
    // the question; with collation on it doesn't.
    if (collate || copies <= 1 || !IsTransparencyType(mediaType)) return true;
    if (ChangeQuestionBox(page, 132) != IDYES) return false;
    o->bOHP = 0;
    MarkChanged(page, param, true);
    RefreshPreviewPane(page);
    return true;
}

bool ReadMediaType(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    // A model with detailed media types does not use this list, so the stored type is left alone.
    if (!o || (m && m->MediaTypeDetail) || !HasControl(page, IDC_BASICS_MEDIA_TYPE_LIST)) return o != nullptr;
    const PageItem* item = SelectedItem(page, IDC_BASICS_MEDIA_TYPE_LIST);
    if (!item) return true;
    // The list already shows the new type at this point, so a refusal has to select the old one
    // again to keep page and settings in step. An unchanged type asks nothing.
    if (item->code != o->nMediaType &&
        !ConfirmTransparency(page, param, o->nCopies, o->bCollate, static_cast<SHORT>(item->code))) {
        SelectByCode(page, IDC_BASICS_MEDIA_TYPE_LIST, o->nMediaType);
        return false;
    }
    o->nMediaType = static_cast<SHORT>(item->code);
    // Needs the new nMediaType from the line above, which it copies into the tray's record.
    StoreSourceType(o);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmMediaType = static_cast<DWORD>(item->code);
    SelectHostItemParam(param, DMPUB_MEDIATYPE, item->text);
    return true;
}

bool ReadSource(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, IDC_BASICS_IN_TRAY_LIST);
    if (!o || !item) return o != nullptr;
    // Changes the source alone. The media type that belongs to the new tray comes from
    // LoadSourceType or TakeSourceMediaType, which look up the tray from nDefaultSource and
    // therefore run after this.
    o->nDefaultSource = static_cast<SHORT>(item->code);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmDefaultSource = static_cast<SHORT>(item->code);
    SelectHostItemParam(param, DMPUB_DEFSOURCE, item->text);
    return true;
}

bool ReadCopies(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_BASICS_COPIES_SPIN)) return o != nullptr;
    BOOL failed = FALSE;
    // The count comes from the spin control's position. No range is checked here; CheckTypedCopies
    // does that on the edit field's text.
    const LONG pos = static_cast<LONG>(
        SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
    // On My Tab a position of 0 leaves the stored count as it is.
    if (IsPageInMyTab(param) && pos == 0) return true;
    // Compared with the stored count first, so repeated notices for the same number ask nothing.
    // After a refusal the edit field gets the old count back and nothing is stored.
    if (pos != o->nCopies && !ConfirmTransparency(page, param, pos, o->bCollate, o->nMediaType)) {
        SetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, o->nCopies, FALSE);
        return false;
    }
    o->nCopies = static_cast<WORD>(pos);
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmCopies = static_cast<SHORT>(pos);
    SetHostItemSel(param, DMPUB_COPIES_COLLATE, pos);
    return true;
}

// The typed copy count checked against the limits when the page is left.
bool CheckTypedCopies(HWND page) {
    if (!HasControl(page, IDC_BASICS_COPIES_EDIT)) return true;
    BOOL ok = FALSE;
    const LONG value = static_cast<LONG>(GetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, &ok, FALSE));
    LONG min, max;
    CopiesLimits(&min, &max);
    // An empty field fails through ok. With limits 1 to 9999, a typed 0 or 10000 fails as well,
    // and the message names both limits.
    if (ok && value >= min && value <= max) return true;
    MsgBoxById(page, MSG_SETTING_ERROR, MSG_OUT_OF_RANGE, MSG_COPIES_RANGE, MB_ICONWARNING | MB_OK, min, max);
    return false;
}

bool ReadChecks(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return false;
    if (HasControl(page, IDC_BASICS_COLLATE)) {
        const BYTE collate = IsChecked(page, IDC_BASICS_COLLATE) ? 1 : 0;
        // Turning collation off is what can bring up the question. A refusal restores the check
        // box and returns at once, so the boxes below are not read on that call.
        if (collate != o->bCollate && !ConfirmTransparency(page, param, o->nCopies, collate, o->nMediaType)) {
            SetCheck(page, IDC_BASICS_COLLATE, o->bCollate);
            return false;
        }
        o->bCollate = collate;
        // The public device mode and the host's copies item follow the collation on a host-built
        // context alone; elsewhere just the driver's own settings change.
        if (IsHostBuiltContext(param)) {
            if (DEVMODEW* dm = PublicDevMode(param)) dm->dmCollate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
            SetCollateCheck(param, DMPUB_COPIES_COLLATE, collate);
        }
    }
    // Each box is read only where the page has it. An absent control would read as unchecked and
    // wipe a setting that this page does not show.
    if (HasControl(page, IDC_BASICS_JOB_OFFSET)) o->bJobOffset = IsChecked(page, IDC_BASICS_JOB_OFFSET) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_PAPER_OPTION1))
        o->bPaperOption1 = IsChecked(page, IDC_BASICS_PAPER_OPTION1) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_PAPER_OPTION2))
        o->bPaperOption2 = IsChecked(page, IDC_BASICS_PAPER_OPTION2) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_FULL_BLEED)) o->nFullBleed = IsChecked(page, IDC_BASICS_FULL_BLEED) ? 1 : 0;
    if (HasControl(page, IDC_BASICS_FULL_BLEED_POST_CARD))
        o->bFullBleed_PostCard = IsChecked(page, IDC_BASICS_FULL_BLEED_POST_CARD) ? 1 : 0;
    return true;
}

bool ReadOutputMethod(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o || !HasControl(page, IDC_BASICS_OUTPUT_METHOD_LIST)) return o != nullptr;
    const PageItem* item = SelectedItem(page, IDC_BASICS_OUTPUT_METHOD_LIST);
    // No selection is a failure here, whereas ReadFeed and ReadSource treat it as nothing to do.
    if (!item) return false;
    o->nOutputMethod = static_cast<BYTE>(item->code);
    return true;
}

bool ReadFeed(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, IDC_BASICS_FEED_DIRECTION_LIST);
    if (!o || !item) return o != nullptr;
    o->nFeedDirection = static_cast<SHORT>(item->code);
    return true;
}

// ---- Showing the values -----------------------------------------------------------------------------

void ShowZoom(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return;
    LONG min, max;
    ZoomLimits(&min, &max);
    SetCheck(page, IDC_BASICS_ZOOM_AUTO, o->bScaleAuto != 0);
    SetCheck(page, IDC_BASICS_ZOOM_MANUAL, o->bScaleAuto == 0);
    // In automatic mode the range starts at 1, because the computed percentage may lie below the
    // manual minimum. With limits 25 to 400 and a computed 18, a range from 25 would pull the
    // position up to 25. The range is therefore set before the position.
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_SPIN, UDM_SETRANGE32, static_cast<WPARAM>(o->bScaleAuto ? 1 : min),
                        max);
    LONG shown = o->nScale;
    // The computed percentage is shown but not stored, so nScale still holds the manual value. A
    // result of 0 or less falls back to showing nScale.
    if (o->bScaleAuto) {
        const LONG automatic = GetAutoZoomPercent(Model(), PublicDevMode(param), o);
        if (automatic > 0) shown = automatic;
    }
    SendDlgItemMessageW(page, IDC_BASICS_ZOOM_MANUAL_SPIN, UDM_SETPOS32, 0, shown);
    if (HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT))
        SetDlgItemInt(page, IDC_BASICS_ZOOM_MANUAL_EDIT, static_cast<UINT>(shown), TRUE);
}

void ShowValues(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    // The defaults serve the two paper lists as a fallback when the stored code is not offered;
    // without defaults the fallback code is 0.
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (!o) return;
    SelectPaper(page, IDC_BASICS_PAPER_SIZE_LIST, o->nPaperSize, d ? d->nPaperSize : 0);
    SelectPaper(page, IDC_BASICS_OUT_PAPER_SIZE_LIST, o->nOutPaperSize, d ? d->nOutPaperSize : 0);
    SelectByCode(page, IDC_BASICS_IN_TRAY_LIST, o->nDefaultSource);
    SelectByCode(page, IDC_BASICS_MEDIA_TYPE_LIST, o->nMediaType);
    SelectByCode(page, IDC_BASICS_OUTPUT_METHOD_LIST, o->nOutputMethod);
    SelectByCode(page, IDC_BASICS_FEED_DIRECTION_LIST, o->nFeedDirection);
    if (HasControl(page, IDC_BASICS_PAPER_PROFILE_LIST)) SetPaperProfileCombo(page, param);
    // Any value other than 2 shows as portrait, so the pair has exactly one button checked even
    // for an unset orientation.
    SetCheck(page, IDC_BASICS_PORTRAIT, o->nOrientation != 2);
    SetCheck(page, IDC_BASICS_LANDSCAPE, o->nOrientation == 2);
    SetCheck(page, IDC_BASICS_COLLATE, o->bCollate);
    SetCheck(page, IDC_BASICS_JOB_OFFSET, o->bJobOffset);
    SetCheck(page, IDC_BASICS_PAPER_OPTION1, o->bPaperOption1);
    SetCheck(page, IDC_BASICS_PAPER_OPTION2, o->bPaperOption2);
    SetCheck(page, IDC_BASICS_FULL_BLEED, o->nFullBleed != 0);
    SetCheck(page, IDC_BASICS_FULL_BLEED_POST_CARD, o->bFullBleed_PostCard);
    if (HasControl(page, IDC_BASICS_COPIES_SPIN))
        SendDlgItemMessageW(page, IDC_BASICS_COPIES_SPIN, UDM_SETPOS32, 0, o->nCopies);
    if (HasControl(page, IDC_BASICS_COPIES_EDIT)) SetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, o->nCopies, FALSE);
    ShowZoom(page, param);
    // Same rule as in UpdateBasicsControls, applied here so that the zoom controls match the mode
    // just shown.
    const BOOL manual = o->bScaleAuto == 0;
    EnableIfVisible(page, IDC_BASICS_ZOOM_MANUAL_EDIT, manual);
    EnableIfVisible(page, IDC_BASICS_ZOOM_MANUAL_SPIN, manual);
}

ConstraintSheet SheetOf(SheetPage* param) {
    const ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(param));
    const OEMDEV* o = Settings(param);
    // Without a work area the sheet has no custom constraints, but the settings can still be
    // tested.
    if (!w) return {o, nullptr, 0, nullptr, 0};
    return {o, w->InCustom, w->nInCustomCount, w->OutCustom, w->nOutCustomCount};
}

// The constraint engine disables the controls of restricted features in its own pass; the page
// enables none of them again.
bool FeatureDisabled(LONG control) {
    const LONG feature = FindConstraintFeatureByControl(control);
    // Feature numbers start at 1; 0 or less means that no feature governs the control, which then
    // counts as enabled and must not index the table.
    return feature > 0 && ConstraintFeatureTable()[feature].bMarked != 0;
}

void FullBleedAvailability(HWND page, SheetPage* param, bool clear) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    const ConstraintSheet sheet = SheetOf(param);
    // With clear set, a conflict also switches the setting off. UpdateBasicsControls passes false,
    // so a plain refresh of the controls does not alter this setting.
    if (clear && IsFullBleedConflict(&sheet)) o->nFullBleed = 0;
    // Paper that is too small disables the box outright on models with this dependency. Otherwise
    // it is enabled unless the constraint engine has marked its feature.
    if (m && m->FullBleedDepend && IsFullBleedPaperTooSmall(&sheet)) {
        if (HWND c = GetDlgItem(page, IDC_BASICS_FULL_BLEED)) EnableWindow(c, FALSE);
    } else {
        EnableIfVisible(page, IDC_BASICS_FULL_BLEED, !FeatureDisabled(IDC_BASICS_FULL_BLEED));
    }
}

void ZoomFullBleedCoupling(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    // Full bleed on such a model goes with a zoom of 100 percent: the field shows 100 and all zoom
    // controls are locked. Neither nScale nor bScaleAuto is changed, so the user's own zoom is
    // still stored.
    if (m && m->FullBleedDepend && o->nFullBleed) {
        if (HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT)) SetDlgItemInt(page, IDC_BASICS_ZOOM_MANUAL_EDIT, 100, TRUE);
        for (int id : {IDC_BASICS_ZOOM_AUTO, IDC_BASICS_ZOOM_MANUAL, IDC_BASICS_ZOOM_MANUAL_EDIT,
                       IDC_BASICS_ZOOM_MANUAL_SPIN, IDC_BASICS_ZOOM_MANUAL_PERCENT})
            if (HWND c = GetDlgItem(page, id)) EnableWindow(c, FALSE);
        return;
    }
    // Without full bleed the field returns to the computed percentage in automatic mode. A result
    // of 0 or less leaves the field as it stands.
    if (o->bScaleAuto) {
        const LONG automatic = GetAutoZoomPercent(m, PublicDevMode(param), o);
        if (automatic > 0 && HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT))
            SetDlgItemInt(page, IDC_BASICS_ZOOM_MANUAL_EDIT, static_cast<UINT>(automatic), TRUE);
    }
    EnableIfVisible(page, IDC_BASICS_ZOOM_AUTO, TRUE);
}

bool FixedSecurePrint(SheetPage* param) {
    return IsSecurePrintFixedOnPrinter(GetSessionPrinter(param), Model(), GetDevOption(param),
                                       ProcDeviceOptionTable()) != FALSE;
}

bool AuthButtonBlocked(SheetPage* param) {
    const ModelData* m = Model();
    const DEVOPTION* d = GetDevOption(param);
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    // All of these must hold before an option value matters: a system before Vista, a connected
    // network printer, and EMF spooling both supported by the model and switched on in the device
    // options. After that a single match below is enough to block the button.
    if (!m || !d || IsVistaOrLater() || !IsPrinterConnection(GetSessionPrinter(param)) || !m->EMFSpool || !d->nEMFSpool)
        return false;
    return IsDevOptionValue(d, table, "DevUserAuthentication", "DevUserAuthentic_Engin") ||
           IsDevOptionValue(d, table, "DevUserAuthentication", "DevUserAuthentic_GeneralSV") ||
           IsDevOptionValue(d, table, "DevUserAuthentication", "DevUserAuthentic_InterSV") ||
           IsDevOptionValue(d, table, "DevAccountTrack", "DevAccountTrack_Ena");
}

}  // namespace basics

using namespace basics;

void UpdateBasicsControls(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!o) return;
    const BOOL manual = o->bScaleAuto == 0;
    EnableIfVisible(page, IDC_BASICS_ZOOM_MANUAL_EDIT, manual);
    EnableIfVisible(page, IDC_BASICS_ZOOM_MANUAL_SPIN, manual);
    EnablePaperTypeControls(page, param);
    UpdateDeviceLinkButton(page, param);
    if (HasControl(page, IDC_BASICS_AUTHENTICATION_SETTING))
        EnableIfVisible(page, IDC_BASICS_AUTHENTICATION_SETTING,
                        !AuthButtonBlocked(param) && !FeatureDisabled(IDC_BASICS_AUTHENTICATION_SETTING));
    // On a model without job retention the list's state is left untouched. With it, the list is
    // locked by a marked feature or by a secure print fixed on the printer.
    if (m && m->JobRetention)
        EnableIfVisible(page, IDC_BASICS_OUTPUT_METHOD_LIST,
                        !FeatureDisabled(IDC_BASICS_OUTPUT_METHOD_LIST) && !FixedSecurePrint(param));
    // The profile controls go off for one combination alone: a model with entry paper names of
    // type 2 and output code 357.
    const BOOL profileOff = m && m->EntryPaperName && m->EntryPaperType == 2 && o->nOutPaperSize == 357;
    EnableIfVisible(page, IDC_BASICS_PAPER_PROFILE, !profileOff);
    EnableIfVisible(page, IDC_BASICS_PAPER_PROFILE_LIST, !profileOff);
    // Follows the check box on the page and not the stored bJobOffset.
    if (m && m->OffsetSetting) EnableIfVisible(page, IDC_BASICS_OFFSET_SETTING, IsChecked(page, IDC_BASICS_JOB_OFFSET));
    EnableIfVisible(page, IDC_BASICS_ENTRY_NAME_SELECT, TRUE);
    const BOOL feedOff = m && m->FeedDirection && o->InTrayPPFValue.nPPFIndex != 0;
    EnableIfVisible(page, IDC_BASICS_FEED_DIRECTION, !feedOff);
    EnableIfVisible(page, IDC_BASICS_FEED_DIRECTION_LIST, !feedOff);
    FullBleedAvailability(page, param, false);
    // Has to come after the enabling above: the list holds several of the same controls, such as
    // the zoom field and the output method list, and a later enable would undo the lock.
    DisableWithoutPermission(page, param, kSettingsControls);
    if (m && m->FullBleed_PostCard) {
        const FrameworkWorkArea* w = FrameworkArea(param);
        // A missing work area counts as not allowed. The box is then disabled and the icon appears
        // in its place as the sign of it; the icon is hidden once the box can be used.
        const bool ok = w && w->FullBleedPostcardOk == 1;
        EnableIfVisible(page, IDC_BASICS_FULL_BLEED_POST_CARD, ok);
        if (HWND icon = GetDlgItem(page, IDC_BASICS_FULL_BLEED_POST_CARD_ICON))
            ShowWindow(icon, ok ? SW_HIDE : SW_SHOW);
    }
}
