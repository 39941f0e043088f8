// The sheet's side of the preset store. The list lives while the sheet is open and belongs to the
// session that loaded it: a page of another sheet asking gets a fresh list.
#include "settings_records.h"
#include "stores/preset_session.h"
#include "stores/preset_lists.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "sheet_session.h"
#include "constraints/constraint_work_area.h"
#include "base/devmode_merge.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "base/watermark_order.h"
#include "framework/framework.h"
#include "settings/text/ini_document.h"
#include "settings/text/settings_sections.h"
#include "model_data.h"
#include "framework/page_neighbours.h"
#include "stores/sheet_lists.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/errors.h"
#include "win/memory.h"
#include "win/spooler.h"
#include "win/registry.h"
#include "win/strings.h"

namespace {

// Keeps one preset list for the open sheet and moves settings between its records and the
// session's OEMDEV. LoadSessionPresets builds the list and enters it here with its session; the
// other functions check that session first, so another sheet's page sees no list.
// SelectCurrentPreset finds the record the settings name, PresetMatchesSettings checks that it
// still fits, ApplyPresetToSession writes it into the settings, and SyncPresetKind carries the
// current record's kind and name back. After the list's head changes, LinkEnginePresets has to run
// again.
struct SheetPresets {
    const SheetSession* session = nullptr;
    PresetList* list = nullptr;
    HWND writer = nullptr;
};
SheetPresets g_sheet;

// Clears the whole field first, so equal texts are equal byte for byte, which the memcmp in
// SyncPresetKind relies on. At most capacity - 1 characters are taken (31 of 32); a null text
// leaves the field empty.
void CopyText(WCHAR* field, size_t capacity, const WCHAR* text) {
    std::memset(field, 0, capacity * sizeof(WCHAR));
    size_t n = 0;
    while (text && text[n] && n + 1 < capacity) ++n;
    if (n) std::memcpy(field, text, n * sizeof(WCHAR));
}

const WCHAR* DefaultName() {
    const WCHAR* t = LoaderText("EasySetDefaults");
    return t && t[0] ? t : u"Default";
}

// The check for a stored session matters: without it a page that has no session would match the
// empty state after a free.
bool SameSession(SheetPage* param) { return param && g_sheet.session && g_sheet.session == SessionOf(param); }

// The printer's fixed features ("DD-FixSetting"); an unreadable value fixes none.
void ReadFixList(HANDLE printer, FixSettingList* fix) {
    std::memset(fix, 0, sizeof *fix);
    DWORD type = 0, needed = 0;
    // The value counts only when its size is exact and dwCount is within the table. The record is
    // cleared again on failure because the call may already have written to it.
    if (!printer ||
        GetPrinterDataW(printer, const_cast<LPWSTR>(u"DD-FixSetting"), &type, reinterpret_cast<BYTE*>(fix), sizeof *fix,
                        &needed) != ERROR_SUCCESS ||
        needed != sizeof *fix || fix->dwCount > FIX_SETTING_PAIRS)
        std::memset(fix, 0, sizeof *fix);
}

// The result borrows the vectors' storage and is valid only until one of the lists changes, so it
// is built right before use. Null gives empty lists.
WatermarkLists ListsFor(const SheetWatermarkLists* w) {
    WatermarkLists l = {};
    if (!w) return l;
    l.pOrder = w->order.data();
    l.nOrder = static_cast<DWORD>(w->order.size());
    l.pShared = w->shared.data();
    l.nShared = static_cast<DWORD>(w->shared.size());
    l.pPrivate = w->own.data();
    l.nPrivate = static_cast<DWORD>(w->own.size());
    return l;
}

// The watermark is selected and the selections are clamped against the sheet's present lists, so a
// preset's lists must be in place before this runs. The punch position is adjusted only for the
// comparison in PresetMatchesSettings; ApplyPresetToSession leaves it out.
void Normalise(SheetPage* param, OEMDEV* o, bool punch) {
    const ModelData* model = ProcModel();
    NormalizeDocSettings(model, param, o);
    const WatermarkLists lists = ListsFor(SheetWatermarks(param));
    SelectCurrentWatermark(&lists, o);
    ClampSessionSelections(param, o);
    if (punch) NormalizePunchPosition(model, o);
}

// The settings' preset name, copied by bytes (the record is packed).
void GetPresetName(const OEMDEV* o, WCHAR (&name)[32]) {
    std::memcpy(name, reinterpret_cast<const BYTE*>(o) + offsetof(OEMDEV, szPresetName), sizeof name);
    name[31] = 0;
}
// Writes all 32 characters, zeros after the text included, so no rest of a longer name can make
// two records differ in a memcmp. Null clears the name.
void SetPresetName(OEMDEV* o, const WCHAR* text) {
    WCHAR name[32];
    CopyText(name, 32, text);
    std::memcpy(reinterpret_cast<BYTE*>(o) + offsetof(OEMDEV, szPresetName), name, sizeof name);
}

LONG DefaultOutputMethod(SheetPage* param) {
    const SheetSession* s = SessionOf(param);
    return s ? s->DefaultOemDev.nOutputMethod : 0;
}

}  // namespace

