// The device communication as the rest of the driver sees it: the exports the user-interface core
// calls at printer events, sheet starts and print start, and the operations the pages and popups run
// to refresh the authentication state, verify a user and fetch the device's lists. Every call runs
// on the caller's thread; the wait dialog shows meanwhile on a thread of its own.
#include "device/bidi_exports.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "bidi_entry_points.h"
#include "device/control_info.h"
#include "device/devcom_area.h"
#include "device/device_auth.h"
#include "device/user_store.h"
#include "device/wait_dialog.h"
#include "device/devconfig.h"
#include "devoption.h"
#include "base/printer_facts.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/postcard_unit.h"
#include "model_data.h"
#include "oemdev.h"
#include "password_codec.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "win/codepage.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "texts/message_ids.h"

namespace {

// Sheets and printer events query with the settings mask; the authentication refresh asks with the
// connection mask alone.
constexpr DWORD kSheetMask = DEVICE_QUERY_SETTINGS, kRefreshMask = DEVICE_QUERY_CONNECTION;
// What the printer event returns when the address was found but PrinterEventInitCore failed.
constexpr LONG kWebServiceFailed = 15;

// The volatile pointer forces the stores to happen. A plain memset on a buffer that is about to go
// out of scope may be dropped by the compiler, leaving the password on the stack.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// The device address of the printer: 0 when it can be reached.
LONG LookUpAddress(LPCWSTR printerName, const DEVOPTION* d, LONG* usb, CHAR (&address)[64]) {
    // The flag goes through a local so that a caller may pass null for usb. It is handed back on a
    // failed lookup too, so check the returned code first.
    LONG isUsb = 0;
    const LONG r = GetPrinterIPAddress(TRUE, DDProcModule(), printerName, d, &isUsb, address);
    if (usb) *usb = isUsb;
    return r;
}

// The callers ignore the result and go on with the name buffer, so they zero it before the call.
bool NamesOf(HANDLE printer, WCHAR (&name)[MAX_PATH]) { return GetPrinterName(printer, name, MAX_PATH) != FALSE; }

// A missing model gives 0 as well, so it counts as a model that does not resend and QueryDevice
// makes one pass instead of two.
LONG ResendTime() {
    const ModelData* m = ProcModel();
    return m ? m->SNMP_MIBResendTime : 0;
}

// The device query of the sheets and printer events: first with the wait record when the model
// resends, then in full; the first non-zero code ends it.
LONG QueryDevice(DWORD mask, LONG usb, LPCSTR address, LPCWSTR printerName, DEVOPTION* d, DWORD* optionsChanged,
                 DWORD* traysChanged, HANDLE printer, WaitDialog* wait) {
    // Both passes use the same community, so it is read once here.
    CHAR community[64] = {};
    GetSnmpCommunity(printer, community, sizeof community);
    if (ResendTime() != 0) {
        // This pass hands over null for both change outputs, so what it notices is not reported;
        // only the full query below tells the caller about changes. The wait pointer is null when
        // the printer event calls.
        DeviceQueryWaitInfo record;
        FillDeviceQueryWait(&record, wait);
        const LONG r = DeviceOptionRequest(mask, 0, usb, address, DDProcModule(), printerName, TRUE, TRUE, 0, 0, 0, d,
                                           nullptr, nullptr, 0, community, &record);
        // Leaving here does not touch optionsChanged and traysChanged, so callers must set them
        // beforehand if they read them after a failure.
        if (r != 0) return r;
    }
    // The warm-up is for devices reached over the network; a USB device skips it.
    if (!usb) QRVX_AccessWarmUp();
    LONG options = 0, trays = 0;
    // Null is passed for a change the caller did not ask about, and a null wait record marks this
    // as the full query. The LONG locals are there because the callers count in DWORD.
    const LONG r = DeviceOptionRequest(mask, 0, usb, address, DDProcModule(), printerName, TRUE, TRUE, 0, 0, 0, d,
                                       optionsChanged ? &options : nullptr, traysChanged ? &trays : nullptr, 0,
                                       community, nullptr);
    // Copied out even when the query failed, in which case they may still hold the 0 they started
    // with.
    if (optionsChanged) *optionsChanged = static_cast<DWORD>(options);
    if (traysChanged) *traysChanged = static_cast<DWORD>(trays);
    return r;
}

// The page context's driver user password, or none.
struct DriverPassword {
    // Zeroed at the start and wiped by the destructor, so the password is cleared on whichever
    // path leaves the scope.
    CHAR text[74] = {};
    ~DriverPassword() { Wipe(text, sizeof text); }
};

// Shared body of the two sheet exports; deviceSheet picks the core that runs at the end. The
// returned code is that of the address lookup or the device query. A failure inside either core
// does not show in it.
LONG SheetStart(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block, DEVOPTION* d, void* pageContext, OEMDEV* o,
                DWORD* firstChange, DWORD* secondChange, DWORD* keyStored, bool deviceSheet) {
    WaitDialog wait;
    InitWaitDialog(&wait, printer);
    CHAR address[64] = {};
    LONG usb = 0;
    const LONG found = LookUpAddress(printerName, d, &usb, address);
    // The field is cleared first so that an address from an earlier call cannot remain. It stays
    // empty for a USB device and after a failed lookup, and later users of the page context can
    // tell from that.
    if (CHAR* field = PageContextAddress(pageContext)) {
        std::memset(field, 0, 64);
        if (found == 0 && !usb) std::memcpy(field, address, 64);
    }
    if (found != 0) return found;
    StartWaitDialog(&wait, nullptr);
    LONG result = QueryDevice(kSheetMask, usb, address, printerName, d, firstChange, secondChange, printer, &wait);
    // The web-service part needs a network address and a query that succeeded, so USB devices end
    // here with the result of the query.
    if (result == 0 && !usb) {
        // Read only after the query, because d went into it as a writable record and the version
        // is taken from d. Version 0 skips the web service without an error.
        const double version = GetDeviceApiVersion(d);
        if (version != 0) {
            DriverPassword password;
            PageContextDriverPassword(pageContext, password.text);
            if (deviceSheet) {
                // If the core reports that it reached the device, firstChange is raised to 1 even
                // when the query itself saw no change. It is never lowered here.
                DWORD reached = 0;
                DevSheetInitCore(version, password.text, block, printer, address, d, pageContext, o, &reached,
                                 keyStored);
                if (reached && firstChange) *firstChange = 1;
            } else {
                DocSheetInitCore(version, password.text, block, printer, address, d, pageContext, o);
            }
        }
    }
    StopWaitDialog(&wait);
    DestroyWaitDialog(&wait);
    return result;
}

// Opens a session for the print-start steps and reads the capability between UpdateFlag 2 and 1.
QrvxSession* SessionWithCapability(HANDLE printer, QrvxComBlock* block, const DEVOPTION* d, LPCSTR address,
                                   BOOL* read) {
    *read = FALSE;
    // Without a session the update flag is not touched. With one, the caller owns it and must pass
    // it to QRVX_Cleanup, also when the capability could not be read.
    QrvxSession* s = OpenQrvxSession(GetDeviceApiVersion(d), block, address);
    if (!s) return nullptr;
    WriteUpdateFlag(printer, 2);
    *read = UpdateAuthCapability(s, block, printer);
    // Set back to 1 whether or not the read succeeded, so the flag does not stay at 2; the outcome
    // travels in *read.
    WriteUpdateFlag(printer, 1);
    return s;
}

// Zeroes the whole buffer and copies at most size - 1 bytes, so the result is terminated. With
// size 260, a text of 300 characters gives its first 259 and a 0; a null text gives an empty
// string.
void CopyOut(const char* text, CHAR* out, DWORD size) {
    if (!out || size == 0) return;
    std::memset(out, 0, size);
    if (text) std::memcpy(out, text, strnlen(text, size - 1));
}

// The size counts characters, not bytes, hence the multiplication for memset. The conversion may
// use size - 1 elements including its own terminator, and the last element is then set to 0
// whatever the conversion did. With size 1 it gets no room at all and the result is empty.
void CopyOutWide(const char* text, WCHAR* out, DWORD size) {
    if (!out || size == 0) return;
    std::memset(out, 0, size * sizeof(WCHAR));
    if (text && text[0]) MultiByteToWideChar(CP_UTF8, 0, text, -1, out, static_cast<int>(size - 1));
    out[size - 1] = 0;
}

// The key matters only if the model supports it, automatic acquisition is on and the job needs it.
// The null checks come first because the later terms dereference m and d.
bool KeyFeatureFor(const OEMDEV* o, const DEVOPTION* d) {
    const ModelData* m = ProcModel();
    return m && m->EncryptionKey && d && d->nAutoAcquisition != 0 && JobNeedsEncryptionKey(o, d);
}

}  // namespace

