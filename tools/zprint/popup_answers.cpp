// A popup of a job runs zui's steps in its own loop as a person would answer it; one the steps leave
// open is cancelled, and the driver then discards the job: the reason names the popup.
#include "popup_answers.h"

#include <iostream>

#include "utf8_text.h"

namespace zprint {

// The caller's loop passes its own index. After a taken option i rests on the value, so the
// caller's next increment reaches the following argument; for a word that is no popup option i
// stays put and 0 lets the caller try its other options.
int TakePopupOption(int argc, char** argv, int& i, std::vector<zui::Step>& steps, std::vector<zui::Step>& answers) {
    const std::string arg = argv[i];
    if (arg != "--step" && arg != "--steps" && arg != "--answer") return 0;
    if (i + 1 >= argc) {
        std::cerr << "zprint: " << arg << " needs a value\n";
        return 2;
    }
    const std::string value = argv[++i];
    std::string why;
    // ParseStep gets the --answer value unchecked, so a wrong word comes back as false with the
    // reason in why. The option and its value go along as the text that tells where a step came
    // from.
    const bool ok = arg == "--steps"  ? zui::ReadScript(value, steps, why)
                    : arg == "--step" ? zui::ParseStepLine(value, arg + " \"" + value + "\"", steps, why)
                                      : zui::ParseStep("answer", value, arg + " " + value, answers, why);
    if (ok) return 1;
    // Only --answer gets its option and value put in front here: "--answer maybe" prints "zprint:
    // --answer maybe: " and then why.
    std::cerr << "zprint: " << (arg == "--answer" ? arg + " " + value + ": " : "") << why << "\n";
    return 2;
}

void PopupUsage(std::ostream& out) {
    out << "  Popups the job opens (the login, user settings, document name, form file) are answered by\n"
           "  zui's steps, run in order on the popup on top:\n"
           "    --step \"STEP\" (one step as a zui script line: \"type 2172=alice\", \"press ok\")\n"
           "    --steps FILE (steps one a line)  --answer yes|no|ok|cancel|retry|abort|ignore (the next\n"
           "    message box, wherever it stands among the steps: the answers go to the job's message boxes\n"
           "    in their order, a popup's or not)\n"
           "  Each popup met is printed (popup ID \"CAPTION\"), and each message box (message \"CAPTION\"\n"
           "  \"TEXT\" -> ANSWER); a popup the steps leave open is cancelled (Escape), and a job the\n"
           "  driver then discards ends with exit code 1. A question that Escape does not close (the\n"
           "  blank-page question) takes its default answer (Enter), and zprint names it.\n";
}

// A cancelled popup is looked for first, so it wins over a popup answered later. Without one, the
// last popup met is named, and with neither the text is empty.
std::string CancelledPopupReason(const zui::Runner& runner) {
    if (runner.cancelledPopup().empty())
        return runner.lastPopup().empty() ? ""
                                          : "the job was not printed after the " + ztool::Narrow(runner.lastPopup()) +
                                                " popup was answered (see the messages above)";
    const std::string popup = "the " + ztool::Narrow(runner.cancelledPopup()) + " popup was cancelled";
    // Steps that cancelled the popup themselves get no hint; otherwise the text points to --steps.
    return runner.cancelledBySteps() ? popup + " by the steps, so the job was not printed"
                                     : popup + ", so the job was not printed; answer it with --steps";
}

}  // namespace zprint
