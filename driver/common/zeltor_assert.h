// ZELTOR_ASSERT(condition): an invariant of the driver's own code, not a check of outside input. Debug
// and sanitizer builds (NDEBUG not set) stop at once, naming the place, where a broken caller would
// otherwise meet a quiet early return; release builds keep that return as the code's fallback.
#pragma once

#ifdef NDEBUG
#define ZELTOR_ASSERT(condition) ((void)0)
#else
#include <cstdio>
#include <cstdlib>
#define ZELTOR_ASSERT(condition) ((condition) ? (void)0 : ZeltorAssertFailed(#condition, __FILE__, __LINE__))
[[noreturn]] inline void ZeltorAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::abort();
}
#endif
