// The driver's clipped-text check run as a person runs it: the printer data value "ClipTest" set, the
// left Shift, Ctrl and Alt keys held and help asked on a page or popup; what the driver writes with
// OutputDebugString is caught and handed back.
#pragma once
#include <string>
#include <vector>

#include "win/user.h"

namespace zui {

// The printer whose "ClipTest" value the check sets (zui's printer); none: the check cannot run.
void SetClipTestPrinter(const std::u16string& printer);

struct ClipTestResult {
    bool ran = false;                  // the page or popup ran its check (wrote its trace)
    bool byHost = false;               // zui ran the driver's check on the popup (its help asks none)
    std::string why;                   // why it could not be asked (no Help button, no printer)
    std::vector<std::string> clipped;  // the lines of the texts it found clipped
    std::vector<std::string> lines;    // every line it wrote
};

// Asks the page shown in a sheet (its Help) or a popup (its Help button) for the check; on a popup of
// the driver whose help does not run it (no Help button, or a device-library dialog), runs the driver's
// check of a whole dialog (ZELTOR_U's ClipTest_CheckDialog) on the open popup itself.
ClipTestResult RunClipTest(HWND window);

}  // namespace zui
