// Sheet geometry and paper names for the preview and the pages: the sheet kind a document lands on,
// its binding edge, the tray's paper entry, unit conversions, scaled-integer text, paper names and
// sizes. No state; every function takes what it reads.
#pragma once
#include "win/types.h"

struct ModelData;
struct OEMDEV;
struct CustomPaperData;

// Sheet kinds.
#define SHEET_KIND_PORTRAIT 1
#define SHEET_KIND_LANDSCAPE 2
// Binding edges.
#define BINDING_EDGE_AUTO 14
#define BINDING_EDGE_LEFT 15
#define BINDING_EDGE_RIGHT 16
#define BINDING_EDGE_TOP 17
// Tray codes.
#define TRAY_CODE_AUTO 7
#define TRAY_CODE_CURRENT 0x7FFF

// One entry of a sheet's user paper list: the code of a form or registered custom paper, its name
// and the unit it was entered in (0 millimetres, non-zero inches).
struct UserPaperName {
    LONG nCode;
    WCHAR szName[260];
    BYTE byUnit;
};

// The paper lists a sheet's work area holds while its pages are active: the document and output
// paper items (164-byte entries: code 16 bits at 120, size at 124, second size at 132), the user
// paper list, and the printer's custom paper block. A missing list has a null pointer.
struct SheetPaperLists {
    const BYTE* pDocItems;
    DWORD nDocItems;
    const BYTE* pOutItems;
    DWORD nOutItems;
    const UserPaperName* pUserPapers;
    DWORD nUserPapers;
    const CustomPaperData* pCustomBlock;
};

LONG TenthMmToHundredthInch(LONG v);
LONG TenthMmToThousandthInch(LONG v);
LONG ResolveAutoBindingEdge(const ModelData* model, LONG paperCode, LONG sheetKind, const OEMDEV* settings);
LONG GetBindingEdge(const ModelData* model, LONG orientation, const OEMDEV* settings);
BOOL BindingEdgeSuitsSheet(const ModelData* model, LONG orientation, const OEMDEV* settings);
LONG GetTrayPaperType(const ModelData* model, LONG tray, const OEMDEV* settings);
LONG GetTrayEntryIndex(LONG tray, const OEMDEV* settings);
// "v / d", with the fraction's digits when d is 2 or more (trailing zeros dropped); at most 63
// characters. capacity is the output's size in characters (64).
void FormatDecimalFraction(LONG value, LONG divisor, WCHAR* output, int capacity);
// The name of a paper by kind (1 document display text, 2 output name, 3 output second text, other:
// document name) into output (capacity characters); *unit 0 millimetres, non-zero inches. 0 when the
// code has no name (the output is then empty).
BOOL GetPaperDisplayName(const ModelData* model, const OEMDEV* settings, const SheetPaperLists* lists, LONG code,
                         WCHAR* output, int capacity, LONG kind, BYTE* unit);
// The size (0.1 mm), image rectangle and second size of a paper code on the document or output side.
BOOL GetPaperSizeByCode(const ModelData* model, const OEMDEV* settings, const SheetPaperLists* lists, LONG code,
                        BOOL outputSide, LONG size[2], LONG imageRect[4], LONG secondSize[2]);
// The unit of a custom paper by name from the printer's custom paper block.
BOOL FindCustomPaperUnit(const ModelData* model, const SheetPaperLists* lists, const WCHAR* name, BYTE* unit);
// The sunken frame around a picture: shadow on top and left, light on bottom and right, 4 pixels.
void DrawPreviewFrame(HDC hdc, LPCRECT rect);
