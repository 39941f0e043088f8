// The Overlay Shared Folder dialog of the Setting page (221): edits the network folder in which all
// users of the printer keep their overlay forms, and takes it only when it is a UNC folder that this
// computer reaches and may write to.
#include <cstring>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "devoption.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/text_rules.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "texts/ui_texts.h"
#include "win/gdi.h"
#include "win/shell.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/color_adjust_ids.h"
#include "ids/shared_folder_ids.h"
#include "texts/message_ids.h"

namespace {

// One number for the hook and the hint text; both must name the same dialog.
constexpr WORD kDialog = 221;
// The path is read from and written to this edit control. The id without the second EDIT is a
// separate control that shares its help topic.
constexpr int kEdit = IDC_SHARED_FOLDER_OSF_FOLDER_EDIT_EDIT, kChange = IDC_SHARED_FOLDER_OSF_FOLDER_BUTTON;
// Buffers here are kPathChars + 1 = 260 characters, and the last one always stays free for the
// terminator.
constexpr int kPathChars = 259;    // what the folder field holds without its terminator
constexpr int kStatusWidth = 420;  // the browser's status line keeps its paths narrower than this

// Ended by {0, 0}, since just the pointer is passed on.
const HelpPair kHelp[] = {{IDC_SHARED_FOLDER_OSF_FOLDER_EDIT, 8093},
                          {IDC_SHARED_FOLDER_OSF_FOLDER_EDIT_EDIT, 8093},
                          {IDC_SHARED_FOLDER_OSF_FOLDER_BUTTON, 8094},
                          {IDC_SHARED_FOLDER_HINT_LAMP, DWORD(-1)},
                          {IDC_SHARED_FOLDER_HINT_TEXT, DWORD(-1)},
                          {IDC_SHARED_FOLDER_SEPARATOR, DWORD(-1)},
                          {0, 0}};

// The folder when the dialog opened, put back by Cancel (one such dialog is open at a time).
WCHAR g_keptFolder[260] = {};
// Tip window of the open dialog, set in Init and cleared by Finish.
HWND g_tip = nullptr;

// The path of the edit into the folder field, cut to what the field holds.
void ReadEdit(HWND dlg, DEVOPTION* d) {
    // The buffer starts zeroed and is copied whole, so no tail of a longer earlier path survives
    // in the field. The field must hold at least 260 characters.
    WCHAR text[kPathChars + 1] = {};
    GetDlgItemTextW(dlg, kEdit, text, kPathChars + 1);
    std::memset(d->szOverlaySharedPath, 0, sizeof d->szOverlaySharedPath);
    std::memcpy(d->szOverlaySharedPath, text, sizeof text);
}

// Copies at most 259 characters into a zeroed buffer of 260, so the text shown is terminated even
// if the stored field is not.
void ShowFolder(HWND dlg, const DEVOPTION* d) {
    WCHAR text[kPathChars + 1] = {};
    std::memcpy(text, d->szOverlaySharedPath, kPathChars * sizeof(WCHAR));
    SetDlgItemTextW(dlg, kEdit, text);
}

// The selected folder's path as the browser's status text, cut at the end with "..." while too wide.
void ShowStatus(HWND browser, LPCITEMIDLIST item) {
    // The 4 spare characters make room for the dots: a path has at most 259 characters, and 259 +
    // 3 + 1 = 263 fits in 264.
    WCHAR path[MAX_PATH + 4] = {};
    // No item, or one without a file system path, gives an empty status line.
    if (!item || !SHGetPathFromIDListW(item, path)) path[0] = 0;
    HDC dc = GetDC(browser);
    if (dc) {
        int length = lstrlenW(path);
        bool cut = false;
        SIZE size{};
        // Drops one character per turn until the text is narrower than the limit, stopping at one
        // character or when measuring fails. At 10 pixels a character, a 450 pixel path loses four
        // and ends at 410, because 420 still counts as too wide. The dots are added after
        // measuring.
        while (length > 1 && GetTextExtentPoint32W(dc, path, length, &size) && size.cx >= kStatusWidth) {
            path[--length] = 0;
            cut = true;
        }
        ReleaseDC(browser, dc);
        if (cut) lstrcatW(path, u"...");
    }
    SendMessageW(browser, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
}

// Called by the folder browser. At its start the caption is replaced if the text table has one,
// and the status line is emptied; on each selection the status follows the selected folder.
int CALLBACK BrowserCallback(HWND browser, UINT message, LPARAM lp, LPARAM) {
    if (message == BFFM_INITIALIZED) {
        const WCHAR* caption =
            DispTableText(FindDispTable("Dlg_Overlay_SharedFolderEdit"), "Dlg_Overlay_SharedFolderEdit");
        if (caption && caption[0]) SetWindowTextW(browser, caption);
        ShowStatus(browser, nullptr);
    } else if (message == BFFM_SELCHANGED) {
        ShowStatus(browser, reinterpret_cast<LPCITEMIDLIST>(lp));
    }
    return 0;
}

// Lets the user pick the folder and writes it to the settings at once, without waiting for OK.
// That is undone by the copy Init keeps for Cancel.
void ChangeFolder(HWND dlg, DEVOPTION* d) {
    WCHAR display[MAX_PATH] = {};
    WCHAR instruction[291] = {};
    FindDispStringByKey(FindDispTable("Dlg_Overlay_SharedFolderEdit"), "OSFF_Folder_Select", instruction, 291);
    BROWSEINFOW info{};
    info.hwndOwner = dlg;
    info.pidlRoot = nullptr;
    // The browser writes the folder's display name here and expects room for MAX_PATH characters;
    // the name itself is not used.
    info.pszDisplayName = display;
    info.lpszTitle = instruction;
    // BIF_STATUSTEXT provides the status line that BrowserCallback fills.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    info.lpfn = BrowserCallback;
    LPITEMIDLIST item = SHBrowseForFolderW(&info);
    // Null means the user cancelled, so the folder stays as it was.
    if (!item) return;
    WCHAR path[MAX_PATH + 1] = {};
    if (SHGetPathFromIDListW(item, path)) {
        path[kPathChars] = 0;
        std::memset(d->szOverlaySharedPath, 0, sizeof d->szOverlaySharedPath);
        std::memcpy(d->szOverlaySharedPath, path, (kPathChars + 1) * sizeof(WCHAR));
        ShowFolder(dlg, d);
    }
    // The item list belongs to the caller and is freed whether or not it could be turned into a
    // path.
    CoTaskMemFree(item);
}

// Shows a warning and leaves the dialog open, so the user can correct the path.
void Refuse(HWND dlg, LONG message) { MsgBoxById(dlg, MSG_SETTING_ERROR, message, 0, MB_OK | MB_ICONWARNING, 0, 0); }

INT_PTR Finish(HWND dlg, UINT code) {
    g_tip = nullptr;
    EndDialog(dlg, code);
    return 1;
}

// Takes the typed path in steps: empty gives message 271, a path not starting with two backslashes
// gives 297, and only then is the folder itself examined. The field holds the typed text even
// after a refusal, until the next attempt or Cancel.
void Accept(HWND dlg, DEVOPTION* d) {
    ReadEdit(dlg, d);
    WCHAR path[kPathChars + 1] = {};
    std::memcpy(path, d->szOverlaySharedPath, kPathChars * sizeof(WCHAR));
    const int length = lstrlenW(path);
    if (length == 0) return Refuse(dlg, 271);
    // Two backslashes alone are refused as well, because at least one more character must follow
    // them.
    if (length <= 2 || path[0] != u'\\' || path[1] != u'\\') return Refuse(dlg, 297);
    // The folder kind is read only after this call, so the tests below must not move above it.
    CheckSharedFolder(d);
    const bool reachable = (d->dwOverlaySharedKind & 1) != 0;
    // The longest accepted path has 246 characters: 246 + 1 = 247 is below 248, while 247
    // characters already fail.
    const bool shortEnough = length + 1 < 248;  // with the backslash a form's name follows
    if (reachable && shortEnough && d->dwOverlaySharedKind == SHARED_FOLDER_WRITABLE) {
        Finish(dlg, IDOK);
        return;
    }
    // 298 is for a folder that is reached but not writable; an unreachable or overlong one gets
    // 271, like an empty path.
    Refuse(dlg, reachable && shortEnough ? 298 : 271);
}

INT_PTR Init(HWND dlg, LPARAM lp) {
    SetWindowLongPtrW(dlg, DWLP_USER, lp);
    SheetPage* session = PageOf(lp);
    DEVOPTION* d = GetDevOption(session);
    if (!d) return Finish(dlg, IDCANCEL);
    // The path lives in DEVOPTION, so the snapshot of the document settings below does not cover
    // it and it needs its own copy.
    std::memcpy(g_keptFolder, d->szOverlaySharedPath, sizeof g_keptFolder);
    OEMDEV* o = GetDocSettings(session);
    OEMDEV* saved = GetSavedDocSettings(session);
    // The pointer test avoids copying the block onto itself, where memcpy is not defined.
    if (o && saved && o != saved) std::memcpy(saved, o, sizeof(OEMDEV));
    ApplyCmnItemDispStrings(dlg, FindDispTable("Property_0"));
    ReplaceDlgDispString(dlg, FindDispTable("Dlg_Overlay_SharedFolder"));
    g_tip = popupkit::StartTips(dlg);
    DoConstraintsCore(FALSE, dlg, g_tip, 0, -1, nullptr, 0);
    ShowHintText(dlg, session, kDialog, TRUE);
    LimitTextBox(dlg, session, kEdit, kPathChars);
    ShowFolder(dlg, d);
    return TRUE;
}

// In clip test mode the help button traces the dialog's controls instead of opening the help
// topic.
void Help(HWND dlg) {
    if (IsClipTestMode(dlg, GetSessionPrinter(PageOf(dlg)))) {
        ClipTest_Trace(u"Overlay shared folder Dialog", TRUE);
        ClipTest_CheckItem(dlg, kEdit, 1, 0);
        for (int id : {IDOK, IDCANCEL, IDC_COLOR_ADJUST_DEFAULT, 9}) ClipTest_CheckItem(dlg, id, 0, 0);
        ClipTest_Trace(u"Overlay shared folder Dialog", FALSE);
        return;
    }
    ShowDriverHelp(dlg, HELP_CONTEXT, 8092);
}

INT_PTR Command(HWND dlg, WPARAM wp) {
    SheetPage* session = PageOf(dlg);
    DEVOPTION* d = GetDevOption(session);
    if (!d) return 0;
    const int id = LOWORD(wp);
    // Must come before the BN_CLICKED test, which would reject this notification since its code is
    // not 0. EN_UPDATE arrives before the edit redraws.
    if (id == kEdit && HIWORD(wp) == EN_UPDATE) {
        CheckTextBoxChars(dlg, session, kEdit, kPathChars);
        return 1;
    }
    if (HIWORD(wp) != BN_CLICKED) return 0;
    switch (id) {
        case kChange: ChangeFolder(dlg, d); return 1;
        case IDOK: Accept(dlg, d); return 1;
        case IDCANCEL: {
            OEMDEV* o = GetDocSettings(session);
            const OEMDEV* saved = GetSavedDocSettings(session);
            // Mirrors Init: the document settings come back from the snapshot and the folder from
            // its own copy, which also undoes a folder picked in the browser.
            if (o && saved && o != saved) std::memcpy(o, saved, sizeof(OEMDEV));
            std::memcpy(d->szOverlaySharedPath, g_keptFolder, sizeof g_keptFolder);
            return Finish(dlg, IDCANCEL);
        }
        case 9: Help(dlg); return 1;
        default: return 0;
    }
}

// The lamp has its own bitmap; other owner-drawn items are stop or information marks.
INT_PTR Draw(HWND dlg, LPARAM lp) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
    if (!item) return 0;
    if (item->CtlID == IDC_SHARED_FOLDER_HINT_LAMP) return DrawBitmapItem(item), 1;
    ReqDrawStopInfoIcon(dlg, static_cast<int>(item->CtlID), item, StopIconSlots());
    return 1;
}

}  // namespace

INT_PTR CALLBACK OverlaySharedFolderDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR answer = 0;
    // The hook sees each message first; when it takes one, the handlers below are skipped.
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &answer)) return answer;
    switch (message) {
        case WM_INITDIALOG: return Init(dlg, lp);
        case WM_COMMAND: return Command(dlg, wp);
        case WM_DRAWITEM: return Draw(dlg, lp);
        default: return AnswerHelpMessage(message, wp, lp, kHelp) ? 1 : 0;
    }
}
