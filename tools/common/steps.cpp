// zui's steps run as a person at the screen: each acts on the window on top, the modal popup that a
// click or a choice opened while it is open, else the sheet's page. A click or a choice arms an answer
// for the popup it may open, so the following steps run inside the popup's own loop until one of them
// closes it; a popup the steps leave open is cancelled by its loop, as a person walking away does.
// zprint runs the same steps on every popup its job opens (WatchPopups).
#include "steps.h"

#include "cliptest.h"
#include "layout_check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>

#include "utf8_text.h"
#include "win/automation.h"
#include "win/shell.h"
#include "win/commctrl.h"
#include "win/prsht.h"

namespace zui {
namespace {

using ztool::Narrow;
using ztool::Wide;

// A step's name and whether a value follows it; ParseStepLine refuses a value where this is false.
struct Kind {
    const char* name;
    bool value;
};
constexpr Kind kKinds[] = {{"tab", true},     {"click", true},     {"check", true},      {"choose", true},
                           {"type", true},    {"press", true},     {"answer", true},     {"dump", false},
                           {"items", true},   {"png", true},       {"page-png", true},   {"column", true},
                           {"context", true}, {"cliptest", false}, {"layouttest", false}};

struct Word {
    const char* word;
    int id;
};
// Read both ways: Answer turns a step's word into a button id, and AnswerWord turns the button a
// message box ended with into a word. "try again" and "continue" serve only the second, as
// ParseStep refuses them.
constexpr Word kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL},      {"abort", IDABORT},
                             {"retry", IDRETRY}, {"ignore", IDIGNORE},      {"yes", IDYES},
                             {"no", IDNO},       {"try again", IDTRYAGAIN}, {"continue", IDCONTINUE}};

std::string AnswerWord(int id) {
    for (const Word& w : kAnswers)
        if (w.id == id) return w.word;
    return std::to_string(id);
}

std::string Lower(std::string s) {
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold outside ASCII.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A report row's further columns, its picture and its indent: | "v1" | "v2" image N indent K.
std::string ListViewRowDetails(HWND list, int row) {
    // Column 0 is left out because the "items" step has already printed it as the item's text.
    // Without a header the count is taken as 1, so the loop does not run and just the picture and
    // indent are given.
    std::string out;
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
    for (int col = 1; col < columns; ++col) {
        WCHAR buf[260] = {};
        LVITEMW item{};
        item.iSubItem = col;
        item.pszText = buf;
        item.cchTextMax = 260;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        out += " | \"" + Escape(buf) + "\"";
    }
    LVITEMW item{};
    item.mask = LVIF_IMAGE | LVIF_INDENT;
    item.iItem = row;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return out + " image " + std::to_string(item.iImage) + " indent " + std::to_string(item.iIndent);
}

bool IsListLike(HWND h) {
    const std::u16string cls = automation::ClassOf(h);
    return cls == u"ComboBox" || cls == u"ListBox" || cls == WC_LISTVIEWW || cls == WC_TABCONTROLW;
}

// Check boxes and radio buttons (of every kind) have a check state; push buttons and group boxes none.
bool HasCheck(const automation::ControlInfo& c) {
    // The low four bits of a button's style are one number for its kind, not separate flags, so
    // they are compared whole. A group box, for one, is also of class Button and falls to the
    // default.
    if (c.className != u"Button") return false;
    switch (c.style & 0xF) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_RADIOBUTTON:
        case BS_3STATE:
        case BS_AUTO3STATE:
        case BS_AUTORADIOBUTTON: return true;
        default: return false;
    }
}

// What the window on top is, for listings and messages: a sheet's page by its id and its tab's text,
// a popup by its template and caption.
std::string Describe(HWND window) {
    // A sheet's page is a child window, a popup is not. The tab's text belongs to the page shown
    // now, so a child that is not that page is named by its own text instead.
    if (GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) {
        HWND sheet = GetParent(window);
        const std::u16string title =
            automation::SheetPage(sheet) == window ? TabText(sheet) : automation::TextOf(window);
        return "page " + std::to_string(GetDlgCtrlID(window)) + " \"" + Escape(title) + "\"";
    }
    return "dialog " + std::to_string(automation::TemplateIdOf(window)) + " \"" + Escape(automation::TextOf(window)) +
           "\"";
}

// Why a control cannot be acted on, or "" when it can.
std::string Unusable(HWND control, int id, HWND window) {
    // The null test comes first because the other two need a real window. Callers hand the text to
    // Fail, or go on when it is empty.
    if (!control) return "there is no control " + std::to_string(id) + " on " + Describe(window);
    if (!IsWindowVisible(control)) return "control " + std::to_string(id) + " is hidden";
    if (!IsWindowEnabled(control)) return "control " + std::to_string(id) + " is disabled";
    return "";
}

