// The device's paper profiles: fetched through the device-dependent library, kept in the sheet's list
// and in a per-user cache with a checksum, offered in the profile combos of the paper pages and
// checked against the output paper.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "device_list_records.h"
#include "device/page_start.h"
#include "device/wait_dialog.h"
#include "device/devconfig.h"
#include "device_options.h"
#include "device_query_records.h"
#include "base/paper_sizes.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/strings.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/per_page_compact_ids.h"
#include "texts/message_ids.h"
#include "constraints/constraint_engine.h"

namespace {

// FetchInto passes a zero count and a zeroed array of PAPER_PROFILE_DEVICE_MAX items for this call
// to fill, with the community string last, and takes a FALSE result as failure.
typedef BOOL(WINAPI* PFN_PaperProFileStatus)(LPCSTR, LONG*, PaperProfileItem*, LPCSTR);

// Clamps the count to 0..PAPER_PROFILE_DEVICE_MAX, so a null list or the special count -1 reads as
// empty and loops over Entries stay within the array.
LONG ListCount(const PaperProfileList* l) {
    return !l || l->nCount < 0 ? 0 : l->nCount > PAPER_PROFILE_DEVICE_MAX ? PAPER_PROFILE_DEVICE_MAX : l->nCount;
}

bool ProfilesOn(const ModelData* m) { return m && m->EntryPaperName && m->EntryPaperType == 2; }

// The volatile writes keep the compiler from dropping the loop when the buffer is not read again
// afterwards.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// The whole field is copied from a zeroed buffer, so no tail of an earlier, longer name stays
// behind. That matters because records are compared byte by byte.
void SetEntryName(PaperProfileEntry& e, LPCSTR list, LPCSTR item) {
    WCHAR text[64] = {};
    BuiltInItemText(list, item, text, 64);
    std::memcpy(e.Value.szPPFName, text, sizeof e.Value.szPPFName);
}

// A device field may use all 32 characters without a terminator, so the copy gets one of its own
// at index 32.
void Field32(const CHAR (&field)[32], CHAR (&out)[33]) {
    std::memcpy(out, field, 32);
    out[32] = 0;
}

// "%d" for a whole value, else with the given decimals.
void SideText(LONG value, LONG scale, int decimals, WCHAR* out, size_t chars) {
    CHAR text[32];
    // The number of decimals must match the scale, as the padding restores leading zeros of the
    // remainder: 8050 at scale 1000 with 3 decimals gives "8.050", while 8000 gives "8".
    if (value % scale == 0)
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(value / scale));
    else
        std::snprintf(text, sizeof text, "%ld.%0*ld", static_cast<long>(value / scale), decimals,
                      static_cast<long>(value % scale));
    // Widens the digits one by one. If the text is cut, the assignment after the loop ends it, so
    // chars must be at least 1.
    for (size_t i = 0; i + 1 < chars; ++i) {
        out[i] = static_cast<WCHAR>(text[i]);
        if (!text[i]) break;
    }
    out[chars - 1] = 0;
}

