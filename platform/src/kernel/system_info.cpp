// Version, GUIDs, environment, debug output and the user's locale.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "internal.h"
#include "kernel_internal.h"
#include "win/kernel.h"

// Answers Windows queries about the system from a small set of process-wide settings, the Linux
// environment and fixed strings. The reported version sits behind a mutex because its fields must
// change together, while the locale and the debug sink are single atomics. The Plat setters
// replace these values and later queries pick them up. Text results are converted between UTF-8
// and UTF-16 where needed, and the buffer functions follow the Windows habit of returning the
// required size when the buffer is missing or too small, or an error in the case of locale data.
extern char** environ;

namespace {

// These defaults are reported until PlatSetVersion replaces them.
struct Version {
    DWORD major = 6, minor = 1, build = 7601;
    WORD servicePack = 1;
};
std::mutex g_versionLock;
Version g_version;

// Fills the whole buffer or returns false. It asks getrandom first and reads the remainder from
// /dev/urandom if that stops early; got carries over, so bytes already obtained are kept.
bool FillRandom(void* out, size_t size) {
    auto* p = static_cast<unsigned char*>(out);
    size_t got = 0;
    while (got < size) {
        ssize_t n = getrandom(p + got, size - got, 0);
        // A signal can interrupt the call before it delivers anything, which is a reason to retry
        // and not to fall back.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got == size) return true;
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    while (got < size) {
        ssize_t n = read(fd, p + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    return got == size;
}

struct LocaleInfo {
    LCID lcid;
    const char16_t* country;  // LOCALE_ICOUNTRY: the calling code
    const char16_t* measure;  // LOCALE_IMEASURE: "0" metric, "1" US
};
constexpr LocaleInfo kLocales[] = {
    {0x0409, u"1", u"1"},  {0x0809, u"44", u"0"}, {0x1009, u"2", u"0"},  {0x0C09, u"61", u"0"},  {0x0411, u"81", u"0"},
    {0x0407, u"49", u"0"}, {0x040C, u"33", u"0"}, {0x0410, u"39", u"0"}, {0x0C0A, u"34", u"0"},  {0x0413, u"31", u"0"},
    {0x0416, u"55", u"0"}, {0x080A, u"52", u"0"}, {0x0804, u"86", u"0"}, {0x0404, u"886", u"0"}, {0x0412, u"82", u"0"},
};
// Holds only identifiers found in kLocales, since PlatSetLocale refuses others. Queries for the
// default locale therefore find a table entry.
std::atomic<LCID> g_locale{0x0409};

// Only the low 16 bits, the language identifier, are compared. A sort order in the higher bits is
// ignored, so 0x00010407 matches 0x0407. An unlisted locale gives null.
const LocaleInfo* FindLocale(LCID lcid) {
    for (const auto& l : kLocales)
        if (l.lcid == (lcid & 0xFFFF)) return &l;
    return nullptr;
}

}  // namespace

WINPLAT_API BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The caller must set this field first: it tells which of the two structures was passed, and
    // so how far it is allowed to write.
    DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    Version v;
    {
        std::lock_guard<std::mutex> lock(g_versionLock);
        // Copying under the lock keeps a concurrent PlatSetVersion from mixing old and new numbers
        // in one answer.
        v = g_version;
    }
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    // Clearing the whole array also supplies the terminator, as the copy below writes only the
    // characters. With service pack 0 the string stays empty.
    std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), u'\0');
    if (v.servicePack) {
        std::u16string csd = u"Service Pack " + plat::FromUtf8(std::to_string(v.servicePack));
        std::copy(csd.begin(), csd.end(), info->szCSDVersion);
    }
    // The extra fields exist only in the larger structure; writing them for the smaller one would
    // overrun the caller's memory.
    if (size == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
        ex->wServicePackMajor = v.servicePack;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

WINPLAT_API void WINAPI PlatSetVersion(DWORD major, DWORD minor, DWORD build) {
    std::lock_guard<std::mutex> lock(g_versionLock);
    // The service pack follows from the version: 6.1.7601 gets 1 and any other combination gets 0.
    g_version = Version{major, minor, build, static_cast<WORD>(major == 6 && minor == 1 && build == 7601 ? 1 : 0)};
}

WINPLAT_API HRESULT WINAPI CoCreateGuid(GUID* pguid) {
    if (!pguid) return E_INVALIDARG;
    unsigned char bytes[16];
    // The random bytes go to a local array first, so the caller's GUID is untouched on failure.
    if (!FillRandom(bytes, sizeof bytes)) return E_FAIL;
    std::memcpy(pguid, bytes, sizeof bytes);
    // Only the top four bits are replaced, so 0xABCD becomes 0x4BCD. Below, the top two bits of
    // the byte become binary 10, so 0xFF becomes 0xBF.
    pguid->Data3 = static_cast<WORD>((pguid->Data3 & 0x0FFF) | 0x4000);    // version 4: random
    pguid->Data4[0] = static_cast<BYTE>((pguid->Data4[0] & 0x3F) | 0x80);  // the standard variant
    return S_OK;
}

WINPLAT_API DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
    if (!lpName || !*lpName) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::string name = plat::ToUtf8(lpName);
    // A name containing '=' is never looked up, because the first '=' in an environment entry ends
    // its name. An exact match is tried first and wins over names that differ only in case.
    const char* value = name.find('=') == std::string::npos ? std::getenv(name.c_str()) : nullptr;
    if (!value && name.find('=') == std::string::npos) {
        // Windows names ignore case.
        for (char** e = environ; e && *e; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (eq && plat::SameNameIgnoringCase(std::string_view(*e, static_cast<size_t>(eq - *e)), name)) {
                value = eq + 1;
                break;
            }
        }
    }
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::u16string text = plat::FromUtf8(value);
    // The two results count differently: the size needed includes the terminator, the length
    // copied does not. For "abc", a size of 3 returns 4 and writes nothing, while a size of 4
    // returns 3.
    if (!lpBuffer || nSize <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), lpBuffer);
    lpBuffer[text.size()] = 0;
    // An empty value returns 0, just as a missing variable does, so the last error is cleared to
    // let callers tell them apart.
    if (text.empty()) SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

namespace {
std::atomic<PLAT_DEBUG_SINK> g_debugSink{nullptr};
}  // namespace

WINPLAT_API void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (!lpOutputString) return;
    if (PLAT_DEBUG_SINK sink = g_debugSink.load()) {
        const std::string text(lpOutputString);
        sink(std::u16string(text.begin(), text.end()).c_str());
    }
    // The variable is read on each call, and unset or empty means no output to stderr. The sink is
    // called either way.
    const char* on = std::getenv("ZELTOR_DEBUG");
    if (!on || !*on) return;
    std::fputs(lpOutputString, stderr);
}

