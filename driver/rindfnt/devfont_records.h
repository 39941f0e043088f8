// The records of the device-font resources: written by tools/fontgen at build time, read by this
// library's font list and, as a data module, by the rendering core. Little-endian, packed.
#pragma once
#include "win/types.h"

// Resource types of the font library.
#define DEVFONT_RT_FONTINFO 258  // 8-bit face names: the font information record below
#define DEVFONT_RT_METRICS 259   // UTF-16 names: the metrics record with its IFIMETRICS
#define DEVFONT_RT_GLYPHSET 260  // id 1: the glyph set of the double-byte fonts
#define DEVFONT_GLYPHSET_ID 1

// Device fonts come in groups of four consecutive ids 4n-3 .. 4n: regular, bold, italic, bold italic.
#define DEVFONT_GROUPS 32
#define DEVFONT_COUNT (DEVFONT_GROUPS * 4)

#pragma pack(push, 1)

// Type 258: the device-font information a printer font metrics file holds after its header, then an
// extension, the extended text metrics, the extent table and the names. Metrics are in master units:
// a 10-point em at 7,200 dots per inch, 1,000 units high.
struct DevFontInfo {
    WORD dfType;
    WORD dfPoints;
    WORD dfVertRes;
    WORD dfHorizRes;
    WORD dfAscent;
    WORD dfInternalLeading;
    WORD dfExternalLeading;
    BYTE dfItalic;
    BYTE dfUnderline;
    BYTE dfStrikeOut;
    WORD dfWeight;
    BYTE dfCharSet;   // byte 19: 0 ANSI, 2 symbol, 128 Shift-JIS
    WORD dfPixWidth;  // the advance of a fixed-pitch font, 0 for a proportional one
    WORD dfPixHeight;
    BYTE dfPitchAndFamily;  // bit 0 set: variable pitch (this record's own convention)
    WORD dfAvgWidth;
    WORD dfMaxWidth;
    BYTE dfFirstChar;
    BYTE dfLastChar;
    BYTE dfDefaultChar;  // relative to dfFirstChar
    BYTE dfBreakChar;    // relative to dfFirstChar
    WORD dfWidthBytes;
    DWORD dfDevice;  // offset of the device name
    DWORD dfFace;    // byte 39: offset of the 8-bit face name, ended by a zero byte
    DWORD dfBitsPointer;
    DWORD dfBitsOffset;
    // Extension.
    WORD dfSizeFields;
    DWORD dfExtMetricsOffset;
    DWORD dfExtentTable;  // 16-bit widths dfFirstChar .. dfLastChar; 0 for a fixed-pitch font
    DWORD dfOriginTable;
    DWORD dfPairKernTable;
    DWORD dfTrackKernTable;
    DWORD dfDriverInfo;  // offset of the 16-character PCL XL font name
    DWORD dfReserved;
};
static_assert(sizeof(DevFontInfo) == 81);
static_assert(offsetof(DevFontInfo, dfCharSet) == 19 && offsetof(DevFontInfo, dfFace) == 39);

struct DevFontExtTextMetric {
    SHORT etmSize;
    SHORT etmPointSize;
    SHORT etmOrientation;
    SHORT etmMasterHeight;
    SHORT etmMinScale;
    SHORT etmMaxScale;
    SHORT etmMasterUnits;
    SHORT etmCapHeight;
    SHORT etmXHeight;
    SHORT etmLowerCaseAscent;
    SHORT etmLowerCaseDescent;
    SHORT etmSlant;
    SHORT etmSuperScript;
    SHORT etmSubScript;
    SHORT etmSuperScriptSize;
    SHORT etmSubScriptSize;
    SHORT etmUnderlineOffset;
    SHORT etmUnderlineWidth;
    SHORT etmDoubleUpperUnderlineOffset;
    SHORT etmDoubleLowerUnderlineOffset;
    SHORT etmDoubleUpperUnderlineWidth;
    SHORT etmDoubleLowerUnderlineWidth;
    SHORT etmStrikeOutOffset;
    SHORT etmStrikeOutWidth;
    WORD etmKernPairs;
    WORD etmKernTracks;
};
static_assert(sizeof(DevFontExtTextMetric) == 52);

// Type 259: a header, the IFIMETRICS (its first 32-bit value is its size, names included), the
// descriptor and, for a proportional font, the width table.
struct DevFontMetricsHeader {
    DWORD dwSize;        // of the whole record
    DWORD dwVersion;     // DEVFONT_METRICS_VERSION
    DWORD loIfiMetrics;  // byte 8
    DWORD loDescriptor;  // byte 12; 0 when there is none
    DWORD dwReserved16;
    DWORD loWidths;  // byte 20: 16-bit advances from chFirstChar, chLastChar - chFirstChar + 2 of them; 0 when none
    DWORD dwReserved24;
    DWORD dwReserved28;
};
static_assert(sizeof(DevFontMetricsHeader) == 32 && offsetof(DevFontMetricsHeader, loIfiMetrics) == 8 &&
              offsetof(DevFontMetricsHeader, loDescriptor) == 12 && offsetof(DevFontMetricsHeader, loWidths) == 20);
#define DEVFONT_METRICS_VERSION 1

struct DevFontDescriptor {
    WORD wSize;  // of this block
    WORD wVersion;
    BYTE jCharSet;
    BYTE reserved5;
    CHAR szXLFontName[16];  // bytes 6..21: the PCL XL font name, padded with blanks, no terminator
    BYTE reserved22;
    BYTE bPrinterBold;    // byte 23: 'B' when the bold member is the regular design made bold by the printer
    BYTE bPrinterItalic;  // byte 24: 'I' when the italic member is the upright design slanted by the printer
    BYTE reserved25[7];
};
static_assert(sizeof(DevFontDescriptor) == 32 && offsetof(DevFontDescriptor, szXLFontName) == 6 &&
              offsetof(DevFontDescriptor, bPrinterBold) == 23 && offsetof(DevFontDescriptor, bPrinterItalic) == 24);

#pragma pack(pop)
