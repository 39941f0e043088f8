// The offered paper list: one ordered list of the papers a printer offers, built afresh on each call
// from the model's paper table, the printer's custom papers, the device's papers and the spooler's
// forms. Every lookup walks the same list, so that an index and its code always correspond.
#include "oemdev.h"
#include "settings_records.h"
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/custom_paper_block.h"
#include "base/device_custom_paper_table.h"
#include "base/paper_sizes.h"
#include "base/text_compare.h"
#include "settings/offered_papers.h"
#include "model_data.h"
#include "win/codepage.h"
#include "win/spooler.h"

namespace {

// One row of the offered list, in the same units whichever source it came from. A spooler form is
// told from other papers by PAPER_CODE_FORM_BIT in its code.
struct OfferedPaper {
    LONG code;
    LONG width;  // 0.1 mm
    LONG length;
    std::u16string name;
};

// The lists hold 16-bit tenths; a stored size past them (damage) is held at their ends, not wrapped.
LONG MicronsToTenths(LONG um) {
    // Widened to 64 bits before adding 50, so a size near the end of LONG cannot overflow; the 50
    // rounds to the nearest tenth: 279449 gives 2794, 279450 gives 2795.
    const long long tenths = (static_cast<long long>(um) + 50) / 100;
    return tenths > 32767 ? 32767 : tenths < -32768 ? -32768 : static_cast<LONG>(tenths);
}

// Fields are copied out by byte offset, since a pointer into the raw block need not be aligned for
// its type.
DWORD Word32(const BYTE* p, size_t at) {
    DWORD v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}
WORD Word16(const BYTE* p, size_t at) {
    WORD v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

// A name takes 72 bytes, 36 characters; the 37th stays zero and ends a name that fills its field.
std::u16string EntryName(const BYTE* entry) {
    WCHAR name[37] = {};
    std::memcpy(name, entry, 72);
    return std::u16string(name);
}

// Whether the model lets the device's papers stand for 521 to 541 (else the second list of the
// custom-paper block is offered).
bool DevicePapersMode(const ModelData* m) { return m && m->SetCustomPaper_Device && m->DeviceCustomPaperDlgOpen != 2; }
// Never true together with DevicePapersMode; with SetCustomPaper_Device off neither holds, and
// only the block's first list is offered.
bool SecondListMode(const ModelData* m) { return m && m->SetCustomPaper_Device && m->DeviceCustomPaperDlgOpen == 2; }

// Appends the spooler forms that MatchFormToCustomPaper accepts. On any failure it returns with
// the list as it was, so the papers gathered before still stand.
void AddForms(const ModelData* model, HANDLE hPrinter, const BYTE* block, std::vector<OfferedPaper>& out) {
    DWORD needed = 0, count = 0;
    // The call without a buffer only asks for the size. Success here means there is nothing to
    // fetch, and any error other than a short buffer ends the attempt.
    if (EnumFormsW(hPrinter, 1, nullptr, 0, &needed, &count) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
        needed == 0)
        return;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[needed]);
    if (!buffer || !EnumFormsW(hPrinter, 1, buffer.get(), needed, &needed, &count)) return;
    // The product is taken in 64 bits so that a huge count cannot wrap and pass the test.
    if (static_cast<unsigned long long>(count) * sizeof(FORM_INFO_1W) > needed) return;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.get());
    for (DWORD i = 0; i < count; ++i) {
        if (!MatchFormToCustomPaper(model, block, &forms[i], nullptr)) continue;
        // The code holds the form's position in the enumeration, counted from 1 and including the
        // skipped forms: if the first two are refused, the third still gets the form bit plus 3.
        // Form sizes come in thousandths of a millimetre.
        out.push_back({static_cast<LONG>(PAPER_CODE_FORM_BIT + i + 1), MicronsToTenths(forms[i].Size.cx),
                       MicronsToTenths(forms[i].Size.cy), forms[i].pName ? std::u16string(forms[i].pName) : u""});
    }
}

