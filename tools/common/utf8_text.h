// The command-line tools' UTF-8 (arguments, output) against the platform's UTF-16 texts, through its
// code-page services; for the tools that link the platform.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "win/codepage.h"

namespace ztool {

// A UTF-8 text as UTF-16.
inline std::u16string Wide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::u16string out(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// A UTF-16 text as UTF-8.
inline std::string Narrow(const std::u16string& s) {
    if (s.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// A UTF-16 text up to its NUL, or to its first maxUnits units where it has none before them, as UTF-8.
inline std::string Narrow(const char16_t* text, size_t maxUnits = SIZE_MAX) {
    size_t length = 0;
    while (text && length < maxUnits && text[length] != 0) ++length;
    return length ? Narrow(std::u16string(text, length)) : std::string();
}

}  // namespace ztool
