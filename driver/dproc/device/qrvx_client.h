// The device web-service client ZELTOR_O: its records, the session of one operation over it, the
// wrappers that serialise every call under the client lock and keep its result, the choice of the
// device's interface version and the predicates on the device's authentication settings.
#pragma once
#include <cstddef>

#include "qrvx_com_block.h"
#include "qrvx_entry_points.h"
#include "win/types.h"

struct DEVOPTION;
struct OEMDEV;
struct ModelData;
struct DeviceOptionRow;
struct MibOptionItem;

// ---- the client's records ----
// QrvxConfiguration (344 bytes): port, SSL flag, refusal flag and driver-user flag at fixed places.
#define QRVX_CONFIG_PORT 0
#define QRVX_CONFIG_SSL 2
#define QRVX_CONFIG_REFUSED 3
#define QRVX_CONFIG_DRIVER_USER 16
// AuthCapability (808 bytes).
#define QRVX_CAP_SERVERS 48
#define QRVX_CAP_SERVER_MAX 20
#define QRVX_CAP_SERVER_SIZE 36
#define QRVX_CAP_TRACK_TYPE 770
#define QRVX_CAP_ANONYMOUS 802
#define QRVX_CAP_MS_NUMBER 804
// PrinterEncryptionSetting (64 bytes): key kind text at 0, key text at 32.
#define QRVX_ENC_SETTING_SIZE 64
#define QRVX_ENC_KEY_TEXT 32
#define QRVX_ENC_KEY_CHARS 20
// Device lists the sheets' buffers receive.
#define QRVX_HEADER_FOOTER_SIZE 20004
#define QRVX_OVERLAY_LIST_SIZE 18404
#define QRVX_FILE_LIST_SIZE 388
#define QRVX_MIDDLE_SERVER_SETTING_SIZE 903772
#define QRVX_DEFAULT_PORT 50001
#define QRVX_API_VERSION 50.07

// QrvxFileInfoRequest: qrvx_entry_points.h.

// QrvxLoginRecord, what QRVXLogin takes: qrvx_entry_points.h.

// One operation over the client: made by OpenQrvxSession, ended by QRVX_Cleanup.
struct QrvxSession {
    HMODULE hLibrary;
    LONG bLoggedIn;
    void* hAccess;
    BYTE Configuration[QRVX_CONFIGURATION_SIZE];
    BYTE Capability[QRVX_AUTH_CAPABILITY_SIZE];
    WORD nPort;
    BYTE bSsl;
    LONG nLastResult;
    const char* pszError;  // szError, never null
    CHAR szAddress[260];
    double dVersion;
    CHAR szError[260];  // the client's detail text, copied: the client may drop its own
};

// ---- binding (the client lock and the bound entry points come from the start-up) ----
enum QrvxEntry {
    QE_ConfigurationCheck,
    QE_AccessWarmUp,
    QE_AccessInit,
    QE_AccessEnd,
    QE_GetErrorDetail,
    QE_GetAuthCapability,
    QE_Login,
    QE_Logout,
    QE_GetDeviceInfo,
    QE_GetDeviceInfoDetail,
    QE_GetPrinterEncryptionSetting,
    QE_GetDevicePermanentSetting,
    QE_GetFileInfo,
    QE_GetMiddleServerSetting,
    QE_GetAbbrConfiguration,
    QE_GetAbbr,
    QE_GetPrinterEncryptionSettingForDriver,
    QE_GetDevicePermanentSettingForDriver,
    QE_GetFileInfoForDriver,
};