void Dump(HWND window) {
    std::cout << "dump " << Describe(window) << "\n";
    // Holds the combo boxes met so far and also the windows found inside them. A skipped child is
    // added too, so that its own children are skipped in turn; this relies on a parent being
    // listed before its children.
    std::vector<HWND> combos;
    for (const auto& c : automation::ListControls(window)) {
        // A combo box's own edit and list belong to it.
        HWND parent = GetParent(c.hwnd);
        if (std::find(combos.begin(), combos.end(), parent) != combos.end()) {
            combos.push_back(c.hwnd);
            continue;
        }
        if (c.className == u"ComboBox") combos.push_back(c.hwnd);
        const automation::ControlState s = automation::StateOf(c.hwnd);
        // The indent is two blanks a level, starting at two: depth 0 gives 2 and depth 2 gives 6.
        std::cout << std::string(static_cast<size_t>(c.depth + 1) * 2, ' ') << c.id << " " << Narrow(c.className)
                  << " \"" << Escape(c.text) << "\" " << (s.enabled ? "enabled" : "disabled") << " "
                  << (s.visible ? "visible" : "hidden");
        if (HasCheck(c))
            std::cout << (s.check == BST_CHECKED         ? " checked"
                          : s.check == BST_INDETERMINATE ? " indeterminate"
                                                         : " unchecked");
        if (IsListLike(c.hwnd)) {
            const auto items = automation::ItemsOf(c.hwnd);
            // The index is checked at both ends, so -1 or a selection past the items read is
            // printed as none rather than used as an index.
            if (s.selection >= 0 && static_cast<size_t>(s.selection) < items.size())
                std::cout << " selected \"" << Escape(items[static_cast<size_t>(s.selection)]) << "\"";
            else
                std::cout << " selected none";
            std::cout << " items " << items.size();
        }
        std::cout << ShownScrolling(c.hwnd);
        std::cout << "\n";
    }
}

// The item a person means by the text: the one with exactly that text, else the only one it begins
// (case-blind); -1 with the reason otherwise.
int ItemFor(const std::vector<std::u16string>& items, const std::string& text, int id, std::string& why) {
    // With the items "A4", "A4 Small" and "A5", the text "A4" gives 0 though two items begin with
    // it, "a4 s" gives 1, and "a" fails because it begins three. Among items of equal text the
    // first is taken. `why` is written only on failure.
    const std::u16string wanted = Wide(text);
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == wanted) return static_cast<int>(i);
    std::vector<size_t> begun;
    const std::string lowered = Lower(text);
    for (size_t i = 0; i < items.size(); ++i)
        if (Lower(Narrow(items[i])).rfind(lowered, 0) == 0) begun.push_back(i);
    if (begun.size() == 1) return static_cast<int>(begun[0]);
    auto names = [&](const std::vector<size_t>& which) {
        std::string out;
        // A message names at most twelve items and then "...", so that a long list of forms does
        // not swamp it.
        for (size_t k = 0; k < which.size() && k < 12; ++k) out += (k ? ", \"" : "\"") + Escape(items[which[k]]) + "\"";
        if (which.size() > 12) out += ", ...";
        return out;
    };
    if (begun.empty()) {
        // The lambda takes indices, so a list of all of them is made to name the whole control's
        // items.
        std::vector<size_t> all(items.size());
        for (size_t i = 0; i < all.size(); ++i) all[i] = i;
        why = "control " + std::to_string(id) + " has no item \"" + text + "\"" +
              (items.empty() ? " (it has no items)" : " (its items: " + names(all) + ")");
    } else {
        why = "\"" + text + "\" begins " + std::to_string(begun.size()) + " items of control " + std::to_string(id) +
              ": " + names(begun);
    }
    return -1;
}

}  // namespace

bool ParseId(const std::string& text, int& id) {
    // The length test runs before std::stoi, so the largest number converted is 99999 and it
    // cannot throw. "65535" passes, "70000" and "-1" are refused, and "007" gives 7. `id` keeps
    // its old value on failure.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const int v = std::stoi(text);
    if (v > 65535) return false;
    id = v;
    return true;
}

std::string Escape(const std::u16string& text) {
    std::string out;
    // Keeps a text on one printed line and its closing quote unmistakable: a quote or backslash
    // gets a backslash before it, a line feed becomes the two characters \n, and a carriage return
    // is dropped, so a CR LF pair gives a single \n.
    for (char c : Narrow(text)) {
        if (c == '"' || c == '\\') out.push_back('\\');
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        if (c == '\r') continue;
        out.push_back(c);
    }
    return out;
}

// `takesValue` is left as it was when the kind is unknown.
bool StepTakesValue(const std::string& kind, bool& takesValue) {
    for (const Kind& k : kKinds)
        if (kind == k.name) {
            takesValue = k.value;
            return true;
        }
    return false;
}

