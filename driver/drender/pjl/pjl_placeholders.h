// Placeholder expansion: "%s{" SRC "(" NAME ")" "," LEN "," CHARSET "," CIPHER "}" inside a command
// text names one job value. This parses it, produces the value by name (directly from the settings, or
// through a producer), converts it, enciphers it when asked and cuts it to LEN. Outside text (names,
// typed identifiers and credentials) is cleared of quotes and control characters before it is placed.
#pragma once
#include "win/types.h"

struct RDR_PDEV;

#define PJL_NAME_MAX 32     // a name has fewer characters
#define PJL_LEN_TEXT_MAX 4  // a LEN field has fewer characters

// A parsed placeholder.
struct PjlPlaceholder {
    BOOL bApi;  // SRC is "API"
    CHAR szName[PJL_NAME_MAX];
    LONG nLen;    // after "DES" 72
    BOOL bUtf8;   // CHARSET "UTF8"
    int nCipher;  // PJL_CIPHER_*
};

// Parses the first placeholder of text. FALSE when it breaks the grammar; TRUE with *present 0 when
// the text has no placeholder (its first "%" does not begin "%s{").
BOOL Pjl_ParsePlaceholder(LPCSTR text, PjlPlaceholder* out, BOOL* present);

// 1 when a placeholder of that source (API or not) and name has a value: every other name expands to
// nothing, so the command file's names are checked against this when the driver is built.
BOOL Pjl_IsPlaceholderName(LPCSTR name, BOOL api);

// Expands the first placeholder of text into value (zero-filled by the caller, room bytes): the value,
// its length (it may hold zero bytes) and the cipher kind. 0 makes the caller drop the command.
BOOL Pjl_ExpandPlaceholder(RDR_PDEV* pdev, LPCSTR text, BYTE* value, DWORD room, DWORD* valueLength, int* cipherKind);

// A wide value: empty zero-fills the capacity; else UTF-8 (utf8) or the ANSI page, at most capacity
// bytes and a zero behind when shorter. Always 1.
BOOL Pjl_WideTextValue(LPCWSTR text, BOOL utf8, BYTE* value, DWORD capacity);

// The tray table: tray names with their codes; the model data's "ALL_InTray" sets codes and command
// texts. The command text of the row with the code, or null when no row has it.
LPCSTR Pjl_TrayCommandText(LONG code);
