/*
 * Gives tests a private machine root through the ZELTOR_ROOT environment variable and prepares the
 * folders they work in. ScopedRoot makes the root and sets the variable, and ScratchDir reads it
 * back, so scratch and driver folders made while a root lives go away with it. The variable
 * belongs to the whole process, so nested roots must end in the reverse order of their creation.
 */
#include "test_root.h"

#include "run_program.h"
#include "win/kernel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zt {

ScopedRoot::ScopedRoot() : ScopedRoot(std::string()) {}

ScopedRoot::ScopedRoot(const std::string& parent) {
    const char* prev = std::getenv("ZELTOR_ROOT");
    if (prev) {
        hadPrevious_ = true;
        // Copied at once, because the setenv below may invalidate the pointer getenv returned.
        previous_ = prev;
    }
    const std::string in = !parent.empty() && access(parent.c_str(), W_OK | X_OK) == 0
                               ? parent
                               : std::filesystem::temp_directory_path().string();
    std::string tmpl = (std::filesystem::path(in) / "zeltor-test-XXXXXX").string();
    // mkdtemp writes the unique name over the six X in place, so it needs a writable buffer that
    // outlives the copy into path_.
    char* made = mkdtemp(tmpl.data());
    if (!made) std::abort();
    path_ = made;
    setenv("ZELTOR_ROOT", path_.c_str(), 1);
}

ScopedRoot::~ScopedRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    // A variable that was unset is removed again, not left empty.
    if (hadPrevious_)
        setenv("ZELTOR_ROOT", previous_.c_str(), 1);
    else
        unsetenv("ZELTOR_ROOT");
}

static std::string EnvOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

std::string BinDir() { return EnvOr("ZELTOR_BIN", ZELTOR_BIN_DEFAULT); }
std::string SourceDir() { return EnvOr("ZELTOR_SOURCE", ZELTOR_SOURCE_DEFAULT); }

std::string ScratchDir(const std::string& name) {
    std::string root = EnvOr("ZELTOR_ROOT", "/tmp");
    std::string dir = root + "/scratch/" + name;
    std::error_code ec;
    // A second call with the same name under one root empties the folder the first call returned,
    // so two driver folders cannot be held at once.
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string DriverFolderWith(std::initializer_list<std::string> standIns) {
    namespace fs = std::filesystem;
    const std::string folder = ScratchDir("driver");
    for (const auto& entry : fs::directory_iterator(BinDir())) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".DLL" || ext == ".ZPD" || ext == ".ZSF")
            fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
    }
    for (const std::string& file : standIns)
        fs::copy_file(file, fs::path(folder) / fs::path(file).filename(), fs::copy_options::overwrite_existing);
    return folder;
}

std::string DriverFolderWithFeatures(const std::vector<std::pair<std::string, std::string>>& lines,
                                     std::string* error) {
    namespace fs = std::filesystem;
    const std::string folder = DriverFolderWith({});
    const fs::path data = fs::path(ScratchDir("data"));
    fs::copy(fs::path(SourceDir()) / "data", data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path features = data / "model" / "features.zpds";
    std::string text = ReadWholeFile(features);
    for (const auto& [from, to] : lines) {
        const size_t at = text.find(from);
        if (at == std::string::npos) {
            *error = "no line \"" + from + "\" in " + features.string();
            return {};
        }
        // Replaces the first match only, and a later pair searches the text as already changed.
        text.replace(at, from.size(), to);
    }
    // The temporary stream closes at the end of the statement, so the compiler below reads the
    // complete file.
    std::ofstream(features, std::ios::binary | std::ios::trunc) << text;
    const ProgramRun run =
        RunProgram({BinDir() + "/zpdc", "-o", folder + "/ZELTOR_D.ZPD", (data / "zeltor_d.zpds").string()});
    if (run.exitCode != 0) {
        *error = run.output;
        return {};
    }
    return folder;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ActingAsNT4::ActingAsNT4() { PlatSetVersion(4, 0, 1381); }
// Sets fixed numbers, not a saved version, so instances should not be nested.
ActingAsNT4::~ActingAsNT4() { PlatSetVersion(6, 1, 7601); }

}  // namespace zt
