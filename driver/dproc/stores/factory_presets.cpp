// Factory presets, installed on the thread of the printer initialisation (outside any sheet).
#include "stores/factory_presets.h"

#include <cstddef>
#include <cstring>

#include "builtin_settings.h"
#include "default_settings.h"
#include "framework/framework.h"
#include "settings/text/ini_document.h"
#include "oemdev.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "zpd_reader.h"

namespace {

// Blocks come zero-filled from the process heap, so text fields in a new record start out empty. A
// failed allocation gives null, which callers test for; Release takes that null as well.
void* Zero(size_t bytes) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, bytes); }
void Release(void* p) {
    if (p) HeapFree(GetProcessHeap(), 0, p);
}

WCHAR Lower(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; }
// Folds only A to Z, so accented letters must match exactly. Two texts that agree for max
// characters count as equal even without a terminator, which lets fixed-size fields be compared
// directly.
bool SameNoCase(const WCHAR* a, const WCHAR* b, size_t max) {
    for (size_t i = 0; i < max; ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
        if (!a[i]) return true;
    }
    return true;
}
bool SameNoCaseA(const CHAR* a, const CHAR* b, size_t max) {
    for (size_t i = 0; i < max; ++i) {
        CHAR x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<CHAR>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<CHAR>(y + 32);
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}
// Capacity counts characters, terminator included: a field of 8 takes at most 7. The whole field
// is cleared first, so no old characters remain behind a shorter text when the record is stored as
// raw bytes; text must therefore not point into field. Null text leaves the field empty.
void CopyField(WCHAR* field, size_t capacity, const WCHAR* text) {
    std::memset(field, 0, capacity * sizeof(WCHAR));
    size_t n = 0;
    while (text && text[n] && n + 1 < capacity) ++n;
    if (n) std::memcpy(field, text, n * sizeof(WCHAR));
}

// The offsets of a key's items in list order; 0 when the key is absent.
DWORD ListItems(ZpdFile* file, LPCSTR key, ZpdListHeader* header) {
    const DWORD entry = ZpdFindRecord(file, key);
    // The list header lies at a fixed distance from the record found. A header that cannot be read
    // also gives 0, so callers test the result alone and then walk header->indexTable.
    if (!entry || !ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, header)) return 0;
    return entry;
}

const OEMDEV& DefaultRecord() { return GetBuiltInDefaults()->OemDev; }

// Closes the printer on every way out of SetEasySetPreset; a handle that was never opened stays
// null and is left alone.
struct PrinterHolder {
    HANDLE h = nullptr;
    ~PrinterHolder() {
        if (h) ClosePrinter(h);
    }
};

}  // namespace

// Turns the escapes of a stored comment into characters: \n becomes CR LF, \r vanishes, and any
// other escaped character stands for itself. So A\nB\\C gives A, CR, LF, B, \, C. A lone backslash
// at the end is dropped, and null text gives an empty comment.
void UnescapePresetComment(const WCHAR* text, WCHAR (&out)[256]) {
    std::memset(out, 0, sizeof out);
    size_t n = 0;
    for (const WCHAR* p = text; p && *p && n < 255; ++p) {
        if (*p == u'\\' && p[1]) {
            const WCHAR c = *++p;
            if (c == u'n') {
                // A line break takes two places, written only while both fit.
                if (n + 2 <= 254) {
                    out[n] = u'\r';
                    out[n + 1] = u'\n';
                }
                // The count moves on even when the pair was not written, which ends the loop. With
                // n at 253 nothing is stored, n becomes 255, and the cleared places end the text
                // after 253 characters.
                n += 2;
                continue;
            }
            // The \n escape already writes its own CR, so the sequence \r\n yields one line break
            // and not a doubled CR.
            if (c == u'r') continue;
            out[n++] = c;
            continue;
        }
        if (*p == u'\\') continue;
        out[n++] = *p;
    }
    // A line break met at n = 254 leaves n at 256, one past the last index, so it is pulled back
    // before the terminator is written.
    if (n > 255) n = 255;
    out[n] = 0;
}

