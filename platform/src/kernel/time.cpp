// Clocks and the conversions between SYSTEMTIME and FILETIME.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "win/kernel.h"

namespace {

constexpr LONGLONG kTicksPerSecond = 10000000;         // FILETIME counts 100 ns
constexpr LONGLONG kUnixEpochSeconds = 11644473600LL;  // 1601-01-01 .. 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end.
    y -= m <= 2;
    // An era is 400 years, or 146097 days, after which the calendar repeats. The adjustment makes
    // the division round down for negative years.
    LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    auto yoe = static_cast<unsigned>(y - era * 400);
    // The month term gives the days before each month counted from March: 0 for March, 31 for
    // April, 61 for May.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969, era 4 and year 369 within it, with day 306. That gives
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d) {
    z += 719468;
    LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections remove leap days before dividing by 365. The last one matters only on the
    // final day of an era: for 146096 it gives year 399, where 400 would come out without it.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<LONGLONG>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Undoes the March-based year: day 0 comes out as month 1 of 1969 and is moved to 1970.
    y += m <= 2;
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table directly.
unsigned DaysInMonth(unsigned y, unsigned m) {
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

void FromTm(const struct tm& t, long nsec, LPSYSTEMTIME st) {
    st->wYear = static_cast<WORD>(t.tm_year + 1900);
    st->wMonth = static_cast<WORD>(t.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st->wDay = static_cast<WORD>(t.tm_mday);
    st->wHour = static_cast<WORD>(t.tm_hour);
    st->wMinute = static_cast<WORD>(t.tm_min);
    st->wSecond = static_cast<WORD>(t.tm_sec > 59 ? 59 : t.tm_sec);  // no leap second in SYSTEMTIME
    st->wMilliseconds = static_cast<WORD>(nsec / 1000000);
}

}  // namespace

WINPLAT_API DWORD WINAPI GetTickCount(void) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days. Unsigned
    // subtraction of two readings still gives the right interval across one wrap.
    return static_cast<DWORD>(static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000);
}

WINPLAT_API void WINAPI Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        sched_yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;) pause();
    }
    // Whole seconds and the remainder are split because nanosleep rejects a nanosecond field of a
    // full second or more: 1500 ms becomes 1 s and 500000000 ns.
    timespec left{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    // nanosleep writes the unslept time back into left, so a signal does not restart the full
    // delay.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

WINPLAT_API void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (!lpSystemTime) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    gmtime_r(&ts.tv_sec, &t);
    FromTm(t, ts.tv_nsec, lpSystemTime);
}

WINPLAT_API void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (!lpSystemTime) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm t;
    localtime_r(&ts.tv_sec, &t);
    FromTm(t, ts.tv_nsec, lpSystemTime);
}

WINPLAT_API void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
    if (!lpSystemTimeAsFileTime) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // The epoch shift is added in seconds before scaling to 100 ns units, and the nanoseconds are
    // then divided by 100.
    auto ticks = static_cast<ULONGLONG>((ts.tv_sec + kUnixEpochSeconds) * kTicksPerSecond + ts.tv_nsec / 100);
    lpSystemTimeAsFileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    lpSystemTimeAsFileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

WINPLAT_API BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
    // The order of tests matters: the month is checked before DaysInMonth uses it as an index.
    // wDayOfWeek is not looked at.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 || st->wDay < 1 ||
        st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 || st->wSecond > 59 ||
        st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Days are counted from 1601-01-01, which is day -134774 on the 1970 scale, so that date
    // itself gives 0.
    LONGLONG days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1601, 1, 1);
    LONGLONG seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
    auto ticks = static_cast<ULONGLONG>(seconds * kTicksPerSecond + st->wMilliseconds * 10000LL);
    ft->dwLowDateTime = static_cast<DWORD>(ticks);
    ft->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

WINPLAT_API BOOL WINAPI FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
    // Values with the top bit set are refused, so the tick count stays within the signed 64-bit
    // range.
    if (!ft || !st || (ft->dwHighDateTime & 0x80000000u)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG ticks = (static_cast<ULONGLONG>(ft->dwHighDateTime) << 32) | ft->dwLowDateTime;
    auto seconds = static_cast<LONGLONG>(ticks / kTicksPerSecond);
    LONGLONG days = seconds / 86400;
    LONGLONG rest = seconds % 86400;
    LONGLONG y;
    unsigned m, d;
    CivilFromDays(days + DaysFromCivil(1601, 1, 1), y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // Sunday is 0, so day 0 gives 1 for Monday. For 1970-01-01, day 134774, the result is 134775 %
    // 7 = 4, a Thursday.
    st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st->wHour = static_cast<WORD>(rest / 3600);
    st->wMinute = static_cast<WORD>(rest / 60 % 60);
    st->wSecond = static_cast<WORD>(rest % 60);
    // What is left below a second is cut down to whole milliseconds at 10000 ticks each, so a
    // round trip through SYSTEMTIME loses the finer digits.
    st->wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
    return TRUE;
}

// Both functions read the same clock, so their values can be compared with each other.
WINPLAT_API DWORD WINAPI timeGetTime(void) { return GetTickCount(); }
