// What the print-time steps use of a job: the GDI calls they make on the job's DC (through one table, so
// that a test can stand in for the DC), the copy of the rendering core's device record, the private
// escapes, the user-interface procedure library loaded for one step, and the values one job carries from
// its start to its first page (kept with the job's DC, never in a place two jobs share).
#pragma once
#include <cstddef>
#include <memory>

#include "rdr_pdev.h"
#include "udc_module.h"
#include "udc_user_store.h"
#include "win/gdi.h"
#include "win/types.h"

// The GDI and spooler calls of the print-time steps.
struct UduJobServices {
    int(WINAPI* ExtEscape)(HDC, int, int, LPCSTR, int, LPSTR);
    int(WINAPI* SaveDC)(HDC);
    BOOL(WINAPI* RestoreDC)(HDC, int);
    int(WINAPI* GetGraphicsMode)(HDC);
    BOOL(WINAPI* SetWorldTransform)(HDC, const XFORM*);
    int(WINAPI* SetMapMode)(HDC, int);
    int(WINAPI* EnumFontFamiliesExW)(HDC, LPLOGFONTW, FONTENUMPROCW, LPARAM, DWORD);
    HFONT(WINAPI* CreateFontIndirectW)(const LOGFONTW*);
    HGDIOBJ(WINAPI* SelectObject)(HDC, HGDIOBJ);
    BOOL(WINAPI* DeleteObject)(HGDIOBJ);
    // The font box (otmrcFontBox) of the selected font; FALSE when the metrics cannot be read.
    BOOL (*GetFontBox)(HDC, RECT*);
    COLORREF(WINAPI* SetTextColor)(HDC, COLORREF);
    int(WINAPI* SetBkMode)(HDC, int);
    UINT(WINAPI* GetTextAlign)(HDC);
    UINT(WINAPI* SetTextAlign)(HDC, UINT);
    BOOL(WINAPI* GetTextMetricsW)(HDC, TEXTMETRICW*);
    BOOL(WINAPI* GetTextExtentPoint32W)(HDC, LPCWSTR, int, SIZE*);
    BOOL(WINAPI* ExtTextOutW)(HDC, int, int, UINT, const RECT*, LPCWSTR, UINT, const INT*);
    BOOL(WINAPI* TextOutW)(HDC, int, int, LPCWSTR, int);
    BOOL(WINAPI* BeginPath)(HDC);
    BOOL(WINAPI* EndPath)(HDC);
    BOOL(WINAPI* StrokeAndFillPath)(HDC);
    HPEN(WINAPI* ExtCreatePen)(DWORD, DWORD, const LOGBRUSH*, DWORD, const DWORD*);
    HPEN(WINAPI* CreatePen)(int, int, COLORREF);
    HBRUSH(WINAPI* CreateSolidBrush)(COLORREF);
    HGDIOBJ(WINAPI* GetStockObject)(int);
    int(WINAPI* SetPolyFillMode)(HDC, int);
    int(WINAPI* SetROP2)(HDC, int);
    BOOL(WINAPI* Polyline)(HDC, const POINT*, int);
    BOOL(WINAPI* Rectangle)(HDC, int, int, int, int);
    BOOL(WINAPI* SetViewportOrgEx)(HDC, int, int, LPPOINT);
    BOOL(WINAPI* SetViewportExtEx)(HDC, int, int, LPSIZE);
    BOOL(WINAPI* SetWindowExtEx)(HDC, int, int, LPSIZE);
    BOOL(WINAPI* SetWindowOrgEx)(HDC, int, int, LPPOINT);
    int(WINAPI* GetDeviceCaps)(HDC, int);
    void(WINAPI* Sleep)(DWORD);
    // The user-interface procedure library for one step (null when it does not load), its exports, and
    // the exports bound at start-up.
    HMODULE (*LoadStepLibrary)(LPCWSTR file);
    FARPROC (*StepProc)(HMODULE, LPCSTR);
    void (*FreeStepLibrary)(HMODULE);
    FARPROC (*BoundProc)(UduBound);
    // Cancels the spooler's job (errors ignored).
    void (*CancelJob)(HANDLE printer, DWORD jobId);
};

const UduJobServices& UduJob();
// Replaces the table (null: the platform's own); for tests.
void UduSetJobServices(const UduJobServices* services);
const UduJobServices& UduPlatformJobServices();

// ---- the device-record copy ----
// A zero-filled copy of the rendering core's record, filled with escape 0x10001.
struct UduPdevCopy {
    std::unique_ptr<BYTE[]> bytes;
    RDR_PDEV* pdev() const { return reinterpret_cast<RDR_PDEV*>(bytes.get()); }
    OEMDEV* oem() const { return &pdev()->dmWork.DevMode.OEMDev; }
    DEVOPTION* devOption() const { return &pdev()->dmWork.DevModeExt.DevOption; }
    explicit operator bool() const { return bytes != nullptr; }
};
// The copy, or an empty one when there is no memory (*noMemory set) or the escape fails.
UduPdevCopy UduReadPdevCopy(HDC hdc, bool* noMemory = nullptr);
// Width and height of the drawable page area in device pixels.
LONG UduPageWidth(const UduPdevCopy& copy);
LONG UduPageHeight(const UduPdevCopy& copy);