WINPLAT_API void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
    if (!lpOutputString) return;
    // The pointer is loaded once, so the sink tested is the sink called even if another thread
    // replaces it meanwhile.
    if (PLAT_DEBUG_SINK sink = g_debugSink.load()) sink(lpOutputString);
    const char* on = std::getenv("ZELTOR_DEBUG");
    if (!on || !*on) return;
    std::fputs(plat::ToUtf8(lpOutputString).c_str(), stderr);
}

// Passing null turns the sink off.
WINPLAT_API void WINAPI PlatSetDebugOutputSink(PLAT_DEBUG_SINK sink) { g_debugSink = sink; }

WINPLAT_API LCID WINAPI GetUserDefaultLCID(void) { return g_locale.load(); }
WINPLAT_API LANGID WINAPI GetUserDefaultLangID(void) { return LANGIDFROMLCID(g_locale.load()); }

WINPLAT_API BOOL WINAPI PlatSetLocale(LCID locale) {
    // An unlisted locale is refused and the current one stays in force.
    if (!FindLocale(locale)) return FALSE;
    g_locale = locale & 0xFFFF;
    return TRUE;
}

WINPLAT_API int WINAPI GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
    if (cchData < 0 || (cchData > 0 && !lpLCData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The default identifiers all resolve to the locale chosen through PlatSetLocale; any other
    // must be in the table itself.
    if (Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT || Locale == 0) Locale = g_locale.load();
    const LocaleInfo* info = FindLocale(Locale);
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* value = nullptr;
    // The no-override flag is masked out because there are no user overrides to skip.
    switch (LCType & ~LOCALE_NOUSEROVERRIDE) {
        case LOCALE_ICOUNTRY: value = info->country; break;
        case LOCALE_IMEASURE: value = info->measure; break;
        default: SetLastError(ERROR_INVALID_FLAGS); return 0;
    }
    // Sizes here include the terminator in both the query and the success result, so "886" gives
    // 4. A size of 0 only asks for that number.
    int needed = static_cast<int>(plat::WideLength(value)) + 1;
    if (cchData == 0) return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::copy(value, value + needed, lpLCData);
    return needed;
}

namespace {
// A fixed folder: the characters copied, or the size needed with the terminator.
template <size_t N>
UINT CopyFolder(const char16_t (&folder)[N], LPWSTR buffer, UINT size) {
    // N counts the literal's terminator. "C:\Windows" has 10 characters and N is 11, so a size of
    // 11 copies and returns 10, while a size of 10 returns 11 and leaves the buffer alone.
    constexpr UINT chars = N;
    if (!buffer || size < chars) return chars;
    for (UINT i = 0; i < chars; ++i) buffer[i] = folder[i];
    return chars - 1;
}
}  // namespace

WINPLAT_API UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyFolder(u"C:\\Windows\\System32", lpBuffer, uSize);
}

WINPLAT_API UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize) {
    return CopyFolder(u"C:\\Windows", lpBuffer, uSize);
}
