// The papers registered on the device itself: read through the device-dependent library into the
// process-wide device custom-paper table, linked to the trays that hold them, and stored with the
// printer together with the printer's custom-paper block they are merged into.
#include <cstring>

#include <memory>

#include "device/wait_dialog.h"
#include "device_list_records.h"
#include "device_options.h"
#include "device_query_records.h"
#include "base/custom_paper_block.h"
#include "base/device_custom_paper_table.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "texts/message_ids.h"

namespace {

// The device's records are read in place as the table's own items: the same bytes.
static_assert(sizeof(DeviceCustomPaperItem) == sizeof(InfinitePaperItem) &&
              offsetof(DeviceCustomPaperItem, nFirst) == offsetof(InfinitePaperItem, nValue136) &&
              offsetof(DeviceCustomPaperItem, nSecond) == offsetof(InfinitePaperItem, nValue140) &&
              offsetof(DeviceCustomPaperItem, nOrder) == offsetof(InfinitePaperItem, nValue4));
constexpr DWORD kQueryMask = DEVICE_QUERY_ALL;
constexpr LONG kTrayItems = 12;

void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// The device's papers and the trays that hold them into the device table; 0 when done, else the
// message that tells why not.
LONG ReadDevicePapers(HWND window, SheetPage* session, WaitDialog* wait) {
    const ModelData* m = ProcModel();
    CHAR address[64] = {};
    if (!m || !ResolveDeviceNetworkAddress(window, session, address)) return 154;
    StartWaitDialog(wait, window);
    CHAR community[SNMP_COMMUNITY_CHARS + 1] = {};
    GetSnmpCommunity(GetSessionPrinter(session), community, sizeof community);
    LONG failure = ProbeDeviceMib(address, community, wait);
    auto query = reinterpret_cast<DDProc_GetPrinterInfo_MIB2_fn*>(DDProcEntryPoint(DD_GetPrinterInfo_MIB2));
    std::unique_ptr<InputTrayStatus[]> trays(new (std::nothrow) InputTrayStatus[kTrayItems]);
    if (!failure && (!query || !trays)) failure = 154;
    if (!failure) {
        std::memset(trays.get(), 0, sizeof(InputTrayStatus) * kTrayItems);
        LONG count = 0;
        for (const InTrayItem* t = m->pInTray; t && t->szName[0] && count < kTrayItems; ++t) {
            if (t->nValue == IN_TRAY_AUTO) continue;
            std::memcpy(trays[count].szTrayName, t->szName, 31);
            ++count;
        }
        LONG filled = 0;
        if (!query(kQueryMask, 0, address, &filled, 0, nullptr, count, trays.get(), community, nullptr) ||
            !FetchDeviceCustomPapers(address, community))
            failure = 154;
        else
            LinkTrayCustomPapers(trays.get(), static_cast<DWORD>(count));
    }
    Wipe(community, sizeof community);
    return failure;
}

}  // namespace

BOOL FetchDeviceCustomPapers(LPCSTR address, LPCSTR community) {
    auto status = reinterpret_cast<DDProc_InfinitePaperStatus_fn*>(DDProcEntryPoint(DD_InfinitePaperStatus));
    if (!status || !address || !address[0]) return FALSE;
    DeviceCustomPaperItem items[CUSTOM_PAPER_DATA_ENTRIES];
    std::memset(items, 0, sizeof items);
    LONG count = CUSTOM_PAPER_DATA_ENTRIES;
    if (!status(address, &count, reinterpret_cast<InfinitePaperItem*>(items), community ? community : "")) return FALSE;
    // The device's count is outside input: what lies past it (or past the room) is not taken.
    if (count < 0) count = 0;
    for (LONG i = count; i < CUSTOM_PAPER_DATA_ENTRIES; ++i) std::memset(&items[i], 0, sizeof items[i]);
    for (DeviceCustomPaperItem& item : items) item.szName[sizeof item.szName - 1] = 0;
    BuildCustomPaperData(items);
    return TRUE;
}

void LinkTrayCustomPapers(const InputTrayStatus* trays, DWORD count) {
    for (DWORD i = 0; trays && i < count && i < 20; ++i) {
        CHAR name[sizeof trays[i].szCustomPaper] = {};
        std::memcpy(name, trays[i].szCustomPaper, sizeof name - 1);
        if (name[0]) LinkCustomPaperName(i + 1, name);
    }
}

BOOL StoreDeviceCustomPapers(SheetPage* session) {
    const HANDLE printer = GetSessionPrinter(session);
    if (!printer) return FALSE;
    SaveCustomPaperData(printer);
    CustomPaperBlock* block = SessionCustomPaperBlock(session);
    CustomPaperBlock local = {};
    if (!block) block = &local;
    ReadCustomPaperBlock(printer, reinterpret_cast<BYTE*>(block));
    MergeDeviceCustomPapers(block, CustomPaperTable());
    WCHAR value[] = u"CustomPaperData";
    return SetPrinterDataW(printer, value, REG_BINARY, reinterpret_cast<BYTE*>(block), sizeof *block) == ERROR_SUCCESS;
}

BOOL RefreshDeviceCustomPaperTable(HWND window, SheetPage* session) {
    WaitCursor cursor;
    WaitDialog wait;
    InitWaitDialog(&wait, GetSessionPrinter(session));
    const LONG failure = ReadDevicePapers(window, session, &wait);
    StopWaitDialog(&wait);
    DestroyWaitDialog(&wait);
    if (failure) MsgBoxById(window, MSG_WARNING, failure, 0, MB_OK | MB_ICONWARNING, 0, 0);
    return failure == 0;
}
