// Fixtures of the model-data and constraint-data tests: sources compiled with the data compiler
// (with the model's record kinds from data/kinds.zpds), written to a scratch folder and opened
// through the reader; the model data freed by its own release.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model_data.h"
#include "test_root.h"
#include "zpd_reader.h"
#include "zpdc.h"

namespace mt {

using Bytes = std::vector<uint8_t>;

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::string Narrow(const WCHAR* s) {
    std::string out;
    while (*s != 0) out += static_cast<char>(*s++);
    return out;
}

// The source with the model's record kinds included ahead of it.
inline Bytes Compile(const std::string& source) {
    const std::string full = "include \"" + zt::SourceDir() + "/data/kinds.zpds\"\n" + source;
    Bytes out;
    std::string error;
    EXPECT_TRUE(CompileZpd(full, "fixture.zpds", out, error)) << error;
    return out;
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t Get32(const Bytes& b, size_t at) {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
}

// Offset of the key entry named key in compiled bytes (the directory as the compiler lays it out).
inline uint32_t EntryOf(const Bytes& b, const std::string& key) {
    for (uint32_t at = 8; at < Get32(b, 4);) {
        if (std::strncmp(reinterpret_cast<const char*>(&b[at]), key.c_str(), 32) == 0) return at;
        at = Get32(b, at + 48);
    }
    ADD_FAILURE() << "no key " << key;
    return 0;
}

struct CloseFile {
    void operator()(ZpdFile* f) const { ZpdClose(f); }
};
using File = std::unique_ptr<ZpdFile, CloseFile>;

struct FreeModel {
    void operator()(ModelData* m) const { FreeFeatureOptionLists(m); }
};
using Model = std::unique_ptr<ModelData, FreeModel>;

class ModelTest : public zt::MachineTest {
protected:
    std::string Write(const Bytes& bytes, const std::string& name = "ZELTOR_D.ZPD") {
        const std::string path = zt::ScratchDir("model" + std::to_string(files_++)) + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    File Open(const Bytes& bytes) {
        File f(ZpdOpen(Wide(Write(bytes)).c_str()));
        EXPECT_NE(f, nullptr);
        return f;
    }
    Model Load(const Bytes& bytes) {
        File f = Open(bytes);
        Model m(LoadFeatureOptionLists(f.get()));
        EXPECT_NE(m, nullptr);
        return m;
    }
    Model Load(const std::string& source) { return Load(Compile(source)); }
    static Bytes ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int files_ = 0;
};

// Records of a list up to its end record (the first with an empty name).
template <typename T>
size_t Count(const T* list) {
    size_t n = 0;
    while (list != nullptr && list[n].szName[0] != 0) ++n;
    return n;
}

}  // namespace mt
