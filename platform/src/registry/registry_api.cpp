// The Reg* calls over the hive store. An open key remembers its hive, its path and the id of the key it
// opened, so it keeps working across processes and notices when its key was deleted.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <new>

#include "../security/identity.h"
#include "hive.h"
#include "internal.h"
#include "win/codepage.h"
#include "win/registry.h"

using plat::reg::Hive;
using plat::reg::HiveRef;
using plat::reg::Key;

namespace {

// Generic rights are request bits: MapAccess turns them into key rights, and they are not kept in
// an OpenKey.
constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;

// Holds names and an id instead of a Key pointer, so the tree can be reloaded between calls.
// BaseKey finds the key again each time.
struct OpenKey {
    bool usersRoot = false;  // HKEY_USERS itself: its subkeys are the user hives
    HiveRef hive;
    std::vector<std::u16string> path;  // below the hive's root
    uint64_t id = 0;                   // 0: a predefined root, made on demand
    REGSAM access = KEY_ALL_ACCESS;
};

// Guards the handle table and g_nextHandle. It is held just for the table access and released
// before a hive is read or written.
std::mutex g_handleLock;
std::map<uintptr_t, OpenKey>& Handles() {
    // Allocated once and not freed, so the table can still be used while static objects are
    // destroyed at process exit.
    static auto* handles = new std::map<uintptr_t, OpenKey>();
    return *handles;
}
// The counter moves up by 4 per handle and closing does not turn it back, so a closed handle is
// reported as invalid instead of naming the next key opened.
uintptr_t g_nextHandle = 0x40000000;

// The WOW64 bits are dropped, so 32-bit and 64-bit callers see the same keys. A request for
// maximum access is given KEY_ALL_ACCESS.
REGSAM MapAccess(REGSAM sam) {
    REGSAM out = sam & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY | kGenericRead | kGenericWrite | kGenericExecute |
                         kGenericAll | kMaximumAllowed);
    if (sam & kGenericRead) out |= KEY_READ;
    if (sam & kGenericWrite) out |= KEY_WRITE;
    if (sam & kGenericExecute) out |= KEY_EXECUTE;
    if (sam & (kGenericAll | kMaximumAllowed)) out |= KEY_ALL_ACCESS;
    return out;
}

// The state behind a handle, predefined or opened; false for an unknown one.
bool Resolve(HKEY h, OpenKey& out) {
    // A fresh OpenKey already describes the machine root: machine hive, empty path, id 0 and full
    // access. The other predefined roots change just what differs.
    if (h == HKEY_LOCAL_MACHINE) {
        out = OpenKey{};
        return true;
    }
    if (h == HKEY_CURRENT_USER) {
        out = OpenKey{};
        // The current user's hive is named by the SID of the process user.
        out.hive = plat::reg::UserHive(plat::sec::ProcessUser().sid);
        return true;
    }
    if (h == HKEY_USERS) {
        out = OpenKey{};
        out.usersRoot = true;
        return true;
    }
    if (h == HKEY_CLASSES_ROOT) {
        out = OpenKey{};
        // HKEY_CLASSES_ROOT is a path inside the machine hive, so the same keys can be reached
        // through HKEY_LOCAL_MACHINE.
        out.path = {u"Software", u"Classes"};
        return true;
    }
    std::lock_guard<std::mutex> lock(g_handleLock);
    auto it = Handles().find(reinterpret_cast<uintptr_t>(h));
    if (it == Handles().end()) return false;
    // The caller gets a copy, so it can go on without the lock even if another thread closes the
    // handle meanwhile.
    out = it->second;
    return true;
}

bool IsPredefined(HKEY h) {
    return h == HKEY_LOCAL_MACHINE || h == HKEY_CURRENT_USER || h == HKEY_USERS || h == HKEY_CLASSES_ROOT;
}

HKEY NewHandle(OpenKey key) {
    std::lock_guard<std::mutex> lock(g_handleLock);
    uintptr_t v = g_nextHandle;
    g_nextHandle += 4;
    Handles().emplace(v, std::move(key));
    return reinterpret_cast<HKEY>(v);
}