// Checks a step's form before anything runs and adds it to `steps` only when it is good. The
// returns use the comma operator: `why` gets the reason and the result is false. Whether the
// control exists is not known yet; Do finds that out when the step's turn comes.
bool ParseStep(const std::string& kind, const std::string& value, const std::string& where, std::vector<Step>& steps,
               std::string& why) {
    Step step{kind, 0, value, where};
    // The first '=' splits the value, so the text after it may hold more of them: "1000=a=b" is id
    // 1000 with the text "a=b".
    const size_t eq = value.find('=');
    if (kind == "tab" || kind == "png" || kind == "page-png") {
        if (value.empty()) return why = kind == "tab" ? "give a tab's number or text" : "give a picture file", false;
    } else if (kind == "click" || kind == "items") {
        if (!ParseId(value, step.id)) return why = "give a control's id (0 to 65535)", false;
        // The id now says it all; for these two kinds the value is not used again.
        step.value.clear();
    } else if (kind == "column") {
        int column = 0;
        if (eq == std::string::npos || !ParseId(value.substr(0, eq), step.id) || !ParseId(value.substr(eq + 1), column))
            return why = "give ID=COLUMN (a list view's id and a column number from 0)", false;
        // The column stays as text, and Do converts it again with std::stoi. ParseId has just
        // limited it to five digits at most, so that conversion cannot throw.
        step.value = value.substr(eq + 1);
    } else if (kind == "check" || kind == "choose" || kind == "type") {
        const char* form = kind == "check" ? "give ID=0 or ID=1" : kind == "choose" ? "give ID=TEXT" : "give ID=TEXT";
        if (eq == std::string::npos || !ParseId(value.substr(0, eq), step.id)) return why = form, false;
        step.value = value.substr(eq + 1);
        if (kind == "check" && step.value != "0" && step.value != "1") return why = form, false;
        if (kind == "choose" && step.value.empty()) return why = "give the item's text after ID=", false;
    } else if (kind == "context") {
        // ID alone lists the menu and leaves it; ID=TEXT picks that command.
        if (!ParseId(value.substr(0, eq), step.id)) return why = "give ID or ID=COMMAND (a menu command's text)", false;
        // Without an '=' the position is npos, so the whole value was read as the id, and the
        // command stays empty, which Context takes as listing only. "ID=" with nothing after it is
        // refused instead of being taken for that.
        step.value = eq == std::string::npos ? std::string() : value.substr(eq + 1);
        if (eq != std::string::npos && step.value.empty()) return why = "give the menu command's text after ID=", false;
    } else if (kind == "press") {
        // The three words leave the id at 0, and Press tells them by the value. Anything else must
        // be a number, which ParseId puts in the step's id.
        if (value != "ok" && value != "cancel" && value != "apply" && !ParseId(value, step.id))
            return why = "give ok, cancel, apply or a button's id", false;
    } else if (kind == "answer") {
        if (std::none_of(std::begin(kAnswers), std::end(kAnswers), [&](const Word& w) { return value == w.word; }) ||
            value == "try again" || value == "continue")
            return why = "give yes, no, ok, cancel, retry, abort or ignore", false;
    } else if (kind != "dump" && kind != "cliptest" && kind != "layouttest") {
        return why = "no such step", false;
    }
    steps.push_back(step);
    return true;
}

// Splits a line at the first blank or tab after the kind: "  choose 1000=A4 Small" gives the kind
// "choose" and the value "1000=A4 Small". Blanks inside the value are kept, and so are those at
// its end.
bool ParseStepLine(const std::string& line, const std::string& where, std::vector<Step>& steps, std::string& why) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return why = where + ": no step given", false;
    const size_t space = line.find_first_of(" \t", start);
    const std::string kind = line.substr(start, space == std::string::npos ? std::string::npos : space - start);
    std::string value;
    if (space != std::string::npos) {
        const size_t from = line.find_first_not_of(" \t", space);
        if (from != std::string::npos) value = line.substr(from);
    }
    bool takesValue = false;
    if (!StepTakesValue(kind, takesValue)) return why = where + ": no such step \"" + kind + "\"", false;
    if (!takesValue && !value.empty()) return why = where + ": " + kind + " takes no value", false;
    // ParseStep gives the bare reason; the place is put in front here, so the caller can print
    // `why` as it is.
    if (!ParseStep(kind, value, where, steps, why)) return why = where + ": " + why, false;
    return true;
}

// Reads one step a line and stops at the first bad one; the steps of the earlier lines are in
// `steps` by then. An empty script is no error here.
bool ReadScript(const std::string& path, std::vector<Step>& steps, std::string& why) {
    std::ifstream in(path);
    if (!in) return why = "cannot read " + path, false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // one an editor shows.
        ++number;
        // A script with CR LF line ends may keep its CR after getline, and it would become part of
        // the step's value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        // For a third line "  click 5" in steps.txt this is "steps.txt:3 (click 5)"; Fail prints
        // it when the step goes wrong much later.
        const std::string where = path + ":" + std::to_string(number) + " (" + line.substr(start) + ")";
        if (!ParseStepLine(line, where, steps, why)) return false;
    }
    return true;
}

