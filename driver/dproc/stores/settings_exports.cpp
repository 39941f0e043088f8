// The settings import and export exports, the printer-wide settings block in its printer-data values,
// the header check of an imported file, and the result messages.
#include "stores/settings_exports.h"
#include "device/papers/papers.h"
#include "settings/text/serializer_support.h"
#include "stores/settings_lists.h"
#include "stores/per_page_entry.h"
#include "stores/preset_lists.h"
#include "stores/preset_store.h"
#include "settings/registry_change.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "device/user_store.h"
#include "dproc_exports.h"
#include "base/custom_paper_block.h"
#include "base/inter_sheet_lists.h"
#include "base/printer_facts.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/text_rules.h"
#include "settings/text/ini_document.h"
#include "model_data.h"
#include "password_codec.h"
#include "private_devmode.h"
#include "proc_state.h"
#include "settings_records.h"
#include "settings/text/settings_sections.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"

namespace {

constexpr DWORD kArgChars = 260;                  // 259 characters and the NUL
constexpr WCHAR kDriverVersionText[] = u"1.2.6";  // the version of this build of the driver

// Null, empty and overlong texts fail, and out is cleared first, so it then reads as an empty
// string. The limit counts bytes: 259 pass, because the NUL takes the last of the 260 places. What
// a failure means is up to the caller: no printer, a bad file, or nothing to do.
bool ToWide(LPCSTR text, WCHAR (&out)[kArgChars]) {
    std::memset(out, 0, sizeof out);
    if (!text || !text[0]) return false;
    if (std::strlen(text) >= kArgChars) return false;
    return MultiByteToWideChar(CP_ACP, 0, text, -1, out, kArgChars) > 0;
}

// Folds only the letters a to z, so the result does not depend on the locale: "en-us" equals
// "EN-US", while accented letters must match exactly. Both texts must end in a NUL, which is also
// where equal texts stop.
bool SameNoCase(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        WCHAR x = *a, y = *b;
        if (x >= u'a' && x <= u'z') x = static_cast<WCHAR>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<WCHAR>(y - 32);
        if (x != y) return false;
        if (!x) return true;
    }
}

// An open printer and its current DEVMODE, released on every path.
struct OpenedPrinter {
    // Filled by ToWide before Open; DocumentPropertiesW needs the name as well as the handle.
    WCHAR name[kArgChars] = {};
    HANDLE handle = nullptr;
    DEVMODEW* devMode = nullptr;
    LONG cbDevMode = 0;
    // Found through devMode and not freed on its own. What is changed through it is what
    // StoreDevMode hands to the spooler.
    OEMDEV* oemDev = nullptr;
    // Set by the import alone, when the printer opened with full access; it decides whether
    // printer-wide data is stored too.
    bool admin = false;
    ~OpenedPrinter() {
        if (devMode) HeapFree(GetProcessHeap(), 0, devMode);
        if (handle) ClosePrinter(handle);
    }
    // Access 0 passes no defaults, which asks the spooler for its default access. The import
    // relies on being able to call this again with 0 after full access was refused.
    bool Open(ACCESS_MASK access) {
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
        return OpenPrinterW(name, &handle, access ? &defaults : nullptr) && handle;
    }
    // The user's current DEVMODE: 0, or the result code.
    LONG ReadDevMode() {
        // With mode 0 the call only returns the number of bytes needed, private part included;
        // zero or less is a failure. Run this once per object, after Open: a second run would
        // overwrite the pointer the destructor frees.
        cbDevMode = DocumentPropertiesW(nullptr, handle, name, nullptr, nullptr, 0);
        if (cbDevMode <= 0) return SETTINGS_NO_DEVMODE;
        devMode = static_cast<DEVMODEW*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<size_t>(cbDevMode)));
        if (!devMode) return SETTINGS_NO_MEMORY;
        if (DocumentPropertiesW(nullptr, handle, name, devMode, nullptr, DM_OUT_BUFFER) != IDOK)
            return SETTINGS_NO_DEVMODE;
        oemDev = FindOEMDevPtr(devMode);
        return oemDev ? SETTINGS_OK : SETTINGS_NO_DEVMODE;
    }
    // Level 9 (the user's default), and level 8 (the printer's) when the caller administers it.
    bool StoreDevMode(bool printerDefault) {
        // The checksum covers the private settings as they are now, so every change to oemDev has
        // to be made before this call.
        OEMDevStoreChecksum(oemDev);
        PRINTER_INFO_9W user = {devMode};
        // The user's default goes first, and if it fails the printer's is not tried. The two
        // stores are not undone here; callers hold a RegistryChange around them for that.
        if (!SetPrinterW(handle, 9, reinterpret_cast<BYTE*>(&user), 0)) return false;
        if (!printerDefault) return true;
        PRINTER_INFO_8W global = {devMode};
        return SetPrinterW(handle, 8, reinterpret_cast<BYTE*>(&global), 0) != FALSE;
    }
};

// Owns the work block. Allocation may fail, so each user tests work before touching it.
// FreeSettingsWork runs first because it still needs the block that HeapFree then releases. The
// pOemDev put into it is borrowed from the DEVMODE or from a separate copy.
struct WorkHolder {
    SettingsWork* work = AllocSettingsWork();
    ~WorkHolder() {
        if (!work) return;
        FreeSettingsWork(work);
        HeapFree(GetProcessHeap(), 0, work);
    }
};

// What the latest import or default of this thread cut to its fields, as text lines.
thread_local CutValueList t_cuts;
// Sized for an average of 120 characters a line, plus 80 for the closing "more values" line. It
// outlives the call that fills it, so the returned pointer holds until the same thread asks again.
thread_local CHAR t_cutText[kCutValuesMax * 120 + 80];

struct DocHolder {
    IniDocument* doc = nullptr;
    ~DocHolder() { FreeIniDocument(doc); }
};

