// The form file dialog: a save dialog for the file the next job is captured into, with the form's
// name, or an open dialog that imports an existing form file.
#pragma once
#include "form_file_request.h"
#include "win/types.h"
#include "win/user.h"

// FormFileRequest and GetFormFileName: form_file_request.h.
UINT_PTR CALLBACK FormFileDlgHookProc(HWND hook, UINT message, WPARAM wp, LPARAM lp);
