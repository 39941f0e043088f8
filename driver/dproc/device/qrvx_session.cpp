// Sessions over the device web-service client and the wrappers around its entry points. Every call
// into the client holds the client lock for that call alone; a session belongs to one thread for one
// operation, a communication block to one sheet or print-time exchange.
#include <cstring>
#include <new>

#include "device/qrvx_client.h"
#include "devoption.h"
#include "model_data.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "win/memory.h"
#include "win/sync.h"

namespace {

// These signatures must match what the client library exports, because Entry casts the bound
// address without any check. Where a call returns int, Finish reads 0 as success and every other
// value as a failure code.
typedef int (*PFN_ConfigurationCheck)(double, double, const char*, BYTE*);
typedef void (*PFN_AccessWarmUp)();
typedef void* (*PFN_AccessInit)(double, int, int, const char*, WORD, BYTE);
typedef void (*PFN_AccessEnd)(void*);
typedef const char* (*PFN_GetErrorDetail)(void*);
typedef int (*PFN_GetAuthCapability)(void*, BYTE*);
typedef void (*PFN_Logout)(void*);
typedef int (*PFN_GetPrinterEncryptionSetting)(void*, BYTE*);
typedef int (*PFN_GetDevicePermanentSetting)(void*, int, BYTE*);
typedef int (*PFN_GetMiddleServerSetting)(void*, const char*, BYTE*);
typedef int (*PFN_GetPrinterEncryptionSettingForDriver)(void*, const char*, BYTE*);
typedef int (*PFN_GetDevicePermanentSettingForDriver)(void*, const char*, int, BYTE*);

// The result can be null when the entry point is not bound, so callers test it before calling.
template <class F>
F Entry(QrvxEntry e) {
    return reinterpret_cast<F>(QrvxEntryPoint(e));
}

// Runs one call into the client under the client lock.
class ClientLock {
public:
    // With no lock section the guard does nothing and the call runs unlocked. The section is
    // recursive for its owning thread, which is what lets Finish take it again inside a wrapper
    // that already holds it.
    ClientLock() : lock_(QrvxLockSection()) {
        if (lock_) EnterCriticalSection(lock_);
    }
    ~ClientLock() {
        if (lock_) LeaveCriticalSection(lock_);
    }
    // A copied guard would leave the section twice for one enter.
    ClientLock(const ClientLock&) = delete;
    ClientLock& operator=(const ClientLock&) = delete;

private:
    CRITICAL_SECTION* lock_;
};

// Cuts the text to 259 characters so that the zeroed buffer keeps its terminator; null gives the
// empty text. pszError points into the session itself, so a session must not be copied by value.
void SetError(QrvxSession* s, const char* text) {
    std::memset(s->szError, 0, sizeof s->szError);
    if (text) {
        const size_t n = strnlen(text, sizeof s->szError - 1);
        std::memcpy(s->szError, text, n);
    }
    s->pszError = s->szError;
}

// Keeps the code; on failure the client's detail text for code 4, else the empty text.
BOOL Finish(QrvxSession* s, int code) {
    s->nLastResult = code;
    if (code == 0) return TRUE;
    const char* detail = nullptr;
    if (code == 4 && s->hAccess) {
        auto f = Entry<PFN_GetErrorDetail>(QE_GetErrorDetail);
        // The detail text belongs to the client, so it is copied into the session before the lock
        // is released and another call can replace it.
        ClientLock lock;
        detail = f ? f(s->hAccess) : nullptr;
        SetError(s, detail);
    } else {
        SetError(s, nullptr);
    }
    return FALSE;
}

// Keeps at most 259 characters and a terminator; a null address becomes the empty text.
void CopyAddress(QrvxSession* s, LPCSTR address) {
    std::memset(s->szAddress, 0, sizeof s->szAddress);
    if (address) std::memcpy(s->szAddress, address, strnlen(address, sizeof s->szAddress - 1));
}

void TakePortAndSsl(QrvxSession* s) {
    std::memcpy(&s->nPort, s->Configuration + QRVX_CONFIG_PORT, sizeof s->nPort);
    s->bSsl = s->Configuration[QRVX_CONFIG_SSL];
}

// Callers pass only the kinds KnownListKind accepts, so the 100 here stands for kind 9. The
// maximum has to agree with the size of the caller's buffer for that kind.
QrvxFileInfoRequest RequestFor(LONG kind) {
    QrvxFileInfoRequest r = {};
    r.nOne = 1;
    r.nMaximum = kind == 6 ? 8 : 100;
    return r;
}

bool KnownListKind(LONG kind) { return kind == 6 || kind == 9; }

}  // namespace