// The profile's display text of a format with two "%s" (the size formats of the model data).
std::u16string FillTwo(const WCHAR* format, const WCHAR* a, const WCHAR* b) {
    std::u16string out;
    const WCHAR* args[] = {a, b};
    int next = 0;
    for (const WCHAR* p = format; p && *p; ++p) {
        // The first two "%s" are replaced in order; a third one or any other percent sequence is
        // copied as it stands. Reading p[1] is at worst the terminator, because p[0] is not zero
        // here.
        if (p[0] == u'%' && p[1] == u's' && next < 2) {
            out += args[next++];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The item data is a raw pointer to an entry, not a copy, so the entry must stay in place as long
// as the combo holds the item. Null means either a failed message or an item without data.
const PaperProfileEntry* ItemEntry(HWND combo, LRESULT index) {
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == CB_ERR ? nullptr : reinterpret_cast<const PaperProfileEntry*>(data);
}

// Compares every byte, including what follows the name's terminator, so equal-looking records
// match only if both were zeroed before they were filled.
BOOL SameProfileExact(const OemPaperProfile& a, const OemPaperProfile& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Writes device item i to Entries[i + 1], since entry 0 is kept for the "not set" choice. The
// list's nCount is left alone; the caller sets it.
void ConvertPaperProfileItems(const PaperProfileItem* items, PaperProfileList* list, LONG count) {
    const ModelData* m = ProcModel();
    if (!list || !items || count <= 0) return;
    if (count > PAPER_PROFILE_DEVICE_MAX) count = PAPER_PROFILE_DEVICE_MAX;
    for (LONG i = 0; i < count; ++i) {
        const PaperProfileItem& it = items[i];
        PaperProfileEntry& e = list->Entries[i + 1];
        // Clears the stop bits and leftovers of an earlier list, and gives every value not found
        // below a defined 0.
        std::memset(&e, 0, sizeof e);
        e.wIcon = STOP_MARK_ICON;
        OemPaperProfile& v = e.Value;
        v.nPPFIndex = static_cast<SHORT>(it.nNumber);
        std::memcpy(v.szPPFName, it.szName, sizeof v.szPPFName);
        v.szPPFName[63] = 0;
        CHAR name[33];
        Field32(it.szPaperSize, name);
        if (m) {
            // Looks the size name up in the model's paper table without regard to case. If no row
            // matches, nPPFPaper stays 0 and the output paper table is tried next.
            const LONG rows = PaperTableRowCount(m);
            for (LONG r = 0; r < rows; ++r) {
                CHAR key[33] = {};
                std::memcpy(key, m->pPaperSize[r].szName, 32);
                if (SameTextNoCase(key, name)) {
                    v.nPPFPaper = static_cast<SHORT>(m->pPaperSize[r].nValue);
                    break;
                }
            }
            // A network device names the size as an output size ("OutA4"): the paper of the same code.
            for (const OutputPaperRecord* r = m->pOutPaperSize; !v.nPPFPaper && r && r->szName[0]; ++r) {
                CHAR key[33] = {};
                std::memcpy(key, r->szName, 32);
                // An output size counts only if its code also exists in the paper table. The loop
                // ends at the first code taken or at the row with an empty name.
                if (SameTextNoCase(key, name) && FindPaperEntry(m, r->nValue))
                    v.nPPFPaper = static_cast<SHORT>(r->nValue);
            }
        }
        // Both sides are in thousandths of a millimetre, as the later rounding shows: 210000
        // becomes 2100 tenths, or 210 mm.
        v.szPPFPaperSize.cx = it.nValue164;
        v.szPPFPaperSize.cy = it.nValue160;
        // Direction 1 is a sheet with cx shorter than cy, and 2 any other, square ones included.
        // 210000 x 297000 gives 1; a custom paper gets 0 whatever its sides.
        v.nPPFFeedDirection = v.nPPFPaper == PAPER_CODE_USER ? 0 : v.szPPFPaperSize.cx < v.szPPFPaperSize.cy ? 1 : 2;
        // Without model data there are no tables to translate the names below, so those values
        // stay 0 while number, name and size are kept.
        if (!m) continue;
        Field32(it.szCode, name);
        // The lookup gets the table as bytes plus its row size, which lets one function walk
        // tables of different record types. The name buffer is reused for each field.
        v.nPPFType = static_cast<SHORT>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaType), sizeof(OptionParamItem), name));
        Field32(it.szWeight, name);
        v.nPPFWeight = static_cast<SHORT>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaWeight), sizeof(MediaWeightRecord), name));
        Field32(it.szColor, name);
        v.nPPFColor = static_cast<SHORT>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaColor), sizeof(OptionParamItem), name));
        Field32(it.szHole, name);
        v.nPPFHole = static_cast<BYTE>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaPrePunched), sizeof(OptionParamItem), name));
        Field32(it.szWeightUnit, name);
        v.nPPFWeightUnit = static_cast<SHORT>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaType_WeightUnitDoc), sizeof(OptionItem), name));
    }
}

