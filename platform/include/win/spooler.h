// The print spooler: printers, their drivers and their printer data. Printers live in the machine's
// registry under HKLM\System\CurrentControlSet\Control\Print\Printers\<name, '\' written as ','>, their
// data under its subkey "PrinterDriverData"; each user's own default DEVMODE under
// HKEY_USERS\<SID>\Printers\DevModePerUser (a value named after the printer).
#pragma once
#include "win/devmode.h"
#include "win/errors.h"
#include "win/types.h"

#ifndef ERROR_PRINTER_ALREADY_EXISTS
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#endif
#ifndef ERROR_INVALID_ENVIRONMENT
#define ERROR_INVALID_ENVIRONMENT 1805L
#endif

typedef DWORD ACCESS_MASK;

// Access rights of printer handles.
#define SERVER_ACCESS_ADMINISTER 0x00000001
#define SERVER_ACCESS_ENUMERATE 0x00000002
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040
#define PRINTER_ALL_ACCESS 0x000F000C
#define PRINTER_READ 0x00020008
#define PRINTER_WRITE 0x00020008
#define PRINTER_EXECUTE 0x00020008
#define SERVER_ALL_ACCESS 0x000F0003

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000
#define PRINTER_ATTRIBUTE_FAX 0x00004000
#define PRINTER_ATTRIBUTE_TS 0x00008000

#define PRINTER_CONTROL_PAUSE 1
#define PRINTER_CONTROL_RESUME 2

#define PRINTER_STATUS_PAUSED 0x00000001
#define PRINTER_STATUS_ERROR 0x00000002
#define PRINTER_STATUS_PENDING_DELETION 0x00000004
#define PRINTER_STATUS_PAPER_JAM 0x00000008
#define PRINTER_STATUS_PAPER_OUT 0x00000010
#define PRINTER_STATUS_MANUAL_FEED 0x00000020
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040
#define PRINTER_STATUS_OFFLINE 0x00000080
#define PRINTER_STATUS_IO_ACTIVE 0x00000100
#define PRINTER_STATUS_BUSY 0x00000200
#define PRINTER_STATUS_PRINTING 0x00000400
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000
#define PRINTER_STATUS_WAITING 0x00002000
#define PRINTER_STATUS_PROCESSING 0x00004000
#define PRINTER_STATUS_INITIALIZING 0x00008000
#define PRINTER_STATUS_WARMING_UP 0x00010000
#define PRINTER_STATUS_TONER_LOW 0x00020000
#define PRINTER_STATUS_NO_TONER 0x00040000
#define PRINTER_STATUS_PAGE_PUNT 0x00080000
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000
#define PRINTER_STATUS_DOOR_OPEN 0x00400000
#define PRINTER_STATUS_SERVER_UNKNOWN 0x00800000
#define PRINTER_STATUS_POWER_SAVE 0x01000000

#define PRINTER_ENUM_ICON8 0x00800000

// Directory-service actions of PRINTER_INFO_7W.
#define DSPRINT_PUBLISH 0x00000001
#define DSPRINT_UPDATE 0x00000002
#define DSPRINT_UNPUBLISH 0x00000004
#define DSPRINT_REPUBLISH 0x00000008
#define DSPRINT_PENDING 0x80000000

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    ACCESS_MASK DesiredAccess;
};
typedef PRINTER_DEFAULTSW* PPRINTER_DEFAULTSW;
typedef PRINTER_DEFAULTSW* LPPRINTER_DEFAULTSW;

