// Emission of one PJL command of the command file: the quoted body with its escapes is decoded, the
// placeholders are filled, and the whole command goes to the stream in one write, or nothing of it
// does. Also the two lookups by which callers choose a command entry and a colour-setting row.
#pragma once
#include "win/types.h"

struct RDR_PDEV;
struct PjlCommandEntry;

#define PJL_TEXT_ROOM 1024    // command texts and decoded bodies, with their NUL
#define PJL_VALUE_ROOM 1024   // one placeholder value
#define PJL_OUTPUT_ROOM 2048  // one assembled command, with its NUL

// A row of a colour-setting command list: the group whose entry is chosen, and that entry's name;
// a row with an empty group name ends the list.
struct PjlColorSettingRow {
    CHAR szGroup[32];
    CHAR szEntry[32];
};
static_assert(sizeof(PjlColorSettingRow) == 64);

// 1 when the command was written, or left out by "/OMIT", or the text is empty; 0 when a failure
// kept it from the stream (no memory, a placeholder that failed, a missing "}", a command too long
// for the output, a write that failed). No text: 0.
BOOL Pjl_EmitCommand(RDR_PDEV* pdev, LPCSTR text);

// Decodes the quoted body of a command text into output (zero-filled first, room bytes); the result
// is the number of bytes written.
DWORD Pjl_DecodeQuotedText(LPCSTR text, BYTE* output, DWORD room);

// Index of the first entry named name (exact, case-sensitive), else of the zero record that ends the
// array; an empty text is emitted as nothing. A null array gives 0.
DWORD Pjl_FindEntry(const PjlCommandEntry* entries, LPCSTR name);
// Index of the first row whose group name equals name, else of the ending row (empty entry name).
DWORD Pjl_FindColorSettingRow(const PjlColorSettingRow* rows, LPCSTR name);