namespace {

// Leaves a list of no profiles whose entry 0 still carries the "not set" text, so a combo filled
// from it has one item to show.
void ResetList(PaperProfileList* l) {
    std::memset(l, 0, sizeof *l);
    l->Entries[0].wIcon = STOP_MARK_ICON;
    SetEntryName(l->Entries[0], "PaperProFileNoSet", "PaperProfileNoSet");
}

// Returns 0 on success, otherwise the message number that FetchPaperProfiles can show. The list is
// written only on success, so the caller has to reset it beforehand. A null wait runs without the
// dialog.
LONG FetchInto(HWND window, SheetPage* session, PaperProfileList* list, WaitDialog* wait) {
    CHAR address[64] = {};
    if (!ProcModel() || !ResolveDeviceNetworkAddress(window, session, address)) return 154;
    if (wait) StartWaitDialog(wait, window);
    CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
    GetSnmpCommunity(GetSessionPrinter(session), community, sizeof community);
    auto status = reinterpret_cast<PFN_PaperProFileStatus>(DDProcEntryPoint(DD_PaperProFileStatus));
    // The probe runs only if the library offers the entry point, and its own code is passed on as
    // the failure. The profile query follows only after a probe that returned 0.
    LONG failure = status ? ProbeDeviceMib(address, community, wait) : 154;
    if (!failure) {
        std::unique_ptr<PaperProfileItem[]> items(new (std::nothrow) PaperProfileItem[PAPER_PROFILE_DEVICE_MAX]);
        LONG count = 0;
        if (!items) {
            failure = 154;
        } else {
            // Items the library does not fill then read as empty fields rather than heap contents.
            std::memset(items.get(), 0, sizeof(PaperProfileItem) * PAPER_PROFILE_DEVICE_MAX);
            WaitCursor cursor;
            if (!status(address, &count, items.get(), community)) failure = 154;
        }
        // A count the buffer cannot hold is not the device's list.
        if (!failure && (count < 0 || count > PAPER_PROFILE_DEVICE_MAX)) count = 0;
        // A count of 0 is a success too: the conversion returns at once and the list keeps only
        // its "not set" entry.
        if (!failure) {
            ConvertPaperProfileItems(items.get(), list, count);
            list->nCount = count;
        }
    }
    // Every path that has read the community string comes through here, so the copy on the stack
    // is overwritten before returning.
    Wipe(community, sizeof community);
    return failure;
}

}  // namespace

// The list is reset before the device is asked, so a failed fetch leaves it empty instead of
// showing old profiles. With show FALSE neither the wait dialog nor a message appears.
BOOL FetchPaperProfiles(HWND window, SheetPage* session, BOOL show) {
    PaperSourceArea* a = PaperSources(session);
    if (!a) return FALSE;
    ResetList(&a->Profiles);
    LONG failure;
    if (show) {
        WaitDialog wait;
        InitWaitDialog(&wait, GetSessionPrinter(session));
        failure = FetchInto(window, session, &a->Profiles, &wait);
        // This also runs when FetchInto returned before starting the dialog. The dialog is taken
        // down before the message box opens.
        StopWaitDialog(&wait);
        DestroyWaitDialog(&wait);
        if (failure) MsgBoxById(window, MSG_WARNING, failure, 0, MB_OK | MB_ICONWARNING, 0, 0);
    } else {
        failure = FetchInto(window, session, &a->Profiles, nullptr);
    }
    return failure == 0;
}

