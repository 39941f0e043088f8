// The header sections [DriverInfo] and [EasySetName] and the process-wide group flags.
#include <cstddef>
#include <cstring>

#include "ini_document.h"
#include "serializer_support.h"
#include "settings_text.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// Carries the header's texts and version number between SettingsFileHeader and the text, in the
// order of one table of offsets, and keeps one set of group flags for the process.
// ReadWriteEasySetHeader first runs TransferKey over the table; only on reading may a name or
// comment still empty then be taken from the fallback entry. The flags are a separate matter that
// the header transfer does not touch.
BYTE g_groupFlags[SETTINGS_GROUP_FLAGS] = {};

// The header keys in their written order.
struct HeaderKey {
    const WCHAR* section;
    const WCHAR* key;
    size_t offset;
    BYTE kind;
    DWORD capacity;
};
// Capacities count characters with the NUL and are written out by hand, so they must not exceed
// the arrays of SettingsFileHeader.
const HeaderKey kHeaderKeys[] = {
    {u"DriverInfo", u"model", offsetof(SettingsFileHeader, model), FIELD_WTEXT, 37},
    {u"DriverInfo", u"version", offsetof(SettingsFileHeader, version), FIELD_WTEXT, 16},
    {u"DriverInfo", u"versionnum", offsetof(SettingsFileHeader, versionnum), FIELD_I32, 1},
    {u"DriverInfo", u"system", offsetof(SettingsFileHeader, system), FIELD_WTEXT, 32},
    {u"DriverInfo", u"language", offsetof(SettingsFileHeader, language), FIELD_WTEXT, 8},
    {u"EasySetName", u"name", offsetof(SettingsFileHeader, name), FIELD_WTEXT, 32},
    {u"EasySetName", u"comment", offsetof(SettingsFileHeader, comment), FIELD_WTEXT, 256},
};

// An empty header text takes the fallback's, cut to its capacity.
bool TakeFallback(SettingsFileHeader* header, size_t offset, size_t capacity, const WCHAR* fallback, size_t size) {
    BYTE* field = reinterpret_cast<BYTE*>(header) + offset;
    WCHAR first;
    std::memcpy(&first, field, sizeof first);
    // A field that has text wins over the fallback.
    if (first || !fallback[0]) return false;
    size_t n = 0;
    while (n + 1 < capacity && n < size && fallback[n]) ++n;
    // Clearing the whole field supplies the NUL and removes what stood behind it; of a capacity of
    // 32 at most 31 characters are copied.
    std::memset(field, 0, capacity * sizeof(WCHAR));
    std::memcpy(field, fallback, n * sizeof(WCHAR));
    return true;
}

}  // namespace

const BYTE* CurrentGroupFlags() { return g_groupFlags; }

void SetCurrentGroupFlags(const BYTE flags[SETTINGS_GROUP_FLAGS]) {
    std::memcpy(g_groupFlags, flags, SETTINGS_GROUP_FLAGS);
    // Entry 7 is held at 0 whatever the caller passes.
    g_groupFlags[7] = 0;
}

BOOL ReadWriteEasySetHeader(DWORD direction, IniDocument* doc, const PresetNameEntry* fallback,
                            SettingsFileHeader* header, BOOL* pUsed) {
    if (pUsed) *pUsed = FALSE;
    if (!doc || !header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SerializerFailures f;
    for (const HeaderKey& k : kHeaderKeys)
        TransferKey(f, direction, doc, k.section, k.key, reinterpret_cast<BYTE*>(header) + k.offset, k.kind,
                    k.capacity);
    if (!direction && fallback) {
        const bool name = TakeFallback(header, offsetof(SettingsFileHeader, name), 32, fallback->szName, 32);
        const bool comment = TakeFallback(header, offsetof(SettingsFileHeader, comment), 256, fallback->szComment, 256);
        if (pUsed && (name || comment)) *pUsed = TRUE;
    }
    return f.Result();
}
