// The settings text document: parsing, lookup, setting, writing and the typed value accessors.
#include "ini_document.h"

#include <climits>
#include <cstring>
#include <new>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "win/codepage.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/memory.h"

#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif
#ifndef ERROR_WRITE_FAULT
#define ERROR_WRITE_FAULT 29L
#endif

namespace {

enum IniLineKind : BYTE { LINE_COMMENT = 0, LINE_KEY = 1, LINE_EMPTY = 2 };

// The text is what gets written back; key and value are parsed copies for lookup. A change must
// replace the whole line, or the written file and the lookups disagree.
struct Line {
    BYTE kind = LINE_EMPTY;
    std::u16string text, key, value;
};

// Lookups by view, without a copy of the name.
struct NameHash {
    using is_transparent = void;
    // The standard gives a string and a view of the same characters the same hash, which lets a
    // view find a stored string.
    size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};
using NameIndex = std::unordered_map<std::u16string, size_t, NameHash, std::equal_to<>>;

}  // namespace

// Lines are only appended or replaced in place by a line of the same key, and sections only appended,
// so the first-of-a-name indexes stay right for the life of the document.
struct IniSection {
    std::u16string name;
    std::vector<Line> lines;
    NameIndex firstKey;
    void Append(Line line) {
        // The position must be taken before the push. As emplace keeps an existing entry, the
        // first of several equal keys is the one found; later ones are still kept and written.
        if (line.kind == LINE_KEY) firstKey.emplace(line.key, lines.size());
        lines.push_back(std::move(line));
    }
};

struct IniDocument {
    std::vector<IniSection> sections;
    NameIndex firstSection;
    // The reference lasts only until the next section is appended, since the vector may then move
    // its elements.
    IniSection& Append(std::u16string name) {
        firstSection.emplace(name, sections.size());
        sections.push_back(IniSection{std::move(name), {}, {}});
        return sections.back();
    }
};

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string Trim(std::u16string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::u16string(s.substr(b, e - b));
}

size_t Length(const WCHAR* s) {
    size_t n = 0;
    if (s)
        while (s[n]) ++n;
    return n;
}

bool Empty(const WCHAR* s) { return !s || !s[0]; }

// A header line's name, or false when the line is no header.
bool HeaderName(std::u16string_view text, std::u16string* name) {
    const std::u16string t = Trim(text);
    if (t.size() < 3 || t[0] != u'[') return false;
    const size_t close = t.find(u']', 1);
    // Refuses a missing bracket and an empty name. Text behind the bracket is ignored, so "[Main]
    // x" names "Main".
    if (close == std::u16string::npos || close < 2) return false;
    *name = t.substr(1, std::min<size_t>(close - 1, INI_MAX_SECTION_NAME));
    return true;
}

// Splits at the first equals sign and trims both sides: " Size = a=b " gives the key "Size" and
// the value "a=b". The original text is kept as it came, so lines that are not edited are written
// back unchanged.
Line Classify(std::u16string text) {
    Line line;
    const std::u16string t = Trim(text);
    if (!t.empty() && t[0] == u';') {
        line.kind = LINE_COMMENT;
    } else if (const size_t eq = text.find(u'='); eq != std::u16string::npos) {
        line.key = Trim(std::u16string_view(text).substr(0, eq));
        line.value = Trim(std::u16string_view(text).substr(eq + 1));
        // A line such as "=x" has no key to look up. It is marked empty and loses its value, but
        // its text survives.
        line.kind = line.key.empty() ? LINE_EMPTY : LINE_KEY;
        if (line.kind == LINE_EMPTY) line.value.clear();
    } else if (!text.empty()) {
        // Without an equals sign the whole line is the key, untrimmed and with no value, so
        // FindValue treats it as missing.
        line.kind = LINE_KEY;
        line.key = text;
    }
    // The cut keeps a value within the INI_MAX_FIELD + 1 buffers of the string readers. The line's
    // text is not cut.
    if (line.key.size() > INI_MAX_FIELD) line.key.resize(INI_MAX_FIELD);
    if (line.value.size() > INI_MAX_FIELD) line.value.resize(INI_MAX_FIELD);
    line.text = std::move(text);
    return line;
}

// Names match exactly, case included, and the first section of a name wins. The cast serves
// SetIniValue, which edits through the result; readers must leave it alone.
IniSection* FindSection(const IniDocument* doc, std::u16string_view name) {
    const auto it = doc->firstSection.find(name);
    return it == doc->firstSection.end() ? nullptr : const_cast<IniSection*>(&doc->sections[it->second]);
}

