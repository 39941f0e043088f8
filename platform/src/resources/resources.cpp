// The resource functions over the tables that libraries publish (see PlatResourceTable). A module's
// table is looked up on each call, so nothing is cached across loads and unloads.
#include "win/resources.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string_view>

#include "win/kernel.h"
#include "win/modules.h"

namespace {

// The module's own table: found by name in the module and checked to lie in the module itself, so a
// library without resources never answers with the table of a library it depends on.
const PlatResourceTable* TableOf(HMODULE module, DWORD& error) {
    // The module is turned into its dl handle first; a module without one reports
    // ERROR_INVALID_HANDLE, unlike all the later failures.
    void* dl = PlatModuleDlHandle(module);
    if (!dl) {
        error = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // Set once here, so each null return below reports that the module has no usable table.
    error = ERROR_RESOURCE_DATA_NOT_FOUND;
    void* sym = dlsym(dl, PLAT_RESOURCE_TABLE_SYMBOL);
    if (!sym) return nullptr;
    link_map* own = nullptr;
    link_map* holder = nullptr;
    Dl_info info;
    // dlsym on a handle also searches the libraries it depends on. The link map of the module is
    // therefore compared with the link map of the object that holds the symbol found.
    if (dlinfo(dl, RTLD_DI_LINKMAP, &own) != 0 || !own) return nullptr;
    if (!dladdr1(sym, &info, reinterpret_cast<void**>(&holder), RTLD_DL_LINKMAP) || holder != own) return nullptr;
    auto* table = static_cast<const PlatResourceTable*>(sym);
    // A table with a count of 0 may have null entries and is accepted; a non-zero count needs
    // them, since the callers index entries without a further check.
    if (table->magic != PLAT_RESOURCE_TABLE_MAGIC || table->version != PLAT_RESOURCE_TABLE_VERSION ||
        (table->count && !table->entries))
        return nullptr;
    return table;
}

// Folds a to z only, so u'a' (0x61) becomes u'A' (0x41); any other character, accented letters
// included, passes unchanged.
WCHAR UpperAscii(WCHAR c) { return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 32) : c; }

// A type or name as asked: an ordinal, "#123", or a name.
struct Key {
    bool isId = false;
    WORD id = 0;
    LPCWSTR name = nullptr;
};

// Sorts the caller's pointer into an ordinal or a name. It fails on null and on a malformed "#"
// form. A name is kept as a pointer, not copied, so the caller's text must outlive the Key.
bool MakeKey(LPCWSTR p, Key& k) {
    if (!p) return false;
    if (IS_INTRESOURCE(p)) {
        k.isId = true;
        k.id = LOWORD(reinterpret_cast<ULONG_PTR>(p));
        return true;
    }
    // "#123" runs v through 1, 12 and 123 and gives ordinal 123, the same key as
    // MAKEINTRESOURCEW(123). "#", "#12a" and "#65536" are refused and are not taken as names.
    if (p[0] == u'#') {
        DWORD v = 0;
        size_t n = 1;
        for (; p[n]; ++n) {
            if (p[n] < u'0' || p[n] > u'9') return false;
            v = v * 10 + static_cast<DWORD>(p[n] - u'0');
            // Checked after each digit, so v is at most 65535 before the next multiplication and
            // cannot wrap, however long the digits run.
            if (v > 0xFFFF) return false;
        }
        if (n == 1) return false;
        k.isId = true;
        k.id = static_cast<WORD>(v);
        return true;
    }
    k.name = p;
    return true;
}

// An ordinal matches only entries without a name, and a name only entries with one. Only the asked
// name is folded to upper case, so the table must store its ASCII letters in upper case to be
// found.
bool Matches(const Key& k, const WCHAR* entryName, WORD entryId) {
    if (k.isId) return !entryName && entryId == k.id;
    if (!entryName) return false;
    size_t i = 0;
    for (; k.name[i] && entryName[i]; ++i)
        if (UpperAscii(k.name[i]) != entryName[i]) return false;
    // The loop stops at the end of the shorter text; both must end there, or "ICON" would match
    // "ICONS".
    return k.name[i] == 0 && entryName[i] == 0;
}

// Tells whether a pointer is the start of an entry of this table. It works on addresses alone and
// does not read through e, so an arbitrary handle value can be tested.
bool InTable(const PlatResourceTable* t, const PlatResourceEntry* e) {
    if (!t || !e || !t->count) return false;
    auto p = reinterpret_cast<uintptr_t>(e), first = reinterpret_cast<uintptr_t>(t->entries);
    return p >= first && p < first + t->count * sizeof(PlatResourceEntry) &&
           (p - first) % sizeof(PlatResourceEntry) == 0;
}

// With chooseLanguage the language argument is ignored and the best language is picked; without it
// only an exact language match counts. Null is returned with the last error set.
const PlatResourceEntry* Find(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, bool chooseLanguage) {
    Key tk, nk;
    if (!MakeKey(type, tk)) {
        SetLastError(type ? ERROR_RESOURCE_TYPE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!MakeKey(name, nk)) {
        SetLastError(name ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = 0;
    const PlatResourceTable* t = TableOf(module, error);
    if (!t) {
        SetLastError(error);
        return nullptr;
    }
    bool typeSeen = false;
    const PlatResourceEntry* first = nullptr;
    // One slot for each language preference, filled by the first entry that fits. The scan must
    // finish before a choice is made, since a better rank may come later in the table.
    const PlatResourceEntry* byRank[4] = {nullptr, nullptr, nullptr, nullptr};
    const WORD user = chooseLanguage ? GetUserDefaultLangID() : 0;
    // The order of preference is neutral, the user's language, its primary language alone, then
    // 0x0409. For a user language of 0x0407 that is 0, 0x0407, 0x0007, 0x0409.
    const WORD wanted[4] = {0, user, static_cast<WORD>(PRIMARYLANGID(user)), 0x0409};
    for (DWORD i = 0; i < t->count; ++i) {
        const PlatResourceEntry& e = t->entries[i];
        if (!Matches(tk, e.typeName, e.typeId)) continue;
        typeSeen = true;
        if (!Matches(nk, e.name, e.nameId)) continue;
        if (!chooseLanguage) {
            if (e.language == language) return &e;
            continue;
        }
        // Kept as the last resort, so a resource that exists only in some unrelated language is
        // still found.
        if (!first) first = &e;
        for (int r = 0; r < 4; ++r)
            if (!byRank[r] && e.language == wanted[r]) byRank[r] = &e;
    }
    if (chooseLanguage) {
        for (const PlatResourceEntry* e : byRank)
            if (e) return e;
        if (first) return first;
    }
    // When an exact language was asked for, a missing language also ends here as a missing name;
    // FindResourceExW tells the two apart.
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// The module's table, or null with the reason as the last error.
const PlatResourceTable* TableOrError(HMODULE module) {
    DWORD error = 0;
    const PlatResourceTable* t = TableOf(module, error);
    if (!t) SetLastError(error);
    return t;
}

// Two names (or two types) of the table are the same: both the same ordinal or the same stored text.
bool SameKey(const WCHAR* a, WORD aId, const WCHAR* b, WORD bId) {
    // A name never equals an ordinal. Names are compared exactly, without folding, because both
    // come from the table.
    if (a || b) return a && b && std::u16string_view(a) == b;
    return aId == bId;
}

}  // namespace

WINPLAT_API HRSRC WINAPI FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
    // Language 0 asks for a choice by preference rather than for neutral entries alone.
    if (wLanguage == 0)
        return reinterpret_cast<HRSRC>(const_cast<PlatResourceEntry*>(Find(hModule, lpType, lpName, 0, true)));
    // Tell a missing name from a missing language.
    const PlatResourceEntry* e = Find(hModule, lpType, lpName, wLanguage, false);
    // The second search ignores the language: if it succeeds, the name exists and only the
    // language is missing. If it fails, the error it set stays.
    if (!e && GetLastError() == ERROR_RESOURCE_NAME_NOT_FOUND && Find(hModule, lpType, lpName, 0, true))
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return reinterpret_cast<HRSRC>(const_cast<PlatResourceEntry*>(e));
}

WINPLAT_API HRSRC WINAPI FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
    // The type and the name change places between the two functions.
    return FindResourceExW(hModule, lpType, lpName, 0);
}

namespace {
// Turns a handle back into an entry after checking that it points into this module's table. A
// module without a table gives ERROR_INVALID_HANDLE too, as the reason from TableOf is dropped.
const PlatResourceEntry* EntryOf(HMODULE module, HRSRC info) {
    DWORD error = 0;
    const PlatResourceTable* t = TableOf(module, error);
    auto* e = reinterpret_cast<const PlatResourceEntry*>(info);
    if (!InTable(t, e)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return e;
}
}  // namespace

// The returned handle is the address of the data in the module itself. Nothing is allocated, so
// LockResource can return it as it is and FreeResource has nothing to release.
WINPLAT_API HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo) {
    const PlatResourceEntry* e = EntryOf(hModule, hResInfo);
    if (!e) return nullptr;
    // An empty resource still loads; its pointer is never dereferenced for bytes.
    return const_cast<BYTE*>(e->data);
}

WINPLAT_API LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

// A result of 0 means either a failure or an empty resource; only the failure sets the last error.
WINPLAT_API DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    const PlatResourceEntry* e = EntryOf(hModule, hResInfo);
    return e ? e->size : 0;
}

WINPLAT_API BOOL WINAPI FreeResource(HGLOBAL hResData) { return FALSE; }

// Strings are stored in blocks of 16, and block numbers start at 1. String 37 is in block (37 >>
// 4) + 1 = 3 at index 37 & 15 = 5.
WINPLAT_API int WINAPI LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
    // The buffer is needed even when cchBufferMax is 0, because a pointer is then written into it.
    if (!lpBuffer || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Leaves an empty string behind if a later step fails. With a size of 0 the buffer is to
    // receive a pointer and is left alone until then.
    if (cchBufferMax > 0) lpBuffer[0] = 0;
    if (uID > 0xFFFF) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    HMODULE module = hInstance;
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW((uID >> 4) + 1), RT_STRING);
    if (!info) return 0;
    const PlatResourceEntry* e = reinterpret_cast<const PlatResourceEntry*>(info);
    // A block holds 16 counted strings; a block cut short ends where its bytes end.
    const BYTE* p = e->data;
    size_t left = e->size;
    const BYTE* text = nullptr;
    WORD length = 0;
    // Strings vary in length, so the ones before the wanted string must be stepped over. Each is a
    // 2-byte count of characters, low byte first, followed by that many 2-byte characters.
    for (UINT k = 0; k <= (uID & 15); ++k) {
        if (left < 2) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        WORD n = static_cast<WORD>(p[0] | (p[1] << 8));
        p += 2;
        left -= 2;
        // Compared in bytes before p moves on, so the walk stays inside the block and left cannot
        // wrap below zero.
        if (static_cast<size_t>(n) * 2 > left) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return 0;
        }
        text = p;
        length = n;
        p += static_cast<size_t>(n) * 2;
        left -= static_cast<size_t>(n) * 2;
    }
    // An unused slot has a count of 0, so an empty string is reported as missing.
    if (length == 0) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    // The caller gets a pointer to the text in the module, so the buffer must have room for a
    // pointer. That text has no closing zero; the returned length marks its end.
    if (cchBufferMax == 0) {
        const WCHAR* ro = reinterpret_cast<const WCHAR*>(text);
        std::memcpy(lpBuffer, &ro, sizeof ro);
        return length;
    }
    // One place is kept for the closing zero: 9 characters into a buffer of 5 copy 4 and return 4.
    // A buffer of 1 receives only the zero and returns 0.
    int n = length < cchBufferMax - 1 ? length : cchBufferMax - 1;
    std::memcpy(lpBuffer, text, static_cast<size_t>(n) * sizeof(WCHAR));
    lpBuffer[n] = 0;
    return n;
}

