// Initialization files (GetPrivateProfileStringW / GetPrivateProfileIntW / WritePrivateProfileStringW):
// "[section]" lines, "key=value" lines below them, names compared without case, blanks around names and
// values dropped and one pair of matching quotes taken off a value. A file name without a folder lies in
// the Windows folder. The file goes through the file functions, so it is found where CreateFileW finds
// it; a write makes a new file beside it and renames it over the old one.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win/codepage.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/strings.h"

namespace {

using Text = std::u16string;

constexpr DWORD kMaxProfileBytes = 16u << 20;  // a larger file is not an initialization file

// A colon counts too, so a name such as "C:app.ini" is used as given and not placed under the
// Windows folder.
bool HasFolder(LPCWSTR name) {
    for (LPCWSTR p = name; *p; ++p)
        if (*p == u'\\' || *p == u'/' || *p == u':') return true;
    return false;
}

// The file's text, decoded (UTF-16 with its mark, UTF-8 with its mark, else the ANSI code page);
// false when it cannot be read.
Text ProfilePath(LPCWSTR file) {
    // "app.ini" becomes "C:\Windows\app.ini"; reading and writing both build the path here, so
    // they agree on the file.
    Text path = reinterpret_cast<const char16_t*>(file);
    if (!HasFolder(file)) path = Text(u"C:\\Windows\\") + path;
    return path;
}

bool ReadProfile(LPCWSTR file, Text& out) {
    if (!file || !file[0]) return false;
    const Text path = ProfilePath(file);
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(path.c_str()), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    const DWORD size = GetFileSize(h, &high);
    // The size is checked before the buffer is allocated. The cap also keeps the length well
    // within the int that MultiByteToWideChar takes.
    if (high != 0 || size == INVALID_FILE_SIZE || size > kMaxProfileBytes) {
        CloseHandle(h);
        return false;
    }
    std::vector<BYTE> bytes(size);
    DWORD got = 0;
    // An empty file skips the read and succeeds with empty text, which callers can tell from a
    // file that could not be read.
    const BOOL ok = size == 0 || ReadFile(h, bytes.data(), size, &got, nullptr);
    CloseHandle(h);
    if (!ok) return false;
    // Keeps just the bytes that arrived, in case the read returned fewer than the size reported
    // earlier.
    bytes.resize(got);
    out.clear();
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        // Low byte first: 0x41 0x00 gives U+0041. An odd byte at the end is dropped by the i + 1
        // test.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        return true;
    }
    size_t start = 0;
    UINT codePage = CP_ACP;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) start = 3, codePage = CP_UTF8;
    // Returns before the conversion, because MultiByteToWideChar treats a zero length as an error.
    if (bytes.size() == start) return true;
    // The first call asks for the length and the second fills the buffer. With an explicit byte
    // count no terminator is added, so n is exactly the text length.
    const int n = MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCCH>(bytes.data() + start),
                                      static_cast<int>(bytes.size() - start), nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    MultiByteToWideChar(codePage, 0, reinterpret_cast<LPCCH>(bytes.data() + start),
                        static_cast<int>(bytes.size() - start), reinterpret_cast<LPWSTR>(out.data()), n);
    return true;
}

// Line ends need no mention here, since Parse cuts the text at them before trimming.
bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }

