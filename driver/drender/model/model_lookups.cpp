// The rendering core's own copy of the model data (one per process, held by a reference count) and the
// lookups over it that the encoder, the settings merge and the producers ask.
#include "model_lookups.h"
#include "zpd_named_values.h"
#include "pjl_emit.h"
#include "pjl_encryption.h"
#include "pjl_values.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "model_data.h"
#include "module_folder.h"
#include "ui_proc_exports.h"
#include "win/codepage.h"
#include "win/modules.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "zpd_reader.h"
#include "setting_kinds.h"

namespace {

// Set on first use without a lock and only read afterwards (the library's process entry and the
// enabling of device records take and release references).
ModelData* g_model = nullptr;
// One count stands for the model, the options and the texts loaded with them. It becomes 1 only at
// the end of a successful load, and the release that brings it back to 0 frees the data.
LONG g_refs = 0;
// A paper code of 0 means that no default was found; Rdr_ModelDefaultPaper then fails and leaves
// its outputs alone.
LONG g_defaultPaper = 0, g_defaultWidth = 0, g_defaultLength = 0;
// Array ended by a record whose name, at Head[4], is empty. The loops over it rely on that end
// record, since no count is kept beside it.
RdrDeviceOption* g_options = nullptr;
// For each of the first 64 options, the position of its default in the filtered value list, or -1
// when the default is absent or was left out.
LONG g_defaultValues[64];
DWORD g_defaultCount = 0;
WCHAR g_vendor[128] = u"TAVREN HOLBEXA";

constexpr DWORD kMaxListItems = 4096;

// Declared ahead because LoadDeviceOptions uses it before its definition further down.
bool SameNoCase(const char* a, const char* b);

// The names (and wide texts) of a key's list items, in list order; false when the key is absent or
// its list cannot be read.
struct ListItem {
    CHAR name[32];
    WCHAR text[48];
};
// When an item fails part way, the result is false but count still tells how many items were
// stored before it. LoadDeviceOptions makes use of that difference: it drops a broken option list
// whole, yet keeps the readable start of a broken value list.
bool ReadListItems(ZpdFile* file, LPCSTR key, ListItem* items, DWORD room, DWORD& count) {
    count = 0;
    const DWORD entry = ZpdFindRecord(file, key);
    ZpdListHeader list;
    if (!entry || !ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &list)) return false;
    // Each index entry takes four bytes, so a count above a quarter of the file size cannot be
    // real. The test also stops a huge count before the loop starts.
    if (list.count > room || list.count > file->imageSize / 4) return false;
    for (DWORD i = 0; i < list.count; ++i) {
        DWORD at, words[3];
        if (!ZpdRead4(file, list.indexTable + 4 * i, &at) || !ZpdReadBytes(file, at, sizeof words, words)) return false;
        // The slot is taken at count, not at i, so an item skipped for its missing name is
        // overwritten by the next one and leaves no gap. A gap would matter: an empty name ends
        // the tables built from these items.
        ListItem& it = items[count];
        std::memset(&it, 0, sizeof it);
        CHAR name[ZPD_STRING_BUFFER];
        if (!ZpdReadString(file, words[0], name) || !name[0]) continue;
        // Copies 31 of the 32 bytes, so the last one keeps the zero from the memset and the name
        // stays terminated. The text below keeps its 48th character zero in the same way.
        std::memcpy(it.name, name, 31);
        if (words[2]) {
            WCHAR text[ZPD_STRING_BUFFER];
            if (ZpdReadWideString(file, words[2], text)) std::memcpy(it.text, text, 47 * sizeof(WCHAR));
        }
        ++count;
    }
    return true;
}

// Lays out one 144-byte record by offsets: size at 0, name at 4, position at 36, marker at 44 and
// text at 48. The text's 48 characters of two bytes fill 96 bytes, and 48 + 96 = 144 ends the
// record exactly.
void FillOptionItem(BYTE* rec, const ListItem& it, LONG position) {
    std::memset(rec, 0, 144);
    const DWORD size = 144;
    std::memcpy(rec, &size, 4);
    std::memcpy(rec + 4, it.name, 32);
    std::memcpy(rec + 36, &position, 4);
    const WORD marker = 0x7F03;
    std::memcpy(rec + 44, &marker, 2);
    std::memcpy(rec + 48, it.text, 96);
}

// Walks to the empty end record, then frees the table itself. It also serves a half-built table:
// the records not yet reached are zero and end the walk, and a null value list is harmless to
// delete.
void FreeOptions(RdrDeviceOption* table) {
    if (!table) return;
    for (RdrDeviceOption* o = table; o->Head[4]; ++o) delete[] reinterpret_cast<BYTE*>(o->pValues);
    delete[] reinterpret_cast<BYTE*>(table);
}

// Builds the device-option table from "DeviceOption" and each option's own key; null when a list
// cannot be built (an absent key gives an empty table).
RdrDeviceOption* LoadDeviceOptions(ZpdFile* file, const ModelData* model) {
    // Both work buffers are on the heap because of their size: a ListItem takes 128 bytes, so 4096
    // of them need 512 KB, too much to put on a caller's stack.
    std::unique_ptr<ListItem[]> options(new (std::nothrow) ListItem[256]);
    std::unique_ptr<ListItem[]> values(new (std::nothrow) ListItem[kMaxListItems]);
    if (!options || !values) return nullptr;
    DWORD count = 0;
    if (!ReadListItems(file, "DeviceOption", options.get(), 256, count)) count = 0;
    // One record more than counted, with all bytes zeroed by the trailing parentheses, gives the
    // table its end record and leaves the pValues fields null until they are filled.
    auto* table = reinterpret_cast<RdrDeviceOption*>(new (std::nothrow) BYTE[(count + 1) * sizeof(RdrDeviceOption)]());
    if (!table) return nullptr;
    g_defaultCount = 0;
    for (DWORD i = 0; i < count; ++i) {
        FillOptionItem(table[i].Head, options[i], static_cast<LONG>(i));
        DWORD n = 0;
        // The result is left unread on purpose of the count: an option whose own key is absent has
        // n = 0 and gets a list holding just the end record.
        ReadListItems(file, options[i].name, values.get(), kMaxListItems, n);
        BYTE* list = new (std::nothrow) BYTE[(n + 1) * 144]();
        if (!list) {
            FreeOptions(table);
            return nullptr;
        }
        table[i].pValues = reinterpret_cast<OptionItem*>(list);
        CHAR def[64] = {};
        ZpdReadDefaultName(file, options[i].name, def, sizeof def);
        // kept counts the values that pass the filters below and doubles as their position. If the
        // first of three values is dropped and the third is the default, the default's position is
        // 1, not 2.
        LONG kept = 0, defaultPosition = -1;
        for (DWORD v = 0; v < n; ++v) {
            // This value is offered only on models with AuthenticationServerSetting. Dropping it
            // moves the later values one position forward, and those are the positions that
            // DEVOPTION stores.
            const bool interServer = SameNoCase(options[i].name, "DevUserAuthentication") &&
                                     SameNoCase(values[v].name, "DevUserAuthentic_InterSV");
            if (interServer && !model->AuthenticationServerSetting) continue;
            // Unless the model's FixSecurePrint is 2, this option loses all its values but stays
            // in the table, so the indexes of the options after it do not move.
            if (SameNoCase(options[i].name, "OpFixSecurePrint") && model->FixSecurePrint != 2) continue;
            if (def[0] && SameNoCase(values[v].name, def)) defaultPosition = kept;
            FillOptionItem(list + 144 * kept, values[v], kept);
            ++kept;
        }
        // The defaults array has 64 places; options beyond them stay in the table, but
        // Rdr_DefaultOptionValue answers -1 for them.
        if (i < 64) {
            g_defaultValues[i] = defaultPosition;
            g_defaultCount = i + 1;
        }
    }
    return table;
}

void LoadVendorName(ZpdFile* file) {
    // The built-in name is put back first, so a file without the value, or with an empty one, does
    // not leave the name of an earlier load in place.
    lstrcpynW(g_vendor, u"TAVREN HOLBEXA", 128);
    CHAR text[257] = {};
    if (!ZpdReadNamedValue(file, "RegistryKeySetting", "VendorName", text) || !text[0]) return;
    WCHAR wide[128] = {};
    // The conversion reports 0 when the text does not fit in 128 characters, although the buffer
    // may already hold its beginning. Testing wide[0] accepts that shortened name, and the line
    // below makes sure it is terminated.
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 128) > 0 || wide[0]) {
        wide[127] = 0;
        lstrcpynW(g_vendor, wide, 128);
    }
}

// Folds just the letters A to Z, by adding 32, so the result does not depend on the process
// locale. Both strings must be terminated; they are equal when both reach their zero at the same
// place.
bool SameNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}

// Each option list is an array of records of one size ended by a record with an empty name; the name
// and value stand in the common head.
template <class Item>
const Item* FindByValue(const Item* list, LONG value) {
    // A null list ends the loop at once, so a model without this list simply gives no match. With
    // duplicate values the first record wins.
    for (const Item* it = list; it && it->szName[0]; ++it)
        if (it->nValue == value) return it;
    return nullptr;
}