// The fields are cleared first, so after a failure they are empty or partly filled. The printer
// and driver names are required; the vendor name is not checked.
BOOL GetPresetNames(SheetPage* param, PresetNames* names) {
    if (!names) return FALSE;
    std::memset(names, 0, sizeof *names);
    HANDLE printer = GetSessionPrinter(param);
    if (!printer || !GetPrinterName(printer, names->printer, 260)) return FALSE;
    CopyText(names->driver, 260, GetPrinterDriverName(printer));
    GetCompanyName(names->vendor, 260);
    return names->driver[0] != 0;
}

PresetList* SessionPresetList(SheetPage* param) { return SameSession(param) ? g_sheet.list : nullptr; }

// Staple and punch positions that a normaliser moved count as a change of the preset only when the
// byte after the current preset's group flags is set (the Default and factory presets).
BOOL PresetMarksFinishingChanges(SheetPage* param) {
    const PresetList* list = SessionPresetList(param);
    if (!list || !list->pCurrent) return FALSE;
    const BYTE* header = reinterpret_cast<const BYTE*>(&list->pCurrent->header);
    return header[offsetof(SettingsFileHeader, groupFlags) + SETTINGS_GROUP_FLAGS] != 0;
}

// When the names cannot be read the answer is no, and shared watermarks then stay unchanged.
BOOL SessionIsPrinterAdmin(SheetPage* param) {
    PresetNames n;
    return GetPresetNames(param, &n) && IsPrinterAdmin(n.printer);
}

// Reads the printer's stored default preset text in two steps, size first, then data. A null
// result is no error for LoadSessionPresets, which then builds the default entry from the default
// settings.
PresetRecord* LoadDefaultEasySet(HANDLE hPrinter) {
    if (!hPrinter) return nullptr;
    DWORD type = 0, needed = 0;
    BYTE probe = 0;
    // A call with size 0 must fail with ERROR_MORE_DATA and report the size; any other answer
    // means that there is no usable value.
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"DefaultEasySet"), &type, &probe, 0, &needed) !=
            ERROR_MORE_DATA ||
        needed < sizeof(WCHAR) || needed > PRESET_CHUNK_BYTES * PRESET_MAX_CHUNKS)
        return nullptr;
    // One character more than needed keeps the text terminated and leaves room for an odd size: 7
    // bytes give 7 / 2 + 1 = 4 characters, or 8 bytes.
    std::vector<WCHAR> text(needed / sizeof(WCHAR) + 1, 0);
    DWORD got = 0;
    if (GetPrinterDataW(hPrinter, const_cast<LPWSTR>(u"DefaultEasySet"), &type, reinterpret_cast<BYTE*>(text.data()),
                        needed, &got) != ERROR_SUCCESS ||
        got > needed)
        return nullptr;
    IniDocument* doc = IniDocumentFromText(text.data(), got / sizeof(WCHAR));
    if (!doc) return nullptr;
    SettingsFileHeader h;
    // The value holds text only, so its header is made here, marked as fixed like the entry that
    // LoadSessionPresets builds from the default settings.
    FillPresetHeader(&h, DefaultName(), nullptr, GetPrinterDriverName(hPrinter), nullptr, 1, 0, 0);
    PresetRecord* r = ClonePresetRecord(doc, &h);
    FreeIniDocument(doc);
    return r;
}

