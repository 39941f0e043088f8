// Overlay form files and the user's form lists: the header reader on good, cut and foreign files,
// the registered list with the shared folder's forms at its head, the device overlay list, and the
// check before a job that prints a form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "installed_printer.h"
#include "model_data.h"
#include "proc_state.h"
#include "stores/form_files.h"
#include "test_root.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/registry.h"

namespace {

// The printer's name is the last part of the registry path that Key() builds and also the section
// name in QZFORM.INI, so both stores are found through it.
constexpr char16_t kPrinter[] = u"Form Printer";
constexpr char16_t kDriver[] = u"ZELTOR TL8810";

// Builds the header of a form file byte by byte: magic at 0, version at 4, size at 6, narrow name
// at 16, width and length at 80 and 84, wide name at 96. The size argument only fills the field at
// 6; the vector's length follows from the version, 96 bytes for version 1 and 224 for anything
// else. The narrow name has 64 bytes before the width and the wide name 128 bytes up to the end,
// and neither is checked here.
std::vector<BYTE> Header(WORD version, WORD size, const char* name = "Letterhead", const char16_t* wide = u"") {
    std::vector<BYTE> h(version == 1 ? 96 : 224, 0);
    std::memcpy(h.data(), "ZFO1", 4);
    std::memcpy(h.data() + 4, &version, 2);
    std::memcpy(h.data() + 6, &size, 2);
    std::memcpy(h.data() + 16, name, std::strlen(name));
    const LONG width = 2100, length = 2970;
    std::memcpy(h.data() + 80, &width, 4);
    std::memcpy(h.data() + 84, &length, 4);
    // Only version 2 takes the wide name; a version 1 header ends at offset 96, so writing there
    // would run past the vector.
    if (version == 2) std::memcpy(h.data() + 96, wide, std::char_traits<char16_t>::length(wide) * 2);
    return h;
}

// Replaces the file with exactly these bytes and succeeds only if all of them were written. An
// empty vector leaves an empty file, which one of the header cases needs.
bool WriteFile(const std::u16string& path, const std::vector<BYTE>& bytes) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    // The leading :: picks the Windows call; without it the name would find this helper, which
    // hides the global one.
    const BOOL ok = ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(f);
    return ok && put == bytes.size();
}

// Keeps the first n bytes and leaves the size field as it was, so the header still claims its full
// length: Cut(Header(2, 224), 100) says 224 but holds 100.
std::vector<BYTE> Cut(std::vector<BYTE> v, size_t n) {
    v.resize(n);
    return v;
}
// Appends the first bytes of a print stream after the header, without the closing NUL, so that the
// file is longer than its header.
std::vector<BYTE> WithBody(std::vector<BYTE> v) {
    for (const char* body = ") HP-PCL XL;2;0\n"; *body; ++body) v.push_back(static_cast<BYTE>(*body));
    return v;
}

// Gives each test an installed printer and an empty forms folder, with helpers that write and read
// the user's registry values directly. The tests can thus prepare a list and check a saved one
// without going through the list functions.
class FormFiles : public zt::MachineTest {
protected:
    void SetUp() override {
        printer_.Install(kPrinter, kDriver);
        CreateDirectoryW(u"C:\\forms", nullptr);
    }
    // Opens the user's key of the printer and creates it if it is absent, so even a mere read
    // through Stored() leaves a key behind. The caller closes the handle.
    HKEY Key() {
        std::u16string path = u"Software\\" + std::u16string(ProcVendorKeyName()) + u"\\" + kDriver + u"\\" + kPrinter;
        HKEY key = nullptr;
        RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
        return key;
    }
    // Stores paths[0] as Form1, paths[1] as Form2 and so on. The number is a single character
    // counted up from '1', so at most nine entries fit. The counts are written as given and need
    // not match the values, and values left by an earlier call stay.
    void SetForms(const std::vector<std::u16string>& paths, DWORD count, DWORD shared = 0, bool withNul = true) {
        HKEY key = Key();
        ASSERT_NE(key, nullptr);
        for (size_t i = 0; i < paths.size(); ++i) {
            // An empty path leaves a gap: the third one empty means that there is no Form3, while
            // Form4 is still written.
            if (paths[i].empty()) continue;
            const std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'1' + i));
            // The size is in bytes. A path of 14 characters is stored as 30 bytes with its NUL and
            // as 28 without, which is how a reader that relies on the NUL is put to the test.
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(paths[i].c_str()),
                           static_cast<DWORD>((paths[i].size() + (withNul ? 1 : 0)) * 2));
        }
        RegSetValueExW(key, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
        RegSetValueExW(key, u"SharedFormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&shared), 4);
        RegCloseKey(key);
    }
    std::u16string Stored(int n) {
        HKEY key = Key();
        const std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'0' + n));
        char16_t value[300] = {};
        // The last character of the zeroed buffer is kept out of reach, so a value stored without
        // its NUL still ends properly.
        DWORD type = 0, size = sizeof value - 2;
        const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::u16string(value) : u"<none>";
    }
    zt::InstalledPrinter printer_;
};

