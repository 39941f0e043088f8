// The form file dialog of the real library, answered as a person would: a new form's file and name,
// the shared folder's question, an import that shows the chosen file's form name, and Cancel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "installed_printer.h"
#include "dialogs/overlay/form_file_dialog.h"
#include "test_root.h"
#include "win/automation.h"
#include "win/commdlg.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/modules.h"
#include "win/registry.h"

namespace {

constexpr char16_t kPrinter[] = u"Form Dialog Printer";
constexpr char16_t kDriver[] = u"ZELTOR TL8810";
constexpr char16_t kVendor[] = u"TAVREN HOLBEXA";

std::u16string Text(const WCHAR* s, size_t n) {
    std::u16string t(s, s + n);
    return t.substr(0, t.find(u'\0'));
}

class FormFileDialog : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter, kDriver));
        lib_ = LoadLibraryW((printer_.folder() + u"/ZELTOR_U.DLL").c_str());
        ASSERT_NE(lib_, nullptr);
        get_ = reinterpret_cast<decltype(get_)>(GetProcAddress(lib_, "GetFormFileName"));
        ASSERT_NE(get_, nullptr);
        CreateDirectoryW(u"C:\\forms", nullptr);
        CreateDirectoryW(u"C:\\shared", nullptr);
    }
    void TearDown() override {
        automation::ClearAnswers();
        if (lib_) FreeLibrary(lib_);
    }
    FormFileRequest Request(DWORD mode) {
        FormFileRequest r{};
        r.dwMode = mode;
        r.pVendor = kVendor;
        r.pPrinterName = kPrinter;
        r.pDriverName = kDriver;
        return r;
    }
    // The next file dialog: the file name typed, the form name when given, then OK.
    static void Answer(std::u16string file, std::u16string form = u"", std::u16string* shownName = nullptr,
                       std::u16string* title = nullptr, bool* nameEnabled = nullptr) {
        automation::AnswerNextDialog([=](HWND dialog) {
            if (title) *title = automation::TextOf(dialog);
            // With ZELTOR_KEEP_PAGES set, the dialog as shown is kept there to be looked at.
            if (const char* keep = getenv("ZELTOR_KEEP_PAGES"); keep && title)
                automation::SavePng(
                    dialog, std::string(keep) + "/form_file_dialog_" + std::to_string(shownName != nullptr) + ".png");
            HWND name = automation::FindControl(dialog, 1281);
            if (nameEnabled) *nameEnabled = automation::StateOf(name).enabled;
            if (shownName) {
                automation::ChooseItemText(automation::FindControl(dialog, lst1), file.c_str());
                *shownName = automation::TextOf(name);
            }
            automation::Type(automation::FindControl(dialog, edt1), file.c_str());
            if (!form.empty()) automation::Type(name, form.c_str());
            automation::Click(automation::FindControl(dialog, IDOK));
        });
    }
    std::u16string InitialDir() {
        std::u16string path = u"Software\\" + std::u16string(kVendor) + u"\\" + kDriver + u"\\" + kPrinter;
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<none>";
        WCHAR value[MAX_PATH] = {};
        DWORD type = 0, size = sizeof value - 2;
        const LONG rc = RegQueryValueExW(key, u"FormInitialDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::u16string(value) : u"<none>";
    }

    zt::InstalledPrinter printer_;
    HMODULE lib_ = nullptr;
    LONG(WINAPI* get_)(FormFileRequest*) = nullptr;
};

TEST_F(FormFileDialog, ANewFormGetsItsFileAndName) {
    FormFileRequest r = Request(0);
    std::u16string title;
    bool enabled = false;
    Answer(u"C:\\forms\\letter", u"Letterhead", nullptr, &title, &enabled);
    ASSERT_EQ(get_(&r), 1);
    EXPECT_EQ(title, u"Create New Overlay Form File");
    EXPECT_TRUE(enabled);
    EXPECT_EQ(Text(r.szPath, MAX_PATH), u"C:\\forms\\letter.ZFO") << "the default extension is added";
    EXPECT_EQ(Text(r.szFormName, 64), u"Letterhead");
    EXPECT_EQ(InitialDir(), u"C:\\forms\\");
    // The name field takes at most 31 characters.
    FormFileRequest again = Request(0);
    Answer(u"C:\\forms\\long", std::u16string(40, u'x'));
    ASSERT_EQ(get_(&again), 1);
    EXPECT_EQ(Text(again.szFormName, 64), std::u16string(31, u'x'));
    // Cancel: nothing is chosen and the folder stays.
    FormFileRequest cancelled = Request(0);
    automation::AnswerNextDialog([](HWND dialog) { automation::Click(automation::FindControl(dialog, IDCANCEL)); });
    EXPECT_EQ(get_(&cancelled), 0);
    EXPECT_EQ(get_(nullptr), 0);
}