Line* FindKey(const IniSection* section, std::u16string_view key) {
    const auto it = section->firstKey.find(key);
    return it == section->firstKey.end() ? nullptr : const_cast<Line*>(&section->lines[it->second]);
}

// The key line's value, or null when the section, the key or a non-empty value is missing.
const std::u16string* FindValue(const IniDocument* doc, const WCHAR* section, const WCHAR* key) {
    // The pointers become views here, which needs them non-null; callers check that first.
    const IniSection* s = FindSection(doc, section);
    const Line* l = s ? FindKey(s, key) : nullptr;
    return l && !l->value.empty() ? &l->value : nullptr;
}

// cch must be at least 1, or the subtraction wraps around. With cch 4, "abcdef" becomes "abc" and
// a terminator.
void CopyOut(const std::u16string_view src, WCHAR* dest, DWORD cch) {
    const size_t n = std::min<size_t>(src.size(), cch - 1);
    std::memcpy(dest, src.data(), n * sizeof(WCHAR));
    dest[n] = 0;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Resolves quotes and escapes of a raw string value.
std::u16string Unquote(std::u16string_view raw) {
    // The closing quote is removed only if there was an opening one. Escapes are resolved in
    // unquoted values too.
    if (!raw.empty() && raw[0] == u'"') {
        raw.remove_prefix(1);
        if (!raw.empty() && raw.back() == u'"') raw.remove_suffix(1);
    }
    std::u16string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'\\') {
            out += raw[i];
            continue;
        }
        // A lone backslash at the end is dropped, as there is nothing left for it to escape.
        if (++i >= raw.size()) break;
        switch (raw[i]) {
            case u'"':
            case u'\'':
            case u'\\': out += raw[i]; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            default: break;  // an unknown escape drops both characters
        }
    }
    return out;
}

}  // namespace

IniDocument* CreateIniDocument() {
    IniDocument* doc = new (std::nothrow) IniDocument;
    if (!doc) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return doc;
}

// The count is in characters and the text needs no terminator. The caller owns the result and
// releases it with FreeIniDocument.
IniDocument* IniDocumentFromText(const WCHAR* text, DWORD count) {
    if (!text || !count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    IniDocument* doc = CreateIniDocument();
    if (!doc) return nullptr;
    try {
        const std::u16string_view all(text, count);
        bool current = false;  // the last section is the current one
        size_t at = 0;
        while (at < all.size()) {
            // Only the pair CR LF ends a line; a lone LF stays inside it. In "a=1\r\nb=2" the
            // first line ends at 3 and the next starts at 5. A final CR LF adds no empty line.
            size_t end = all.find(u"\r\n", at);
            const bool last = end == std::u16string_view::npos;
            if (last) end = all.size();
            const std::u16string_view lineText = all.substr(at, end - at);
            at = last ? all.size() : end + 2;
            std::u16string name;
            if (HeaderName(lineText, &name)) {
                // A repeated header opens a further section of the same name. Lookups see the
                // first, while writing and enumeration keep both.
                doc->Append(std::move(name));
                current = true;
                continue;
            }
            if (!current) {
                // Lines ahead of the first header go into a section with an empty name, which
                // IniDocumentToText writes without a header.
                doc->Append(std::u16string());
                current = true;
            }
            doc->sections.back().Append(Classify(std::u16string(lineText)));
        }
    } catch (const std::bad_alloc&) {
        delete doc;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return doc;
}

void FreeIniDocument(IniDocument* doc) { delete doc; }

// Loads the whole file, skips a UTF-8 byte order mark, converts the rest and hands it to
// IniDocumentFromText. On failure it returns null with the reason in the last error.
IniDocument* ReadIniFile(LPCWSTR path) {
    if (Empty(path)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        // Saved first because closing the handle may overwrite the last error.
        const DWORD e = GetLastError();
        CloseHandle(file);
        SetLastError(e);
        return nullptr;
    }
    if (size.QuadPart > static_cast<LONGLONG>(INI_MAX_FILE_BYTES)) {
        CloseHandle(file);
        SetLastError(ERROR_FILE_TOO_LARGE);
        return nullptr;
    }
    std::vector<char> bytes;
    try {
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        CloseHandle(file);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD got = 0;
    // An empty file skips the read and is refused further down, like one that holds just the byte
    // order mark.
    const BOOL read = bytes.empty() || ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    const DWORD readError = GetLastError();
    CloseHandle(file);
    if (!read) {
        SetLastError(readError);
        return nullptr;
    }
    if (got != bytes.size()) {  // the file changed under us
        SetLastError(ERROR_HANDLE_EOF);
        return nullptr;
    }
    size_t skip = 0;
    if (bytes.size() >= 3 && static_cast<BYTE>(bytes[0]) == 0xEF && static_cast<BYTE>(bytes[1]) == 0xBB &&
        static_cast<BYTE>(bytes[2]) == 0xBF)
        skip = 3;
    const int cb = static_cast<int>(bytes.size() - skip);
    if (cb <= 0) {
        SetLastError(ERROR_INVALID_DATA);  // nothing to convert
        return nullptr;
    }
    // The flag makes malformed UTF-8 fail rather than turn into replacement characters. This first
    // call only measures; as the length is given, no terminator is counted.
    const int cch = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + skip, cb, nullptr, 0);
    if (cch <= 0) return nullptr;
    std::u16string wide;
    try {
        wide.resize(static_cast<size_t>(cch));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + skip, cb, wide.data(), cch) != cch)
        return nullptr;
    // The text ends at the first NUL, and whatever follows is ignored. A NUL at the very start
    // leaves nothing to parse.
    const size_t nul = wide.find(u'\0');
    const size_t count = nul == std::u16string::npos ? wide.size() : nul;
    if (!count) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return IniDocumentFromText(wide.data(), static_cast<DWORD>(count));
}

// The text comes from the process heap and must go back through FreeIniText. The length is in
// bytes, without the terminator, and stays 0 on failure.
WCHAR* IniDocumentToText(const IniDocument* doc, DWORD* pcbLength) {
    if (pcbLength) *pcbLength = 0;
    if (!doc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::u16string out;
    try {
        // Carried across sections on purpose: it tells whether the last line written was a key.
        BYTE lastKind = LINE_EMPTY;
        for (size_t i = 0; i < doc->sections.size(); ++i) {
            const IniSection& s = doc->sections[i];
            if (!s.name.empty()) out.append(u"[").append(s.name).append(u"]\r\n");
            for (const Line& l : s.lines) {
                out.append(l.text).append(u"\r\n");
                lastKind = l.kind;
            }
            // Puts a blank line between sections only after a key line, so a text that already has
            // one does not gain another at each save. The reset stops a following section without
            // lines from adding a second.
            if (lastKind == LINE_KEY && i + 1 < doc->sections.size()) {
                out.append(u"\r\n");
                lastKind = LINE_EMPTY;
            }
        }
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const size_t bytes = out.size() * sizeof(WCHAR);
    // Keeps the size, terminator included, within a DWORD.
    if (bytes > 0xFFFFFFF0u) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* text = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), 0, bytes + sizeof(WCHAR)));
    if (!text) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(text, out.data(), bytes);
    text[out.size()] = 0;  // not counted: a convenience for callers that print it
    if (pcbLength) *pcbLength = static_cast<DWORD>(bytes);
    return text;
}