// Needs entry->szKey set already, since the list of texts is looked up under it. Items that cannot
// be read are skipped, so TRUE means the list was found, not that both texts were filled.
BOOL LoadFactoryPresetName(ZpdFile* file, FactoryPresetName* entry) {
    CHAR key[300];
    // The prefix takes 12 characters, so a preset key of up to 247 fits the limit of 259.
    if (wnsprintfA(key, sizeof key, "EasySetName_%s", entry->szKey) <= 0 || lstrlenA(key) > 259) return FALSE;
    ZpdListHeader lh = {};
    if (!ListItems(file, key, &lh)) return FALSE;
    for (DWORD i = 0; i < lh.count && i < 64; ++i) {
        DWORD at = 0;
        ZpdTextItem item = {};
        CHAR name[ZPD_STRING_BUFFER] = {};
        // Three steps lead to a text: the index table holds a 4-byte offset per item (item 3 at
        // +12), that offset leads to a 16-byte item, and the item holds the places of its name and
        // text.
        if (!ZpdRead4(file, lh.indexTable + 4 * i, &at) || !ZpdRead16(file, at, &item) ||
            !ZpdReadString(file, item.name, name))
            continue;
        WCHAR text[ZPD_LONG_STRING_BUFFER] = {};
        if (!ZpdReadLongWideString(file, item.text, text)) continue;
        // A limit of 8 covers "comment" and its terminator, so a longer name such as "comments"
        // does not match.
        if (SameNoCaseA(name, "name", 8))
            CopyField(entry->szName, 32, text);
        else if (SameNoCaseA(name, "comment", 8))
            UnescapePresetComment(text, entry->szComment);
    }
    return TRUE;
}

// The caller frees the table with FreeFactoryPresetNames. A list of more than 256 entries is
// refused whole, not cut short, and the count stays 0 whenever null is returned.
FactoryPresetName* LoadFactoryPresetNames(ZpdFile* file, DWORD* pCount) {
    *pCount = 0;
    ZpdListHeader lh = {};
    if (!file || !ListItems(file, "EasySet", &lh) || !lh.count || lh.count > 256) return nullptr;
    auto* table = static_cast<FactoryPresetName*>(Zero(sizeof(FactoryPresetName) * lh.count));
    if (!table) return nullptr;
    for (DWORD i = 0; i < lh.count; ++i) {
        DWORD at = 0;
        ZpdTextItem item = {};
        // A row that fails keeps its place, so the count covers every item of the list, including
        // rows without texts.
        if (!ZpdRead4(file, lh.indexTable + 4 * i, &at) || !ZpdRead16(file, at, &item) ||
            !ZpdReadString(file, item.name, table[i].szKey, sizeof table[i].szKey))
            continue;
        LoadFactoryPresetName(file, &table[i]);
    }
    *pCount = lh.count;
    return table;
}

void FreeFactoryPresetNames(FactoryPresetName* table) { Release(table); }

// A driver name ending in " Mono" needs only its base at the start of the model: "AB 20 Mono"
// accepts "AB 20" and also any longer model that begins so. Other names must match in full, and
// case counts in both branches.
BOOL FactoryPresetModelMatches(const WCHAR* model, const WCHAR* driverName) {
    if (!model || !driverName) return FALSE;
    const int n = lstrlenW(driverName);
    static constexpr WCHAR kMono[] = u" Mono";
    if (n >= 5 && std::memcmp(driverName + n - 5, kMono, 5 * sizeof(WCHAR)) == 0) {
        const int base = n - 5;
        return lstrlenW(model) >= base &&
               std::memcmp(model, driverName, static_cast<size_t>(base) * sizeof(WCHAR)) == 0;
    }
    return lstrcmpW(model, driverName) == 0;
}

// Finds the built-in watermark with the same key and takes over its title, text and font name; the
// other watermark settings stay as the preset has them. Without a key or a match nothing changes.
void LocalizeFactoryWatermark(OEMDEV* s) {
    const WatermarkRecord* list = BuiltInWatermarkList();
    if (!s->WmkInfo.szKey[0] || !list) return;
    for (DWORD i = 0; i < BUILTIN_WATERMARKS && list[i].szKey[0]; ++i) {
        if (!SameNoCaseA(list[i].szKey, s->WmkInfo.szKey, 31)) continue;
        CopyField(s->WmkInfo.szWmkTitle, 32, list[i].szWmkTitle);
        CopyField(s->WmkInfo.szWmkStr, 129, list[i].szWmkStr);
        CopyField(s->WmkInfo.szFontName, 32, list[i].szFontName);
        return;
    }
}

