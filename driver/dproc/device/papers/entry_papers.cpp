// The device's entry paper names: fetched through the device-dependent library, kept in the sheet's
// list and in a per-user cache with a checksum, offered in the entry-name combos of the paper pages
// with their stop marks and tips.
#include "per_page_records.h"
#include <cstring>
#include <memory>

#include "device_list_records.h"
#include "constraints/constraint_work_area.h"
#include "device/page_start.h"
#include "device/wait_dialog.h"
#include "device/devconfig.h"
#include "device_query_records.h"
#include "base/device_option_values.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "framework/preview/sheet_geometry.h"
#include "model_data.h"
#include "framework/page_neighbours.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/registry.h"
#include "ids/basics_ids.h"
#include "ids/cover_ids.h"
#include "ids/perfect_binding_ids.h"
#include "texts/message_ids.h"

namespace {

// The library's entry point is cast to this type unchecked, so the parameters and the calling
// convention must match what the library exports.
typedef BOOL(WINAPI* PFN_EntryPaperNameStatus)(LPCSTR, LONG*, EntryPaperItem*, LPCSTR);
constexpr DWORD kProbeMask = DEVICE_QUERY_ALL;
// Room of the tray array that AttachTraysOf allocates. The filling loop and AttachEntryTrays stop
// at the same number, so all three have to keep using this constant.
constexpr LONG kTrayQueryItems = 12;

// Brings nCount into 0..ENTRY_PAPER_DEVICE_MAX; a null list and a negative count give 0. The
// papers lie in slots 1 to this count, as slot 0 is the "not set" entry, so loops over them run up
// to and including it.
LONG ListCount(const EntryPaperList* l) {
    return !l || l->nCount < 0 ? 0 : l->nCount > ENTRY_PAPER_DEVICE_MAX ? ENTRY_PAPER_DEVICE_MAX : l->nCount;
}

// Puts the "not set" text of the user interface into slot 0. The limit of 127 leaves the last of
// the 128 characters as the terminator.
void SetNoneName(EntryPaperList* l) {
    WCHAR none[128] = {};
    BuiltInItemText("SelectEntryPaperName", "EntryNameNoSet", none, 127);
    std::memcpy(l->Entries[0].szName, none, sizeof none);
}

// The volatile pointer keeps the compiler from dropping these writes, which it could otherwise do
// for a buffer that is not read again.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// The entries' trays: which of the model's input trays hold each paper, as the device reports them.
BOOL QueryTraysForEntryNames(SheetPage* session, LPCSTR address, InputTrayStatus* trays, LONG* trayCount) {
    // The caller hands in kTrayQueryItems zeroed records. Their tray names are filled in here from
    // the model, and the device query then adds what each tray holds.
    const ModelData* m = ProcModel();
    *trayCount = 0;
    if (!m || !m->pInTray) return FALSE;
    for (const InTrayItem* t = m->pInTray; t->szName[0] && *trayCount < kTrayQueryItems; ++t) {
        // The automatic choice gets no record, so record numbers and rows of pInTray can drift
        // apart. AttachEntryTrays finds the row by tray name for that reason, not by position.
        if (t->nValue == IN_TRAY_AUTO) continue;
        std::memcpy(trays[*trayCount].szTrayName, t->szName, sizeof t->szName);
        trays[*trayCount].szTrayName[31] = 0;
        ++*trayCount;
    }
    CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
    GetSnmpCommunity(GetSessionPrinter(session), community, sizeof community);
    auto query = reinterpret_cast<DDProc_GetPrinterInfo_MIB2_fn*>(DDProcEntryPoint(DD_GetPrinterInfo_MIB2));
    BOOL ok = query != nullptr;
    // A model with a resend time is queried twice: first with the wait record, then once more
    // without it. When the first round fails, the second is not tried.
    if (ok && m->SNMP_MIBResendTime) {
        WaitDialog wait;
        InitWaitDialog(&wait, GetSessionPrinter(session));
        DeviceQueryWaitInfo record = {};
        record.nWaitSeconds = m->SNMP_MIBResendTime;
        record.bCheckOnly = m->SNMP_MIBResend;
        record.pWaitDialog = &wait;
        record.nPollMs = 500;
        record.nMessage = 550;
        LONG filled = 0;
        ok = query(kProbeMask, 0, address, &filled, 0, nullptr, *trayCount, trays, community, &record);
        DestroyWaitDialog(&wait);
    }
    LONG filled = 0;
    // Only this round's count decides: the earlier one has its own variable in the inner block. A
    // query that succeeds but fills nothing counts as a failure.
    ok = ok && query(kProbeMask, 0, address, &filled, 0, nullptr, *trayCount, trays, community, nullptr) && filled;
    // No path leaves the function between reading the community and this line, so it is wiped on
    // success and failure alike. An early return added above would have to wipe it too.
    Wipe(community, sizeof community);
    return ok;
}

// Gives a zeroed list, or null when memory is short. The zeros matter to SaveEntryPaperNames,
// which writes the whole structure, and to the tray lists, which end at a zero.
std::unique_ptr<EntryPaperList> NewList() {
    auto l = std::unique_ptr<EntryPaperList>(new (std::nothrow) EntryPaperList);
    if (l) std::memset(l.get(), 0, sizeof *l);
    return l;
}

// The device's list into a new list; 0 when the device could not be read.
std::unique_ptr<EntryPaperList> ReadDeviceList(LPCSTR address, SheetPage* session) {
    auto status = reinterpret_cast<PFN_EntryPaperNameStatus>(DDProcEntryPoint(DD_EntryPaperNameStatus));
    auto list = NewList();
    std::unique_ptr<EntryPaperItem[]> items(new (std::nothrow) EntryPaperItem[ENTRY_PAPER_DEVICE_MAX]);
    // Checked before the community is read, so leaving here needs no wipe. The buffers free
    // themselves through their unique_ptr.
    if (!status || !list || !items) return nullptr;
    std::memset(items.get(), 0, sizeof(EntryPaperItem) * ENTRY_PAPER_DEVICE_MAX);
    CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
    GetSnmpCommunity(GetSessionPrinter(session), community, sizeof community);
    LONG count = 0;
    BOOL ok;
    {
        // The inner block ends the wait cursor as soon as the device has answered.
        WaitCursor cursor;
        ok = status(address, &count, items.get(), community);
    }
    Wipe(community, sizeof community);
    if (!ok) return nullptr;
    // The device answers at most its buffer; anything else is not trusted.
    if (count < 0 || count > ENTRY_PAPER_DEVICE_MAX) count = 0;
    // Device item i lands in slot i + 1, so three items fill slots 1 to 3 while nCount is 3 and
    // does not count slot 0.
    ConvertEntryPaperItems(items.get(), list.get(), count);
    list->nCount = count;
    return list;
}

// Asks the device which paper each tray holds and enters the trays into the list. The entry names
// must already be in the list, because the trays are matched to them by name.
BOOL AttachTraysOf(SheetPage* session, LPCSTR address, EntryPaperList* list) {
    std::unique_ptr<InputTrayStatus[]> trays(new (std::nothrow) InputTrayStatus[kTrayQueryItems]);
    if (!trays) return FALSE;
    std::memset(trays.get(), 0, sizeof(InputTrayStatus) * kTrayQueryItems);
    LONG trayCount = 0;
    if (!QueryTraysForEntryNames(session, address, trays.get(), &trayCount)) return FALSE;
    return AttachEntryTrays(list, trays.get(), trayCount);
}

}  // namespace

