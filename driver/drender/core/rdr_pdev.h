// The rendering core's device record RDR_PDEV and the records it holds by value or pointer: the page
// settings of a held page, the page store and its segments, and the command tables of the command
// file. The user-interface core reads a copy of the whole record (escape 0x10001) in its own build, so
// every field keeps its byte place in both the 64-bit and the 32-bit build; the static_asserts at the end
// fix the places the two libraries agree on. Regions not yet carved into fields are reserved bytes of
// the size that keeps the next field in its place.
#pragma once
#include "win/types.h"
#include "settings_records.h"

// A size that differs between the builds: the first figure is the 64-bit one.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define RDR_BUILD(b64, b32) (b32)
#else
#define RDR_BUILD(b64, b32) (b64)
#endif

#define RDR_PDEV_SIGNATURE 0x8940
#define RDR_PDEV_SIZE RDR_BUILD(48352, 47752)
#define RDR_PAGE_SETTINGS_SIZE 520
#define RDR_STORE_CHUNK 65536u
#define RDR_OUT_HEAD 1024u  // the output block's head; gathered bytes follow it

// fJobState bits.
#define RDR_JOB_BEGUN 0x1
#define RDR_JOB_PAGE_OPEN 0x2
#define RDR_JOB_OUTPUT_DONE 0x4     // output has gone to the spooler (or counted as gone)
#define RDR_JOB_OUTPUT_STOPPED 0x8  // aborted, or a write to the spooler failed: nothing more is written
#define RDR_JOB_PAGE_SENT 0x10

// fPageMarks bits: which kinds of marks the page got, read by the blank-page check.
#define XL_MARK_TEXT 0x1
#define XL_MARK_IMAGE 0x2
#define XL_MARK_CLOSESUBPATH 0x4
#define XL_MARK_PAINTPATH 0x8
#define XL_MARK_BEZIERPATH 0x20
#define XL_MARK_LINEPATH 0x40
#define XL_MARK_BEZIERRELPATH 0x80
#define XL_MARK_LINERELPATH 0x100
#define XL_MARK_RECTANGLEPATH 0x400
#define XL_MARK_RECTANGLE 0x1000

// Cache kinds; 255 means nothing written yet.
#define XL_CACHE_UNKNOWN 255
#define XL_BRUSH_NULL 1
#define XL_BRUSH_GRAY 2
#define XL_BRUSH_RGB 3
#define XL_BRUSH_PATTERN 4
#define XL_BRUSH_DEFINING 5
#define XL_PEN_NULL 1
#define XL_PEN_GRAY 2
#define XL_PEN_RGB 3
#define XL_DASH_SOLID 1
#define XL_DASH_ARRAY 2
#define XL_CS_PLAIN 1  // colour space set without a palette
#define XL_CS_PALETTE 2

#pragma pack(push, 1)

// The page-level settings of one page as the job control saves them with a held page; read by BeginPage
// (as XlPageParams) and by the user-interface core through escape 0x60001.
struct PageSettings {
    SHORT nPaperSize;
    OemSize16 sizPaper;
    SHORT nOutPaperSize;
    OemSize16 sizOutPaper;
    SHORT nMediaType;
    SHORT nDefaultSource;
    BYTE nOrientation;  // 1 portrait
    BYTE byReserved17;
    SHORT nScale;
    BYTE nBinding;
    BYTE bBinding;
    SHORT nBindingUp;
    SHORT nBindingDown;
    BYTE bNup;
    BYTE nNup;
    BYTE nDuplex;  // 1 one-sided
    BYTE bRotate180;
    BYTE nPageLayout;
    BYTE bPageBorder;
    BYTE bImgShift;
    BYTE byReserved33[9];
    BYTE bWmk;
    BYTE byReserved43;
    WORD wWmkListPos;
    WatermarkRecord WmkInfo;
    BYTE bHeadFooter;
    BYTE bNumbering;
    BYTE nNumberingType;
    BYTE nNumberingDensity;
    BYTE nNumberingColor;
    BYTE nNumberingMode;
    BYTE byReserved501;
    SHORT nNumberingStartNum;
    BYTE bDateStamp;
    BYTE nDateStampType;
    BYTE nDateStampMode;
    BYTE bPageStamp;
    BYTE nPageStampMode;
    BYTE byReserved509;
    SHORT nPageStampStartPage;
    SHORT nPageStampStartNum;
    BYTE bPrologueWritten;
    BYTE byTabPageMark;  // 0xFF when taken; escape 0x2000d stores the tab print type here
    FLOAT fCoverage;     // covered / all bits of the page
};
typedef PageSettings XlPageParams;

