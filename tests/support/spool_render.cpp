/*
 * Runs the interpreter over a spool file and gathers the numbered page images it leaves in the
 * output folder. The interpreter is looked up on each call; where it is absent, the result says so
 * and nothing is run. ReadPpmPage then loads a page written in binary PPM form, so that a test can
 * look at single pixels through Dark.
 */
#include "spool_render.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "run_program.h"
#include "test_root.h"

namespace zt {

namespace fs = std::filesystem;

static std::string InterpreterCandidate() {
    return (fs::path(SourceDir()) / ".." / "shared" / "tools" / "gpcl6").lexically_normal().string();
}

std::string InterpreterPath() {
    const std::string path = InterpreterCandidate();
    std::error_code ec;
    // A file without execute permission counts as absent too.
    return fs::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0 ? path : std::string();
}

bool ToolAbsent(const std::string& what) {
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; either way the caller is told to skip.
    if (ci && std::string(ci) == "true")
        ADD_FAILURE() << what << " is absent; CI=true needs it to check what is printed";
    return true;
}

Rendered RenderSpoolFile(const std::string& path, const std::string& outDir, int dpi, const std::string& device) {
    Rendered r;
    const std::string interpreter = InterpreterPath();
    if (interpreter.empty()) {
        r.output = "the PCL XL interpreter " + InterpreterCandidate() + " is absent: not rendered";
        ToolAbsent("the PCL XL interpreter " + InterpreterCandidate());
        return r;
    }
    r.available = true;
    std::error_code ec;
    fs::create_directories(outDir, ec);
    // Pages of an earlier run would otherwise be collected below as if this run had written them.
    for (const fs::directory_entry& e : fs::directory_iterator(outDir, ec))
        if (e.path().filename().string().rfind("page-", 0) == 0) fs::remove(e.path(), ec);
    const std::string ext = device.rfind("png", 0) == 0 ? ".png" : device.rfind("ppm", 0) == 0 ? ".ppm" : ".txt";
    const std::string pattern = (fs::path(outDir) / ("page-%d" + ext)).string();
    const ProgramRun run = RunProgram({interpreter, "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=" + device,
                                       "-r" + std::to_string(dpi), "-sOutputFile=" + pattern, path});
    r.output = run.output;
    std::string lower = run.output;
    // Going through unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    r.ok = run.exitCode == 0 && lower.find("error") == std::string::npos;
    if (run.exitCode != 0)
        r.output += "\n(interpreter exit code " + std::to_string(run.exitCode) +
                    (run.signal ? ", signal " + std::to_string(run.signal) : std::string()) + ")";
    // Pages are numbered from 1 without gaps, so the first missing number ends the list.
    for (int page = 1;; ++page) {
        const fs::path file = fs::path(outDir) / ("page-" + std::to_string(page) + ext);
        if (!fs::exists(file, ec)) break;
        r.pages.push_back(file.string());
    }
    return r;
}

RgbPage ReadPpmPage(const std::string& path) {
    RgbPage page;
    std::ifstream in(path, std::ios::binary);
    // The header: magic, width, height, maximum, with comment lines between.
    auto token = [&in]() {
        std::string t;
        while (in >> t && t[0] == '#') std::getline(in, t);
        return t;
    };
    const std::string magic = token();
    const int width = std::atoi(token().c_str()), height = std::atoi(token().c_str());
    token();
    // Exactly one whitespace byte parts the header from the pixels; skipping more could swallow
    // pixel bytes.
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0) return page;
    page.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    in.read(reinterpret_cast<char*>(page.pixels.data()), static_cast<std::streamsize>(page.pixels.size()));
    // A file that is too short leaves no pixels and a size of 0 x 0.
    if (!in)
        page.pixels.clear();
    else
        page.width = width, page.height = height;
    return page;
}

int RgbPage::Dark(int x, int y) const {
    const unsigned char* p =
        &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return std::min({p[0], p[1], p[2]});
}

}  // namespace zt