// Returns TRUE only if the count and the list were both read and passed the checks. The count is
// zeroed first, so on any later failure RefreshPaperProfilesAtPageStart sees 0 and asks the
// device.
BOOL LoadPaperProfiles(SheetPage* session) {
    PaperSourceArea* a = PaperSources(session);
    if (!a) return FALSE;
    a->Profiles.nCount = 0;
    HKEY key = nullptr;
    BOOL ok = FALSE;
    if (!OpenUserPrinterRegKey(GetSessionPrinter(session), &key)) return FALSE;
    DWORD type = 0, count = 0, got = sizeof count;
    if (RegQueryValueExW(key, u"PaperProfileNum", nullptr, &type, reinterpret_cast<BYTE*>(&count), &got) ==
            ERROR_SUCCESS &&
        got == sizeof count) {
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[PAPER_PROFILE_CACHE_BYTES]);
        got = buffer ? PAPER_PROFILE_CACHE_BYTES : 0;
        const LONG r =
            buffer ? RegQueryValueExW(key, u"PaperProfileList", nullptr, &type, buffer.get(), &got) : ERROR_OUTOFMEMORY;
        DWORD stored = 0;
        // The cache block is the raw entry array followed by a four-byte checksum, which is read
        // only when the block has its full size.
        if (r == ERROR_SUCCESS && got == PAPER_PROFILE_CACHE_BYTES)
            std::memcpy(&stored, buffer.get() + PAPER_PROFILE_LIST_BYTES, 4);
        // The count is a registry value of its own that the checksum does not cover, so it gets
        // its own bound. Being unsigned, a stored -1 reads as 4294967295 and is refused.
        const bool valid = r == ERROR_SUCCESS && got == PAPER_PROFILE_CACHE_BYTES &&
                           stored == CalcBlockChecksum(buffer.get(), PAPER_PROFILE_LIST_BYTES) &&
                           count <= PAPER_PROFILE_DEVICE_MAX;
        if (valid) {
            std::memcpy(a->Profiles.Entries, buffer.get(), PAPER_PROFILE_LIST_BYTES);
            a->Profiles.nCount = static_cast<LONG>(count);
            ok = TRUE;
        } else if (r == ERROR_SUCCESS || r == ERROR_MORE_DATA) {
            // A block of the wrong size or content is removed together with its count, so the next
            // load does not meet it again. Other errors, such as a missing value, leave the
            // registry as it is.
            std::memset(a->Profiles.Entries, 0, PAPER_PROFILE_LIST_BYTES);
            RegDeleteValueW(key, u"PaperProfileNum");
            RegDeleteValueW(key, u"PaperProfileList");
        }
    }
    RegCloseKey(key);
    return ok;
}

// Stores the entries as they lie in memory, entry 0 and the stop bits included. TRUE means that
// both the count and the list were written.
BOOL SavePaperProfiles(SheetPage* session) {
    PaperSourceArea* a = PaperSources(session);
    HKEY key = nullptr;
    if (!a || !OpenUserPrinterRegKey(GetSessionPrinter(session), &key)) return FALSE;
    const DWORD count = static_cast<DWORD>(a->Profiles.nCount);
    BOOL ok = FALSE;
    if (RegSetValueExW(key, u"PaperProfileNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) ==
        ERROR_SUCCESS) {
        std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[PAPER_PROFILE_CACHE_BYTES]);
        if (buffer) {
            std::memcpy(buffer.get(), a->Profiles.Entries, PAPER_PROFILE_LIST_BYTES);
            // Must cover the same bytes as the check in LoadPaperProfiles; otherwise every stored
            // list would be thrown away at the next load.
            const DWORD sum = CalcBlockChecksum(a->Profiles.Entries, PAPER_PROFILE_LIST_BYTES);
            std::memcpy(buffer.get() + PAPER_PROFILE_LIST_BYTES, &sum, 4);
            ok = RegSetValueExW(key, u"PaperProfileList", 0, REG_BINARY, buffer.get(), PAPER_PROFILE_CACHE_BYTES) ==
                 ERROR_SUCCESS;
        }
    }
    RegCloseKey(key);
    return ok;
}

// The cache comes first and the device is asked only when it yields no profiles. After a failed
// fetch the empty list is saved with count 0, so the next page start tries the device again.
void RefreshPaperProfilesAtPageStart(HWND page, SheetPage* session) {
    PaperSourceArea* a = PaperSources(session);
    if (!a) return;
    LoadPaperProfiles(session);
    if (a->Profiles.nCount != 0) return;
    FetchPaperProfiles(page, session, FALSE);
    SavePaperProfiles(session);
}

// ---- texts ----

