// The library's built-in option lists that the pages show, their texts replaced from the model-data
// file by item name: the N-up list (its options, values and English texts are the program's; the file
// gives only texts).
#include <cstring>
#include <string>

#include "win/compstui.h"
#include "base/nup_option_list.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "proc_state.h"
#include "texts/key_items.h"
#include "zpd_reader.h"

namespace {

// The option-item marker of entries built by the library.
constexpr WORD kItemMarker = OPTION_ITEM_MARKER;
// The text of an option item, behind its head.
constexpr DWORD kTextAt = offsetof(OptionItem, szText);
constexpr DWORD kTextChars = sizeof(OptionItem::szText) / sizeof(WCHAR);

struct NupName {
    const char* name;
    LONG value;
    const char16_t* text;
};
constexpr NupName kNup[NUP_LIST_ENTRIES] = {
    {"2up", 1, u"2up"},   {"4up", 2, u"4up"},   {"6up", 3, u"6up"},   {"9up", 4, u"9up"},
    {"16up", 5, u"16up"}, {"2x2", 7, u"2 x 2"}, {"3x3", 8, u"3 x 3"}, {"4x4", 9, u"4 x 4"},
};

}  // namespace

// 2up to 16up stand for the host's pages-per-sheet parameters after its one-page one; posters have none.
WORD NupHostId(LONG nup) { return nup >= 1 && nup <= 5 ? static_cast<WORD>(IDS_CPSUI_NUP_NORMAL + nup) : 0; }

void CopyBuiltInNupList(NupOptionList& list) {
    std::memset(list, 0, sizeof list);
    for (DWORD i = 0; i < NUP_LIST_ENTRIES; ++i) {
        NupOptionItem& e = list[i];
        e.dwSize = sizeof(NupOptionItem);
        std::strncpy(e.szName, kNup[i].name, sizeof e.szName - 1);
        e.nValue = kNup[i].value;
        e.wHostId = NupHostId(e.nValue);
        e.wMarker = kItemMarker;
        const size_t n = std::char_traits<char16_t>::length(kNup[i].text);
        std::memcpy(e.szText, kNup[i].text, n * sizeof(WCHAR));
    }
}

BOOL LoadOptionTexts(ZpdFile* file, LPCSTR key, void* list, DWORD entrySize) {
    if (!file || !key || !list || entrySize < kTextAt + kTextChars * sizeof(WCHAR)) return FALSE;
    BYTE* entries = static_cast<BYTE*>(list);
    return ForEachKeyItem(file, key, [&](DWORD item, const CHAR* name, DWORD) {
        // The names of one list share their beginnings: lengths and last letters tell most apart.
        const size_t length = std::strlen(name);
        const int last = length ? FoldAsciiChar(name[length - 1]) : 0;
        for (BYTE* e = entries; e[4]; e += entrySize) {
            const char* own32 = reinterpret_cast<const char*>(e + 4);
            if (strnlen(own32, 32) != length || FoldAsciiChar(own32[length - 1]) != last) continue;
            CHAR own[33] = {};
            std::memcpy(own, e + 4, 32);
            if (!SameTextNoCase(own, name)) continue;
            // An empty or unreadable text leaves the entry's own; a long one is cut to the field.
            WCHAR text[ZPD_STRING_BUFFER];
            if (ReadItemText(file, item, text)) {
                WCHAR field[kTextChars] = {};
                for (DWORD k = 0; k + 1 < kTextChars && text[k]; ++k) field[k] = text[k];
                std::memcpy(e + kTextAt, field, sizeof field);
            }
            break;
        }
        return true;
    });
}

const NupOptionItem* SelectTextTable(SheetPage* pageParam) { return pageParam ? ProcNupList() : nullptr; }