// Keeps only the substitutions whose TrueType name the model also lists, in the preset's order,
// with the model's printer font data. If the second of three is unknown, the third moves up and
// the count becomes 2. When memory runs out the settings stay untouched.
void LocalizeFactoryFonts(OEMDEV* s, const OEMDEV* model) {
    OEMDEV* kept = static_cast<OEMDEV*>(Zero(sizeof(OEMDEV)));
    if (!kept) return;
    WORD count = 0;
    const WORD entries = s->SubFontEntryNum < OEMDEV_SUBFONT_MAX ? s->SubFontEntryNum : OEMDEV_SUBFONT_MAX;
    const WORD rows = model->SubFontEntryNum < OEMDEV_SUBFONT_MAX ? model->SubFontEntryNum : OEMDEV_SUBFONT_MAX;
    for (WORD i = 0; i < entries; ++i) {
        for (WORD r = 0; r < rows; ++r) {
            if (!SameNoCaseA(s->SubTTFontName[i], model->SubTTFontName[r], 31)) continue;
            std::memcpy(kept->SubTTFontName[count], model->SubTTFontName[r], 32);
            kept->SubTTFontName[count][31] = 0;
            kept->bySubPrnFontIndex[count] = model->bySubPrnFontIndex[r];
            std::memcpy(kept->SubPrnFontName[count], model->SubPrnFontName[r], 32);
            kept->SubPrnFontName[count][31] = 0;
            kept->SubTTFontNameNumber[count] = model->SubTTFontNameNumber[r];
            ++count;
            // One match per entry is enough; this also keeps count from passing entries, and so
            // within the arrays.
            break;
        }
    }
    // Whole arrays are copied back from the zeroed scratch record, which clears the slots behind
    // the last kept entry.
    std::memcpy(s->SubTTFontName, kept->SubTTFontName, sizeof s->SubTTFontName);
    std::memcpy(s->bySubPrnFontIndex, kept->bySubPrnFontIndex, sizeof s->bySubPrnFontIndex);
    std::memcpy(s->SubPrnFontName, kept->SubPrnFontName, sizeof s->SubPrnFontName);
    std::memcpy(s->SubTTFontNameNumber, kept->SubTTFontNameNumber, sizeof s->SubTTFontNameNumber);
    s->SubFontEntryNum = count;
    Release(kept);
}

// Reads the preset file into a full settings record, adapts it to the language if the header asks
// for it, and writes it to a fresh document from which the returned record is cloned. The caller
// owns the result; null means some step failed.
PresetRecord* LoadFactoryPresetFile(LPCWSTR path, const FactoryPresetName* table, DWORD count, LPCSTR key,
                                    LPCWSTR language) {
    IniDocument* doc = path ? ReadIniFile(path) : nullptr;
    if (!doc) return nullptr;
    PresetNameEntry fallback = {};
    // The name and comment from the data file's table are handed to the header reader as its
    // fallback.
    for (DWORD i = 0; table && key && i < count; ++i) {
        if (!SameNoCaseA(table[i].szKey, key, 259)) continue;
        std::memcpy(fallback.szName, table[i].szName, sizeof fallback.szName);
        std::memcpy(fallback.szComment, table[i].szComment, sizeof fallback.szComment);
        break;
    }
    SettingsFileHeader h = {};
    std::memcpy(h.magic, SETTINGS_MAGIC, 4);
    BOOL localised = FALSE;
    PresetRecord* record = nullptr;
    OEMDEV* settings = static_cast<OEMDEV*>(Zero(sizeof(OEMDEV)));
    IniDocument* out = CreateIniDocument();
    if (settings && out && ReadWriteEasySetHeader(0, doc, &fallback, &h, &localised)) {
        std::memset(h.groupFlags, 0, sizeof h.groupFlags);
        h.wDefaultMark = h.wIconShown = h.wIconNumber = 0;
        // The built-in defaults go in first, and the file's section is then read over them.
        std::memcpy(settings, &DefaultRecord(), sizeof(OEMDEV));
        BYTE all[SETTINGS_GROUP_FLAGS];
        std::memset(all, 1, sizeof all);
        SerializeOEMDevSection(0, doc, FALSE, settings, all, nullptr);
        if (localised) {
            CopyField(h.language, 8, language);
            LocalizeFactoryWatermark(settings);
            LocalizeFactoryFonts(settings, &DefaultRecord());
        }
        if (ReadWriteEasySetHeader(1, out, nullptr, &h, nullptr) &&
            SerializeOEMDevSection(1, out, FALSE, settings, nullptr, nullptr))
            record = ClonePresetRecord(out, &h);
    }
    FreeIniDocument(out);
    FreeIniDocument(doc);
    Release(settings);
    return record;
}

BOOL InstallFactoryPreset(HANDLE hPrinter, const PresetRecord* record) {
    if (!hPrinter || !record) return FALSE;
    OEMDEV* settings = static_cast<OEMDEV*>(Zero(sizeof(OEMDEV)));
    if (!settings) return FALSE;
    std::memcpy(settings, &DefaultRecord(), sizeof(OEMDEV));
    // Only lack of memory stops the installation. After any other read failure the record, which
    // began as the defaults, is still stored.
    BOOL ok = ReadPresetOEMDev(record, settings, nullptr) || GetLastError() != ERROR_NOT_ENOUGH_MEMORY;
    if (ok) {
        // Set after the read, so that kind and name from the preset's own settings cannot replace
        // them.
        settings->byPresetKind = PRESET_KIND_SHARED;
        CopyField(settings->szPresetName, 32, record->header.name);
        ok = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"EasySetFirstOEMDev"), REG_BINARY,
                             reinterpret_cast<BYTE*>(settings), sizeof(OEMDEV)) == ERROR_SUCCESS;
    }
    Release(settings);
    return ok;
}