// The key a handle stands for. A predefined root that is not there yet is missing (or made, for a write);
// an opened key that is gone or was replaced is ERROR_KEY_DELETED.
LONG BaseKey(Hive& hive, const OpenKey& k, bool make, Key*& out) {
    Key* cur = &hive.root;
    for (const auto& name : k.path) {
        Key* next = cur->Sub(name);
        if (!next) {
            // A non-zero id marks a key that existed when it was opened, so a gap in its path
            // means it was deleted. This test comes before make, otherwise a write through an old
            // handle would bring the key back.
            if (k.id != 0) return ERROR_KEY_DELETED;
            if (!make) return ERROR_FILE_NOT_FOUND;
            next = cur->MakeSub(name, hive.NewId(), nullptr);
        }
        cur = next;
    }
    // A key deleted and made again at the same path has a new id: a handle that remembers id 5
    // does not accept the id 9 now found there.
    if (k.id != 0 && cur->id != k.id) return ERROR_KEY_DELETED;
    out = cur;
    return ERROR_SUCCESS;
}

LONG BaseKey(const Hive& hive, const OpenKey& k, const Key*& out) {
    Key* found = nullptr;
    // With make false the shared code changes nothing in the hive, so casting the const away does
    // not lead to a write.
    LONG rc = BaseKey(const_cast<Hive&>(hive), k, false, found);
    out = found;
    return rc;
}

// Returns null as soon as a part is missing. from skips the parts BaseKey has already followed;
// when it equals the number of parts, k itself comes back.
const Key* Walk(const Key* k, const std::vector<std::u16string>& parts, size_t from = 0) {
    for (size_t i = from; k && i < parts.size(); ++i) k = k->Sub(parts[i]);
    return k;
}

// Where a subkey path below a handle lands: which hive and which path from its root.
struct Place {
    HiveRef hive;
    std::vector<std::u16string> path;
};

// Works on names alone and does not look into a hive, so success does not mean the key exists.
// selfOnly tells the caller that subKey named no component.
LONG PlaceOf(const OpenKey& base, LPCWSTR subKey, Place& out, bool& selfOnly) {
    std::vector<std::u16string> parts;
    std::u16string_view sub = subKey ? std::u16string_view(subKey) : std::u16string_view();
    // SplitPath would refuse most leading backslashes as an empty part, but it takes a lone "\" as
    // the empty path, so that case has to be stopped here.
    if (!sub.empty() && sub.front() == u'\\') return ERROR_BAD_PATHNAME;
    if (!plat::reg::SplitPath(sub, parts)) return ERROR_BAD_PATHNAME;
    selfOnly = parts.empty();
    if (base.usersRoot) {
        // HKEY_USERS itself lies in no hive, so out stays as it was and the caller has to act on
        // selfOnly.
        if (parts.empty()) return ERROR_SUCCESS;
        // Below HKEY_USERS the first part picks the hive and the rest is the path inside it:
        // "name\A\B" gives the hive name and the path A, B.
        out.hive = plat::reg::UserHive(parts.front());
        out.path.assign(parts.begin() + 1, parts.end());
        return ERROR_SUCCESS;
    }
    out.hive = base.hive;
    // The base path stays in front, so callers can use base.path.size() as the index where the
    // caller's own parts begin.
    out.path = base.path;
    out.path.insert(out.path.end(), parts.begin(), parts.end());
    return ERROR_SUCCESS;
}

