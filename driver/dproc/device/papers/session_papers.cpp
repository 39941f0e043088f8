// The custom-paper block and the session paper lists: what every document page builds once per sheet
// (the model's papers, the printer's custom papers, the device's papers and the spooler's forms) and
// hangs into the constraint engine's feature table in place of the model's own paper lists.
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "constraints/constraint_work_area.h"
#include "base/custom_paper_block.h"
#include "base/device_custom_paper_table.h"
#include "base/paper_sizes.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/page_param.h"
#include "framework/work_area.h"
#include "model_data.h"
#include "framework/framework.h"
#include "framework/page_neighbours.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// The paper area is laid over the raw bytes of the page work area. The assertion keeps it behind
// the framework's fields and at least 4096 bytes short of the block at PAGE_CONTEXT_COM_BLOCK, so
// growing PaperSourceArea too far stops the build.
constexpr size_t kPaperAreaOffset = 65536;
static_assert(FRAMEWORK_WORK_AREA_OFFSET + sizeof(FrameworkWorkArea) <= kPaperAreaOffset &&
              kPaperAreaOffset + sizeof(PaperSourceArea) <= PAGE_CONTEXT_COM_BLOCK - 4096);

bool HasDevicePapers(const ModelData* m) { return m && m->SetCustomPaper_Device; }
// A subset of HasDevicePapers. For these models the block's device entries are left as read and go
// into the paper list from there; for the others they are replaced from the device table.
bool ProfilePaperModel(const ModelData* m) { return HasDevicePapers(m) && m->DeviceCustomPaperDlgOpen == 2; }

// The block's counts, kept within its slots.
LONG LocalCount(const CustomPaperBlock* b) {
    return b->nLocal < 0 ? 0 : b->nLocal > CUSTOM_PAPER_BLOCK_SLOTS ? CUSTOM_PAPER_BLOCK_SLOTS : b->nLocal;
}
// Device entries follow the local ones in the same slots, so they get only what is left: with 20
// local entries and a stored count of 15, the result is 9.
LONG DeviceCount(const CustomPaperBlock* b) {
    const LONG room = CUSTOM_PAPER_BLOCK_SLOTS - LocalCount(b);
    return b->nDevice < 0 ? 0 : b->nDevice > room ? room : b->nDevice;
}
// dwCount is unsigned, so only the upper bound needs a check; no table counts as empty.
LONG TableCount(const CustomPaperData* t) {
    return !t ? 0 : t->dwCount > CUSTOM_PAPER_DATA_ENTRIES ? CUSTOM_PAPER_DATA_ENTRIES : static_cast<LONG>(t->dwCount);
}

// Writes chars + 1 characters, the last one zero, so the target field must have room for one more
// than the number passed.
void AnsiToWide(const CHAR* ansi, size_t ansiBytes, WCHAR* wide, int chars) {
    CHAR text[64] = {};
    std::memcpy(text, ansi, ansiBytes < sizeof text - 1 ? ansiBytes : sizeof text - 1);
    // Names longer than the field are cut at its end. The field may lie at an odd address of the
    // packed page area: it is written bytewise.
    WCHAR full[65] = {};
    MultiByteToWideChar(CP_ACP, 0, text, -1, full, 63);
    const int n = chars < 64 ? chars : 64;
    // Clears everything from the cut on, which also supplies the terminator copied below.
    for (int i = n; i < 65; ++i) full[i] = 0;
    std::memcpy(wide, full, static_cast<size_t>(n + 1) * sizeof(WCHAR));
}

// Copies at most 31 characters into the cleared field, so the key is terminated and can be
// compared with strcmp later.
void SetKey(SessionPaperItem* item, LPCSTR key) {
    std::memset(item->szKey, 0, sizeof item->szKey);
    std::strncpy(item->szKey, key, sizeof item->szKey - 1);
}

