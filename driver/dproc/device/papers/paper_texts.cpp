// The texts the paper-source lists show: items of the built-in lists by key, and the display texts of
// the model's media values.
#include <cstring>

#include "base/text_compare.h"
#include "media_lists.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "texts/ui_texts.h"

namespace {
// The last step of each text function below. It zeroes the whole buffer, then copies up to the
// text's end, textChars or chars - 1, whichever comes first, so the result is terminated: a
// 48-character text in a 32-character buffer keeps 31.
void CopyCut(WCHAR* buffer, DWORD chars, const WCHAR* text, DWORD textChars) {
    if (!buffer || !chars) return;
    std::memset(buffer, 0, chars * sizeof(WCHAR));
    for (DWORD i = 0; i < textChars && i + 1 < chars && text[i]; ++i) buffer[i] = text[i];
}
}  // namespace

// Leaves the buffer empty when the list is unknown, its items are smaller than an item head, or no
// key matches.
void BuiltInItemText(LPCSTR listName, LPCSTR item, WCHAR* buffer, DWORD chars) {
    if (!buffer || !chars) return;
    buffer[0] = 0;
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(listName, 1, &size, &capacity);
    if (!list || size < sizeof(OptionItem)) return;
    for (DWORD i = 0; i < capacity; ++i) {
        const BYTE* e = list + static_cast<size_t>(i) * size;
        const auto* head = reinterpret_cast<const OptionItem*>(e);
        // An empty key ends the list before its capacity is reached.
        if (!head->szName[0]) break;
        // A key may fill all 32 bytes without a terminator; the 33rd byte ends it for the
        // comparison.
        CHAR name[33] = {};
        std::memcpy(name, head->szName, 32);
        if (!SameTextNoCase(name, item)) continue;
        // Every built-in list keeps its display text right after the item head: 32 characters in
        // the lists with a parameter text (240-byte items), else 48.
        const DWORD textChars = size == sizeof(OptionParamItem) ? 32 : 48;
        WCHAR text[49] = {};
        std::memcpy(text, e + 48, textChars * sizeof(WCHAR));
        CopyCut(buffer, chars, text, textChars);
        return;
    }
}

// The list has no count: it must end with an item whose key is empty, and entrySize must be its
// true item size. A result of 0 can mean no match as well as an item whose value is 0.
LONG MediaValueByName(const BYTE* list, DWORD entrySize, LPCSTR name) {
    if (!list || !name || !name[0]) return 0;
    for (const BYTE* e = list; reinterpret_cast<const OptionItem*>(e)->szName[0]; e += entrySize) {
        const auto* head = reinterpret_cast<const OptionItem*>(e);
        CHAR key[33] = {};
        std::memcpy(key, head->szName, 32);
        if (SameTextNoCase(key, name)) return head->nValue;
    }
    return 0;
}

void MediaTextByValue(const BYTE* list, DWORD entrySize, DWORD textOffset, DWORD textChars, LONG value, WCHAR* buffer,
                      DWORD chars) {
    if (!buffer || !chars) return;
    buffer[0] = 0;
    for (const BYTE* e = list; e && reinterpret_cast<const OptionItem*>(e)->szName[0]; e += entrySize) {
        if (reinterpret_cast<const OptionItem*>(e)->nValue != value) continue;
        WCHAR text[65] = {};
        // At most 64 characters are taken, so text[64] stays 0 and stops CopyCut even when
        // textChars is larger.
        std::memcpy(text, e + textOffset, (textChars < 64 ? textChars : 64) * sizeof(WCHAR));
        CopyCut(buffer, chars, text, textChars);
        return;
    }
}

void WeightTextByValue(const ModelData* m, LONG value, LONG unit, WCHAR* buffer, DWORD chars) {
    if (!buffer || !chars) return;
    buffer[0] = 0;
    // The weight's text in the unit asked for, where the model names its weights per unit.
    const BYTE* rows = m ? reinterpret_cast<const BYTE*>(m->pMediaWeight) : nullptr;
    for (const BYTE* e = rows; e && reinterpret_cast<const OptionItem*>(e)->szName[0]; e += sizeof(MediaWeightRecord)) {
        const auto* row = reinterpret_cast<const MediaWeightRecord*>(e);
        if (row->nValue != value) continue;
        // A unit outside the table, such as -1, gives null and so the row's common text.
        const WCHAR* text =
            unit >= 0 && unit < WEIGHT_UNIT_COUNT ? GetIndexedTextEntry(m, row, static_cast<BYTE>(unit)) : nullptr;
        // The lookup may hand back the row's own text, which is read with the 32-character limit
        // and not the 48 of a per-unit text.
        const bool common = !text || !text[0] || text == row->szText;
        CopyCut(buffer, chars, common ? row->szText : text, common ? 32 : 48);
        return;
    }
}