void FormatCustomSizeText(const PaperProfileEntry* entry, WCHAR* buffer, DWORD chars) {
    if (!buffer || !chars) return;
    buffer[0] = 0;
    if (!entry) return;
    const LONG w = entry->Value.szPPFPaperSize.cx, l = entry->Value.szPPFPaperSize.cy;
    WCHAR a[24], b[24], format[64] = {};
    if (IsUSMeasureLocale()) {
        // Turns thousandths of a millimetre into thousandths of an inch, adding half the divisor
        // to round: 215900 gives 2159127 / 254 = 8500, shown as "8.500".
        SideText((w * 10 + 127) / 254, 1000, 3, a, 24);
        SideText((l * 10 + 127) / 254, 1000, 3, b, 24);
        BuiltInItemText("PaperProFile_UserPaper", "PaperProfile_UserPaper_Inch", format, 64);
    } else {
        // Rounds to tenths of a millimetre: 215900 gives 2159, shown as "215.9", and 210000 gives
        // 2100, shown as "210".
        SideText((w + 50) / 100, 10, 1, a, 24);
        SideText((l + 50) / 100, 10, 1, b, 24);
        BuiltInItemText("PaperProFile_UserPaper", "PaperProfile_UserPaper_MM", format, 64);
    }
    // 47 characters and the terminator fit a 48-character field; chars limits the copy further for
    // a smaller buffer.
    CopyWide(buffer, FillTwo(format, a, b).substr(0, 47).c_str(), chars);
}

// texts must have nine rows, in the order number, name, size, feed direction, type, weight, weight
// unit, color and hole. All are emptied first, so a null entry leaves them blank, and without
// model data only number and name are filled.
void FormatPaperProfileFields(SheetPage*, const PaperProfileEntry* e, WCHAR (*texts)[48]) {
    const ModelData* m = ProcModel();
    for (int i = 0; i < 9; ++i) std::memset(texts[i], 0, sizeof texts[i]);
    if (!e) return;
    const OemPaperProfile& v = e->Value;
    CHAR number[16];
    std::snprintf(number, sizeof number, "%d", v.nPPFIndex);
    for (int i = 0; number[i]; ++i) texts[0][i] = static_cast<WCHAR>(number[i]);
    // Stops at 47 characters so that the zero from the clearing above remains as terminator.
    for (int i = 0; i < 47 && v.szPPFName[i]; ++i) texts[1][i] = v.szPPFName[i];
    if (!m) return;
    if (v.nPPFPaper == PAPER_CODE_USER) {
        FormatCustomSizeText(e, texts[2], 48);
    } else {
        MediaTextByValue(reinterpret_cast<const BYTE*>(m->pPaperSize), sizeof(PaperSizeRecord),
                         offsetof(PaperSizeRecord, szText), 48, v.nPPFPaper, texts[2], 48);
    }
    DWORD size = 0;
    // The direction texts come from a built-in list, not from the model. The size it reports
    // serves as the row length, with the text at offset 48 in each row.
    const BYTE* dirs = FindBuiltInList("PaperProfile_Dir", 1, &size);
    if (dirs && size) MediaTextByValue(dirs, size, 48, 48, v.nPPFFeedDirection, texts[3], 48);
    MediaTextByValue(reinterpret_cast<const BYTE*>(m->pMediaType), sizeof(OptionParamItem),
                     offsetof(OptionParamItem, szText), 32, v.nPPFType, texts[4], 48);
    WeightTextByValue(m, v.nPPFWeight, v.nPPFWeightUnit, texts[5], 48);
    MediaTextByValue(reinterpret_cast<const BYTE*>(m->pMediaType_WeightUnitDoc), sizeof(OptionItem),
                     offsetof(OptionItem, szText), 48, v.nPPFWeightUnit, texts[6], 48);
    MediaTextByValue(reinterpret_cast<const BYTE*>(m->pMediaColor), sizeof(OptionParamItem),
                     offsetof(OptionParamItem, szText), 32, v.nPPFColor, texts[7], 48);
    MediaTextByValue(reinterpret_cast<const BYTE*>(m->pMediaPrePunched), sizeof(OptionParamItem),
                     offsetof(OptionParamItem, szText), 32, v.nPPFHole, texts[8], 48);
}

// ---- checks ----