TEST_F(FormFiles, TheHeaderReaderAcceptsVersionOneAndTwoOnly) {
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
        bool valid;
    } cases[] = {
        {"version 1 with a body", WithBody(Header(1, 96)), true},
        {"version 2 with a body", WithBody(Header(2, 224)), true},
        {"version 2, header only", Header(2, 224), true},
        {"version 3", WithBody(Header(3, 224)), false},
        {"95 bytes", Cut(Header(1, 96), 95), false},
        {"version 2 of 200 bytes", Cut(Header(2, 224), 200), false},
        {"another magic",
         [] {
             // The magic becomes "ZFO2" while the version and size stay valid, so only the magic
             // can be the reason for refusal.
             auto h = Header(2, 224);
             h[3] = '2';
             return h;
         }(),
         false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(u"C:\\forms\\case.zfo", c.bytes));
        FormFileHeader h;
        // The structure starts out dirty, so bytes that the reader leaves untouched show up as
        // 0xAB in the wide-name check below.
        std::memset(&h, 0xAB, sizeof h);
        EXPECT_EQ(ReadFormFileHeader(u"C:\\forms\\case.zfo", &h) != FALSE, c.valid);
        if (!c.valid) continue;
        WCHAR name[65];
        FormDisplayName(h, name);
        EXPECT_EQ(std::u16string(name), u"Letterhead");
        const FormFileHeader copy = h;
        EXPECT_EQ(copy.nWidth, 2100);
        BYTE wide[128];
        // The field is compared as raw bytes, all 128 of them, because a text comparison would
        // stop at the first NUL and miss leftovers behind it.
        std::memcpy(wide, reinterpret_cast<const BYTE*>(&copy) + offsetof(FormFileHeader, szWideName), sizeof wide);
        if (copy.wVersion == 1) {
            for (BYTE b : wide) ASSERT_EQ(b, 0) << "a version 1 file has no wide name";
        }
    }
    FormFileHeader h;
    EXPECT_FALSE(ReadFormFileHeader(u"C:\\forms\\missing.zfo", &h));
    EXPECT_FALSE(ReadFormFileHeader(nullptr, &h));
    // A name outside the code page is stored wide only; it shows the same.
    ASSERT_TRUE(WriteFile(u"C:\\forms\\wide.zfo", Header(2, 224, "", u"\u65e5\u672c")));
    ASSERT_TRUE(ReadFormFileHeader(u"C:\\forms\\wide.zfo", &h));
    WCHAR name[65];
    // The narrow name is empty in this file, so the text can only come from the wide field.
    FormDisplayName(h, name);
    EXPECT_EQ(std::u16string(name), u"\u65e5\u672c");
}