#pragma pack(pop)

static_assert(sizeof(PageSettings) == RDR_PAGE_SETTINGS_SIZE);
static_assert(offsetof(PageSettings, nOrientation) == 16 && offsetof(PageSettings, nScale) == 18 &&
              offsetof(PageSettings, nDuplex) == 28 && offsetof(PageSettings, bRotate180) == 29 &&
              offsetof(PageSettings, bWmk) == 42 && offsetof(PageSettings, wWmkListPos) == 44 &&
              offsetof(PageSettings, WmkInfo) == 46 && offsetof(PageSettings, bHeadFooter) == 495 &&
              offsetof(PageSettings, nNumberingStartNum) == 502 && offsetof(PageSettings, bDateStamp) == 504 &&
              offsetof(PageSettings, nPageStampStartPage) == 510 && offsetof(PageSettings, bPrologueWritten) == 514 &&
              offsetof(PageSettings, byTabPageMark) == 515 && offsetof(PageSettings, fCoverage) == 516);

// A growable byte space of a held job: 64 KB memory chunks (kind 1) or a temporary file (kind 2).
#define RDR_STORE_MEMORY 1
#define RDR_STORE_FILE 2
struct PageStore {
    WORD wKind;
    WCHAR szFileName[MAX_PATH];
    HANDLE hFile;
    BYTE** ppChunks;
    WORD nChunks;
    DWORD cbCapacity;  // nChunks x 64 KB for a memory store
    DWORD cbEnd;       // one past the highest byte written
};

// One page or stream inside a store; the user-interface core reads copies (escape 0x60001).
struct PageSegment {
    DWORD dwType;
    LONG nNumber;
    PageStore* pStore;
    DWORD dwOffset;
    DWORD dwLength;
    PageSettings Settings;
};
typedef PageSegment HeldPageRecord;
static_assert(sizeof(PageSegment) == RDR_BUILD(544, 540) && offsetof(PageSegment, dwOffset) == RDR_BUILD(16, 12) &&
              offsetof(PageSegment, Settings) == RDR_BUILD(24, 20));
static_assert(offsetof(PageSegment, Settings) + offsetof(PageSettings, fCoverage) == RDR_BUILD(540, 536));

// Command tables of the command file: groups in file order, each with its entries, both arrays ended by
// a zero-filled record.
struct PjlPageEntry {
    CHAR szName[32];
    CHAR szText[512];
};
struct PjlCommandEntry {
    CHAR szName[32];
    CHAR szText[1024];
};
struct PjlCommandGroup {
    CHAR szName[32];
    void* pEntries;  // PjlPageEntry (page-start table) or PjlCommandEntry records
};

// A cached PCL XL value: its kind and an owned copy of its bytes.
struct XlValueCache {
    BYTE* pData;
    WORD cbData;
    BYTE byKind;  // XL_CACHE_UNKNOWN: nothing written yet
    BYTE bWhite;  // brush and pen: the value paints nothing visible
};

// The PCL XL encoder's state (last values written, caches, page marks); forgotten at every page end and
// PopGS by Rdr_ResetGraphicsState.
struct XlEncoderState {
    XlValueCache Brush;  // nBrushSrcKind, pBrushSrcData, cbBrushSrcData, bBrushWhite
    XlValueCache Pen;
    XlValueCache Dash;
    XlValueCache ColorSpace;  // kind XL_CS_*, the palette; bWhite unused
    WORD* pBlankPatterns;     // pattern ids whose pattern has no ink
    WORD nBlankPatterns;
    BYTE byColorSpace;  // the colour space of ColorSpace
    BYTE bPaletteInk;   // the palette in force has an entry that is not white
    WORD wResoX;        // written by BeginSession
    WORD wResoY;
    SHORT ptPageOriginX;  // ptPageOrigin
    SHORT ptPageOriginY;
    SHORT nSheetSource;       // last MediaSource tray id written
    SHORT nSheetMediaType;    // last MediaType id written
    BYTE bySheetOrientation;  // orientation kept for an imposed job
    BYTE nSheetDuplex;        // the page's duplex value (1 one-sided)
    WORD wOrientationKept;
    BYTE nLastDuplex;  // last duplex value written
    BYTE bPaintTxPending;
    BYTE bSourceTxPending;
    BYTE byFillMode;
    SHORT nLastRop3;  // -1: none written yet
    SHORT nPenWidth;  // -1: none written yet
    BYTE byClipMode;
    BYTE abLastValue[3];       // further last-value bytes of the drawing code
    DWORD dwPageClip;          // 0 while the page clip has to be written again
    WORD wBrushId;             // current pattern id
    WORD nSheetCopies;         // copies of the last page
    WORD nPageCopiesOverride;  // 0: none
    WORD wReserved;
    DWORD dwReserved3;
    DWORD nSidesTotal;  // weighted page counter: sides times copies
    FLOAT fCharShearX;
    FLOAT fCharShearY;
    FLOAT fCharBold;
    FLOAT fCharScaleX;
    FLOAT fCharScaleY;
    SHORT nCharAngle;  // -1: none written yet
    WORD wReserved2;
    DWORD bCharDownloadOpen;
    DWORD dwFontBytesSent;
    DWORD bDriverDrawing;  // the user-interface core's own drawing: it marks no page
    DWORD fPageMarks;
};
static_assert(sizeof(XlEncoderState) == RDR_BUILD(168, 128));

