// DrvEscape: the standard codes QUERYESCSUPPORT and SETCOPYCOUNT, and the private codes through which
// the user-interface core reads the device record and hands over what it learns at print time. Every
// size rule is checked before the record is touched: a short input or output changes nothing and gives 0.
#include <cstdint>
#include <cstring>

#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_sections.h"
#include "row_coding.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/memory.h"
#include "win/winddi.h"
#include "per_page_records.h"

namespace {

constexpr ULONG kQueryEscSupport = 8;
constexpr ULONG kSetCopyCount = 17;

// The per-page list block: a head of 118 bytes (count at 34, item pointer at 38) and items of 1,236.
constexpr DWORD kPerPageHead = 118;
// Taken from the shared structures, so the sizes and offsets used on the raw input bytes follow
// any change to those declarations.
constexpr DWORD kPerPageItem = sizeof(ISPerPage);
constexpr DWORD kPerPageCountAt = offsetof(PerPageList, dwCount);
constexpr DWORD kPerPageItemsAt = offsetof(PerPageList, pEntries);

constexpr DWORD kUserAuthRecordSize = 903;
constexpr DWORD kUserSettingsBlockSize = 940;
constexpr DWORD kWatermarkHandOver = 2 + sizeof(WatermarkRecord);
constexpr DWORD kDocNameInput = 520;
constexpr DWORD kTabPageMarkAt = 515;

// The hand-over is a 2-byte list position followed by the 449-byte record, 451 bytes in all.
static_assert(sizeof(WatermarkRecord) == 449 && kWatermarkHandOver == 451);
// The copy tables below use literal byte offsets into OEMDEV. A change in the size of that
// structure stops the build here, before those offsets could land in other fields.
static_assert(sizeof(OEMDEV) == 11336 && sizeof(DEVOPTION) == 7824);

BYTE* OemBytes(RDR_PDEV* pdev) { return reinterpret_cast<BYTE*>(Rdr_OemDev(pdev)); }

// A text field of the record: at most n UTF-16 characters, then a zero word in OEMDEV.
void CopyWideField(BYTE* oem, DWORD to, const BYTE* from, DWORD chars) {
    // Copies one character at a time and stops at the first zero, clearing the rest of the field
    // so that no tail of a longer, older text remains. The characters go through memcpy because
    // the fields of the input start at odd offsets, such as 1 and 349. The closing zero word lies
    // just past the given length, so the target needs room for chars + 1 characters.
    for (DWORD i = 0; i < chars; ++i) {
        WCHAR c;
        std::memcpy(&c, from + 2 * i, 2);
        std::memcpy(oem + to + 2 * i, &c, 2);
        if (!c) {
            std::memset(oem + to + 2 * i, 0, 2 * (chars - i));
            break;
        }
    }
    std::memset(oem + to + 2 * chars, 0, 2);
}

// The 903-byte user-authentication record into OEMDEV.
void TakeUserAuthRecord(RDR_PDEV* pdev, const BYTE* in) {
    // The caller has checked that the input holds 903 bytes. Raw rows are copied as they are,
    // while text rows get a terminator the input has no room for. The 80 characters at 9166 end at
    // 9326, and their zero word fills 9326 and 9327, right before the raw field at 9328.
    // Lengthening a text row would therefore overwrite its neighbour.
    BYTE* oem = OemBytes(pdev);
    struct Raw {
        DWORD from, size, to;
    };
    struct Text {
        DWORD from, chars, to;
    };
    static constexpr Raw kRaw[] = {{0, 1, 9164},   {163, 81, 9328}, {244, 2, 9410},  {272, 73, 9438},
                                   {345, 2, 9512}, {347, 2, 1858},  {529, 73, 2040}, {602, 2, 2114}};
    static constexpr Text kText[] = {{1, 80, 9166}, {246, 12, 9412}, {349, 80, 1860}, {511, 8, 2022}};
    for (const Raw& r : kRaw) std::memcpy(oem + r.to, in + r.from, r.size);
    for (const Text& t : kText) CopyWideField(oem, t.to, in + t.from, t.chars);
}

// The 940-byte per-user settings block into OEMDEV.
void TakeUserSettingsBlock(RDR_PDEV* pdev, const BYTE* in) {
    // Unlike the 903-byte record, these texts bring their own terminators, so every row is a plain
    // copy: 162 bytes to 9166 are 80 characters and a zero word. The row of 2 bytes to 9436 fills
    // the word that the other routine sets to zero. The caller must have checked for 940 bytes.
    BYTE* oem = OemBytes(pdev);
    struct Row {
        DWORD from, size, to;
    };
    static constexpr Row kRows[] = {{0, 1, 9164},   {2, 162, 9166},  {164, 81, 9328}, {246, 2, 9410}, {248, 24, 9412},
                                    {272, 2, 9436}, {274, 73, 9438}, {348, 2, 9512},  {350, 2, 1858}, {352, 34, 832},
                                    {386, 73, 866}, {460, 2, 940},   {462, 73, 4280}, {536, 2, 4354}, {538, 1, 831},
                                    {540, 62, 942}, {602, 34, 1004}, {636, 1, 9520},  {637, 1, 1038}, {638, 1, 1039}};
    for (const Row& r : kRows) std::memcpy(oem + r.to, in + r.from, r.size);
}

// A per-page list of the user-interface core installed as the record's own block. A repeat replaces
// (and frees) the block before it; counts the input cannot hold are refused.
BOOL InstallPerPageList(RDR_PDEV* pdev, const BYTE* in, ULONG cbIn) {
    // The head has to be complete before the count inside it can be read.
    if (cbIn < kPerPageHead) return FALSE;
    DWORD count;
    std::memcpy(&count, in + kPerPageCountAt, 4);
    // Worked out in 64 bits because the count comes from the caller. Two items need 118 + 2 *
    // 1,236 = 2,590 bytes; a count of 4,000,000 needs 4,944,000,000, which would wrap in 32 bits
    // and could then pass the comparison with the input size.
    const uint64_t size = kPerPageHead + static_cast<uint64_t>(kPerPageItem) * count;
    if (size > cbIn) return FALSE;
    // The new block is allocated and filled before the old one is freed, so a failed allocation
    // leaves the installed list as it was.
    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size)));
    if (!block) return FALSE;
    std::memcpy(block, in, static_cast<size_t>(size));
    // The item pointer inside the input refers to the caller's memory. It is replaced by the
    // address of the items in this copy, directly after the head.
    BYTE* items = block + kPerPageHead;
    std::memcpy(block + kPerPageItemsAt, &items, sizeof items);
    if (pdev->pPerPageList) GlobalFree(pdev->pPerPageList);
    pdev->pPerPageList = block;
    return TRUE;
}