// Fills the session's configuration, port and SSL flag, from the block if an earlier session
// stored them there, else by asking the client. This has to succeed before ConnectQrvxSession,
// which passes the port and the flag on.
BOOL CheckQrvxConfiguration(QrvxComBlock* block, QrvxSession* s, LPCSTR address) {
    if (!s) return FALSE;
    CopyAddress(s, address);
    // The cached copy is not compared with the address, so one block must serve one device only.
    if (block && block->bConfigurationCached) {
        std::memcpy(s->Configuration, block->byConfiguration, sizeof s->Configuration);
        TakePortAndSsl(s);
        return TRUE;
    }
    auto check = Entry<PFN_ConfigurationCheck>(QE_ConfigurationCheck);
    if (!check) return FALSE;
    int code;
    {
        ClientLock lock;
        code = check(s->dVersion, QRVX_API_VERSION, s->szAddress, s->Configuration);
    }
    if (!Finish(s, code)) {
        // On failure the session still gets a usable pair, port 50001 without SSL, in place of
        // whatever the client left in the buffer.
        s->nPort = QRVX_DEFAULT_PORT;
        s->bSsl = 0;
        return FALSE;
    }
    // Tested before the block is filled, so a refused configuration is never cached and the next
    // session asks again.
    if (s->Configuration[QRVX_CONFIG_REFUSED]) return FALSE;
    TakePortAndSsl(s);
    if (block) {
        std::memcpy(block->byConfiguration, s->Configuration, sizeof block->byConfiguration);
        block->bConfigurationCached = 1;
    }
    return TRUE;
}

// Checks the configuration but opens no access handle yet; the wrappers connect on first use. The
// caller owns the result and ends it with QRVX_Cleanup. Null means no client library, no memory or
// a failed configuration check.
QrvxSession* OpenQrvxSession(double version, QrvxComBlock* block, LPCSTR address) {
    HMODULE client = QrvxLibrary();
    if (!client) return nullptr;
    // The parentheses zero the whole record, so hAccess and bLoggedIn start empty and QRVX_Cleanup
    // can run on a session that never connected.
    auto* s = new (std::nothrow) QrvxSession();
    if (!s) return nullptr;
    SetError(s, nullptr);
    s->hLibrary = client;
    s->dVersion = version;
    if (!CheckQrvxConfiguration(block, s, address)) {
        QRVX_Cleanup(s);
        return nullptr;
    }
    return s;
}

// Opens the access handle once; later calls return at once because hAccess is set. The wrappers
// rely on this to connect themselves, and it also turns a null session into FALSE for them.
BOOL ConnectQrvxSession(QrvxSession* s) {
    if (!s) return FALSE;
    if (s->hAccess) return TRUE;
    auto init = Entry<PFN_AccessInit>(QE_AccessInit);
    if (!init) return FALSE;
    {
        ClientLock lock;
        s->hAccess = init(s->dVersion, 0, 0, s->szAddress, s->nPort, s->bSsl);
    }
    if (s->hAccess) return TRUE;
    SetError(s, nullptr);
    return FALSE;
}

// A capability cached in the block is copied without connecting, so afterwards hAccess may still
// be null. Otherwise the client is asked and a good answer is stored for the block's next session.
BOOL GetAuthCapabilityCached(QrvxComBlock* block, QrvxSession* s) {
    if (!s) return FALSE;
    if (block && block->bCapabilityCached) {
        std::memcpy(s->Capability, block->byCapability, sizeof s->Capability);
        return TRUE;
    }
    if (!ConnectQrvxSession(s)) return FALSE;
    auto f = Entry<PFN_GetAuthCapability>(QE_GetAuthCapability);
    int code;
    {
        ClientLock lock;
        // A missing entry point counts as code 1, so Finish records a failure with an empty text.
        // The other wrappers do the same.
        code = f ? f(s->hAccess, s->Capability) : 1;
    }
    if (!Finish(s, code)) return FALSE;
    if (block) {
        std::memcpy(block->byCapability, s->Capability, sizeof block->byCapability);
        block->bCapabilityCached = 1;
    }
    return TRUE;
}

