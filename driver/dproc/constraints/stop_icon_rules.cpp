// The hand-written explanations of the stop icons: each rule belongs to one icon control, looks at
// the settings, the model, the device settings and the facts of the pass, and when it holds shows
// the icon and adds ToolChipStr lines to its tip. Most rules are rows of a table; the few with
// several steps are functions of their own.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "constraint_internal.h"
#include "framework/framework.h"
#include "framework/work_area.h"
#include "devoption.h"
#include "base/device_option_values.h"
#include "base/printer_facts.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "texts/message_compose.h"
#include "ui_sink.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/color_adjust_objects_ids.h"
#include "ids/color_setting_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/cover_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/device_popups_ids.h"
#include "ids/device_settings_ids.h"
#include "ids/finish_ids.h"
#include "ids/layout_ids.h"
#include "ids/layout_popups_ids.h"
#include "ids/layout_popups2_ids.h"
#include "ids/overlay_info_ids.h"
#include "ids/paper_dialogs_ids.h"
#include "ids/per_page_setting_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/preset_popups_ids.h"
#include "ids/protect_overlay_popups_ids.h"
#include "ids/quality_ids.h"
#include "ids/sheet_ids.h"
#include "ids/stamp_ids.h"
#include "ids/stamp_dialogs_ids.h"
#include "ids/watermark_setting_ids.h"
#include "ids/websvc_popups_ids.h"
#include "constraints/constraint_work_area.h"
#include "device_options.h"

// OhpInterleave rewrites this whenever its icon is found and the model has OHP_Interleave;
// otherwise it keeps the value of an earlier pass. It ends as 0 when the feature is marked or when
// that rule shows its icon, else as 1.
LONG OhpInterleaveEnabled = 0;