void StepsUsage(std::ostream& out) {
    out << "  Steps run in order on the window on top: the popup a click opened while it is open, else the\n"
           "  sheet's page:\n"
           "    --tab N|TEXT  --click ID  --check ID=0|1  --choose ID=TEXT (the exact text, else a unique\n"
           "    beginning)  --type ID=TEXT  --press ok|cancel|apply|ID (a popup's OK or Cancel closes it and\n"
           "    the next steps act on the page again)  --answer yes|no|ok|cancel|retry|abort|ignore (the\n"
           "    next message box)  --dump (every control's state)  --items ID (a list's items)\n"
           "    --column ID=N (a click on column N's title of list view ID)\n"
           "    --context ID[=COMMAND] (a right click on control ID: its menu's commands are listed and\n"
           "    COMMAND, a command's text, is picked; without it the menu is left)\n"
           "    --png FILE (the sheet's or the popup's picture)  --page-png FILE (the page's picture)\n"
           "    --cliptest (the driver's clipped-text check of the page or popup: its \"ClipTest\" value set,\n"
           "    left Shift, Ctrl and Alt held and help asked; each text it finds clipped is printed)\n"
           "    --layouttest (each list, list view, combo list or tab row of the page or popup that cannot\n"
           "    reach all it holds, each control outside its dialog or on top of another, is printed)\n"
           "    --script FILE (steps one a line, without the dashes: \"tab Basics\", \"choose 1000=A4\")\n"
           "  Every message box shown is printed: message \"CAPTION\" \"TEXT\" -> ANSWER (one nobody answered\n"
           "  is cancelled); so is every page the driver asks the shell to open: shell open \"URL\".\n";
}

// Installs the two watchers that print what would otherwise be shown to a person. The first
// captures this object, so the Runner must stay at its address until the destructor takes the
// watchers out.
Runner::Runner(const std::vector<Step>& steps, bool listAtEnd) : steps_(steps), list_(listAtEnd) {
    automation::WatchMessageBoxes(
        [this](const std::u16string& caption, const std::u16string& text, UINT, int result, bool answered) {
            // Only boxes that took an armed answer are counted; LeftOver compares this with the
            // number given to find an answer no box ever used.
            if (answered) ++answersUsed_;
            std::cout << "message \"" << Escape(caption) << "\" \"" << Escape(text) << "\" -> " << AnswerWord(result)
                      << "\n"
                      << std::flush;
        });
    // What the driver asks the shell to open (a web page): nothing opens here, so it is printed.
    PlatWatchShellExecute(
        [](LPCWSTR operation, LPCWSTR file, LPCWSTR, INT, void*) {
            std::cout << "shell " << Narrow(operation) << " \"" << Escape(file) << "\"\n" << std::flush;
        },
        nullptr);
}

// The message box watcher must not outlive the object it points to. Answers still queued are
// dropped as well, so they cannot answer a box shown later by something else.
Runner::~Runner() {
    PlatWatchShellExecute(nullptr, nullptr);
    automation::WatchMessageBoxes(nullptr);
    automation::ClearAnswers();
}

// Only arms the answer; nothing is shown yet. An "answer" step therefore goes before the step that
// brings up the message box, and two of them in a row arm two answers.
void Runner::Answer(const Step& step) {
    for (const Word& w : kAnswers)
        if (step.value == w.word) automation::AnswerNextMessageBox(w.id);
    ++answersGiven_;
    // Kept for LeftOver, which has no step at hand when it reports an unused answer.
    lastAnswer_ = step.where;
}

void Runner::AnswerMessageBoxes(const std::vector<Step>& answers) {
    for (const Step& step : answers) Answer(step);
}

// Returns false so that callers can end with `return Fail(...)`. The flag stops the Run loops at
// every depth, those of the windows beneath an open popup included.
bool Runner::Fail(const Step& step, const std::string& why) {
    std::cerr << "zui: " << step.where << ": " << why << "\n";
    failed_ = true;
    return false;
}

// Runs the steps on the sheet and, when they leave it open, lists it if that was asked for and
// cancels it. True means that no step failed, none was left over and no answer went unused.
bool Runner::RunSheet(HWND sheet) {
    Run(sheet, true);
    if (automation::IsOpen(sheet)) {
        if (!failed_ && list_ && !listed_) ListSheet(sheet);
        automation::PressSheetButton(sheet, PSBTN_CANCEL);
        automation::Pump();
    }
    // With no failure, Run stops early only because the window closed, so steps remaining here had
    // nothing to act on. This comes before LeftOver, which then stays silent and a single reason
    // is printed.
    if (!failed_ && next_ < steps_.size()) Fail(steps_[next_], "the sheet is closed: nothing is left to act on");
    return !LeftOver();
}

// The result covers earlier failures too, not just unused answers: it is true when anything has
// gone wrong. With two answers given and one used, the last "answer" step is the one named.
bool Runner::LeftOver() {
    if (!failed_ && answersUsed_ < answersGiven_) {
        std::cerr << "zui: " << lastAnswer_ << ": no message box was shown to answer\n";
        failed_ = true;
    }
    return failed_;
}

// Unlike the one-time answer that a click arms, this handler stays in place for the popups that
// follow, until EndPopups removes it. The steps are shared among them: each popup goes on where
// the one before stopped.
void Runner::WatchPopups() {
    announce_ = true;
    automation::AnswerOtherDialogs([this](HWND popup) { Enter(popup); });
}