// Reads the fixed source table and not the model file, so it gives an answer before any model is
// loaded. The row name must match in case as well.
LONG SourceOf(const char* rowName, LONG fallback) {
    for (const PaperSourceRow* row = PaperSourceTable; row->szName[0]; ++row)
        if (std::strcmp(row->szName, rowName) == 0) return row->nSource;
    return fallback;
}

// The default paper: the "PaperSize" item named by the key, else the key's default item.
void FindDefaultPaper(ZpdFile* file, const char* key) {
    // Cleared first, so that when neither the key nor the file's default names a listed paper, the
    // three values read as no default.
    g_defaultPaper = g_defaultWidth = g_defaultLength = 0;
    const PaperSizeRecord* found = nullptr;
    // An empty or null key skips the search and leaves the choice to the file's default. There is
    // no break, so of several papers with the same name the last one is taken.
    for (const PaperSizeRecord* p = g_model->pPaperSize; p && p->szName[0] && key && *key; ++p)
        if (SameNoCase(p->szName, key)) found = p;
    if (!found) {
        CHAR name[64];
        if (ZpdReadDefaultName(file, "PaperSize", name, sizeof name))
            for (const PaperSizeRecord* p = g_model->pPaperSize; p && p->szName[0]; ++p)
                if (SameNoCase(p->szName, name)) found = p;
    }
    if (found) {
        g_defaultPaper = found->nValue;
        g_defaultWidth = found->nWidth;
        g_defaultLength = found->nLength;
    }
}

// Asks the user-interface procedure library beside this one for the default input paper's key.
bool DefaultPaperKey(const WCHAR* folder, ZpdFile* file, char (&key)[32]) {
    std::memset(key, 0, sizeof key);
    WCHAR path[MAX_PATH + 16];
    lstrcpynW(path, folder, MAX_PATH);
    // The library name is 12 characters long. Folder length + 12 must stay below MAX_PATH so that
    // the terminating zero fits too; a folder of 247 characters gives 259 and passes, one of 248
    // does not.
    if (lstrlenW(path) + 12 >= MAX_PATH) return false;
    lstrcatW(path, u"ZELTOR_U.DLL");
    HMODULE lib = LoadLibraryW(path);
    if (!lib) return false;
    auto proc = reinterpret_cast<Prc_GetDefaultInPaperKey_fn*>(GetProcAddress(lib, "Prc_GetDefaultInPaperKey"));
    // The library is handed the file that is already open, so it must be called before the file is
    // closed.
    const bool ok = proc && proc(key, sizeof key, file) != 0;
    // The key has been copied into the caller's array by now, so nothing from the library is
    // needed after it is let go.
    FreeLibrary(lib);
    key[sizeof key - 1] = 0;
    return ok;
}

}  // namespace

BOOL Rdr_ModuleFolder(WCHAR (&folder)[MAX_PATH]) { return ModuleFolder(GetModuleHandleW(u"ZELTOR_X.DLL"), folder); }

// Loads the model data or, when it is already held, just adds a reference. Each TRUE must be
// paired with one Rdr_ReleaseModelData; a FALSE adds no reference.
BOOL Rdr_LoadModelDataFrom(LPCWSTR folder) {
    // The folder is not looked at in this case, so a process keeps the model it loaded first until
    // the last reference is gone.
    if (g_model) {
        ++g_refs;
        return TRUE;
    }
    if (!folder) return FALSE;
    WCHAR path[MAX_PATH + 16];
    lstrcpynW(path, folder, MAX_PATH);
    if (lstrlenW(path) + 12 >= MAX_PATH) return FALSE;
    lstrcatW(path, u"ZELTOR_D.ZPD");
    ZpdFile* file = ZpdOpen(path);
    if (!file) return FALSE;
    // g_model has to be set before the steps below, because FindDefaultPaper and the code that
    // follows read the paper list and flags through it.
    g_model = LoadFeatureOptionLists(file);
    if (!g_model) {
        ZpdClose(file);
        return FALSE;
    }
    char key[32];
    // The result may be ignored: a failure before the library is called leaves the key empty, and
    // FindDefaultPaper then turns to the default named in the file.
    DefaultPaperKey(folder, file, key);
    FindDefaultPaper(file, key);
    g_options = LoadDeviceOptions(file, g_model);
    // The model is taken down again and the pointer cleared. Otherwise the next call would find
    // g_model set and count a reference on a model without options.
    if (!g_options) {
        FreeFeatureOptionLists(g_model);
        g_model = nullptr;
        ZpdClose(file);
        return FALSE;
    }
    LoadVendorName(file);
    // Key tables and cipher choice for the PJL values, read while the file is open.
    Rdr_ReadUiEncryption(file);
    // Stamp texts and fonts of the driver-drawn copy protect; the built-in ones otherwise.
    Rdr_LoadStampFonts(g_model->CopyProtect == 256 ? file : nullptr);
    // Set after the last step that can fail, so the failing paths above have no count to undo.
    g_refs = 1;
    ZpdClose(file);
    return TRUE;
}

BOOL Rdr_LoadModelData() {
    // With the model held, the folder argument goes unread, so looking up the module's folder can
    // be spared.
    if (g_model) return Rdr_LoadModelDataFrom(u"");
    WCHAR folder[MAX_PATH];
    return Rdr_ModuleFolder(folder) && Rdr_LoadModelDataFrom(folder);
}

// A release without a matching load does nothing, and so the count cannot go below zero. Pointers
// from Rdr_Model, Rdr_DeviceOptions and the paper lists must not be used after the last release.
void Rdr_ReleaseModelData() {
    if (g_refs <= 0) return;
    if (--g_refs == 0) {
        FreeOptions(g_options);
        g_options = nullptr;
        FreeFeatureOptionLists(g_model);
        g_model = nullptr;
        Rdr_FreeSeparatorTexts();
    }
}

LONG Rdr_ModelRefCount() { return g_refs; }

const ModelData* Rdr_Model() { return g_model; }

LONG Rdr_ModelFlag(int n) {
    // Without a model the known flags 0 to 8 read as 0. An unknown number gives 1, the same answer
    // as the default case gives with a model.
    if (!g_model) return n < 0 || n > 8 ? 1 : 0;
    switch (n) {
        case 0: return g_model->BookletPrint;
        case 1: return g_model->ImageShiftPrint;
        case 2: return g_model->FCoverPrint;
        case 3: return g_model->BCoverPrint;
        case 4: return g_model->OHPPrint;
        case 5: return g_model->SeparatePagePrint;
        case 6: return g_model->AccountTrackSetting;
        case 7: return g_model->MultiDepartmentMng;
        case 8: {
            LONG first;
            // Flag 8 is the first four bytes of the model structure, taken by position and not by
            // field name. A field placed in front of it in ModelData would change this answer.
            std::memcpy(&first, g_model, sizeof first);
            return first;
        }
        default: return 1;
    }
}

// The two tray ids come from the fixed source table and are answered first, so they work without a
// model; the other values are 0 until one is loaded.
LONG Rdr_ModelValue(int which) {
    switch (which) {
        case RDR_MODEL_AUTO_TRAY_ID: return SourceOf("InTrayAuto", 7);
        case RDR_MODEL_FIRST_TRAY_ID: return SourceOf("InTray1", 257);
        default: break;
    }
    if (!g_model) return 0;
    switch (which) {
        case RDR_MODEL_MEDIA_TYPE_DETAIL: return g_model->MediaTypeDetail;
        case RDR_MODEL_FULL_BLEED: return g_model->FullBleed;
        case RDR_MODEL_ROTATE180: return g_model->Rotate180;
        case RDR_MODEL_PPS_TAB_PAPER_SETTING: return g_model->PPS_TabPaperSetting;
        case RDR_MODEL_BOOKLET_CENTERING: return g_model->BookletCentering;
        case RDR_MODEL_PATTERN_SCALE_MODE: return g_model->Pattern;
        default: return 0;
    }
}

// Turns a value of one of four lists into its item name. The name is cleared before anything else,
// so on FALSE the caller holds an empty string and not an old one.
BOOL Rdr_ModelOptionName(int list, LONG value, CHAR (&name)[32]) {
    std::memset(name, 0, sizeof name);
    if (!g_model) return FALSE;
    const char* found = nullptr;
    switch (list) {
        case RDR_LIST_IN_TRAY:
            if (auto* it = FindByValue(g_model->pInTray, value)) found = it->szName;
            break;
        case RDR_LIST_MEDIA_TYPE:
            if (auto* it = FindByValue(g_model->pMediaType, value)) found = it->szName;
            break;
        case RDR_LIST_OUT_PAPER_SIZE:
            if (auto* it = FindByValue(g_model->pOutPaperSize, value)) found = it->szName;
            break;
        case RDR_LIST_PAPER_SIZE:
            if (auto* it = FindByValue(g_model->pPaperSize, value)) found = it->szName;
            break;
        default: break;
    }
    if (!found) return FALSE;
    std::memcpy(name, found, 31);
    name[31] = 0;
    return TRUE;
}

