// The settings import and export exports of the real library on installed printers: an export read
// back on another printer of the model, the header checks, refused files leaving the printer as it was,
// the fixed features, the default settings, the messages, and the zsettings program over them.
#include <gtest/gtest.h>
#include <unistd.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dproc_exports.h"
#include "settings/text/oemdev_keys.h"
#include "stores/settings_exports.h"
#include "settings/text/settings_text.h"
#include "installed_printer.h"
#include "oemdev.h"
#include "private_devmode.h"
#include "pjl_lines.h"
#include "run_program.h"
#include "test_root.h"
#include "win/devmode.h"
#include "win/errors.h"
#include "win/modules.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"

namespace {

// Tests the settings import and export functions by calling them from a loaded library and by
// running the zsettings, zui and zprint programs as child processes. A typical test exports a
// printer's settings to a text file, edits that text with Replace, imports it again and then
// compares the stored settings, the printer data or a new export. Fixtures install the printers,
// and the tests reach the private settings through fixed byte offsets from byte 224 of a DEVMODE
// buffer. The later tests kill imports, run two at once or make a registry write fail, and check
// that the stores agree on one file.
std::string Read(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a missing export shows up in the
    // caller's next check on its content.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Opening the stream truncates the file, so a test may reuse one name such as bad.zsf for cases of
// different length without a tail of the last one. The length comes from the string, which lets
// embedded zero bytes through.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// Changes the first match only. When the searched text is missing, the check fails and prints it,
// and the text comes back unchanged, so a changed export format is reported here and not just as
// an odd import result later.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Holds two installed printers, so that an export from one can be imported into the other, and the
// library functions bound by name. The tests call those functions in their own process.
class SettingsExports : public zt::MachineTest {
protected:
    // The library is loaded from printer A's folder but serves both printers, because the
    // functions take the printer's name. The printers must therefore be installed before the load.
    // A failed install or load ends the setup at once, before anything can call through a null
    // pointer.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(a_.Install(u"Office A"));
        ASSERT_NO_FATAL_FAILURE(b_.Install(u"Office B"));
        lib_ = LoadLibraryW((a_.folder() + u"/ZELTOR_U.DLL").c_str());
        ASSERT_NE(lib_, nullptr) << GetLastError();
        exportTo_ = Bind<PFN_DUVUROZ_Settings>("DUVUROZ_SettingExport");
        importFrom_ = Bind<PFN_DUVUROZ_Settings>("DUVUROZ_SettingImport");
        defaults_ = Bind<PFN_DUVUROZ_Settings>("DUVUROZ_DefaultSetting");
        fix_ = Bind<PFN_DUVUROZ_Settings>("DUVUROZ_FixSetting");
        message_ = Bind<PFN_DUVUROZ_GetErrorMsg>("DUVUROZ_GetErrorMsg");
        dir_ = zt::ScratchDir("settings");
    }
    // Runs even when SetUp stopped early, hence the check of lib_. The printers are closed while
    // the library is still loaded.
    void TearDown() override {
        a_.Close();
        b_.Close();
        if (lib_) FreeLibrary(lib_);
    }
    // A function that returns a value cannot use a fatal assertion, so a missing export only
    // records a failure and returns null. Tests that bind a function for themselves assert on the
    // pointer before they call it.
    template <class F>
    F Bind(const char* name) {
        auto f = reinterpret_cast<F>(GetProcAddress(lib_, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    std::string File(const char* name) const { return dir_ + "/" + name; }

    // The user's current DEVMODE of a printer, as an application gets it.
    std::vector<BYTE> DevMode(HANDLE printer, const char16_t* name) {
        // With mode 0 the call returns the byte count needed for the public and private parts
        // together, and the second call fills a buffer of that size. A failed size query falls
        // back to one byte, so that the buffer's data pointer can still be passed on.
        const LONG size = DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name), nullptr, nullptr, 0);
        EXPECT_GT(size, 0);
        std::vector<BYTE> dm(static_cast<size_t>(size > 0 ? size : 1));
        EXPECT_EQ(DocumentPropertiesW(nullptr, printer, const_cast<LPWSTR>(name),
                                      reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, DM_OUT_BUFFER),
                  IDOK);
        return dm;
    }
    // The private settings start 224 bytes into the buffer. Offsets used with this pointer, such
    // as 826 for the copies, count from there and not from the start of the DEVMODE.
    static BYTE* OemDev(std::vector<BYTE>& dm) { return dm.data() + 224; }
    // Stores changed private settings as the user's, the standard fields following them.
    void StoreUserDevMode(HANDLE printer, std::vector<BYTE>& dm, const char16_t* name) {
        // The order matters: the standard fields are brought in line first, the checksum is taken
        // next over the private settings as they will be stored, and only then is the buffer
        // written. A private byte changed after the checksum would leave it stale.
        auto update = Bind<PFN_Prc_UpdateCmnDModeArea>("Prc_UpdateCmnDModeArea");
        ASSERT_NE(update, nullptr);
        update(reinterpret_cast<DEVMODEW*>(dm.data()), reinterpret_cast<OEMDEV*>(OemDev(dm)), nullptr, FALSE, name);
        OEMDevStoreChecksum(reinterpret_cast<OEMDEV*>(OemDev(dm)));
        // Level 9 holds the current user's default DEVMODE and level 8 the printer-wide one. Both
        // get the same buffer, so the two levels cannot disagree about the settings under test.
        PRINTER_INFO_9W info = {reinterpret_cast<DEVMODEW*>(dm.data())};
        ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<BYTE*>(&info), 0));
        PRINTER_INFO_8W global = {reinterpret_cast<DEVMODEW*>(dm.data())};
        ASSERT_TRUE(SetPrinterW(printer, 8, reinterpret_cast<BYTE*>(&global), 0));
        // The user-interface core takes a printer's DEVMODE only beside its printer-wide block.
        auto reset = Bind<PFN_Prc_ResetDevDMode>("Prc_ResetDevDMode");
        ASSERT_NE(reset, nullptr);
        DEVMODEEXT ext{};
        // Only a block that cannot be read is replaced by a reset one. A readable block stays as
        // it is, so storing a DEVMODE does not wipe printer-wide settings made earlier.
        if (!ReadPrivateDevModeChunks(printer, &ext)) {
            reset(&ext);
            ASSERT_TRUE(WritePrivateDevModeChunks(printer, &ext));
        }
    }