// A form file handle is taken only when it is a disk file of ours opened for writing.
BOOL IsWritableFormFile(HANDLE file) {
    // The type test comes first, so nothing is written to a pipe or console handle. The write of
    // zero bytes then leaves the file's content alone and succeeds only if the handle has write
    // access.
    if (!file || file == INVALID_HANDLE_VALUE || GetFileType(file) != FILE_TYPE_DISK) return FALSE;
    DWORD written = 0;
    return WriteFile(file, nullptr, 0, &written, nullptr);
}

// Every device option of the model's table with this name gets the value index.
void SetNamedOptionValues(RDR_PDEV* pdev, LPCSTR name, LONG value) {
    const RdrDeviceOption* table = Rdr_DeviceOptions();
    DEVOPTION* dev = Rdr_DevOption(pdev);
    if (!table) return;
    for (DWORD i = 0; i < DEVOPTION_OPTION_MAX; ++i) {
        // The name sits in 32 bytes from byte 4 of the row and may fill them without a terminator;
        // the 33rd byte supplies one for strcmp. An empty name ends the table early. The position
        // in the table is also the index into nOptionValue, and the loop runs on after a match, so
        // repeated names all get the value.
        CHAR option[33] = {};
        std::memcpy(option, table[i].Head + 4, 32);
        if (!option[0]) break;
        if (std::strcmp(option, name) == 0) dev->nOptionValue[i] = value;
    }
}

