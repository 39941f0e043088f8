// Overlay form files on the rendering core's side: registered paths from the user's key, the header
// check, the body load into a page store, and the capture of a held job into a form file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "rdr_job.h"
#include "rdr_output.h"
#include "installed_printer.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/security.h"
#include "win/spooler.h"

namespace fs = std::filesystem;

namespace {

// Copied into the device's printer name with its closing zero, and also the name under which the
// user's key and the ini section list the forms.
constexpr WCHAR kPrinter[] = u"Forms Printer";
constexpr WCHAR kDriver[] = u"ZELTOR TL8810 PCL XL";

using Bytes = std::vector<uint8_t>;

// i * 13 alone would repeat every 256 bytes, so swapped blocks would go unnoticed. The term i /
// 509 shifts the pattern: byte 0 is the seed, byte 512 is seed + 1 and byte 65,536 is seed + 128.
Bytes Pattern(size_t n, uint8_t seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 13 + i / 509);
    return v;
}

// A form header: magic, version, size, the rest zero apart from a mark in the name.
Bytes Header(const char* magic, WORD version, WORD size) {
    Bytes h(size, 0);
    std::memcpy(h.data(), magic, 4);
    // Version and size are stored low byte first, so 224 becomes E0 00.
    h[4] = static_cast<uint8_t>(version);
    h[5] = static_cast<uint8_t>(version >> 8);
    h[6] = static_cast<uint8_t>(size);
    h[7] = static_cast<uint8_t>(size >> 8);
    if (size > 20) h[16] = 'F';
    return h;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reads past the emulated file calls, directly from the host, so the result does not depend on the
// code under test. A missing file gives an empty vector.
Bytes ReadHost(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates, so a shorter file leaves no rest of the longer one a previous pass wrote.
void WriteHost(const fs::path& p, const Bytes& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes StoreBytes(PageStore* s) {
    Bytes out(s->cbEnd);
    DWORD got = 0;
    if (!out.empty()) {
        EXPECT_TRUE(Rdr_StoreRead(s, 0, out.data(), s->cbEnd, &got));
    }
    // Cut to what was really read, so a short read shows up as a difference in the comparison.
    out.resize(got);
    return out;
}

// Directory order is unspecified. The callers expect a single name, so they do not depend on it.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
}

class OverlayForms : public zt::MachineTest {
protected:
    void SetUp() override {
        // Install makes its own assertions. Without this wrapper a failure inside it would end
        // Install alone and SetUp would carry on without a printer.
        ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter, kDriver, 0));
        pdev_ = std::make_unique<RDR_PDEV>();
        pdev = pdev_.get();
        pdev->hPrinter = printer_;
        // Zero does not mean "no file" for this handle. The capture and TearDown both compare with
        // INVALID_HANDLE_VALUE, so it has to be set explicitly.
        pdev->hFormFile = INVALID_HANDLE_VALUE;
        std::memcpy(pdev->szPrinterName, kPrinter, sizeof kPrinter);
        store = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
        ASSERT_NE(store, nullptr);
        // The host folder behind C:\forms, which lets the tests place files that the loader sees
        // under their Windows path.
        forms = fs::path(root_.path()) / "drive_c" / "forms";
        fs::create_directories(forms);
    }
    void TearDown() override {
        Rdr_StoreFree(store);
        // Closes a form that a test opened and the capture did not consume.
        if (pdev->hFormFile != INVALID_HANDLE_VALUE) CloseHandle(pdev->hFormFile);
    }

    // Registers value "Form<n>" in the user's key of the printer.
    void Register(int n, const std::u16string& path, DWORD type = REG_SZ) {
        WCHAR keyPath[520];
        // Asks the same function for the key that the loader's printer name leads to, so writer
        // and reader agree on the path.
        ASSERT_TRUE(Rdr_UserKeyPath(kPrinter, keyPath));
        HKEY key = nullptr;
        ASSERT_EQ(Rdr_OpenUserRegistryKey(0, TRUE, keyPath, &key), ERROR_SUCCESS);
        // The number becomes a single digit, so n must lie between 0 and 9.
        const std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(path.c_str()),
                                 static_cast<DWORD>((path.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The store holds something a refused load must keep.
    void Prefill() {
        // Emptied first, because a body from an earlier pass may be longer than the ten bytes
        // written here and its tail would remain.
        Rdr_StoreClose(store, TRUE);
        const Bytes old = Pattern(10, 99);
        ASSERT_TRUE(Rdr_StoreWrite(store, 0, old.data(), 10));
    }

    RDR_PDEV* pdev = nullptr;
    PageStore* store = nullptr;
    fs::path forms;

private:
    zt::InstalledPrinter printer_;
    std::unique_ptr<RDR_PDEV> pdev_;
};

TEST_F(OverlayForms, TheUserKeyOfThePrinter) {
    WCHAR path[520];
    ASSERT_TRUE(Rdr_UserKeyPath(kPrinter, path));
    // The parts below Software are vendor, driver and printer. The driver name comes from the
    // installed printer, which is why an unknown printer has no path.
    EXPECT_EQ(std::u16string(path), u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\Forms Printer");
    EXPECT_FALSE(Rdr_UserKeyPath(u"No Such Printer", path)) << "no driver name";
}

TEST_F(OverlayForms, BodiesLoadWhole) {
    Register(1, u"C:\\forms\\a.zfo");
    // The sizes cover an empty body, a small one, exactly one and two blocks of 64 KB, and one
    // that ends inside a block.
    for (size_t n : {size_t(0), size_t(100), size_t(65536), size_t(131072), size_t(70000)}) {
        SCOPED_TRACE(n);
        const Bytes body = Pattern(n, static_cast<uint8_t>(n));
        // Version 1 goes with a 96-byte header and version 2 with 224. The body starts right
        // behind the header, so a wrong size would shift the loaded bytes.
        for (WORD version : {WORD(1), WORD(2)}) {
            WriteHost(forms / "a.zfo", Concat(Header("ZFO1", version, version == 1 ? 96 : 224), body));
            Prefill();
            ASSERT_TRUE(Rdr_LoadOverlayFile(pdev, store, 0)) << "index 0 is value Form1";
            EXPECT_EQ(StoreBytes(store), body);
        }
    }
    BYTE header[RDR_FORM_HEADER_MAX];
    ASSERT_TRUE(Rdr_ReadFormHeader(u"C:\\forms\\a.zfo", header));
    EXPECT_EQ(header[16], 'F');
    EXPECT_EQ(header[100], 0) << "a version-1 header ends at 96";
}

// On Windows NT 4.0 the form list is the printer's section of QZFORM.INI: the job reads its form
// from there, not from the user's key.
TEST_F(OverlayForms, OnWindowsNT4TheFormComesFromTheIniFile) {
    // The switch lasts as long as this object, here to the end of the test.
    zt::ActingAsNT4 nt4;
    // Different lengths and seeds, so the loaded bytes tell which source was used.
    const Bytes fromKey = Pattern(40, 1), fromIni = Pattern(60, 2);
    WriteHost(forms / "key.zfo", Concat(Header("ZFO1", 2, 224), fromKey));
    WriteHost(forms / "ini.zfo", Concat(Header("ZFO1", 2, 224), fromIni));
    // The user's key holds a valid form as well. Without it the test could not show that the key
    // is passed over.
    Register(1, u"C:\\forms\\key.zfo");
    CreateDirectoryW(u"C:\\Windows", nullptr);
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Form1", u"C:\\forms\\ini.zfo", u"C:\\Windows\\QZFORM.INI"));
    ASSERT_TRUE(Rdr_LoadOverlayFile(pdev, store, 0));
    EXPECT_EQ(StoreBytes(store), fromIni);
    // A position the section does not hold loads nothing.
    Prefill();
    // Index 1 stands for Form2, which the section lacks.
    EXPECT_FALSE(Rdr_LoadOverlayFile(pdev, store, 1));
}

TEST_F(OverlayForms, BadHeadersAreRefusedAndTheStoreKept) {
    Register(1, u"C:\\forms\\a.zfo");
    const Bytes body = Pattern(50, 1);
    // Each row breaks one thing in an otherwise loadable file: the magic, the pairing of version
    // and header size, or the length.
    struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"wrong magic", Concat(Header("ZFO2", 2, 224), body)},
        {"version 2 with size 96", Concat(Header("ZFO1", 2, 96), body)},
        {"version 1 with size 224", Concat(Header("ZFO1", 1, 224), body)},
        {"version 3", Concat(Header("ZFO1", 3, 224), body)},
        {"header cut short", Header("ZFO1", 2, 224)},
        {"empty file", {}},
    };
    // Row 4 is "header cut short": its header claims 224 bytes, but the file ends after 100. The
    // index depends on the order of the rows.
    cases[4].file.resize(100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteHost(forms / "a.zfo", c.file);
        Prefill();
        EXPECT_FALSE(Rdr_LoadOverlayFile(pdev, store, 0));
        // The header is checked before the store is touched, so the ten old bytes must still be
        // there after a refusal.
        EXPECT_EQ(StoreBytes(store), Pattern(10, 99));
    }
}

TEST_F(OverlayForms, RegisteredPathsMustNameAPlainFile) {
    // The files behind these paths are valid forms, so a refusal is owed to the path or the value
    // type and not to the content.
    const Bytes good = Concat(Header("ZFO1", 2, 224), Pattern(30, 2));
    WriteHost(forms / "a.zfo", good);
    // Lies outside the forms folder, as the target of the path with two dots.
    WriteHost(fs::path(root_.path()) / "drive_c" / "secret.zfo", good);
    fs::create_symlink(forms / "a.zfo", forms / "link.zfo");
    fs::create_directory_symlink(forms, fs::path(root_.path()) / "drive_c" / "linked");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. A loader
    // that opened it that way would hang instead of returning FALSE.
    ASSERT_EQ(mkfifo((forms / "pipe.zfo").c_str(), 0600), 0);
    const std::u16string host(root_.path().begin(), root_.path().end());
    const struct {
        const char* what;
        std::u16string path;
        DWORD type;
    } cases[] = {
        {"relative", u"forms\\a.zfo", REG_SZ},
        {"a share", u"\\\\server\\forms\\a.zfo", REG_SZ},
        {"a host path", host + u"/drive_c/forms/a.zfo", REG_SZ},
        {"up and out", u"C:\\forms\\..\\secret.zfo", REG_SZ},
        {"a folder", u"C:\\forms\\", REG_SZ},
        {"a wildcard", u"C:\\forms\\*.zfo", REG_SZ},
        {"a link to a form", u"C:\\forms\\link.zfo", REG_SZ},
        {"through a linked folder", u"C:\\linked\\a.zfo", REG_SZ},
        {"a pipe", u"C:\\forms\\pipe.zfo", REG_SZ},
        {"not a text value", u"C:\\forms\\a.zfo", REG_BINARY},
    };
    for (const auto& c : cases) {
        // The last row repeats the path that loads below and differs from it in the value type
        // alone.
        SCOPED_TRACE(c.what);
        Register(1, c.path, c.type);
        Prefill();
        EXPECT_FALSE(Rdr_LoadOverlayFile(pdev, store, 0));
        EXPECT_EQ(StoreBytes(store), Pattern(10, 99));
    }
    // The same form by its plain path loads; a missing value or a negative index loads nothing.
    Register(1, u"C:\\forms\\a.zfo");
    EXPECT_TRUE(Rdr_LoadOverlayFile(pdev, store, 0));
    // No Form2 was registered, so index 1 finds no value.
    EXPECT_FALSE(Rdr_LoadOverlayFile(pdev, store, 1));
    EXPECT_FALSE(Rdr_LoadOverlayFile(pdev, store, -1));
}

// A job another machine sent reads the forms its user registered for this printer as that machine
// names it (with this computer as its server); a job of this computer, the local ones.
TEST_F(OverlayForms, AJobFromAnotherMachineReadsThatUsersForms) {
    const Bytes local = Pattern(40, 3), remote = Pattern(60, 4);
    WriteHost(forms / "local.zfo", Concat(Header("ZFO1", 2, 224), local));
    WriteHost(forms / "remote.zfo", Concat(Header("ZFO1", 2, 224), remote));
    Register(1, u"C:\\forms\\local.zfo");
    WCHAR computer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    ASSERT_TRUE(GetComputerNameW(computer, &size));
    // For a job from elsewhere the key has one more level: this computer's name stands between
    // driver and printer.
    const std::u16string remoteKey =
        u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810 PCL XL\\" + std::u16string(computer) + u"\\Forms Printer";
    HKEY key = nullptr;
    ASSERT_EQ(Rdr_OpenUserRegistryKey(0, TRUE, remoteKey.c_str(), &key), ERROR_SUCCESS);
    const std::u16string path = u"C:\\forms\\remote.zfo";
    ASSERT_EQ(RegSetValueExW(key, u"Form1", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                             static_cast<DWORD>((path.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const struct {
        const char* what;
        // The loader finds the sending machine through this job number. Each recorded job has its
        // own, and 0 is left without a record, which counts as a local job.
        DWORD job;
        std::u16string machine;  // empty: this computer
        Bytes body;
    } cases[] = {
        {"a job of this computer", 8, u"", local},
        {"a job naming this computer", 9, u"\\\\" + std::u16string(computer), local},
        {"a job from another machine", 10, u"\\\\CLIENT7", remote},
        {"no job record", 0, u"", local},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.job) {
            // A null machine records the job as one of this computer.
            ASSERT_TRUE(
                PlatNoteJobFrom(pdev->hPrinter, c.job, u"doc", c.machine.empty() ? nullptr : c.machine.c_str()));
        }
        pdev->dwJobId = c.job;
        Prefill();
        // The index is 0 in each row and Form1 exists in both keys, so the machine alone decides
        // between the 40 local and the 60 remote bytes.
        ASSERT_TRUE(Rdr_LoadOverlayFile(pdev, store, 0));
        EXPECT_EQ(StoreBytes(store), c.body);
    }
}

class OverlayCapture : public OverlayForms {
protected:
    // The form file as the user-interface core hands it over: header written, position behind it.
    HANDLE OpenForm(const Bytes& header) {
        // OPEN_ALWAYS keeps an existing file, so a second call writes the same header over the old
        // one. The caller puts the handle into pdev->hFormFile, from where the capture takes it
        // over.
        HANDLE h = CreateFileW(u"C:\\forms\\new.zfo", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // The write leaves the file position at the end of the header, where the body has to
        // follow. EXPECT is used because ASSERT cannot return from a function with a result.
        EXPECT_TRUE(WriteFile(h, header.data(), static_cast<DWORD>(header.size()), &written, nullptr));
        return h;
    }
    // A segment of a job store: the body after some bytes of other pieces.
    PageSegment Segment(PageStore* job, const Bytes& body) {
        // The 300 bytes in front make a capture that ignores dwOffset produce a visibly wrong
        // body.
        const Bytes before = Pattern(300, 7);
        EXPECT_TRUE(Rdr_StoreWrite(job, 0, before.data(), 300));
        if (!body.empty()) {
            EXPECT_TRUE(Rdr_StoreWrite(job, 300, body.data(), static_cast<DWORD>(body.size())));
        }
        PageSegment s{};
        s.dwType = 1;
        // The segment merely points at the store. The test still owns it and frees it once the
        // segment is no longer used.
        s.pStore = job;
        s.dwOffset = 300;
        s.dwLength = static_cast<DWORD>(body.size());
        return s;
    }
};

TEST_F(OverlayCapture, TheJobBecomesTheFormBodyAndReadsBack) {
    const Bytes header = Header("ZFO1", 2, 224);
    // More than two 64 KB blocks, with a remainder, so the copy cannot succeed with a single full
    // block.
    const Bytes body = Pattern(140000, 5);
    PageStore* job = Rdr_StoreCreate(0x33, RDR_STORE_FILE);
    ASSERT_NE(job, nullptr);
    const PageSegment segment = Segment(job, body);
    pdev->hFormFile = OpenForm(header);
    ASSERT_TRUE(Rdr_WriteOverlayFile(pdev, &segment));
    EXPECT_EQ(pdev->hFormFile, INVALID_HANDLE_VALUE) << "the capture consumes the handle";
    // The file is expected to be 224 + 140,000 = 140,224 bytes, with the header unchanged in
    // front.
    EXPECT_EQ(ReadHost(forms / "new.zfo"), Concat(header, body));
    EXPECT_EQ(Names(forms), std::vector<std::string>{"new.zfo"}) << "nothing left beside it";
    // Registered, the captured form loads as an overlay.
    Register(1, u"C:\\forms\\new.zfo");
    // The round trip shows that the loader accepts what the capture writes, header included.
    ASSERT_TRUE(Rdr_LoadOverlayFile(pdev, store, 0));
    EXPECT_EQ(StoreBytes(store), body);
    Rdr_StoreFree(job);
}

TEST_F(OverlayCapture, AFailedCaptureLeavesNoHalfForm) {
    const Bytes header = Header("ZFO1", 2, 224);
    PageStore* job = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
    ASSERT_NE(job, nullptr);
    PageSegment segment = Segment(job, Pattern(1000, 3));
    // The store ends at 300 + 1,000 = 1,300, while the segment now reaches to 5,300.
    segment.dwLength = 5000;  // more than the store holds: the copy fails once the header is out
    pdev->hFormFile = OpenForm(header);
    EXPECT_FALSE(Rdr_WriteOverlayFile(pdev, &segment));
    EXPECT_EQ(pdev->hFormFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadHost(forms / "new.zfo"), header) << "the form as it was";
    EXPECT_EQ(Names(forms), std::vector<std::string>{"new.zfo"}) << "no partial file";

    // Discarded output writes nothing and keeps the handle; without a handle there is nothing to do.
    pdev->hFormFile = OpenForm(header);
    // The same segment is used again, but here the flag stops the capture before it takes the
    // handle, so closing it stays with the test.
    pdev->bDiscardOutput = 1;
    EXPECT_FALSE(Rdr_WriteOverlayFile(pdev, &segment));
    EXPECT_NE(pdev->hFormFile, INVALID_HANDLE_VALUE);
    pdev->bDiscardOutput = 0;
    CloseHandle(pdev->hFormFile);
    // Reset after closing, so that the next call sees no handle and TearDown does not close it a
    // second time.
    pdev->hFormFile = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(Rdr_WriteOverlayFile(pdev, &segment));
    Rdr_StoreFree(job);
}

TEST_F(OverlayCapture, CopyingClosesTheFileInEveryCase) {
    PageStore* job = Rdr_StoreCreate(0, RDR_STORE_MEMORY);
    ASSERT_NE(job, nullptr);
    PageSegment segment = Segment(job, Pattern(70000, 4));
    // The store ends at 70,300. A length of 70,000 from offset 300 fits exactly, and 80,000 runs
    // past the end.
    for (DWORD length : {70000u, 80000u}) {
        SCOPED_TRACE(length);
        segment.dwLength = length;
        // CREATE_ALWAYS empties the file on each pass, so the size checked after the loop belongs
        // to the refused copy and not to the good one before it.
        HANDLE h = CreateFileW(u"C:\\forms\\copy.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Rdr_CopyStoreToFile(&segment, h), length == 70000u ? TRUE : FALSE);
        // Rdr_CopyStoreToFile owns the handle from the call on, whether it succeeds or not, so a
        // caller must not close it again.
        EXPECT_FALSE(CloseHandle(h)) << "already closed";
    }
    EXPECT_EQ(ReadHost(forms / "copy.bin").size(), 0u) << "a segment past the store's end writes nothing";
    Rdr_StoreFree(job);
}

}  // namespace