namespace {

// Zero doubles as "not found yet", so a match at index 0 counts as no match and the search runs
// again on the next pass. A found index is kept across passes and so relies on the feature table
// keeping its order.
LONG g_ohpFeature = 0;  // the feature item of control 1214, found once

// What one rule sees of the pass, built anew for each table row. The pointers are borrowed.
// AddStopIconRuleTexts has checked page, o and m, but d and w may be null and each rule has to
// test them before use. The slot points to storage outside the context, so a rule can write the
// tip, the shown flag and the lead bits through a const Ctx.
struct Ctx {
    HWND page;
    LONG icon;
    const OEMDEV* o;
    const DEVOPTION* d;
    const ModelData* m;
    const ConstraintPassFacts& f;
    const ConstraintWorkArea* w;
    StopIconSlotRef slot;
};

bool DevOption(const Ctx& c, const char* option, const char* value);
void FormatDecimal(LONG v, WCHAR (&out)[16]);

const WCHAR* Entry(LONG n) { return PoolText(POOL_TOOLCHIP, n); }
// A null pool text means that the entry does not exist here. Rules that test this first stay
// silent without the text; rules that don't still show their icon, because Add puts an empty
// string in place of the missing entry.
bool Present(LONG n) { return Entry(n) != nullptr; }

// Counts up to the terminator but stops at the buffer size, so a tip without a terminator is not
// read past its end.
size_t TipLength(const Ctx& c) {
    size_t n = 0;
    while (n < STOP_ICON_TIP_CHARS && c.slot.pTip[n]) ++n;
    return n;
}

// Only sets the flag. Taking an icon back is done directly on pShown, by SharedFormIcon and
// PostcardIcon.
void Show(const Ctx& c) { *c.slot.pShown = 1; }
void Add(const Ctx& c, LONG n) { AppendHintLine(c.slot.pTip, STOP_ICON_TIP_CHARS, Entry(n) ? Entry(n) : u""); }

// A lead line without a line break of its own (the next line of the tip starts on a line of its own);
// what the tip held before stays as it was.
void Head(const Ctx& c, LONG n) {
    // Has to be measured before Add, because afterwards the old text and the new line can't be
    // told apart.
    const size_t before = TipLength(c);
    Add(c, n);
    EndMessageText(c.slot.pTip + before);
}

// Maps a lead entry to its bit in the slot's pLeadBits. The bit is 1 shifted left by n - 1, so
// entry 3 gives 0x04 and entry 6 gives 0x20. Entries 4 and 5, like the other unlisted numbers,
// give 0, which means that Lead can't remember them and would write them each time.
DWORD LeadBit(LONG n) {
    switch (n) {
        case 1: return 0x01;
        case 2: return 0x02;
        case 3: return 0x04;
        case 6: return 0x20;
        case 7: return 0x40;
        case 8: return 0x80;
        case 9: return 0x100;
        default: return 0;
    }
}

// Writes a lead line at most once per icon: the bit in the slot is shared by all rules of that
// icon, so rules can call this before each of their lines without checking. Leads 8 and 9, and
// those passed with section set, begin a new block and get a line break first when the tip already
// has text.
void Lead(const Ctx& c, LONG n, bool section = false) {
    const DWORD bit = LeadBit(n);
    if (*c.slot.pLeadBits & bit) return;
    if ((section || n == 8 || n == 9) && TipLength(c)) {
        const size_t len = TipLength(c);
        // The break needs three places: CR at len, LF at len + 1 and the terminator at len + 2. If
        // they don't fit, the break is left out and the lead is still tried.
        if (len + 2 < STOP_ICON_TIP_CHARS)
            c.slot.pTip[len] = u'\r', c.slot.pTip[len + 1] = u'\n', c.slot.pTip[len + 2] = 0;
    }
    Head(c, n);
    *c.slot.pLeadBits |= bit;
}

// Spooling counts as on only when the model has it and the device settings turn it on; without
// device settings it is off.
bool EmfOn(const Ctx& c) { return c.m->EMFSpool && c.d && c.d->nEMFSpool; }
// The double-sided values that go with booklets: each use is paired with the model's BookletPrint
// or with BookletAvailable.
bool Duplex34(const Ctx& c) { return c.o->nDuplex == 3 || c.o->nDuplex == 4; }

bool EntryPaperSetEmpty(const Ctx& c) {
    // The set is judged byte by byte, so one nonzero byte anywhere is enough to count as a chosen
    // entry.
    for (BYTE b : c.o->byEntryPaperNameSet)
        if (b) return false;
    return true;
}

// A layout item named "Booklet" that may be chosen.
bool BookletAvailable() {
    // An item that is not in the feature table counts as not available, just like a disabled one.
    // The cast only serves ItemDisabled's parameter type.
    const OptionItem* item = FindConstraintFeature(u"DoubleSides", u"Booklet");
    return item && !ItemDisabled(const_cast<OptionItem*>(item));
}

// The page's overlay list has an entry of the chains the model's overlay kind uses.
bool OverlayListHasEntry(const Ctx& c) {
    // The chain pointers are looked at only when bOverlayList is set; without it the answer is no,
    // whatever they hold.
    if (!c.w || !c.w->bOverlayList) return false;
    if (c.m->Overlay_DlgType == 0) return c.w->pDeviceOverlays || c.w->pSharedForms;
    return c.w->pRegisteredForms || c.w->pSharedForms;
}

// An entry formatted with inserted texts; nothing when the entry is not present.
void AddFormatted(const Ctx& c, LONG n, std::initializer_list<const WCHAR*> texts) {
    // Does not show the icon itself, so callers pair it with Show. The text is built in a local
    // buffer first, and the inserted strings need to live only until this call returns.
    if (!Present(n)) return;
    WCHAR line[MESSAGE_POOL_CHARS] = {};
    FormatTexts(Entry(n), texts.begin(), texts.size(), line, MESSAGE_POOL_CHARS);
    AppendHintLine(c.slot.pTip, STOP_ICON_TIP_CHARS, line);
}

// The item data of a list box's item (0 when there is none).
LONG_PTR ListItemData(HWND page, LONG list, LONG index) {
    HWND box = GetDlgItem(page, list);
    // Negative indexes are turned away here, so callers can pass ListSelection's -1 straight in
    // and get 0. Callers treat the result as a record pointer, and 0 as "no record".
    if (!box || index < 0) return 0;
    const LRESULT count = SendMessageW(box, LB_GETCOUNT, 0, 0);
    if (count == LB_ERR || index >= count) return 0;
    const LRESULT data = SendMessageW(box, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    // LB_ERR is -1, so an item whose data is really -1 also reads as 0.
    return data == LB_ERR ? 0 : static_cast<LONG_PTR>(data);
}
LONG ListSelection(HWND page, LONG list) {
    HWND box = GetDlgItem(page, list);
    const LRESULT sel = box ? SendMessageW(box, LB_GETCURSEL, 0, 0) : LB_ERR;
    // A missing list box and a list without a selection both give -1.
    return sel == LB_ERR ? -1 : static_cast<LONG>(sel);
}
LONG ListCount(HWND page, LONG list) {
    HWND box = GetDlgItem(page, list);
    const LRESULT n = box ? SendMessageW(box, LB_GETCOUNT, 0, 0) : LB_ERR;
    // A missing list box counts as empty, so loops over its items simply don't run.
    return n == LB_ERR ? 0 : static_cast<LONG>(n);
}

// Reads a field at a byte offset of a record known here only by its offsets. Copying the bytes
// avoids any demand on alignment. There is no null check, so the caller must have tested the
// record, and T has to be a type that can be copied bytewise.
template <typename T>
T FieldAt(const void* record, size_t offset) {
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(record) + offset, sizeof v);
    return v;
}

// ---- watermarks: the items of list 1681 are WatermarkListItems ----
struct WatermarkCounts {
    LONG shared = 0, personal = 0;
};
// The shared and private items of list 1681; without the list, what the watermark popup left.
WatermarkCounts CountWatermarks(const Ctx& c) {
    // With neither the list nor a work area both counts stay 0, so none of the limit rules can
    // hold.
    WatermarkCounts n;
    if (GetDlgItem(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST)) {
        // Items without a record are skipped. Any nonzero shared field counts as shared here,
        // whereas WatermarkShareIcon asks for exactly 1. The conditional picks which of the two
        // counters the increment goes to.
        for (LONG i = 0, count = ListCount(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST); i < count; ++i)
            if (const LONG_PTR item = ListItemData(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST, i))
                (FieldAt<LONG>(reinterpret_cast<const void*>(item), WATERMARK_ITEM_SHARED) ? n.shared : n.personal)++;
    } else if (c.w) {
        n.shared = c.w->nPublicWatermarks;
        n.personal = c.w->nPrivateWatermarks;
    }
    return n;
}
// Looks only at the first character of the key. The item must not be 0; callers test that first.
bool WatermarkKeyEmpty(LONG_PTR item) {
    return FieldAt<CHAR>(reinterpret_cast<const void*>(item), WATERMARK_ITEM_KEY) == 0;
}
bool Sharing(const Ctx& c) { return c.w && c.w->bWatermarkSharing; }

// ---- presets: PresetRecords ----
bool PresetPrivate(const BYTE* p) { return FieldAt<LONG>(p, PRESET_PRIVATE) == 1; }
bool PresetFactory(const BYTE* p) { return FieldAt<WORD>(p, PRESET_FIXED) != 0; }
struct PresetCounts {
    LONG shared = 0, personal = 0;
};
// Tallies the presets in the edit dialog's list box. Only a private field of exactly 1 counts as
// personal, so fixed presets fall under shared and use up part of the shared limit of 30.
PresetCounts CountListPresets(const Ctx& c) {
    PresetCounts n;
    for (LONG i = 0, count = ListCount(c.page, IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST); i < count; ++i)
        if (const auto* p =
                reinterpret_cast<const BYTE*>(ListItemData(c.page, IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST, i)))
            (PresetPrivate(p) ? n.personal : n.shared)++;
    return n;
}

// ---- the machines' device web-service versions ----
// Names compare without regard to case over the longer length.
bool SameOptionName(const char* a, const char* b, size_t size = 32) {
    // Never reads beyond size bytes, so a name that fills its 32-byte field without a terminator
    // can be compared. Only the letters A to Z are folded. A shorter name fails where its
    // terminator meets a character of the longer one.
    for (size_t i = 0; i < size; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
        // Both characters are equal at this point, so a zero means that both names ended together.
        if (!x) return true;
    }
    return true;
}

// The option table ends at a row with an empty name. An unknown option or a missing table gives
// null, which the two functions below treat as an empty list.
const OptionItem* OptionValues(const char* option) {
    for (const DeviceOptionRow* row = ProcDeviceOptionTable(); row && row->szName[0]; ++row)
        if (SameOptionName(row->szName, option)) return row->pValues;
    return nullptr;
}

// Walks from the start on each call, because items are reached through NextOptionItem and not by a
// fixed stride. An index that is negative or past the end gives null.
const OptionItem* OptionValueAt(const char* option, LONG index) {
    LONG i = 0;
    for (const OptionItem* v = OptionValues(option); v && v->szName[0]; v = NextOptionItem(v), ++i)
        if (i == index) return v;
    return nullptr;
}

LONG CountOptionValues(const char* option) {
    LONG n = 0;
    for (const OptionItem* v = OptionValues(option); v && v->szName[0]; v = NextOptionItem(v)) ++n;
    return n;
}

// The machine's "QRVXVersion" text of the model data, split at commas (items trimmed).
std::vector<std::string> MachineVersions(const ModelData* m, const char* machine) {
    std::vector<std::string> items;
    // The count and the first empty name both end the list, whichever comes first. Only the first
    // group with the machine's name is used.
    for (LONG g = 0; m->pMachineInfo && g < m->MachineInfoCount && m->pMachineInfo[g].szName[0]; ++g) {
        const MachineInfoGroup& group = m->pMachineInfo[g];
        if (!SameOptionName(group.szName, machine)) continue;
        for (DWORD k = 0; group.pEntries && k < group.dwCount && group.pEntries[k].szName[0]; ++k) {
            if (!SameOptionName(group.pEntries[k].szName, "QRVXVersion")) continue;
            // The 129th byte stays zero, so the text is terminated even if the value fills all 128
            // bytes.
            char text[129] = {};
            std::memcpy(text, group.pEntries[k].szValue, 128);
            // Runs once per item and leaves at the piece that no comma follows. An empty text
            // therefore gives one empty item, not an empty list.
            for (const char* at = text;;) {
                const char* comma = std::strchr(at, ',');
                std::string item(at, comma ? static_cast<size_t>(comma - at) : std::strlen(at));
                const size_t b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
                // Empty pieces are kept on purpose of position: in "VERSION_4_0,,VERSION_5_0" the
                // last item must stay at index 2, since MachineVersionForPhase uses the index as
                // the phase.
                items.push_back(b == std::string::npos ? std::string() : item.substr(b, e - b + 1));
                if (!comma) break;
                at = comma + 1;
            }
            return items;
        }
        // The machine was found but has no version entry: the list stays empty and later groups of
        // the same name are not searched.
        return items;
    }
    return items;
}

// Versions in tenths: the version table's names.
LONG VersionOf(const std::string& name) {
    // An unknown name gives 0, the same as VERSION_INVALIDATE. VERSION_51_1 becomes 511, larger
    // than VERSION_5_0's 50, so these numbers can't be used to tell by size which version is
    // newer.
    static const struct {
        const char* name;
        LONG tenths;
    } kVersions[] = {{"VERSION_INVALIDATE", 0}, {"VERSION_3_0", 30},   {"VERSION_3_1", 31}, {"VERSION_3_3", 33},
                     {"VERSION_4_0", 40},       {"VERSION_51_1", 511}, {"VERSION_4_2", 42}, {"VERSION_5_0", 50}};
    // Gives the comparison a zero-filled copy of up to 32 characters. A longer name is cut, and a
    // cut name can't match, since each table name is shorter than 32.
    char padded[33] = {};
    std::memcpy(padded, name.c_str(), name.size() < 32 ? name.size() : 32);
    for (const auto& v : kVersions)
        if (SameOptionName(padded, v.name)) return v.tenths;
    return 0;
}

// The machine's version for a phase (its position picks the item; past the end 0), or its first.
LONG MachineVersionForPhase(const std::vector<std::string>& versions, LONG phase) {
    // An example with VERSION_4_0 and VERSION_5_0: phase 0 gives 40, phase 1 gives 50, phase 2
    // gives 0, and phase -1 asks for the first, 40. A single version serves every phase.
    if (versions.empty()) return 0;
    if (versions.size() > 1 && phase >= 0)
        return static_cast<size_t>(phase) < versions.size() ? VersionOf(versions[phase]) : 0;
    return VersionOf(versions[0]);
}

// Works by exclusion, so of the versions VersionOf knows only 42 and 50 pass. The 0 keeps out
// unknown names and missing versions. A simple "at least 42" would wrongly let 511 through.
bool SupportsDriverUserPassword(LONG tenths) {
    for (LONG v : {0, 30, 31, 33, 40, 511})
        if (tenths == v) return false;
    return true;
}

void DeviceInfoPasswordIcon(const Ctx& c) {
    // Nothing is said when the model lacks the password or when the work area's
    // bDeviceInfoPassword is set; without a work area the check goes on.
    if (!c.m->QRVXDriverUserPassword || (c.w && c.w->bDeviceInfoPassword)) return;
    const LONG phases = CountOptionValues("OpMachinePhase");
    for (LONG i = 0, machines = CountOptionValues("OpMachine"); i < machines; ++i) {
        const OptionItem* machine = OptionValueAt("OpMachine", i);
        if (!machine) continue;
        char name[33] = {};
        // The option name may fill its 32 bytes, so it is copied into a zeroed buffer of 33 to be
        // terminated.
        std::memcpy(name, machine->szName, 32);
        const std::vector<std::string> versions = MachineVersions(c.m, name);
        // Without phases, or with at most one version, the phase makes no difference: the machine
        // gets one line (330) with its name alone.
        if (phases == 0 || versions.size() <= 1) {
            if (Present(330) && SupportsDriverUserPassword(MachineVersionForPhase(versions, -1))) {
                Show(c);
                Lead(c, 1);
                AddFormatted(c, 330, {machine->szText});
            }
            continue;
        }
        if (!Present(331)) continue;
        // One line (331) for each phase whose version passes. With versions VERSION_4_0 and
        // VERSION_4_2 and three phases, phase 0 gives 40 and is skipped, phase 1 gives 42 and gets
        // a line, and phase 2 lies past the end, gives 0 and is skipped.
        for (LONG j = 0; j < phases; ++j) {
            const OptionItem* phase = OptionValueAt("OpMachinePhase", j);
            if (!phase || !SupportsDriverUserPassword(MachineVersionForPhase(versions, j))) continue;
            Show(c);
            // Called for each line, but the lead bit lets it write only the first time.
            Lead(c, 1);
            AddFormatted(c, 331, {machine->szText, phase->szText});
        }
    }
}

// A table row: an icon, its condition and what follows: show, an optional lead and up to two entries.
struct Rule {
    // Several rows may name the same icon. Each row that holds adds to the same tip, in table
    // order.
    LONG icon;
    // Null means that the row has no condition here and apply decides for itself.
    bool (*when)(const Ctx&);
    LONG lead;  // 0 none; negative: a section lead
    // Zero marks an unused place, so a row that lists one number leaves the second out.
    LONG entries[2];
    // When set, the lead and entries of the row are not used, and the function has to call Show
    // itself.
    void (*apply)(const Ctx&);  // the rules of several steps
};

void OhpInterleave(const Ctx& c) {
    if (!c.m->OHP_Interleave) return;
    const LONG paper = GetTrayPaperEntry(c.m, c.o->nDefaultSource, c.o);
    // The search is repeated until it finds a nonzero index; after that the stored one is used.
    if (!g_ohpFeature)
        for (LONG i = 0; i < ConstraintFeatureCount() && !g_ohpFeature; ++i)
            if (ConstraintFeatureTable()[i].nControlId == IDC_COVER_OHP_INTERLEAVE) g_ohpFeature = i;
    // This comes before the return for core sheets below, so the flag is refreshed even when the
    // paper is not examined.
    OhpInterleaveEnabled = g_ohpFeature && ConstraintFeatureTable()[g_ohpFeature].bMarked ? 0 : 1;
    if (c.f.coreSheet && !c.m->OHPPrint) return;
    bool ohp = false;
    for (const OptionParamItem* item = c.m->pMediaType; item && item->szName[0] && !ohp;
         item = reinterpret_cast<const OptionParamItem*>(NextOptionItem(reinterpret_cast<const OptionItem*>(item)))) {
        // As with other option names, 32 bytes may come without a terminator, hence the zeroed
        // buffer of 33.
        char name[33] = {};
        std::memcpy(name, item->szName, 32);
        // Name and value must match in the same item: it is not enough that the model offers OHP,
        // the tray's paper has to be that very item.
        ohp = (SameTextNoCase(name, "OHP") || SameTextNoCase(name, "OHP2")) && item->nValue == paper;
    }
    if (!c.o->bCollate && c.o->nCopies > 1 && ohp) {
        Show(c);
        OhpInterleaveEnabled = 0;
        Add(c, 132);
        // The one place in these rules that changes the settings. The context hands them out as
        // const, so this relies on the object behind g_pass.settings being writable, and later
        // readers of the pass see bOHP as 0.
        const_cast<OEMDEV*>(c.o)->bOHP = 0;
    }
}

void EmfSpoolIcon(const Ctx& c) {
    if (!c.m->EMFSpool) return;
    const LONG auth[] = {316, 317, 318};
    // Adds the authentication entries the model uses under the given lead. It counts the available
    // texts before writing, so that neither an icon nor a lone lead appears when there is nothing
    // to list.
    auto listing = [&](LONG lead) {
        size_t n = 0;
        if (c.m->UserAuthentication)
            for (LONG e : auth) n += Present(e) ? 1 : 0;
        if (c.m->AccountTrackSetting && Present(319)) ++n;
        if (!n) return;
        Show(c);
        Lead(c, lead);
        if (c.m->UserAuthentication)
            for (LONG e : auth)
                if (Present(e)) Add(c, e);
        if (c.m->AccountTrackSetting && Present(319)) Add(c, 319);
    };
    // The connection picks the lead: 6 with a connection on an older system, 7 without one. The
    // two can't both apply.
    if (c.f.coreSheet && c.f.connection && !c.f.newOS) listing(6);
    if (c.f.coreSheet && !c.f.connection) listing(7);
    if (!c.d || !c.d->nOutputMethodPreserve || !c.f.coreSheet || !c.f.connection || c.f.newOS) return;
    if (Present(329)) Show(c), Lead(c, 9), Add(c, 329);
    // Passing section puts a line break before lead 1 when text is already there, such as the
    // block of entry 329. FixSecurePrint is either 1 or 2, so at most one of 326 and 327 is added.
    if (c.m->FixSecurePrint == 1 && c.d->nFixSecurePrint && Present(326)) Show(c), Lead(c, 1, true), Add(c, 326);
    if (c.m->FixSecurePrint == 2 && DevOption(c, "OpFixSecurePrint", "EnaOpFixSecurePrint") && Present(327))
        Show(c), Lead(c, 1, true), Add(c, 327);
}

void BlankRatioIcon(const Ctx& c) {
    if (!c.f.coreSheet) return;
    // The icon and its lead appear on every core sheet; the conditions below only decide which
    // reasons are listed under the lead.
    Show(c);
    Lead(c, 1);
    if (EmfOn(c)) Add(c, 304);
    if (c.f.newOS) {
        if (c.o->bWmk) Add(c, 312);
        if (ChosenPerPageListHasEntries(c.o, c.w)) Add(c, 313);
    }
}

void OverlayIcon(const Ctx& c) {
    if (c.f.connection && c.f.coreSheet) {
        // Each reason calls Show and Lead for itself, because any of them may be the first to
        // hold; the lead is still written once.
        if (EmfOn(c) && Present(304)) Show(c), Lead(c, 1), Add(c, 304);
        if (c.f.newOS) {
            if (c.o->bWmk && Present(312)) Show(c), Lead(c, 1), Add(c, 312);
            if (ChosenPerPageListHasEntries(c.o, c.w) && Present(313)) Show(c), Lead(c, 1), Add(c, 313);
            if (c.o->bCopyProtect && c.m->CopyProtect == 0x100 && Present(332)) Show(c), Lead(c, 1), Add(c, 332);
        }
        if (TipLength(c)) AppendHintLine(c.slot.pTip, STOP_ICON_TIP_CHARS, u"");
    }
    const LONG kind = c.m->Overlay_DlgType;
    if (OverlayListHasEntry(c) && kind >= 0 && kind <= 2) {
        if (c.m->BookletPrint && Duplex34(c)) Show(c), Add(c, 157);
        return;
    }
    Show(c);
    Add(c, 158);
}

void BindingRuleIcon(const Ctx& c) {
    if (!c.m->FeedDirection) return;
    LONG binding = 0, alternative = 0;
    if (!LookupBindingRule(c.o, &binding, &alternative)) return;
    // Both finishing icons share this function. One lookup fills both numbers; the hole punch icon
    // takes the alternative and the centre staple icon the binding one.
    const LONG n = c.icon == IDC_FINISH_HOLE_PUNCH_ICON ? alternative : binding;
    Lead(c, 1);
    Add(c, n);
    if (n) Show(c);
}

void WatermarkLimitIcon(const Ctx& c) {
    const WatermarkCounts n = CountWatermarks(c);
    // The limits are 20 private and 30 shared watermarks. Other users are stopped by a full
    // private list alone, while an administrator must have both lists full: 30 shared and 19
    // private gives no line.
    if (!c.f.admin && n.personal == 20)
        Show(c), Add(c, 183);
    else if (c.f.admin && n.shared == 30 && n.personal == 20)
        Show(c), Add(c, 182);
}

void WatermarkNewIcon(const Ctx& c) {
    const LONG_PTR item = ListItemData(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST,
                                       ListSelection(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST));
    if (!c.f.admin && Sharing(c) && item && WatermarkKeyEmpty(item)) Show(c), Add(c, 184);
    // The two key tests exclude each other, so the check of pShown is about earlier text: 185 is
    // held back when the icon was already shown before this rule ran.
    if (!*c.slot.pShown && item && !WatermarkKeyEmpty(item)) Show(c), Add(c, 185);
}

void WatermarkShareIcon(const Ctx& c) {
    if (!c.f.admin) {
        Show(c);
        Add(c, 20);
        return;
    }
    if (ListSelection(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST) < 0) return;
    const WatermarkCounts n = CountWatermarks(c);
    if (Sharing(c)) {
        // The item comes from the position in the settings, not from the list's selection; the
        // selection tested above only has to exist.
        const LONG_PTR item = ListItemData(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST, c.o->wWmkListPos);
        if (!item || FieldAt<LONG>(reinterpret_cast<const void*>(item), WATERMARK_ITEM_SHARED) != 1) return;
        if (!WatermarkKeyEmpty(item))
            Show(c), Add(c, 186);
        else if (n.personal == 20)
            Show(c), Add(c, 21);
    } else if (n.shared == 30) {
        // With sharing off it is the shared list that needs room, so its limit of 30 counts here;
        // in the branch above it is the private limit of 20.
        Show(c);
        Add(c, 22);
    }
}

void WatermarkPrivateIcon(const Ctx& c) {
    const LONG_PTR item = ListItemData(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST,
                                       ListSelection(c.page, IDC_WATERMARK_SETTING_WM_CURRENT_LIST));
    if (!c.f.admin && item && Sharing(c) && WatermarkKeyEmpty(item)) Show(c), Add(c, 151);
}

void EditPresetSharingIcon(const Ctx& c) {
    // Without a work area the index is -1, for which ListItemData returns 0, and the rule ends
    // there.
    const LONG index = c.w ? c.w->nEditPresetIndex : -1;
    const auto* p = reinterpret_cast<const BYTE*>(ListItemData(c.page, IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST, index));
    if (!p) return;
    const PresetCounts n = CountListPresets(c);
    if (!c.f.admin && PresetPrivate(p))
        Show(c), Add(c, 20);
    else if (c.f.admin && !PresetPrivate(p) && !PresetFactory(p) && n.personal >= 20)
        Show(c), Add(c, 21);
    else if (c.f.admin && PresetPrivate(p) && n.shared >= 30)
        Show(c), Add(c, 22);
}

void EditPresetImportIcon(const Ctx& c) {
    if (c.w && c.w->nEditPresetIndex >= 0 && CountListPresets(c).personal >= 20) Show(c), Add(c, 4);
}

void SavePresetSharingIcon(const Ctx& c) {
    PresetCounts n;
    // Counts along the work area's chain of presets, not in a list box as CountListPresets does.
    // The chain ends at a null next pointer.
    for (const BYTE* p = c.w ? c.w->pPresets : nullptr; p; p = FieldAt<const BYTE*>(p, PRESET_NEXT))
        (PresetPrivate(p) ? n.personal : n.shared)++;
    // The order decides when several hold, since one line at most is added: an administrator with
    // 30 shared and 20 private presets sees only 22.
    if (!c.f.admin)
        Show(c), Add(c, 20);
    else if (n.shared >= 30)
        Show(c), Add(c, 22);
    else if (n.personal >= 20)
        Show(c), Add(c, 21);
}

// k of the fixed user name rules: the device's user authentication as a bit of the model's targets.
bool FixedCredentialTarget(const Ctx& c) {
    // The feature must exist, have a value bound to it, and that value, read as a single byte,
    // must be 1; otherwise the fixed-user rules stay silent.
    const LONG rb = FindFeatureIndexByName(u"UserAuthentication_RB");
    if (rb < 0 || !ConstraintFeatureTable()[rb].pValue ||
        *static_cast<const BYTE*>(ConstraintFeatureTable()[rb].pValue) != 1)
        return false;
    if (!c.m->FixUserNamePassword) return false;
    // Turns the chosen authentication into one bit. With a target mask of 2,
    // DevUserAuthentic_GeneralSV gives 2 and matches, while DevUserAuthentic_Engin gives 1 and
    // does not. Any other choice gives 0, which no mask can match.
    const LONG k = DevOption(c, "DevUserAuthentication", "DevUserAuthentic_Engin")       ? 1
                   : DevOption(c, "DevUserAuthentication", "DevUserAuthentic_GeneralSV") ? 2
                                                                                         : 0;
    return (c.m->FixUserNamePasswordTargetAuth & k) != 0;
}

void TabPaperIcon(const Ctx& c) {
    if (!c.m->PerPageSetting || !c.m->PPS_TabPaper) return;
    // Newer systems need a connection and a sheet outside the core, and are finished here;
    // everything below is for older systems.
    if (c.f.newOS) {
        if (c.f.connection && !c.f.coreSheet && Present(311)) Show(c), Add(c, 311);
        return;
    }
    // Goes on only when the model can spool but the device settings have it off. Missing device
    // settings count as off.
    if (!c.f.nt52sp2 || !c.f.coreSheet || !c.m->EMFSpool || (c.d && c.d->nEMFSpool)) return;
    Show(c);
    if (Present(311)) Add(c, 311);
    if (!c.f.connection && Present(315)) Lead(c, 1), Add(c, 315);
}

// The dialog framework's part of the page context (sheets of the user-interface core only).
const FrameworkWorkArea* Framework(const Ctx& c) {
    // Null outside core sheets or without a page context, so callers have to test the result
    // before they read from it.
    return c.f.coreSheet && g_pass.workArea ? reinterpret_cast<const FrameworkWorkArea*>(g_pass.workArea) : nullptr;
}

// Gives an empty text, not null, without device settings, so it can always be handed to
// AddFormatted.
const WCHAR* SharedFolder(const Ctx& c) { return c.d ? c.d->szOverlaySharedPath : u""; }
bool SharedFolderOn(const Ctx& c) { return c.m->Overlay_Shared && c.d && c.d->nOverlayShared; }
// Read in two ways: SharedFolderSettingIcon wants the whole value to be 17, and OverlaySwitchIcon
// looks at bit 0 only. State 17 satisfies both, state 1 only the second, and states 0 and 16
// neither.
LONG FolderState(const Ctx& c) { return c.d ? static_cast<LONG>(c.d->dwOverlaySharedKind) : 0; }

void SharedFolderSettingIcon(const Ctx& c) {
    if (SharedFolderOn(c) && FolderState(c) != 17 && Present(334)) Show(c), AddFormatted(c, 334, {SharedFolder(c)});
}

void SharedFormIcon(const Ctx& c) {
    const LONG_PTR entry =
        ListItemData(c.page, IDC_STAMP_OVERLAY_SWITCH_LIST, ListSelection(c.page, IDC_STAMP_OVERLAY_SWITCH_LIST));
    // When the selected entry is not a shared form the shown flag is cleared, not merely left
    // alone, which takes back an icon set earlier. The tip text is not touched.
    if (!SharedFolderOn(c) || !entry || FieldAt<LONG>(reinterpret_cast<const void*>(entry), FORM_ENTRY_SHARED) != 1) {
        *c.slot.pShown = 0;
        return;
    }
    if (Present(335)) Show(c), AddFormatted(c, 335, {SharedFolder(c)});
}

void WatermarkFontIcon(const Ctx& c) {
    const LONG reso = c.w ? c.w->nWatermarkFontResolution : 0, size = c.w ? c.w->nWatermarkFontSize : 0;
    if (reso >= 1 && size >= 1 && Present(164)) {
        WCHAR r[16], s[16];
        FormatDecimal(reso, r);
        FormatDecimal(size, s);
        Show(c);
        AddFormatted(c, 164, {r, s});
    } else if (!c.f.coreSheet && c.m->BookletPrint && Duplex34(c)) {
        Show(c);
        Add(c, 154);
    }
}

void PostcardIcon(const Ctx& c) {
    const FrameworkWorkArea* fw = Framework(c);
    // The framework has already judged the postcard and left the entry number of the reason, which
    // is added as it is. In all other cases the icon is taken back.
    if (c.m->FullBleed_PostCard && fw && fw->FullBleedPostcardOk == 0) {
        Show(c);
        Lead(c, 1);
        Add(c, fw->FullBleedPostcardReason);
    } else {
        *c.slot.pShown = 0;
    }
}

void CustomPaperAddIcon(const Ctx& c) {
    LONG n = ListCount(c.page, IDC_PAPER_DIALOGS_CUSTOM_PAPER_LIST_LIST);
    // The count starts as all items of the list. Where custom papers are set on the device it is
    // taken again without codes 521 to 541, both ends included: 12 items with 3 in that range
    // leave 9. An item without a record has code 0 and is counted.
    if (c.m->SetCustomPaper_Device && n >= 1) {
        const LONG items = n;
        n = 0;
        for (LONG i = 0; i < items; ++i) {
            const LONG_PTR record = ListItemData(c.page, IDC_PAPER_DIALOGS_CUSTOM_PAPER_LIST_LIST, i);
            const LONG code = record ? FieldAt<WORD>(reinterpret_cast<const void*>(record), CUSTOM_PAPER_ITEM_CODE) : 0;
            if (code < 521 || code > 541) ++n;
        }
    }
    // Holds at exactly 9, whichever way the count was made.
    if (n == 9) Show(c), Add(c, 292);
}

void PerPageFeedIcon(const Ctx& c) {
    const BYTE* e = c.w ? c.w->PerPage.pEditedEntry : nullptr;
    if (!e) return;
    SHORT size;
    // The size lies at a byte offset inside the entry, so it is copied out and not read through a
    // pointer that might be misaligned.
    std::memcpy(&size, e + PP_OUT_PAPER_SIZE, 2);
    if (g_pass.perPageAttribute == 14 && size == 0)
        Show(c), Add(c, 767);
    else if (g_pass.perPageAttribute == 15 && CheckPerPageStapleRule(c.o))
        Show(c), Add(c, 550);
}

void ColorDetailIcon(const Ctx& c) {
    if (c.f.coreSheet ? c.o->nColorMatch != 8 : (c.o->nColorMatch != 7 && c.o->nColorMatch != 8)) {
        Show(c);
        Add(c, c.f.coreSheet ? 252 : 251);
    }
}

void ShiftIcon(const Ctx& c) {
    // Serves four icons. With nDuplex 1 only the binding back shift (91) and the automatic image
    // shift (101) get a line, and the other two return without one.
    if (c.o->nDuplex == 1) {
        if (c.icon == IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_ICON || c.icon == IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO_ICON)
            Show(c), Add(c, c.icon == IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_ICON ? 91 : 101);
        return;
    }
    // Otherwise the binding icon depends on bBindingSame (90), and the three image shift icons
    // share bImgShiftBackAuto (100).
    if (c.icon == IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_ICON ? c.o->bBindingSame : c.o->bImgShiftBackAuto)
        Show(c), Add(c, c.icon == IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_ICON ? 90 : 100);
}

void EntryTrayIcon(const Ctx& c) {
    if (!c.m->EntryPaperName) return;
    const LONG t = c.o->nCoverTray;
    // The tray is checked first, so 669 about an empty entry set is only added for trays outside
    // this list.
    if (t == 21 || t == 22 || t == 23 || t == 24 || t == 25 || t == 31)
        Show(c), Lead(c, 1), Add(c, 668);
    else if (EntryPaperSetEmpty(c))
        Show(c), Add(c, 669);
}

ConstraintSheet SheetOf(const Ctx& c) {
    // Without a work area the sheet has the settings but no custom paper lists. The lists are
    // borrowed from the work area, so the result must not outlive it.
    if (!c.w) return {c.o, nullptr, 0, nullptr, 0};
    return {c.o, c.w->InCustom, c.w->nInCustomCount, c.w->OutCustom, c.w->nOutCustomCount};
}

bool DevOption(const Ctx& c, const char* option, const char* value) {
    return IsDevOptionValue(c.d, ProcDeviceOptionTable(), option, value) != FALSE;
}

void OverlaySwitchIcon(const Ctx& c) {
    // Does not return after showing, so the line about the shared folder can stand together with
    // the lines below.
    if (SharedFolderOn(c) && (FolderState(c) & 1) == 0) {
        Show(c);
        AddFormatted(c, 336, {SharedFolder(c)});
    }
    if (c.m->Overlay_DlgType != 2 || c.o->nOverlay_Switch_op != 2) return;
    if (c.m->ColorDevice && !c.m->BookletPrint && !c.f.mono && c.o->nColorMode == 1) Show(c), Add(c, 155);
    // A missing overlay list and a list without registered or shared forms are treated alike.
    if (!c.w || !c.w->bOverlayList || (!c.w->pRegisteredForms && !c.w->pSharedForms)) Show(c), Add(c, 323);
}

void FullBleedIcon(const Ctx& c) {
    const ConstraintSheet sheet = SheetOf(c);
    if (!c.m->FullBleedDepend || !IsFullBleedPaperTooSmall(&sheet)) return;
    Lead(c, 1);
    Show(c);
    Add(c, 60);
}

void PrintPositionIcon(const Ctx& c) {
    const ConstraintSheet sheet = SheetOf(c);
    if (!IsOutputPaperLargerRule(&sheet)) return;
    // Uses Head and not Lead, so entry 1 is written whatever the lead bits say, and no bit is
    // recorded for it.
    Head(c, 1);
    Show(c);
    Add(c, 165);
}

bool HasTwoColorMode(const ModelData* m) {
    // The comparison covers the whole name field and respects case, unlike SameOptionName; a
    // longer name that merely begins with "2Color" does not match.
    for (const OptionItem* item = m->pSelectColor; item && item->szName[0]; item = NextOptionItem(item))
        if (std::strncmp(item->szName, "2Color", sizeof item->szName) == 0) return true;
    return false;
}

void FormatDecimal(LONG v, WCHAR (&out)[16]) {
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(v));
    // Widens the digits one by one, terminator included (hence i <= n). The longest 32-bit value,
    // -2147483648, takes 11 characters and fits in the 16.
    for (int i = 0; i <= n && i < 15; ++i) out[i] = static_cast<WCHAR>(digits[i]);
    out[15] = 0;
}

