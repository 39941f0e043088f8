// zpdinfo FILE.ZPD: opens a data file through the driver's reader and prints each key of its
// directory: name, flags, item count, default option, range, and the pairs of a setting block
// or the texts of a chained text list.
// zpdinfo --model FILE.ZPD: the model data the driver's loaders build from a model-data file.
// zpdinfo --constraints FILE.ZPD: the header of a constraint data file and each relation written
// out: the feature and item it forces or refuses, its condition, and its actions and messages.
// zpdinfo --texts FILE.ZPD: the display texts, built-in lists and messages the UI library loads.
#include <cstdio>
#include <cstring>
#include <string>

#include "model_report.h"
#include "texts_report.h"
#include "utf8_text.h"
#include "win/codepage.h"
#include "zpd_reader.h"

namespace {

// The data file's 8-bit texts are in code page 1252.
std::string Utf8FromAnsi(const char* text) {
    const int size = MultiByteToWideChar(1252, 0, text, -1, nullptr, 0);
    if (size <= 0) return {};
    std::u16string wide(static_cast<size_t>(size), u'\0');
    MultiByteToWideChar(1252, 0, text, -1, wide.data(), size);
    return ztool::Narrow(wide.c_str());
}

std::string Ansi(ZpdFile* file, DWORD offset) {
    CHAR text[ZPD_STRING_BUFFER] = {};
    if (offset == 0 || !ZpdReadString(file, offset, text)) return {};
    return Utf8FromAnsi(text);
}

std::string Wide(ZpdFile* file, DWORD offset) {
    WCHAR text[ZPD_STRING_BUFFER] = {};
    if (offset == 0 || !ZpdReadWideString(file, offset, text)) return {};
    return ztool::Narrow(text);
}

// Setting values that hold key material or passwords are not shown.
bool LooksSecret(const char* name) {
    std::string lower(name);
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower.find("key") != std::string::npos || lower.find("password") != std::string::npos;
}

// A key with one index entry that points to a plausible {count, -, pairs} block.
bool PrintSettingBlock(ZpdFile* file, const ZpdListHeader& list) {
    if (list.count != 1 || list.defaultItem != 0 || list.indexTable == 0) return false;
    DWORD blockOffset = 0;
    ZpdSettingBlock block = {};
    if (ZpdReadAt(file, &blockOffset, 4, list.indexTable) != 4 || blockOffset == 0) return false;
    if (ZpdReadAt(file, &block, sizeof(block), blockOffset) != sizeof(block)) return false;
    if (block.count == 0 || block.pairs == 0 || block.pairs >= file->imageSize ||
        block.count > (file->imageSize - block.pairs) / sizeof(ZpdSettingPair))
        return false;
    std::printf("  settings %u\n", block.count);
    for (DWORD i = 0; i < block.count; ++i) {
        ZpdSettingPair pair = {};
        ZpdReadAt(file, &pair, sizeof(pair), block.pairs + i * sizeof(pair));
        pair.name[sizeof(pair.name) - 1] = 0;
        pair.value[sizeof(pair.value) - 1] = 0;
        std::printf("    %s = %s\n", Utf8FromAnsi(pair.name).c_str(),
                    LooksSecret(pair.name) ? "(not shown)" : Utf8FromAnsi(pair.value).c_str());
    }
    return true;
}

void PrintTextChain(ZpdFile* file, DWORD first, DWORD count) {
    std::printf("  texts\n");
    DWORD offset = first;
    for (DWORD i = 0; i < count && offset != 0; ++i) {
        ZpdTextItem item = {};
        if (!ZpdRead16(file, offset, &item)) break;
        std::string text = Ansi(file, item.text8);
        if (text.empty()) text = Wide(file, item.text);
        std::printf("    %s = %s\n", Ansi(file, item.name).c_str(), text.c_str());
        offset = item.next;
    }
}

// Why the file is not a keyed data file (bad header, directory outside the file, a key entry that
// does not fit, no keys), or "".
std::string Damage(ZpdFile* file) {
    ZpdFileHeader header = {};
    if (ZpdReadAt(file, &header, sizeof(header), 0) != sizeof(header)) return "too short for its header";
    if (header.directoryEnd > file->imageSize)
        return "its directory ends at " + std::to_string(header.directoryEnd) + ", past the file's " +
               std::to_string(file->imageSize) + " bytes";
    if (header.directoryEnd < ZPD_FIRST_KEY_OFFSET + sizeof(ZpdKeyEntry)) return "it has no keys";
    unsigned keys = 0;
    for (DWORD offset = ZPD_FIRST_KEY_OFFSET; offset < header.directoryEnd;) {
        ZpdKeyEntry entry = {};
        if (offset > header.directoryEnd - sizeof(entry) ||
            ZpdReadAt(file, &entry, sizeof(entry), offset) != sizeof(entry))
            return "the key entry at " + std::to_string(offset) + " does not fit in its directory";
        ++keys;
        if (entry.next <= offset) break;
        offset = entry.next;
    }
    return keys == 0 ? "it has no keys" : "";
}

}  // namespace