// The handler captures this object and is removed first. Steps that remain then had no open popup
// to run on, which counts as a failure.
bool Runner::EndPopups() {
    automation::AnswerOtherDialogs(nullptr);
    if (!failed_ && next_ < steps_.size()) Fail(steps_[next_], "no popup was left open to act on");
    return !LeftOver();
}

// A popup that opened: named when popups are watched, then the steps run on it until it closes.
void Runner::Enter(HWND popup) {
    // Popups built in memory have no template number: their caption names them.
    const UINT id = automation::TemplateIdOf(popup);
    const std::string name =
        (id ? std::to_string(id) + " " : std::string()) + "\"" + Escape(automation::TextOf(popup)) + "\"";
    if (announce_) std::cout << "popup " << name << "\n" << std::flush;
    lastPopup_ = automation::TextOf(popup);
    // Cleared for this popup; Press sets it when a Cancel button closes one, and it is read again
    // after Run.
    pressedCancel_ = false;
    Run(popup, false);
    // When popups are not announced, one that is still open is left as it is: its own loop cancels
    // it after this returns.
    if (!announce_) return;
    if (automation::IsOpen(popup)) {
        // Must be tried while the popup is still open, because the message has to tell a cancelled
        // popup from one that took its default answer.
        if (LeaveUnanswered(popup)) {
            std::cout << "popup " << name << " left open: Escape does not close it, so its default answer \""
                      << Escape(defaultAnswer_) << "\" was taken\n"
                      << std::flush;
            return;
        }
        std::cout << "popup " << name << " left open: cancelled\n" << std::flush;
        cancelledPopup_ = lastPopup_;
        // Tells the two cancelled cases apart: false when the steps just left the popup open, true
        // when one of them pressed its Cancel button.
        cancelledBySteps_ = false;
    } else if (pressedCancel_) {
        cancelledPopup_ = automation::TextOf(popup);
        cancelledBySteps_ = true;
    }
}

// A person leaving a popup presses Escape, which cancels it. A question that only its answers end
// (Escape and the close box do nothing) is left with Enter, which takes its default button: true then,
// with that button's text kept.
bool Runner::LeaveUnanswered(HWND popup) {
    // Keys go to the window with the focus. If that lies outside the popup the focus is moved to
    // it; a control inside it that already has the focus keeps it.
    HWND focus = GetFocus();
    if (focus != popup && !IsChild(popup, focus)) SetFocus(popup);
    automation::PressKey(VK_ESCAPE);
    automation::Pump();
    // Escape was enough. False is also returned further down when there is no default button or
    // Enter does not help, so it does not by itself say that the popup has closed.
    if (!automation::IsOpen(popup)) return false;
    const LRESULT def = SendMessageW(popup, DM_GETDEFID, 0, 0);
    // The reply packs two values: the high word says whether there is a default button and the low
    // word is its id.
    HWND button = HIWORD(def) == DC_HASDEFID ? GetDlgItem(popup, LOWORD(def)) : nullptr;
    if (!button) return false;
    defaultAnswer_.clear();
    // Read before Enter is pressed, as the button goes away with the popup. The '&' marks the
    // access key and is not part of what a person reads: "&Yes" becomes "Yes".
    for (char16_t c : automation::TextOf(button))
        if (c != u'&') defaultAnswer_.push_back(c);
    automation::PressKey(VK_RETURN);
    automation::Pump();
    return !automation::IsOpen(popup);
}

namespace {
// Lists the menu's commands ("menu "My Tab/Add Left"", with "disabled" where a person cannot pick
// one) and finds the one whose text (without '&', case-blind) is `wanted`: its id, 0 when none.
UINT WalkMenu(HMENU menu, const std::string& path, const std::string& wanted, bool& disabled) {
    // Goes through the submenus by calling itself. `wanted` is compared with a command's own text
    // and not with its path: "add left" finds "My Tab/Add Left". The first match gives the id, and
    // the walk still goes on to the end so that the listing is complete.
    UINT found = 0;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        WCHAR text[300] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 300, MF_BYPOSITION);
        std::string plain;
        for (char c : Narrow(text))
            if (c != '&') plain.push_back(c);
        if (plain.empty()) continue;  // a separator
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        const bool off = (state & (MF_GRAYED | MF_DISABLED)) != 0;
        if (HMENU sub = GetSubMenu(menu, i)) {
            // A submenu gets no line of its own and cannot be picked; its text appears only in
            // front of its commands.
            const UINT inner = WalkMenu(sub, path + plain + "/", wanted, disabled);
            if (!found) found = inner;
            continue;
        }
        std::cout << "menu \"" << path << plain << "\"" << (off ? " disabled" : "") << "\n";
        // The empty text must be shut out, as it stands for listing the menu without picking
        // anything.
        if (!found && !wanted.empty() && Lower(plain) == Lower(wanted)) {
            found = GetMenuItemID(menu, i);
            disabled = off;
        }
    }
    return found;
}
}  // namespace