bool ResolutionUnmarked() {
    const LONG r = ConstraintIndices().Resolution;
    // An index of 0 or less means there is no resolution feature to look up, and that counts as
    // unmarked.
    return r <= 0 || !ConstraintFeatureTable()[r].bMarked;
}

// The order of rows matters where an icon appears more than once, because their texts gather in
// one tip. The conditions are lambdas without captures, since they are kept as plain function
// pointers.
const Rule kRules[] = {
    // Authentication, EMF spooling and fixed secure print.
    {IDC_DEVICE_CONFIGURE_VISTALOOM_ICON,
     [](const Ctx& c) {
         // The authentication icons come in pairs of rows that exclude each other. Entry 315
         // follows lead 2 with a connection on an older system, and lead 3 without a connection; a
         // connected newer system gets neither.
         return c.f.coreSheet && c.m->EMFSpool && IsAuthOptionSelected(c.page) && Present(315) && c.f.connection &&
                !c.f.newOS;
     },
     2,
     {315}},
    {IDC_DEVICE_CONFIGURE_VISTALOOM_ICON,
     [](const Ctx& c) {
         return c.f.coreSheet && c.m->EMFSpool && IsAuthOptionSelected(c.page) && Present(315) && !c.f.connection;
     },
     3,
     {315}},
    {IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC_ICON,
     [](const Ctx& c) {
         return c.f.coreSheet && c.m->EMFSpool && Present(315) && c.m->VerifyAuthentic && !c.f.connection;
     },
     3,
     {315}},
    {IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC_ICON,
     [](const Ctx& c) {
         return c.f.coreSheet && c.m->EMFSpool && Present(315) && c.m->VerifyAuthentic && c.f.connection && !c.f.newOS;
     },
     2,
     {315}},
    {IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG_ICON,
     [](const Ctx& c) { return c.f.coreSheet && c.m->EMFSpool && Present(315) && !c.f.connection; },
     3,
     {315}},
    {IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG_ICON,
     [](const Ctx& c) { return c.f.coreSheet && c.m->EMFSpool && Present(315) && c.f.connection && !c.f.newOS; },
     2,
     {315}},
    {IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG_ICON,
     [](const Ctx& c) { return c.f.coreSheet && c.m->EMFSpool && Present(315) && !c.f.connection; },
     3,
     {315}},
    {IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG_ICON,
     [](const Ctx& c) { return c.f.coreSheet && c.m->EMFSpool && Present(315) && c.f.connection && !c.f.newOS; },
     2,
     {315}},
    {IDC_WEBSVC_POPUPS_CHK_FIX_USER_NAME_ICON,
     [](const Ctx& c) { return c.f.coreSheet && c.m->EMFSpool && Present(315) && !c.f.connection; },
     3,
     {315}},
    {IDC_WEBSVC_POPUPS_CHK_FIX_USER_NAME_ICON,
     [](const Ctx& c) { return c.f.coreSheet && c.m->EMFSpool && Present(315) && c.f.connection && !c.f.newOS; },
     2,
     {315}},
    {IDC_BASICS_OUTPUT_METHOD_ICON,
     [](const Ctx& c) {
         // Lead 8 starts a block of its own although the row gives it as a plain positive number,
         // because Lead treats 8 and 9 that way.
         return c.d && c.d->nOutputMethodPreserve && c.f.coreSheet && c.m->EMFSpool && !c.f.newOS && c.f.connection &&
                c.d->nEMFSpool && Present(315);
     },
     8,
     {315}},
    {IDC_COVER_PER_PAGE_SETTING_ICON,
     [](const Ctx& c) {
         return c.f.coreSheet && c.m->EMFSpool && !c.f.newOS && c.f.connection && c.d && c.d->nEMFSpool;
     },
     1,
     {304}},
    {IDC_STAMP_OVL_CREATE_ICON,
     [](const Ctx& c) {
         return !c.f.newOS && c.f.connection && c.f.coreSheet && c.m->Overlay && EmfOn(c) && Present(304);
     },
     1,
     {304}},
    {IDC_BASICS_AUTHENTICATION_SETTING_ICON,
     [](const Ctx& c) {
         return c.f.coreSheet && c.f.connection && !c.f.newOS && EmfOn(c) && Present(315) &&
                (DevOption(c, "DevUserAuthentication", "DevUserAuthentic_Engin") ||
                 DevOption(c, "DevUserAuthentication", "DevUserAuthentic_GeneralSV") ||
                 DevOption(c, "DevUserAuthentication", "DevUserAuthentic_InterSV") ||
                 DevOption(c, "DevAccountTrack", "DevAccountTrack_Ena"));
     },
     2,
     {315}},
    {IDC_SHEET_EMAIL_NOTIFY_ICON,
     [](const Ctx& c) {
         // Asks the control itself, not the settings: the line appears only while the notify
         // control exists on the page and is enabled.
         HWND notify = GetDlgItem(c.page, IDC_SHEET_EMAIL_NOTIFY);
         return c.m->EmailNotify && notify && IsWindowEnabled(notify);
     },
     0,
     {301}},
    {IDC_STAMP_WM_ADD_EDIT_ICON,
     [](const Ctx& c) { return c.f.connection && Present(311) && (!c.f.coreSheet || !c.f.newOS); },
     0,
     {311}},
    {IDC_STAMP_COPY_PROTECT_ICON,
     [](const Ctx& c) { return c.m->CopyProtect == 0x100 && c.f.coreSheet && c.f.connection && Present(311); },
     0,
     {311}},
    {IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_ICON,
     [](const Ctx& c) { return FixedCredentialTarget(c) && c.d && c.d->nChkFixUserName; },
     0,
     {349}},
    {IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_ICON,
     [](const Ctx& c) { return FixedCredentialTarget(c) && c.d && c.d->nChkFixPassword; },
     0,
     {338}},
    {IDC_DEVICE_SETTINGS_EMF_SPOOL_ICON, nullptr, 0, {}, EmfSpoolIcon},
    {IDC_SHEET_CHK_BLANK_RATIO_ICON, nullptr, 0, {}, BlankRatioIcon},
    {IDC_STAMP_OVERLAY_ICON, nullptr, 0, {}, OverlayIcon},
    // Watermarks.
    {IDC_WATERMARK_SETTING_WM_DELETE_ICON, nullptr, 0, {}, WatermarkLimitIcon},
    {IDC_WATERMARK_SETTING_WM_NAME_ICON, nullptr, 0, {}, WatermarkNewIcon},
    {IDC_WATERMARK_SETTING_WM_SHARING_ICON, nullptr, 0, {}, WatermarkShareIcon},
    {IDC_WATERMARK_SETTING_WM_CURRENT_ICON, nullptr, 0, {}, WatermarkPrivateIcon},
    // Presets.
    {IDC_PRESET_POPUPS_SAVE_EASY2_SHARING_ICON, nullptr, 0, {}, EditPresetSharingIcon},
    {IDC_PRESET_POPUPS_EDIT_EASY_OPTION_ICON, nullptr, 0, {}, EditPresetImportIcon},
    {IDC_PRESET_POPUPS_SAVE_DIALOG_SHARING_ICON, nullptr, 0, {}, SavePresetSharingIcon},
    // Layout, finishing and paper.
    {IDC_BASICS_MEDIA_TYPE_ICON,
     [](const Ctx& c) {
         return c.m->PaperSourceTraySetting && c.o->nDefaultSource != PaperSourceCode("InTrayAuto", 7);
     },
     0,
     {42}},
    {IDC_BASICS_FULL_BLEED_ICON, nullptr, 0, {}, FullBleedIcon},
    {IDC_LAYOUT_PRINT_POSITION_SETTING_ICON, nullptr, 0, {}, PrintPositionIcon},
    {IDC_BASICS_FULL_BLEED_POST_CARD_ICON, nullptr, 0, {}, PostcardIcon},
    {IDC_BASICS_PAPER_PROFILE_ICON,
     [](const Ctx& c) {
         return c.m->EntryPaperName && c.m->EntryPaperType == 2 && c.o->nOutPaperSize == 359 &&
                c.o->InTrayPPFValue.nPPFIndex == 0;
     },
     0,
     {337}},
    {IDC_LAYOUT_DOUBLE_SIDES_ICON,
     [](const Ctx& c) { return !c.f.coreSheet && c.m->BookletPrint && Duplex34(c); },
     0,
     {154}},
    {IDC_COVER_B_COVER_TRAY_ICON,
     [](const Ctx& c) {
         return c.m->BCoverPrint && !BookletAvailable() && Duplex34(c) && c.o->bFrontCover && c.o->bBackCover;
     },
     0,
     {131}},
    {IDC_COVER_OHP_INTERLEAVE_ICON, nullptr, 0, {}, OhpInterleave},
    {IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_ICON, nullptr, 0, {}, ShiftIcon},
    {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO_ICON, nullptr, 0, {}, ShiftIcon},
    {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION_ICON, nullptr, 0, {}, ShiftIcon},
    {IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BI_RNG_ICON, nullptr, 0, {}, ShiftIcon},
    {IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_ICON,
     [](const Ctx& c) { return c.o->ImgShiftFronSide.bImgShiftPOD_Precision != 0; },
     0,
     {102}},
    {IDC_FINISH_HOLE_PUNCH_ICON, nullptr, 0, {}, BindingRuleIcon},
    {IDC_FINISH_CENTER_STAPLE_ICON, nullptr, 0, {}, BindingRuleIcon},
    {IDC_LAYOUT_BINDING_EDGE_ICON,
     [](const Ctx& c) { return !BookletAvailable() && Duplex34(c) && c.m->BookletPrint; },
     0,
     {73}},
    {IDC_LAYOUT_BINDING_SHIFT_ICON,
     [](const Ctx& c) { return !BookletAvailable() && Duplex34(c) && c.m->BookletPrint; },
     0,
     {74}},
    {IDC_BASICS_FEED_DIRECTION_ICON,
     [](const Ctx& c) { return c.m->FeedDirection && c.o->InTrayPPFValue.nPPFIndex != 0; },
     0,
     {},
     [](const Ctx& c) {
         // A row may have both a condition and a function: the condition is tested first, and
         // showing the icon is then left to the function. Head writes entry 2 without recording a
         // lead bit.
         Head(c, 2);
         Show(c);
         Add(c, 299);
     }},
    {IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON,
     [](const Ctx& c) { return c.m->EntryPaperName && EntryPaperSetEmpty(c); },
     0,
     {669}},
    {IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_ICON,
     [](const Ctx& c) { return c.m->EntryPaperName && EntryPaperSetEmpty(c); },
     0,
     {669}},
    {IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_ICON,
     [](const Ctx& c) { return c.m->EntryPaperName && EntryPaperSetEmpty(c); },
     0,
     {669}},
    {IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_ICON, nullptr, 0, {}, EntryTrayIcon},
    {IDC_PER_PAGE_SETTING_CHANGE_ICON, nullptr, 0, {}, PerPageFeedIcon},
    // Quality, colour and copy protect.
    {1119, nullptr, 0, {}, ColorDetailIcon},
    {IDC_QUALITY_RESOLUTION_ICON,
     [](const Ctx& c) {
         return ResolutionUnmarked() && IsExcelProcess() && GetSheetExcelJobCtrl(g_pass.workArea) == 1;
     },
     0,
     {253}},
    {IDC_STAMP_OVERLAY_SWITCH_ICON, nullptr, 0, {}, OverlaySwitchIcon},
    {2260, [](const Ctx& c) { return IsExcelProcess() && GetSheetExcelJobCtrl(g_pass.workArea) == 1; }, 0, {41}},
    {2220, [](const Ctx& c) { return HasTwoColorMode(c.m) && c.o->nColorMode != 2; }, 0, {250}},
    {IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON,
     [](const Ctx& c) { return c.o->ColorAdjustMFP.nMatchSettings == 1 && c.o->ColorAdjustMFP.nMatchType == 0; },
     0,
     {270}},
    {IDC_QUALITY_IMAGE_COMPRESSION_ICON,
     [](const Ctx& c) { return c.f.coreSheet && c.m->ImageCompression && c.o->nColorMode == 1; },
     2,
     {254}},
    {IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_ICON,
     [](const Ctx& c) { return c.m->CopyProtect == 2 && c.o->nCSE_CopyProtectOp != 2; },
     1,
     {230}},
    {IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_ICON,
     [](const Ctx& c) { return c.m->CopyProtect == 2 && c.o->nCSE_CopyProtectOp == 4; },
     2,
     {231}},
    {IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_ICON,
     [](const Ctx& c) { return c.m->CopyProtect == 2 && c.o->nCSE_CopyProtectOp == 4; },
     2,
     {231}},
    {IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_ICON,
     [](const Ctx& c) { return c.m->CopyProtect == 2 && c.o->nCSE_CopyProtectOp == 4; },
     2,
     {231}},
    // Overlays and the rest.
    {IDC_STAMP_WATERMARK_CHECK_ICON, nullptr, 0, {}, WatermarkFontIcon},
    {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_ICON,
     [](const Ctx& c) {
         return c.m->Overlay_DlgType == 2 && c.o->nOverlay_Switch_op == 3 && c.f.coreSheet &&
                c.o->DevOvlInfo.bDevOvlSurfacePrint && c.o->DevOvlInfo.DevOvlSurface.nDevOvlPlacement == 2 &&
                Present(328);
     },
     2,
     {328}},
    {IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_ICON,
     [](const Ctx& c) {
         return c.m->Overlay_DlgType == 2 && c.o->nOverlay_Switch_op == 3 && c.f.coreSheet &&
                c.o->DevOvlInfo.bDevOvlBackPrint && c.o->DevOvlInfo.DevOvlBack.nDevOvlPlacement == 2 && Present(328);
     },
     2,
     {328}},
    {IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_ICON, nullptr, 0, {}, TabPaperIcon},
    {IDC_DEVICE_SETTINGS_OVERLAY_SHARED_FOLDER_ICON, nullptr, 0, {}, SharedFolderSettingIcon},
    {IDC_OVERLAY_INFO_OVL_PAGES_ICON, nullptr, 0, {}, SharedFormIcon},
    {IDC_SHEET_OVERLAY_FOR_PPT_ICON, [](const Ctx&) { return true; }, 0, {303}},
    {IDC_SHEET_EXCEL_JOB_CTRL_ICON, [](const Ctx&) { return true; }, 0, {302}},
    {IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION_ICON, [](const Ctx&) { return true; }, 0, {340}},
    {IDC_DEVICE_CONFIGURE_ENCRYPTION_KEY_ICON,
     [](const Ctx& c) {
         // Framework gives null outside core sheets, so there the rule stays silent and does not
         // take the address for empty.
         const FrameworkWorkArea* fw = Framework(c);
         return c.d && !c.d->bVistaloom && fw && !fw->szDeviceAddress[0];
     },
     0,
     {282}},
    {IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_ICON,
     [](const Ctx&) { return true; },
     0,
     {},
     [](const Ctx& c) {
         Show(c);
         // The entry depends on a check made at this moment, which the fixed entries of a row
         // can't express; hence the function.
         Add(c, IsControlRestricted(2551, IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_EDIT, ConstraintFeatureTable()) ? 170
                                                                                                               : 171);
     }},
    {IDC_OVERLAY_INFO_OVL_MANAGE_FORM_ICON,
     [](const Ctx& c) {
         return c.m->PrinterOverlay_DLMgr && c.m->Overlay_DlgType != 1 && c.m->Overlay_DlgType != 2 &&
                !IsInstalledDLManager();
     },
     0,
     {205}},
    {IDC_COLOR_SETTING_PROFILE_DOWNLOAD_ICON, [](const Ctx&) { return !IsInstalledDLManager(); }, 0, {205}},
    {IDC_PAPER_DIALOGS_PAPER_ADD_ICON, nullptr, 0, {}, CustomPaperAddIcon},
    {IDC_DEVICE_POPUPS_QRVX_DRV_USER_PASSWORD_ICON, nullptr, 0, {}, DeviceInfoPasswordIcon},
    {IDC_WEBSVC_POPUPS_BOX_FILE_NAME_ICON,
     [](const Ctx& c) { return c.m->PopupUserSettingDlg && c.d && c.d->nPopupUserSettingDlg; },
     0,
     {55}},
};

}  // namespace