// The cells of an imposed sheet and the values taken from the first logical page of a side.
struct RdrImposition {
    LONG CellOrigin[16][2];  // x, y of each cell's top left (dots)
    LONG nCellWidth;
    LONG nCellHeight;
    LONG nCellImageW;  // scaled printable size of a logical page
    LONG nCellImageH;
    LONG nCellMarginX;  // centring offsets inside a cell
    LONG nCellMarginY;
    BYTE PlacementOrder[16];  // cell of each position on the side
    BYTE nSheetOrientation;
    BYTE bSheetRotate180;
    BYTE nSheetBinding;
    BYTE bSheetBinding;
    SHORT nSheetBindingUp;
    SHORT nSheetBindingDown;
    BYTE bSheetImgShift;
    BYTE nSheetBindingMode;
    BYTE byReserved[2];
};
static_assert(sizeof(RdrImposition) == 180);

struct SoftFontRecord;

// The device record of one printer device context.
struct RDR_PDEV {
    // head
    WORD wSignature;  // RDR_PDEV_SIGNATURE
    WORD wReserved2;
    DWORD dwSize;          // RDR_PDEV_SIZE
    DevModeWork dmWork;    // the job's merged settings
    DevModeWork* pdmWork;  // always &dmWork

    // job parameters
    DWORD dwOrientation;
    DWORD dwResoH;
    DWORD dwResoV;
    DWORD dwResoHV;
    BYTE abColorTableIn[1028];
    BYTE abHalftoneIn[1184];
    BYTE abParamsA[772];
    DWORD dwCopies;
    DWORD cbOutCapacity;  // 512
    DWORD dwSurfaceKind;
    DWORD dwColorOrder;
    DWORD flCapsA;
    DWORD flCapsB;
    DWORD flCapsC;
    DWORD dwParamsB;
    DWORD adwWorkBufferSize[5];
    BYTE abParamsC[100];
    ULONG_PTR ulpParamsEnd;

    // names, geometry, handles
    WCHAR szPrinterName[MAX_PATH];
    WCHAR szLogAddress[MAX_PATH];
    WCHAR szDocName[MAX_PATH];
    WCHAR szNamesA[MAX_PATH];
    DWORD dwStartDocJobId;
    DWORD adwPageGeometry[3][10];  // current page, surface, GDI (PageGeometry)
    BYTE abNamesB[16];
    DWORD adwBandRules[6];
    BYTE abNamesC[16];
    BYTE lfDefault[92];  // LOGFONTW
    BYTE lfAnsiVar[92];
    BYTE lfAnsiFixed[92];
    ULONG_PTR aulpNamesD[4];
    BYTE abNamesE[8];
    HANDLE hPrinter;
    HANDLE hdev;
    HANDLE hpalDefault;
    HANDLE hsurf;
    HANDLE hFontModule;
    HANDLE hNamesF;
    RDR_PDEV* pSelf;
    BYTE abNamesG[1028];

