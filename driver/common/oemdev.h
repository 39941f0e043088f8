// The private settings record OEMDEV: every document setting of the driver, 11,336 bytes, packed and
// little-endian. It travels inside every DriverDevMode (byte 224), is stored whole as printer data
// and in presets and settings files, and is handed from the user-interface core to the rendering
// core, so its layout is a contract between all deliverables and the same in 32-bit and 64-bit
// builds. Every offset and width below is checked against oemdev_fields.def at compile time.
//
// Many 16-bit, 32-bit and UTF-16 fields stand at odd offsets: read and write them as members (the
// compiler handles the packing), never through a pointer or reference to a member (a const
// reference parameter counts: pass a copy, e.g. +p->nCopies); copy texts with byte copies or element
// by element rather than through a WCHAR pointer taken from the record.
#pragma once
#include "win/types.h"

#define OEMDEV_SIZE 11336
#define OEMDEV_SIGNATURE "RADO"  // four characters, no NUL
#define OEMDEV_VERSION 1
#define OEMDEV_MODEL_CODE "TL8810"
#define OEMDEV_PDL_NAME "PCLXL"
#define OEMDEV_CHECKSUM_WORDS 2833      // 32-bit words before the checksum word
#define OEMDEV_PTINFO_COUNT 11          // rows of PTInfoEach
#define OEMDEV_SUBFONT_MAX 27           // rows of the font substitution table
#define OEMDEV_BUILTIN_SUBFONT_COUNT 9  // rows of the built-in substitution table

#pragma pack(push, 1)

struct OemSize16 {
    SHORT cx;
    SHORT cy;
};
struct OemSize32 {
    LONG cx;
    LONG cy;
};
struct OemRect16 {
    SHORT left;
    SHORT top;
    SHORT right;
    SHORT bottom;
};
struct OemPoint32 {
    LONG x;
    LONG y;
};

// Paper type of one paper source (PTInfoAuto, PTInfoEach[n]).
struct OemPaperTypeInfo {
    CHAR szKey[32];  // ANSI option name of the source
    LONG nValue;
    SHORT nPaperType2;
    SHORT nPaperWeight;
    SHORT nPaperWeightUnit;
    SHORT nPaperColor;
    BYTE nPaperPrePunched;
};

// A paper profile chosen for a tray or a cover (...PPFValue).
struct OemPaperProfile {
    WCHAR szPPFName[64];
    SHORT nPPFIndex;
    SHORT nPPFPaper;
    OemSize32 szPPFPaperSize;
    SHORT nPPFFeedDirection;
    SHORT nPPFType;
    SHORT nPPFWeightUnit;
    SHORT nPPFWeight;
    SHORT nPPFColor;
    BYTE nPPFHole;
};

struct OemImageShiftFront {
    BYTE byHShift;
    BYTE byVShift;
    SHORT nX;
    SHORT nY;
    SHORT nInterval;
    SHORT nOffset;
    SHORT nX_Inch;
    SHORT nY_Inch;
    SHORT nInterval_Inch;
    SHORT nOffset_Inch;
    BYTE bImgShiftPOD_Precision;
    SHORT nInterval2;
    LONG nInterval2_Inch;
};

// The back side has no precision switch; its byte is carried unchanged.
struct OemImageShiftBack {
    BYTE byHShift;
    BYTE byVShift;
    SHORT nX;
    SHORT nY;
    SHORT nInterval;
    SHORT nOffset;
    SHORT nX_Inch;
    SHORT nY_Inch;
    SHORT nInterval_Inch;
    SHORT nOffset_Inch;
    BYTE byReserved3227[1];
    SHORT nInterval2;
    LONG nInterval2_Inch;
};

// Covers from the post inserter and the per-page settings switch.
struct OemCoverMfp {
    BYTE bPIFCover;
    SHORT nPIFCoverTray;
    SHORT nPIFCoverNum;
    BYTE bPIBCover;
    SHORT nPIBCoverTray;
    SHORT nPIBCoverNum;
    BYTE bUsePerPageSet;
    SHORT nPerPageList;
};

