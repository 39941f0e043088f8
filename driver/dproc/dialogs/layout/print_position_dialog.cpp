// The Print Position popup (163) of the Layout page: whether the image stands at the top edge, in
// the centre or at the back edge of the sheet, with a picture of the choice and of the feed.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "framework/preview/preview_pane.h"
#include "dialogs/layout/layout_dialogs.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/gdi.h"
#include "win/user.h"
#include "ids/layout_popups_ids.h"

namespace {

// Edits one byte of the session's settings record, nPrintPosition, in place. Opening runs the
// rules, takes a copy for Cancel and shows the byte; each radio click then goes through RunChange
// and is shown again from the record, so buttons and picture follow what is stored. OK stores the
// radios once more and closes, while Cancel puts the copy back. The paper picture is drawn on
// request from the same byte, so a change only has to invalidate it.
enum : int {
    kTop = IDC_LAYOUT_POPUPS_PRN_POS_TOP_EDGE,
    kCentre = IDC_LAYOUT_POPUPS_PRN_POS_CENTER,
    kBack = IDC_LAYOUT_POPUPS_PRN_POS_BACK_EDGE,
    kLabel = IDC_LAYOUT_POPUPS_PRN_POS_DIRECTION_ST,
    kPosition = IDC_LAYOUT_POPUPS_PRN_POS_PAPER_PICTURE,
    kDirection = IDC_LAYOUT_POPUPS_PRN_POS_FEED_ARROW,
    kLamp = IDC_LAYOUT_POPUPS_HINT_LAMP,
    kHintText = IDC_LAYOUT_POPUPS_HINT_TEXT,
    kStop1 = IDC_LAYOUT_POPUPS_PRN_POS_TOP_EDGE_ICON,
    kStop2 = IDC_LAYOUT_POPUPS_PRN_POS_CENTER_ICON,
    kStop3 = IDC_LAYOUT_POPUPS_PRN_POS_BACK_EDGE_ICON,
    kStatic = IDC_LAYOUT_POPUPS_SEPARATOR,
    kDefault = IDC_LAYOUT_POPUPS_DEFAULT,
    kHelp = 9,
};
constexpr WORD kDialog = 163;
// Made when the popup opens, lent to the rules on each change, and destroyed and cleared on
// WM_DESTROY. It is one handle for the whole module, so the code counts on one open instance at a
// time.
HWND g_toolTip = nullptr;

// Null when the dialog has no settings record. The dialog procedure tests for that before it
// dispatches, which is why the helpers below use the result unchecked.
OEMDEV* Settings(HWND dlg) { return GetDocSettings(PageOf(dlg)); }

void ShowPrintPosition(HWND dlg) {
    const BYTE v = Settings(dlg)->nPrintPosition;
    // The three radio ids must be consecutive in the order top, centre, back: a stored 1 checks
    // kTop + 1, which has to be kCentre. A value above 2 leaves the radios as they are.
    if (v <= 2) CheckRadioButton(dlg, kTop, kBack, kTop + v);
    if (HWND picture = GetDlgItem(dlg, kPosition)) InvalidateRect(picture, nullptr, TRUE);
}

// With no radio checked the byte keeps its value, so a stored number outside 0 to 2 survives OK
// until the user picks something.
void StorePrintPosition(HWND dlg) {
    OEMDEV* o = Settings(dlg);
    if (IsDlgButtonChecked(dlg, kTop) == BST_CHECKED)
        o->nPrintPosition = 0;
    else if (IsDlgButtonChecked(dlg, kCentre) == BST_CHECKED)
        o->nPrintPosition = 1;
    else if (IsDlgButtonChecked(dlg, kBack) == BST_CHECKED)
        o->nPrintPosition = 2;
}

// The image and its mask at the item's top-left corner, in the image's size.
void DrawMaskedBitmap(const DRAWITEMSTRUCT* item, WORD image, WORD mask) {
    HMODULE module = ProcImageResourceModule();
    HBITMAP pic = module ? LoadBitmapW(module, MAKEINTRESOURCEW(image)) : nullptr;
    HBITMAP and_ = module ? LoadBitmapW(module, MAKEINTRESOURCEW(mask)) : nullptr;
    if (pic && and_) {
        BITMAP info = {};
        // The image's size is used for the mask as well, so the two bitmaps of a pair must match
        // in size.
        GetObjectW(pic, sizeof info, &info);
        if (HDC mem = CreateCompatibleDC(item->hDC)) {
            // A monochrome bitmap is blitted in the target's text and background colours, so black
            // and white are set to keep the mask exact. White mask pixels leave the sheet alone
            // under SRCAND and black ones clear it; SRCINVERT then puts the image into the cleared
            // part. Where the mask is white the image has to be black, or it would invert the
            // background.
            const COLORREF text = SetTextColor(item->hDC, RGB(0, 0, 0)),
                           back = SetBkColor(item->hDC, RGB(255, 255, 255));
            HGDIOBJ old = SelectObject(mem, and_);
            BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, info.bmWidth, info.bmHeight, mem, 0, 0, SRCAND);
            SelectObject(mem, pic);
            BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, info.bmWidth, info.bmHeight, mem, 0, 0, SRCINVERT);
            // The bitmaps can be deleted below only once they are out of the memory context, so
            // the old one goes back first.
            SelectObject(mem, old);
            SetTextColor(item->hDC, text);
            SetBkColor(item->hDC, back);
            DeleteDC(mem);
        }
    }
    // Each handle is freed on its own, so one failed load does not leak the other.
    if (pic) DeleteObject(pic);
    if (and_) DeleteObject(and_);
}

