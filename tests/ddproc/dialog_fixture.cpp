/*
 * Prepares a property-sheet session and hosts one dialog at a time on it. SetUp attaches the
 * model, loads the template, service and image libraries, then links the page bytes to the session
 * and the session to the work record. Both open methods pass those page bytes as the dialog's
 * creation parameter. The constraint answer and counters live in the service library and are
 * reached through its exports.
 */
#include "dialog_fixture.h"

#include <cstring>

#include "dd_module.h"
#include "dialogs/dialog_hook.h"
#include "doc_defaults.h"
#include "stored_picture.h"
#include "win/automation.h"
#include "win/modules.h"

namespace zt {
namespace {

// Hosted has no parameter for the template id, so it is kept here. It must be set before creation,
// because WM_INITDIALOG arrives inside CreateDialogParamW.
LONG g_hookId = 0;

INT_PTR CALLBACK Hosted(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    LONG handled = 0;
    const LONG result = DDProc_DlgProc(g_hookId, dialog, static_cast<LONG>(message), wParam, lParam, &handled);
    if (handled) return result;
    // For an unhandled message, TRUE on WM_INITDIALOG lets the system set the focus, and FALSE
    // otherwise leaves the message to the dialog manager.
    return message == WM_INITDIALOG;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

template <class F>
F Fake(HMODULE m, const char* name) {
    return m ? reinterpret_cast<F>(GetProcAddress(m, name)) : nullptr;
}

}  // namespace

void DialogFixture::SetUp() {
    MachineTest::SetUp();
    const std::u16string model = Wide(BinDir() + "/ZELTOR_D.ZPD");
    DdAttachForTest(nullptr, model.c_str());
    ASSERT_NE(DdModel(), nullptr);
    templates_ = LoadLibraryW(Wide(BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates_, nullptr);
    const std::u16string fake = Wide(FAKE_SERVICES_DIR);
    DdSetFolderForTest(fake.c_str());
    services_ = LoadLibraryW((fake + u"/ZELTOR_U.DLL").c_str());
    ASSERT_NE(services_, nullptr);
    if (auto reset = Fake<void (*)()>(services_, "FakeReset")) reset();
    images_ = LoadLibraryW(Wide(BinDir() + "/ZELTOR_R.DLL").c_str());
    if (auto set = Fake<void (*)(HMODULE)>(services_, "FakeSetImageLibrary")) set(images_);
    // The session is raw zeroed memory with no constructor run, which is why its deleter calls
    // ::operator delete.
    session_.reset(static_cast<SheetSession*>(::operator new(sizeof(SheetSession))));
    std::memset(session_.get(), 0, sizeof(SheetSession));
    work_ = std::make_unique<DevModeWork>();
    session_->pDevMode = &work_->DevMode;
    session_->nPermission = 1;
    session_->hPrinter = nullptr;
    FillDefaultDocSettings(nullptr, &oem());
    SheetSession* s = session_.get();
    // The pointer itself is copied into the page bytes, not the session, so the session must
    // outlive the dialog.
    std::memcpy(page_ + PROPSHEETPAGE_LPARAM_OFFSET, &s, sizeof s);
}

void DialogFixture::TearDown() {
    // The dialog goes first, while the libraries and the model it uses are still loaded.
    Close();
    if (services_) FreeLibrary(services_);
    if (images_) FreeLibrary(images_);
    if (templates_) FreeLibrary(templates_);
    DdSetFolderForTest(nullptr);
    DdDetachForTest();
    MachineTest::TearDown();
}

HWND DialogFixture::OpenHooked(WORD id) {
    g_hookId = id;
    return OpenWith(id, Hosted);
}

HWND DialogFixture::OpenWith(WORD id, DLGPROC proc) {
    Close();
    dialog_ = CreateDialogParamW(templates_, MAKEINTRESOURCEW(id), nullptr, proc, reinterpret_cast<LPARAM>(page_));
    return dialog_;
}

void DialogFixture::Close() {
    if (dialog_) DestroyWindow(dialog_);
    dialog_ = nullptr;
}

// The handle is kept after EndDialog, so an ended dialog differs from one never opened.
bool DialogFixture::Ended() const { return dialog_ && !automation::IsOpen(dialog_); }

void DialogFixture::AnswerConstraints(LONG answer) {
    if (auto set = Fake<void (*)(LONG)>(services_, "FakeSetConstraintAnswer")) set(answer);
}
LONG DialogFixture::ConstraintCalls() {
    auto f = Fake<LONG (*)()>(services_, "FakeConstraintCalls");
    // -1 means the export was not found, which no real count would give.
    return f ? f() : -1;
}
LONG DialogFixture::LastHint() {
    auto f = Fake<LONG (*)()>(services_, "FakeLastHint");
    return f ? f() : -1;
}

void DialogFixture::WithoutUiLibrary() {
    const std::u16string nowhere = Wide(ScratchDir("no-ui"));
    DdSetFolderForTest(nowhere.c_str());
}

void DialogFixture::ExpectPicture(const std::string& name) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(automation::Capture(dialog_, pixels, width, height));
    const std::string stored = std::string(DIALOG_PICTURES_DIR) + "/" + name + ".png";
    if (UpdatingPictures()) {
        ASSERT_TRUE(automation::SavePng(dialog_, stored));
        return;
    }
    EXPECT_TRUE(LooksAsStored(pixels, width, height, stored));
}

}  // namespace zt
