// The watermark lists a device record holds while it is enabled: the shared list (printer data), the
// printing user's own list and the user's watermark order. Loaded at enable, freed at disable.
#pragma once
#include "win/types.h"

struct RDR_PDEV;

// Reads the shared and the user's watermark records and the user's order into the device record
// (once per record and list). 1 when done (empty lists count), 0 without memory.
BOOL Rdr_LoadWatermarks(RDR_PDEV* pdev);
// Frees the three lists.
void Rdr_FreeWatermarks(RDR_PDEV* pdev);
// The document's watermark after a load: when the order list is present, the order entry at
// wWmkListPos (0 when past the end) chooses the shared or the user's list; the first record of that
// list that matches the entry replaces WmkInfo when its title or text differs.
void Rdr_RefreshDocumentWatermark(RDR_PDEV* pdev);
