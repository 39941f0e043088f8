/*
 * Fetches the user, job owner and host names for the job header and converts text between UTF-16
 * and 8-bit code pages. A user name starts with the calling account, falls back to the spooler's
 * job record, is filtered while still wide and only then converted. The host name takes the same
 * filter-then-convert path, starting from a fixed byte position in the job's settings block. The
 * wide-to-8-bit functions all end in one helper and differ in code page and in how they report
 * lack of memory. Nothing is kept between calls: results go to the caller's buffers, and temporary
 * memory is freed on return.
 */
#include "pjl_identity.h"

#include <cstring>
#include <memory>
#include <new>

#include "pjl_text.h"
#include "rdr_pdev.h"
#include "win/codepage.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

// Longest JOB_INFO_2W record asked of the spooler.
constexpr DWORD kMaxJobInfo = 256 * 1024;

// Converts into a scratch buffer of three bytes per character, then copies what fits.
BOOL ConvertInto(UINT codePage, LPCWSTR text, int count, LPSTR out, DWORD capacity, BOOL failWithoutMemory) {
    // Clearing the whole output first is what terminates a shorter result: the conversion below is
    // given an explicit length, so it writes no NUL of its own. It also leaves an empty string on
    // the early returns that follow.
    if (out != nullptr && capacity > 0) std::memset(out, 0, capacity);
    // The cap keeps three times the measured length inside an int: 0x7FFFFFFF / 3 is 715827882,
    // and three times that is 2147483646.
    if (count < 0) count = static_cast<int>(Pjl_WideLength(text, 0x7FFFFFFF / 3));
    // Nothing to convert, or nowhere to put it, counts as done; an output that exists is already
    // zeroed.
    if (text == nullptr || count == 0 || out == nullptr || capacity == 0) return TRUE;
    // Three bytes per unit is enough for UTF-8: a single unit needs at most three, and a surrogate
    // pair takes four bytes out of the six reserved for its two units.
    size_t room = static_cast<size_t>(count) * 3;
    std::unique_ptr<char[]> scratch(new (std::nothrow) char[room]);
    // Lack of memory is the one failure a caller can be told about, and just when it asked for
    // that; the output is empty in both cases.
    if (!scratch) return failWithoutMemory ? FALSE : TRUE;
    // The full text goes to scratch because WideCharToMultiByte fails outright on a buffer that is
    // too small, while the callers want the part that fits.
    int n = WideCharToMultiByte(codePage, 0, text, count, scratch.get(), static_cast<int>(room), nullptr, nullptr);
    // A failed conversion is still reported as done, with the output left empty, so callers that
    // need a name must look at the first byte.
    if (n <= 0) return TRUE;
    // With capacity 4, "café" in UTF-8 is 5 bytes, so 4 are copied: c, a, f and the first byte of
    // é, with no terminator. With capacity 6, all 5 are copied and the zero fill ends the string.
    DWORD copy = static_cast<DWORD>(n) < capacity ? static_cast<DWORD>(n) : capacity;
    std::memcpy(out, scratch.get(), copy);
    return TRUE;
}

// Compares 14 bytes, six letters and the NUL, so "SYSTEM1" and "System" do not match. The buffer
// must have at least 7 readable units however short the name is.
bool IsSystemAccount(const WCHAR* name) {
    static const WCHAR kLower[] = u"system";
    static const WCHAR kUpper[] = u"SYSTEM";
    return std::memcmp(name, kLower, sizeof kLower) == 0 || std::memcmp(name, kUpper, sizeof kUpper) == 0;
}

