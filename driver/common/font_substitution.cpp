// The TrueType-to-device-font substitution table of the built-in defaults, from the model's
// "XLFontSubList" and the device fonts that the font-resource library really has.
#include "default_settings.h"
#include "defaults_internal.h"
#include "win/codepage.h"
#include "win/modules.h"

using namespace defaults_detail;

namespace {

// The library is loaded at run time, so nothing checks these signatures against its exports. They
// must match in calling convention and parameter sizes, or the calls pass wrong arguments.
typedef BOOL(WINAPI* PFN_InitXLFontData)(DWORD);
typedef WORD(WINAPI* PFN_GetXLFontCount)(void);
typedef BOOL(WINAPI* PFN_GetXLFontData)(WORD, WORD*, LPVOID, DWORD, WORD*);
typedef BOOL(WINAPI* PFN_TermXLFontData)(DWORD);

// The library's path: hModule's folder and the file name. False when it does not fit.
bool LibraryPath(HMODULE hModule, LPCWSTR fileName, WCHAR (&path)[MAX_PATH]) {
    const DWORD n = GetModuleFileNameW(hModule, path, MAX_PATH);
    // A return of 0 means failure and MAX_PATH means the path was cut, so both are refused.
    if (n == 0 || n >= MAX_PATH) return false;
    // Walks back to just behind the last separator, so the folder part keeps it: for
    // "C:\drv\a.dll" folder ends as 7.
    DWORD folder = n;
    while (folder > 0 && path[folder - 1] != u'\\' && path[folder - 1] != u'/') --folder;
    DWORD length = 0;
    while (fileName[length] != 0) ++length;
    // The extra 1 is the terminating zero: folder 7 and a name of 10 characters need 18 units.
    if (length == 0 || folder + length + 1 > MAX_PATH) return false;
    std::memcpy(path + folder, fileName, (length + 1) * sizeof(WCHAR));
    return true;
}

// Adds the bytes as unsigned values, so the sum lies between 0 and 32 * 255 = 8160. Zero padding
// adds nothing: "Arial" gives 65 + 114 + 105 + 97 + 108 = 489.
LONG NameSum(const BYTE* name32) {
    LONG sum = 0;
    for (DWORD i = 0; i < 32; ++i) sum += name32[i];
    return sum;
}

}  // namespace

BOOL XLFontSubstitution(HMODULE hModule, ZpdFile* file, LPCWSTR pszFontLibrary, OEMDEV* pOemDev) {
    if (pszFontLibrary == nullptr || pOemDev == nullptr) return FALSE;
    WCHAR path[MAX_PATH];
    if (!LibraryPath(hModule, pszFontLibrary, path)) return FALSE;
    HMODULE library = LoadLibraryW(path);
    if (library == nullptr) return FALSE;
    auto init = reinterpret_cast<PFN_InitXLFontData>(GetProcAddress(library, "InitXLFontData"));
    auto term = reinterpret_cast<PFN_TermXLFontData>(GetProcAddress(library, "TermXLFontData"));
    auto count = reinterpret_cast<PFN_GetXLFontCount>(GetProcAddress(library, "GetXLFontCount"));
    auto data = reinterpret_cast<PFN_GetXLFontData>(GetProcAddress(library, "GetXLFontData"));
    // init stands last in the chain, so it runs once all four entries are found. When it fails,
    // the library is freed without a call to term.
    if (init == nullptr || term == nullptr || count == nullptr || data == nullptr || !init(0)) {
        FreeLibrary(library);
        return FALSE;
    }
    const WORD fonts = count();

    BYTE* base = reinterpret_cast<BYTE*>(pOemDev);
    BYTE* ttNames = base + offsetof(OEMDEV, SubTTFontName);
    BYTE* devNames = base + offsetof(OEMDEV, SubPrnFontName);
    BYTE* numbers = base + offsetof(OEMDEV, bySubPrnFontIndex);
    BYTE* sums = base + offsetof(OEMDEV, SubTTFontNameNumber);
    // The old table is cleared only once the library is ready. The earlier FALSE returns leave
    // pOemDev as it was.
    std::memset(ttNames, 0, sizeof(pOemDev->SubTTFontName));
    std::memset(devNames, 0, sizeof(pOemDev->SubPrnFontName));
    std::memset(numbers, 0, sizeof(pOemDev->bySubPrnFontIndex));
    std::memset(sums, 0, sizeof(pOemDev->SubTTFontNameNumber));
    pOemDev->SubFontEntryNum = 0;

    KeyItems items;
    DWORD rows = 0;
    // Without this key the table stays empty and the function still answers TRUE.
    if (FindKeyItems(file, "XLFontSubList", &items)) {
        for (DWORD i = 0; i < items.header.count && rows < OEMDEV_SUBFONT_MAX; ++i) {
            // The TrueType face name in the first 32 bytes, the device font's name in the next 32.
            BYTE item[64];
            if (!ReadWhole(file, ItemOffset(file, items, i), item, sizeof(item))) continue;
            // Both names are forced to end inside their 32 bytes, so at most 31 characters of each
            // count.
            item[31] = 0;
            item[63] = 0;
            const char* wantedDevice = reinterpret_cast<const char*>(item + 32);
            for (WORD j = 0; j < fonts; ++j) {
                WORD number = 0;
                WCHAR wide[64] = {};
                if (!data(j, &number, wide, 64, nullptr)) continue;
                int length = 0;
                while (length < 63 && wide[length] != 0) ++length;
                // The library's names are wide and the model's are narrow, so each is converted
                // before the comparison. One that needs more than 31 bytes fails to convert and is
                // passed over.
                char ansi[32] = {};
                if (length == 0 ||
                    WideCharToMultiByte(CP_ACP, 0, wide, length, ansi, sizeof(ansi) - 1, nullptr, nullptr) <= 0 ||
                    !SameName(ansi, wantedDevice))
                    continue;
                // A row is stored only for a device font the library lists, and the first match
                // ends the search. Since rows advances here alone, skipped items leave no gaps.
                PutNarrow(ttNames + 32 * rows, 32, reinterpret_cast<const char*>(item));
                PutNarrow(devNames + 32 * rows, 32, wantedDevice);
                numbers[rows] = static_cast<BYTE>(number);
                ++rows;
                break;
            }
        }
    }
    pOemDev->SubFontEntryNum = static_cast<WORD>(rows);
    // Summed from the stored names, so each sum agrees with the table's own bytes.
    for (DWORD r = 0; r < rows; ++r) PutLE(sums + 4 * r, 4, NameSum(ttNames + 32 * r));

    // term lives in the library, so it must run before FreeLibrary.
    term(0);
    FreeLibrary(library);
    return TRUE;
}