bool Runner::Context(const Step& step, HWND control) {
    bool menuShown = false, disabled = false;
    UINT picked = 0;
    // Called while the menu is up, from within the right click below. Returning 0 picks nothing,
    // which is how a disabled command, an unknown one or a mere listing leaves the menu.
    automation::AnswerNextMenu([&](HMENU menu) -> UINT {
        menuShown = true;
        picked = WalkMenu(menu, "", step.value, disabled);
        return disabled ? 0 : picked;
    });
    // A command may open a popup of its own.
    automation::AnswerNextDialog([this](HWND popup) { Enter(popup); });
    // The answers for the menu and for a popup are both armed before this call, since either may
    // open and be dealt with before it returns.
    const bool clicked = automation::RightClick(control);
    automation::Pump();
    // If the command opened no popup its answer is still armed, and a later dialog that has
    // nothing to do with this step would be given to Enter.
    automation::DropDialogAnswers();
    if (!menuShown) {
        // The unused menu answer holds references to this function's locals, so it must be dropped
        // before returning.
        automation::DropMenuAnswers();
        return Fail(step, clicked ? "control " + std::to_string(step.id) + " showed no menu"
                                  : "control " + std::to_string(step.id) + " cannot be right-clicked");
    }
    // A step that ran inside a popup may have failed and printed its reason already; nothing is
    // added then. With no command asked for, showing the menu was the whole job.
    if (step.value.empty() || failed_) return !failed_;
    if (!picked) return Fail(step, "the menu has no command \"" + step.value + "\"");
    if (disabled) return Fail(step, "the menu's command \"" + step.value + "\" is disabled");
    return true;
}

// Runs the remaining steps on one window until it closes, they run out or one fails. Calls nest: a
// step that opens a popup leads through Enter to another Run, which takes its steps from the same
// next_.
void Runner::Run(HWND window, bool sheet) {
    while (!failed_ && next_ < steps_.size() && automation::IsOpen(window)) {
        // next_ moves on before the step runs, because the popup's Run starts from it. For "click
        // 5", "press ok", "dump", the click takes step 0, the popup runs step 1 and closes, and
        // the outer loop goes on with step 2 on the page.
        const Step& step = steps_[next_++];
        if (!Do(step, window, sheet)) failed_ = true;
        automation::Pump();
    }
}

// Shared by clicks and button presses; `press` adds the demand that the control be a button, while
// a "click" step may go to any control.
bool Runner::Activate(const Step& step, HWND control, bool press) {
    if (press && automation::ClassOf(control) != u"Button")
        return Fail(step, "control " + std::to_string(step.id) + " is no button");
    // The popup it may open runs the next steps inside its own loop.
    automation::AnswerNextDialog([this](HWND popup) { Enter(popup); });
    const bool clicked = automation::Click(control);
    automation::Pump();
    // The answer stays armed through the click and Pump, and is then removed in case no popup
    // came.
    automation::DropDialogAnswers();
    // When a step inside the popup failed, its reason has been printed, so a click that reports no
    // success is not reported on top of it. True is harmless then, as failed_ ends the loop.
    return clicked || failed_ || Fail(step, "control " + std::to_string(step.id) + " cannot be clicked");
}

bool Runner::Press(const Step& step, HWND window, bool sheet) {
    // Asked of the window itself because a popup may be a property sheet too; the `sheet`
    // parameter is true only for the one RunSheet was given.
    const bool isSheet = automation::SheetPage(window) != nullptr;
    HWND page = isSheet ? automation::SheetPage(window) : window;
    if (step.value != "ok" && step.value != "cancel" && step.value != "apply") {
        // A button on the page goes before one with the same id on the sheet's frame. On a plain
        // popup, page and window are the same and the second search is skipped.
        HWND button = automation::FindControl(page, step.id);
        if (!button && page != window) button = automation::FindControl(window, step.id);
        const std::string why = Unusable(button, step.id, page);
        return why.empty() ? Activate(step, button, true) : Fail(step, why);
    }
    if (isSheet) {
        // The same button has two numbers: its PSBTN_ value for the press and its control id for
        // finding the window, whose state is checked first.
        const int which = step.value == "ok" ? PSBTN_OK : step.value == "apply" ? PSBTN_APPLYNOW : PSBTN_CANCEL;
        const int id = step.value == "ok" ? IDOK : step.value == "apply" ? IDC_PROPSHEET_APPLY : IDCANCEL;
        HWND button = GetDlgItem(window, id);
        if (!button) return Fail(step, "the sheet has no " + step.value + " button");
        if (!IsWindowVisible(button)) return Fail(step, "the sheet's " + step.value + " button is hidden");
        if (!IsWindowEnabled(button))
            return Fail(step, "the sheet's " + step.value + " button is disabled" +
                                  (which == PSBTN_APPLYNOW ? " (nothing was changed)" : ""));
        // OK and Cancel may destroy the sheet, so the listing has to be made before the press. The
        // flag keeps RunSheet from printing it again if the sheet stays open.
        if (which != PSBTN_APPLYNOW && sheet && list_ && !listed_) {
            ListSheet(window);
            listed_ = true;
        }
        if (!automation::PressSheetButton(window, which)) return Fail(step, "cannot press " + step.value);
        automation::Pump();
        if (which != PSBTN_APPLYNOW) {
            // A page can refuse to let the sheet close. That is told on the error stream but is no
            // failure: the next steps can still act on the sheet. Apply is not asked about, since
            // it leaves the sheet open anyway.
            if (automation::IsOpen(window))
                std::cerr << "zui: " << step.where << ": the sheet stayed open\n";
            else if (sheet)
                closedBy_ = step.value;
        }
        return true;
    }
    if (step.value == "apply") return Fail(step, Describe(window) + " has no Apply button");
    const int id = step.value == "ok" ? IDOK : IDCANCEL;
    HWND button = GetDlgItem(window, id);
    if (!button) return Fail(step, Describe(window) + " has no " + (id == IDOK ? "OK" : "Cancel") + " button");
    const std::string why = Unusable(button, id, window);
    if (!why.empty()) return Fail(step, why);
    // The words "ok" and "cancel" leave the step's id at 0; the copy carries the button's real id,
    // so that a message from Activate names the right control.
    Step named = step;
    named.id = id;
    if (!Activate(named, button, true)) return false;
    // Enter reads this to tell a popup cancelled by a step from one simply left open. It is set
    // only when the popup really closed.
    if (id == IDCANCEL && !automation::IsOpen(window)) pressedCancel_ = true;
    if (automation::IsOpen(window)) std::cerr << "zui: " << step.where << ": " << Describe(window) << " stayed open\n";
    return true;
}

