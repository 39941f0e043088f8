// The Stamp/Composition page: watermark, overlay forms and device overlays, header/footer, date,
// time and page-number stamps, numbering, copy protection and crop marks, with the buttons of their
// popups. Every control edits the sheet's OEMDEV in place; the lists are rebuilt at every activation.
#include "pages/document/stamp_page.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "constraints/constraint_engine.h"
#include "dproc_exports.h"
#include "dproc_internal.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/mytab_state.h"
#include "framework/popups.h"
#include "framework/preview/function_view.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "framework/copy_protect_kit.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_lists.h"
#include "proc_state.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "device/devcom_area.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/prsht.h"
#include "win/strings.h"

namespace {

constexpr WORD kHook = 104;

HWND g_toolTip = nullptr;

constexpr size_t kSampleBlock = 300;
WatermarkPopupValues g_popupValues;
BYTE* g_sampleBlock = nullptr;
LONG g_sampleUsers = 0;
COLORREF g_customColours[16];
// The sheet's TrueType faces, from the page's first initialisation to its destruction.
std::vector<std::u16string>* g_fonts = nullptr;

int CALLBACK CollectTrueTypeFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lp) {
    auto* fonts = reinterpret_cast<std::vector<std::u16string>*>(lp);
    const WCHAR first = font->lfFaceName[0];
    if (!(type & TRUETYPE_FONTTYPE) || (type & DEVICE_FONTTYPE) || !first || first == u'@' || first == u'&' ||
        first == u'$')
        return 1;
    const std::u16string face(font->lfFaceName);
    for (const auto& f : *fonts)
        if (f == face) return 1;
    fonts->push_back(face);
    return 1;
}

void UpdateSampleFont(const void* param) {
    if (const OEMDEV* o = GetDocSettings(param); o && g_sampleBlock) SetupTextFont(g_sampleBlock, &o->WmkInfo);
}

void RecordPopupValues(const void* param) {
    HANDLE printer = GetSessionPrinter(param);
    WCHAR name[260] = {};
    g_popupValues.bPrinterAdmin = printer && GetPrinterName(printer, name, 260) && IsPrinterAdmin(name);
    g_popupValues.nBuiltInWatermarks = 0;
    for (const WatermarkRecord* r = BuiltInWatermarkList(); r && r->szWmkTitle[0]; ++r) ++g_popupValues.nBuiltInWatermarks;
    g_popupValues.bDefaultsEditable = FALSE;
    g_popupValues.bPrinterConnection = printer && IsPrinterConnection(printer);
}

// The sample paper the watermark popup's picture shows: the chosen paper's size in 0.1 mm, hundredths
// of an inch and points, as 32-bit integers.
void FillSamplePaper(const void* param) {
    const ModelData* m = ProcModel();
    const OEMDEV* o = GetDocSettings(param);
    if (!g_sampleBlock || !m || !o) return;
    LONG width = 0, length = 0, area[4] = {};
    DriverDevMode* d = GetSessionPageData(param);
    if (!GetPaperSizeAndArea(m, d ? &d->dmPublic : nullptr, o, FALSE, o->nPaperSize, FALSE, &width, &length, area)) return;
    if (o->nOrientation != 1) std::swap(width, length);
    const LONG inchW = (width * 100 + 127) / 254, inchL = (length * 100 + 127) / 254;
    const LONG values[12] = {0, 0, width, length, 0, 0, inchW, inchL, 0, 0, inchW * 72 / 100, inchL * 72 / 100};
    std::memcpy(g_sampleBlock, values, sizeof values);
}

const HelpPair kHelp[] = {
    {1199, DWORD(-1)}, {1235, DWORD(-1)}, {1123, DWORD(-1)}, {1069, DWORD(-1)}, {1135, DWORD(-1)},
    {1074, DWORD(-1)}, {1015, DWORD(-1)}, {1016, DWORD(-1)}, {1131, 9570}, {1132, 9570}, {1133, 9580},
    {1134, 9590}, {1208, 5010}, {1280, 5010}, {1255, 5350}, {1202, 5360}, {2116, 5360}, {1162, 5362},
    {1164, 5370}, {3175, 5370}, {2191, 5370}, {1166, 5372}, {2629, 5520}, {2113, 5390}, {2114, 5392},
    {2115, 5394}, {1205, 5380}, {1219, 4020}, {1326, 4020}, {1276, 4050}, {3103, 5381}, {3104, 5381},
    {1279, 4080}, {1210, 4080}, {3107, 5382}, {1271, 4030}, {1272, 4030}, {1274, 4040}, {1275, 4040},
    {1201, 9520}, {1130, 11000}, {1032, 9510}, {3150, 9800}, {2338, 5410}, {2339, 5411}, {2631, 40000},
    {2632, 40000}, {2633, 40001}, {0, 0}};

const int kNoPermission[] = {1235, 1123, 1130, 1131, 1132, 1133, 1134, 1326, 1272, 1275, 1276, 1205, 3103, 3104,
                             3106, 1032, 1208, 1280, 2629, 2113, 2114, 1202, 2116, 1164, 2338, 3175, 2632, 0};

const ModelData* Model() { return ProcModel(); }
OEMDEV* Settings(const void* param) { return GetDocSettings(param); }
bool Core(const void* param) {
    const SheetSession* s = SessionOf(param);
    return !s || (s->dwKind & 0xFF) == 0;
}

