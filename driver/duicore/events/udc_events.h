// The document events of a print job and the steps they run: the job identifier and date, the
// print-time popups and device checks, the overlay capture, the watermark and index tabs drawn on the
// job's DC.
#pragma once
#include "udc_job_dc.h"
#include "win/kernel.h"
#include "win/types.h"

// Result codes of the print-time steps and popups.
#define UDU_STEP_OK 1
#define UDU_STEP_CANCEL 2
#define UDU_STEP_NOT_SHOWN 5
#define UDU_STEP_NO 7
#define UDU_STEP_FAILED (-1)
// Authentication is required but the library or the device check it needs is missing: the job fails.
#define UDU_STEP_UNAVAILABLE (-2)

// 1 handled or nothing to do, -1 when a step got no memory or no device-record copy or the job cannot
// be authenticated.
int UduDocumentEventProc(HANDLE printer, HDC hdc, int event, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

// ---- job identifier and notification ----
void UduMakeRandomAdapterId(CHAR (&out)[13]);
void UduFormatTimePart(const SYSTEMTIME& time, CHAR (&out)[15]);
BOOL UduMakeJobId(CHAR (&out)[27]);
// Makes the job's identifier (kept in the job's values and as the process's current one) and sends it
// with 0x30007.
BOOL UduSendJobId(HDC hdc, UduJobValues* job);
BOOL UduSendJobDate(HDC hdc);
// BdcSetNotifyPrint of the outside notification library; 0 when it was not called.
LONG UduNotifyPrint(HANDLE printer, const UduJobValues* job);

// ---- the STARTDOC helpers ----
// The job captures an overlay form.
BOOL UduIsOverlayCapture(const OEMDEV* oem);
BOOL UduSendUserSettingsBlock(HANDLE printer, HDC hdc);

// The request of "GetFormFileName" when a job is captured as an overlay form: form_file_request.h.

// ---- print-time authentication and popups ----
int UduPrintStartAuth(HANDLE printer, HDC hdc, void* webBlock, BYTE* buffer, DWORD size);
int UduUserSettingStep(HDC hdc, HANDLE printer);
int UduFileNameStep(HDC hdc, HANDLE printer);
int UduBlankRatioStep(HDC hdc, HANDLE printer);
BOOL UduNeedUserSettingPopup(HANDLE printer, const DEVOPTION* devOption, const OEMDEV* oem);
BOOL UduSecurePrintCredentialsMissing(HANDLE printer, const DEVOPTION* devOption, const OEMDEV* oem);
// The blank share of a page in percent reaches the threshold.
BOOL UduIsBlankPage(float coverage, LONG threshold);

// ---- drawing on the job DC ----
BOOL UduDrawCaptionText(HDC hdc, HMODULE module, const OEMDEV* oem, LONG a, LONG b);
BOOL UduDrawTabPages(HANDLE printer, HDC hdc, int event);
BOOL UduRefreshJobWatermark(HANDLE printer, HDC hdc);
