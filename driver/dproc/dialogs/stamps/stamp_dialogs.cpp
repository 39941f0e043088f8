// The stamp popups of the Stamp/Composition page: the date and time format (2083), the date, time and
// page-number stamp (2055, 191, 223), numbering (193, 224), the page-number format (2551) and the
// header/footer numbering (143). Each edits the sheet's OEMDEV in place; accepted changes go in at
// once and Cancel puts back the copy taken at opening.
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "framework/stamp_dialog_kit.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"

using namespace stampkit;

namespace {

const ModelData* Model() { return ProcModel(); }

// The display text without its enclosing characters (one at each end).
void Unbracketed(const WCHAR* text, WCHAR* out, size_t capacity) {
    out[0] = 0;
    const size_t n = static_cast<size_t>(lstrlenW(text));
    if (n < 2) return;
    const size_t keep = n - 2 < capacity - 1 ? n - 2 : capacity - 1;
    std::memcpy(out, text + 1, keep * sizeof(WCHAR));
    out[keep] = 0;
}

// The date sample: the date text, and the time text after a blank when the time is printed; false
// when either value matches no item.
bool DateSample(const OemDateTimeFormat& f, WCHAR (&out)[128]) {
    out[0] = 0;
    const OptionItem* date = nullptr;
    const OptionItem* time = nullptr;
    for (const OptionItem* r : ListRows("DateFormat"))
        if (r->nValue == static_cast<LONG>(f.wDateFormat)) date = r;
    for (const OptionItem* r : ListRows("TimeFormat"))
        if (r->nValue == static_cast<LONG>(f.wTimeFormat)) time = r;
    if (!date || !time) return false;
    WCHAR part[64] = {};
    Unbracketed(date->szText, part, 64);
    lstrcpynW(out, part, 128);
    if (f.bTimeFormat) {
        Unbracketed(time->szText, part, 64);
        const int n = lstrlenW(out);
        if (n < 126) {
            out[n] = u' ';
            lstrcpynW(out + n + 1, part, 127 - n);
        }
    }
    return true;
}

}  // namespace

// ==== Date and time format (2083) ==========================================================

namespace {

constexpr WORD kDateTimeHook = 151;
const HelpPair kDateTimeHelp[] = {{2084, 5910}, {2085, 5910}, {2086, 5920}, {2087, 5920}, {2621, 5925},
                                  {2622, 5925}, {2623, 5926}, {2624, 5926}, {2088, 5930}, {2089, 5930},
                                  {1032, 9510}, {0, 0}};

struct DateTimeState {
    const void* session = nullptr;
    HWND tip = nullptr;
    OwnCopy copy;
};

void DateTimeShow(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    const OemDateTimeFormat* f = DateTimeTargetRecord(session);
    if (!o || !f) return;
    Fill(dlg, 2085, ListRows("DateFormat"));
    Fill(dlg, 2087, ListRows("TimeFormat"));
    Fill(dlg, 2622, ListRows("DateTimeFont"));
    Fill(dlg, 2624, ListRows("DateTimeFontSize"));
    Select(dlg, 2085, f->wDateFormat);
    Select(dlg, 2087, f->wTimeFormat);
    Select(dlg, 2622, o->DateTimePageNo.nDT_Font);
    Select(dlg, 2624, o->DateTimePageNo.nDT_FontSize);
    SetCheck(dlg, 2086, f->bTimeFormat != 0);
}

void DateTimeSample(HWND dlg, const void* session) {
    const OemDateTimeFormat* f = DateTimeTargetRecord(session);
    if (!f) return;
    // The sample follows the lists; without a date selection it stays empty.
    const OptionItem* date = Selected(dlg, 2085);
    const OptionItem* time = Selected(dlg, 2087);
    WCHAR text[128] = {};
    if (date) {
        Unbracketed(date->szText, text, 64);
        if (IsChecked(dlg, 2086) && time) {
            WCHAR part[64] = {};
            Unbracketed(time->szText, part, 64);
            const int n = lstrlenW(text);
            text[n] = u' ';
            lstrcpynW(text + n + 1, part, 127 - n);
        }
    }
    SetText(dlg, 2089, text);
    EnableIfVisible(dlg, 2087, f->bTimeFormat != 0);
    if (!HasChangePermission(session))
        Disable(dlg, {2084, 2085, 2086, 2087, 2621, 2622, 2623, 2624, 2088, 2089, 1032});
}

// A list or the check box changed: the field written, the change checked, refused ones put back.
void DateTimeChange(HWND dlg, DateTimeState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    OemDateTimeFormat* f = DateTimeTargetRecord(s->session);
    if (!o || !f) return;
    const OptionItem* item = id == 2086 ? nullptr : Selected(dlg, id);
    if (id != 2086 && !item) return;
    const OEMDEV before = *o;
    switch (id) {
        case 2085: f->wDateFormat = static_cast<WORD>(item->nValue); break;
        case 2087: f->wTimeFormat = static_cast<WORD>(item->nValue); break;
        case 2622: o->DateTimePageNo.nDT_Font = static_cast<BYTE>(item->nValue); break;
        case 2624: o->DateTimePageNo.nDT_FontSize = static_cast<BYTE>(item->nValue); break;
        case 2086: f->bTimeFormat = IsChecked(dlg, 2086) ? 1 : 0; break;
    }
    if (Refused(Constraints(dlg, s->tip, static_cast<WORD>(id)))) {
        const OemDateTimeFormat* was = DateTimeTarget(s->session) == 1 ? &before.CP_DateTime : &before.DPE_DateTime;
        switch (id) {
            case 2085: f->wDateFormat = was->wDateFormat; Select(dlg, id, f->wDateFormat); break;
            case 2087: f->wTimeFormat = was->wTimeFormat; Select(dlg, id, f->wTimeFormat); break;
            case 2622: o->DateTimePageNo.nDT_Font = before.DateTimePageNo.nDT_Font; Select(dlg, id, o->DateTimePageNo.nDT_Font); break;
            case 2624:
                o->DateTimePageNo.nDT_FontSize = before.DateTimePageNo.nDT_FontSize;
                Select(dlg, id, o->DateTimePageNo.nDT_FontSize);
                break;
            case 2086: f->bTimeFormat = was->bTimeFormat; SetCheck(dlg, 2086, f->bTimeFormat != 0); break;
        }
    }
    DateTimeSample(dlg, s->session);
}

bool DateTimeOk(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    OemDateTimeFormat* f = DateTimeTargetRecord(session);
    if (!o || !f) return true;
    const ModelData* m = Model();
    const OptionItem* date = Selected(dlg, 2085);
    if (!date) return FocusDlgItem(dlg, 2085), false;
    f->wDateFormat = static_cast<WORD>(date->nValue);
    const OptionItem* time = Selected(dlg, 2087);
    if (!time) return FocusDlgItem(dlg, 2087), false;
    f->wTimeFormat = static_cast<WORD>(time->nValue);
    f->bTimeFormat = IsChecked(dlg, 2086) ? 1 : 0;
    if (m && m->DateTimeFont) {
        const OptionItem* font = Selected(dlg, 2622);
        if (!font) return FocusDlgItem(dlg, 2622), false;
        o->DateTimePageNo.nDT_Font = static_cast<BYTE>(font->nValue);
    }
    if (m && m->DateTimeFontSize) {
        const OptionItem* size = Selected(dlg, 2624);
        if (!size) return FocusDlgItem(dlg, 2624), false;
        o->DateTimePageNo.nDT_FontSize = static_cast<BYTE>(size->nValue);
    }
    return true;
}

void DateTimeDefault(HWND dlg, DateTimeState* s) {
    FocusDlgItem(dlg, 1032);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (o && d) {
        if (DateTimeTarget(s->session) == 1) {
            o->CP_DateTime = d->CP_DateTime;
        } else {
            o->DPE_DateTime = d->DPE_DateTime;
            o->DateTimePageNo.nDT_Font = d->DateTimePageNo.nDT_Font;
            o->DateTimePageNo.nDT_FontSize = d->DateTimePageNo.nDT_FontSize;
        }
    }
    DateTimeShow(dlg, s->session);
    DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
    DateTimeSample(dlg, s->session);
}

}  // namespace

