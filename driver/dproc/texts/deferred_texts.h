// The texts only the pages, dialogs and message boxes show: the six message pools with their long texts
// and the tab tool tips. After the process attach they are read from the model-data file at their first
// use rather than at the attach itself: the rendering core loads this library around single calls to
// print and never shows them.
#pragma once
#include "win/types.h"

// At the attach, in place of allocating the pools: the texts of module's folder are read at first use.
void DeferUiTexts(HMODULE module);
// Every reader of the pools and the tab tool tips calls this first. Reads the texts once, on whichever
// thread comes first; the others wait for it. Does nothing when nothing is pending.
void LoadDeferredUiTexts();
// At the detach: what is still pending is never read.
void ForgetDeferredUiTexts();
// True while the texts wait for their first reader: the model loader leaves them out.
bool UiTextsDeferred();

// The display-text tables of the pages and dialogs and the texts handed on from them (the display rows
// of the model loader's plan) the same way: the load that calls this before LoadTextsFromModelFile
// leaves them out, and the first reader builds the tables and reads their texts from path for model
// (both kept until the loader's tables are reset or freed, which forgets what is pending). Without a
// model the tables are built without texts.
struct ModelData;
void DeferDisplayTexts(LPCWSTR path, const ModelData* model);
// Every reader of the tables, the list headings and the per-page tables, and of the single texts
// handed on from them, calls this first.
void LoadDeferredDisplayTexts();
void ForgetDeferredDisplayTexts();
bool DisplayTextsDeferred();
