// DrvDocumentEvent: what the UI core does around every print job on the job's DC. It talks to the
// rendering core only through its private escapes: reads copies of the job's device record, runs the
// print-time popups, hands over the job identifier, date, per-user settings and per-page list, switches
// the job to discard its output when the user cancels, captures an overlay form and draws the
// watermark and index tabs into the pages.
//
// What a job carries from its start to its first page stays with the job's DC (UduJobOf), not in the
// user's registry, where two jobs of one user and printer would overwrite each other's credentials.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "bidi_entry_points.h"
#include "form_file_request.h"
#include "form_store.h"
#include "model_data.h"
#include "settings_records.h"
#include "udc_events.h"
#include "udc_job_dc.h"
#include "ui_proc_exports.h"
#include "udc_user_store.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/user.h"
#include "win/winddi.h"

#define DRVEXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr LONG kWindowsNT4 = 102;
// Length of the header that starts a captured form file. RegisterOverlayCapture writes these
// bytes, HandOverFormFile places the core's file pointer just behind them, and
// FinishOverlayCapture calls a file complete only when it is longer. All three must use the same
// value.
constexpr DWORD kFormHeaderSize = 224;

// The overlay form file a job captures into: a file beside the chosen form that takes the form's name
// only once the capture wrote a body, so a failed capture leaves the registered form as it was.
struct UduFormCapture {
    // The form's final name, as chosen by the user. Nothing is written to it during the capture;
    // FinishOverlayCapture renames the capture file over it.
    WCHAR formPath[MAX_PATH];
    // The form path with ".~capture" appended. A path of 259 characters plus 9 for the suffix and
    // the terminator makes 269, which fits the 276 characters here.
    WCHAR capturePath[MAX_PATH + 16];
};

// Guards the capture table. Captures() does not lock by itself, so TakeCapture, SetCapture and
// DropCapture take this lock before they touch the map, and they copy the entry out instead of
// handing back a pointer into it.
std::mutex g_capturesLock;
std::map<HDC, UduFormCapture>& Captures() {
    // A plain static: the library is loaded and freed for single jobs, and its tables go with it.
    static std::map<HDC, UduFormCapture> captures;
    return captures;
}

// Copies the entry and leaves it in the table, because the job still needs it at its end. Returns
// false and leaves out untouched when the DC has no capture.
bool TakeCapture(HDC hdc, UduFormCapture& out) {
    std::lock_guard<std::mutex> lock(g_capturesLock);
    auto it = Captures().find(hdc);
    if (it == Captures().end()) return false;
    out = it->second;
    return true;
}

void SetCapture(HDC hdc, const UduFormCapture& capture) {
    std::lock_guard<std::mutex> lock(g_capturesLock);
    Captures()[hdc] = capture;
}

// Copies the entry and removes it under one lock, so a capture can be finished only once. After
// ENDDOCPOST has taken it, a later DELETEDC for the same DC finds nothing and cannot delete or
// rename anything.
bool DropCapture(HDC hdc, UduFormCapture& out) {
    std::lock_guard<std::mutex> lock(g_capturesLock);
    auto it = Captures().find(hdc);
    if (it == Captures().end()) return false;
    out = it->second;
    Captures().erase(it);
    return true;
}

// Reads the leading 32-bit value of an event's input. A null or too short buffer gives 0, and
// memcpy spares the caller's pointer any alignment demand.
DWORD FirstWord(ULONG cbIn, PVOID pvIn) {
    DWORD value = 0;
    if (pvIn && cbIn >= 4) std::memcpy(&value, pvIn, 4);
    return value;
}

// A per-user key "Software\name\driver\printer" (printer name without leading backslashes).
LONG OpenJobKey(HANDLE printer, LPCWSTR name, BOOL create, HKEY* key) {
    WCHAR path[1024];
    *key = nullptr;
    if (!UduUserJobKeyPath(printer, name, path, 1024)) return ERROR_INVALID_PARAMETER;
    return UduOpenUserKey(create, path, key);
}

// The user's form list for the job's printer: its key, or on Windows NT 4.0 the INI file.
BOOL OpenJobFormStore(HANDLE printer, FormStore* store) {
    if (FormStoreUsesIni()) {
        WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
        return UduJobNames(printer, maker, name, driver) && FormStoreOpenIni(store, name);
    }
    return OpenJobKey(printer, UdcVendorName(), TRUE, &store->hKey) == ERROR_SUCCESS;
}

// A "Form%d" path (at most 520 bytes); FALSE when missing or empty.
BOOL ReadFormPath(const FormStore* store, DWORD number, WCHAR (&path)[MAX_PATH]) {
    WCHAR name[32];
    wsprintfW(name, u"Form%d", static_cast<int>(number));
    return FormStoreReadText(store, name, path, MAX_PATH, sizeof path - sizeof(WCHAR)) && path[0] != 0;
}