INT_PTR CALLBACK DateTimeDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(kDateTimeHook, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<DateTimeState>(dlg);
    switch (message) {
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kDateTimeHelp) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<DateTimeState>(dlg, lp);
            ApplyTexts(dlg, FindDispTable("Dlg_DateTimeFormat"));
            CreateStopIconToolTips(dlg);
            s->tip = CreateToolTipWnd(dlg);
            s->copy.Take(s->session);
            DateTimeShow(dlg, s->session);
            DateTimeSample(dlg, s->session);
            const ModelData* m = Model();
            if (!m || !m->DateTimeFont) Hide(dlg, {2621, 2622});
            if (!m || !m->DateTimeFontSize) Hide(dlg, {2623, 2624});
            return TRUE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(2085, CBN_SELENDOK):
                case MAKEWPARAM(2087, CBN_SELENDOK):
                case MAKEWPARAM(2622, CBN_SELENDOK):
                case MAKEWPARAM(2624, CBN_SELENDOK):
                case MAKEWPARAM(2086, BN_CLICKED): DateTimeChange(dlg, s, LOWORD(wp)); return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (DateTimeOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(1032, BN_CLICKED): DateTimeDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5900); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (s && s->tip) DestroyWindow(s->tip);
            Release<DateTimeState>(dlg);
            return FALSE;
    }
    return FALSE;
}

// ==== Page-number format (2551) ============================================================

namespace {

LONG g_pageNumberLow = 1, g_pageNumberHigh = 9999;
const HelpPair kPageFormatHelp[] = {{2552, 4562}, {2553, 4562}, {2554, 4564}, {2555, 4564}, {2556, 4564},
                                    {2557, 4564}, {1606, 4566}, {2241, 4566}, {1378, 4566}, {1392, 4566},
                                    {2625, 4570}, {2626, 4570}, {2627, 4571}, {2628, 4571}, {2559, 4568},
                                    {2560, 4568}, {2561, 4569}, {2562, 4569}, {1032, 9510}, {0, 0}};

struct PageFormatState {
    const void* session = nullptr;
    OwnCopy copy;
    DispStringEntry table[16] = {};
    HWND tip = nullptr;
};

bool ChapterShown() {
    const ModelData* m = Model();
    return !m || m->DPE_PN_ChapterNum != 0;
}

void PageFormatSample(HWND dlg, const void* session) {
    WCHAR text[260] = {};
    FormatNumberingText(GetDocSettings(session), text);
    SetText(dlg, 2560, text);
}

void ChapterPages(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    const bool on = ChapterShown() && !IsControlRestricted(2551, 2555, ConstraintFeatureTable);
    EnableIfVisible(dlg, 2561, on);
    EnableIfVisible(dlg, 2562, on);
    WCHAR text[513] = {};
    if (on && o) std::memcpy(text, o->szChapterPage, sizeof o->szChapterPage);
    SetText(dlg, 2562, text);
}

void PageFormatShow(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    Select(dlg, 2553, o->DateTimePageNo.bPN_PageNumFormat);
    Select(dlg, 2626, o->DateTimePageNo.nPN_Font);
    Select(dlg, 2628, o->DateTimePageNo.nPN_FontSize);
    SetNumber(dlg, 2555, o->DateTimePageNo.nPN_ChapterNum);
    SetNumber(dlg, 2241, o->DateTimePageNo.nPN_StartNum);
}

void PageFormatList(HWND dlg, PageFormatState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    const OptionItem* item = Selected(dlg, id);
    if (!o || !item) return;
    BYTE* field = id == 2553 ? &o->DateTimePageNo.bPN_PageNumFormat
                  : id == 2626 ? &o->DateTimePageNo.nPN_Font
                               : &o->DateTimePageNo.nPN_FontSize;
    const BYTE old = *field;
    *field = static_cast<BYTE>(item->nValue);
    if (Refused(Constraints(dlg, s->tip, static_cast<WORD>(id)))) {
        *field = old;
        Select(dlg, id, old);
    }
    if (id == 2553) PageFormatSample(dlg, s->session);
    ChapterPages(dlg, s->session);
}

void PageFormatNumber(HWND dlg, PageFormatState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    LONG value = 0;
    if (id == 2555) {
        if (!ReadNumber(dlg, 2555, &value) || value < 1 || value > 100) return;
        const LONG old = o->DateTimePageNo.nPN_ChapterNum;
        o->DateTimePageNo.nPN_ChapterNum = value;
        if (Refused(Constraints(dlg, s->tip, 2555))) {
            o->DateTimePageNo.nPN_ChapterNum = old;
            SetNumber(dlg, 2555, old);
        }
    } else {
        const bool valid = ReadDigits(dlg, 2241, &value) && value >= g_pageNumberLow && value <= g_pageNumberHigh;
        const LONG old = o->DateTimePageNo.nPN_StartNum;
        if (valid) o->DateTimePageNo.nPN_StartNum = value;
        if (WorkFlags(s->session) & kForcedEditFlag) {
            ClearWorkFlag(s->session, kForcedEditFlag);
        } else if (valid && Refused(Constraints(dlg, s->tip, 2241, 1378))) {
            o->DateTimePageNo.nPN_StartNum = old;
            SetNumber(dlg, 2241, old);
        }
    }
    PageFormatSample(dlg, s->session);
    ChapterPages(dlg, s->session);
}

bool PageFormatOk(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return true;
    const ModelData* m = Model();
    const OptionItem* format = Selected(dlg, 2553);
    if (!format) return FocusDlgItem(dlg, 2553), false;
    o->DateTimePageNo.bPN_PageNumFormat = static_cast<BYTE>(format->nValue);
    LONG value = 0;
    if (ChapterShown()) {
        if (!ReadNumber(dlg, 2555, &value) || value < 1 || value > 100) {
            MsgBoxById(dlg, 1, 2, 447, MB_OK | MB_ICONWARNING, 1, 100);
            return FocusDlgItem(dlg, 2555), false;
        }
        o->DateTimePageNo.nPN_ChapterNum = value;
    }
    if (!ReadNumber(dlg, 2241, &value) || value < g_pageNumberLow || value > g_pageNumberHigh) {
        MsgBoxById(dlg, 1, 2, 98, MB_OK | MB_ICONWARNING, g_pageNumberLow, g_pageNumberHigh);
        return FocusDlgItem(dlg, 2241), false;
    }
    o->DateTimePageNo.nPN_StartNum = value;
    if (m && m->DPE_PN_Font) {
        const OptionItem* font = Selected(dlg, 2626);
        if (!font) return FocusDlgItem(dlg, 2626), false;
        o->DateTimePageNo.nPN_Font = static_cast<BYTE>(font->nValue);
    }
    if (m && m->DPE_PN_FontSize) {
        const OptionItem* size = Selected(dlg, 2628);
        if (!size) return FocusDlgItem(dlg, 2628), false;
        o->DateTimePageNo.nPN_FontSize = static_cast<BYTE>(size->nValue);
    }
    return true;
}

bool WithoutSplitFormat(LONG value) { return value != 4; }

}  // namespace

