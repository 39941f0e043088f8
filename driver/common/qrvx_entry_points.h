// Entry points of the outside device web-service client (ZELTOR_O) that the user-interface procedure
// library binds by name: their records and types, declared once for the client and the caller.
#pragma once
#include "win/types.h"

// The credential record: UTF-8 texts.
struct QrvxLoginRecord {
    LONG nType;  // 0 for a recorded user, else 2
    const char* pszUser;
    const char* pszPassword;
    const char* pszDepartment;
    const char* pszDepartmentPassword;
    SHORT nServer;
    const char* pszEmpty;
};

// handle: the client's access handle; text and list: the login's parameter text and list. 0 on success.
extern "C" LONG QRVXLogin(void* handle, const QrvxLoginRecord* record, const char* text, const void* list);
using QRVXLogin_fn = decltype(QRVXLogin);

#pragma pack(push, 1)
// What the file-information queries take.
struct QrvxFileInfoRequest {
    LONG nFirst;  // 0
    LONG nOne;    // 1
    LONG nMaximum;
    BYTE byZero[8];
    LONG nZero;
};
#pragma pack(pop)
static_assert(sizeof(QrvxFileInfoRequest) == 24);

// The device's file information of a kind into out; 0 on success.
extern "C" LONG QRVXGetFileInfo(void* handle, LONG kind, const QrvxFileInfoRequest* request, BYTE* out);
using QRVXGetFileInfo_fn = decltype(QRVXGetFileInfo);
extern "C" LONG QRVXGetFileInfoForDriver(void* handle, const char* password, LONG kind,
                                         const QrvxFileInfoRequest* request, BYTE* out);
using QRVXGetFileInfoForDriver_fn = decltype(QRVXGetFileInfoForDriver);