// Sets only the fields it has values for; the item must already be zeroed, as the LPTR allocation
// of both builders provides.
void FromBlockEntry(SessionPaperItem* item, const CustomPaperEntry& e, LPCSTR key) {
    item->dwSize = sizeof(SessionPaperItem);
    SetKey(item, key);
    item->wMarker = OPTION_ITEM_MARKER;
    std::memcpy(item->szName, e.szName, sizeof item->szName);
    item->szName[35] = 0;
    item->nValue = item->nCode = e.wPaper;
    // Micrometres become tenths of a millimetre, fractions dropped: 210000 gives 2100. The exact
    // size is kept too, and a non-zero nExactWidth later tells block entries from device table
    // items.
    item->nWidth = e.nWidth / 100;
    item->nLength = e.nLength / 100;
    item->nExactWidth = e.nWidth;
    item->nExactLength = e.nLength;
    item->Margins[0] = e.nImageLeft / 100;
    item->Margins[1] = e.nImageTop / 100;
    // The block stores the image area's right and bottom as positions from the left and top edge,
    // while the item wants margins: width 210000 and right 205000 give 50, that is 5 mm.
    item->Margins[2] = (e.nWidth - e.nImageRight) / 100;
    item->Margins[3] = (e.nLength - e.nImageBottom) / 100;
    item->wUnit = e.wUnit;
}

// The head every model row and every item of the lists shares.
constexpr size_t kItemHead = 48;

// Asks for the size first, then reads the forms. The failed flag is raised only when the size
// query itself fails for another reason than the missing buffer; a printer that does not open or a
// failed read gives null and a count of 0.
std::unique_ptr<BYTE[]> EnumPrinterForms(LPCWSTR printerName, DWORD* count, bool* failed) {
    *count = 0;
    *failed = false;
    HANDLE h = nullptr;
    if (!printerName || !OpenPrinterW(const_cast<LPWSTR>(printerName), &h, nullptr)) return nullptr;
    DWORD needed = 0, n = 0;
    std::unique_ptr<BYTE[]> buffer;
    if (!EnumFormsW(h, 1, nullptr, 0, &needed, &n)) {
        const DWORD error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER && error != ERROR_SUCCESS) *failed = true;
    }
    if (!*failed && needed) {
        buffer.reset(new (std::nothrow) BYTE[needed]);
        // The count must also fit the bytes returned, since the caller indexes the records by it.
        if (!buffer || !EnumFormsW(h, 1, buffer.get(), needed, &needed, &n) ||
            static_cast<ULONGLONG>(n) * sizeof(FORM_INFO_1W) > needed) {
            buffer.reset();
            n = 0;
        }
    }
    ClosePrinter(h);
    *count = buffer ? n : 0;
    // The pName pointers of the records point into this buffer, so it has to outlive every use of
    // the forms.
    return buffer;
}

ConstraintWorkArea* EngineArea(SheetPage* session) { return WorkAreaFields(GetSessionWorkArea(session)); }

// The engine's own copy of the sheet's custom papers (the records it looks sizes up in).
void PublishCustomPapers(ConstraintWorkArea* w, const SessionPaperItem* list, LONG n, LONG* records, LONG* count) {
    *count = 0;
    // The target holds eight records; clearing them all leaves no remains of an earlier sheet
    // behind the new count.
    std::memset(records, 0, 8 * CUSTOM_PAPER_RECORD_WORDS * sizeof(LONG));
    if (!w || !list) return;
    for (LONG i = 0; i < n && *count < 8; ++i) {
        // Only custom papers and spooler forms are published, in list order; the model's own rows
        // are skipped unless they bear one of these keys. After eight hits the rest is left out.
        if (std::strcmp(list[i].szKey, "CustomPaper") != 0 && std::strcmp(list[i].szKey, "OutCustomPaper") != 0 &&
            std::strcmp(list[i].szKey, "OutServerPaper") != 0)
            continue;
        std::memcpy(records + *count * CUSTOM_PAPER_RECORD_WORDS, &list[i], sizeof(SessionPaperItem));
        ++*count;
    }
}

