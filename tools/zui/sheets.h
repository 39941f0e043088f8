// zui's property sheets (see sheets.cpp).
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "steps.h"
#include "win/modules.h"

namespace zui {

// The sheet, docprops and printerprops commands (argv[1]); load opens a library as `zui show` does.
int SheetCommand(int argc, char** argv, HMODULE (*load)(const std::string&));
void SheetUsage(std::ostream& out);

// The installed printer opened for its sheets: administered where this user may (the printer's own
// sheet may then change it), else for use. Null with the reason told.
HANDLE OpenNamedPrinter(const std::string& printer, bool administer);
// The folder of the printer's driver files (ending in a separator), or "" when the driver names none.
std::u16string DriverFolder(HANDLE printer);
// The first of the printer's driver files (and the libraries its user-interface core loads beside them)
// that its driver folder lacks, or "".
std::string MissingDriverFile(HANDLE printer);
// Why the printer's driver could not do what was asked: the error's text, and the driver library the
// printer names that is missing from its driver folder.
std::string DriverFailure(HANDLE printer, DWORD error);

}  // namespace zui