// The whole list. A part whose printer data or forms cannot be read is empty.
std::vector<OfferedPaper> BuildOffered(const ModelData* model, const OEMDEV* o, const DEVMODEEXT* ext,
                                       HANDLE hPrinter) {
    // The order is fixed: table rows, the block's first list, its second list, device papers,
    // forms. NameOf relies on the table rows filling the first places, so every row must be added,
    // even one with an odd size.
    std::vector<OfferedPaper> out;
    // The caller's printer handle goes first; the one in the settings serves only when none was
    // passed.
    if (!hPrinter && o) hPrinter = o->hPrinter;
    const LONG rows = PaperTableRowCount(model);
    for (LONG i = 0; i < rows; ++i) {
        const PaperSizeRecord& r = model->pPaperSize[i];
        WCHAR text[49] = {};
        std::memcpy(text, r.szText, sizeof r.szText);
        LONG w = r.nWidth, l = r.nLength;
        // The user-defined paper shows the size held in the settings; without settings it keeps
        // the table's.
        if (r.nValue == PAPER_CODE_USER && o) {
            w = o->sizInUserDefPaperMM.cx;
            l = o->sizInUserDefPaperMM.cy;
        }
        out.push_back({r.nValue, w, l, text});
    }
    BYTE block[CUSTOM_PAPER_BLOCK_SIZE];
    const bool haveBlock = hPrinter && ReadCustomPaperBlock(hPrinter, block);
    if (!haveBlock) std::memset(block, 0, sizeof block);
    const DWORD first = haveBlock ? Word16(block, 0) : 0;
    const DWORD second = haveBlock ? Word16(block, 2) : 0;
    // Both lists share the block's 29 slots: with 20 entries in the first, a second count of 15 is
    // cut to 9.
    const DWORD firstCount = first < CUSTOM_PAPER_ENTRIES ? first : CUSTOM_PAPER_ENTRIES;
    const DWORD secondCount = second < CUSTOM_PAPER_ENTRIES - firstCount ? second : CUSTOM_PAPER_ENTRIES - firstCount;
    // The block is two 16-bit counts, then the entries from byte 4. Within an entry the name is at
    // 0, the width at 72 and the length at 76, both in microns, and the code at 96.
    auto addEntry = [&](DWORD slot) {
        const BYTE* e = block + 4 + static_cast<size_t>(slot) * CUSTOM_PAPER_ENTRY_SIZE;
        out.push_back({static_cast<LONG>(Word16(e, 96)), MicronsToTenths(static_cast<LONG>(Word32(e, 72))),
                       MicronsToTenths(static_cast<LONG>(Word32(e, 76))), EntryName(e)});
    };
    for (DWORD i = 0; i < firstCount; ++i) addEntry(i);
    // The second list starts in the slot right behind the last one used by the first, not at a
    // fixed place.
    if (SecondListMode(model))
        for (DWORD i = 0; i < secondCount; ++i) addEntry(firstCount + i);
    if (DevicePapersMode(model) && hPrinter) {
        CustomPaperData table;
        if (ReadCustomPaperData(hPrinter, reinterpret_cast<BYTE*>(&table)) == 0) {
            // The count comes from the printer's data, so it is held to the entries the table has
            // room for.
            const DWORD n = table.dwCount < CUSTOM_PAPER_DATA_ENTRIES ? table.dwCount : CUSTOM_PAPER_DATA_ENTRIES;
            for (DWORD i = 0; i < n; ++i) {
                const CustomPaperDataEntry& e = table.Entries[i];
                CHAR ansi[53] = {};
                std::memcpy(ansi, e.szName, sizeof e.szName);
                WCHAR wide[64] = {};
                MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 63);
                // The second stored size is the width and the first the length; both go in
                // unconverted, as tenths of a millimetre.
                out.push_back({static_cast<LONG>(e.wCode), e.nSecond, e.nFirst, wide});
            }
        }
    }
    // Forms are added only when the settings ask for the server's. If the block could not be read,
    // null is passed and form names are checked against the model's table alone.
    if (ext && ext->DevOption.nUseServerForm && hPrinter) AddForms(model, hPrinter, haveBlock ? block : nullptr, out);
    return out;
}

// Custom codes (512 to 541) are named by the block's lists (a later match replaces an earlier one),
// except the device's own papers in that mode, which carry their name.
std::u16string NameOf(const ModelData* model, const std::vector<OfferedPaper>& list, LONG index) {
    // The index is not checked here; callers must have done so.
    const OfferedPaper& p = list[static_cast<size_t>(index)];
    const bool device =
        DevicePapersMode(model) && p.code >= PAPER_CODE_DEVICE_FIRST && p.code <= PAPER_CODE_CUSTOM_LAST;
    if (device || p.code < PAPER_CODE_CUSTOM_FIRST || p.code > PAPER_CODE_CUSTOM_LAST) return p.name;
    std::u16string name;
    const LONG rows = PaperTableRowCount(model);
    // The search starts behind the table rows, so a table row with a custom code takes the name
    // stored in the printer. When nothing carries the code the name is empty.
    for (size_t i = static_cast<size_t>(rows); i < list.size(); ++i)
        if (list[i].code == p.code && (list[i].code & PAPER_CODE_FORM_BIT) == 0) name = list[i].name;
    return name;
}

}  // namespace