void SetPageNumberLimits(LONG low, LONG high) {
    g_pageNumberLow = low;
    g_pageNumberHigh = high >= low ? high : low;
}

INT_PTR CALLBACK DateTimePageEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(2551, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<PageFormatState>(dlg);
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (item && (item->CtlID == 2558 || item->CtlID == 2563))
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kPageFormatHelp) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<PageFormatState>(dlg, lp);
            const ModelData* m = Model();
            ReplaceDlgDispStringCmnItem(dlg, FindDispTable("Property_0"));
            // The first-number texts are those of the stamp dialog that opened this one.
            if (const DispStringEntry* own = FindDispTable("Dlg_PageNumStartNum")) {
                size_t n = 0;
                while (n < 15 && own[n].nIds[0] != 0) ++n;
                std::memcpy(s->table, own, (n + 1) * sizeof(DispStringEntry));
                const DispStringEntry* stamp = FindDispTable("Dlg_DateTimePageEdit", m && m->DateTimePage_DlgType == 1 ? 1 : m && m->DateTimePage_DlgType == 3 ? 2 : 3);
                for (const char* key : {"DPE_PageNumStartNum", "DPE_PageNumStartNumRange"}) {
                    const WCHAR* text = stamp ? DispTableText(stamp, key) : nullptr;
                    for (size_t i = 0; text && i < n; ++i)
                        if (std::strcmp(s->table[i].szKey, key) == 0) lstrcpynW(s->table[i].szText, text, DISP_STRING_CHARS);
                }
                ReplaceDlgDispString(dlg, s->table);
            }
            CreateStopIconToolTips(dlg);
            s->tip = CreateToolTipWnd(dlg);
            StoreStopIconRect(dlg, StopIconSlots());
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 2551, FALSE);
            s->copy.Take(s->session);
            SetupSpin(dlg, 2555, 2556, 1, 100);
            SetupSpin(dlg, 2241, 1378, g_pageNumberLow, g_pageNumberHigh);
            if (HWND e = GetDlgItem(dlg, 2555)) SendMessageW(e, EM_SETLIMITTEXT, 3, 0);
            if (HWND e = GetDlgItem(dlg, 2241)) SendMessageW(e, EM_SETLIMITTEXT, 5, 0);
            FillRangeText(dlg, 2557, 1, 100);
            FillRangeText(dlg, 1392, g_pageNumberLow, g_pageNumberHigh);
            const bool three = m && m->DateTimePage_DlgType == 3;
            Fill(dlg, 2553, ListRows("DPE_PN_PageNumFormat", three ? WithoutSplitFormat : nullptr));
            Fill(dlg, 2626, ListRows("DPE_PN_Font"));
            Fill(dlg, 2628, ListRows("DPE_PN_FontSize"));
            PageFormatShow(dlg, s->session);
            PageFormatSample(dlg, s->session);
            ChapterPages(dlg, s->session);
            if (!HasChangePermission(s->session))
                Disable(dlg, {2552, 2553, 2554, 2555, 2556, 2557, 1606, 2241, 1378, 1392, 2625, 2626, 2627, 2628, 2559,
                              2560, 2561, 2562, 1032});
            if (!ChapterShown()) Hide(dlg, {2554, 2555, 2556, 2557, 2558, 2561, 2562, 2563});
            if (!m || !m->DPE_PN_Font) Hide(dlg, {2625, 2626});
            if (!m || !m->DPE_PN_FontSize) Hide(dlg, {2627, 2628});
            return TRUE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (wp) {
                case MAKEWPARAM(2553, CBN_SELENDOK):
                case MAKEWPARAM(2626, CBN_SELENDOK):
                case MAKEWPARAM(2628, CBN_SELENDOK): PageFormatList(dlg, s, LOWORD(wp)); return TRUE;
                case MAKEWPARAM(2555, EN_CHANGE):
                case MAKEWPARAM(2241, EN_CHANGE): PageFormatNumber(dlg, s, LOWORD(wp)); return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (PageFormatOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(1032, BN_CLICKED): {
                    FocusDlgItem(dlg, 1032);
                    OEMDEV* o = GetDocSettings(s->session);
                    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
                    if (o && d) {
                        o->DateTimePageNo.bPN_PageNumFormat = d->DateTimePageNo.bPN_PageNumFormat;
                        o->DateTimePageNo.nPN_ChapterNum = d->DateTimePageNo.nPN_ChapterNum;
                        o->DateTimePageNo.nPN_StartNum = d->DateTimePageNo.nPN_StartNum;
                        o->DateTimePageNo.nPN_Font = d->DateTimePageNo.nPN_Font;
                        o->DateTimePageNo.nPN_FontSize = d->DateTimePageNo.nPN_FontSize;
                    }
                    PageFormatShow(dlg, s->session);
                    PageFormatSample(dlg, s->session);
                    ChapterPages(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4560); return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (s && s->tip) DestroyWindow(s->tip);
            Release<PageFormatState>(dlg);
            return FALSE;
    }
    return FALSE;
}

// ==== Numbering (193, 224) =================================================================

namespace {

const HelpPair kNumbering193Help[] = {{1705, 5440}, {1706, 5440}, {1710, 5420}, {1708, 5420}, {1717, 5450},
                                      {1039, 5450}, {2341, 5450}, {2342, 5450}, {1712, 5430}, {1714, 5430},
                                      {1715, 5430}, {1716, 5430}, {1032, 9510}, {0, 0}};
const HelpPair kNumbering224Help[] = {{2613, 5443}, {2614, 5443}, {1712, 5540}, {1714, 5540}, {1715, 5540},
                                      {1716, 5540}, {2619, 5444}, {2620, 5444}, {1032, 9510}, {0, 0}};

struct NumberingState {
    const void* session = nullptr;
    OwnCopy copy;
    bool second = false;  // layout 224
    LONG low = 1, high = 9999;
    HWND tip = nullptr;
};

WORD NumberingId(const NumberingState* s) { return s->second ? 224 : 193; }

void NumberingLimits(NumberingState* s) {
    const ModelData* m = Model();
    LONG low = 0, high = 0;
    if (s->second && GetSettingRange("NME2_StartNumber", &low, &high) && low <= high) {
    } else if (m && m->NME_StartNumber_Max >= m->NME_StartNumber_Min && m->NME_StartNumber_Max) {
        low = m->NME_StartNumber_Min;
        high = m->NME_StartNumber_Max;
    } else {
        low = 1, high = 9999;
    }
    // The first number is a signed 16-bit field.
    s->low = low < 1 ? 1 : low > 32767 ? 32767 : low;
    s->high = high < s->low ? s->low : high > 32767 ? 32767 : high;
}

void NumberingPermission(HWND dlg, const void* session) {
    if (!HasChangePermission(session))
        Disable(dlg, {1705, 1706, 1710, 1708, 1717, 1039, 2341, 2342, 1712, 1714, 1715, 1716, 1579, 2613, 2614, 2619,
                      2620, 1032});
}

void NumberingShow(HWND dlg, const NumberingState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    Select(dlg, 1706, o->nNumberingType);
    Select(dlg, 1708, o->nNumberingMode);
    Select(dlg, 2342, o->nNumberingDensity);
    Select(dlg, 2614, o->DateTimePageNo.nNM_Style);
    Select(dlg, 2620, o->DateTimePageNo.nNM_FontSize);
    const LONG first = s->second ? o->DateTimePageNo.nNM_StartNum : o->nNumberingStartNum;
    if (HWND spin = GetDlgItem(dlg, 1715)) SendMessageW(spin, UDM_SETPOS32, 0, first);
    SetNumber(dlg, 1714, first);
}

BYTE* NumberingField(OEMDEV* o, int id) {
    switch (id) {
        case 1706: return &o->nNumberingType;
        case 1708: return &o->nNumberingMode;
        case 2342: return &o->nNumberingDensity;
        case 2614: return &o->DateTimePageNo.nNM_Style;
        case 2620: return &o->DateTimePageNo.nNM_FontSize;
    }
    return nullptr;
}

bool NumberingOk(HWND dlg, NumberingState* s) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return true;
    if (!s->second)
        for (int id : {1706, 2342, 1708}) {
            const OptionItem* item = Selected(dlg, id);
            if (!item) return FocusDlgItem(dlg, id), false;
            *NumberingField(o, id) = static_cast<BYTE>(item->nValue);
        }
    LONG value = 0;
    if (!ReadNumber(dlg, 1714, &value) || value < s->low || value > s->high) {
        MsgBoxById(dlg, 1, 2, 98, MB_OK | MB_ICONWARNING, s->low, s->high);
        return FocusDlgItem(dlg, 1714), false;
    }
    if (s->second) o->DateTimePageNo.nNM_StartNum = static_cast<SHORT>(value);
    else o->nNumberingStartNum = static_cast<SHORT>(value);
    if (s->second)
        for (int id : {2614, 2620}) {
            const OptionItem* item = Selected(dlg, id);
            if (!item) return FocusDlgItem(dlg, id), false;
            *NumberingField(o, id) = static_cast<BYTE>(item->nValue);
        }
    return true;
}

void NumberingDefault(HWND dlg, NumberingState* s) {
    FocusDlgItem(dlg, 1032);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    bool changed = false;
    if (o && d) {
        for (Member m : {OEM_MEMBER(o, nNumberingType), OEM_MEMBER(o, nNumberingDensity), OEM_MEMBER(o, nNumberingMode),
                         OEM_MEMBER(o, DateTimePageNo.nNM_Style), OEM_MEMBER(o, DateTimePageNo.nNM_FontSize)})
            changed = TakeDefault(m, o, d) || changed;
        changed = (s->second ? TakeDefault(OEM_MEMBER(o, DateTimePageNo.nNM_StartNum), o, d)
                             : TakeDefault(OEM_MEMBER(o, nNumberingStartNum), o, d)) ||
                  changed;
    }
    NumberingShow(dlg, s);
    if (changed) {
        DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
        ShowHintText(dlg, s->session, NumberingId(s), FALSE);
    }
    NumberingPermission(dlg, s->session);
}

}  // namespace