// The printer's network address for a device query; USB printers and unresolved ports give none.
bool ResolveDeviceNetworkAddress(HWND window, SheetPage* session, CHAR (&address)[64]) {
    // Comes first because the lookup below works with the port data this call may bring up to
    // date.
    UpdateDeviceAddress(window, session);
    WCHAR name[MAX_PATH] = {};
    LONG usb = 0;
    std::memset(address, 0, sizeof address);
    // The steps run left to right and stop at the first failure: the printer's name is needed for
    // the address lookup. An empty address counts as unresolved even when the lookup reports
    // ADDRESS_OK.
    return GetPrinterName(GetSessionPrinter(session), name, MAX_PATH) &&
           GetPrinterIPAddress(TRUE, DDProcModule(), name, GetDevOption(session), &usb, address) == ADDRESS_OK &&
           !usb && address[0];
}

// The probe of the device before a list is read: 0 it answered, else the message to show.
LONG ProbeDeviceMib(LPCSTR address, LPCSTR community, WaitDialog* wait) {
    // Asks for no trays, only whether the device answers. 154 stands for a missing library or
    // model and for a failed query, 153 for a query that went through but filled nothing.
    const ModelData* m = ProcModel();
    auto query = reinterpret_cast<DDProc_GetPrinterInfo_MIB2_fn*>(DDProcEntryPoint(DD_GetPrinterInfo_MIB2));
    if (!query || !m) return 154;
    LONG filled = 0;
    // With a resend time the first query carries the wait record and the caller's wait dialog. It
    // only has to succeed; the plain query after it gives the result.
    if (m->SNMP_MIBResendTime) {
        DeviceQueryWaitInfo record = {};
        record.nWaitSeconds = m->SNMP_MIBResendTime;
        record.bCheckOnly = m->SNMP_MIBResend;
        record.pWaitDialog = wait;
        record.nPollMs = 500;
        record.nMessage = 550;
        if (!query(kProbeMask, 0, address, &filled, 0, nullptr, 0, nullptr, community, &record)) return 154;
    }
    // Reset so that a count left by the first query cannot pass for an answer to the second.
    filled = 0;
    if (!query(kProbeMask, 0, address, &filled, 0, nullptr, 0, nullptr, community, nullptr)) return 154;
    return filled ? 0 : 153;
}

// ---- the list ----

void PublishEntryPapers(SheetPage* session) {
    // Hands the constraint work area a pointer into the session's own list, not a copy. The count
    // includes slot 0, so five papers are published as 6. Call it again whenever the list's count
    // changes.
    PaperSourceArea* a = PaperSources(session);
    ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(session));
    if (!a || !w) return;
    w->PerPage.pEntryPapers = reinterpret_cast<const BYTE*>(a->EntryPapers.Entries);
    w->PerPage.nEntryPapers = ListCount(&a->EntryPapers) + 1;
}