// Runs once per printer: a stored non-zero DWORD marks the work as done. Otherwise each listed
// file is screened by header, language and model, loaded, and gathered in a list that is saved as
// the shared presets.
BOOL WINAPI SetEasySetPresetByHandle(HANDLE hPrinter) {
    if (!hPrinter) return FALSE;
    DWORD installed = 0, type = 0, needed = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"SetEasySetPreset"), &type, reinterpret_cast<BYTE*>(&installed),
                        sizeof installed, &needed) == ERROR_SUCCESS &&
        needed == sizeof installed && installed)
        return TRUE;
    WCHAR driver[37] = {}, language[8] = {};
    CopyField(driver, 37, GetPrinterDriverName(hPrinter));
    CopyField(language, 8, GetLanguageTag());
    WCHAR folder[MAX_PATH], dataPath[MAX_PATH];
    // The file name is appended directly, so the folder must end with its separator.
    if (!ProcModuleFolder(folder) || wnsprintfW(dataPath, MAX_PATH, u"%sZELTOR_D.ZPD", folder) <= 0) return FALSE;
    ZpdFile* file = ZpdOpen(dataPath);
    if (!file) return FALSE;
    PresetList* list = CreatePresetList();
    DWORD names = 0;
    FactoryPresetName* table = LoadFactoryPresetNames(file, &names);
    CHAR defaultKey[260] = {};
    ZpdReadDefaultName(file, "EasySet", defaultKey, sizeof defaultKey);
    ZpdListHeader lh = {};
    const DWORD items = ListItems(file, "EasySet", &lh) ? (lh.count > 256 ? 256 : lh.count) : 0;
    for (DWORD i = 0; list && i < items; ++i) {
        DWORD at = 0;
        ZpdTextItem item = {};
        CHAR key[260] = {};
        WCHAR fileName[ZPD_STRING_BUFFER] = {}, path[MAX_PATH];
        if (!ZpdRead4(file, lh.indexTable + 4 * i, &at) || !ZpdRead16(file, at, &item) ||
            !ZpdReadString(file, item.name, key) || !ZpdReadWideString(file, item.text, fileName))
            continue;
        // The file lies in the library's folder: a name that climbs out of it is not taken.
        bool inFolder = true;
        // Two dots in a row anywhere refuse the name, so "a..b" is skipped too.
        for (const WCHAR* p = fileName; *p; ++p)
            if (*p == u'/' || *p == u'\\' || (p[0] == u'.' && p[1] == u'.')) inFolder = false;
        if (!inFolder || wnsprintfW(path, MAX_PATH, u"%s%s", folder, fileName) <= 0) continue;
        SettingsFileHeader header = {};
        if (!ReadPresetFileHeader(path, &header) || header.versionnum != SETTINGS_FORMAT_VERSION) continue;
        // The fixed-size header fields get a terminator before they are read as strings.
        header.language[7] = header.model[36] = 0;
        // A file that names no language suits every language.
        if (header.language[0] && !SameNoCase(header.language, language, 8)) continue;
        if (!FactoryPresetModelMatches(header.model, driver)) continue;
        PresetRecord* r = LoadFactoryPresetFile(path, table, names, key, language);
        if (!r) continue;
        r->dwDefaultEntry = 0;
        std::memset(r->header.groupFlags, 0, sizeof r->header.groupFlags);
        r->header.wDefaultMark = 1;
        // The first preset of a name wins. A refused record is freed here; an accepted one is left
        // to the list.
        if (FindPreset(list, r->header.name, 0) || !AddPresetToList(list, r, 0)) {
            FreePresetRecord(r);
            continue;
        }
        // Reached only by a preset that was added, so a default that was screened out is not
        // installed.
        if (defaultKey[0] && SameNoCaseA(key, defaultKey, 260)) InstallFactoryPreset(hPrinter, r);
    }
    BOOL ok = FALSE;
    // The mark is written only after the save succeeded, so a failed run is tried again at the
    // next call.
    if (list && SaveSharedPresets(list, hPrinter)) {
        DWORD one = 1;
        ok = SetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"SetEasySetPreset"), REG_DWORD,
                             reinterpret_cast<BYTE*>(&one), sizeof one) == ERROR_SUCCESS;
    }
    FreeFactoryPresetNames(table);
    DestroyPresetList(list);
    ZpdClose(file);
    return ok;
}

BOOL WINAPI SetEasySetPreset(LPCWSTR printerName) {
    // Administer access is requested because the work writes printer data.
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    PrinterHolder printer;
    if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer.h, &defaults) || !printer.h)
        return FALSE;
    return SetEasySetPresetByHandle(printer.h);
}
