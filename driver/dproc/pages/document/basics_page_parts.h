// What the Basics page's files share: its hook and codes, the page state, its lists, the readers
// and shown values that the handlers and the page glue both use, and the handlers' dispatch.
#pragma once
#include <vector>

#include "framework/work_area.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/page_frame.h"
#include "win/types.h"

struct SheetPage;

namespace basics {

constexpr WORD kHook = 100;
constexpr LONG kUserSize = 256;
constexpr LONG kAutoSource = 7;
constexpr DWORD kUserSettingBits = FRAMEWORK_FLAG_USER_SETTING_OUTPUT3 | FRAMEWORK_FLAG_USER_SETTING_OTHER;

extern HWND g_toolTip;
extern bool g_refreshing;
extern bool g_enterPaper, g_enterOutPaper, g_enterMethod;
extern bool g_validating;
extern std::vector<PageItem> g_papers, g_outPapers, g_types, g_sources, g_methods, g_feeds;
extern const int kSettingsControls[];

void SetPopupBits(SheetPage* param, DWORD mask, DWORD bits);
const ModelData* Model();
OEMDEV* Settings(SheetPage* param);
DEVMODEW* PublicDevMode(SheetPage* param);
void ZoomLimits(LONG* min, LONG* max);
void CopiesLimits(LONG* min, LONG* max);

void LoadPaperLists(SheetPage* param);
void LoadOptionLists();
void SelectPaper(HWND page, int id, LONG code, LONG fallback);

void UpdatePaperDimensions(SheetPage* param);
bool ReadPaperSize(HWND page, SheetPage* param);
bool ReadOutPaperSize(HWND page, SheetPage* param);
bool ReadZoomMode(HWND page, SheetPage* param);
bool ReadZoomValue(HWND page, SheetPage* param, bool validating);
bool ReadOrientation(HWND page, SheetPage* param);
bool NormalizeForOrientation(SheetPage* param);
LONG SourceEntry(const OEMDEV* o);
void StoreSourceType(OEMDEV* o);
void LoadSourceType(HWND page, OEMDEV* o);
// With the media types set per tray: the document's media type becomes that of the tray it prints
// from, shown in the media list; false when the source has no tray entry.
bool TakeSourceMediaType(HWND page, OEMDEV* o);
bool ReadMediaType(HWND page, SheetPage* param);
bool ReadSource(HWND page, SheetPage* param);
bool ReadCopies(HWND page, SheetPage* param);
bool CheckTypedCopies(HWND page);
bool ReadChecks(HWND page, SheetPage* param);
bool ReadOutputMethod(HWND page, SheetPage* param);
bool ReadFeed(HWND page, SheetPage* param);

void ShowZoom(HWND page, SheetPage* param);
void ShowValues(HWND page, SheetPage* param);
void FullBleedAvailability(HWND page, SheetPage* param, bool clear);
void ZoomFullBleedCoupling(HWND page, SheetPage* param);
bool FixedSecurePrint(SheetPage* param);

// The page's WM_COMMAND: each notice to its handler.
INT_PTR Command(HWND page, SheetPage* param, WPARAM wp);
INT_PTR SetActive(HWND page, SheetPage* param);

}  // namespace basics
