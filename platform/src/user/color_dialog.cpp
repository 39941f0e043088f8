// The colour chooser. Its template is made here: the caller's sixteen custom colours as owner-drawn
// swatches, the red, green and blue of the current colour as number boxes with its swatch beside
// them, "Add to Custom Colors", OK and Cancel.
#include <cstdio>

#include "template_writer.h"
#include "win/commdlg.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/strings.h"
#include "win/user.h"

void SetCommonDialogError(DWORD error);

namespace {

using winplat_dialogs::TemplateWriter;

// Working state of one dialog, living on the stack of ChooseColorW. Edits go to these copies, so
// the caller's structure stays unchanged until OK. Colours are COLORREF values with red in the low
// byte: 0xFF8000 is red 0, green 128, blue 255.
struct ColorDialog {
    CHOOSECOLORW* cc = nullptr;
    COLORREF custom[16] = {};
    COLORREF current = 0;
    int nextCustom = 0;
    bool filling = false;
};

// Reads one number box as 0 to 255. An empty box gives 0 because ok stays FALSE, and 300 gives
// 255; without the clamp the cast to BYTE would turn 300 into 44.
BYTE Channel(HWND dialog, int id) {
    BOOL ok = FALSE;
    const UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
    return static_cast<BYTE>(ok ? (v > 255 ? 255 : v) : 0);
}

void ShowColor(HWND dialog, ColorDialog& d) {
    // SetDlgItemInt raises EN_CHANGE at once. Without this flag, writing the red box would make
    // the WM_COMMAND handler rebuild d.current from the new red and the old green and blue, and
    // the next two lines would then write the old values back.
    d.filling = true;
    SetDlgItemInt(dialog, COLOR_RED, d.current & 0xFF, FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN, (d.current >> 8) & 0xFF, FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE, (d.current >> 16) & 0xFF, FALSE);
    d.filling = false;
    InvalidateRect(GetDlgItem(dialog, COLOR_CURRENT), nullptr, TRUE);
}

// Fills the swatch and frames it, black with the focus and grey without. The mask keeps the 24
// colour bits, as the top byte of a COLORREF changes how it is interpreted. Both brushes are made
// and deleted on each call.
void DrawSwatch(const DRAWITEMSTRUCT* item, COLORREF colour) {
    HBRUSH fill = CreateSolidBrush(colour & 0xFFFFFF);
    FillRect(item->hDC, &item->rcItem, fill);
    DeleteObject(fill);
    HBRUSH edge = CreateSolidBrush((item->itemState & ODS_FOCUS) ? 0x000000 : 0x808080);
    FrameRect(item->hDC, &item->rcItem, edge);
    DeleteObject(edge);
}

INT_PTR CALLBACK ColorDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    auto* d = reinterpret_cast<ColorDialog*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    switch (message) {
        case WM_INITDIALOG:
            // Messages can arrive before this one, while the stored pointer is still null; that is
            // why the other cases test d first.
            SetWindowLongPtrW(dialog, GWLP_USERDATA, lp);
            d = reinterpret_cast<ColorDialog*>(lp);
            // Three digits are enough for 255 but still allow 256 to 999, which Channel clamps.
            for (int id : {COLOR_RED, COLOR_GREEN, COLOR_BLUE}) SendDlgItemMessageW(dialog, id, EM_LIMITTEXT, 3, 0);
            ShowColor(dialog, *d);
            return TRUE;
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!d || !item) return FALSE;
            if (item->CtlID == COLOR_CURRENT)
                DrawSwatch(item, d->current);
            else if (item->CtlID >= COLOR_CUSTOM1 && item->CtlID < COLOR_CUSTOM1 + 16)
                DrawSwatch(item, d->custom[item->CtlID - COLOR_CUSTOM1]);
            else
                return FALSE;
            return TRUE;
        }
        case WM_COMMAND: {
            if (!d) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            if ((id == COLOR_RED || id == COLOR_GREEN || id == COLOR_BLUE) && code == EN_CHANGE && !d->filling) {
                // Puts the three boxes together: red 255, green 128 and blue 0 give 0x0080FF. Only
                // the swatch is redrawn; the boxes are left as typed so the user's input is not
                // disturbed.
                d->current = Channel(dialog, COLOR_RED) | (Channel(dialog, COLOR_GREEN) << 8) |
                             (Channel(dialog, COLOR_BLUE) << 16);
                InvalidateRect(GetDlgItem(dialog, COLOR_CURRENT), nullptr, TRUE);
                return TRUE;
            }
            if (id >= COLOR_CUSTOM1 && id < COLOR_CUSTOM1 + 16 && code == BN_CLICKED) {
                d->current = d->custom[id - COLOR_CUSTOM1] & 0xFFFFFF;
                ShowColor(dialog, *d);
                return TRUE;
            }
            switch (id) {
                case COLOR_ADD:
                    // Slots are filled in order and wrap around: the seventeenth colour added
                    // replaces the one in slot 0. The count starts at slot 0 each time the dialog
                    // opens.
                    d->custom[d->nextCustom] = d->current;
                    InvalidateRect(GetDlgItem(dialog, COLOR_CUSTOM1 + d->nextCustom), nullptr, TRUE);
                    d->nextCustom = (d->nextCustom + 1) % 16;
                    return TRUE;
                case IDOK:
                case IDCANCEL: EndDialog(dialog, id); return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

}  // namespace

// Runs the dialog modally and returns TRUE only for OK. The error is reset on entry, so FALSE with
// no error set can mean that the user cancelled, while a wrong structure size leaves
// CDERR_STRUCTSIZE.
WINPLAT_API BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc) {
    SetCommonDialogError(0);
    if (!cc || cc->lStructSize != sizeof(CHOOSECOLORW)) {
        SetCommonDialogError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    ColorDialog d;
    d.cc = cc;
    // Without a caller's array the sixteen swatches start white, and nothing is written back at
    // the end.
    if (cc->lpCustColors)
        for (int i = 0; i < 16; ++i) d.custom[i] = cc->lpCustColors[i];
    else
        for (COLORREF& c : d.custom) c = 0xFFFFFF;
    d.current = (cc->Flags & CC_RGBINIT) ? cc->rgbResult & 0xFFFFFF : 0;

    TemplateWriter t;
    // The header announces this number of controls, so it must match the Item calls below: 27 in
    // all.
    constexpr WORD kItems = 1 + 16 + 6 + 4;  // label, swatches, channels, current, add, OK, Cancel
    t.Header(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, kItems, 214, 134, u"Color");
    using namespace winplat_dialogs;
    t.Item(kStaticClass, 0xFFFF, SS_LEFT, 7, 7, 200, 8, u"Custom colors:");
    // Two rows of eight. For i = 10 the column is 2 and the row 1, giving x = 55 and y = 36.
    for (int i = 0; i < 16; ++i)
        t.Item(kButtonClass, static_cast<WORD>(COLOR_CUSTOM1 + i), BS_OWNERDRAW | WS_TABSTOP,
               static_cast<short>(7 + (i % 8) * 24), static_cast<short>(18 + (i / 8) * 18), 20, 14, u"");
    t.Item(kStaticClass, 0xFFFF, SS_LEFT, 7, 60, 30, 8, u"Red:");
    t.Item(kEditClass, COLOR_RED, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 58, 30, 12, u"");
    t.Item(kStaticClass, 0xFFFF, SS_LEFT, 7, 76, 30, 8, u"Green:");
    t.Item(kEditClass, COLOR_GREEN, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 74, 30, 12, u"");
    t.Item(kStaticClass, 0xFFFF, SS_LEFT, 7, 92, 30, 8, u"Blue:");
    t.Item(kEditClass, COLOR_BLUE, ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 90, 30, 12, u"");
    // Disabled, so it takes neither clicks nor focus and merely shows the colour. It spans 58 to
    // 102, the same height as the three number boxes.
    t.Item(kButtonClass, COLOR_CURRENT, BS_OWNERDRAW | WS_DISABLED, 80, 58, 40, 44, u"");
    t.Item(kButtonClass, COLOR_ADD, BS_PUSHBUTTON | WS_TABSTOP, 126, 58, 81, 14, u"Add to Custom Colors");
    t.Item(kButtonClass, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 103, 113, 50, 14, u"OK");
    t.Item(kButtonClass, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 157, 113, 50, 14, u"Cancel");
    // The call returns only after the dialog has ended, so passing the address of the local d is
    // valid.
    const INT_PTR end =
        DialogBoxIndirectParamW(nullptr, t.Get(), cc->hwndOwner, ColorDialogProc, reinterpret_cast<LPARAM>(&d));
    // Cancel and a dialog that could not be created both end here, leaving rgbResult and the
    // caller's custom colours as they were, including any colours added meanwhile.
    if (end != IDOK) return FALSE;
    cc->rgbResult = d.current;
    if (cc->lpCustColors)
        for (int i = 0; i < 16; ++i) cc->lpCustColors[i] = d.custom[i];
    return TRUE;
}
