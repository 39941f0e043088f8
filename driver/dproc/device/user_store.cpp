// The per-user store of a printer: one table says where each value lives in the registry and in the
// 940-byte exchange record, so that load and save walk the same rows.
#include "device/user_store.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "device_options.h"
#include "devoption.h"
#include "base/printer_facts.h"
#include "base/user_registry_key.h"
#include "oemdev.h"
#include "proc_state.h"
#include "win/codepage.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/strings.h"

// Moves a printer's user settings between the registry and OEMDEV, with UserAuthSettings as the
// staging record in between. Loading fills the record with defaults, lets ReadGroup overwrite what
// the registry holds, then copies it into OEMDEV; saving copies OEMDEV into the record and writes
// it out group by group. Beside that path stand small readers and writers for single values and
// for the middle-server key, which open and close their key on each call. The last part splits a
// text file into lines and looks up one key in one of its sections.
static_assert(sizeof(UserAuthSettings) == 940);

namespace {

// Room for a whole registry path in characters, the terminating zero included.
constexpr DWORD kPathChars = 1024;

// Indexed by UserStoreGroup, so the order here must follow the enum; a new group needs its entry
// at the same position.
const char16_t* const kGroupKeys[USG_Count] = {u"\\Authentication", u"\\AccountTrack", u"\\SecurePrint",
                                               u"\\OutputMethod",   u"\\BoxFileName",  u"\\BoxNumber",
                                               u"\\PassCopy",       u"\\HDDSave",      u"\\PopupDocNameDlg"};

// How a value is stored: the two Dword kinds as a REG_DWORD that takes one or two bytes of the
// record, VK_Text as REG_SZ, VK_Secret as REG_BINARY with its length kept in a separate WORD,
// VK_Byte as a single REG_BINARY byte.
enum ValueKind { VK_ByteDword, VK_WordDword, VK_Text, VK_Secret, VK_Byte };

// One stored value: its group and name, its kind, its place (and a secret's length) in the record.
struct StoreValue {
    UserStoreGroup group;
    const char16_t* name;
    ValueKind kind;
    size_t at;
    // Bytes the field takes in the record, terminator included for text: 162 means 80 characters
    // and the zero.
    size_t size;
    // Offset of the WORD that holds a secret's byte count; the other kinds leave it 0 and never
    // read it.
    size_t lengthAt;
};

#define UAS(f) offsetof(UserAuthSettings, f)
// ReadValue and WriteValue take kind, offset and size from these rows, so a wrong size here would
// overrun the neighbouring field. Sizes must also stay within ReadValue's 256-byte buffer.
// AuthType has no row, so loading and saving the whole record leave it alone.
const StoreValue kValues[] = {
    {USG_Authentication, u"UserType", VK_ByteDword, UAS(bUserType), 1, 0},
    {USG_Authentication, u"UserName", VK_Text, UAS(szUserName), 162, 0},
    {USG_Authentication, u"UserPass", VK_Secret, UAS(byUserPass), 81, UAS(nUserPassLen)},
    {USG_Authentication, u"UserServerSetting", VK_WordDword, UAS(nUserServerSetting), 2, 0},
    {USG_AccountTrack, u"DepartmentName", VK_Text, UAS(szDepartmentName), 26, 0},
    {USG_AccountTrack, u"DepartmentPass", VK_Secret, UAS(byDepartmentPass), 73, UAS(nDepartmentPassLen)},
    {USG_SecurePrint, u"ID", VK_Text, UAS(szSecurePrintId), 34, 0},
    {USG_SecurePrint, u"Pass", VK_Secret, UAS(bySecurePrintPass), 73, UAS(nSecurePrintPassLen)},
    {USG_BoxFileName, u"BoxFileNameValue", VK_Text, UAS(szBoxFileName), 62, 0},
    {USG_BoxNumber, u"BoxNumberValue", VK_Text, UAS(szBoxNumber), 34, 0},
    {USG_OutputMethod, u"OutputMethodValue", VK_Byte, UAS(nOutputMethod), 1, 0},
    {USG_PassCopy, u"Pass", VK_Secret, UAS(byPassCopyPass), 73, UAS(nPassCopyPassLen)},
    {USG_HDDSave, u"HDDSave", VK_ByteDword, UAS(bHDDSave), 1, 0},
    {USG_PopupDocNameDlg, u"PopupDocNameDlg", VK_ByteDword, UAS(bPopupDocNameDlg), 1, 0},
};

// The record's fields and their OEMDEV counterparts (output method, box file name and number aside).
struct Mirror {
    // Byte offsets in the two structures and the number of bytes copied between them, in either
    // direction.
    size_t record, oem, width;
};
#define OEM(f) offsetof(OEMDEV, f)
// Both structures must lay out each field with the same width, as the bytes are copied without
// conversion. The three fields kept out are handled by the callers, because on loading the output
// method is copied back only under a condition.
const Mirror kMirrors[] = {
    {UAS(bUserType), OEM(bRecipientUser), 1},
    {UAS(szUserName), OEM(szRecipientUserName), 162},
    {UAS(byUserPass), OEM(byRecipientPassword), 81},
    {UAS(nUserPassLen), OEM(nRecipientPasswordLen), 2},
    {UAS(szDepartmentName), OEM(szDepartmentName), 26},
    {UAS(byDepartmentPass), OEM(byDepartmentPassword), 73},
    {UAS(nDepartmentPassLen), OEM(nDepartmentPasswordLen), 2},
    {UAS(nUserServerSetting), OEM(nServerSetting), 2},
    {UAS(szSecurePrintId), OEM(szSecurePrintId), 34},
    {UAS(bySecurePrintPass), OEM(bySecPassword), 73},
    {UAS(nSecurePrintPassLen), OEM(nSecPasswordLen), 2},
    {UAS(byPassCopyPass), OEM(byCopyProtectPassword), 73},
    {UAS(nPassCopyPassLen), OEM(nCopyProtectPasswordLen), 2},
    {UAS(byMirror636), 9520, 1},
    {UAS(bHDDSave), OEM(bHDDSave), 1},
    {UAS(bPopupDocNameDlg), OEM(bPopupDocNameDlg), 1},
};
#undef OEM

// Writes through a volatile pointer, so the compiler can't drop the clearing of memory that is
// about to be freed or go out of scope.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// Adds text at position used and moves used to the new terminator. The 1 in the test is that
// terminator: "Software\" has 9 characters, so it fits an empty buffer of 10 but not one of 9.
// When it doesn't fit, buffer and position stay as they were.
bool Append(WCHAR* out, DWORD capacity, size_t& used, const WCHAR* text) {
    const size_t n = static_cast<size_t>(lstrlenW(text));
    if (used + n + 1 > capacity) return false;
    std::memcpy(out + used, text, n * sizeof(WCHAR));
    used += n;
    out[used] = 0;
    return true;
}

// Builds the printer's path, adds the tail if there is one, and opens the result. A path that
// can't be built, a tail that doesn't fit and a failed open all give null. The caller closes the
// key.
HKEY OpenBelow(HANDLE printer, BOOL stripped, const WCHAR* tail) {
    WCHAR path[kPathChars];
    if (!BuildPrinterRegPath(printer, stripped, path, kPathChars)) return nullptr;
    size_t used = static_cast<size_t>(lstrlenW(path));
    if (tail && !Append(path, kPathChars, used, tail)) return nullptr;
    HKEY key = nullptr;
    return OpenUserRegistryKey(path, &key) == ERROR_SUCCESS ? key : nullptr;
}

// Owns a registry key for one scope, so that every early return closes it. It accepts null, which
// callers test through the conversion to HKEY.
class Key {
public:
    explicit Key(HKEY key) : key_(key) {}
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    // Two copies would close the same handle twice.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    operator HKEY() const { return key_; }

private:
    HKEY key_;
};

// Reads one value into the record; false (record unchanged) when it is missing or does not fit.
bool ReadValue(HKEY key, const StoreValue& v, BYTE* record) {
    BYTE buffer[256] = {};
    DWORD type = 0, got = sizeof buffer;
    if (!key || RegQueryValueExW(key, v.name, nullptr, &type, buffer, &got) != ERROR_SUCCESS) return false;
    bool ok = true;
    switch (v.kind) {
        case VK_ByteDword:
        case VK_WordDword:
            // Only a full four-byte value is taken. The low bytes come first in memory, so copying
            // v.size bytes keeps the low part: a stored 1 gives 1 in a one-byte or two-byte field.
            if (got != 4) {
                ok = false;
                break;
            }
            std::memcpy(record + v.at, buffer, v.size);
            break;
        case VK_Byte:
            if (got < 1) {
                ok = false;
                break;
            }
            record[v.at] = buffer[0];
            break;
        case VK_Text:
            if (got > v.size) {
                ok = false;
                break;
            }
            // Clears the field first, so a shorter value leaves no tail of the earlier text
            // behind.
            std::memset(record + v.at, 0, v.size);
            std::memcpy(record + v.at, buffer, got);
            // Registry text may come without a terminator. Zeroing the last two bytes, one WCHAR,
            // ends it even when the value fills the field.
            record[v.at + v.size - 1] = 0;
            record[v.at + v.size - 2] = 0;
            break;
        case VK_Secret: {
            if (got > v.size) {
                ok = false;
                break;
            }
            std::memset(record + v.at, 0, v.size);
            std::memcpy(record + v.at, buffer, got);
            // The stored size is the secret's length; no separate length value exists in the
            // registry.
            const WORD length = static_cast<WORD>(got);
            std::memcpy(record + v.lengthAt, &length, sizeof length);
            break;
        }
    }
    // The buffer may have held a secret. Values rejected for their size come through here too, as
    // the cases leave the switch with break.
    Wipe(buffer, sizeof buffer);
    return ok;
}

bool WriteValue(HKEY key, const StoreValue& v, const BYTE* record) {
    if (!key) return false;
    switch (v.kind) {
        case VK_ByteDword:
        case VK_WordDword: {
            // Starts at zero, so the bytes above a one-byte or two-byte field are zero in the
            // stored DWORD.
            DWORD value = 0;
            std::memcpy(&value, record + v.at, v.size);
            return RegSetValueExW(key, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == ERROR_SUCCESS;
        }
        case VK_Byte: return RegSetValueExW(key, v.name, 0, REG_BINARY, record + v.at, 1) == ERROR_SUCCESS;
        case VK_Text: {
            const WCHAR* text = reinterpret_cast<const WCHAR*>(record + v.at);
            size_t n = 0;
            while (n < v.size / 2 - 1 && text[n]) ++n;
            // Starts zeroed, so the character after the copied text is the terminator that the
            // size passed below counts in.
            WCHAR copy[128] = {};
            std::memcpy(copy, text, n * sizeof(WCHAR));
            return RegSetValueExW(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(copy),
                                  static_cast<DWORD>((n + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
        }
        case VK_Secret: {
            WORD length = 0;
            std::memcpy(&length, record + v.lengthAt, sizeof length);
            // The length comes from the record, so it is held to the field's size; otherwise the
            // write would read past the field.
            if (length > v.size) length = static_cast<WORD>(v.size);
            return RegSetValueExW(key, v.name, 0, REG_BINARY, record + v.at, length) == ERROR_SUCCESS;
        }
    }
    return false;
}

// Reads every value of the group; true when all were there.
bool ReadGroup(HANDLE printer, UserStoreGroup group, BYTE* record) {
    Key key(OpenUserStoreKey(printer, group));
    // With a null key each ReadValue below fails and leaves the record alone, so the group keeps
    // its defaults and the result is false.
    bool all = key != nullptr;
    for (const StoreValue& v : kValues)
        if (v.group == group) all &= ReadValue(key, v, record);
    return all;
}

// The middle-server values sit below the path with the stripped printer name, the groups of the
// user store below the unstripped one.
HKEY MiddleServerKey(HANDLE printer) { return OpenBelow(printer, TRUE, u"\\Middle Server Setting"); }

BOOL ReadInput(HANDLE printer, LPCWSTR name, BYTE* input) {
    if (!input) return FALSE;
    Key key(MiddleServerKey(printer));
    if (!key) return FALSE;
    // One byte more than wanted, so that a value one byte too long is read and then refused by the
    // size test; still longer ones fail in the query itself. The caller's buffer is touched only
    // after an exact match.
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE + 1]);
    DWORD type = 0, got = MIDDLE_SERVER_INPUT_SIZE + 1;
    if (!buffer || RegQueryValueExW(key, name, nullptr, &type, buffer.get(), &got) != ERROR_SUCCESS ||
        got != MIDDLE_SERVER_INPUT_SIZE)
        return FALSE;
    std::memcpy(input, buffer.get(), MIDDLE_SERVER_INPUT_SIZE);
    return TRUE;
}

// Passes the registry's own error code on, and reads exactly MIDDLE_SERVER_INPUT_SIZE bytes from
// input, so the caller's buffer must be that large.
LONG WriteInput(HANDLE printer, LPCWSTR name, const BYTE* input) {
    if (!input) return ERROR_INVALID_PARAMETER;
    Key key(MiddleServerKey(printer));
    if (!key) return ERROR_FILE_NOT_FOUND;
    return RegSetValueExW(key, name, 0, REG_BINARY, input, MIDDLE_SERVER_INPUT_SIZE);
}

// Reads into a local first, so the caller's value stays unchanged when the key or value is missing
// or the size is not four bytes.
BOOL ReadDword(HANDLE printer, LPCWSTR name, DWORD* value) {
    if (!value) return FALSE;
    Key key(MiddleServerKey(printer));
    DWORD type = 0, got = sizeof(DWORD), read = 0;
    if (!key || RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&read), &got) != ERROR_SUCCESS ||
        got != sizeof(DWORD))
        return FALSE;
    *value = read;
    return TRUE;
}

LONG RewriteDword(HANDLE printer, LPCWSTR name, DWORD value) {
    Key key(MiddleServerKey(printer));
    if (!key) return ERROR_FILE_NOT_FOUND;
    // The result is ignored on purpose of the next step: a value that was not there yet is simply
    // created.
    RegDeleteValueW(key, name);
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// Four bytes of room serve both forms in the store: a REG_DWORD, whose first byte is its low byte,
// and a one-byte binary value. A stored DWORD of 2 gives 2.
BOOL ReadSingle(HANDLE printer, UserStoreGroup group, LPCWSTR name, BYTE* value) {
    if (!value) return FALSE;
    Key key(OpenUserStoreKey(printer, group));
    BYTE buffer[4] = {};
    DWORD type = 0, got = sizeof buffer;
    if (!key || RegQueryValueExW(key, name, nullptr, &type, buffer, &got) != ERROR_SUCCESS || got < 1) return FALSE;
    *value = buffer[0];
    return TRUE;
}

BOOL WriteSingleDword(HANDLE printer, UserStoreGroup group, LPCWSTR name, BYTE value) {
    Key key(OpenUserStoreKey(printer, group));
    const DWORD v = value;
    if (key) RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    return TRUE;
}

}  // namespace

// Returns the path in pieces joined by Append, where the first piece that doesn't fit ends the
// chain with FALSE. The contents of path are then not a usable key path, so callers must test the
// result.
BOOL BuildPrinterRegPath(HANDLE printer, BOOL stripped, WCHAR* path, DWORD capacity) {
    if (!path || capacity == 0) return FALSE;
    path[0] = 0;
    WCHAR printerName[MAX_PATH] = {}, driverName[MAX_PATH] = {};
    if (!GetPrinterName(printer, printerName, MAX_PATH) || !GetDriverName(printer, driverName)) return FALSE;
    const WCHAR* name = printerName;
    // Only the leading backslashes go: \\server\printer becomes server\printer, and the one in the
    // middle remains.
    if (stripped)
        while (*name == u'\\') ++name;
    const WCHAR* maker = ProcVendorKeyName();
    size_t used = 0;
    return Append(path, capacity, used, u"Software\\") && Append(path, capacity, used, maker ? maker : u"") &&
           Append(path, capacity, used, u"\\") && Append(path, capacity, used, driverName) &&
           Append(path, capacity, used, u"\\") && Append(path, capacity, used, name);
}

HKEY OpenUserStoreKey(HANDLE printer, UserStoreGroup group) {
    // The range test comes before the table lookup, so USG_Count or a negative number gives null.
    return group >= 0 && group < USG_Count ? OpenBelow(printer, FALSE, kGroupKeys[group]) : nullptr;
}
HKEY OpenAuthenticationKey(HANDLE printer) { return OpenUserStoreKey(printer, USG_Authentication); }
HKEY OpenMiddleServerKey(HANDLE printer) { return MiddleServerKey(printer); }
HKEY OpenMiddleServerKeyEx(HANDLE printer) { return MiddleServerKey(printer); }

// Sets the state that a load falls back on for values missing in the registry: zero throughout,
// except the server setting and, when a built-in OEMDEV is at hand, its output method.
void InitUserAuthSettings(UserAuthSettings* block) {
    if (!block) return;
    std::memset(block, 0, sizeof *block);
    block->nUserServerSetting = 1;
    if (const OEMDEV* builtIn = ProcBuiltInOemDev()) block->nOutputMethod = builtIn->nOutputMethod;
}

// Copies all mirrored fields and also the three that kMirrors leaves out, so a save writes every
// row from the caller's OEMDEV.
void UserAuthSettingsFromOEMDev(UserAuthSettings* block, const OEMDEV* o) {
    if (!block || !o) return;
    for (const Mirror& m : kMirrors)
        std::memcpy(reinterpret_cast<BYTE*>(block) + m.record, reinterpret_cast<const BYTE*>(o) + m.oem, m.width);
    block->nOutputMethod = o->nOutputMethod;
    std::memcpy(block->szBoxFileName, o->szBoxFileName, sizeof block->szBoxFileName);
    std::memcpy(block->szBoxNumber, o->szBoxNum, sizeof block->szBoxNumber);
}

// Leaves output method, box file name and box number of the OEMDEV untouched;
// LoadUserSettingsFromReg sets them itself.
void UserAuthSettingsToOEMDev(OEMDEV* o, const UserAuthSettings* block) {
    if (!block || !o) return;
    for (const Mirror& m : kMirrors)
        std::memcpy(reinterpret_cast<BYTE*>(o) + m.oem, reinterpret_cast<const BYTE*>(block) + m.record, m.width);
}

// FALSE doesn't mean that nothing was loaded: once the record is allocated, o is filled with
// whatever was found plus defaults, and the result only tells whether every value was there.
BOOL LoadUserSettingsFromReg(HANDLE printer, OEMDEV* o, const DEVOPTION* d) {
    if (!o) return FALSE;
    std::unique_ptr<UserAuthSettings> block(new (std::nothrow) UserAuthSettings);
    if (!block) return FALSE;
    // Must come before the reads, since ReadValue leaves a field as it is when its value is
    // missing.
    InitUserAuthSettings(block.get());
    BYTE* record = reinterpret_cast<BYTE*>(block.get());
    bool all = ReadGroup(printer, USG_Authentication, record);
    // The &= doesn't short-circuit, so the later groups are read even after one has failed.
    all &= ReadGroup(printer, USG_AccountTrack, record);
    all &= ReadGroup(printer, USG_SecurePrint, record);
    bool box = ReadGroup(printer, USG_BoxFileName, record);
    box &= ReadGroup(printer, USG_BoxNumber, record);
    box &= ReadGroup(printer, USG_OutputMethod, record);
    all &= box;
    // Placed after the stored output method was read, so that the fixed choice wins over the
    // registry.
    if (d && IsSecurePrintFixedOnPrinter(printer, ProcModel(), d, ProcDeviceOptionTable())) block->nOutputMethod = 3;
    all &= ReadGroup(printer, USG_PassCopy, record);
    if (!ReadGroup(printer, USG_HDDSave, record)) {
        // The record holds the default 0 at this point, and the copy below would put it over the
        // caller's setting; taking the caller's value first keeps it.
        block->bHDDSave = o->bHDDSave;
        all = false;
    }
    if (!ReadGroup(printer, USG_PopupDocNameDlg, record)) {
        block->bPopupDocNameDlg = o->bPopupDocNameDlg;
        all = false;
    }
    // No row of kValues fills this byte, so its counterpart in the OEMDEV is 0 after a load.
    block->byMirror636 = 0;
    UserAuthSettingsToOEMDev(o, block.get());
    // The mirrored copy skips this field. Without the preserve option the OEMDEV keeps the output
    // method it came with, whatever the registry said.
    if (d && d->nOutputMethodPreserve != 0) o->nOutputMethod = block->nOutputMethod;
    std::memcpy(o->szBoxFileName, block->szBoxFileName, sizeof block->szBoxFileName);
    std::memcpy(o->szBoxNum, block->szBoxNumber, sizeof block->szBoxNumber);
    // The record contains the passwords, so it is cleared before the memory goes back to the heap.
    Wipe(block.get(), sizeof(UserAuthSettings));
    return all ? TRUE : FALSE;
}

// Tries every group even after a failure; a key that can't be opened makes its WriteValue calls
// return false, which turns the result to FALSE while the other groups are still written.
BOOL SaveUserSettingsToReg(HANDLE printer, const OEMDEV* o) {
    if (!o) return FALSE;
    std::unique_ptr<UserAuthSettings> block(new (std::nothrow) UserAuthSettings);
    if (!block) return FALSE;
    InitUserAuthSettings(block.get());
    UserAuthSettingsFromOEMDev(block.get(), o);
    bool all = true;
    for (int g = 0; g < USG_Count; ++g) {
        // Opened once per group and closed at the end of each pass.
        Key key(OpenUserStoreKey(printer, static_cast<UserStoreGroup>(g)));
        for (const StoreValue& v : kValues)
            if (v.group == g) all &= WriteValue(key, v, reinterpret_cast<const BYTE*>(block.get()));
    }
    Wipe(block.get(), sizeof(UserAuthSettings));
    return all ? TRUE : FALSE;
}

BOOL ReadUserTypeValue(HANDLE printer, BYTE* value) {
    return ReadSingle(printer, USG_Authentication, u"UserType", value);
}
BOOL WriteUserTypeValue(HANDLE printer, BYTE value) {
    return WriteSingleDword(printer, USG_Authentication, u"UserType", value);
}
BOOL ReadAuthTypeValue(HANDLE printer, BYTE* value) {
    return ReadSingle(printer, USG_Authentication, u"AuthType", value);
}
BOOL WriteAuthTypeValue(HANDLE printer, BYTE value) {
    return WriteSingleDword(printer, USG_Authentication, u"AuthType", value);
}
BOOL ReadOutputMethodValue(HANDLE printer, BYTE* value) {
    return ReadSingle(printer, USG_OutputMethod, u"OutputMethodValue", value);
}
// Stored as one binary byte, the same form as the VK_Byte row, so that a whole load reads it back.
BOOL WriteOutputMethodValue(HANDLE printer, BYTE value) {
    Key key(OpenUserStoreKey(printer, USG_OutputMethod));
    return key && RegSetValueExW(key, u"OutputMethodValue", 0, REG_BINARY, &value, 1) == ERROR_SUCCESS;
}

BOOL ReadInterimUI(HANDLE printer, BYTE* input) { return ReadInput(printer, u"InterimUI", input); }
LONG WriteInterimUI(HANDLE printer, const BYTE* input) { return WriteInput(printer, u"InterimUI", input); }
BOOL ReadInterimUITmp(HANDLE printer, BYTE* input) { return ReadInput(printer, u"InterimUITmp", input); }
LONG WriteInterimUITmp(HANDLE printer, const BYTE* input) { return WriteInput(printer, u"InterimUITmp", input); }
LONG WriteUpdateFlag(HANDLE printer, DWORD value) { return RewriteDword(printer, u"UpdateFlag", value); }
BOOL ReadUpdateFlag(HANDLE printer, DWORD* value) { return ReadDword(printer, u"UpdateFlag", value); }
BOOL ReadUpdateCount(HANDLE printer, DWORD* value) { return ReadDword(printer, u"UpdateCount", value); }
LONG WriteUpdateCount(HANDLE printer, DWORD value) { return RewriteDword(printer, u"UpdateCount", value); }
BOOL ReadLastUpdateCount(HANDLE printer, DWORD* value) { return ReadDword(printer, u"LastUpdateCount", value); }
LONG WriteLastUpdateCount(HANDLE printer, DWORD value) { return RewriteDword(printer, u"LastUpdateCount", value); }

BOOL DeleteMiddleServerValue(HANDLE printer, LPCWSTR name) {
    Key key(MiddleServerKey(printer));
    if (!key) return FALSE;
    const LONG rc = RegDeleteValueW(key, name);
    // A value that was already missing counts as deleted; a key that can't be opened does not.
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

// ---- the personal-information file ----

TextLine::~TextLine() { delete[] pszText; }

// Frees the lines and then the array that the list owns. nCount covers only the entries stored so
// far, so a partly filled list is freed correctly too.
TextLineList::~TextLineList() {
    for (DWORD i = 0; i < nCount; ++i) delete ppLines[i];
    delete[] ppLines;
}

namespace {

constexpr DWORD kPersonalInfoLimit = 1u << 20;  // a settings import's file, not a data set

bool Blank(WCHAR c) { return c == u' ' || c == u'\t'; }

// [name] after leading blanks: the name's bounds; false when the line is no section header.
bool SectionName(const WCHAR* line, const WCHAR** begin, const WCHAR** end) {
    while (Blank(*line)) ++line;
    // Text behind the closing bracket is ignored, and blanks inside the brackets belong to the
    // name. The bounds point into the line, so the name has no terminator of its own.
    if (*line != u'[') return false;
    const WCHAR* close = line + 1;
    while (*close && *close != u']') ++close;
    if (*close != u']') return false;
    *begin = line + 1;
    *end = close;
    return true;
}

// Compares a bounded range with a terminated string, folding only A to Z. Both must end together:
// "personalinfo" matches "PersonalInfo", "Personal" does not.
bool SameNoCase(const WCHAR* a, const WCHAR* aEnd, const char* b) {
    for (; a < aEnd; ++a, ++b) {
        if (!*b) return false;
        WCHAR x = *a, y = static_cast<WCHAR>(static_cast<unsigned char>(*b));
        if (x >= u'A' && x <= u'Z') x = static_cast<WCHAR>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<WCHAR>(y + 32);
        if (x != y) return false;
    }
    return *b == 0;
}

void Trim(const WCHAR*& b, const WCHAR*& e) {
    while (b < e && Blank(*b)) ++b;
    while (e > b && Blank(e[-1])) --e;
}

}  // namespace

// Expects an empty list, since it sets a new array and appends from nCount. After FALSE the list
// may hold some of the lines, which its destructor frees.
BOOL ReadPersonalInfoFile(TextLineList* list, LPCWSTR path) {
    if (!list || !path) return FALSE;
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    const DWORD size = GetFileSize(file, nullptr);
    // Tested before allocating: INVALID_FILE_SIZE is the largest DWORD, and size + 1 would wrap to
    // 0. The limit also keeps the later casts to int in range.
    if (size == INVALID_FILE_SIZE || size > kPersonalInfoLimit) {
        CloseHandle(file);
        return FALSE;
    }
    std::unique_ptr<CHAR[]> bytes(new (std::nothrow) CHAR[size + 1]);
    DWORD got = 0;
    // An empty file needs no read, and a read that returns fewer bytes than the size counts as
    // failure.
    const BOOL read = bytes && (size == 0 || ReadFile(file, bytes.get(), size, &got, nullptr)) && got == size;
    CloseHandle(file);
    if (!read) return FALSE;
    // Code page 1252 gives one UTF-16 unit per byte, so size units are enough, with one more for
    // the zero.
    std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[size + 1]());
    if (!text) return FALSE;
    const int units =
        size ? MultiByteToWideChar(1252, 0, bytes.get(), static_cast<int>(size), text.get(), static_cast<int>(size))
             : 0;
    if (size && units <= 0) return FALSE;
    // One more than the number of CR LF pairs: "a", CR LF, "b", CR LF gives three lines, the last
    // one empty. A lone CR or LF stays inside its line.
    DWORD lines = 1;
    for (int i = 0; i + 1 < units; ++i)
        if (text[i] == u'\r' && text[i + 1] == u'\n') ++lines;
    auto** array = new (std::nothrow) TextLine*[lines]();
    if (!array) return FALSE;
    list->ppLines = array;
    int start = 0;
    for (DWORD n = 0; n < lines; ++n) {
        int end = start;
        while (end < units && !(end + 1 < units && text[end] == u'\r' && text[end + 1] == u'\n')) ++end;
        auto* line = new (std::nothrow) TextLine;
        if (!line) return FALSE;
        // The list takes the line before its text is allocated, so a failure on the next step
        // leaks nothing.
        list->ppLines[list->nCount++] = line;
        line->pszText = new (std::nothrow) WCHAR[static_cast<size_t>(end - start) + 1]();
        if (!line->pszText) return FALSE;
        std::memcpy(line->pszText, text.get() + start, static_cast<size_t>(end - start) * sizeof(WCHAR));
        // Skips the CR LF pair. After the last line start lies beyond the text, but the loop has
        // then reached its count.
        start = end + 2;
    }
    return TRUE;
}

// First finds the section, then walks its lines. An empty value returns 0, just as a missing key
// does.
DWORD GetPersonalInfoUserKey(const TextLineList* list, WCHAR* out, DWORD size) {
    if (!out || size == 0) return 0;
    out[0] = 0;
    if (!list) return 0;
    DWORD i = 0;
    for (; i < list->nCount; ++i) {
        const WCHAR *b, *e;
        const WCHAR* text = list->ppLines[i]->pszText;
        if (text && SectionName(text, &b, &e) && SameNoCase(b, e, "PersonalInfo")) break;
    }
    // Steps past the header line. If no section matched, i is already nCount and this loop doesn't
    // run.
    for (++i; i < list->nCount; ++i) {
        const WCHAR* text = list->ppLines[i]->pszText;
        if (!text) break;
        const WCHAR *b, *e;
        if (SectionName(text, &b, &e) && e > b) break;
        const WCHAR* p = text;
        while (Blank(*p)) ++p;
        // A comment line ends the search, as does a line without an equals sign, blank lines
        // included; the key is found only in the unbroken run of entries below the header.
        if (*p == u';') break;
        const WCHAR* eq = p;
        while (*eq && *eq != u'=') ++eq;
        if (!*eq) break;
        const WCHAR *nb = p, *ne = eq;
        Trim(nb, ne);
        if (!SameNoCase(nb, ne, "QZUserKey")) continue;
        const WCHAR *vb = eq + 1, *ve = eq + 1 + lstrlenW(eq + 1);
        Trim(vb, ve);
        // Removes one pair of quotes; the length test keeps a single quote from counting as both.
        // Blanks within the quotes survive, as trimming came before.
        if (ve - vb >= 2 && *vb == u'"' && ve[-1] == u'"') {
            ++vb;
            --ve;
        }
        DWORD n = static_cast<DWORD>(ve - vb);
        if (n > size - 1) n = size - 1;
        std::memcpy(out, vb, n * sizeof(WCHAR));
        out[n] = 0;
        return n;
    }
    return 0;
}