// Escape 0x30014: the device authentication and account track of the job off, where the model
// says the device web service checks them at print time.
void ClearDeviceAuthentication(RDR_PDEV* pdev) {
    const ModelData* model = Rdr_Model();
    DEVOPTION* dev = Rdr_DevOption(pdev);
    // Does nothing without model data, without the model's VerifyAuthentic setting or with
    // nEMFSpool at 0. Past this point each part is switched off only if the model has it.
    if (!model || !model->VerifyAuthentic || dev->nEMFSpool == 0) return;
    const RdrDeviceOption* table = Rdr_DeviceOptions();
    if (model->UserAuthentication) Rdr_SetDevOptionValue(dev, table, "DevUserAuthentication", "DevUserAuthentic_Dis");
    if (model->AccountTrack) Rdr_SetDevOptionValue(dev, table, "DevAccountTrack", "DevAccountTrack_Dis");
    if (model->AuthenticationVerify) dev->nVerifyAuthentic = 0;
    if (model->PopupUserSettingDlg) {
        dev->nPopupAuthenticDlg = 0;
        dev->nPopupUserSettingDlg = 0;
    }
}

BOOL WriteOperatorByte(RDR_PDEV* pdev, BYTE op) { return Rdr_WriteBytes(pdev, &op, 1); }

// Escape 0x10005: the copy reads its settings from its own working copy, with the first held page's
// settings applied.
void PointCopyAtItself(RDR_PDEV* source, BYTE* out) {
    // The byte copy still holds the source's pdmWork, which points into the live record. It is
    // redirected to the copy's own dmWork, so applying the first held page's settings changes the
    // copy and leaves the running job alone. The other pointers in the copy keep their values and
    // still refer to the source's memory.
    RDR_PDEV* copy = reinterpret_cast<RDR_PDEV*>(out);
    DevModeWork* own = &copy->dmWork;
    std::memcpy(out + offsetof(RDR_PDEV, pdmWork), &own, sizeof own);
    if (source->nPageSegments && source->pPageSegments)
        Rdr_ApplyPageSettings(&own->DevMode.OEMDev, &source->pPageSegments[0].Settings);
}

}  // namespace

void Rdr_TakeDocumentName(WCHAR* target, DWORD chars, const WCHAR* source, DWORD sourceChars) {
    // Clearing the whole target first guarantees the terminator, because the loop stops one
    // character short of the end. A 260-character target takes at most 259 characters. The text
    // also ends at a line feed, at a zero, or at sourceChars, so the source needs no terminator of
    // its own.
    std::memset(target, 0, chars * sizeof(WCHAR));
    for (DWORD i = 0; i + 1 < chars && i < sourceChars && source[i] && source[i] != u'\n'; ++i) target[i] = source[i];
}