// The result is a terminated string of at most 72 bytes, since out is zeroed and its last byte is
// never written. Each early return leaves it empty, which is how callers see that there is no
// password.
void ReadDriverUserPassword(HANDLE printer, BYTE (&out)[73]) {
    std::memset(out, 0, sizeof out);
    const ModelData* m = ProcModel();
    if (!m || !m->QRVXDriverUserPassword || !printer) return;
    // The stored value has the encrypted text in bytes 0 to 73 and its length as a WORD at byte
    // 74, 76 bytes in all. A longer value makes GetPrinterDataW fail with ERROR_MORE_DATA, so it
    // is not used.
    BYTE raw[76] = {};
    DWORD type = 0, got = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"QuorvixDrvUserPass"), &type, raw, sizeof raw, &got) !=
        ERROR_SUCCESS)
        return;
    // Copied with memcpy to avoid reading a WORD through a byte pointer. If the stored value was
    // shorter than 76 bytes, the zeroed buffer yields length 0 here.
    WORD length = 0;
    std::memcpy(&length, raw + 74, sizeof length);
    // The stored length is not taken at its word: 200 would be cut to 74, so decryption does not
    // take the length field or anything beyond it for text. The decrypted count is then capped at
    // 72 for the copy.
    const DWORD n = DecryptUIPassword(printer, raw, length < 74 ? length : 74, sizeof raw);
    std::memcpy(out, raw, n < 72 ? n : 72);
    Wipe(raw, sizeof raw);
}