// Running out of memory gives -1, which keeps it apart from an empty list, 0.
LONG CountOfferedPapers(const ModelData* model, const OEMDEV* o, const DEVMODEEXT* ext, HANDLE hPrinter) {
    try {
        return static_cast<LONG>(BuildOffered(model, o, ext, hPrinter).size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

LONG GetOfferedPaperCode(const ModelData* model, const OEMDEV* o, const DEVMODEEXT* ext, HANDLE hPrinter, LONG index) {
    try {
        const auto list = BuildOffered(model, o, ext, hPrinter);
        if (index >= 0 && static_cast<size_t>(index) < list.size()) return list[static_cast<size_t>(index)].code;
    } catch (const std::bad_alloc&) {}
    // An index outside the list, or a lack of memory, falls back to the paper now set, or 0
    // without settings.
    return o ? o->nPaperSize : 0;
}

BOOL GetOfferedPaperName(const ModelData* model, const OEMDEV* o, const DEVMODEEXT* ext, HANDLE hPrinter, LONG index,
                         WCHAR* buffer, LONG cch) {
    if (!buffer || cch <= 0) return FALSE;
    try {
        const auto list = BuildOffered(model, o, ext, hPrinter);
        if (index < 0 || static_cast<size_t>(index) >= list.size()) return FALSE;
        CopyWide(buffer, NameOf(model, list, index).c_str(), static_cast<size_t>(cch));
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

// The size is in tenths of a millimetre. Both pointers must be valid; on FALSE they are left
// unwritten.
BOOL GetOfferedPaperSize(const ModelData* model, const OEMDEV* o, const DEVMODEEXT* ext, HANDLE hPrinter, LONG index,
                         LONG* pWidth, LONG* pLength) {
    try {
        const auto list = BuildOffered(model, o, ext, hPrinter);
        if (index < 0 || static_cast<size_t>(index) >= list.size()) return FALSE;
        *pWidth = list[static_cast<size_t>(index)].width;
        *pLength = list[static_cast<size_t>(index)].length;
        return TRUE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}

// The first entry with the code wins when several share it, whereas NameOf takes the last name. -1
// stands for a code not found and for a lack of memory alike.
LONG FindOfferedPaperIndex(const ModelData* model, const OEMDEV* o, const DEVMODEEXT* ext, HANDLE hPrinter, LONG code) {
    try {
        const auto list = BuildOffered(model, o, ext, hPrinter);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].code == code) return static_cast<LONG>(i);
    } catch (const std::bad_alloc&) {}
    return -1;
}

// ---- the "CustomPaperData" block and spooler forms ----

BOOL ReadCustomPaperBlock(HANDLE hPrinter, BYTE* pBlock) {
    if (!pBlock) return FALSE;
    // Cleared before anything can fail, so that a caller who ignores the result sees two empty
    // lists.
    std::memset(pBlock, 0, CUSTOM_PAPER_BLOCK_SIZE);
    if (!hPrinter) return FALSE;
    DWORD type = 0, needed = 0;
    WCHAR name[] = u"CustomPaperData";
    if (GetPrinterDataW(hPrinter, name, &type, pBlock, CUSTOM_PAPER_BLOCK_SIZE, &needed) != ERROR_SUCCESS) {
        // A failed read may have left part of the data behind, so the block is cleared again.
        std::memset(pBlock, 0, CUSTOM_PAPER_BLOCK_SIZE);
        return FALSE;
    }
    // A damaged block is taken as far as it holds: counts within its 29 slots, names ending in theirs.
    SHORT local, device;
    // Read as signed: a count of 0x8000 or more turns negative and becomes 0 instead of the
    // maximum.
    std::memcpy(&local, pBlock, 2);
    std::memcpy(&device, pBlock + 2, 2);
    if (local < 0 || local > CUSTOM_PAPER_ENTRIES) local = local < 0 ? 0 : CUSTOM_PAPER_ENTRIES;
    if (device < 0 || device > CUSTOM_PAPER_ENTRIES - local)
        device = device < 0 ? 0 : static_cast<SHORT>(CUSTOM_PAPER_ENTRIES - local);
    // The corrected counts go back into the block, so later readers of it work with the bounded
    // values.
    std::memcpy(pBlock, &local, 2);
    std::memcpy(pBlock + 2, &device, 2);
    // Bytes 70 and 71 are the last of a name's 36 characters; zeroing them ends the name inside
    // its field.
    for (DWORD i = 0; i < CUSTOM_PAPER_ENTRIES; ++i) std::memset(pBlock + 4 + i * CUSTOM_PAPER_ENTRY_SIZE + 70, 0, 2);
    return TRUE;
}

// TRUE means the form is worth offering: its size suits the model and its name is not already
// taken by a listed paper. pStandard is optional.
BOOL MatchFormToCustomPaper(const ModelData* m, const BYTE* block, const FORM_INFO_1W* form, LONG* pStandard) {
    if (pStandard) *pStandard = 0;
    if (!m || !form) return FALSE;
    const LONGLONG w = form->Size.cx, l = form->Size.cy;
    // The model's limits are tenths of a millimetre and the form's size is microns, hence the
    // factor 100: a limit of 2100 meets 210000. Both ends are included.
    auto within = [](LONGLONG v, LONGLONG lo, LONGLONG hi) { return v >= lo * 100 && v <= hi * 100; };
    bool standard = false, longLength = false, large = false, table = false;
    // The standard, long and large ranges count only inside these outer limits; a size outside
    // them can still pass by equalling a table paper.
    const bool outer = within(w, m->UserPaper_MinWidth, m->UserPaper_MaxWidth) &&
                       within(l, m->UserPaper_MinLength, m->UserPaper_MaxLength);
    if (outer) {
        standard = within(w, m->UserPaper_Width_Min, m->UserPaper_Width_Max) &&
                   within(l, m->UserPaper_Length_Min, m->UserPaper_Length_Max);
        longLength = m->UseLongLengthPaper &&
                     within(w, m->UserLongLengthPaper_Width_Min, m->UserLongLengthPaper_Width_Max) &&
                     within(l, m->UserLongLengthPaper_Length_Min, m->UserLongLengthPaper_Length_Max);
        large = m->UseLargeCustomPaper && within(w, m->UserLargePaper_Width_Min, m->UserLargePaper_Width_Max) &&
                within(l, m->UserLargePaper_Length_Min, m->UserLargePaper_Length_Max);
    }
    const LONG rows = PaperTableRowCount(m);
    // A table paper must match to the micron, without rounding: 2159 matches 215900 but not
    // 215850.
    if (!standard || !outer)
        for (LONG i = 0; i < rows && !table; ++i)
            table = m->pPaperSize[i].nWidth * 100LL == w && m->pPaperSize[i].nLength * 100LL == l;
    // Such a model refuses a form wider than long even when its size fitted above; a square one
    // passes.
    if (m->Paper_L_LargerThan_W && w > l) return FALSE;
    if (!standard && !longLength && !large && !table) return FALSE;
    const std::u16string name = form->pName ? std::u16string(form->pName) : std::u16string();
    for (LONG i = 0; i < rows; ++i) {
        WCHAR text[49] = {};
        std::memcpy(text, m->pPaperSize[i].szText, sizeof m->pPaperSize[i].szText);
        if (name == text) return FALSE;
    }
    // The block may come from any caller, so its counts are bounded again here. Names of the
    // second list are compared only when that list is offered.
    if (block) {
        const DWORD first = Word16(block, 0), second = Word16(block, 2);
        const DWORD firstCount = first < CUSTOM_PAPER_ENTRIES ? first : CUSTOM_PAPER_ENTRIES;
        DWORD total = firstCount;
        if (SecondListMode(m))
            total += second < CUSTOM_PAPER_ENTRIES - firstCount ? second : CUSTOM_PAPER_ENTRIES - firstCount;
        for (DWORD i = 0; i < total; ++i)
            if (name == EntryName(block + 4 + static_cast<size_t>(i) * CUSTOM_PAPER_ENTRY_SIZE)) return FALSE;
    }
    // A form accepted only as a large paper or by a table size leaves 0 here.
    if (pStandard) *pStandard = standard || longLength ? 1 : 0;
    return TRUE;
}