TEST_F(FormFiles, TheRegisteredListDropsWhatIsNoFormAndSavesRenumbered) {
    ASSERT_TRUE(WriteFile(u"C:\\forms\\a.zfo", WithBody(Header(2, 224))));
    ASSERT_TRUE(WriteFile(u"C:\\forms\\b.zfo", WithBody(Header(1, 96))));
    ASSERT_TRUE(WriteFile(u"C:\\forms\\c.zfo", WithBody(Header(2, 224))));
    ASSERT_TRUE(WriteFile(u"C:\\forms\\junk.zfo", {'n', 'o', 't'}));
    // Form3 missing, a UNC path, a file of another kind, and values stored without their NUL.
    SetForms({u"C:\\forms\\a.zfo", u"C:\\forms\\b.zfo", u"", u"C:\\forms\\c.zfo", u"\\\\server\\share\\x.zfo",
              u"C:\\forms\\junk.zfo"},
             6, 0, false);
    FormList* list = OpenFormList(ProcVendorKeyName(), kPrinter, kDriver);
    ASSERT_NE(list, nullptr);
    std::vector<std::u16string> paths;
    for (const FormListEntry* e = list->pFirst; e; e = e->pNext) paths.push_back(e->pszPath);
    // Slots 1, 2 and 4 survive in their order; the gap at 3 does not end the reading, and 5 and 6
    // are dropped.
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"C:\\forms\\a.zfo", u"C:\\forms\\b.zfo", u"C:\\forms\\c.zfo"}));
    EXPECT_EQ(AddFormListEntry(list, u"C:\\forms\\junk.zfo"), nullptr);
    // Takes out b.zfo, the middle one, so that the save has to move c.zfo from Form4 to Form2.
    ASSERT_TRUE(RemoveFormListEntry(list, list->pFirst->pNext));
    ASSERT_TRUE(SaveFormList(list));
    CloseFormList(list);
    EXPECT_EQ(Stored(1), u"C:\\forms\\a.zfo");
    EXPECT_EQ(Stored(2), u"C:\\forms\\c.zfo");
    // The old values above the new count must be deleted as well, here Form4 to Form6; otherwise
    // they would linger in the key.
    for (int n = 3; n <= 6; ++n) EXPECT_EQ(Stored(n), u"<none>") << n;
}

TEST_F(FormFiles, TheSharedFolderScanFillsTheHeadOnce) {
    CreateDirectoryW(u"C:\\shared", nullptr);
    ASSERT_TRUE(WriteFile(u"C:\\shared\\one.zfo", WithBody(Header(2, 224))));
    ASSERT_TRUE(WriteFile(u"C:\\shared\\two.zfo", WithBody(Header(2, 224))));
    ASSERT_TRUE(WriteFile(u"C:\\shared\\bad.zfo", {'x'}));
    // Registered in capitals while the file is named in small letters, so the scan has to compare
    // paths without case to recognise it.
    SetForms({u"C:\\shared\\TWO.ZFO"}, 1);
    FormList* list = OpenFormList(ProcVendorKeyName(), kPrinter, kDriver);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->pFirst, nullptr) << "the file name opens under any letter case";
    // Of the three files, bad.zfo is no form and two.zfo is already registered, which leaves
    // one.zfo.
    EXPECT_EQ(ScanSharedFormFolder(list, u"C:\\shared"), 1u) << "the registered one is listed once";
    ASSERT_NE(list->pSharedFirst, nullptr);
    EXPECT_EQ(std::u16string(list->pSharedFirst->pszPath), u"C:\\shared\\one.zfo");
    EXPECT_EQ(list->pSharedFirst->bShared, 1u);
    // The trailing backslash must not matter either, and the count stays 1 instead of growing to
    // 2.
    EXPECT_EQ(ScanSharedFormFolder(list, u"C:\\shared\\"), 1u) << "a rescan replaces the chain";
    // An empty folder name finds nothing but keeps the chain of the scan before, since the save
    // below still writes one.zfo.
    EXPECT_EQ(ScanSharedFormFolder(list, u""), 0u);
    ASSERT_TRUE(SaveFormList(list));
    CloseFormList(list);
    // Shared forms are saved ahead of the registered ones, so TWO.ZFO moves from Form1 to Form2.
    EXPECT_EQ(Stored(1), u"C:\\shared\\one.zfo");
    EXPECT_EQ(Stored(2), u"C:\\shared\\TWO.ZFO");
}