// Offset is in bytes, capacity in characters with the NUL included: a capacity of 8 keeps at most
// 7 characters. The field is cleared whole first, so a short or null text leaves no old characters
// behind. Going through memcpy means the field need not be aligned.
void CopyText(SettingsFileHeader* h, size_t offset, size_t capacity, const WCHAR* text) {
    BYTE* field = reinterpret_cast<BYTE*>(h) + offset;
    std::memset(field, 0, capacity * sizeof(WCHAR));
    size_t n = 0;
    while (text && text[n] && n + 1 < capacity) ++n;
    if (n) std::memcpy(field, text, n * sizeof(WCHAR));
}

// The counterpart of CheckSettingsFileHeader, which compares the format number, model and language
// written here. The capacities 37 and 8 must stay the same in both, or a long name cut here would
// no longer match there.
void FillExportHeader(HANDLE hPrinter, SettingsFileHeader* h) {
    std::memset(h, 0, sizeof *h);
    std::memcpy(h->magic, SETTINGS_MAGIC, 4);
    h->versionnum = SETTINGS_FORMAT_VERSION;
    CopyText(h, offsetof(SettingsFileHeader, name), 32, u"DD-SETTING");
    CopyText(h, offsetof(SettingsFileHeader, model), 37, GetPrinterDriverName(hPrinter));
    CopyText(h, offsetof(SettingsFileHeader, version), 16, kDriverVersionText);
    CopyText(h, offsetof(SettingsFileHeader, system), 32, sizeof(void*) == 8 ? u"Windows NT x64" : u"Windows NT x86");
    CopyText(h, offsetof(SettingsFileHeader, language), 8, GetLanguageTag());
    std::memcpy(h->groupFlags, CurrentGroupFlags(), SETTINGS_GROUP_FLAGS);
}

// The first [OEMDEV] section holds at least one key: a file without it carries no document settings.
bool HasOemDevSection(const IniDocument* doc) {
    // The first section with exactly this name decides. If it holds no key the answer is no, even
    // when a second [OEMDEV] further down has some.
    for (DWORD sec = 0; sec < IniSectionCount(doc); ++sec) {
        const WCHAR* name = IniSectionName(doc, sec);
        if (!name || std::u16string_view(name) != u"OEMDEV") continue;
        for (DWORD l = 0; l < IniLineCount(doc, sec); ++l)
            if (IniLineKey(doc, sec, l)) return true;
        return false;
    }
    return false;
}

// A count's text is a whole number: an optional sign and digits, nothing else.
bool CountIsNumber(const IniDocument* doc, const WCHAR* section, const WCHAR* key) {
    // A missing count passes; whether a count has to be there is for the other checks to say. An
    // empty value or a lone sign fails: "+12" is accepted, "-" and "12a" are not.
    if (!IniKeyExists(doc, section, key)) return true;
    WCHAR raw[64] = {};
    if (!GetIniValue(doc, section, key, u"", raw, 64)) return false;
    const WCHAR* c = raw;
    if (*c == u'-' || *c == u'+') ++c;
    if (!*c) return false;
    for (; *c; ++c)
        if (*c < u'0' || *c > u'9') return false;
    return true;
}

// Runs before CountedEntriesPresent, which reads two of these counts as integers and loops up to
// them.
bool CountsAreNumbers(const IniDocument* doc) {
    for (DWORD n = 1; n <= SETTINGS_PER_PAGE_LISTS; ++n) {
        WCHAR section[16];
        NumberedKey(section, 16, "InterSheet", n, "");
        if (!CountIsNumber(doc, section, u"ISPerPageNum")) return false;
    }
    const struct {
        const WCHAR* section;
        const WCHAR* key;
    } counts[] = {
        {u"Overlay", u"FormListNum"},        {u"Watermark_Private", u"WMInfoCnt"}, {u"Watermark_Public", u"WMInfoCnt"},
        {u"Watermark_Order", u"WMOrderCnt"}, {u"DeviceOption", u"OptionCount"},    {u"CustomPaper", u"PaperCount"},
    };
    for (const auto& c : counts)
        if (!CountIsNumber(doc, c.section, c.key)) return false;
    return true;
}

// Every custom paper and device option the file counts is in it.
bool CountedEntriesPresent(const IniDocument* doc) {
    LONG papers = 0, options = 0;
    GetIniInt(doc, u"CustomPaper", u"PaperCount", &papers);
    GetIniInt(doc, u"DeviceOption", u"OptionCount", &options);
    // A count of 2 asks for the width and length of papers 1 and 2. The second bound keeps a huge
    // count from driving the loop past what the settings can hold; entries beyond it are not
    // looked for. A zero or negative count asks for nothing.
    for (LONG i = 1; i <= papers && i <= SETTINGS_CUSTOM_PAPER_ENTRIES; ++i)
        for (const char* side : {"width", "length"}) {
            WCHAR key[32];
            NumberedKey(key, 32, side, static_cast<DWORD>(i), "");
            if (!IniKeyExists(doc, u"CustomPaper", key)) return false;
        }
    for (LONG i = 1; i <= options && i <= SETTINGS_DEVICE_OPTIONS; ++i) {
        WCHAR key[32];
        NumberedKey(key, 32, "Option", static_cast<DWORD>(i), "");
        if (!IniKeyExists(doc, u"DeviceOption", key)) return false;
    }
    return true;
}

// Each custom paper read lies within the sizes the Custom Paper dialog accepts.
bool CustomPapersAllowed(const SettingsWork* work) {
    // The work keeps the papers as plain bytes, so they are copied into a typed block to be read.
    // The assertion stops the build if the two sizes ever drift apart.
    CustomPaperBlock block;
    static_assert(sizeof block == sizeof work->customPapers);
    std::memcpy(&block, work->customPapers, sizeof block);
    // nLocal comes from the data being checked, so the loop is held to the number of entries the
    // block has room for.
    for (SHORT i = 0; i < block.nLocal && i < SETTINGS_CUSTOM_PAPER_ENTRIES; ++i)
        if (!CustomPaperSidesAllowed(block.Entries[i].nWidth, block.Entries[i].nLength)) return false;
    return true;
}

