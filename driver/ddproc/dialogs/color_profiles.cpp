// The RGB source lists, the resident colour profiles and the combo-box drawing of the Color Setting
// dialogs (see color_profiles.h).
#include "color_profiles.h"

#include <cstring>

#include "dd_module.h"
#include "device_lists_ui.h"
#include "owner_draw.h"
#include "page_context.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/color_setting_ids.h"

namespace {

// Relies on the dialog having stored its page pointer in the DWLP_USER slot. Until then the slot
// reads zero, and the null page makes the resident lookups below return null instead of failing.
const void* PageOf(HWND dialog) {
    return dialog ? reinterpret_cast<const void*>(GetWindowLongPtrW(dialog, DWLP_USER)) : nullptr;
}

const ResidentProfileLists* ListsOf(const void* page) {
    return page ? ResidentProfilesOf(GetSessionWorkArea(page)) : nullptr;
}

// A null page is not tested for a core sheet and gets the full list.
const OptionItem* RgbList(const void* page, int shortList, int fullList) {
    return DdColorListItems(page && IsCoreSheetSession(page) ? shortList : fullList);
}

// The shared frame of the four drawings: text and icon found by `find` from the item data.
template <class Find>
void DrawFound(const DRAWITEMSTRUCT* item, Find&& find) {
    if (!item) return;
    // An item number of -1 means the combo box is empty, so there is no item data to look up and
    // only the focus mark is drawn.
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        DrawItemBackground(item);
        WCHAR text[260] = {};
        WORD icon = 0;
        if (find(static_cast<LONG>(item->itemData), text, &icon)) DrawIconTextItem(item, icon, text);
    }
    // This comes last because the background and text painted above would cover the focus mark.
    // The second condition restores it after a redraw that was not itself a focus change.
    if ((item->itemAction & ODA_FOCUS) || ((item->itemState & ODS_FOCUS) && GetFocus() == item->hwndItem))
        DrawItemFocus(item);
}

// On a miss, text and icon stay untouched, so a caller can try the resident profiles next with the
// icon still 0.
bool FromList(const OptionItem* list, LONG value, WCHAR* text, WORD* icon) {
    const OptionItem* o = FindOptionByValue(list, value);
    if (!o) return false;
    lstrcpynW(text, o->szText, 48);
    *icon = o->nValueHigh ? o->wMarker : 0;
    return true;
}

// The index arrives with the caller's base already subtracted. An unmatched built-in value such as
// 5 becomes 5 - 256 = -251, which the range check in ResidentProfile rejects, so no text is drawn.
bool FromResident(const ResidentProfileList* list, LONG index, WCHAR* text) {
    const ColorProfileRecord* r = ResidentProfile(list, index);
    return r && FormatColorProfileName(r, text);
}

}  // namespace

// When values repeat, the first entry wins. A null list simply finds nothing.
const OptionItem* FindOptionByValue(const OptionItem* list, LONG value) {
    for (const OptionItem* o = list; o && o->szName[0]; ++o)
        if (o->nValue == value) return o;
    return nullptr;
}

const OptionItem* GetImgRgbProfileList(const void* page) { return RgbList(page, kImgRgbShort, kImgRgbFull); }
const OptionItem* GetTextRgbProfileList(const void* page) { return RgbList(page, kTextRgbShort, kTextRgbFull); }
const OptionItem* GetGraphRgbProfileList(const void* page) { return RgbList(page, kGraphRgbShort, kGraphRgbFull); }

// The longest result is 41 + 2 + 41 + 2 + 47 = 133 characters plus the terminator, well within the
// 260 that callers provide. A source type with no matching location leaves that part empty.
BOOL FormatColorProfileName(const ColorProfileRecord* record, WCHAR* out) {
    if (!record || !out) return FALSE;
    WCHAR location[260] = {};
    const ModelData* model = DdModel();
    for (const OptionWideParamItem* o = model ? model->pProf_Location : nullptr; o && o->szName[0]; ++o)
        if (o->nValue == record->Profile.dwSrcType) {
            lstrcpynW(location, o->szText, 48);
            break;
        }
    WCHAR download[42] = {}, name[42] = {};
    // The limit of 42 counts the terminator, so at most 41 characters are kept and the copy is
    // always terminated.
    lstrcpynW(download, record->Profile.szDownloadName, 42);
    lstrcpynW(name, record->Profile.szProfileName, 42);
    if (name[0])
        wsprintfW(out, u"%s (%s) %s", download, name, location);
    else
        wsprintfW(out, u"%s %s", download, location);
    return TRUE;
}

