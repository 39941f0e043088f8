// The host's fonts as a new process finds them: the list of the host's faces is kept in the machine root
// and used while the host's font folders are as they were, and walked again when a font was added to or
// removed from any of them, when another folder is named, or when the kept list is damaged. Each process
// is a forked child (the list is read once a process), asked which family a face name finds.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "test_root.h"
#include "win/gdi.h"

namespace {

namespace fs = std::filesystem;

const char* const kSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char* const kMono = "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf";

int EnumOne(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// In a new process with the host's font folders given by XDG_DATA_DIRS (and no fonts of the user's):
// whether the screen lists the family.
bool HostHasFamily(const std::string& dataDirs, const std::string& home, const char16_t* family) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_DATA_DIRS", dataDirs.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        HDC dc = GetDC(nullptr);
        LOGFONTW lf{};
        lf.lfCharSet = DEFAULT_CHARSET;
        std::char_traits<char16_t>::copy(lf.lfFaceName, family, std::char_traits<char16_t>::length(family) + 1);
        bool found = false;
        EnumFontFamiliesExW(dc, &lf, EnumOne, reinterpret_cast<LPARAM>(&found), 0);
        ReleaseDC(nullptr, dc);
        _exit(found ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class HostFonts : public zt::MachineTest {
protected:
    void SetUp() override {
        if (!fs::exists(kSans) || !fs::exists(kMono)) GTEST_SKIP() << "the host has no Liberation fonts";
        home_ = zt::ScratchDir("home");
        data_ = zt::ScratchDir("data");
        fs::create_directories(Fonts() / "nested");
        fs::copy_file(kSans, Fonts() / "sans.ttf");
    }
    fs::path Fonts() const { return fs::path(data_) / "fonts"; }
    bool Has(const char16_t* family) const { return HostHasFamily(data_, home_, family); }
    fs::path KeptList() const {
        for (const auto& entry : fs::recursive_directory_iterator(root_.path()))
            if (entry.path().filename() == "host-faces") return entry.path();
        return {};
    }

    std::string home_, data_;
};

TEST_F(HostFonts, TheKeptListFollowsTheHostsFolders) {
    ASSERT_TRUE(Has(u"Liberation Sans"));
    ASSERT_FALSE(KeptList().empty()) << "no host list kept in the machine root";
    EXPECT_TRUE(Has(u"Liberation Sans")) << "from the kept list";
    EXPECT_FALSE(Has(u"Liberation Mono"));

    struct Step {
        const char* what;
        std::function<void()> change;
        bool sans, mono;
    } steps[] = {
        {"a font added to a folder below the named one", [&] { fs::copy_file(kMono, Fonts() / "nested" / "mono.ttf"); },
         true, true},
        {"a font removed", [&] { fs::remove(Fonts() / "sans.ttf"); }, false, true},
        {"the kept list damaged",
         [&] {
             const fs::path kept = KeptList();
             fs::resize_file(kept, fs::file_size(kept) / 2);
         },
         false, true},
        {"the font put back and the kept list emptied",
         [&] {
             fs::copy_file(kSans, Fonts() / "sans.ttf");
             std::ofstream(KeptList(), std::ios::trunc);
         },
         true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        EXPECT_EQ(Has(u"Liberation Sans"), s.sans);
        EXPECT_EQ(Has(u"Liberation Mono"), s.mono);
        // The same again from the list kept by that process.
        EXPECT_EQ(Has(u"Liberation Sans"), s.sans);
        EXPECT_EQ(Has(u"Liberation Mono"), s.mono);
    }
}

TEST_F(HostFonts, AnotherFolderNamedIsWalked) {
    ASSERT_TRUE(Has(u"Liberation Sans"));
    const std::string other = zt::ScratchDir("other");
    fs::create_directories(fs::path(other) / "fonts");
    fs::copy_file(kMono, fs::path(other) / "fonts" / "mono.ttf");
    EXPECT_TRUE(HostHasFamily(data_ + ":" + other, home_, u"Liberation Mono"));
    EXPECT_FALSE(HostHasFamily(data_, home_, u"Liberation Mono"));
}

}  // namespace