// Swaps the item lists of the two paper features. A null argument puts the model's own list back,
// which serves both the reset and a list that could not be allocated.
void PointFeatures(const SessionPaperItem* papers, const SessionPaperItem* outPapers) {
    const ModelData* m = ProcModel();
    if (!ConstraintFeatureTable()) return;
    auto point = [](LONG index, const void* list) {
        // An index of 0 or below, or past the table, is passed over without a change.
        if (index > 0 && index < ConstraintFeatureCount())
            ConstraintFeatureTable()[index].pItems = const_cast<OptionItem*>(static_cast<const OptionItem*>(list));
    };
    point(ConstraintIndices().PaperSize, papers ? static_cast<const void*>(papers) : m ? m->pPaperSize : nullptr);
    point(ConstraintIndices().OutPaperSize, outPapers ? static_cast<const void*>(outPapers)
                                            : m       ? m->pOutPaperSize
                                                      : nullptr);
}

}  // namespace

PaperSourceArea* PaperSources(SheetPage* session) {
    BYTE* area = GetSessionWorkArea(session);
    return area ? reinterpret_cast<PaperSourceArea*>(area + kPaperAreaOffset) : nullptr;
}

CustomPaperBlock* SessionCustomPaperBlock(SheetPage* session) {
    FrameworkWorkArea* w = FrameworkArea(session);
    // The framework area holds the block as plain storage; the cast below is valid only while both
    // sizes agree.
    static_assert(sizeof w->CustomPaperBlock == sizeof(CustomPaperBlock));
    return w ? reinterpret_cast<CustomPaperBlock*>(w->CustomPaperBlock) : nullptr;
}

// Replaces the block's device entries with the device table's, directly behind the local ones,
// which stay untouched. Without a block or table, or on profile-paper models, nothing changes.
void MergeDeviceCustomPapers(CustomPaperBlock* block, const CustomPaperData* table) {
    const ModelData* m = ProcModel();
    if (!block || !table || ProfilePaperModel(m)) return;
    const LONG local = LocalCount(block);
    const LONG n = TableCount(table);
    const LONG room = CUSTOM_PAPER_BLOCK_SLOTS - local;
    // What does not fit is dropped: 25 local entries leave room for 4 of 10 device papers.
    block->nDevice = static_cast<SHORT>(n < room ? n : room);
    for (LONG i = 0; i < n && i < room; ++i) {
        const CustomPaperDataEntry& t = table->Entries[i];
        CustomPaperEntry& e = block->Entries[local + i];
        std::memset(&e, 0, sizeof e);
        AnsiToWide(t.szName, sizeof t.szName, e.szName, 17);
        // In the table nSecond is the width and nFirst the length, both in 0.1 mm; times 100 they
        // become the block's micrometres, 2100 to 210000.
        e.nWidth = t.nSecond * 100;
        e.nLength = t.nFirst * 100;
        // With left and top zeroed above, the image area is the full sheet, so FromBlockEntry
        // works out margins of 0.
        e.nImageRight = e.nWidth;
        e.nImageBottom = e.nLength;
        e.wPaper = t.wCode;
    }
}

// Writes from list[*count] on and moves the count along. It has no capacity to check against, so
// the caller must have allocated room for up to CUSTOM_PAPER_DATA_ENTRIES more items.
LONG AppendDeviceCustomPapers(LONG* count, SessionPaperItem* list, LPCSTR key, const CustomPaperData* table) {
    if (!list || !count) return -1;
    const LONG n = TableCount(table);
    for (LONG i = 0; i < n; ++i) {
        const CustomPaperDataEntry& t = table->Entries[i];
        SessionPaperItem& item = list[*count];
        // The exact sizes stay 0, and BuildSessionOutPaperList relies on that to recognise these
        // items in the paper list.
        std::memset(&item, 0, sizeof item);
        item.dwSize = sizeof item;
        SetKey(&item, key);
        item.wMarker = OPTION_ITEM_MARKER;
        AnsiToWide(t.szName, sizeof t.szName, item.szName, 23);
        // The code is read as signed 16 bits: 521 stays 521, 65535 becomes -1.
        item.nValue = item.nCode = static_cast<SHORT>(t.wCode);
        item.nWidth = t.nSecond;
        item.nLength = t.nFirst;
        ++*count;
    }
    return 0;
}