Text Trim(const Text& s) {
    size_t b = 0, e = s.size();
    while (b < e && Blank(s[b])) ++b;
    while (e > b && Blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Changes a to z and nothing else, so other letters in section and key names must match exactly.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool SameName(const Text& a, LPCWSTR b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    // Both names must end at the same place: "ab" against "abc" stops at 2 with a 'c' left over
    // and does not match.
    return i == a.size() && !b[i];
}

struct Entry {
    Text key, value;
};
// Entries stay in file order and repeated keys are kept; lookups take the first match.
struct Section {
    Text name;
    std::vector<Entry> entries;
};

std::vector<Section> Parse(const Text& text) {
    std::vector<Section> sections;
    size_t at = 0;
    // When the last line has been read, at becomes size + 1 and the loop ends. A CR LF pair
    // produces an extra empty line between its two characters, which is skipped below.
    while (at <= text.size()) {
        size_t end = text.find_first_of(u"\r\n", at);
        if (end == Text::npos) end = text.size();
        const Text line = Trim(text.substr(at, end - at));
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == u'[') {
            const size_t close = line.find(u']');
            // For "[main]" the bracket is at 5, so four characters are taken from index 1. Without
            // a closing bracket the rest of the line is the name, and text after a closing bracket
            // is ignored.
            sections.push_back({Trim(line.substr(1, close == Text::npos ? Text::npos : close - 1)), {}});
            continue;
        }
        if (sections.empty()) continue;  // lines before the first section belong to none
        const size_t eq = line.find(u'=');
        // The first '=' splits the line, so "a=b=c" gives the key "a" and the value "b=c". A line
        // without one becomes a key with an empty value.
        Entry e{Trim(line.substr(0, eq)), eq == Text::npos ? Text() : Trim(line.substr(eq + 1))};
        // The length test keeps a value that is a single quote character from being taken as its
        // own matching pair.
        if (e.value.size() >= 2 && (e.value.front() == u'"' || e.value.front() == u'\'') &&
            e.value.back() == e.value.front())
            e.value = e.value.substr(1, e.value.size() - 2);
        sections.back().entries.push_back(std::move(e));
    }
    return sections;
}

// A list of names, each with its terminator, and a second terminator at the end.
DWORD CopyList(const std::vector<Text>& names, LPWSTR out, DWORD size) {
    if (size < 2) {
        if (size == 1) out[0] = 0;
        return 0;
    }
    DWORD used = 0;
    for (const Text& n : names) {
        if (used + n.size() + 1 > size - 1) {
            // Cut: as much of the name as fits, then the two terminators.
            const DWORD room = size - 2 - used;
            std::memcpy(out + used, n.data(), room * sizeof(WCHAR));
            out[size - 2] = 0;
            out[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(out + used, n.data(), n.size() * sizeof(WCHAR));
        used += static_cast<DWORD>(n.size());
        out[used++] = 0;
    }
    // The result counts each name's terminator but not the final one: "a" and "bc" in a large
    // enough buffer are stored as a, 0, b, c, 0, 0 and return 5.
    out[used] = 0;
    // An empty list still needs two terminators; the size check at the top guarantees room for the
    // second.
    if (used == 0) out[1] = 0;
    return used;
}

DWORD CopyValue(const Text& value, LPWSTR out, DWORD size) {
    if (size == 0) return 0;
    // One place is kept for the terminator. A value of 10 characters with size 4 stores 3 and
    // returns 3, so a result of size - 1 can mean the value was cut.
    const DWORD n = std::min<DWORD>(static_cast<DWORD>(value.size()), size - 1);
    std::memcpy(out, value.data(), n * sizeof(WCHAR));
    out[n] = 0;
    return n;
}

}  // namespace

// A null section name asks for the list of sections, and a null key name for the list of keys in a
// section; otherwise one value is looked up. An unreadable file is treated as having no sections,
// so the lists come back empty and a value falls back to the default.
WINPLAT_API DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                                  LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
    if (!lpReturnedString || nSize == 0) return 0;
    Text text;
    const bool read = ReadProfile(lpFileName, text);
    const std::vector<Section> sections = read ? Parse(text) : std::vector<Section>();
    if (!lpAppName) {
        std::vector<Text> names;
        for (const Section& s : sections) names.push_back(s.name);
        return CopyList(names, lpReturnedString, nSize);
    }
    const Section* section = nullptr;
    // With repeated section names only the first is searched, even when the key stands in a later
    // one.
    for (const Section& s : sections)
        if (SameName(s.name, lpAppName)) {
            section = &s;
            break;
        }
    if (!lpKeyName) {
        std::vector<Text> keys;
        if (section)
            for (const Entry& e : section->entries) keys.push_back(e.key);
        return CopyList(keys, lpReturnedString, nSize);
    }
    if (section)
        for (const Entry& e : section->entries)
            if (SameName(e.key, lpKeyName)) return CopyValue(e.value, lpReturnedString, nSize);
    // Not there: the default, without its trailing blanks.
    Text fallback = lpDefault ? Text(reinterpret_cast<const char16_t*>(lpDefault)) : Text();
    while (!fallback.empty() && Blank(fallback.back())) fallback.pop_back();
    // The error is set only when the file could not be read. A key missing from a readable file
    // leaves the last error as it was.
    if (!read) SetLastError(ERROR_FILE_NOT_FOUND);
    return CopyValue(fallback, lpReturnedString, nSize);
}

WINPLAT_API UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
    if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
    WCHAR value[64] = {};
    // This marker is passed as the default, so getting it back means the key was not found. A key
    // that is present but empty gives an empty string instead and ends up as 0.
    static const WCHAR kAbsent[] = u"\x01";
    GetPrivateProfileStringW(lpAppName, lpKeyName, kAbsent, value, 64, lpFileName);
    if (value[0] == 1 && value[1] == 0) return static_cast<UINT>(nDefault);
    // The leading decimal number of the value ("0x" for a hexadecimal one); no number is 0.
    const WCHAR* p = value;
    while (*p == u' ' || *p == u'\t') ++p;
    bool negative = false;
    // Either sign is consumed, but only a minus sets the flag.
    if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
    unsigned long long n = 0;
    if (p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) {
        for (p += 2;; ++p) {
            const int d = *p >= u'0' && *p <= u'9'   ? *p - u'0'
                          : *p >= u'a' && *p <= u'f' ? *p - u'a' + 10
                          : *p >= u'A' && *p <= u'F' ? *p - u'A' + 10
                                                     : -1;
            if (d < 0) break;
            // Masking on every step keeps the low 32 bits and stops n from outgrowing its type:
            // 0x1FFFFFFFF ends as 0xFFFFFFFF.
            n = (n * 16 + static_cast<unsigned>(d)) & 0xFFFFFFFFull;
        }
    } else {
        for (; *p >= u'0' && *p <= u'9'; ++p) n = (n * 10 + static_cast<unsigned>(*p - u'0')) & 0xFFFFFFFFull;
    }
    const UINT result = static_cast<UINT>(n);
    // Negation is done in unsigned arithmetic, which wraps by definition: "-5" returns 0xFFFFFFFB,
    // the bit pattern of -5 as an INT.
    return negative ? 0u - result : result;
}

