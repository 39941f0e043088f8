// A stand-in for the device web-service client: the nineteen entry points by name, each reporting
// that no device answers (code 1, no handle, no text).
#define QRVX_EXPORT extern "C" __attribute__((visibility("default")))

QRVX_EXPORT int QRVXConfigurationCheck() { return 1; }
QRVX_EXPORT void QRVXAccessWarmUp() {}
QRVX_EXPORT void* QRVXAccessInit() { return nullptr; }
QRVX_EXPORT void QRVXAccessEnd() {}
QRVX_EXPORT const char* QRVXGetErrorDetail() { return ""; }
QRVX_EXPORT int QRVXGetAuthCapability() { return 1; }
QRVX_EXPORT int QRVXLogin() { return 1; }
QRVX_EXPORT void QRVXLogout() {}
QRVX_EXPORT int QRVXGetDeviceInfo() { return 1; }
QRVX_EXPORT int QRVXGetDeviceInfoDetail() { return 1; }
QRVX_EXPORT int QRVXGetPrinterEncryptionSetting() { return 1; }
QRVX_EXPORT int QRVXGetDevicePermanentSetting() { return 1; }
QRVX_EXPORT int QRVXGetFileInfo() { return 1; }
QRVX_EXPORT int QRVXGetMiddleServerSetting() { return 1; }
QRVX_EXPORT int QRVXGetAbbrConfiguration() { return 1; }
QRVX_EXPORT int QRVXGetAbbr() { return 1; }
QRVX_EXPORT int QRVXGetPrinterEncryptionSettingForDriver() { return 1; }
QRVX_EXPORT int QRVXGetDevicePermanentSettingForDriver() { return 1; }
#ifndef QRVX_INCOMPLETE
QRVX_EXPORT int QRVXGetFileInfoForDriver() { return 1; }
#endif
