// Feeds arbitrary bytes to the reader of the command file ("ZELTOR_M.ZPD"): its page-start, job-start
// and job-end sections and the encryption section, into a device record, then frees the tables.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "command_file.h"

namespace {

std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/command_file_fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_path = std::string(tmpl) + "/ZELTOR_M.ZPD";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    auto pdev = std::make_unique<RDR_PDEV>();
    const std::u16string path(g_path.begin(), g_path.end());
    Pjl_LoadCommandFileFrom(pdev.get(), path.c_str());
    Pjl_FreeCommandTables(pdev.get());
    return 0;
}
