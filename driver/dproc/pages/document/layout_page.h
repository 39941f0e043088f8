// The Layout page's services that its neighbours call.
#pragma once
#include <string>

#include "win/types.h"

struct SheetPage;
struct ModelData;
struct OEMDEV;

// The state refresher: enables and disables the controls that depend on others.
void UpdateLayoutControls(HWND page, SheetPage* param);
// The chapter pages text of edit 1147 checked and written back sorted and merged; FALSE (after
// its message) when refused.
BOOL CheckChapterPages(HWND page, SheetPage* param);
// The working DEVMODE's dmDuplex for the settings (0: leave it).
SHORT DuplexKindOf(const ModelData* model, const OEMDEV* settings);
// The text of the host's duplex item for a duplex kind, from the image library's strings ("" for
// kind 0, no library or no such string).
std::u16string DuplexHostText(HMODULE images, SHORT kind);
// Whether the model shows the Layout control at all (the model-data key of each control).
BOOL IsLayoutItemAvailable(int id, SheetPage* param);
// 1 while the second image shift popup opens over a booklet or adhesive binding.
LONG ImageShiftBookletFlag();
DRVEXPORT INT_PTR WINAPI Prc_DocPaper2Proc(HWND page, UINT message, WPARAM wp, LPARAM lp);
