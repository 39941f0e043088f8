// One dialog template of a library opened on its own, as `zui show` and the gallery show it.
#pragma once
#include "win/types.h"

namespace zui {

// A template opened as a modeless dialog whose procedure only accepts WM_INITDIALOG; a page template
// (WS_CHILD) inside a host window of its own. Close() destroys both.
struct TemplateView {
    HWND dialog = nullptr;
    HWND host = nullptr;
    void Close();
};

// Opens and shows the template; false (the error in GetLastError) when it cannot.
bool OpenTemplate(HMODULE library, LPCWSTR id, TemplateView& view);

}  // namespace zui