// One watermark, 449 bytes; WmkInfo holds a copy of the chosen one.
struct WatermarkRecord {
    CHAR szKey[32];  // "WM_001" and the like, ANSI
    WCHAR szWmkTitle[32];
    WCHAR szWmkStr[129];
    WCHAR szFontName[32];
    SHORT nStyle;  // 1 normal, 2 italic, 3 bold, 4 bold italic
    WORD wSize;    // points
    LONG crColor;  // GDI colour value
    SHORT nAngle;  // degrees
    OemPoint32 ptWmkPos;
    OemPoint32 ptStrPOS;
    WORD wFrame;
    BYTE bBkGrnd;
    BYTE bFstPg;
    BYTE bMultiStamp;
};

// A record read from a store or a DEVMODE may lack its terminators: each text is made to end within
// its field before anything measures or copies it.
inline void SealWatermarkTexts(WatermarkRecord& r) {
    r.szKey[31] = 0;
    r.szWmkTitle[31] = 0;
    r.szWmkStr[128] = 0;
    r.szFontName[31] = 0;
}

struct OemDateTimePageNo {
    BYTE bDateTime;
    SHORT nDT_PagetoPrint;
    SHORT nDT_Color;
    SHORT nDT_Position;
    BYTE nDT_Font;
    BYTE nDT_FontSize;
    BYTE bPageNo;
    LONG nPN_StartPage;
    LONG nPN_StartNum;
    LONG nPN_ChapterNum;
    BYTE bPN_PageNumFormat;
    BYTE bPN_PrintCoverCK;
    SHORT nPN_PrintCover;
    SHORT nPN_PrintNumColor;
    SHORT nPN_PrintNumPos;
    BYTE nPN_Font;
    BYTE nPN_FontSize;
    BYTE bNumbering;
    SHORT nNM_StartNum;
    SHORT nNM_PagetoPrint;
    SHORT nNM_Color;
    SHORT nNM_Position;
    BYTE nNM_Style;
    BYTE nNM_FontSize;
};

struct OemDateTimeFormat {
    WORD wDateFormat;
    LONG bTimeFormat;  // 32-bit switch
    WORD wTimeFormat;
};

struct OemDevOverlay {
    BYTE nDevOvlNo;
    BYTE nDevOvlColor;
    BYTE nDevOvlDensity;  // percent
    BYTE nDevOvlPlacement;
};

struct OemDevOverlayInfo {
    BYTE bDevOvlSurfacePrint;
    OemDevOverlay DevOvlSurface;
    BYTE bDevOvlBackPrint;
    OemDevOverlay DevOvlBack;
    BYTE bDevOvlSameSurface;
    BYTE nDevOvlPages;
};

// A colour configuration, tone curve or profile chosen by index code and name.
struct OemIndexedName {
    SHORT nIndex;
    WCHAR szName[48];
};

// Colour adjustment values are signed bytes (0xF6 is -10).
struct OemColorMatch {
    BYTE nType;
    int8_t nBrightness;
    int8_t nContrast;
    int8_t nSaturation;
};

struct OemColorBalance {
    int8_t nCyan;
    int8_t nMagenta;
    int8_t nYellow;
    int8_t nBlack;
};

struct OemColorOthers {
    int8_t nPureBlack;
    int8_t nScreen;
    int8_t nSmoothing;
};

struct OemColorAdjustObject {
    OemColorMatch Match;
    OemColorBalance Balance;
    OemColorOthers Others;
};

struct OemColorAdjustEtc {
    int8_t nMatchBalance;
    int8_t nScreenSmooth;
};

struct OemColorAdjustMfp {
    BYTE nMatchSettings;  // 1: one adjustment per object
    BYTE nMatchType;      // object being edited when nMatchSettings is 1
    OemColorMatch MatchAll;
    OemColorBalance BalanceAll;
    OemColorOthers OthersAll;
    OemColorAdjustObject EachText;
    OemColorAdjustObject EachPhoto;
    OemColorAdjustEtc EachEtc;
    OemColorAdjustObject EachEtcType2;
};

