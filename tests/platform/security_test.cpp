/*
 * Exercises the platform layer's Windows-style security calls: access tokens, SIDs in text and
 * binary form, user and computer names, and the spooler's context switch. Tests set the scene with
 * Plat calls that choose a user, an impersonation or a computer name, then observe it through the
 * Win32 functions, checking result, last error and reported size. That state outlives a single
 * test, so the shared fixture resets it after each one. Two helpers turn a token or a SID into
 * text, which lets identities be compared as strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "win/files.h"
#include "win/memory.h"
#include "win/modules.h"
#include "win/security.h"

namespace {

// The process user's SID when no test has set another. Its five sub-authorities (21, three
// numbers, 1001) make a binary length of 8 + 5 * 4 = 28 bytes, which two tests below count on.
constexpr char16_t kDefaultSid[] = u"S-1-5-21-1004336348-1177238915-682003330-1001";

class Security : public ::testing::Test {
protected:
    // Runs even when a failed ASSERT leaves the test body early, so tests may end while still
    // impersonating. Other tests expect the default user and computer name and would fail on
    // leftovers.
    void TearDown() override {
        PlatRevert();
        PlatSetCurrentUser(nullptr, nullptr);
        PlatSetComputerName(nullptr);
    }
};

// Copies the text before freeing it, since the converted string must be released with LocalFree.
// The failure text can't match a real SID, so the caller's comparison fails visibly.
std::u16string SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return u"<failed>";
    std::u16string out(text);
    LocalFree(text);
    return out;
}

// The user SID of a token as text, through the same calls the driver makes.
std::u16string TokenUserText(HANDLE token) {
    DWORD need = 0;
    // A null buffer of size 0 is the size query: the call has to fail, yet still report the bytes
    // needed.
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::vector<BYTE> buf(need);
    DWORD got = 0;
    if (!GetTokenInformation(token, TokenUser, buf.data(), need, &got)) return u"<failed>";
    EXPECT_EQ(got, need);
    TOKEN_USER user;
    // Only the record is copied out; its Sid pointer still points into buf, so buf must live until
    // the SID has been turned into text.
    std::memcpy(&user, buf.data(), sizeof user);
    // The SID lies inside the caller's buffer, right after the record.
    EXPECT_EQ(static_cast<BYTE*>(user.User.Sid), buf.data() + sizeof(TOKEN_USER));
    EXPECT_EQ(need, sizeof(TOKEN_USER) + GetLengthSid(user.User.Sid));
    return SidText(user.User.Sid);
}

TEST_F(Security, ThreadTokenExistsOnlyWhileImpersonating) {
    // Starts non-null so that the null check below proves the failed call cleared it.
    HANDLE token = reinterpret_cast<HANDLE>(1);
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    EXPECT_EQ(token, nullptr);

    ASSERT_TRUE(PlatImpersonate(u"client", u"S-1-5-21-10-20-30-1500"));
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(TokenUserText(token), u"S-1-5-21-10-20-30-1500");
    EXPECT_TRUE(CloseHandle(token));
    // Uses the closed handle on purpose to see it refused. Opening another handle in between could
    // reuse its value and spoil the check.
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // The process token stays the process user's; another thread is not impersonating.
    HANDLE process = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &process));
    EXPECT_EQ(TokenUserText(process), kDefaultSid);
    CloseHandle(process);
    DWORD otherError = 0;
    // Joined at once, so otherError is written before it is read. It stays 0 if the open succeeds,
    // which fails the check.
    std::thread([&] {
        HANDLE t = nullptr;
        if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &t)) otherError = GetLastError();
    }).join();
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NO_TOKEN));

    ASSERT_TRUE(RevertToSelf());
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
}

TEST_F(Security, ImpersonatingATokenTakesItsUser) {
    ASSERT_TRUE(PlatSetCurrentUser(u"spooler", u"S-1-5-18"));
    HANDLE process = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_IMPERSONATE, &process));
    // Resetting the process user before impersonating means the name "spooler" can come only from
    // the token, which has to keep the user it was opened with.
    PlatSetCurrentUser(nullptr, nullptr);
    ASSERT_TRUE(ImpersonateLoggedOnUser(process));
    WCHAR name[16];
    DWORD n = 16;
    ASSERT_TRUE(GetUserNameW(name, &n));
    EXPECT_EQ(std::u16string(name), u"spooler");
    CloseHandle(process);
}

TEST_F(Security, TokenInformationNeedsQueryAccessAndTheUserClass) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_IMPERSONATE, &token));
    DWORD need = 0;
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(token);
    // TOKEN_READ includes query access, so the next refusal is due to the information class, not
    // to missing rights.
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token));
    EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // One byte short of the record and its SID (28 bytes for the default user).
    std::vector<BYTE> buf(sizeof(TOKEN_USER) + 28);
    EXPECT_FALSE(GetTokenInformation(token, TokenUser, buf.data(), static_cast<DWORD>(buf.size() - 1), &need));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(need, buf.size());
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buf.data(), static_cast<DWORD>(buf.size()), &need));
    CloseHandle(token);
}

// A SID's text beside its binary form: revision, sub-authority count, six authority bytes with the
// highest first, then four bytes per sub-authority with the lowest first. In S-1-5-32-544 the last
// number is 0x220, stored as 0x20, 2, 0, 0, and the length is 8 + 2 * 4 = 16.
struct SidCase {
    const char16_t* text;
    std::vector<BYTE> bytes;
};

TEST_F(Security, SidTextsConvertBothWays) {
    // Includes a SID without sub-authorities and both sides of the authority's notation change:
    // 4294967295 is still decimal, while larger values are written as 0x and twelve hex digits,
    // leading zeros kept.
    const SidCase cases[] = {
        {u"S-1-5-18", {1, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0}},
        {u"S-1-5-32-544", {1, 2, 0, 0, 0, 0, 0, 5, 32, 0, 0, 0, 0x20, 2, 0, 0}},
        {u"S-1-1-0", {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {u"S-1-5", {1, 0, 0, 0, 0, 0, 0, 5}},
        {u"S-1-4294967295-1", {1, 1, 0, 0, 0xff, 0xff, 0xff, 0xff, 1, 0, 0, 0}},
        {u"S-1-0x010000000000-7", {1, 1, 1, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
        {u"S-1-0x00123456789a-4294967295", {1, 1, 0, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xff, 0xff, 0xff, 0xff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        std::vector<BYTE> sid = c.bytes;
        ASSERT_TRUE(IsValidSid(sid.data()));
        EXPECT_EQ(GetLengthSid(sid.data()), sid.size());
        EXPECT_EQ(SidText(sid.data()), c.text);
        PSID parsed = nullptr;
        ASSERT_TRUE(ConvertStringSidToSidW(c.text, &parsed));
        EXPECT_TRUE(EqualSid(parsed, sid.data()));
        EXPECT_EQ(std::memcmp(parsed, sid.data(), sid.size()), 0);
        LocalFree(parsed);
    }
    // The default user's SID has five sub-authorities.
    PSID user = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(kDefaultSid, &user));
    EXPECT_EQ(GetLengthSid(user), 28u);
    EXPECT_EQ(*GetSidSubAuthorityCount(user), 5);
    // Indexes start at 0, so 4 is the last sub-authority and 5 must give null.
    EXPECT_EQ(*GetSidSubAuthority(user, 4), 1001u);
    EXPECT_EQ(GetSidSubAuthority(user, 5), nullptr);
    EXPECT_EQ(GetSidIdentifierAuthority(user)->Value[5], 5);
    LocalFree(user);
}

TEST_F(Security, BadSidTextsAndRecordsAreRefused) {
    // Among the limits tested are a sub-authority one above the 32-bit maximum, an authority of 13
    // hex digits where 48 bits hold 12, and 16 sub-authorities where 15 are allowed.
    const char16_t* bad[] = {u"",
                             u"S-1",
                             u"S-2-5-18",
                             u"S-1-5-",
                             u"X-1-5-18",
                             u"S-1--18",
                             u"S-1-5-18x",
                             u"S-1-5-4294967296",
                             u"S-1-0x1234567890abc-1",
                             u"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16"};
    for (const char16_t* text : bad) {
        PSID sid = reinterpret_cast<PSID>(1);
        EXPECT_FALSE(ConvertStringSidToSidW(text, &sid));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
        EXPECT_EQ(sid, nullptr);
    }
    BYTE wrongRevision[12] = {2, 1, 0, 0, 0, 0, 0, 5, 18, 0, 0, 0};
    // Claims 16 sub-authorities but holds only the 8-byte header, so the count must be refused
    // before any of them is read.
    BYTE tooMany[8] = {1, 16, 0, 0, 0, 0, 0, 5};
    LPWSTR text = nullptr;
    EXPECT_FALSE(IsValidSid(wrongRevision));
    EXPECT_FALSE(IsValidSid(tooMany));
    EXPECT_FALSE(ConvertSidToStringSidW(tooMany, &text));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_SID));
    EXPECT_FALSE(PlatSetCurrentUser(u"x", u"not a sid"));
}

TEST_F(Security, UserNameFollowsImpersonationWithWindowsSizeRules) {
    DWORD n = 3;
    WCHAR small[3];
    EXPECT_FALSE(GetUserNameW(small, &n));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(n, 7u);  // "zeltor" and its NUL
    WCHAR name[7];
    // Passes on the size left by the failed call: 3 went in, 7 came back, and exactly 7 characters
    // are enough.
    ASSERT_TRUE(GetUserNameW(name, &n));
    EXPECT_EQ(std::u16string(name), u"zeltor");
    EXPECT_EQ(n, 7u);

    ASSERT_TRUE(PlatImpersonate(u"client", u"S-1-5-21-1-1-1-1"));
    WCHAR other[16];
    n = 16;
    ASSERT_TRUE(GetUserNameW(other, &n));
    EXPECT_EQ(std::u16string(other), u"client");
}

TEST_F(Security, ComputerNameCountsWithoutTheNulOnSuccess) {
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1];
    // Too small a buffer reports 12, the 11 characters plus the NUL; success reports 11. The count
    // is overwritten by each call, so it is set again before the next.
    DWORD n = 4;
    EXPECT_FALSE(GetComputerNameW(name, &n));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
    EXPECT_EQ(n, 12u);
    n = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(name, &n));
    EXPECT_EQ(std::u16string(name), u"ZELTOR-HOST");
    EXPECT_EQ(n, 11u);
    ASSERT_TRUE(PlatSetComputerName(u"PRINTSRV"));
    n = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(name, &n));
    EXPECT_EQ(std::u16string(name), u"PRINTSRV");
    // These 21 characters exceed the limit of 15.
    EXPECT_FALSE(PlatSetComputerName(u"A-NAME-LONGER-THAN-15"));
}

// The spooler's switch as a driver binds it from "spoolss.dll": out of the printing user's context for
// a while, then back in it with the token the switch gave; outside an impersonation nothing to leave.
TEST_F(Security, TheSpoolersSwitchLeavesAndRetakesTheClientsContext) {
    // Widens the path one char at a time, which is right only for ASCII paths.
    const std::string path = SPOOLSS_MODULE;
    HMODULE spoolss = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
    ASSERT_NE(spoolss, nullptr) << path;
    // GetProcAddress returns an untyped pointer, so these signatures and the calling convention
    // must match the module's exports.
    typedef HANDLE(WINAPI * RevertProc)();
    typedef BOOL(WINAPI * ImpersonateProc)(HANDLE);
    auto revert = reinterpret_cast<RevertProc>(GetProcAddress(spoolss, "RevertToPrinterSelf"));
    auto impersonate = reinterpret_cast<ImpersonateProc>(GetProcAddress(spoolss, "ImpersonatePrinterClient"));
    ASSERT_TRUE(revert && impersonate);
    EXPECT_EQ(revert(), nullptr);

    ASSERT_TRUE(PlatImpersonate(u"client", u"S-1-5-21-10-20-30-1500"));
    HANDLE token = revert();
    ASSERT_NE(token, nullptr);
    HANDLE none = nullptr;
    EXPECT_FALSE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &none)) << "the spooler's own context";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_TOKEN));
    EXPECT_TRUE(impersonate(token));
    HANDLE back = nullptr;
    ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &back));
    EXPECT_EQ(TokenUserText(back), u"S-1-5-21-10-20-30-1500");
    CloseHandle(back);
    // Without a token there is no context to retake, so null is refused as an invalid handle.
    EXPECT_FALSE(impersonate(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    // Comes last because revert and impersonate point into the module and must not be called once
    // it is unloaded.
    FreeLibrary(spoolss);
}

}  // namespace
