// Helpers shared by the builders of the built-in defaults (default_settings.cpp,
// default_option_lists.cpp, font_substitution.cpp, device_options.cpp, media_lists.cpp). Not for
// other code: their public names are in default_settings.h, device_options.h and media_lists.h.
//
// The model-data file is outside input: every count, offset and text read from it is checked
// against the file before it drives a read, a loop or an allocation.
#pragma once
#include <cstddef>
#include <cstring>

#include "win/types.h"
#include "zpd_reader.h"

struct ModelData;

namespace defaults_detail {

// Names of the data files: equal without regard to (ASCII) case over the whole text.
bool SameName(const char* a, const char* b);

// A key's list of items: its entry and list header, with every index entry inside the file.
struct KeyItems {
    DWORD entry = 0;
    ZpdKeyEntry key = {};
    ZpdListHeader header = {};
};
bool FindKeyItems(ZpdFile* file, const char* key, KeyItems* items);
// Offset of item i of the list (through the index table), 0 when it has none.
DWORD ItemOffset(ZpdFile* file, const KeyItems& items, DWORD i);
// size bytes at offset, all of them inside the file.
bool ReadWhole(ZpdFile* file, DWORD offset, void* dest, DWORD size);
// The first 12 bytes of an item of any kind: its name and display-text offsets (0 when none).
struct ItemHead {
    DWORD name;
    DWORD word4;
    DWORD text;
};
bool ReadItemHead(ZpdFile* file, DWORD offset, ItemHead* head);
// The 8-bit text at offset into dest (size bytes with its NUL); false for offset 0, an unreadable
// text or one that does not fit (dest is then empty).
bool ReadName(ZpdFile* file, DWORD offset, char* dest, DWORD size);
// The UTF-16 text at offset, cut to maxChars characters, into dest (maxChars + 1 units); false,
// dest untouched, for offset 0, an empty or an unreadable text.
bool ReadText(ZpdFile* file, DWORD offset, WCHAR* dest, DWORD maxChars);
// The name of the key's default item (at most 127 characters).
bool DefaultName(ZpdFile* file, const char* key, char (&name)[128]);

// Bytes of a field of a packed record, and their little-endian writes; the field is cut to its width.
void PutLE(BYTE* field, DWORD width, LONGLONG value);
LONGLONG GetLE(const BYTE* field, DWORD width, bool isSigned);
// Copies a UTF-16 text into a text field of fieldChars units (at most fieldChars - 1 and a NUL,
// the rest of the field cleared). The field may stand at any offset.
void PutWide(BYTE* field, DWORD fieldChars, const WCHAR* text);
// An 8-bit text into a field of fieldBytes (at most fieldBytes - 1 and a NUL, the rest cleared).
void PutNarrow(BYTE* field, DWORD fieldBytes, const char* text);

// The value (and for the profile lists the display text, at most 40 characters, into a buffer of
// 41) that the user interface's option list of key gives the key's default option, as the
// display-text loader builds that list from the key. *pRegistered tells whether the row is a stamp
// registered in the device (the copy-protect string list). 0, outputs untouched, when key is no
// such list, is absent, has no default, or its default is not a row of the list.
bool ReadUiDefaultOption(ZpdFile* file, const char* key, bool full, LONG* pValue, WCHAR* pszText, bool* pRegistered);

}  // namespace defaults_detail