struct PRINTER_INFO_1W {
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
};
struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PVOID pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};
struct PRINTER_INFO_4W {
    LPWSTR pPrinterName;
    LPWSTR pServerName;
    DWORD Attributes;
};
struct PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};
struct PRINTER_INFO_7W {
    LPWSTR pszObjectGUID;
    DWORD dwAction;
};
struct PRINTER_INFO_8W {
    LPDEVMODEW pDevMode;  // the printer's (global) default
};
struct PRINTER_INFO_9W {
    LPDEVMODEW pDevMode;  // the calling user's own default
};
typedef PRINTER_INFO_1W* PPRINTER_INFO_1W;
typedef PRINTER_INFO_1W* LPPRINTER_INFO_1W;
typedef PRINTER_INFO_2W* PPRINTER_INFO_2W;
typedef PRINTER_INFO_2W* LPPRINTER_INFO_2W;
typedef PRINTER_INFO_4W* PPRINTER_INFO_4W;
typedef PRINTER_INFO_4W* LPPRINTER_INFO_4W;
typedef PRINTER_INFO_5W* PPRINTER_INFO_5W;
typedef PRINTER_INFO_5W* LPPRINTER_INFO_5W;
typedef PRINTER_INFO_7W* PPRINTER_INFO_7W;
typedef PRINTER_INFO_7W* LPPRINTER_INFO_7W;
typedef PRINTER_INFO_8W* PPRINTER_INFO_8W;
typedef PRINTER_INFO_8W* LPPRINTER_INFO_8W;
typedef PRINTER_INFO_9W* PPRINTER_INFO_9W;
typedef PRINTER_INFO_9W* LPPRINTER_INFO_9W;

struct DRIVER_INFO_1W {
    LPWSTR pName;
};
struct DRIVER_INFO_2W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
};
struct DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    LPWSTR pDependentFiles;  // a list of paths, each ended by a NUL, the list by another
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
};
typedef DRIVER_INFO_1W* PDRIVER_INFO_1W;
typedef DRIVER_INFO_1W* LPDRIVER_INFO_1W;
typedef DRIVER_INFO_2W* PDRIVER_INFO_2W;
typedef DRIVER_INFO_2W* LPDRIVER_INFO_2W;
typedef DRIVER_INFO_3W* PDRIVER_INFO_3W;
typedef DRIVER_INFO_3W* LPDRIVER_INFO_3W;

#if defined(__LP64__) || defined(_WIN64)
static_assert(sizeof(PRINTER_DEFAULTSW) == 24 && sizeof(PRINTER_INFO_1W) == 32);
static_assert(sizeof(PRINTER_INFO_2W) == 136 && offsetof(PRINTER_INFO_2W, pDevMode) == 56);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104 && offsetof(PRINTER_INFO_2W, AveragePPM) == 132);
static_assert(sizeof(PRINTER_INFO_4W) == 24 && sizeof(PRINTER_INFO_5W) == 32 && sizeof(PRINTER_INFO_7W) == 16);
static_assert(sizeof(PRINTER_INFO_8W) == 8 && sizeof(PRINTER_INFO_9W) == 8);
static_assert(sizeof(DRIVER_INFO_1W) == 8 && sizeof(DRIVER_INFO_2W) == 48 && sizeof(DRIVER_INFO_3W) == 80);
#else
static_assert(sizeof(PRINTER_DEFAULTSW) == 12 && sizeof(PRINTER_INFO_1W) == 16);
static_assert(sizeof(PRINTER_INFO_2W) == 84 && offsetof(PRINTER_INFO_2W, pDevMode) == 28);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 52 && offsetof(PRINTER_INFO_2W, AveragePPM) == 80);
static_assert(sizeof(PRINTER_INFO_4W) == 12 && sizeof(PRINTER_INFO_5W) == 20 && sizeof(PRINTER_INFO_7W) == 8);
static_assert(sizeof(PRINTER_INFO_8W) == 4 && sizeof(PRINTER_INFO_9W) == 4);
static_assert(sizeof(DRIVER_INFO_1W) == 4 && sizeof(DRIVER_INFO_2W) == 24 && sizeof(DRIVER_INFO_3W) == 40);
#endif

// Opens a local printer by name (case-blind). pDefault NULL or access 0 ask for PRINTER_ACCESS_USE;
// administrative access is granted only to administrators (else ERROR_ACCESS_DENIED). An unknown name
// fails with ERROR_INVALID_PRINTER_NAME. Close with ClosePrinter.
WINPLAT_API BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
WINPLAT_API BOOL WINAPI ClosePrinter(HANDLE hPrinter);

