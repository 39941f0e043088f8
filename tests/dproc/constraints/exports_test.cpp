// The engine's exports as the device-dependent library and the user-interface core bind them: by
// name from ZELTOR_U.DLL of the driver folder, whose start-up built the tables from the default
// model and its constraint data.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_engine.h"
#include "oemdev.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "test_root.h"
#include "win/modules.h"
#include "win/user.h"

namespace {

// Loads the library from the folder zt::BinDir gives and calls two of its functions through
// pointers looked up by name. SetUp stops a test with an ASSERT when the library or either name is
// not found, so the tests never call a null pointer, and TearDown gives the library back. One test
// hands the pass a window dressed up as a property page; the other passes a settings record
// straight to the envelope check and reads the message box it leaves.
class Exports : public zt::MachineTest {
protected:
    void SetUp() override {
        const std::string bin = zt::BinDir();
        lib_ = LoadLibraryW((std::u16string(bin.begin(), bin.end()) + u"/ZELTOR_U.DLL").c_str());
        ASSERT_NE(lib_, nullptr) << GetLastError();
        doConstraints_ = reinterpret_cast<PFN_DoConstraints>(GetProcAddress(lib_, "DoConstraints"));
        envelope_ =
            reinterpret_cast<PFN_CheckEnvelopeFusingUnitDepend>(GetProcAddress(lib_, "CheckEnvelopeFusingUnitDepend"));
        ASSERT_NE(doConstraints_, nullptr);
        ASSERT_NE(envelope_, nullptr);
    }
    void TearDown() override {
        if (lib_) FreeLibrary(lib_);
    }
    HMODULE lib_ = nullptr;
    PFN_DoConstraints doConstraints_ = nullptr;
    PFN_CheckEnvelopeFusingUnitDepend envelope_ = nullptr;
};

TEST_F(Exports, APassOverAPageOfASheet) {
    EXPECT_EQ(doConstraints_(FALSE, nullptr, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
    // The session is zeroed raw memory whose constructor never runs. It therefore has to leave the
    // smart pointer by release() and go back through operator delete at the end.
    auto session = std::unique_ptr<SheetSession>(static_cast<SheetSession*>(::operator new(sizeof(SheetSession))));
    std::memset(session.get(), 0, sizeof(SheetSession));
    auto work = std::make_unique<DevModeWork>();
    std::memset(work.get(), 0, sizeof(DevModeWork));
    session->pDevMode = &work->DevMode;
    alignas(8) BYTE record[96] = {};
    SheetSession* s = session.get();
    // The page record is a plain byte buffer, so the session pointer is copied to the offset where
    // a property page keeps its lParam.
    std::memcpy(record + PROPSHEETPAGE_LPARAM_OFFSET, &s, sizeof s);
    HWND page = CreateWindowExW(0, WC_DIALOG, u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(page, GWLP_ID, 110);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    EXPECT_EQ(doConstraints_(FALSE, page, nullptr, 0, -1, nullptr), CONSTRAINT_DONE);
    EXPECT_EQ(doConstraints_(TRUE, page, nullptr, 1047, -1, nullptr), CONSTRAINT_NOTHING);
    DestroyWindow(page);
    session.release();
    ::operator delete(s);
}

TEST_F(Exports, TheEnvelopeCheckOfThePage) {
    OEMDEV o;
    std::memset(&o, 0, sizeof o);
    o.nMediaType = 270;
    o.PTInfoEach[0].nPaperType2 = 270;
    o.nOutPaperSize = 256;
    o.sizOutPaper.cx = 1000;
    o.sizOutPaper.cy = 1350;
    EXPECT_EQ(envelope_(nullptr, &o, 1), 1);
    // One unit under the accepted 1000 turns the result from 1 to 2 and brings up the box.
    o.sizOutPaper.cx = 999;
    PlatResetMessageBoxes();
    EXPECT_EQ(envelope_(nullptr, &o, 1), 2);
    UINT type = 0;
    WCHAR caption[64] = {};
    EXPECT_TRUE(PlatLastMessageBox(nullptr, 0, caption, 64, &type));
    EXPECT_EQ(type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(envelope_(nullptr, nullptr, 0), 1);
}

}  // namespace
