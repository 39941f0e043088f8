// The six message pools and the two long-text blocks: moveable blocks that every reader locks for the
// time of one read. Texts are kept as the file has them; a reader turns "\n" into a line break.
#include <cstring>

#include "key_items.h"
#include "proc_state.h"
#include "texts/deferred_texts.h"
#include "message_compose.h"
#include "ui_texts.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"

namespace {

// Stores numbered texts in fixed-size slots, one global memory block per pool, and diverts one
// overlong entry each of the hint and tool-chip pools to a block of its own. AllocMessagePools
// must come before a load, because LoadMessagePool refuses a kind without a block. A load turns
// each item name into a number and the number into a slot. GetPoolText goes the same way back,
// after giving the deferred texts their chance to load.
constexpr SIZE_T kPoolBytes = static_cast<SIZE_T>(MESSAGE_POOL_ENTRIES) * MESSAGE_POOL_CHARS * sizeof(WCHAR);
// 999 entries of 290 characters at 2 bytes each; a change of the total stops the build here.
static_assert(kPoolBytes == 579420);
constexpr DWORD kHintLongNumber = 307, kToolChipLongNumber = 340;

// Null until allocated and again after freeing; the readers and the loader test for that.
HGLOBAL g_pools[POOL_COUNT] = {};
HGLOBAL g_hintLong = nullptr, g_toolChipLong = nullptr;

// The number that begins at the first digit of an item name (0 without digits); numbers too large
// for a pool come back as the pool size, which has no entry.
DWORD EntryNumber(const CHAR* name) {
    while (*name && (*name < '0' || *name > '9')) ++name;
    // Only the first run of digits counts: "Msg12_3" gives 12.
    DWORD n = 0;
    for (; *name >= '0' && *name <= '9'; ++name) {
        n = n * 10 + static_cast<DWORD>(*name - '0');
        // Leaving here also keeps n * 10 from overflowing on a long run of digits.
        if (n >= MESSAGE_POOL_ENTRIES) return MESSAGE_POOL_ENTRIES;
    }
    return n;
}

// Returns the address of the handle, not the handle, so that allocation and freeing can write
// through it.
HGLOBAL* LongBlockOf(int kind) {
    if (kind == POOL_HINT) return &g_hintLong;
    if (kind == POOL_TOOLCHIP) return &g_toolChipLong;
    return nullptr;
}

}  // namespace

BOOL AllocMessagePools() {
    BOOL all = TRUE;
    // The order of the start-up: each long-text block right after its pool.
    for (int k = 0; k < POOL_COUNT; ++k) {
        g_pools[k] = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kPoolBytes);
        // A failure does not end the loop: the other blocks are still tried, and the result is
        // FALSE if one is missing.
        all &= g_pools[k] != nullptr;
        if (HGLOBAL* block = LongBlockOf(k)) {
            *block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, LONG_TEXT_BYTES);
            all &= *block != nullptr;
        }
    }
    return all;
}

void FreeMessagePools() {
    for (int k = 0; k < POOL_COUNT; ++k) {
        if (!g_pools[k]) continue;
        GlobalFree(g_pools[k]);
        g_pools[k] = nullptr;
        // A long-text block goes with its pool (and only when the pool exists).
        if (HGLOBAL* block = LongBlockOf(k); block && *block) {
            GlobalFree(*block);
            *block = nullptr;
        }
    }
}

// The block stays owned here; the caller only locks and unlocks it.
HGLOBAL PoolHandle(int kind) {
    LoadDeferredUiTexts();
    return kind >= 0 && kind < POOL_COUNT ? g_pools[kind] : nullptr;
}
HGLOBAL LongTextHandle(int kind) {
    LoadDeferredUiTexts();
    HGLOBAL* block = LongBlockOf(kind);
    return block ? *block : nullptr;
}

