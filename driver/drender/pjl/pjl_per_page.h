// Per-page settings in PJL: the page ranges of a per-page list expanded, ordered, renumbered for
// inserted tab sheets and written back as one short page text per item; the Embeded group handlers;
// the chapter page list.
#pragma once
#include "win/types.h"

#define PPS_ITEM_SIZE 1236
#define PPS_TEXT_SIZE 21    // a page text with its zero
#define PPS_ITEMS_MAX 256   // items of a list that are looked at
#define PPS_PAGE_MAX 99999  // highest page number a range or chapter may name

// Expands, orders and renumbers the ranges of count items (entries, may be reordered: front items
// first) and writes one page text and one result word per item. FALSE when memory ran out (texts empty).
BOOL Pjl_LoadPerPageBlock(BYTE* entries, DWORD count, char (*texts)[PPS_TEXT_SIZE], DWORD* results, int mode);