// Returns 1 when a code was carried out and 0 for an unknown code, a short buffer or a refused
// value. Inputs are read with memcpy into locals, so the caller's buffer needs no alignment in
// those cases. Texts and blocks are copied into the record; only a form file handle is taken over
// from the caller.
ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG code, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
    const BYTE* in = static_cast<const BYTE*>(pvIn);
    BYTE* out = static_cast<BYTE*>(pvOut);
    // A null buffer counts as having size 0, so the size tests below also cover missing pointers.
    const ULONG inSize = in ? cbIn : 0;
    const ULONG outSize = out ? cbOut : 0;
    ULONG selector = code;
    if (code == kQueryEscSupport) {
        // A query passes the code it asks about as a 16-bit word. The private codes do not fit in
        // one: 0x20009 would arrive as 9 and be answered with 0. Only codes 8 and 17 are reported
        // as supported.
        if (inSize < 2) return 0;
        WORD asked;
        std::memcpy(&asked, in, 2);
        selector = asked;
    }
    RDR_PDEV* pdev = Rdr_PdevOfSurface(pso);
    if (!pdev) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Reads the first four input bytes without checking the size; each case has to test for them
    // before calling it.
    auto value32 = [&]() {
        DWORD v;
        std::memcpy(&v, in, 4);
        return v;
    };
    if (code == kQueryEscSupport) return selector == kQueryEscSupport || selector == kSetCopyCount ? 1 : 0;

    switch (code) {
        case kSetCopyCount:
            // Input and output are both optional here. With only an output buffer the call reads
            // the current count, and with both it returns the count just set.
            if (inSize >= 4) pdev->dwCopies = value32();
            if (outSize >= 4) std::memcpy(out, &pdev->dwCopies, 4);
            return 1;

        case 0x10001:
        case 0x10005:
            if (outSize < sizeof(RDR_PDEV)) return 0;
            std::memcpy(out, pdev, sizeof(RDR_PDEV));
            if (code == 0x10005) PointCopyAtItself(pdev, out);
            return 1;
        case 0x10004: {
            if (outSize < 1) return 0;
            // The kept sheet orientation is used only when the job needs imposition and a value
            // was really kept; otherwise the orientation is worked out anew.
            out[0] = Rdr_NeedsImposition(pdev) && pdev->xl.wOrientationKept ? pdev->xl.bySheetOrientation
                                                                            : Rdr_ImposedOrientation(pdev);
            return 1;
        }

        case 0x20001:
        case 0x20002:
        case 0x20004:
        case 0x20011:
        case 0x20012:
        case 0x20013:
        case 0x20014: {
            if (inSize < 4) return 0;
            // Seven codes share one size test and one store, and differ only in the DWORD they
            // set. The last branch stands for 0x20014, so a code added to the case labels needs
            // its own branch too.
            DWORD* field = code == 0x20001   ? &pdev->xl.bDriverDrawing
                           : code == 0x20002 ? &pdev->bTabSheet
                           : code == 0x20004 ? &pdev->dwTabParam
                           : code == 0x20011 ? &pdev->bTabPage
                           : code == 0x20012 ? &pdev->bTabProcReady
                           : code == 0x20013 ? &pdev->bTabProcPost
                                             : &pdev->bSeparateSheet;
            *field = value32();
            return 1;
        }
        case 0x20009:
            if (inSize < 4) return 0;
            // Two 16-bit values, x and then y. They are stored first because XL_SetPageOrigin is
            // given only the record and no coordinates.
            std::memcpy(&pdev->xl.ptPageOriginX, in, 2);
            std::memcpy(&pdev->xl.ptPageOriginY, in + 2, 2);
            XL_SetPageOrigin(pdev);
            return 1;
        case 0x2000a: return InstallPerPageList(pdev, in, inSize);
        case 0x2000d: {
            if (inSize < 5) return 0;
            const DWORD index = value32();
            // An index within the held pages marks that page. Any other index, or a job without
            // held pages, marks the current page's record instead, so an index out of range is not
            // an error.
            PageSettings* page =
                index < pdev->nPageSegments && pdev->pPageSegments
                    ? &pdev->pPageSegments[index].Settings
                    : reinterpret_cast<PageSettings*>(pdev->abCurPageRecord + offsetof(PageSegment, Settings));
            reinterpret_cast<BYTE*>(page)[kTabPageMarkAt] = in[4];
            return 1;
        }
        case 0x2000e:
            if (!pdev->pPerPageList) return 0;
            // Clearing the pointer after the free matters, because InstallPerPageList and
            // DrvDisablePDEV free whatever it still holds.
            GlobalFree(pdev->pPerPageList);
            pdev->pPerPageList = nullptr;
            return 1;
        case 0x2000f:
            if (inSize < kUserSettingsBlockSize) return 0;
            TakeUserSettingsBlock(pdev, in);
            return 1;
        case 0x20010: {
            if (outSize < 4) return 0;
            const DWORD installed = pdev->pPerPageList ? 1 : 0;
            std::memcpy(out, &installed, 4);
            return 1;
        }
        case 0x20015:
            if (inSize < kUserAuthRecordSize) return 0;
            TakeUserAuthRecord(pdev, in);
            return 1;
        case 0x20016:
            if (inSize < 4) return 0;
            SetNamedOptionValues(pdev, "DevUserAuthentication", static_cast<LONG>(value32()));
            return 1;

        case 0x30002:
            WriteOperatorByte(pdev, 0x74);  // SetPageDefaultCTM
            return 1;
        case 0x30003:
            WriteOperatorByte(pdev, 0x69);  // SetClipToPage
            return 1;
        case 0x30004:
            if (inSize < 1) return 0;
            Rdr_OpenSection(pdev);
            return 1;
        case 0x30005: {
            if (inSize < 1) return 0;
            CHAR name[64] = {};
            // The name ends at a zero byte, at the end of the input or after 63 characters,
            // whichever comes first. The zeroed buffer supplies the terminator.
            for (ULONG i = 0; i + 1 < sizeof name && i < inSize && in[i]; ++i) name[i] = static_cast<CHAR>(in[i]);
            Rdr_CloseSection(pdev, name);
            return 1;
        }
        case 0x30006: Rdr_PrintTabProcPost(pdev); return 1;
        case 0x30007:
            if (inSize < 27) return 0;
            std::memcpy(pdev->szJobIdText, in, 27);
            // The last byte is overwritten, so the text is terminated whatever the caller sent,
            // with at most 26 characters kept.
            pdev->szJobIdText[26] = 0;
            return 1;
        case 0x30008:
        case 0x30009:
        case 0x3000A:
        case 0x3000F:
        // These codes are accepted and answered with success, but they change nothing in the
        // record.
        case 0x30010: return 1;
        case 0x3000B: Rdr_ResetTransformState(pdev); return 1;
        case 0x3000C: Rdr_ResetPageState(pdev); return 1;
        case 0x3000D: Rdr_RemoveSoftFonts(pdev); return 1;
        case 0x3000E: Rdr_AppendToLastPage(pdev); return 1;
        case 0x30011:
            if (inSize < 9) return 0;
            std::memcpy(pdev->szJobDate, in, 9);
            pdev->szJobDate[8] = 0;
            return 1;
        case 0x30012: Rdr_BeginSeparateSheet(pdev); return 1;
        case 0x30013: Rdr_EndSeparateSheet(pdev); return 1;
        case 0x30014: ClearDeviceAuthentication(pdev); return 1;
        case 0x30015:
            // The caller has to pass a whole OEMDEV although a single field is taken from it.
            if (inSize < sizeof(OEMDEV)) return 0;
            Rdr_OemDev(pdev)->bCopyProtect = reinterpret_cast<const OEMDEV*>(in)->bCopyProtect;
            return 1;
        case 0x30018: {
            // The output buffer is optional, but one that is given must hold all 451 bytes. This
            // is tested before anything changes, so a refused call leaves the current watermark in
            // place.
            if (inSize < kWatermarkHandOver || (out && cbOut < kWatermarkHandOver)) return 0;
            OEMDEV* dm = Rdr_OemDev(pdev);
            if (out) {
                // The current position and record are handed out before the new ones overwrite
                // them, which lets the caller put them back later.
                std::memcpy(out, &dm->wWmkListPos, 2);
                std::memcpy(out + 2, &dm->WmkInfo, sizeof dm->WmkInfo);
            }
            std::memcpy(&dm->wWmkListPos, in, 2);
            std::memcpy(&dm->WmkInfo, in + 2, sizeof dm->WmkInfo);
            return 1;
        }
        case 0x30019:
            if (inSize < 4) return 0;
            // A zero value is accepted and changes nothing.
            if (value32() != 0) {
                const BYTE method = 3;
                Rdr_TakeOutputMethod(&Rdr_OemDev(pdev)->nOutputMethod, &method, pdev->hPrinter);
            }
            return 1;

        case 0x40001: {
            if (inSize < sizeof(HANDLE)) return 0;
            HANDLE file;
            std::memcpy(&file, in, sizeof file);
            if (!IsWritableFormFile(file)) {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            // The record owns the form file from now on, and DrvDisablePDEV closes it. An earlier
            // file is closed here, unless the same handle is passed again, which would otherwise
            // be closed and then kept.
            if (pdev->hFormFile && pdev->hFormFile != INVALID_HANDLE_VALUE && pdev->hFormFile != file)
                CloseHandle(pdev->hFormFile);
            pdev->hFormFile = file;
            return 1;
        }
        case 0x40002:
        case 0x40011:
        case 0x40013:
        case 0x40016:
        // All five codes set the same flag, and the group below reads it back. No escape clears
        // it.
        case 0x40030: pdev->bDiscardOutput = 1; return 1;
        case 0x40003:
        case 0x40012:
        case 0x40014:
        case 0x40017:
        case 0x40031:
            if (outSize < 4) return 0;
            std::memcpy(out, &pdev->bDiscardOutput, 4);
            return 1;
        case 0x40004:
        case 0x40010:
            if (inSize < sizeof(OEMDEV)) return 0;
            std::memcpy(Rdr_OemDev(pdev), in, sizeof(OEMDEV));
            return 1;
        case 0x40005:
            if (inSize < sizeof pdev->MiddleServerLogin) return 0;
            std::memcpy(pdev->MiddleServerLogin, in, sizeof pdev->MiddleServerLogin);
            return 1;
        case 0x40015: {
            if (inSize < kDocNameInput) return 0;
            WCHAR name[MAX_PATH] = {};
            // MAX_PATH characters are 520 bytes, the least input accepted, so the local array is
            // always filled. It may then have no terminator, which is why Rdr_TakeDocumentName
            // gets the source length.
            std::memcpy(name, in, sizeof name < inSize ? sizeof name : inSize);
            Rdr_TakeDocumentName(pdev->szDocName, MAX_PATH, name, MAX_PATH);
            OEMDEV* dm = Rdr_OemDev(pdev);
            // Copied from the name already cut in the record, so the settings and the record hold
            // the same text.
            Rdr_TakeDocumentName(dm->szDocumentName, 260, pdev->szDocName, MAX_PATH);
            return 1;
        }
        case 0x40020:
            if (inSize < sizeof(DEVOPTION)) return 0;
            std::memcpy(Rdr_DevOption(pdev), in, sizeof(DEVOPTION));
            return 1;

        case 0x60001: {
            if (inSize < 2 || outSize < sizeof(HeldPageRecord)) return 0;
            // The index is signed, so a negative one is refused before the comparison with the
            // page count.
            SHORT index;
            std::memcpy(&index, in, 2);
            if (index < 0 || index >= static_cast<LONG>(pdev->nPageSegments) || !pdev->pPageSegments) return 0;
            std::memcpy(out, &pdev->pPageSegments[index], sizeof(HeldPageRecord));
            return 1;
        }
        case 0x60002: pdev->bCancelHeldJob = 1; return 1;
        case 0x60003:
            WriteOperatorByte(pdev, 0x61);  // PushGS
            return 1;
        case 0x60004: XL_PopGS(pdev); return 1;
        case 0x70001: {
            if (inSize < 4) return 0;
            // Entry 16 of the custom paper rows (100 bytes each after the two counts), text at byte 34.
            BYTE* text = pdev->abCustomPaper + 4 + 16 * 100 + 34;
            // At most seven characters are taken, counted in whole UTF-16 units: 5 input bytes
            // give 2 characters, and 40 bytes give 7. The target is byte 4 + 1,600 + 34 = 1,638 of
            // the table.
            const ULONG chars = inSize / 2 < 7 ? inSize / 2 : 7;
            std::memcpy(text, in, chars * 2);
            return 1;
        }
        default: return 0;
    }
}