void FreeIniText(WCHAR* text) {
    if (text) HeapFree(GetProcessHeap(), 0, text);
}

// The text is converted in full before the file is opened, because CREATE_ALWAYS empties an
// existing file. A conversion failure thus leaves the old file as it was.
BOOL WriteIniFile(const IniDocument* doc, LPCWSTR path) {
    if (!doc || Empty(path)) return Fail(ERROR_INVALID_PARAMETER);
    DWORD cb = 0;
    WCHAR* text = IniDocumentToText(doc, &cb);
    if (!text) return FALSE;
    std::vector<char> utf8;
    const int cch = static_cast<int>(cb / sizeof(WCHAR));
    int n = 0;
    // WideCharToMultiByte reports a length of 0 as an error, so a document without text takes the
    // other branch and yields just the byte order mark.
    if (cch) {
        n = WideCharToMultiByte(CP_UTF8, 0, text, cch, nullptr, 0, nullptr, nullptr);
        if (n <= 0) {
            FreeIniText(text);
            return FALSE;
        }
        try {
            // Three extra bytes in front for the byte order mark.
            utf8.resize(static_cast<size_t>(n) + 3);
        } catch (const std::bad_alloc&) {
            FreeIniText(text);
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        WideCharToMultiByte(CP_UTF8, 0, text, cch, utf8.data() + 3, n, nullptr, nullptr);
    } else {
        utf8.resize(3);
    }
    FreeIniText(text);
    utf8[0] = static_cast<char>(0xEF);
    utf8[1] = static_cast<char>(0xBB);
    utf8[2] = static_cast<char>(0xBF);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    DWORD written = 0;
    // A short write counts as a failure, even if the call itself succeeded.
    const BOOL ok =
        WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) && written == utf8.size();
    // Taken before the handle is closed. A short write may leave no error code, and
    // ERROR_WRITE_FAULT then stands in so that the caller does not see a failure with code 0.
    const DWORD e = ok ? ERROR_SUCCESS : (GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
    CloseHandle(file);
    return ok ? TRUE : Fail(e);
}

// A key with an empty value counts as absent. Just the null document sets the last error; a plain
// FALSE leaves it alone.
BOOL IniKeyExists(const IniDocument* doc, LPCWSTR section, LPCWSTR key) {
    if (!doc) return Fail(ERROR_INVALID_PARAMETER);
    if (Empty(section) || Empty(key)) return FALSE;
    return FindValue(doc, section, key) ? TRUE : FALSE;
}

// A missing section, key or value is no failure: the default is copied and TRUE returned, so use
// IniKeyExists to tell the cases apart. A null default gives an empty string, and a text too long
// for the buffer is cut without an error.
BOOL GetIniValue(const IniDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, WCHAR* dest, DWORD cch) {
    if (!doc || !dest || !cch || Empty(section) || Empty(key)) return Fail(ERROR_INVALID_PARAMETER);
    std::memset(dest, 0, cch * sizeof(WCHAR));
    if (const std::u16string* v = FindValue(doc, section, key))
        CopyOut(*v, dest, cch);
    else
        CopyOut(std::u16string_view(defaultValue ? defaultValue : u"", Length(defaultValue)), dest, cch);
    return TRUE;
}

// Builds the line as text and parses it with Classify, just as a file's line would be. The
// refusals come before the first change, so a refused call leaves the document as it was. Blanks
// around the value are trimmed; SetIniString keeps them by quoting.
BOOL SetIniValue(IniDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    if (!doc || Empty(section) || Empty(key) || Empty(value)) return Fail(ERROR_INVALID_PARAMETER);
    try {
        std::u16string text(key);
        text.append(u"=").append(value);
        // A key or value that would not read back as itself (a line break, a key that trims or
        // splits otherwise) is refused: it would change what the text says.
        std::u16string header;
        // A key "[a" with the value "b]" would make "[a=b]", which reads back as a header.
        if (text.find(u"\r\n") != std::u16string::npos || HeaderName(text, &header))
            return Fail(ERROR_INVALID_PARAMETER);
        // A closing bracket would end the header early, and a line break would split it.
        const std::u16string_view name(section);
        if (name.find(u']') != std::u16string_view::npos || name.find(u"\r\n") != std::u16string_view::npos ||
            IsBlank(name.front()) || IsBlank(name.back()))
            return Fail(ERROR_INVALID_PARAMETER);
        Line line = Classify(std::move(text));
        // Catches keys that parse differently: "a=b" would split into "a", one starting with a
        // semicolon would be a comment, and one over INI_MAX_FIELD would be cut.
        if (line.kind != LINE_KEY || line.key != key) return Fail(ERROR_INVALID_PARAMETER);
        IniSection* s = FindSection(doc, section);
        if (!s) s = &doc->Append(std::u16string(section, std::min<size_t>(Length(section), INI_MAX_SECTION_NAME)));
        if (Line* old = FindKey(s, key))
            *old = std::move(line);
        else
            s->Append(std::move(line));
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return TRUE;
}

// The counterpart of Unquote: each character escaped here must be resolved there. The quotes
// protect outer blanks from trimming, and escaped line breaks pass SetIniValue's check. An empty
// text becomes a pair of quotes, which is a non-empty value and can be stored.
BOOL SetIniString(IniDocument* doc, LPCWSTR section, LPCWSTR key, const WCHAR* text) {
    if (!doc || !text) return Fail(ERROR_INVALID_PARAMETER);
    std::u16string quoted;
    try {
        quoted += u'"';
        for (const WCHAR* p = text; *p; ++p) {
            switch (*p) {
                case u'\n': quoted += u"\\n"; break;
                case u'\r': quoted += u"\\r"; break;
                case u'"': quoted += u"\\\""; break;
                case u'\'': quoted += u"\\'"; break;
                case u'\\': quoted += u"\\\\"; break;
                default: quoted += *p; break;
            }
        }
        quoted += u'"';
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return SetIniValue(doc, section, key, quoted.c_str());
}

BOOL GetIniString(const IniDocument* doc, LPCWSTR section, LPCWSTR key, WCHAR* field, DWORD cch) {
    if (!field || !cch) return Fail(ERROR_INVALID_PARAMETER);
    WCHAR raw[INI_MAX_FIELD + 1];
    if (!GetIniValue(doc, section, key, u"", raw, INI_MAX_FIELD + 1)) return FALSE;
    // With no stored value the field keeps its content, so a caller can preload a default. A
    // stored pair of quotes is a value and does clear the field.
    if (!raw[0]) return TRUE;
    try {
        const std::u16string text = Unquote(raw);
        std::memset(field, 0, cch * sizeof(WCHAR));
        CopyOut(text, field, cch);
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return TRUE;
}

BOOL SetIniStringA(IniDocument* doc, LPCWSTR section, LPCWSTR key, const CHAR* text) {
    if (!text) return Fail(ERROR_INVALID_PARAMETER);
    // A length of -1 includes the terminator in the count, so even an empty text gives 1 and 0
    // means failure.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0) return FALSE;
    std::u16string wide;
    try {
        wide.resize(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n) != n) return FALSE;
    return SetIniString(doc, section, key, wide.c_str());
}

BOOL GetIniStringA(const IniDocument* doc, LPCWSTR section, LPCWSTR key, CHAR* field, DWORD cb) {
    if (!field || !cb) return Fail(ERROR_INVALID_PARAMETER);
    // Cleared first because GetIniString leaves it untouched when there is no value. A missing key
    // therefore yields an empty text here, and the caller's field is cleared.
    WCHAR text[INI_MAX_FIELD + 1] = {};
    if (!GetIniString(doc, section, key, text, INI_MAX_FIELD + 1)) return FALSE;
    // Converted apart so that a text that does not fit leaves the field as it was.
    CHAR converted[4 * (INI_MAX_FIELD + 1)];
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, converted, sizeof converted, nullptr, nullptr);
    if (n <= 0) return FALSE;
    // The count includes the terminator: a three-letter ASCII text needs cb 4.
    if (static_cast<DWORD>(n) > cb) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memset(field, 0, cb);
    std::memcpy(field, converted, static_cast<size_t>(n));
    return TRUE;
}

// Writes the digits from the end backwards: -120 is set down as 0, 2, 1 and then the sign. The
// longest value, -2147483648, takes 11 characters and fits with its terminator.
BOOL SetIniInt(IniDocument* doc, LPCWSTR section, LPCWSTR key, LONG value) {
    WCHAR text[16];
    int at = 15;
    text[at] = 0;
    // The wider type is needed because the lowest LONG has no positive counterpart.
    long long v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    // Runs at least once, so that 0 gives "0" and not an empty text, which SetIniValue would
    // refuse.
    do {
        text[--at] = static_cast<WCHAR>(u'0' + v % 10);
        v /= 10;
    } while (v);
    if (negative) text[--at] = u'-';
    return SetIniValue(doc, section, key, text + at);
}

// Reads an optional sign and the digits up to the first other character: "12px" gives 12 and "abc"
// gives 0. A missing key also gives 0 with TRUE.
BOOL GetIniInt(const IniDocument* doc, LPCWSTR section, LPCWSTR key, LONG* pValue) {
    if (!pValue) return Fail(ERROR_INVALID_PARAMETER);
    WCHAR raw[64];
    if (!GetIniValue(doc, section, key, u"0", raw, 64)) return FALSE;
    const WCHAR* p = raw;
    while (*p == u' ' || *p == u'\t') ++p;
    bool negative = false;
    if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
    long long v = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        v = v * 10 + (*p - u'0');
        if (v > 0x80000000LL) v = 0x80000000LL;  // digits beyond the range saturate
    }
    if (negative) v = -v;
    // The loop stops at 2147483648, one above the highest LONG, so that the lowest value can be
    // read. Without a minus sign that extra one is taken off here.
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    *pValue = static_cast<LONG>(v);
    return TRUE;
}

// Counts the nameless section and repeated names too, so walking by index reaches sections that a
// lookup by name does not.
DWORD IniSectionCount(const IniDocument* doc) { return doc ? static_cast<DWORD>(doc->sections.size()) : 0; }

// The pointer belongs to the document; do not keep it past a change or the document's release.
const WCHAR* IniSectionName(const IniDocument* doc, DWORD section) {
    return doc && section < doc->sections.size() ? doc->sections[section].name.c_str() : nullptr;
}

// Comments and blank lines are counted as well.
DWORD IniLineCount(const IniDocument* doc, DWORD section) {
    return doc && section < doc->sections.size() ? static_cast<DWORD>(doc->sections[section].lines.size()) : 0;
}

// Null also stands for a comment or blank line, so a loop must end at IniLineCount and not at the
// first null.
const WCHAR* IniLineKey(const IniDocument* doc, DWORD section, DWORD line) {
    if (!doc || section >= doc->sections.size() || line >= doc->sections[section].lines.size()) return nullptr;
    const Line& l = doc->sections[section].lines[line];
    return l.kind == LINE_KEY ? l.key.c_str() : nullptr;
}