BOOL WriteFormPath(FormStore* store, DWORD number, LPCWSTR path) {
    WCHAR name[32];
    wsprintfW(name, u"Form%d", static_cast<int>(number));
    return FormStoreWriteText(store, name, path, TRUE);
}

// ---- STARTDOC ----

// The printer is a connection: its key under the local machine's printers does not exist.
BOOL IsPrinterConnection(HANDLE printer) {
    WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
    if (!UduJobNames(printer, maker, name, driver)) return FALSE;
    WCHAR path[MAX_PATH + 64] = u"System\\CurrentControlSet\\Control\\Print\\Printers\\";
    DWORD used = static_cast<DWORD>(lstrlenW(path));
    // A backslash separates keys in a registry path, so each one in the printer name becomes a
    // comma: "\\srv\laser" is looked up as ",,srv,laser". The bound keeps one place for the
    // terminator.
    for (DWORD i = 0; name[i] && used + 1 < MAX_PATH + 64; ++i) path[used++] = name[i] == u'\\' ? u',' : name[i];
    path[used] = 0;
    HKEY key = nullptr;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
    if (rc == ERROR_SUCCESS) RegCloseKey(key);
    // Only a key that is truly absent counts as a connection. Any other error, such as denied
    // access, answers FALSE, as a local printer would.
    return rc == ERROR_FILE_NOT_FOUND;
}

// The job comes from another machine than the printer's server (or this computer).
BOOL IsRemoteJob(HANDLE printer, DWORD jobId) {
    // The first call passes no buffer and only learns the needed size; the second fetches the
    // record. GetPrinterW below is used the same way. Whenever a size, an allocation or a call
    // fails the answer is FALSE, so the job counts as local and the copy-protection setting is
    // left alone.
    DWORD need = 0;
    GetJobW(printer, jobId, 1, nullptr, 0, &need);
    if (!need) return FALSE;
    std::unique_ptr<BYTE[]> job(new (std::nothrow) BYTE[need]);
    if (!job || !GetJobW(printer, jobId, 1, job.get(), need, &need)) return FALSE;
    const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(job.get());
    if (!j1->pMachineName) return FALSE;
    need = 0;
    GetPrinterW(printer, 2, nullptr, 0, &need);
    if (!need) return FALSE;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[need]);
    if (!info || !GetPrinterW(printer, 2, info.get(), need, &need)) return FALSE;
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.get());
    WCHAR server[MAX_PATH] = {};
    if (p2->pServerName && p2->pServerName[0]) {
        lstrcpynW(server, p2->pServerName, MAX_PATH);
    } else {
        DWORD size = MAX_PATH;
        if (!GetComputerNameW(server, &size)) return FALSE;
    }
    return lstrcmpW(UduSkipBackslashes(j1->pMachineName), server) != 0;
}

// Turns copy protection off for a job that is EMF-spooled and either goes through a printer
// connection or comes from another machine. It applies only to models with CopyProtect 2 and EMF
// spooling, on the system versions listed. The change is made in a copy of the device record, so
// it takes effect only through the escape that sends the record back.
void CopyProtectConnectionFix(HANDLE printer, HDC hdc) {
    const ModelData* model = UdcModel();
    if (!model || model->CopyProtect != 2 || !model->EMFSpool) return;
    const LONG os = UduGetOSVersionCode();
    if (os != 102 && os != 103 && os != 104 && os != 105) return;  // Windows NT before version 6
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy) return;
    if (!IsPrinterConnection(printer) && !IsRemoteJob(printer, copy.pdev()->dwJobId)) return;
    OEMDEV* oem = copy.oem();
    if (copy.devOption()->nEMFSpool && oem->bCopyProtect && oem->nCSE_CopyProtectOp == 2) {
        oem->bCopyProtect = 0;
        UduEscape(hdc, 0x30015, oem, sizeof(OEMDEV));
    }
}

// The form check: FALSE when the user declined the job's overlay form. *capture: the job captures one.
BOOL CheckFormFileStep(HANDLE printer, HDC hdc, BOOL* capture) {
    *capture = FALSE;
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy) return TRUE;
    typedef LONG(WINAPI * CheckProc)(HANDLE, OEMDEV*, DEVOPTION*);
    {
        // The inner scope destroys the library object as soon as the check has answered, before
        // the capture question is settled from the same copy. When the procedure is not available,
        // the job goes on as if the user had agreed.
        UduStepLibrary library;
        if (auto check = reinterpret_cast<CheckProc>(library.Proc("CheckFormFile"))) {
            if (check(printer, copy.oem(), copy.devOption()) == 0) return FALSE;
        }
    }
    *capture = UduIsOverlayCapture(copy.oem());
    return TRUE;
}

