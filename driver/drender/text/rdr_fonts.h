// The printer's resident fonts (device fonts) as the rendering core knows them: one table of 128
// entries built from the font library's resources when a device record is enabled, with the metrics,
// glyph sets, widths, PCL XL names and symbol sets; and the repertoire of the double-byte fonts.
#pragma once
#include "rdr_pdev.h"
#include "win/winddi.h"

#define RDR_DEVFONT_MAX 128
#define RDR_RT_DEVFONT 259
#define RDR_RT_GLYPHSET 260

#pragma pack(push, 1)
struct DevFontEntry {
    IFIMETRICS* pIfi;        // private adjusted copy (GlobalAlloc)
    FD_GLYPHSET* pGlyphSet;  // null when the character set has none
    FLOATL xfLast[6];        // XFORML of the last realization measured
    WORD cbWidths;           // 0 for fixed-pitch fonts
    WORD* pWidths;           // advances in font units from chFirstChar; null for fixed pitch
    CHAR szXLFontName[17];   // 16-byte PCL XL name and a 0
    WORD wSymbolSet;
    BYTE bEmboldened;  // the bold member is the regular design made bold by the printer
    BYTE bSlanted;     // the italic member is the upright design slanted by the printer
};
#pragma pack(pop)
static_assert(sizeof(DevFontEntry) == RDR_BUILD(71, 59));

// The number of device fonts the settings allow (at most 128).
ULONG Rdr_DevFontCount(RDR_PDEV* pdev);
DevFontEntry* Rdr_DevFont(RDR_PDEV* pdev, ULONG index);  // null beyond the count or without a table
BOOL Rdr_LoadDevFontTable(RDR_PDEV* pdev);
BOOL Rdr_LoadDevFont(RDR_PDEV* pdev, DevFontEntry* entry, ULONG index);
void Rdr_FreeFontTable(RDR_PDEV* pdev);
// Mode 1 (QFD_GLYPHANDBITMAP) fills a GLYPHDATA, mode 3 (QFD_MAXEXTENTS) an FD_DEVICEMETRICS.
LONG Rdr_DevFontData(RDR_PDEV* pdev, FONTOBJ* pfo, ULONG mode, HGLYPH hg, GLYPHDATA* pgd, FD_DEVICEMETRICS* pdm);
// The PCL symbol set of a device font by its resource identifier.
WORD Rdr_DevFontSymbolSet(ULONG resourceId);

// The double-byte device fonts' repertoire: 1 when the code unit is one they print.
BOOL Rdr_CharInDeviceRepertoire(WORD code);
BOOL Rdr_CharInRepertoireLow(WORD code);

// GDI's font entry points of the rendering core.
PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize);
LONG APIENTRY DrvQueryTrueTypeOutline(DHPDEV dhpdev, FONTOBJ* pfo, HGLYPH hglyph, BOOL bMetricsOnly, GLYPHDATA* pgldt,
                                      ULONG cjBuf, TTPOLYGONHEADER* ppoly);
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
VOID APIENTRY DrvDestroyFont(FONTOBJ* pfo);