// Carries out one step. `window` is what is on top and `page` the part of it that holds the
// controls: the page shown of a sheet, or the window itself for a plain popup. False means
// failure, with the reason printed by Fail.
bool Runner::Do(const Step& step, HWND window, bool sheet) {
    HWND shown = automation::SheetPage(window);
    HWND page = shown ? shown : window;
    if (step.kind == "tab") {
        // A popup with tab pages has a tab control of its own.
        HWND tabs = shown ? window : automation::FindControl(window, automation::kAnyId, nullptr, u"SysTabControl32");
        if (!tabs) return Fail(step, Describe(window) + " has no tabs");
        int index = 0;
        // Digits up to 65535 are taken as the tab's number and anything else as its text: "2" is a
        // number, "2 Up" a text. A tab whose text is just "2" therefore has to be given by its
        // number.
        const bool number =
            step.value.find_first_not_of("0123456789") == std::string::npos && ParseId(step.value, index);
        const bool moved =
            number ? automation::ChooseTab(tabs, index) : automation::ChooseTabText(tabs, Wide(step.value).c_str());
        return moved || Fail(step, "no tab " + step.value + " to move to (or the page shown kept the sheet on it)");
    }
    if (step.kind == "press") return Press(step, window, sheet);
    if (step.kind == "answer") {
        Answer(step);
        return true;
    }
    if (step.kind == "dump") {
        Dump(page);
        return true;
    }
    if (step.kind == "cliptest") {
        // The whole window goes to the check and not the page, because the Help button to be asked
        // sits on the sheet's frame.
        PrintClipTest(Describe(window == page ? window : page), RunClipTest(window));
        return true;
    }
    if (step.kind == "layouttest") {
        // Given the window, the check also measures the sheet's own buttons and tab row, not just
        // the page.
        PrintLayoutTest(Describe(window == page ? window : page), LayoutFaults(window));
        return true;
    }
    if (step.kind == "png" || step.kind == "page-png") {
        std::string error;
        return automation::SavePng(step.kind == "png" ? window : page, step.value, &error) ||
               Fail(step, "cannot save " + step.value + ": " + error);
    }
    HWND control = automation::FindControl(page, step.id);
    // Controls of the sheet's frame, such as its tab row, can be named by id too, but the page is
    // searched first.
    if (!control && page != window) control = automation::FindControl(window, step.id);
    if (step.kind == "items") {
        // Here only a missing control is refused. Items are merely read, so a hidden or disabled
        // list can be listed as well.
        if (!control) return Fail(step, Unusable(control, step.id, page));
        if (!IsListLike(control)) return Fail(step, "control " + std::to_string(step.id) + " has no items");
        const auto items = automation::ItemsOf(control);
        const int selected = automation::StateOf(control).selection;
        std::cout << "items " << step.id << " " << items.size() << "\n";
        const bool report = automation::ClassOf(control) == WC_LISTVIEWW;
        for (size_t i = 0; i < items.size(); ++i) {
            // The star marks the selected item; with no selection the index is negative and no
            // line gets one.
            std::cout << (static_cast<int>(i) == selected ? "* " : "  ") << i << " \"" << Escape(items[i]) << "\"";
            if (report) std::cout << ListViewRowDetails(control, static_cast<int>(i));
            std::cout << "\n";
        }
        return true;
    }
    // From here on the steps act on the control, so one that a person could not see or use is
    // refused before its kind is looked at.
    const std::string why = Unusable(control, step.id, page);
    if (!why.empty()) return Fail(step, why);
    if (step.kind == "click") return Activate(step, control, false);
    if (step.kind == "context") return Context(step, control);
    if (step.kind == "column") {
        // A click in the middle of the column's title, as the mouse gives it to the list's header.
        HWND header = automation::ClassOf(control) == WC_LISTVIEWW
                          ? reinterpret_cast<HWND>(SendMessageW(control, LVM_GETHEADER, 0, 0))
                          : nullptr;
        RECT title{};
        // The message fails for a column past the last, which gives the same error as a control
        // that is no list view and has no header.
        if (!header || !SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(std::stoi(step.value)),
                                     reinterpret_cast<LPARAM>(&title)))
            return Fail(step, "control " + std::to_string(step.id) + " has no column " + step.value);
        // The middle keeps clear of the dividers at the title's edges, where a press would start a
        // resize. A title from 60 to 140 across and 0 to 24 down is clicked at (100,12).
        const LPARAM at = MAKELPARAM((title.left + title.right) / 2, (title.top + title.bottom) / 2);
        SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        // The press may already have led to the header being destroyed.
        if (IsWindow(header)) SendMessageW(header, WM_LBUTTONUP, 0, at);
        automation::Pump();
        return true;
    }
    if (step.kind == "check") {
        if (automation::ClassOf(control) != u"Button")
            return Fail(step, "control " + std::to_string(step.id) + " is no check box");
        return automation::Check(control, step.value == "0" ? BST_UNCHECKED : BST_CHECKED) ||
               Fail(step, "control " + std::to_string(step.id) + " did not take the state " + step.value);
    }
    if (step.kind == "choose") {
        if (!IsListLike(control)) return Fail(step, "control " + std::to_string(step.id) + " has no items");
        std::string reason;
        // The text is turned into an index against the items as they are now, since an earlier
        // step may have refilled the list.
        const int index = ItemFor(automation::ItemsOf(control), step.value, step.id, reason);
        if (index < 0) return Fail(step, reason);
        // A choice may open a popup too (the output method asks for its user settings).
        automation::AnswerNextDialog([this](HWND popup) { Enter(popup); });
        const bool chosen = automation::ChooseItem(control, index);
        automation::Pump();
        automation::DropDialogAnswers();
        // As in Activate, a failure from inside the popup is not reported a second time.
        return chosen || failed_ || Fail(step, "cannot choose item " + std::to_string(index));
    }
    if (step.kind == "type")
        return automation::Type(control, Wide(step.value).c_str()) ||
               Fail(step, "control " + std::to_string(step.id) + " takes no typing");
    return Fail(step, "no such step");
}

