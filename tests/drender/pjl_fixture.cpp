/*
 * Backs the PJL tests with a throwaway model, a scratch printer and a memory store that captures
 * output. SetUp builds these and then calls UseModel, which writes model source, compiles it to
 * disk, loads it and reads its encryption tables. Tests may call UseModel again to swap models.
 * They then fill device fields with PutWide and PutSecret, expand placeholders through Expand and
 * its wrappers, or read captured bytes with Written. Model data and encryption settings are global
 * to the process, so TearDown resets them for the next test.
 */
#include "pjl_fixture.h"

#include <cstring>
#include <fstream>

#include "model_lookups.h"
#include "password_codec.h"
#include "pjl_encryption.h"
#include "pjl_placeholders.h"
#include "win/spooler.h"
#include "zpd_reader.h"
#include "zpdc.h"

namespace pt {

// A failed ASSERT returns from this function only; the caller carries on, so a compile error shows
// up here first and again when the model is loaded. The stream closes on return, which completes
// the file before anyone opens it.
void CompileTo(const std::string& source, const std::string& fileName, const std::string& path) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(CompileZpd(source, fileName, bytes, error)) << error;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

std::string ModelSource(const ModelOptions& o) {
    const std::string data = zt::SourceDir() + "/data/";
    std::string s;
    s += "include \"" + data + "kinds.zpds\"\n";
    s += "include \"" + data + "model/encryption.zpds\"\n";
    s += "include \"" + data + "model/pjl_machines.zpds\"\n";
    // The features text is pasted unchanged inside the block, so it must already be valid setting
    // lines.
    s += "settings FeatureSetting\n  Staple = Enable\n" + o.features + "\nend\n";
    s += "settings DevInfo\n  PrintableWidth = 3200\n";
    // With an empty option the key is left out altogether, which lets a test cover a model that
    // doesn't declare it.
    if (!o.machineEncryption.empty()) s += "  MachineEncryption = " + o.machineEncryption + "\n";
    s += "end\n";
    s += R"(
key PaperSize paper
  default A4
  item name=A4 text="A4" code=9 width=2100 length=2970 margins=[42 42 42 42] area_switch=1 param="A4,A4" feed_dir=1
  item name=A3 text="A3" code=8 width=2970 length=4200 margins=[42 42 42 42] area_switch=1 param="A3,A3" feed_dir=2
  item name=UserPaper text="Custom" code=256 width=889 length=1270 max_width=3200 max_length=4880 margins=[42 42 42 42] area_switch=1 param="CUSTOM,USR"
end
key UserPaper_Width
  range min=889 max=3200 default=2100
end
key UserPaper_Length
  range min=1270 max=4880 default=2970
end
key MediaType option
  default Plain
  item name=Plain text="Plain" value=1 param="PLAIN"
  item name=Heavy text="Heavy" value=4 param="HEAVY1"
  item name=Coated text="Coated" value=7 param="COATED1"
end
key MediaWeight short_option
  default W64
  item name=W52 text="52-63" value=1 param="52-63"
  item name=W64 text="64-105" value=2 param="64-105"
end
key MediaColor short_option
  default White
  item name=White text="White" value=1 param="WHITE"
  item name=Pink text="Pink" value=4 param="PINK"
end
key InTray option
  default InTrayAuto
  item name=InTrayAuto text="Auto" value=7 word24=1 param="AUTO"
  item name=InTray1 text="Tray 1" value=257 word24=1 param="TRAY1"
  item name=InTray2 text="Tray 2" value=258 word24=1 param="TRAY2"
end
key ALL_InTray option
  default InTrayAuto
  item name=InTrayAuto value=7 param="AUTO"
  item name=InTray1 value=257 param="TRAY1"
  item name=InTray2 value=258 param="TRAY2"
  item name=PITray2 value=1002 param="INSERTER2"
end
key OutputTray short_option
  default OutAuto
  item name=OutAuto text="Auto" value=0 param="AUTO"
  item name=OutTop text="Top" value=1 param="TOP"
  item name=OutStacker text="Stacker" value=2 param="STACKER"
end
key PaperArrangement short_option
  default Off
  item name=Off text="Off" value=0 param="NONE"
  item name=Alternate text="Alternate" value=1 param="ALTERNATE"
end
)";
    return s;
}

// Order matters: the printer must be installed before it can be opened, and the settings are
// cleared before UseModel, which carries the current key ids over into the new model's settings.
void PjlTest::SetUp() {
    owned_ = new RDR_PDEV();
    pdev = owned_;
    pdev->wSignature = pdev->wSignature2 = RDR_PDEV_SIGNATURE;
    pdev->dwSize = sizeof(RDR_PDEV);
    // This points into the same object, so the device must not be copied or moved.
    pdev->pdmWork = &pdev->dmWork;
    capture_ = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
    ASSERT_NE(capture_, nullptr);
    pdev->bHoldJob = 1;
    pdev->pPageStore = capture_;

    std::u16string driver;
    for (char c : zt::ScratchDir("driver")) driver += static_cast<char16_t>(c);
    ASSERT_TRUE(PlatInstallPrinter(kPrinterName, u"ZELTOR TL8810 PCL XL", driver.c_str(), u"LPT1:", nullptr));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinterName), &printer, &defaults));
    pdev->hPrinter = printer;
    Pjl_SetEncryptionSettings(nullptr);
    UseModel(ModelOptions{});
}

