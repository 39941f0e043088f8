// The job DC as the print-time steps see it: the table of calls, the device-record copy, the escapes,
// the procedure library of one step, the device-option predicates and the values of each job.
#include "udc_job_dc.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "device_options.h"
#include "model_data.h"
#include "settings_records.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/spooler.h"
#include "win/strings.h"

namespace {

// Asks for the size first, because the metrics are followed by name strings and need more than the
// bare structure. Without an outline font the size query gives 0, so the result is FALSE and the
// box stays untouched.
BOOL OutlineFontBox(HDC hdc, RECT* box) {
    const UINT need = GetOutlineTextMetricsW(hdc, 0, nullptr);
    if (need < sizeof(OUTLINETEXTMETRICW)) return FALSE;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[need]);
    if (!buffer) return FALSE;
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.get());
    if (!GetOutlineTextMetricsW(hdc, need, metrics)) return FALSE;
    *box = metrics->otmrcFontBox;
    return TRUE;
}

// When no path can be built the answer is null; the bare file name is not handed to LoadLibraryW,
// so its search order does not come into play.
HMODULE LoadCompanion(LPCWSTR file) {
    WCHAR path[MAX_PATH];
    if (!UduCompanionPath(file, path)) return nullptr;
    return LoadLibraryW(path);
}

FARPROC CompanionProc(HMODULE module, LPCSTR name) { return module ? GetProcAddress(module, name) : nullptr; }

void FreeCompanion(HMODULE module) {
    if (module) FreeLibrary(module);
}

// Reads PRINTER_INFO_2, opens the printer by its name and cancels the job; every failure is ignored.
void CancelSpoolJob(HANDLE printer, DWORD jobId) {
    DWORD need = 0;
    // The size query is expected to fail; its result is the byte count in need, and 0 means there
    // is nothing to read.
    GetPrinterW(printer, 2, nullptr, 0, &need);
    if (!need) return;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(printer, 2, info.get(), need, &need)) return;
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    HANDLE own = nullptr;
    // pPrinterName points into the info buffer, so that buffer has to live until the printer is
    // open. The caller's handle is left as it was, and the job is cancelled through this second
    // one.
    if (!p2->pPrinterName || !OpenPrinterW(p2->pPrinterName, &own, nullptr)) return;
    // Level 0 with a null record changes no job settings; the call carries just the cancel
    // command.
    SetJobW(own, jobId, 0, nullptr, JOB_CONTROL_CANCEL);
    ClosePrinter(own);
}

// Filled by position, so the order must match UduJobServices exactly. Members of the same
// signature, such as BeginPath and EndPath, would swap without a compile error.
const UduJobServices kPlatform = {
    ExtEscape,
    SaveDC,
    RestoreDC,
    GetGraphicsMode,
    SetWorldTransform,
    SetMapMode,
    EnumFontFamiliesExW,
    CreateFontIndirectW,
    SelectObject,
    DeleteObject,
    OutlineFontBox,
    SetTextColor,
    SetBkMode,
    GetTextAlign,
    SetTextAlign,
    GetTextMetricsW,
    GetTextExtentPoint32W,
    ExtTextOutW,
    TextOutW,
    BeginPath,
    EndPath,
    StrokeAndFillPath,
    ExtCreatePen,
    CreatePen,
    CreateSolidBrush,
    GetStockObject,
    SetPolyFillMode,
    SetROP2,
    Polyline,
    Rectangle,
    SetViewportOrgEx,
    SetViewportExtEx,
    SetWindowExtEx,
    SetWindowOrgEx,
    GetDeviceCaps,
    Sleep,
    LoadCompanion,
    CompanionProc,
    FreeCompanion,
    UduBoundProc,
    CancelSpoolJob,
};

// Not null at any time: it starts at the platform table, and UduSetJobServices turns null back
// into that table.
const UduJobServices* g_services = &kPlatform;

