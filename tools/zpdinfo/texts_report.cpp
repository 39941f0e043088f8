// zpdinfo --texts: the library's own loader fills its tables from the file, then each table, list
// and pool is printed in the library's order. Texts are UTF-8; a pool's line breaks stay "\n".
#include "texts_report.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/disp_strings.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "utf8_text.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "zpd_reader.h"

namespace {

// Indexed by the pool kind, so the order of the names must follow the values of the POOL_
// constants.
const char* const kPools[POOL_COUNT] = {"MessageStr",  "ChgMessageStr", "CstMessageStr",
                                        "ToolChipStr", "ViewTipsStr",   "HintStr"};

void PrintPool(int kind) {
    std::printf("pool %s\n", kPools[kind]);
    HGLOBAL pool = PoolHandle(kind);
    const auto* base = pool ? static_cast<const WCHAR*>(GlobalLock(pool)) : nullptr;
    for (DWORD n = 0; base && n < MESSAGE_POOL_ENTRIES; ++n) {
        // The pool is one flat array of slots, each MESSAGE_POOL_CHARS long. Empty slots are
        // skipped without renumbering, so n stays the message's own number.
        const WCHAR* text = base + static_cast<size_t>(n) * MESSAGE_POOL_CHARS;
        if (text[0]) std::printf("  %3u %s\n", n, ztool::Narrow(text, MESSAGE_POOL_CHARS).c_str());
    }
    if (base) GlobalUnlock(pool);
    HGLOBAL block = LongTextHandle(kind);
    const auto* longText = block ? static_cast<const WCHAR*>(GlobalLock(block)) : nullptr;
    // The long text lies in a block of its own, outside the slots, so its number is supplied here
    // by kind.
    if (longText && longText[0])
        std::printf("  %3u %s\n", kind == POOL_HINT ? 307u : 340u,
                    ztool::Narrow(longText, LONG_TEXT_CHARS + 1).c_str());
    if (longText) GlobalUnlock(block);
}

}  // namespace

int PrintTextsReport(LPCWSTR path, const char* name) {
    // Opening the file first separates an unreadable file from one that opens but gives no model
    // data, which ProcModel tells after the load.
    if (ZpdFile* probe = ZpdOpen(path)) {
        ZpdClose(probe);
    } else {
        std::fprintf(stderr, "zpdinfo: cannot open %s\n", name);
        return 1;
    }
    if (!AllocMessagePools()) {
        std::fprintf(stderr, "zpdinfo: out of memory\n");
        FreeMessagePools();
        return 1;
    }
    LoadModelDataFromPath(path, nullptr);
    if (!ProcModel()) {
        std::fprintf(stderr, "zpdinfo: %s: no model data\n", name);
        UnloadModelDataFile();
        FreeMessagePools();
        return 1;
    }
    std::printf("%s: %u display-text tables, %u built-in lists\n", name, DispTableCount(), BuiltInListCount());
    for (DWORD i = 0; i < DispTableCount(); ++i) {
        LPCSTR table = nullptr;
        DWORD occurrence = 0;
        const DispStringEntry* e = DispTableAt(i, &table, &occurrence);
        std::printf("table %s#%u\n", table, occurrence);
        // A table ends at the entry whose first id is 0.
        for (; e->nIds[0]; ++e) {
            std::string ids;
            // An entry's ids end at the first 0 or when the array is full: 12, 15, 0 is printed as
            // "12,15".
            for (int k = 0; k < DISP_STRING_IDS && e->nIds[k]; ++k) ids += (k ? "," : "") + std::to_string(e->nIds[k]);
            std::printf("  %-32.32s %-12s %s\n", e->szKey, ids.c_str(),
                        ztool::Narrow(e->szText, DISP_STRING_CHARS).c_str());
        }
    }
    for (DWORD i = 0; i < BuiltInListCount(); ++i) {
        LPCSTR list = nullptr;
        DWORD occurrence = 0, size = 0;
        const BYTE* e = BuiltInListAt(i, &list, &occurrence, &size);
        std::printf("list %s#%u (%u bytes an entry)\n", list, occurrence, size);
        // Entries are walked as raw bytes because their size differs by list. The name is at byte
        // 4, the value at 36 and the text at 48; an empty name ends the list.
        for (; e[4]; e += size) {
            // The 33rd byte stays 0, so a name that fills all 32 bytes is still terminated.
            CHAR option[33] = {};
            std::memcpy(option, e + 4, 32);
            LONG value = 0;
            std::memcpy(&value, e + 36, 4);
            WCHAR text[48];
            std::memcpy(text, e + 48, sizeof text);
            std::printf("  %-32s %6d %s\n", option, static_cast<int>(value), ztool::Narrow(text, 48).c_str());
        }
    }
    for (int kind = 0; kind < POOL_COUNT; ++kind) PrintPool(kind);
    // The unload comes last because the loops above print from the library's own tables.
    UnloadModelDataFile();
    FreeMessagePools();
    return 0;
}