// A full settings file names its driver, format and language and ends with [CustomPaper]: a file
// without them is no settings file, or one cut short.
bool IsWholeSettingsFile(const IniDocument* doc) {
    // Only the presence of the keys is tested here; their values are judged after the read, by
    // CheckSettingsFileHeader.
    return IniKeyExists(doc, u"DriverInfo", u"model") && IniKeyExists(doc, u"DriverInfo", u"versionnum") &&
           IniKeyExists(doc, u"DriverInfo", u"language") && IniKeyExists(doc, u"CustomPaper", u"PaperCount");
}

// Reads and checks a settings file into work (over the settings work already holds): 0 or the code.
LONG ReadSettingsFile(HANDLE hPrinter, LPCSTR path, SettingsWork* work, DocHolder* doc) {
    // Checks the raw document first, then reads it into work, then checks the papers and the
    // header, which exist only after that read. On failure work may already be partly overwritten,
    // so the caller must drop it. The parsed document stays in doc for the caller, since the
    // import takes the My Tab sections from it and the default store keeps its text.
    WCHAR widePath[kArgChars];
    if (!ToWide(path, widePath)) return SETTINGS_BAD_FILE;
    doc->doc = ReadIniFile(widePath);
    // The error code has to be fetched before any other call can replace it.
    if (!doc->doc) return GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? SETTINGS_NO_MEMORY : SETTINGS_BAD_FILE;
    // Keys the settings do not have are passed over; counts that are no numbers, entries a count names
    // and the file lacks, a file without document settings and papers the driver cannot take are not.
    if (!IsWholeSettingsFile(doc->doc) || !HasOemDevSection(doc->doc) || !CountsAreNumbers(doc->doc) ||
        !ListSectionsComplete(doc->doc) || !CountedEntriesPresent(doc->doc))
        return SETTINGS_BAD_FILE;
    // Read without the printer: nothing is stored before the header is checked.
    t_cuts = CutValueList{};
    // Registers this thread's list for the one read that follows and takes it out again before any
    // return, so later serializer calls do not add to it.
    NoteCutValues(&t_cuts);
    // The leading 0 reads from the document into work; the export passes 1 to write.
    const BOOL read = SerializeSettingsFile(0, doc->doc, nullptr, work);
    NoteCutValues(nullptr);
    if (!read || !CustomPapersAllowed(work)) return SETTINGS_BAD_FILE;
    return CheckSettingsFileHeader(hPrinter, &work->header);
}

}  // namespace

// On failure the caller's options are left as they were. A block that was never stored counts as
// success, and the import treats its own copy of the block the same way.
LONG ReadDeviceOptions(HANDLE hPrinter, DEVOPTION* devOption) {
    if (!devOption) return SETTINGS_READ_BLOCK;
    auto* block = static_cast<DEVMODEEXT*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DEVMODEEXT)));
    if (!block) return SETTINGS_READ_BLOCK;
    DWORD error = 0;
    LONG rc = SETTINGS_OK;
    if (ReadPrivateDevModeChunks(hPrinter, block, &error))
        *devOption = block->DevOption;
    else if (error == ERROR_FILE_NOT_FOUND)
        std::memcpy(devOption, ProcBuiltInDevOption(), sizeof(DEVOPTION));
    else
        rc = SETTINGS_READ_BLOCK;
    HeapFree(GetProcessHeap(), 0, block);
    return rc;
}

// Version, driver and language are tested in that order and the first mismatch gives the code, so
// a file of another format and another driver reports the version. A null header counts as another
// version.
LONG CheckSettingsFileHeader(HANDLE hPrinter, const SettingsFileHeader* header) {
    if (!header || header->versionnum != SETTINGS_FORMAT_VERSION) return SETTINGS_OTHER_VERSION;
    WCHAR model[37], language[8];
    std::memcpy(model, reinterpret_cast<const BYTE*>(header) + offsetof(SettingsFileHeader, model), sizeof model);
    std::memcpy(language, reinterpret_cast<const BYTE*>(header) + offsetof(SettingsFileHeader, language),
                sizeof language);
    // The texts come from a file and may fill their fields to the last character, so each copy
    // gets its terminator by force before it is compared.
    model[36] = language[7] = 0;
    WCHAR driver[37] = {};
    // Cuts the printer's driver name to 36 characters, exactly as the export did, so a longer name
    // still matches its own file. The comparison after it is case-sensitive, unlike that of the
    // language.
    lstrcpynW(driver, GetPrinterDriverName(hPrinter), 37);
    if (std::u16string_view(model) != std::u16string_view(driver)) return SETTINGS_OTHER_DRIVER;
    WCHAR tag[8] = {};
    lstrcpynW(tag, GetLanguageTag(), 8);
    if (!SameNoCase(language, tag)) return SETTINGS_OTHER_LANGUAGE;
    return SETTINGS_OK;
}