INT_PTR CALLBACK NumberingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    auto* s = StateOf<NumberingState>(dlg);
    const ModelData* m = Model();
    const bool second = s ? s->second : m && m->DateTimePage_DlgType == 3;
    INT_PTR hooked = 0;
    if (OfferPopupToHook(second ? 224 : 193, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    switch (message) {
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mi && (mi->CtlID == 1039 || mi->CtlID == 1706 || mi->CtlID == 1708 || mi->CtlID == 2342)) {
                mi->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (item->CtlID >= 2539 && item->CtlID <= 2543)
                ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            else DrawOption(item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU:
            return AnswerHelpMessage(message, wp, lp, second ? kNumbering224Help : kNumbering193Help) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<NumberingState>(dlg, lp);
            s->second = second;
            const DispStringEntry* table = FindDispTable(second ? "Dlg_NumberingEdit2" : "Dlg_NumberingEdit");
            ApplyTexts(dlg, table);
            CreateStopIconToolTips(dlg);
            s->tip = CreateToolTipWnd(dlg);
            StoreStopIconRect(dlg, StopIconSlots());
            s->copy.Take(s->session);
            NumberingLimits(s);
            SetupSpin(dlg, 1714, 1715, s->low, s->high);
            FillRangeText(dlg, 1716, s->low, s->high);
            Fill(dlg, 1706, ListRows("NME_Type"));
            Fill(dlg, 1708, ListRows("NME_PagetoPrint"));
            Fill(dlg, 2342, ListRows("NME_Density"));
            Fill(dlg, 2614, ListRows("NME2_Style"));
            Fill(dlg, 2620, ListRows("NME2_FontSize"));
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, NumberingId(s), FALSE);
            NumberingShow(dlg, s);
            NumberingPermission(dlg, s->session);
            if (!m || !m->NumberDlg_Type) Hide(dlg, {1705, 1706, 2539});
            Hide(dlg, {1717, 1039, 2542});
            if (!m || !m->NumberDlg_Color) Hide(dlg, {2341, 2342, 2543});
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK && (id == 1706 || id == 1708 || id == 2342 || id == 2614 || id == 2620)) {
                OEMDEV* o = GetDocSettings(s->session);
                const OptionItem* item = Selected(dlg, id);
                if (o && item) {
                    BYTE* field = NumberingField(o, id);
                    const BYTE old = *field;
                    *field = static_cast<BYTE>(item->nValue);
                    if (Refused(Constraints(dlg, nullptr, static_cast<WORD>(id)))) {
                        *field = old;
                        Select(dlg, id, old);
                    }
                }
                NumberingPermission(dlg, s->session);
                return TRUE;
            }
            switch (wp) {
                case MAKEWPARAM(1714, EN_CHANGE): {
                    LONG ignored = 0;
                    ReadDigits(dlg, 1714, &ignored);
                    NumberingPermission(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(1714, EN_KILLFOCUS):
                    if (Constraints(dlg, nullptr, 1714) == 100) FocusDlgItem(dlg, 1714);
                    else ShowHintText(dlg, s->session, NumberingId(s), FALSE);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (NumberingOk(dlg, s)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    s->copy.Restore(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(1032, BN_CLICKED): NumberingDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5442); return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            if (s && s->tip) DestroyWindow(s->tip);
            Release<NumberingState>(dlg);
            return FALSE;
    }
    return FALSE;
}

// ==== Header/footer numbering (143) ========================================================

namespace {

const HelpPair kHeaderFooterHelp[] = {{1702, 5520}, {1579, 5520}, {1710, 5530}, {1708, 5530}, {1712, 5540},
                                      {1714, 5540}, {1715, 5540}, {1716, 5540}, {1705, 5440}, {1706, 5440},
                                      {1717, 5450}, {1039, 5450}, {1015, DWORD(-1)}, {1016, DWORD(-1)},
                                      {1069, DWORD(-1)}, {0, 0}};

struct HeaderFooterState {
    const void* session = nullptr;
};

void HeaderFooterEnable(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    const BOOL on = o && o->bNumbering;
    for (int id : {1705, 1706, 1710, 1708, 1712, 1714, 1715, 1716, 1717, 1039}) EnableIfVisible(dlg, id, on);
    if (!HasChangePermission(session))
        Disable(dlg, {1702, 1579, 1710, 1708, 1712, 1714, 1715, 1716, 1705, 1706, 1717, 1039, 1032});
}

void HeaderFooterShow(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    if (!o) return;
    Select(dlg, 1706, o->nNumberingType);
    Select(dlg, 1708, o->nNumberingMode);
    Select(dlg, 1039, o->nNumberingColor);
    SetCheck(dlg, 1579, o->bNumbering != 0);
    if (HWND spin = GetDlgItem(dlg, 1715)) SendMessageW(spin, UDM_SETPOS32, 0, o->nNumberingStartNum);
    SetNumber(dlg, 1714, o->nNumberingStartNum);
}

bool HeaderFooterOk(HWND dlg, const void* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return true;
    const std::pair<int, BYTE*> lists[] = {{1706, &o->nNumberingType}, {1039, &o->nNumberingColor}, {1708, &o->nNumberingMode}};
    for (const auto& [id, field] : lists) {
        const OptionItem* item = Selected(dlg, id);
        if (!item) return FocusDlgItem(dlg, id), false;
        *field = static_cast<BYTE>(item->nValue);
    }
    o->bNumbering = IsChecked(dlg, 1579) ? 1 : 0;
    LONG value = 0;
    if (!ReadNumber(dlg, 1714, &value) || value < 1 || value > 9999) return FocusDlgItem(dlg, 1714), false;
    o->nNumberingStartNum = static_cast<SHORT>(value);
    return true;
}

}  // namespace

INT_PTR CALLBACK HeaderFooterDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    if (OfferPopupToHook(143, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<HeaderFooterState>(dlg);
    switch (message) {
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (mi && (mi->CtlID == 1039 || mi->CtlID == 1706 || mi->CtlID == 1708)) {
                mi->itemHeight = 16;
                return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            if (item->CtlID == 1015) DrawBitmapItem(dlg, item);
            else DrawOption(item);
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHeaderFooterHelp) ? TRUE : FALSE;
        case WM_INITDIALOG: {
            s = Adopt<HeaderFooterState>(dlg, lp);
            ApplyTexts(dlg, FindDispTable("Dlg_HeaderFooter", 2));
            TakeSessionCopy(s->session);
            SetupSpin(dlg, 1714, 1715, 1, 9999);
            if (HWND e = GetDlgItem(dlg, 1714)) SendMessageW(e, EM_SETLIMITTEXT, 4, 0);
            FillRangeText(dlg, 1716, 1, 9999);
            Fill(dlg, 1706, ListRows("HF_Type"));
            Fill(dlg, 1708, ListRows("HF_PagetoPrint"));
            Fill(dlg, 1039, ListRows("HF_Color"));
            DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
            ShowHintText(dlg, s->session, 143, FALSE);
            HeaderFooterShow(dlg, s->session);
            const ModelData* m = Model();
            if (!m || !m->NumberDlg_Type) Hide(dlg, {1705, 1706});
            if (!m || !m->NumberDlg_Color) Hide(dlg, {1717, 1039});
            HeaderFooterEnable(dlg, s->session);
            return TRUE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            OEMDEV* o = GetDocSettings(s->session);
            if (!o) return FALSE;
            const int id = LOWORD(wp);
            if (HIWORD(wp) == CBN_SELENDOK && (id == 1706 || id == 1708 || id == 1039)) {
                if (const OptionItem* item = Selected(dlg, id)) {
                    const BYTE v = static_cast<BYTE>(item->nValue);
                    if (id == 1706) o->nNumberingType = v;
                    else if (id == 1708) o->nNumberingMode = v;
                    else o->nNumberingColor = v;
                }
                HeaderFooterEnable(dlg, s->session);
                return TRUE;
            }
            switch (wp) {
                case MAKEWPARAM(1579, BN_CLICKED): {
                    const BYTE old = o->bNumbering;
                    o->bNumbering = IsChecked(dlg, 1579) ? 1 : 0;
                    if (Refused(Constraints(dlg, nullptr, 1579))) {
                        o->bNumbering = old;
                        SetCheck(dlg, 1579, old != 0);
                    }
                    ShowHintText(dlg, s->session, 143, FALSE);
                    HeaderFooterEnable(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(1714, EN_CHANGE): {
                    LONG value = 0;
                    if (ReadNumber(dlg, 1714, &value) && value >= 1 && value <= 9999)
                        o->nNumberingStartNum = static_cast<SHORT>(value);
                    return TRUE;
                }
                case MAKEWPARAM(1714, EN_KILLFOCUS):
                    if (Constraints(dlg, nullptr, 1714) == 100) FocusDlgItem(dlg, 1714);
                    else ShowHintText(dlg, s->session, 143, FALSE);
                    return TRUE;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (HeaderFooterOk(dlg, s->session)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(1032, BN_CLICKED): {
                    FocusDlgItem(dlg, 1032);
                    bool changed = false;
                    if (const OEMDEV* d = GetDefaultSettings(Model(), s->session))
                        for (Member mb : {OEM_MEMBER(o, nNumberingType), OEM_MEMBER(o, nNumberingDensity),
                                          OEM_MEMBER(o, nNumberingColor), OEM_MEMBER(o, nNumberingMode),
                                          OEM_MEMBER(o, bNumbering), OEM_MEMBER(o, nNumberingStartNum)})
                            changed = TakeDefault(mb, o, d) || changed;
                    HeaderFooterShow(dlg, s->session);
                    if (changed) {
                        DoConstraintsCore(FALSE, dlg, nullptr, 0, -1, nullptr, 0);
                        ShowHintText(dlg, s->session, 143, FALSE);
                    }
                    HeaderFooterEnable(dlg, s->session);
                    return TRUE;
                }
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 5401); return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY: Release<HeaderFooterState>(dlg); return FALSE;
    }
    return FALSE;
}

// ==== Date, time and page-number stamp (2055, 191, 223) ====================================

namespace {

struct StampState {
    const void* session = nullptr;
    HWND tip = nullptr;
    LONG type = 0;        // the model's dialog type
    WORD layout = 191;    // the template: 2055, 223 or 191
    LONG pageType = 1;    // the model's page-number type
    LONG pageLow = 1, pageHigh = 9999, numberLow = 1, numberHigh = 9999;
};

const HelpPair kStampHelpBase[] = {
    {0, 4400},     {2601, 4470}, {2602, 4470}, {2604, 4475}, {2605, 4475}, {2606, 4476}, {2607, 4480}, {2608, 4480},
    {2609, 4485},  {2610, 4485}, {2611, 4490}, {2612, 4490}, {2237, 4410}, {2058, 4420}, {2060, 4430}, {1041, 4440},
    {2238, 4440},  {2063, 4450}, {2064, 4450}, {2065, 4460}, {2066, 4460}, {2239, 4500}, {1604, 4510}, {2240, 4510},
    {1376, 4510},  {1390, 4510}, {1606, 4520}, {2241, 4520}, {1378, 4520}, {1392, 4520}, {2548, 4521}, {2549, 4521},
    {2550, 4522},  {2077, 4530}, {1051, 4530}, {2573, 4530}, {2079, 4540}, {2080, 4540}, {2081, 4550}, {2082, 4550},
    {1032, 9510},  {1703, DWORD(-1)}, {1704, DWORD(-1)}, {0, 0}};
HelpPair g_stampHelp[sizeof kStampHelpBase / sizeof kStampHelpBase[0]];

bool NumberBoxUsed(const StampState* s) { return s->pageType == 1 || s->type == 2; }

void StampDateSample(HWND dlg, const void* session) {
    const OEMDEV* o = GetDocSettings(session);
    WCHAR text[128] = {};
    if (o && DateSample(o->DPE_DateTime, text)) SetText(dlg, 2059, text);
}

void StampNumberingSample(HWND dlg, const void* session) {
    WCHAR text[260] = {};
    FormatPageNumberText(GetDocSettings(session), text);
    SetText(dlg, 2605, text);
}

void StampPageSample(HWND dlg, const StampState* s) {
    if ((s->type == 1 || s->type == 3) && s->pageType == 2) {
        WCHAR text[260] = {};
        FormatNumberingText(GetDocSettings(s->session), text);
        SetText(dlg, 2549, text);
    }
}

// The control enabled by its switch and the constraint engine; the labels follow its result.
bool Follow(HWND dlg, const StampState* s, int control, BOOL on, std::initializer_list<int> labels) {
    if (!GetDlgItem(dlg, control)) return false;
    const bool enabled = EnableByConstraint(dlg, s->layout, control, ConstraintFeatureTable, on) != 0;
    for (int id : labels) EnableIfVisible(dlg, id, enabled);
    return enabled;
}

void StampRefresh(HWND dlg, const StampState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    StampDateSample(dlg, s->session);
    const BOOL numbering = o->DateTimePageNo.bNumbering, date = o->DateTimePageNo.bDateTime,
               page = o->DateTimePageNo.bPageNo;
    if (s->layout == 223) {
        Follow(dlg, s, 2605, numbering, {2604});
        Follow(dlg, s, 2606, numbering, {});
        Follow(dlg, s, 2608, numbering, {2607});
        Follow(dlg, s, 2610, numbering, {2609});
        Follow(dlg, s, 2612, numbering, {2611});
    }
    if (s->layout == 2055 || s->layout == 223) {
        Follow(dlg, s, 2059, date, {2058});
        Follow(dlg, s, 2060, date, {});
        Follow(dlg, s, 2238, date, {1041});
        Follow(dlg, s, 2064, date, {2063});
        Follow(dlg, s, 2066, date, {2065});
    } else {
        Follow(dlg, s, 2238, date, {1041});
    }
    if (s->type == 2) Follow(dlg, s, 2240, page, {1604, 1376, 1390, 2573});
    else Follow(dlg, s, 2240, page, {1604, 1376, 1390});
    if ((s->layout == 2055 && s->pageType == 1) || s->layout == 191) Follow(dlg, s, 2241, page, {1606, 1378, 1392});
    if (s->layout == 2055 && s->pageType == 2) Follow(dlg, s, 2549, page, {2548, 2550});
    if (s->layout == 223 && s->pageType == 2) Follow(dlg, s, 2549, page, {1606, 2550});
    if (s->layout == 223) Follow(dlg, s, 1051, page, {2573});
    if (s->layout == 2055 || s->layout == 191) {
        const bool cover = Follow(dlg, s, 2077, page, {});
        const bool list = cover && (s->layout == 191 || IsChecked(dlg, 2077));
        EnableIfVisible(dlg, 1051, list);
        if (s->layout == 191) EnableIfVisible(dlg, 1051, page && !IsControlRestricted(191, 1051, ConstraintFeatureTable));
        if (s->layout == 191) EnableIfVisible(dlg, 2573, page);
    }
    if (s->layout == 2055 || s->layout == 223) {
        Follow(dlg, s, 2080, page, {2079});
        Follow(dlg, s, 2082, page, {2081});
    }
    if (!HasChangePermission(s->session))
        Disable(dlg, {2601, 2602, 2604, 2605, 2607, 2608, 2609, 2610, 2611, 2612, 2573, 1703, 2237, 2058, 2059, 1041,
                      2238, 2063, 2064, 2065, 2066, 1704, 2239, 1604, 2240, 1376, 1390, 1606, 2241, 1378, 1392, 2077,
                      1051, 2079, 2080, 2081, 2082, 1032});
}

void StampShow(HWND dlg, const StampState* s) {
    const OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    const OemDateTimePageNo p = o->DateTimePageNo;
    SetCheck(dlg, 2237, p.bDateTime != 0);
    Select(dlg, 2238, p.nDT_PagetoPrint);
    Select(dlg, 2064, p.nDT_Color);
    Select(dlg, 2066, p.nDT_Position);
    SetCheck(dlg, 2239, p.bPageNo != 0);
    SetNumber(dlg, 2240, p.nPN_StartPage);
    SetNumber(dlg, 2241, p.nPN_StartNum);
    if (s->type == 1) SetCheck(dlg, 2077, p.bPN_PrintCoverCK != 0);
    Select(dlg, 1051, p.nPN_PrintCover);
    Select(dlg, 2080, p.nPN_PrintNumColor);
    Select(dlg, 2082, p.nPN_PrintNumPos);
    if (s->type == 3) {
        SetCheck(dlg, 2602, p.bNumbering != 0);
        Select(dlg, 2608, p.nNM_PagetoPrint);
        Select(dlg, 2610, p.nNM_Color);
        Select(dlg, 2612, p.nNM_Position);
        StampNumberingSample(dlg, s->session);
    }
}

// A check box (2237 date, 2602 numbering): the switch written and checked, a refused one put back.
void StampSwitch(HWND dlg, StampState* s, int id, WORD item) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    const BYTE on = IsChecked(dlg, id) ? 1 : 0;
    const BYTE old = id == 2237 ? o->DateTimePageNo.bDateTime : o->DateTimePageNo.bNumbering;
    (id == 2237 ? o->DateTimePageNo.bDateTime : o->DateTimePageNo.bNumbering) = on;
    if (Refused(Constraints(dlg, s->tip, item))) {
        (id == 2237 ? o->DateTimePageNo.bDateTime : o->DateTimePageNo.bNumbering) = old;
        SetCheck(dlg, id, old != 0);
    }
}

// With page numbers off, a first page or first number outside its limits takes the default.
void ResetPageNumbers(HWND dlg, StampState* s) {
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (!o || !d || o->DateTimePageNo.bPageNo) return;
    LONG value = 0;
    if (GetDlgItem(dlg, 2240) && (!ReadNumber(dlg, 2240, &value) || value < s->pageLow || value > s->pageHigh)) {
        o->DateTimePageNo.nPN_StartPage = d->DateTimePageNo.nPN_StartPage;
        SetNumber(dlg, 2240, o->DateTimePageNo.nPN_StartPage);
        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
        MarkEasySetChanged(s->session);
    }
    if (GetDlgItem(dlg, 2241) && (!ReadNumber(dlg, 2241, &value) || value < s->numberLow || value > s->numberHigh)) {
        o->DateTimePageNo.nPN_StartNum = d->DateTimePageNo.nPN_StartNum;
        SetNumber(dlg, 2241, o->DateTimePageNo.nPN_StartNum);
        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
        MarkEasySetChanged(s->session);
    }
}

// The packed record's colour fields, read and written by value.
SHORT ColourField(const OEMDEV* o, int id) {
    return id == 2064 ? o->DateTimePageNo.nDT_Color : id == 2080 ? o->DateTimePageNo.nPN_PrintNumColor : o->DateTimePageNo.nNM_Color;
}
void SetColourField(OEMDEV* o, int id, SHORT value) {
    if (id == 2064) o->DateTimePageNo.nDT_Color = value;
    else if (id == 2080) o->DateTimePageNo.nPN_PrintNumColor = value;
    else o->DateTimePageNo.nNM_Color = value;
}

void StampColour(HWND dlg, StampState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    const OptionItem* item = Selected(dlg, id);
    if (!o || !item) return;
    const SHORT old = ColourField(o, id);
    SetColourField(o, id, static_cast<SHORT>(item->nValue));
    if (Refused(Constraints(dlg, s->tip, static_cast<WORD>(id)))) {
        SetColourField(o, id, old);
        Select(dlg, id, old);
    }
}

void SetStartField(OEMDEV* o, bool page, LONG value) {
    if (page) o->DateTimePageNo.nPN_StartPage = value;
    else o->DateTimePageNo.nPN_StartNum = value;
}

void StampNumberBox(HWND dlg, StampState* s, int id) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return;
    const bool first = id == 2240;
    LONG value = 0;
    const bool read = ReadDigits(dlg, id, &value);
    const LONG low = first ? s->pageLow : s->numberLow, high = first ? s->pageHigh : s->numberHigh;
    const LONG old = first ? o->DateTimePageNo.nPN_StartPage : o->DateTimePageNo.nPN_StartNum;
    const bool store = read && value >= low && value <= high && (first || NumberBoxUsed(s));
    if (store) SetStartField(o, first, value);
    if (WorkFlags(s->session) & kForcedEditFlag) {
        ClearWorkFlag(s->session, kForcedEditFlag);
        return;
    }
    if (store && Refused(Constraints(dlg, s->tip, static_cast<WORD>(id), first ? 1376 : 1378))) {
        SetStartField(o, first, old);
        SetNumber(dlg, id, old);
    }
}

bool NeedSelection(HWND dlg, int id, const OptionItem** out) {
    *out = Selected(dlg, id);
    if (!*out) FocusDlgItem(dlg, id);
    return *out != nullptr;
}

bool StampOk(HWND dlg, StampState* s) {
    OEMDEV* o = GetDocSettings(s->session);
    if (!o) return true;
    const OptionItem* item = nullptr;
    if (s->type == 3) {
        o->DateTimePageNo.bNumbering = IsChecked(dlg, 2602) ? 1 : 0;
        if (!NeedSelection(dlg, 2608, &item)) return false;
        o->DateTimePageNo.nNM_PagetoPrint = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, 2610, &item)) return false;
        o->DateTimePageNo.nNM_Color = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, 2612, &item)) return false;
        o->DateTimePageNo.nNM_Position = static_cast<SHORT>(item->nValue);
    }
    o->DateTimePageNo.bDateTime = IsChecked(dlg, 2237) ? 1 : 0;
    if (!NeedSelection(dlg, 2238, &item)) return false;
    o->DateTimePageNo.nDT_PagetoPrint = static_cast<SHORT>(item->nValue);
    if (s->type == 1 || s->type == 3) {
        if (!NeedSelection(dlg, 2064, &item)) return false;
        o->DateTimePageNo.nDT_Color = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, 2066, &item)) return false;
        o->DateTimePageNo.nDT_Position = static_cast<SHORT>(item->nValue);
    }
    o->DateTimePageNo.bPageNo = IsChecked(dlg, 2239) ? 1 : 0;
    ResetPageNumbers(dlg, s);
    LONG value = 0;
    if (!ReadNumber(dlg, 2240, &value) || value < s->pageLow || value > s->pageHigh) {
        MsgBoxById(dlg, 1, 2, 97, MB_OK | MB_ICONWARNING, s->pageLow, s->pageHigh);
        return FocusDlgItem(dlg, 2240), false;
    }
    o->DateTimePageNo.nPN_StartPage = value;
    // Layout 223 has no first-number box: its first number comes from the page-number format dialog.
    if (NumberBoxUsed(s) && GetDlgItem(dlg, 2241)) {
        if (!ReadNumber(dlg, 2241, &value) || value < s->numberLow || value > s->numberHigh) {
            MsgBoxById(dlg, 1, 2, 98, MB_OK | MB_ICONWARNING, s->numberLow, s->numberHigh);
            return FocusDlgItem(dlg, 2241), false;
        }
        o->DateTimePageNo.nPN_StartNum = value;
    }
    o->DateTimePageNo.bPN_PrintCoverCK = s->layout == 2055 && IsChecked(dlg, 2077) ? 1 : 0;
    if (!NeedSelection(dlg, 1051, &item)) return false;
    o->DateTimePageNo.nPN_PrintCover = static_cast<SHORT>(item->nValue);
    if (s->type == 1 || s->type == 3) {
        if (!NeedSelection(dlg, 2080, &item)) return false;
        o->DateTimePageNo.nPN_PrintNumColor = static_cast<SHORT>(item->nValue);
        if (!NeedSelection(dlg, 2082, &item)) return false;
        o->DateTimePageNo.nPN_PrintNumPos = static_cast<SHORT>(item->nValue);
    }
    return true;
}

void StampDefault(HWND dlg, StampState* s) {
    FocusDlgItem(dlg, 1032);
    OEMDEV* o = GetDocSettings(s->session);
    const OEMDEV* d = GetDefaultSettings(Model(), s->session);
    if (o && d) {
        OemDateTimePageNo p = o->DateTimePageNo;
        const OemDateTimePageNo q = d->DateTimePageNo;
        p.bDateTime = q.bDateTime, p.nDT_PagetoPrint = q.nDT_PagetoPrint, p.nDT_Color = q.nDT_Color;
        p.nDT_Position = q.nDT_Position, p.bPageNo = q.bPageNo, p.nPN_StartPage = q.nPN_StartPage;
        p.bNumbering = q.bNumbering, p.nNM_PagetoPrint = q.nNM_PagetoPrint, p.nNM_Color = q.nNM_Color;
        p.nNM_Position = q.nNM_Position, p.bPN_PrintCoverCK = q.bPN_PrintCoverCK, p.nPN_PrintCover = q.nPN_PrintCover;
        p.nPN_PrintNumColor = q.nPN_PrintNumColor, p.nPN_PrintNumPos = q.nPN_PrintNumPos;
        if (s->pageType == 1 || (s->type != 1 && s->type != 3)) p.nPN_StartNum = q.nPN_StartNum;
        o->DateTimePageNo = p;
    }
    StampShow(dlg, s);
    StampPageSample(dlg, s);
    StampRefresh(dlg, s);
}

void StampInit(HWND dlg, StampState* s) {
    const ModelData* m = Model();
    s->type = m ? m->DateTimePage_DlgType : 0;
    s->layout = s->type == 1 ? 2055 : s->type == 3 ? 223 : 191;
    s->pageType = m && m->PageNumberType == 2 ? 2 : 1;
    if (m && m->DPE_PageNumStartPage_Max >= m->DPE_PageNumStartPage_Min && m->DPE_PageNumStartPage_Max > 0)
        s->pageLow = m->DPE_PageNumStartPage_Min, s->pageHigh = m->DPE_PageNumStartPage_Max;
    if (m && m->DPE_PageNumStartNum_Max >= m->DPE_PageNumStartNum_Min && m->DPE_PageNumStartNum_Max > 0)
        s->numberLow = m->DPE_PageNumStartNum_Min, s->numberHigh = m->DPE_PageNumStartNum_Max;
    ApplyTexts(dlg, FindDispTable("Dlg_DateTimePageEdit", s->type == 1 ? 1 : s->type == 3 ? 2 : 3));
    CreateStopIconToolTips(dlg);
    s->tip = CreateToolTipWnd(dlg);
    StoreStopIconRect(dlg, StopIconSlots());
    DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, s->session, s->layout, FALSE);
    TakeSessionCopy(s->session);
    SetupSpin(dlg, 2240, 1376, s->pageLow, s->pageHigh);
    SetupSpin(dlg, 2241, 1378, s->numberLow, s->numberHigh);
    FillRangeText(dlg, 1390, s->pageLow, s->pageHigh);
    FillRangeText(dlg, 1392, s->numberLow, s->numberHigh);
    Fill(dlg, 2238, ListRows("DPE_DateTimePagetoPrint"));
    Fill(dlg, 2064, ListRows("DPE_DateTimeColor"));
    Fill(dlg, 2066, ListRows("DPE_DateTimePosition"));
    Fill(dlg, 1051, ListRows(s->type == 1 ? "DPE_PageNumPrintCover" : "DPE_PageNumSkipPages"));
    Fill(dlg, 2080, ListRows("DPE_PageNumColor"));
    Fill(dlg, 2082, ListRows("DPE_PageNumPosition"));
    if (s->type == 3) {
        Fill(dlg, 2608, ListRows("DPE_Numbering_PagetoPrint"));
        Fill(dlg, 2610, ListRows("DPE_NumberingColor"));
        Fill(dlg, 2612, ListRows("DPE_NumberingPosition"));
    }
    StampShow(dlg, s);
    StampPageSample(dlg, s);
    StampRefresh(dlg, s);
    if (s->type == 1) {
        if (s->pageType == 1) Hide(dlg, {2548, 2549, 2550});
        else Hide(dlg, {1606, 2241, 1378, 1392});
    }
    if (m && !m->DateTimePageColor) Hide(dlg, {2063, 2064, 2079, 2080, 2609, 2610});
}

}  // namespace