// On Windows NT 4.0 the list lives in the printer's section of QZFORM.INI in the Windows folder, its
// counts as decimal text, and nothing goes to the user's key; the other systems keep the registry.
TEST_F(FormFiles, OnWindowsNT4TheListLivesInTheIniFile) {
    ASSERT_TRUE(WriteFile(u"C:\\forms\\a.zfo", WithBody(Header(2, 224))));
    ASSERT_TRUE(WriteFile(u"C:\\forms\\b.zfo", WithBody(Header(2, 224))));
    CreateDirectoryW(u"C:\\Windows", nullptr);
    const WCHAR* ini = u"C:\\Windows\\QZFORM.INI";
    // A stale third entry the save must remove.
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"FormCount", u"3", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Form1", u"C:\\forms\\a.zfo", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Form2", u"C:\\forms\\gone.zfo", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Form3", u"C:\\forms\\b.zfo", ini));
    // The older version is in force only while the list is opened. The list notes its store in
    // bIni, and the save further down goes to the INI file although the system is a later one by
    // then.
    PlatSetVersion(4, 0, 1381);
    FormList* list = OpenFormList(ProcVendorKeyName(), kPrinter, kDriver);
    PlatSetVersion(6, 1, 7601);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->bIni, 1u);
    std::vector<std::u16string> paths;
    for (const FormListEntry* e = list->pFirst; e; e = e->pNext) paths.push_back(e->pszPath);
    // Form2 names a file that does not exist and is dropped, so b.zfo moves up from the third
    // place.
    EXPECT_EQ(paths, (std::vector<std::u16string>{u"C:\\forms\\a.zfo", u"C:\\forms\\b.zfo"}));
    ASSERT_TRUE(SaveFormList(list));
    CloseFormList(list);
    auto value = [&](const WCHAR* key) {
        WCHAR text[300] = {};
        GetPrivateProfileStringW(kPrinter, key, u"<none>", text, 300, ini);
        return std::u16string(text);
    };
    EXPECT_EQ(value(u"FormCount"), u"2");
    EXPECT_EQ(value(u"SharedFormCount"), u"0");
    EXPECT_EQ(value(u"Form1"), u"C:\\forms\\a.zfo");
    EXPECT_EQ(value(u"Form2"), u"C:\\forms\\b.zfo");
    EXPECT_EQ(value(u"Form3"), u"<none>");
    EXPECT_EQ(Stored(1), u"<none>") << "nothing in the user's key";

    // Any later system reads the registry, which holds nothing.
    list = OpenFormList(ProcVendorKeyName(), kPrinter, kDriver);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->bIni, 0u);
    EXPECT_EQ(list->pFirst, nullptr);
    CloseFormList(list);
}