WINPLAT_API BOOL WINAPI EnumResourceNamesW(HMODULE hModule, LPCWSTR lpType, ENUMRESNAMEPROCW lpEnumFunc,
                                           LONG_PTR lParam) {
    Key tk;
    if (!lpEnumFunc || !MakeKey(lpType, tk)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PlatResourceTable* t = TableOrError(hModule);
    if (!t) return FALSE;
    const PlatResourceEntry* last = nullptr;
    bool any = false;
    for (DWORD i = 0; i < t->count; ++i) {
        const PlatResourceEntry& e = t->entries[i];
        if (!Matches(tk, e.typeName, e.typeId)) continue;
        any = true;
        // The table is sorted, so the languages of one name stand together.
        if (last && SameKey(last->name, last->nameId, e.name, e.nameId)) continue;
        // Remembers the entry last reported, so that its further languages are skipped and each
        // name is passed on once.
        last = &e;
        // A named entry is passed as a pointer to the table's own text, valid only while the
        // module stays loaded; an ordinal is packed into the pointer value.
        LPWSTR name = e.name ? const_cast<LPWSTR>(e.name) : MAKEINTRESOURCEW(e.nameId);
        // A zero return from the callback ends the enumeration, and the error set here replaces
        // any the callback left.
        if (!lpEnumFunc(hModule, lpType, name, lParam)) {
            SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
            return FALSE;
        }
    }
    if (!any) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

WINPLAT_API BOOL WINAPI EnumResourceTypesW(HMODULE hModule, ENUMRESTYPEPROCW lpEnumFunc, LONG_PTR lParam) {
    if (!lpEnumFunc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PlatResourceTable* t = TableOrError(hModule);
    if (!t) return FALSE;
    const PlatResourceEntry* last = nullptr;
    for (DWORD i = 0; i < t->count; ++i) {
        const PlatResourceEntry& e = t->entries[i];
        // Only neighbours are compared, so this relies on the table keeping the entries of one
        // type together. Otherwise a type would be reported more than once.
        if (last && SameKey(last->typeName, last->typeId, e.typeName, e.typeId)) continue;
        last = &e;
        LPWSTR type = e.typeName ? const_cast<LPWSTR>(e.typeName) : MAKEINTRESOURCEW(e.typeId);
        if (!lpEnumFunc(hModule, type, lParam)) {
            SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
            return FALSE;
        }
    }
    // An empty table also ends here: it succeeds without a single callback.
    return TRUE;
}

WINPLAT_API BOOL WINAPI EnumResourceLanguagesW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName,
                                               ENUMRESLANGPROCW lpEnumFunc, LONG_PTR lParam) {
    Key tk, nk;
    if (!lpEnumFunc || !MakeKey(lpType, tk) || !MakeKey(lpName, nk)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PlatResourceTable* t = TableOrError(hModule);
    if (!t) return FALSE;
    bool typeSeen = false, nameSeen = false;
    for (DWORD i = 0; i < t->count; ++i) {
        const PlatResourceEntry& e = t->entries[i];
        if (!Matches(tk, e.typeName, e.typeId)) continue;
        typeSeen = true;
        if (!Matches(nk, e.name, e.nameId)) continue;
        nameSeen = true;
        // Each matching entry is reported with no check for repeats. The callback receives the
        // type and name just as the caller gave them, even in "#123" form.
        if (!lpEnumFunc(hModule, lpType, lpName, e.language, lParam)) {
            SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
            return FALSE;
        }
    }
    // typeSeen separates a type that is absent from a type that lacks this name.
    if (!nameSeen) {
        SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}