BOOL QrvxLogin(QrvxSession* s, const QrvxLoginRecord* record, const char* text, const void* list) {
    if (!ConnectQrvxSession(s)) return FALSE;
    auto f = Entry<QRVXLogin_fn*>(QE_Login);
    int code;
    {
        ClientLock lock;
        code = f ? f(s->hAccess, record, text, list) : 1;
    }
    if (!Finish(s, code)) return FALSE;
    // Set only after success, because QRVX_Cleanup logs out just those sessions that carry this
    // mark.
    s->bLoggedIn = 1;
    return TRUE;
}

BOOL QrvxGetPrinterEncryptionSetting(QrvxSession* s, BYTE (&out)[QRVX_ENC_SETTING_SIZE]) {
    if (!ConnectQrvxSession(s)) return FALSE;
    auto f = Entry<PFN_GetPrinterEncryptionSetting>(QE_GetPrinterEncryptionSetting);
    ClientLock lock;
    // Finish runs before the guard is released, so the call and the fetching of its error text
    // form one locked step.
    return Finish(s, f ? f(s->hAccess, out) : 1);
}

BOOL QrvxGetPrinterEncryptionSettingForDriver(QrvxSession* s, const char* password,
                                              BYTE (&out)[QRVX_ENC_SETTING_SIZE]) {
    if (!ConnectQrvxSession(s)) return FALSE;
    auto f = Entry<PFN_GetPrinterEncryptionSettingForDriver>(QE_GetPrinterEncryptionSettingForDriver);
    ClientLock lock;
    // The client gets an empty text in place of a null password.
    return Finish(s, f ? f(s->hAccess, password ? password : "", out) : 1);
}

BOOL QrvxGetHeaderFooter(QrvxSession* s, BYTE* out) {
    if (!out || !ConnectQrvxSession(s)) return FALSE;
    auto f = Entry<PFN_GetDevicePermanentSetting>(QE_GetDevicePermanentSetting);
    ClientLock lock;
    return Finish(s, f ? f(s->hAccess, 5, out) : 1);
}

BOOL QrvxGetHeaderFooterForDriver(QrvxSession* s, const char* password, BYTE* out) {
    if (!out || !ConnectQrvxSession(s)) return FALSE;
    auto f = Entry<PFN_GetDevicePermanentSettingForDriver>(QE_GetDevicePermanentSettingForDriver);
    ClientLock lock;
    return Finish(s, f ? f(s->hAccess, password ? password : "", 5, out) : 1);
}

BOOL QrvxGetFileList(QrvxSession* s, LONG kind, BYTE* out) {
    // The kind is checked before connecting, so an unsupported kind costs no network access and
    // leaves the session's last result unchanged.
    if (!out || !KnownListKind(kind) || !ConnectQrvxSession(s)) return FALSE;
    const QrvxFileInfoRequest request = RequestFor(kind);
    auto f = Entry<QRVXGetFileInfo_fn*>(QE_GetFileInfo);
    ClientLock lock;
    return Finish(s, f ? f(s->hAccess, static_cast<int>(kind), &request, out) : 1);
}

BOOL QrvxGetFileListForDriver(QrvxSession* s, const char* password, LONG kind, BYTE* out) {
    if (!out || !KnownListKind(kind) || !ConnectQrvxSession(s)) return FALSE;
    const QrvxFileInfoRequest request = RequestFor(kind);
    auto f = Entry<QRVXGetFileInfoForDriver_fn*>(QE_GetFileInfoForDriver);
    ClientLock lock;
    return Finish(s, f ? f(s->hAccess, password ? password : "", static_cast<int>(kind), &request, out) : 1);
}