// Copies the user's stored block for this printer to its temporary place, from which
// SaveJobUserValues reads it later in STARTDOC; this must therefore run first. The buffer is
// zeroed before it is freed, so its contents do not linger on the heap.
void CopyInterimUI(HANDLE printer) {
    const ModelData* model = UdcModel();
    if (!model || !model->InterimAuthenticSetting) return;
    std::unique_ptr<BYTE[]> input(new (std::nothrow) BYTE[UDU_MIDDLE_SERVER_SIZE]());
    if (!input) return;
    auto& block = *reinterpret_cast<BYTE(*)[UDU_MIDDLE_SERVER_SIZE]>(input.get());
    if (UduReadInterimUI(printer, UdcVendorName(), block)) UduWriteInterimUITmp(printer, UdcVendorName(), block);
    std::memset(input.get(), 0, UDU_MIDDLE_SERVER_SIZE);
}

// The job's values for its pages, kept with the job (see the file comment).
void SaveJobUserValues(HANDLE printer, HDC hdc, UduJobValues* job) {
    // Called after the prompts of STARTDOC and reads a new copy of the device record, so it sees
    // the record as it stands then. If the names or the copy cannot be had, the job's "has" flags
    // are not set here.
    WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
    if (!job || !UduJobNames(printer, maker, name, driver)) return;
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy) return;
    UduBuildUserAuthRecord(&job->userAuth, copy.oem());
    auto& middle = job->middleServer;
    std::memset(middle, 0, sizeof middle);
    UduReadInterimUITmp(printer, UdcVendorName(), middle);
    job->hasUserAuth = TRUE;
    job->hasUserSettings = FALSE;
    // The settings are rebuilt only while this query gives 0; StartDocPost takes a nonzero answer
    // to the same query as a reason to discard the job. The device record is applied before the
    // output values are read on top of it.
    if (UduQueryDword(hdc, 0x40012) == 0) {
        UduInitUserAuthSettings(&job->userSettings);
        UduUserAuthSettingsFromOEMDev(&job->userSettings, copy.oem());
        UduReadOutputValues(printer, maker, &job->userSettings, copy.devOption());
        job->hasUserSettings = TRUE;
    }
    // A negative index means the option was not found. The flag records that, so
    // RestoreJobUserValues does not send -1 to the core as a huge DWORD.
    job->devOptAuthType = UduDevOptionIndex(copy.devOption(), "DevUserAuthentication");
    job->hasDevOptAuthType = job->devOptAuthType >= 0;
    job->fixSecurePrint = UduFixedSecurePrint(printer, copy.devOption()) ? 1 : 0;
}

// Sends the per-page list the job selected, if it uses one. The DC state is saved around the work
// and restored only when the save gave a nonzero level. A negative list number, a failed name
// lookup or a missing list sends nothing.
void SendPerPageList(HANDLE printer, HDC hdc) {
    const int saved = UduJob().SaveDC(hdc);
    WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
    UduPdevCopy copy;
    if (UduJobNames(printer, maker, name, driver)) copy = UduReadPdevCopy(hdc);
    if (copy && copy.oem()->CoverMFP.bUsePerPageSet) {
        const SHORT number = copy.oem()->CoverMFP.nPerPageList;
        PerPageList* list = number >= 0 ? UduReadInterSheetList(maker, UduSkipBackslashes(name), driver,
                                                                static_cast<DWORD>(number), TRUE)
                                        : nullptr;
        if (list) {
            const size_t head = sizeof(PerPageList);
            // The list holds its entries through a pointer, but an escape passes one flat buffer,
            // so the entries are placed directly behind the header. With 3 entries the block is
            // the header plus 3 times the entry size; with none it is the header alone.
            const size_t size = head + static_cast<size_t>(list->dwCount) * UDU_PER_PAGE_ENTRY_SIZE;
            std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]());
            if (block) {
                std::memcpy(block.get(), list, head);
                if (list->dwCount && list->pEntries) std::memcpy(block.get() + head, list->pEntries, size - head);
                UduEscape(hdc, 0x2000a, block.get(), static_cast<DWORD>(size));
            }
            UduFreeInterSheetList(list);
        }
    }
    if (saved) UduJob().RestoreDC(hdc, saved);
}