BOOL LoadMessagePool(ZpdFile* file, LPCSTR key, int kind) {
    if (kind < 0 || kind >= POOL_COUNT || !g_pools[kind]) return FALSE;
    auto* pool = static_cast<WCHAR*>(GlobalLock(g_pools[kind]));
    if (!pool) return FALSE;
    const bool hint = kind == POOL_HINT, toolChip = kind == POOL_TOOLCHIP;
    const BOOL found = ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD) {
        const DWORD n = EntryNumber(name);
        // This test comes before the slot code, so the long entry leaves its ordinary slot
        // untouched even when its text cannot be read.
        if ((hint && n == kHintLongNumber) || (toolChip && n == kToolChipLongNumber)) {
            HGLOBAL block = *LongBlockOf(kind);
            DWORD at = 0;
            WCHAR text[ZPD_LONG_STRING_BUFFER];
            if (!block || !ZpdRead4(file, item + 8, &at) || !at || !ZpdReadLongWideString(file, at, text)) return true;
            if (auto* dest = static_cast<WCHAR*>(GlobalLock(block))) {
                CopyTextToField(dest, LONG_TEXT_CHARS + 1, text);
                GlobalUnlock(block);
            }
            return true;
        }
        // Numbers of 999 and more have no entry.
        if (n >= MESSAGE_POOL_ENTRIES) return true;
        WCHAR text[ZPD_STRING_BUFFER];
        if (ReadItemText(file, item, text))
            CopyTextToField(pool + static_cast<size_t>(n) * MESSAGE_POOL_CHARS, MESSAGE_POOL_CHARS, text);
        return true;
    });
    GlobalUnlock(g_pools[kind]);
    return found;
}

void LoadMessagePools(ZpdFile* file) {
    static const char* const kPoolKeys[POOL_COUNT] = {"MessageStr",  "ChgMessageStr", "CstMessageStr",
                                                      "ToolChipStr", "ViewTipsStr",   "HintStr"};
    for (int k = 0; k < POOL_COUNT; ++k) LoadMessagePool(file, kPoolKeys[k], k);
}

int ChangeQuestionBox(HWND owner, DWORD entry) {
    // Entry 0 is the caption and entry 1 the lead, with the asked-for entry on the next line. The
    // text buffer has room for two full slots.
    WCHAR caption[MESSAGE_POOL_CHARS] = {}, text[MESSAGE_POOL_CHARS * 2] = {};
    GetPoolText(POOL_CHG_MESSAGE, 0, caption, MESSAGE_POOL_CHARS);
    WCHAR body[MESSAGE_POOL_CHARS] = {};
    GetPoolText(POOL_CHG_MESSAGE, 1, text, MESSAGE_POOL_CHARS);
    GetPoolText(POOL_CHG_MESSAGE, entry, body, MESSAGE_POOL_CHARS);
    AppendMessagePart(text, MESSAGE_POOL_CHARS * 2, body, kMessageNextLine);
    return MessageBoxW(owner, text, caption, MB_YESNO | MB_ICONQUESTION);
}

DWORD GetPoolText(int kind, DWORD number, WCHAR* buffer, DWORD chars) {
    if (!buffer || !chars) return 0;
    // Zeroing first means that each later early return leaves an empty string, and a copied text
    // needs no terminator of its own.
    std::memset(buffer, 0, chars * sizeof(WCHAR));
    if (kind < 0 || kind >= POOL_COUNT) return 0;
    LoadDeferredUiTexts();
    HGLOBAL block = nullptr;
    DWORD limit = MESSAGE_POOL_CHARS;
    size_t offset = 0;
    if ((kind == POOL_HINT && number == kHintLongNumber) || (kind == POOL_TOOLCHIP && number == kToolChipLongNumber)) {
        block = *LongBlockOf(kind);
        limit = LONG_TEXT_CHARS + 1;
    } else if (number < MESSAGE_POOL_ENTRIES) {
        block = g_pools[kind];
        offset = static_cast<size_t>(number) * MESSAGE_POOL_CHARS;
    }
    if (!block) return 0;
    const auto* base = static_cast<const WCHAR*>(GlobalLock(block));
    if (!base) return 0;
    const WCHAR* text = base + offset;
    DWORD n = 0;
    // Bounded by the slot as well as the buffer, so a text that fills its slot does not run on
    // into the next one.
    while (n < limit && n + 1 < chars && text[n]) {
        buffer[n] = text[n];
        ++n;
    }
    GlobalUnlock(block);
    // Works on the caller's copy and swaps two characters for two, so the length stays: a,
    // backslash, n, b becomes a, blank, line feed, b.
    for (DWORD i = 0; i + 1 < n; ++i)
        if (buffer[i] == u'\\' && buffer[i + 1] == u'n') {
            buffer[i] = u' ';
            buffer[i + 1] = u'\n';
        }
    return n;
}