struct OemColorIcm {
    BYTE nMethod;
    BYTE nIntent;
};

// Colour handling of one kind of object (images, text, graphics).
struct OemObjectColor {
    BYTE nColorChg;
    BYTE nScreen;
    BYTE nMkBlack;
    BYTE nDestProfile;
};

// A colour profile; in the record each one is followed by bytes that are carried unchanged.
struct OemProfile {
    WCHAR szProfileName[41];
    WCHAR szDownloadName[41];
    LONG dwSrcType;  // location kind
};

// The entry paper name chosen for one tray; the settings text names its fields with the literal
// index "[nIndex]".
struct OemTrayEntryName {
    SHORT nEntryNameIndex;  // 0 none
    WCHAR szValueEntryName[128];
    SHORT nValueTray;
    SHORT nValueMediaType;
    SHORT nValueMediaWeight;
    SHORT nValueMediaColor;
    BYTE nValueMediaPunch;
};

struct OemTrayEntryNameSet {
    OemTrayEntryName InTaryEntryName[1];
    BYTE byReserved9945[1];
    OemTrayEntryName PBTaryEntryName[1];
    BYTE byReserved10213[1];
    OemTrayEntryName FCTaryEntryName[1];
    BYTE byReserved10481[1];
    OemTrayEntryName BCTaryEntryName[1];
};

struct OEMDEV {
    // Header
    DWORD dwSize;
    CHAR dwSignature[4];
    DWORD dwVersion;
    DWORD dwRecordSize;
    CHAR szModelCode[16];
    CHAR szPdlName[16];
    BYTE byReserved48[4];
    LONG bPassthruOff;
    BYTE byReserved56[8];
    HANDLE hPrinter;  // pointer-sized; meaningless once stored
#if UINTPTR_MAX == 0xFFFFFFFFu
    BYTE byHandleHigh[4];  // the 8-byte slot in a 32-bit build
#endif

    // Paper and orientation
    BYTE nOrientation;
    BYTE byReserved73[1];
    SHORT nPaperSize;
    OemSize16 sizPaper;
    OemRect16 rcMargin;
    BYTE byUnitInUserDefPaper;
    OemSize16 sizInUserDefPaperMM;
    BYTE byReserved93[3];
    OemSize32 sizInUserDefPaperIN;
    SHORT nOutPaperSize;
    OemSize16 sizOutPaper;
    BYTE byUnitOutUserDefPaper;
    OemSize16 sizOutUserDefPaperMM;
    BYTE byReserved115[1];
    OemSize32 sizOutUserDefPaperIN;
    BYTE bScaleAuto;
    BYTE byReserved125[1];
    SHORT nScale;
    SHORT nDefaultSource;
    SHORT nMediaType;
    SHORT nFeedDirection;
    BYTE byMediaWeightUnit;

    // Paper type per paper source
    OemPaperTypeInfo PTInfoAuto;
    OemPaperTypeInfo PTInfoEach[OEMDEV_PTINFO_COUNT];
    OemPaperProfile InTrayPPFValue;

    // Copies, output method, secure print and box
    WORD nCopies;
    BYTE bCollate;
    BYTE bJobOffset;
    BYTE nPrintPosition;
    BYTE nOutputMethod;
    WCHAR szSecurePrintId[17];
    BYTE bySecPassword[73];
    BYTE byReserved939[1];
    SHORT nSecPasswordLen;
    WCHAR szBoxFileName[31];
    WCHAR szBoxNum[17];
    BYTE bHDDSave;
    BYTE bPopupDocNameDlg;
    WCHAR szDocumentName[260];

