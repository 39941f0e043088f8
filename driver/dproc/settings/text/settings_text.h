// The settings text's header record and sections: the 792-byte header that presets and settings files
// carry, the [DriverInfo] and [EasySetName] sections, and the [OEMDEV] section that carries the private
// settings record field by field. Serializers take a direction (0 read the text into the records, 1
// write the records into the document), write every key, read only the keys present, and on a failed
// key carry on, then return 0 with the latest failure's code as last error.
#pragma once
#include "win/types.h"
#include "oemdev.h"

struct IniDocument;
struct ModelData;

#define SETTINGS_MAGIC "QZES"
#define SETTINGS_FORMAT_VERSION 1
#define SETTINGS_GROUP_FLAGS 8

// Bytes of the group flags: which groups of settings a preset applies when it is read.
enum SettingsGroupFlag {
    GROUP_PAPER_SIZE = 0,
    GROUP_COPIES = 1,
    GROUP_PAPER_TYPE = 2,
    GROUP_OVERLAY = 3,
    GROUP_PER_PAGE = 4,
    GROUP_WATERMARK = 5,
    GROUP_SHARED_WATERMARK = 6,
};

#pragma pack(push, 1)
struct SettingsFileHeader {
    CHAR magic[4];  // "QZES", no NUL
    LONG versionnum;
    WCHAR name[32];
    WCHAR comment[256];
    WCHAR model[37];  // driver name of the printer that wrote it
    WCHAR version[16];
    WCHAR system[32];
    WCHAR language[8];
    BYTE groupFlags[SETTINGS_GROUP_FLAGS];
    WORD wDefaultMark;  // 1 for the "Default" preset and the factory presets
    WORD wIconShown;
    WORD wIconNumber;
    DWORD dwReserved;
    DWORD cbText;  // bytes of the UTF-16 settings text that belongs to the header
};
// The name entry of a factory preset: what an empty name or comment falls back to.
struct PresetNameEntry {
    WCHAR szName[32];
    WCHAR szComment[256];
};
#pragma pack(pop)
static_assert(sizeof(SettingsFileHeader) == 792 && offsetof(SettingsFileHeader, name) == 8 &&
              offsetof(SettingsFileHeader, comment) == 72 && offsetof(SettingsFileHeader, model) == 584 &&
              offsetof(SettingsFileHeader, version) == 658 && offsetof(SettingsFileHeader, system) == 690 &&
              offsetof(SettingsFileHeader, language) == 754 && offsetof(SettingsFileHeader, groupFlags) == 770 &&
              offsetof(SettingsFileHeader, wDefaultMark) == 778 && offsetof(SettingsFileHeader, cbText) == 788);

// The process-wide group flags that new headers copy (all off at start).
const BYTE* CurrentGroupFlags();
void SetCurrentGroupFlags(const BYTE flags[SETTINGS_GROUP_FLAGS]);

// Header sections. Reading fills only the fields whose keys are present; with a fallback entry, an
// empty name or comment takes the fallback's (pUsed: 1 when either did).
BOOL ReadWriteEasySetHeader(DWORD direction, IniDocument* doc, const PresetNameEntry* fallback,
                            SettingsFileHeader* header, BOOL* pUsed);

// The model values the [OEMDEV] section depends on (from the model data; tests give their own).
struct OemDevTextModel {
    LONG imageShiftKind;  // 1 when the model names none
    BOOL colourAdjust;
    LONG colourAdjustKind;
    LONG copyProtectKind;
    BOOL mediaTypeDetail;
    BOOL traySetting;
    LONG autoSourceCode;
};
OemDevTextModel OemDevTextModelOf(const ModelData* model);

// The DD-FixSetting list of a printer: a count and seven name/value pairs of 8-bit texts.
#define FIX_SETTING_PAIRS 7
#pragma pack(push, 1)
struct FixSettingPair {
    CHAR szName[32];
    CHAR szValue[32];
};
struct FixSettingList {
    DWORD dwCount;
    FixSettingPair Pairs[FIX_SETTING_PAIRS];
};
#pragma pack(pop)
static_assert(sizeof(FixSettingList) == 452);

// The [OEMDEV] section. fullFile: 0 for a preset text, non-zero for a full settings file. groupFlags
// and fixed are read only when reading; fixed may be null.
BOOL SerializeOEMDevSection(DWORD direction, IniDocument* doc, BOOL fullFile, OEMDEV* settings, const BYTE* groupFlags,
                            const FixSettingList* fixed);
// The same with the model values given (SerializeOEMDevSection takes the library's model data).
BOOL SerializeOEMDevSectionFor(const OemDevTextModel& model, DWORD direction, IniDocument* doc, BOOL fullFile,
                               OEMDEV* settings, const BYTE* groupFlags, const FixSettingList* fixed);
// Whether key names a key of the [OEMDEV] section under any condition.
BOOL IsOEMDevKey(const WCHAR* key);

// The settings file's [MyTab_Management] and [MyTab_Arrangement] sections: the export writes the device
// options' four bytes and the printer's (shared) or the user's arrangement into the document; the import
// takes the bytes the file has into the options and stores its arrangement where the options say.
// FALSE on a missing argument; TRUE (and nothing done) when the model does not manage My Tab.
struct DEVOPTION;
BOOL ExportMyTabSettings(HANDLE printer, LPCWSTR name, IniDocument* doc, const DEVOPTION* options);
BOOL ImportMyTabSettings(HANDLE printer, LPCWSTR name, const IniDocument* doc, DEVOPTION* options);