// On Windows NT 4.0 the folder last used is kept with the form list in the printer's section of
// QZFORM.INI, and the next dialog starts there; the user's key is not written.
TEST_F(FormFileDialog, OnWindowsNT4TheFolderLastUsedIsKeptInTheIniFile) {
    zt::ActingAsNT4 nt4;
    CreateDirectoryW(u"C:\\Windows", nullptr);
    FormFileRequest r = Request(0);
    Answer(u"C:\\forms\\letter", u"Letterhead");
    ASSERT_EQ(get_(&r), 1);
    WCHAR text[MAX_PATH] = {};
    GetPrivateProfileStringW(kPrinter, u"FormInitialDir", u"<none>", text, MAX_PATH, u"C:\\Windows\\QZFORM.INI");
    EXPECT_EQ(std::u16string(text), u"C:\\forms\\");
    EXPECT_EQ(InitialDir(), u"<none>");
    // A bare file name lands in the folder the dialog started in.
    FormFileRequest next = Request(0);
    Answer(u"memo", u"Memo");
    ASSERT_EQ(get_(&next), 1);
    EXPECT_EQ(Text(next.szPath, MAX_PATH), u"C:\\forms\\memo.ZFO");
}

TEST_F(FormFileDialog, ASharedFormOutsideTheFolderIsKeptOnlyWhenTheUserSaysSo) {
    const char16_t shared[] = u"C:\\shared";
    // No: the dialog comes again; a file in the shared folder (any case) is then accepted.
    FormFileRequest r = Request(0);
    r.bShared = 1;
    std::memcpy(r.szSharedFolder, shared, sizeof shared);
    Answer(u"C:\\forms\\outside");
    automation::AnswerNextMessageBox(IDNO);
    Answer(u"C:\\SHARED\\inside");
    ASSERT_EQ(get_(&r), 1);
    EXPECT_EQ(Text(r.szPath, MAX_PATH), u"C:\\SHARED\\inside.ZFO");
    EXPECT_EQ(r.bShared, 1u);
    EXPECT_EQ(InitialDir(), u"<none>") << "a shared form leaves the folder alone";
    // Yes: the form becomes the user's own and its folder is remembered.
    FormFileRequest own = Request(0);
    own.bShared = 1;
    std::memcpy(own.szSharedFolder, shared, sizeof shared);
    Answer(u"C:\\forms\\outside");
    automation::AnswerNextMessageBox(IDYES);
    ASSERT_EQ(get_(&own), 1);
    EXPECT_EQ(own.bShared, 0u);
    EXPECT_EQ(InitialDir(), u"C:\\forms\\");
}

TEST_F(FormFileDialog, AnImportShowsTheFormNameAndKeepsTheRequestsName) {
    std::vector<BYTE> header(224, 0);
    std::memcpy(header.data(), "ZFO1", 4);
    const WORD version = 2, size = 224;
    std::memcpy(header.data() + 4, &version, 2);
    std::memcpy(header.data() + 6, &size, 2);
    std::memcpy(header.data() + 16, "Invoice", 7);
    HANDLE f = CreateFileW(u"C:\\forms\\invoice.zfo", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(f, header.data(), 224, &put, nullptr);
    CloseHandle(f);
    FormFileRequest r = Request(1);
    const char16_t kept[] = u"Kept";
    std::memcpy(r.szFormName, kept, sizeof kept);
    const char16_t start[] = u"C:\\forms\\";
    std::memcpy(r.szPath, start, sizeof start);
    std::u16string shown, title;
    bool enabled = true;
    Answer(u"invoice.zfo", u"", &shown, &title, &enabled);
    ASSERT_EQ(get_(&r), 1);
    EXPECT_EQ(title, u"Import Overlay Form File");
    EXPECT_FALSE(enabled);
    EXPECT_EQ(shown, u"Invoice");
    EXPECT_EQ(Text(r.szPath, MAX_PATH), u"C:\\forms\\invoice.zfo");
    EXPECT_EQ(Text(r.szFormName, 64), u"Kept");
}

}  // namespace