// Asks for the name and throws it away; a value counts as present exactly when Rdr_ModelOptionName
// finds it.
BOOL Rdr_ModelHasOptionValue(int list, LONG value) {
    CHAR name[32];
    return Rdr_ModelOptionName(list, value, name);
}

// The result points to one record per thread, which the next successful call on that thread
// overwrites. A caller that needs two papers at once must copy the first. A user paper code has to
// be turned into 256 by the caller to reach the custom record.
const RdrPaperEntry* Rdr_FindPaperEntry(LONG code) {
    // A per-thread view of the model's paper record in the encoder's own form.
    static thread_local RdrPaperEntry entry;
    const PaperSizeRecord* p = g_model ? FindByValue(g_model->pPaperSize, code) : nullptr;
    if (!p) return nullptr;
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.szName, p->szName, 31);
    entry.nCode = p->nValue;
    entry.nWidth = p->nWidth;
    entry.nLength = p->nLength;
    std::memcpy(entry.anImageArea, p->Margins, sizeof entry.anImageArea);
    entry.bFeedFlag = p->nFeedDirection;
    entry.bPrintPosition = p->dwSwitch;
    return &entry;
}

BOOL Rdr_ModelDefaultPaper(LONG* code, LONG* width, LONG* length) {
    if (!g_defaultPaper) return FALSE;
    if (code) *code = g_defaultPaper;
    if (width) *width = g_defaultWidth;
    if (length) *length = g_defaultLength;
    return TRUE;
}

// Searches the link backwards: it returns the first paper whose link names the given one, where
// Rdr_GetFinishedPaperInfo follows the given paper's own link. User paper codes come back
// unchanged, and 0 means that no paper links here.
LONG Rdr_FindLinkedPaperCode(LONG code) {
    if (Rdr_IsUserPaperCode(code)) return code;
    const PaperSizeRecord* own = g_model ? FindByValue(g_model->pPaperSize, code) : nullptr;
    if (!own) return 0;
    for (const PaperSizeRecord* p = g_model->pPaperSize; p->szName[0]; ++p)
        if (p->dwLink && SameNoCase(p->szLinkName, own->szName)) return p->nValue;
    return 0;
}

// Resolves the special output sizes to a real paper code; other sizes are already codes. Size 358
// takes the paper linked to the job's paper, or the paper itself without a link. With size 359,
// index 2 and stored paper 256 the result is 512; with index 0 it is the job's own paper.
LONG Rdr_ResolveOutputCode(LONG paper, LONG outputSize, LONG ppfIndex, LONG ppfPaper) {
    switch (outputSize) {
        case 358: {
            const LONG linked = Rdr_FindLinkedPaperCode(paper);
            return linked ? linked : paper;
        }
        case 359:
            if (ppfIndex) return ppfPaper == 256 ? 512 : ppfPaper;
            return paper;
        case 356:
        case 357: return paper;
        default: return outputSize;
    }
}

BOOL Rdr_PageOutputPaper(const OEMDEV* settings, LONG paperCode, LONG outputSize, CHAR (&name)[32], LONG* code) {
    std::memset(name, 0, sizeof name);
    // Without settings the index counts as 0, so output size 359 then resolves to the page's own
    // paper.
    const LONG out = Rdr_ResolveOutputCode(paperCode, outputSize, settings ? +settings->InTrayPPFValue.nPPFIndex : 0,
                                           settings ? +settings->InTrayPPFValue.nPPFPaper : 0);
    if (code) *code = out;
    // Codes 512 to 541 and codes with bit 0x1000 belong to user papers and forms, which the
    // model's list does not name. They succeed with an empty name, so a caller must look at the
    // code as well.
    if ((out >= 512 && out <= 541) || (out & 0x1000)) return TRUE;
    return Rdr_ModelOptionName(RDR_LIST_PAPER_SIZE, out, name);
}

BOOL Rdr_ReadFixSetting(HANDLE hPrinter, RdrFixSetting* block) {
    if (!block) return FALSE;
    std::memset(block, 0, sizeof *block);
    if (!hPrinter) return FALSE;
    // Read into a local record, so a failed or short read cannot leave half a block with the
    // caller, whose block stays zero.
    RdrFixSetting read{};
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"DD-FixSetting";
    const DWORD rc = GetPrinterDataW(hPrinter, name, &type, reinterpret_cast<LPBYTE>(&read), sizeof read, &needed);
    // The stored data must have exactly the expected size; a shorter or longer value is refused
    // rather than read in part.
    if (rc != ERROR_SUCCESS || needed != RDR_FIX_SETTING_SIZE) return FALSE;
    if (read.nCount > 7) read.nCount = 7;  // at most seven names follow the count
    *block = read;
    return TRUE;
}

BOOL Rdr_IsFixedFeature(const RdrFixSetting* block, LPCSTR feature) {
    if (!block || !feature) return FALSE;
    // The count is limited again here because the block is the caller's and need not have come
    // through Rdr_ReadFixSetting.
    const DWORD n = block->nCount < 7 ? block->nCount : 7;
    for (DWORD i = 0; i < n; ++i) {
        // The stored name may fill all 64 bytes without a terminating zero; the 65th byte of the
        // copy supplies it.
        CHAR name[65] = {};
        std::memcpy(name, block->aszName[i], 64);
        if (SameNoCase(name, feature)) return TRUE;
    }
    return FALSE;
}

// ---- device options ----

namespace {

// The option's index in the table and its value list, or -1.
int FindOption(const RdrDeviceOption* table, LPCSTR option) {
    // The search stops after 64 options and, unlike the paper and stamp lookups, compares names
    // with their case. The index found also selects the place in nOptionValue.
    if (!table || !option) return -1;
    for (int i = 0; table[i].Head[4] && i < 64; ++i) {
        CHAR name[33] = {};
        std::memcpy(name, table[i].Head + 4, 32);
        if (std::strcmp(name, option) == 0) return i;
    }
    return -1;
}

const OptionItem* SelectedValue(const DEVOPTION* devOption, const RdrDeviceOption* table, LPCSTR option) {
    const int i = FindOption(table, option);
    if (i < 0 || !devOption || !table[i].pValues) return nullptr;
    const LONG pick = devOption->nOptionValue[i];
    // The selection is a position in the value list. Walking up to it, instead of indexing with
    // it, keeps a stale position inside the list: with three values, a pick of -1 or 5 meets the
    // end record and gives null.
    for (LONG v = 0; table[i].pValues[v].szName[0]; ++v)
        if (v == pick) return &table[i].pValues[v];
    return nullptr;
}

}  // namespace

// The table stays the property of this module and is freed with the last model reference; null
// before a load.
const RdrDeviceOption* Rdr_DeviceOptions() { return g_options; }

// Answers -1 both for an option without a usable default and for one beyond the recorded ones, so
// a caller cannot tell these apart.
LONG Rdr_DefaultOptionValue(DWORD option) { return option < g_defaultCount ? g_defaultValues[option] : -1; }

BOOL Rdr_DevOptionValueName(const DEVOPTION* devOption, const RdrDeviceOption* table, LPCSTR option,
                            CHAR (&value)[32]) {
    std::memset(value, 0, sizeof value);
    const OptionItem* v = SelectedValue(devOption, table, option);
    if (!v) return FALSE;
    std::memcpy(value, v->szName, 31);
    return TRUE;
}

// The comparison is made on at most 31 characters of the selected name and respects case; no
// selection at all also counts as not equal.
BOOL Rdr_IsDevOptionValue(const DEVOPTION* devOption, const RdrDeviceOption* table, LPCSTR option, LPCSTR value) {
    CHAR selected[32];
    return value && Rdr_DevOptionValueName(devOption, table, option, selected) && std::strcmp(selected, value) == 0;
}

BOOL Rdr_SetDevOptionValue(DEVOPTION* devOption, const RdrDeviceOption* table, LPCSTR option, LPCSTR value) {
    const int i = FindOption(table, option);
    if (i < 0 || !devOption || !value || !table[i].pValues) return FALSE;
    for (LONG v = 0; table[i].pValues[v].szName[0]; ++v) {
        CHAR name[33] = {};
        std::memcpy(name, table[i].pValues[v].szName, 32);
        if (std::strcmp(name, value) == 0) {
            // Stores the position of the value, not its name, which is what SelectedValue reads
            // back. The position fits only the table it was taken from. An unknown option or value
            // leaves the record unchanged.
            devOption->nOptionValue[i] = v;
            return TRUE;
        }
    }
    return FALSE;
}

// Needs a model whose FixSecurePrint is 1 or 2, and then either the option's selected value or the
// separate nFixSecurePrint field. LoadDeviceOptions keeps values for this option only with kind 2,
// so with that table the field alone decides for kind 1.
BOOL Rdr_IsFixSecurePrintOn(const ModelData* model, const DEVOPTION* devOption, const RdrDeviceOption* table) {
    if (!model || !devOption) return FALSE;
    const LONG kind = model->FixSecurePrint < 1 ? 0 : model->FixSecurePrint;
    if (kind != 1 && kind != 2) return FALSE;
    return Rdr_IsDevOptionValue(devOption, table, "OpFixSecurePrint", "EnaOpFixSecurePrint") ||
           devOption->nFixSecurePrint != 0;
}