// Turns a spooler form into a list item. The position is the form's index in the spooler's
// enumeration, not its place in the list.
void MakeFormPaperItem(SessionPaperItem* item, const FORM_INFO_1W* form, LONG position, LPCSTR key, LONG standard) {
    const ModelData* m = ProcModel();
    if (!item || !form) return;
    std::memset(item, 0, sizeof *item);
    item->dwSize = sizeof *item;
    SetKey(item, key);
    item->wMarker = OPTION_ITEM_MARKER;
    for (int i = 0; i < 35 && form->pName && form->pName[i]; ++i) item->szName[i] = form->pName[i];
    // The one-based form number is joined with the form bit, so position 0 gives number 1 and the
    // bit tells forms from other papers.
    item->nValue = item->nCode = (position + 1) | PAPER_CODE_FORM_BIT;
    // Form sizes are in micrometres and are rounded up here, unlike the block's entries: 215901
    // becomes 2160, 215900 stays 2159.
    item->nWidth = (form->Size.cx + 99) / 100;
    item->nLength = (form->Size.cy + 99) / 100;
    item->nExactWidth = form->Size.cx;
    item->nExactLength = form->Size.cy;
    // A form brings no margins of its own into the item; the model's user-paper margins are used.
    if (m)
        for (int i = 0; i < 4; ++i) item->Margins[i] = m->UserPaper_Area[i];
    item->bStandard = standard;
}

// Builds the list in a fixed order: model rows, local custom papers, the block's device papers on
// profile-paper models, the device table, then matching forms. The caller owns the result and
// frees it with LocalFree; when allocation fails it gets 0 and a null list.
LONG BuildSessionPaperList(LPCWSTR printerName, const CustomPaperBlock* block, BOOL useForms, SessionPaperItem** out) {
    const ModelData* m = ProcModel();
    if (!out) return 0;
    *out = nullptr;
    const LONG rows = PaperTableRowCount(m);
    const LONG local = block ? LocalCount(block) : 0;
    const LONG device = block && ProfilePaperModel(m) ? DeviceCount(block) : 0;
    DWORD forms = 0;
    bool failed = false;
    std::unique_ptr<BYTE[]> formBuffer;
    if (printerName && useForms) {
        formBuffer = EnumPrinterForms(printerName, &forms, &failed);
        // Without the forms the list is still built from the other sources.
        if (failed) forms = 0;
    }
    // The device table's papers are not counted in the other terms, so they and the zeroed end
    // item must fit in the 21 extra slots. Raising CUSTOM_PAPER_DATA_ENTRIES means checking this
    // number, here and in the output list.
    const size_t capacity = static_cast<size_t>(rows) + local + device + forms + 21;
    auto* list = static_cast<SessionPaperItem*>(LocalAlloc(LPTR, capacity * sizeof(SessionPaperItem)));
    if (!list) return 0;
    LONG n = 0;
    for (LONG i = 0; i < rows; ++i, ++n) {
        const PaperSizeRecord& r = m->pPaperSize[i];
        SessionPaperItem& item = list[n];
        // The shared head brings key and value over in one copy, but also the model record's size,
        // which is why dwSize is set again at the end of the loop body.
        std::memcpy(&item, &r, kItemHead);
        std::memcpy(item.szName, r.szText, sizeof item.szName);
        item.szName[35] = 0;
        item.nCode = r.nValue;
        item.nWidth = r.nWidth;
        item.nLength = r.nLength;
        for (int k = 0; k < 4; ++k) item.Margins[k] = r.Margins[k];
        // Readers step through the list by this field; the model's record size would lead them
        // into the middle of an item.
        item.dwSize = sizeof item;
    }
    for (LONG i = 0; i < local; ++i) FromBlockEntry(&list[n++], block->Entries[i], "CustomPaper");
    // The device entries start behind the local ones, hence local + i.
    for (LONG i = 0; i < device; ++i) FromBlockEntry(&list[n++], block->Entries[local + i], "CustomPaper");
    if (HasDevicePapers(m) && block && printerName) {
        HANDLE h = nullptr;
        CustomPaperData table;
        if (OpenPrinterW(const_cast<LPWSTR>(printerName), &h, nullptr)) {
            // A result of 0 means the table was read; otherwise the list goes on without device
            // papers.
            if (ReadCustomPaperData(h, reinterpret_cast<BYTE*>(&table)) == 0)
                AppendDeviceCustomPapers(&n, list, "CustomPaper", &table);
            ClosePrinter(h);
        }
    }
    const auto* formList = reinterpret_cast<const FORM_INFO_1W*>(formBuffer.get());
    // Stops one slot early so that a zeroed item remains as the end of the list.
    for (DWORD k = 0; formList && k < forms && static_cast<size_t>(n) + 1 < capacity; ++k) {
        LONG standard = 0;
        if (!MatchFormToCustomPaper(m, block ? reinterpret_cast<const BYTE*>(block) : nullptr, &formList[k], &standard))
            continue;
        // The code comes from k and not from n, so skipped forms leave gaps: if forms 0 and 2
        // match, they get the numbers 1 and 3.
        MakeFormPaperItem(&list[n++], &formList[k], static_cast<LONG>(k), "OutServerPaper", standard);
    }
    *out = list;
    return n;
}

