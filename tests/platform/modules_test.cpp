/*
 * Checks the module loader by loading small test libraries and comparing what their entries wrote
 * with the expected sequence. The fixture names a log file through the environment, the libraries
 * append a line to it on attach and detach, and the tests read it back after their loads and
 * frees. Reference counts are thus observed indirectly: a load that adds no line took another
 * reference, and a free that adds none left the library in place. Loads and frees have to balance
 * within a test, because the loader's state belongs to the process and teardown looks for
 * leftovers.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_root.h"
#include "win/kernel.h"
#include "win/modules.h"

namespace {

// Widens byte by byte without decoding, so the result matches the real name only for ASCII text.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The slash makes this a path, so the lookup does not depend on the search used for bare names.
std::u16string Lib(const char* file) { return W(std::string(TESTLIB_DIR) + "/" + file); }

// Each test gets its own entry log and leaves no library loaded.
class Modules : public zt::MachineTest {
protected:
    // The variable has to be set before the first load, since the entries read it at the moment
    // they log.
    void SetUp() override {
        log_ = root_.path() + "/entry.log";
        setenv("ZELTOR_TESTLIB_LOG", log_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZELTOR_TESTLIB_LOG");
        unsetenv("ZELTOR_TESTLIB_REFUSE");
        EXPECT_EQ(GetModuleHandleW(u"TESTLIB_A.DLL"), nullptr) << "a test left TESTLIB_A loaded";
        EXPECT_EQ(GetModuleHandleW(u"TESTLIB_B.DLL"), nullptr) << "a test left TESTLIB_B loaded";
    }
    // Rereads the whole file on each call, so expectations are cumulative. If no entry has run,
    // the file does not exist and the result is an empty string.
    std::string Log() {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string log_;
};

// The cast is unchecked: Fn must match the export's real signature, and a missing export yields a
// null pointer that callers here would call at once.
template <class Fn>
Fn Proc(HMODULE h, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(h, name));
}

TEST_F(Modules, AttachOnFirstLoadDetachOnLastFree) {
    HMODULE h = LoadLibraryW(Lib("TESTLIB_A.DLL").c_str());
    ASSERT_NE(h, nullptr);
    // The same file gives the same handle and raises the count to 2, which is why two frees follow
    // and the first logs nothing.
    EXPECT_EQ(LoadLibraryW(Lib("TESTLIB_A.DLL").c_str()), h);
    EXPECT_EQ(Log(), "A attach\n");

    // DllMain saw the same HMODULE, and could already name its file.
    EXPECT_EQ(Proc<HINSTANCE (*)()>(h, "TestlibA_Self")(), reinterpret_cast<HINSTANCE>(h));
    EXPECT_EQ(std::u16string(Proc<const WCHAR* (*)()>(h, "TestlibA_FileName")()), Lib("TESTLIB_A.DLL"));
    EXPECT_EQ(Proc<int (*)()>(h, "TestlibA_Answer")(), 42);

    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), "A attach\n");
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), "A attach\nA detach\n");
    // Cleared first so that the error read below must come from this call, made with a handle
    // whose last reference is gone.
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    // A load after the last free is a first load again.
    h = LoadLibraryW(Lib("TESTLIB_A.DLL").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), "A attach\nA detach\nA attach\nA detach\n");
}

TEST_F(Modules, HandleFromAnAddressAndExtraReferences) {
    HMODULE h = LoadLibraryW(Lib("TESTLIB_A.DLL").c_str());
    ASSERT_NE(h, nullptr);
    auto answer = GetProcAddress(h, "TestlibA_Answer");
    HMODULE m = nullptr;
    // With the address flag the name argument is any address inside the module, here a function.
    // The count stays at 1, so this lookup needs no free of its own.
    ASSERT_TRUE(
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(answer), &m));
    EXPECT_EQ(m, h);
    ASSERT_TRUE(GetModuleHandleExW(0, u"testlib_a.dll", &m));  // takes a reference
    EXPECT_EQ(m, h);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), "A attach\n");
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), "A attach\nA detach\n");
    // m still holds the old handle here, so the null check proves that a failed lookup overwrites
    // it.
    EXPECT_FALSE(GetModuleHandleExW(0, u"testlib_a.dll", &m));
    EXPECT_EQ(m, nullptr);
}

TEST_F(Modules, RefusedAttachFailsTheLoadAndUnloads) {
    setenv("ZELTOR_TESTLIB_REFUSE", "A", 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(Lib("TESTLIB_A.DLL").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // A refused attach is still followed by a detach call, and the load leaves no reference to
    // free.
    EXPECT_EQ(Log(), "A attach\nA detach\n");
    EXPECT_EQ(GetModuleHandleW(u"TESTLIB_A.DLL"), nullptr);

    unsetenv("ZELTOR_TESTLIB_REFUSE");
    HMODULE h = LoadLibraryW(Lib("TESTLIB_A.DLL").c_str());
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), "A attach\nA detach\nA attach\nA detach\n");
}

TEST_F(Modules, EntryMayLoadAndFreeLibraries) {
    HMODULE b = LoadLibraryW(Lib("TESTLIB_B.DLL").c_str());
    ASSERT_NE(b, nullptr);
    // B logs before it loads A from inside its own entry, so the nested attach comes second.
    EXPECT_EQ(Log(), "B attach\nA attach\n");
    HMODULE a = GetModuleHandleW(u"TESTLIB_A.DLL");
    ASSERT_NE(a, nullptr);

    // A is held by B and by us: freeing B leaves A loaded until our own free.
    ASSERT_EQ(LoadLibraryW(Lib("TESTLIB_A.DLL").c_str()), a);
    EXPECT_TRUE(FreeLibrary(b));
    // B's entry frees A before logging its own detach. Without our extra reference, "A detach"
    // would come ahead of "B detach".
    EXPECT_EQ(Log(), "B attach\nA attach\nB detach\n");
    EXPECT_TRUE(FreeLibrary(a));
    EXPECT_EQ(Log(), "B attach\nA attach\nB detach\nA detach\n");
}

TEST_F(Modules, NamesMatchWithoutCaseAndBareNamesAreSearched) {
    const char* oldBin = std::getenv("ZELTOR_BIN");
    // Copied because setenv may invalidate the text getenv returned; afterwards oldBin serves just
    // as a was-it-set flag.
    std::string saved = oldBin ? oldBin : "";
    setenv("ZELTOR_BIN", TESTLIB_DIR, 1);
    HMODULE h = LoadLibraryW(u"TESTLIB_A.DLL");
    ASSERT_NE(h, nullptr);
    // Variants in case, with and without extension, bare and with a path. Each load takes the
    // count from 1 to 2 and the free returns it, so the log shows a single attach.
    const std::u16string names[] = {u"testlib_a.dll", u"TestLib_A", Lib("testlib_A.dll"), Lib("TESTLIB_A")};
    for (const auto& name : names) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(LoadLibraryW(name.c_str()), h);
        EXPECT_EQ(GetModuleHandleW(name.c_str()), h);
        EXPECT_TRUE(FreeLibrary(h));
    }
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(h, path, MAX_PATH);
    EXPECT_EQ(std::u16string(path, n), Lib("TESTLIB_A.DLL"));  // the file's own name, not the asked one
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(Log(), "A attach\nA detach\n");
    if (oldBin)
        setenv("ZELTOR_BIN", saved.c_str(), 1);
    else
        unsetenv("ZELTOR_BIN");
}

TEST_F(Modules, MissingFilesAndExportsFail) {
    struct Case {
        std::u16string name;
        DWORD error;
    };
    std::string notElf = root_.path() + "/NOTELF.DLL";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(notElf) << "not a library";
    const Case cases[] = {
        {u"NO_SUCH_LIBRARY.DLL", ERROR_MOD_NOT_FOUND},
        {Lib("NO_SUCH_LIBRARY.DLL"), ERROR_MOD_NOT_FOUND},
        {W(notElf), ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }

    HMODULE h = LoadLibraryW(Lib("TESTLIB_C.DLL").c_str());  // no DllMain: loads all the same
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Proc<DWORD (*)()>(h, "TestlibC_Value")(), 7u);
    // Only the library's own exports: not a name of a library it depends on, not an ordinal.
    for (LPCSTR name : {"NoSuchExport", "GetTickCount", reinterpret_cast<LPCSTR>(1)}) {
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(h, name), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
    EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(Modules, DataLoadsNeverRunTheEntry) {
    for (DWORD flags : {LOAD_LIBRARY_AS_DATAFILE, DONT_RESOLVE_DLL_REFERENCES}) {
        HMODULE data = LoadLibraryExW(Lib("TESTLIB_A.DLL").c_str(), nullptr, flags);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(Log(), "");
        EXPECT_NE(PlatModuleDlHandle(data), nullptr);
        // Both flags skip the entry, but just the datafile flag marks the module as data.
        EXPECT_EQ(PlatModuleIsData(data), flags == LOAD_LIBRARY_AS_DATAFILE);
        // An attach that did not run must not be paired with a detach when the module goes.
        EXPECT_TRUE(FreeLibrary(data));
        EXPECT_EQ(Log(), "");
    }

    // A data mapping beside a code load: the code load still runs the entry, the two stay apart.
    HMODULE data = LoadLibraryExW(Lib("TESTLIB_A.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMODULE code = LoadLibraryW(Lib("TESTLIB_A.DLL").c_str());
    ASSERT_NE(code, nullptr);
    EXPECT_NE(code, data);
    EXPECT_EQ(Log(), "A attach\n");
    EXPECT_FALSE(PlatModuleIsData(code));
    // The lookup by name finds the code module even though the data mapping was loaded first.
    EXPECT_EQ(GetModuleHandleW(u"TESTLIB_A.DLL"), code);
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_TRUE(FreeLibrary(code));
    EXPECT_EQ(Log(), "A attach\nA detach\n");
}

TEST_F(Modules, ExecutableNameAndCutNames) {
    char exe[4096];
    ssize_t len = readlink("/proc/self/exe", exe, sizeof exe);
    ASSERT_GT(len, 0);
    // readlink adds no NUL, so the string is built from the returned length.
    std::u16string expected = W(std::string(exe, static_cast<size_t>(len)));

    WCHAR buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    EXPECT_EQ(std::u16string(buf, n), expected);
    HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    n = GetModuleFileNameW(self, buf, MAX_PATH * 4);
    EXPECT_EQ(std::u16string(buf, n), expected);

    // Too small: nSize-1 characters and a NUL, the return is nSize, the last error says so.
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 5), 5u);
    EXPECT_EQ(std::u16string(buf), expected.substr(0, 4));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Exactly the length: no room for the NUL, so it is cut too.
    SetLastError(0);
    // The return equals the full length whether or not the name was cut, so the last error is what
    // tells the two apart.
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(expected.size())), expected.size());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    SetLastError(0);
    // The address of a local buffer stands in for a handle that belongs to no module.
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(buf), buf, MAX_PATH), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetModuleHandleW(u"NOT_LOADED.DLL"), nullptr);
}

TEST_F(Modules, ConcurrentLoadsKeepOneAttachPerLifetime) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            // Four threads make 200 load and free pairs, but overlapping ones share a lifetime, so
            // the number of logged pairs varies from run to run.
            for (int i = 0; i < 50; ++i) {
                HMODULE h = LoadLibraryW(Lib("TESTLIB_A.DLL").c_str());
                if (h) FreeLibrary(h);
            }
        });
    for (auto& t : threads) t.join();
    // Whatever the interleaving, attach and detach strictly alternate and end detached.
    std::istringstream lines(Log());
    // Holds the line that must come next and flips after each match: attach, detach passes and
    // ends on "A attach", while attach, attach stops at the second line.
    std::string line, expected = "A attach";
    bool any = false;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line, expected);
        expected = expected == "A attach" ? "A detach" : "A attach";
        any = true;
    }
    // An empty log would pass the alternation check without testing anything.
    EXPECT_TRUE(any);
    EXPECT_EQ(expected, "A attach");
}

}  // namespace