// Turns the device's records into list entries and translates their media names into the model's
// values. It leaves nCount and the slots past the count alone; the caller sets the one and brings
// a zeroed list for the other.
void ConvertEntryPaperItems(const EntryPaperItem* items, EntryPaperList* list, LONG count) {
    const ModelData* m = ProcModel();
    if (!list) return;
    EntryPaperName& none = list->Entries[0];
    std::memset(&none, 0, sizeof none);
    // Slot 0 has been cleared by now, so a call without items still leaves a valid "not set"
    // entry, though without its text.
    if (!items || count < 0) return;
    if (count > ENTRY_PAPER_DEVICE_MAX) count = ENTRY_PAPER_DEVICE_MAX;
    for (LONG i = 0; i < count; ++i) {
        const EntryPaperItem& it = items[i];
        EntryPaperName& e = list->Entries[i + 1];
        std::memset(&e, 0, sizeof e);
        // The id equals the slot number, which leaves 0 free to mean "not set" in the selections,
        // the enable bits and the tray records.
        e.wId = static_cast<WORD>(i + 1);
        std::memcpy(e.szName, it.szName, sizeof e.szName);
        e.szName[127] = 0;
        // One byte longer than the 16 that are copied, since the device's number may fill its
        // field without a terminator.
        CHAR number[17] = {};
        std::memcpy(number, it.szNumber, 16);
        WCHAR wide[32] = {};
        MultiByteToWideChar(CP_ACP, 0, number, -1, wide, 31);
        // Stops after 15 characters; the entry was zeroed above, so the rest of the number stays
        // zero.
        for (int k = 0; k < 15 && wide[k]; ++k) e.szNumber[k] = wide[k];
        // The media names may fill all 32 bytes of their fields, so each is copied into 33 bytes
        // and ended there before it is compared.
        auto text = [](const CHAR(&field)[32], CHAR(&out)[33]) {
            std::memcpy(out, field, 32);
            out[32] = 0;
        };
        CHAR name[33];
        // Without model data the name and the number are still taken over, and the media values
        // remain 0.
        if (!m) continue;
        text(it.szMedia, name);
        e.wMediaType = static_cast<WORD>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaType), sizeof(OptionParamItem), name));
        // The weight table has rows of another type than the other three, so the row size passed
        // here differs. A wrong size would make the search step through the table out of line.
        text(it.szWeight, name);
        e.wWeight = static_cast<WORD>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaWeight), sizeof(MediaWeightRecord), name));
        text(it.szColor, name);
        e.wColor = static_cast<WORD>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaColor), sizeof(OptionParamItem), name));
        text(it.szHole, name);
        e.byPunch = static_cast<BYTE>(
            MediaValueByName(reinterpret_cast<const BYTE*>(m->pMediaPrePunched), sizeof(OptionParamItem), name));
    }
}

// Two lists are the same when the counts agree and each paper has the same name, ignoring case,
// and the same four media values. Numbers and trays are not compared, and slot 0 is left out
// because it holds no device paper.
BOOL EntryListsDiffer(const EntryPaperList* fresh, const EntryPaperList* old, LONG freshCount, LONG oldCount) {
    if (!fresh || !old || freshCount != oldCount) return TRUE;
    if (freshCount < 0 || freshCount > ENTRY_PAPER_DEVICE_MAX) return TRUE;
    for (LONG k = 1; k <= freshCount; ++k) {
        const EntryPaperName& a = fresh->Entries[k];
        const EntryPaperName& b = old->Entries[k];
        if (!SameWideNoCase(a.szName, b.szName) || a.wMediaType != b.wMediaType || a.wWeight != b.wWeight ||
            a.wColor != b.wColor || a.byPunch != b.byPunch)
            return TRUE;
    }
    return FALSE;
}

// Enters into each paper the model's values of the trays that report its name. The Trays fields
// are not cleared first, so the list should come fresh from ConvertEntryPaperItems, as it does in
// both fetches.
BOOL AttachEntryTrays(EntryPaperList* list, const void* trayItems, LONG trayCount) {
    const ModelData* m = ProcModel();
    const auto* trays = static_cast<const InputTrayStatus*>(trayItems);
    if (!list || !trays || !m || !m->pInTray) return FALSE;
    if (trayCount > kTrayQueryItems) trayCount = kTrayQueryItems;
    const LONG count = ListCount(list);
    for (LONG k = 1; k <= count; ++k) {
        EntryPaperName& e = list->Entries[k];
        int used = 0;
        // Stops one short of ENTRY_PAPER_TRAYS so that at least one zero ends the entry's trays;
        // FormatEntryTrayText reads up to that zero.
        for (LONG t = 0; t < trayCount && used < ENTRY_PAPER_TRAYS - 1; ++t) {
            WCHAR reported[129] = {};
            std::memcpy(reported, trays[t].szName, sizeof trays[t].szName);
            // Paper names must match exactly, including case, whereas the tray names below are
            // compared without case. Entries without a name get no trays, or they would match each
            // empty tray.
            if (!e.szName[0] || std::u16string_view(e.szName) != std::u16string_view(reported)) continue;
            CHAR key[33] = {};
            std::memcpy(key, trays[t].szTrayName, 32);
            for (const InTrayItem* row = m->pInTray; row->szName[0]; ++row)
                if (SameTextNoCase(row->szName, key)) {
                    e.Trays[used++] = static_cast<WORD>(row->nValue);
                    break;
                }
        }
    }
    return TRUE;
}