// Turns settings and lists into preset text and wraps it in a new record: the work collects them,
// an ini document takes the sections, and its text goes into the record. Any failure on the way
// gives null, and the temporary objects are freed on the same path as after success.
PresetRecord* BuildPresetRecord(const WCHAR* name, const WCHAR* comment, const BYTE* groupFlags, WORD fixed,
                                WORD iconShown, WORD icon, HANDLE hPrinter, const OEMDEV* settings, SheetPage* param) {
    if (!settings) return nullptr;
    SettingsWork* work = AllocSettingsWork();
    IniDocument* doc = work ? CreateIniDocument() : nullptr;
    auto* copy = static_cast<OEMDEV*>(HeapAlloc(GetProcessHeap(), 0, sizeof(OEMDEV)));
    PresetRecord* r = nullptr;
    if (doc && copy) {
        std::memcpy(copy, settings, sizeof(OEMDEV));
        FillPresetHeader(&work->header, name, comment, GetPrinterDriverName(hPrinter), groupFlags, fixed, iconShown,
                         icon);
        work->pOemDev = copy;
        if (FillPresetWorkLists(param, work) && SerializePresetText(1, doc, hPrinter, work)) {
            DWORD cb = 0;
            if (WCHAR* text = IniDocumentToText(doc, &cb)) {
                // The header needs the text's size in bytes before the record is made from it;
                // readers divide cbText by sizeof(WCHAR) to get the length.
                work->header.cbText = cb;
                r = AllocPresetRecord(&work->header, text, cb);
                FreeIniText(text);
            }
        }
    }
    // The copy belongs to this function although the work points to it, so FreeSettingsWork must
    // not free pOemDev as well.
    if (copy) HeapFree(GetProcessHeap(), 0, copy);
    if (doc) FreeIniDocument(doc);
    if (work) {
        FreeSettingsWork(work);
        HeapFree(GetProcessHeap(), 0, work);
    }
    return r;
}

// Rebuilds a record from its text and its changed header. On success the old record is freed, so a
// list that links it must be pointed at the new one by the caller; on null the old record is
// untouched and still the caller's.
PresetRecord* WritePresetHeader(PresetRecord* record) {
    if (!record || record->header.cbText < sizeof(WCHAR)) return nullptr;
    IniDocument* doc = IniDocumentFromText(record->pText, record->header.cbText / sizeof(WCHAR));
    if (!doc) return nullptr;
    PresetRecord* r = ClonePresetRecord(doc, &record->header);
    FreeIniDocument(doc);
    if (!r) return nullptr;
    // The clone is made from the document and header alone, so the two marks outside the header
    // are carried over by hand.
    r->dwDefaultEntry = record->dwDefaultEntry;
    r->dwPrivate = record->dwPrivate;
    FreePresetRecord(record);
    return r;
}

PresetRecord* DuplicatePresetRecord(const PresetRecord* record) {
    if (!record) return nullptr;
    PresetRecord* r = AllocPresetRecord(&record->header, record->pText, record->header.cbText);
    if (r) {
        r->dwDefaultEntry = record->dwDefaultEntry;
        r->dwPrivate = record->dwPrivate;
    }
    return r;
}

// The engine reads the preset fields at fixed places of the records.
static_assert(offsetof(PresetRecord, dwPrivate) == PRESET_PRIVATE && offsetof(PresetRecord, pNext) == PRESET_NEXT &&
              offsetof(PresetRecord, header) + offsetof(SettingsFileHeader, wDefaultMark) == PRESET_FIXED);

// Writes the list's head into the session's work area, or null when the list is not this
// session's. The pointer is borrowed, so it has to be written anew whenever the head changes or
// the list is freed.
void LinkEnginePresets(SheetPage* param) {
    ConstraintWorkArea* w = param ? WorkAreaFields(GetSessionWorkArea(param)) : nullptr;
    if (!w) return;
    const BYTE* head =
        SameSession(param) && g_sheet.list ? reinterpret_cast<const BYTE*>(g_sheet.list->pHead) : nullptr;
    std::memcpy(reinterpret_cast<BYTE*>(w) + offsetof(ConstraintWorkArea, pPresets), &head, sizeof head);
}

