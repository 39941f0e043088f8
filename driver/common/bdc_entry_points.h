// The entry points of the device-communication library ZELTOR_B that the device-dependent library
// calls, bound by name: their types, declared once for the library and its caller, with the
// communication block they take.
#pragma once
#include <cstddef>

#include "win/types.h"

#pragma pack(push, 1)
struct BdcCommBlock {
    LONG one0;           // 1
    LONG one4;           // 1
    CHAR szAddress[64];  // 8
    DWORD dwCommWord;    // 72, from byte 72 of the communication information
    BYTE zero76;
    BYTE reserved77[255];
    CHAR szEmpty[64];      // 332
    CHAR szCommunity[64];  // 396
    BYTE rest[1988];
};
#pragma pack(pop)
static_assert(sizeof(BdcCommBlock) == 2448 && offsetof(BdcCommBlock, dwCommWord) == 72 &&
              offsetof(BdcCommBlock, szEmpty) == 332 && offsetof(BdcCommBlock, szCommunity) == 396);

// The shapes the called entry points share.
using BdcLibVersion_fn = LONG(LONG* level, BYTE* version);
using BdcCommInfo_fn = LONG(LPCSTR address, LPCSTR community, LONG* level, BYTE* info);
using BdcDevName_fn = LONG(const BdcCommBlock* comm, LONG kind, LONG* level, BYTE* record);
// The two-call convention: a null buffer asks for the count, then the records.
using BdcItems_fn = LONG(const BdcCommBlock* comm, LONG* count, LONG* level, void* buffer);
using BdcTrayItems_fn = LONG(const BdcCommBlock* comm, LONG* count, LONG version, LONG* level, void* buffer);
using BdcSingle_fn = LONG(const BdcCommBlock* comm, LONG* level, BYTE* record);
using BdcSingleSelector_fn = LONG(const BdcCommBlock* comm, LONG selector, LONG* level, BYTE* record);

extern "C" {
BdcLibVersion_fn BdcGetLibVersion;
BdcCommInfo_fn BdcGetDevCommInfoEx;
BdcDevName_fn BdcGetDevNameEx2;
BdcItems_fn BdcGetDevFirmwareVersion2, BdcGetDevMemoryCapacity2, BdcGetDevOptionInfo2, BdcGetDevOutputTrayInfo2,
    BdcGetDevFinisherInfo2, BdcGetDevEntryCustomPaper2, BdcGetDevEntryPaperName2, BdcGetDevPaperProfileInfo2,
    BdcGetDevCMProfileInfo2, BdcGetDevToneCurveInfo2, BdcGetDevColorConfigInfo2;
BdcTrayItems_fn BdcGetDevInputTrayInfoEx2;
BdcSingle_fn BdcGetDevMediaPathInfo2, BdcGetDevFullBleedInfo2, BdcGetDevCPRGBDefProfileInfo2,
    BdcGetDevCPDestProfileInfo2, BdcGetDevColorConfigDefInfo2;
BdcSingleSelector_fn BdcGetDevToneCurveDefInfo2, BdcGetDevCCDefaultInfo2, BdcGetCPDevLinkInfo2,
    BdcGetDevEngineScreenInfo2;
}