BOOL IsPaperProfileMismatch(const OEMDEV* o, const OemPaperProfile* p) {
    // Number 0 means that no profile is chosen, which never counts as a mismatch.
    if (!o || !p || !ProfilesOn(ProcModel()) || p->nPPFIndex == 0) return FALSE;
    switch (o->nOutPaperSize) {
        case PAPER_CODE_USER:
            // The custom output size is in tenths of a millimetre, so the profile's sides are
            // rounded to that before comparing: 215930 gives 2159 and matches an output of 2159.
            return o->sizOutUserDefPaperMM.cx != (p->szPPFPaperSize.cx + 50) / 100 ||
                   o->sizOutUserDefPaperMM.cy != (p->szPPFPaperSize.cy + 50) / 100;
        // The output on the document's own paper, with or without zoom, is no paper code to compare.
        case PAPER_CODE_OUT_SAME:
        case PAPER_CODE_OUT_SAME_NOZOOM:
        case PAPER_CODE_OUT_LINKED:
        case PAPER_CODE_OUT_PROFILE: return FALSE;
        // A profile whose size name was not found has paper 0, so it differs from any nonzero
        // output code.
        default: return o->nOutPaperSize != p->nPPFPaper;
    }
}

BOOL IsCustomPaperProfileUsed(const OEMDEV* o) {
    if (!o || !ProfilesOn(ProcModel()) || o->InTrayPPFValue.nPPFIndex == 0) return FALSE;
    // Output without zoom is tested separately because IsPaperProfileMismatch answers FALSE for
    // it; here it counts as use of the chosen profile.
    return o->nOutPaperSize == PAPER_CODE_OUT_SAME_NOZOOM || IsPaperProfileMismatch(o, &o->InTrayPPFValue);
}

void MarkPaperProfileMismatches(HWND, SheetPage* session, int) {
    PaperSourceArea* a = PaperSources(session);
    const OEMDEV* o = GetDocSettings(session);
    if (!a || !o) return;
    // Runs over the whole array, whatever the count. Only bit 1 is set or cleared and the other
    // stop bits are kept; entries with number 0, such as "not set", lose the bit.
    for (PaperProfileEntry& e : a->Profiles.Entries)
        e.dwStop = IsPaperProfileMismatch(o, &e.Value) ? e.dwStop | 1 : e.dwStop & ~1u;
}

// Names are compared without regard to case and everything else byte by byte. The names are
// blanked in copies for that second step, so neither argument changes.
BOOL EqualProfileRefs(const OemPaperProfile* a, const OemPaperProfile* b) {
    if (!a || !b) return FALSE;
    WCHAR na[65] = {}, nb[65] = {};
    std::memcpy(na, a->szPPFName, sizeof a->szPPFName);
    std::memcpy(nb, b->szPPFName, sizeof b->szPPFName);
    if (!SameWideNoCase(na, nb)) return FALSE;
    OemPaperProfile x = *a, y = *b;
    std::memset(x.szPPFName, 0, sizeof x.szPPFName);
    std::memset(y.szPPFName, 0, sizeof y.szPPFName);
    return SameProfileExact(x, y);
}

// TRUE tells the caller that a chosen profile was really removed; a reference that already has
// number 0 is not touched.
BOOL ClearPaperProfileRef(OemPaperProfile* r) {
    if (!r || r->nPPFIndex == 0) return FALSE;
    std::memset(r, 0, sizeof *r);
    return TRUE;
}

// ---- the combos ----

namespace {
// The entries of the list from `first` to its count, each with the entry as its data.
void AddProfileItems(HWND combo, PaperProfileList* list, LONG first) {
    // Profiles lie at 1 to count, hence the inclusive end. Starting at 0 adds the "not set" entry
    // as well, and starting at 1 on an empty list adds nothing.
    const LONG count = ListCount(list);
    for (LONG k = first; k <= count; ++k) {
        PaperProfileEntry* e = &list->Entries[k];
        WCHAR name[65] = {};
        std::memcpy(name, e->Value.szPPFName, sizeof e->Value.szPPFName);
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // The item points into the session's list, so reloading the list changes what existing
        // items refer to and the combo has to be filled again. A negative position means the
        // string was not added.
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e));
    }
}