    // Paper options, device login and server authentication
    BYTE bPaperOption1;
    BYTE bPaperOption2;
    BYTE bUserAuth;
    BYTE nBoxHoldType;
    CHAR szQZUserName[193];
    CHAR szQZUserKey[73];
    BYTE bAccountTrack;
    CHAR szQZSectionName[9];
    CHAR szQZSectionKey[17];
    BYTE byReserved1857[1];
    SHORT nServerSetting;
    WCHAR szTreeDomainName[81];
    WCHAR szExpenseCode[9];
    BYTE byExpenseCodePassword[73];
    BYTE byReserved2113[1];
    SHORT nExpenseCodePasswordLen;

    // Full bleed, N-up and page layout
    SHORT nFullBleed;
    BYTE bFullBleed_PostCard;
    BYTE bNup;
    BYTE nNup;
    BYTE nPageLayout;
    BYTE bNupBorder_ui;
    BYTE bPageBorder;
    BYTE nPosterMarginLine;
    BYTE bRotate180;
    BYTE bStopBlankPaper;
    BYTE bChapterMode;
    WCHAR szChapterPage[512];

    // Duplex, booklet and binding shift
    BYTE nDuplex;
    BYTE bMusenToji;
    BYTE nBookletOrder;
    BYTE bBookletBorder;
    BYTE bPrintOrder;
    BYTE byNupPages;
    BYTE byNupOrder;
    BYTE bNupBorder;
    BYTE byPosterPages;
    BYTE bPosterBorder;
    BYTE byBookletOrder;
    BYTE byReserved3163[1];
    WORD wBookletSheets;
    WORD wBookletMargin;
    BYTE bBinding;
    BYTE nBinding;
    BYTE bBindingSame;
    BYTE byBindingUnit;
    SHORT nBindingUp;
    SHORT nBindingDown;
    SHORT nBindingUp_Inch;
    SHORT nBindingDown_Inch;
    BYTE nBindingMode;

    // Image shift
    BYTE bImgShift;
    BYTE byImageShiftUnit;
    BYTE nImgShiftSetting;
    OemImageShiftFront ImgShiftFronSide;
    OemImageShiftBack ImgShiftBackSide;
    BYTE bImgShiftBackAuto;
    BYTE byReserved3235[1];
    SHORT nFrontImgShiftGap;
    SHORT nFrontImgShiftOutOfs;
    SHORT nBackImgShiftGap;
    SHORT nBackImgShiftOutOfs;

    // Finishing
    BYTE bStaple;
    BYTE nStapleMode;
    BYTE nStapleWidth;
    BYTE bPunch;
    BYTE nPunchNum;
    BYTE byReserved3249[1];
    SHORT nOutBin;
    BYTE nOutputMode;
    BYTE bCenterStapleFold;
    BYTE bCenterErase;
    BYTE bFolding;
    BYTE nFoldingMode;
    BYTE bTrim;
    BYTE bLayout;
    BYTE nLayoutMode;
    BYTE bPageLoop;
    BYTE byReserved3261[1];
    SHORT nPageLoopNum;
    BYTE byReserved3264[2];
    BYTE nTabPaperEjection;
    BYTE bPileMode;
    BYTE bTandem;
    BYTE bRingBinding;
    BYTE bRB_FrontFace;
    BYTE bRB_BackFace;
    BYTE bPerfectBinding;
    BYTE bTABImageShift;
    BYTE bPaperArrangement;
    BYTE nCoverMode;
    BYTE nCoverTray;

    // Perfect-binding cover
    OemPaperProfile PBCoverPPFValue;
    BYTE byPB_UserPaperUnit;
    OemSize16 sizPB_UserPaperMM;
    BYTE byReserved3433[3];
    OemSize32 sizPB_UserPaperIN;
    BYTE bCoverDuplex;
    BYTE bCoverTrim;
    BYTE bCoverGlossyMode;
    BYTE byReserved3447[1];
    SHORT nSpinWidth_mm;
    SHORT nTABWidth_mm;