// The name to send, filtered: the caller's, else the job owner's.
void UserNameOf(HANDLE hPrinter, DWORD jobId, WCHAR (&name)[PJL_NAME_CHARS]) {
    // The zero fill makes the fixed-size comparison in IsSystemAccount read defined data after a
    // short name.
    std::memset(name, 0, sizeof name);
    // On input this is the room in characters with the NUL; GetUserNameW replaces it with the
    // count it wrote.
    DWORD length = PJL_NAME_CHARS;
    // The tests run left to right, so the buffer is compared only after a successful call that
    // reported a name. The fallback clears the buffer before it asks the spooler, so if the job
    // has no readable owner the result is empty and "SYSTEM" itself is not sent.
    if (!GetUserNameW(name, &length) || length == 0 || IsSystemAccount(name))
        Pjl_GetJobOwnerName(hPrinter, jobId, name);
    name[PJL_NAME_CHARS - 1] = 0;
    // Filtering must come before any conversion, since the callers hand this buffer straight to
    // the code page conversion.
    Pjl_StripUnsafeWide(name, PJL_NAME_CHARS);
}

}  // namespace

// Passes TRUE, so a 0 from here means the scratch buffer could not be allocated and not that the
// text was unconvertible.
BOOL Pjl_WideToAnsi(LPCWSTR text, int count, LPSTR out, DWORD capacity, UINT codePage) {
    return ConvertInto(codePage, text, count, out, capacity, TRUE);
}

// Passes FALSE, so the result says nothing about success; callers test the output, as
// Pjl_GetUserNameUtf8 does.
BOOL Pjl_WideToUtf8(LPCWSTR text, int count, LPSTR out, DWORD capacity) {
    return ConvertInto(CP_UTF8, text, count, out, capacity, FALSE);
}

// The count of -1 means the text must end in a NUL. A 0 can come from the ANSI branch alone,
// because the UTF-8 branch reports success even without memory.
BOOL Pjl_WideToCharset(LPCWSTR text, BOOL utf8, LPSTR out, DWORD capacity) {
    return utf8 ? Pjl_WideToUtf8(text, -1, out, capacity) : Pjl_WideToAnsi(text, -1, out, capacity, CP_ACP);
}

// Counts capacity in bytes but works in whole units, so an odd size loses its last byte: 9 bytes
// give 4 units. The result is measured in the buffer and not taken from MultiByteToWideChar, which
// returns 0 when the text does not fit.
int Rdr_AnsiToWide(LPCSTR text, int byteCount, LPWSTR out, DWORD outBytes) {
    DWORD units = outBytes / 2;
    // Sizes 0 and 1 both give no units. Leaving here keeps units - 1 below from wrapping around.
    if (out == nullptr || units == 0) return 0;
    std::memset(out, 0, units * sizeof(WCHAR));
    if (text == nullptr || byteCount == 0) return 0;
    if (byteCount < 0) byteCount = static_cast<int>(std::strlen(text));
    // A result that does not fit keeps what fitted; the last unit ends it either way.
    MultiByteToWideChar(CP_ACP, 0, text, byteCount, out, static_cast<int>(units));
    // Overwrites the last unit even if a character landed there, so at most units - 1 characters
    // remain: 8 bytes of output hold 3 characters and the NUL.
    out[units - 1] = 0;
    return static_cast<int>(Pjl_WideLength(out, units));
}

// Asks the spooler twice, first for the record size and then for the record, and copies the name
// out before the record is freed. The output is cleared first, so each failure after that leaves
// an empty name.
BOOL Pjl_GetJobOwnerName(HANDLE hPrinter, DWORD jobId, WCHAR out[PJL_NAME_CHARS]) {
    if (out == nullptr) return FALSE;
    std::memset(out, 0, PJL_NAME_CHARS * sizeof(WCHAR));
    DWORD needed = 0;
    // Called without a buffer just to learn the size, so its result is not checked. If the call
    // cannot report a size, needed stays 0 and the next test rejects it.
    GetJobW(hPrinter, jobId, 2, nullptr, 0, &needed);
    // A size below the fixed part of JOB_INFO_2W could not back the cast below, and the upper
    // limit bounds the allocation to 256 KiB.
    if (needed < sizeof(JOB_INFO_2W) || needed > kMaxJobInfo) return FALSE;
    std::unique_ptr<BYTE[]> info(new (std::nothrow) BYTE[needed]);
    // This can fail although the first call gave a size, for example when the job has gone in
    // between or its record has grown.
    if (!info || !GetJobW(hPrinter, jobId, 2, info.get(), needed, &needed)) return FALSE;
    const auto* job = reinterpret_cast<const JOB_INFO_2W*>(info.get());
    if (job->pUserName == nullptr || job->pUserName[0] == 0) return FALSE;
    // pUserName points into the record buffer, so the name has to be copied while info is alive.
    // One unit fewer than the output holds is taken, so the zero fill leaves the terminator even
    // for a name of 259 characters or more.
    DWORD n = Pjl_WideLength(job->pUserName, PJL_NAME_CHARS - 1);
    std::memcpy(out, job->pUserName, n * sizeof(WCHAR));
    return TRUE;
}