void OnRadio(HWND dlg, int id) {
    OEMDEV* o = Settings(dlg);
    RunChange(
        PopupRoad(dlg, PageOf(dlg), g_toolTip, static_cast<WORD>(id), kDialog), {OEM_MEMBER(o, nPrintPosition)},
        [](HWND d, SheetPage*) {
            StorePrintPosition(d);
            return true;
        },
        nullptr);
    // Shown from the record after the change has run, so the radios end on the value that is
    // really stored, even where it differs from the click.
    ShowPrintPosition(dlg);
    if (HWND owner = GetParent(dlg)) RefreshPreviewPane(owner);
}

void OnHelpButton(HWND dlg) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ClipTest_Trace(u"Print Position Settings Dialog", TRUE);
        for (int id : {int(kTop), int(kCentre), int(kBack)}) ClipTest_CheckItem(dlg, id, 4, 0);
        ClipTest_CheckItem(dlg, kLabel, 2, 0);
        for (int id : {int(IDOK), int(IDCANCEL), int(kDefault), int(kHelp)}) ClipTest_CheckItem(dlg, id, 1, 0);
        ClipTest_Trace(u"Print Position Settings Dialog", FALSE);
        return;
    }
    ShowDriverHelp(dlg, HELP_CONTEXT, 9300);
}

// The list ends with the {0, 0} pair; controls marked DWORD(-1) carry no topic number.
const HelpPair kHelpMap[] = {{kStop1, 9310},         {kTop, 9310},        {kCentre, 9310},
                             {kBack, 9310},          {kLabel, DWORD(-1)}, {kDirection, DWORD(-1)},
                             {kPosition, DWORD(-1)}, {kLamp, DWORD(-1)},  {kHintText, DWORD(-1)},
                             {kStatic, DWORD(-1)},   {kDefault, 9510},    {0, 0}};

}  // namespace

INT_PTR CALLBACK PrintPositionDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook is asked before anything else, WM_INITDIALOG included. When it takes a message, its
    // answer is returned and none of the code below runs.
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    if (message == WM_INITDIALOG) {
        // Has to come first: the later steps find the session through PageOf(dlg).
        popupkit::KeepSession(dlg, lp);
        popupkit::ApplyTexts(dlg, "Dlg_PrintPosition");
        CreateStopIconToolTips(dlg);
        g_toolTip = CreateToolTipWnd(dlg);
        StoreStopIconRectExp(dlg);
        OEMDEV* o = Settings(dlg);
        if (!o) return TRUE;
        DoConstraintsCore(FALSE, dlg, g_toolTip, 0, -1, nullptr, 0);
        ShowHintText(dlg, PageOf(dlg), kDialog, FALSE);
        // Copied after the rules have run, so what they settled at opening is part of the state
        // Cancel returns to.
        popupkit::TakeSessionCopy(PageOf(dlg));
        ShowPrintPosition(dlg);
        if (!HasChangePermission(PageOf(dlg)))
            for (int id : {kTop, kCentre, kBack, kLabel, kDefault}) EnableWindow(GetDlgItem(dlg, id), FALSE);
        ShowDlgItem(dlg, kPosition, TRUE);
        ShowDlgItem(dlg, kDirection, TRUE);
        return TRUE;
    }
    if (!Settings(dlg)) return FALSE;
    switch (message) {
        case WM_COMMAND: {
            const int id = LOWORD(wp);
            // Enter and Escape also arrive as IDOK and IDCANCEL with a zero high word, which
            // equals BN_CLICKED, so they pass this test.
            if (HIWORD(wp) != BN_CLICKED) return FALSE;
            switch (id) {
                case kTop:
                case kCentre:
                case kBack: OnRadio(dlg, id); return TRUE;
                case IDOK:
                    StorePrintPosition(dlg);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    popupkit::RestoreSessionCopy(PageOf(dlg));
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kDefault:
                    FocusDlgItem(dlg, kDefault);
                    // Only this popup's byte is taken from the defaults. The rules run before the
                    // radios are shown, so these display the value after any correction, and
                    // Cancel can still undo it all.
                    if (const OEMDEV* d = GetDefaultSettings(ProcModel(), PageOf(dlg)))
                        Settings(dlg)->nPrintPosition = d->nPrintPosition;
                    DoConstraintsCore(FALSE, dlg, g_toolTip, 0, -1, nullptr, 0);
                    ShowHintText(dlg, PageOf(dlg), kDialog, FALSE);
                    ShowPrintPosition(dlg);
                    return TRUE;
                case kHelp: OnHelpButton(dlg); return TRUE;
            }
            return FALSE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item) return FALSE;
            switch (item->CtlID) {
                case kLamp: DrawBitmapItem(item); break;
                case kStop1:
                case kStop2:
                case kStop3: ReqDrawStopInfoIconExp(dlg, static_cast<int>(item->CtlID), item); break;
                case kPosition: {
                    const BYTE v = Settings(dlg)->nPrintPosition;
                    // Each choice has an image and its mask: a stored 1 draws 1020 through mask
                    // 1021. A value above 2 draws nothing, yet the message still counts as
                    // handled.
                    if (v == 0)
                        DrawMaskedBitmap(item, 469, 470);
                    else if (v == 1)
                        DrawMaskedBitmap(item, 1020, 1021);
                    else if (v == 2)
                        DrawMaskedBitmap(item, 1022, 1023);
                    break;
                }
                case kDirection: DrawMaskedBitmap(item, 471, 472); break;
                default: return FALSE;
            }
            return TRUE;
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpMap) ? TRUE : FALSE;
        case WM_DESTROY:
            if (g_toolTip) DestroyWindow(g_toolTip);
            g_toolTip = nullptr;
            return FALSE;
    }
    return FALSE;
}