    // Covers, transparency interleave and post inserter
    BYTE bFrontCover;
    BYTE nFrontCoverMode;
    SHORT nFrontCoverTray;
    OemPaperProfile FCoverPPFValue;
    BYTE bBackCover;
    BYTE nBackCoverMode;
    BYTE byReserved3609[1];
    SHORT nBackCoverTray;
    OemPaperProfile BCoverPPFValue;
    BYTE bOHP;
    BYTE nOHPMode;
    BYTE byReserved3765[1];
    SHORT nOHPTray;
    OemCoverMfp CoverMFP;
    BYTE byReserved3781[10];

    // Watermark
    BYTE bWmk;
    WORD wWmkListPos;
    WatermarkRecord WmkInfo;

    // Header, footer, numbering and stamps of pages
    BYTE bHeadFooter;
    BYTE bNumbering;
    BYTE nNumberingType;
    BYTE nNumberingDensity;
    BYTE nNumberingColor;
    BYTE nNumberingMode;
    BYTE byReserved4249[1];
    SHORT nNumberingStartNum;
    BYTE bDateStamp;
    BYTE nDateStampType;
    BYTE nDateStampMode;
    BYTE bPageStamp;
    BYTE nPageStampMode;
    BYTE byReserved4257[1];
    SHORT nPageStampStartPage;
    SHORT nPageStampStartNum;
    SHORT nHFE_DevSetting;
    BYTE bHFE_PrintHeader;
    BYTE bHFE_PrintFooter;
    BYTE byReserved4266[2];
    LONG dwHFE_StartNumber;
    BYTE bHFE_Digit;
    BYTE nHFE_PagetoPrint;
    SHORT nHFE_TextColor;
    BYTE nHFE_HeaderPos;
    BYTE nHFE_FooterPos;

    // Copy protect, copy security and stamps
    BYTE bCopyProtect;
    BYTE nCSE_CopyProtectOp;
    BYTE byCopyProtectPassword[73];
    BYTE byReserved4353[1];
    SHORT nCopyProtectPasswordLen;
    BYTE bStamp;
    BYTE nStampType;
    BYTE nFixedStamp;
    BYTE nRecordStamp;
    BYTE bTimeDate;
    BYTE nDateFormat;
    BYTE nTimeFormat;
    BYTE nPattern;
    BYTE nPatternSize;
    BYTE byReserved4365[1];
    SHORT nAngle;
    BYTE bSerialNo;
    BYTE bDistributionNumber;
    BYTE bJobNumber;
    BYTE bCompositeMethod;
    BYTE nCPE_CP_Placement;
    BYTE nCPE_SS_Placement;
    BYTE nBackPattern;
    BYTE byReserved4375[1];
    SHORT nCPE_CP_Color;
    SHORT nCPE_CP_Density;
    SHORT nCPE_CP_Contrast;
    SHORT nCPE_SS_Color;
    SHORT nCPE_SS_Density;
    OemDateTimePageNo DateTimePageNo;
    OemDateTimeFormat CP_DateTime;
    OemDateTimeFormat DPE_DateTime;
    BYTE byReserved4445[3];
    LONG dwStartNumber;
    LONG bDigit;
    WCHAR szCPText[32];
    WCHAR szCPFontName[32];

    // Overlay and device overlay
    BYTE bOverlay;
    BYTE byReserved4585[1];
    SHORT nFormListPos;
    BYTE bCreateForm;
    BYTE byReserved4589[1];
    WCHAR szOvlFname_PS[41];
    LONG dwOvlSrcType;
    BYTE nOverlay;
    BYTE nFormLaying;
    BYTE nOverlay_Switch_op;
    OemDevOverlayInfo DevOvlInfo;
    BYTE byReserved4691[1];
    SHORT nFormListPos2p;
    BYTE bEnable2p;

    // Crop marks
    BYTE bCropMark;
    SHORT nCM_Position;
    SHORT nCM_CornerType;
    SHORT nCM_CornerLength;
    SHORT nCM_OffsetX;
    SHORT nCM_OffsetY;
    SHORT nCM_WithImposition;
    BYTE bCM_WithDuplex;
    BYTE byReserved4709[1];