// Prepares the job in the order the later events rely on: form check, identifier and date, stored
// settings, prompts, and last the values kept for the first page. A user's cancel is passed to the
// core by an escape and still returns 1, so STARTDOCPOST can cancel the spooler job once it has an
// identifier. Only -1 makes the event itself fail.
int StartDoc(HANDLE printer, HDC hdc) {
    UduJobValues* job = UduJobOf(hdc, true);
    if (!job) return -1;
    BOOL capture = FALSE;
    BOOL skipPrompts = FALSE;
    if (!CheckFormFileStep(printer, hdc, &capture)) {
        // The spooler's job does not exist yet: the discard switch makes STARTDOCPOST cancel it.
        UduEscape(hdc, 0x40030);
        skipPrompts = TRUE;
    } else {
        // A job that captures a form skips the authentication, fusing and user-setting steps, just
        // like one whose form was declined.
        skipPrompts = capture;
    }
    UduEscape(hdc, 0x30014);
    CopyProtectConnectionFix(printer, hdc);
    UduSendJobId(hdc, job);
    UduNotifyPrint(printer, job);
    UduSendJobDate(hdc);

    auto create = reinterpret_cast<QrvxComCreateProc>(UduJob().BoundProc(kQRVXCom_Create));
    auto remove = reinterpret_cast<QrvxComDeleteProc>(UduJob().BoundProc(kQRVXCom_Delete));
    QrvxComBlock* webBlock = create ? create() : nullptr;
    CopyInterimUI(printer);
    UduSendUserSettingsBlock(printer, hdc);

    int result = 1;
    if (!skipPrompts) {
        BYTE work[64] = {};
        const int auth = UduPrintStartAuth(printer, hdc, webBlock, work, sizeof work);
        // Both outcomes tell the core to discard the output, but only an unavailable step also
        // fails the event. Either way the cleanup and the saving of job values below still run.
        if (auth == UDU_STEP_CANCEL || auth == UDU_STEP_UNAVAILABLE) {
            UduEscape(hdc, 0x40002);
            if (auth == UDU_STEP_UNAVAILABLE) result = -1;
        } else {
            UduPdevCopy copy = UduReadPdevCopy(hdc);
            if (!copy) {
                // The block is a raw pointer with its own delete procedure, so this early return
                // has to release it by hand. Any further early return after its creation needs the
                // same line.
                if (webBlock && remove) remove(webBlock);
                return -1;
            }
            auto envelope =
                reinterpret_cast<CheckEnvelopeFusingUnitDepend_fn*>(UduJob().BoundProc(kCheckEnvelopeFusingUnitDepend));
            const LONG fusing = envelope ? envelope(copy.devOption(), copy.oem(), 0) : 0;
            // Gives up this copy before the user-setting step. That step and the ones after it get
            // the DC, and SaveJobUserValues reads its own copy, so no outdated record is carried
            // past the prompts.
            copy = UduPdevCopy();
            if (fusing == 2) {
                UduEscape(hdc, 0x40002);
            } else if (UduUserSettingStep(hdc, printer) == UDU_STEP_CANCEL) {
                UduEscape(hdc, 0x40011);
            }
        }
    }
    if (webBlock && remove) remove(webBlock);
    // Has to follow the prompts: values the user entered there would be missing from the job if
    // the record were read earlier.
    SaveJobUserValues(printer, hdc, job);
    SendPerPageList(printer, hdc);
    return result;
}

// ---- STARTPAGE ----

void RestoreJobUserValues(HANDLE printer, HDC hdc, const UduPdevCopy& copy) {
    UduJobValues* job = UduJobOf(hdc, false);
    if (!job) return;
    // The lambda lets the first failed escape skip the remaining ones while control still reaches
    // UduDropJob below. A plain return from the function would leave the credentials in memory.
    [&] {
        if (job->hasUserAuth) {
            if (!UduEscape(hdc, 0x20015, &job->userAuth, sizeof job->userAuth)) return;
            if (!UduEscape(hdc, 0x40005, job->middleServer, sizeof job->middleServer)) return;
        }
        if (job->hasUserSettings && !UduEscape(hdc, 0x2000f, &job->userSettings, sizeof job->userSettings)) return;
        if (job->hasJobId && !UduEscape(hdc, 0x30007, job->jobId, sizeof job->jobId)) return;
        const ModelData* model = UdcModel();
        // The authentication choice is sent only when both the model and this job use EMF spooling
        // and SaveJobUserValues found an index for it.
        if (model && model->EMFSpool && copy.devOption()->nEMFSpool && job->hasDevOptAuthType &&
            !UduEscapeDword(hdc, 0x20016, static_cast<DWORD>(job->devOptAuthType)))
            return;
        UduEscapeDword(hdc, 0x30019, job->fixSecurePrint);
    }();
    (void)printer;
    // Handed over: the credentials are not kept any longer than that.
    UduDropJob(hdc);
}