// Also answers FALSE when the value was not there to delete.
BOOL DeletePrinterRegValue(HANDLE printer, LPCWSTR name) {
    HKEY key = nullptr;
    if (!OpenUserPrinterRegKey(printer, &key)) return FALSE;
    const BOOL ok = RegDeleteValueW(key, name) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

BOOL LoadEntryPaperNames(SheetPage* session) {
    PaperSourceArea* a = PaperSources(session);
    if (!a) return FALSE;
    // Emptied before the registry is touched, so each failure below leaves a list of no papers
    // instead of the previous one.
    a->EntryPapers.nCount = 0;
    const HANDLE printer = GetSessionPrinter(session);
    HKEY key = nullptr;
    BOOL ok = FALSE;
    if (OpenUserPrinterRegKey(printer, &key)) {
        DWORD type = 0, count = 0, got = sizeof count;
        if (RegQueryValueExW(key, u"EntryPaperNameNum", nullptr, &type, reinterpret_cast<BYTE*>(&count), &got) ==
                ERROR_SUCCESS &&
            got == sizeof count) {
            auto buffer = NewList();
            // Tells the registry how much room there is. A longer stored value then comes back as
            // ERROR_MORE_DATA, and a shorter one is caught by the size test.
            got = buffer ? sizeof *buffer : 0;
            const LONG r = buffer ? RegQueryValueExW(key, u"EntryPaperNameList", nullptr, &type,
                                                     reinterpret_cast<BYTE*>(buffer.get()), &got)
                                  : ERROR_OUTOFMEMORY;
            DWORD stored = 0;
            // The checksum lies right behind the entries. It is read only once the size is known
            // to be right; otherwise stored stays 0 and the size test already rejects the block.
            if (r == ERROR_SUCCESS && got == sizeof *buffer)
                std::memcpy(&stored, reinterpret_cast<const BYTE*>(buffer.get()) + ENTRY_PAPER_LIST_BYTES, 4);
            // The list and its checksum; a count that the list cannot hold is not trusted either.
            const bool valid = r == ERROR_SUCCESS && got == sizeof *buffer &&
                               stored == CalcBlockChecksum(buffer.get(), ENTRY_PAPER_LIST_BYTES) &&
                               count <= ENTRY_PAPER_DEVICE_MAX;
            if (valid) {
                std::memcpy(a->EntryPapers.Entries, buffer.get(), ENTRY_PAPER_LIST_BYTES);
                a->EntryPapers.nCount = static_cast<LONG>(count);
                ok = TRUE;
            } else if (r == ERROR_SUCCESS || r == ERROR_MORE_DATA) {
                // A block that was found but does not hold up is removed together with its count,
                // so the next load finds no cache. Other errors, such as too little memory for the
                // buffer, leave the stored values in place.
                std::memset(a->EntryPapers.Entries, 0, ENTRY_PAPER_LIST_BYTES);
                RegDeleteValueW(key, u"EntryPaperNameNum");
                RegDeleteValueW(key, u"EntryPaperNameList");
            }
        }
        RegCloseKey(key);
    }
    // Runs after a failed load too, so the work area's count follows the emptied list and drops to
    // 1, the "not set" entry.
    PublishEntryPapers(session);
    return ok;
}

BOOL SaveEntryPaperNames(SheetPage* session) {
    PaperSourceArea* a = PaperSources(session);
    HKEY key = nullptr;
    if (!a || !OpenUserPrinterRegKey(GetSessionPrinter(session), &key)) return FALSE;
    // A negative count turns into a very large DWORD here; LoadEntryPaperNames refuses it because
    // it exceeds ENTRY_PAPER_DEVICE_MAX.
    const DWORD count = static_cast<DWORD>(a->EntryPapers.nCount);
    BOOL ok = FALSE;
    if (RegSetValueExW(key, u"EntryPaperNameNum", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count) ==
        ERROR_SUCCESS) {
        auto buffer = NewList();
        if (buffer) {
            // The stored block is the entries followed by their checksum, built in a separate
            // buffer so that the session's list is not changed. The whole structure is written,
            // because loading accepts no other size.
            std::memcpy(buffer.get(), a->EntryPapers.Entries, ENTRY_PAPER_LIST_BYTES);
            const DWORD sum = CalcBlockChecksum(a->EntryPapers.Entries, ENTRY_PAPER_LIST_BYTES);
            std::memcpy(reinterpret_cast<BYTE*>(buffer.get()) + ENTRY_PAPER_LIST_BYTES, &sum, 4);
            ok = RegSetValueExW(key, u"EntryPaperNameList", 0, REG_BINARY, reinterpret_cast<const BYTE*>(buffer.get()),
                                sizeof *buffer) == ERROR_SUCCESS;
        }
    }
    RegCloseKey(key);
    return ok;
}

BOOL FetchEntryPaperNames(HWND window, SheetPage* session) {
    PaperSourceArea* a = PaperSources(session);
    CHAR address[64];
    if (!a || !ResolveDeviceNetworkAddress(window, session, address)) return FALSE;
    WaitCursor cursor;
    auto fresh = ReadDeviceList(address, session);
    if (!fresh) return FALSE;
    // An unchanged list ends the work here: no tray query and no registry write. ListCount lets a
    // negative old count compare as 0.
    if (!EntryListsDiffer(fresh.get(), &a->EntryPapers, fresh->nCount, ListCount(&a->EntryPapers))) return TRUE;
    // The order matters: the list is replaced and published, then gets its trays, and only then is
    // it saved, so the cache holds the trays as well. If the tray query fails, the session has the
    // new names but the cache is not written.
    a->EntryPapers = *fresh;
    PublishEntryPapers(session);
    if (!AttachTraysOf(session, address, &a->EntryPapers)) return FALSE;
    SaveEntryPaperNames(session);
    return TRUE;
}

// The fetch with a wait dialog and a message on failure. Unlike FetchEntryPaperNames it replaces
// the list without comparing and enables all the papers; it does not write the cache itself.
BOOL FetchEntryPaperNamesWithWait(HWND window, SheetPage* session) {
    PaperSourceArea* a = PaperSources(session);
    OEMDEV* o = GetDocSettings(session);
    CHAR address[64];
    if (!a || !o) return FALSE;
    LONG failure = 0;
    if (!ResolveDeviceNetworkAddress(window, session, address)) {
        failure = 154;
    } else {
        WaitDialog wait;
        InitWaitDialog(&wait, GetSessionPrinter(session));
        StartWaitDialog(&wait, window);
        CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
        GetSnmpCommunity(GetSessionPrinter(session), community, sizeof community);
        // The probe comes before the list is read, so a silent device is reported with the probe's
        // own message, 153 or 154.
        failure = ProbeDeviceMib(address, community, &wait);
        Wipe(community, sizeof community);
        std::unique_ptr<EntryPaperList> fresh;
        if (!failure) fresh = ReadDeviceList(address, session);
        if (!failure && !fresh) failure = 154;
        if (!failure) {
            a->EntryPapers = *fresh;
            PublishEntryPapers(session);
            if (AttachTraysOf(session, address, &a->EntryPapers)) {
                // SetAllBitsInSet only adds bits, so the set is cleared first. Otherwise bits of a
                // longer earlier list would keep papers enabled that no longer exist.
                std::memset(o->byEntryPaperNameSet, 0, sizeof o->byEntryPaperNameSet);
                SetAllBitsInSet(o->byEntryPaperNameSet, a->EntryPapers.nCount);
                // Has to follow the new bits, since it drops the per-page selections whose bit is
                // not set.
                ValidateEntryPaperSelections(session);
            }
        }
        // The wait dialog is gone before the message box opens.
        StopWaitDialog(&wait);
        DestroyWaitDialog(&wait);
    }
    if (failure) MsgBoxById(window, MSG_WARNING, failure, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return failure == 0;
}

void RefreshEntryPaperNamesAtPageStart(HWND page, SheetPage* session, BOOL refresh) {
    PaperSourceArea* a = PaperSources(session);
    OEMDEV* o = GetDocSettings(session);
    if (!a || !o || !refresh) return;
    LoadEntryPaperNames(session);
    // The device is asked only when the cache gave no papers, so a page normally opens without
    // network traffic once a list has been saved.
    if (a->EntryPapers.nCount == 0) FetchEntryPaperNames(page, session);
    // Reads the cache again, so that what counts is the saved list. Papers fetched without their
    // trays were not saved and disappear from the session here. Bits and selections are touched
    // only when the load succeeds.
    if (LoadEntryPaperNames(session) && SetAllBitsInSet(o->byEntryPaperNameSet, a->EntryPapers.nCount))
        ValidateEntryPaperSelections(session);
}

// ---- the enable bits and the selections ----

LONG TestBitInSet(const BYTE* set, LONG k) {
    // The "not set" entry is always enabled and has no bit of its own.
    if (k == 0) return 1;
    // A number outside the list, or a missing set, gives -1, which is true as a plain condition.
    // Callers therefore compare with > 0 or with 1.
    if (k < 0 || k > ENTRY_PAPER_DEVICE_MAX || !set) return -1;
    // Paper 1 is the highest bit of the first byte. For k = 10 the byte is 9 / 8 = 1 and the shift
    // 7 - 1 = 6, so the mask is 0x40.
    return (set[(k - 1) / 8] >> (7 - (k - 1) % 8)) & 1;
}

// Sets the bits of papers 1 to n and leaves the others as they are. n = 10 gives 0xFF and 0xC0 in
// a cleared set. A larger n than the list allows fills the set up to the limit and returns FALSE.
BOOL SetAllBitsInSet(BYTE* set, LONG n) {
    if (!set) return FALSE;
    const LONG upto = n > ENTRY_PAPER_DEVICE_MAX ? ENTRY_PAPER_DEVICE_MAX : n;
    for (LONG k = 1; k <= upto; ++k) set[(k - 1) / 8] = static_cast<BYTE>(set[(k - 1) / 8] | (0x80 >> ((k - 1) % 8)));
    return n <= ENTRY_PAPER_DEVICE_MAX;
}

// Searches all slots, not only those within nCount, and returns the first match. Id 0 gives slot
// 0, even though unused slots also have the id 0.
const EntryPaperName* FindEntryPaperById(const EntryPaperList* list, LONG id) {
    if (!list) return nullptr;
    for (const EntryPaperName& e : list->Entries)
        if (e.wId == id) return &e;
    return nullptr;
}

// TRUE means that something was cleared, so a caller can tell a change from a record that was
// already empty. The record's tray, nValueTray, is kept.
BOOL ClearEntryNameRecord(OemTrayEntryName* r) {
    if (!r || r->nEntryNameIndex == 0) return FALSE;
    std::memset(r->szValueEntryName, 0, sizeof r->szValueEntryName);
    r->nEntryNameIndex = 0;
    r->nValueMediaType = r->nValueMediaWeight = r->nValueMediaColor = 0;
    r->nValueMediaPunch = 0;
    return TRUE;
}

BOOL IsEntryNameRecordCurrent(const EntryPaperList* list, const OemTrayEntryName* r) {
    // Index 0 is allowed too: with five papers the range is 0 to 5. A record that points past the
    // present list is out of date.
    if (!list || !r || r->nEntryNameIndex < 0 || r->nEntryNameIndex >= ListCount(list) + 1) return FALSE;
    const EntryPaperName* e = FindEntryPaperById(list, r->nEntryNameIndex);
    // The stored media values must equal the entry's, which shows whether another paper has moved
    // to that number. The stored name is not compared; the entry merely has to have one.
    return e && e->szName[0] && e->wMediaType == static_cast<WORD>(r->nValueMediaType) &&
           e->wWeight == static_cast<WORD>(r->nValueMediaWeight) &&
           e->wColor == static_cast<WORD>(r->nValueMediaColor) && e->byPunch == r->nValueMediaPunch;
}

// Puts each per-page entry whose paper is not enabled back to "not set". The entries are raw
// records reached by offset, so their fields are copied with memcpy instead of being read through
// a structure.
void ValidateEntryPaperSelections(SheetPage* session) {
    ConstraintWorkArea* w = WorkAreaFields(GetSessionWorkArea(session));
    OEMDEV* o = GetDocSettings(session);
    if (!w || !o) return;
    WCHAR none[128] = {};
    BuiltInItemText("SelectEntryPaperName", "EntryNameNoSet", none, 127);
    for (PerPageList* l : w->PerPage.pLists) {
        BYTE* entries = nullptr;
        if (!l) continue;
        std::memcpy(&entries, &l->pEntries, sizeof entries);
        const DWORD n = l->dwCount > PER_PAGE_ENTRIES_MAX ? PER_PAGE_ENTRIES_MAX : l->dwCount;
        for (DWORD i = 0; entries && i < n; ++i) {
            BYTE* e = entries + static_cast<size_t>(i) * PER_PAGE_ENTRY_SIZE;
            SHORT id;
            std::memcpy(&id, e + PP_ENTRY_PAPER_ID, 2);
            // Id 0 passes because TestBitInSet gives 1 for it. An id outside the list gives -1 and
            // is reset like a disabled one.
            if (TestBitInSet(o->byEntryPaperNameSet, id) > 0) continue;
            // Clears the two bytes of the id and the 256 bytes after them, the size of a name of
            // 128 characters. The id thus becomes 0 before the "not set" name is written.
            std::memset(e + PP_ENTRY_PAPER_ID, 0, 2 + 256);
            std::memcpy(e + PP_ENTRY_PAPER_NAME, none, sizeof none);
        }
    }
}

// ---- the combos ----

void InitEntryPaperNameCombo(HWND dlg, SheetPage* session, int id) {
    PaperSourceArea* a = PaperSources(session);
    OEMDEV* o = GetDocSettings(session);
    HWND combo = GetDlgItem(dlg, id);
    if (!a || !o || !combo) return;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // Slot 0 becomes the first row, and its text may be missing after a load or a fetch, so it is
    // set before the rows are added.
    SetNoneName(&a->EntryPapers);
    // A count of -1 leaves the combo empty, without the "not set" row; a count of 0 still offers
    // that row.
    if (a->EntryPapers.nCount == -1) return;
    const LONG count = ListCount(&a->EntryPapers);
    for (LONG k = 0; k <= count; ++k) {
        if (TestBitInSet(o->byEntryPaperNameSet, k) != 1) continue;
        EntryPaperName* e = &a->EntryPapers.Entries[k];
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->szName));
        // The item data points into the session's list. Replacing the list changes what the rows
        // refer to while their texts stay old, so the combo has to be filled again afterwards.
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(e));
    }
}