    zt::InstalledPrinter a_, b_;
    HMODULE lib_ = nullptr;
    PFN_DUVUROZ_Settings exportTo_ = nullptr, importFrom_ = nullptr, defaults_ = nullptr, fix_ = nullptr;
    PFN_DUVUROZ_GetErrorMsg message_ = nullptr;
    std::string dir_;
};

// Follows the values from A through the file into B, compares the two private blocks field by
// field with the library's own key table, and then exports B to compare the two texts as well.
TEST_F(SettingsExports, AnotherPrinterOfTheModelGetsEveryCarriedField) {
    // Printer A's settings: the current ones with a changed value in every numeric field the text carries
    // (one that the user interface also offers, so that no rule of the driver takes it back).
    std::vector<BYTE> dm = DevMode(a_, u"Office A");
    BYTE* oem = OemDev(dm);
    struct Change {
        int offset, width;
        LONG value;
    } changes[] = {
        {826, 2, 7},   // nCopies
        {72, 1, 2},    // nOrientation: landscape
        {828, 1, 1},   // bCollate
        {5509, 1, 0},  // nColorMode
    };
    // Copies the low bytes of each LONG, which relies on little-endian order. The value 7 is
    // stored as 07 00 00 00, so a width of 2 puts 07 00 into the copies field and leaves the bytes
    // after it alone.
    for (const Change& c : changes) std::memcpy(oem + c.offset, &c.value, static_cast<size_t>(c.width));
    ASSERT_NO_FATAL_FAILURE(StoreUserDevMode(a_, dm, u"Office A"));
    // The reference is read back from the printer and not taken from dm, so that B is compared
    // with what A really holds after the store.
    const std::vector<BYTE> stored = DevMode(a_, u"Office A");

    ASSERT_EQ(exportTo_("Office A", File("a.zsf").c_str()), SETTINGS_OK);
    const std::string text = Read(File("a.zsf"));
    // The export starts with the three-byte UTF-8 byte order mark. The tests that build files from
    // an export keep it, unless they cut these three bytes off on purpose.
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(text.find("[DriverInfo]\r\nmodel=\"ZELTOR TL8810"), std::string::npos);
    EXPECT_NE(text.find("name=\"DD-SETTING\""), std::string::npos);
    EXPECT_EQ(text.find("bPassthruOff="), std::string::npos);  // a preset key
    // The leading line break ties the match to the start of a line, so that a longer key ending in
    // the same letters would not count.
    EXPECT_NE(text.find("\r\nnOutputMethod="), std::string::npos);

    const std::vector<BYTE> before = DevMode(b_, u"Office B");
    ASSERT_EQ(importFrom_("Office B", File("a.zsf").c_str()), SETTINGS_OK);
    std::vector<BYTE> after = DevMode(b_, u"Office B");
    const std::vector<BYTE>& source = stored;
    DWORD rows = 0;
    const OemDevKey* keys = OemDevKeys(&rows);
    // Walks the key table, so a field added to it is compared without a change here. Fields under
    // the three skipped conditions are left out of the comparison; a preset key is not in the
    // text, as the check on bPassthruOff shows.
    for (const OemDevKey& k : std::vector<OemDevKey>(keys, keys + rows)) {
        if (k.condition == C_PRESET || k.condition == C_ISHIFT2 || k.condition == C_CADJ2) continue;
        // The output size of the "same as paper" codes follows the paper (checked below).
        if (!std::strncmp(k.key, "sizOutPaper.", 12)) continue;
        for (int i = 0; i < k.count; ++i) {
            // Element i of a repeated field lies stride bytes after the one before it. For a field
            // at offset 826, element 0 is at byte 224 + 826 = 1050 of the DEVMODE buffer.
            const int off = 224 + k.offset + k.stride * i;
            EXPECT_EQ(std::memcmp(after.data() + off, source.data() + off, OemDevKeyWidth(k)), 0) << k.key << " " << i;
        }
    }
    // Shows that the import changed B at all. Without this check the field comparison would also
    // pass if both printers had held equal settings from the start.
    EXPECT_NE(std::memcmp(before.data() + 224 + 826, after.data() + 224 + 826, 2), 0);
    EXPECT_EQ(std::memcmp(after.data() + 224 + 106, after.data() + 224 + 76, 4), 0);  // sizOutPaper = sizPaper
    // The standard fields follow the private settings.
    const auto* pub = reinterpret_cast<const DEVMODEW*>(after.data());
    // Copies and orientation are also checked in the public part, because an application reads
    // them there and an import that changed only the private block would go unnoticed by it.
    EXPECT_EQ(pub->dmCopies, 7);
    EXPECT_EQ(pub->dmOrientation, DMORIENT_LANDSCAPE);
    // Exported again, B's file is A's.
    ASSERT_EQ(exportTo_("Office B", File("b.zsf").c_str()), SETTINGS_OK);
    // Removes the two output size lines, which may differ because B's size follows its paper. The
    // search for the line's end starts at at + 2 to step over the line break that begins the
    // match. If the key is on the last line, the erase runs to the end of the text.
    auto withoutOutputSize = [](std::string t) {
        for (const char* key : {"\r\nsizOutPaper.cx=", "\r\nsizOutPaper.cy="}) {
            const size_t at = t.find(key), end = t.find("\r\n", at + 2);
            if (at != std::string::npos) t.erase(at, end - at);
        }
        return t;
    };
    const std::string again = Read(File("b.zsf"));
    // Compares with == inside EXPECT_TRUE so that a failure does not print two whole settings
    // files.
    EXPECT_TRUE(withoutOutputSize(again) == withoutOutputSize(text));
}