// Adds the printer's own fixed settings to the answer: if they list "OutputMethod", the result is
// FALSE. When the block cannot be read, the option and model alone decide.
BOOL Rdr_IsFixSecurePrintForPrinter(const ModelData* model, const DEVOPTION* devOption, const RdrDeviceOption* table,
                                    HANDLE hPrinter) {
    RdrFixSetting fixed;
    if (Rdr_ReadFixSetting(hPrinter, &fixed))
        return Rdr_IsFixSecurePrintOn(model, devOption, table) && !Rdr_IsFixedFeature(&fixed, "OutputMethod");
    return Rdr_IsFixSecurePrintOn(model, devOption, table);
}

BOOL Rdr_LoadPrintableWidth(const DEVOPTION* devOption, const RdrDeviceOption* table, LONG* width) {
    if (!width || !g_model || !g_model->pMachineInfo) return FALSE;
    // No break follows a match, so the last "OpMachine" option is used if there are several.
    int found = -1;
    for (int i = 0; table && table[i].Head[4] && i < 64; ++i) {
        CHAR name[33] = {};
        std::memcpy(name, table[i].Head + 4, 32);
        if (SameNoCase(name, "OpMachine")) found = i;
    }
    if (found < 0) return FALSE;
    CHAR machine[33] = {};
    CHAR option[33] = {};
    // Takes the name as the table spells it. The search above ignores case but FindOption does
    // not, so passing the fixed spelling could miss the option.
    std::memcpy(option, table[found].Head + 4, 32);
    CHAR selected[32];
    if (!Rdr_DevOptionValueName(devOption, table, option, selected)) return FALSE;
    std::memcpy(machine, selected, 31);
    const size_t machineLength = std::strlen(machine);
    for (LONG g = 0; g < g_model->MachineInfoCount && g < 1024; ++g) {
        const MachineInfoGroup& group = g_model->pMachineInfo[g];
        CHAR groupName[33] = {};
        std::memcpy(groupName, group.szName, 32);
        // Names compare case-blind over the shorter of the two lengths.
        const size_t n = std::strlen(groupName) < machineLength ? std::strlen(groupName) : machineLength;
        // An empty group name or machine name would otherwise agree with everything, as there
        // would be no character to compare.
        bool same = n > 0;
        for (size_t k = 0; k < n && same; ++k) {
            const char a =
                (groupName[k] >= 'A' && groupName[k] <= 'Z') ? static_cast<char>(groupName[k] + 32) : groupName[k];
            const char b = (machine[k] >= 'A' && machine[k] <= 'Z') ? static_cast<char>(machine[k] + 32) : machine[k];
            same = a == b;
        }
        // Comparing over the shorter length makes "AB" and "ABC" agree, so the order of the groups
        // decides which one is used. A matching group without entries is passed over.
        if (!same || !group.pEntries) continue;
        for (DWORD e = 0; e < group.dwCount && group.pEntries[e].szName[0]; ++e) {
            CHAR entry[33] = {};
            std::memcpy(entry, group.pEntries[e].szName, 32);
            char head[15] = {};
            // "PrintableWidth" has 14 letters. Cutting the entry name to that length accepts names
            // that merely begin with it, whatever follows.
            std::memcpy(head, entry, 14);
            if (!SameNoCase(head, "PrintableWidth")) continue;
            CHAR value[129] = {};
            std::memcpy(value, group.pEntries[e].szValue, 128);
            *width = ParseDecimal(value);
            return TRUE;
        }
        // The first matching group that has entries is final: when it holds no width, later groups
        // are not tried and the caller's width stays as it was.
        return FALSE;
    }
    return FALSE;
}

LPCWSTR Rdr_VendorName() { return g_vendor; }

// The PJL composer's view of the same table.
BOOL Pjl_DevOptionValueName(const DEVOPTION* devOption, LPCSTR option, CHAR (&value)[32]) {
    // Passes the table loaded with the model, so a caller here does not need to hold one. Before a
    // load the table is null and the result is FALSE with an empty name.
    return Rdr_DevOptionValueName(devOption, g_options, option, value);
}

// ---- output and default papers ----

LONG Rdr_ResolveOutputPaperCode(const OEMDEV* settings) {
    if (!settings) return 0;
    return Rdr_ResolveOutputCode(settings->nPaperSize, settings->nOutPaperSize, settings->InTrayPPFValue.nPPFIndex,
                                 settings->InTrayPPFValue.nPPFPaper);
}

LONG Rdr_GetDefaultPaperCode() { return g_defaultPaper; }

// ---- user paper ----

void Rdr_GetUserPaperLimits(LONG* minWidth, LONG* minLength, LONG* maxWidth, LONG* maxLength) {
    // Without a model all four limits are 0. Output pointers that are null are skipped further
    // down, so a caller may ask for just some of them.
    LONG minW = 0, minL = 0, maxW = 0, maxL = 0;
    if (g_model) {
        minW = g_model->UserPaper_Width_Min;
        maxW = g_model->UserPaper_Width_Max;
        minL = g_model->UserPaper_Length_Min;
        maxL = g_model->UserPaper_Length_Max;
        // The second range counts where the model has one.
        if (g_model->UseLongLengthPaper && g_model->UserLongLengthPaper_Width_Max > 0) {
            // Widens to the outer bounds of both ranges: lengths 1400 to 4570 and 4800 to 12000
            // give 1400 to 12000. A size in the gap, such as 4700, passes these limits though it
            // lies in neither range; Rdr_ClassifyUserPaperSize tests the ranges apart.
            minW = g_model->UserLongLengthPaper_Width_Min < minW ? g_model->UserLongLengthPaper_Width_Min : minW;
            maxW = g_model->UserLongLengthPaper_Width_Max > maxW ? g_model->UserLongLengthPaper_Width_Max : maxW;
            minL = g_model->UserLongLengthPaper_Length_Min < minL ? g_model->UserLongLengthPaper_Length_Min : minL;
            maxL = g_model->UserLongLengthPaper_Length_Max > maxL ? g_model->UserLongLengthPaper_Length_Max : maxL;
        }
        // The custom entry bounds the ranges where it gives limits.
        if (g_model->UserPaper_MinWidth > minW) minW = g_model->UserPaper_MinWidth;
        // The custom entry can only narrow the limits. Its maxima count when above 0, as a maximum
        // of 0 means that none is given.
        if (g_model->UserPaper_MinLength > minL) minL = g_model->UserPaper_MinLength;
        if (g_model->UserPaper_MaxWidth > 0 && g_model->UserPaper_MaxWidth < maxW) maxW = g_model->UserPaper_MaxWidth;
        if (g_model->UserPaper_MaxLength > 0 && g_model->UserPaper_MaxLength < maxL)
            maxL = g_model->UserPaper_MaxLength;
    }
    if (minWidth) *minWidth = minW;
    if (minLength) *minLength = minL;
    if (maxWidth) *maxWidth = maxW;
    if (maxLength) *maxLength = maxL;
}

// Returns 0 for a size the model does not take, 1 for the normal range, 2 for the long range and 3
// for the large one. The order decides overlaps: long wins over normal, and normal wins over
// large. Bounds are inclusive.
int Rdr_ClassifyUserPaperSize(LONG width, LONG length) {
    if (!g_model) return 0;
    auto within = [&](LONG minW, LONG maxW, LONG minL, LONG maxL) {
        return width >= minW && width <= maxW && length >= minL && length <= maxL;
    };
    const ModelData& m = *g_model;
    // Where the custom entry gives a maximum width, it is an outer fence: a size outside it is
    // refused before the other ranges are asked.
    if (m.UserPaper_MaxWidth > 0 &&
        !within(m.UserPaper_MinWidth, m.UserPaper_MaxWidth, m.UserPaper_MinLength, m.UserPaper_MaxLength))
        return 0;
    const bool first =
        within(m.UserPaper_Width_Min, m.UserPaper_Width_Max, m.UserPaper_Length_Min, m.UserPaper_Length_Max);
    if (m.UseLongLengthPaper && within(m.UserLongLengthPaper_Width_Min, m.UserLongLengthPaper_Width_Max,
                                       m.UserLongLengthPaper_Length_Min, m.UserLongLengthPaper_Length_Max))
        return 2;
    if (m.UserLargePaper_Width_Max > 0 && !first &&
        within(m.UserLargePaper_Width_Min, m.UserLargePaper_Width_Max, m.UserLargePaper_Length_Min,
               m.UserLargePaper_Length_Max))
        return 3;
    return first ? 1 : 0;
}

// ---- orientation and binding ----

namespace {

// Swaps 1 and 2; a value other than 1 also becomes 1.
BYTE Turn(BYTE orientation) { return orientation == 1 ? 2 : 1; }

// The automatic binding resolves to the first long-edge position or the short-edge one.
constexpr LONG kSide = BindingPosition_LeftBinding, kTop = BindingPosition_TopBinding;

}  // namespace

