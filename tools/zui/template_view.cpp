// Opens one template of a dialog library without its own procedure, to look at it.
#include "template_view.h"

#include <cstring>

#include "win/resources.h"
#include "win/user.h"

namespace zui {
namespace {

// TRUE for WM_INITDIALOG lets the dialog manager set the default focus; FALSE leaves other
// messages to its default handling.
INT_PTR CALLBACK Accept(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

}  // namespace

// The dialog goes first, because destroying the host would take its child with it and leave a
// stale handle.
void TemplateView::Close() {
    if (dialog) DestroyWindow(dialog);
    if (host) DestroyWindow(host);
    dialog = host = nullptr;
}

bool OpenTemplate(HMODULE library, LPCWSTR id, TemplateView& view) {
    view = TemplateView{};
    if (HRSRC res = FindResourceW(library, id, RT_DIALOG)) {
        const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(library, res)));
        const DWORD size = SizeofResource(library, res);
        DWORD style = 0;
        if (bytes && size >= 16) {
            // An extended template starts with the words 1 and 0xFFFF and holds its style at
            // offset 12, ending at byte 16; a classic one starts with the style.
            const bool extended = bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF && bytes[3] == 0xFF;
            std::memcpy(&style, bytes + (extended ? 12 : 0), sizeof style);
        }
        if (style & WS_CHILD)
            view.host = CreateWindowExW(WS_EX_CONTROLPARENT, u"#32770", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1024, 768,
                                        nullptr, nullptr, library, nullptr);
    }
    SetLastError(0);
    view.dialog = CreateDialogParamW(library, id, view.host, Accept, 0);
    if (!view.dialog) {
        // Saved first, since destroying the host can overwrite the last error.
        const DWORD error = GetLastError();
        view.Close();
        SetLastError(error);
        return false;
    }
    ShowWindow(view.dialog, SW_SHOWNORMAL);
    return true;
}

}  // namespace zui
