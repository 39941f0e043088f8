// The UI core's small services: application lists, the OS version code and the decimal parse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "test_root.h"
#include "media_lists.h"
#include "model_data.h"
#include "udc_module.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spooler.h"

#include <filesystem>
#include <fstream>

BOOL UduInstallDrvAPIIF(HMODULE module, LPCWSTR fileName);
BOOL UduIsPrinterInitialized(LPCWSTR printerName);

namespace {

TEST(UdcAppList, NamesQuotesAndLimits) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> names;
    };
    const Case cases[] = {
        {u"WINWORD.EXE, \"A,B.EXE\",ABCDEFGHIJKLMNOP", {u"WINWORD.EXE", u"A,B.EXE"}},  // 16 characters: skipped
        {u"  lead.exe ,x", {u"lead.exe ", u"x"}},                                      // blanks after a name stay
        {u"\"never closed", {}},
        {u"a,,b", {u"a", u"b"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        UdcAppList list{};
        UdcParseAppList(c.text.c_str(), list);
        ASSERT_EQ(list.count, c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) EXPECT_EQ(std::u16string(list.names[i]), c.names[i]);
    }
    UdcAppList many{};
    std::u16string sixty;
    for (int i = 0; i < 60; ++i) sixty += u"n,";
    UdcParseAppList(sixty.c_str(), many);
    EXPECT_EQ(many.count, 50u);
}

TEST(UdcHelpers, VersionCodes) {
    struct Case {
        DWORD major, minor;
        LONG code;
    };
    const Case cases[] = {{5, 0, 103}, {5, 1, 104}, {5, 2, 105}, {6, 1, -1}, {10, 0, -1}, {4, 0, 102}};
    for (const Case& c : cases) {
        PlatSetVersion(c.major, c.minor, 0);
        EXPECT_EQ(UduGetOSVersionCode(), c.code) << c.major << "." << c.minor;
    }
    PlatSetVersion(6, 1, 7601);
}

TEST(UdcHelpers, DecimalParse) {
    EXPECT_EQ(UduParseDecimal(u"  -42x"), -42);
    EXPECT_EQ(UduParseDecimal(u"+7"), 7);
    EXPECT_EQ(UduParseDecimal(u"x1"), 0);
    EXPECT_EQ(UduParseDecimal(nullptr), 0);
    EXPECT_EQ(UduParseDecimal(u"99999999999"), 0x7FFFFFFF);  // clamped, never wrapped
}

// The host program's version stamped into DEVMODEs: the product major version of a file's version
// resource (a library with product version 5.6 and file version 1.2), 0 for files without one.
TEST(UdcHelpers, ProductMajorVersionOfAFile) {
    const std::string bin = zt::BinDir();
    const std::string_view rctest = RCTEST_PATH;
    const std::u16string versioned(rctest.begin(), rctest.end());
    const std::u16string templates = std::u16string(bin.begin(), bin.end()) + u"/ZELTOR_S.DLL";
    const std::u16string core = std::u16string(bin.begin(), bin.end()) + u"/ZELTOR_C.DLL";
    WCHAR exe[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
    struct Case {
        const char* name;
        const WCHAR* file;
        DWORD major;
    } cases[] = {{"product 5.6, file 1.2", versioned.c_str(), 5},  {"the dialog templates, 1.0", templates.c_str(), 1},
                 {"a library without resources", core.c_str(), 0}, {"this program, without resources", exe, 0},
                 {"no such file", u"/nonexistent/HOST.EXE", 0},    {"no name", nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(UduProductMajorVersion(c.file), c.major) << c.name;
    WCHAR name[16] = {};
    DWORD major = 99;
    UduHostProgram(name, 16, &major);
    EXPECT_EQ(major, 0u) << "the test program has no version resource";
    EXPECT_EQ(std::u16string(name), u"duicore_test");
}

// The model data brings its media-type lists; a reload replaces them and a missing file leaves none.
TEST(UdcHelpers, ModelDataBringsItsMediaTypeLists) {
    const std::string bin = zt::BinDir();
    const std::u16string model = std::u16string(bin.begin(), bin.end()) + u"/ZELTOR_D.ZPD";
    for (int load = 0; load < 2; ++load) {
        ASSERT_TRUE(UduLoadDataFileFrom(model.c_str()));
        const MediaTypeLists* lists = UdcMediaTypeLists();
        ASSERT_NE(lists, nullptr);
        ASSERT_NE(lists->pOrientations, nullptr);
        std::vector<std::u16string> orientations;
        for (const OptionItem* row = lists->pOrientations; row->dwSize; ++row) orientations.emplace_back(row->szText);
        EXPECT_EQ(orientations, (std::vector<std::u16string>{u"Portrait", u"Landscape", u"Unknown"}));
        ASSERT_NE(lists->pTypes, nullptr);
        const OptionItem* last = lists->pTypes;
        while (last[1].dwSize) ++last;
        EXPECT_EQ(std::u16string(lists->pTypes[0].szText), u"Plain") << "the model's types first";
        EXPECT_EQ(std::u16string(last->szText), u"Unknown Type") << "then the catch-all";
        EXPECT_EQ(last->nValue, -1);
    }
    EXPECT_FALSE(UduLoadDataFileFrom(u"/nonexistent/ZELTOR_D.ZPD"));
    EXPECT_EQ(UdcMediaTypeLists(), nullptr);
}

class UdcFiles : public zt::MachineTest {
protected:
    // A library of that name beside this program, where the copy takes it from; the system folder made.
    static std::u16string LibraryBesideProgram(const char16_t* name) {
        WCHAR exe[MAX_PATH] = {};
        if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0) return {};
        std::u16string source(exe);
        source = source.substr(0, source.find_last_of(u"\\/") + 1) + name;
        HANDLE f = CreateFileW(source.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return {};
        DWORD wrote = 0;
        WriteFile(f, "new", 3, &wrote, nullptr);
        CloseHandle(f);
        CreateDirectoryW(u"C:\\Windows", nullptr);
        CreateDirectoryW(u"C:\\Windows\\System32", nullptr);
        return source;
    }
};

// The driver-interface library is copied into the system folder only when it is strictly newer, only
// from a regular file, and never onto a link.
TEST_F(UdcFiles, DriverInterfaceLibraryCopy) {
    const std::u16string source = LibraryBesideProgram(u"ZT_APIIF.DLL");
    ASSERT_FALSE(source.empty());
    const std::u16string target = u"C:\\Windows\\System32\\ZT_APIIF.DLL";
    EXPECT_TRUE(UduInstallDrvAPIIF(nullptr, u"ZT_APIIF.DLL"));  // no target yet: copied
    EXPECT_NE(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
    // The copy is as new as the source: not copied again, the target keeps what it has.
    DWORD wrote = 0;
    HANDLE f = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    WriteFile(f, "mine", 4, &wrote, nullptr);
    CloseHandle(f);
    EXPECT_TRUE(UduInstallDrvAPIIF(nullptr, u"ZT_APIIF.DLL"));
    f = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char bytes[8] = {};
    DWORD got = 0;
    ReadFile(f, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(f);
    EXPECT_EQ(std::string(bytes, got), "mine");
    // A link where the file goes is refused.
    DeleteFileW(target.c_str());
    const std::string hostTarget = root_.path() + "/drive_c/Windows/System32/ZT_APIIF.DLL";
    std::error_code ec;
    std::filesystem::create_symlink("/etc/hostname", hostTarget, ec);
    if (!ec) {
        EXPECT_FALSE(UduInstallDrvAPIIF(nullptr, u"ZT_APIIF.DLL"));
    }
    EXPECT_FALSE(UduInstallDrvAPIIF(nullptr, u"NO_SUCH.DLL"));
    DeleteFileW(source.c_str());
}

extern "C" BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM parameter);

// At a cache refresh a model with the interface library copies it into the system folder while the
// spooler impersonates the printing user: with the spooler's switch in the system folder the copy is
// made in the spooler's own context and the user's is taken again after it; without the switch the
// copy is made all the same.
TEST_F(UdcFiles, CacheRefreshCopiesTheInterfaceLibraryAndKeepsTheClientsContext) {
    const std::string bin = zt::BinDir();
    ASSERT_TRUE(UduLoadDataFileFrom((std::u16string(bin.begin(), bin.end()) + u"/ZELTOR_D.ZPD").c_str()));
    UdcEditableModel()->DAPI_PrintSupport = 1;
    const std::u16string source = LibraryBesideProgram(u"ZELDrvAPIIF.DLL");
    ASSERT_FALSE(source.empty());
    const std::u16string target = u"C:\\Windows\\System32\\ZELDrvAPIIF.DLL";
    ASSERT_TRUE(PlatImpersonate(u"printing", u"S-1-5-21-7-8-9-1100"));
    for (bool withSwitch : {false, true}) {
        SCOPED_TRACE(withSwitch ? "with the spooler's switch" : "without it");
        if (withSwitch)
            std::filesystem::copy_file(SPOOLSS_MODULE, root_.path() + "/drive_c/Windows/System32/spoolss.dll");
        DeleteFileW(target.c_str());
        EXPECT_TRUE(DrvPrinterEvent(const_cast<LPWSTR>(u"Any"), 5, 0, 0));  // PRINTER_EVENT_CACHE_REFRESH
        EXPECT_NE(GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES);
        WCHAR user[64] = {};
        DWORD n = 64;
        ASSERT_TRUE(GetUserNameW(user, &n));
        EXPECT_EQ(std::u16string(user), u"printing") << "the printing user's context again";
    }
    PlatRevert();
    DeleteFileW(source.c_str());
    UduFreeModuleState();
}

TEST_F(UdcFiles, InitializeDataIsCreatedAsZeroWhenMissing) {
    const std::string bin = zt::BinDir();
    const std::u16string folder(bin.begin(), bin.end());
    ASSERT_TRUE(PlatInstallPrinter(u"Fresh", u"ZELTOR TL8810", folder.c_str(), u"LPT1:", nullptr));
    {
        // The install initialised it; a printer from before that lacks the value.
        PRINTER_DEFAULTSW all = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Fresh"), &h, &all));
        EXPECT_EQ(DeletePrinterDataW(h, const_cast<LPWSTR>(u"InitializeData")), static_cast<DWORD>(ERROR_SUCCESS));
        ClosePrinter(h);
    }
    EXPECT_FALSE(UduIsPrinterInitialized(u"Fresh"));  // created 0
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Fresh"), &printer, nullptr));
    DWORD value = 7, type = 0, got = 0;
    EXPECT_EQ(GetPrinterDataW(printer, const_cast<LPWSTR>(u"InitializeData"), &type, reinterpret_cast<BYTE*>(&value), 4,
                              &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(value, 0u);
    ClosePrinter(printer);
    EXPECT_TRUE(UduIsPrinterInitialized(u"No Such Printer"));  // cannot be opened: counts as done
}

}  // namespace