BOOL QrvxGetMiddleServerSetting(QrvxSession* s, BYTE* out) {
    if (!out || !ConnectQrvxSession(s)) return FALSE;
    CHAR tag[32];
    // Worked out before the lock is taken, so the lock covers only the client call.
    GetQRVXLanguageTag(tag);
    auto f = Entry<PFN_GetMiddleServerSetting>(QE_GetMiddleServerSetting);
    ClientLock lock;
    return Finish(s, f ? f(s->hAccess, tag, out) : 1);
}

// Needs both the model's feature and a nonzero flag in the configuration, so it is meaningful only
// once CheckQrvxConfiguration has filled the session.
BOOL IsDriverUserCase(const QrvxSession* s) {
    const ModelData* model = ProcModel();
    if (!s || !model || !model->QRVXDriverUserPassword) return FALSE;
    DWORD flag = 0;
    std::memcpy(&flag, s->Configuration + QRVX_CONFIG_DRIVER_USER, sizeof flag);
    return flag != 0;
}

DRVEXPORT QrvxComBlock* WINAPI QRVXCom_Create() {
    // The block stays locked from here until QRVXCom_Delete. That keeps its address fixed, which
    // pConfiguration and pCapability need because they point into the block itself.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(QrvxComBlock));
    if (!h) return nullptr;
    auto* block = static_cast<QrvxComBlock*>(GlobalLock(h));
    if (!block) {
        GlobalFree(h);
        return nullptr;
    }
    block->dwSize = sizeof(QrvxComBlock);
    block->pConfiguration = block->byConfiguration;
    block->pCapability = block->byCapability;
    return block;
}

DRVEXPORT BOOL WINAPI QRVXCom_Delete(QrvxComBlock* block) {
    if (!block) return FALSE;
    // Callers hold only the locked pointer, so the handle is recovered from it before unlocking
    // and freeing.
    HGLOBAL h = GlobalHandle(block);
    if (!h) return FALSE;
    GlobalUnlock(h);
    GlobalFree(h);
    return TRUE;
}

DRVEXPORT DWORD WINAPI QRVX_Sizeof_HeaderFooter() { return QRVX_HEADER_FOOTER_SIZE; }
DRVEXPORT DWORD WINAPI QRVX_Sizeof_OverlayList() { return QRVX_OVERLAY_LIST_SIZE; }

// Ends the session in the order the client needs: log out, end the access, free the record. Both
// calls use hAccess, so it is cleared last. The library handle is left alone, as the session does
// not own it.
DRVEXPORT void WINAPI QRVX_Cleanup(QrvxSession* s) {
    if (!s) return;
    if (s->bLoggedIn && s->hAccess) {
        auto logout = Entry<PFN_Logout>(QE_Logout);
        ClientLock lock;
        if (logout) logout(s->hAccess);
        s->bLoggedIn = 0;
    }
    if (s->hAccess) {
        auto end = Entry<PFN_AccessEnd>(QE_AccessEnd);
        ClientLock lock;
        if (end) end(s->hAccess);
        s->hAccess = nullptr;
    }
    delete s;
}

// Returns 1 to 4 for the position of the type text in the list, so "Device" gives 3, and 0 for an
// unknown text or a null session. GetAuthCapabilityCached must have filled the capability first.
DRVEXPORT SHORT WINAPI QRVX_GetAuthType(const QrvxSession* s) {
    if (!s) return 0;
    static const char* const kTypes[] = {"None", "Server", "Device", "MiddleServer"};
    const BYTE* type = s->Capability + QRVX_AUTH_TYPE_AT;
    // The length includes the terminator, so a longer text that merely begins with one of the
    // names does not match.
    for (SHORT i = 0; i < 4; ++i)
        if (std::memcmp(type, kTypes[i], std::strlen(kTypes[i]) + 1) == 0) return static_cast<SHORT>(i + 1);
    return 0;
}

DRVEXPORT void WINAPI QRVX_AccessWarmUp() {
    if (!QrvxLibrary()) return;
    auto f = Entry<PFN_AccessWarmUp>(QE_AccessWarmUp);
    ClientLock lock;
    if (f) f();
}
