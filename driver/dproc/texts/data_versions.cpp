// The version texts of the data files that the Version page shows, and the 8-bit error texts of the
// settings import and export, both read at start-up (the driver and command data versions, which only
// the Version page shows, at their first reader).
#include <cstring>

#include "key_items.h"
#include "module_folder.h"
#include "proc_state.h"
#include "startup/first_use.h"
#include "ui_texts.h"
#include "win/codepage.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/strings.h"

namespace {

constexpr DWORD kVersionChars = 32;
struct VersionText {
    const char* which;
    WCHAR text[kVersionChars];
};
VersionText g_versions[] = {{"Basic", {}},        {"UISetup", {}}, {"Localize", {}},
                            {"Driver", u"1.2.6"}, {"Command", {}}, {"Constraint", {}}};
// The driver version reads this when its file or item is missing.
constexpr WCHAR kDriverVersionDefault[] = u"1.2.6";

void SetVersion(const char* which, const WCHAR* text) {
    for (VersionText& v : g_versions)
        if (std::strcmp(v.which, which) == 0) CopyTextToField(v.text, kVersionChars, text);
}

void SetVersionAnsi(const char* which, const CHAR* text) {
    WCHAR wide[ZPD_STRING_BUFFER] = {};
    if (text[0] && MultiByteToWideChar(CP_ACP, 0, text, -1, wide, ZPD_STRING_BUFFER) > 0) SetVersion(which, wide);
}

// A companion data file of the module's folder.
ZpdFile* OpenCompanion(HMODULE module, LPCWSTR name) {
    WCHAR path[MAX_PATH + 1];
    return ModuleCompanionPath(module, name, path) ? ZpdOpen(path) : nullptr;
}

constexpr DWORD kErrorRows = 17, kErrorBlock = 290;
struct ErrorRow {
    char name[9];
    HGLOBAL block;
};
ErrorRow g_errors[kErrorRows] = {};

FirstUseStep g_fileVersions;
HMODULE g_fileVersionsModule = nullptr;  // written before arming, read by the step

}  // namespace

void DeferDataFileVersions(HMODULE module) {
    g_fileVersionsModule = module;
    g_fileVersions.Arm();
}

void ForgetDeferredDataFileVersions() { g_fileVersions.Disarm(); }

const WCHAR* DataVersionText(LPCSTR which) {
    g_fileVersions.Run([] {
        ReadDriverDataVersion(g_fileVersionsModule);
        ReadCommandDataVersion(g_fileVersionsModule);
    });
    if (!which) return nullptr;
    for (const VersionText& v : g_versions)
        if (std::strcmp(v.which, which) == 0) return v.text;
    return nullptr;
}

void ClearDataVersions() {
    for (VersionText& v : g_versions) std::memset(v.text, 0, sizeof v.text);
    SetVersion("Driver", kDriverVersionDefault);
}

void LoadDataFileVersions(ZpdFile* file) {
    ForEachKeyItem(file, "Version", [&](DWORD item, const CHAR* name, DWORD) {
        WCHAR text[ZPD_STRING_BUFFER];
        if (!ReadItemText(file, item, text)) return true;
        if (SameName(name, "Ver_Basic"))
            SetVersion("Basic", text);
        else if (SameName(name, "Ver_UISetup"))
            SetVersion("UISetup", text);
        else if (SameName(name, "Ver_Localize"))
            SetVersion("Localize", text);
        return true;
    });
}

void ReadDriverDataVersion(HMODULE module) {
    ZpdFile* file = OpenCompanion(module, u"ZELTOR__.ZPD");
    if (!file) return;
    // Text items chained from the key entry; the 8-bit text of "Ver_driver".
    const DWORD entry = ZpdFindRecord(file, "Version");
    ZpdKeyEntry key;
    if (entry && ZpdReadKeyEntry(file, entry, &key)) {
        DWORD item = key.firstTextItem;
        for (DWORD guard = 0; item && guard < 4096; ++guard) {
            ZpdTextItem t;
            if (ZpdReadAt(file, &t, sizeof t, item) != sizeof t) break;
            CHAR name[ZPD_STRING_BUFFER] = {}, text[ZPD_STRING_BUFFER] = {};
            if (ZpdReadString(file, t.name, name) && SameName(name, "Ver_driver")) {
                if (t.text8 && ZpdReadString(file, t.text8, text)) SetVersionAnsi("Driver", text);
                break;
            }
            item = t.next;
        }
    }
    ZpdClose(file);
}

