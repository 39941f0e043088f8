// The one-time steps of a document sheet that the first initialised page runs, the per-printer user
// key of the paper-source caches and their checksum.
#include "device/page_start.h"

#include <cstring>
#include <memory>
#include <new>

#include "device_options.h"
#include "device/devcom_area.h"
#include "device/qrvx_client.h"
#include "device/user_store.h"
#include "devoption.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "base/user_registry_key.h"
#include "framework/framework.h"
#include "framework/popups.h"
#include "framework/postcard_unit.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "password_codec.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "win/prsht.h"
#include "win/registry.h"
#include "win/strings.h"
#include "win/user.h"
#include "texts/message_ids.h"

namespace {

// Runs start-up checks when a sheet page initialises: it may open the user settings dialog, warn
// about a missing user name, and refresh paper names, paper profiles and the postcard unit.
// FirstPageInitChecks drives them, using marks in the session's DevcomArea so that the dialog, the
// warning and the postcard step happen once per sheet. The helpers before it decide from the model
// data, options and document settings whether something is missing. The registry key and checksum
// functions are usable on their own.
constexpr LONG kBoxNumberChars = 16;

size_t WideLength(const WCHAR* text, size_t max) {
    size_t n = 0;
    while (n < max && text[n]) ++n;
    return n;
}

// The box number a job saved in a box needs: 1 to 16 characters.
bool BoxNumberUsable(const OEMDEV* o) {
    // Looking at up to 17 characters is enough to tell a full 16-character number from one that is
    // too long.
    const size_t n = WideLength(o->szBoxNum, 17);
    return n > 0 && n <= static_cast<size_t>(kBoxNumberChars);
}

bool SecurePrintMissing(HANDLE printer, const ModelData* m, const DEVOPTION* d, const OEMDEV* o) {
    // With no user settings dialog on the model there is nothing to open, so nothing is reported
    // as missing.
    if (!m->PopupUserSettingDlg) return false;
    bool missing = false;
    if (IsSecurePrintFixedOnPrinter(printer, m, d, ProcDeviceOptionTable()) && d->nPopupUserSettingDlg == 0) {
        BYTE pass[73] = {};
        std::memcpy(pass, o->bySecPassword, sizeof pass);
        const SHORT length = o->nSecPasswordLen;
        // Only the decoded length is of interest; 0 means no usable password. The plain text is
        // cleared from the stack copy straight after.
        const DWORD n =
            length > 0 ? DecryptUIPassword(printer, pass, static_cast<DWORD>(length < 73 ? length : 73), sizeof pass)
                       : 0;
        std::memset(pass, 0, sizeof pass);
        const bool noId = m->SecurePrintId == 1 && o->szSecurePrintId[0] == 0;
        // With mode choice 1 the password is needed, plus an ID where the model asks for one; with
        // other choices only the ID can be missing.
        missing = d->nSecurePrintModeChoice == 1 ? noId || n == 0 : noId;
    }
    // Checked apart from secure print, so a bad box number alone is enough to open the dialog.
    if ((o->nOutputMethod == 7 || o->nOutputMethod == 8) && !BoxNumberUsable(o)) missing = true;
    return missing;
}

void AskForUserSettings(HWND page, SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    // The flags hold only while the dialog runs: OUTPUT3 is set and OTHER cleared before it, and
    // both are cleared afterwards.
    if (w) w->dwFlags = (w->dwFlags | FRAMEWORK_FLAG_USER_SETTING_OUTPUT3) & ~FRAMEWORK_FLAG_USER_SETTING_OTHER;
    if (MyDialogBoxUserSetting(page, reinterpret_cast<LPARAM>(session)) == 1) {
        // Tells the property sheet that this page has changes, which enables its Apply button;
        // done only when the dialog answers 1.
        SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        MarkEasySetChanged(session);
    }
    if (w) w->dwFlags &= ~(FRAMEWORK_FLAG_USER_SETTING_OUTPUT3 | FRAMEWORK_FLAG_USER_SETTING_OTHER);
}

bool UserUsable(const ModelData* m, const DEVOPTION* d, const OEMDEV* o) {
    const CHAR* v = SelectedOptionValueName(d, "DevUserAuthentication");
    // Where the model supports the InterSV choice, no user name is needed. Otherwise
    // bRecipientUser 1 needs a non-empty name, and values other than 0 and 1 count as not usable.
    if (v && SameTextNoCase(v, "DevUserAuthentic_InterSV") && m->InterimAuthenticSetting) return true;
    return o->bRecipientUser == 0 || (o->bRecipientUser == 1 && o->szRecipientUserName[0] != 0);
}

bool AuthenticationOn(const ModelData* m, const DEVOPTION* d) {
    const CHAR* v = SelectedOptionValueName(d, "DevUserAuthentication");
    if (!v || SameTextNoCase(v, "DevUserAuthentic_Dis")) return false;
    // InterSV counts as on only with model support, and UserUsable accepts it in just that case,
    // so this choice never leads to the warning.
    return !SameTextNoCase(v, "DevUserAuthentic_InterSV") || m->InterimAuthenticSetting;
}

}  // namespace