TEST_F(FormFiles, TheDeviceOverlayListDropsRepeats) {
    // The device list uses the same FormN values, each holding name, form name and source number
    // separated by commas. An entry repeats another when name, without case, and number both
    // match: "LOGO,Again,2" goes, "Logo,Other place,3" stays. Missing parts become empty or 0, and
    // "Z9" reads as 0.
    SetForms({u"Logo,Company logo,2", u"LOGO,Again,2", u"Logo,Other place,3", u"Plain", u"Odd,x,Z9"}, 5);
    DevOverlayList* list = OpenDevOverlayList(ProcVendorKeyName(), kPrinter, kDriver);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> seen;
    for (const DevOverlayListEntry* e = list->pFirst; e; e = e->pNext) {
        // Each buffer is one byte longer than what is copied into it, so the text ends even if the
        // field is full.
        CHAR name[42] = {}, form[65] = {};
        std::memcpy(name, e->szFname, 41);
        std::memcpy(form, e->szFormName, 64);
        seen.push_back(std::string(name) + "|" + form + "|" + std::to_string(e->dwSrcType));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Logo|Company logo|2", "Logo|Other place|3", "Plain||0", "Odd|x|0"}));
    EXPECT_NE(FindDevOverlayEntry(list, "logo", 3), nullptr);
    EXPECT_EQ(AddDevOverlayEntry(list, "LOGO", 2), nullptr);
    // Removes the entry with source 2; the three that remain are renumbered from Form1, so Form4
    // has to disappear.
    ASSERT_TRUE(RemoveDevOverlayEntry(list, list->pFirst));
    ASSERT_TRUE(SaveDevOverlayList(list));
    CloseDevOverlayList(list);
    EXPECT_EQ(Stored(1), u"Logo,Other place,3");
    EXPECT_EQ(Stored(4), u"<none>");
    // A 259-character name is cut to the 40 of its field.
    WCHAR name[260], form[260];
    LONG number = 0;
    std::u16string longName(259, u'N');
    SplitDevOverlayValue((longName + u",f,7").c_str(), name, form, &number);
    EXPECT_EQ(number, 7);
    list = OpenDevOverlayList(ProcVendorKeyName(), kPrinter, kDriver);
    ASSERT_NE(list, nullptr);
    DevOverlayListEntry* added = AddDevOverlayEntry(list, std::string(200, 'n').c_str(), 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(std::strlen(added->szFname), 40u);
    CloseDevOverlayList(list);
}

// The library as the user-interface core binds it, with the default model (overlays of both kinds, the
// shared folder offered).
class CheckForm : public FormFiles {
protected:
    void SetUp() override {
        FormFiles::SetUp();
        lib_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_U.DLL").c_str());
        ASSERT_NE(lib_, nullptr);
        check_ = reinterpret_cast<decltype(check_)>(GetProcAddress(lib_, "CheckFormFile"));
        ASSERT_NE(check_, nullptr);
    }
    void TearDown() override {
        // The test framework calls this even after a failed assertion in SetUp, when the library
        // may not have been loaded.
        if (lib_) FreeLibrary(lib_);
    }
    // Calls the library's check with settings that are zero apart from the form positions, the
    // operation and the shared folder. A pos2 of -2 means that no second-page form is set; -1
    // could not serve for that, as it is itself a position meaning no form.
    LONG Check(SHORT pos, bool useShared, SHORT pos2 = -2, BYTE operation = 2) {
        OEMDEV o{};
        o.nOverlay_Switch_op = operation;  // print a form of the computer
        o.nFormListPos = pos;
        if (pos2 != -2) {
            o.bEnable2p = 1;
            o.nFormListPos2p = pos2;
        }
        DEVOPTION d{};
        d.nOverlayShared = useShared ? 1 : 0;
        const char16_t folder[] = u"C:\\srvforms";
        // The folder is filled in even when sharing is off, so the flag alone makes the difference
        // between the two groups of cases.
        std::memcpy(d.szOverlaySharedPath, folder, sizeof folder);
        return check_(printer_, &o, &d);
    }
    HMODULE lib_ = nullptr;
    LONG(WINAPI* check_)(HANDLE, OEMDEV*, DEVOPTION*) = nullptr;
};

TEST_F(CheckForm, AJobRefersOnlyToFormsThePrinterReaches) {
    CreateDirectoryW(u"C:\\srvforms", nullptr);
    ASSERT_TRUE(WriteFile(u"C:\\srvforms\\good.zfo", WithBody(Header(2, 224))));
    ASSERT_TRUE(WriteFile(u"C:\\srvforms\\cut.zfo", Cut(Header(2, 224), 100)));
    // Positions count from 0 and the first two entries are shared: 0 is good.zfo, 1 is cut.zfo and
    // 2 is the user's own form.
    SetForms({u"C:\\srvforms\\good.zfo", u"C:\\srvforms\\cut.zfo", u"C:\\gone\\mine.zfo"}, 3, 2);
    const struct {
        const char* what;
        SHORT pos, pos2;
        bool useShared;
        LONG result;
    } cases[] = {
        {"a shared form with a good header", 0, -2, true, 1},
        {"a shared form that is cut", 1, -2, true, 0},
        {"an own form outside the folder, file gone", 2, -2, true, 1},
        {"no such entry", 7, -2, true, 0},
        {"second page on a cut form", 0, 1, true, 0},
        {"folder off, a shared position", 1, -2, false, 0},
        {"folder off, no form", -1, -2, false, 0},
        {"folder off, an own form", 2, -2, false, 1},
        {"folder off, the second page on a shared one", 2, 0, false, 0},
    };
    // With the folder on, a shared form needs a complete header, while an own form passes although
    // its file is gone. With the folder off, positions 0 and 1 are refused and 2 still passes. The
    // second page follows the same rules, and one refusal fails the job.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check(c.pos, c.useShared, c.pos2), c.result);
    }
    // The same positions fail above with operation 2, so the operation is looked at before any
    // position counts.
    EXPECT_EQ(Check(-1, false, -2, 0), 1) << "the job prints no form";
    EXPECT_EQ(Check(-1, false, -2, 3), 1) << "the job prints a form of the device";
}

}  // namespace