int main(int argc, char** argv) {
    static const char kUsage[] =
        "usage: zpdinfo [--model | --constraints | --texts] FILE.ZPD\n"
        "  lists a data file's keys; --model the model data the driver builds from it, --constraints its\n"
        "  constraint records, --texts the display texts, lists and messages the UI library loads.\n"
        "  Exit codes: 0 done, 1 the file cannot be read, 2 bad usage.\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const bool model = argc == 3 && std::strcmp(argv[1], "--model") == 0;
    const bool constraints = argc == 3 && std::strcmp(argv[1], "--constraints") == 0;
    const bool texts = argc == 3 && std::strcmp(argv[1], "--texts") == 0;
    // What is wrong is named: a missing file, an unknown option, or one argument too many.
    auto option = [](const char* a) {
        return std::strcmp(a, "--model") == 0 || std::strcmp(a, "--constraints") == 0 || std::strcmp(a, "--texts") == 0;
    };
    std::string wrong;
    if (argc == 1)
        wrong = "no data file given";
    else if (argc == 2 && option(argv[1]))
        wrong = std::string(argv[1]) + " needs a data file";
    else if (argc == 2 && argv[1][0] == '-')
        wrong = std::string("unknown argument ") + argv[1];
    else if (argc == 3 && !model && !constraints && !texts)
        wrong = argv[1][0] == '-' ? std::string("unknown argument ") + argv[1]
                                  : std::string("unexpected argument ") + argv[2];
    else if (argc > 3)
        wrong = std::string("unexpected argument ") + argv[3];
    if (!wrong.empty()) {
        std::fprintf(stderr, "zpdinfo: %s\n", wrong.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* name = argv[argc - 1];
    const int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    std::u16string path(length > 0 ? static_cast<size_t>(length) : 1, u'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, name, -1, path.data(), length);
    if (constraints) return PrintConstraintReport(path.c_str(), name);
    if (texts) return PrintTextsReport(path.c_str(), name);
    ZpdFile* file = ZpdOpen(path.c_str());
    if (file == nullptr) {
        std::fprintf(stderr, "zpdinfo: cannot open %s\n", name);
        return 1;
    }
    // Garbage is said to be garbage, never listed as an empty data file.
    const std::string damage = Damage(file);
    if (!damage.empty()) {
        std::fprintf(stderr, "zpdinfo: %s is not a data file: %s\n", name, damage.c_str());
        ZpdClose(file);
        return 1;
    }
    if (model) {
        const int status = PrintModelReport(file, name);
        ZpdClose(file);
        return status;
    }

    ZpdFileHeader header = {};
    ZpdReadAt(file, &header, sizeof(header), 0);
    std::printf("%s: %u bytes, directory end %u\n", name, file->imageSize, header.directoryEnd);

    unsigned keys = 0;
    for (DWORD offset = ZPD_FIRST_KEY_OFFSET; offset < header.directoryEnd;) {
        ZpdKeyEntry entry = {};
        if (ZpdReadAt(file, &entry, sizeof(entry), offset) != sizeof(entry)) break;
        entry.name[sizeof(entry.name) - 1] = 0;
        ZpdListHeader list = {};
        ZpdReadListHeader(file, offset + ZPD_LIST_HEADER_DELTA, &list);
        ++keys;
        std::printf("key %s\n  flags 0x%08x, items %u", Utf8FromAnsi(entry.name).c_str(), entry.flags, list.count);
        CHAR defaultName[128];
        if (ZpdReadDefaultName(file, entry.name, defaultName, sizeof(defaultName)))
            std::printf(", default %s", Utf8FromAnsi(defaultName).c_str());
        // The compiler leaves room for a range record only behind a range key's list header.
        const DWORD end = entry.next > offset ? entry.next : header.directoryEnd;
        LONG range[3];
        if (end - offset >= ZPD_RANGE_DELTA + sizeof(ZpdRangeRecord) &&
            ZpdReadTriple(file, offset + ZPD_RANGE_DELTA, range))
            std::printf(", range %d..%d default %d", range[1], range[0], range[2]);
        std::printf("\n");
        if (entry.firstTextItem != 0)
            PrintTextChain(file, entry.firstTextItem, list.count);
        else
            PrintSettingBlock(file, list);
        // The chain moves forward; anything else ends the walk.
        if (entry.next <= offset) break;
        offset = entry.next;
    }
    std::printf("%u keys\n", keys);
    ZpdClose(file);
    return 0;
}
