// Users, access tokens and security identifiers (SIDs), and the names of the user and the machine.
// The process runs as one user ("zeltor" unless a test or host tool says otherwise); a thread may
// impersonate another user, as the spooler does for its clients.
#pragma once
#include "win/errors.h"
#include "win/types.h"

#ifndef ERROR_BUFFER_OVERFLOW
#define ERROR_BUFFER_OVERFLOW 111L
#endif
#ifndef ERROR_INVALID_SID
#define ERROR_INVALID_SID 1337L
#endif

typedef DWORD ACCESS_MASK;
typedef UCHAR* PUCHAR;
typedef PVOID PSID;

struct SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];  // big-endian 48-bit number
};
typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;

#define SID_REVISION 1
#define SID_MAX_SUB_AUTHORITIES 15
#define SECURITY_MAX_SID_SIZE 68

struct SID {
    BYTE Revision;
    BYTE SubAuthorityCount;
    SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
    DWORD SubAuthority[1];  // SubAuthorityCount entries
};
static_assert(sizeof(SID) == 12);

struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
};
struct TOKEN_USER {
    SID_AND_ATTRIBUTES User;
};
typedef TOKEN_USER* PTOKEN_USER;
static_assert(sizeof(SID_AND_ATTRIBUTES) == (sizeof(void*) == 8 ? 16 : 8));
static_assert(sizeof(TOKEN_USER) == sizeof(SID_AND_ATTRIBUTES));

enum TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenGroups,
    TokenPrivileges,
    TokenOwner,
    TokenPrimaryGroup,
    TokenDefaultDacl,
    TokenSource,
    TokenType,
    TokenImpersonationLevel,
    TokenStatistics,
    TokenRestrictedSids,
    TokenSessionId,
    TokenGroupsAndPrivileges,
    TokenSessionReference,
    TokenSandBoxInert,
    TokenAuditPolicy,
    TokenOrigin,
    TokenElevationType,
    TokenLinkedToken,
    TokenElevation,
};
typedef TOKEN_INFORMATION_CLASS* PTOKEN_INFORMATION_CLASS;

#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080
#define TOKEN_ADJUST_SESSIONID 0x0100
#define TOKEN_READ 0x00020008
#define TOKEN_WRITE 0x000200E0
#define TOKEN_EXECUTE 0x00020000
#define TOKEN_ALL_ACCESS 0x000F01FF

#define UNLEN 256
#define MAX_COMPUTERNAME_LENGTH 15

// Pseudo handles of the calling process and thread (valid without closing, as on Windows).
WINPLAT_API HANDLE WINAPI GetCurrentProcess(void);
WINPLAT_API HANDLE WINAPI GetCurrentThread(void);

// The thread's impersonation token; FALSE with ERROR_NO_TOKEN when the thread is not impersonating.
// Only the current thread (its pseudo handle) can be asked.
WINPLAT_API BOOL WINAPI OpenThreadToken(HANDLE ThreadHandle, DWORD DesiredAccess, BOOL OpenAsSelf, PHANDLE TokenHandle);
// The process's token, of the process user whatever the thread impersonates.
WINPLAT_API BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
// TokenUser only: a TOKEN_USER followed by its SID. A too-small buffer fails with
// ERROR_INSUFFICIENT_BUFFER and *ReturnLength the size needed. Tokens are closed with CloseHandle.
WINPLAT_API BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                            LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength);
// The calling thread impersonates the token's user until RevertToSelf.
WINPLAT_API BOOL WINAPI ImpersonateLoggedOnUser(HANDLE hToken);
WINPLAT_API BOOL WINAPI RevertToSelf(void);

WINPLAT_API BOOL WINAPI IsValidSid(PSID pSid);
WINPLAT_API DWORD WINAPI GetLengthSid(PSID pSid);
WINPLAT_API BOOL WINAPI EqualSid(PSID pSid1, PSID pSid2);
WINPLAT_API PSID_IDENTIFIER_AUTHORITY WINAPI GetSidIdentifierAuthority(PSID pSid);
WINPLAT_API PUCHAR WINAPI GetSidSubAuthorityCount(PSID pSid);
WINPLAT_API PDWORD WINAPI GetSidSubAuthority(PSID pSid, DWORD nSubAuthority);
// "S-1-5-21-…": the authority in decimal below 2^32, else as "0x" and twelve hex digits. The text is
// allocated with LocalAlloc; free it with LocalFree.
WINPLAT_API BOOL WINAPI ConvertSidToStringSidW(PSID Sid, LPWSTR* StringSid);
// The reverse; the SID is allocated with LocalAlloc. Bad text fails with ERROR_INVALID_SID.
WINPLAT_API BOOL WINAPI ConvertStringSidToSidW(LPCWSTR StringSid, PSID* Sid);

// The (impersonated) user's name; *pcbBuffer counts characters with the NUL, in and out.
WINPLAT_API BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
// The machine's name; *nSize in characters: without the NUL on success, with it (and
// ERROR_BUFFER_OVERFLOW) when the buffer is too small.
WINPLAT_API BOOL WINAPI GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

// Not Windows. The user the process runs as (name and SID text); NULLs restore the default user
// "zeltor", S-1-5-21-1004336348-1177238915-682003330-1001. FALSE for an invalid SID text.
WINPLAT_API BOOL WINAPI PlatSetCurrentUser(const WCHAR* name, const WCHAR* sidText);
// The calling thread impersonates the user (as ImpersonateLoggedOnUser would) until PlatRevert.
WINPLAT_API BOOL WINAPI PlatImpersonate(const WCHAR* name, const WCHAR* sidText);
WINPLAT_API BOOL WINAPI PlatRevert(void);
// The machine's name; NULL restores "ZELTOR-HOST".
WINPLAT_API BOOL WINAPI PlatSetComputerName(const WCHAR* name);
// Whether the user with this SID may administer printers. The default user and the local system
// (S-1-5-18) are administrators until a test says otherwise; other users are not.
WINPLAT_API BOOL WINAPI PlatSetAdministrator(const WCHAR* sidText, BOOL isAdministrator);