std::u16string TabText(HWND sheet, int index) {
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    // A negative index asks for the tab selected now. The reply is -1 when none is, and the test
    // below then gives an empty text.
    if (index < 0) index = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    WCHAR text[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    if (!tab || index < 0) return u"";
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

void ListSheet(HWND sheet) {
    std::cout << "sheet \"" << Escape(automation::TextOf(sheet)) << "\"\n";
    HWND tab = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    const int n = static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
    const int cur = static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0));
    // May be null when the tab row has no tool tips; the tabs are then listed without them.
    HWND tips = reinterpret_cast<HWND>(SendMessageW(tab, TCM_GETTOOLTIPS, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::cout << (i == cur ? "* " : "  ") << "tab " << i << " \"" << Escape(TabText(sheet, i)) << "\"\n";
        // The tab's tool tip, as a person pointing at the tab reads it.
        WCHAR tip[1024] = {};
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = tab;
        // The tab row's tool tips are told apart by the tab's index. The buffer starts empty, so a
        // tab without a tip prints no tip line.
        tool.uId = static_cast<UINT_PTR>(i);
        tool.lpszText = tip;
        if (tips) SendMessageW(tips, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&tool));
        if (tip[0]) std::cout << "    tip \"" << Escape(tip) << "\"\n";
    }
    HWND page = automation::SheetPage(sheet);
    // With no page shown, the listing ends after the tabs.
    if (!page) return;
    std::cout << "page " << GetDlgCtrlID(page) << "\n";
    for (const auto& c : automation::ListControls(page)) {
        std::cout << std::string(static_cast<size_t>(c.depth + 1) * 2, ' ') << c.id << " " << Narrow(c.className)
                  << " \"" << Escape(c.text) << "\"\n";
    }
}

// The line with the count is printed for 0 faults too, so that a passed check can be told from one
// that never ran.
void PrintLayoutTest(const std::string& what, const std::vector<std::string>& faults) {
    std::cout << "layouttest " << what << ": " << faults.size() << " faults\n";
    for (const std::string& line : faults) std::cout << "  " << line << "\n";
}

void PrintClipTest(const std::string& what, const ClipTestResult& r) {
    if (!r.ran) {
        // The reason can be empty: when a page's Help was asked but wrote no trace, there is
        // nothing to put in brackets.
        std::cout << "cliptest " << what << ": no check" << (r.why.empty() ? "" : " (" + r.why + ")") << "\n";
        return;
    }
    // Only the clipped texts are counted and printed; the other lines caught from the check stay
    // in the result's `lines`.
    std::cout << "cliptest " << what << ": " << r.clipped.size() << " clipped" << (r.byHost ? " (checked by zui)" : "")
              << "\n";
    for (const std::string& line : r.clipped) std::cout << "  " << line << "\n";
}

}  // namespace zui
