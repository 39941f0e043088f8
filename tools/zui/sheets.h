// zui's property sheets (see sheets.cpp).
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "win/modules.h"

namespace zui {

// One thing a person does on the sheet, in the order given: "tab" (an index or a tab's text), "click",
// "check" (value 0 or 1), "choose" (an item's text), "type" (a text) on a control of the page shown, or
// "png" / "page-png" (a file for the sheet's or the page's picture).
struct Step {
  std::string kind;
  int id = 0;
  std::string value;
};

struct SheetSteps {
  std::vector<Step> steps;
  bool list = true;             // list the tabs and the page's controls at the end
  std::string press = "cancel";  // then "ok", "apply" (then OK) or "cancel"
  std::string save;              // docprops: where the DEVMODE that OK returned is written
};

// A sheet of the library's page templates; each page's procedure is the library's export of that name
// (its page parameter is 0), or one that accepts every message.
int RunSheet(HMODULE lib, const std::vector<std::string>& pages, const std::vector<std::string>& procs,
             const SheetSteps& steps);
// The installed printer's document properties (document true) or printer properties.
int RunPrinterSheet(const std::string& printer, bool document, const SheetSteps& steps);

// The sheet, docprops and printerprops commands (argv[1]); load opens a library as `zui show` does.
int SheetCommand(int argc, char** argv, HMODULE (*load)(const std::string&));
void SheetUsage(std::ostream& out);

}  // namespace zui