// Gives the core an open file for the form body. It runs at each page start, but does nothing when
// the core already holds a file, the job is being discarded or no form is captured. The path comes
// from the table that STARTDOCPOST filled, or else from the form last accessed in the user's list.
void HandOverFormFile(HANDLE printer, HDC hdc) {
    UduPdevCopy copy = UduReadPdevCopy(hdc);
    if (!copy || !UduIsOverlayCapture(copy.oem())) return;
    const BOOL discarding = UduQueryDword(hdc, 0x40031) != 0;
    HANDLE held = copy.pdev()->hFormFile;
    if ((held != INVALID_HANDLE_VALUE && held != nullptr) || discarding) return;
    WCHAR path[MAX_PATH + 16] = {};
    UduFormCapture capture;
    if (TakeCapture(hdc, capture)) {
        lstrcpynW(path, capture.capturePath, MAX_PATH + 16);
    } else {
        FormStore store = {};
        if (!OpenJobFormStore(printer, &store)) return;
        DWORD last = 0;
        WCHAR form[MAX_PATH];
        const BOOL found = FormStoreReadNumber(&store, u"FormLastAccessed", &last) && ReadFormPath(&store, last, form);
        FormStoreClose(&store);
        if (!found) return;
        lstrcpynW(path, form, MAX_PATH);
    }
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // The pointer is moved past the header, so the body starts at byte 224 and the header written
    // by RegisterOverlayCapture stays intact. After a successful escape the handle belongs to the
    // core and must not be closed here.
    if (SetFilePointer(file, static_cast<LONG>(kFormHeaderSize), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
        !UduEscape(hdc, 0x40001, &file, sizeof file))
        CloseHandle(file);  // the core did not take it
}

int StartPage(HANDLE printer, HDC hdc) {
    {
        UduPdevCopy copy = UduReadPdevCopy(hdc);
        // No page has been counted yet, so this is the first one, and the values saved in STARTDOC
        // go to the core now. They are dropped afterwards, so later pages must not depend on them.
        if (copy && copy.pdev()->nJobPages == 0) {
            RestoreJobUserValues(printer, hdc, copy);
            if (UduGetOSVersionCode() == kWindowsNT4) UduRefreshJobWatermark(printer, hdc);
        }
    }
    UduEscape(hdc, 0x30014);
    HandOverFormFile(printer, hdc);
    const ModelData* model = UdcModel();
    if (model && (model->PPS_TabPaperSetting == 0 || model->PPS_TabPaperSetting == 1))
        UduDrawTabPages(printer, hdc, DOCUMENTEVENT_STARTPAGE);
    return 1;
}

// ---- ENDPAGE ----

int EndPage(HANDLE printer, HDC hdc) {
    bool noMemory = false;
    UduPdevCopy copy = UduReadPdevCopy(hdc, &noMemory);
    if (!copy) return -1;
    const OEMDEV* oem = copy.oem();
    const ModelData* model = UdcModel();
    int result = 1;
    if (oem->bWmk) {
        LONG layout = oem->bNup ? oem->nNup : 0;
        // These three layouts count as no N-up when looking for the first page, so they use the
        // side counter unless the job is a booklet.
        if (layout == 7 || layout == 8 || layout == 9) layout = 0;
        const BOOL booklet = (oem->nDuplex == 3 || oem->nDuplex == 4) && model && model->BookletPrint;
        // With several pages on a side, or in a booklet, the logical page number must be 1;
        // otherwise the side counter must still be 0. The result matters only when the watermark
        // is limited to the first page.
        const BOOL firstPage = (layout != 0 || booklet) ? copy.pdev()->nLogicalPage == 1 : copy.pdev()->nSideCount == 0;
        if (!oem->WmkInfo.bFstPg || firstPage) {
            if (!UduEscapeDword(hdc, 0x20001, 1)) return -1;
            const LONG swapKind = oem->bNup ? oem->nNup : 0;
            // Layouts 1 and 3 and booklets exchange the two page measures for the text. A page of
            // 4960 by 7016 is passed to the drawing routine as 7016 by 4960.
            const bool swap = swapKind == 1 || swapKind == 3 || booklet;
            const LONG width = UduPageWidth(copy), height = UduPageHeight(copy);
            UduEscape(hdc, 0x60003);
            UduDrawCaptionText(hdc, UdcModule(), oem, swap ? height : width, swap ? width : height);
            UduEscape(hdc, 0x60004);
            // This ends the bracket opened by the same escape with 1. A failure is remembered
            // rather than returned at once, so the tab pages are still drawn.
            if (!UduEscapeDword(hdc, 0x20001, 0)) result = -1;
        }
    }
    // Releases the copy before the tabs are drawn. The oem pointer was taken from it, so nothing
    // below this line may use it.
    copy = UduPdevCopy();
    if (model && (model->PPS_TabPaperSetting == 0 || model->PPS_TabPaperSetting == 1))
        UduDrawTabPages(printer, hdc, DOCUMENTEVENT_ENDPAGE);
    return result;
}

// ---- STARTDOCPOST ----

BOOL IsInSharedFormFolder(LPCWSTR path, BOOL shared, LPCWSTR folder) {
    // Compares only the folder part of the path, without regard to case. For "C:\Forms\Logo.frm"
    // the cut is 9, giving "C:\Forms\"; a shared folder set as "C:\Forms" gains its final
    // backslash and matches. A form in a subfolder does not match.
    if (!shared || !folder || !folder[0]) return FALSE;
    const int length = lstrlenW(path);
    int cut = length;
    while (cut > 0 && path[cut - 1] != u'\\' && path[cut - 1] != u'/') --cut;
    WCHAR want[MAX_PATH + 2] = {};
    lstrcpynW(want, folder, MAX_PATH);
    const int w = lstrlenW(want);
    if (w > 0 && want[w - 1] != u'\\' && want[w - 1] != u'/') {
        want[w] = u'\\';
        want[w + 1] = 0;
    }
    WCHAR dir[MAX_PATH] = {};
    lstrcpynW(dir, path, cut + 1 < MAX_PATH ? cut + 1 : MAX_PATH);
    return lstrcmpiW(dir, want) == 0;
}

// The 224-byte header of a captured form.
void BuildFormHeader(BYTE (&header)[kFormHeaderSize], const OEMDEV* oem, LPCWSTR formName) {
    // Clearing first makes unused fields zero and ends the name with zeros, because the copies
    // below leave out the terminator.
    std::memset(header, 0, sizeof header);
    std::memcpy(header, "ZFO1", 4);
    const WORD version = 2, size = kFormHeaderSize;
    std::memcpy(header + 4, &version, 2);
    std::memcpy(header + 6, &size, 2);
    WCHAR name[64] = {};
    lstrcpynW(name, formName, 64);
    CHAR narrow[64] = {};
    BOOL replaced = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, name, -1, narrow, 63, nullptr, &replaced);
    // A name that converts without substituted characters is stored in narrow form at byte 16, at
    // most 62 bytes, so it ends before byte 80. Otherwise it goes to byte 96 as wide text: 63
    // characters take 126 bytes and end at 222, inside the 224. One of the two places always stays
    // zero.
    if (n > 0 && !replaced) {
        std::memcpy(header + 16, narrow, std::strlen(narrow));
    } else {
        std::memcpy(header + 96, name, static_cast<size_t>(lstrlenW(name)) * sizeof(WCHAR));
    }
    const LONG width = oem->sizOutPaper.cx, length = oem->sizOutPaper.cy;
    std::memcpy(header + 80, &width, 4);
    std::memcpy(header + 84, &length, 4);
    const WORD colour = oem->nColorMode == 1 ? 1 : 2;
    const WORD orientation = oem->nOrientation == 2 ? 2 : 1;
    const WORD resolution = static_cast<WORD>(oem->nResoH);
    std::memcpy(header + 88, &colour, 2);
    std::memcpy(header + 90, &orientation, 2);
    std::memcpy(header + 92, &resolution, 2);
}

