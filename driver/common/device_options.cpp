// The default DEVOPTION, the device-option table and the fixed features of a printer.
#include "device_options.h"

#include "default_settings.h"
#include "defaults_internal.h"
#include "media_lists.h"
#include "model_data.h"
#include "private_devmode.h"
#include "zpd_reader.h"
#include "win/kernel.h"
#include "win/memory.h"
#include "win/spooler.h"
#include "win/strings.h"

#include <cstring>
#include <memory>

using namespace defaults_detail;

namespace {

// Builds the installed-option table from the model-data file and keeps the chosen values in a
// DEVOPTION. BuildDeviceOptionTable makes a row for each "DeviceOption" item and has
// ReadDeviceOptionValues list its values. The DEVOPTION holds just an index per row, so it has
// meaning only with a table of the same file and model. Searches stop at a row without a name,
// which the zeroed memory from here provides. StorePrinterDeviceOption runs the whole path for a
// printer, and the secure-print tests combine model, selected option, flag and the printer's fixed
// features.
void* AllocZeroed(unsigned long long bytes) {
    if (bytes == 0 || bytes > 0x7FFFFFFFull) return nullptr;
    return GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes));
}

// A list whose count of items is more than the file could hold is damaged: nothing is built from it.
bool CountFits(ZpdFile* file, const KeyItems& items, DWORD itemBytes) {
    // Bounds the allocations that follow: at 12 bytes an item, a file of 1,200 bytes can claim at
    // most 100.
    return static_cast<unsigned long long>(items.header.count) * itemBytes <= file->imageSize;
}

}  // namespace

BOOL IsUSMeasureLocale() {
    WCHAR text[4] = {};
    if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_IMEASURE, text, 4) <= 0) return FALSE;
    // Windows gives "1" for U.S. measure and "0" for metric.
    return text[0] == u'1' && text[1] == 0;
}

void BuildDefaultDevOption(DEVOPTION* pDevOption, ZpdFile* file, const ModelData* model, LPCSTR pszLocalePaper) {
    if (pDevOption == nullptr || file == nullptr || model == nullptr) return;
    DEVOPTION& d = *pDevOption;

    // The results of these readers are not tested: starting from 0 makes a missing key look like a
    // value of 0, which the loop below passes over.
    LONG paper = 0, type = 0, weight = 0, color = 0, punched = 0;
    ReadPaperSizeItem(file, model, pszLocalePaper, &paper, nullptr);
    ReadDefaultItemValue(file, "MediaType", &type);
    ReadDefaultItemValue(file, "MediaWeight", &weight);
    ReadDefaultItemValue(file, "MediaColor", &color);
    ReadDefaultItemValue(file, "MediaPrePunched", &punched);
    // A value of 0 (or a missing key) keeps the compiled value of the rows.
    for (DevOptionTrayInfo& row : d.TrayInfo) {
        if (paper != 0) row.nPaperSize = static_cast<SHORT>(paper);
        if (type != 0) row.nPaperType = static_cast<SHORT>(type);
        if (weight != 0) row.nPaperWeight = static_cast<SHORT>(weight);
        if (color != 0) row.nPaperColor = static_cast<SHORT>(color);
        if (punched != 0) row.nPaperPrePunched = static_cast<BYTE>(punched);
    }

    char name[128];
    if (DefaultName(file, "MediaType_WeightUnitDev", name)) {
        const int unit = WeightUnitNumber(name);
        // A negative number means the name is no known unit, and the compiled unit stays.
        if (unit >= 0) d.byWeightUnitDev = static_cast<BYTE>(unit);
    }

    LONG v;
    // From here on the reader's result decides, not the value: a default of 0 in the file does
    // replace the compiled setting, unlike the media values above.
    if (ReadDefaultItemValue(file, "AutoAcquisition", &v)) d.nAutoAcquisition = static_cast<SHORT>(v);
    if (ReadDefaultItemValue(file, "EMFSpool", &v)) d.nEMFSpool = static_cast<SHORT>(v);
    if (ReadDefaultItemValue(file, "EncryptionKey", &v)) d.nEncryptionKey = static_cast<SHORT>(v);
    if (ReadDefaultItemValue(file, "ConfirmFaxNumber", &v)) d.nConfirmFaxNumber = static_cast<SHORT>(v);
    // Secure print: never forced on a model of the second kind, the file's default on the first.
    if (model->FixSecurePrint == 2) {
        d.nFixSecurePrint = 0;
    } else if (model->FixSecurePrint == 1 && ReadDefaultItemValue(file, "FixSecurePrint", &v)) {
        d.nFixSecurePrint = static_cast<SHORT>(v);
    }
    if (ReadDefaultItemValue(file, "PopupUserSettingDlg", &v)) d.nPopupUserSettingDlg = static_cast<SHORT>(v);
    if (ReadDefaultItemValue(file, "SecurePrintModeChoice", &v)) d.nSecurePrintModeChoice = static_cast<SHORT>(v);
    // The model must offer the feature as well; otherwise the file's default is ignored and the
    // compiled value stays.
    if (model->Overlay_Shared == 1 && ReadDefaultItemValue(file, "Overlay_Shared", &v))
        d.nOverlayShared = static_cast<SHORT>(v);
    if (ReadDefaultItemValue(file, "OutputMethodPreserve", &v)) d.nOutputMethodPreserve = static_cast<SHORT>(v);
    if (model->FixUserNamePassword == 1) {
        if (ReadDefaultItemValue(file, "ChkFixUserName", &v)) d.nChkFixUserName = static_cast<SHORT>(v);
        if (ReadDefaultItemValue(file, "ChkFixPassword", &v)) d.nChkFixPassword = static_cast<SHORT>(v);
    }
}

