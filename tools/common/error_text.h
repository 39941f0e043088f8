// A Windows error number as a person reads it: "error 5: Access is denied.", through the platform's
// texts of the system errors; for the tools that link the platform.
#pragma once
#include <string>

#include "utf8_text.h"
#include "win/errors.h"

namespace ztool {

inline std::string ErrorText(DWORD code) {
    if (code == 0) return "no error number was given";
    WCHAR text[256] = {};
    const DWORD n =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, code, 0, text, 256, nullptr);
    std::string out = "error " + std::to_string(code);
    if (n > 0) out += ": " + Narrow(text, n);
    return out;
}

}  // namespace ztool