// Finds the first item of each of the two names and lets the model data turn their values into a
// version. Without a machine item the version is 0, which the rest of this code treats as no web
// service; a missing phase is passed on as an empty string.
double GetQrvxVersionFromMachine(LONG count, const MibOptionItem* items) {
    const CHAR* machine = nullptr;
    const CHAR* phase = nullptr;
    for (LONG i = 0; items && i < count; ++i) {
        // The name field is 32 bytes and need not end in 0, so it is copied into 33 zeroed bytes
        // before it is compared.
        CHAR name[33] = {};
        std::memcpy(name, items[i].szOptionName, 32);
        if (!machine && SameTextNoCase(name, "OpMachine")) machine = items[i].szValueName;
        if (!phase && SameTextNoCase(name, "OpMachinePhase")) phase = items[i].szValueName;
    }
    if (!machine) return 0;
    // The values get the same treatment as the names: 32 bytes at most, with a 0 guaranteed behind
    // them.
    CHAR m[33] = {}, p[33] = {};
    std::memcpy(m, machine, 32);
    if (phase) std::memcpy(p, phase, 32);
    return GetDeviceApiVersionForPhase(ProcModel(), ProcDeviceOptionTable(), m, p);
}

DRVEXPORT LONG WINAPI Bidi_PrnterEvent_Initialize(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block, OEMDEV* o,
                                                  DEVOPTION* d) {
    // Automatic acquisition switched off is no error: the event succeeds without asking the
    // device. A USB device also ends with 0, after the lookup.
    if (!d || d->nAutoAcquisition == 0) return 0;
    CHAR address[64] = {};
    LONG usb = 0;
    const LONG found = LookUpAddress(printerName, d, &usb, address);
    if (found != 0) return found;
    if (usb) return 0;
    const LONG r = QueryDevice(kSheetMask, usb, address, printerName, d, nullptr, nullptr, printer, nullptr);
    // A failed query ends the event only for a model that resends. For the others the web service
    // is still tried, with whatever version d gives.
    if (r != 0 && ResendTime() != 0) return r;
    const double version = GetDeviceApiVersion(d);
    if (version != 0 && !PrinterEventInitCore(version, block, printer, address, o, d)) return kWebServiceFailed;
    return 0;
}