// Selects the row of the recorded paper. FALSE means that the combo, the record or an item's data
// is missing, and the selection is then unchanged.
BOOL SelectComboByEntryId(HWND dlg, int id, const OemTrayEntryName* record) {
    HWND combo = GetDlgItem(dlg, id);
    if (!combo || !record) return FALSE;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const auto* e =
            reinterpret_cast<const EntryPaperName*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (!e || reinterpret_cast<LRESULT>(e) == CB_ERR) return FALSE;
        if (e->wId == static_cast<WORD>(record->nEntryNameIndex)) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return TRUE;
        }
    }
    // The recorded paper is not offered, for instance because it is disabled, so the "not set" row
    // is selected. The record itself is not changed here.
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    return TRUE;
}

BOOL GetEntryNameCombo(HWND dlg, int id, OemTrayEntryName* record) {
    HWND combo = GetDlgItem(dlg, id);
    if (!combo || !record) return FALSE;
    const LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // Without a selection the record keeps its old values; only the "not set" row clears it.
    if (sel < 0) return FALSE;
    const auto* e =
        reinterpret_cast<const EntryPaperName*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    // Row 0 is taken for "not set" by its position, which holds as long as the combo keeps the
    // rows in the order they were added.
    if (sel == 0 || !e || reinterpret_cast<LRESULT>(e) == CB_ERR) {
        record->nEntryNameIndex = 0;
        std::memset(record->szValueEntryName, 0, sizeof record->szValueEntryName);
        record->nValueMediaType = record->nValueMediaWeight = record->nValueMediaColor = 0;
        record->nValueMediaPunch = 0;
        return TRUE;
    }
    std::memcpy(record->szValueEntryName, e->szName, sizeof record->szValueEntryName);
    // The media values are stored beside the id so that IsEntryNameRecordCurrent can later notice
    // that the paper behind the id has changed.
    record->nEntryNameIndex = static_cast<SHORT>(e->wId);
    record->nValueMediaType = static_cast<SHORT>(e->wMediaType);
    record->nValueMediaWeight = static_cast<SHORT>(e->wWeight);
    record->nValueMediaColor = static_cast<SHORT>(e->wColor);
    record->nValueMediaPunch = e->byPunch;
    return TRUE;
}

