// Printer data: typed values below the printer's key, kept with their exact sizes.
#include <algorithm>

#include "internal.h"
#include "printer_store.h"

using namespace plat::spool;
namespace reg = plat::reg;

namespace {

// The key of the data below the printer's key: the plain forms use "PrinterDriverData".
LONG DataPath(LPCWSTR keyName, std::vector<std::u16string>& parts) {
    // Splits a key name such as "A\B" into its parts for a walk below the printer's key. An empty
    // name or a leading backslash is refused, so the printer's own values cannot be addressed this
    // way.
    if (!keyName || !*keyName) return ERROR_INVALID_PARAMETER;
    if (keyName[0] == u'\\' || !reg::SplitPath(keyName, parts) || parts.empty()) return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

// A null name and an empty one are the same value name.
std::u16string_view NameOf(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// Shared by both get functions. The outcome is the returned error code, as the printer data
// functions have it, not a BOOL.
DWORD GetData(HANDLE hPrinter, LPCWSTR keyName, LPCWSTR valueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
              LPDWORD pcbNeeded) {
    auto h = PrinterOf(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    if (!pcbNeeded) return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> parts;
    LONG rc = DataPath(keyName, parts);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    // k and v point into the hive handed to the callback, so the copying is done in here and no
    // pointer is carried out.
    rc = ReadPrinterKey(h->keyName, [&](const reg::Key& printer) -> LONG {
        const reg::Key* k = &printer;
        // A missing key on the way and a missing value give the same error, and *pcbNeeded is not
        // written for either.
        for (const auto& p : parts)
            if (!(k = k->Sub(p))) return ERROR_FILE_NOT_FOUND;
        const reg::Value* v = k->Find(NameOf(valueName));
        if (!v) return ERROR_FILE_NOT_FOUND;
        DWORD size = static_cast<DWORD>(v->data.size());
        *pcbNeeded = size;
        if (pType) *pType = v->type;
        // Size and type are already set, so a call with too little room still learns both. A
        // 6-byte value with nSize 4 gives *pcbNeeded 6 and leaves pData untouched; a value of no
        // bytes succeeds even with a null pData.
        if (nSize < size || (!pData && size)) return ERROR_MORE_DATA;
        if (size) std::memcpy(pData, v->data.data(), size);
        return ERROR_SUCCESS;
    });
    return static_cast<DWORD>(rc);
}

// Shared by both set functions. All arguments are checked and the data copied before the hive is
// opened for writing.
DWORD SetData(HANDLE hPrinter, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE pData, DWORD cbData) {
    auto h = PrinterOf(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    // The right is judged by the access stored in the handle, not by who calls now.
    if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    // A null pointer is accepted with a count of 0 and stores an empty value.
    if (!pData && cbData) return ERROR_INVALID_PARAMETER;
    std::u16string_view name = NameOf(valueName);
    if (name.size() > reg::kMaxValueName) return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> parts;
    LONG rc = DataPath(keyName, parts);
    if (rc != ERROR_SUCCESS) return static_cast<DWORD>(rc);
    std::string data;
    try {
        // The copy is made ahead of the write, so running out of memory for it is reported with
        // the hive still unchanged.
        data.assign(reinterpret_cast<const char*>(pData), pData ? cbData : 0);
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
    rc = WritePrinterKey(h->keyName, [&](reg::Hive& hive, reg::Key& printer) -> LONG {
        reg::Key* k = &printer;
        // Unlike in GetData, a key missing on the way is no error: each part goes through MakeSub
        // with a new id from the hive.
        for (const auto& p : parts) k = k->MakeSub(p, hive.NewId(), nullptr);
        // The data is moved out, so this callback relies on being run no more than once.
        k->Set(name, type, std::move(data));
        return ERROR_SUCCESS;
    });
    return static_cast<DWORD>(rc);
}

}  // namespace

WINPLAT_API DWORD WINAPI GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                         LPDWORD pcbNeeded) {
    // The plain form is the Ex form with the key name fixed to kDriverDataKey.
    return GetData(hPrinter, kDriverDataKey, pValueName, pType, pData, nSize, pcbNeeded);
}

WINPLAT_API DWORD WINAPI GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType,
                                           LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded) {
    return GetData(hPrinter, pKeyName, pValueName, pType, pData, nSize, pcbNeeded);
}

WINPLAT_API DWORD WINAPI SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData) {
    return SetData(hPrinter, kDriverDataKey, pValueName, Type, pData, cbData);
}

WINPLAT_API DWORD WINAPI SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                           LPBYTE pData, DWORD cbData) {
    return SetData(hPrinter, pKeyName, pValueName, Type, pData, cbData);
}

// Works in the "PrinterDriverData" key alone. A printer without that key and a value that is not
// there both give ERROR_FILE_NOT_FOUND.
WINPLAT_API DWORD WINAPI DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName) {
    auto h = PrinterOf(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    if (!(h->access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
    LONG rc = WritePrinterKey(h->keyName, [&](reg::Hive&, reg::Key& printer) -> LONG {
        reg::Key* k = printer.Sub(kDriverDataKey);
        return k && k->Remove(NameOf(pValueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    return static_cast<DWORD>(rc);
}

// Callers step dwIndex up from 0 until ERROR_NO_MORE_ITEMS. All sizes are in bytes, those of the
// names included.
WINPLAT_API DWORD WINAPI EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                                          LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                                          LPDWORD pcbData) {
    auto h = PrinterOf(hPrinter);
    if (!h) return ERROR_INVALID_HANDLE;
    if (!pcbValueName || !pcbData) return ERROR_INVALID_PARAMETER;
    LONG rc = ReadPrinterKey(h->keyName, [&](const reg::Key& printer) -> LONG {
        const reg::Key* k = printer.Sub(kDriverDataKey);
        size_t count = k ? k->values.size() : 0;
        // Both sizes 0 ask for buffers that suit any of the values, and dwIndex is ignored.
        if (cbValueName == 0 && cbData == 0) {
            if (count == 0) return ERROR_NO_MORE_ITEMS;
            size_t longest = 0, largest = 0;
            // The two maxima may come from different values. With "A" holding 10 bytes and "Res"
            // holding 4, the answer is (3 + 1) * 2 = 8 bytes for the name and 10 for the data.
            for (const auto& v : k->values) {
                longest = std::max(longest, (v.name.size() + 1) * sizeof(WCHAR));
                largest = std::max(largest, v.data.size());
            }
            *pcbValueName = static_cast<DWORD>(longest);
            *pcbData = static_cast<DWORD>(largest);
            return ERROR_MORE_DATA;
        }
        // Also covers a missing key: count is then 0, so k is not dereferenced below.
        if (dwIndex >= count) return ERROR_NO_MORE_ITEMS;
        const reg::Value& v = k->values[dwIndex];
        DWORD nameBytes = static_cast<DWORD>((v.name.size() + 1) * sizeof(WCHAR));
        DWORD dataBytes = static_cast<DWORD>(v.data.size());
        *pcbValueName = nameBytes;
        *pcbData = dataBytes;
        // Name and data are copied together or not at all. The needed sizes are set by now, but
        // *pType is written only on success.
        if (!pValueName || cbValueName < nameBytes || cbData < dataBytes || (!pData && dataBytes))
            return ERROR_MORE_DATA;
        std::memcpy(pValueName, v.name.c_str(), nameBytes);
        if (dataBytes) std::memcpy(pData, v.data.data(), dataBytes);
        if (pType) *pType = v.type;
        return ERROR_SUCCESS;
    });
    return static_cast<DWORD>(rc);
}