// Levels 1, 2, 4, 5, 7, 8 and 9. The record comes first, the texts and DEVMODE it points to follow it
// inside pPrinter. A too-small buffer fails with ERROR_INSUFFICIENT_BUFFER and *pcbNeeded the size
// needed. Level 2 gives the user's own DEVMODE when there is one, else the printer's; levels 8 and 9 give
// a NULL pDevMode when the printer or the user has none.
WINPLAT_API BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
// Level 2 sets the printer's DEVMODE, comment, port and attributes (NULL fields and attributes 0 stay
// as they are); level 8 the printer's DEVMODE; both need administrative access. Level 9 sets (or, with
// NULL, removes) the user's own DEVMODE. Level 7 records the directory action. Command must be 0.
WINPLAT_API BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);

// Levels 1 to 3; pEnvironment NULL or this machine's ("Windows x64"). The files are the paths in the
// printer's driver folder: ZELTOR_X.DLL (driver), ZELTOR_C.DLL (configuration), ZELTOR_D.ZPD (data).
WINPLAT_API BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                                          DWORD cbBuf, LPDWORD pcbNeeded);
// Level 1: this machine's printer-driver directory (C:\Windows\System32\spool\drivers\x64, which lies
// under the machine root).
WINPLAT_API BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                                   LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);

// Printer data: typed values returned with exactly the size they were stored with. They return an
// error code (ERROR_MORE_DATA with *pcbNeeded for a small buffer, ERROR_FILE_NOT_FOUND for a missing
// value). Setting and deleting need administrative access. The key "PrinterDriverData" of the Ex forms is
// the data of the plain forms.
WINPLAT_API DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                         LPDWORD pcbNeeded);
WINPLAT_API DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                           LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
WINPLAT_API DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
WINPLAT_API DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                           LPBYTE pData, DWORD cbData);
WINPLAT_API DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
// Values in the order they were first set. With cbValueName and cbData both 0 it answers ERROR_MORE_DATA
// and the sizes of the longest name (bytes, with its NUL) and the largest data.
WINPLAT_API DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                          LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                          LPDWORD pcbData);

// Jobs: a document on an open printer handle. Level 1 only; StartDocPrinterW returns the job id (0 on
// failure, ERROR_INVALID_PRINTER_STATE when a job is open). Its bytes go to
// - pOutputFile when given: a Windows drive path ("C:\out\job.prn"), which lies under the machine root;
// - else the file the printer's port names when the port is such a path; the port "FILE:" names no
//   file and fails with ERROR_INVALID_PARAMETER without pOutputFile;
// - else the spool file <root>/spool/<printer>/<job id>.spl.
// A path that is not a drive path fails with ERROR_INVALID_NAME, one whose folder is missing with
// ERROR_PATH_NOT_FOUND; ".." in it, a link on the way or a link or folder in the file's place with
// ERROR_ACCESS_DENIED. A named file is written into a temporary file beside it and replaces the old
// file only when EndDocPrinter succeeds. Files and spool folders are readable only by their owner.
struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;  // NULL or empty: the port's file or the spool file
    LPWSTR pDatatype;
};
typedef DOC_INFO_1W* PDOC_INFO_1W;
typedef DOC_INFO_1W* LPDOC_INFO_1W;
WINPLAT_API DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
WINPLAT_API BOOL WINAPI StartPagePrinter(HANDLE hPrinter);
WINPLAT_API BOOL WINAPI EndPagePrinter(HANDLE hPrinter);
// Appends to the job's file; *pcWritten is the count taken (it may be less than cbBuf).
WINPLAT_API BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
// Ends the job and puts its file in place. A job with a failed WritePrinter is not delivered: its file
// is removed (an older output file stays) and the call fails with ERROR_WRITE_FAULT.
WINPLAT_API BOOL WINAPI EndDocPrinter(HANDLE hPrinter);
// Ends the job and removes what it wrote (an older output file stays).
WINPLAT_API BOOL WINAPI AbortPrinter(HANDLE hPrinter);

// Not Windows; for tests. From now on WritePrinter takes at most `bytes` more bytes in all (the call
// that reaches the limit takes what is left), then fails with ERROR_WRITE_FAULT. (DWORD)-1 lifts it.
WINPLAT_API void WINAPI PlatFailWritePrinterAfter(DWORD bytes);
// The host path of a job's spool file (UTF-16; a job printed to a file has none; while this process
// writes the job, the file under its temporary name, renamed to this one at the end); 0 when it does not
// fit, else its length.
WINPLAT_API DWORD WINAPI PlatGetSpoolFileName(LPCWSTR printerName, DWORD jobId, LPWSTR buffer, DWORD size);

