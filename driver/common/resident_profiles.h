// The printer-resident colour profiles a sheet session keeps in its page work area: the RGB source,
// simulation and destination profiles, each an array of 172-byte profile records and its count. The
// user-interface procedure library fills and frees them; the colour dialogs only read them.
#pragma once
#include "win/types.h"
#include "oemdev.h"
#include "sheet_session.h"

#define COLOR_PROFILE_RECORD_SIZE 172
// Just below the device-configuration fields, past the framework's fields.
#define PAGE_CONTEXT_RESIDENT_PROFILES (PAGE_CONTEXT_COM_BLOCK - 4096 - 64)

#pragma pack(push, 1)
// One profile record: an OemProfile and 4 reserved bytes, as OEMDEV holds its profile members.
struct ColorProfileRecord {
    OemProfile Profile;
    BYTE byReserved[4];
};
struct ResidentProfileList {
    ColorProfileRecord* pRecords;  // LocalAlloc'ed by the session's lists
    LONG nCount;
};
struct ResidentProfileLists {
    ResidentProfileList Rgb;
    ResidentProfileList Simulation;
    ResidentProfileList Destination;
};
#pragma pack(pop)
static_assert(sizeof(ColorProfileRecord) == COLOR_PROFILE_RECORD_SIZE);

// The lists of a page work area (null for none).
inline ResidentProfileLists* ResidentProfilesOf(BYTE* pageContext) {
    return pageContext ? reinterpret_cast<ResidentProfileLists*>(pageContext + PAGE_CONTEXT_RESIDENT_PROFILES)
                       : nullptr;
}
