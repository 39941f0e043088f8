// Automation of the headless user interface: what a person at the screen would do, for tests and host
// programs. Not a Windows interface. Acting goes through the same messages a person's input makes, so
// controls notify their owners as they would.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win/user.h"

namespace automation __attribute__((visibility("default"))) {

    // ---- Finding ----------------------------------------------------------------------------------------
    // A top-level window by title and/or class (either may be null; case-blind); visible ones first.
    HWND FindTopLevel(const char16_t* title, const char16_t* className = nullptr);
    // A descendant of root with the id (any id: kAnyId), text and/or class (null: any); depth first.
    constexpr int kAnyId = INT32_MIN;
    HWND FindControl(HWND root, int id, const char16_t* text = nullptr, const char16_t* className = nullptr);
    // Follows a path of control ids from root, one level each ("page 802, then control 1003").
    HWND FindByPath(HWND root, const std::vector<int>& ids);

    // ---- Reading ----------------------------------------------------------------------------------------
    std::u16string TextOf(HWND h);
    std::u16string ClassOf(HWND h);
    struct ControlState {
        bool exists = false;
        bool visible = false;
        bool enabled = false;
        bool focused = false;
        UINT check = 0;      // BST_* of a button
        int selection = -1;  // the current item of a list or combo box, the first selected one of a list view
    };
    ControlState StateOf(HWND h);
    // The items of a list box, combo box, list view (the first column) or tab control, as texts.
    std::vector<std::u16string> ItemsOf(HWND h);
    // Every control of a window, depth first, for listings.
    struct ControlInfo {
        HWND hwnd;
        int id;
        std::u16string className;
        std::u16string text;
        RECT rect;  // in the window's client coordinates
        DWORD style;
        int depth;
    };
    std::vector<ControlInfo> ListControls(HWND root);
    // The resource id of the template a dialog or a sheet's page was made from; 0 when not known.
    UINT TemplateIdOf(HWND dialog);
    // The template a dialog was made from, byte for byte as its maker handed it over (a copy of a
    // resource for a dialog made from memory); empty for a window that is no dialog.
    std::vector<BYTE> TemplateBytesOf(HWND dialog);
    // A modal dialog or property sheet still open: not ended, not destroyed.
    bool IsOpen(HWND window);

    // ---- Acting -----------------------------------------------------------------------------------------
    // A left click in the middle of the control (a button clicks; a check box toggles; a static with
    // SS_NOTIFY notifies). False for a missing, hidden or disabled control.
    bool Click(HWND h);
    bool DoubleClick(HWND h);
    // A right click: the control gets WM_CONTEXTMENU (and its owner, if it passes it on).
    bool RightClick(HWND h);
    // Sets a check box or radio button to the state by clicking it as often as needed.
    bool Check(HWND button, UINT state);
    // Chooses an item of a list box, combo box or list view as a person would (dropping a combo's list first); by
    // index or by its text (case-blind, whole text). False when there is no such item.
    bool ChooseItem(HWND listOrCombo, int index);
    bool ChooseItemText(HWND listOrCombo, const char16_t* text);
    // Focuses the edit (or a combo box's edit), selects what is there when `replace`, and types the text
    // key by key (WM_CHAR each), so limits, ES_NUMBER and read-only apply and EN_* are sent.
    bool Type(HWND edit, const char16_t* text, bool replace = true);
    // Presses a key (WM_KEYDOWN, WM_CHAR through TranslateMessage, WM_KEYUP) on the focus, through the
    // dialog manager of its dialog; modifiers are VK_SHIFT, VK_CONTROL, VK_MENU held meanwhile.
    bool PressKey(UINT vk, std::initializer_list<UINT> modifiers = {});
    // Sets the state of a key as a person holding it (GetKeyState, GetAsyncKeyState, GetKeyboardState).
    void SetKey(UINT vk, bool down);
    void MoveMouse(int x, int y);
    // Picks a command of the window's menu bar by its text (without '&'); WM_COMMAND as from the menu.
    bool ChooseMenuCommand(HWND window, const char16_t* text);
    // A track bar and other classes registered later move through a mover they register for their class.
    using Mover = std::function<bool(HWND, int)>;
    void RegisterMover(const char16_t* className, Mover mover);
    bool MoveTo(HWND control, int position);

    // ---- Property sheets and tab controls ----------------------------------------------------------------
    // The page a property sheet shows now (null for a window that is no sheet).
    HWND SheetPage(HWND sheet);
    // Clicks a tab of a tab control, or of a sheet's tab row, as a person would: the page shown may refuse
    // to be left. By index, or by the tab's text (case-blind, '&' ignored). False when there is no such tab
    // or the selection did not move to it.
    bool ChooseTab(HWND sheetOrTab, int index);
    bool ChooseTabText(HWND sheetOrTab, const char16_t* text);
    // Clicks a sheet's button by its PSBTN_* number (OK 3, Apply 4, Cancel 5, Help 6); false when the
    // button is missing, hidden or disabled.
    bool PressSheetButton(HWND sheet, int button);

    // ---- Answers for what waits for a person ------------------------------------------------------------
    // The next modal dialog runs `act` after WM_INITDIALOG, inside its loop; whatever `act` does not end is
    // then cancelled (IDCANCEL). Answers are used in the order registered, one per dialog.
    void AnswerNextDialog(std::function<void(HWND dialog)> act);
    // Every modal dialog that no registered answer is left for runs `act` the same way, until a null
    // function (or ClearAnswers) stops it: a host that answers whatever popup its work opens.
    void AnswerOtherDialogs(std::function<void(HWND dialog)> act);
    // The next message box: a fixed button, or a function of its text, caption and type.
    void AnswerNextMessageBox(int button);
    void AnswerNextMessageBox(
        std::function<int(const std::u16string& text, const std::u16string& caption, UINT type)> f);
    // The next popup menu: the command whose text matches (0: dismissed), or a function of the menu.
    void AnswerNextMenu(const char16_t* itemText);
    void AnswerNextMenu(std::function<UINT(HMENU)> f);
    // Every message box shown, answered or not: its caption, text and type, and the button it gave (a box
    // nobody answered gives what closing it gives). A null function stops watching.
    using MessageBoxWatcher = std::function<void(const std::u16string& caption, const std::u16string& text, UINT type,
                                                 int result, bool answered)>;
    void WatchMessageBoxes(MessageBoxWatcher watcher);
    // Drops answers nobody used: all of them, or only the dialog answers.
    void DropDialogAnswers();
    void DropMenuAnswers();
    void ClearAnswers();
    int PendingAnswers();

    // ---- Time --------------------------------------------------------------------------------------------
    // The headless clock in milliseconds; advancing it runs each timer as often as it falls due meanwhile.
    DWORD Clock();
    void AdvanceClock(DWORD ms);
    // Runs the timers due now (of one window and its children, or all); returns how many ran.
    int RunDueTimers(HWND onlyFor = nullptr);
    // Handles what is queued (posted messages, painting) for this thread; returns how many were handled.
    int Pump();

    // ---- Pictures ----------------------------------------------------------------------------------------
    // The window with its children as 0x00RRGGBB pixels, top row first; false for a bad window.
    bool Capture(HWND h, std::vector<uint32_t> & pixels, int& width, int& height);
    // The same as a PNG file; false (with a reason) when it cannot be written.
    bool SavePng(HWND h, const std::string& path, std::string* error = nullptr);

}  // namespace automation
