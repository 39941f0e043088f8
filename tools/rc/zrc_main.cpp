// zrc [-I dir]... [-l language] [-d depfile] -o output.cpp script.rc
// Compiles a resource script into the C++ source of a library's resource table and, beside it, the
// blob of the resources' bytes that the source links in (output.bin). Errors are printed as
// "file:line: message" and leave no output behind.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "atomic_file.h"
#include "rc_compiler.h"

namespace {

int Usage() {
    fprintf(stderr, "usage: zrc [-I dir]... [-l language] [-d depfile] -o output.cpp script.rc\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    zrc::Options options;
    std::string output, depfile, script;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (a.size() > 2) {
                into = a.substr(2);
                return true;
            }
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string v;
        if (a.rfind("-I", 0) == 0) {
            if (!value(v)) return Usage();
            options.includeDirs.push_back(v);
        } else if (a.rfind("-o", 0) == 0) {
            if (!value(output)) return Usage();
        } else if (a.rfind("-d", 0) == 0) {
            if (!value(depfile)) return Usage();
        } else if (a.rfind("-l", 0) == 0) {
            if (!value(v)) return Usage();
            char* end = nullptr;
            unsigned long lang = strtoul(v.c_str(), &end, 0);
            if (!end || *end || lang > 0xFFFF) return Usage();
            options.defaultLanguage = static_cast<uint16_t>(lang);
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (script.empty()) {
            script = a;
        } else {
            return Usage();
        }
    }
    if (script.empty() || output.empty()) return Usage();

    zrc::Result result;
    std::string error;
    if (!zrc::CompileFile(script, options, result, error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // The blob first, so the source that names it is written only once it is there; the source names it
    // by its whole path, so that it compiles from any folder.
    std::error_code ec;
    const std::string blobPath = std::filesystem::absolute(zrc::BlobPathFor(output), ec).string();
    const std::vector<uint8_t> blob = zrc::EmitBlob(result);
    if (ec || !ztool::WriteFileAtomic(blobPath, blob.data(), blob.size())) {
        fprintf(stderr, "%s: cannot write the output\n", blobPath.c_str());
        return 1;
    }
    if (!zrc::WriteFileAtomic(output, zrc::EmitCpp(result, script, blobPath, blob))) {
        unlink(blobPath.c_str());
        fprintf(stderr, "%s: cannot write the output\n", output.c_str());
        return 1;
    }
    if (!depfile.empty() && !zrc::WriteFileAtomic(depfile, zrc::EmitDepfile(output, result))) {
        fprintf(stderr, "%s: cannot write the dependency file\n", depfile.c_str());
        return 1;
    }
    return 0;
}
