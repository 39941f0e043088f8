// The per-page entries' built-in template and the library's helpers around them; the records
// themselves are those the libraries share (per_page_records.h).
#pragma once
#include "win/types.h"
#include "oemdev.h"
#include "per_page_records.h"

#define PER_PAGE_LIST_COUNT 10
#define PER_PAGE_SOURCE_DOCUMENT 32767
#define PER_PAGE_OUT_USER_SIZE 256

// The built-in entry that a fresh or reset entry copies; its caption font follows the country of
// the loaded model data.
const ISPerPage& PerPageEntryTemplate();
// A copy of the template with the model's "none" texts for the entry paper name and paper profile.
void MakeFreshPerPageEntry(ISPerPage* entry);
// A list read or created without a name gets its default name and the default tab sets (1); a list
// that has a name is left as it is (0).
int InitPerPageList(PerPageList* list, LONG number);
// The entries of a list as records (null without entries).
inline ISPerPage* PerPageEntries(PerPageList* list) {
    return list && list->dwCount && list->pEntries ? reinterpret_cast<ISPerPage*>(list->pEntries) : nullptr;
}