// Gathers the settings from the user's DEVMODE, the separately stored lists and the printer-wide
// values into one work block, serializes that into a document in memory and writes the file at the
// end. Nothing is stored on the printer, so the default access is enough.
LONG WINAPI DUVUROZ_SettingExport(LPCSTR printerName, LPCSTR path) {
    OpenedPrinter p;
    WCHAR widePath[kArgChars];
    if (!ToWide(printerName, p.name) || !p.Open(0)) return SETTINGS_NO_PRINTER;
    if (!ToWide(path, widePath)) return SETTINGS_WRITE_FILE;
    WorkHolder w;
    if (!w.work) return SETTINGS_NO_MEMORY;
    SettingsWork* work = w.work;
    FillExportHeader(p.handle, &work->header);
    if (const LONG rc = p.ReadDevMode()) return rc;
    work->pOemDev = p.oemDev;
    BYTE method = 0;
    // The output method also has a stored value of its own, which wins over the one in the
    // DEVMODE. The change stays in memory, because the export does not store the DEVMODE.
    if (ReadOutputMethodValue(p.handle, &method)) p.oemDev->nOutputMethod = method;
    WCHAR driver[MAX_PATH] = {};
    GetDriverName(p.handle, driver);
    for (LONG n = 1; n <= SETTINGS_PER_PAGE_LISTS; ++n) {
        // Lists are numbered from 1 and kept from index 0, so list 1 sits in pLists[0]. The import
        // uses the same shift when it writes them back.
        work->pLists[n - 1] = ReadInterSheetList(p.name, driver, n);
        if (!work->pLists[n - 1]) return SETTINGS_NO_MEMORY;
        // A list the user never named goes out with its defaults.
        InitPerPageList(work->pLists[n - 1], n);
    }
    if (!LoadSettingsLists(p.handle, p.name, driver, work) || !FillProfileNamesFromPrinter(p.handle, work))
        return SETTINGS_NO_MEMORY;
    if (ReadDeviceOptions(p.handle, &work->devOption)) return SETTINGS_READ_BLOCK;
    ReadCustomPaperBlock(p.handle, work->customPapers);
    work->excelJobCtrl = static_cast<DWORD>(ReadExcelJobCtrl(ProcModel(), p.handle));
    DocHolder doc;
    doc.doc = CreateIniDocument();
    if (!doc.doc) return SETTINGS_NO_MEMORY;
    if (!SerializeSettingsFile(1, doc.doc, p.handle, work)) return SETTINGS_WRITE_FILE;
    // The My Tab sections join the same file; they never refuse the export.
    ExportMyTabSettings(p.handle, p.name, doc.doc, &work->devOption);
    // The path is first used here, so a failure in any earlier step leaves an existing file at
    // that path untouched.
    if (!WriteIniFile(doc.doc, widePath)) return SETTINGS_WRITE_FILE;
    return SETTINGS_OK;
}

LONG WINAPI DUVUROZ_SettingImport(LPCSTR printerName, LPCSTR path) {
    // Cleared before anything can fail, so an import refused early does not report the cuts of the
    // one before it.
    t_cuts = CutValueList{};
    OpenedPrinter p;
    if (!ToWide(printerName, p.name)) return SETTINGS_NO_PRINTER;
    // Without full access the import still goes on for the user: the per-page lists, output method
    // and user's DEVMODE are stored, while the printer-wide block, the custom papers and the
    // printer's default DEVMODE are left alone.
    p.admin = p.Open(PRINTER_ALL_ACCESS);
    if (!p.admin && !p.Open(0)) return SETTINGS_NO_PRINTER;
    // Everything from here to the last store is one change.
    RegistryChange change;
    // If the change could not be started, failed stores could not be taken back, so nothing is
    // attempted.
    if (!change.on) return SETTINGS_STORE_DEVMODE;
    WorkHolder w;
    if (!w.work) return SETTINGS_NO_MEMORY;
    SettingsWork* work = w.work;
    if (const LONG rc = p.ReadDevMode()) return rc;
    // The file's settings go over the user's current ones: keys the file lacks keep their values.
    work->pOemDev = p.oemDev;
    if (ReadDeviceOptions(p.handle, &work->devOption)) return SETTINGS_READ_BLOCK;
    ReadCustomPaperBlock(p.handle, work->customPapers);
    work->excelJobCtrl = static_cast<DWORD>(ReadExcelJobCtrl(ProcModel(), p.handle));
    DocHolder doc;
    // No settings have been stored up to here; a refused file therefore leaves the printer as it
    // was.
    if (const LONG rc = ReadSettingsFile(p.handle, path, work, &doc)) return rc;
    DEVMODEEXT* block = nullptr;
    struct Release {
        // A reference, because block is still null at this point and gets its memory only in the
        // administrator branch below.
        DEVMODEEXT*& p;
        ~Release() {
            if (p) HeapFree(GetProcessHeap(), 0, p);
        }
    } release{block};
    if (p.admin) {
        // The stored block is read back whole because only its device options come from the file;
        // the rest has to be written again unchanged.
        block = static_cast<DEVMODEEXT*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DEVMODEEXT)));
        if (!block) return SETTINGS_NO_MEMORY;
        DWORD error = 0;
        if (!ReadPrivateDevModeChunks(p.handle, block, &error)) {
            // A printer whose device settings were never stored gets a fresh block, as its device
            // options were read; any other failure refuses the import.
            if (error != ERROR_FILE_NOT_FOUND) return SETTINGS_IMPORT_BLOCK;
            Prc_ResetDevDMode(block);
        }
    }
    // Every store below is checked: a failed one drops the whole change, so nothing of the file is kept.
    // The file's My Tab sections: their bytes go into the device options, the arrangement to its store.
    if (!ImportMyTabSettings(p.handle, p.name, doc.doc, &work->devOption)) return SETTINGS_STORE_DEVMODE;
    // Has to follow ImportMyTabSettings, which may still change the device options; an earlier
    // copy would miss those bytes.
    if (block) block->DevOption = work->devOption;
    WCHAR driver[MAX_PATH] = {};
    GetDriverName(p.handle, driver);
    for (LONG n = 1; n <= SETTINGS_PER_PAGE_LISTS; ++n)
        if (!WriteInterSheetList(p.name, driver, n, work->pLists[n - 1])) return SETTINGS_STORE_DEVMODE;
    // Receives the number of forms from StoreSettingsLists. The selection can be clamped only
    // after that call, when the counts of what is really stored are known.
    DWORD forms = 0;
    if (!StoreSettingsLists(work, p.name, driver, p.admin, &forms)) return SETTINGS_STORE_DEVMODE;
    // The file's choices of a form and a watermark within what the stores now hold.
    ClampPresetSelection(forms, work->nShared, work->nPrivate, p.oemDev);
    // Values the model does not offer go back to its own, by the normaliser every DEVMODE goes through.
    Prc_NormalizeDMode(p.devMode, p.oemDev, 0, 0);
    // Comes after the clamping and normalising, so the standard DEVMODE fields are derived from
    // the final private values and not from what the file asked for.
    Prc_UpdateCmnDModeArea(p.devMode, p.oemDev, nullptr, FALSE, p.name);
    if (block) {
        if (!WritePrivateDevModeChunks(p.handle, block)) return SETTINGS_IMPORT_BLOCK;
        if (SetPrinterDataW(p.handle, const_cast<LPWSTR>(u"CustomPaperData"), REG_BINARY, work->customPapers,
                            SETTINGS_CUSTOM_PAPER_BYTES) != ERROR_SUCCESS)
            return SETTINGS_IMPORT_BLOCK;
    }
    // Written after normalising, so the separate value agrees with the DEVMODE. The export prefers
    // this value, and a stale one would come back in the next file.
    if (!WriteOutputMethodValue(p.handle, p.oemDev->nOutputMethod)) return SETTINGS_STORE_DEVMODE;
    // Keep is reached only when the DEVMODE was stored; any earlier return leaves the change
    // unkept, and with it every store made so far.
    if (!p.StoreDevMode(p.admin) || !change.Keep()) return SETTINGS_STORE_DEVMODE;
    return SETTINGS_OK;
}