// Registers the chosen form: its number k, FormCount and SharedFormCount. FALSE when a write failed.
BOOL RegisterForm(FormStore* key, LPCWSTR path, BOOL shared, LPCWSTR sharedFolder, DWORD* number) {
    DWORD sharedCount = 0, count = 0;
    FormStoreReadNumber(key, u"SharedFormCount", &sharedCount);
    // A fresh profile has no count yet: its first form is Form1.
    FormStoreReadNumber(key, u"FormCount", &count);
    // Refuses a list whose counts contradict each other or are implausibly large, before anything
    // is moved or written. It also bounds the search below.
    if (count > 1000 || sharedCount > count) return FALSE;
    for (DWORD k = 1; k <= count; ++k) {
        WCHAR known[MAX_PATH];
        // A path already in the list, compared without regard to case, keeps its number. Only the
        // last-accessed entry changes, so capturing into the same form again adds no duplicate.
        if (ReadFormPath(key, k, known) && lstrcmpiW(known, path) == 0) {
            *number = k;
            return FormStoreWriteNumber(key, u"FormLastAccessed", k);
        }
    }
    const DWORD last = count;
    ++count;
    BOOL ok = TRUE;
    DWORD k;
    if (IsInSharedFormFolder(path, shared, sharedFolder)) {
        // Shared forms take the lowest numbers, so a new one goes in behind them and the others
        // move up. With 3 forms, 1 of them shared, Form3 becomes Form4, Form2 becomes Form3 and
        // the new path becomes Form2; the counts end at 4 and 2. Moving from the top down keeps an
        // entry from being overwritten before it is copied.
        for (DWORD i = last; ok && i > sharedCount; --i) {
            WCHAR moved[MAX_PATH];
            if (ReadFormPath(key, i, moved)) ok = WriteFormPath(key, i + 1, moved);
        }
        k = sharedCount + 1;
        ++sharedCount;
    } else {
        k = count;
    }
    ok = ok && WriteFormPath(key, k, path);
    if (!ok) return FALSE;
    *number = k;
    // The counts are written after the paths, so FormCount does not grow to cover a number whose
    // path could not be stored.
    ok = FormStoreWriteNumber(key, u"FormLastAccessed", k) && FormStoreWriteNumber(key, u"FormCount", count);
    if (ok && shared) ok = FormStoreWriteNumber(key, u"SharedFormCount", sharedCount);
    return ok;
}