DRVEXPORT LONG WINAPI Bidi_DocumentPropertySheets_Init(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block,
                                                       DEVOPTION* d, void* pageContext, OEMDEV* o) {
    // The document sheet has no use for the change outputs, so QueryDevice is told not to collect
    // them.
    return SheetStart(printer, printerName, block, d, pageContext, o, nullptr, nullptr, nullptr, false);
}

DRVEXPORT LONG WINAPI Bidi_DevicePropertySheets_Init(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block,
                                                     DEVOPTION* d, void* pageContext, OEMDEV* o, DWORD* firstChange,
                                                     DWORD* secondChange, DWORD* keyStored) {
    return SheetStart(printer, printerName, block, d, pageContext, o, firstChange, secondChange, keyStored, true);
}

DRVEXPORT BOOL WINAPI Bidi_PrintStart_GetAuthCapability(HANDLE printer, LPCWSTR printerName, QrvxComBlock* block,
                                                        DEVOPTION* d, CHAR* addressOut, DWORD addressSize) {
    // Cleared before any return, so the caller finds an empty address whenever no lookup was made
    // or it failed.
    if (addressOut && addressSize) std::memset(addressOut, 0, addressSize);
    // TRUE here and below means there is nothing to ask the device, so printing may go on. FALSE
    // comes only from a failed lookup, a session that did not open or a capability that could not
    // be read.
    if (!d) return TRUE;
    std::unique_ptr<DEVOPTION> copy;
    DEVOPTION* work = d;
    if (d->nAutoAcquisition == 0) {
        // Only a check before printing asks the device; what it reports does not change the settings.
        if (!d->nVerifyAuthentic || (!IsDevUserAuthenticOn(d) && !IsDevAccountTrackOn(d))) return TRUE;
        // MapDeviceAuthTypes writes into the record it gets, so it must work on this copy; d keeps
        // the user's settings. If memory runs out, the check is skipped as though none were
        // wanted.
        copy.reset(new (std::nothrow) DEVOPTION(*d));
        if (!copy) return TRUE;
        work = copy.get();
    }
    CHAR address[64] = {};
    LONG usb = 0;
    if (LookUpAddress(printerName, work, &usb, address) != 0) return FALSE;
    // Handed out before the session is opened, so the caller has the address even when the
    // function then returns FALSE.
    CopyOut(address, addressOut, addressSize);
    QRVX_AccessWarmUp();
    BOOL read = FALSE;
    QrvxSession* s = SessionWithCapability(printer, block, work, address, &read);
    if (!s) return FALSE;
    if (read) MapDeviceAuthTypes(s, work, nullptr);
    QRVX_Cleanup(s);
    return read;
}

DRVEXPORT BOOL WINAPI Bidi_PrintStart_IsCommunicate(HANDLE printer, DEVOPTION* d, QrvxComBlock* block, LPCSTR address,
                                                    DWORD* authType) {
    BOOL read = FALSE;
    QrvxSession* s = SessionWithCapability(printer, block, d, address, &read);
    if (!s) return FALSE;
    // authType is written only after a successful read; otherwise it keeps the caller's value. It
    // has to be fetched before the cleanup ends the session.
    if (read && authType) *authType = static_cast<DWORD>(QRVX_GetAuthType(s));
    QRVX_Cleanup(s);
    return read;
}