// GoogleTest runs this even when an ASSERT stopped SetUp early, hence the checks on the store and
// the printer.
void PjlTest::TearDown() {
    while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    SetEncryptionConfig(nullptr);
    Pjl_SetEncryptionSettings(nullptr);
    if (capture_) Rdr_StoreFree(capture_);
    if (printer) ClosePrinter(printer);
    delete owned_;
}

void PjlTest::UseModel(const ModelOptions& options) {
    while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    folder = zt::ScratchDir("model") + "/";
    const std::string path = folder + "ZELTOR_D.ZPD";
    CompileTo(ModelSource(options), folder + "model.zpds", path);
    std::u16string wide;
    // Widens byte by byte, which is right only for ASCII paths.
    for (char c : folder) wide += static_cast<char16_t>(c);
    ASSERT_TRUE(Rdr_LoadModelDataFrom(wide.c_str()));
    std::u16string file = wide + u"ZELTOR_D.ZPD";
    ZpdFile* zpd = ZpdOpen(file.c_str());
    ASSERT_NE(zpd, nullptr);
    // Copied by value, because the read below changes the settings and a kept pointer would no
    // longer show the earlier ids.
    PjlEncryptionSettings keep = *Pjl_GetEncryptionSettings();
    Rdr_ReadUiEncryption(zpd);
    ZpdClose(zpd);
    // The machine tables come with the model; the command file's key ids stay.
    PjlEncryptionSettings now = *Pjl_GetEncryptionSettings();
    now.pjlKeyId = keep.pjlKeyId;
    now.pjlModelId = keep.pjlModelId;
    Pjl_SetEncryptionSettings(&now);
}

// An empty store skips the read, leaving got at 0 and the result empty. Otherwise the string is
// cut to the bytes actually read.
std::string PjlTest::Written() {
    std::string out(capture_->cbEnd, '\0');
    DWORD got = 0;
    if (!out.empty()) Rdr_StoreRead(capture_, 0, out.data(), capture_->cbEnd, &got);
    out.resize(got);
    Rdr_StoreClose(capture_, TRUE);
    return out;
}

PjlTest::Expansion PjlTest::Expand(const std::string& text) {
    std::vector<BYTE> value(1024, 0);
    DWORD length = 0;
    // Starts at -1 so that a test can tell when the call set no cipher.
    int cipher = -1;
    BOOL ok = Pjl_ExpandPlaceholder(pdev, text.c_str(), value.data(), 1024, &length, &cipher);
    // Built from the reported length, so zero bytes inside a value survive.
    return {ok, std::string(reinterpret_cast<const char*>(value.data()), length), cipher};
}

// Name X, src S, len -1, charset A and cipher N give "%s{S(X),-1,A,N}". A failed expansion is
// recorded but doesn't stop the test.
std::string PjlTest::Value(const std::string& name, const std::string& src, const std::string& len,
                           const std::string& charset, const std::string& cipher) {
    Expansion e = Expand("%s{" + src + "(" + name + ")," + len + "," + charset + "," + cipher + "}");
    EXPECT_TRUE(e.ok) << name;
    return e.value;
}

bool PjlTest::Fails(const std::string& name, const std::string& src) {
    return !Expand("%s{" + src + "(" + name + "),-1,A,N}").ok;
}

// Cuts long text to leave a zero terminator: a 10-byte field takes at most 8 bytes, or four
// characters. The field must hold at least 2 bytes, or the unsigned subtraction wraps.
void PjlTest::PutWide(void* field, size_t fieldBytes, const std::u16string& text) {
    std::memset(field, 0, fieldBytes);
    size_t bytes = std::min(text.size() * 2, fieldBytes - 2);
    std::memcpy(field, text.data(), bytes);
}

// Encodes in place in a zeroed buffer of the field's size, so a 16-byte field takes at most 15
// plain bytes. It needs the printer handle opened by SetUp, and returns the encoded length, where
// 0 counts as failure.
SHORT PjlTest::PutSecret(BYTE* field, size_t fieldBytes, const std::string& plain) {
    std::vector<BYTE> buffer(fieldBytes, 0);
    std::memcpy(buffer.data(), plain.data(), std::min(plain.size(), fieldBytes - 1));
    DWORD encoded = EncryptUIPassword(printer, buffer.data(), static_cast<DWORD>(fieldBytes));
    EXPECT_GT(encoded, 0u) << plain;
    std::memcpy(field, buffer.data(), fieldBytes);
    return static_cast<SHORT>(encoded);
}

}  // namespace pt