// ---- sessions and wrappers: 1 success, 0 failure (code and error text kept in the session) ----
QrvxSession* OpenQrvxSession(double version, QrvxComBlock* block, LPCSTR address);
BOOL ConnectQrvxSession(QrvxSession* session);
BOOL CheckQrvxConfiguration(QrvxComBlock* block, QrvxSession* session, LPCSTR address);
BOOL GetAuthCapabilityCached(QrvxComBlock* block, QrvxSession* session);
BOOL QrvxLogin(QrvxSession* session, const QrvxLoginRecord* record, const char* text, const void* list);
BOOL QrvxGetPrinterEncryptionSetting(QrvxSession* session, BYTE (&out)[QRVX_ENC_SETTING_SIZE]);
BOOL QrvxGetPrinterEncryptionSettingForDriver(QrvxSession* session, const char* password,
                                              BYTE (&out)[QRVX_ENC_SETTING_SIZE]);
// Kind 5, the header and footer setting, into QRVX_HEADER_FOOTER_SIZE bytes.
BOOL QrvxGetHeaderFooter(QrvxSession* session, BYTE* out);
BOOL QrvxGetHeaderFooterForDriver(QrvxSession* session, const char* password, BYTE* out);
// Kind 6 (at most 8 entries, QRVX_FILE_LIST_SIZE bytes) or 9 (at most 100, QRVX_OVERLAY_LIST_SIZE).
BOOL QrvxGetFileList(QrvxSession* session, LONG kind, BYTE* out);
BOOL QrvxGetFileListForDriver(QrvxSession* session, const char* password, LONG kind, BYTE* out);
// The middle-server setting in the user-interface language, QRVX_MIDDLE_SERVER_SETTING_SIZE bytes.
BOOL QrvxGetMiddleServerSetting(QrvxSession* session, BYTE* out);
// Whether the device wants the ...ForDriver calls (the model's feature and the configuration's flag).
BOOL IsDriverUserCase(const QrvxSession* session);

// ---- versions ----
double GetDeviceApiVersion(const DEVOPTION* pDevOption);
double GetDeviceApiVersionForPhase(const ModelData* model, const DeviceOptionRow* table, LPCSTR machine, LPCSTR phase);
BOOL IsDriverUserPasswordApiVersion(double version);
// The machine's "QRVXVersion" text, or null.
const CHAR* FindDeviceApiVersionText(const ModelData* model, LPCSTR machine);
// The trimmed items of a comma list, ended by a null pointer; FreeCommaList frees them.
CHAR** SplitCommaList(const CHAR* text);
void FreeCommaList(CHAR** list);
LONG CountOptionMachineValues();
LONG CountOptionMachinePhaseValues();
const WCHAR* GetOptionMachineValueName(LONG n);
const CHAR* GetSelectedMachineValueName(const DEVOPTION* pDevOption, const DeviceOptionRow* table);
const CHAR* GetSelectedMachinePhaseValueName(const DEVOPTION* pDevOption, const DeviceOptionRow* table);
// The middle-server language tag of the model's language (out: 32 bytes).
void GetQRVXLanguageTag(CHAR (&tag)[32]);
void MapQRVXLanguageTag(const CHAR* code, CHAR (&tag)[32]);

// ---- predicates ----
BOOL IsDevUserAuthenticOn(const DEVOPTION* pDevOption);
BOOL IsDevAccountTrackOn(const DEVOPTION* pDevOption);
BOOL IsDevUserAuthenticInterSV(const DEVOPTION* pDevOption);
LONG ParseEncKeyState(const CHAR* kind);
// The name of the value selected in DEVOPTION for the option, or null.
const CHAR* SelectedOptionValueName(const DEVOPTION* pDevOption, LPCSTR option);

extern "C" {
DRVEXPORT QrvxComBlock* WINAPI QRVXCom_Create();
DRVEXPORT BOOL WINAPI QRVXCom_Delete(QrvxComBlock* block);
DRVEXPORT DWORD WINAPI QRVX_Sizeof_HeaderFooter();
DRVEXPORT DWORD WINAPI QRVX_Sizeof_OverlayList();
DRVEXPORT void WINAPI QRVX_Cleanup(QrvxSession* session);
DRVEXPORT SHORT WINAPI QRVX_GetAuthType(const QrvxSession* session);
DRVEXPORT void WINAPI QRVX_AccessWarmUp();
}