// Guards both the job map and g_currentJobId. It is not recursive, so code holding it must not
// call UduJobOf, UduDropJob or the job identifier functions.
std::mutex g_jobsLock;
std::map<HDC, std::unique_ptr<UduJobValues>>& Jobs() {
    // A plain static: the library is loaded and freed for single jobs, and its tables go with it.
    static std::map<HDC, std::unique_ptr<UduJobValues>> jobs;
    return jobs;
}
CHAR g_currentJobId[27] = {};

// The volatile writes keep the compiler from dropping the clearing as dead stores just before the
// memory is freed.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// The selected value of a device option of the model's table.
const OptionItem* SelectedValue(const DEVOPTION* devOption, LPCSTR option) {
    return SelectedDeviceOption(UdcDeviceOptions(), devOption, option);
}

}  // namespace

const UduJobServices& UduJob() { return *g_services; }
// Keeps the pointer, not a copy, so a replacement table must outlive its use.
void UduSetJobServices(const UduJobServices* services) { g_services = services ? services : &kPlatform; }
const UduJobServices& UduPlatformJobServices() { return kPlatform; }

// Three outcomes: a filled copy, an empty one with *noMemory true, or an empty one with *noMemory
// false when the escape failed. Test the copy before calling pdev(), oem() or devOption(); their
// pointers end with it.
UduPdevCopy UduReadPdevCopy(HDC hdc, bool* noMemory) {
    if (noMemory) *noMemory = false;
    UduPdevCopy copy;
    copy.bytes.reset(new (std::nothrow) BYTE[sizeof(RDR_PDEV)]());
    if (!copy.bytes) {
        if (noMemory) *noMemory = true;
        return copy;
    }
    if (UduJob().ExtEscape(hdc, 0x10001, 0, nullptr, static_cast<int>(sizeof(RDR_PDEV)),
                           reinterpret_cast<LPSTR>(copy.bytes.get())) <= 0)
        copy.bytes.reset();
    return copy;
}

// Reads through the copy without a test, so the caller must pass one that is not empty.
LONG UduPageWidth(const UduPdevCopy& copy) { return static_cast<LONG>(copy.pdev()->adwPageGeometry[2][6]); }
LONG UduPageHeight(const UduPdevCopy& copy) { return static_cast<LONG>(copy.pdev()->adwPageGeometry[2][7]); }

BOOL UduEscape(HDC hdc, DWORD code, const void* in, DWORD size) {
    return UduJob().ExtEscape(hdc, static_cast<int>(code), static_cast<int>(size), static_cast<LPCSTR>(in), 0,
                              nullptr) > 0;
}

BOOL UduEscapeDword(HDC hdc, DWORD code, DWORD value) { return UduEscape(hdc, code, &value, 4); }

DWORD UduQueryDword(HDC hdc, DWORD code) {
    DWORD value = 0;
    // A failed escape and a true answer of 0 look the same to the caller.
    if (UduJob().ExtEscape(hdc, static_cast<int>(code), 0, nullptr, 4, reinterpret_cast<LPSTR>(&value)) <= 0) return 0;
    return value;
}

// Each object holds its own load of the library and gives it back in the destructor, so a pointer
// from Proc must not be used after the object is gone. The table should not be replaced in
// between, as loading and freeing both go through it.
UduStepLibrary::UduStepLibrary() : module_(UduJob().LoadStepLibrary(u"ZELTOR_U.DLL")) {}
UduStepLibrary::~UduStepLibrary() {
    if (module_) UduJob().FreeStepLibrary(module_);
}
FARPROC UduStepLibrary::Proc(LPCSTR name) const { return module_ ? UduJob().StepProc(module_, name) : nullptr; }

void UduDevOptionValueName(const DEVOPTION* devOption, LPCSTR option, CHAR (&value)[32]) {
    std::memset(value, 0, sizeof value);
    // Copies at most 31 bytes, so the last byte keeps the zero set above and ends the text.
    if (const OptionItem* v = SelectedValue(devOption, option)) std::memcpy(value, v->szName, 31);
}

BOOL UduIsDevOptionValue(const DEVOPTION* devOption, LPCSTR option, LPCSTR value) {
    CHAR selected[32];
    UduDevOptionValueName(devOption, option, selected);
    // A missing option yields "", which matches nothing, not even an empty value.
    return selected[0] && std::strcmp(selected, value) == 0;
}