// Asks the user for the form, adds it to the list and prepares the capture file with its header.
// The table entry is made last, only when each of these steps succeeded; HandOverFormFile and
// FinishOverlayCapture then work from it. The form list is closed while the dialog is open and
// opened again afterwards.
void RegisterOverlayCapture(HANDLE printer, HDC hdc, DWORD jobId, const UduPdevCopy& copy) {
    WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
    if (!UduJobNames(printer, maker, name, driver)) return;
    FormStore store = {};
    if (!OpenJobFormStore(printer, &store)) return;
    FormStoreDelete(&store, u"FormLastAccessed");
    FormStoreClose(&store);

    std::unique_ptr<FormFileRequest> request(new (std::nothrow) FormFileRequest());
    if (!request) return;
    request->pVendor = UdcVendorName();
    // The request only points at these local buffers, so it must not outlive this function.
    request->pPrinterName = name;
    request->pDriverName = driver;
    request->hwndOwner = GetActiveWindow();
    const DEVOPTION* dev = copy.devOption();
    if (copy.oem()->nOverlay_Switch_op == 4 && dev->nOverlayShared) {
        request->bShared = 1;
        // Copies the full size of the destination, so the source array must be at least as large.
        // The next line forces a terminator in case the path fills it.
        std::memcpy(request->szSharedFolder, dev->szOverlaySharedPath, sizeof request->szSharedFolder);
        request->szSharedFolder[MAX_PATH - 1] = 0;
    }
    LONG chosen;
    {
        UduStepLibrary library;
        auto formName = reinterpret_cast<GetFormFileName_fn*>(library.Proc("GetFormFileName"));
        if (!formName) return;
        chosen = formName(request.get());
    }
    // The user closed the dialog without a choice. The core is told to discard the output and the
    // spooler job, which exists by now, is cancelled.
    if (chosen == 0) {
        UduEscape(hdc, 0x40030);
        UduJob().CancelJob(printer, jobId);
        return;
    }
    request->szPath[MAX_PATH - 1] = 0;
    request->szFormName[63] = 0;
    if (!request->szPath[0]) return;

    // The capture goes to a new file beside the form; the form keeps its content until a body arrives.
    UduFormCapture capture{};
    lstrcpynW(capture.formPath, request->szPath, MAX_PATH);
    wsprintfW(capture.capturePath, u"%s.~capture", request->szPath);
    // The file is created before the list is changed, so a folder that cannot be written to leaves
    // the list without a new entry. CREATE_ALWAYS also empties anything left by an earlier capture
    // of the same name.
    HANDLE file = CreateFileW(capture.capturePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD number = 0;
    store = FormStore{};
    BOOL ok = OpenJobFormStore(printer, &store);
    if (ok) {
        ok = RegisterForm(&store, request->szPath, request->bShared, request->szSharedFolder, &number);
        FormStoreClose(&store);
    }
    if (ok) {
        BYTE header[kFormHeaderSize];
        BuildFormHeader(header, copy.oem(), request->szFormName);
        DWORD written = 0;
        ok = WriteFile(file, header, sizeof header, &written, nullptr) && written == sizeof header;
    }
    // Must come before the capture is used: this handle has write access, and HandOverFormFile
    // opens the file sharing it for reading only, which Windows refuses while another writer is
    // open. Deleting the file on failure needs it closed as well.
    CloseHandle(file);
    if (ok)
        SetCapture(hdc, capture);
    else
        DeleteFileW(capture.capturePath);
}

// The end of a capture: a body arrived (the file is longer than its header) and the job was kept, so
// the capture becomes the form; else it is removed.
void FinishOverlayCapture(HDC hdc, BOOL ended) {
    UduFormCapture capture;
    if (!DropCapture(hdc, capture)) return;
    // The capture is kept only at a normal end of the document and when the core does not report
    // the job as discarded. An aborted job or a deleted DC passes FALSE and loses the capture
    // file.
    const BOOL keep = ended && UduQueryDword(hdc, 0x40003) == 0;
    BOOL complete = FALSE;
    if (keep) {
        // Sharing is for reading only, so the core must have closed its writing handle by now.
        // While it is open this call fails and the capture counts as incomplete.
        HANDLE file = CreateFileW(capture.capturePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD high = 0;
            const DWORD low = GetFileSize(file, &high);
            // A file of exactly 224 bytes holds the header and no body, so it is not complete; 225
            // bytes is enough. The high part covers files of 4 GB and more, whose low part may be
            // small.
            complete = low != INVALID_FILE_SIZE && (high || low > kFormHeaderSize);
            CloseHandle(file);
        }
    }
    if (!complete || !MoveFileExW(capture.capturePath, capture.formPath, MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(capture.capturePath);
}

// The first event whose input carries the spooler's job identifier, so cancels decided in STARTDOC
// are carried out here. The file-name step is offered only to a job that is still wanted, and a
// capture is set up only if it remains so.
int StartDocPost(HANDLE printer, HDC hdc, ULONG cbIn, PVOID pvIn) {
    const DWORD jobId = FirstWord(cbIn, pvIn);
    BOOL discard = UduQueryDword(hdc, 0x40003) != 0;
    // The query stands on the left of the "or", so it is sent even when the first one already
    // decided on a discard.
    discard = UduQueryDword(hdc, 0x40012) != 0 || discard;
    if (!discard && UduFileNameStep(hdc, printer) == UDU_STEP_CANCEL) {
        UduEscape(hdc, 0x40013);
        discard = TRUE;
    }
    if (discard) UduJob().CancelJob(printer, jobId);
    bool noMemory = false;
    UduPdevCopy copy = UduReadPdevCopy(hdc, &noMemory);
    if (copy && UduIsOverlayCapture(copy.oem()) && !discard) RegisterOverlayCapture(printer, hdc, jobId, copy);
    return 1;
}

}  // namespace

// Tells whether the job records a new form instead of printing with one. The model's dialog type
// decides which setting counts: type 1 uses the create flag, type 2 uses switch values 1 and 4,
// and other types cannot capture. A missing model or record gives FALSE.
BOOL UduIsOverlayCapture(const OEMDEV* oem) {
    const ModelData* model = UdcModel();
    if (!model || !oem) return FALSE;
    if (model->Overlay_DlgType == 1) return oem->bCreateForm != 0;
    if (model->Overlay_DlgType == 2) return oem->nOverlay_Switch_op == 1 || oem->nOverlay_Switch_op == 4;
    return FALSE;
}

// Collects the user's stored settings for this printer into one block and sends it to the core.
// The defaults are set first because they would wipe out anything read before them. The block is
// cleared before it is freed, and TRUE is returned even when nothing was sent.
BOOL UduSendUserSettingsBlock(HANDLE printer, HDC hdc) {
    const int saved = UduJob().SaveDC(hdc);
    WCHAR maker[MAX_PATH], name[MAX_PATH], driver[MAX_PATH];
    UduPdevCopy copy;
    if (UduJobNames(printer, maker, name, driver)) copy = UduReadPdevCopy(hdc);
    if (copy) {
        std::unique_ptr<UserAuthSettings> block(new (std::nothrow) UserAuthSettings());
        if (block) {
            UduInitUserAuthSettings(block.get());
            UduReadAuthenticationValues(printer, maker, block.get());
            UduReadAccountTrackValues(printer, maker, block.get());
            UduReadSecurePrintValues(printer, maker, block.get());
            UduReadOutputValues(printer, maker, block.get(), copy.devOption());
            UduReadPassCopyValues(printer, maker, block.get());
            UduReadHDDSave(printer, maker, block.get());
            UduReadPopupDocNameDlg(printer, maker, block.get());
            UduEscape(hdc, 0x2000f, block.get(), sizeof(UserAuthSettings));
            std::memset(block.get(), 0, sizeof(UserAuthSettings));
        }
    }
    if (saved) UduJob().RestoreDC(hdc, saved);
    return TRUE;
}

// Leads a job through its events. STARTDOC creates the record kept with the DC, STARTDOCPOST may
// add a capture, the first STARTPAGE uses up the record and opens the capture file, and
// ENDDOCPOST, ABORTDOC or DELETEDC closes both. Handlers return 1 to go on and -1 for a failure.
int UduDocumentEventProc(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG, PVOID) {
    // The event number is in the low word. Flags above it, such as DOCUMENTEVENT_SPOOLED
    // (0x10000), are masked off so that they do not send the event to the default case.
    switch (event & 0xFFFF) {
        case DOCUMENTEVENT_RESETDCPOST:
            if (UduGetOSVersionCode() == kWindowsNT4) UduRefreshJobWatermark(printer, hdc);
            return 1;
        case DOCUMENTEVENT_STARTDOC: return StartDoc(printer, hdc);
        case DOCUMENTEVENT_STARTPAGE: return StartPage(printer, hdc);
        case DOCUMENTEVENT_ENDPAGE: return EndPage(printer, hdc);
        case DOCUMENTEVENT_ENDDOC: return UduBlankRatioStep(hdc, printer) == UDU_STEP_FAILED ? -1 : 1;
        case DOCUMENTEVENT_ENDDOCPOST: {
            UduEscape(hdc, 0x2000e);
            // The capture is settled here with TRUE, which also empties its table entry. The
            // DELETEDC that follows therefore cannot remove a finished form.
            FinishOverlayCapture(hdc, TRUE);
            UduDropJob(hdc);
            return 1;
        }
        case DOCUMENTEVENT_STARTDOCPOST: return StartDocPost(printer, hdc, cbIn, pvIn);
        case DOCUMENTEVENT_ABORTDOC:
        case DOCUMENTEVENT_DELETEDC:
            // Nothing of an ended job stays behind.
            FinishOverlayCapture(hdc, FALSE);
            UduDropJob(hdc);
            return 1;
        default: return 1;
    }
}

// Failures the steps detect are reported; the print system then fails the call it is making.
DRVEXPORT int WINAPI DrvDocumentEvent(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                      PVOID pvOut) {
    const int result = UduDocumentEventProc(printer, hdc, event, cbIn, pvIn, cbOut, pvOut);
    if (result < 0) {
        SetLastError(ERROR_CANCELLED);
        return DOCUMENTEVENT_FAILURE;
    }
    return DOCUMENTEVENT_SUCCESS;
}