namespace {
BOOL ReadSelection(HWND dlg, SheetPage* session, int id, int which) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return FALSE;
    OemTrayEntryNameSet& s = o->TrayEntryNameSetInfo;
    // which indexes this array and the trays below, so both must keep the same order: paper 1,
    // perfect binding, front cover, back cover.
    OemTrayEntryName* r[] = {s.InTaryEntryName, s.PBTaryEntryName, s.FCTaryEntryName, s.BCTaryEntryName};
    // Only the low byte of nCoverTray is the tray: a value of 0x0203 gives 3. CheckStopEntryPapers
    // masks it in the same way.
    const SHORT trays[] = {o->nDefaultSource, static_cast<SHORT>(o->nCoverTray & 0xFF), o->nFrontCoverTray,
                           o->nBackCoverTray};
    // Set before the combo is read, so the record has the current tray even when no row is
    // selected and the result is FALSE.
    r[which]->nValueTray = trays[which];
    return GetEntryNameCombo(dlg, id, r[which]);
}
}  // namespace

BOOL GetEntryNameForPaper1(HWND dlg, SheetPage* session, int id) { return ReadSelection(dlg, session, id, 0); }
BOOL GetEntryNameForPBCover(HWND dlg, SheetPage* session) {
    return ReadSelection(dlg, session, IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST, 1);
}
BOOL GetEntryNameForFrontCover(HWND dlg, SheetPage* session) {
    return ReadSelection(dlg, session, IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST, 2);
}
BOOL GetEntryNameForBackCover(HWND dlg, SheetPage* session) {
    return ReadSelection(dlg, session, IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST, 3);
}

