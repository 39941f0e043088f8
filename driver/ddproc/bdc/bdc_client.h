// The client of the device-communication library ZELTOR_B: its 63 entry points bound all or none, the
// query context and its readers, and the mapping of the device's codes to the model's names.
#pragma once
#include <vector>

#include "bdc_entry_points.h"
#include "device_records.h"
#include "win/modules.h"
#include "win/types.h"

struct MibOptionItem;

constexpr int kBdcEntryCount = 63;
extern const char* const kBdcEntryNames[kBdcEntryCount];
enum BdcEntry {
    kBdcGetLibVersion = 0,
    kBdcGetDevCommInfoEx = 36,
    kBdcGetDevNameEx2 = 38,
    kBdcGetDevMemoryCapacity2 = 39,
    kBdcGetDevFirmwareVersion2 = 40,
    kBdcGetDevOptionInfo2 = 41,
    kBdcGetDevInputTrayInfoEx2 = 43,
    kBdcGetDevOutputTrayInfo2 = 44,
    kBdcGetDevMediaPathInfo2 = 45,
    kBdcGetDevFinisherInfo2 = 46,
    kBdcGetDevEntryPaperName2 = 49,
    kBdcGetDevEntryCustomPaper2 = 50,
    kBdcGetDevPaperProfileInfo2 = 51,
    kBdcGetDevFullBleedInfo2 = 52,
    kBdcGetDevToneCurveDefInfo2 = 53,
    kBdcGetDevCCDefaultInfo2 = 54,
    kBdcGetCPDevLinkInfo2 = 55,
    kBdcGetDevCPRGBDefProfileInfo2 = 56,
    kBdcGetDevCPDestProfileInfo2 = 57,
    kBdcGetDevColorConfigDefInfo2 = 58,
    kBdcGetDevCMProfileInfo2 = 59,
    kBdcGetDevToneCurveInfo2 = 60,
    kBdcGetDevColorConfigInfo2 = 61,
    kBdcGetDevEngineScreenInfo2 = 62,
};

struct BdcFunctionTable {
    HMODULE module;
    FARPROC entries[kBdcEntryCount];
};

// BdcCommBlock: bdc_entry_points.h.

// The records a reader received, each `size` bytes.
struct BdcItems {
    std::vector<BYTE> bytes;
    size_t size = 0;
    LONG count = 0;
    const BYTE* at(LONG i) const { return bytes.data() + static_cast<size_t>(i) * size; }
};

struct BdcQuery {
    BdcFunctionTable table;
    LONG level;
    CHAR szAddress[64];
    CHAR szEmpty[64];
    CHAR szCommunity[64];
    BdcCommBlock comm;
    BYTE version[16];
    BYTE commInfo[2388];
    BYTE devName[836];
};

// Binds the library at that path; FALSE (and the library freed) unless all 63 entry points bind.
BOOL BindBdcFunctions(LPCWSTR path, BdcFunctionTable* table);
void UnbindBdcFunctions(BdcFunctionTable* table);
// This library's folder; the device-communication library is loaded from there only.
BOOL GetBdcModuleFolder(WCHAR (&folder)[MAX_PATH]);
BOOL IsBdcLibraryUsable(LPCWSTR folder, LPCWSTR name);
BdcQuery* OpenBdcQuery(LPCSTR address, LPCSTR community, LPCWSTR folder);
void CloseBdcQuery(BdcQuery* query);
BOOL ReadBdcCommInfo(BdcQuery* q);
BOOL ReadBdcDevName(BdcQuery* q);
// An item reader: a count, then the records (at most `cap`). `version` > 0 for the tray reader.
// strict: any non-zero second result fails (profiles and colour readers).
BOOL ReadBdcItems(BdcQuery* q, int entry, size_t size, LONG cap, BdcItems& out, bool strict, LONG version = 0);
// A single record; `selector` >= 0 for the entry points that take one. strict as above.
BOOL ReadBdcSingle(BdcQuery* q, int entry, BYTE* record, size_t size, LONG selector, bool strict);

// The mapping of the device's records.
DWORD GetModelFamilyBits(const BYTE (&devName)[836]);
DWORD GetAccessoryBits(const BdcItems& options);
void FillBdcOptionValues(const BdcItems* options, const BdcItems* finishers, const BdcItems* memories,
                         const BYTE* mediaPath, const BYTE (&devName)[836], LONG count, MibOptionItem* items);
void FillBdcInputTrays(const BdcItems& trays, LONG version, LONG count, InputTrayStatus* items);

struct CodeName {
    LONG code;
    const char* name;
};
// The name of a code in a table ended by a null name row count; "" when no row has the code.
const char* MapCodeToName(const CodeName* table, size_t count, LONG code);
// The code tables shared with the device paper lists.
struct BdcCodeTables {
    const CodeName* sizes;
    size_t sizeCount;
    const CodeName* weights;
    size_t weightCount;
    const CodeName* colours;
    size_t colourCount;
    const CodeName* holes;
    size_t holeCount;
};
const BdcCodeTables& BdcTables();

extern "C" {
BOOL WINAPI DDProc_IsEnableBdcLib();
// DDProc_GetPrinterInfo_MIB2: device_query_records.h.
}