INT_PTR CALLBACK StampEditDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    const ModelData* m = Model();
    const LONG type = m ? m->DateTimePage_DlgType : 0;
    INT_PTR hooked = 0;
    if (OfferPopupToHook(type == 3 ? 223 : type == 2 ? 191 : 2055, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = StateOf<StampState>(dlg);
    switch (message) {
        case WM_MEASUREITEM: {
            auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!mi) return FALSE;
            if (mi->CtlID == 2064 || mi->CtlID == 2080 || mi->CtlID == 2610) mi->itemHeight = 20;
            else if (mi->CtlID == 2066 || mi->CtlID == 2082 || mi->CtlID == 2612) mi->itemHeight = 32;
            else return FALSE;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            switch (item->CtlID) {
                case 2064: case 2080: DrawColourOption(item, false); break;
                case 2610: DrawColourOption(item, true); break;
                case 2066: case 2082: case 2612: DrawPositionOption(item); break;
                case 2195: case 2196: case 2236: case 2603:
                    ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
                    break;
                default: DrawOption(item); break;
            }
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU:
            std::memcpy(g_stampHelp, kStampHelpBase, sizeof g_stampHelp);
            g_stampHelp[0].control = s ? s->layout : 191;
            return AnswerHelpMessage(message, wp, lp, g_stampHelp) ? TRUE : FALSE;
        case WM_INITDIALOG:
            s = Adopt<StampState>(dlg, lp);
            StampInit(dlg, s);
            return TRUE;
        case WM_COMMAND: {
            if (!s) return FALSE;
            OEMDEV* o = GetDocSettings(s->session);
            if (!o) return FALSE;
            switch (wp) {
                case MAKEWPARAM(2237, BN_CLICKED): StampSwitch(dlg, s, 2237, 2113); break;
                case MAKEWPARAM(2239, BN_CLICKED): {
                    const BYTE old = o->DateTimePageNo.bPageNo;
                    o->DateTimePageNo.bPageNo = IsChecked(dlg, 2239) ? 1 : 0;
                    ResetPageNumbers(dlg, s);
                    if (Refused(Constraints(dlg, s->tip, 2114))) {
                        o->DateTimePageNo.bPageNo = old;
                        SetCheck(dlg, 2239, old != 0);
                    }
                    break;
                }
                case MAKEWPARAM(2602, BN_CLICKED): StampSwitch(dlg, s, 2602, 2629); break;
                case MAKEWPARAM(2064, CBN_SELENDOK):
                case MAKEWPARAM(2080, CBN_SELENDOK):
                case MAKEWPARAM(2610, CBN_SELENDOK): StampColour(dlg, s, LOWORD(wp)); break;
                case MAKEWPARAM(2077, BN_CLICKED):
                    if (const OptionItem* item = Selected(dlg, 1051))
                        o->DateTimePageNo.nPN_PrintCover = static_cast<SHORT>(item->nValue);
                    break;
                case MAKEWPARAM(2240, EN_CHANGE):
                case MAKEWPARAM(2241, EN_CHANGE): StampNumberBox(dlg, s, LOWORD(wp)); break;
                case MAKEWPARAM(2060, BN_CLICKED):
                    SetDateTimeTarget(s->session, 2);
                    MyDialogBox(ProcDialogResourceModule(), dlg, 2083, DateTimeDlgProc, reinterpret_cast<LPARAM>(s->session));
                    break;
                case MAKEWPARAM(2550, BN_CLICKED):
                    SetPageNumberLimits(s->numberLow, s->numberHigh);
                    if (MyDialogBox(ProcDialogResourceModule(), dlg, 2551, DateTimePageEditDlgProc,
                                    reinterpret_cast<LPARAM>(s->session)) == IDOK) {
                        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
                        SetNumber(dlg, 2240, o->DateTimePageNo.nPN_StartPage);
                        StampPageSample(dlg, s);
                    }
                    break;
                case MAKEWPARAM(2606, BN_CLICKED):
                    if (MyDialogBox(ProcDialogResourceModule(), dlg, 224, NumberingDlgProc,
                                    reinterpret_cast<LPARAM>(s->session)) == IDOK) {
                        DoConstraintsCore(FALSE, dlg, s->tip, 0, -1, nullptr, 0);
                        StampNumberingSample(dlg, s->session);
                    }
                    break;
                case MAKEWPARAM(IDOK, BN_CLICKED):
                    if (StampOk(dlg, s)) EndDialog(dlg, IDOK);
                    return TRUE;
                case MAKEWPARAM(IDCANCEL, BN_CLICKED):
                    RestoreSessionCopy(s->session);
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case MAKEWPARAM(1032, BN_CLICKED): StampDefault(dlg, s); return TRUE;
                case MAKEWPARAM(9, BN_CLICKED): ShowDriverHelp(dlg, HELP_CONTEXT, 4400); return TRUE;
                default: return FALSE;
            }
            StampRefresh(dlg, s);
            return TRUE;
        }
        case WM_DESTROY:
            if (s && s->tip) DestroyWindow(s->tip);
            Release<StampState>(dlg);
            return FALSE;
    }
    return FALSE;
}
