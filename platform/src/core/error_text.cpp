// The system's texts of the error numbers the platform and the driver set, for FormatMessageW: what a
// program prints beside a number so that a person reads the cause.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "win/errors.h"
#include "win/memory.h"

namespace {

// Serves FormatMessageW from a fixed table of English system texts. A request is checked first,
// its number is looked up by binary search, and the text is then copied to the caller's buffer or
// to one allocated for the caller. Each failure sets the last error and returns 0 before anything
// is written to the caller's memory.
struct ErrorText {
    DWORD code;
    const char16_t* text;
};

// Sorted by number.
constexpr ErrorText kTexts[] = {
    {0, u"The operation completed successfully."},
    {1, u"Incorrect function."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {4, u"The system cannot open the file."},
    {5, u"Access is denied."},
    {6, u"The handle is invalid."},
    {8, u"Not enough memory resources are available to process this command."},
    {11, u"An attempt was made to load a program with an incorrect format."},
    {13, u"The data is invalid."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {17, u"The system cannot move the file to a different disk drive."},
    {18, u"There are no more files."},
    {24, u"The program issued a command but the command length is incorrect."},
    {29, u"The system cannot write to the specified device."},
    {30, u"The system cannot read from the specified device."},
    {31, u"A device attached to the system is not functioning."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {38, u"Reached the end of the file."},
    {50, u"The request is not supported."},
    {63, u"Your file waiting to be printed was deleted."},
    {80, u"The file exists."},
    {87, u"The parameter is incorrect."},
    {109, u"The pipe has been ended."},
    {111, u"The file name is too long."},
    {112, u"There is not enough space on the disk."},
    {119, u"The system does not support the command requested."},
    {120, u"This function is not supported on this system."},
    {122, u"The data area passed to a system call is too small."},
    {123, u"The filename, directory name, or volume label syntax is incorrect."},
    {124, u"The system call level is not correct."},
    {126, u"The specified module could not be found."},
    {127, u"The specified procedure could not be found."},
    {131, u"An attempt was made to move the file pointer before the beginning of the file."},
    {145, u"The directory is not empty."},
    {158, u"The segment is already unlocked."},
    {160, u"One or more arguments are not correct."},
    {161, u"The specified path is invalid."},
    {170, u"The requested resource is in use."},
    {183, u"Cannot create a file when that file already exists."},
    {193, u"The file is not a valid application."},
    {203, u"The system could not find the environment option that was entered."},
    {206, u"The filename or extension is too long."},
    {234, u"More data is available."},
    {259, u"No more data is available."},
    {267, u"The directory name is invalid."},
    {317, u"The system cannot find message text for the message number."},
    {487, u"Attempt to access invalid address."},
    {1003, u"Cannot complete this function."},
    {1004, u"Invalid flags."},
    {1008, u"An attempt was made to reference a token that does not exist."},
    {1009, u"The configuration registry database is corrupt."},
    {1010, u"The configuration registry key is invalid."},
    {1011, u"The configuration registry key could not be opened."},
    {1012, u"The configuration registry key could not be read."},
    {1013, u"The configuration registry key could not be written."},
    {1018, u"Illegal operation attempted on a registry key that has been marked for deletion."},
    {1113, u"No mapping for the Unicode character exists in the target multi-byte code page."},
    {1114, u"A dynamic link library (DLL) initialization routine failed."},
    {1168, u"Element not found."},
    {1223, u"The operation was canceled by the user."},
    {1337, u"The security ID structure is invalid."},
    {1400, u"Invalid window handle."},
    {1401, u"Invalid menu handle."},
    {1405, u"Invalid handle to a multiple-window position structure."},
    {1406, u"Cannot create a top-level child window."},
    {1407, u"Cannot find window class."},
    {1408, u"Invalid window; it belongs to other thread."},
    {1410, u"Class already exists."},
    {1411, u"Class does not exist."},
    {1412, u"Class still has open windows."},
    {1413, u"Invalid index."},
    {1421, u"Control ID not found."},
    {1451, u"No more timer resources are available."},
    {1456, u"A menu item was not found."},
    {1460, u"This operation returned because the timeout period expired."},
    {1796, u"The specified port is unknown."},
    {1797, u"The printer driver is unknown."},
    {1801, u"The printer name is invalid."},
    {1802, u"The printer already exists."},
    {1803, u"The printer command is invalid."},
    {1804, u"The specified datatype is invalid."},
    {1805, u"The environment specified is invalid."},
    {1812, u"The specified image file did not contain a resource section."},
    {1813, u"The specified resource type cannot be found in the image file."},
    {1814, u"The specified resource name cannot be found in the image file."},
    {1815, u"The specified resource language ID cannot be found in the image file."},
    {1902, u"The specified form name is invalid."},
    {1906, u"The state of the printer is invalid."},
    {3012, u"No printers were found."},
    {15106, u"The user stopped resource enumeration."},
};

const char16_t* Find(DWORD code) {
    // The binary search relies on the table's ascending order; an entry put in the wrong place
    // could make itself or others impossible to find.
    const auto* end = std::end(kTexts);
    const auto* it =
        std::lower_bound(std::begin(kTexts), end, code, [](const ErrorText& t, DWORD c) { return t.code < c; });
    // lower_bound gives the first entry not below the code, which need not be the code itself: 7
    // lands on the entry for 8 and so yields null. Past the largest number it gives the end, which
    // must be ruled out before the entry is read.
    return it != end && it->code == code ? it->text : nullptr;
}

}  // namespace

// Returns the length in characters without the closing zero. The source, language and argument
// parameters are unnamed because they have no effect: the language is the same whatever is asked
// for, and texts are copied as they stand with no inserts filled in.
WINPLAT_API DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID, DWORD dwMessageId, DWORD, LPWSTR lpBuffer, DWORD nSize,
                                        va_list*) {
    // The texts are char16_t but are copied out as raw bytes into WCHAR, which works only while
    // both have the same size.
    static_assert(sizeof(WCHAR) == sizeof(char16_t));
    // Only the system's own texts are kept; messages of a string or a module's table are not served.
    if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) ||
        (dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) || !lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char16_t* found = Find(dwMessageId);
    if (!found) {
        // This is error 317, which has an entry in the table, so a caller can ask for the text of
        // this failure as well.
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    std::u16string text(found);
    // Every text is one short line: a width of 0 keeps the system's line end, any width drops it.
    if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == 0) text += u"\r\n";
    // Counts the line end if it was added. "Access is denied." has 17 characters, so length is 19
    // with the line end and 17 without.
    const DWORD length = static_cast<DWORD>(text.size());
    WCHAR* out = lpBuffer;
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // In this mode nSize is a minimum and not a limit. For a length of 19, an nSize of 0
        // allocates 20 characters, and an nSize of 64 allocates 64. The block comes from
        // LocalAlloc and passes to the caller, who releases it with LocalFree. lpBuffer is then
        // really the address of a pointer, which receives the block.
        out = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, (std::max<DWORD>(length + 1, nSize)) * sizeof(WCHAR)));
        if (!out) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<WCHAR**>(lpBuffer) = out;
    } else if (nSize < length + 1) {
        // The closing zero needs room too: a length of 19 fails with an nSize of 19 and fits with
        // 20. The text is never cut short to fit.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, text.data(), length * sizeof(WCHAR));
    // The copy above leaves out the terminator, so it is written here; both ways of getting the
    // buffer made room for length + 1 characters.
    out[length] = 0;
    return length;
}