// ---- stop marks ----

void MarkEntryPaperStops(EntryPaperList* list, LONG tray, LONG controlId, LONG perfectBinding, LONG outputMethod,
                         const void* devOption) {
    if (!list) return;
    const auto* d = static_cast<const DEVOPTION*>(devOption);
    // Each combo has its own bit in dwStop, so one list carries the marks of all four. An unknown
    // control gets 0, and no mark changes.
    const DWORD bit = controlId == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST            ? 1
                      : controlId == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST           ? 2
                      : controlId == IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST           ? 4
                      : controlId == IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST ? 8
                                                                                         : 0;
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    const bool ef = d && IsDevOptionValue(d, table, "OpEnvelopeFusingUnit", "EnaOpEnvelopeFusingUnit");
    const bool u1 = d && IsDevOptionValue(d, table, "OpInTrayUnit", "OpInTrayUnit1");
    const bool t4 = tray == 260;
    const bool method = outputMethod == 7 || outputMethod == 3;
    // Goes through all slots whatever nCount says, so unused ones get the icon and marks as well.
    for (LONG k = 0; k < ENTRY_PAPER_SLOTS; ++k) {
        EntryPaperName& e = list->Entries[k];
        e.wIcon = STOP_MARK_ICON;
        bool on = AskCheckStopEntryPaper(e.wWeight, tray, controlId, 6, perfectBinding, nullptr) != FALSE;
        const bool env = e.wMediaType == 270;
        // In the paper 1 combo the options can override the general answer, but not for slot 0.
        // With ef, media type 270 is stopped in trays other than 260, and other media unless the
        // output method is 7 or 3. Without ef, type 270 is stopped except in tray 260 with such a
        // method, and other media keep the general answer.
        if (controlId == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST && k != 0) {
            if (ef)
                on = env ? !t4 : !method;
            else if (env)
                on = !(method && t4);
            // Takes back the one combination that both branches let through: with u1, type 270 in
            // tray 260 under output method 7 is stopped after all.
            if (method && u1 && env && t4) on = true;
        }
        if ((controlId == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST ||
             controlId == IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST) &&
            env)
            on = true;
        // Changes only this combo's bit, so marks set for the other combos survive.
        e.dwStop = on ? e.dwStop | bit : e.dwStop & ~bit;
        // Comes after the bit was set or cleared and can only add a stop: punched paper and media
        // type 270 are stopped for perfect binding whatever the general answer was.
        if (controlId == IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST && (e.byPunch != 0 || env))
            e.dwStop |= bit;
    }
}

void CheckStopEntryPapers(HWND, SheetPage* session, int id) {
    PaperSourceArea* a = PaperSources(session);
    OEMDEV* o = GetDocSettings(session);
    const ModelData* m = ProcModel();
    if (!a || !o || !m || !m->EntryPaperName || m->EntryPaperType != 1) return;
    // The tray must belong to the same control as the bit in MarkEntryPaperStops. An id that is
    // none of the first three is treated as the back cover.
    const LONG tray = id == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST            ? o->nDefaultSource
                      : id == IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST ? (o->nCoverTray & 0xFF)
                      : id == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST           ? o->nFrontCoverTray
                                                                                  : o->nBackCoverTray;
    MarkEntryPaperStops(&a->EntryPapers, tray, id, o->bPerfectBinding, o->nOutputMethod, GetDevOption(session));
}

// ---- texts ----