    // page counters, surface, bands, output block
    DWORD dwSurfOrientation;
    DWORD nDocPages;
    DWORD nJobPages;
    DWORD nEnabledPages;
    DWORD adwSurfaceSize[3];
    RECT rclSurface;
    RECT rclPage;
    DWORD adwPageSize[3];
    BYTE abBandsA[20];
    BYTE abBandTable[129 * 48];
    DWORD nBands;
    DWORD iBand;
    POINTL ptlBandOrg;
    BYTE abBandsB[8];
    DWORD bBanding;
    DWORD dwLogPixelsX;
    DWORD dwLogPixelsY;
    DWORD dwAspectXY;
    BYTE abBandsC[96];
    BYTE* pOutBlock;  // RDR_OUT_HEAD bytes of head, then the gathered bytes
    BYTE abBandsD[44];
    DWORD cbOutLimit;
    DWORD cbOutFill;
    DWORD fJobState;
    void* apWorkBuffers[5];
    BYTE abBandsE[80];

    // colour table, halftone record, reserved
    DWORD dwColorTableKind;
    BYTE abColorTable[1024];
    DWORD dwHalftoneKind;
    BYTE abHalftoneTable[1024];
    DEVHTINFO HTInfo;
    BYTE abColorAdjustment[24];  // COLORADJUSTMENT
    BYTE abReserved[RDR_BUILD(1812, 1544) - 24 - sizeof(RdrImposition)];
    RdrImposition imp;    // cells and sheet values of an imposed job
    DWORD adwTabLast[2];  // tab number used last on each TabPaper set
    DWORD dwCpTileWidth;  // copy-protect tile size (pixels); 0 until the pattern is built
    DWORD dwCpTileHeight;
    DWORD bCpPatternOff;  // the job control switched the copy-protect pattern off
    DWORD dwCpReserved;

    // drawing state
    XlEncoderState xl;
    SoftFontRecord* pSoftFonts;  // the soft-font list (rdr_soft_fonts.h)
    WORD nSoftFonts;             // records in use
    WORD iSoftFontNext;          // ring position of the next record
    SHORT iCurSoftFont;          // record of the current glyph set, -1 for none
    SHORT iCurGlyphSet;          // glyph set within it, -1 for none
    DWORD dwCurFontId;           // font identity of the last SetFont, 0 for none
    CHAR szCurFontName[64];      // font name of the last SetFont
    DWORD nClipRecords;          // the clip-path cache: records, a copy of each one's points and
    BYTE** pClipPoints;          // their sizes, all GlobalAlloc blocks
    DWORD* pClipSizes;
    DWORD bDrawCalled;  // a drawing call reached the page
    DWORD crBrushFore;  // colours of the brush realized last
    DWORD crBrushBack;
    DWORD dwClipUniq;  // the clip object selected last: its iUniq, bounds and
    RECTL rclClip;     // iDComplexity, iFComplexity, iMode and fjOptions
    BYTE bClipComplexity;
    BYTE bClipFComplexity;
    BYTE bClipMode;
    BYTE bClipOptions;
    DWORD bBrushChanged;  // the brush realized last differs from the one before it
    BYTE abDrawA[RDR_BUILD(10, 54)];
    BYTE abCurPageRecord[sizeof(PageSegment)];
    BYTE abDrawB[RDR_BUILD(6, 2)];
    void* pDrawnAreas;  // RECT list of the blank-page check
    DWORD cDrawnAreas;
    DWORD dwDrawC;
    HMODULE hJpegModule;  // the JPEG encoder, loaded only while an image is encoded
    void* pImageCache;    // the coded pictures drawn last (images.cpp)
    BYTE abDrawC[RDR_BUILD(32, 24)];
    DWORD dwPageCx;
    DWORD dwPageCy;
    BYTE abDrawD[8];