// Whether the model offers the control (the page's table of controls); My Tab's rule is asked too.
bool ModelOffers(int id) {
    const ModelData* m = Model();
    if (!m) return false;
    const bool overlay = m->Overlay != 0, two = m->Overlay_DlgType == 2;
    switch (id) {
        case 1205: case 1219: return overlay && !two;
        case 1276: return overlay && m->Overlay_DlgType == 1;
        case 2533: return !overlay || !two;
        case 3103: case 3104: case 3105: case 3107: return overlay && two;
        case 1326: return overlay;
        case 3106: return overlay && m->Overlay_DlgType != 0;
        case 1279: return overlay && !two;
        case 1210: return m->PrinterOverlay_DLMgr != 0;
        case 1164: case 2191: case 1166: return m->CopyProtect != 0;
        case 3175: return m->CopyProtect == 256 || m->CopyProtect == 2;
        case 2113: case 2114: case 2115: case 2192: case 2193: return m->DateTimePage != 0;
        case 2629: case 2630: return m->DateTimePage && m->DateTimePage_DlgType == 3;
        case 1202: case 2194: case 2116: case 1162: return m->HeaderFooterNumber_HeaderFooter != 0;
        case 2338: case 2340: case 2339: return m->HeaderFooterNumber_Number && m->DateTimePage_DlgType != 3;
        case 2631: case 2632: case 2633: return m->CropMark != 0;
        case 3150: return m->DefMediaType_WaterMark != 0;
        default: return true;
    }
}
bool Available(int id, const void* param) { return ModelOffers(id) && IsMyTabItemAvailable(id, param); }
void HideUnavailable(HWND page, const void* param, std::initializer_list<int> ids) {
    for (int id : ids)
        if (!Available(id, param)) ShowDlgItem(page, id, FALSE);
}

// The constraint engine holds the control's feature item fixed; a control without one never is.
bool Locked(int control) {
    const LONG feature = FindConstraintFeatureByControl(control);
    return feature >= 0 && ConstraintFeatureTable && ConstraintFeatureTable[feature].bMarked;
}

bool Shared(const ModelData* m) { return m && m->Overlay_Shared == 1; }

// Selects the combo item whose option carries the value, or none.
void SelectOption(HWND page, int id, LONG value) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    const LRESULT n = SendMessageW(c, CB_GETCOUNT, 0, 0);
    LRESULT chosen = -1;
    for (LRESULT i = 0; i < n && chosen < 0; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == value) chosen = i;
    }
    SendMessageW(c, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// The printer is a connection spooling in EMF on an older system: overlays and copy guard are limited.
bool EmfSpoolConnection(const void* param) {
    const ModelData* m = Model();
    const DEVOPTION* d = GetDevOption(param);
    return m && m->EMFSpool && d && d->nEMFSpool && Core(param) && IsPrinterConnection(GetSessionPrinter(param));
}

LRESULT ListCount(HWND page, int id) {
    HWND c = GetDlgItem(page, id);
    return c ? SendMessageW(c, LB_GETCOUNT, 0, 0) : 0;
}

void ShowInfoTextInListPlace(HWND page, const void* param, BOOL enable) {
    HWND list = GetDlgItem(page, 1326), info = GetDlgItem(page, 3106);
    if (!info || !Available(3106, param)) return;
    if (list) {
        RECT r;
        GetWindowRect(list, &r);
        MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&r), 2);
        MoveWindow(info, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        ShowDlgItem(page, 1326, FALSE);
    }
    ShowDlgItem(page, 3106, TRUE);
    EnableIfVisible(page, 3106, enable);
}
void ShowListInPlace(HWND page, const void* param) {
    if (!Available(1326, param) || !HasControl(page, 1326)) return;
    ShowDlgItem(page, 3106, FALSE);
    ShowDlgItem(page, 1326, TRUE);
}

void Enable(HWND page, int id, bool on) { EnableIfVisible(page, id, on); }

// ---- Changes ----------------------------------------------------------------------------------------

void AfterChange(HWND page, const void* param, bool preview) {
    UpdateOverlayControls(page, param);
    if (preview) RefreshPreviewPane(page);
}

// A check box that only sets its member.
INT_PTR OnPlainCheck(HWND page, const void* param, WORD id, BYTE* member, bool hint, bool preview = true) {
    const BYTE old = *member;
    *member = IsChecked(page, id) ? 1 : 0;
    const LONG answer = PageConstraints(page, g_toolTip, id);
    if (answer == 100 || answer == 101) {
        *member = old;
        SetCheck(page, id, old);
    }
    if (hint) ShowHintText(page, param, kHook, TRUE);
    if (*member != old) MarkChanged(page, param, true);
    AfterChange(page, param, preview);
    return 1;
}

INT_PTR OnWatermarkCheck(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const BYTE old = o->bWmk;
    const WORD oldPos = o->wWmkListPos;
    const WatermarkRecord oldInfo = o->WmkInfo;
    o->bWmk = IsChecked(page, 1208) ? 1 : 0;
    if (o->bWmk) StoreWatermarkChoice(page, param);
    FitWatermarkSize(param);
    const LONG answer = PageConstraints(page, g_toolTip, 1208);
    if (answer == 100 || answer == 101) {
        o->bWmk = old, o->wWmkListPos = oldPos, o->WmkInfo = oldInfo;
        SetCheck(page, 1208, old);
    }
    ShowHintText(page, param, kHook, TRUE);
    if (o->bWmk != old) {
        MarkChanged(page, param, true);
        UpdateSampleFont(param);
    }
    AfterChange(page, param, o->bWmk != old);
    return 1;
}

INT_PTR OnWatermarkChoice(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const WORD oldPos = o->wWmkListPos;
    const WatermarkRecord oldInfo = o->WmkInfo;
    if (!StoreWatermarkChoice(page, param)) {
        FillWatermarkList(page, param);
        o->wWmkListPos = 0;
        ReconcileWatermarkChoice(page, param);
        StoreWatermarkChoice(page, param);
    }
    FitWatermarkSize(param);
    const LONG answer = PageConstraints(page, g_toolTip, 1280);
    if (answer == 100 || answer == 101) {
        o->wWmkListPos = oldPos, o->WmkInfo = oldInfo;
        ReconcileWatermarkChoice(page, param);
    }
    ShowHintText(page, param, kHook, TRUE);
    if (o->wWmkListPos != oldPos || std::memcmp(&o->WmkInfo, &oldInfo, sizeof oldInfo) != 0) MarkChanged(page, param, true);
    UpdateSampleFont(param);
    AfterChange(page, param, o->bWmk != 0);
    return 1;
}

