// The ring binding popup (232): whether the front and the back face of the bound set face out or in.
// The Finish page keeps the on/off switch; this dialog edits the two faces in place.
#include <cstring>

#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "dialogs/layout/shift_and_binding_popups.h"
#include "framework/page_param.h"
#include "framework/popup_kit.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "win/user.h"
#include "ids/layout_popups2_ids.h"

using namespace layout2;

namespace {

// Edits two bytes of the settings record, bRB_FrontFace and bRB_BackFace, where 0 means out and 1
// means in. The shared popup shell gets the opening routine and the help list through kShell, the
// shared button row gets its handlers through kButtons, and the dialog procedure keeps only icon
// drawing and the radio clicks. Each click stores one face through RunChange and then shows that
// face again from the record; OK reads both faces and closes.
constexpr WORD kDialog = 232;
constexpr int kFrontOut = IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_OUT, kFrontIn = IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_IN,
              kBackIn = IDC_LAYOUT_POPUPS2_RB_BACK_FACE_IN, kBackOut = IDC_LAYOUT_POPUPS2_RB_BACK_FACE_OUT;
// The controls disabled when the user may not change settings; OK, Cancel and Help are left out so
// that the popup can still be closed and explained. EnableIds gets no count, so the closing 0 must
// stay last.
const int kLocked[] = {IDC_LAYOUT_POPUPS2_RB_FRONT_FACE,    IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_OUT,
                       IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_IN, IDC_LAYOUT_POPUPS2_RB_BACK_FACE,
                       IDC_LAYOUT_POPUPS2_RB_BACK_FACE_IN,  IDC_LAYOUT_POPUPS2_RB_BACK_FACE_OUT,
                       IDC_LAYOUT_POPUPS2_DEFAULT,          0};
// OnHelp walks this list up to the 0, so a new id has to go in before it.
const int kClipIds[] = {IDC_LAYOUT_POPUPS2_RB_FRONT_FACE,
                        IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_OUT,
                        IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_IN,
                        IDC_LAYOUT_POPUPS2_RB_BACK_FACE,
                        IDC_LAYOUT_POPUPS2_RB_BACK_FACE_IN,
                        IDC_LAYOUT_POPUPS2_RB_BACK_FACE_OUT,
                        IDOK,
                        IDCANCEL,
                        IDC_LAYOUT_POPUPS2_DEFAULT,
                        9,
                        0};
const HelpPair kHelp[] = {{IDC_LAYOUT_POPUPS2_RB_FRONT_FACE, 12530},
                          {IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_OUT, 12530},
                          {IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_IN, 12530},
                          {IDC_LAYOUT_POPUPS2_RB_BACK_FACE, 12540},
                          {IDC_LAYOUT_POPUPS2_RB_BACK_FACE_IN, 12540},
                          {IDC_LAYOUT_POPUPS2_RB_BACK_FACE_OUT, 12540},
                          {IDC_LAYOUT_POPUPS2_SEPARATOR, DWORD(-1)},
                          {IDC_LAYOUT_POPUPS2_DEFAULT, 9510},
                          {0, 0}};

HWND g_tip = nullptr;  // one instance runs at a time

// Values other than 0 and 1 leave the radios as they are.
void ShowFaces(HWND dlg, const OEMDEV* o, bool front, bool back) {
    // Each face is handled apart from the other, so a click on one does not redraw the other's
    // radios. A front byte of 1 clears kFrontOut and checks kFrontIn.
    const BYTE f = o->bRB_FrontFace, b = o->bRB_BackFace;
    if (front && f <= 1) {
        Check(dlg, kFrontOut, f == 0);
        Check(dlg, kFrontIn, f == 1);
    }
    if (back && b <= 1) {
        Check(dlg, kBackOut, b == 0);
        Check(dlg, kBackIn, b == 1);
    }
}

// If neither radio is checked the byte is left alone, so an out-of-range value is not replaced by
// a guess.
void ReadFront(HWND dlg, OEMDEV* o) {
    if (Checked(dlg, kFrontOut))
        o->bRB_FrontFace = 0;
    else if (Checked(dlg, kFrontIn))
        o->bRB_FrontFace = 1;
}

void ReadBack(HWND dlg, OEMDEV* o) {
    if (Checked(dlg, kBackIn))
        o->bRB_BackFace = 1;
    else if (Checked(dlg, kBackOut))
        o->bRB_BackFace = 0;
}

void Open(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    OEMDEV* o = Settings(dlg);
    ApplyTexts(dlg, "Dlg_RingBinding");
    g_tip = StartTips(dlg);
    // The rules come before SaveCopy and ShowFaces: the saved copy and the radios then both hold
    // the values as the rules left them.
    Constrain(dlg, g_tip, 0);
    ShowHintText(dlg, s, kDialog, TRUE);
    SaveCopy(dlg);
    ShowFaces(dlg, o, true, true);
    if (!HasChangePermission(s)) EnableIds(dlg, kLocked, FALSE);
}

void OnFace(HWND dlg, int id) {
    OEMDEV* o = Settings(dlg);
    // One handler serves four radios; this flag picks the byte given to RunChange, the reader that
    // stores it and the face shown afterwards. For kBackIn it is false, so only bRB_BackFace is
    // named, read and redrawn.
    const bool front = id == kFrontOut || id == kFrontIn;
    RunChange(
        PopupRoad(dlg, PageOf(dlg), g_tip, static_cast<WORD>(id), kDialog, TRUE),
        {front ? OEM_MEMBER(o, bRB_FrontFace) : OEM_MEMBER(o, bRB_BackFace)},
        [front](HWND d, SheetPage*) {
            if (front)
                ReadFront(d, Settings(d));
            else
                ReadBack(d, Settings(d));
            return true;
        },
        nullptr);
    // Reads the record again instead of trusting the click, so the pair shows the value that was
    // kept.
    ShowFaces(dlg, o, front, !front);
}

void OnDefault(HWND dlg) {
    SheetPage* s = PageOf(dlg);
    OEMDEV* o = Settings(dlg);
    FocusDlgItem(dlg, IDC_LAYOUT_POPUPS2_DEFAULT);
    // Without a default record both faces keep their values, but the rules, hint and radios are
    // still brought up to date.
    if (const OEMDEV* d = GetDefaultSettings(Model(), s)) {
        o->bRB_FrontFace = d->bRB_FrontFace;
        o->bRB_BackFace = d->bRB_BackFace;
    }
    Constrain(dlg, g_tip, 0);
    ShowHintText(dlg, s, kDialog, TRUE);
    ShowFaces(dlg, o, true, true);
}

void OnHelp(HWND dlg) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ClipTest_Trace(u"RingBinding Dialog", TRUE);
        // In clip test mode the button checks the controls' texts and opens no help topic.
        for (const int* id = kClipIds; *id; ++id) ClipTest_CheckItem(dlg, *id, 0, 0);
        ClipTest_Trace(u"RingBinding Dialog", FALSE);
        return;
    }
    ShowHelpTopic(dlg, 12520);
}