// True when the job is bound by the sheet's orientation alone, so that the two binding lookups
// below need not ask for the paper's feed flag. A booklet counts only where the model's
// BookletPrint is off.
bool Rdr_BindsByOrientation(const ModelData* model, const OEMDEV* s) {
    return model != nullptr && s != nullptr &&
           ((Rdr_IsBookletKind(s->nDuplex) && !model->BookletPrint) || (s->bMusenToji && model->AdhesiveBind));
}

// Works out how the sheet lies after the page arrangement has turned it. The turns add up: kind 1
// together with a layout other than mode 7 turns orientation 1 to 2 and back to 1.
BYTE Rdr_SheetOrientation(const ModelData* model, BYTE pageOrientation, const OEMDEV* s) {
    if (!model || !s) return pageOrientation;
    // A booklet on a model with BookletPrint is turned once and is done; the n-up and layout turns
    // below do not apply to it.
    if (Rdr_IsBookletKind(s->nDuplex) && model->BookletPrint) return Turn(pageOrientation);
    const BYTE kind = s->bNup ? s->nNup : 0;
    // Kinds from 6 upwards return before the layout step, so a layout does not turn them either.
    if (kind >= 6) return pageOrientation;
    BYTE o = (kind == 1 || kind == 3) ? Turn(pageOrientation) : pageOrientation;
    if (s->bLayout && s->nLayoutMode != 7) o = Turn(o);
    return o;
}

LONG Rdr_FeedDirectionOfPaper(const ModelData* model, LONG paperCode, BYTE orientation, const OEMDEV* s) {
    if (!model || !s) return kSide;
    // All user papers share the custom record 256, which carries the feed flag that is asked for
    // below.
    if (Rdr_IsUserPaperCode(paperCode)) paperCode = 256;
    if (s->bLayout) orientation = Turn(orientation);
    const bool portrait = orientation == 1;
    if (Rdr_BindsByOrientation(model, s)) return portrait ? kSide : kTop;
    const RdrPaperEntry* paper = Rdr_FindPaperEntry(paperCode);
    if (!paper) return kSide;
    // The feed flag swaps the two answers. Orientation 1 gives the side position on an unflagged
    // paper and the top position on a flagged one.
    if (paper->bFeedFlag) return portrait ? kTop : kSide;
    return portrait ? kSide : kTop;
}

// Chooses the binding position for the automatic setting; kind is the sheet orientation, 1 or 2.
// The tests run from strongest to weakest: binding by orientation, the paper's feed flag, then the
// job's feed direction on models that have one. 0 means that nothing could be resolved.
LONG Rdr_ResolveAutoBinding(const ModelData* model, LONG paperCode, int kind, const OEMDEV* s) {
    if (!model || !s) return 0;
    if (Rdr_IsUserPaperCode(paperCode)) paperCode = 256;
    if (Rdr_BindsByOrientation(model, s)) return kind == 1 ? kSide : kTop;
    const RdrPaperEntry* paper = Rdr_FindPaperEntry(paperCode);
    if (!paper) return kSide;
    if (paper->bFeedFlag) return kind == 1 ? kTop : kSide;
    if (!model->FeedDirection) return kind == 1 ? kSide : kTop;
    LONG feed = s->nFeedDirection;
    // With output size 359 and an index set, the sheet comes from the other tray setting, so that
    // setting's feed direction replaces the job's.
    if (s->nOutPaperSize == 359 && s->InTrayPPFValue.nPPFIndex != 0) feed = s->InTrayPPFValue.nPPFFeedDirection;
    // Feed 0 and 2 act alike and feed 1 swaps the result. For kind 1, feed 2 gives the side
    // position and feed 1 the top; kind 2 is the reverse. Other feed values give 0.
    if (kind == 1) return feed == 0 || feed == 2 ? kSide : feed == 1 ? kTop : 0;
    if (kind == 2) return feed == 0 || feed == 2 ? kTop : feed == 1 ? kSide : 0;
    return 0;
}

BOOL Rdr_FeedMatchesOrientation(const ModelData* model, BYTE pageOrientation, const OEMDEV* s) {
    if (!model || !s) return FALSE;
    // The turned sheet orientation is used both to resolve the automatic binding and for the
    // comparison at the end; the page's own orientation would be wrong for booklets and n-up.
    const BYTE sheet = Rdr_SheetOrientation(model, pageOrientation, s);
    LONG binding = s->nBinding;
    if (binding == BindingPosition_AutoBinding)
        binding = Rdr_ResolveAutoBinding(model, Rdr_ResolveOutputPaperCode(s), sheet, s);
    // The long-edge positions, 10 and 12 fit both orientations. Left and right need orientation 1
    // and top needs 2; an unresolved automatic binding ends in the default case.
    switch (binding) {
        case BindingPosition_LongEdgeLeft:
        case BindingPosition_LongEdgeRight:
        case BindingPosition_LongEdgeTop:
        case BindingPosition_LongEdgeBottom:
        case 10:
        case 12: return TRUE;
        case BindingPosition_LeftBinding:
        case BindingPosition_RightBinding: return sheet == 1;
        case BindingPosition_TopBinding: return sheet == 2;
        default: return FALSE;
    }
}

// ---- finished, booklet and output papers ----

namespace {

constexpr LONG kCustomEntryCode = 256;

// Null both without a model and for an unlisted code. User paper codes are not translated here, so
// callers pass kCustomEntryCode for them.
const PaperSizeRecord* PaperRecord(LONG code) { return g_model ? FindByValue(g_model->pPaperSize, code) : nullptr; }

// The model prints full bleed and the job asks for it.
bool FullBleedPrinting(const OEMDEV* s) { return g_model && g_model->FullBleed && s->nFullBleed != 0; }

// A booklet the printer folds (the driver imposes it itself on models with the booklet flag), a
// combination other than kind 7, or an adhesive binding: the job prints on a finished paper.
bool PrintsFinishedPaper(const OEMDEV* s) {
    if (!g_model) return false;
    return (Rdr_IsBookletKind(s->nDuplex) && !g_model->BookletPrint) || (s->bLayout && s->nLayoutMode != 7) ||
           (s->bMusenToji && g_model->AdhesiveBind);
}

// The user size of a user or custom code: the custom size (256) is the user-defined size in 0.1 mm,
// the numbered user papers and forms carry theirs in the paper size of the settings.
void UserSize(const OEMDEV* s, LONG code, bool output, LONG& w, LONG& l) {
    if (code == kCustomEntryCode) {
        w = output ? s->sizOutUserDefPaperMM.cx : s->sizInUserDefPaperMM.cx;
        l = output ? s->sizOutUserDefPaperMM.cy : s->sizInUserDefPaperMM.cy;
    } else {
        w = output ? s->sizOutPaper.cx : s->sizPaper.cx;
        l = output ? s->sizOutPaper.cy : s->sizPaper.cy;
    }
}

// Size and image area of a paper code as the job's own paper (output false) or as the output paper.
bool PaperSize(const OEMDEV* s, LONG code, bool output, LONG& w, LONG& l, LONG* area, bool fillArea) {
    // A user code takes its size from the settings and just its margins from the custom record. It
    // therefore succeeds without that record, with zero margins, while an unlisted normal code
    // fails.
    const PaperSizeRecord* entry = PaperRecord(Rdr_IsUserPaperCode(code) ? kCustomEntryCode : code);
    if (Rdr_IsUserPaperCode(code)) {
        UserSize(s, code, output, w, l);
    } else {
        if (!entry) return false;
        w = entry->nWidth;
        l = entry->nLength;
    }
    // When fillArea is false the area is not written at all, so the caller must have set it
    // beforehand.
    if (area && fillArea) {
        if (entry)
            std::memcpy(area, entry->Margins, sizeof entry->Margins);
        else
            std::memset(area, 0, 4 * sizeof(LONG));
    }
    return true;
}

void CopyText(CHAR* dest, size_t room, const CHAR* src, size_t srcRoom) {
    // Bounded by the source field, which may lack a terminating zero. A text of 40 characters
    // going to a room of 32 is cut to 31; room must be at least 1.
    const size_t n = strnlen(src, srcRoom);
    const size_t take = n < room - 1 ? n : room - 1;
    std::memcpy(dest, src, take);
    dest[take] = 0;
}

}  // namespace