// Returns the session's list, building it on first use: the default entry first, then the shared
// and the user's presets, and at last the stored order over all of them. Null means that the list
// could not be built, and a later call tries again.
PresetList* LoadSessionPresets(SheetPage* param) {
    const SheetSession* session = SessionOf(param);
    if (!session) return nullptr;
    if (g_sheet.session == session && g_sheet.list) return g_sheet.list;
    // The list of another session is destroyed here, so record pointers taken from it are dead
    // from now on. The state is reset before the first step that can fail, so no failure leaves a
    // freed list behind.
    if (g_sheet.list) DestroyPresetList(g_sheet.list);
    g_sheet = SheetPresets{};
    PresetNames names;
    HANDLE printer = GetSessionPrinter(param);
    if (!GetPresetNames(param, &names)) return nullptr;
    PresetList* list = CreatePresetList();
    if (!list) return nullptr;
    PresetRecord* def = LoadDefaultEasySet(printer);
    if (!def) {
        // The printer's "DefaultOEMDEV", else the model's built-in defaults.
        if (const OEMDEV* defaults = GetDefaultSettings(ProcModel(), param))
            def = BuildPresetRecord(DefaultName(), nullptr, nullptr, 1, 0, 0, printer, defaults);
    }
    if (!def) {
        DestroyPresetList(list);
        return nullptr;
    }
    // SelectCurrentPreset finds the default entry by this mark, not by its name.
    def->dwDefaultEntry = 1;
    // Until the add succeeds the list does not own the record, so both are freed separately here;
    // later failures free the list alone.
    if (!AddPresetToList(list, def, 0)) {
        FreePresetRecord(def);
        DestroyPresetList(list);
        return nullptr;
    }
    LoadSharedPresets(list, printer);
    LoadUserPresets(list, names.vendor, names.printer, names.driver);
    auto* table =
        static_cast<PresetOrderTable*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PresetOrderTable)));
    if (!table) {
        DestroyPresetList(list);
        return nullptr;
    }
    // Without the user's key the table stays zeroed and is applied like that.
    if (HKEY key = OpenUserPresetKey(names.vendor, names.printer, names.driver)) {
        LoadPresetOrder(key, table);
        RegCloseKey(key);
    }
    ApplyPresetOrder(list, table);
    HeapFree(GetProcessHeap(), 0, table);
    // The list is entered only after the last step that can fail, and before the two calls below,
    // because LinkEnginePresets writes null for a session that is not entered.
    g_sheet.session = session;
    g_sheet.list = list;
    SelectCurrentPreset(param, list, TRUE);
    LinkEnginePresets(param);
    return list;
}

// The link is renewed after the reset, so the work area gets null in place of the freed head.
void FreeSessionPresets(SheetPage* param) {
    if (!SameSession(param)) return;
    DestroyPresetList(g_sheet.list);
    g_sheet = SheetPresets{};
    LinkEnginePresets(param);
}

// The first page window that asks becomes the writer and remains it until the list is freed or
// rebuilt; the other pages get FALSE.
BOOL IsPresetWriterPage(SheetPage* param, HWND page) {
    if (!SameSession(param) || !page) return FALSE;
    if (!g_sheet.writer) g_sheet.writer = page;
    return g_sheet.writer == page;
}

// The settings' kind decides how the record is found: the default entry by its mark, shared and
// private ones by name, and an empty name finds nothing. Without check the record found simply
// becomes current.
void SelectCurrentPreset(SheetPage* param, PresetList* list, BOOL check) {
    const OEMDEV* o = GetDocSettings(param);
    if (!list || !o) return;
    list->pCurrent = nullptr;
    WCHAR name[32];
    GetPresetName(o, name);
    PresetRecord* found = nullptr;
    switch (o->byPresetKind) {
        case PRESET_KIND_DEFAULT:
            for (PresetRecord* r = list->pHead; r && !found; r = r->pNext)
                if (r->dwDefaultEntry) found = r;
            break;
        case PRESET_KIND_SHARED: found = name[0] ? FindPreset(list, name, 0) : nullptr; break;
        case PRESET_KIND_PRIVATE: found = name[0] ? FindPreset(list, name, 1) : nullptr; break;
        default: break;
    }
    // A shared entry of the default entry's name is no default entry.
    if (found && o->byPresetKind == PRESET_KIND_SHARED && found->dwDefaultEntry) found = nullptr;
    list->pCurrent = found;
    if (!check || !found) return;
    // A match is applied, which also brings in the lists the preset carries. Otherwise the
    // settings were changed since, and no preset is current; the kind in the settings stays as it
    // is until SyncPresetKind runs.
    if (PresetMatchesSettings(param, found))
        ApplyPresetToSession(found, param);
    else
        list->pCurrent = nullptr;
}

// Both copies start as the present settings and the preset is read over b, so whatever the preset
// does not name cannot differ. Both are then normalised and compared byte by byte, so one
// differing byte means no match.
BOOL PresetMatchesSettings(SheetPage* param, const PresetRecord* record) {
    const OEMDEV* o = GetDocSettings(param);
    if (!o || !record) return FALSE;
    std::vector<BYTE> buffer(2 * sizeof(OEMDEV));
    auto* a = reinterpret_cast<OEMDEV*>(buffer.data());
    auto* b = reinterpret_cast<OEMDEV*>(buffer.data() + sizeof(OEMDEV));
    std::memcpy(a, o, sizeof(OEMDEV));
    std::memcpy(b, o, sizeof(OEMDEV));
    // The default entry goes with the session's default output method, the value
    // ApplyPresetToSession sets for it too.
    if (record->dwDefaultEntry) b->nOutputMethod = DefaultOutputMethod(param);
    FixSettingList fix;
    ReadFixList(GetSessionPrinter(param), &fix);
    if (!ReadPresetOEMDev(record, b, &fix)) return FALSE;
    // First the normalising that ApplyPresetToSession gives a preset, then the one with the punch
    // position for both sides, so that b has gone through the same steps as settings that came
    // from this preset.
    Normalise(param, b, false);
    Normalise(param, a, true);
    Normalise(param, b, true);
    // The output size of "same as the paper" is derived; a record that never had it derived must not
    // differ for it.
    for (OEMDEV* x : {a, b})
        if (x->nOutPaperSize == 356 || x->nOutPaperSize == 357) x->sizOutPaper = x->sizPaper;
    return std::memcmp(a, b, sizeof(OEMDEV)) == 0;
}

