// LoadModelDataFile and its counterpart at detach, and the export SetDispStringSingle.
#include <cstring>

#include "builtin_settings.h"
#include "default_settings.h"
#include "dproc_exports.h"
#include "base/locale_paper.h"
#include "key_items.h"
#include "model_data.h"
#include "password_codec.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "ui_texts.h"
#include "texts/deferred_texts.h"
#include "win/modules.h"
#include "win/strings.h"

namespace {

constexpr LONG kCountryJapan = 17;

// The drive and folder of module's file name followed by name; 0 when it does not fit.
BOOL PathBeside(HMODULE module, LPCWSTR name, WCHAR (&path)[MAX_PATH + 1]) {
    std::memset(path, 0, sizeof path);
    const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    int cut = -1;
    for (DWORD i = 0; i < n; ++i)
        if (path[i] == u'\\' || path[i] == u'/') cut = static_cast<int>(i);
    const DWORD length = static_cast<DWORD>(lstrlenW(name));
    if (cut < 0 || static_cast<DWORD>(cut) + 1 + length >= MAX_PATH) return FALSE;
    std::memcpy(path + cut + 1, name, (length + 1) * sizeof(WCHAR));
    return TRUE;
}

}  // namespace

void LoadModelDataFile(HINSTANCE module) {
    WCHAR path[MAX_PATH + 1];
    if (!PathBeside(module, u"ZELTOR_D.ZPD", path)) {
        ResetLoaderTables();
        return;
    }
    LoadModelDataFromPath(path, module);
}

void LoadModelDataFromPath(LPCWSTR path, HINSTANCE module) {
    // With the other UI texts, the display texts wait for the pages and dialogs: a print reads none.
    const BOOL deferDisplay = UiTextsDeferred();
    ResetLoaderTables(deferDisplay);
    ZpdFile* file = path ? ZpdOpen(path) : nullptr;
    if (!file) return;  // no model data: every table keeps its built-in contents
    ModelData* model = LoadFeatureOptionLists(file);
    if (!model) {
        ZpdClose(file);
        return;
    }
    LoadDataFileVersions(file);
    LoadTextBoxRules(file, model);
    CHAR paper[32] = {};
    const BOOL hasPaper = GetLocaleDefaultPaperName(model, file, paper);
    const BOOL installed =
        InstallBuiltInSettings(file, model, TRUE, hasPaper ? paper : nullptr, module, FONT_LIBRARY_FILE_NAME);
    ApplyBuiltInFinishingPositions(model);
    if (deferDisplay) DeferDisplayTexts(path, model);
    LoadTextsFromModelFile(file, model);
    if (!UiTextsDeferred()) LoadTabTooltipTexts(file);
    LoadImportExportErrorTexts(file);
    LoadEncryptionConfig(file);
    LoadMessageTexts(file);
    // The tab-paper default: the face of its texts by country, its paper from the model's list.
    WCHAR face[32] = {};
    lstrcpynW(face, model->Country == kCountryJapan ? u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF" : u"Arial", 32);
    SetLoaderText("TabTextFont", face);
    const TabPaper tab = BuildTabPaperDefault(model, GetBuiltInOemDev(), file);
    ZpdClose(file);
    ProcAdoptModel(model, installed, &tab, LoaderText("VendorName"));
    // The engine reads the process's model data, which exists only from the hand-over on.
    SelectBindingEdgeFeature(GetBuiltInOemDev());
}

void UnloadModelDataFile() {
    ForgetDeferredDisplayTexts();
    FreeTextBoxRules();
    FreeMessageTexts();
    ProcReleaseModel();
    FreeLoaderTables();
}

DRVEXPORT BOOL WINAPI SetDispStringSingle(HINSTANCE hInstance, LPCSTR pszKey, LPCSTR pszItem, LPWSTR pszText) {
    if (!pszKey || !pszItem || !pszText) return FALSE;
    WCHAR path[MAX_PATH + 1];
    if (!PathBeside(hInstance, u"ZELTOR_D.ZPD", path)) return FALSE;
    ZpdFile* file = ZpdOpen(path);
    if (!file) return FALSE;
    BOOL found = FALSE;
    ForEachKeyItem(file, pszKey, [&](DWORD item, const CHAR* name, DWORD) {
        if (!SameName(name, pszItem)) return true;
        WCHAR text[ZPD_STRING_BUFFER];
        // The caller's buffer holds the longest text the reader gives (291 units with the NUL).
        if (ReadItemText(file, item, text)) {
            std::memcpy(pszText, text, (static_cast<size_t>(lstrlenW(text)) + 1) * sizeof(WCHAR));
            found = TRUE;
        }
        return false;
    });
    ZpdClose(file);
    return found;
}
