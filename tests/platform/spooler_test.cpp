/*
 * Exercises the calls for printer handles, printer records, printer data and driver files against
 * a printer that the fixture installs anew for each test. The tests write through one call and
 * read back through another, in places after dropping the machine caches, so that the answer has
 * to come from stored state. Records of varying size are read in two steps, first the size and
 * then the data, and their strings and DEVMODEs point into the caller's buffer, which must outlive
 * them. Rights come from the access asked for when a handle is opened, while a user's own defaults
 * follow whoever is impersonated at the time of the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/files.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";
constexpr char16_t kDriver[] = u"ZELTOR TL8810 PCL XL";
constexpr char16_t kPort[] = u"IP_192.0.2.10";
constexpr char16_t kClientSid[] = u"S-1-5-21-10-20-30-1500";

// A DEVMODE with a private part, as the driver keeps it.
std::vector<BYTE> MakeDevMode(short paper, WORD extra, BYTE fill) {
    // The whole buffer gets the fill byte first and the public structure is then copied over its
    // start, so the last extra bytes keep the fill and stand for the driver's private part.
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, fill);
    DEVMODEW dm{};
    // Copies 13 characters and the NUL, 28 bytes, which fits the 32 characters of the field.
    std::memcpy(dm.dmDeviceName, kPrinter, sizeof kPrinter);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = extra;
    dm.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = paper;
    dm.dmCopies = 1;
    std::memcpy(bytes.data(), &dm, sizeof dm);
    return bytes;
}
const DEVMODEW* Dm(const std::vector<BYTE>& b) { return reinterpret_cast<const DEVMODEW*>(b.data()); }
// Takes the length from the DEVMODE's own two sizes, so comparisons cover the private part as
// well. Null gives an empty vector, which never equals one built by MakeDevMode.
std::vector<BYTE> DmBytes(const DEVMODEW* dm) {
    if (!dm) return {};
    const BYTE* p = reinterpret_cast<const BYTE*>(dm);
    return std::vector<BYTE>(p, p + dm->dmSize + dm->dmDriverExtra);
}

// Owns the handle and closes it at the end of the scope. It is passed by reference, since a copy
// would close the same handle twice.
struct Printer {
    HANDLE h = nullptr;
    ~Printer() {
        if (h) ClosePrinter(h);
    }
};

// With withDefaults false the call gets a null pointer instead of a structure asking for access 0,
// the way a simple caller opens a printer.
BOOL Open(const char16_t* name, Printer& p, DWORD access = 0, bool withDefaults = true) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    return OpenPrinterW(const_cast<LPWSTR>(name), &p.h, withDefaults ? &defaults : nullptr);
}

// GetPrinterW the way callers do it: ask the size, then read into a buffer of exactly that size.
std::vector<BYTE> Info(HANDLE h, DWORD level) {
    // Asking with no buffer must fail with the size filled in, and the second call must report the
    // same size again.
    DWORD need = 0;
    EXPECT_FALSE(GetPrinterW(h, level, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(need);
    DWORD again = 0;
    EXPECT_TRUE(GetPrinterW(h, level, buf.data(), need, &again));
    EXPECT_EQ(again, need);
    // Pointers in the record lead into this vector's storage. Returning it keeps that storage in
    // place, but a copy of the vector would still point into the old one.
    return buf;
}

template <class T>
const T& As(const std::vector<BYTE>& b) {
    // The buffer must hold at least a T and must outlive the reference. With a temporary, as in
    // As<T>(Info(...)), the result is good only until the end of the full expression.
    return *reinterpret_cast<const T*>(b.data());
}

// The end is exclusive, and null is not inside, so this also catches a pointer that was left
// empty.
bool Inside(const std::vector<BYTE>& buf, const void* p) { return p >= buf.data() && p < buf.data() + buf.size(); }

class Spooler : public zt::MachineTest {
protected:
    void SetUp() override {
        folder_ = zt::ScratchDir("driver");
        // 64 private bytes of 0x5A follow the public part, so a DEVMODE cut to its public size
        // would not compare equal.
        devMode_ = MakeDevMode(DMPAPER_A4, 64, 0x5A);
        std::u16string folder(folder_.begin(), folder_.end());
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, kDriver, folder.c_str(), kPort, Dm(devMode_)));
    }
    // Some tests end while still impersonating the client or after making it an administrator;
    // neither may carry over to the next test.
    void TearDown() override {
        PlatRevert();
        PlatSetAdministrator(kClientSid, FALSE);
    }
    std::string folder_;
    std::vector<BYTE> devMode_;
};

TEST_F(Spooler, PrintersOpenByNameWithoutRegardToCase) {
    Printer p, missing;
    ASSERT_TRUE(Open(u"zeltor tl8810", p));
    const auto info = Info(p.h, 4);
    EXPECT_EQ(std::u16string(As<PRINTER_INFO_4W>(info).pPrinterName), kPrinter);
    EXPECT_FALSE(Open(u"ZELTOR TL8811", missing));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    // A failed open leaves the handle null, so the destructor has nothing to close and the same
    // variable can be tried again.
    EXPECT_EQ(missing.h, nullptr);
    EXPECT_FALSE(Open(u"", missing));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

    // A bare handle, because the Printer struct would close it once more after the test has done
    // so.
    HANDLE closed = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &closed, nullptr));
    ASSERT_TRUE(ClosePrinter(closed));
    DWORD need = 0;
    EXPECT_FALSE(GetPrinterW(closed, 2, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ClosePrinter(closed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // The printer data calls return their error code directly, unlike GetPrinterW, which returns
    // FALSE and sets the last error.
    EXPECT_EQ(GetPrinterDataW(reinterpret_cast<HANDLE>(0x7777), const_cast<LPWSTR>(u"x"), nullptr, nullptr, 0, &need),
              static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // A kernel handle of another kind is no printer.
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // The refusal must leave the token open; the CloseHandle below succeeds only if it did.
    EXPECT_FALSE(ClosePrinter(token));
    EXPECT_TRUE(CloseHandle(token));
}

TEST_F(Spooler, InstallRefusesBadInput) {
    std::u16string folder(folder_.begin(), folder_.end());
    std::vector<BYTE> shortDm = MakeDevMode(DMPAPER_A4, 0, 0);
    // Far less than the structure itself, so the DEVMODE contradicts its own layout and must be
    // refused before it is stored.
    reinterpret_cast<DEVMODEW*>(shortDm.data())->dmSize = 20;
    struct Case {
        const char* what;
        const char16_t* name;
        const char16_t* folder;
        const DEVMODEW* dm;
        DWORD error;
    } cases[] = {
        {"name in use", u"zeltor TL8810", folder.c_str(), nullptr, ERROR_PRINTER_ALREADY_EXISTS},
        {"empty name", u"", folder.c_str(), nullptr, ERROR_INVALID_PRINTER_NAME},
        {"comma in the name", u"a,b", folder.c_str(), nullptr, ERROR_INVALID_PRINTER_NAME},
        {"no such folder", u"Other", u"/nonexistent/zeltor", nullptr, ERROR_PATH_NOT_FOUND},
        {"malformed DEVMODE", u"Other", folder.c_str(), Dm(shortDm), ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(PlatInstallPrinter(c.name, kDriver, c.folder, kPort, c.dm));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Two of the refused cases used this name, so neither may have left a half-installed printer
    // behind.
    Printer p;
    EXPECT_FALSE(Open(u"Other", p));
}

TEST_F(Spooler, LevelTwoHoldsThePrinterAndItsDevModeInsideTheBuffer) {
    Printer p;
    ASSERT_TRUE(Open(kPrinter, p));
    DWORD need = 0;
    ASSERT_FALSE(GetPrinterW(p.h, 2, nullptr, 0, &need));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // One byte less than needed is the closest miss: the call must fail and still report the full
    // size.
    std::vector<BYTE> shortBuf(need - 1);
    DWORD again = 0;
    EXPECT_FALSE(GetPrinterW(p.h, 2, shortBuf.data(), need - 1, &again));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(again, need);

    const auto buf = Info(p.h, 2);
    const auto& i = As<PRINTER_INFO_2W>(buf);
    EXPECT_EQ(i.pServerName, nullptr);
    EXPECT_EQ(std::u16string(i.pPrinterName), kPrinter);
    EXPECT_EQ(std::u16string(i.pDriverName), kDriver);
    EXPECT_EQ(std::u16string(i.pPortName), kPort);
    EXPECT_EQ(std::u16string(i.pPrintProcessor), u"winprint");
    EXPECT_EQ(std::u16string(i.pDatatype), u"RAW");
    EXPECT_EQ(std::u16string(i.pComment), u"");
    EXPECT_EQ(i.Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
    // An empty text such as pParameters must be a real empty string in the buffer, since null
    // would fail Inside.
    for (const void* ptr : {static_cast<const void*>(i.pPrinterName), static_cast<const void*>(i.pDriverName),
                            static_cast<const void*>(i.pPortName), static_cast<const void*>(i.pDevMode),
                            static_cast<const void*>(i.pParameters)})
        EXPECT_TRUE(Inside(buf, ptr));
    ASSERT_NE(i.pDevMode, nullptr);
    // The strings have varying lengths, so the DEVMODE's place has to be rounded up for its 32-bit
    // fields.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(i.pDevMode) % 4, 0u);
    EXPECT_EQ(DmBytes(i.pDevMode), devMode_);
}

// The check gets the whole buffer and not just the record, so that it can test whether pointers
// stay inside it.
struct LevelCase {
    DWORD level;
    size_t recordSize;
    std::function<void(const std::vector<BYTE>&)> check;
};

TEST_F(Spooler, EveryLevelReportsTheExactSizeItNeeds) {
    Printer p;
    ASSERT_TRUE(Open(kPrinter, p, PRINTER_ALL_ACCESS));
    const LevelCase cases[] = {
        {1, sizeof(PRINTER_INFO_1W),
         [](const std::vector<BYTE>& b) {
             const auto& i = As<PRINTER_INFO_1W>(b);
             EXPECT_EQ(i.Flags, static_cast<DWORD>(PRINTER_ENUM_ICON8));
             EXPECT_EQ(std::u16string(i.pName), kPrinter);
             EXPECT_EQ(std::u16string(i.pDescription), u"ZELTOR TL8810,ZELTOR TL8810 PCL XL,");
             EXPECT_TRUE(Inside(b, i.pComment));
         }},
        {2, sizeof(PRINTER_INFO_2W), [](const std::vector<BYTE>&) {}},
        {4, sizeof(PRINTER_INFO_4W),
         [](const std::vector<BYTE>& b) {
             EXPECT_EQ(As<PRINTER_INFO_4W>(b).pServerName, nullptr);
             EXPECT_EQ(As<PRINTER_INFO_4W>(b).Attributes, static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL));
         }},
        {5, sizeof(PRINTER_INFO_5W),
         [](const std::vector<BYTE>& b) {
             const auto& i = As<PRINTER_INFO_5W>(b);
             EXPECT_EQ(std::u16string(i.pPortName), kPort);
             EXPECT_TRUE(Inside(b, i.pPrinterName));
         }},
        {7, sizeof(PRINTER_INFO_7W),
         [](const std::vector<BYTE>& b) { EXPECT_EQ(As<PRINTER_INFO_7W>(b).dwAction, DSPRINT_UNPUBLISH); }},
        {8, sizeof(PRINTER_INFO_8W),
         [this](const std::vector<BYTE>& b) { EXPECT_EQ(DmBytes(As<PRINTER_INFO_8W>(b).pDevMode), devMode_); }},
        {9, sizeof(PRINTER_INFO_9W),
         [](const std::vector<BYTE>& b) { EXPECT_EQ(As<PRINTER_INFO_9W>(b).pDevMode, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        DWORD need = 0;
        ASSERT_FALSE(GetPrinterW(p.h, c.level, nullptr, 0, &need));
        // The size covers the fixed record plus the strings and DEVMODE behind it, so it can never
        // be below the record's own size.
        EXPECT_GE(need, c.recordSize);
        std::vector<BYTE> shortBuf(need - 1);
        EXPECT_FALSE(GetPrinterW(p.h, c.level, shortBuf.data(), need - 1, &need));
        c.check(Info(p.h, c.level));
    }
    DWORD need = 0;
    // A level that is not offered fails as such, not as a buffer that is too small, so callers
    // must look at the code before trusting the size.
    EXPECT_FALSE(GetPrinterW(p.h, 3, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(Spooler, SetPrinterChangesThePrintersAndTheUsersDefaults) {
    Printer admin;
    ASSERT_TRUE(Open(kPrinter, admin, PRINTER_ALL_ACCESS));
    // 100 private bytes instead of the installed 64, so the stored value has to change its size
    // along with its contents.
    auto letter = MakeDevMode(DMPAPER_LETTER, 100, 0x11);
    // The members left null, the printer's name among them, do not erase what is stored: the
    // printer still opens under its old name below.
    PRINTER_INFO_2W two{};
    two.pComment = const_cast<LPWSTR>(u"Second floor");
    two.pPortName = const_cast<LPWSTR>(u"FILE:");
    two.pDevMode = reinterpret_cast<LPDEVMODEW>(letter.data());
    ASSERT_TRUE(SetPrinterW(admin.h, 2, reinterpret_cast<LPBYTE>(&two), 0));

    // Forces the next reads to come from what was written to the machine's state and not from
    // memory.
    PlatDropMachineCaches();
    Printer p;
    ASSERT_TRUE(Open(kPrinter, p));
    auto buf = Info(p.h, 2);
    EXPECT_EQ(std::u16string(As<PRINTER_INFO_2W>(buf).pComment), u"Second floor");
    EXPECT_EQ(std::u16string(As<PRINTER_INFO_2W>(buf).pPortName), u"FILE:");
    EXPECT_EQ(DmBytes(As<PRINTER_INFO_2W>(buf).pDevMode), letter);

    auto a3 = MakeDevMode(DMPAPER_A3, 8, 0x22);
    PRINTER_INFO_8W eight{reinterpret_cast<LPDEVMODEW>(a3.data())};
    ASSERT_TRUE(SetPrinterW(admin.h, 8, reinterpret_cast<LPBYTE>(&eight), 0));
    // p was opened before this change and still sees it, so a handle holds no copy of the
    // defaults.
    EXPECT_EQ(DmBytes(As<PRINTER_INFO_8W>(Info(p.h, 8)).pDevMode), a3);
    // Level 8 has no meaning for null and refuses it, whereas null at level 9 clears the user's
    // default, as shown further down.
    PRINTER_INFO_8W none{nullptr};
    EXPECT_FALSE(SetPrinterW(admin.h, 8, reinterpret_cast<LPBYTE>(&none), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A user's own default is that user's only, and level 2 prefers it.
    ASSERT_TRUE(PlatImpersonate(u"client", kClientSid));
    auto mine = MakeDevMode(DMPAPER_B5, 4, 0x33);
    PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(mine.data())};
    // This handle was opened by the earlier user and without administrative access. The setting
    // still goes to the client, because the user at the time of the call counts.
    ASSERT_TRUE(SetPrinterW(p.h, 9, reinterpret_cast<LPBYTE>(&nine), 0));
    EXPECT_EQ(DmBytes(As<PRINTER_INFO_9W>(Info(p.h, 9)).pDevMode), mine);
    EXPECT_EQ(DmBytes(As<PRINTER_INFO_2W>(Info(p.h, 2)).pDevMode), mine);
    EXPECT_EQ(DmBytes(As<PRINTER_INFO_8W>(Info(p.h, 8)).pDevMode), a3);
    PlatRevert();
    // Back as the first user there is no default of one's own, so level 9 is empty and level 2
    // falls back to the printer's A3.
    EXPECT_EQ(As<PRINTER_INFO_9W>(Info(p.h, 9)).pDevMode, nullptr);
    EXPECT_EQ(DmBytes(As<PRINTER_INFO_2W>(Info(p.h, 2)).pDevMode), a3);

    ASSERT_TRUE(PlatImpersonate(u"client", kClientSid));
    PRINTER_INFO_9W clear{nullptr};
    ASSERT_TRUE(SetPrinterW(p.h, 9, reinterpret_cast<LPBYTE>(&clear), 0));
    // Clearing brings back null and not a copy of the printer's default; the fallback belongs to
    // level 2.
    EXPECT_EQ(As<PRINTER_INFO_9W>(Info(p.h, 9)).pDevMode, nullptr);

    PRINTER_INFO_7W seven{nullptr, DSPRINT_UPDATE};
    PlatRevert();
    ASSERT_TRUE(SetPrinterW(admin.h, 7, reinterpret_cast<LPBYTE>(&seven), 0));
    EXPECT_EQ(As<PRINTER_INFO_7W>(Info(p.h, 7)).dwAction, static_cast<DWORD>(DSPRINT_UPDATE));
    // 0x40 is not among the actions the call accepts, so it fails instead of being stored.
    PRINTER_INFO_7W unknown{nullptr, 0x40};
    EXPECT_FALSE(SetPrinterW(admin.h, 7, reinterpret_cast<LPBYTE>(&unknown), 0));

    // Pausing and resuming the queue: a command alone, at level 0, seen in the status by every handle.
    ASSERT_TRUE(SetPrinterW(admin.h, 0, nullptr, PRINTER_CONTROL_PAUSE));
    EXPECT_EQ(As<PRINTER_INFO_2W>(Info(p.h, 2)).Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED));
    ASSERT_TRUE(SetPrinterW(admin.h, 0, nullptr, PRINTER_CONTROL_RESUME));
    EXPECT_EQ(As<PRINTER_INFO_2W>(Info(p.h, 2)).Status, 0u);
    EXPECT_FALSE(SetPrinterW(p.h, 0, nullptr, PRINTER_CONTROL_PAUSE)) << "needs administrative access";
    // An unknown command is refused as a bad parameter even on a handle that may administer the
    // printer.
    EXPECT_FALSE(SetPrinterW(admin.h, 0, nullptr, 99));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Spooler, ChangingAPrinterNeedsAdministrativeAccess) {
    Printer user;
    // The same user may open with full access, as other tests do. This handle did not ask for it,
    // and that alone makes the changes below fail.
    ASSERT_TRUE(Open(kPrinter, user, 0, false));
    auto dm = MakeDevMode(DMPAPER_A5, 0, 0);
    PRINTER_INFO_8W eight{reinterpret_cast<LPDEVMODEW>(dm.data())};
    EXPECT_FALSE(SetPrinterW(user.h, 8, reinterpret_cast<LPBYTE>(&eight), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    DWORD one = 1;
    EXPECT_EQ(SetPrinterDataW(user.h, const_cast<LPWSTR>(u"MyTabData"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
              static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(DeletePrinterDataW(user.h, const_cast<LPWSTR>(u"MyTabData")), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(dm.data())};
    // The user's own default changes nothing for others, so a plain handle is enough.
    EXPECT_TRUE(SetPrinterW(user.h, 9, reinterpret_cast<LPBYTE>(&nine), 0));

    // Administrative access is granted to administrators only.
    ASSERT_TRUE(PlatImpersonate(u"client", kClientSid));
    // The braces give both constants the type DWORD, which the list in the loop needs.
    for (DWORD access : {DWORD{PRINTER_ALL_ACCESS}, DWORD{PRINTER_ACCESS_ADMINISTER}}) {
        Printer refused;
        EXPECT_FALSE(Open(kPrinter, refused, access));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    Printer use;
    // Plain use stays open to the client, so the refusals above concern the access asked for and
    // not the printer.
    EXPECT_TRUE(Open(kPrinter, use, PRINTER_ACCESS_USE));
    // Membership is looked up when a handle is opened: the client is still impersonated, and the
    // next open with full access succeeds.
    ASSERT_TRUE(PlatSetAdministrator(kClientSid, TRUE));
    Printer granted;
    EXPECT_TRUE(Open(kPrinter, granted, PRINTER_ALL_ACCESS));
}

struct DataCase {
    const char16_t* name;
    DWORD type;
    std::string data;
};

TEST_F(Spooler, PrinterDataKeepsTypesAndExactSizes) {
    // The bytes count upwards and wrap after 255, so the value is full of zero bytes and a store
    // that stopped at a NUL would lose most of it.
    std::string oemdev(11336, '\0');
    for (size_t i = 0; i < oemdev.size(); ++i) oemdev[i] = static_cast<char>(i);
    const std::u16string address = u"192.0.2.10";
    // Sizes are in bytes: the address has 10 characters and a NUL, so 22 bytes. WMInfoCnt is the
    // number 3 with its low byte first, built with an explicit length because the literal contains
    // NULs. ClipTest is a value with no data, which differs from a missing one.
    const DataCase cases[] = {
        {u"DefaultOEMDEV", REG_BINARY, oemdev},
        {u"DD-FixSetting", REG_BINARY, std::string(451, 'f')},
        {u"InitDataBackup", REG_BINARY, std::string(41, 'i')},
        {u"IPAddress", REG_SZ, std::string(reinterpret_cast<const char*>(address.c_str()), (address.size() + 1) * 2)},
        {u"WMInfoCnt", REG_DWORD, std::string("\x03\0\0\0", 4)},
        {u"ClipTest", REG_BINARY, std::string()},
    };
    Printer p;
    ASSERT_TRUE(Open(kPrinter, p, PRINTER_ALL_ACCESS));
    for (const auto& c : cases)
        ASSERT_EQ(SetPrinterDataW(p.h, const_cast<LPWSTR>(c.name), c.type,
                                  reinterpret_cast<LPBYTE>(const_cast<char*>(c.data.data())),
                                  static_cast<DWORD>(c.data.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
    // All values are set before the first one is read, and the reads then have to find them in the
    // stored state.
    PlatDropMachineCaches();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const DWORD size = static_cast<DWORD>(c.data.size());
        // 12345 is a size that no case has, so an untouched variable would show, above all for the
        // empty value, where 0 must be written.
        DWORD type = 0, need = 12345;
        // No buffer is enough for an empty value, so that case succeeds at once while the others
        // report ERROR_MORE_DATA.
        EXPECT_EQ(GetPrinterDataW(p.h, const_cast<LPWSTR>(c.name), &type, nullptr, 0, &need),
                  static_cast<DWORD>(size ? ERROR_MORE_DATA : ERROR_SUCCESS));
        EXPECT_EQ(need, size);
        // An empty value has no shorter buffer, and size - 1 would wrap around.
        if (size) {
            std::string shortBuf(size - 1, '\0');
            EXPECT_EQ(GetPrinterDataW(p.h, const_cast<LPWSTR>(c.name), &type, reinterpret_cast<LPBYTE>(shortBuf.data()),
                                      size - 1, &need),
                      static_cast<DWORD>(ERROR_MORE_DATA));
            EXPECT_EQ(need, size);
        }
        // Three bytes too many: the call must report the size of the data and not that of the
        // buffer.
        std::string buf(size + 3, '\xEE');
        ASSERT_EQ(GetPrinterDataW(p.h, const_cast<LPWSTR>(c.name), &type, reinterpret_cast<LPBYTE>(buf.data()),
                                  static_cast<DWORD>(buf.size()), &need),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(need, size);
        EXPECT_EQ(buf.substr(0, size), c.data);

        // The Ex form with "PrinterDriverData" is the same store.
        std::string ex(size, '\0');
        EXPECT_EQ(GetPrinterDataExW(p.h, u"PrinterDriverData", c.name, &type, reinterpret_cast<LPBYTE>(ex.data()), size,
                                    &need),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(ex, c.data);
    }
    DWORD need = 0;
    // A missing name is told apart from a small buffer even when only the size is asked for.
    EXPECT_EQ(GetPrinterDataW(p.h, const_cast<LPWSTR>(u"Missing"), nullptr, nullptr, 0, &need),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The value was set as ClipTest, so names are matched without regard to case when deleting
    // too.
    ASSERT_EQ(DeletePrinterDataW(p.h, const_cast<LPWSTR>(u"clipTEST")), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GetPrinterDataW(p.h, const_cast<LPWSTR>(u"ClipTest"), nullptr, nullptr, 0, &need),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(DeletePrinterDataW(p.h, const_cast<LPWSTR>(u"ClipTest")), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // Other keys of the Ex forms are stores of their own.
    DWORD seven = 7;
    // The same value name with a different number, 7, shows whether the two keys are kept apart:
    // the plain call below must still find 3.
    ASSERT_EQ(SetPrinterDataExW(p.h, u"DsDriver", u"WMInfoCnt", REG_DWORD, reinterpret_cast<LPBYTE>(&seven), 4),
              static_cast<DWORD>(ERROR_SUCCESS));
    DWORD value = 0, type = 0;
    ASSERT_EQ(GetPrinterDataW(p.h, const_cast<LPWSTR>(u"WMInfoCnt"), &type, reinterpret_cast<LPBYTE>(&value), 4, &need),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 3u);
    // The Ex form needs a key name; an empty one is refused and does not fall back to the default
    // store.
    EXPECT_EQ(GetPrinterDataExW(p.h, u"", u"WMInfoCnt", &type, nullptr, 0, &need),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // The data is the printer's key in the machine's registry, where the driver looks for it.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                            u"System\\CurrentControlSet\\Control\\Print\\Printers\\ZELTOR TL8810\\PrinterDriverData", 0,
                            KEY_READ, &k),
              ERROR_SUCCESS);
    DWORD cb = 0;
    // Unlike GetPrinterDataW, the registry call succeeds when asked only for the size.
    EXPECT_EQ(RegQueryValueExW(k, u"DD-FixSetting", nullptr, nullptr, nullptr, &cb), ERROR_SUCCESS);
    EXPECT_EQ(cb, 451u);
    RegCloseKey(k);
}

TEST_F(Spooler, PrinterDataEnumeratesInTheOrderSet) {
    Printer p;
    ASSERT_TRUE(Open(kPrinter, p, PRINTER_ALL_ACCESS));
    DWORD nameBytes = 0, dataBytes = 0, type = 0;
    // An empty store has no item 0, so a caller's loop ends at its first call.
    EXPECT_EQ(EnumPrinterDataW(p.h, 0, nullptr, 0, &nameBytes, &type, nullptr, 0, &dataBytes),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    std::string big(300, 'b');
    // Set first although its name sorts after "First-longer", so an alphabetical listing would
    // show up in the checks on items 0 and 1.
    SetPrinterDataW(p.h, const_cast<LPWSTR>(u"Second"), REG_BINARY, reinterpret_cast<LPBYTE>(big.data()), 300);
    DWORD one = 1;
    SetPrinterDataW(p.h, const_cast<LPWSTR>(u"First-longer"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4);
    // Asking with no buffers gives the largest sizes over all values, each found by itself: the
    // longest name comes from "First-longer", 13 * 2 = 26 bytes, and the longest data from
    // "Second".
    EXPECT_EQ(EnumPrinterDataW(p.h, 0, nullptr, 0, &nameBytes, &type, nullptr, 0, &dataBytes),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(nameBytes, 26u);  // "First-longer" and its NUL
    EXPECT_EQ(dataBytes, 300u);
    WCHAR name[32];
    std::vector<BYTE> data(300);
    // The name's size is counted in bytes both ways: 64 go in, and "Second" with its NUL gives 14
    // back.
    ASSERT_EQ(EnumPrinterDataW(p.h, 0, name, sizeof name, &nameBytes, &type, data.data(), 300, &dataBytes),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::u16string(name), u"Second");
    EXPECT_EQ(nameBytes, 14u);
    EXPECT_EQ(dataBytes, 300u);
    // Item 1 holds 4 bytes and gets room for 3, so the call fails and names the size needed for
    // this item, no longer the maximum of all.
    ASSERT_EQ(EnumPrinterDataW(p.h, 1, name, sizeof name, &nameBytes, &type, data.data(), 3, &dataBytes),
              static_cast<DWORD>(ERROR_MORE_DATA));
    EXPECT_EQ(dataBytes, 4u);
    // There are two values, so index 2 is the first one past the end.
    EXPECT_EQ(EnumPrinterDataW(p.h, 2, name, sizeof name, &nameBytes, &type, data.data(), 300, &dataBytes),
              static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
}

TEST_F(Spooler, DriverFilesArePathsInThePrintersDriverFolder) {
    { std::ofstream(folder_ + "/ZELTOR_X.DLL") << "x"; }
    Printer p;
    ASSERT_TRUE(Open(kPrinter, p));
    DWORD need = 0;
    ASSERT_FALSE(GetPrinterDriverW(p.h, nullptr, 3, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(need);
    ASSERT_TRUE(GetPrinterDriverW(p.h, nullptr, 3, buf.data(), need, &need));
    const auto& d = As<DRIVER_INFO_3W>(buf);
    std::u16string folder;
    // Builds the expected spelling: "/tmp/driver" becomes "\tmp\driver\", ready for a file name.
    for (char c : folder_) folder += c == '/' ? u'\\' : static_cast<char16_t>(c);
    folder += u'\\';
    EXPECT_EQ(d.cVersion, 3u);
    EXPECT_EQ(std::u16string(d.pName), kDriver);
    EXPECT_EQ(std::u16string(d.pEnvironment), u"Windows x64");
    EXPECT_EQ(std::u16string(d.pDriverPath), folder + u"ZELTOR_X.DLL");
    // The test itself wrote only ZELTOR_X.DLL; the other paths are expected in the record all the
    // same.
    EXPECT_EQ(std::u16string(d.pConfigFile), folder + u"ZELTOR_C.DLL");
    EXPECT_EQ(std::u16string(d.pDataFile), folder + u"ZELTOR_D.ZPD");
    std::vector<std::u16string> dependent;
    // The list is a run of NUL-terminated names closed by an empty one. Adding the length and 1
    // steps over the NUL to the next name, and an empty name ends the loop.
    for (const WCHAR* f = d.pDependentFiles; *f; f += std::char_traits<char16_t>::length(f) + 1) {
        ASSERT_TRUE(Inside(buf, f));
        dependent.emplace_back(f);
    }
    EXPECT_EQ(dependent.size(), 9u);
    EXPECT_EQ(dependent.front(), folder + u"ZELTOR_U.DLL");

    // The Windows path leads to the host file.
    HANDLE file = CreateFileW(d.pDriverPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE and not with null, so the test before
    // closing compares with that.
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);

    ASSERT_FALSE(GetPrinterDriverW(p.h, nullptr, 2, nullptr, 0, &need));
    // Reusing the buffer ends the life of the level 3 record, so d and its pointers must not be
    // used from here on.
    buf.assign(need, 0);
    ASSERT_TRUE(GetPrinterDriverW(p.h, nullptr, 2, buf.data(), need, &need));
    EXPECT_EQ(std::u16string(As<DRIVER_INFO_2W>(buf).pDriverPath), folder + u"ZELTOR_X.DLL");
    // Only the printer's own environment has a driver; another one fails with its own error even
    // though just the size was asked for.
    EXPECT_FALSE(GetPrinterDriverW(p.h, const_cast<LPWSTR>(u"Windows 4.0"), 1, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
    EXPECT_FALSE(GetPrinterDriverW(p.h, nullptr, 4, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));

    ASSERT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The size is in bytes while the vector counts characters of two bytes, hence the division.
    std::vector<WCHAR> dir(need / 2);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir.data()), need, &need));
    EXPECT_EQ(std::u16string(dir.data()), u"C:\\Windows\\System32\\spool\\drivers\\x64");
}

TEST_F(Spooler, ConnectionNamesAreOneKeyWithCommas) {
    std::u16string folder(folder_.begin(), folder_.end());
    // A backslash separates registry keys, so it is stored as a comma and \\srv\Shared becomes the
    // single key ",,srv,Shared". A comma in the name itself would make that ambiguous, and
    // installing refuses one.
    ASSERT_TRUE(PlatInstallPrinter(u"\\\\srv\\Shared", kDriver, folder.c_str(), kPort, nullptr));
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\,,srv,Shared", 0,
                            KEY_READ, &k),
              ERROR_SUCCESS);
    RegCloseKey(k);
    Printer p;
    ASSERT_TRUE(Open(u"\\\\SRV\\shared", p));
    // The lookup ignores case, but the record gives the spelling used at installation.
    EXPECT_EQ(std::u16string(As<PRINTER_INFO_4W>(Info(p.h, 4)).pPrinterName), u"\\\\srv\\Shared");
    EXPECT_EQ(As<PRINTER_INFO_2W>(Info(p.h, 2)).pDevMode, nullptr);  // installed without one
}

TEST_F(Spooler, ARemovedPrinterIsGoneWithItsUsersSettings) {
    Printer p;
    ASSERT_TRUE(Open(kPrinter, p, PRINTER_ALL_ACCESS));
    auto mine = MakeDevMode(DMPAPER_B5, 0, 0);
    PRINTER_INFO_9W nine{reinterpret_cast<LPDEVMODEW>(mine.data())};
    // Sets one thing kept for the user and, below, one kept for the printer, so that the removal
    // has both to clear away.
    ASSERT_TRUE(SetPrinterW(p.h, 9, reinterpret_cast<LPBYTE>(&nine), 0));
    DWORD one = 1;
    ASSERT_EQ(SetPrinterDataW(p.h, const_cast<LPWSTR>(u"Old"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
              static_cast<DWORD>(ERROR_SUCCESS));

    ASSERT_TRUE(PlatRemovePrinter(u"zeltor tl8810"));
    DWORD need = 0;
    // The handle stays open across the removal, but its printer is gone: the error is about the
    // name and not about the handle.
    EXPECT_FALSE(GetPrinterW(p.h, 2, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
    Printer again;
    EXPECT_FALSE(Open(kPrinter, again));
    EXPECT_FALSE(PlatRemovePrinter(kPrinter));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

    std::u16string folder(folder_.begin(), folder_.end());
    // Installing under the same name again would bring to light anything left from the first
    // printer. The variable can be reused because the failed open left its handle null.
    ASSERT_TRUE(PlatInstallPrinter(kPrinter, kDriver, folder.c_str(), kPort, nullptr));
    ASSERT_TRUE(Open(kPrinter, again));
    EXPECT_EQ(As<PRINTER_INFO_9W>(Info(again.h, 9)).pDevMode, nullptr);
    EXPECT_EQ(GetPrinterDataW(again.h, const_cast<LPWSTR>(u"Old"), nullptr, nullptr, 0, &need),
              static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(Spooler, DamagedStateIsAnErrorNotAShortRecord) {
    // A stored DEVMODE whose own sizes claim more than is there is not handed out.
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"System\\CurrentControlSet\\Control\\Print\\Printers\\ZELTOR TL8810",
                            0, KEY_ALL_ACCESS, &k),
              ERROR_SUCCESS);
    // The sizes in the DEVMODE still promise 64 private bytes, but only 54 are left. Handing it
    // out would make a caller such as DmBytes read 10 bytes past the end.
    std::vector<BYTE> cut(devMode_.begin(), devMode_.end() - 10);
    ASSERT_EQ(RegSetValueExW(k, u"Default DevMode", 0, REG_BINARY, cut.data(), static_cast<DWORD>(cut.size())),
              ERROR_SUCCESS);
    RegCloseKey(k);
    Printer p;
    ASSERT_TRUE(Open(kPrinter, p));
    // Only the DEVMODE is withheld; the rest of the record is still delivered.
    EXPECT_EQ(As<PRINTER_INFO_2W>(Info(p.h, 2)).pDevMode, nullptr);

    // A damaged machine hive fails the calls.
    { std::ofstream(root_.path() + "/registry/machine.hive", std::ios::trunc) << "not a hive"; }
    // Both a new open and the handle opened before the damage must report it, so an open handle
    // does not go on answering from what it read earlier.
    Printer broken;
    EXPECT_FALSE(Open(kPrinter, broken));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
    DWORD need = 0;
    EXPECT_FALSE(GetPrinterW(p.h, 2, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BADDB));
}

}  // namespace