// Derives the output list from the finished paper list, so that one must be built first. Device
// papers and forms are taken from it rather than read from the printer again. Ownership and
// failure are as for the paper list.
LONG BuildSessionOutPaperList(const CustomPaperBlock* block, const SessionPaperItem* paperList, LONG paperItems,
                              SessionPaperItem** out) {
    const ModelData* m = ProcModel();
    if (!out) return 0;
    *out = nullptr;
    LONG rows = 0;
    for (const OutputPaperRecord* r = m ? m->pOutPaperSize : nullptr; r && r->szName[0]; ++r) ++rows;
    const LONG local = block ? LocalCount(block) : 0;
    LONG forms = 0;
    // Must use the same condition as the copy loop at the end, or the capacity would not match
    // what is written.
    for (LONG i = 0; paperList && i < paperItems; ++i)
        if ((paperList[i].nCode & PAPER_CODE_FORM_BIT) && paperList[i].bStandard == 1) ++forms;
    const size_t capacity = static_cast<size_t>(rows) + local + forms + 21;
    auto* list = static_cast<SessionPaperItem*>(LocalAlloc(LPTR, capacity * sizeof(SessionPaperItem)));
    if (!list) return 0;
    LONG n = 0;
    for (LONG i = 0; i < rows; ++i, ++n) {
        const OutputPaperRecord& r = m->pOutPaperSize[i];
        std::memcpy(&list[n], &r, kItemHead);
        std::memcpy(list[n].szName, r.szText, sizeof list[n].szName);
        list[n].szName[35] = 0;
        list[n].nCode = r.nValue;
        list[n].dwSize = sizeof(SessionPaperItem);
    }
    for (LONG i = 0; i < local; ++i) FromBlockEntry(&list[n++], block->Entries[i], "OutCustomPaper");
    if (HasDevicePapers(m) && !ProfilePaperModel(m) && block) {
        // The device table the paper list took: its items carry the codes 521 up.
        CustomPaperData table = {};
        LONG t = 0;
        for (LONG i = 0; paperList && i < paperItems; ++i) {
            // Block entries bear the same key but carry a size in micrometres; an exact width of 0
            // leaves just the items from the device table.
            if (std::strcmp(paperList[i].szKey, "CustomPaper") != 0 || paperList[i].nExactWidth != 0 ||
                t >= CUSTOM_PAPER_DATA_ENTRIES)
                continue;
            CustomPaperDataEntry& e = table.Entries[t++];
            WideCharToMultiByte(CP_ACP, 0, paperList[i].szName, -1, e.szName, sizeof e.szName - 1, nullptr, nullptr);
            e.nSecond = paperList[i].nWidth;
            e.nFirst = paperList[i].nLength;
            // Cutting the code to 16 bits loses nothing for these items, as
            // AppendDeviceCustomPapers extends the sign again: -1 becomes 65535 and then -1.
            e.wCode = static_cast<WORD>(paperList[i].nCode);
        }
        table.dwCount = static_cast<DWORD>(t);
        AppendDeviceCustomPapers(&n, list, "OutCustomPaper", &table);
    }
    // Form items are copied whole and so keep their code and the key OutServerPaper, by which
    // PublishCustomPapers finds them.
    for (LONG i = 0; paperList && i < paperItems; ++i)
        if ((paperList[i].nCode & PAPER_CODE_FORM_BIT) && paperList[i].bStandard == 1) list[n++] = paperList[i];
    *out = list;
    return n;
}

