// zui's steps: what a person does on the window on top, read from the command line or a script, and
// run on a sheet and on the popups its buttons open, or (zprint) on the popups a print job opens (see
// steps.cpp).
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "win/user.h"

namespace zui {

// One step: "tab" (an index or a tab's text), "click", "check" (0 or 1), "choose" (an item's text),
// "type" (a text), "press" (ok, cancel, apply or a button's id), "answer" (the next message box),
// "context" (a right click; the value, when given, is the menu command to pick), "dump", "items",
// "cliptest" (the driver's clipped-text check of the page or popup), "png" and "page-png" (a picture file). `where`
// names it in messages.
struct Step {
    std::string kind;
    int id = 0;
    std::string value;
    std::string where;
};

// A control id as given: 0 to 65535.
bool ParseId(const std::string& text, int& id);
// A text as zui prints it: in double quotes' inside, with quotes, backslashes and line ends escaped.
std::string Escape(const std::u16string& text);

// Appends the step of option `option` ("--click", or a script's "click") with its value; false with the
// reason for a step that is no step or a value it cannot take. `takesValue` tells whether the option
// reads a value (so the caller knows whether to pass one).
bool StepTakesValue(const std::string& kind, bool& takesValue);
bool ParseStep(const std::string& kind, const std::string& value, const std::string& where, std::vector<Step>& steps,
               std::string& why);
// The steps of a script file: one a line ("tab Basics", "choose 1000=A4", "press ok"); blank lines and
// lines starting with '#' are skipped.
bool ReadScript(const std::string& path, std::vector<Step>& steps, std::string& why);
// One such line ("type 2172=alice"); `where` names it in messages.
bool ParseStepLine(const std::string& line, const std::string& where, std::vector<Step>& steps, std::string& why);
void StepsUsage(std::ostream& out);
struct ClipTestResult;
// Prints what the clipped-text check of `what` reported: "cliptest WHAT: N clipped" and each clipped
// text, or "cliptest WHAT: no check (why)".
void PrintClipTest(const std::string& what, const ClipTestResult& r);
// The layout check's faults of a page or popup, as the step and the gallery print them.
void PrintLayoutTest(const std::string& what, const std::vector<std::string>& faults);

// Runs steps on a sheet (and the popups they open) as a person would. Every message box shown is printed
// ("message "CAPTION" "TEXT" -> ANSWER") while the runner lives.
class Runner {
public:
    Runner(const std::vector<Step>& steps, bool listAtEnd);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Runs the steps on the open sheet until they end, fail or close it; an open sheet is then listed and
    // cancelled, as a person leaving does. False when a step failed (told on standard error).
    bool RunSheet(HWND sheet);
    // How the sheet was closed by a step: "ok", "cancel", or "" when the steps left it open.
    const std::string& closedBy() const { return closedBy_; }

    // Runs the steps on every popup that opens from now on (a print job's), each named as it opens
    // (popup ID "CAPTION"), until EndPopups. A popup the steps leave open is cancelled with Escape;
    // one that Escape does not close takes its default answer (Enter).
    void WatchPopups();
    // Stops watching; false when a step failed or steps or answers were left unused (told on standard
    // error).
    bool EndPopups();
    // Answers for the next message boxes, in order, whichever window shows them and whenever (the
    // steps' own "answer" waits for its turn among them).
    void AnswerMessageBoxes(const std::vector<Step>& answers);
    // The caption of the last popup that was cancelled ("" when none was), and whether a step pressed
    // its Cancel (else nobody answered it).
    const std::u16string& cancelledPopup() const { return cancelledPopup_; }
    // The caption of the last popup that opened ("" when none did).
    const std::u16string& lastPopup() const { return lastPopup_; }
    bool cancelledBySteps() const { return cancelledBySteps_; }
    bool failed() const { return failed_; }

private:
    void Enter(HWND popup);
    bool LeaveUnanswered(HWND popup);
    void Run(HWND window, bool sheet);
    bool Context(const Step& step, HWND control);
    bool LeftOver();
    void Answer(const Step& step);
    bool Do(const Step& step, HWND window, bool sheet);
    bool Press(const Step& step, HWND window, bool sheet);
    bool Activate(const Step& step, HWND control, bool press);
    bool Fail(const Step& step, const std::string& why);

    const std::vector<Step>& steps_;
    size_t next_ = 0;
    bool failed_ = false;
    bool list_ = true;
    bool listed_ = false;
    std::string closedBy_;
    int answersGiven_ = 0;
    int answersUsed_ = 0;
    std::string lastAnswer_;
    bool announce_ = false;  // popups are named as they open
    bool pressedCancel_ = false;
    std::u16string cancelledPopup_, lastPopup_, defaultAnswer_;
    bool cancelledBySteps_ = false;
};

// Lists a sheet's tabs and its page's controls.
void ListSheet(HWND sheet);
// The text of a sheet's tab (by index; -1: the tab shown).
std::u16string TabText(HWND sheet, int index = -1);

// The printer zprint installs, which gallery and preview use when none is named.
constexpr char kDefaultPrinter[] = "ZELTOR TL8810";

}  // namespace zui