INT_PTR OnHeaderFooterSetting(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    HWND c = GetDlgItem(page, 2116);
    const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (at < 0) return 1;
    const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    if (data == CB_ERR || !data) return 1;
    const SHORT old = o->nHFE_DevSetting;
    o->nHFE_DevSetting = static_cast<SHORT>(reinterpret_cast<const OptionItem*>(data)->nValue);
    const LONG answer = PageConstraints(page, g_toolTip, 2116);
    if (answer == 100 || answer == 101) {
        o->nHFE_DevSetting = old;
        SelectOption(page, 2116, old);
    }
    ShowHintText(page, param, kHook, TRUE);
    if (o->nHFE_DevSetting != old) MarkChanged(page, param, true);
    AfterChange(page, param, true);
    return 1;
}

INT_PTR OnOverlayCheck(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const BYTE old = o->bOverlay;
    const SHORT oldPos = o->nFormListPos;
    o->bOverlay = IsChecked(page, 1205) ? 1 : 0;
    if (o->bOverlay && !old && ListCount(page, 1326) > 0) {
        if (o->nFormListPos == -1) o->nFormListPos = 0;
        SendDlgItemMessageW(page, 1326, LB_SETCURSEL, static_cast<WPARAM>(o->nFormListPos), 0);
    }
    StoreOverlaySelection(page, param);
    const LONG answer = PageConstraints(page, g_toolTip, 1205);
    if (answer == 100 || answer == 101) {
        o->bOverlay = old, o->nFormListPos = oldPos;
        SetCheck(page, 1205, old);
    }
    ShowHintText(page, param, kHook, TRUE);
    if (o->bOverlay != old || o->nFormListPos != oldPos) MarkChanged(page, param, true);
    FillOverlayList(page, param);
    SelectOverlayListEntry(page, param);
    AfterChange(page, param, true);
    return 1;
}

INT_PTR OnOverlaySelection(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const SHORT old = o->nFormListPos;
    WCHAR oldName[41];
    std::memcpy(oldName, o->szOvlFname_PS, sizeof oldName);
    const LONG oldSource = o->dwOvlSrcType;
    if (!StoreOverlaySelection(page, param)) return 1;
    const LONG answer = PageConstraints(page, g_toolTip, 1326);
    if (answer == 100 || answer == 101) {
        o->nFormListPos = old, o->dwOvlSrcType = oldSource;
        std::memcpy(o->szOvlFname_PS, oldName, sizeof oldName);
        SendDlgItemMessageW(page, 1326, LB_SETCURSEL, static_cast<WPARAM>(old), 0);
    }
    ShowHintText(page, param, kHook, TRUE);
    if (o->nFormListPos != old || !SameWideNoCase(o->szOvlFname_PS, oldName)) MarkChanged(page, param, true);
    AfterChange(page, param, true);
    return 1;
}

INT_PTR OnOptionCombo(HWND page, const void* param, WORD id, BYTE* member) {
    HWND c = GetDlgItem(page, id);
    const LRESULT at = c ? SendMessageW(c, CB_GETCURSEL, 0, 0) : CB_ERR;
    const LRESULT data = at >= 0 ? SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(at), 0) : CB_ERR;
    if (data == CB_ERR || !data) return 1;
    const BYTE old = *member;
    *member = static_cast<BYTE>(reinterpret_cast<const OptionItem*>(data)->nValue);
    const LONG answer = PageConstraints(page, g_toolTip, id);
    if (answer == 100 || answer == 101) {
        *member = old;
        SelectOption(page, id, old);
    }
    ShowHintText(page, param, kHook, TRUE);
    if (*member != old) MarkChanged(page, param, true);
    return 1;
}

INT_PTR OnOverlayMode(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const BYTE old = o->nOverlay_Switch_op;
    OnOptionCombo(page, param, 3104, &o->nOverlay_Switch_op);
    if (o->nOverlay_Switch_op == 3 && old != 3) {
        const DEVOPTION* d = GetDevOption(param);
        void* context = GetSessionWorkArea(param);
        DevcomArea* a = DevcomAreaOf(context);
        if (d && d->nAutoAcquisition && a && !a->bOverlayValid) {
            WaitCursor wait;
            RefreshDevOverlayInfo(page, param, 0);
        }
    }
    SetOverlayInfoText(page, param);
    FillOverlayList(page, param);
    SelectOverlayListEntry(page, param);
    AfterChange(page, param, true);
    return 1;
}

LONG Popup(HWND page, const void* param, WORD id, DLGPROC proc, bool preview = true) {
    if (preview) SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    if (preview) SetPopupPreviewMode(param, FALSE);
    return answer;
}

INT_PTR OnWatermarkSetting(HWND page, const void* param) {
    if (IsPageInMyTab(param)) ClearControlTips(FrameworkArea(param), page);
    if (Popup(page, param, 111, WatermarkSettingDlgProc) == 1) {
        FillWatermarkList(page, param);
        ReconcileWatermarkChoice(page, param);
        PageConstraints(page, g_toolTip, 1255);
        UpdateOverlayControls(page, param);
        UpdateSampleFont(param);
        RefreshPreviewPane(page);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
    }
    if (IsPageInMyTab(param)) SetMyTabComboListTips(page, param);
    return 1;
}