DRVEXPORT DWORD WINAPI Bidi_PrintStart_VerifyAndEncryptKey(HANDLE printer, LPCSTR address, QrvxComBlock* block,
                                                           OEMDEV* o, DEVOPTION* d, WCHAR* errorOut, DWORD errorSize,
                                                           BOOL interim) {
    // The stored password is read once up front for the key fetch at the end, and both exits wipe
    // it.
    BYTE password[73];
    ReadDriverUserPassword(printer, password);
    BOOL read = FALSE;
    QrvxSession* s = SessionWithCapability(printer, block, d, address, &read);
    if (!s) {
        Wipe(password, sizeof password);
        return 1;
    }
    // A device that could not be reached leaves code 0: that is no successful check.
    DWORD result = static_cast<DWORD>(s->nLastResult ? s->nLastResult : 1);
    // This text belongs to the capability read. If that succeeded, the login follows and its own
    // text replaces this one.
    CopyOutWide(s->pszError, errorOut, errorSize);
    if (read) {
        const BOOL loggedIn = LoginToDevice(1, s, printer, o, d, interim);
        CopyOutWide(s->pszError, errorOut, errorSize);
        result = loggedIn ? 0 : static_cast<DWORD>(s->nLastResult ? s->nLastResult : 1);
        // Must be asked while the session is still open, because the next step may close it.
        const bool driverUser = IsDriverUserCase(s) != FALSE;
        // After a successful driver-user login the key is fetched over a new session. That one may
        // fail to open, hence the check of s below; the result of the login is already settled by
        // then.
        if (driverUser && loggedIn) {
            QRVX_Cleanup(s);
            s = OpenQrvxSession(GetDeviceApiVersion(d), block, address);
        }
        // A driver user gets the key attempt even after a failed login, while others need the
        // login first. Whether the key arrived does not change the returned code.
        if (s && KeyFeatureFor(o, d) && (driverUser || loggedIn))
            FetchEncryptionKey(s, printer, o, d, reinterpret_cast<const char*>(password), interim);
    }
    QRVX_Cleanup(s);
    Wipe(password, sizeof password);
    return result;
}

DRVEXPORT BOOL WINAPI Bidi_PrintStart_GetEncryptionKey(HANDLE printer, LPCSTR address, QrvxComBlock* block, OEMDEV* o,
                                                       DEVOPTION* d) {
    // Decided before the password is read or the device contacted, so a job without need of a key
    // costs nothing.
    if (!KeyFeatureFor(o, d)) return FALSE;
    BYTE password[73];
    ReadDriverUserPassword(printer, password);
    BOOL read = FALSE, stored = FALSE;
    QrvxSession* s = SessionWithCapability(printer, block, d, address, &read);
    // No login happens here: the key is requested straight after the capability read, with the
    // stored password and the interim choice taken from d.
    if (s && read)
        stored =
            FetchEncryptionKey(s, printer, o, d, reinterpret_cast<const char*>(password), IsDevUserAuthenticInterSV(d));
    QRVX_Cleanup(s);
    Wipe(password, sizeof password);
    return stored;
}

DRVEXPORT LONG WINAPI Bidi_DocumentEvent_CreateDC() { return 1; }