// The result points into the session's own lists and is not a copy, so it must not be used after
// they are gone.
const ResidentProfileList* ResidentRgbProfiles(const void* page) {
    const ResidentProfileLists* l = ListsOf(page);
    return l ? &l->Rgb : nullptr;
}
const ResidentProfileList* ResidentSimulationProfiles(const void* page) {
    const ResidentProfileLists* l = ListsOf(page);
    return l ? &l->Simulation : nullptr;
}
const ResidentProfileList* ResidentDestinationProfiles(const void* page) {
    const ResidentProfileLists* l = ListsOf(page);
    return l ? &l->Destination : nullptr;
}

const ColorProfileRecord* ResidentProfile(const ResidentProfileList* list, LONG i) {
    if (!list || !list->pRecords || i < 0 || i >= list->nCount) return nullptr;
    return &list->pRecords[i];
}

void AddResidentRgbProfiles(HWND dialog, int comboId) {
    const void* page = PageOf(dialog);
    if (!page || IsCoreSheetSession(page)) return;
    const ResidentProfileList* list = ResidentRgbProfiles(page);
    HWND combo = GetDlgItem(dialog, comboId);
    if (!list || !combo) return;
    // Counted once before the loop, so resident profiles follow the entries already present. With
    // three entries, record 1 goes to position 4 with item data 257.
    const LRESULT first = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LONG i = 0; i < list->nCount; ++i) {
        WCHAR text[260] = {};
        if (!FormatColorProfileName(ResidentProfile(list, i), text)) continue;
        const LRESULT at =
            SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(first + i), reinterpret_cast<LPARAM>(text));
        // A negative position is an insertion error, and there is then no item to attach data to.
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), 256 + i);
    }
}

void DrawOptionItem(HWND, const DRAWITEMSTRUCT* item, const OptionItem* list) {
    DrawFound(item, [&](LONG v, WCHAR* text, WORD* icon) { return FromList(list, v, text, icon); });
}

// Built-in values are tried first, then value - 256 as a resident index. That base must match the
// one AddResidentRgbProfiles stores.
void DrawRgbProfileItem(HWND dialog, const DRAWITEMSTRUCT* item, const OptionItem* list) {
    DrawFound(item, [&](LONG v, WCHAR* text, WORD* icon) {
        return FromList(list, v, text, icon) || FromResident(ResidentRgbProfiles(PageOf(dialog)), v - 256, text);
    });
}

// Simulation values start their resident range at 128, not 256, and StoreSimulationProfile splits
// them at the same point.
void DrawSimulationItem(HWND dialog, const DRAWITEMSTRUCT* item) {
    DrawFound(item, [&](LONG v, WCHAR* text, WORD* icon) {
        return FromList(DdColorListItems(kSimulation), v, text, icon) ||
               FromResident(ResidentSimulationProfiles(PageOf(dialog)), v - 128, text);
    });
}

void DrawDestinationItem(HWND dialog, const DRAWITEMSTRUCT* item, const OptionItem* list) {
    DrawFound(item, [&](LONG v, WCHAR* text, WORD* icon) {
        return FromList(list, v, text, icon) ||
               FromResident(ResidentDestinationProfiles(PageOf(dialog)), v - 128, text);
    });
}

void StoreSimulationProfile(HWND dialog) {
    const void* page = PageOf(dialog);
    OEMDEV* o = page ? GetDocSettings(page) : nullptr;
    HWND combo = dialog ? GetDlgItem(dialog, IDC_COLOR_SETTING_SIMULATION_PROF_LIST) : nullptr;
    if (!o) return;
    LONG v = 0;
    if (combo) {
        const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        v = static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    }
    o->nSimProfileMode = static_cast<SHORT>(v);
    BYTE* record = reinterpret_cast<BYTE*>(o) + offsetof(OEMDEV, SimProfile);
    // Clearing first removes the previous profile, so a value that matches nothing below leaves an
    // empty record beside the new mode.
    std::memset(record, 0, COLOR_PROFILE_RECORD_SIZE);
    // From 128 up the value names a resident record, which is copied whole: 130 stores record 2.
    if (v >= 128) {
        if (const ColorProfileRecord* r = ResidentProfile(ResidentSimulationProfiles(page), v - 128))
            std::memcpy(record, r, COLOR_PROFILE_RECORD_SIZE);
    } else if (const OptionItem* item = FindOptionByValue(DdColorListItems(kSimulation), v)) {
        // A built-in entry has no record of its own, so a zeroed profile carrying just its display
        // text, cut to 40 characters, is stored.
        OemProfile p = {};
        lstrcpynW(p.szProfileName, item->szText, 41);
        std::memcpy(record, &p, sizeof p);
    }
}
