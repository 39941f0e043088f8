// Feeds settings files to the document reader and the full settings file read, the import's path,
// for two models (image shift and colour adjust of kind 2 or not), then writes the records back out.
// The read must keep every text field of the private record NUL-terminated within its field and every
// list within the counts it allocated; the writer must turn what was read into text again.
#include "per_page_records.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "settings/text/ini_document.h"
#include "settings/text/oemdev_keys.h"
#include "settings/text/settings_sections.h"
#include "win/kernel.h"
#include "win/memory.h"

namespace {

std::string g_path;

void CheckTexts(const BYTE* oem) {
    DWORD rows = 0;
    const OemDevKey* keys = OemDevKeys(&rows);
    for (DWORD r = 0; r < rows; ++r) {
        const OemDevKey& k = keys[r];
        if (k.type != T_WTEXT && k.type != T_ATEXT) continue;
        for (int i = 0; i < k.count; ++i) {
            const BYTE* field = oem + k.offset + k.stride * i;
            bool ended = false;
            for (int c = 0; c < k.capacity && !ended; ++c)
                ended = k.type == T_ATEXT ? field[c] == 0 : (field[2 * c] | field[2 * c + 1]) == 0;
            if (!ended) abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::string root = "/tmp/settings_text_fuzz_root";
    setenv("ZELTOR_ROOT", root.c_str(), 1);
    g_path = "/tmp/settings_text_fuzz_input." + std::to_string(getpid()) + ".zsf";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256 * 1024) return 0;
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::u16string wide(g_path.begin(), g_path.end());
    IniDocument* doc = ReadIniFile(wide.c_str());
    if (!doc) return 0;

    // The private record at the end of a block of exactly its size, so that a write past it is seen.
    auto* oem = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, OEMDEV_SIZE));
    SettingsWork* work = AllocSettingsWork();
    if (oem && work) {
        work->pOemDev = reinterpret_cast<OEMDEV*>(oem);
        const bool kind2 = (size & 1) != 0;
        const OemDevTextModel model{kind2 ? 2 : 1, kind2, 2, kind2 ? 2 : 0, FALSE, TRUE, 7};
        SerializeSettingsFileFor(model, kind2 ? 1 : 0, 0, doc, nullptr, work);
        CheckTexts(oem);
        for (const PerPageList* list : work->pLists)
            if (list && list->dwCount > SETTINGS_MAX_PER_PAGE_ITEMS) abort();
        LONG options;
        std::memcpy(&options, reinterpret_cast<const BYTE*>(&work->devOption) + 6980, 4);
        SHORT papers;
        std::memcpy(&papers, work->customPapers, 2);
        if (options < 0 || options > SETTINGS_DEVICE_OPTIONS || papers < 0 || papers > SETTINGS_CUSTOM_PAPER_ENTRIES)
            abort();
        // What was read is written again, and that text parses.
        IniDocument* out = CreateIniDocument();
        if (out && SerializeSettingsFileFor(model, kind2 ? 1 : 0, 1, out, nullptr, work)) {
            DWORD cb = 0;
            WCHAR* text = IniDocumentToText(out, &cb);
            if (!text) abort();
            IniDocument* again = IniDocumentFromText(text, cb / 2);
            if (!again) abort();
            FreeIniDocument(again);
            FreeIniText(text);
        }
        FreeIniDocument(out);
    }
    if (work) {
        FreeSettingsWork(work);
        HeapFree(GetProcessHeap(), 0, work);
    }
    if (oem) HeapFree(GetProcessHeap(), 0, oem);
    FreeIniDocument(doc);
    return 0;
}
