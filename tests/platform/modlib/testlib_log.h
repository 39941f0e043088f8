// The test libraries note their entry calls in the file named by ZELTOR_TESTLIB_LOG, one line each.
#pragma once
#include <cstdio>
#include <cstdlib>

inline void TestlibLog(const char* line) {
    const char* path = std::getenv("ZELTOR_TESTLIB_LOG");
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}