// Feeds B a row of damaged files, each with its expected code, and then one unusual file that must
// be accepted. The accepted one shows that the refusals come from the damage and not from a
// printer that takes nothing.
TEST_F(SettingsExports, RefusedFilesLeaveThePrinterAsItWas) {
    ASSERT_EQ(exportTo_("Office A", File("a.zsf").c_str()), SETTINGS_OK);
    const std::string exported = Read(File("a.zsf"));
    // The printer's secrets are not in the file.
    EXPECT_EQ(exported.find("QuorvixDrvUserPass"), std::string::npos);
    EXPECT_EQ(exported.find("ReadCommunityName"), std::string::npos);
    // The base text asks for 9 copies where the printer has 1, so a refused import that stored its
    // settings anyway would show in B's DEVMODE.
    const std::string good = Replace(exported, "\r\nnCopies=1\r\n", "\r\nnCopies=9\r\n");
    // Drops the three bytes of the byte order mark for the file that is imported without one.
    const std::string body = good.substr(3);
    // The edited cases start from the good text and damage one place each, so the returned code
    // can be put down to that place. The UTF-16 case gives its length of 6 explicitly, because its
    // zero bytes would otherwise end the string after the bracket.
    struct Case {
        const char* name;
        std::string bytes;
        LONG code;
    } cases[] = {
        {"other version", Replace(good, "versionnum=1", "versionnum=2"), SETTINGS_OTHER_VERSION},
        {"other driver", Replace(good, "model=\"ZELTOR TL8810", "model=\"ZELTOR TL6600"), SETTINGS_OTHER_DRIVER},
        {"other language", Replace(good, "language=\"EN-US\"", "language=\"DE-DE\""), SETTINGS_OTHER_LANGUAGE},
        {"cut short", good.substr(0, good.size() / 2), SETTINGS_BAD_FILE},
        {"no document settings", Replace(good, "[OEMDEV]\r\n", "[OEMDEV2]\r\n"), SETTINGS_BAD_FILE},
        {"too many per-page entries", Replace(good, "[InterSheet1]\r\n", "[InterSheet1]\r\nISPerPageNum=100000\r\n"),
         SETTINGS_BAD_FILE},
        {"a count that is no number", Replace(good, "\r\nPaperCount=0", "\r\nPaperCount=two"), SETTINGS_BAD_FILE},
        {"an option count that is no number", Replace(good, "\r\nOptionCount=", "\r\nOptionCount=x"),
         SETTINGS_BAD_FILE},
        {"counted papers missing", Replace(good, "\r\nPaperCount=0", "\r\nPaperCount=5"), SETTINGS_BAD_FILE},
        {"a custom paper wider than the dialog takes",
         Replace(good, "\r\nPaperCount=0", "\r\nPaperCount=1\r\nname1=\"Wide\"\r\nwidth1=2147483647\r\nlength1=297000"),
         SETTINGS_BAD_FILE},
        {"not UTF-8", Replace(good, "name=\"DD-SETTING\"", "name=\"DD-\xFF\xFE\""), SETTINGS_BAD_FILE},
        {"UTF-16", std::string("\xFF\xFE[\0D\0", 6), SETTINGS_BAD_FILE},
        {"empty", "", SETTINGS_BAD_FILE},
    };
    // Read once before the loop and compared after each case, so a change that one refused file
    // left behind is caught in that case's trace.
    const std::vector<BYTE> before = DevMode(b_, u"Office B");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(File("bad.zsf"), c.bytes);
        EXPECT_EQ(importFrom_("Office B", File("bad.zsf").c_str()), c.code);
        EXPECT_EQ(DevMode(b_, u"Office B"), before);
    }
    // A file that does not exist gives the same code as one that cannot be understood.
    EXPECT_EQ(importFrom_("Office B", File("missing.zsf").c_str()), SETTINGS_BAD_FILE);
    // A language code in other case is the same language; a file without mark reads as well; a key the
    // settings do not have is passed over; secrets a file names are not taken.
    Write(File("lower.zsf"),
          Replace(Replace(Replace(body, "language=\"EN-US\"", "language=\"en-us\""), "\r\nnCopies=9\r\n",
                          "\r\nnCopies=9\r\nPTInfoEach[11].nValue=1\r\nnLaterSetting=5\r\n"),
                  "[AcquistionSetting]\r\n", "[AcquistionSetting]\r\nQuorvixDrvUserPass=\"0A0B\"\r\n"));
    ASSERT_EQ(importFrom_("Office B", File("lower.zsf").c_str()), SETTINGS_OK);
    std::vector<BYTE> after = DevMode(b_, u"Office B");
    // The value is copied out with memcpy because the buffer is bytes and a WORD pointer into it
    // need not be aligned. The expected 9 comes from the accepted file, since the refused ones
    // left the printer's old value.
    WORD copies;
    std::memcpy(&copies, OemDev(after) + 826, 2);
    EXPECT_EQ(copies, 9);
    BYTE pass[76];
    DWORD type = 0, got = 0;
    EXPECT_NE(GetPrinterDataW(b_, const_cast<LPWSTR>(u"QuorvixDrvUserPass"), &type, pass, sizeof pass, &got),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// The printer-wide block with one of its eight values cut short: every reader refuses it, so nothing
// reads the later values shifted and no import writes such a block back.
TEST_F(SettingsExports, APrinterWideBlockWithACutValueIsRefusedNotShifted) {
    // Exported while the printer-wide block is still whole. The later import thus gets a good
    // file, and its refusal can only come from the block.
    ASSERT_EQ(exportTo_("Office A", File("a.zsf").c_str()), SETTINGS_OK);
    DEVMODEEXT ext{};
    // Makes sure a whole block is stored and that ext holds its content, because the third value
    // is cut from ext below.
    if (!ReadPrivateDevModeChunks(a_, &ext)) {
        auto reset = Bind<PFN_Prc_ResetDevDMode>("Prc_ResetDevDMode");
        ASSERT_NE(reset, nullptr);
        reset(&ext);
        ASSERT_TRUE(WritePrivateDevModeChunks(a_, &ext));
    }
    // Reads the stored values one by one, each cut to the length the registry reports. A value
    // whose length changed makes the snapshots differ just as one with changed bytes does.
    auto values = [this] {
        std::vector<std::string> out;
        for (DWORD n = 1; n <= PRIVATE_DEVMODE_CHUNKS; ++n) {
            WCHAR name[20];
            PrivateDevModeChunkName(n, name);
            std::string bytes(PRIVATE_DEVMODE_CHUNK, '\0');
            DWORD type = 0, got = 0;
            GetPrinterDataW(a_, name, &type, reinterpret_cast<BYTE*>(bytes.data()), PRIVATE_DEVMODE_CHUNK, &got);
            out.push_back(bytes.substr(0, got));
        }
        return out;
    };
    WCHAR third[20];
    PrivateDevModeChunkName(3, third);
    // Values are numbered from 1, so the third starts two chunks into the block. Only its first
    // 1000 bytes are stored. A reader that simply joined the values would place the fourth and
    // later ones too early.
    ASSERT_EQ(SetPrinterDataW(a_, third, REG_BINARY, reinterpret_cast<BYTE*>(&ext) + 2 * PRIVATE_DEVMODE_CHUNK, 1000),
              static_cast<DWORD>(ERROR_SUCCESS));
    // Taken after the cut, so that the last check compares against the damaged state and shows
    // that the refused import neither repaired nor rewrote any value.
    const std::vector<std::string> cut = values();
    DEVMODEEXT read{};
    DWORD error = 0;
    // The reader must both fail and name the reason. The export and import then turn that failure
    // into their own code for an unreadable block.
    EXPECT_FALSE(ReadPrivateDevModeChunks(a_, &read, &error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(exportTo_("Office A", File("cut.zsf").c_str()), SETTINGS_READ_BLOCK);
    EXPECT_EQ(importFrom_("Office A", File("a.zsf").c_str()), SETTINGS_READ_BLOCK);
    EXPECT_EQ(values(), cut);
}

TEST_F(SettingsExports, BadArgumentsGetTheirCodes) {
    // None of these calls leaves an x.zsf behind, yet the import with a null name reports the
    // printer and not the missing file, so the printer's fault takes precedence. Overlong names
    // and paths of 300 characters must come back as codes too.
    EXPECT_EQ(exportTo_("No Such Printer", File("x.zsf").c_str()), SETTINGS_NO_PRINTER);
    EXPECT_EQ(importFrom_(nullptr, File("x.zsf").c_str()), SETTINGS_NO_PRINTER);
    EXPECT_EQ(exportTo_(std::string(300, 'P').c_str(), File("x.zsf").c_str()), SETTINGS_NO_PRINTER);
    EXPECT_EQ(exportTo_("Office A", (dir_ + "/no/such/folder/x.zsf").c_str()), SETTINGS_WRITE_FILE);
    EXPECT_EQ(exportTo_("Office A", std::string(300, 'f').c_str()), SETTINGS_WRITE_FILE);
}

TEST_F(SettingsExports, MessagesComeFromTheModelData) {
    const std::string seven = message_(SETTINGS_BAD_FILE);
    EXPECT_NE(seven.find("settings file cannot be read"), std::string::npos) << seven;
    // Code 12 gets a general text, while -1 and 16 get the text for codes that are not known, one
    // below the range and one above it.
    EXPECT_EQ(std::string(message_(12)), "The operation failed.");
    EXPECT_EQ(std::string(message_(-1)), "An unknown error occurred.");
    EXPECT_EQ(std::string(message_(16)), "An unknown error occurred.");
    EXPECT_NE(std::string(message_(SETTINGS_OTHER_DRIVER)).find("another printer driver"), std::string::npos);
}

TEST_F(SettingsExports, FixedFeaturesAreStoredForAllUsers) {
    // A colourMode of 0xFF means that the colour mode is not checked for that case. The pairs
    // value is the count expected in the stored list, and first is the name expected in its first
    // entry: nine keys give a count of 7, and the void colour choice gives an empty name.
    struct Case {
        const char* name;
        std::string profile;
        DWORD pairs;
        BYTE colourMode;
        const char* first;
    } cases[] = {
        {"grayscale", "[FixSetting]\nSelectColor=Grayscale\n", 2, 1, "SelectColor"},
        {"full colour is void", "[FixSetting]\nSelectColor=FullColor\n", 2, 0xFF, ""},
        {"seven pairs at most", "[FixSetting]\nK1=1\nK2=2\nK3=3\nK4=4\nK5=5\nK6=6\nK7=7\nK8=8\nK9=9\n", 7, 0xFF, "K1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> dm = DevMode(a_, u"Office A");
        // Sets the colour mode back to 0 in each round. The 1 expected for grayscale must then
        // come from the call under test and not from a value left by an earlier round.
        OemDev(dm)[5509] = 0;
        ASSERT_NO_FATAL_FAILURE(StoreUserDevMode(a_, dm, u"Office A"));
        Write(File("fix.ini"), c.profile);
        ASSERT_EQ(fix_("Office A", File("fix.ini").c_str()), SETTINGS_OK);
        FixSettingList list{};
        DWORD type = 0, got = 0;
        ASSERT_EQ(GetPrinterDataW(a_, const_cast<LPWSTR>(u"DD-FixSetting"), &type, reinterpret_cast<BYTE*>(&list),
                                  sizeof list, &got),
                  static_cast<DWORD>(ERROR_SUCCESS));
        // The whole list is stored whatever its count, so the value is 452 bytes long for each
        // case.
        EXPECT_EQ(got, 452u);
        // The unary plus makes a temporary copy. EXPECT_EQ takes its arguments by reference, and a
        // reference cannot be bound to a member of a packed structure.
        EXPECT_EQ(+list.dwCount, c.pairs);
        EXPECT_STREQ(list.Pairs[0].szName, c.first);
        std::vector<BYTE> now = DevMode(a_, u"Office A");
        if (c.colourMode != 0xFF) {
            EXPECT_EQ(OemDev(now)[5509], c.colourMode);
        }
    }
    // A section without keys changes nothing.
    SetPrinterDataW(a_, const_cast<LPWSTR>(u"DD-FixSetting"), REG_BINARY,
                    reinterpret_cast<BYTE*>(const_cast<char*>("x")), 1);
    // The value now holds a single marker byte. Storing even an empty list would replace it with
    // 452 bytes, so a length of 1 afterwards shows that the call left the value alone.
    Write(File("empty.ini"), "[FixSetting]\n");
    ASSERT_EQ(fix_("Office A", File("empty.ini").c_str()), SETTINGS_OK);
    DWORD type = 0, got = 0;
    BYTE kept[452];
    GetPrinterDataW(a_, const_cast<LPWSTR>(u"DD-FixSetting"), &type, kept, sizeof kept, &got);
    EXPECT_EQ(got, 1u);
}

TEST_F(SettingsExports, PersonalInformationGoesToTheUsersSettings) {
    auto personal = Bind<PFN_DUVUROZ_Settings>("DUVUROZ_PersonalInfoImport");
    ASSERT_NE(personal, nullptr);
    // The public user's server number 21 must not be stored, so 0 is expected. A named user with a
    // key gets the authentication switch 1 and the server 3 from the file, while one without a key
    // gets the switch 0.
    struct Case {
        const char* name;
        std::string profile;
        BYTE userKind, authSwitch;
        WORD server;
    } cases[] = {
        {"public user", "[PersonalInfo]\r\nQZUserName=Public\r\nServerSetting=21\r\n", 0, 1, 0},
        {"named user with key", "[PersonalInfo]\r\nQZUserName=alice\r\nQZUserKey=secret\r\nServerSetting=3\r\n", 1, 1,
         3},
        {"named user without key", "[PersonalInfo]\r\nQZUserName=bob\r\nQZUserKey=\r\n", 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> dm = DevMode(a_, u"Office A");
        // Clears the server number and the 84 password bytes from 9328 to 9411, which include the
        // two length bytes at 9410. Otherwise the key stored in the second case would still be
        // there in the third.
        std::memset(OemDev(dm) + 1858, 0, 2);
        std::memset(OemDev(dm) + 9328, 0, 84);  // no stored user password
        // Neither expected result is 9, so both a 0 and a 1 afterwards prove that the import wrote
        // the switch.
        OemDev(dm)[8902] = 9;
        ASSERT_NO_FATAL_FAILURE(StoreUserDevMode(a_, dm, u"Office A"));
        Write(File("personal.ini"), c.profile);
        ASSERT_EQ(personal("Office A", File("personal.ini").c_str()), SETTINGS_OK);
        PRINTER_INFO_9W* info = nullptr;
        DWORD need = 0;
        // The first call only asks for the size. Level 9 is then read directly, so the checks see
        // the user's stored settings and not a DEVMODE that the driver has merged or corrected.
        GetPrinterW(a_, 9, nullptr, 0, &need);
        std::vector<BYTE> buffer(need);
        ASSERT_TRUE(GetPrinterW(a_, 9, buffer.data(), need, &need));
        info = reinterpret_cast<PRINTER_INFO_9W*>(buffer.data());
        ASSERT_NE(info->pDevMode, nullptr);
        const BYTE* oem = reinterpret_cast<const BYTE*>(info->pDevMode) + 224;
        EXPECT_EQ(oem[9164], c.userKind);
        EXPECT_EQ(oem[8902], c.authSwitch);
        WORD server;
        std::memcpy(&server, oem + 1858, 2);
        EXPECT_EQ(server, c.server);
        WORD keyBytes;
        std::memcpy(&keyBytes, oem + 9410, 2);
        if (c.server == 3) {
            EXPECT_GT(keyBytes, 0);
            // The key is kept encoded, never as its text.
            const std::string secret = "secret";
            // std::search returns the end of the range when it finds nothing, so equality with
            // that end means the plain text of the key does not occur in the stored bytes.
            EXPECT_EQ(std::search(oem + 9328, oem + 9328 + 81, secret.begin(), secret.end()), oem + 9328 + 81);
        }
        // The import changes private bytes, so it has to renew the checksum too. A stale one would
        // fail here in any of the three cases.
        EXPECT_TRUE(OEMDevChecksumMatches(reinterpret_cast<const OEMDEV*>(oem)));
    }
}

TEST_F(SettingsExports, DefaultSettingsGoToPrinterData) {
    ASSERT_EQ(exportTo_("Office A", File("a.zsf").c_str()), SETTINGS_OK);
    // Changes the copies to 4, so that the stored defaults can be told from the printer's own
    // settings with 1 copy.
    Write(File("d.zsf"), Replace(Read(File("a.zsf")), "\r\nnCopies=1\r\n", "\r\nnCopies=4\r\n"));
    const std::vector<BYTE> before = DevMode(b_, u"Office B");
    ASSERT_EQ(defaults_("Office B", File("d.zsf").c_str()), SETTINGS_OK);
    std::vector<BYTE> oem(OEMDEV_SIZE);
    DWORD type = 0, got = 0;
    ASSERT_EQ(GetPrinterDataW(b_, const_cast<LPWSTR>(u"DefaultOEMDEV"), &type, oem.data(), OEMDEV_SIZE, &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    WORD copies;
    std::memcpy(&copies, oem.data() + 826, 2);
    EXPECT_EQ(copies, 4);
    EXPECT_EQ(oem[9572], 0);
    EXPECT_TRUE(OEMDevChecksumMatches(reinterpret_cast<const OEMDEV*>(oem.data())));
    std::vector<BYTE> text(200000);
    ASSERT_EQ(GetPrinterDataW(b_, const_cast<LPWSTR>(u"DefaultEasySet"), &type, text.data(),
                              static_cast<DWORD>(text.size()), &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    // The reported length is in bytes and a UTF-16 unit takes two, so half of it is the length of
    // the string.
    const std::u16string easy(reinterpret_cast<const char16_t*>(text.data()), got / 2);
    // A match of rfind at position 0 means the text starts with the section header. The stored
    // text therefore carries no byte order mark, unlike the exported file.
    EXPECT_EQ(easy.rfind(u"[DriverInfo]\r\n", 0), 0u);
    EXPECT_NE(easy.find(u"\r\nnCopies=4\r\n"), std::u16string::npos);
    EXPECT_EQ(DevMode(b_, u"Office B"), before);  // the user's settings are not touched
    // A refused file stores nothing.
    Write(File("v2.zsf"),
          Replace(Replace(Read(File("d.zsf")), "versionnum=1", "versionnum=2"), "nCopies=4", "nCopies=5"));
    // This file differs from the stored defaults in its copies as well as in its version. Reading
    // 4 afterwards and not 5 shows that the version was checked before anything was stored.
    EXPECT_EQ(defaults_("Office B", File("v2.zsf").c_str()), SETTINGS_OTHER_VERSION);
    ASSERT_EQ(GetPrinterDataW(b_, const_cast<LPWSTR>(u"DefaultOEMDEV"), &type, oem.data(), OEMDEV_SIZE, &got),
              static_cast<DWORD>(ERROR_SUCCESS));
    std::memcpy(&copies, oem.data() + 826, 2);
    EXPECT_EQ(copies, 4);
}

}  // namespace

namespace {

// Runs zsettings as a separate process on one printer named Desk, so these tests see its exit code
// and printed text as a user or a script would.
class Zsettings : public zt::MachineTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(printer_.Install(u"Desk")); }
    zt::ProgramRun Run(std::vector<std::string> args) {
        // The program's path goes in front as the first argument, so that callers list only the
        // command and its operands.
        args.insert(args.begin(), zt::BinDir() + "/zsettings");
        return zt::RunProgram(args);
    }
    zt::InstalledPrinter printer_;
};

TEST_F(Zsettings, ExportsImportsAndSaysWhyItFailed) {
    const std::string dir = zt::ScratchDir("zsettings");
    const zt::ProgramRun out = Run({"export", "Desk", dir + "/desk.zsf"});
    ASSERT_EQ(out.exitCode, 0) << out.output;
    EXPECT_NE(out.output.find("exported the settings of \"Desk\""), std::string::npos) << out.output;
    // Builds one file to be refused, with 2 copies and another format version, and one to be
    // accepted, with 3 copies in landscape. The differing copies tell later which of them the
    // printer took.
    std::string text = Read(dir + "/desk.zsf");
    Write(dir + "/two.zsf",
          Replace(Replace(text, "\r\nnCopies=1\r\n", "\r\nnCopies=2\r\n"), "versionnum=1", "versionnum=2"));
    Write(dir + "/three.zsf", Replace(Replace(text, "\r\nnCopies=1\r\n", "\r\nnCopies=3\r\n"), "\r\nnOrientation=1\r\n",
                                      "\r\nnOrientation=2\r\n"));
    // Exit code 0 stands for success or requested help, 1 for an operation that failed with a
    // library code, and 2 for a command line that cannot be used. The accepted import comes first,
    // so the failing commands after it also get the chance to spoil its result.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"import", "Desk", dir + "/three.zsf"}, 0, "imported the settings into \"Desk\""},
        {{"import", "Desk", dir + "/two.zsf"}, 1, "code 13: The settings file has a format version"},
        {{"import", "Nobody", dir + "/three.zsf"}, 1, "code 1: The printer cannot be opened"},
        {{"import", "Desk", dir + "/none.zsf"}, 1, "code 7: The settings file cannot be read"},
        {{"export", "Desk", dir + "/no/dir/x.zsf"}, 1, "code 8: The settings file could not be written"},
        {{"copy", "Desk", dir + "/x.zsf"}, 2, "\"copy\" is no command"},
        {{"export", "Desk"}, 2, "usage: zsettings"},
        {{"--help"}, 0, "usage: zsettings"},
    };
    for (const Case& c : cases) {
        const zt::ProgramRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
    // The accepted import is what the printer has now, and what its document sheet shows.
    ASSERT_EQ(Run({"export", "Desk", dir + "/after.zsf"}).exitCode, 0);
    EXPECT_NE(Read(dir + "/after.zsf").find("\r\nnCopies=3\r\n"), std::string::npos);
    // Opens the document sheet and presses OK, which checks both the button shown and the DEVMODE
    // that comes back. Orientation 2 is landscape in the standard field.
    const zt::ProgramRun sheet =
        zt::RunProgram({zt::BinDir() + "/zui", "docprops", "Desk", "--tab", "Basics", "--dump", "--press", "ok"});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.output;
    EXPECT_NE(sheet.output.find("1023 Button \"Landscape\" enabled visible checked"), std::string::npos)
        << sheet.output;
    EXPECT_NE(sheet.output.find("result ok\norientation 2 "), std::string::npos) << sheet.output;
}

// Two settings files that differ in a store of each kind an import writes: the user's DEVMODE and own
// watermarks (the user's hive), the shared watermarks and the custom papers (the printer's data).
class ZsettingsWhole : public Zsettings {
protected:
    // Builds Alpha.zsf and Bravo.zsf from one export. Each carries its mark in all four stores: 2
    // or 3 copies, and its own name as the title of the shared watermark, the title of the private
    // watermark and the name of the custom paper.
    void SetUp() override {
        Zsettings::SetUp();
        dir_ = zt::ScratchDir("whole");
        ASSERT_EQ(Run({"export", "Desk", dir_ + "/base.zsf"}).exitCode, 0);
        const std::string base = Read(dir_ + "/base.zsf");
        for (const auto& [name, copies] : {std::pair<std::string, int>{"Alpha", 2}, {"Bravo", 3}}) {
            std::string t = Replace(base, "\r\nnCopies=1\r\n", "\r\nnCopies=" + std::to_string(copies) + "\r\n");
            t = Replace(t, "WMInfo1.szWmkTitle=\"Confidential\"", "WMInfo1.szWmkTitle=\"" + name + "\"");
            // The exported text has no private watermark or custom paper, so the count is raised
            // to 1 and the counted entry is added with it. A count without its entries would make
            // the file be refused.
            t = Replace(t, "[Watermark_Private]\r\nWMInfoCnt=0",
                        "[Watermark_Private]\r\nWMInfoCnt=1\r\nWMInfo1.szKey=\"\"\r\nWMInfo1.szWmkTitle=\"" + name +
                            "\"\r\nWMInfo1.wSize=72");
            t = Replace(t, "\r\nPaperCount=0",
                        "\r\nPaperCount=1\r\nname1=\"" + name + "\"\r\nwidth1=150000\r\nlength1=200000");
            Write(dir_ + "/" + name + ".zsf", t);
        }
    }
    std::string File(const std::string& name) const { return dir_ + "/" + name + ".zsf"; }
    // Which file each store holds now: "Alpha", "Bravo" or "?" for something else.
    std::vector<std::string> Stores() {
        // The imports run in other processes, so whatever this process has cached is dropped first
        // to let the reads below see what those programs stored.
        PlatDropMachineCaches();
        std::vector<std::string> out;
        auto name = [](int copies) { return copies == 2 ? "Alpha" : copies == 3 ? "Bravo" : "?"; };
        DWORD need = 0;
        GetPrinterW(printer_, 9, nullptr, 0, &need);
        std::vector<BYTE> info(need ? need : 1);
        // Copies stays 0 when the user has no stored DEVMODE or the read fails, and 0 maps to the
        // question mark. A missing store is thus reported as belonging to neither file.
        WORD copies = 0;
        if (GetPrinterW(printer_, 9, info.data(), need, &need) &&
            reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode)
            std::memcpy(&copies,
                        reinterpret_cast<BYTE*>(reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode) + 224 + 826,
                        2);
        out.push_back(name(copies));
        auto title = [](const BYTE* record) {
            // Copies 62 bytes, which is 31 units, into a string of 32 zeros. The last unit stays
            // zero, so the search for the end finds one even when the title fills its field.
            std::u16string t(32, u'\0');
            std::memcpy(t.data(), record + 32, 62);
            t.resize(t.find(u'\0'));
            return t == u"Alpha" ? "Alpha" : t == u"Bravo" ? "Bravo" : "?";
        };
        BYTE record[449] = {};
        DWORD type = 0, got = 0;
        GetPrinterDataW(printer_, const_cast<LPWSTR>(u"WaterMark1"), &type, record, sizeof record, &got);
        out.push_back(title(record));
        // Clears the shared watermark just read. If the user's own key or value were missing, its
        // title would otherwise be reported a second time.
        std::memset(record, 0, sizeof record);
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Desk", 0, KEY_READ, &key) ==
            ERROR_SUCCESS) {
            DWORD size = sizeof record;
            RegQueryValueExW(key, u"WaterMark1", nullptr, &type, record, &size);
            RegCloseKey(key);
        }
        out.push_back(title(record));
        std::vector<BYTE> papers(2904);
        GetPrinterDataW(printer_, const_cast<LPWSTR>(u"CustomPaperData"), &type, papers.data(), 2904, &got);
        std::u16string paper(36, u'\0');
        std::memcpy(paper.data(), papers.data() + 4, 72);
        paper.resize(paper.find(u'\0'));
        out.push_back(paper == u"Alpha" ? "Alpha" : paper == u"Bravo" ? "Bravo" : "?");
        return out;
    }
    // The four stores must name the same file. A mixture means that only a part of an import was
    // stored, and a question mark in any place fails as well.
    static bool Whole(const std::vector<std::string>& stores) {
        return stores == std::vector<std::string>(4, "Alpha") || stores == std::vector<std::string>(4, "Bravo");
    }
    std::string dir_;
};

std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& s : v) out += s + " ";
    return out;
}

TEST_F(ZsettingsWhole, AKilledImportLeavesTheSettingsAllOldOrAllNew) {
    // Starts from a known whole state, so that a mixture found in round 0 can only come from the
    // import killed in that round.
    ASSERT_EQ(Run({"import", "Desk", File("Alpha")}).exitCode, 0);
    ASSERT_EQ(Stores(), std::vector<std::string>(4, "Alpha"));
    // Killed at points spread over an import's run (some before it stores, some while, some after).
    for (int round = 0; round < 12; ++round) {
        // Alternates the files, so that an import usually has to replace the other one's settings.
        // One killed before it stored anything leaves the former file whole, which is allowed.
        const char* next = round % 2 ? "Alpha" : "Bravo";
        const pid_t pid = zt::StartProgram({zt::BinDir() + "/zsettings", "import", "Desk", File(next)});
        ASSERT_GT(pid, 0);
        // The delay grows by 9 ms a round, from 0 to 99 ms. SIGKILL cannot be caught, so the
        // program gets no chance to tidy up. One that has already ended keeps its process id until
        // it is waited for, so the signal cannot hit another process.
        usleep(static_cast<useconds_t>(round * 9000));
        kill(pid, SIGKILL);
        // Waits until the child is gone before the stores are read, so that the result is final.
        zt::WaitProgram(pid);
        const std::vector<std::string> stores = Stores();
        EXPECT_TRUE(Whole(stores)) << "round " << round << ": " << Joined(stores);
    }
    // And the printer still takes an import whole.
    ASSERT_EQ(Run({"import", "Desk", File("Bravo")}).exitCode, 0);
    // Shows that an import cut off part way leaves no lock or half-finished state that would block
    // the next one.
    EXPECT_EQ(Stores(), std::vector<std::string>(4, "Bravo"));
}

TEST_F(ZsettingsWhole, TwoImportsAtOnceLeaveOneFileWhole) {
    for (int round = 0; round < 4; ++round) {
        // Both programs are started before either is waited for, so their runs can overlap. Which
        // file wins is open, so the check asks only that both report success and that the four
        // stores agree.
        const pid_t a = zt::StartProgram({zt::BinDir() + "/zsettings", "import", "Desk", File("Alpha")});
        const pid_t b = zt::StartProgram({zt::BinDir() + "/zsettings", "import", "Desk", File("Bravo")});
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        EXPECT_EQ(zt::WaitProgram(a), 0);
        EXPECT_EQ(zt::WaitProgram(b), 0);
        const std::vector<std::string> stores = Stores();
        EXPECT_TRUE(Whole(stores)) << "round " << round << ": " << Joined(stores);
    }
}

// Runs zsettings with the registry's test seam set for the child only.
zt::ProgramRun RunWithSeam(const std::vector<std::string>& args, const std::string& seam) {
    // A child process inherits the environment, so the variable is set just for the run and
    // removed right after. The exports that inspect the result then work without injected
    // failures.
    setenv("ZELTOR_TEST_REGISTRY", seam.c_str(), 1);
    zt::ProgramRun run = zt::RunProgram(args);
    unsetenv("ZELTOR_TEST_REGISTRY");
    return run;
}

// An import whose nth registry write fails, for n over the whole import: it is refused with the code of
// a failed store and the printer keeps every old setting, or (n past its last write) it stores all.
TEST_F(ZsettingsWhole, AnImportWhoseWriteFailsChangesNothingAndSaysSo) {
    std::string alpha = Read(File("Alpha"));
    // Renames the ten per-page lists, so that the file also differs from the printer's settings
    // there. The closing quote in the pattern keeps "List 1" from matching "List 10".
    for (int n = 1; n <= 10; ++n)
        alpha = Replace(alpha, "InterSheetListName=\"Per-Page List " + std::to_string(n) + "\"",
                        "InterSheetListName=\"Alpha " + std::to_string(n) + "\"");
    Write(File("Alpha"), alpha);
    const std::string zsettings = zt::BinDir() + "/zsettings";
    ASSERT_EQ(Run({"import", "Desk", File("Alpha")}).exitCode, 0);
    // Two exports serve as the yardsticks: this one shows the printer after a complete Alpha
    // import, and the one after the Bravo import shows the state that a refused import must leave.
    ASSERT_EQ(Run({"export", "Desk", dir_ + "/alpha-stored.zsf"}).exitCode, 0);
    const std::string stored = Read(dir_ + "/alpha-stored.zsf");
    ASSERT_NE(stored.find("InterSheetListName=\"Alpha 10\""), std::string::npos);
    ASSERT_EQ(Run({"import", "Desk", File("Bravo")}).exitCode, 0);
    ASSERT_EQ(Run({"export", "Desk", dir_ + "/before.zsf"}).exitCode, 0);
    const std::string before = Read(dir_ + "/before.zsf");
    int refused = 0;
    // Until a few imports in a row succeed: n is past the import's last write.
    for (int n = 1, inARow = 0; n < 600 && inARow < 4; n += 3) {
        const zt::ProgramRun run =
            RunWithSeam({zsettings, "import", "Desk", File("Alpha")}, "fail-write " + std::to_string(n));
        ASSERT_EQ(Run({"export", "Desk", dir_ + "/after.zsf"}).exitCode, 0);
        const std::string after = Read(dir_ + "/after.zsf");
        if (run.exitCode == 0) {
            ++inARow;
            // An import that reports success must match the complete Alpha export. This catches a
            // failed write that the program passed over in silence.
            EXPECT_TRUE(after == stored) << "write " << n << ": \"imported\" with a store missing";
            // Puts Bravo back, so that the next import again starts from the state saved in
            // before.
            ASSERT_EQ(Run({"import", "Desk", File("Bravo")}).exitCode, 0);
            continue;
        }
        inARow = 0;
        ++refused;
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_TRUE(run.output.find("code 3:") != std::string::npos || run.output.find("code 5:") != std::string::npos)
            << "write " << n << ": " << run.output;
        EXPECT_TRUE(after == before) << "write " << n << " failed and the import left a part of its file";
        // Restores the starting state after a partial import, so that one failure is not counted
        // again in the following rounds.
        if (after != before) {
            ASSERT_EQ(Run({"import", "Desk", File("Bravo")}).exitCode, 0);
        }
    }
    // Guards against a seam that has no effect. The loop would then end after four successes with
    // no refusal, and the checks on refused imports would never have run.
    EXPECT_GT(refused, 10);
}

TEST_F(Zsettings, AnImportSaysWhichValuesItCut) {
    const std::string dir = zt::ScratchDir("values");
    ASSERT_EQ(Run({"export", "Desk", dir + "/desk.zsf"}).exitCode, 0);
    // The copies field is two bytes wide, so -1 keeps only its low 16 bits, 0xFFFF, and is stored
    // as 65535. The import still succeeds, and the message is what tells the user about the
    // change.
    Write(dir + "/minus.zsf", Replace(Read(dir + "/desk.zsf"), "\r\nnCopies=1\r\n", "\r\nnCopies=-1\r\n"));
    const zt::ProgramRun run = Run({"import", "Desk", dir + "/minus.zsf"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("was cut to the setting's size: [OEMDEV] nCopies=-1 was stored as 65535"),
              std::string::npos)
        << run.output;
    // Imports the unchanged export as a counter-check, because a notice that appeared for values
    // that fit would tell the user nothing.
    const zt::ProgramRun clean = Run({"import", "Desk", dir + "/desk.zsf"});
    EXPECT_EQ(clean.output.find("was cut"), std::string::npos) << clean.output;
}

}  // namespace

namespace {

// Keeps only the copies and orientation lines, in the order of the spool file. Comparing the whole
// list then also catches a line that is missing, repeated or out of order.
std::vector<std::string> PjlSettings(const std::string& spool) {
    std::vector<std::string> out;
    for (const std::string& line : zt::SplitPjl(Read(spool)).lines)
        if (line.rfind("@PJL SET QTY=", 0) == 0 || line.rfind("@PJL SET ORIENTATION=", 0) == 0) out.push_back(line);
    return out;
}

TEST(ZsettingsJob, AnImportedFileReachesThePrintedJob) {
    zt::ScopedRoot root;
    const std::string dir = zt::ScratchDir("job");
    const std::string zprint = zt::BinDir() + "/zprint", zsettings = zt::BinDir() + "/zsettings";
    const char* printer = "ZELTOR TL8810";  // the printer zprint installs and prints on
    // This first run must come before the export, because it installs the printer that zsettings
    // then opens by name. Its job also records the values before the import, 1 copy in portrait.
    ASSERT_EQ(zt::RunProgram({zprint, "--output", dir + "/before.prn"}).exitCode, 0);
    EXPECT_EQ(PjlSettings(dir + "/before.prn"),
              (std::vector<std::string>{"@PJL SET QTY=1", "@PJL SET ORIENTATION=PORTRAIT"}));
    ASSERT_EQ(zt::RunProgram({zsettings, "export", printer, dir + "/s.zsf"}).exitCode, 0);
    Write(dir + "/t.zsf", Replace(Replace(Read(dir + "/s.zsf"), "\r\nnCopies=1\r\n", "\r\nnCopies=4\r\n"),
                                  "\r\nnOrientation=1\r\n", "\r\nnOrientation=2\r\n"));
    const zt::ProgramRun imported = zt::RunProgram({zsettings, "import", printer, dir + "/t.zsf"});
    ASSERT_EQ(imported.exitCode, 0) << imported.output;
    // The print command is the same as before the import, so the 4 copies and the landscape
    // setting in the second job can only come from the printer's stored settings.
    ASSERT_EQ(zt::RunProgram({zprint, "--output", dir + "/after.prn"}).exitCode, 0);
    EXPECT_EQ(PjlSettings(dir + "/after.prn"),
              (std::vector<std::string>{"@PJL SET QTY=4", "@PJL SET ORIENTATION=LANDSCAPE"}));
}

}  // namespace