    // job and page control
    WORD nLogicalPage;
    BYTE abJobA[6];
    PageStore* pPageStore;  // the held page being written
    PageStore* pJobStore;   // the held job's finished pieces
    PageStore* pJobStoreSpare;
    DWORD bBlankSide;     // the side being written carries no document page
    DWORD bFontsPerPage;  // soft fonts are removed after every stored page
    DWORD bPageOpen;      // a PCL XL page is open
    DWORD nJobSegments;   // header and trailer records of a held job
    DWORD bStoreFailed;   // a piece of the held job could not be stored
    DWORD bSetupChanged;  // the next page starts a new sheet
    BYTE bStreamOpen;     // the prologue has been written
    BYTE bHeaderStored;
    WORD wJobB;
    LONG nCellScaleX;  // scale of an imposed cell, millionths
    LONG nCellScaleY;
    DWORD dwFontMemorySize;  // font memory of the selected machine
    LONG nImageCompression;  // 0 none, 1 run-length, 2 JPEG, 3 delta row, -1 unknown setting
    LONG nJpegSampling;
    LONG nJpegQuality;
    DWORD bOverlayDefined;  // the replay defined the overlay streams
    BYTE abJobB[112];
    DWORD bHoldJob;
    DWORD nReplaySheets;  // sheets printed before the held job was replayed
    PageSegment* pPageSegments;
    PageSegment* pJobSegments;
    void* apJobD[3];
    WORD nPageSegments;
    BYTE abJobE[18];
    DWORD nSideCount;       // printed sides so far
    DWORD nSavedSideCount;  // kept while a section or separate sheet is drawn
    DWORD bSavedHoldJob;
    PageStore* pSavedPageStore;  // while capturing: the store output went to; after a captured
                                 // separate sheet: that sheet, until the next page emits it
    DWORD bCapturing;            // a section or separate sheet is being captured
    BYTE abJobF[32 - 12 - sizeof(void*)];
    DWORD dwJobId;
    DWORD dwJobIdSecond;      // used when dwJobId is 0
    DWORD dwPerPageItemFlag;  // the current page is a per-page item
    DWORD dwTabParam;
    void* pPerPageList;  // the job's PerPageList (escape 0x2000a)
    void* pPerPageListInUse;
    DWORD nPerPageItem;  // current per-page item index
    DWORD bTabSheet;     // a separate tab sheet is being drawn (escape 0x20002)
    DWORD bTabPage;
    DWORD bTabProcReady;
    DWORD bTabProcPost;
    DWORD bSeparateSheet;
    void* pJobG;
    BYTE abJobH[14];
    CHAR szJobIdText[27];
    BYTE abJobI[3];
    DWORD bDiscardOutput;  // the job's output is thrown away
    DWORD dwJobJ;
    DWORD dwJobK;
    HANDLE hFormFile;  // overlay form file (-1 or 0: none)
    CHAR szJobDate[9];
    BYTE abJobL[3];

    // watermark lists, custom papers, composer state, overlay state, device fonts
    DWORD dwListsA;
    void* apWatermarkLists[5];
    BYTE abCustomPaper[2904];  // two 16-bit counts, 29 rows of 100 bytes
    DWORD dwListsB;
    DWORD bCancelHeldJob;
    BYTE abOverlayState[432];
    void* pDevFontTable;
    BYTE abComposerState[RDR_BUILD(952, 824)];
    WORD wSignature2;  // RDR_PDEV_SIGNATURE

    // command-file sections and composer tables
    PjlCommandGroup* pBeginPageTable;
    PjlCommandGroup* pStartCommandTable;
    PjlCommandGroup* pEndCommandTable;
    void* pColorSettingLists;
    BYTE abCommandState[948];

    BYTE MiddleServerLogin[4472];  // escape 0x40005
    DWORD dwTail;
};

// Places both libraries read; 64-bit figure first.
static_assert(sizeof(RDR_PDEV) == RDR_PDEV_SIZE);
static_assert(offsetof(RDR_PDEV, dmWork) == 8 && offsetof(RDR_PDEV, pdmWork) == 19688);
static_assert(offsetof(RDR_PDEV, dmWork) + offsetof(DriverDevMode, OEMDev) == 232);
static_assert(offsetof(RDR_PDEV, dmWork) + offsetof(DevModeWork, DevModeExt) + offsetof(DEVMODEEXT, DevOption) ==
              11716);
static_assert(offsetof(RDR_PDEV, dmWork) + offsetof(DevModeWork, DevModeExt) + offsetof(DEVMODEEXT, HTInfo) == 11584);
static_assert(offsetof(RDR_PDEV, szDocName) == RDR_BUILD(23896, 23888));
static_assert(offsetof(RDR_PDEV, dwStartDocJobId) == RDR_BUILD(24936, 24928));
static_assert(offsetof(RDR_PDEV, adwPageGeometry) + sizeof(DWORD) * 26 == RDR_BUILD(25044, 25036));
static_assert(offsetof(RDR_PDEV, nJobPages) == RDR_BUILD(26524, 26472));
static_assert(offsetof(RDR_PDEV, nLogicalPage) == RDR_BUILD(38096, 37716));
static_assert(offsetof(RDR_PDEV, bHoldJob) == RDR_BUILD(38296, 37904));
static_assert(offsetof(RDR_PDEV, nPageSegments) == RDR_BUILD(38344, 37932));
static_assert(offsetof(RDR_PDEV, nSideCount) == RDR_BUILD(38364, 37952));
static_assert(offsetof(RDR_PDEV, dwJobId) == RDR_BUILD(38400, 37988));
static_assert(offsetof(RDR_PDEV, dwTabParam) == RDR_BUILD(38412, 38000));
static_assert(offsetof(RDR_PDEV, bTabPage) == RDR_BUILD(38440, 38020) &&
              offsetof(RDR_PDEV, bSeparateSheet) == RDR_BUILD(38452, 38032));