// A job of the printer as the spooler reports it. Levels 1 and 2; an unknown job id fails with
// ERROR_INVALID_PARAMETER. The owner and document are those noted when the job started
// (PlatNoteJob); pDevMode, pStatus and pSecurityDescriptor are NULL.
#define JOB_STATUS_SPOOLING 0x00000008
#define JOB_STATUS_PRINTED 0x00000080
struct JOB_INFO_1W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pDatatype;
    LPWSTR pStatus;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD TotalPages;
    DWORD PagesPrinted;
    SYSTEMTIME Submitted;
};
struct JOB_INFO_2W {
    DWORD JobId;
    LPWSTR pPrinterName;
    LPWSTR pMachineName;
    LPWSTR pUserName;
    LPWSTR pDocument;
    LPWSTR pNotifyName;
    LPWSTR pDatatype;
    LPWSTR pPrintProcessor;
    LPWSTR pParameters;
    LPWSTR pDriverName;
    LPDEVMODEW pDevMode;
    LPWSTR pStatus;
    PVOID pSecurityDescriptor;
    DWORD Status;
    DWORD Priority;
    DWORD Position;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD TotalPages;
    DWORD Size;
    SYSTEMTIME Submitted;
    DWORD Time;
    DWORD PagesPrinted;
};
typedef JOB_INFO_1W* PJOB_INFO_1W;
typedef JOB_INFO_1W* LPJOB_INFO_1W;
typedef JOB_INFO_2W* PJOB_INFO_2W;
typedef JOB_INFO_2W* LPJOB_INFO_2W;
#if defined(__LP64__) || defined(_WIN64)
static_assert(sizeof(JOB_INFO_1W) == 96 && offsetof(JOB_INFO_1W, Status) == 56 &&
              offsetof(JOB_INFO_1W, Submitted) == 76);
static_assert(sizeof(JOB_INFO_2W) == 160 && offsetof(JOB_INFO_2W, Status) == 104 &&
              offsetof(JOB_INFO_2W, Submitted) == 132);
#else
static_assert(sizeof(JOB_INFO_1W) == 64 && offsetof(JOB_INFO_1W, Status) == 28 &&
              offsetof(JOB_INFO_1W, Submitted) == 48);
static_assert(sizeof(JOB_INFO_2W) == 104 && offsetof(JOB_INFO_2W, Status) == 52 &&
              offsetof(JOB_INFO_2W, Submitted) == 80);
#endif
// Level 0 with JOB_CONTROL_CANCEL or JOB_CONTROL_DELETE: a job of the printer being written is
// cancelled (its writer's EndDocPrinter fails with ERROR_PRINT_CANCELLED and nothing is delivered); an
// unknown job id fails with ERROR_INVALID_PARAMETER.
#define JOB_CONTROL_CANCEL 3
#define JOB_CONTROL_DELETE 5
WINPLAT_API BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command);
WINPLAT_API BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);
// The printer's queue: its jobs still being spooled (started and neither ended nor aborted, by any
// process), oldest number first, NoJobs of them from the FirstJob'th (0: the first). Levels 1 and 2, as
// GetJobW reports them with Position their place in the queue. A short buffer fails with
// ERROR_INSUFFICIENT_BUFFER and the size needed; no jobs is TRUE with none returned.
WINPLAT_API BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                                  LPDWORD pcbNeeded, LPDWORD pcReturned);
// Not Windows; for the host tools and tests. Notes the job's document name (NULL: none) with the calling
// (or impersonated) user as its owner and the time, as the spooler does when a job starts.
WINPLAT_API BOOL WINAPI PlatNoteJob(HANDLE hPrinter, DWORD JobId, LPCWSTR pDocument);
// The same for a job a client machine sent over the network: the job names that machine (given with or
// without its leading backslashes; NULL: this computer).
WINPLAT_API BOOL WINAPI PlatNoteJobFrom(HANDLE hPrinter, DWORD JobId, LPCWSTR pDocument, LPCWSTR pMachineName);

