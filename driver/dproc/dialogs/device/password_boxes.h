// Password edit boxes of the popups: what a person types is encoded for the printer at once, what is
// stored is decoded only into the box. Every buffer that held the clear text is wiped before it goes.
#pragma once
#include <cstddef>

#include "win/types.h"

// The typed text (at most maxChars characters) in code page 1252, encoded in place; the field takes
// the encoded bytes (cut to its size) and *length their count (0 for no password).
void StorePasswordBox(HWND dlg, HANDLE printer, int id, int maxChars, BYTE* field, size_t fieldSize, SHORT* length);
// The stored bytes decoded and widened from code page 1252 into the box (empty for no password).
void ShowPasswordBox(HWND dlg, HANDLE printer, int id, const BYTE* field, size_t fieldSize, SHORT length);
// Whether the stored password decodes to an empty text.
bool IsStoredPasswordEmpty(HANDLE printer, const BYTE* field, size_t fieldSize, SHORT length);
// Whether two stored passwords decode to the same text.
bool SameStoredPassword(HANDLE printer, const BYTE* a, SHORT lengthA, const BYTE* b, SHORT lengthB, size_t fieldSize);
// The field holds the encoding of an empty password.
void StoreEmptyPassword(HANDLE printer, BYTE* field, size_t fieldSize, SHORT* length);
// The box's clear text wiped: the control's own copy too.
void WipePasswordBox(HWND dlg, int id);
