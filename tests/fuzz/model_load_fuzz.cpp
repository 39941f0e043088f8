// Feeds arbitrary bytes to the rendering core's model load as the driver folder's "ZELTOR_D.ZPD": the
// option lists, the default paper, the device options, the vendor name and the PJL key tables, then
// releases it all.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "model_lookups.h"

namespace {

std::string g_folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/model_load_fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    g_folder = std::string(tmpl) + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = g_folder + "ZELTOR_D.ZPD";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const std::u16string folder(g_folder.begin(), g_folder.end());
    if (Rdr_LoadModelDataFrom(folder.c_str())) {
        Rdr_ModelValue(0);
        Rdr_ReleaseModelData();
    }
    return 0;
}
