// The fake libraries note each call as one line "<call> | <details>" in the file named by
// ZELTOR_FAKECORE_LOG, and read what to refuse from ZELTOR_FAKECORE_FAIL (comma-separated names).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win/types.h"

inline void FakeLog(const std::string& call, const std::string& details = std::string()) {
    const char* path = std::getenv("ZELTOR_FAKECORE_LOG");
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s%s%s\n", call.c_str(), details.empty() ? "" : " | ", details.c_str());
        std::fclose(f);
    }
}

inline bool FakeFails(const char* name) {
    const char* list = std::getenv("ZELTOR_FAKECORE_FAIL");
    if (!list) return false;
    const std::string all = std::string(",") + list + ",";
    return all.find(std::string(",") + name + ",") != std::string::npos;
}

inline std::string FakeNarrow(const WCHAR* s) {
    if (!s) return "(null)";
    std::string out;
    for (; *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}