INT_PTR OnSimplePopup(HWND page, const void* param, WORD id, DLGPROC proc) {
    if (Popup(page, param, id, proc) == 1) {
        UpdateOverlayControls(page, param);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
    }
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnDateTimeSetting(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const LONG type = m ? m->DateTimePage_DlgType : 1;
    if (Popup(page, param, type == 1 ? 2055 : type == 3 ? 223 : 191, StampEditDlgProc) == 1) {
        SetCheck(page, 2113, o->DateTimePageNo.bDateTime);
        SetCheck(page, 2114, o->DateTimePageNo.bPageNo);
        if (type == 3) SetCheck(page, 2629, o->DateTimePageNo.bNumbering);
        DoConstraintsCore(FALSE, page, nullptr, 0, -1, nullptr, 0);
        SetCheck(page, 2632, o->bCropMark);
        UpdateOverlayControls(page, param);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
    }
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnCopyProtectSetting(HWND page, const void* param) {
    const ModelData* m = Model();
    if (m && m->CopyProtect_DlgType == 3) {
        if (Popup(page, param, 198, CopyProtectPatternDlgProc) == 1) {
            MarkChanged(page, param, true);
            UpdateOverlayControls(page, param);
        }
        return 1;
    }
    const LONG kind = m ? m->CopyProtect : 0;
    const WORD id = kind == 256 ? 3270 : kind == 2 ? 215 : 2124;
    const DLGPROC proc = kind == 256 ? CopyProtectDrvEditDlgProc : kind == 2 ? CopyProtectDlgProc : CopyProtectEditDlgProc;
    if (Popup(page, param, id, proc, kind != 2) == 1) {
        if (kind == 2 && HasControl(page, 3175)) SetCopyGuardCombo(page, param, 3175);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
    }
    RefreshPreviewPane(page);
    return 1;
}

INT_PTR OnDefaultPaper(HWND page, const void* param);
INT_PTR SetActive(HWND page, const void* param);

// The copy-guard kind that needs a password: met by a stored password of the rule's length, else by
// the password dialog's OK.
bool CopyPasswordMet(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    WCHAR password[73] = {};
    DecodeCopyProtectPassword(GetSessionPrinter(param), o->byCopyProtectPassword, o->nCopyProtectPasswordLen, 73, password);
    const TextBoxRule* rule = GetTextBoxRule(3174);
    const LONG minimum = rule && rule->nMinLength > 0 ? rule->nMinLength : 1;
    const LONG length = lstrlenW(password);
    for (volatile WCHAR& c : password) c = 0;
    if (length >= minimum) return true;
    SetCopyProtectPasswordRequest(param, 1);
    const bool ok = Popup(page, param, 215, CopyProtectDlgProc, false) == 1;
    SetCopyProtectPasswordRequest(param, 0);
    if (ok && HasControl(page, 3175)) SetCopyGuardCombo(page, param, 3175);
    return ok;
}

INT_PTR OnCopyProtectCheck(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const BYTE was = o->bCopyProtect;
    o->bCopyProtect = IsChecked(page, 1164) ? 1 : 0;
    const LONG answer = PageConstraints(page, g_toolTip, 1164);
    if (answer == 100 || answer == 101) {
        o->bCopyProtect = was;
        SetCheck(page, 1164, was);
    }
    if (o->bCopyProtect && o->nCSE_CopyProtectOp == 2 && !CopyPasswordMet(page, param)) {
        o->bCopyProtect = 0;
        SetCheck(page, 1164, FALSE);
    }
    ShowHintText(page, param, kHook, TRUE);
    if (o->bCopyProtect != was) {
        MarkChanged(page, param, true);
        UpdateSampleFont(param);
    }
    AfterChange(page, param, true);
    return 1;
}

INT_PTR OnCopyGuardKind(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const BYTE was = o->nCSE_CopyProtectOp;
    GetCopyGuardCombo(page, param, 3175);
    const LONG answer = PageConstraints(page, g_toolTip, 3175);
    if (answer == 100 || answer == 101) {
        o->nCSE_CopyProtectOp = was;
        SetCopyGuardCombo(page, param, 3175);
    }
    if (o->nCSE_CopyProtectOp == 2 && was != 2 && !CopyPasswordMet(page, param)) {
        o->nCSE_CopyProtectOp = was;
        SetCopyGuardCombo(page, param, 3175);
    }
    ShowHintText(page, param, kHook, TRUE);
    if (o->nCSE_CopyProtectOp != was) MarkChanged(page, param, true);
    AfterChange(page, param, true);
    return 1;
}

INT_PTR OnDownloadManager(HWND page, const void* param) {
    if (!RunDLManager()) {
        WCHAR text[LONG_TEXT_CHARS] = {}, caption[LONG_TEXT_CHARS] = {};
        GetMessageStr(241, text, LONG_TEXT_CHARS);
        GetMessageStr(244, caption, LONG_TEXT_CHARS);
        // Each backslash and the character after it become a line break.
        WCHAR shown[2 * LONG_TEXT_CHARS] = {};
        for (int i = 0, k = 0; text[i] && k < 2 * LONG_TEXT_CHARS - 3; ++i) {
            if (text[i] == u'\\' && text[i + 1]) {
                shown[k++] = u' ', shown[k++] = u'\n', ++i;
            } else {
                shown[k++] = text[i];
            }
        }
        MessageBoxW(page, shown, caption, MB_ICONWARNING | MB_OK);
    }
    (void)param;
    RefreshPreviewPane(page);
    return 1;
}

// ---- Restore defaults -------------------------------------------------------------------------------

INT_PTR OnDefaults(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    if (!m || !o || !d) return 1;
    FocusDlgItem(page, 1032);
    bool changed = false;
    auto take = [&](Member member) {
        const bool took = TakeDefault(member, o, d);
        changed = changed || took;
        return took;
    };
    const LONG type = m->DateTimePage_DlgType;
    if (HasControl(page, 1208)) take(OEM_MEMBER(o, bWmk));
    if (HasControl(page, 1280) && take(OEM_MEMBER(o, wWmkListPos))) take(OEM_MEMBER(o, WmkInfo));
    if (HasControl(page, 1202)) take(OEM_MEMBER(o, bHeadFooter));
    if (HasControl(page, 2338)) take(OEM_MEMBER(o, bNumbering));
    if (type == 3 && HasControl(page, 2629)) take(OEM_MEMBER(o, DateTimePageNo.bNumbering));
    if (HasControl(page, 2116)) take(OEM_MEMBER(o, nHFE_DevSetting));
    if (HasControl(page, 1164)) take(OEM_MEMBER(o, bCopyProtect));
    if (HasControl(page, 3175)) take(OEM_MEMBER(o, nCSE_CopyProtectOp));
    if (HasControl(page, 1208)) ResetBuiltInWatermarks(page, param);
    FillWatermarkList(page, param);
    SetCheck(page, 1208, o->bWmk);
    ReconcileWatermarkChoice(page, param);
    SetCheck(page, 1202, o->bHeadFooter);
    SetCheck(page, 1164, o->bCopyProtect);
    if (m->CopyProtect == 2 && HasControl(page, 3175)) SetCopyGuardCombo(page, param, 3175);
    SetCheck(page, 2338, o->bNumbering);
    if (type == 3) SetCheck(page, 2629, o->DateTimePageNo.bNumbering);
    SelectOption(page, 2116, o->nHFE_DevSetting);
    if (HasControl(page, 3104) && take(OEM_MEMBER(o, nOverlay_Switch_op))) SetOverlayInfoText(page, param);
    if (HasControl(page, 1205)) take(OEM_MEMBER(o, bOverlay));
    if (m->Overlay_DlgType == 2 && HasControl(page, 3104)) take(OEM_MEMBER(o, nOverlay_Switch_op));
    if (HasControl(page, 1326) && ((m->Overlay_DlgType == 1 && o->bOverlay) ||
                                   (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 2)))
        take(OEM_MEMBER(o, nFormListPos));
    if (m->Overlay_DlgType == 1) {
        if (HasControl(page, 1272)) take(OEM_MEMBER(o, nOverlay));
        if (HasControl(page, 1275)) take(OEM_MEMBER(o, nFormLaying));
        if (HasControl(page, 1276)) take(OEM_MEMBER(o, bCreateForm));
        SetCheck(page, 1205, o->bOverlay);
        SelectOverlayListEntry(page, param);
        SelectOption(page, 1272, o->nOverlay);
        SelectOption(page, 1275, o->nFormLaying);
        SetCheck(page, 1276, o->bCreateForm);
    } else if (m->Overlay_DlgType == 0) {
        if (HasControl(page, 1326) && !SameWideNoCase(o->szOvlFname_PS, d->szOvlFname_PS)) {
            std::memcpy(o->szOvlFname_PS, d->szOvlFname_PS, sizeof o->szOvlFname_PS);
            changed = true;
        }
        if (HasControl(page, 1272)) take(OEM_MEMBER(o, nOverlay));
        SetCheck(page, 1205, o->bOverlay);
        SelectOverlayListEntry(page, param);
        SelectOption(page, 1272, o->nOverlay);
    } else {
        SelectOption(page, 3104, o->nOverlay_Switch_op);
        SelectOverlayListEntry(page, param);
    }
    if (HasControl(page, 2113)) take(OEM_MEMBER(o, DateTimePageNo.bDateTime));
    if (HasControl(page, 2114)) take(OEM_MEMBER(o, DateTimePageNo.bPageNo));
    SetCheck(page, 2113, o->DateTimePageNo.bDateTime);
    SetCheck(page, 2114, o->DateTimePageNo.bPageNo);
    if (HasControl(page, 2632)) take(OEM_MEMBER(o, bCropMark));
    SetCheck(page, 2632, o->bCropMark);
    if (changed) {
        PageConstraints(page, g_toolTip, 0);
        ShowHintText(page, param, kHook, TRUE);
        MarkChanged(page, param, true);
        if (MyTabState* s = FindMyTabState(param)) s->dwChangeBits = 1;
    }
    UpdateOverlayControls(page, param);
    RefreshPreviewPane(page);
    if (changed || !IsPageInMyTab(param)) UpdateSampleFont(param);
    return 1;
}

INT_PTR Command(HWND page, const void* param, WPARAM wp) {
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    switch (wp) {
        case 1032: return OnDefaults(page, param);
        case 1208: return OnWatermarkCheck(page, param);
        case 1202: {
            const BYTE was = o->bHeadFooter;
            OnPlainCheck(page, param, 1202, &o->bHeadFooter, true, false);
            if (o->bHeadFooter && !was) FetchDeviceHeaderFooter(page, param);
            if (o->bHeadFooter != was) UpdateSampleFont(param);
            return 1;
        }
        case 2338: return OnPlainCheck(page, param, 2338, &o->bNumbering, false);
        case 2629: return OnPlainCheck(page, param, 2629, &o->DateTimePageNo.bNumbering, false);
        case 2113: return OnPlainCheck(page, param, 2113, &o->DateTimePageNo.bDateTime, false);
        case 2114: return OnPlainCheck(page, param, 2114, &o->DateTimePageNo.bPageNo, false);
        case 2632: return OnPlainCheck(page, param, 2632, &o->bCropMark, false);
        case 1164: return OnCopyProtectCheck(page, param);
        case 1276: {
            OnPlainCheck(page, param, 1276, &o->bCreateForm, true);
            FillOverlayList(page, param);
            SelectOverlayListEntry(page, param);
            return 1;
        }
        case 1205: return OnOverlayCheck(page, param);
        case 1255: return OnWatermarkSetting(page, param);
        case 2115: return OnDateTimeSetting(page, param);
        case 1162: {
            if (Popup(page, param, 143, HeaderFooterDlgProc) == 1) {
                SelectOption(page, 2116, o->nHFE_DevSetting);
                MarkChanged(page, param, true);
                UpdateOverlayControls(page, param);
            }
            RefreshPreviewPane(page);
            return 1;
        }
        case 2339: {
            const ModelData* m = Model();
            return OnSimplePopup(page, param, m && m->DateTimePage_DlgType == 3 ? 224 : 193, NumberingDlgProc);
        }
        case 2633: return OnSimplePopup(page, param, 225, CropmarkDlgProc);
        case 1166: return OnCopyProtectSetting(page, param);
        case 1279: case 3107: OpenOverlayInformation(page, param); return 1;
        case 3150: return OnDefaultPaper(page, param);
        case 1210: return OnDownloadManager(page, param);
        case 1133: case 1134: UpdateOverlayControls(page, param); return 1;
        case MAKEWPARAM(1280, LBN_SELCHANGE): return OnWatermarkChoice(page, param);
        case MAKEWPARAM(1326, LBN_SELCHANGE): return OnOverlaySelection(page, param);
        case MAKEWPARAM(2116, CBN_SELENDOK): return OnHeaderFooterSetting(page, param);
        case MAKEWPARAM(3104, CBN_SELENDOK): return OnOverlayMode(page, param);
        case MAKEWPARAM(3175, CBN_SELENDOK): return OnCopyGuardKind(page, param);
        case MAKEWPARAM(1272, CBN_SELENDOK): return OnOptionCombo(page, param, 1272, &o->nOverlay);
        case MAKEWPARAM(1275, CBN_SELENDOK): return OnOptionCombo(page, param, 1275, &o->nFormLaying);
        default: return 0;
    }
}

INT_PTR OnDefaultPaper(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const ModelData* m = Model();
    if (Popup_DefaultPaperDlg(page, param) != 1 || !o) return 1;
    if (m && !m->MediaTypeDetail && o->nDefaultSource != 7) {
        const LONG at = GetTrayEntryIndex(nullptr, o->nDefaultSource, o);
        if (at >= 0 && at <= 10) o->nMediaType = o->PTInfoEach[at].nPaperType2;
    }
    MarkChanged(page, param, true);
    SetActive(page, param);
    UpdateOverlayControls(page, param);
    return 1;
}

// ---- Activation and leaving -------------------------------------------------------------------------

// A printer connection spooling in EMF on an older system cannot use the password kind.
void ResetCopyGuardForSpooledConnection(HWND page, const void* param) {
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(Model(), param);
    if (!o || !d || IsVistaOrLater() || !EmfSpoolConnection(param) || o->bCopyProtect || o->nCSE_CopyProtectOp != 2)
        return;
    HWND c = GetDlgItem(page, 3175);
    const LRESULT n = c ? SendMessageW(c, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT data = SendMessageW(c, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
        if (data != CB_ERR && data && reinterpret_cast<const OptionItem*>(data)->nValue == 2) {
            o->nCSE_CopyProtectOp = d->nCSE_CopyProtectOp;
            return;
        }
    }
}

// The option rows of a built-in list, in the order of the values given (all, in list order, without).
std::vector<const OptionItem*> OptionRows(LPCSTR name, std::initializer_list<LONG> order = {}) {
    DWORD size = 0;
    const BYTE* list = FindBuiltInList(name, 1, &size);
    std::vector<const OptionItem*> all;
    for (const BYTE* at = list; at && size && reinterpret_cast<const OptionItem*>(at)->szName[0]; at += size)
        all.push_back(reinterpret_cast<const OptionItem*>(at));
    if (order.size() == 0) return all;
    std::vector<const OptionItem*> out;
    for (LONG v : order)
        for (const OptionItem* r : all)
            if (r->nValue == v) {
                out.push_back(r);
                break;
            }
    return out;
}

void FillOptions(HWND page, int id, const std::vector<const OptionItem*>& rows) {
    HWND c = GetDlgItem(page, id);
    if (!c) return;
    SendMessageW(c, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        SendMessageW(c, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(rows[i]->szText));
        SendMessageW(c, CB_SETITEMDATA, i, reinterpret_cast<LPARAM>(rows[i]));
    }
}

INT_PTR SetActive(HWND page, const void* param) {
    FocusSheetTabs(page);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!m || !o) return 0;
    if (Shared(m) && GetDevOption(param) && GetDevOption(param)->nOverlayShared == 1) CheckSharedFolder(GetDevOption(param));
    FitWatermarkSize(param);
    RefreshActivatedPage(page, param, g_toolTip, kHook);
    FillSamplePaper(param);
    UpdateSampleFont(param);
    FillWatermarkList(page, param);
    SetCheck(page, 1208, o->bWmk);
    ReconcileWatermarkChoice(page, param);
    SetCheck(page, 1202, o->bHeadFooter);
    SetCheck(page, 1164, o->bCopyProtect);
    SetCheck(page, 2338, o->bNumbering);
    if (m->DateTimePage_DlgType == 3) SetCheck(page, 2629, o->DateTimePageNo.bNumbering);
    if (m->CopyProtect == 2 && HasControl(page, 3175)) {
        InitCopyGuardCombo(page, param, 3175);
        ResetCopyGuardForSpooledConnection(page, param);
        SetCopyGuardCombo(page, param, 3175);
    }
    const MyTabState* state = FindMyTabState(param);
    if (!state || !(state->dwFlags & 2)) FillOverlayList(page, param);
    if (m->Overlay_DlgType == 2) FillOptions(page, 3104, OptionRows("Overlay_Switch", {0, 4, 1, 2, 3}));
    FillOptions(page, 1272, OptionRows("Ovl_Pages"));
    FillOptions(page, 1275, OptionRows("Ovl_Placement"));
    if (HWND c = GetDlgItem(page, 2116)) {
        SendMessageW(c, CB_RESETCONTENT, 0, 0);
        const std::vector<HeaderFooterItem>& items = SheetHeaderFooterItems(param);
        for (size_t i = 0; i < items.size(); ++i) {
            WCHAR text[48] = {};
            HeaderFooterText(items[i], text);
            SendMessageW(c, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(text));
            SendMessageW(c, CB_SETITEMDATA, i, reinterpret_cast<LPARAM>(&items[i]));
        }
    }
    if (m->Overlay_DlgType == 2) {
        SelectOption(page, 3104, o->nOverlay_Switch_op);
    } else {
        SetCheck(page, 1276, o->bCreateForm);
        SetCheck(page, 1205, o->bOverlay);
    }
    SelectOverlayListEntry(page, param);
    SetOverlayInfoText(page, param);
    SelectOption(page, 1272, o->nOverlay);
    SelectOption(page, 1275, o->nFormLaying);
    SetCheck(page, 2113, o->DateTimePageNo.bDateTime);
    SetCheck(page, 2114, o->DateTimePageNo.bPageNo);
    SelectOption(page, 2116, o->nHFE_DevSetting);
    SetCheck(page, 2632, o->bCropMark);
    UpdateOverlayControls(page, param);
    return 0;
}

BOOL KillActive(HWND page, const void* param) {
    const ModelData* m = Model();
    const OEMDEV* o = Settings(param);
    if (!m || !o || m->Overlay_DlgType != 2 || o->nOverlay_Switch_op != 2) return FALSE;
    const OverlayFormList* forms = SheetOverlayForms(param);
    if (forms && (!forms->own.empty() || !forms->shared.empty())) return FALSE;
    WCHAR text[LONG_TEXT_CHARS] = {}, caption[LONG_TEXT_CHARS] = {};
    GetMessageStr(295, text, LONG_TEXT_CHARS);
    GetMessageStr(7, caption, LONG_TEXT_CHARS);
    MessageBoxW(page, text, caption, MB_ICONWARNING | MB_OK);
    return TRUE;
}

void Draw(const DRAWITEMSTRUCT* item) {
    const auto* r = reinterpret_cast<const OptionItem*>(item->itemData);
    const bool entry = item->itemID != static_cast<UINT>(-1) && r && item->itemData != static_cast<ULONG_PTR>(CB_ERR);
    if (entry && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemBackground(item);
        DrawIconTextItem(item, r->nValueHigh ? r->wMarker : static_cast<WORD>(0), r->szText);
    }
    if (!entry || item->itemAction == ODA_FOCUS || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}

INT_PTR DrawItem(HWND page, const void* param, const DRAWITEMSTRUCT* item) {
    if (!item) return 0;
    const ModelData* m = Model();
    switch (item->CtlID) {
        case 1015: DrawBitmapItem(page, item); return 1;
        case 1123: DrawFunctionView(item->hDC, &item->rcItem, page, g_toolTip); return 1;
        case 1235:
            DrawPreviewPane(kHook, page, item->hDC, &item->rcItem, param, IsPopupPreviewMode(param) ? 0x10000 : 0);
            return 1;
        case 1272: case 1275: case 3104: Draw(item); return 1;
        case 2116: DrawHeaderFooterItem(page, item); return 1;
        case 1280: DrawWatermarkItem(page, item); return 1;
        case 3175: DrawCopyGuardItem(page, item); return 1;
        case 1326: DrawOverlayFormItem(page, item); return 1;
        case 2191: case 2192: case 2194: case 2340: case 2630: {
            const bool shown = m && ((item->CtlID == 2191 && m->CopyProtect) || (item->CtlID == 2192 && m->DateTimePage) ||
                                     (item->CtlID == 2194 && m->HeaderFooterNumber_HeaderFooter) ||
                                     (item->CtlID == 2340 && m->HeaderFooterNumber_Number) ||
                                     (item->CtlID == 2630 && m->DateTimePage && m->DateTimePage_DlgType == 3));
            if (!shown) return 0;
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        }
        case 1219: case 2193: case 2215: case 2216: case 2523: case 2533: case 2631: case 3105:
            ReqDrawStopInfoIcon(page, static_cast<int>(item->CtlID), item, StopIconSlots());
            return 1;
        case 3176: ReqDrawStopInfoIcon(page, 3176, item, StopIconSlots()); return 0;
        default: return 0;
    }
}

UINT ItemHeight(UINT id) {
    switch (id) {
        case 1272: case 1275: case 2116: case 3104: return 16;
        case 3175: return 32;
        default: return 0;
    }
}

INT_PTR Init(HWND page, const void* param);

// The clipped-text diagnostic of the page's texts, run instead of help in the diagnostic mode.
BOOL ClipTest(HWND page, const void* param) {
    const LONG mode = IsClipTestMode(page, GetSessionPrinter(param));
    if (!mode) return FALSE;
    const LONG half = LOWORD(GetDialogBaseUnits()) / 2;
    ClipTest_Trace(u"Stamp/Composition Tab", TRUE);
    ClipTest_CheckItem(page, 1131, 2, 0, mode);
    for (int id : {1133, 1134, 1255, 1279, 1166, 2115, 1162, 1032, 1130, 1201}) ClipTest_CheckItem(page, id, 1, 0, mode);
    for (int id : {1208, 1276, 1205, 1164, 2113, 2114, 1202}) ClipTest_CheckItem(page, id, 3, 0, mode);
    ClipTest_CheckComboItems(page, 1132, u"EasySet Combo", half * 2 + 34, mode);
    ClipTest_CheckComboItems(page, 2116, u"HeaderFooter Combo", 20, mode);
    ClipTest_CheckListItems(page, 1280, u"Watermark List", half * 2 + 16, mode);
    ClipTest_CheckListItems(page, 1326, u"Overlay List", 0, mode);
    ClipTest_Trace(u"Stamp/Composition Tab", FALSE);
    return TRUE;
}

// The sheet's settings are stored: so are its edited watermark lists.
void Apply(HWND, const void* param) { StoreSheetWatermarks(param); }

void Destroy(HWND, const void*) {
    delete g_fonts;
    g_fonts = nullptr;
    if (g_sampleUsers > 0 && --g_sampleUsers == 0) {
        std::free(g_sampleBlock);
        g_sampleBlock = nullptr;
    }
}

const DocPage kPage = {204, kHook, 4, 4000, kHelp, true, true, true, &g_toolTip, Init, Command, SetActive,
                       KillActive, Apply, DrawItem, ItemHeight, Destroy, nullptr, ClipTest};

INT_PTR Init(HWND page, const void* param) {
    InitDocPage(kPage, page, param, "Property_4", nullptr, true);
    const ModelData* m = Model();
    if (IsPageInMyTab(param)) {
        const int fit[] = {2338, 0};
        FitControlTextsToWidth(page, fit);
    } else {
        ShowHintText(page, param, kHook, TRUE);
    }
    HideUnavailable(page, param, {2191, 2194});
    RecordPopupValues(param);
    if (!g_fonts) {
        g_fonts = new std::vector<std::u16string>;
        if (HDC screen = GetDC(nullptr)) {
            LOGFONTW all{};
            all.lfCharSet = DEFAULT_CHARSET;
            EnumFontFamiliesExW(screen, &all, CollectTrueTypeFace, reinterpret_cast<LPARAM>(g_fonts), 0);
            ReleaseDC(nullptr, screen);
        }
    }
    for (COLORREF& c : g_customColours) c = 0xFFFFFF;
    if (g_sampleUsers == 0) g_sampleBlock = static_cast<BYTE*>(std::calloc(1, kSampleBlock));
    ++g_sampleUsers;
    if (m && (m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2)) CheckChosenOverlayForms(page, param);
    HideUnavailable(page, param, {1164, 2191, 3175, 1166, 2113, 2192, 2114, 2193, 2115, 1202, 2194, 2116, 1162, 2338,
                                  2340, 2339, 2629, 2630});
    if (m && m->Overlay && m->Overlay_DlgType == 2) {
        HideUnavailable(page, param, {3106, 2533, 1276, 1219, 1205, 3107});
        ShowDlgItem(page, 3107, Available(3107, param));
        HideUnavailable(page, param, {1279});
    } else {
        HideUnavailable(page, param, {3105, 3103, 3104, 3106, 1276, 1219, 1205, 3107, 1279, 1326});
    }
    HideUnavailable(page, param, {3150, 1210});
    ResetDevOverlayTable(page, param);
    if (DevcomArea* a = DevcomAreaOf(GetSessionWorkArea(param)); a && a->bOverlayValid) FormatDevOverlayInfo(page, param);
    if (m && m->CopyProtect != 256 && m->CopyProtect != 2) {
        ShowDlgItem(page, 3175, FALSE);
        HWND protect = GetDlgItem(page, 1164), button = GetDlgItem(page, 1166);
        if (protect && button) {
            RECT p, b;
            GetWindowRect(protect, &p);
            GetWindowRect(button, &b);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&p), 2);
            MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&b), 2);
            MoveWindow(button, p.left, p.bottom + 5, b.right - b.left, b.bottom - b.top, FALSE);
        }
    }
    HideUnavailable(page, param, {2631, 2632, 2633});
    CheckSharedOverlayCreateMode(param);
    return 0;
}

}  // namespace