// Builds the text anew at each call from the list of the calling thread, so it has to be asked for
// on the thread that ran the import or default.
LPCSTR WINAPI GetSettingsImportCuts(void) {
    size_t at = 0;
    t_cutText[0] = 0;
    for (DWORD i = 0; i < t_cuts.count; ++i) {
        const CutValue& c = t_cuts.values[i];
        CHAR section[64], key[160];
        WideCharToMultiByte(CP_ACP, 0, c.section, -1, section, sizeof section, nullptr, nullptr);
        WideCharToMultiByte(CP_ACP, 0, c.key, -1, key, sizeof key, nullptr, nullptr);
        const int n = std::snprintf(t_cutText + at, sizeof t_cutText - at, "[%s] %s=%ld was stored as %ld\n", section,
                                    key, static_cast<long>(c.given), static_cast<long>(c.stored));
        // snprintf returns the length the whole line needs, so a value not below the room left
        // means the line was cut. Then at stays at its start and the loop ends. A line such as
        // "[OEMDEV] nOrientation=300 was stored as 44" with its newline moves at on by 43.
        if (n <= 0 || static_cast<size_t>(n) >= sizeof t_cutText - at) break;
        at += static_cast<size_t>(n);
    }
    // Counts the values for which the list had no entry left; they are known only by number.
    if (t_cuts.dropped)
        std::snprintf(t_cutText + at, sizeof t_cutText - at, "and %lu more values\n",
                      static_cast<unsigned long>(t_cuts.dropped));
    return t_cutText;
}

// Reads a settings file over a copy of the user's private settings and the built-in device
// options, then stores the results and the file's text as printer data. The user's current DEVMODE
// is read but not changed. Unlike the import it needs full access and has no fallback.
LONG WINAPI DUVUROZ_DefaultSetting(LPCSTR printerName, LPCSTR path) {
    t_cuts = CutValueList{};
    OpenedPrinter p;
    if (!ToWide(printerName, p.name) || !p.Open(PRINTER_ALL_ACCESS)) return SETTINGS_NO_PRINTER;
    // The three default values are stored together or not at all.
    RegistryChange change;
    if (!change.on) return SETTINGS_STORE_DEFAULT;
    WorkHolder w;
    if (!w.work) return SETTINGS_NO_MEMORY;
    if (const LONG rc = p.ReadDevMode()) return rc;
    auto* copy = static_cast<OEMDEV*>(HeapAlloc(GetProcessHeap(), 0, OEMDEV_SIZE));
    if (!copy) return SETTINGS_NO_MEMORY;
    struct Release {
        OEMDEV* p;
        ~Release() { HeapFree(GetProcessHeap(), 0, p); }
    } release{copy};
    std::memcpy(copy, p.oemDev, OEMDEV_SIZE);
    // Aims the reader at the copy; pointing it at p.oemDev would write the file's values into the
    // DEVMODE that was just read.
    w.work->pOemDev = copy;
    std::memcpy(&w.work->devOption, ProcBuiltInDevOption(), sizeof(DEVOPTION));
    DocHolder doc;
    if (const LONG rc = ReadSettingsFile(p.handle, path, w.work, &doc)) return rc;
    // Done after the read, since the file may bring a preset kind and name of its own that would
    // overwrite an earlier reset.
    copy->byPresetKind = 0;  // the "Default" preset
    std::memset(copy->szPresetName, 0, sizeof copy->szPresetName);
    // Follows the preset reset, because the checksum has to cover those fields as they are stored.
    OEMDevStoreChecksum(copy);
    if (SetPrinterDataW(p.handle, const_cast<LPWSTR>(u"DefaultOEMDEV"), REG_BINARY, reinterpret_cast<BYTE*>(copy),
                        OEMDEV_SIZE) != ERROR_SUCCESS ||
        SetPrinterDataW(p.handle, const_cast<LPWSTR>(u"DefaultDevOption"), REG_BINARY,
                        reinterpret_cast<BYTE*>(&w.work->devOption), sizeof(DEVOPTION)) != ERROR_SUCCESS)
        return SETTINGS_STORE_DEFAULT;
    DWORD cb = 0;
    // Keeps the text of the parsed document, with cb as its size in bytes, and not the path, so
    // the defaults do not depend on the file staying in place.
    WCHAR* text = IniDocumentToText(doc.doc, &cb);
    if (!text) return SETTINGS_STORE_DEFAULT;
    const DWORD stored =
        SetPrinterDataW(p.handle, const_cast<LPWSTR>(u"DefaultEasySet"), REG_BINARY, reinterpret_cast<BYTE*>(text), cb);
    FreeIniText(text);
    // The && binds before the ?:, so Keep runs only when the third value was stored, and a failure
    // of either gives the store error.
    return stored == ERROR_SUCCESS && change.Keep() ? SETTINGS_OK : SETTINGS_STORE_DEFAULT;
}

