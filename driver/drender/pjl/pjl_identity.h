// Identity values of the PJL job header: the bounded conversions between wide and 8-bit text that
// every producer uses, the user name (the job's owner when the caller is the system account) and the
// host name kept with the printer-wide settings. Names are outside text: they are filtered so that
// they cannot end or add a command before they are converted.
#pragma once
#include "win/types.h"

struct RDR_PDEV;

#define PJL_KIND_UTF8 1
#define PJL_KIND_ANSI 2
#define PJL_NAME_CHARS 260         // user and owner names, with the NUL
#define PJL_HOST_NAME_CHARS 17     // characters of the host name that are sent
#define PJL_HOST_NAME_OFFSET 8037  // byte of the host name in the printer-wide block DEVMODEEXT

// Converts count units of text (count < 0: up to its NUL) into the code page and copies at most
// capacity bytes into out, which is zero-filled first; a longer result is cut at capacity, also inside
// a multi-byte character, and then has no terminating zero. 1 done, 0 no memory.
BOOL Pjl_WideToAnsi(LPCWSTR text, int count, LPSTR out, DWORD capacity, UINT codePage);
// The same into UTF-8. Always 1: without memory the output stays empty.
BOOL Pjl_WideToUtf8(LPCWSTR text, int count, LPSTR out, DWORD capacity);
// The whole text in UTF-8 (utf8 non-zero) or in the system's ANSI code page.
BOOL Pjl_WideToCharset(LPCWSTR text, BOOL utf8, LPSTR out, DWORD capacity);
// ANSI text (byteCount < 0: up to its NUL) into at most outBytes / 2 units, the last unit always 0.
// Returns the length of the wide text in characters.
int Rdr_AnsiToWide(LPCSTR text, int byteCount, LPWSTR out, DWORD outBytes);

// The user name of the spooler job (JOB_INFO_2), at most 259 characters, into a zero-filled
// 260-character output; 0 when the job has none or cannot be read.
BOOL Pjl_GetJobOwnerName(HANDLE hPrinter, DWORD jobId, WCHAR out[PJL_NAME_CHARS]);
// The calling user's name, or the job owner's when the caller is "system" or "SYSTEM" (exact) or
// no name is reported; 1 when a name was written.
BOOL Pjl_GetUserNameUtf8(HANDLE hPrinter, DWORD jobId, LPSTR out, DWORD capacity);
BOOL Pjl_GetUserNameAnsi(HANDLE hPrinter, DWORD jobId, LPSTR out, DWORD capacity);
// Kind PJL_KIND_UTF8 or PJL_KIND_ANSI; any other kind writes nothing. Always 1.
BOOL Pjl_GetUserName(HANDLE hPrinter, LPSTR out, DWORD capacity, int kind, DWORD jobId);
// The host name of the job's printer-wide block (at most 17 characters) by kind; 1 also for an empty
// name (nothing written), 0 for another kind or without memory.
BOOL Pjl_GetHostName(RDR_PDEV* pdev, DWORD capacity, LPSTR out, int kind);