LONG UduDevOptionIndex(const DEVOPTION* devOption, LPCSTR option) {
    const DeviceOptionRow* table = UdcDeviceOptions();
    if (!table || !devOption) return -1;
    // The row number in the model's table is also the index into nOptionValue, so the order of the
    // rows matters. An empty name ends the table.
    for (DWORD i = 0; table[i].szName[0] && i < DEVOPTION_OPTION_MAX; ++i)
        if (std::strncmp(table[i].szName, option, sizeof table[i].szName) == 0) return devOption->nOptionValue[i];
    return -1;
}

BOOL UduIsDevUserAuthenticOn(const DEVOPTION* devOption) {
    const ModelData* model = UdcModel();
    if (!model || !model->UserAuthentication) return FALSE;
    CHAR value[32];
    UduDevOptionValueName(devOption, "DevUserAuthentication", value);
    if (!value[0] || std::strcmp(value, "DevUserAuthentic_Dis") == 0) return FALSE;
    // The InterSV value counts as on just when the model sets InterimAuthenticSetting; other
    // values that get this far count as on regardless.
    return std::strcmp(value, "DevUserAuthentic_InterSV") != 0 || model->InterimAuthenticSetting;
}

BOOL UduIsDevAccountTrackOn(const DEVOPTION* devOption) {
    const ModelData* model = UdcModel();
    if (!model || !model->AccountTrackSetting) return FALSE;
    CHAR value[32];
    UduDevOptionValueName(devOption, "DevAccountTrack", value);
    return value[0] && std::strcmp(value, "DevAccountTrack_Dis") != 0;
}

// Tests InterimAuthenticSetting but not UserAuthentication, so TRUE here does not by itself mean
// that UduIsDevUserAuthenticOn is TRUE.
BOOL UduIsDevUserAuthenticInterSV(const DEVOPTION* devOption) {
    const ModelData* model = UdcModel();
    return model && model->InterimAuthenticSetting &&
           UduIsDevOptionValue(devOption, "DevUserAuthentication", "DevUserAuthentic_InterSV");
}

BOOL UduFixedSecurePrint(HANDLE printer, const DEVOPTION* devOption) {
    return IsSecurePrintFixedOnPrinter(printer, UdcModel(), devOption, UdcDeviceOptions());
}

// Builds the packed record from byte offsets in OEMDEV. Whatever the two tables do not cover,
// including byReserved, stays zero.
void UduBuildUserAuthRecord(UserAuthRecord* record, const OEMDEV* oemDev) {
    std::memset(record, 0, sizeof *record);
    const BYTE* oem = reinterpret_cast<const BYTE*>(oemDev);
    BYTE* out = reinterpret_cast<BYTE*>(record);
    struct Raw {
        DWORD to, size, from;
    };
    // Each row is target offset, byte count, source offset: {163, 81, 9328} fills byUserPass. The
    // asserts beside UserAuthRecord pin the targets; the source offsets must be kept in step with
    // OEMDEV by hand.
    static constexpr Raw kRaw[] = {{0, 1, 9164},   {163, 81, 9328}, {244, 2, 9410},  {272, 73, 9438},
                                   {345, 2, 9512}, {347, 2, 1858},  {529, 73, 2040}, {602, 2, 2114}};
    struct Text {
        DWORD to, chars, from;
    };
    static constexpr Text kText[] = {{1, 81, 9166}, {246, 13, 9412}, {349, 81, 1860}, {511, 9, 2022}};
    for (const Raw& r : kRaw) std::memcpy(out + r.to, oem + r.from, r.size);
    // Texts are zero behind their end, whatever the source held there.
    for (const Text& t : kText) {
        // Stops one character short of the field, so a zero remains at the end: the 13-character
        // department name takes at most 12.
        for (DWORD i = 0; i + 1 < t.chars; ++i) {
            WCHAR c;
            // Goes through memcpy because the record is packed and some targets are odd, such as
            // offset 1, where a direct WCHAR access would be misaligned.
            std::memcpy(&c, oem + t.from + 2 * i, 2);
            if (!c) break;
            std::memcpy(out + t.to + 2 * i, &c, 2);
        }
    }
}

