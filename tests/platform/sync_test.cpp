/*
 * Exercises the kernel-style calls of the platform layer: locks, events, threads, atomic
 * operations, clocks, version, GUIDs, environment and locale. Blocking is shown by a short wait
 * that must time out, followed by a signal and an endless wait that must succeed. Error codes are
 * mostly checked by clearing the last error first, so that the value read belongs to the call just
 * made. The version and locale tests expect the default settings at their start, change them, and
 * set them again for whatever runs next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "win/kernel.h"

namespace {

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters again
    // Tries from a fresh thread, because a try by the owner would succeed. The join comes before
    // the return, so the flag is final when read, and a successful entry is left again to keep the
    // section free.
    auto otherCanEnter = [&] {
        bool entered = false;
        std::thread([&] {
            entered = TryEnterCriticalSection(&cs);
            if (entered) LeaveCriticalSection(&cs);
        }).join();
        return entered;
    };
    EXPECT_FALSE(otherCanEnter());
    LeaveCriticalSection(&cs);
    // Entries are counted: two enters need two leaves before another thread gets in.
    EXPECT_FALSE(otherCanEnter());  // still held once
    LeaveCriticalSection(&cs);
    EXPECT_TRUE(otherCanEnter());
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, GuardsSharedCountsAcrossThreads) {
    CRITICAL_SECTION cs;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
    long count = 0;  // a plain variable: only the lock keeps the increments whole
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&cs);
                // Entering twice puts the recursion count under contention too; both leaves are
                // needed before the next thread may pass. Four threads with 20000 rounds each must
                // add up to 80000.
                EnterCriticalSection(&cs);
                ++count;
                LeaveCriticalSection(&cs);
                LeaveCriticalSection(&cs);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(count, 80000);
    DeleteCriticalSection(&cs);
}

TEST(CriticalSection, LeavingWithoutOwningDoesNotBreakTheLock) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    std::thread([&] {
        LeaveCriticalSection(&cs);  // not the owner: ignored
        // The failed try shows that the stray leave did not use up the owner's single entry.
        EXPECT_FALSE(TryEnterCriticalSection(&cs));
    }).join();
    LeaveCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

TEST(Events, AutoAndManualResetWithTimeouts) {
    // The second argument selects manual reset and the third the initial state, so this event
    // starts unset and the next one starts set.
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(autoEvent, nullptr);
    ASSERT_NE(manual, nullptr);

    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(autoEvent));
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);  // consumed by the wait

    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, INFINITE), WAIT_OBJECT_0);  // stays set
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // A waiter in another thread wakes when the event is set.
    std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(autoEvent, INFINITE), WAIT_OBJECT_0); });
    // This may run before or after the waiter starts waiting. Either order works, because an
    // auto-reset event stays set until a wait consumes it.
    EXPECT_TRUE(SetEvent(autoEvent));
    waiter.join();

    EXPECT_TRUE(CloseHandle(autoEvent));
    EXPECT_TRUE(CloseHandle(manual));
    // Cleared so that the code read below must come from the wait on the closed handle.
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(SetEvent(autoEvent));
}

// Shared between a test and the thread it starts. It lives on the test's stack, so the test has to
// wait for the thread to end before leaving. A null go handle means the thread does not block.
struct ThreadArgs {
    HANDLE go;
    // Atomic because the thread writes these while the test may be reading them.
    std::atomic<DWORD> id{0};
    std::atomic<bool> ran{false};
};

// Stores its results before it blocks on go, so they are set even while the thread is held there.
DWORD WINAPI ThreadBody(LPVOID p) {
    auto* args = static_cast<ThreadArgs*>(p);
    args->id = GetCurrentThreadId();
    args->ran = true;
    if (args->go) WaitForSingleObject(args->go, INFINITE);
    return 0;
}

TEST(Threads, RunWaitAndResume) {
    ThreadArgs args;
    args.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, ThreadBody, &args, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);  // it waits for "go"
    SetEvent(args.go);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    // The id handed out by CreateThread must be the one the thread sees for itself.
    EXPECT_EQ(args.id.load(), id);
    EXPECT_TRUE(CloseHandle(t));
    CloseHandle(args.go);

    ThreadArgs later;
    later.go = nullptr;
    HANDLE s = CreateThread(nullptr, 0, ThreadBody, &later, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 20), WAIT_TIMEOUT);
    // The timeout alone would also fit a thread that is merely slow to finish; this shows that its
    // body has not started.
    EXPECT_FALSE(later.ran);
    EXPECT_EQ(ResumeThread(s), 1u);
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(later.ran);
    // ResumeThread returns the suspend count from before the call: 1 for the suspended thread, 0
    // once it has run and ended. After the handle is closed the result is the failure value.
    EXPECT_EQ(ResumeThread(s), 0u);
    EXPECT_TRUE(CloseHandle(s));
    EXPECT_EQ(ResumeThread(s), static_cast<DWORD>(-1));
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

// Increment and decrement return the new value, the exchange calls the old one. In the compare
// form the new value comes before the comparand, and a result equal to the comparand means the
// swap took place.
TEST(Interlocked, ReturnWhatWindowsReturns) {
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6);
    EXPECT_EQ(InterlockedDecrement(&v), 5);
    EXPECT_EQ(InterlockedExchange(&v, 9), 5);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);  // no match: unchanged
    EXPECT_EQ(v, 9);
    EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
    EXPECT_EQ(v, 1);
}

TEST(Time, SystemTimeAndFileTimeConvert) {
    struct Case {
        SYSTEMTIME st;  // wDayOfWeek as FileTimeToSystemTime gives it
        // Counts 100 ns steps since the start of 1601. The 1970 row is 11644473600 seconds times
        // 10000000.
        ULONGLONG ticks;
    };
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},
        {{2000, 2, 2, 29, 12, 34, 56, 789}, 125963012967890000ULL},
        {{2024, 12, 2, 31, 23, 59, 59, 999}, 133801631999990000ULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.st.wYear);
        FILETIME ft;
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks);
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        // A byte comparison works because the structure is eight 16-bit fields without padding; it
        // covers the weekday as well.
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0)
            << back.wYear << "-" << back.wMonth << "-" << back.wDay << " dow " << back.wDayOfWeek;
    }
    // Each row breaks one rule: 29 February in a common year, month 13, a year before 1601, day 0,
    // hour 24 and millisecond 1000.
    const SYSTEMTIME invalid[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0, 0},  {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000},
    };
    for (const auto& st : invalid) {
        FILETIME ft;
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // The low half comes first, so this sets the top bit of the 64-bit count, which is beyond what
    // can be converted.
    FILETIME tooLarge{0, 0x80000000u};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &st));
}

TEST(Time, ClocksAgreeWithTheHost) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    ULONGLONG ticks = (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // Turns 100 ns steps into seconds and moves the origin from 1601 to 1970.
    auto unixSeconds = static_cast<long long>(ticks / 10000000ULL) - 11644473600LL;
    EXPECT_LE(std::llabs(unixSeconds - static_cast<long long>(std::time(nullptr))), 5);

    SYSTEMTIME utc;
    GetSystemTime(&utc);
    FILETIME fromUtc;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &fromUtc));
    ULONGLONG utcTicks = (static_cast<ULONGLONG>(fromUtc.dwHighDateTime) << 32) | fromUtc.dwLowDateTime;
    // The values are unsigned, so the smaller is taken from the larger to avoid wrapping. Five
    // seconds of slack cover the time between the two readings.
    EXPECT_LE(utcTicks > ticks ? utcTicks - ticks : ticks - utcTicks, 5ULL * 10000000ULL);
    SYSTEMTIME local;
    GetLocalTime(&local);
    EXPECT_GE(local.wYear, 2020);

    DWORD a = GetTickCount();
    Sleep(2);
    // Unsigned subtraction gives the right distance even if the counter wraps between the two
    // readings.
    EXPECT_GE(GetTickCount() - a, 2u);
}

TEST(Version, DefaultsAndTestOverride) {
    OSVERSIONINFOW v{};
    // The call uses this size to tell which structure it was given, so it must be set beforehand.
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExW(&v));
    EXPECT_EQ(v.dwMajorVersion, 6u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    EXPECT_EQ(v.dwBuildNumber, 7601u);
    EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(std::u16string(v.szCSDVersion), u"Service Pack 1");

    PlatSetVersion(5, 1, 2600);
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    // The extended structure begins with the fields of the plain one, which allows the cast; its
    // own size announces the extra room.
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.dwMajorVersion, 5u);
    EXPECT_EQ(ex.dwMinorVersion, 1u);
    EXPECT_EQ(ex.dwBuildNumber, 2600u);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    // Puts back the version that the first half of this test expects.
    PlatSetVersion(6, 1, 7601);

    // Two bytes short matches neither structure, so the call must refuse it.
    v.dwOSVersionInfoSize = sizeof v - 2;
    SetLastError(0);
    EXPECT_FALSE(GetVersionExW(&v));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(Guid, RandomVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        // The top four bits of Data3 hold the version, and the top two bits of the first Data4
        // byte must be 10: 0x9C, for example, masks to 0x80.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        // Uses the raw 16 bytes as the key; insert reports false if the same GUID turns up twice.
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(&g), sizeof g)).second);
    }
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(Environment, SizesAndCaseBlindNames) {
    setenv("ZELTOR_SYNC_TEST_VAR", "value", 1);
    WCHAR buf[16];
    // "value" has five characters. With no buffer or one too small the result is the size needed
    // including the terminator, 6; on success it is the length without it, 5.
    EXPECT_EQ(GetEnvironmentVariableW(u"ZELTOR_SYNC_TEST_VAR", nullptr, 0), 6u);
    EXPECT_EQ(GetEnvironmentVariableW(u"ZELTOR_SYNC_TEST_VAR", buf, 5), 6u);  // too small
    EXPECT_EQ(GetEnvironmentVariableW(u"zeltor_sync_test_var", buf, 6), 5u);
    EXPECT_EQ(std::u16string(buf), u"value");
    unsetenv("ZELTOR_SYNC_TEST_VAR");
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(u"ZELTOR_SYNC_TEST_VAR", buf, 16), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

TEST(Locale, MeasureAndCountry) {
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
    struct Case {
        LCID set;
        const char16_t* measure;
        const char16_t* country;
    };
    const Case cases[] = {{0x0409, u"1", u"1"}, {0x0411, u"0", u"81"}, {0x0407, u"0", u"49"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(PlatSetLocale(c.set));
        WCHAR buf[8];
        // The result counts the terminator, so a single digit gives 2.
        EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buf, 8), 2);
        EXPECT_EQ(std::u16string(buf), c.measure);
        // A null buffer of size 0 only measures: "81" needs 3.
        int needed = GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, nullptr, 0);
        EXPECT_EQ(needed, static_cast<int>(std::char_traits<char16_t>::length(c.country)) + 1);
        EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_NOUSEROVERRIDE, buf, 8), needed);
        EXPECT_EQ(std::u16string(buf), c.country);
    }
    WCHAR one[1];
    SetLastError(0);
    // One cell cannot hold a digit and its terminator.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, one, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    // The buffer is too small here as well, but the unknown type must be what gets reported.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x1234, one, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
    EXPECT_FALSE(PlatSetLocale(0x7777));
    // Returns to the locale that the opening checks of this test rely on.
    ASSERT_TRUE(PlatSetLocale(0x0409));
}

}  // namespace
