// Feeds arbitrary text to the resource compiler as a script: preprocessor, expressions, every
// resource statement. Includes and resource files resolve inside a folder of its own, left empty.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "rc_compiler.h"

namespace {

std::string g_script;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/rc_parse_fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_script = std::string(tmpl) + "/fuzz.rc";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zrc::Options options;
    zrc::Result result;
    std::string error;
    zrc::CompileText(std::string_view(reinterpret_cast<const char*>(data), size), g_script, options, result, error);
    return 0;
}