void RefreshAuthFromDevice(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, void* pageContext,
                           OEMDEV* o) {
    WaitDialog wait;
    InitWaitDialog(&wait, printer);
    WCHAR name[MAX_PATH] = {};
    NamesOf(printer, name);
    CHAR address[64] = {};
    LONG usb = 0;
    CHAR* field = PageContextAddress(pageContext);
    // Cleared before the lookup, so the page does not keep an old address if the lookup fails or
    // the device is on USB.
    if (field) std::memset(field, 0, 64);
    if (LookUpAddress(name, d, &usb, address) != 0) return;
    if (field && !usb) std::memcpy(field, address, 64);
    // A zero version only suppresses the wait dialog here; OpenQrvxSession is still called and
    // decides whether there is a session.
    const double version = GetDeviceApiVersion(d);
    if (version != 0) StartWaitDialog(&wait, owner);
    const ModelData* m = ProcModel();
    // Only models marked for resending are queried again, with the connection mask. A failure ends
    // the refresh before any of the flags or counts are touched.
    if (m && m->SNMP_MIBResend &&
        QueryDevice(kRefreshMask, usb, address, name, d, nullptr, nullptr, printer, &wait) != 0)
        return;
    // Must be read before the capability update, since the code below looks for a change from 0 to
    // 1 across that update.
    DWORD resetBefore = 0;
    ReadResetFlag(printer, &resetBefore);
    WriteUpdateFlag(printer, 2);
    // Both marks are dropped before the session opens on this block, so that results of an earlier
    // call do not stand in for a fresh read.
    if (block) block->bConfigurationCached = block->bCapabilityCached = 0;
    QrvxSession* s = OpenQrvxSession(version, block, address);
    if (!s) return;
    // The settings follow the device only when automatic acquisition is on; the capability is
    // updated either way.
    if (UpdateAuthCapability(s, block, printer) && d && d->nAutoAcquisition) MapDeviceAuthTypes(s, d, nullptr);
    WriteUpdateFlag(printer, 1);
    DevcomArea* area = DevcomAreaOf(pageContext);
    if (area && o) {
        BYTE authType = 0;
        ReadAuthTypeValue(printer, &authType);
        DWORD count = 0, reset = 0, last = 0;
        const bool haveCount = ReadUpdateCount(printer, &count) != FALSE;
        ReadResetFlag(printer, &reset);
        const bool resetRose = resetBefore == 0 && reset == 1;
        const BOOL ms = IsDevUserAuthenticInterSV(d);
        // The page keeps the last count it has seen. If it saw 4 and the printer now says 5, the
        // count is noted and the interim input is loaded again. A reset flag that rose during this
        // call has the same effect with an unchanged count.
        if ((haveCount && count != area->dwUpdateCountSeen) || resetRose) {
            area->dwUpdateCountSeen = count;
            ReadInterimUI(printer, area->MiddleServerInput);
        } else if ((ms && authType != 4) || (!ms && authType == 4)) {
            // Reached when the counts agree but the stored type does not fit the mode: type 4
            // belongs to the intermediate case and to no other. Both directions drop the recipient
            // user and the user type, but only the intermediate one writes the type, as 4.
            o->bRecipientUser = 0;
            if (ms) WriteAuthTypeValue(printer, 4);
            WriteUserTypeValue(printer, 0);
        }
        // This count is stored with the printer, not the page, so it is compared separately: a
        // page that is up to date may still be the first to note the change for the printer.
        if (ReadLastUpdateCount(printer, &last) && ((haveCount && count != last) || resetRose)) {
            WriteLastUpdateCount(printer, count);
            if (ms) {
                o->bRecipientUser = 0;
                WriteUserTypeValue(printer, 0);
            }
        }
    }
    QRVX_Cleanup(s);
}

// The returned code is 0 after a successful login. A failure without a code from the service is
// reported as 1, so that it cannot pass for success. The early returns leave errorOut untouched,
// so the caller should set it first.
DWORD VerifyUserOnDevice(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o, CHAR* errorOut,
                         BOOL interim) {
    WCHAR name[MAX_PATH] = {};
    NamesOf(printer, name);
    CHAR address[64] = {};
    LONG usb = 0;
    if (LookUpAddress(name, d, &usb, address) != 0) return 0;
    WriteUpdateFlag(printer, 0);
    WaitDialog wait;
    InitWaitDialog(&wait, printer);
    const double version = GetDeviceApiVersion(d);
    if (version != 0) StartWaitDialog(&wait, owner);
    QrvxSession* s = OpenQrvxSession(version, block, address);
    if (!s) return 1;
    DWORD result;
    // For a driver user the capability read is skipped by the short circuit. For anyone else a
    // failed read ends the check with its code and text, and no login is tried.
    if (!IsDriverUserCase(s) && !UpdateAuthCapability(s, block, printer)) {
        result = static_cast<DWORD>(s->nLastResult ? s->nLastResult : 1);
        CopyOut(s->pszError, errorOut, 260);
    } else {
        const BOOL loggedIn = LoginToDevice(1, s, printer, o, d, interim);
        CopyOut(s->pszError, errorOut, 260);
        result = loggedIn ? 0 : static_cast<DWORD>(s->nLastResult ? s->nLastResult : 1);
        // Set after the login attempt whether or not it succeeded. After a failed capability read
        // the flag keeps the 0 written above.
        WriteUpdateFlag(printer, 1);
    }
    QRVX_Cleanup(s);
    return result;
}

