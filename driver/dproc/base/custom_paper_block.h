// The printer's custom-paper block and its match with the spooler's forms.
// Defined in settings/offered_papers.cpp.
#pragma once
#include "win/types.h"

struct FORM_INFO_1W;
struct ModelData;

#define CUSTOM_PAPER_BLOCK_SIZE 2904
#define CUSTOM_PAPER_ENTRY_SIZE 100
#define CUSTOM_PAPER_ENTRIES ((CUSTOM_PAPER_BLOCK_SIZE - 4) / CUSTOM_PAPER_ENTRY_SIZE)
BOOL ReadCustomPaperBlock(HANDLE hPrinter, BYTE* pBlock);
BOOL MatchFormToCustomPaper(const ModelData* model, const BYTE* pBlock, const FORM_INFO_1W* pForm, LONG* pStandard);
