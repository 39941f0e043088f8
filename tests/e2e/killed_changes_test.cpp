// Each registry change a person or a tool makes (the sheet's OK, a preset saved, an import, a fix, the
// personal information) killed inside: the registry's test seam ends the process before its nth write
// or its nth step of storing the change, and the next process finds the registry all as it was before
// or all as the whole change leaves it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document_sheet.h"
#include "run_program.h"
#include "win/modules.h"
#include "win/registry.h"

namespace {

using namespace zt_pages;

void Dump(HKEY key, const std::u16string& path, std::string& out, int depth) {
    for (DWORD i = 0;; ++i) {
        WCHAR name[16384];
        DWORD chars = 16384, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &chars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::string data(size, '\0');
        chars = 16384;
        if (RegEnumValueW(key, i, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS)
            break;
        const std::u16string full = path + u":" + std::u16string(name, chars);
        out.append(reinterpret_cast<const char*>(full.data()), full.size() * 2);
        out += "=" + std::to_string(type) + ":" + data + "\n";
    }
    if (depth > 16) return;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        Dump(sub, path + u"\\" + std::u16string(name, chars), out, depth + 1);
        RegCloseKey(sub);
    }
}

class KilledChanges : public DocumentPages {
protected:
    // Every key and value of the machine's hive and the user's, as a new process reads them.
    static std::string Registry() {
        PlatDropMachineCaches();
        std::string out;
        Dump(HKEY_LOCAL_MACHINE, u"HKLM", out, 0);
        Dump(HKEY_CURRENT_USER, u"HKCU", out, 0);
        return out;
    }
    fs::path RegistryDir() const { return fs::path(root_.path()) / "registry"; }
    void Save(const fs::path& to) {
        fs::remove_all(to);
        fs::copy(RegistryDir(), to, fs::copy_options::recursive);
    }
    void Restore(const fs::path& from) {
        fs::remove_all(RegistryDir());
        fs::copy(from, RegistryDir(), fs::copy_options::recursive);
        PlatDropMachineCaches();
    }
    // Runs the change (a started process) whole, then again from the same registry killed at each of
    // its store steps and at writes spread over it: every run leaves the old registry or the new one.
    void KillTable(const std::function<pid_t()>& start) {
        const fs::path before = scratch_ / "registry-before";
        Save(before);
        const std::string old = Registry();
        ASSERT_EQ(zt::WaitProgram(start()), 0);
        const std::string whole = Registry();
        ASSERT_NE(whole, old) << "the change stores nothing";
        struct Table {
            const char* seam;
            int (*next)(int);
        } tables[] = {{"kill-store", [](int n) { return n + 1; }}, {"kill-write", [](int n) { return n + 1 + n / 3; }}};
        for (const Table& t : tables) {
            int killed = 0;
            for (int n = 1; n < 100000; n = t.next(n)) {
                Restore(before);
                const std::string seam = std::string(t.seam) + " " + std::to_string(n);
                setenv("ZELTOR_TEST_REGISTRY", seam.c_str(), 1);
                const pid_t pid = start();
                unsetenv("ZELTOR_TEST_REGISTRY");
                int status = 0;
                ASSERT_EQ(waitpid(pid, &status, 0), pid);
                const std::string now = Registry();
                EXPECT_TRUE(now == old || now == whole) << seam << ": the registry holds a part of the change";
                if (!WIFSIGNALED(status)) break;
                ++killed;
            }
            EXPECT_GT(killed, 0) << t.seam << " never landed inside the change";
        }
        Restore(before);
    }
    // A program of the driver folder started with the test's environment.
    static pid_t Start(const char* tool, std::vector<std::string> args) {
        args.insert(args.begin(), (fs::path(zt::BinDir()) / tool).string());
        return zt::StartProgram(args);
    }
};

TEST_F(KilledChanges, TheSheetsOk) {
    // The sheet opened and cancelled once: what its opening stores is stored before the table.
    ASSERT_EQ(Sheet({"--tab", "Basics", "--press", "cancel"}).exitCode, 0);
    KillTable([] {
        return Start("zui", {"docprops", "ZELTOR TL8810", "--tab", "Basics", "--type", "1011=3", "--tab", "Layout",
                             "--tab", "Finishing", "--press", "ok"});
    });
}

TEST_F(KilledChanges, APresetSaved) {
    ASSERT_EQ(Sheet({"--tab", "Basics", "--press", "cancel"}).exitCode, 0);
    KillTable([] {
        return Start("zui", {"docprops", "ZELTOR TL8810", "--tab", "Basics", "--type", "1011=2", "--click", "1133",
                             "--type", "1901=Kept", "--check", "1904=1", "--press", "ok", "--press", "cancel"});
    });
}

TEST_F(KilledChanges, AnImport) {
    const std::string file = (scratch_ / "copies.zsf").string();
    ASSERT_EQ(Tool("zsettings", {"export", "ZELTOR TL8810", file}).exitCode, 0);
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t at = text.find("\r\nnCopies=1\r\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 13, "\r\nnCopies=4\r\n");
    const size_t list = text.find("InterSheetListName=\"Per-Page List 3\"");
    ASSERT_NE(list, std::string::npos);
    text.replace(list, 36, "InterSheetListName=\"Imported\"");
    std::ofstream(file, std::ios::binary) << text;
    KillTable([&file] { return Start("zsettings", {"import", "ZELTOR TL8810", file}); });
}

TEST_F(KilledChanges, AFix) {
    const std::string file = (scratch_ / "fix.ini").string();
    std::ofstream(file) << "[FixSetting]\nSelectColor=Grayscale\n";
    KillTable([&file] { return Start("zsettings", {"fix", "ZELTOR TL8810", file}); });
}

TEST_F(KilledChanges, ThePersonalInformation) {
    const std::string file = (scratch_ / "person.ini").string();
    std::ofstream(file) << "[PersonalInfo]\nQZUserName=Robin\nQZSectionName=Sales\nBoxNum=12\n";
    const std::string path = zt::BinDir() + "/ZELTOR_U.DLL";
    HMODULE lib = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(lib, nullptr);
    using Import = LONG(WINAPI*)(LPCSTR printerName, LPCSTR path);
    auto personal = reinterpret_cast<Import>(GetProcAddress(lib, "DUVUROZ_PersonalInfoImport"));
    ASSERT_NE(personal, nullptr);
    // The import in a child process of its own: the test's process is the next one that looks.
    KillTable([&] {
        const pid_t pid = fork();
        if (pid == 0) _exit(personal("ZELTOR TL8810", file.c_str()) == 0 ? 0 : 1);
        return pid;
    });
    FreeLibrary(lib);
}

}  // namespace