// Indexes count the kept values, not the file's items: if the second of three is left out, the
// third gets index 1. *pDefaultIndex is written only when the default is among the kept values, so
// the caller must set it beforehand. The caller owns the list and frees it with GlobalFree; a key
// without items gives a list holding just the end row, not null.
OptionItem* ReadDeviceOptionValues(ZpdFile* file, const ModelData* model, LPCSTR pszOption, LONG* pDefaultIndex) {
    if (file == nullptr || model == nullptr || pszOption == nullptr) return nullptr;
    KeyItems items;
    if (!FindKeyItems(file, pszOption, &items) || !CountFits(file, items, sizeof(ItemHead))) return nullptr;
    char wanted[128];
    const bool haveDefault = DefaultName(file, pszOption, wanted);
    // One row more than the file's count leaves room for the end row even when every item is kept.
    // Skipped items merely leave spare zeroed rows behind it.
    auto* rows = static_cast<OptionItem*>(AllocZeroed((items.header.count + 1ull) * sizeof(OptionItem)));
    if (rows == nullptr) return nullptr;

    const bool interimServer = model->InterimAuthenticSetting != 0;
    const bool fixSecureOption = SameName(pszOption, "OpFixSecurePrint");
    const bool userAuthOption = SameName(pszOption, "DevUserAuthentication");
    DWORD kept = 0;
    for (DWORD i = 0; i < items.header.count; ++i) {
        ItemHead head;
        char name[32] = {};
        // An unreadable item, or one whose name exceeds 31 characters, is passed over without
        // failing the list.
        if (!ReadItemHead(file, ItemOffset(file, items, i), &head) || !ReadName(file, head.name, name, sizeof(name)))
            continue;
        // Values the model does not offer.
        if (!interimServer && userAuthOption && SameName(name, "DevUserAuthentic_InterSV")) continue;
        // On models of another kind this drops every value of the option. The list is then empty
        // but not null, so the table can still be built.
        if (fixSecureOption && model->FixSecurePrint != 2) continue;
        OptionItem& row = rows[kept];
        row.dwSize = sizeof(OptionItem);
        std::memcpy(row.szName, name, sizeof(name));
        row.nValue = static_cast<LONG>(kept);
        row.wMarker = OPTION_ITEM_MARKER;
        WCHAR text[48];
        if (ReadText(file, head.text, text, 47))
            PutWide(reinterpret_cast<BYTE*>(&row) + offsetof(OptionItem, szText), 48, text);
        // Compared after the filters, so a default that the model does not offer never sets the
        // index.
        if (haveDefault && pDefaultIndex != nullptr && SameName(name, wanted)) *pDefaultIndex = static_cast<LONG>(kept);
        ++kept;
    }
    rows[kept].dwSize = sizeof(OptionItem);
    return rows;
}