// Forms: the machine's paper forms, sizes and imageable areas in thousandths of a millimetre, kept in
// HKLM\System\CurrentControlSet\Control\Print\Forms. A machine without that key gets the standard set
// (Letter, Legal, Executive, Tabloid, Ledger, Statement, Folio, A3, A4, A5, A6, B4 (JIS), B5 (JIS) and
// three envelopes) stored when the forms are first listed. Level 1 only.
#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002
struct FORM_INFO_1W {
    DWORD Flags;
    LPWSTR pName;
    SIZEL Size;
    RECTL ImageableArea;
};
typedef FORM_INFO_1W* PFORM_INFO_1W;
typedef FORM_INFO_1W* LPFORM_INFO_1W;
#if defined(__LP64__) || defined(_WIN64)
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, Size) == 16);
#else
static_assert(sizeof(FORM_INFO_1W) == 28 && offsetof(FORM_INFO_1W, Size) == 8);
#endif
// The records in the machine's order, their names behind them in pForm. A too-small buffer fails with
// ERROR_INSUFFICIENT_BUFFER, *pcbNeeded the size needed and *pcReturned 0.
WINPLAT_API BOOL WINAPI EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                                   LPDWORD pcReturned);
// Adds a user form at the end of the list (administrators only); ERROR_FILE_EXISTS for a name in use
// (compared without regard to case), ERROR_INVALID_PARAMETER for an empty name or a size of 0.
WINPLAT_API BOOL WINAPI AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);
// The form of that name (compared without regard to case) as a level-1 record with its name behind
// it; ERROR_INVALID_FORM_NAME when there is none, ERROR_INSUFFICIENT_BUFFER (with *pcbNeeded) for a
// buffer too small or none.
WINPLAT_API BOOL WINAPI GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                                 LPDWORD pcbNeeded);
// Removes a user form (administrators only); a built-in form is refused with ERROR_INVALID_PARAMETER,
// a name that no form has with ERROR_INVALID_FORM_NAME.
WINPLAT_API BOOL WINAPI DeleteFormW(HANDLE hPrinter, LPWSTR pFormName);

// Not Windows; for the host tools and tests. Installs a local printer: its driver's name, the host folder
// that holds the driver's files, its port and its default DEVMODE (NULL for none yet). Fails with
// ERROR_PRINTER_ALREADY_EXISTS for a name in use, ERROR_INVALID_PRINTER_NAME for an empty name or one
// with a ','; ERROR_INVALID_PARAMETER for a malformed DEVMODE.
WINPLAT_API BOOL WINAPI PlatInstallPrinter(const WCHAR* name, const WCHAR* driverName, const WCHAR* driverFolder,
                                           const WCHAR* portName, const DEVMODEW* devMode);
// Removes the printer with its data and every user's own DEVMODE for it; open handles fail from then on.
WINPLAT_API BOOL WINAPI PlatRemovePrinter(const WCHAR* name);
// A printer DC's driver stays loaded after its last DC is deleted, until one of its files changes or a
// printer is removed; this lets every such driver go now (their libraries' detach runs when no DC holds them).
WINPLAT_API void WINAPI PlatReleaseCachedDrivers(void);

// ---- The printer's user interface ---------------------------------------------------------------------
// These reach the configuration library of the printer's driver (from a trusted driver folder only, as
// for printing). Document properties: fMode 0 answers the size of the driver's DEVMODE; DM_IN_BUFFER and
// DM_OUT_BUFFER name the DEVMODEs (the output buffer must hold that size); DM_PROMPT shows the document
// sheet through the common property sheet UI and answers IDOK or IDCANCEL; -1 on failure. hPrinter may
// be NULL when pDeviceName names the printer.
WINPLAT_API LONG WINAPI DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                                            PDEVMODEW pDevModeInput, DWORD fMode);
// The advanced document sheet over both DEVMODEs: 1 for OK, 0 for Cancel or failure.
WINPLAT_API LONG WINAPI AdvancedDocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                    PDEVMODEW pDevModeOutput, PDEVMODEW pDevModeInput);
// The printer's sheet; without administrative access on the handle the driver is told the user may not
// change the printer (DPS_NOPERMISSION).
WINPLAT_API BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);
// The driver's answer (a count, a value, or -1 for failure).
WINPLAT_API int WINAPI DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                                           const DEVMODEW* pDevMode);
