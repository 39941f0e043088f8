// The registry's in-memory tree and its file form, shared by the registry calls and the spooler (which
// keeps its printers under HKLM). Not part of the Windows surface.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "win/types.h"

namespace plat::reg {

// Windows' limits: key names 255 characters, value names 16,383, at most 512 levels.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr size_t kMaxDepth = 512;

// Case-blind key for names (simple upper-casing of the common alphabets, as the registry compares).
std::u16string Fold(std::u16string_view name);
bool SameName(std::u16string_view a, std::u16string_view b);

struct Value {
    std::u16string name;
    DWORD type = 0;
    std::string data;  // exactly the bytes that were set
};

struct Key {
    std::u16string name;                        // as first created
    uint64_t id = 0;                            // unique within the hive, so a handle notices a deleted and re-made key
    uint64_t writeTime = 0;                     // FILETIME ticks of the last change
    std::vector<Value> values;                  // in the order first set
    std::vector<std::unique_ptr<Key>> subkeys;  // kept in case-blind name order

    Key* Sub(std::u16string_view name) const;
    // The subkey, made (with a new id from the hive) when missing; created says which.
    Key* MakeSub(std::u16string_view name, uint64_t newId, bool* created);
    bool RemoveSub(std::u16string_view name);
    const Value* Find(std::u16string_view name) const;
    void Set(std::u16string_view name, DWORD type, std::string data);
    bool Remove(std::u16string_view name);
    void Touch();
};

struct Hive {
    Key root;
    uint64_t nextId = 2;  // the root is 1
    Hive() { root.id = 1; }
    uint64_t NewId() { return nextId++; }
};

// A path of names below a hive's root: "A\B\C". Empty components are refused (false); a trailing
// backslash is allowed. Each name must fit the key-name limit.
bool SplitPath(std::u16string_view path, std::vector<std::u16string>& out);

// File form: header {magic, version, next id, payload size, checksum} then the key tree. Load refuses
// anything malformed, truncated or altered.
std::string Serialize(const Hive& hive);
bool Parse(const std::string& bytes, Hive& out);

uint64_t NowFileTime();

// Which hive: the machine (HKLM) or a user's hive (HKEY_USERS\<name>).
struct HiveRef {
    bool machine = true;
    std::u16string user;  // hive name under HKEY_USERS when !machine
};
HiveRef MachineHive();
HiveRef UserHive(std::u16string_view name);
// A user hive name that can be a file name: letters, digits, '.', '-', '_' (SID texts qualify).
bool ValidUserHiveName(std::u16string_view name);

// Runs fn on the hive under the registry lock. For writes the file is locked against other processes,
// re-read, changed by fn and stored atomically when fn returns ERROR_SUCCESS; any other result leaves the
// file as it was. A missing hive file is an empty hive; a malformed one gives ERROR_BADDB and is never
// overwritten. mustExist makes a missing user hive ERROR_FILE_NOT_FOUND (the machine hive always exists).
// A write function returns kUnchanged when it changed nothing: the call succeeds and the file is not written.
constexpr LONG kUnchanged = -1;
LONG ReadHive(const HiveRef& ref, bool mustExist, const std::function<LONG(const Hive&)>& fn);
LONG WriteHive(const HiveRef& ref, bool mustExist, const std::function<LONG(Hive&)>& fn);
// The user hives present: files in the folder plus the hives of the process and thread users.
std::vector<std::u16string> ListUserHives();
// One change over many writes of the calling thread (see PlatBeginRegistryChange).
bool BeginChange();
bool EndChange(bool keep);
void DropCaches();

}  // namespace plat::reg
