/*
 * Exercises a file-backed registry through its Win32 calls: values, names, access rights, errors,
 * user hives, persistence, damaged files and changes that span two hives. Small helpers turn data
 * into std::string bytes and pass return codes through, so that the tests compare exact bytes and
 * exact errors. A test that needs a second program forks a child, which reports through its exit
 * status. The storage tests rewrite hive files below root_ directly or drop the caches, so that
 * what they read next cannot rest on memory alone. Grouped writes stand between
 * PlatBeginRegistryChange and PlatEndRegistryChange; these nest, so the calls have to be paired.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/codepage.h"
#include "win/registry.h"
#include "win/security.h"

namespace {

// The user whose subtree stands behind HKEY_CURRENT_USER until a test sets another one. It names
// both the key below HKEY_USERS and the user's hive file. The array counts its terminator, so code
// that copies it by iterators has to stop one short of the end.
constexpr char16_t kDefaultSid[] = u"S-1-5-21-1004336348-1177238915-682003330-1001";

// Closes the key at the end of the scope.
struct Key {
    // Null means that nothing is owned, so a Key whose open failed closes nothing.
    HKEY h = nullptr;
    ~Key() {
        if (h) RegCloseKey(h);
    }
    // Lets &key stand for the out parameter of an open call. A handle already held is not closed
    // first, so the tests pass a Key a second time only after an open that failed.
    HKEY* operator&() { return &h; }
    operator HKEY() const { return h; }
};

// Takes the length explicitly because most test data holds NUL bytes: Bytes("\1\0\0\0", 4) is four
// bytes, while a string built from the literal alone would stop after the first.
std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
// Two bytes per UTF-16 unit and no added terminator: Wide(u"abc") is 6 bytes. A test that wants
// the terminator stored counts it into the view, as in u"Default\0" with length 8, which gives 16
// bytes.
std::string Wide(std::u16string_view s) { return Bytes(s.data(), s.size() * 2); }

// Opens the key when it exists already, and asks for full access either way. The root may also be
// an open key, with the path relative to it.
LONG Create(HKEY root, const char16_t* path, Key& out, DWORD* disposition = nullptr) {
    return RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &out, disposition);
}

// Passes exactly the bytes given, so a string without terminator or a DWORD of three bytes can be
// stored on purpose.
LONG Set(HKEY k, const char16_t* name, DWORD type, const std::string& data) {
    return RegSetValueExW(k, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
}

// The stored bytes of a value (size asked first, as the driver does), or the error.
LONG Get(HKEY k, const char16_t* name, std::string& out, DWORD* type = nullptr) {
    DWORD size = 0;
    LONG rc = RegQueryValueExW(k, name, nullptr, type, nullptr, &size);
    // An error here leaves out as the caller had it.
    if (rc != ERROR_SUCCESS) return rc;
    // An empty value makes this an empty string, whose data() is still not null, so the second
    // call remains a read of data and not a size query.
    out.assign(size, '\0');
    rc = RegQueryValueExW(k, name, nullptr, type, reinterpret_cast<BYTE*>(out.data()), &size);
    // The second call reports how many bytes it has, and the string takes that length.
    out.resize(size);
    return rc;
}

std::u16string EnumKey(HKEY k, DWORD i, LONG* rc) {
    WCHAR name[256];
    // On entry the room in characters with the terminator, on success the length without it. It
    // therefore starts at 256 again for each index.
    DWORD n = 256;
    *rc = RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    return *rc == ERROR_SUCCESS ? std::u16string(name, n) : std::u16string();
}

std::vector<std::u16string> SubkeyNames(HKEY k) {
    std::vector<std::u16string> out;
    LONG rc = ERROR_SUCCESS;
    // No count is asked for: the walk goes up from index 0 until the call reports an error.
    for (DWORD i = 0;; ++i) {
        std::u16string n = EnumKey(k, i, &rc);
        if (rc != ERROR_SUCCESS) break;
        out.push_back(n);
    }
    // The loop ends on whatever error comes first. This check makes an access or handle error fail
    // the test instead of passing for a short list.
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    return out;
}

std::vector<std::u16string> ValueNames(HKEY k) {
    std::vector<std::u16string> out;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        // Has to be set inside the loop: after a name of one character n holds 1, which would
        // leave the next name no room.
        DWORD n = 256;
        LONG rc = RegEnumValueW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) {
            EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
            break;
        }
        out.emplace_back(name, n);
    }
    return out;
}

// A file that cannot be opened gives an empty string rather than an error, so tests that build on
// the content check first that there is some.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces the whole content, which matters when the new one is shorter. The stream closes on
// return, so the bytes are in the file before the next registry call.
void WriteFile(const std::string& path, const std::string& data) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << data;
}

class Registry : public zt::MachineTest {
protected:
    // Also runs after an assertion has ended a test early, so a changed user or an impersonation
    // does not carry over into the next test of the process.
    void TearDown() override {
        PlatSetCurrentUser(nullptr, nullptr);
        PlatRevert();
    }
    // The file behind HKEY_LOCAL_MACHINE. The hives of users are separate files in a directory
    // beside it.
    std::string HiveFile() const { return root_.path() + "/registry/machine.hive"; }
};

// One value to store and read back; what names the case in a failure message.
struct ValueCase {
    const char* what;
    DWORD type;
    std::string data;
};

// The registry keeps data as bytes and reads no meaning into the type: it adds no terminator and
// does not check a DWORD's size. The cases overwrite the same value, so type and size of the one
// before must be replaced too.
TEST_F(Registry, ValuesKeepTheirTypeAndExactSize) {
    std::string big(11336, '\0');
    // Since 7 is odd, the pattern goes through all 256 byte values before it repeats, so lost or
    // shifted bytes show up in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    // The lengths given count the NULs inside the literals: the list a, bc and its end are 6
    // units, which is 12 bytes.
    const ValueCase cases[] = {
        {"string with its terminator", REG_SZ, Wide(std::u16string(u"Default\0", 8))},
        {"string without a terminator", REG_SZ, Wide(u"abc")},
        {"expandable string", REG_EXPAND_SZ, Wide(std::u16string(u"%TEMP%\\x\0", 9))},
        {"string list", REG_MULTI_SZ, Wide(std::u16string(u"a\0bc\0\0", 6))},
        {"dword", REG_DWORD, Bytes("\x78\x56\x34\x12", 4)},
        {"qword", REG_QWORD, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"empty binary", REG_BINARY, std::string()},
        {"large binary", REG_BINARY, big},
        {"dword of the wrong size is kept as set", REG_DWORD, Bytes("\x01\x02\x03", 3)},
    };
    Key k;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Test", k), ERROR_SUCCESS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Set(k, u"v", c.type, c.data), ERROR_SUCCESS);
        const DWORD size = static_cast<DWORD>(c.data.size());

        // 99 is the type of no case, so a query that leaves the type unwritten is noticed. A null
        // data pointer asks for type and size and succeeds.
        DWORD type = 99, need = 0;
        ASSERT_EQ(RegQueryValueExW(k, u"v", nullptr, &type, nullptr, &need), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(need, size);

        // Larger buffer: the value fills its prefix, the rest is untouched.
        std::string buf(size + 5, '\xCD');
        DWORD cb = static_cast<DWORD>(buf.size());
        ASSERT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &cb), ERROR_SUCCESS);
        EXPECT_EQ(cb, size);
        EXPECT_EQ(buf.substr(0, size), c.data);
        EXPECT_EQ(buf.substr(size), std::string(5, '\xCD'));

        // An empty value has no smaller buffer, and size - 1 would wrap around.
        if (size > 0) {
            std::string small(size - 1, '\xCD');
            // One byte short has to fail, and cb must come back as the full size so that a caller
            // can allocate and ask again.
            cb = size - 1;
            EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(small.data()), &cb),
                      ERROR_MORE_DATA);
            EXPECT_EQ(cb, size);
        }
    }
}

// Strings are stored as UTF-16 whichever form set them; the A functions convert names and string
// data on the way in and out, and sizes count the caller's form.
TEST_F(Registry, EightBitFormsConvertStringsThroughTheAnsiPage) {
    Key k;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Test", k), ERROR_SUCCESS);
    // U+00E9 and U+20AC are 0xE9 and 0x80 in the default ANSI page (1252).
    ASSERT_EQ(Set(k, u"Pass\u00e9", REG_SZ, Wide(std::u16string(u"caf\u00e9\u20ac\0", 6))), ERROR_SUCCESS);
    DWORD type = 0, cb = 0;
    ASSERT_EQ(RegQueryValueExA(k, "Pass\xE9", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Five characters and the terminator take one byte each here, although 12 bytes are stored.
    // The size query and the failed read below must both give this converted size.
    EXPECT_EQ(cb, 6u);
    char small[5];
    cb = sizeof small;
    EXPECT_EQ(RegQueryValueExA(k, "Pass\xE9", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 6u);
    char text[16];
    cb = sizeof text;
    ASSERT_EQ(RegQueryValueExA(k, "Pass\xE9", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb), ERROR_SUCCESS);
    EXPECT_EQ(Bytes(text, cb), Bytes("caf\xE9\x80\0", 6));

    // The 3 counts the literal's terminator: 0x80, x and NUL become three UTF-16 units, and the
    // terminator is stored with them.
    ASSERT_EQ(RegSetValueExA(k, "Ansi", 0, REG_SZ, reinterpret_cast<const BYTE*>("\x80x"), 3), ERROR_SUCCESS);
    std::string stored;
    ASSERT_EQ(Get(k, u"Ansi", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, Wide(std::u16string(u"\u20acx\0", 3)));

    // Other types pass through unchanged.
    ASSERT_EQ(RegSetValueExA(k, "Raw", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\x80\x81"), 2), ERROR_SUCCESS);
    ASSERT_EQ(Get(k, u"Raw", stored), ERROR_SUCCESS);
    EXPECT_EQ(stored, "\x80\x81");
}

TEST_F(Registry, NamesMatchWithoutCaseAndKeepTheCaseTheyWereMadeWith) {
    Key made;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\MixedCase", made), ERROR_SUCCESS);
    ASSERT_EQ(Set(made, u"ValueName", REG_DWORD, Bytes("\1\0\0\0", 4)), ERROR_SUCCESS);
    // Finds the value set one line above: its data is replaced, while the name keeps its first
    // spelling. The list of names below therefore has one entry.
    ASSERT_EQ(Set(made, u"VALUENAME", REG_DWORD, Bytes("\2\0\0\0", 4)), ERROR_SUCCESS);

    Key opened;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\vendor\\mixedcase", 0, KEY_READ, &opened), ERROR_SUCCESS);
    std::string v;
    ASSERT_EQ(Get(opened, u"valuename", v), ERROR_SUCCESS);
    EXPECT_EQ(v, Bytes("\2\0\0\0", 4));
    EXPECT_EQ(ValueNames(opened), std::vector<std::u16string>{u"ValueName"});

    Key vendor;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\VENDOR", 0, KEY_READ, &vendor), ERROR_SUCCESS);
    EXPECT_EQ(SubkeyNames(vendor), std::vector<std::u16string>{u"MixedCase"});
}

TEST_F(Registry, SubkeysEnumerateInNameOrderAndValuesInTheOrderSet) {
    Key k;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Order", k), ERROR_SUCCESS);
    for (const char16_t* name : {u"delta", u"Bravo", u"alpha", u"Charlie"}) {
        Key sub;
        ASSERT_EQ(Create(k, name, sub), ERROR_SUCCESS);
    }
    // The order ignores case. By plain character codes Bravo and Charlie would come before alpha.
    EXPECT_EQ(SubkeyNames(k), (std::vector<std::u16string>{u"alpha", u"Bravo", u"Charlie", u"delta"}));

    for (const char16_t* name : {u"z", u"a", u"m"}) ASSERT_EQ(Set(k, name, REG_SZ, Wide(u"x")), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, u"A", REG_DWORD, Bytes("\0\0\0\0", 4)), ERROR_SUCCESS);  // overwriting keeps the place
    EXPECT_EQ(ValueNames(k), (std::vector<std::u16string>{u"z", u"a", u"m"}));
    // Deleting z by its other case closes the gap, so index 0 now is a.
    ASSERT_EQ(RegDeleteValueW(k, u"Z"), ERROR_SUCCESS);
    EXPECT_EQ(ValueNames(k), (std::vector<std::u16string>{u"a", u"m"}));

    // Too short for the name and its terminator.
    WCHAR name[5];
    // alpha needs 6 units with its terminator, so 5 fail and 6 succeed. The length that comes back
    // is 5, without the terminator.
    DWORD n = 5;
    EXPECT_EQ(RegEnumKeyExW(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    WCHAR fits[6];
    n = 6;
    ASSERT_EQ(RegEnumKeyExW(k, 0, fits, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(n, 5u);

    DWORD data[2] = {7, 7};
    // Value 0 is a, which the overwrite above turned into a DWORD. Its name fits, so the error
    // comes from the 2 bytes of data room alone, and cb reports the 4 needed.
    DWORD cb = 2, type = 0;
    n = 5;
    EXPECT_EQ(RegEnumValueW(k, 0, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 4u);

    // Name lengths count characters without terminator, data lengths count bytes: a holds 4 bytes
    // and m holds the 2 of one UTF-16 unit, so the largest is 4.
    DWORD subkeys = 0, maxSub = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &values, &maxName, &maxData,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 4u);
    EXPECT_EQ(maxSub, 7u);  // "Charlie"
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 1u);
    EXPECT_EQ(maxData, 4u);
}

TEST_F(Registry, CreateMakesTheParentsAndTellsWhetherTheKeyWasNew) {
    Key first, second, middle;
    DWORD disposition = 0;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"A\\B\\C", first, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    // Another case and a trailing backslash still lead to the same key, so the call opens it and
    // reports that.
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"a\\b\\c\\", second, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\B", 0, KEY_READ, &middle), ERROR_SUCCESS);

    Key missing;
    // Starts as something other than null, so the check below proves that a failed open writes
    // null and does not leave the caller's old handle there.
    missing.h = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A\\X", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing.h, nullptr);
}

// Access asked for at open, and which value operations it must allow: canRead is for queries,
// canWrite for setting and deleting.
struct AccessCase {
    const char* what;
    REGSAM access;
    bool canRead, canWrite;
};

TEST_F(Registry, KeysRefuseWhatTheirAccessDoesNotAllow) {
    {
        // The inner scope closes these full-access handles before the cases open their own.
        Key k, sub;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Acl", k), ERROR_SUCCESS);
        ASSERT_EQ(Set(k, u"v", REG_DWORD, Bytes("\1\0\0\0", 4)), ERROR_SUCCESS);
        ASSERT_EQ(Create(k, u"Existing", sub), ERROR_SUCCESS);
    }
    const AccessCase cases[] = {
        {"read", KEY_READ, true, false},          {"query only", KEY_QUERY_VALUE, true, false},
        {"set only", KEY_SET_VALUE, false, true}, {"write", KEY_WRITE, false, true},
        {"all", KEY_ALL_ACCESS, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Key k;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Acl", 0, c.access, &k), ERROR_SUCCESS);
        std::string v;
        EXPECT_EQ(Get(k, u"v", v), c.canRead ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
        EXPECT_EQ(Set(k, u"v", REG_DWORD, Bytes("\2\0\0\0", 4)), c.canWrite ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
        // No value has this name, so a handle with the right gets as far as the lookup and one
        // without is refused before it. The value v also stays in place for the next case.
        EXPECT_EQ(RegDeleteValueW(k, u"none"), c.canWrite ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    }
    // Making a subkey needs the right to; opening an existing one through create does not.
    Key readOnly, existing, made;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Acl", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
    // Create asks for KEY_ALL_ACCESS through a parent opened with KEY_READ and gets it: the
    // parent's access limits the making of a key, not the access to one that is there.
    EXPECT_EQ(Create(readOnly, u"Existing", existing), ERROR_SUCCESS);
    EXPECT_EQ(Create(readOnly, u"New", made), ERROR_ACCESS_DENIED);
    EXPECT_EQ(made.h, nullptr);
}

TEST_F(Registry, ErrorsAreReturnedAndLeaveTheLastErrorAlone) {
    Key k, child;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Errors", k), ERROR_SUCCESS);
    ASSERT_EQ(Create(k, u"Child", child), ERROR_SUCCESS);
    // Registry calls give their error as the return value. This marker has to survive the failures
    // that follow until it is read back.
    SetLastError(4242);
    std::string v;
    EXPECT_EQ(Get(k, u"missing", v), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(k, u"missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Errors"), ERROR_ACCESS_DENIED);  // has a subkey
    EXPECT_EQ(RegDeleteKeyW(k, u"Nothing"), ERROR_FILE_NOT_FOUND);
    Key bad;
    // A leading backslash and an empty part in the middle are errors of the path itself, different
    // from a key that is not found.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"\\Software", 0, KEY_READ, &bad), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\\\Errors", 0, KEY_READ, &bad), ERROR_BAD_PATHNAME);
    BYTE buf[4];
    // A data buffer without a size pointer cannot be filled, as its length is unknown.
    EXPECT_EQ(RegQueryValueExW(k, u"x", nullptr, nullptr, buf, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetLastError(), 4242u);

    // A deleted key's handle fails, also after a key of the same name is made again.
    ASSERT_EQ(RegDeleteKeyW(k, u"CHILD"), ERROR_SUCCESS);
    // The open handle did not prevent the deletion. It belongs to the deleted key and not to the
    // name, so making Child again below does not revive it.
    EXPECT_EQ(Set(child, u"v", REG_SZ, Wide(u"x")), ERROR_KEY_DELETED);
    Key again;
    ASSERT_EQ(Create(k, u"Child", again), ERROR_SUCCESS);
    EXPECT_EQ(Get(child, u"v", v), ERROR_KEY_DELETED);
    EXPECT_EQ(Set(again, u"v", REG_SZ, Wide(u"x")), ERROR_SUCCESS);

    // A plain HKEY, because the test closes it itself and a Key would close it once more at the
    // end of the scope.
    HKEY closed = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &closed), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Get(closed, u"v", v), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Get(reinterpret_cast<HKEY>(0x1234), u"v", v), ERROR_INVALID_HANDLE);
    // A predefined root was not opened by anyone, and closing it succeeds without effect on the
    // caller.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(Registry, CurrentUserIsTheProcessUsersSubtreeOfUsers) {
    {
        Key k;
        ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Vendor", k), ERROR_SUCCESS);
        ASSERT_EQ(Set(k, u"Mine", REG_DWORD, Bytes("\5\0\0\0", 4)), ERROR_SUCCESS);
    }
    // The same key by its long way: what was written through HKEY_CURRENT_USER has to be found
    // below the user's SID.
    std::u16string path = std::u16string(kDefaultSid) + u"\\Software\\Vendor";
    Key viaUsers;
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, path.c_str(), 0, KEY_READ, &viaUsers), ERROR_SUCCESS);
    std::string v;
    ASSERT_EQ(Get(viaUsers, u"Mine", v), ERROR_SUCCESS);
    EXPECT_EQ(v, Bytes("\5\0\0\0", 4));

    // Impersonating does not move HKEY_CURRENT_USER (the driver goes through HKEY_USERS\<SID> for that).
    ASSERT_TRUE(PlatImpersonate(u"client", u"S-1-5-21-7-8-9-1500"));
    Key stillMine;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vendor", 0, KEY_READ, &stillMine), ERROR_SUCCESS);
    PlatRevert();

    // Unlike impersonation, this does move HKEY_CURRENT_USER. The new user starts without the key,
    // and after making it still does not see the first user's value.
    ASSERT_TRUE(PlatSetCurrentUser(u"other", u"S-1-5-21-1-2-3-1002"));
    Key other;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Vendor", 0, KEY_READ, &other), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Vendor", other), ERROR_SUCCESS);
    EXPECT_EQ(Get(other, u"Mine", v), ERROR_FILE_NOT_FOUND);

    Key users;
    // A null path opens the root itself.
    ASSERT_EQ(RegOpenKeyExW(HKEY_USERS, nullptr, 0, KEY_READ, &users), ERROR_SUCCESS);
    // In name order the new user comes first: after the common S-1-5-21-1 one name goes on with
    // '-' and the other with '0', and '-' sorts lower.
    EXPECT_EQ(SubkeyNames(users), (std::vector<std::u16string>{u"S-1-5-21-1-2-3-1002", kDefaultSid}));
    // A hive is not a key that can be deleted, and a name that is no hive name is no hive.
    EXPECT_EQ(RegDeleteKeyW(HKEY_USERS, u"S-1-5-21-1-2-3-1002"), ERROR_ACCESS_DENIED);
    Key escape;
    // The first part of a path below HKEY_USERS names a hive, and a hive is a file. Dots or a
    // slash in it would lead to another place in the file system, so creation is refused.
    EXPECT_EQ(Create(HKEY_USERS, u"..\\x", escape), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Create(HKEY_USERS, u"a/b\\x", escape), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, ClassesRootIsTheMachinesSoftwareClasses) {
    Key k, viaMachine;
    ASSERT_EQ(Create(HKEY_CLASSES_ROOT, u".zpd", k), ERROR_SUCCESS);
    // A null name and an empty one both mean the key's default value: it is set here with null and
    // read below with u"".
    ASSERT_EQ(Set(k, nullptr, REG_SZ, Wide(u"ZeltorData")), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Classes\\.ZPD", 0, KEY_READ, &viaMachine), ERROR_SUCCESS);
    std::string v;
    ASSERT_EQ(Get(viaMachine, u"", v), ERROR_SUCCESS);
    EXPECT_EQ(v, Wide(u"ZeltorData"));
}

TEST_F(Registry, ChangesPersistAcrossDroppedCaches) {
    {
        Key k;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Keep", k), ERROR_SUCCESS);
        ASSERT_EQ(Set(k, u"Text", REG_SZ, Wide(u"kept")), ERROR_SUCCESS);
        ASSERT_EQ(Set(k, u"Gone", REG_SZ, Wide(u"x")), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueW(k, u"Gone"), ERROR_SUCCESS);
    }
    // The handles are closed by now, so the reads below have to come from the stored hive. The
    // deleted value shows that removals are stored as well as additions.
    PlatDropMachineCaches();
    Key k;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Keep", 0, KEY_READ, &k), ERROR_SUCCESS);
    std::string v;
    ASSERT_EQ(Get(k, u"Text", v), ERROR_SUCCESS);
    EXPECT_EQ(v, Wide(u"kept"));
    EXPECT_EQ(Get(k, u"Gone", v), ERROR_FILE_NOT_FOUND);
}

// Runs fn in a child process and returns its exit status.
int InChild(const std::function<int()>& fn) {
    pid_t pid = fork();
    // _exit ends the child at once, without the fixture's cleanup, static destructors or the
    // remaining tests, which belong to the parent.
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which none of the expected statuses equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Registry, AnotherProcesssChangesAreSeenAndNoneIsLost) {
    Key k;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Shared", k), ERROR_SUCCESS);
    ASSERT_EQ(Set(k, u"v", REG_DWORD, Bytes("\1\0\0\0", 4)), ERROR_SUCCESS);
    std::string v;
    ASSERT_EQ(Get(k, u"v", v), ERROR_SUCCESS);  // now held in this process's memory

    // A child (a "second program") changes the value through the same key path.
    ASSERT_EQ(InChild([] {
                  HKEY h = nullptr;
                  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_WRITE, &h) != ERROR_SUCCESS)
                      return 1;
                  DWORD two = 2;
                  return RegSetValueExW(h, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&two), 4) == ERROR_SUCCESS ? 0
                                                                                                                  : 2;
              }),
              0);
    // The handle is the one opened before the child's write, so a read through it has to notice
    // that the hive changed since it was loaded.
    ASSERT_EQ(Get(k, u"v", v), ERROR_SUCCESS);
    EXPECT_EQ(v, Bytes("\2\0\0\0", 4));

    // Two processes adding values at the same time lose none of them.
    auto writer = [](const char* prefix) {
        HKEY h = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_WRITE, &h) != ERROR_SUCCESS) return 1;
        for (int i = 0; i < 40; ++i) {
            std::string name = std::string(prefix) + std::to_string(i);
            // The names are plain ASCII, so widening char by char gives the right UTF-16.
            std::u16string wide(name.begin(), name.end());
            DWORD n = static_cast<DWORD>(i);
            if (RegSetValueExW(h, wide.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4) != ERROR_SUCCESS)
                return 2;
        }
        RegCloseKey(h);
        return 0;
    };
    pid_t pid = fork();
    if (pid == 0) _exit(writer("child"));
    // The parent writes while the child does. It then waits before it asserts anything, so a
    // failure here leaves no child behind.
    int mine = writer("parent");
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(mine, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    // The first value v, 40 from the child and 40 from the parent. A writer that stored a hive
    // read before the other's last write would make this smaller.
    EXPECT_EQ(values, 81u);
}

// One way to spoil a hive file: apply takes the good bytes and returns the bad ones.
struct Damage {
    const char* what;
    std::function<std::string(const std::string&)> apply;
};

TEST_F(Registry, ADamagedHiveIsReportedAndNeverOverwritten) {
    {
        Key k;
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Driver", k), ERROR_SUCCESS);
        ASSERT_EQ(Set(k, u"Text", REG_SZ, Wide(u"value")), ERROR_SUCCESS);
        ASSERT_EQ(Set(k, u"Blob", REG_BINARY, std::string(40, 'b')), ERROR_SUCCESS);
    }
    const std::string good = ReadFile(HiveFile());
    // The damages are made from these bytes, so an empty or tiny file would leave nothing to test.
    ASSERT_GT(good.size(), 100u);
    std::vector<Damage> damages = {
        {"empty", [](const std::string&) { return std::string(); }},
        {"garbage", [](const std::string& s) { return std::string(s.size(), '\x7f'); }},
        {"one byte flipped",
         [](const std::string& s) {
             std::string d = s;
             // Flips one bit and keeps the length, so the damage has to be noticed from the
             // content and not from the size.
             d[d.size() / 2] ^= 0x20;
             return d;
         }},
        {"a byte too many", [](const std::string& s) { return s + "x"; }},
    };
    // Cuts the file at every length from 0 to one byte short, so there is no point at which a
    // partial hive passes for a whole one. The lambda copies n because it runs after the loop has
    // ended.
    for (size_t n = 0; n < good.size(); ++n)
        damages.push_back({"truncated", [n](const std::string& s) { return s.substr(0, n); }});
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        const std::string bad = d.apply(good);
        // The caches are not dropped here: the good hive this process had in memory must not hide
        // what the file has become.
        WriteFile(HiveFile(), bad);
        Key k;
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor", 0, KEY_READ, &k), ERROR_BADDB);
        DWORD one = 1;
        // A write must fail as well, since storing the remembered hive would replace the damaged
        // file. The comparison below shows that its bytes stayed.
        EXPECT_EQ(RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4),
                  ERROR_BADDB);
        EXPECT_EQ(ReadFile(HiveFile()), bad);
    }
    WriteFile(HiveFile(), good);
    Key k;
    // With the good bytes back the key opens again, so the error lasts no longer than the damage.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Vendor\\Driver", 0, KEY_READ, &k), ERROR_SUCCESS);
}

// One change over the machine hive and the user's: seen whole by others, or not at all.
class RegistryChange : public Registry {
protected:
    // Writes the same bytes to both hives. Called alone it makes separate stores, one after the
    // other; inside a change they become visible together. The bytes are not UTF-16, which does
    // not matter because they are only compared.
    static LONG SetBoth(const std::string& value) {
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY h = nullptr;
            LONG rc = RegCreateKeyExW(root, u"Software\\Both", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
            if (rc != ERROR_SUCCESS) return rc;
            rc = RegSetValueExW(h, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                                static_cast<DWORD>(value.size()));
            // Closed before the result is looked at, so the error return leaks no handle.
            RegCloseKey(h);
            if (rc != ERROR_SUCCESS) return rc;
        }
        return ERROR_SUCCESS;
    }
    // "machine/user" as stored; "-" for a missing value.
    static std::string Both() {
        std::string out;
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            Key k;
            std::string v = "-";
            // A key that is not there leaves the "-" set above, and a value that cannot be read
            // puts it back. After a SetBoth("new") that is stored, the result is "new/new".
            if (RegOpenKeyExW(root, u"Software\\Both", 0, KEY_READ, &k) == ERROR_SUCCESS &&
                Get(k, u"v", v) != ERROR_SUCCESS)
                v = "-";
            out += (out.empty() ? "" : "/") + v;
        }
        return out;
    }
    // Returns 0 when a process without an open change of its own reads the expected text, and 1
    // when it reads something else.
    static int SeenByAnotherProcess(const std::string& expected) {
        return InChild([&] {
            // A forked child starts with this thread's change: as another program it has none.
            while (PlatEndRegistryChange(FALSE)) {}
            return Both() == expected ? 0 : 1;
        });
    }
};

TEST_F(RegistryChange, OthersSeeItOnlyWhenItIsStoredAndADroppedOneChangesNothing) {
    ASSERT_EQ(SetBoth("old"), ERROR_SUCCESS);
    ASSERT_TRUE(PlatBeginRegistryChange());
    ASSERT_EQ(SetBoth("new"), ERROR_SUCCESS);
    EXPECT_EQ(Both(), "new/new");  // the changing thread reads its own writes
    EXPECT_EQ(SeenByAnotherProcess("old/old"), 0);
    // A nested part ends inside it; only the outermost end stores.
    ASSERT_TRUE(PlatBeginRegistryChange());
    // Reports success although nothing is stored yet, as the next check shows.
    EXPECT_TRUE(PlatEndRegistryChange(TRUE));
    EXPECT_EQ(SeenByAnotherProcess("old/old"), 0);
    ASSERT_TRUE(PlatEndRegistryChange(TRUE));
    EXPECT_EQ(SeenByAnotherProcess("new/new"), 0);
    // Proves that the new values are in the files and not just in this process's memory.
    PlatDropMachineCaches();
    EXPECT_EQ(Both(), "new/new");

    ASSERT_TRUE(PlatBeginRegistryChange());
    ASSERT_EQ(SetBoth("dropped"), ERROR_SUCCESS);
    EXPECT_TRUE(PlatEndRegistryChange(FALSE));
    // The dropping thread also loses its own pending writes and reads the stored values again.
    EXPECT_EQ(Both(), "new/new");
    // An inner part dropped drops the whole change.
    ASSERT_TRUE(PlatBeginRegistryChange());
    ASSERT_EQ(SetBoth("spoilt"), ERROR_SUCCESS);
    ASSERT_TRUE(PlatBeginRegistryChange());
    PlatEndRegistryChange(FALSE);
    // The outer part asks to store, but the inner one has spoilt the change, so the result has to
    // tell the caller that nothing was stored.
    EXPECT_FALSE(PlatEndRegistryChange(TRUE));
    EXPECT_EQ(Both(), "new/new");
    EXPECT_FALSE(PlatEndRegistryChange(TRUE));  // none is open
}

TEST_F(RegistryChange, AWriterKilledWhileStoringLeavesAChangeTheNextLookFinishes) {
    ASSERT_EQ(SetBoth("old"), ERROR_SUCCESS);
    // The user's hive is named by the SID. The end is moved back by one to leave out the array's
    // terminator.
    const std::string machine = HiveFile(), user = root_.path() + "/registry/users/" +
                                                   std::string(std::begin(kDefaultSid), std::end(kDefaultSid) - 1) +
                                                   ".hive";
    const std::string oldMachine = ReadFile(machine), oldUser = ReadFile(user);
    ASSERT_FALSE(oldUser.empty());
    // The new hives as a change stores them, put back to the moment after the machine hive's rename.
    ASSERT_TRUE(PlatBeginRegistryChange());
    ASSERT_EQ(SetBoth("new"), ERROR_SUCCESS);
    ASSERT_TRUE(PlatEndRegistryChange(TRUE));
    const std::string newUser = ReadFile(user);
    // A child that exits at once and is waited for supplies the pid of a process that has ended,
    // so no running writer stands behind the names built from it.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string tmp = user + ".new-" + std::to_string(gone) + "-7";
    // The machine hive already holds the new content. The user's goes back to the old one, with
    // the new one waiting in the temporary file.
    WriteFile(user, oldUser);
    WriteFile(tmp, newUser);
    // The journal lists pairs of temporary file and target, machine first. The machine's temporary
    // file does not exist, since its rename is already done; finishing has to accept that and
    // still carry out the second pair.
    WriteFile(root_.path() + "/registry/change.journal",
              machine + ".new-" + std::to_string(gone) + "-6\n" + machine + "\n" + tmp + "\n" + user + "\n");
    PlatDropMachineCaches();
    // The other process looks first, so it is the one that has to finish the change. This process
    // then reads the result.
    EXPECT_EQ(SeenByAnotherProcess("new/new"), 0);
    EXPECT_EQ(Both(), "new/new");
    // Before its journal, a killed change's new hives are leftovers: the old content stays.
    WriteFile(machine, oldMachine);
    // No journal is written this time. The expected old/old also requires that the first recovery
    // left no journal in force, or the user's rename would be done again.
    WriteFile(user, oldUser);
    WriteFile(tmp, newUser);
    PlatDropMachineCaches();
    EXPECT_EQ(SeenByAnotherProcess("old/old"), 0);
}

// A writer stopped between the renames of its two hives (the registry's test seam): a reader of another
// process waits for the change and sees all of it, never the new machine hive beside the old user's.
TEST_F(RegistryChange, AReaderDuringAChangesRenamesSeesAllOfIt) {
    ASSERT_EQ(SetBoth("old"), ERROR_SUCCESS);
    const pid_t writer = fork();
    if (writer == 0) {
        while (PlatEndRegistryChange(FALSE)) {}
        // Its steps: the two new hives, the journal, the machine hive's rename, then the user's.
        setenv("ZELTOR_TEST_REGISTRY", "stop-store 5", 1);
        if (!PlatBeginRegistryChange() || SetBoth("new") != ERROR_SUCCESS) _exit(1);
        _exit(PlatEndRegistryChange(TRUE) ? 0 : 2);
    }
    int status = 0;
    // WUNTRACED lets the wait return for a stopped child. Without it the test would hang here, as
    // the writer cannot exit before it is continued.
    ASSERT_EQ(waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status));
    const pid_t reader = fork();
    if (reader == 0) {
        while (PlatEndRegistryChange(FALSE)) {}
        PlatDropMachineCaches();
        _exit(Both() == "new/new" ? 0 : 1);
    }
    // Gives the reader time to reach the half-renamed hives while the writer is still stopped. A
    // reader that is slower finds the finished change, which is correct too.
    usleep(100000);
    kill(writer, SIGCONT);
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader saw a part of the change";
}

TEST_F(RegistryChange, TwoProcessesChangingAtOnceLeaveOneWholeChange) {
    ASSERT_EQ(SetBoth("old"), ERROR_SUCCESS);
    // Spells the writes out instead of calling SetBoth, so that it can pause after each hive and
    // give the other process a chance to get in between.
    auto change = [](const char* value) {
        if (!PlatBeginRegistryChange()) return 1;
        for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            HKEY h = nullptr;
            if (RegCreateKeyExW(root, u"Software\\Both", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
                ERROR_SUCCESS)
                return 2;
            RegSetValueExW(h, u"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>(std::strlen(value)));
            RegCloseKey(h);
            usleep(20000);
        }
        return PlatEndRegistryChange(TRUE) ? 0 : 3;
    };
    // Which process comes first is up to the scheduler, so the race is run more than once.
    for (int round = 0; round < 3; ++round) {
        pid_t a = fork();
        if (a == 0) _exit(change("a"));
        pid_t b = fork();
        if (b == 0) _exit(change("b"));
        int sa = 0, sb = 0;
        waitpid(a, &sa, 0);
        waitpid(b, &sb, 0);
        ASSERT_TRUE(WIFEXITED(sa) && WEXITSTATUS(sa) == 0 && WIFEXITED(sb) && WEXITSTATUS(sb) == 0);
        const std::string both = Both();
        // Either writer may be the last. What must not appear is a mixture such as "a/b", with one
        // hive from each.
        EXPECT_TRUE(both == "a/a" || both == "b/b") << both;
    }
}

}  // namespace