    // Colour configuration, tone curves and colour-management detail
    SHORT nColAdj_ScrImage;
    SHORT nColAdj_ScrTextGraph;
    OemIndexedName ColAdj_ColConfInfo;
    OemIndexedName ColAdj_ToneCrvInfo;
    SHORT nCCD_RGBConv;
    OemIndexedName CCD_RGBSrcProfInfo;
    SHORT nCCD_RGBRender_Img;
    SHORT nCCD_RGBRender_Graph;
    SHORT nCCD_RGBRender_Text;
    SHORT nCCD_DestProfMethod;
    OemIndexedName CCD_SelectDestProfInfo;
    OemIndexedName CCD_RGBDevLink_Img;
    OemIndexedName CCD_RGBDevLink_Graph;
    OemIndexedName CCD_RGBDevLink_Text;
    OemIndexedName CCD_ToneCrvInfo;
    BYTE bCCD_AltCol;

    // Colour mode and colour adjustment
    BYTE nColorMode;
    BYTE nColorMatch;
    BYTE byReserved5511[4];
    OemColorAdjustMfp ColorAdjustMFP;
    int8_t nMonoDensity;
    int8_t nMonoBrightness;
    int8_t nMonoContrast;
    BYTE nSelectTwoColors;
    OemColorIcm ColorICM;

    // Resolution and quality
    BYTE byResolution;
    SHORT nResoH;
    SHORT nResoV;
    SHORT nResoHV;
    SHORT nBitsPixel;
    BYTE nColorPattern;
    BYTE nCompressMode;
    BYTE bGlossyMode;
    BYTE bTonerSave;
    BYTE bPoint4Char;
    BYTE bDiminBarcode;
    BYTE bColorSeparation;
    BYTE bSmoothing;
    BYTE nSmoothing;
    BYTE bDraftPrint;
    BYTE bThinning;
    BYTE nThinning;
    BYTE bPrintBlack;
    BYTE nPrintBlack;
    BYTE bEdgeType;
    BYTE nEdgeType;
    BYTE bAutoTrapping;
    BYTE bBlackOverPrint;
    BYTE nBlackOverPrint;
    OemObjectColor ColorImage;
    OemObjectColor ColorChar;
    OemObjectColor ColorGraphics;
    BYTE nColorGraphics;

    // Simulation, source and destination profiles
    SHORT nSimProfileMode;
    OemProfile SimProfile;
    BYTE byReserved5780[4];
    SHORT nDestProfileMode;
    OemProfile DestProfile;
    BYTE byReserved5954[6];
    LONG dwProfSrcType;
    SHORT nCommonRGBColor;
    SHORT nImageRGBColor;
    SHORT nCharRGBColor;
    SHORT nGraphicsRGBColor;
    OemProfile CharRGBSc;
    BYTE byReserved6140[4];
    OemProfile ImageRGBSc;
    BYTE byReserved6312[4];
    OemProfile GraphRGBSc;
    BYTE byReserved6484[4];
    SHORT nCharDestColor;
    SHORT nImageDestColor;
    SHORT nGraphDestColor;
    OemProfile CharDestSc;
    BYTE byReserved6662[4];
    OemProfile ImageDestSc;
    BYTE byReserved6834[4];
    OemProfile GraphDestSc;
    BYTE byReserved7006[4];
    BYTE bImageEdgeEnhance;
    BYTE bCharEdgeEnhance;
    BYTE bGraphEdgeEnhance;
    BYTE bMatchPaperColor;
    SHORT nSimCMYKGray;

    // JPEG quality and fonts
    BYTE nJpegCompressRatio;
    BYTE nJpegSamplingRate;
    BYTE nTTFont;
    BYTE nFontDownLoad;
    CHAR SubTTFontName[OEMDEV_SUBFONT_MAX][32];
    BYTE bySubPrnFontIndex[OEMDEV_SUBFONT_MAX];
    CHAR SubPrnFontName[OEMDEV_SUBFONT_MAX][32];
    BYTE byReserved8775[1];
    WORD SubFontEntryNum;
    BYTE byReserved8778[2];
    LONG SubTTFontNameNumber[OEMDEV_SUBFONT_MAX];

