// The soft-font list of a job: one record per downloaded font, each with the glyph sets sent under its
// name. The job control makes, empties and frees the list; the font download fills it (records,
// their set arrays and the sets are GlobalAlloc blocks, so whoever frees them uses GlobalFree).
#pragma once
#include "rdr_pdev.h"
#include "win/winddi.h"

#define RDR_SOFT_FONT_LIST_SIZE 1600  // the list a job starts with: room for 20 records
#define RDR_SOFT_FONT_NAME_SIZE 64

struct SoftFontRecord {
    CHAR szName[RDR_SOFT_FONT_NAME_SIZE];  // zero-terminated, at most 63 characters
    WORD nGlyphSets;
    void** ppGlyphSets;  // nGlyphSets blocks, each owned by the record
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

// ---- the download ----
#define RDR_SOFT_FONT_MAX 200

// One glyph set of a record: a bit for every 16-bit code sent (code c is bit 31 - c % 32 of word c / 32).
struct GlyphSetItem {
    DWORD dwKey;        // font identity (bitmap fonts), 0 for outline fonts
    DWORD dwStyle;      // name style, compared as 8 bits
    DWORD bGlyphIndex;  // outline fonts: the run holds glyph indices
    DWORD adwSent[2048];
};
static_assert(sizeof(GlyphSetItem) == 8204);

// What a font realization keeps of its TrueType tables (on FONTOBJ pvConsumer); offsets of 0 are not
// yet found. The lengths at the end bound every read of the tables.
struct TTFontCache {
    DWORD bTablesRead;
    BYTE* pCmap;  // copy of the format-4 cmap subtable
    WORD nSegments;
    WORD nSegX2;
    WORD offStart, offEnd, offDelta;
    WORD indexToLocFormat;
    WORD numGlyphs;
    DWORD dwCmapOffset, dwLocaOffset;
    DWORD dwGlyfOffset;
    WORD wEncodingId;
    WORD numberOfHMetrics;
    DWORD dwHmtxOffset;
    DWORD dwCmapLength, dwLocaLength, dwGlyfLength, dwHmtxLength;
};

// A TrueType file image and the table directory of the face in use (a collection's chosen face).
struct RdrFontFile {
    const BYTE* image;
    DWORD size;
    DWORD face;
};

// "BP%08ld%s" of the identity and family bytes, at most 63 characters; a longer text keeps a hash of
// the whole so that different families never share a name.
void Rdr_SoftFontName(LONG id, LPCSTR family, CHAR out[RDR_SOFT_FONT_NAME_SIZE]);
BOOL Rdr_IsSoftFontKnown(RDR_PDEV* pdev, LPCSTR name, DWORD id, DWORD style, DWORD glyphIndex, BOOL bitmap);
BOOL Rdr_SelectSoftFont(RDR_PDEV* pdev, LPCSTR name, DWORD id, DWORD style, DWORD glyphIndex, BOOL bitmap);
BOOL Rdr_AddSoftFont(RDR_PDEV* pdev, LPCSTR name, DWORD id, DWORD style, DWORD glyphIndex, int record, BOOL bitmap);
BOOL Rdr_MarkGlyphSent(RDR_PDEV* pdev, WORD code, BOOL testOnly);
BOOL Rdr_FindFontTable(const RdrFontFile& f, const char* tag, DWORD* offset, DWORD* length);
DWORD Rdr_FindCollectionFace(const IFIMETRICS* ifi, const BYTE* image, DWORD size);
DWORD Rdr_WriteGtSegment(RDR_PDEV* pdev, const RdrFontFile& f, BOOL countOnly);
DWORD Rdr_WriteSoftFontHeader(RDR_PDEV* pdev, LPCSTR name, const RdrFontFile* f, BOOL bitmap, BOOL countOnly);
WORD Rdr_CmapLookup(const TTFontCache* cache, WORD code);
BOOL Rdr_LocaLookup(TTFontCache* cache, const RdrFontFile& f, WORD index, DWORD* offset, DWORD* length);
DWORD Rdr_DownloadTrueTypeFont(RDR_PDEV* pdev, FONTOBJ* pfo, LPCSTR name, WORD code, HGLYPH hg, BOOL isDefault,
                               const RdrFontFile& f, BOOL glyphIndex, BOOL countOnly);
DWORD Rdr_DownloadBitmapGlyph(RDR_PDEV* pdev, GLYPHPOS* pos, FONTOBJ* pfo, LPCSTR name, WORD code, BOOL countOnly);
// Downloads the run's font and new characters; nameOut receives the soft-font name for SetFont.
BOOL Rdr_DownloadRun(RDR_PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, GLYPHPOS* glyphs, LPCSTR family, DWORD id,
                     DWORD style, BOOL glyphIndex, BOOL bitmap, CHAR nameOut[RDR_SOFT_FONT_NAME_SIZE]);
void Rdr_FreeTrueTypeCache(void* cache);
