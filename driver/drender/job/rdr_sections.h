// The sections, separate sheets and tab-paper streams that the user-interface core's escapes drive:
// output captured into a memory store while a section is open, then defined as a named user stream
// ("TABPROC", "TABPROCPOST") or emitted as a sheet of its own before the next page.
#pragma once
#include "rdr_pdev.h"

// Escape 0x30004: later output is captured into a fresh memory store.
void Rdr_OpenSection(RDR_PDEV* pdev);
// Escape 0x30005: the captured bytes become the user stream of that name.
void Rdr_CloseSection(RDR_PDEV* pdev, LPCSTR name);
// Escapes 0x30012 and 0x30013: a separate sheet, captured when bSeparateSheet is set, else drawn at once.
void Rdr_BeginSeparateSheet(RDR_PDEV* pdev);
void Rdr_EndSeparateSheet(RDR_PDEV* pdev);
// Escape 0x3000B: the cached transformation and path state as a page reset leaves it; no drawing yet.
void Rdr_ResetTransformState(RDR_PDEV* pdev);
// A document name as the record keeps it: at most chars - 1 characters, cut at a line feed, zero-filled.
void Rdr_TakeDocumentName(WCHAR* target, DWORD chars, const WCHAR* source, DWORD sourceChars);
