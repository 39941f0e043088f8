// Services of the per-page settings in PJL that the placeholders call: the chapter page list and the
// per-page producers (pjl_per_page.cpp).
#pragma once
#include "win/types.h"

struct RDR_PDEV;

// The explicit chapter page list ("%ld" pages joined by ",") of the chapter text and the per-page
// entries (or none), cut before a page that would not fit capacity; an empty text writes nothing.
void Pjl_BuildChapterText(const void* entries, DWORD count, const WCHAR* chapter, char* out, DWORD capacity);

// Producers of the current per-page item (call form of the value producers).
BOOL Pjl_PpsParam(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_PpsParam2(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_PpsMediaPrePrinted(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_PpsInsertPage(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