// Turns the [FixSetting] section of a profile into a list of name and value pairs, applies the
// output method and colour to the DEVMODE, and stores that DEVMODE together with the list. Other
// names are passed on in the list without being checked here.
LONG WINAPI DUVUROZ_FixSetting(LPCSTR printerName, LPCSTR path) {
    OpenedPrinter p;
    WCHAR profile[kArgChars];
    if (!ToWide(printerName, p.name) || !p.Open(PRINTER_ALL_ACCESS)) return SETTINGS_NO_PRINTER;
    // The DEVMODE and the fixed list are stored together or not at all.
    RegistryChange change;
    if (!change.on) return SETTINGS_STORE_DEVMODE;
    if (const LONG rc = p.ReadDevMode()) return rc;
    FixSettingList list{};
    if (!ToWide(path, profile)) return SETTINGS_OK;  // no profile: nothing to fix
    // The key names of [FixSetting], in a buffer grown until the whole list fits.
    DWORD size = 260;
    WCHAR* names = nullptr;
    for (;;) {
        names = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size * sizeof(WCHAR)));
        if (!names) return SETTINGS_NO_MEMORY;
        const DWORD got = GetPrivateProfileStringW(u"FixSetting", nullptr, u"", names, size, profile);
        // For a list of names a full buffer makes the call return size - 2. With 260 characters a
        // result of 258 may therefore be a cut list and the next try uses 520; 257 or less is
        // complete.
        if (got < size - 2) break;
        HeapFree(GetProcessHeap(), 0, names);
        if (size > 1024 * 1024) return SETTINGS_NO_MEMORY;
        size += 260;
    }
    // Does not check for room itself, so every caller has to compare dwCount with
    // FIX_SETTING_PAIRS first. Names and values are limited to 31 bytes, which keeps the last byte
    // for the NUL.
    auto addPair = [&](const WCHAR* key, const WCHAR* value) {
        FixSettingPair& pair = list.Pairs[list.dwCount++];
        WideCharToMultiByte(CP_ACP, 0, key, -1, pair.szName, 31, nullptr, nullptr);
        WideCharToMultiByte(CP_ACP, 0, value, -1, pair.szValue, 31, nullptr, nullptr);
        pair.szName[31] = pair.szValue[31] = 0;
    };
    // The names follow one another, each with its own NUL, and an empty name ends the list. Names
    // beyond the capacity of the pair list are ignored.
    for (const WCHAR* key = names; *key && list.dwCount < FIX_SETTING_PAIRS; key += lstrlenW(key) + 1) {
        WCHAR name[260] = {}, value[259] = {};
        lstrcpynW(name, key, 260);
        GetPrivateProfileStringW(u"FixSetting", name, u"", value, 259, profile);
        // A key without a value takes no slot.
        if (!value[0]) continue;
        addPair(name, value);
        // One SelectColor line fills two slots, the second under the name SelectColor_RB with the
        // same value, if there is still room for it.
        if (SameNoCase(name, u"SelectColor") && list.dwCount < FIX_SETTING_PAIRS) addPair(u"SelectColor_RB", value);
    }
    HeapFree(GetProcessHeap(), 0, names);
    // With nothing usable in the section, both the DEVMODE and a list stored earlier stay as they
    // are.
    if (!list.dwCount) return SETTINGS_OK;
    const ModelData* model = ProcModel();
    // A pair that is turned down keeps its slot with an empty name, and dwCount does not shrink. A
    // reader of the stored list has to expect such gaps.
    for (DWORD i = 0; i < list.dwCount; ++i) {
        FixSettingPair& pair = list.Pairs[i];
        if (SameTextNoCase(pair.szName, "OutputMethod")) {
            bool found = false;
            // The model's table ends at an item with an empty name. Without a model the loop does
            // not run, and the pair is dropped as not found.
            for (const OptionWideParamItem* o = model ? model->pOutputMethod : nullptr; o && o->szName[0]; ++o)
                if (SameTextNoCase(o->szName, pair.szValue)) {
                    p.oemDev->nOutputMethod = static_cast<BYTE>(o->nValue);
                    found = true;
                    break;
                }
            if (!found) std::memset(pair.szName, 0, sizeof pair.szName);
        } else if (SameTextNoCase(pair.szName, "SelectColor")) {
            if (SameTextNoCase(pair.szValue, "Grayscale"))
                p.oemDev->nColorMode = 1;  // Grayscale of the built-in colour list
            else
                std::memset(pair.szName, 0, sizeof pair.szName);
        } else if (SameTextNoCase(pair.szName, "SelectColor_RB")) {
            // Only decides whether the pair stays in the list; the colour mode itself is set by
            // the SelectColor pair.
            if (!SameTextNoCase(pair.szValue, "Grayscale")) std::memset(pair.szName, 0, sizeof pair.szName);
        }
    }
    // The standard fields follow, or the next reader of the DEVMODE would take the old colour back.
    Prc_UpdateCmnDModeArea(p.devMode, p.oemDev, nullptr, FALSE, p.name);
    // Both the user's and the printer's default are stored, which the full access asked for at the
    // start allows.
    if (!p.StoreDevMode(true)) return SETTINGS_STORE_DEVMODE;
    if (SetPrinterDataW(p.handle, const_cast<LPWSTR>(u"DD-FixSetting"), REG_BINARY, reinterpret_cast<BYTE*>(&list),
                        sizeof list) != ERROR_SUCCESS)
        return SETTINGS_STORE_FIX;
    return change.Keep() ? SETTINGS_OK : SETTINGS_STORE_FIX;
}