// With create set, a DC that already has values gets a fresh zeroed set, so all the has-flags
// start FALSE. The lock is released on return; the pointer stays good until the next create or
// drop for the same DC.
UduJobValues* UduJobOf(HDC hdc, bool create) {
    std::lock_guard<std::mutex> lock(g_jobsLock);
    auto it = Jobs().find(hdc);
    if (it != Jobs().end() && !create) return it->second.get();
    if (!create) return nullptr;
    // Allocated before the old values are touched, so running out of memory leaves the earlier job
    // in place.
    std::unique_ptr<UduJobValues> job(new (std::nothrow) UduJobValues());
    if (!job) return nullptr;
    // Must come before the assignment below, which frees the old values with their encoded
    // passwords.
    if (it != Jobs().end()) Wipe(it->second.get(), sizeof(UduJobValues));
    UduJobValues* raw = job.get();
    Jobs()[hdc] = std::move(job);
    return raw;
}

void UduDropJob(HDC hdc) {
    std::lock_guard<std::mutex> lock(g_jobsLock);
    auto it = Jobs().find(hdc);
    if (it == Jobs().end()) return;
    Wipe(it->second.get(), sizeof(UduJobValues));
    Jobs().erase(it);
}

// Gives an empty text until a first identifier has been set.
void UduCurrentJobId(CHAR (&id)[27]) {
    std::lock_guard<std::mutex> lock(g_jobsLock);
    std::memcpy(id, g_currentJobId, sizeof id);
}

void UduSetCurrentJobId(const CHAR (&id)[27]) {
    std::lock_guard<std::mutex> lock(g_jobsLock);
    std::memcpy(g_currentJobId, id, sizeof g_currentJobId);
    // Forces the end of the text, whatever the caller's last byte was.
    g_currentJobId[26] = 0;
}

// Returns a pointer into the same string, and null for null. Only the leading run goes: \\srv\prn
// becomes srv\prn.
LPCWSTR UduSkipBackslashes(LPCWSTR name) {
    while (name && *name == u'\\') ++name;
    return name;
}

// The names are filled in turn, so on FALSE the maker, and perhaps the printer name, may already
// be set.
BOOL UduJobNames(HANDLE printer, WCHAR (&maker)[MAX_PATH], WCHAR (&printerName)[MAX_PATH],
                 WCHAR (&driverName)[MAX_PATH]) {
    std::memset(maker, 0, sizeof maker);
    std::memset(printerName, 0, sizeof printerName);
    std::memset(driverName, 0, sizeof driverName);
    typedef void(WINAPI * CompanyProc)(LPWSTR, DWORD);
    // Without the export the model's vendor key name stands in: it is the same name unless the model
    // data sets another.
    UduStepLibrary library;
    if (auto company = reinterpret_cast<CompanyProc>(library.Proc("GetCompanyName"))) company(maker, MAX_PATH);
    if (!maker[0]) lstrcpynW(maker, UdcVendorName(), MAX_PATH);
    DWORD need = 0;
    GetPrinterW(printer, 1, nullptr, 0, &need);
    if (!need) return FALSE;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(printer, 1, info.get(), need, &need)) return FALSE;
    const auto* p1 = reinterpret_cast<const PRINTER_INFO_1W*>(info.get());
    if (!p1->pName) return FALSE;
    lstrcpynW(printerName, p1->pName, MAX_PATH);
    // Reset so that a failing driver query is not taken for the size left over from the printer
    // query.
    need = 0;
    GetPrinterDriverW(printer, nullptr, 1, nullptr, 0, &need);
    if (!need) return FALSE;
    std::unique_ptr<BYTE[]> driver(new (std::nothrow) BYTE[need]);
    if (!driver || !GetPrinterDriverW(printer, nullptr, 1, driver.get(), need, &need)) return FALSE;
    const auto* d1 = reinterpret_cast<const DRIVER_INFO_1W*>(driver.get());
    if (!d1->pName) return FALSE;
    lstrcpynW(driverName, d1->pName, MAX_PATH);
    return TRUE;
}