void FormatEntryPaperFields(SheetPage* session, const EntryPaperName* e, WCHAR (*texts)[48]) {
    // Fills six texts in a fixed order: number, name, type, weight, colour, holes.
    // FormatEntryPaperTip picks them by index, so the order must not change. All are cleared
    // first, so a null entry gives six empty texts.
    const ModelData* m = ProcModel();
    const OEMDEV* o = GetDocSettings(session);
    for (int i = 0; i < 6; ++i) std::memset(texts[i], 0, sizeof texts[i]);
    if (!e) return;
    for (int i = 0; i < 16 && i < 47 && e->szNumber[i]; ++i) texts[0][i] = e->szNumber[i];
    // At most 47 characters are copied, so a longer name is cut and the cleared last character
    // ends it.
    for (int i = 0; i < 47 && e->szName[i]; ++i) texts[1][i] = e->szName[i];
    // Number and name come from the entry itself; the other four need the model's tables and stay
    // empty without them.
    if (!m) return;
    MediaTextByValue(reinterpret_cast<const BYTE*>(m->pMediaType), sizeof(OptionParamItem),
                     offsetof(OptionParamItem, szText), 32, e->wMediaType, texts[2], 48);
    WeightTextByValue(m, e->wWeight, o ? o->byMediaWeightUnit : 0, texts[3], 48);
    MediaTextByValue(reinterpret_cast<const BYTE*>(m->pMediaColor), sizeof(OptionParamItem),
                     offsetof(OptionParamItem, szText), 32, e->wColor, texts[4], 48);
    MediaTextByValue(reinterpret_cast<const BYTE*>(m->pMediaPrePunched), sizeof(OptionParamItem),
                     offsetof(OptionParamItem, szText), 32, e->byPunch, texts[5], 48);
}

void FormatEntryTrayText(const EntryPaperList* list, const EntryPaperName* entry, WCHAR* buffer, DWORD chars) {
    const ModelData* m = ProcModel();
    if (!buffer || !chars) return;
    buffer[0] = 0;
    if (!list || !entry || !m || !m->pInTray) return;
    std::u16string text;
    // Every entry of that paper name contributes its trays.
    const LONG count = ListCount(list);
    // The model's trays form the outer loop, so the text follows their order and names a tray once
    // even when several entries of the same paper name list it.
    for (const InTrayItem* row = m->pInTray; row->szName[0]; ++row) {
        bool holds = false;
        for (LONG k = 1; k <= count && !holds; ++k) {
            const EntryPaperName& e = list->Entries[k];
            if (std::u16string_view(e.szName) != std::u16string_view(entry->szName)) continue;
            // A zero ends the entry's trays; AttachEntryTrays leaves room for it.
            for (int t = 0; t < ENTRY_PAPER_TRAYS && e.Trays[t] && !holds; ++t) holds = e.Trays[t] == row->nValue;
        }
        if (!holds) continue;
        if (!text.empty()) text += u", ";
        WCHAR name[33] = {};
        std::memcpy(name, row->szText, sizeof row->szText);
        text += name;
    }
    CopyWide(buffer, text.c_str(), chars < 409 ? chars : 409);
}

// ---- the paper type control of a paper page ----

void SetPaperTypeCombo(HWND dlg, SheetPage* session) {
    const ModelData* m = ProcModel();
    OEMDEV* o = GetDocSettings(session);
    HWND combo = GetDlgItem(dlg, IDC_BASICS_MEDIA_TYPE_LIST);
    if (!o || !combo) return;
    LONG wanted = o->nMediaType;
    // When the model sets the paper per tray, a fixed tray brings its own type from its row in
    // PTInfoEach. With the automatic tray the document's own type applies.
    if (m && m->PaperSourceTraySetting && o->nDefaultSource != IN_TRAY_AUTO) {
        const LONG row = GetTrayEntryIndex(o->nDefaultSource, o);
        // A tray without a row leaves the combo's selection as it is.
        if (row < 0 || row >= OEMDEV_PTINFO_COUNT) return;
        wanted = o->PTInfoEach[row].nPaperType2;
    }
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const auto* item =
            reinterpret_cast<const OptionItem*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (item && reinterpret_cast<LRESULT>(item) != CB_ERR && item->nValue == wanted) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
    // No row has the wanted type, so the selection is removed instead of showing a wrong one.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void EnablePaperTypeControls(HWND dlg, SheetPage* session) {
    const ModelData* m = ProcModel();
    OEMDEV* o = GetDocSettings(session);
    if (!m || !o || !m->PaperSourceTraySetting) return;
    // Models with MediaTypeDetail are handled through the control IDC_BASICS_AUTO_TRAY in place of
    // the list.
    HWND type = GetDlgItem(dlg, m->MediaTypeDetail ? IDC_BASICS_AUTO_TRAY : IDC_BASICS_MEDIA_TYPE_LIST);
    if (o->nDefaultSource == IN_TRAY_AUTO) {
        ShowDlgItem(dlg, IDC_BASICS_MEDIA_TYPE_ICON, FALSE);
        // The page may not be shown yet: the button's own style says whether it is offered.
        if (type) EnableWindow(type, (GetWindowLongW(type, GWL_STYLE) & WS_VISIBLE) != 0);
    } else {
        // With a fixed tray and per-tray settings the type belongs to the tray, as in
        // SetPaperTypeCombo, so the icon is shown and the control cannot be used.
        ShowDlgItem(dlg, IDC_BASICS_MEDIA_TYPE_ICON, TRUE);
        if (type) EnableWindow(type, FALSE);
    }
}