void FirstPageInitChecks(HWND page, SheetPage* session) {
    const ModelData* m = ProcModel();
    OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    DEVOPTION* d = session ? GetDevOption(session) : nullptr;
    DevcomArea* area = session ? DevcomAreaOf(GetSessionWorkArea(session)) : nullptr;
    // Leaving here sets no marks, so a later page with a complete session can still run the
    // checks.
    if (!m || !o || !d || !area) return;
    const HANDLE printer = GetSessionPrinter(session);
    if (!area->bSecurePrintChecked) {
        // Marked before the dialog opens: a modal dialog dispatches messages, and a page
        // initialised meanwhile must not ask again.
        area->bSecurePrintChecked = 1;
        if (SecurePrintMissing(printer, m, d, o)) AskForUserSettings(page, session);
    }
    if (!area->bAuthWarningShown) {
        area->bAuthWarningShown = 1;
        if (AuthenticationOn(m, d) && !UserUsable(m, d, o))
            MsgBoxById(page, MSG_WARNING, MSG_USER_NAME_MISSING, 0, MB_OK | MB_ICONWARNING, 0, 0);
    }
    if (m->EntryPaperName && m->EntryPaperType == 1) {
        HKEY key = nullptr;
        DWORD flag = 0;
        if (OpenUserPrinterRegKey(printer, &key)) {
            DWORD type = 0, got = sizeof flag;
            // A missing value, or one that is not four bytes long, counts as 0, meaning no update
            // is pending.
            if (RegQueryValueExW(key, u"EntryPaperNameUpdateFlag", nullptr, &type, reinterpret_cast<BYTE*>(&flag),
                                 &got) != ERROR_SUCCESS ||
                got != sizeof flag)
                flag = 0;
        }
        // Runs even when the key could not be opened, then with FALSE. Unlike the checks above, it
        // has no mark and repeats on each call.
        RefreshEntryPaperNamesAtPageStart(page, session, (flag & 0xFF) != 0);
        if (key) {
            // Reset only after the refresh has been given the flag, so the request is not lost
            // beforehand.
            const DWORD zero = 0;
            RegSetValueExW(key, u"EntryPaperNameUpdateFlag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero),
                           sizeof zero);
            RegCloseKey(key);
        }
    }
    if (m->EntryPaperName && m->EntryPaperType == 2) RefreshPaperProfilesAtPageStart(page, session);
    if (!area->bPostcardRefreshed && m->FullBleed_PostCard) {
        area->bPostcardRefreshed = 1;
        UpdatePostcardUnit(page, session);
    }
    area->bPageChecksRan = 1;
}

BOOL OpenUserPrinterRegKey(HANDLE printer, HKEY* key) {
    if (!key) return FALSE;
    *key = nullptr;
    // The key is null on every failure after this point, and on TRUE the caller must close it.
    WCHAR path[1024];
    if (!BuildPrinterRegPath(printer, TRUE, path, 1024)) return FALSE;
    return OpenUserRegistryKey(path, key) == ERROR_SUCCESS && *key;
}

DWORD CalcBlockChecksum(const void* block, DWORD length) {
    if (!block) return 0;
    // Rounds up to whole words, and the zeroed buffer pads the last one: 5 bytes take 2 words, the
    // second with three zero bytes.
    const DWORD words = (length + 3) / 4;
    std::unique_ptr<DWORD[]> padded(new (std::nothrow) DWORD[words ? words : 1]());
    if (!padded) return 0;
    std::memcpy(padded.get(), block, length);
    DWORD sum = 0;
    for (DWORD i = 0; i < words; ++i) sum += padded[i];
    // Adding the length separates blocks that differ only in trailing zeros: a word of 1 gives 1 +
    // 4 = 5, the same word followed by a zero word 1 + 8 = 9. The sum wraps on overflow, and 0 is
    // also the answer for a null block or failed allocation.
    return sum + length;
}
