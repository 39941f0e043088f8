// Named values of a data-file key whose first item is a block of 288-byte name/value records (a count,
// then the records' offset at byte 8): "RegistryKeySetting", "ChkPclGlyphMode" and the like.
#pragma once
#include "zpd_reader.h"

// The offset of the key's first item; 0 when the key is missing or has no item.
DWORD ZpdFirstKeyItem(ZpdFile* file, LPCSTR key);
// The 8-bit value of the record named name (compared without regard to case) into value; FALSE and value
// left as it was when the key, the block or the name is missing. Counts are cut to what the file holds.
BOOL ZpdReadNamedValue(ZpdFile* file, LPCSTR key, LPCSTR name, CHAR (&value)[257]);