// With no name the output is not touched at all, not even cleared; the caller has to prepare it.
BOOL Pjl_GetUserNameUtf8(HANDLE hPrinter, DWORD jobId, LPSTR out, DWORD capacity) {
    WCHAR name[PJL_NAME_CHARS];
    UserNameOf(hPrinter, jobId, name);
    if (name[0] == 0 || out == nullptr || capacity == 0) return FALSE;
    Pjl_WideToUtf8(name, -1, out, capacity);
    // Pjl_WideToUtf8 returns 1 in every case, so the first output byte is the real sign that a
    // name was written.
    return out[0] != 0;
}

// Follows the UTF-8 variant but can also fail on the conversion's own result, which reports lack
// of memory here.
BOOL Pjl_GetUserNameAnsi(HANDLE hPrinter, DWORD jobId, LPSTR out, DWORD capacity) {
    WCHAR name[PJL_NAME_CHARS];
    UserNameOf(hPrinter, jobId, name);
    if (name[0] == 0 || out == nullptr || capacity == 0) return FALSE;
    return Pjl_WideToAnsi(name, -1, out, capacity, CP_ACP) && out[0] != 0;
}

// The results of both variants are dropped on purpose of the fixed return value: a caller learns
// whether a name came only from the buffer. Since nothing is written when there is no name or the
// kind is another one, the buffer should be cleared before the call.
BOOL Pjl_GetUserName(HANDLE hPrinter, LPSTR out, DWORD capacity, int kind, DWORD jobId) {
    if (kind == PJL_KIND_UTF8)
        Pjl_GetUserNameUtf8(hPrinter, jobId, out, capacity);
    else if (kind == PJL_KIND_ANSI)
        Pjl_GetUserNameAnsi(hPrinter, jobId, out, capacity);
    return TRUE;
}

// The kind is checked before pdev, so an unknown kind gives 0 even without a device, while a known
// kind without a device gives 1 and writes nothing.
BOOL Pjl_GetHostName(RDR_PDEV* pdev, DWORD capacity, LPSTR out, int kind) {
    if (kind != PJL_KIND_UTF8 && kind != PJL_KIND_ANSI) return FALSE;
    if (pdev == nullptr) return TRUE;
    // Stops the build if the settings block shrinks below the field: offset 8037 plus 2 * 17 bytes
    // ends at 8071.
    static_assert(PJL_HOST_NAME_OFFSET + 2 * PJL_HOST_NAME_CHARS <= sizeof(DEVMODEEXT));
    // The field starts at an odd offset, so it is addressed through a byte pointer and copied into
    // an aligned local array instead of being read as WCHARs in place.
    const BYTE* block = reinterpret_cast<const BYTE*>(&pdev->dmWork.DevModeExt);
    // One unit more than the 17 that are sent, for the NUL.
    WCHAR name[PJL_HOST_NAME_CHARS + 1];
    Pjl_CopyWideField(name, PJL_HOST_NAME_CHARS + 1, block + PJL_HOST_NAME_OFFSET, PJL_HOST_NAME_CHARS);
    // An empty name after filtering returns before the conversion, so the output is not
    // zero-filled on this path and keeps what the caller had in it.
    if (Pjl_StripUnsafeWide(name, PJL_HOST_NAME_CHARS + 1) == 0) return TRUE;
    return kind == PJL_KIND_UTF8 ? Pjl_WideToUtf8(name, -1, out, capacity)
                                 : Pjl_WideToAnsi(name, -1, out, capacity, CP_ACP);
}
