// The built-in N-up list and the texts of option lists from the model data.
// Defined in settings/builtin_lists.cpp.
#pragma once
#include "win/types.h"

struct SheetPage;
struct ZpdFile;

// The N-up list: entries of 146 bytes (the option-item head, a text of 48 characters, the host id),
// ended by an entry with an empty name.
#define NUP_LIST_ENTRIES 8
#pragma pack(push, 1)
struct NupOptionItem {
    DWORD dwSize;
    CHAR szName[32];
    LONG nValue;
    LONG nValueHigh;
    WORD wMarker;
    WORD wReserved;
    WCHAR szText[48];
    WORD wHostId;  // the host's pages-per-sheet parameter (string id), 0 for the posters
};
#pragma pack(pop)
static_assert(sizeof(NupOptionItem) == 146 && offsetof(NupOptionItem, szText) == 48);
typedef NupOptionItem NupOptionList[NUP_LIST_ENTRIES + 1];
// The host's pages-per-sheet parameter (string id) of an N-up value; 0 for the posters.
WORD NupHostId(LONG nup);
// The compiled list, with its English texts.
void CopyBuiltInNupList(NupOptionList& list);
// The texts of a key's items into the list entries of the same names (ignoring case); names, values and
// order stay. 0 when the key is absent.
BOOL LoadOptionTexts(ZpdFile* file, LPCSTR key, void* list, DWORD entrySize);
// The N-up list of the process (its texts from the model-data file); none without a page parameter.
const NupOptionItem* SelectTextTable(SheetPage* pageParam);