DeviceOptionRow* BuildDeviceOptionTable(ZpdFile* file, const ModelData* model, DEVOPTION* pDevOption) {
    // Cleared before anything can fail, so each early return leaves the record with no options.
    if (pDevOption != nullptr) {
        pDevOption->nOptionCount = 0;
        for (DWORD i = 0; i < DEVOPTION_OPTION_MAX; ++i) pDevOption->nOptionValue[i] = 0;
    }
    KeyItems items;
    if (file == nullptr || model == nullptr || !FindKeyItems(file, "DeviceOption", &items)) return nullptr;
    // Each option is a 28-byte item of the file.
    if (!CountFits(file, items, 28)) return nullptr;
    const DWORD count = items.header.count;
    auto* table = static_cast<DeviceOptionRow*>(AllocZeroed((count + 1ull) * sizeof(DeviceOptionRow)));
    if (table == nullptr) return nullptr;
    // Collected aside so that a failure at a later option cannot leave the record half filled.
    LONG defaults[DEVOPTION_OPTION_MAX] = {};
    for (DWORD i = 0; i < count; ++i) {
        DeviceOptionRow& row = table[i];
        row.dwSize = sizeof(DeviceOptionRow);
        row.nNumber = static_cast<LONG>(i);
        ItemHead head = {};
        if (ReadItemHead(file, ItemOffset(file, items, i), &head)) {
            ReadName(file, head.name, row.szName, sizeof(row.szName));
            ReadText(file, head.text, row.szText, 47);
        }
        // Reset for each option: one without a usable default selects its first value.
        LONG defaultIndex = 0;
        // The option's name is itself the key under which the file lists its values.
        row.pValues = ReadDeviceOptionValues(file, model, row.szName, &defaultIndex);
        // One bad option fails the whole table. Leaving out its row would shift the later ones,
        // and their positions are what nOptionValue is indexed by.
        if (row.pValues == nullptr) {
            FreeDeviceOptionTable(table);
            return nullptr;
        }
        // Options past the limit stay in the table but have no stored index, so the functions that
        // select by name do not reach them.
        if (i < DEVOPTION_OPTION_MAX) defaults[i] = defaultIndex;
    }
    table[count].dwSize = sizeof(DeviceOptionRow);
    // The record takes the options only once the whole table stands.
    if (pDevOption != nullptr) {
        // With 70 options and a limit of 64, the count stored is 64 while the table keeps 70 rows.
        pDevOption->nOptionCount = static_cast<LONG>(count < DEVOPTION_OPTION_MAX ? count : DEVOPTION_OPTION_MAX);
        for (DWORD i = 0; i < DEVOPTION_OPTION_MAX; ++i) pDevOption->nOptionValue[i] = defaults[i];
    }
    return table;
}

void FreeDeviceOptionTable(DeviceOptionRow* pTable) {
    if (pTable == nullptr) return;
    // Also frees a table that was given up halfway: the rows not yet reached are still zero, with
    // neither name nor values, and end the loop.
    for (DeviceOptionRow* row = pTable; row->szName[0] != 0 || row->pValues != nullptr; ++row)
        if (row->pValues != nullptr) GlobalFree(row->pValues);
    GlobalFree(pTable);
}

BOOL ReadFixSetting(HANDLE hPrinter, FixSetting* pFix) {
    if (pFix == nullptr) return FALSE;
    std::memset(pFix, 0, sizeof(*pFix));
    WCHAR name[] = u"DD-FixSetting";
    DWORD type = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(hPrinter, name, &type, reinterpret_cast<LPBYTE>(pFix), sizeof(*pFix), &needed);
    // A shorter value also reads successfully, so the size is compared as well; a longer one fails
    // in the call itself.
    if (rc == ERROR_SUCCESS && needed == sizeof(*pFix)) return TRUE;
    // Of another size it is no list at all.
    std::memset(pFix, 0, sizeof(*pFix));
    return FALSE;
}

BOOL IsFixedFeature(const FixSetting* pFix, LPCSTR pszFeature) {
    if (pFix == nullptr || pszFeature == nullptr) return FALSE;
    // The count comes from stored printer data and may exceed the array, so it is capped before it
    // drives the loop.
    const DWORD count = pFix->dwCount < FIX_SETTING_MAX ? pFix->dwCount : FIX_SETTING_MAX;
    for (DWORD i = 0; i < count; ++i) {
        // A name that fills its field without a NUL is compared as far as the field goes.
        char name[FIX_SETTING_NAME + 1];
        std::memcpy(name, pFix->szFeature[i], FIX_SETTING_NAME);
        name[FIX_SETTING_NAME] = 0;
        if (name[0] != 0 && SameName(name, pszFeature)) return TRUE;
    }
    return FALSE;
}

const OptionItem* SelectedDeviceOption(const DeviceOptionRow* table, const DEVOPTION* pDevOption, LPCSTR pszOption) {
    if (table == nullptr || pDevOption == nullptr || pszOption == nullptr) return nullptr;
    for (DWORD i = 0; i < DEVOPTION_OPTION_MAX && table[i].szName[0] != 0; ++i) {
        // The position i serves both arrays: the row found here and its index in nOptionValue. The
        // comparison is limited to the field's size.
        if (std::strncmp(table[i].szName, pszOption, sizeof table[i].szName) != 0) continue;
        const OptionItem* values = table[i].pValues;
        const LONG index = pDevOption->nOptionValue[i];
        // A negative index would never match in the loop below, so it selects nothing.
        if (values == nullptr || index < 0) return nullptr;
        // The list ends with a row without a name; a stored index past it selects nothing.
        for (LONG k = 0; values[k].szName[0] != 0; ++k)
            if (k == index) return &values[k];
        return nullptr;
    }
    return nullptr;
}