// ---- escapes ----
// ExtEscape with an input only; TRUE when the core answered above 0.
BOOL UduEscape(HDC hdc, DWORD code, const void* in = nullptr, DWORD size = 0);
BOOL UduEscapeDword(HDC hdc, DWORD code, DWORD value);
// A 4-byte answer (the discard switch); 0 when the escape fails.
DWORD UduQueryDword(HDC hdc, DWORD code);

// ---- the user-interface procedure library for one step ----
class UduStepLibrary {
public:
    UduStepLibrary();
    ~UduStepLibrary();
    UduStepLibrary(const UduStepLibrary&) = delete;
    UduStepLibrary& operator=(const UduStepLibrary&) = delete;
    explicit operator bool() const { return module_ != nullptr; }
    FARPROC Proc(LPCSTR name) const;

private:
    HMODULE module_ = nullptr;
};

// ---- model and device-option predicates ----
// The option-value name of a device option in DEVOPTION, or "" when the model has no such option.
void UduDevOptionValueName(const DEVOPTION* devOption, LPCSTR option, CHAR (&value)[32]);
BOOL UduIsDevOptionValue(const DEVOPTION* devOption, LPCSTR option, LPCSTR value);
// The value index of a device option (-1 when the model has no such option).
LONG UduDevOptionIndex(const DEVOPTION* devOption, LPCSTR option);
BOOL UduIsDevUserAuthenticOn(const DEVOPTION* devOption);
BOOL UduIsDevAccountTrackOn(const DEVOPTION* devOption);
BOOL UduIsDevUserAuthenticInterSV(const DEVOPTION* devOption);
// Secure print fixed by the printer.
BOOL UduFixedSecurePrint(HANDLE printer, const DEVOPTION* devOption);

// ---- the authentication values of a job ----
#pragma pack(push, 1)
struct UserAuthRecord {
    BYTE bUserType;
    WCHAR szUserName[81];
    BYTE byUserPass[81];
    WORD nUserPassLen;
    WCHAR szDepartmentName[13];
    BYTE byDepartmentPass[73];
    WORD nDepartmentPassLen;
    WORD nUserServerSetting;
    WCHAR szSecondUserName[81];
    WCHAR szSecondDepartmentName[9];
    BYTE bySecondPass[73];
    WORD nSecondPassLen;
    BYTE byReserved[299];
};
#pragma pack(pop)
static_assert(sizeof(UserAuthRecord) == 903);
static_assert(offsetof(UserAuthRecord, szUserName) == 1 && offsetof(UserAuthRecord, byUserPass) == 163 &&
              offsetof(UserAuthRecord, nUserPassLen) == 244 && offsetof(UserAuthRecord, szDepartmentName) == 246 &&
              offsetof(UserAuthRecord, byDepartmentPass) == 272 &&
              offsetof(UserAuthRecord, nDepartmentPassLen) == 345 &&
              offsetof(UserAuthRecord, nUserServerSetting) == 347 &&
              offsetof(UserAuthRecord, szSecondUserName) == 349 &&
              offsetof(UserAuthRecord, szSecondDepartmentName) == 511 &&
              offsetof(UserAuthRecord, bySecondPass) == 529 && offsetof(UserAuthRecord, nSecondPassLen) == 602);
void UduBuildUserAuthRecord(UserAuthRecord* record, const OEMDEV* oemDev);

// What one job carries from STARTDOC to its first STARTPAGE. The passwords in it are the encoded bytes.
struct UduJobValues {
    UserAuthRecord userAuth;
    BYTE middleServer[UDU_MIDDLE_SERVER_SIZE];
    BOOL hasUserAuth;
    UserAuthSettings userSettings;
    BOOL hasUserSettings;
    CHAR jobId[27];
    BOOL hasJobId;
    LONG devOptAuthType;
    BOOL hasDevOptAuthType;
    DWORD fixSecurePrint;
};
// The job of a DC: made (or replaced) at STARTDOC, taken by its first page, dropped when the document
// ends, aborts or the DC goes. Each is filled on one thread at a time (the DC's).
UduJobValues* UduJobOf(HDC hdc, bool create);
void UduDropJob(HDC hdc);
// The job identifier last made in the process (27 bytes, zero-terminated).
void UduCurrentJobId(CHAR (&id)[27]);
void UduSetCurrentJobId(const CHAR (&id)[27]);

// The maker name ("GetCompanyName" of the procedure library, else the vendor key name), printer name
// (PRINTER_INFO_1) and driver name of a printer; FALSE when the spooler does not answer.
BOOL UduJobNames(HANDLE printer, WCHAR (&maker)[MAX_PATH], WCHAR (&printerName)[MAX_PATH],
                 WCHAR (&driverName)[MAX_PATH]);
// The printer name without its leading backslashes.
LPCWSTR UduSkipBackslashes(LPCWSTR name);