// Opens (or with create, makes) the key at subKey below base.
LONG OpenOrCreate(HKEY hKey, LPCWSTR subKey, REGSAM sam, bool create, PHKEY result, LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    OpenKey base;
    if (!Resolve(hKey, base)) return ERROR_INVALID_HANDLE;
    Place place;
    bool selfOnly = false;
    LONG rc = PlaceOf(base, subKey, place, selfOnly);
    if (rc != ERROR_SUCCESS) return rc;
    OpenKey opened;
    opened.access = MapAccess(sam);
    // This must be handled before place is used, since PlaceOf filled in no hive. The new handle
    // stands for HKEY_USERS again and no file is read.
    if (base.usersRoot && selfOnly) {
        opened.usersRoot = true;
        *result = NewHandle(opened);
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    opened.hive = place.hive;
    opened.path = place.path;
    bool fromUsersRoot = base.usersRoot;
    // First look without writing: an existing key needs no change to the file.
    rc = plat::reg::ReadHive(place.hive, true, [&](const Hive& hive) -> LONG {
        const Key* k = nullptr;
        if (fromUsersRoot) {
            k = Walk(&hive.root, place.path);
        } else {
            // BaseKey checks the id of the base first, so an old handle fails with
            // ERROR_KEY_DELETED instead of opening a subkey of a replacement.
            LONG r = BaseKey(hive, base, k);
            if (r != ERROR_SUCCESS) return r;
            k = Walk(k, place.path, base.path.size());
        }
        if (!k) return ERROR_FILE_NOT_FOUND;
        // Remembering the id is what lets later calls notice that this key was replaced.
        opened.id = k->id;
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS) {
        *result = NewHandle(opened);
        if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    }
    // Creation goes on for a missing key alone. Other results, such as a deleted base key or a
    // malformed hive, go back to the caller unchanged.
    if (!create || rc != ERROR_FILE_NOT_FOUND) return rc;
    // Creating under HKEY_USERS makes the user's hive; below a key it needs the right to add subkeys.
    if (!fromUsersRoot && !(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    // The first component would become the name of a new user hive, so it must pass the file-name
    // rules before anything is written.
    if (fromUsersRoot && !plat::reg::ValidUserHiveName(place.hive.user)) return ERROR_ACCESS_DENIED;
    bool createdLeaf = false;
    // The walk is repeated from the start, because another process may have changed the hive since
    // the read above.
    rc = plat::reg::WriteHive(place.hive, false, [&](Hive& hive) -> LONG {
        Key* k = nullptr;
        size_t from = 0;
        if (fromUsersRoot) {
            k = &hive.root;
            // The root of a new user hive has no name yet and takes the one from the path.
            if (hive.root.name.empty()) hive.root.name = place.hive.user;
            createdLeaf = place.path.empty();  // the hive itself is new
        } else {
            // Here make is true, so a predefined root such as Software\Classes is built if it is
            // missing.
            LONG r = BaseKey(hive, base, true, k);
            if (r != ERROR_SUCCESS) return r;
            from = base.path.size();
        }
        for (size_t i = from; i < place.path.size(); ++i) {
            bool made = false;
            // MakeSub returns existing keys as they are, so missing parents are filled in on the
            // way. An id is drawn at every step even if it goes unused; ids must be unique, not
            // consecutive.
            k = k->MakeSub(place.path[i], hive.NewId(), &made);
            // The last round wins, so the disposition speaks of the final component and not of
            // parents made on the way.
            createdLeaf = made;
        }
        opened.id = k->id;
        return ERROR_SUCCESS;
    });
    // The handle is made after the write has succeeded, so a failed call leaves no entry in the
    // table.
    if (rc != ERROR_SUCCESS) return rc;
    *result = NewHandle(opened);
    if (disposition) *disposition = createdLeaf ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// A null name and an empty one both select the key's unnamed value.
std::u16string_view NameOf(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

// Reads the key behind a handle after checking the handle's rights.
LONG WithKey(HKEY hKey, REGSAM need, const std::function<LONG(const Key&)>& fn) {
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    // All the rights in need must be present; a need of 0 lets through callers that have already
    // checked.
    if ((k.access & need) != need) return ERROR_ACCESS_DENIED;
    if (k.usersRoot) {
        // HKEY_USERS holds no values and its subkeys are the hives: an empty key for value calls.
        Key empty;
        // A lookup in the empty key finds nothing, so value calls on HKEY_USERS take their usual
        // not-found path.
        return fn(empty);
    }
    // With mustExist false a user hive that has no file reads as an empty hive, so
    // HKEY_CURRENT_USER works before its first write.
    return plat::reg::ReadHive(k.hive, false, [&](const Hive& hive) -> LONG {
        const Key* key = nullptr;
        LONG rc = BaseKey(hive, k, key);
        // fn gets a reference into the hive that is good for the length of the call, so results
        // must be copied out and not kept as pointers.
        return rc == ERROR_SUCCESS ? fn(*key) : rc;
    });
}

LONG ChangeKey(HKEY hKey, REGSAM need, const std::function<LONG(Key&)>& fn) {
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    if ((k.access & need) != need) return ERROR_ACCESS_DENIED;
    // HKEY_USERS is a list of hives with no stored key behind it, so there is nothing to change.
    if (k.usersRoot) return ERROR_ACCESS_DENIED;
    return plat::reg::WriteHive(k.hive, false, [&](Hive& hive) -> LONG {
        Key* key = nullptr;
        LONG rc = BaseKey(hive, k, true, key);
        // A result other than success from fn keeps the file as it was, including a predefined
        // root that BaseKey has just made in memory.
        return rc == ERROR_SUCCESS ? fn(*key) : rc;
    });
}

// Copies a stored value out with the Windows size rules.
LONG CopyOut(const std::string& data, DWORD type, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    // The type is reported even when the data turns out not to fit.
    if (lpType) *lpType = type;
    // Without a size pointer the caller asks for the type or for existence alone.
    if (!lpcbData) return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(data.size());
    if (lpData) {
        // A short buffer gets no partial data, just the size it needs: a 10-byte value and a
        // 4-byte buffer give 10 and ERROR_MORE_DATA. A null lpData skips this test, so a size
        // query succeeds.
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        if (size) std::memcpy(lpData, data.data(), size);
    }
    *lpcbData = size;
    return ERROR_SUCCESS;
}

// Registry calls report through their result only; the code-page calls they make must not leak an error.
struct KeepLastError {
    // Saved on construction, so the object has to be declared before the first conversion call.
    // The destructor puts the value back on every way out.
    DWORD saved = GetLastError();
    ~KeepLastError() { SetLastError(saved); }
};

// A caller-sized copy that cannot be made is a result, not an exception.
template <class Fn>
LONG Guard(Fn fn) {
    // Only a failed allocation is turned into a result; other exceptions pass through.
    try {
        return fn();
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    }
}

// The A calls convert values of these types between the code page and UTF-16; other types pass
// through as raw bytes.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

bool AnsiToWide(const char* text, int bytes, std::u16string& out) {
    out.clear();
    // Empty text is settled here because MultiByteToWideChar treats a length of 0 as an error.
    if (bytes <= 0) return true;
    // The first call measures and the second converts. Passing the length explicitly keeps
    // embedded zeros, which REG_MULTI_SZ needs, and adds no terminator.
    int n = MultiByteToWideChar(CP_ACP, 0, text, bytes, nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    return MultiByteToWideChar(CP_ACP, 0, text, bytes, out.data(), n) == n;
}

// Mirror of AnsiToWide with the same two passes; units counts UTF-16 units, not bytes.
bool WideToAnsi(const char16_t* text, int units, std::string& out) {
    out.clear();
    if (units <= 0) return true;
    int n = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    return WideCharToMultiByte(CP_ACP, 0, text, units, out.data(), n, nullptr, nullptr) == n;
}

// Stores the units in the host's byte order, which is how RegQueryValueExA copies them back.
std::string WideBytes(const std::u16string& s) {
    std::string out(s.size() * 2, '\0');
    if (!s.empty()) std::memcpy(out.data(), s.data(), out.size());
    return out;
}

LONG SetValue(HKEY hKey, std::u16string_view name, DWORD type, std::string data) {
    // Checked before the hive is opened, because Parse refuses a file that holds a longer value
    // name.
    if (name.size() > plat::reg::kMaxValueName) return ERROR_INVALID_PARAMETER;
    return ChangeKey(hKey, KEY_SET_VALUE, [&](Key& k) -> LONG {
        // The data is moved into the key, so this function relies on being run once per call.
        k.Set(name, type, std::move(data));
        return ERROR_SUCCESS;
    });
}

}  // namespace

// Shares its code with RegCreateKeyExW but passes create as false, so a missing key stays missing.
// ulOptions is not used.
WINPLAT_API LONG WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                      PHKEY phkResult) {
    return OpenOrCreate(hKey, lpSubKey, samDesired, false, phkResult, nullptr);
}

// The class, options and security attributes are not used; the path, the rights and the two result
// pointers go on to OpenOrCreate.
WINPLAT_API LONG WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                        REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                        PHKEY phkResult, LPDWORD lpdwDisposition) {
    // Volatile keys are kept like the others: nothing here outlives the machine root anyway.
    return OpenOrCreate(hKey, lpSubKey, samDesired, true, phkResult, lpdwDisposition);
}

WINPLAT_API LONG WINAPI RegCloseKey(HKEY hKey) {
    // Predefined roots have no entry in the table, so closing one succeeds and the root stays
    // usable.
    if (IsPredefined(hKey)) return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_handleLock);
    // Closing forgets the handle and leaves the hive alone. erase reports how many entries went,
    // so closing twice gives ERROR_INVALID_HANDLE.
    return Handles().erase(reinterpret_cast<uintptr_t>(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

WINPLAT_API LONG WINAPI RegFlushKey(HKEY hKey) {
    // Every change is already on disk when its call returns.
    OpenKey k;
    return Resolve(hKey, k) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

WINPLAT_API LONG WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                         LPBYTE lpData, LPDWORD lpcbData) {
    // Without a size there is no telling how much fits into lpData.
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, KEY_QUERY_VALUE, [&](const Key& k) -> LONG {
        const plat::reg::Value* v = k.Find(NameOf(lpValueName));
        if (!v) return ERROR_FILE_NOT_FOUND;
        return CopyOut(v->data, v->type, lpType, lpData, lpcbData);
    });
}

WINPLAT_API LONG WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                         LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    KeepLastError keep;
    std::u16string name;
    // The name is converted before the hive is read, so a bad name fails early. A null name stays
    // empty and selects the unnamed value.
    if (lpValueName && !AnsiToWide(lpValueName, static_cast<int>(std::strlen(lpValueName)), name))
        return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, KEY_QUERY_VALUE, [&](const Key& k) -> LONG {
        const plat::reg::Value* v = k.Find(name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        // Data that is not text is returned byte for byte, as the W call would.
        if (!IsStringType(v->type)) return CopyOut(v->data, v->type, lpType, lpData, lpcbData);
        // Halving the size drops an odd last byte, since stored data may have any length. The
        // bytes are copied into a real char16_t buffer because a byte string need not be aligned
        // for wide reads.
        std::u16string wide(v->data.size() / 2, u'\0');
        if (!wide.empty()) std::memcpy(wide.data(), v->data.data(), wide.size() * 2);
        std::string ansi;
        if (!WideToAnsi(wide.data(), static_cast<int>(wide.size()), ansi)) return ERROR_INVALID_DATA;
        // Sizes refer to the converted text: "AB" with its terminator is 6 bytes in the hive but
        // is reported as 3 where the code page uses one byte per letter.
        return CopyOut(ansi, v->type, lpType, lpData, lpcbData);
    });
}

WINPLAT_API LONG WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                       DWORD cbData) {
    // A null pointer with a count of 0 is accepted and stores an empty value.
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    return Guard([&] {
        std::string data(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
        return SetValue(hKey, NameOf(lpValueName), dwType, std::move(data));
    });
}

WINPLAT_API LONG WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                                       DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    // The converters take their length as int, so a larger count could not be passed on.
    if (cbData > 0x7fffffffu) return ERROR_INVALID_PARAMETER;
    KeepLastError keep;
    return Guard([&]() -> LONG {
        std::u16string name;
        if (lpValueName && !AnsiToWide(lpValueName, static_cast<int>(std::strlen(lpValueName)), name))
            return ERROR_INVALID_PARAMETER;
        std::string data;
        // Text is stored as UTF-16 whichever call wrote it, so the W calls can read it directly.
        // The count is taken as given: a terminator is stored if the caller counted it and is not
        // added otherwise.
        if (IsStringType(dwType)) {
            std::u16string wide;
            if (!AnsiToWide(reinterpret_cast<const char*>(lpData), static_cast<int>(cbData), wide))
                return ERROR_INVALID_PARAMETER;
            data = WideBytes(wide);
        } else if (cbData) {
            data.assign(reinterpret_cast<const char*>(lpData), cbData);
        }
        return SetValue(hKey, name, dwType, std::move(data));
    });
}

WINPLAT_API LONG WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    return ChangeKey(hKey, KEY_SET_VALUE, [&](Key& k) -> LONG {
        // When the value is missing, the not-found result also keeps WriteHive from storing the
        // hive.
        return k.Remove(NameOf(lpValueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

WINPLAT_API LONG WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    // The key behind the handle cannot delete itself this way; a subkey has to be named.
    if (!lpSubKey || !*lpSubKey) return ERROR_INVALID_PARAMETER;
    OpenKey base;
    if (!Resolve(hKey, base)) return ERROR_INVALID_HANDLE;
    Place place;
    bool selfOnly = false;
    LONG rc = PlaceOf(base, lpSubKey, place, selfOnly);
    if (rc != ERROR_SUCCESS) return rc;
    // A hive itself cannot be deleted.
    if (place.path.empty() || (!base.usersRoot && place.path.size() == base.path.size())) return ERROR_ACCESS_DENIED;
    bool fromUsersRoot = base.usersRoot;
    // mustExist is true, so deleting below a user hive that is not there fails and does not make
    // one.
    return plat::reg::WriteHive(place.hive, true, [&](Hive& hive) -> LONG {
        const Key* start = &hive.root;
        size_t from = 0;
        if (!fromUsersRoot) {
            // start is a const pointer, so this picks the BaseKey overload that does not create a
            // missing predefined root.
            LONG r = BaseKey(hive, base, start);
            if (r != ERROR_SUCCESS) return r;
            from = base.path.size();
        }
        std::vector<std::u16string> parentPath(place.path.begin(), place.path.end() - 1);
        // The walk stops at the parent, because removal has to happen in the parent's list.
        // Dropping the const is allowed since the hive passed to this function is itself mutable.
        Key* parent = const_cast<Key*>(Walk(start, parentPath, from));
        const Key* victim = parent ? parent->Sub(place.path.back()) : nullptr;
        if (!victim) return ERROR_FILE_NOT_FOUND;
        // A key with subkeys is refused, so a tree has to be deleted from its leaves upwards.
        if (!victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
        // Handles still open on the removed key stay in the table; their next use fails in BaseKey
        // with ERROR_KEY_DELETED.
        parent->RemoveSub(place.path.back());
        return ERROR_SUCCESS;
    });
}

WINPLAT_API LONG WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                      LPWSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    // The right is checked here because the HKEY_USERS branch does not go through WithKey; the
    // other branch then passes 0.
    if (!(k.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    std::u16string name;
    // Stays 0 for HKEY_USERS, as the hive list carries no times.
    uint64_t time = 0;
    LONG rc;
    if (k.usersRoot) {
        auto hives = plat::reg::ListUserHives();
        rc = dwIndex < hives.size() ? ERROR_SUCCESS : ERROR_NO_MORE_ITEMS;
        if (rc == ERROR_SUCCESS) name = hives[dwIndex];
    } else {
        rc = WithKey(hKey, 0, [&](const Key& key) -> LONG {
            // The index counts in folded name order and is applied afresh on each call. Deleting
            // subkeys while counting up therefore skips some; counting down avoids that.
            if (dwIndex >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
            name = key.subkeys[dwIndex]->name;
            time = key.subkeys[dwIndex]->writeTime;
            return ERROR_SUCCESS;
        });
    }
    if (rc != ERROR_SUCCESS) return rc;
    // The buffer must also hold the terminator, but the count handed back leaves it out: "Abc"
    // needs room for 4 and reports 3. On failure the count stays unchanged.
    if (*lpcchName < name.size() + 1) return ERROR_MORE_DATA;
    std::memcpy(lpName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    *lpcchName = static_cast<DWORD>(name.size());
    // Keys store no class, so the caller gets an empty string if there is room for the terminator.
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    if (lpftLastWriteTime) {
        // FILETIME holds the 64-bit tick count as two halves, low 32 bits first.
        lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(time);
        lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(time >> 32);
    }
    return ERROR_SUCCESS;
}

WINPLAT_API LONG WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                      LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    return WithKey(hKey, KEY_QUERY_VALUE, [&](const Key& k) -> LONG {
        // Values are numbered in the order they were first set. HKEY_USERS arrives here as an
        // empty key and ends at once.
        if (dwIndex >= k.values.size()) return ERROR_NO_MORE_ITEMS;
        const plat::reg::Value& v = k.values[dwIndex];
        if (*lpcchValueName < v.name.size() + 1) return ERROR_MORE_DATA;
        std::memcpy(lpValueName, v.name.c_str(), (v.name.size() + 1) * sizeof(WCHAR));
        *lpcchValueName = static_cast<DWORD>(v.name.size());
        // The name and its length are already written at this point, so ERROR_MORE_DATA can also
        // mean that the name fitted and the data did not.
        return CopyOut(v.data, v.type, lpType, lpData, lpcbData);
    });
}

WINPLAT_API LONG WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                         LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                         LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                         LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime) {
    OpenKey k;
    if (!Resolve(hKey, k)) return ERROR_INVALID_HANDLE;
    // Checked here for both branches, since the hive list is read without WithKey.
    if (!(k.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    uint64_t time = 0;
    LONG rc = ERROR_SUCCESS;
    if (k.usersRoot) {
        auto hives = plat::reg::ListUserHives();
        subkeys = static_cast<DWORD>(hives.size());
        // Name lengths are counted in UTF-16 units without the terminator, so a caller sizing a
        // buffer for the enumeration calls must add 1.
        for (const auto& h : hives) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(h.size()));
    } else {
        rc = WithKey(hKey, 0, [&](const Key& key) -> LONG {
            subkeys = static_cast<DWORD>(key.subkeys.size());
            for (const auto& s : key.subkeys) maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(s->name.size()));
            values = static_cast<DWORD>(key.values.size());
            for (const auto& v : key.values) {
                maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
                // Data sizes are the stored bytes, so for text this is the UTF-16 size and not
                // what the A calls report.
                maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
            }
            time = key.writeTime;
            return ERROR_SUCCESS;
        });
    }
    if (rc != ERROR_SUCCESS) return rc;
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    // Each output is optional, and none of the counts is written if reading the key failed.
    // HKEY_USERS reports its hives as subkeys and 0 for the value figures.
    if (lpcSubKeys) *lpcSubKeys = subkeys;
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = maxSub;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = values;
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = maxName;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = maxData;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) {
        lpftLastWriteTime->dwLowDateTime = static_cast<DWORD>(time);
        lpftLastWriteTime->dwHighDateTime = static_cast<DWORD>(time >> 32);
    }
    return ERROR_SUCCESS;
}

WINPLAT_API void WINAPI PlatDropMachineCaches(void) { plat::reg::DropCaches(); }

WINPLAT_API BOOL WINAPI PlatBeginRegistryChange(void) { return plat::reg::BeginChange() ? TRUE : FALSE; }

// BOOL is an int, so any non-zero keep counts as true.
WINPLAT_API BOOL WINAPI PlatEndRegistryChange(BOOL keep) { return plat::reg::EndChange(keep != FALSE) ? TRUE : FALSE; }
