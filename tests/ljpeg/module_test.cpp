// ZELTOR_J as the rendering core uses it: loaded by its file in the driver folder, its one export
// bound by name, measure, encode, free.
#include "jpeg_test_util.h"
#include "test_root.h"
#include "win/modules.h"

#include <gtest/gtest.h>

namespace {

std::u16string DriverFile(const char* name) {
    const std::string path = zt::BinDir() + "/" + name;
    return std::u16string(path.begin(), path.end());
}

TEST(JpegModule, LoadsByNameAndEncodes) {
    HMODULE lib = LoadLibraryW(DriverFile("ZELTOR_J.DLL").c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    auto encode = reinterpret_cast<PFN_JPEG_ENCODESTART>(GetProcAddress(lib, "Jpeg_EncodeStart"));
    ASSERT_NE(encode, nullptr);
    EXPECT_NE(encode, &Jpeg_EncodeStart) << "bound the test's own copy instead of the library's";
    // The library exports nothing else, not even a process entry.
    EXPECT_EQ(GetProcAddress(lib, "DllMain"), nullptr);
    EXPECT_EQ(GetProcAddress(lib, "JpegMemoryStream"), nullptr);

    const jt::Picture pic = jt::MakePicture(64, 48, 24, 1, jt::Pattern::kPhoto);
    JpegEncodeParams p = jt::ParamsFor(pic, 95, 0);
    ASSERT_EQ(encode(&p, JPEG_MODE_MEASURE), 0);
    std::vector<BYTE> file(p.cbOutput);
    p.pOutput = file.data();
    ASSERT_EQ(encode(&p, JPEG_MODE_ENCODE), 0);
    EXPECT_EQ(p.cbOutput, file.size());
    EXPECT_EQ(file, jt::EncodeTwice(jt::ParamsFor(pic, 95, 0)).file);
    const jt::Decoded d = jt::Decode(file, jt::DecodeAs::kRgb);
    EXPECT_TRUE(d.ok) << d.message;
    EXPECT_EQ(d.width, 64);
    EXPECT_EQ(d.height, 48);

    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(GetModuleHandleW(u"ZELTOR_J.DLL"), nullptr);
}

}  // namespace
