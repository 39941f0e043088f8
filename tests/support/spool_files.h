// What the spooler wrote for a job: its spool file's host path and its bytes.
#pragma once
#include <string>

#include "win/types.h"

namespace zt {

// The host path of the job's spool file; "" where the spooler names none.
std::string SpoolFilePath(const char16_t* printer, DWORD job);
// The bytes of the job's spool file; "" where there is none or it cannot be read.
std::string ReadSpoolFile(const char16_t* printer, DWORD job);

}  // namespace zt