// Does its work once per sheet: reads the custom papers, builds both lists, points the engine at
// them and sets the flag that makes later calls return 0. ResetPaperItemLists clears that flag.
LONG OnPageActivateCustomPaper(HWND, UINT, WPARAM, LPARAM lp) {
    SheetPage* session = PageOf(lp);
    const ModelData* m = ProcModel();
    PaperSourceArea* a = PaperSources(session);
    ConstraintWorkArea* w = EngineArea(session);
    CustomPaperBlock* image = SessionCustomPaperBlock(session);
    if (!a || !w || !image || w->bCustomPapersLoaded) return 0;
    const HANDLE printer = GetSessionPrinter(session);
    // Only sessions of the user-interface core come this far, so the block is always read.
    const bool haveBlock = ReadCustomPaperBlock(printer, reinterpret_cast<BYTE*>(image)) != FALSE;
    const DEVOPTION* d = GetDevOption(session);
    // Spooler forms are listed only when the session is not tracking and the settings ask for
    // server forms.
    const BOOL useForms = !IsSessionTracking(session) && d && d->nUseServerForm;
    WCHAR name[MAX_PATH + 1] = {};
    const bool named = GetPrinterName(printer, name, MAX_PATH) != FALSE;
    if (HasDevicePapers(m)) {
        CustomPaperData table;
        // The merge must come before the lists are built and before the block is written back,
        // since both use its device entries.
        if (ReadCustomPaperData(printer, reinterpret_cast<BYTE*>(&table)) == 0) MergeDeviceCustomPapers(image, &table);
        WCHAR value[] = u"CustomPaperData";
        // Written back only if the block was read, so a failed read cannot replace the printer's
        // stored papers with an incomplete image.
        if (haveBlock) SetPrinterDataW(printer, value, REG_BINARY, reinterpret_cast<BYTE*>(image), sizeof *image);
    }
    // The area is packed: the lists are built into locals and stored through the members.
    if (!a->pPaperList) {
        SessionPaperItem* list = nullptr;
        a->nPaperItems = BuildSessionPaperList(named ? name : nullptr, image, useForms, &list);
        a->pPaperList = list;
    }
    if (!a->pOutPaperList) {
        SessionPaperItem* list = nullptr;
        // Reads the paper list stored just above, so the two builds cannot change places.
        a->nOutPaperItems = BuildSessionOutPaperList(image, a->pPaperList, a->nPaperItems, &list);
        a->pOutPaperList = list;
    }
    // The feature table keeps plain pointers into the session's lists, which must stay allocated
    // until it is pointed elsewhere.
    PointFeatures(a->pPaperList, a->pOutPaperList);
    PublishCustomPapers(w, a->pPaperList, a->nPaperItems, w->InCustom, &w->nInCustomCount);
    PublishCustomPapers(w, a->pOutPaperList, a->nOutPaperItems, w->OutCustom, &w->nOutCustomCount);
    PublishEntryPapers(session);
    w->bCustomPapersLoaded = 1;
    return 1;
}

// Undoes the activation: frees the lists, clears the flag and counts, and gives the features the
// model's lists again, so the next activation builds everything anew.
void ResetPaperItemLists(HWND page, LPARAM) {
    SheetPage* session = PageOf(page);
    PaperSourceArea* a = PaperSources(session);
    ConstraintWorkArea* w = EngineArea(session);
    if (a) {
        // LocalFree accepts null, so a list that was not built needs no test. Clearing the
        // pointers afterwards makes a second reset harmless and lets the activation build again.
        LocalFree(a->pPaperList);
        LocalFree(a->pOutPaperList);
        a->pPaperList = a->pOutPaperList = nullptr;
        a->nPaperItems = a->nOutPaperItems = 0;
    }
    if (w) {
        w->bCustomPapersLoaded = 0;
        // Zero counts are enough here; the records themselves are cleared when they are next
        // published.
        w->nInCustomCount = w->nOutCustomCount = 0;
    }
    // Runs even without a session area, so the shared feature table does not keep pointers to the
    // freed lists.
    PointFeatures(nullptr, nullptr);
}