namespace {

// The key names of a profile section, in a buffer grown by 260 characters until the list fits.
WCHAR* ProfileKeyNames(LPCWSTR section, LPCWSTR profile) {
    // The caller frees the result with HeapFree. A missing or empty section gives an empty list,
    // not null; null means that memory ran out or the list passed the limit of about a million
    // characters.
    for (DWORD size = 260; size <= 1024 * 1024; size += 260) {
        auto* names = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size * sizeof(WCHAR)));
        if (!names) return nullptr;
        if (GetPrivateProfileStringW(section, nullptr, u"", names, size, profile) < size - 2) return names;
        HeapFree(GetProcessHeap(), 0, names);
    }
    return nullptr;
}

// Walks the same NUL-separated list that ProfileKeyNames returns and ignores case, as the profile
// functions do with key names.
bool Listed(const WCHAR* names, const WCHAR* key) {
    for (const WCHAR* k = names; *k; k += lstrlenW(k) + 1)
        if (SameNoCase(k, key)) return true;
    return false;
}

// Chars counts characters with the NUL, cleared counts bytes: a field of 81 characters is cleared
// over 162 bytes. Clearing all of it removes the tail of a longer earlier text and supplies the
// terminator.
void PutText(BYTE* oem, size_t offset, size_t chars, size_t cleared, const WCHAR* text) {
    std::memset(oem + offset, 0, cleared);
    size_t n = 0;
    while (text[n] && n + 1 < chars) ++n;
    std::memcpy(oem + offset, text, n * sizeof(WCHAR));
}

// A password as the device protocol keeps it: code page 1252, encoded, with its 16-bit count.
bool PutPassword(HANDLE printer, BYTE* oem, size_t offset, size_t capacity, size_t countOffset, const WCHAR* text) {
    // Encoding happens in this local buffer, so a failure leaves the old password and its count in
    // place. Capacity may not exceed the 96 bytes here; the largest one in the key table is 81.
    BYTE buffer[96] = {};
    if (WideCharToMultiByte(1252, 0, text, -1, reinterpret_cast<CHAR*>(buffer), static_cast<int>(capacity), nullptr,
                            nullptr) <= 0)
        return false;
    // Encodes in place and returns the encoded length, with 0 for failure. The bytes past that
    // length are cleared before the field is filled.
    const DWORD n = EncryptUIPassword(printer, buffer, static_cast<DWORD>(capacity));
    std::memset(buffer + n, 0, sizeof buffer - n);
    if (!n || n > capacity) return false;
    std::memset(oem + offset, 0, capacity);
    std::memcpy(oem + offset, buffer, n);
    const WORD count = static_cast<WORD>(n);
    std::memcpy(oem + countOffset, &count, 2);
    // Volatile keeps these writes from being optimised away, although the buffer is not read
    // again.
    volatile BYTE* wipe = buffer;
    for (size_t i = 0; i < sizeof buffer; ++i) wipe[i] = 0;
    return true;
}

}  // namespace

