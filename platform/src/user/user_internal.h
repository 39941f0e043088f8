// The window manager's records, shared by the files of the USER area and by the control classes built on
// it (the standard controls here, the common controls beside them). Not part of the Windows surface.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"
#include "win/user.h"

namespace user {

// Per-window state of a built-in class, freed with the window.
struct Control {
    virtual ~Control() = default;
};

struct WindowClass {
    std::u16string name;  // as registered; looked up case-blind
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int clsExtra = 0;
    int wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::u16string menuName;
    std::vector<BYTE> extra;
    int windows = 0;
    bool system = false;
};

struct ScrollState {
    int min = 0;
    int max = 100;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    UINT disabled = 0;  // ESB_* arrows
};

struct DialogState {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    HFONT font = nullptr;
    bool ownsFont = false;
    int baseX = 8;   // pixels per 4 horizontal dialog units
    int baseY = 16;  // pixels per 8 vertical dialog units
    HWND savedFocus = nullptr;
    int defId = IDOK;
    UINT templateId = 0;              // the resource id it came from, 0 when unknown
    std::vector<BYTE> templateBytes;  // the template it was made from, as its maker handed it over
};

struct Window {
    HWND handle = nullptr;
    WindowClass* cls = nullptr;
    std::u16string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, top first; creation order unless moved
    std::vector<BYTE> extra;
    WNDPROC proc = nullptr;
    RECT rect{};   // in the parent's client coordinates, or the screen's for a top-level window
    RECT inset{};  // frame thickness on each side: the client area is rect minus inset
    std::vector<std::pair<std::u16string, HANDLE>> props;
    DWORD thread = 0;
    bool created = false;
    bool destroying = false;
    bool dead = false;
    bool hasUpdate = false;
    bool erase = false;
    bool redraw = true;
    RECT update{};  // client coordinates
    HFONT font = nullptr;
    HMENU menu = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    ScrollState hscroll, vscroll;
    std::unique_ptr<Control> control;
    std::unique_ptr<DialogState> dialog;
};

// One lock for the window table; never held while a window procedure runs.
std::recursive_mutex& Lock();
Window* Find(HWND h);
Window* FindOrFail(HWND h);  // sets ERROR_INVALID_WINDOW_HANDLE
std::vector<HWND> TopLevelWindows();
std::vector<HWND>& TopLevelList();  // under Lock()
DWORD CurrentThread();

// Runs once on the next window this thread creates, right after its record exists and before any
// message reaches it (the dialog manager attaches its state so).
void SetCreateHook(std::function<void(Window&)> hook);

// Registers a class that is always there (the system classes, the common controls). Nothing happens
// when it is registered already.
void RegisterSystemClass(const char16_t* name, WNDPROC proc, UINT style, int wndExtra, HCURSOR cursor,
                         HBRUSH background);
// Called once, before the first class lookup, to register the built-in classes of each file.
void EnsureSystemClasses();

// The control state of a window, made on first use.
template <class T>
T* State(HWND h) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = Find(h);
    if (!w) return nullptr;
    if (!w->control) w->control = std::make_unique<T>();
    return dynamic_cast<T*>(w->control.get());
}

// Calls the window's procedure now (0 for a gone window); records of destroyed windows live until the
// outermost call returns.
LRESULT Deliver(HWND h, UINT msg, WPARAM wp, LPARAM lp);
POINT ClientOrigin(HWND h);  // screen position of the client area's corner
bool IsDescendant(HWND ancestor, HWND h);
HWND& FocusRef();
HWND& ActiveRef();
HWND& CaptureRef();
std::map<std::u16string, UINT>& RegisteredMessages();
void SetFrame(HWND h);                            // recomputes the frame after a style change
RECT FrameFor(DWORD style, DWORD ex, bool menu);  // AdjustWindowRectEx's thicknesses

std::u16string Text(LPCWSTR s);
int CopyText(const std::u16string& text, LPWSTR out, int cch);
bool SameText(const std::u16string& a, const std::u16string& b);  // case-blind
std::u16string ClassName(HWND h);
bool IsClass(HWND h, const char16_t* name);
DWORD Style(HWND h);
LONG_PTR Id(HWND h);
HWND Parent(HWND h);
RECT ClientRectOf(HWND h);
HFONT FontOf(HWND h);

// Sends a WM_COMMAND notification from a control to its parent.
void NotifyParent(HWND control, UINT code);
// The colour brush the parent gives a control (WM_CTLCOLOR*), with the DC set up for it.
HBRUSH ControlColor(HWND control, HDC dc, UINT message);

// The dialog's base units (pixels per 4 x and 8 y dialog units) for a font of this point size.
void BaseUnitsFor(int pointSize, int& baseX, int& baseY);

// Timers and the clock.
DWORD Now();
void AdvanceClock(DWORD ms);
int RunDueTimers(HWND onlyFor);
void KillTimersOf(HWND h);

// Keyboard and mouse state.
void SetKeyDown(int vk, bool down);
bool KeyDown(int vk);
void SetMessagePos(POINT pt);

// Painting: the picture of a window tree. Paints h and its visible children into a new 0x00RRGGBB
// pixel buffer of the window's size.
bool Capture(HWND h, std::vector<uint32_t>& pixels, int& width, int& height);
void ForgetPicture(HWND h);
// Writes 0x00RRGGBB pixels as a PNG file.
bool WritePicture(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path,
                  std::string* error);

// Answers registered by automation for what would wait for a person.
using DialogAnswer = std::function<void(HWND)>;
using MessageBoxAnswer = std::function<int(const std::u16string& text, const std::u16string& caption, UINT type)>;
using MenuAnswer = std::function<UINT(HMENU)>;
bool TakeDialogAnswer(DialogAnswer& out);
bool TakeMessageBoxAnswer(MessageBoxAnswer& out);
bool TakeMenuAnswer(MenuAnswer& out);
// Tells the watcher of message boxes (automation) what a box showed and gave.
void NoteMessageBox(const std::u16string& caption, const std::u16string& text, UINT type, int result, bool answered);

// Modal loops: runs the queue until *done, answers the dialog, cancels it when nobody did.
void PumpUntil(const std::function<bool()>& done);

// Menus, for automation.
int MenuFindByText(HMENU menu, const std::u16string& text, HMENU* owner);

// Dialog units of a dialog.
DialogState* DialogOf(HWND h);

}  // namespace user
