// The PJL composer's test setting: a fresh machine with an installed printer, a device record whose
// stream goes to a memory page store, and a small model of our own (compiled from a source given by
// the test, with the driver's real record kinds, key tables and machine tables) loaded as the
// rendering core's model data.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rdr_output.h"
#include "test_root.h"

namespace pt {

// Model settings a test varies; the rest of the fixture model is fixed.
struct ModelOptions {
    std::string features;           // extra "name = value" lines of FeatureSetting
    std::string machineEncryption;  // "AES", "DES", another word, or empty for no such setting
};

// Compiles a data-file source (includes resolved beside fileName) and writes it to path.
void CompileTo(const std::string& source, const std::string& fileName, const std::string& path);
// The source of the fixture model with the given options.
std::string ModelSource(const ModelOptions& options);

class PjlTest : public zt::MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the loaded model data (and this library's cipher configuration) by the fixture model.
    void UseModel(const ModelOptions& options);

    OEMDEV& dm() { return pdev->dmWork.DevMode.OEMDev; }
    DEVOPTION& devOption() { return pdev->dmWork.DevModeExt.DevOption; }

    // Every stream byte written since the last call.
    std::string Written();
    // Expands the first placeholder of text: {result, value (value length bytes), cipher kind}.
    struct Expansion {
        BOOL ok;
        std::string value;
        int cipher;
    };
    Expansion Expand(const std::string& text);
    // The value of "%s{SRC(NAME),LEN,CHARSET,CIPHER}" with the other fields as given; "" when it fails.
    std::string Value(const std::string& name, const std::string& src = "X", const std::string& len = "-1",
                      const std::string& charset = "A", const std::string& cipher = "N");
    bool Fails(const std::string& name, const std::string& src = "X");

    // A wide text into a UTF-16 field of the settings (any alignment), cut to its size.
    static void PutWide(void* field, size_t fieldBytes, const std::u16string& text);
    // A secret encoded into its field as the user-interface core stores it; the encoded length.
    SHORT PutSecret(BYTE* field, size_t fieldBytes, const std::string& plain);

    RDR_PDEV* pdev = nullptr;
    HANDLE printer = nullptr;
    std::string folder;  // where the fixture model lies

private:
    RDR_PDEV* owned_ = nullptr;
    PageStore* capture_ = nullptr;
};

inline constexpr char16_t kPrinterName[] = u"ZELTOR TL8810";

}  // namespace pt