// Takes each known key of [PersonalInfo] through one table that gives its rule, limits and place
// in the private settings. A key that is absent, empty or rejected leaves its field as it was and
// does not stop the others. The result is stored for the user only, not as the printer's default.
LONG WINAPI DUVUROZ_PersonalInfoImport(LPCSTR printerName, LPCSTR path) {
    WCHAR profile[kArgChars];
    if (!ToWide(path, profile)) return SETTINGS_OK;  // nothing listed: nothing to take
    WCHAR* names = ProfileKeyNames(u"PersonalInfo", profile);
    if (!names) return SETTINGS_NO_MEMORY;
    struct Release {
        WCHAR* p;
        ~Release() { HeapFree(GetProcessHeap(), 0, p); }
    } release{names};
    OpenedPrinter p;
    if (!ToWide(printerName, p.name) || !p.Open(0)) return SETTINGS_NO_PRINTER;
    // The user's stored settings and the DEVMODE change together or not at all.
    RegistryChange change;
    if (!change.on) return SETTINGS_STORE_DEVMODE;
    if (const LONG rc = p.ReadDevMode()) return rc;
    const ModelData* model = ProcModel();
    BYTE* oem = reinterpret_cast<BYTE*>(p.oemDev);
    enum Kind { TEXT, PASSWORD, SERVER, USER };
    // Maximum is the longest text the rule accepts, chars the room in the field with its NUL (80
    // and 81 for the user name), cleared the bytes to wipe. For passwords chars counts bytes and
    // countOffset locates the length. SERVER uses only the offset. A key with enabled false is
    // ignored even if the profile lists it.
    struct Key {
        const WCHAR* key;
        const char* rule;
        LONG maximum;
        Kind kind;
        size_t offset, chars, cleared, countOffset;
        bool enabled;
    } keys[] = {
#define AT(field) offsetof(OEMDEV, field)
        {u"QZUserName", "RecipientUserName", 80, USER, AT(szRecipientUserName), 81, 162, 0, true},
        {u"QZUserKey", "RecipientPassword", 64, PASSWORD, AT(byRecipientPassword), 81, 81, AT(nRecipientPasswordLen),
         true},
        {u"QZSectionName", "DepartmentName", 12, TEXT, AT(szDepartmentName), 13, 26, 0, true},
        {u"QZSectionKey", "DepartmentPassword", 8, PASSWORD, AT(byDepartmentPassword), 73, 73,
         AT(nDepartmentPasswordLen), true},
        {u"ServerSetting", nullptr, 0, SERVER, AT(nServerSetting), 0, 0, 0, true},
        {u"TreeDomainName", "TreeDomainName", 80, TEXT, AT(szTreeDomainName), 81, 162, 0,
         model && model->TreeDomainName},
        {u"ExpenseCode", "ExpenseCode", 8, TEXT, AT(szExpenseCode), 9, 18, 0, model && model->ExpenseCode},
        {u"ExpenseCodePassword", "ExpenseCodePassword", 8, PASSWORD, AT(byExpenseCodePassword), 73, 73,
         AT(nExpenseCodePasswordLen), model && model->ExpenseCodePassword},
        {u"SecurePrintId", "SecurePrintId", 16, TEXT, AT(szSecurePrintId), 17, 34, 0, true},
        {u"SecPassword", "SecPassword", 16, PASSWORD, AT(bySecPassword), 73, 73, AT(nSecPasswordLen), true},
        {u"BoxFileName", "BoxFileName", 30, TEXT, AT(szBoxFileName), 31, 62, 0, true},
        {u"BoxNum", "BoxNum", 16, TEXT, AT(szBoxNum), 17, 34, 0, true},
#undef AT
    };
    for (const Key& k : keys) {
        if (!k.enabled || !Listed(names, k.key)) continue;
        WCHAR value[260] = {};
        // The user key is taken from the lines of the file itself instead of through the profile
        // function. compare returns 0 for equal texts, hence the negation. If the file cannot be
        // read, value stays empty and the key is skipped.
        if (k.kind == PASSWORD && !std::u16string_view(k.key).compare(u"QZUserKey")) {
            TextLineList lines;
            if (ReadPersonalInfoFile(&lines, profile)) GetPersonalInfoUserKey(&lines, value, 260);
        } else {
            GetPrivateProfileStringW(u"PersonalInfo", k.key, u"", value, 260, profile);
        }
        if (!value[0]) continue;
        if (k.kind == SERVER) {
            LONG n = 0;
            const WCHAR* c = value;
            // Stops once n passes 100, long before it could overflow. "20" gives 20 and is taken;
            // "2000" stops at 200 with a digit left over, so the test below refuses it, as it does
            // "21" and "12a".
            for (; *c >= u'0' && *c <= u'9' && n <= 100; ++c) n = n * 10 + (*c - u'0');
            if (!*c && n >= 1 && n <= 20) {
                const WORD server = static_cast<WORD>(n);
                std::memcpy(oem + k.offset, &server, 2);
            }
            continue;
        }
        if (!CheckTextBoxString(k.rule, value, k.maximum)) continue;
        if (k.kind == USER) {
            // Matched with exact case. It selects the public user and leaves the stored user name
            // alone; every other accepted text becomes the name of a registered user.
            if (std::u16string_view(value) == u"Public") {
                p.oemDev->bRecipientUser = 0;
            } else {
                p.oemDev->bRecipientUser = 1;
                PutText(oem, k.offset, k.chars, k.cleared, value);
            }
        } else if (k.kind == TEXT) {
            PutText(oem, k.offset, k.chars, k.cleared, value);
        } else {
            PutPassword(p.handle, oem, k.offset, k.chars, k.countOffset, value);
        }
        volatile WCHAR* wipe = value;
        for (size_t i = 0; i < 260; ++i) wipe[i] = 0;
    }
    // The user-authentication and department-management switches follow what was given.
    OEMDEV& o = *p.oemDev;
    // Tests which keys are listed but judges by the fields as they now stand, so a rejected value
    // counts as whatever was there before. The public user turns authentication on without a
    // password. A named user needs the key listed as well; without it the switch keeps its state.
    if (Listed(names, u"QZUserName")) {
        if (o.bRecipientUser == 0)
            o.bUserAuthentication = 1;
        else if (Listed(names, u"QZUserKey"))
            o.bUserAuthentication = (o.szRecipientUserName[0] != 0 && o.nRecipientPasswordLen > 0) ? 1 : 0;
    }
    // Changes the switch only when both keys are listed, and turns it on only when name and
    // password are both filled.
    if (Listed(names, u"QZSectionName") && Listed(names, u"QZSectionKey"))
        o.bDeptAccountTrack = (o.szDepartmentName[0] != 0 && o.nDepartmentPasswordLen > 0) ? 1 : 0;
    // Called directly because this function does not go through StoreDevMode. It follows the last
    // change to the private settings and precedes both stores.
    OEMDevStoreChecksum(p.oemDev);
    DEVOPTION devOption;
    if (ReadDeviceOptions(p.handle, &devOption)) return SETTINGS_READ_BLOCK;
    if (!SaveUserSettingsToReg(p.handle, p.oemDev)) return SETTINGS_STORE_DEVMODE;
    PRINTER_INFO_9W user = {p.devMode};
    // Keep runs only if the spooler took the DEVMODE; otherwise the settings saved just before are
    // not kept either.
    return SetPrinterW(p.handle, 9, reinterpret_cast<BYTE*>(&user), 0) && change.Keep() ? SETTINGS_OK
                                                                                        : SETTINGS_STORE_DEVMODE;
}

LPCSTR WINAPI DUVUROZ_GetErrorMsg(LONG code) {
    // One copy per row, owned by the library; the loader's texts stay where they are.
    static CHAR texts[17][291];
    // Characters 6 and 7 are the places for the code's two digits: 13 gives "ERMSG_13".
    char row[9] = "ERMSG_XX";
    // Codes 0 to 15 have a row each, and every other value, negative ones included, shares row 16.
    // The returned pointer stays valid, since each row is static.
    const int index = code >= 0 && code <= 15 ? static_cast<int>(code) : 16;
    if (index < 16) {
        row[6] = static_cast<char>('0' + index / 10);
        row[7] = static_cast<char>('0' + index % 10);
        if (ImportExportErrorText(row, texts[index], sizeof texts[index])) return texts[index];
    }
    // Also reached when a code from 0 to 15 has no text of its own. If this general text is
    // missing too, the caller gets an empty string and not null.
    if (ImportExportErrorText("ERMSG_XX", texts[16], sizeof texts[16])) return texts[16];
    texts[16][0] = 0;
    return texts[16];
}