void OnOK(HWND dlg) {
    // Both faces are stored again before closing, though each click has already stored its own; a
    // face with no radio checked is unchanged.
    ReadFront(dlg, Settings(dlg));
    ReadBack(dlg, Settings(dlg));
    EndDialog(dlg, IDOK);
}

const ButtonRow kButtons = {OnOK, 0, OnHelp, IDC_LAYOUT_POPUPS2_DEFAULT, OnDefault};
// Opening and help have no case in the dialog procedure because Open and kHelp are handed over
// here.
const PopupShell kShell = {kDialog, false, Open, TRUE, kHelp};

}  // namespace

INT_PTR CALLBACK RingBindingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    // Runs before the switch, so a message the shell answers never reaches the cases below.
    if (OfferShell(dlg, message, wp, lp, kShell, &answer)) return answer;
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!item || (item->CtlID != IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_ICON &&
                          item->CtlID != IDC_LAYOUT_POPUPS2_RB_BACK_FACE_ICON))
                return FALSE;
            ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
            return TRUE;
        }
        case WM_COMMAND: {
            // The handlers use the session and the record unchecked, so commands that arrive
            // without either are turned away here.
            if (!PageOf(dlg) || !Settings(dlg)) return FALSE;
            const int id = LOWORD(wp);
            if (OnButtonRow(dlg, id, kButtons)) return TRUE;
            switch (id) {
                case kFrontOut:
                case kFrontIn:
                case kBackIn:
                case kBackOut:
                    // Other notifications from the four radios, such as focus changes, are
                    // answered TRUE but store nothing.
                    if (HIWORD(wp) == BN_CLICKED) OnFace(dlg, id);
                    return TRUE;
                default: return FALSE;
            }
        }
        case WM_DESTROY: g_tip = nullptr; return FALSE;
        default: return FALSE;
    }
}