// Edits the parsed sections in memory and then writes them all out again. A null key name removes
// the section, and a null string removes the key.
WINPLAT_API BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString,
                                                   LPCWSTR lpFileName) {
    if (!lpAppName || !lpFileName || !lpFileName[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Text text;
    std::vector<Section> sections;
    if (ReadProfile(lpFileName, text)) sections = Parse(text);
    auto section =
        std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return SameName(s.name, lpAppName); });
    if (!lpKeyName) {
        if (section != sections.end()) sections.erase(section);
    } else {
        if (section == sections.end()) {
            // Deleting a key from a section that does not exist succeeds without writing the file.
            if (!lpString) return TRUE;
            sections.push_back({Text(reinterpret_cast<const char16_t*>(lpAppName)), {}});
            // push_back may move the vector's storage and invalidate the old iterator, so it is
            // taken again from the end.
            section = sections.end() - 1;
        }
        auto& entries = section->entries;
        auto entry =
            std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return SameName(e.key, lpKeyName); });
        if (!lpString) {
            if (entry != entries.end()) entries.erase(entry);
        } else if (entry != entries.end()) {
            entry->value = reinterpret_cast<const char16_t*>(lpString);
        } else {
            entries.push_back({Text(reinterpret_cast<const char16_t*>(lpKeyName)),
                               Text(reinterpret_cast<const char16_t*>(lpString))});
        }
    }
    // UTF-16 with its mark keeps every path as it was written.
    Text out = u"\xFEFF";
    for (const Section& s : sections) {
        out += u"[" + s.name + u"]\r\n";
        for (const Entry& e : s.entries) out += e.key + u"=" + e.value + u"\r\n";
    }
    const Text path = ProfilePath(lpFileName);
    const Text fresh = path + u".new";
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(fresh.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(out.size() * sizeof(char16_t));
    // A write that stores fewer bytes than asked counts as a failure, so an incomplete file does
    // not replace the old one.
    const BOOL ok = WriteFile(h, out.data(), bytes, &written, nullptr) && written == bytes;
    // The new file was opened without sharing, so its handle has to be closed before the file can
    // be renamed.
    CloseHandle(h);
    if (!ok || !MoveFileExW(reinterpret_cast<LPCWSTR>(fresh.c_str()), reinterpret_cast<LPCWSTR>(path.c_str()),
                            MOVEFILE_REPLACE_EXISTING)) {
        // Removes the leftover new file.
        DeleteFileW(reinterpret_cast<LPCWSTR>(fresh.c_str()));
        return FALSE;
    }
    return TRUE;
}
