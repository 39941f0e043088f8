// ZELTOR_F's exports: the list of the printer's resident fonts from the library's own font resources,
// narrowed by the model data's filter. The list and the filter are process-wide; callers use them from
// one thread at a time.
#include <cstring>

#include "devfont_records.h"
#include "win/codepage.h"
#include "win/engine.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/resources.h"
#include "xlfont_list.h"

namespace {

HINSTANCE g_hModule = nullptr;
XLFontEntry* g_pFontList = nullptr;
WORD g_wFontCount = 0;
XLFontFilterItem* g_pFilter = nullptr;
WORD g_wFilterCount = 0;
BOOL g_bFilterLoaded = FALSE;

constexpr WCHAR kDataFile[] = u"ZELTOR_D.ZPD";

void FreeList() {
    if (g_pFontList) GlobalFree(g_pFontList);
    g_pFontList = nullptr;
    g_wFontCount = 0;
}

void FreeFilter() {
    if (g_pFilter) GlobalFree(g_pFilter);
    g_pFilter = nullptr;
    g_wFilterCount = 0;
    g_bFilterLoaded = FALSE;
}

// The model data file beside this library.
bool DataFilePath(WCHAR (&path)[MAX_PATH]) {
    DWORD n = GetModuleFileNameW(g_hModule, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return false;
    DWORD slash = n;
    while (slash > 0 && path[slash - 1] != u'\\' && path[slash - 1] != u'/') --slash;
    size_t need = sizeof kDataFile / sizeof kDataFile[0];
    if (slash + need > MAX_PATH) return false;
    std::memcpy(path + slash, kDataFile, sizeof kDataFile);
    return true;
}

// Reads the filter once after TermXLFontData, and again while the file has no filter section.
bool LoadFilter() {
    if (g_bFilterLoaded) return true;
    WCHAR path[MAX_PATH];
    if (!DataFilePath(path)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    XLFontFilterItem* items = nullptr;
    WORD count = 0;
    BOOL loaded = FALSE;
    if (!XLFontReadFilter(path, &items, &count, &loaded)) return false;
    if (g_pFilter) GlobalFree(g_pFilter);
    g_pFilter = items;
    g_wFilterCount = count;
    g_bFilterLoaded = loaded;
    return true;
}

uint32_t Get32(const BYTE* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
}

enum class Read { Ok, Missing, Bad };

// The name and kind of the font whose first resource is `id`. The resource bytes are the library's own,
// but every offset in them is still checked against the resource's size.
Read ReadFont(DWORD kind, WORD id, XLFontEntry& entry, char (&ansi)[32]) {
    LPCWSTR type = MAKEINTRESOURCEW(kind ? DEVFONT_RT_FONTINFO : DEVFONT_RT_METRICS);
    HRSRC info = FindResourceW(g_hModule, MAKEINTRESOURCEW(id), type);
    if (!info) return Read::Missing;
    HGLOBAL handle = LoadResource(g_hModule, info);
    const BYTE* p = handle ? static_cast<const BYTE*>(LockResource(handle)) : nullptr;
    DWORD size = SizeofResource(g_hModule, info);
    if (!p) return Read::Bad;
    std::memset(&entry, 0, sizeof entry);
    std::memset(ansi, 0, sizeof ansi);
    if (kind) {
        // The font information record: the character set at byte 19, the face name's offset at byte 39.
        if (size < sizeof(DevFontInfo)) return Read::Bad;
        DWORD face = Get32(p + offsetof(DevFontInfo, dfFace));
        if (face >= size) return Read::Bad;
        entry.wKind = p[offsetof(DevFontInfo, dfCharSet)];
        for (DWORD i = 0; i < 32 && face + i < size && p[face + i]; ++i) entry.name[i] = p[face + i];
        std::memcpy(ansi, entry.name, 31);
        return Read::Ok;
    }
    // The metrics record: the IFIMETRICS at the offset in byte 8, sized by its first 32-bit value.
    if (size < sizeof(DevFontMetricsHeader)) return Read::Bad;
    DWORD at = Get32(p + offsetof(DevFontMetricsHeader, loIfiMetrics));
    if (at > size - 4) return Read::Bad;
    DWORD cj = Get32(p + at);
    if (cj < offsetof(IFIMETRICS, flInfo) || cj > size - at) return Read::Bad;
    auto* ifi = static_cast<IFIMETRICS*>(GlobalAlloc(GPTR, cj < sizeof(IFIMETRICS) ? sizeof(IFIMETRICS) : cj));
    if (!ifi) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return Read::Bad;
    }
    std::memcpy(ifi, p + at, cj);
    Read result = Read::Ok;
    PTRDIFF family = ifi->dpwszFamilyName;
    if (family <= 0 || static_cast<ULONGLONG>(family) > cj - sizeof(WCHAR)) {
        result = Read::Bad;
    } else {
        entry.wKind = ifi->jWinCharSet;
        const BYTE* name = reinterpret_cast<const BYTE*>(ifi) + family;
        WCHAR wide[32] = {};
        size_t n = 0;
        for (; n < 32 && static_cast<ULONGLONG>(family) + 2 * n + 2 <= cj; ++n) {
            WCHAR c;
            std::memcpy(&c, name + 2 * n, sizeof c);
            if (!c) break;
            // Symbol fonts keep their names in U+F000..U+F0FF.
            wide[n] = ifi->jWinCharSet == 2 ? static_cast<WCHAR>(c & 0x0FFF) : c;
        }
        std::memcpy(entry.name, wide, sizeof wide);
        int len = n > 31 ? 31 : static_cast<int>(n);
        char buffer[64] = {};
        int got = len ? WideCharToMultiByte(CP_ACP, 0, wide, len, buffer, static_cast<int>(sizeof buffer) - 1, nullptr,
                                            nullptr)
                      : 0;
        if (got > 31) got = 31;
        std::memcpy(ansi, buffer, static_cast<size_t>(got > 0 ? got : 0));
    }
    GlobalFree(ifi);
    if (result == Read::Bad) SetLastError(ERROR_INVALID_DATA);
    return result;
}

}  // namespace

DRVEXPORT BOOL WINAPI InitXLFontData(DWORD dwKind) {
    if (!LoadFilter()) return FALSE;

    // Count the resources of the chosen type: ids 1, 2, 3 ... up to the first missing one.
    LPCWSTR type = MAKEINTRESOURCEW(dwKind ? DEVFONT_RT_FONTINFO : DEVFONT_RT_METRICS);
    DWORD resources = 0;
    while (resources < 0xFFFF && FindResourceW(g_hModule, MAKEINTRESOURCEW(resources + 1), type)) ++resources;
    DWORD room = resources / 4;

    XLFontEntry* list = room ? static_cast<XLFontEntry*>(GlobalAlloc(GPTR, room * sizeof(XLFontEntry))) : nullptr;
    if (room && !list) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    WORD count = 0;
    for (DWORD group = 0; group < room; ++group) {
        XLFontEntry entry;
        char ansi[32];
        Read r = ReadFont(dwKind, static_cast<WORD>(4 * group + 1), entry, ansi);
        if (r == Read::Missing) break;  // the first missing group ends the list
        if (r == Read::Bad) {
            GlobalFree(list);
            return FALSE;
        }
        if (!XLFontPassesFilter(g_pFilter, g_wFilterCount, ansi)) continue;
        entry.wFontNumber = static_cast<WORD>(group + 1);
        list[count++] = entry;
    }
    // The list built before is released here, so pairing every call with TermXLFontData is not needed
    // to keep memory from leaking.
    FreeList();
    g_pFontList = list;
    g_wFontCount = count;
    return TRUE;
}

DRVEXPORT WORD WINAPI GetXLFontCount(void) { return g_wFontCount; }

DRVEXPORT BOOL WINAPI GetXLFontData(WORD wIndex, WORD* pwFontNumber, LPVOID pName, DWORD cbName, WORD* pwKind) {
    if (!g_pFontList || wIndex >= g_wFontCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const XLFontEntry& e = g_pFontList[wIndex];
    if (pwFontNumber) *pwFontNumber = e.wFontNumber;
    if (pName && cbName) std::memcpy(pName, e.name, cbName < sizeof e.name ? cbName : sizeof e.name);
    if (pwKind) *pwKind = e.wKind;
    return TRUE;
}

DRVEXPORT BOOL WINAPI TermXLFontData(DWORD dwUnused) {
    FreeList();
    FreeFilter();
    return TRUE;
}

// The library's entry: it keeps its module handle for the resource functions.
DRVEXPORT BOOL WINAPI DllMain(HINSTANCE hModule, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) g_hModule = hModule;
    if (reason == DLL_PROCESS_DETACH) {
        FreeList();
        FreeFilter();
    }
    return TRUE;
}