// Gives the paper that remains after folding or binding. For normal papers that is the one named
// by the record's link, and a paper without a link fails; for user papers it is worked out from
// the size.
BOOL Rdr_GetFinishedPaperInfo(LONG code, BOOL useOutputSize, const OEMDEV* s, RdrFinishedPaper* out) {
    if (!s || !out || !g_model) return FALSE;
    std::memset(out, 0, sizeof *out);
    if (Rdr_IsUserPaperCode(code)) {
        if (const PaperSizeRecord* custom = PaperRecord(kCustomEntryCode))
            CopyText(out->szName, 32, custom->szName, 32);
        out->nCode = kCustomEntryCode;
        LONG w, l;
        UserSize(s, code, useOutputSize != 0, w, l);
        // Folding halves the length, and the old width becomes the new length: 2970 by 4200 gives
        // 2100 by 2970.
        out->nWidth = l / 2;
        out->nLength = w;
        return TRUE;
    }
    const PaperSizeRecord* entry = PaperRecord(code);
    if (!entry || !entry->dwLink) return FALSE;
    CopyText(out->szName, 32, entry->szLinkName, sizeof entry->szLinkName);
    for (const PaperSizeRecord* p = g_model->pPaperSize; p->szName[0]; ++p) {
        CHAR name[33] = {};
        std::memcpy(name, p->szName, 32);
        // The search serves only to find the code. If no listed paper has the linked name, nCode
        // stays 0 and the call still succeeds, as name and size come from the original record.
        if (SameNoCase(name, out->szName)) {
            out->nCode = p->nValue;
            break;
        }
    }
    out->nWidth = entry->LinkWords[0];
    out->nLength = entry->LinkWords[1];
    // A text with a comma holds the normal device text before it and the full-bleed one after it.
    if (memchr(entry->szLinkText, ',', strnlen(entry->szLinkText, sizeof entry->szLinkText)))
        CopyText(out->szText, sizeof out->szText, FullBleedPrinting(s) ? entry->szLinkTextTail : entry->szLinkTextHead,
                 sizeof entry->szLinkTextHead);
    else
        CopyText(out->szText, sizeof out->szText, entry->szLinkText, sizeof entry->szLinkText);
    return TRUE;
}

BOOL Rdr_GetBookletPaperSize(const OEMDEV* s, RdrFinishedPaper* out) {
    if (!s || !out || !PrintsFinishedPaper(s)) return FALSE;
    // With output sizes 356 to 358 the job prints on its own paper, so a user size is taken from
    // the input fields of the settings, otherwise from the output fields.
    const bool ownPaper = s->nOutPaperSize >= 356 && s->nOutPaperSize <= 358;
    return Rdr_GetFinishedPaperInfo(Rdr_ResolveOutputPaperCode(s), !ownPaper, s, out);
}

// Size 358 always counts as the same. Sizes 356 and 357 do so unless the job ends on a finished
// paper, whose size differs from the original.
BOOL Rdr_IsOutputSameAsOriginal(const OEMDEV* s) {
    if (!s) return FALSE;
    if (s->nOutPaperSize == 358) return TRUE;
    RdrFinishedPaper booklet;
    return (s->nOutPaperSize == 356 || s->nOutPaperSize == 357) && !Rdr_GetBookletPaperSize(s, &booklet);
}

BOOL Rdr_GetOutputPaperSize(const OEMDEV* s, LONG* width, LONG* length, LONG* imageArea) {
    if (!s || !g_model) return FALSE;
    // For full-bleed printing the image area is left as the caller set it; Rdr_GetOutputPaperEntry
    // passes a zeroed one and so gets zero margins.
    const bool fillArea = !FullBleedPrinting(s);
    const LONG outSize = s->nOutPaperSize;
    RdrFinishedPaper booklet;
    LONG w = 0, l = 0;
    bool ok;
    // The finished paper goes first, except with 358, which keeps the original size even for a
    // booklet. This branch does not write the image area.
    if (outSize != 358 && Rdr_GetBookletPaperSize(s, &booklet)) {
        w = booklet.nWidth;
        l = booklet.nLength;
        ok = true;
    } else if (outSize >= 356 && outSize <= 358) {
        // Reads the job's paper directly. Resolving the code would give the linked paper for size
        // 358 and so another size.
        ok = PaperSize(s, s->nPaperSize, false, w, l, imageArea, fillArea);
    } else {
        ok = PaperSize(s, Rdr_ResolveOutputPaperCode(s), true, w, l, imageArea, fillArea);
    }
    if (!ok) return FALSE;
    if (width) *width = w;
    if (length) *length = l;
    return TRUE;
}

BOOL Rdr_GetOutputPaperEntry(const OEMDEV* s, CHAR (&name)[32], LONG* code, RdrOutputPaperSize* size,
                             CHAR (&text)[128]) {
    std::memset(name, 0, sizeof name);
    std::memset(text, 0, sizeof text);
    if (size) std::memset(size, 0, sizeof *size);
    if (!s || !g_model) return FALSE;
    const LONG out = Rdr_ResolveOutputPaperCode(s);
    // A record is required here even for user papers, because the description, words and device
    // text below come from it; without a custom entry the call fails.
    const PaperSizeRecord* entry = PaperRecord(Rdr_IsUserPaperCode(out) ? kCustomEntryCode : out);
    if (!entry) return FALSE;
    RdrOutputPaperSize record{};
    if (!Rdr_GetOutputPaperSize(s, &record.nWidth, &record.nLength, record.anImageArea)) return FALSE;
    std::memcpy(record.Description, entry->Block, sizeof record.Description);
    std::memcpy(record.anValues, entry->Words, sizeof entry->Words);
    // Set after the copy of the words, so places 4 to 6 hold the three switches whatever that copy
    // wrote.
    record.anValues[4] = static_cast<LONG>(entry->dwAreaSwitch);
    record.anValues[5] = static_cast<LONG>(entry->dwBlockSwitch);
    record.anValues[6] = static_cast<LONG>(entry->dwWordsSwitch);
    CopyText(name, sizeof name, entry->szName, sizeof entry->szName);
    // Without a comma both parts hold the whole text, so a paper without a full-bleed variant keeps its own.
    if (FullBleedPrinting(s))
        CopyText(text, sizeof text, entry->szParamTail, sizeof entry->szParamTail);
    else
        CopyText(text, sizeof text, entry->szParam, sizeof entry->szParam);
    // Written last, so on FALSE the caller's code is untouched and its size is still zero.
    if (code) *code = out;
    if (size) *size = record;
    return TRUE;
}

// Gives number and size of a user paper for the device, either in 0.1 mm or, with inch set, in
// 0.001 inch. It fails when the output paper is not a user paper. The number is 0 for forms and
// for the custom size.
BOOL Rdr_GetCustomPaperSize(const OEMDEV* s, const CustomPaperBlock* table, LONG* number, BOOL* inch, LONG* width,
                            LONG* length) {
    CHAR name[32], text[128];
    LONG code = 0;
    RdrOutputPaperSize size;
    if (!s || !Rdr_GetOutputPaperEntry(s, name, &code, &size, text) || !Rdr_IsUserPaperCode(code)) return FALSE;
    LONG w = size.nWidth, l = size.nLength, n = 0;
    BOOL isInch = FALSE;
    RdrFinishedPaper booklet;
    const bool printsBooklet = Rdr_GetBookletPaperSize(s, &booklet) != 0;
    if (code & 0x1000) {
        // a form: its size in millimetres
    } else if (code >= 512 && code <= 541) {
        // Codes 512 to 541 become the numbers 1 to 30, while the index into the table starts at 0.
        n = code - 511;
        DWORD index = static_cast<DWORD>(code - 512);
        DWORD held = 0, local = 0;
        if (table) {
            local = table->nLocal < CUSTOM_PAPER_ENTRIES ? table->nLocal : CUSTOM_PAPER_ENTRIES;
            // The table holds the local entries first and the device's after them; the sum is
            // limited to the array's size so that an index below held is a real place in it.
            held = DWORD{table->nLocal} + table->nDevice;
            if (held > CUSTOM_PAPER_ENTRIES) held = CUSTOM_PAPER_ENTRIES;
        }
        // On these models codes from 521 name the device's entries. With four local entries, code
        // 523 gives 4 + 2 = index 6.
        if (g_model->SetCustomPaper_Device && code > 520) index = local + static_cast<DWORD>(code - 521);
        // Without a table held is 0, so the index test fails before the table is read. A booklet
        // keeps the millimetre size worked out for its finished paper, since the entry describes
        // the unfolded one.
        if (!printsBooklet && index < held && table->Entries[index].wUnit != 0) {
            const CustomPaperEntry& e = table->Entries[index];
            LONG minW, minL, maxW, maxL;
            Rdr_GetUserPaperLimits(&minW, &minL, &maxW, &maxL);
            // 0.001 mm to 0.001 inch, kept within the user-paper limits (0.1 mm).
            auto limit = [](LONG value, LONG lo, LONG hi) {
                // The value is in 0.001 mm, the limits in 0.1 mm, hence the factor 100. At the
                // minimum the result is rounded up and at the maximum down, so it stays within the
                // limits: 900 gives 3544 and 3110 gives 12244. Between them it is rounded to
                // nearest, 210000 giving 8268.
                if (value <= 100 * lo) return (1000 * lo + 253) / 254;
                if (value < 100 * hi) return static_cast<LONG>((10LL * value + 127) / 254);
                return 1000 * hi / 254;
            };
            w = limit(e.nWidth, minW, maxW);
            l = limit(e.nLength, minL, maxL);
            isInch = TRUE;
        }
    } else if (!printsBooklet) {
        // Chooses the same pair of fields as the size lookup did: the input size for output sizes
        // 356 to 358, the output size otherwise.
        const bool own = s->nOutPaperSize >= 356 && s->nOutPaperSize <= 358;
        const LONG mmW = own ? s->sizInUserDefPaperMM.cx : s->sizOutUserDefPaperMM.cx;
        const LONG mmL = own ? s->sizInUserDefPaperMM.cy : s->sizOutUserDefPaperMM.cy;
        const BYTE unit = own ? s->byUnitInUserDefPaper : s->byUnitOutUserDefPaper;
        // The inch fields replace the size only if their millimetre twins are the size being
        // printed and the unit is not millimetres; that keeps both descriptions on the same paper.
        if (mmW == w && mmL == l && unit != 0) {
            w = own ? s->sizInUserDefPaperIN.cx : s->sizOutUserDefPaperIN.cx;
            l = own ? s->sizInUserDefPaperIN.cy : s->sizOutUserDefPaperIN.cy;
            isInch = TRUE;
        }
    }
    if (number) *number = n;
    if (inch) *inch = isInch;
    if (width) *width = w;
    if (length) *length = l;
    return TRUE;
}