void FillProfileCombo(HWND dlg, SheetPage* session, int id, LPCSTR noneList, LPCSTR noneItem, bool stopAtNoList) {
    PaperSourceArea* a = PaperSources(session);
    HWND combo = GetDlgItem(dlg, id);
    if (!a || !combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // Entry 0 is shared by the combos that point into this list, so its name is the one written
    // last. A null noneList keeps the present text.
    if (noneList) SetEntryName(a->Profiles.Entries[0], noneList, noneItem);
    // With count -1 the combo stays empty. Callers that do not stop here get the "not set" item
    // alone, since ListCount turns -1 into 0.
    if (stopAtNoList && a->Profiles.nCount == -1) return;
    AddProfileItems(combo, &a->Profiles, 0);
}
}  // namespace

void InitPaperProfileCombo(HWND dlg, SheetPage* session, int) {
    FillProfileCombo(dlg, session, IDC_BASICS_PAPER_PROFILE_LIST, nullptr, nullptr, true);
}
void InitProfileComboFrontCover(HWND dlg, SheetPage* session) {
    FillProfileCombo(dlg, session, IDC_COVER_F_COVER_PAPER_PROFILE_LIST, "FCover_PaperProfile",
                     "FCover_PaperProfileNoSet", false);
}
void InitProfileComboBackCover(HWND dlg, SheetPage* session) {
    FillProfileCombo(dlg, session, IDC_COVER_B_COVER_PAPER_PROFILE_LIST, "BCover_PaperProfile",
                     "BCover_PaperProfileNoSet", false);
}
void InitProfileComboPerPage(HWND dlg, SheetPage* session) {
    FillProfileCombo(dlg, session, IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST, "PerPageListPaperProFile",
                     "PPSPaperProfileNoSet", false);
}

namespace {
// The model's cover sizes as the items of combo 3324 carry them (their embedded profile part).
constexpr LONG kCoverSizeRows = 8;
// The rows need static storage because the combo items keep pointers to them after the fill has
// returned. Each fill rewrites them in place.
PaperProfileEntry g_coverSizes[kCoverSizeRows] = {};
}  // namespace

// Puts the model's cover sizes first and the device's profiles after them, starting at entry 1, so
// this combo gets no "not set" item from the list.
void FillPBCoverSizeCombo(HWND dlg, SheetPage* session) {
    HWND combo = GetDlgItem(dlg, IDC_PERFECT_BINDING_PB_COVER_SIZE_LIST);
    const ModelData* m = ProcModel();
    if (!combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    LONG rows = 0;
    // The table ends at the first row whose dwSize is not the record size; rows beyond the eighth
    // are not taken.
    for (const CoverSizeRecord* row = m ? m->pPBCoverSize : nullptr;
         row && row->dwSize == sizeof(CoverSizeRecord) && rows < kCoverSizeRows; ++row, ++rows) {
        PaperProfileEntry& e = g_coverSizes[rows];
        std::memset(&e, 0, sizeof e);
        lstrcpynW(e.Value.szPPFName, row->szText, 64);
        e.Value.nPPFIndex = row->nCode;
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.Value.szPPFName));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&e));
    }
    // Then the device's profiles.
    if (PaperSourceArea* a = PaperSources(session)) AddProfileItems(combo, &a->Profiles, 1);
}

void SelectPBCoverSizeCombo(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    HWND combo = GetDlgItem(dlg, IDC_PERFECT_BINDING_PB_COVER_SIZE_LIST);
    if (!o || !combo) return;
    const OemPaperProfile ref = o->PBCoverPPFValue;
    const OemSize16 mm = o->sizPB_UserPaperMM;
    const OemSize32 in = o->sizPB_UserPaperIN;
    // The cover size number counts as a cover size only if at least one side is set, in
    // millimetres or inches. With all four at 0 the reference goes through the ordinary search
    // below.
    if (ref.nPPFIndex == PROFILE_NUMBER_COVER_SIZE && (mm.cx || mm.cy || in.cx || in.cy)) {
        const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        LRESULT pick = 0;
        for (LRESULT i = 0; i < n; ++i) {
            const PaperProfileEntry* e = ItemEntry(combo, i);
            // Several items can carry this number, and the first one is taken. An item without
            // data is passed over, and item 0 is the choice if none is found.
            if (e && e->Value.nPPFIndex == PROFILE_NUMBER_COVER_SIZE) {
                pick = i;
                break;
            }
        }
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
        return;
    }
    SetProfileRefCombo(dlg, IDC_PERFECT_BINDING_PB_COVER_SIZE_LIST, &ref);
}

