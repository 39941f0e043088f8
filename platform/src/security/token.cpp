// Access tokens: kernel objects in the shared handle table that carry the user they were opened for.
#include <cstring>

#include "handles.h"
#include "identity.h"
#include "internal.h"
#include "win/files.h"
#include "win/security.h"

namespace {

// Creates token objects that pair an identity with its binary SID and an access mask, and answers
// user and computer name queries. OpenThreadToken and OpenProcessToken choose the identity and
// share MakeToken, which puts the token in the handle table. GetTokenInformation and
// ImpersonateLoggedOnUser find it there again by handle. The impersonation state itself is kept by
// plat::sec: ImpersonateLoggedOnUser and RevertToSelf change it, while OpenThreadToken and
// GetUserNameW read it.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
// Like the process value, this is a fixed pseudo-handle: callers' handles are compared with it
// directly, and it has no entry in the handle table.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

struct Token : plat::KernelObject {
    plat::sec::Identity user;
    std::vector<BYTE> sid;
    DWORD access = 0;
    plat::HandleKind kind() const override { return plat::HandleKind::Token; }
};

DWORD MapTokenAccess(DWORD access) {
    // The top four bits are the generic rights. They are dropped here and replaced by token rights
    // below, so GENERIC_READ alone becomes 0 and then TOKEN_READ, which includes the TOKEN_QUERY
    // that GetTokenInformation asks for.
    DWORD out = access & 0x0FFFFFFFu;
    if (access & GENERIC_READ) out |= TOKEN_READ;
    if (access & GENERIC_WRITE) out |= TOKEN_WRITE;
    if (access & GENERIC_EXECUTE) out |= TOKEN_EXECUTE;
    if (access & (GENERIC_ALL | 0x02000000u)) out |= TOKEN_ALL_ACCESS;
    return out;
}

BOOL MakeToken(const plat::sec::Identity& who, DWORD access, PHANDLE out) {
    auto token = std::make_shared<Token>();
    token->user = who;
    // Converted before AddHandle, so a SID text that cannot be parsed leaves no entry in the
    // handle table.
    if (!plat::sec::SidFromText(who.sid, token->sid)) {
        SetLastError(ERROR_INVALID_SID);
        return FALSE;
    }
    token->access = MapTokenAccess(access);
    *out = plat::AddHandle(std::move(token));
    return TRUE;
}

// Sizes are in characters, not bytes. For "PC01" need is 5: a capacity of 4 fails and reports 5,
// while a capacity of 5 succeeds and reports 5 or 4, depending on countNulOnSuccess. GetUserNameW
// counts the NUL and GetComputerNameW does not.
BOOL CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD size, DWORD tooSmallError, bool countNulOnSuccess) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD need = static_cast<DWORD>(name.size() + 1);
    if (!buffer || *size < need) {
        *size = need;
        SetLastError(tooSmallError);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), need * sizeof(WCHAR));
    *size = countNulOnSuccess ? need : need - 1;
    return TRUE;
}

}  // namespace

WINPLAT_API HANDLE WINAPI GetCurrentProcess(void) { return kCurrentProcess; }
WINPLAT_API HANDLE WINAPI GetCurrentThread(void) { return kCurrentThread; }

WINPLAT_API BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf,
                                        PHANDLE TokenHandle) {
    if (!TokenHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *TokenHandle = nullptr;
    if (ThreadHandle != kCurrentThread) {
        // Another thread's impersonation is not visible from here.
        SetLastError(plat::GetHandle(ThreadHandle, plat::HandleKind::Thread) ? ERROR_NOT_SUPPORTED
                                                                             : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!plat::sec::IsImpersonating()) {
        SetLastError(ERROR_NO_TOKEN);
        return FALSE;
    }
    return MakeToken(plat::sec::EffectiveUser(), DesiredAccess, TokenHandle);
}

WINPLAT_API BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
    if (!TokenHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *TokenHandle = nullptr;
    if (ProcessHandle != kCurrentProcess) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return MakeToken(plat::sec::ProcessUser(), DesiredAccess, TokenHandle);
}

WINPLAT_API BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                            LPVOID TokenInformation, DWORD TokenInformationLength,
                                            PDWORD ReturnLength) {
    auto token = plat::GetHandleAs<Token>(TokenHandle, plat::HandleKind::Token);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!(token->access & TOKEN_QUERY)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // TokenUser is the one class answered, and ReturnLength is required even when the buffer is
    // large enough.
    if (TokenInformationClass != TokenUser || !ReturnLength) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The answer is one block, the TOKEN_USER followed by the SID bytes. With 64-bit pointers and
    // a 28-byte SID that is 16 + 28 = 44.
    DWORD need = static_cast<DWORD>(sizeof(TOKEN_USER) + token->sid.size());
    *ReturnLength = need;
    if (!TokenInformation || TokenInformationLength < need) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BYTE* out = static_cast<BYTE*>(TokenInformation);
    TOKEN_USER user{};
    // Points into the caller's own buffer, so a copy of the block made elsewhere still refers to
    // the first one.
    user.User.Sid = out + sizeof(TOKEN_USER);
    user.User.Attributes = 0;
    std::memcpy(out, &user, sizeof user);
    std::memcpy(out + sizeof(TOKEN_USER), token->sid.data(), token->sid.size());
    return TRUE;
}

WINPLAT_API BOOL WINAPI ImpersonateLoggedOnUser(HANDLE hToken) {
    auto token = plat::GetHandleAs<Token>(hToken, plat::HandleKind::Token);
    if (!token) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    plat::sec::Impersonate(token->user);
    return TRUE;
}

WINPLAT_API BOOL WINAPI RevertToSelf(void) {
    plat::sec::Revert();
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
    return CopyName(plat::sec::EffectiveUser().name, lpBuffer, pcbBuffer, ERROR_INSUFFICIENT_BUFFER, true);
}

WINPLAT_API BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize) {
    return CopyName(plat::sec::ComputerName(), lpBuffer, nSize, ERROR_BUFFER_OVERFLOW, false);
}