void AddStopIconRuleTexts(HWND page) {
    const ModelData* m = ProcModel();
    // The rules read the model, the settings and the feature table without testing them again, so
    // the whole table is skipped if one is missing. The pass data in g_pass has to be filled
    // before this call.
    if (!page || !m || !g_pass.settings || !ConstraintFeatureTable()) return;
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    for (const Rule& r : kRules) {
        Ctx c{page, r.icon, g_pass.settings, g_pass.devOption, m, g_pass.facts, w, {}};
        // Fills the slot whose pointers the rules write through, so it must succeed before
        // anything else runs. Rows whose icon is not found are skipped with their side effects
        // too: OhpInterleaveEnabled is not refreshed then.
        if (!ConstraintUi().FindStopIcon(page, r.icon, &c.slot)) continue;
        if (r.when && !r.when(c)) continue;
        if (r.apply) {
            // Nothing is shown by default on this path, because functions such as SharedFormIcon
            // may decide to clear the icon.
            r.apply(c);
            continue;
        }
        Show(c);
        // The sign carries the section flag: a lead of -6 would call Lead with 6 and section set,
        // and 6 would call it without.
        if (r.lead) Lead(c, r.lead < 0 ? -r.lead : r.lead, r.lead < 0);
        for (LONG e : r.entries)
            if (e) Add(c, e);
    }
}