namespace {

// FK_Permanent selects the header and footer call; the other two share the file list call and
// differ in the number they pass, 6 for FK_FileList and 9 for FK_Overlays.
enum FetchKind { FK_FileList, FK_Permanent, FK_Overlays };

// One fetch of a device list: wait dialog, address, session, then the ...ForDriver call or a login and
// the normal call. The messages the member shows go to the owner.
BOOL FetchDeviceList(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o, void* pageContext,
                     FetchKind kind, BYTE* out, size_t size, bool clear, bool otherMessage) {
    // The size is used only for clearing and is not passed to the fetch calls, so out must really
    // have the room its kind needs.
    WaitDialog wait;
    InitWaitDialog(&wait, printer);
    const BOOL interim = IsDevUserAuthenticInterSV(d);
    WCHAR name[MAX_PATH] = {};
    NamesOf(printer, name);
    CHAR address[64] = {};
    LONG usb = 0;
    // A failed lookup returns before the clearing below, so out keeps its old content even when
    // clear is set.
    if (LookUpAddress(name, d, &usb, address) != 0) {
        if (otherMessage) MsgBoxById(owner, MSG_WARNING, MSG_DEVICE_INFO_NOT_ACQUIRED, 0, MB_OK | MB_ICONWARNING, 0, 0);
        return FALSE;
    }
    if (CHAR* field = PageContextAddress(pageContext)) std::memcpy(field, address, 64);
    const double version = GetDeviceApiVersion(d);
    if (version != 0) StartWaitDialog(&wait, owner);
    const ModelData* m = ProcModel();
    // Taken before the session opens, because ReconcileInterimInput needs the state from before
    // the fetch. Models without the interim setting do not read the flag at all.
    const BOOL resetBefore = m && m->InterimAuthenticSetting && [&] {
        DWORD v = 0;
        return ReadResetFlag(printer, &v) && v != 0;
    }();
    QrvxSession* s = OpenQrvxSession(version, block, address);
    if (clear && out) std::memset(out, 0, size);
    BOOL fetched = FALSE;
    LONG message = 0;
    if (s) {
        if (IsDriverUserCase(s)) {
            // A driver user is not logged in; the password goes along with the request itself.
            DriverPassword password;
            PageContextDriverPassword(pageContext, password.text);
            fetched = kind == FK_Permanent
                          ? QrvxGetHeaderFooterForDriver(s, password.text, out)
                          : QrvxGetFileListForDriver(s, password.text, kind == FK_FileList ? 6 : 9, out);
            // Only this error text gets its own message. Other driver-user failures leave message
            // at 0 and fall through to the general warning, if the caller wants it.
            if (!fetched && SameTextNoCase(s->pszError, "GeneralPasswordMismatch")) message = 447;
        } else if (!UpdateAuthCapability(s, block, printer)) {
        } else if (!LoginToDevice(0, s, printer, o, d, interim)) {
            message = 441;
        } else {
            fetched = kind == FK_Permanent ? QrvxGetHeaderFooter(s, out)
                                           : QrvxGetFileList(s, kind == FK_FileList ? 6 : 9, out);
        }
        // Runs only after a successful fetch and while the session is still open; a failed fetch
        // leaves the interim input as it was.
        if (fetched && m && m->InterimAuthenticSetting) ReconcileInterimInput(printer, pageContext, resetBefore);
    }
    QRVX_Cleanup(s);
    // Stopped before any message box, so that the wait dialog does not show beside it.
    StopWaitDialog(&wait);
    // These two appear whatever otherMessage says; that flag governs only the general warning.
    if (message == 441 || message == 447)
        MsgBoxById(owner, MSG_CONFIRMATION, message, 0, MB_OK | MB_ICONINFORMATION, 0, 0);
    else if (!fetched && otherMessage)
        MsgBoxById(owner, MSG_WARNING, MSG_DEVICE_INFO_NOT_ACQUIRED, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return fetched;
}

}  // namespace

BOOL FetchDeviceFileList(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o, void* pageContext,
                         BYTE* list) {
    // The old list is not cleared beforehand, so it must not be read as new when the result is
    // FALSE.
    return FetchDeviceList(owner, printer, block, d, o, pageContext, FK_FileList, list, 388, false, false);
}
BOOL FetchDeviceFileListWithMessages(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o,
                                     void* pageContext, BYTE* list) {
    return FetchDeviceList(owner, printer, block, d, o, pageContext, FK_FileList, list, 388, true, true);
}
BOOL FetchPermanentSetting(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o, void* pageContext,
                           BYTE* buffer) {
    return FetchDeviceList(owner, printer, block, d, o, pageContext, FK_Permanent, buffer, 20004, true, false);
}
BOOL FetchOverlayList(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o, void* pageContext,
                      BYTE* list) {
    return FetchDeviceList(owner, printer, block, d, o, pageContext, FK_Overlays, list, 18404, true, false);
}
BOOL FetchOverlayListWithMessages(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o,
                                  void* pageContext, BYTE* list) {
    return FetchDeviceList(owner, printer, block, d, o, pageContext, FK_Overlays, list, 18404, true, true);
}
BOOL FetchOverlayAndPermanent(HWND owner, HANDLE printer, QrvxComBlock* block, DEVOPTION* d, OEMDEV* o,
                              void* pageContext) {
    // Both buffers belong to the page context, and nothing is fetched unless the two of them, the
    // area and o are all present.
    BYTE* hf = PageContextHeaderFooter(pageContext);
    BYTE* ov = PageContextOverlayList(pageContext);
    DevcomArea* area = DevcomAreaOf(pageContext);
    if (!hf || !ov || !area || !o) return FALSE;
    // Both marks are dropped before any request, so lists from an earlier fetch do not count as
    // valid when a fetch fails or is not needed now.
    SetPageContextHeaderFooterValid(pageContext, FALSE);
    area->bOverlayValid = 0;
    const ModelData* m = ProcModel();
    const bool headerFooter = o->bHeadFooter != 0;
    const bool overlays = m && m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 3;
    // Stays TRUE when the settings need neither list, and the device is then not contacted.
    BOOL all = TRUE;
    if (headerFooter) {
        const BOOL got =
            FetchDeviceList(owner, printer, block, d, o, pageContext, FK_Permanent, hf, 20004, false, false);
        SetPageContextHeaderFooterValid(pageContext, got);
        // A failed header and footer fetch does not stop the overlay fetch. If the first fails and
        // the second succeeds, only the overlays are marked valid and the result is FALSE.
        all &= got;
    }
    if (overlays) {
        const BOOL got =
            FetchDeviceList(owner, printer, block, d, o, pageContext, FK_Overlays, ov, 18404, false, false);
        area->bOverlayValid = got;
        all &= got;
    }
    return all;
}

// The exports have the types the user-interface core binds them by.
static_assert(std::is_same_v<decltype(&QRVXCom_Create), QrvxComCreateProc>);
// The core calls through function pointers, where a differing parameter list would show only as a
// broken call at run time; here it stops the build.
static_assert(std::is_same_v<decltype(&QRVXCom_Delete), QrvxComDeleteProc>);
static_assert(std::is_same_v<decltype(&Bidi_PrnterEvent_Initialize), BidiPrinterEventInitProc>);
static_assert(std::is_same_v<decltype(&Bidi_DocumentPropertySheets_Init), BidiDocumentSheetInitProc>);
static_assert(std::is_same_v<decltype(&Bidi_DevicePropertySheets_Init), BidiDeviceSheetInitProc>);
static_assert(std::is_same_v<decltype(&Bidi_PrintStart_GetAuthCapability), BidiAuthCapabilityProc>);
static_assert(std::is_same_v<decltype(&Bidi_PrintStart_IsCommunicate), BidiIsCommunicateProc>);
static_assert(std::is_same_v<decltype(&Bidi_PrintStart_VerifyAndEncryptKey), BidiVerifyAndEncryptKeyProc>);
static_assert(std::is_same_v<decltype(&Bidi_PrintStart_GetEncryptionKey), BidiEncryptionKeyProc>);
