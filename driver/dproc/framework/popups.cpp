// The User Setting and Default Paper Setting launchers: the template chosen by the model, run through
// MyDialogBox from the template library.
#include "framework/popups.h"

#include "constraints/constraint_work_area.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "win/user.h"
#include "ids/paper_setting_ids.h"
#include "ids/websvc_popups_ids.h"

namespace {

HMODULE g_templates = nullptr;

// Decided on each call, so a change of module takes effect with the next popup; null goes back to
// the library.
HINSTANCE TemplateModule() { return g_templates ? g_templates : ProcDialogResourceModule(); }

}  // namespace

void SetPopupTemplateModule(HMODULE module) { g_templates = module; }

LONG MyDialogBoxUserSetting(HWND owner, LPARAM param) {
    const ModelData* m = ProcModel();
    const bool box = m && (m->HDDSave || m->PopupDocNameDlg);
    // Template and procedure are chosen as a pair and have to change together. Without a model the
    // plain popup is used.
    return box ? MyDialogBox(TemplateModule(), owner, IDD_USER_SETTING_BOX, UserSettingBoxDlgProc, param)
               : MyDialogBox(TemplateModule(), owner, IDD_USER_SETTING, UserSettingDlgProc, param);
}

LONG Popup_DefaultPaperDlg(HWND owner, SheetPage* session) {
    OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    ConstraintWorkArea* w = session ? WorkAreaFields(GetSessionWorkArea(session)) : nullptr;
    // Tested before anything is changed, so a -1 from here leaves settings and flag untouched.
    if (!o || !w) return -1;
    const ModelData* m = ProcModel();
    const WORD id = m && m->Dlg_DefaultMediaType == 1 ? IDD_DEFAULT_PAPER : IDD_DEFAULT_PAPER_TYPE2;
    // A nested popup gives back what the outer one set.
    const LONG wasOpen = w->bDefaultPaperDialog;
    const SHORT source = o->nDefaultSource;
    // Raised only while the modal popup runs, for code that has to know it is open.
    w->bDefaultPaperDialog = 1;
    const LONG result =
        MyDialogBox(TemplateModule(), owner, id, DefaultPaperDlgProc, reinterpret_cast<LPARAM>(session));
    // Written through the pointer fetched before the popup, so the settings record must not move
    // while it is open.
    o->nDefaultSource = source;
    w->bDefaultPaperDialog = wasOpen;
    return result;
}
