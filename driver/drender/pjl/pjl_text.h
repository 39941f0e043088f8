// Text helpers of the PJL composer: bounded copies out of the packed settings records, and the
// filter that keeps outside text (document, user, host, box, file and department names, typed
// credentials) from ending or adding a PJL command.
#pragma once
#include "win/types.h"

// Copies a UTF-16 text field of a packed record (any alignment) into dst: at most fieldChars
// units of the field, at most dstCount - 1 units, stopping at the field's NUL; dst is always
// NUL-terminated. Returns the units copied. dstCount 0 copies nothing.
DWORD Pjl_CopyWideField(WCHAR* dst, DWORD dstCount, const void* field, DWORD fieldChars);

// Length of a NUL-terminated UTF-16 text, at most max units.
DWORD Pjl_WideLength(const WCHAR* text, DWORD max);

// Byte length of an 8-bit text, at most max bytes.
DWORD Pjl_TextLength(const void* text, DWORD max);

// The characters that could close a quoted PJL value or start a new line, command or escape
// sequence: the double quote and every control character (C0, DEL and C1).
inline bool Pjl_IsUnsafeChar(DWORD ch) { return ch < 0x20 || ch == '"' || (ch >= 0x7F && ch < 0xA0); }

// Removes unsafe characters from a NUL-terminated UTF-16 text in place; returns the new length.
DWORD Pjl_StripUnsafeWide(WCHAR* text, DWORD count);

// Removes the double quote, C0 controls and DEL from the first length bytes of an 8-bit text in
// place (bytes of 0x80 and above belong to multi-byte characters and stay); zero-fills the freed
// tail and returns the new length. Safe for UTF-8 and the double-byte ANSI pages, whose trail
// bytes are never below 0x40.
DWORD Pjl_StripUnsafeBytes(BYTE* text, DWORD length);