HWND StampToolTip() { return g_toolTip; }
const WatermarkPopupValues& StampPopupValues() { return g_popupValues; }
BYTE* WatermarkSampleBlock() { return g_sampleBlock; }
COLORREF* WatermarkCustomColours() { return g_customColours; }
const std::vector<std::u16string>* SheetTrueTypeFonts() { return g_fonts; }

void UpdateOverlayControls(HWND page, const void* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!m || !o || !page) return;
    if (Locked(1202)) {
        for (int id : {1202, 2116, 1162}) Enable(page, id, false);
    } else {
        Enable(page, 2116, o->bHeadFooter);
        Enable(page, 1162, o->bHeadFooter);
    }
    Enable(page, 1166, o->bCopyProtect);
    UpdateDeviceLinkButton(page, param);
    if (HWND list = GetDlgItem(page, 1280)) EnableWindow(list, o->bWmk);
    Enable(page, 1255, o->bWmk);
    const BYTE mode = o->nOverlay_Switch_op;
    if (m->Overlay_DlgType == 2) {
        Enable(page, 3104, !Locked(3104));
        if (mode == 0 || mode == 3 || (mode == 2 && o->bEnable2p)) ShowInfoTextInListPlace(page, param, TRUE);
        else ShowListInPlace(page, param);
        if (mode == 1 || mode == 3 || mode == 4) {
            Enable(page, 1326, false);
        } else {
            const bool locked = Locked(1326);
            Enable(page, 1326, !locked);
            HWND list = GetDlgItem(page, 1326);
            // The entry shown chosen is the one the job prints with.
            if (!locked && list && ListCount(page, 1326) > 0 && SendMessageW(list, LB_GETCURSEL, 0, 0) < 0) {
                SendMessageW(list, LB_SETCURSEL, 0, 0);
                const SHORT before = o->nFormListPos;
                StoreOverlaySelection(page, param);
                if (o->nFormListPos != before) MarkChanged(page, param, true);
            }
        }
        Enable(page, 3106, mode == 3 ? !Locked(3106) : (o->bEnable2p && mode == 2));
        Enable(page, 3107, !(mode == 0 || mode == 1 || mode == 4) && !Locked(3107));
    } else {
        Enable(page, 1326, o->bOverlay);
        if (!o->bOverlay || !o->bEnable2p) ShowListInPlace(page, param);
        else ShowInfoTextInListPlace(page, param, o->bOverlay);
    }
    const bool legacy = !IsVistaOrLater();
    const bool createAllowed = !(legacy && EmfSpoolConnection(param));
    Enable(page, 1276, createAllowed);
    const bool overlayAllowed = !(EmfSpoolConnection(param) ||
                                  (IsVistaOrLater() && IsPrinterConnection(GetSessionPrinter(param)) && Core(param) &&
                                   m->EMFSpool && (o->bWmk || (o->bCopyProtect && m->CopyProtect == 256))));
    Enable(page, 1205, overlayAllowed);
    if (createAllowed) Enable(page, 1276, !o->bOverlay);
    if (overlayAllowed) Enable(page, 1205, !o->bCreateForm && ListCount(page, 1326) > 0);
    if (m->Overlay_DlgType != 2) {
        Enable(page, 1326, o->bOverlay || ListCount(page, 1326) == 0);
        const bool off = m->SoftOverlay_DlgType == 2 ? (!o->bOverlay && o->bEnable2p) : o->bCreateForm != 0;
        Enable(page, 1279, !off);
    }
    Enable(page, 1162, o->bHeadFooter);
    Enable(page, 3175, o->bCopyProtect && m->CopyProtect == 2);
    Enable(page, 1166, o->bCopyProtect);
    Enable(page, 2115, o->DateTimePageNo.bDateTime || o->DateTimePageNo.bPageNo ||
                           (m->DateTimePage_DlgType == 3 && o->DateTimePageNo.bNumbering));
    if (m->HeaderFooterNumber_Number) Enable(page, 2339, o->bNumbering);
    EnablePaperTypeControls(page, param);
    Enable(page, 2633, o->bCropMark);
    DisableWithoutPermission(page, param, kNoPermission);
}

void CheckSharedOverlayCreateMode(const void* param) {
    OEMDEV* o = Settings(param);
    DEVOPTION* d = GetDevOption(param);
    if (!o || o->nOverlay_Switch_op != 4) return;
    bool usable = d && d->nOverlayShared == 1;
    if (usable) {
        WCHAR probe[MAX_PATH + 16];
        wsprintfW(probe, u"%s\\~wr@tst~.tmp", d->szOverlaySharedPath);
        HANDLE f = CreateFileW(probe, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        usable = f != INVALID_HANDLE_VALUE;
        if (usable) CloseHandle(f);
    }
    if (!usable) o->nOverlay_Switch_op = 1;
}

DRVEXPORT INT_PTR WINAPI Prc_DocWOProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
    return RunDocPage(kPage, page, message, wp, lp);
}
