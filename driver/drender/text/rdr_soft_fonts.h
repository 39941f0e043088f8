// The soft-font list of a job: one record per downloaded font, each with the glyph sets sent under its
// name. The job control makes, empties and frees the list; the font download fills it (records,
// their set arrays and the sets are GlobalAlloc blocks, so whoever frees them uses GlobalFree).
#pragma once
#include "rdr_pdev.h"

#define RDR_SOFT_FONT_LIST_SIZE 1600   // the list a job starts with: room for 20 records
#define RDR_SOFT_FONT_NAME_SIZE 64

struct SoftFontRecord {
    CHAR szName[RDR_SOFT_FONT_NAME_SIZE];   // zero-terminated, at most 63 characters
    WORD nGlyphSets;
    void** ppGlyphSets;              // nGlyphSets blocks, each owned by the record
};
static_assert(sizeof(SoftFontRecord) == RDR_BUILD(80, 72));
static_assert(RDR_SOFT_FONT_LIST_SIZE / sizeof(SoftFontRecord) >= 20);

// A fresh, empty list in place of the one the record holds (freed with all its items); the record
// keeps no list when memory is short. No current font afterwards.
BOOL Rdr_NewSoftFontList(RDR_PDEV* pdev);
// Frees the list with all its items, without writing anything.
void Rdr_FreeSoftFontList(RDR_PDEV* pdev);
// Writes RemoveFont for every glyph set of every record, frees the sets and empties the list; the
// current font is none afterwards.
void Rdr_RemoveSoftFonts(RDR_PDEV* pdev);
