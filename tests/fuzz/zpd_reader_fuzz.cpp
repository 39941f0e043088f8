// Feeds arbitrary bytes to the data-file reader as a file image and walks it as the loaders do:
// keys, list headers, index tables, items, strings, chained texts, defaults and ranges.
#include <cstdint>
#include <cstring>
#include <memory>

#include "zpd_reader.h"

namespace {

void ReadItem(ZpdFile* file, DWORD offset) {
    ZpdOptionItem item = {};
    if (!ZpdRead156(file, offset, &item)) return;
    CHAR name[ZPD_STRING_BUFFER];
    WCHAR text[ZPD_STRING_BUFFER];
    WCHAR longText[ZPD_LONG_STRING_BUFFER];
    CHAR small[32];
    ZpdReadString(file, item.name, name);
    ZpdReadString(file, item.name, small);
    ZpdReadWideString(file, item.text, text);
    ZpdReadLongWideString(file, item.text, longText);
    BYTE other[324];
    ZpdRead36(file, offset, other);
    ZpdRead148(file, offset, other);
    ZpdRead324(file, offset, other);
}

void WalkKey(ZpdFile* file, const char* name) {
    const DWORD entryOffset = ZpdFindRecord(file, name);
    ZpdKeyEntry entry = {};
    if (!ZpdReadKeyEntry(file, entryOffset, &entry)) return;
    ZpdListHeader list = {};
    ZpdReadListHeader(file, entryOffset + ZPD_LIST_HEADER_DELTA, &list);
    CHAR defaultName[128];
    ZpdReadDefaultName(file, name, defaultName, 16);
    ZpdReadDefaultName(file, name, defaultName, sizeof(defaultName));
    LONG range[3];
    ZpdReadTriple(file, entryOffset + ZPD_RANGE_DELTA, range);
    for (DWORD i = 0; i < list.count && i < 64; ++i) {
        DWORD item = 0;
        if (ZpdRead4(file, list.indexTable + 4 * i, &item)) ReadItem(file, item);
    }
    DWORD next = entry.firstTextItem;
    for (int i = 0; i < 64 && next != 0; ++i) {
        ZpdTextItem text = {};
        if (!ZpdRead16(file, next, &text)) break;
        ReadItem(file, next);
        next = text.next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    // An image of exactly the input's size, so a read past it is caught.
    std::unique_ptr<BYTE[]> image(new BYTE[size > 0 ? size : 1]);
    if (size > 0) std::memcpy(image.get(), data, size);
    ZpdFile file = {};
    file.file = INVALID_HANDLE_VALUE;
    file.image = image.get();
    file.imageSize = static_cast<DWORD>(size);

    // The first entry's own name, and names a model file has.
    CHAR first[33] = {};
    ZpdReadAt(&file, first, 32, ZPD_FIRST_KEY_OFFSET);
    WalkKey(&file, first);
    for (const char* name : {"FeatureSetting", "PaperSize", "Copies", "Version", "DevInfo"}) WalkKey(&file, name);

    std::unique_ptr<CHAR[]> text(new CHAR[size + 1]);
    if (size > 0) std::memcpy(text.get(), data, size);
    text[size] = 0;
    ParseDecimal(text.get());
    return 0;
}