    // Other options, user authentication and account track
    SHORT nOutlineArea;
    BYTE byReserved8890[2];
    LONG bPPTRmvWhiteBkg;
    BYTE bRectOutMode;
    BYTE b2ColorGradation;
    BYTE bChkBlankRatio;
    BYTE nChkBlankRatio;
    BYTE byReserved8900[2];
    BYTE bUserAuthentication;
    BYTE bDeptAccountTrack;
    BYTE bEmailNotify;
    BYTE byReserved8905[1];
    WCHAR szEmailAddress[129];
    BYTE bRecipientUser;
    BYTE byReserved9165[1];
    WCHAR szRecipientUserName[81];
    BYTE byRecipientPassword[81];
    BYTE byReserved9409[1];
    SHORT nRecipientPasswordLen;
    WCHAR szDepartmentName[13];
    BYTE byDepartmentPassword[73];
    BYTE byReserved9511[1];
    SHORT nDepartmentPasswordLen;
    CHAR szInitializeCode[5];
    BYTE byReserved9519[46];
    BYTE nLowDensity;
    OemSize16 sizServerPaper;
    BYTE bLandscape270;
    BYTE byDeviceFontCount;

    // Current preset
    BYTE byPresetKind;
    BYTE byReserved9573[1];
    WCHAR szPresetName[32];
    WCHAR szHostModule[16];
    BYTE byReserved9670[2];
    DWORD dwHostVersion;
    BYTE bGlyphMode;  // 1 when the host program is on the glyph-mode application list
    BYTE byReserved9677[1];

    // Entry paper names per tray
    OemTrayEntryNameSet TrayEntryNameSetInfo;
    BYTE byReserved10749[537];

    // Entry paper name set, offset sorting and checksum
    BYTE byEntryPaperNameSet[32];
    BYTE bOffset_SortOn;
    BYTE byReserved11319[1];
    WORD Offset_SortOnCopies;
    WORD Offset_SortOnSheets;
    BYTE bOffset_SortOnSheetsCopies;
    BYTE byReserved11325[1];
    WORD Offset_SortOffSheets;
    BYTE bOffset_SortOffCopiesRelay;
    BYTE nThinningArea;
    BYTE byReserved11330[2];
    DWORD dwCheckSum;  // OEMDevChecksum of the bytes before it
};

#pragma pack(pop)

typedef OEMDEV* POEMDEV;
typedef const OEMDEV* PCOEMDEV;

static_assert(sizeof(OemPaperTypeInfo) == 45 && sizeof(OemPaperProfile) == 151);
static_assert(sizeof(WatermarkRecord) == 449 && sizeof(OemProfile) == 168);
static_assert(sizeof(OemTrayEntryName) == 267);
static_assert(sizeof(OEMDEV) == OEMDEV_SIZE && alignof(OEMDEV) == 1);

// The wrapping 32-bit sum of the first 2,833 little-endian words of the record; 0 for a null record.
DWORD OEMDevChecksum(const OEMDEV* pOemDev);
// 1 when the stored checksum word equals OEMDevChecksum, else 0 (also for a null record).
BOOL OEMDevChecksumMatches(const OEMDEV* pOemDev);
// Stores OEMDevChecksum in dwCheckSum; nothing for a null record.
void OEMDevStoreChecksum(OEMDEV* pOemDev);

// Writes the compiled built-in image: every byte from the field table's defaults (the compiled
// value where a start-up rule later overwrites it, zero where the rule gives none), the built-in
// font substitution rows, and the checksum. Nothing for a null record.
void FillCompiledOemDevDefaults(OEMDEV* pOemDev);
// Replaces the font substitution table by the nine built-in rows (five Latin faces and four faces
// named in code page 932), with their name sums and SubFontEntryNum 9.
void FillBuiltInFontSubstitution(OEMDEV* pOemDev);