static_assert(offsetof(RDR_PDEV, szJobIdText) == RDR_BUILD(38478, 38054));
static_assert(offsetof(RDR_PDEV, hFormFile) == RDR_BUILD(38520, 38096));
static_assert(offsetof(RDR_PDEV, MiddleServerLogin) == RDR_BUILD(43876, 43276));
#if UINTPTR_MAX != 0xFFFFFFFFu
// The places only the rendering core itself uses, given for the 64-bit build.
static_assert(offsetof(RDR_PDEV, dwOrientation) == 19696 && offsetof(RDR_PDEV, dwResoHV) == 19708);
static_assert(offsetof(RDR_PDEV, abColorTableIn) == 19712 && offsetof(RDR_PDEV, abHalftoneIn) == 20740);
static_assert(offsetof(RDR_PDEV, dwCopies) == 22696 && offsetof(RDR_PDEV, cbOutCapacity) == 22700 &&
              offsetof(RDR_PDEV, flCapsC) == 22720 && offsetof(RDR_PDEV, adwWorkBufferSize) == 22728);
static_assert(offsetof(RDR_PDEV, szPrinterName) == 22856 && offsetof(RDR_PDEV, szLogAddress) == 23376);
static_assert(offsetof(RDR_PDEV, adwPageGeometry) == 24940 && offsetof(RDR_PDEV, adwBandRules) == 25076 &&
              offsetof(RDR_PDEV, lfDefault) == 25116);
static_assert(offsetof(RDR_PDEV, hPrinter) == 25432 && offsetof(RDR_PDEV, hdev) == 25440 &&
              offsetof(RDR_PDEV, hpalDefault) == 25448 && offsetof(RDR_PDEV, hsurf) == 25456 &&
              offsetof(RDR_PDEV, hFontModule) == 25464 && offsetof(RDR_PDEV, pSelf) == 25480);
static_assert(offsetof(RDR_PDEV, dwSurfOrientation) == 26516 && offsetof(RDR_PDEV, adwSurfaceSize) == 26532 &&
              offsetof(RDR_PDEV, rclSurface) == 26544 && offsetof(RDR_PDEV, rclPage) == 26560 &&
              offsetof(RDR_PDEV, abBandTable) == 26608 && offsetof(RDR_PDEV, nBands) == 32800 &&
              offsetof(RDR_PDEV, bBanding) == 32824 && offsetof(RDR_PDEV, dwLogPixelsX) == 32828);
static_assert(offsetof(RDR_PDEV, pOutBlock) == 32936 && offsetof(RDR_PDEV, cbOutLimit) == 32988 &&
              offsetof(RDR_PDEV, cbOutFill) == 32992 && offsetof(RDR_PDEV, fJobState) == 32996);
static_assert(offsetof(RDR_PDEV, dwColorTableKind) == 33120 && offsetof(RDR_PDEV, dwHalftoneKind) == 34148 &&
              offsetof(RDR_PDEV, HTInfo) == 35176 && offsetof(RDR_PDEV, abColorAdjustment) == 35308 &&
              offsetof(RDR_PDEV, abReserved) == 35332);
static_assert(offsetof(RDR_PDEV, xl) == 37144 && offsetof(RDR_PDEV, abCurPageRecord) == 37466 &&
              offsetof(RDR_PDEV, dwPageCx) == 38080);
static_assert(offsetof(RDR_PDEV, abCustomPaper) == 38584 && offsetof(RDR_PDEV, bCancelHeldJob) == 41492 &&
              offsetof(RDR_PDEV, pDevFontTable) == 41928 && offsetof(RDR_PDEV, wSignature2) == 42888 &&
              offsetof(RDR_PDEV, pBeginPageTable) == 42896);
#endif

typedef RDR_PDEV* PRDR_PDEV;

// The working settings of the record.
inline OEMDEV* Rdr_OemDev(RDR_PDEV* pdev) { return &pdev->dmWork.DevMode.OEMDev; }
inline DEVOPTION* Rdr_DevOption(RDR_PDEV* pdev) { return &pdev->dmWork.DevModeExt.DevOption; }
