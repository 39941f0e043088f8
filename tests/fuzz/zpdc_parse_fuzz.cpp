// Feeds arbitrary text to the data compiler as an untrusted source: lexer, statements, kinds, keys,
// settings, sections, constraints and the layout. Includes resolve inside a folder of its own, left empty.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zpdc.h"

namespace {

std::string g_source;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/zpdc_parse_fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_source = std::string(tmpl) + "/fuzz.zpds";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out;
    std::string error;
    CompileZpd(std::string_view(reinterpret_cast<const char*>(data), size), g_source, out, error, false);
    return 0;
}