void ReadCommandDataVersion(HMODULE module) {
    ZpdFile* file = OpenCompanion(module, u"ZELTOR_M.ZPD");
    if (!file) return;
    // Section headers {name char[36], next} from offset 8, each followed by {group count, group list};
    // groups {name char[32], entry count, first entry}; entries {name char[32], length, text, next}.
    DWORD section = 8;
    for (DWORD guard = 0; section && section < file->imageSize && guard < 1024; ++guard) {
        CHAR name[37] = {};
        DWORD next = 0, groups = 0, groupList = 0;
        if (ZpdReadAt(file, name, 36, section) != 36 || !ZpdRead4(file, section + 36, &next) ||
            !ZpdRead4(file, section + 40, &groups) || !ZpdRead4(file, section + 44, &groupList))
            break;
        if (SameName(name, "Version")) {
            for (DWORD g = 0; g < groups && g < 1024; ++g) {
                DWORD group = 0, count = 0, entry = 0;
                if (!ZpdRead4(file, groupList + 4 * g, &group) || !ZpdRead4(file, group + 32, &count) ||
                    !ZpdRead4(file, group + 36, &entry))
                    break;
                for (DWORD e = 0; e < count && e < 4096 && entry; ++e) {
                    CHAR entryName[33] = {};
                    DWORD length = 0, textAt = 0, nextEntry = 0;
                    if (ZpdReadAt(file, entryName, 32, entry) != 32 || !ZpdRead4(file, entry + 32, &length) ||
                        !ZpdRead4(file, entry + 36, &textAt) || !ZpdRead4(file, entry + 40, &nextEntry))
                        break;
                    if (SameName(entryName, "Ver_Command")) {
                        CHAR text[ZPD_STRING_BUFFER] = {};
                        if (ZpdReadString(file, textAt, text)) SetVersionAnsi("Command", text);
                        ZpdClose(file);
                        return;
                    }
                    entry = nextEntry;
                }
            }
            break;
        }
        if (next <= section) break;
        section = next;
    }
    ZpdClose(file);
}

void SetConstraintDataVersion(const CHAR* ansiText) {
    CHAR text[129] = {};
    if (!ansiText) return;
    std::memcpy(text, ansiText, 128);
    SetVersionAnsi("Constraint", text);
}

void LoadImportExportErrorTexts(ZpdFile* file) {
    for (DWORD i = 0; i < kErrorRows; ++i)
        if (!g_errors[i].name[0]) {
            if (i < 16) {
                std::memcpy(g_errors[i].name, "ERMSG_00", 9);
                g_errors[i].name[6] = static_cast<char>('0' + i / 10);
                g_errors[i].name[7] = static_cast<char>('0' + i % 10);
            } else {
                std::memcpy(g_errors[i].name, "ERMSG_XX", 9);
            }
        }
    const DWORD entry = ZpdFindRecord(file, "DDFUM_ErrMsg");
    ZpdKeyEntry key;
    if (!entry || !ZpdReadKeyEntry(file, entry, &key)) return;
    DWORD item = key.firstTextItem;
    for (DWORD guard = 0; item && guard < 4096; ++guard) {
        ZpdTextItem t;
        if (ZpdReadAt(file, &t, sizeof t, item) != sizeof t) break;
        CHAR name[ZPD_STRING_BUFFER] = {}, text[ZPD_STRING_BUFFER] = {};
        if (ZpdReadString(file, t.name, name) && t.text8 && ZpdReadString(file, t.text8, text)) {
            for (ErrorRow& row : g_errors) {
                if (!SameName(row.name, name) || row.block) continue;
                row.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kErrorBlock);
                if (auto* dest = row.block ? static_cast<CHAR*>(GlobalLock(row.block)) : nullptr) {
                    CopyNameToField(dest, kErrorBlock, text);
                    GlobalUnlock(row.block);
                }
                break;
            }
        }
        item = t.next;
    }
}

void FreeImportExportErrorTexts() {
    for (ErrorRow& row : g_errors) {
        if (row.block) GlobalFree(row.block);
        row.block = nullptr;
    }
}

BOOL ImportExportErrorText(LPCSTR rowName, CHAR* buffer, DWORD size) {
    if (!rowName || !buffer || !size) return FALSE;
    for (const ErrorRow& row : g_errors) {
        if (!row.block || !SameName(row.name, rowName)) continue;
        const auto* text = static_cast<const CHAR*>(GlobalLock(row.block));
        if (!text) return FALSE;
        CopyNameToField(buffer, size, text);
        GlobalUnlock(row.block);
        return TRUE;
    }
    return FALSE;
}
