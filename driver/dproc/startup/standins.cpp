// Weak stand-ins for what a library built without all of its parts (the tests' cores) still calls:
// without them the start-up loads no tool-tip texts, text-box rules or numbered messages. Each goes
// when its own definition is linked in.
#include "startup/standins.h"

#include "dproc_internal.h"
#include "framework/page_neighbours.h"
#include "startup/startup.h"

__attribute__((weak)) void LoadTabTooltipTexts(ZpdFile*) {}
__attribute__((weak)) void LoadTextBoxRules(ZpdFile*, const ModelData*) {}
__attribute__((weak)) void FreeTextBoxRules() {}
__attribute__((weak)) BOOL LoadMessageTexts(ZpdFile*) { return FALSE; }
__attribute__((weak)) void FreeMessageTexts() {}
__attribute__((weak)) void DestroyStopIconToolTips() {}

// The start-up binds the device-dependent library; without it (tests) no entry point is bound.
__attribute__((weak)) FARPROC DDProcEntryPoint(int) { return nullptr; }

// ---- What the document pages call of their neighbours -------------------------------------------
// A test core without the sheet's start-up checks runs the pages without them.
__attribute__((weak)) void FirstPageInitChecks(HWND, const void*, const void*) {}

// The staple and punch position marks of the finishing rules.
__attribute__((weak)) LONG MarkFinishingPositions(HWND, const void*) { return 1; }