LONG DeviceOptionValueIndex(const DeviceOptionRow* row, LPCSTR pszValue) {
    if (row == nullptr || row->pValues == nullptr || pszValue == nullptr) return -1;
    for (LONG j = 0; row->pValues[j].szName[0] != 0; ++j)
        if (lstrcmpiA(row->pValues[j].szName, pszValue) == 0) return j;
    return -1;
}

BOOL SelectDeviceOptionValue(const DeviceOptionRow* table, DEVOPTION* pDevOption, LPCSTR pszOption, LPCSTR pszValue) {
    if (table == nullptr || pDevOption == nullptr || pszOption == nullptr) return FALSE;
    for (DWORD i = 0; i < DEVOPTION_OPTION_MAX && table[i].szName[0] != 0; ++i) {
        if (std::strncmp(table[i].szName, pszOption, sizeof table[i].szName) != 0) continue;
        // Looked up before anything is written, so an unknown value leaves the earlier selection
        // in place.
        const LONG j = DeviceOptionValueIndex(&table[i], pszValue);
        if (j < 0) return FALSE;
        pDevOption->nOptionValue[i] = j;
        return TRUE;
    }
    return FALSE;
}

BOOL StorePrinterDeviceOption(HANDLE hPrinter, LPCWSTR dataFile, LPCSTR pszOption, LPCSTR pszValue) {
    if (hPrinter == nullptr || dataFile == nullptr) return FALSE;
    // The owners are released in reverse order: the table first, then the model, then the file
    // they were built from.
    std::unique_ptr<ZpdFile, void (*)(ZpdFile*)> file(ZpdOpen(dataFile), ZpdClose);
    if (!file) return FALSE;
    std::unique_ptr<ModelData, void (*)(ModelData*)> model(LoadFeatureOptionLists(file.get()), FreeFeatureOptionLists);
    if (!model) return FALSE;
    // Passes no DEVOPTION: building into the printer's record would reset all its selections to
    // the defaults, while only one is to change.
    std::unique_ptr<DeviceOptionRow, void (*)(DeviceOptionRow*)> table(
        BuildDeviceOptionTable(file.get(), model.get(), nullptr), FreeDeviceOptionTable);
    // The block is large: on the heap, not the stack.
    auto block = std::make_unique<DEVMODEEXT>();
    // Only a block the printer already holds is changed, so nothing else it keeps is lost.
    if (!table || !ReadPrivateDevModeChunks(hPrinter, block.get())) return FALSE;
    // The change is made in memory first, so an option or value the model lacks ends here with
    // nothing written to the printer.
    if (!SelectDeviceOptionValue(table.get(), &block->DevOption, pszOption, pszValue)) return FALSE;
    return WritePrivateDevModeChunks(hPrinter, block.get());
}

BOOL IsSecurePrintFixed(const ModelData* model, const DEVOPTION* pDevOption, const DeviceOptionRow* table,
                        const FixSetting* pFix) {
    if (model == nullptr || pDevOption == nullptr) return FALSE;
    if (model->FixSecurePrint != 1 && model->FixSecurePrint != 2) return FALSE;
    // ReadDeviceOptionValues keeps values for this option only when FixSecurePrint is 2. With a
    // table of the same model, a value of 1 therefore leaves the decision to the DEVOPTION's flag
    // alone.
    const OptionItem* value = SelectedDeviceOption(table, pDevOption, "OpFixSecurePrint");
    const bool enabled =
        value != nullptr && std::strncmp(value->szName, "EnaOpFixSecurePrint", sizeof value->szName) == 0;
    // Either source is enough. A null table or a missing selection counts as not enabled, and the
    // flag can still fix the feature.
    if (!enabled && pDevOption->nFixSecurePrint == 0) return FALSE;
    return !IsFixedFeature(pFix, "OutputMethod");
}

// Queries the printer on every call; a caller that already holds its FixSetting can use
// IsSecurePrintFixed directly.
BOOL IsSecurePrintFixedOnPrinter(HANDLE hPrinter, const ModelData* model, const DEVOPTION* pDevOption,
                                 const DeviceOptionRow* table) {
    FixSetting fix;
    ReadFixSetting(hPrinter, &fix);  // cleared when there is none
    return IsSecurePrintFixed(model, pDevOption, table, &fix);
}