// Reads the preset over the session's settings in place and then records in them which preset it
// was.
void ApplyPresetToSession(const PresetRecord* record, SheetPage* param) {
    OEMDEV* o = GetDocSettings(param);
    HANDLE printer = GetSessionPrinter(param);
    if (!record || !o) return;
    SettingsWork* work = BuildSettingsFromPreset(printer, &record->header, o);
    if (!work) return;
    // The lists go first, because Normalise below clamps the watermark and form selections to what
    // the sheet's lists hold.
    ApplyPresetWorkLists(param, work);
    SetPresetName(o, nullptr);
    if (record->dwDefaultEntry) {
        o->byPresetKind = PRESET_KIND_DEFAULT;
        o->nOutputMethod = DefaultOutputMethod(param);
    } else {
        o->byPresetKind = record->dwPrivate ? PRESET_KIND_PRIVATE : PRESET_KIND_SHARED;
        SetPresetName(o, record->header.name);
    }
    Normalise(param, o, false);
    // The page's public DEVMODE comes last, so it takes the values that normalising has settled.
    if (DriverDevMode* page = GetSessionPageData(param)) {
        WCHAR printerName[260] = {};
        GetPrinterName(printer, printerName, 260);
        UpdateCmnDModeArea(ProcModel(), &page->dmPublic, o, nullptr, FALSE, printerName);
    }
    FreeSettingsWork(work);
    HeapFree(GetProcessHeap(), 0, work);
}

// Counts the forms the way FormItems lists them. With dialog type 1, two own and three shared
// forms count as 5 when the model has shared forms, else as 2. Lists that are missing count as 0,
// and nothing here changes the lists.
void ClampSessionSelections(SheetPage* param, OEMDEV* settings) {
    if (!settings) return;
    const ModelData* model = ProcModel();
    DWORD forms = 0;
    if (const OverlayFormList* f = SheetOverlayForms(param)) {
        const LONG mode = model ? model->Overlay_DlgType : 0;
        if (mode == 1 || mode == 2) {
            forms = static_cast<DWORD>(f->own.size());
            if (model->Overlay_Shared) forms += static_cast<DWORD>(f->shared.size());
        } else {
            for (const DeviceForm& d : f->device) forms += d.bListed ? 1 : 0;
        }
    }
    const SheetWatermarkLists* w = SheetWatermarks(param);
    ClampPresetSelection(forms, w ? static_cast<DWORD>(w->shared.size()) : 0, w ? static_cast<DWORD>(w->own.size()) : 0,
                         settings);
}

// Brings the kind and name in the settings in line with the current record, and returns TRUE only
// when it had to write something. No current record means kind NONE and an empty name.
BOOL SyncPresetKind(const PresetList* list, OEMDEV* o) {
    if (!list || !o) return FALSE;
    const PresetRecord* c = list->pCurrent;
    if (!c) {
        if (o->byPresetKind == PRESET_KIND_NONE) return FALSE;
        o->byPresetKind = PRESET_KIND_NONE;
        SetPresetName(o, nullptr);
        return TRUE;
    }
    // The default mark is tested first, so a default entry has kind DEFAULT whatever its private
    // mark says.
    const BYTE kind = c->dwDefaultEntry ? PRESET_KIND_DEFAULT : c->dwPrivate ? PRESET_KIND_PRIVATE : PRESET_KIND_SHARED;
    WCHAR name[32] = {};
    // The default entry is stored without a name, as ApplyPresetToSession does it.
    if (kind != PRESET_KIND_DEFAULT) CopyText(name, 32, c->header.name);
    WCHAR stored[32];
    GetPresetName(o, stored);
    // All 32 characters are compared; this works because both writers fill the field with zeros
    // after the text.
    if (o->byPresetKind == kind && std::memcmp(stored, name, sizeof name) == 0) return FALSE;
    o->byPresetKind = kind;
    SetPresetName(o, name);
    return TRUE;
}