// Answers for one page: the page's settings are laid over a copy of the job's, so the device
// record itself does not change. Without page settings the job's own paper is given.
BOOL Rdr_GetPagePaperEntry(const RDR_PDEV* pdev, const PageSettings* page, CHAR (&name)[32], LONG* code,
                           RdrOutputPaperSize* size, CHAR (&text)[128]) {
    std::memset(name, 0, sizeof name);
    std::memset(text, 0, sizeof text);
    if (!pdev) return FALSE;
    std::unique_ptr<OEMDEV> copy(new (std::nothrow) OEMDEV);
    if (!copy) return FALSE;
    *copy = pdev->dmWork.DevMode.OEMDev;
    if (page) Rdr_ApplyPageSettings(copy.get(), page);
    return Rdr_GetOutputPaperEntry(copy.get(), name, code, size, text);
}

// TRUE for user papers and unlisted codes as well, so FALSE means a listed paper whose
// print-position switch is off.
BOOL Rdr_OutputPaperTableFlag(LONG paper, LONG outputSize, LONG ppfIndex, LONG ppfPaper) {
    const LONG code = Rdr_ResolveOutputCode(paper, outputSize, ppfIndex, ppfPaper);
    if (Rdr_IsUserPaperCode(code)) return TRUE;
    const RdrPaperEntry* entry = Rdr_FindPaperEntry(code);
    return !entry || entry->bPrintPosition ? TRUE : FALSE;
}

// ---- stamp texts and fonts ----

namespace {

struct BuiltinStamp {
    const char* name;
    LONG value;
};
constexpr BuiltinStamp kStampRows[RDR_STAMP_ROWS] = {{"CPDE_String1", 1}, {"CPDE_String2", 2}, {"CPDE_String3", 3},
                                                     {"CPDE_String4", 4}, {"CPDE_String5", 5}, {"CPDE_String6", 6},
                                                     {"CPDE_String7", 7}, {"CPDE_String8", 8}, {"CPDE_Custom", 100}};

// One row more than there are stamps; it stays zero and ends the list.
RdrStampText g_stamps[RDR_STAMP_ROWS + 1];
WCHAR g_stampFonts[RDR_STAMP_FONTS + 1][RDR_STAMP_FONT_CHARS];
WCHAR g_stampDefaultFont[RDR_STAMP_DEFAULT_FONT_CHARS + 1] = u"Arial";

// Clears the whole row first, which also terminates the name, as the copy leaves out the zero. The
// text stays empty for the caller to fill.
void StampRow(RdrStampText& row, const BuiltinStamp& b) {
    std::memset(&row, 0, sizeof row);
    row.dwSize = sizeof row;
    std::memcpy(row.szName, b.name, std::strlen(b.name));
    row.nValue = b.value;
    row.wMarker = OPTION_ITEM_MARKER;
}

void BuiltinStamps() {
    std::memset(g_stamps, 0, sizeof g_stamps);
    for (int i = 0; i < RDR_STAMP_ROWS; ++i) StampRow(g_stamps[i], kStampRows[i]);
}

// One item of a key: its name and wide text, each refused when longer than the room it goes to.
struct KeyItem {
    CHAR name[32];
    WCHAR text[ZPD_STRING_BUFFER];
};

// The key's items in list order; false when the key is absent, more than room items are listed or an
// item cannot be read or holds a name of more than 31 characters.
bool ReadKeyItems(ZpdFile* file, LPCSTR key, KeyItem* items, DWORD room, DWORD& count) {
    count = 0;
    const DWORD entry = ZpdFindRecord(file, key);
    ZpdListHeader list;
    if (!entry || !ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &list)) return false;
    if (list.count > room) return false;
    for (DWORD i = 0; i < list.count; ++i) {
        DWORD at, words[3];
        if (!ZpdRead4(file, list.indexTable + 4 * i, &at) || !ZpdReadBytes(file, at, sizeof words, words)) return false;
        KeyItem& it = items[i];
        std::memset(&it, 0, sizeof it);
        CHAR name[ZPD_STRING_BUFFER] = {};
        if (!ZpdReadString(file, words[0], name) || std::strlen(name) > 31) return false;
        std::memcpy(it.name, name, std::strlen(name));
        if (words[2] && !ZpdReadWideString(file, words[2], it.text)) it.text[0] = 0;
    }
    count = list.count;
    return true;
}

}  // namespace

void Rdr_LoadStampFonts(ZpdFile* file) {
    // The built-in rows and font go in before anything can fail, so a null file, a lack of memory
    // or a refused key leaves usable values.
    BuiltinStamps();
    std::memset(g_stampFonts, 0, sizeof g_stampFonts);
    lstrcpynW(g_stampDefaultFont, u"Arial", RDR_STAMP_DEFAULT_FONT_CHARS + 1);
    if (!file) return;
    // One buffer serves both keys. The first is read with room for RDR_STAMP_ROWS items, so
    // RDR_STAMP_FONTS must not become smaller than that.
    std::unique_ptr<KeyItem[]> items(new (std::nothrow) KeyItem[RDR_STAMP_FONTS]);
    if (!items) return;
    DWORD n = 0;
    // The items choose, in their order, the built-in rows of their names and give them their texts.
    if (ReadKeyItems(file, "CPDE_String", items.get(), RDR_STAMP_ROWS, n)) {
        // Built aside and copied over at the end, so a text of more than 48 characters leaves all
        // built-in rows in place instead of a mixture.
        RdrStampText rows[RDR_STAMP_ROWS + 1] = {};
        DWORD kept = 0;
        bool fits = true;
        for (DWORD i = 0; i < n && fits; ++i) {
            for (const BuiltinStamp& b : kStampRows) {
                if (!SameNoCase(items[i].name, b.name)) continue;
                if (lstrlenW(items[i].text) > 48) fits = false;
                StampRow(rows[kept], b);
                lstrcpynW(rows[kept].szText, items[i].text, 49);
                // An item matches at most one built-in row, so kept cannot pass the number of
                // items read and the last row stays zero as the end.
                ++kept;
                break;
            }
        }
        if (fits) std::memcpy(g_stamps, rows, sizeof rows);
    }
    if (ReadKeyItems(file, "WM_Font", items.get(), RDR_STAMP_FONTS, n)) {
        bool fits = true;
        // One font name that does not fit with its terminating zero refuses the whole list, and
        // the default font then stays as it was set above.
        for (DWORD i = 0; i < n; ++i) fits = fits && lstrlenW(items[i].text) < RDR_STAMP_FONT_CHARS;
        CHAR def[64] = {};
        ZpdReadDefaultName(file, "WM_Font", def, sizeof def);
        if (fits) {
            for (DWORD i = 0; i < n; ++i) {
                lstrcpynW(g_stampFonts[i], items[i].text, RDR_STAMP_FONT_CHARS);
                if (def[0] && SameNoCase(items[i].name, def) && items[i].text[0])
                    lstrcpynW(g_stampDefaultFont, items[i].text, RDR_STAMP_DEFAULT_FONT_CHARS + 1);
            }
        }
    }
}

const RdrStampText* Rdr_StampTexts() {
    // A first row without a size means the rows were never filled, or that no item of the key
    // matched a built-in name; both give the built-in rows.
    if (!g_stamps[0].dwSize) BuiltinStamps();
    return g_stamps;
}
const WCHAR (*Rdr_StampFonts())[RDR_STAMP_FONT_CHARS] { return g_stampFonts; }
LPCWSTR Rdr_StampDefaultFont() { return g_stampDefaultFont; }

// ---- colour-setting commands ----

