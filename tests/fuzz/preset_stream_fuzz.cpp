// Feeds stored preset streams (the concatenated chunks of a store) to the record reader, then parses
// each record's text as a settings document. A record must never reach past the bytes it came from,
// and every record taken must carry the magic and version the reader accepts.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "settings/text/ini_document.h"
#include "stores/preset_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4 * PRESET_CHUNK_BYTES) return 0;
    PresetList* list = CreatePresetList();
    if (!list) return 0;
    // The stream in a block of exactly its size, so that a read past it is seen.
    auto* bytes = static_cast<BYTE*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(bytes, data, size);
    const DWORD loaded = ParsePresetStream(list, bytes, size, 1);
    size_t used = 0;
    DWORD seen = 0;
    for (const PresetRecord* r = list->pHead; r; r = r->pNext, ++seen) {
        if (std::memcmp(r->header.magic, SETTINGS_MAGIC, 4) != 0 || r->header.versionnum != SETTINGS_FORMAT_VERSION ||
            r->dwPrivate != 1 || r->header.cbText % 2)
            abort();
        used += sizeof(SettingsFileHeader) + r->header.cbText;
        if (used > size) abort();
        if (IniDocument* doc = IniDocumentFromText(r->pText, r->header.cbText / 2)) FreeIniDocument(doc);
    }
    if (seen != loaded) abort();
    std::free(bytes);
    DestroyPresetList(list);
    return 0;
}
