// A user-interface procedure library for the dialog tests: the constraint engine answers what the
// test asks (FakeSetConstraintAnswer) and notes the controls it was run for; the hints count their
// calls; the download manager is reported as the test says.
#include "ui_proc_exports.h"
#include "win/types.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
LONG g_answer = 0;
LONG g_calls = 0;
LONG g_lastControl = -1;
LONG g_hints = 0;
LONG g_lastHint = -1;
LONG g_dlManager = 1;
HMODULE g_images = nullptr;
LONG g_dialogAnswer = 1;
LONG g_lastTemplate = 0;
}  // namespace

FAKE_EXPORT void FakeSetConstraintAnswer(LONG answer) { g_answer = answer; }
FAKE_EXPORT void FakeSetDownloadManager(LONG installed) { g_dlManager = installed; }
FAKE_EXPORT void FakeSetImageLibrary(HMODULE images) { g_images = images; }
FAKE_EXPORT void FakeSetDialogAnswer(LONG answer) { g_dialogAnswer = answer; }
FAKE_EXPORT LONG FakeLastTemplate() { return g_lastTemplate; }
FAKE_EXPORT LONG FakeConstraintCalls() { return g_calls; }
FAKE_EXPORT LONG FakeLastConstraintControl() { return g_lastControl; }
FAKE_EXPORT LONG FakeHintCalls() { return g_hints; }
FAKE_EXPORT LONG FakeLastHint() { return g_lastHint; }
FAKE_EXPORT void FakeReset() {
    g_answer = 0;
    g_calls = g_hints = 0;
    g_lastControl = g_lastHint = -1;
    g_dlManager = 1;
    g_images = nullptr;
    g_dialogAnswer = 1;
    g_lastTemplate = 0;
}

FAKE_EXPORT LONG DoConstraints(BOOL, HWND, HWND, WORD controlId, LONG, void*) {
    ++g_calls;
    g_lastControl = controlId;
    return controlId ? g_answer : 0;
}
FAKE_EXPORT void DispHintControl(HWND, const void*, WORD id) {
    ++g_hints;
    g_lastHint = id;
}
FAKE_EXPORT LONG IsInstalledDLManager() { return g_dlManager; }
FAKE_EXPORT HMODULE GetImgResInst() { return g_images; }
// The launcher runs nothing: it notes the template and answers as the test says.
FAKE_EXPORT LONG MyDialogBox(HINSTANCE, HWND, WORD templateId, DLGPROC, LPARAM) {
    g_lastTemplate = templateId;
    return g_dialogAnswer;
}