namespace {

constexpr DWORD kMaxColorLists = 64;
constexpr DWORD kMaxColorRows = 256;

void FreeColorLists(PjlCommandGroup* lists) {
    if (!lists) return;
    // Each list must be deleted as the type it was allocated with in ReadColorList. The walk ends
    // at the zeroed record behind the last list.
    for (PjlCommandGroup* g = lists; g->szName[0]; ++g) delete[] static_cast<PjlColorSettingRow*>(g->pEntries);
    delete[] lists;
}

// One text of a fixed-size field: at most room - 1 characters followed by its NUL, else false.
bool FieldText(const BYTE* field, DWORD size, CHAR* dest, DWORD room) {
    const size_t n = strnlen(reinterpret_cast<const char*>(field), size);
    // n == size means that the field has no terminating zero. Such a text is refused rather than
    // cut, so a 32-byte field holds at most 31 characters.
    if (n == size || n >= room) return false;
    std::memcpy(dest, field, n);
    dest[n] = 0;
    return true;
}

// The rows of one list item {name char[32], row count, offset of the rows}, each row {group char[32],
// entry char[32]}; false when the item does not hold together.
PjlCommandGroup ReadColorList(ZpdFile* file, DWORD at, bool& ok) {
    PjlCommandGroup group{};
    ok = false;
    BYTE head[40];
    if (!ZpdReadBytes(file, at, sizeof head, head)) return group;
    DWORD count, rowsAt;
    std::memcpy(&count, head + 32, 4);
    std::memcpy(&rowsAt, head + 36, 4);
    if (!FieldText(head, 32, group.szName, 32) || !group.szName[0]) return group;
    // The order of the tests matters: rowsAt is known to lie inside the file before it is
    // subtracted. With at most 256 rows, count * 64 is at most 16384 and cannot overflow.
    if (count > kMaxColorRows || (count && (rowsAt >= file->imageSize || count * 64 > file->imageSize - rowsAt)))
        return group;
    // The extra zeroed row ends the list by its empty group name, which is why a row with an empty
    // group is refused below.
    auto* rows = new (std::nothrow) PjlColorSettingRow[count + 1]();
    if (!rows) return group;
    for (DWORD i = 0; i < count; ++i) {
        BYTE raw[64];
        if (!ZpdReadBytes(file, rowsAt + 64 * i, sizeof raw, raw) || !FieldText(raw, 32, rows[i].szGroup, 32) ||
            !FieldText(raw + 32, 32, rows[i].szEntry, 32) || !rows[i].szGroup[0]) {
            delete[] rows;
            return group;
        }
    }
    // From here the group owns the rows. On the failing paths pEntries is still null, so the
    // caller may drop the group without freeing anything.
    group.pEntries = rows;
    ok = true;
    return group;
}

// The separator-page rows: replaced whole under the lock, read by copy, so that a job starting on
// one thread never changes a row another thread is reading.
std::mutex g_separatorLock;
// Null means that nothing is loaded; readers then get an empty row. The pointer is read and
// exchanged only with the lock held.
RdrSeparatorText* g_separators = nullptr;

// Row i from item i of "SeparatorPage" (a 148-byte short option item: name, display text, value at
// +12, command text at +16); false when the item does not lie in the file or does not fit the row.
bool ReadSeparatorItem(ZpdFile* file, DWORD at, RdrSeparatorText& row) {
    // The remaining size is compared after at is known to lie inside the file, so the subtraction
    // cannot wrap around.
    ZpdShortOptionItem item;
    if (at >= file->imageSize || file->imageSize - at < sizeof item || !ZpdReadBytes(file, at, sizeof item, &item))
        return false;
    // A row needs a name, while the display text may be absent. An error may leave the row partly
    // filled; the caller clears it.
    if (!ZpdReadString(file, item.name, row.szName) || !row.szName[0]) return false;
    if (item.text && !ZpdReadWideString(file, item.text, row.szText)) return false;
    if (!FieldText(reinterpret_cast<const BYTE*>(item.parameter), sizeof item.parameter, row.szCommand,
                   sizeof row.szCommand))
        return false;
    row.nValue = item.value;
    return true;
}

void LoadSeparatorTexts(ZpdFile* file, RdrSeparatorText* rows) {
    const DWORD entry = file ? ZpdFindRecord(file, "SeparatorPage") : 0;
    ZpdListHeader list;
    if (!entry || !ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &list)) return;
    const DWORD n = list.count < RDR_SEPARATOR_ROWS ? list.count : RDR_SEPARATOR_ROWS;
    // Dividing the space left by 4, instead of multiplying n, tests the index table without a
    // possible overflow.
    if (list.indexTable >= file->imageSize || (file->imageSize - list.indexTable) / 4 < n) return;
    for (DWORD i = 0; i < n; ++i) {
        DWORD at;
        // A bad item leaves its row empty and does not move the others up, so row i still belongs
        // to item i.
        if (!ZpdRead4(file, list.indexTable + 4 * i, &at) || !ReadSeparatorItem(file, at, rows[i]))
            std::memset(&rows[i], 0, sizeof rows[i]);
    }
}

// Makes the rows of the open file (six empty rows without one) the process's rows.
void ReplaceSeparatorTexts(ZpdFile* file) {
    auto* rows = new (std::nothrow) RdrSeparatorText[RDR_SEPARATOR_ROWS]();
    // Reading the file happens before the lock is taken, so a reader waits no longer than the
    // exchange of two pointers.
    if (rows) LoadSeparatorTexts(file, rows);
    std::unique_lock<std::mutex> hold(g_separatorLock);
    RdrSeparatorText* old = g_separators;
    g_separators = rows;
    hold.unlock();
    // No reader can still hold the old rows, as readers copy under the lock and the pointer was
    // exchanged there. A failed allocation leaves null, which reads as empty rows.
    delete[] old;
}

}  // namespace

BOOL Rdr_GetSeparatorText(DWORD row, RdrSeparatorText* out) {
    // FALSE means a bad argument only. A row that is missing or not loaded is given as zeros with
    // TRUE, so callers must look at its name.
    if (!out || row >= RDR_SEPARATOR_ROWS) return FALSE;
    std::lock_guard<std::mutex> hold(g_separatorLock);
    if (g_separators)
        *out = g_separators[row];
    else
        std::memset(out, 0, sizeof *out);
    return TRUE;
}

// Called with the last model reference. Rows can still be asked for afterwards and then read as
// empty until the next load.
void Rdr_FreeSeparatorTexts() {
    std::unique_lock<std::mutex> hold(g_separatorLock);
    RdrSeparatorText* old = g_separators;
    g_separators = nullptr;
    hold.unlock();
    delete[] old;
}

// Loads the colour lists into the device record and, from the same open file, the process-wide
// separator rows. TRUE means the file was opened; lists that are absent or refused leave the
// record's pointer null.
BOOL Rdr_LoadColorSettingListsFrom(RDR_PDEV* pdev, LPCWSTR folder) {
    if (!pdev) return FALSE;
    // The old lists go first, so loading a record twice does not leak them, and a failure below
    // does not leave lists of another file.
    Rdr_FreeColorSettingLists(pdev);
    if (!folder) {
        ReplaceSeparatorTexts(nullptr);
        return FALSE;
    }
    WCHAR path[MAX_PATH + 16];
    lstrcpynW(path, folder, MAX_PATH);
    ZpdFile* file = nullptr;
    if (lstrlenW(path) + 12 < MAX_PATH) {
        lstrcatW(path, u"ZELTOR_D.ZPD");
        file = ZpdOpen(path);
    }
    // Done with a null file too, so that the rows of an earlier file do not outlive a failed open.
    ReplaceSeparatorTexts(file);
    if (!file) return FALSE;
    const DWORD entry = ZpdFindRecord(file, "ColorSettingCommand");
    ZpdListHeader list;
    if (entry && ZpdReadListHeader(file, entry + ZPD_LIST_HEADER_DELTA, &list) && list.count <= kMaxColorLists) {
        auto* lists = new (std::nothrow) PjlCommandGroup[list.count + 1]();
        DWORD kept = 0;
        for (DWORD i = 0; lists && i < list.count; ++i) {
            DWORD at;
            bool ok = false;
            // An unreadable index place ends the loop, since the table runs out of the file there;
            // an item that is merely broken is skipped.
            if (!ZpdRead4(file, list.indexTable + 4 * i, &at)) break;
            PjlCommandGroup g = ReadColorList(file, at, ok);
            // Good lists are packed together without gaps. The array has one zeroed record more
            // than listed, so an end record follows even when all are kept.
            if (ok) lists[kept++] = g;
        }
        pdev->pColorSettingLists = lists;
    }
    ZpdClose(file);
    return TRUE;
}

BOOL Rdr_LoadColorSettingLists(RDR_PDEV* pdev) {
    WCHAR folder[MAX_PATH];
    // Without a folder null is passed on, which still clears the old lists and empties the
    // separator rows.
    return Rdr_LoadColorSettingListsFrom(pdev, Rdr_ModuleFolder(folder) ? folder : nullptr);
}

void Rdr_FreeColorSettingLists(RDR_PDEV* pdev) {
    if (!pdev) return;
    FreeColorLists(static_cast<PjlCommandGroup*>(pdev->pColorSettingLists));
    // Cleared so that a second call, or the one at the start of a load, finds nothing to free.
    pdev->pColorSettingLists = nullptr;
}
