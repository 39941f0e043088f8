// A sheet session of the user-interface core for the library's dialogs, the real model data and
// dialog templates of the driver folder, and a user-interface library whose constraint engine
// answers what the test asks. Dialogs open modeless, so the test drives them as a person would.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "settings_records.h"
#include "sheet_session.h"
#include "test_root.h"
#include "win/user.h"

namespace zt {

class DialogFixture : public MachineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens template `id` hosted as ZELTOR_U's pages host it: every message offered to DDProc_DlgProc.
    HWND OpenHooked(WORD id);
    // Opens template `id` with the dialog procedure itself.
    HWND OpenWith(WORD id, DLGPROC proc);
    // Destroys the open dialog (WM_DESTROY reaches the handler).
    void Close();
    // Whether the dialog ended (EndDialog).
    bool Ended() const;

    // The constraint engine's answer for a control's change from now on (100, 101 refuse).
    void AnswerConstraints(LONG answer);
    LONG ConstraintCalls();
    LONG LastHint();
    // With no user-interface library beside ZELTOR_D (call before opening).
    void WithoutUiLibrary();
    // The picture of the open dialog against the stored one of that name (stored instead when asked).
    void ExpectPicture(const std::string& name);

    OEMDEV& oem() { return work_->DevMode.OEMDev; }
    DEVOPTION& devOption() { return work_->DevModeExt.DevOption; }
    SheetSession& session() { return *session_; }
    const void* page() const { return page_; }

    HWND dialog_ = nullptr;
    HMODULE templates_ = nullptr;
    HMODULE services_ = nullptr;
    HMODULE images_ = nullptr;  // ZELTOR_R, as the user-interface library hands it out

private:
    struct Delete {
        void operator()(SheetSession* s) const { ::operator delete(s); }
    };
    std::unique_ptr<SheetSession, Delete> session_;
    std::unique_ptr<DevModeWork> work_;
    BYTE page_[96] = {};
};

}  // namespace zt