// Needs a filled combo and picks the item whose record equals the stored one in every byte. A
// changed profile falls back to item 0, while the document settings stay as they are.
void SetPaperProfileCombo(HWND dlg, SheetPage* session) {
    const OEMDEV* o = GetDocSettings(session);
    HWND combo = GetDlgItem(dlg, IDC_BASICS_PAPER_PROFILE_LIST);
    if (!o || !combo) return;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const PaperProfileEntry* e = ItemEntry(combo, i);
        // An item without data ends the search and leaves the present selection.
        if (!e) return;
        if (SameProfileExact(e->Value, o->InTrayPPFValue)) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// Finds the item by number, unlike SetPaperProfileCombo. TRUE means that a selection was sent,
// even if it was only the fallback to item 0.
BOOL SetProfileRefCombo(HWND dlg, int id, const OemPaperProfile* ref) {
    HWND combo = GetDlgItem(dlg, id);
    if (!combo || !ref) return FALSE;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const PaperProfileEntry* e = ItemEntry(combo, i);
        if (!e) return FALSE;
        if (e->Value.nPPFIndex != ref->nPPFIndex) continue;
        // The device may have given the number to another profile: if the reference says 3 "Plain"
        // and the list now has 3 "Gloss", item 0 is selected. Number 0 is exempt because its text
        // differs from combo to combo.
        const bool stale = ref->nPPFIndex != 0 && !EqualProfileRefs(&e->Value, ref);
        SendMessageW(combo, CB_SETCURSEL, stale ? 0 : static_cast<WPARAM>(i), 0);
        return TRUE;
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return TRUE;
}

BOOL GetProfileRefCombo(HWND dlg, int id, OemPaperProfile* ref) {
    HWND combo = GetDlgItem(dlg, id);
    if (!combo || !ref) return FALSE;
    const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // With nothing selected the reference is left untouched.
    if (sel < 0) return FALSE;
    const PaperProfileEntry* e = ItemEntry(combo, sel);
    // Item 0 is taken as "no profile": the record is zeroed and gets the per-page "not set" text,
    // whichever combo was read.
    if (sel == 0 || !e) {
        std::memset(ref, 0, sizeof *ref);
        WCHAR none[64] = {};
        BuiltInItemText("PerPageListPaperProFile", "PPSPaperProfileNoSet", none, 64);
        std::memcpy(ref->szPPFName, none, sizeof ref->szPPFName);
        return TRUE;
    }
    *ref = e->Value;
    return TRUE;
}

void DrawPaperProfileItem(const DRAWITEMSTRUCT* item) {
    if (!item) return;
    const int id = static_cast<int>(item->CtlID);
    // Each tray combo has its own bit in dwStop; any other control gets 0 and so never shows the
    // icon.
    const DWORD bit = id == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST            ? 1
                      : id == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST           ? 2
                      : id == IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST           ? 4
                      : id == IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST ? 8
                                                                                  : 0;
    // An item number of -1 stands for an empty combo: no text is drawn for it, but the focus mark
    // below still can be.
    if (static_cast<LONG>(item->itemID) >= 0 && (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        // Every combo drawn through here must carry PaperProfileEntry pointers as item data; a
        // null one gets the background only.
        const auto* e = reinterpret_cast<const PaperProfileEntry*>(item->itemData);
        DrawItemBackground(item);
        if (e) {
            WCHAR name[65] = {};
            std::memcpy(name, e->Value.szPPFName, sizeof e->Value.szPPFName);
            DrawIconTextItem(item, (e->dwStop & bit) ? e->wIcon : static_cast<WORD>(0), name);
        }
    }
    if (item->itemAction & ODA_FOCUS) DrawItemFocus(item);
}
