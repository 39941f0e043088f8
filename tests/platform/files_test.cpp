/*
 * Drives the Win32 file, folder, search, mapping and path calls and compares the results with what
 * the host file system holds. A test in the fixture takes its names from a scratch folder: P gives
 * the wide path for the call under test, while Put and Slurp reach the same file by its narrow
 * path, behind the API's back. SetLastError before a call plants a known value, so that the code
 * read afterwards must come from that call. The last test needs no fixture, because it compares
 * path text only.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/kernel.h"
#include "win/memory.h"

namespace {

namespace fs = std::filesystem;

// Widens char by char with no decoding, so it is right for ASCII only; the scratch paths and names
// used here must stay ASCII.
std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Keeps the low byte of each unit, the reverse of W for ASCII; a unit such as 0x4E00 would come
// out as a zero byte.
std::string N(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// cares about the difference also asks fs::exists.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Creates the file or replaces all its contents. The temporary stream closes at the end of the
// statement, so the text is there for the next call to see.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives the tests a folder of their own beside the machine root_ that comes from the base class.
class Files : public zt::MachineTest {
protected:
    void SetUp() override { dir_ = zt::ScratchDir("files"); }
    // Yields a host path with forward slashes rather than a drive path, so the tests show that the
    // calls accept both kinds.
    std::u16string P(const std::string& name) const { return W(dir_ + "/" + name); }
    // Narrow and without a closing slash: users add "/" and the name themselves.
    std::string dir_;
};

// Follows one handle through its life: write 11 bytes, read the last 5, cut the file to 5, then
// close and look at the disk.
TEST_F(Files, WriteSeekReadTruncateRoundTrip) {
    // A Windows path lies under the machine root; "C:\" exists without being made.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Data", nullptr));
    // Both rights are needed, as the same handle writes the text and reads it back. CREATE_NEW
    // also proves that no such file was there.
    HANDLE h = CreateFileW(u"C:\\Data\\round.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Drive C: is the folder drive_c under the root, and the backslashes become folders below it.
    EXPECT_TRUE(fs::exists(root_.path() + "/drive_c/Data/round.bin"));
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(GetFileSize(h, nullptr), 11u);

    char buf[32] = {};
    // 11 - 5 = 6, the offset of the "w" in "hello world".
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    // Asks for 32 bytes where 5 are left: a short read is a success, and n tells how many bytes of
    // buf count.
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
    // Cuts the file at the pointer, which the line before put at 5. The pointer itself must not
    // move, as the check of pos shows.
    ASSERT_TRUE(SetEndOfFile(h));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 5);
    LARGE_INTEGER zero{}, pos{};
    // A move of zero from the current position is the way to ask where the pointer is.
    ASSERT_TRUE(SetFilePointerEx(h, zero, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, 5);
    ASSERT_TRUE(FlushFileBuffers(h));
    ASSERT_TRUE(CloseHandle(h));
    // Read from the host after the handle is closed: the first 5 of the 11 bytes are left.
    EXPECT_EQ(Slurp(root_.path() + "/drive_c/Data/round.bin"), "hello");
}

// Positions have 64 bits but SetFilePointer returns 32, so the high word travels through a pointer
// that may be null. The file is first made larger than 4 GiB to bring out the difference.
TEST_F(Files, PointerTakesTheHighWordAndRefusesBadMoves) {
    HANDLE h = CreateFileW(P("big.bin").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LONG high = 1;
    // A high word of 1 and a low word of 16 make 4294967296 + 16 = 4294967312. The low word is
    // returned, and high is overwritten with the upper half of the new position.
    EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);  // 4 GiB + 16
    EXPECT_EQ(high, 1);
    // A low word of 0xFFFFFFFF can be a real position, so a caller that passes a high word tells
    // success from failure by the last error; success therefore has to leave NO_ERROR.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    ASSERT_TRUE(SetEndOfFile(h));  // sparse
    DWORD sizeHigh = 0;
    // The size comes back split in the same way: 16 returned, 1 in the high word.
    EXPECT_EQ(GetFileSize(h, &sizeHigh), 16u);
    EXPECT_EQ(sizeHigh, 1u);

    // Without the high word the position must fit in 32 bits; a refused move leaves the pointer alone.
    SetLastError(0);
    // The end lies at 4 GiB + 16, and with a null high word there is nowhere to return the 1.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(SetFilePointer(h, 100, nullptr, FILE_BEGIN), 100u);
    SetLastError(0);
    // 100 - 101 = -1, a position before the start of the file.
    EXPECT_EQ(SetFilePointer(h, -101, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    // Still 100, so the refused move changed nothing.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 100u);
    // 7 is none of the three starting points FILE_BEGIN, FILE_CURRENT and FILE_END.
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(CloseHandle(h));
}

// Runs the five dispositions against a missing and an existing file, then the refusals that come
// from the path or the rights instead.
TEST_F(Files, CreationDispositions) {
    struct Case {
        const char* what;
        DWORD disposition;
        // Whether the file is put there, holding "old", before the call.
        bool exists;
        // Whether a handle is expected. It has to be stated apart from the error, since an open
        // can succeed and still leave ERROR_ALREADY_EXISTS.
        bool opens;
        DWORD error;          // last error after the call
        const char* content;  // afterwards; null: no file
    };
    // The content column tells the modes apart for an existing file: "old" means it was kept, ""
    // that it was emptied. CREATE_ALWAYS and OPEN_ALWAYS both succeed on it with
    // ERROR_ALREADY_EXISTS, and only the first empties it.
    const Case cases[] = {
        {"new, missing", CREATE_NEW, false, true, NO_ERROR, ""},
        {"new, existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"always, missing", CREATE_ALWAYS, false, true, NO_ERROR, ""},
        {"always, existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"existing, existing", OPEN_EXISTING, true, true, NO_ERROR, "old"},
        {"open always, missing", OPEN_ALWAYS, false, true, NO_ERROR, ""},
        {"open always, existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"truncate, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"truncate, existing", TRUNCATE_EXISTING, true, true, NO_ERROR, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir_ + "/disp.txt";
        // Clears what the row before left behind; removing a file that is not there is no error.
        fs::remove(path);
        if (c.exists) Put(path, "old");
        // A value that no row expects. The NO_ERROR rows thus prove that a successful open resets
        // the last error rather than leaving it alone.
        SetLastError(ERROR_INVALID_DATA);
        HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        // Read before CloseHandle and the file system checks, which could change the last error.
        EXPECT_EQ(GetLastError(), c.error);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        EXPECT_EQ(fs::exists(path), c.content != nullptr);
        if (c.content) {
            EXPECT_EQ(Slurp(path), c.content);
        }
    }

    // Cases in which no handle may come back, whatever the disposition.
    struct Bad {
        const char* what;
        std::u16string path;
        DWORD access;
        DWORD disposition;
        DWORD error;
    };
    // The truncate row relies on the loop above: its last case leaves disp.txt in place, so this
    // open fails for want of the write right and not because the file is missing. A missing folder
    // gives ERROR_PATH_NOT_FOUND even when the file was to be created.
    const Bad bad[] = {
        {"missing folder", P("none/x.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"missing folder, create", P("none/x.txt"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"a folder", W(dir_), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"a folder, write", W(dir_), GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"truncate without write", P("disp.txt"), GENERIC_READ, TRUNCATE_EXISTING, ERROR_INVALID_PARAMETER},
        {"empty name", u"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(CreateFileW(c.path.c_str(), c.access, 0, nullptr, c.disposition, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// The link points at a file that was never made. Following it would find nothing there and create
// the target, so the call has to count the link itself as the existing file.
TEST_F(Files, CreateNewNeverFollowsALink) {
    std::string target = dir_ + "/target.txt";
    ASSERT_EQ(symlink(target.c_str(), (dir_ + "/link.txt").c_str()), 0);
    SetLastError(0);
    EXPECT_EQ(CreateFileW(P("link.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // The refusal must also leave no target behind.
    EXPECT_FALSE(fs::exists(target));
}

// The host may tell "Model.ZPD" from "model.zpd", but Windows callers do not, so a lookup has to
// find the entry whatever its case.
TEST_F(Files, NamesDifferingInCaseFindTheFileOnDisk) {
    Put(dir_ + "/Model.ZPD", "zpd");
    HANDLE h = CreateFileW(P("model.zpd").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[8];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "zpd");
    CloseHandle(h);

    // Creating under another case reaches the same file instead of making a second one.
    SetLastError(0);
    // CREATE_NEW must see the clash with the other spelling; taken literally, "MODEL.zpd" would be
    // a free name on a case-sensitive disk.
    EXPECT_EQ(CreateFileW(P("MODEL.zpd").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    // OPEN_ALWAYS makes a missing file, so a lookup by exact case would leave a second entry for
    // the count below to catch.
    h = CreateFileW(P("MODEL.ZPD").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // directory_iterator leaves out "." and "..", so 1 means that the original file is alone in
    // the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_NE(GetFileAttributesW(P("mOdEl.ZpD").c_str()), INVALID_FILE_ATTRIBUTES);
    // Deleting goes through the same lookup: the lower-case name removes Model.ZPD.
    EXPECT_TRUE(DeleteFileW(P("model.zpd").c_str()));
    EXPECT_FALSE(fs::exists(dir_ + "/Model.ZPD"));
}

// Checks what a handle allows its owner, what it allows other openers, and what closing it does.
// The handles are closed in between on purpose, since one left open would make the next exclusive
// open fail.
TEST_F(Files, HandleRightsSharingAndDeleteOnClose) {
    Put(dir_ + "/shared.txt", "keep me");
    HANDLE reader =
        CreateFileW(P("shared.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    SetLastError(0);
    // The file may be writable on disk; what counts is that this handle was opened with
    // GENERIC_READ only.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // Another reader is welcome; a writer is not, and its refused CREATE_ALWAYS destroys nothing.
    HANDLE second =
        CreateFileW(P("shared.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Works because both sides share reading: the first handle permits it, and the second asks for
    // nothing more.
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
    SetLastError(0);
    // The first reader shares reading only, so asking to write conflicts with it. Sharing has to
    // be settled before CREATE_ALWAYS empties the file, or a refused call would already have lost
    // the data.
    EXPECT_EQ(CreateFileW(P("shared.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(Slurp(dir_ + "/shared.txt"), "keep me");
    CloseHandle(reader);

    // Sharing 0 asks for the file alone, which is possible only now that both readers are closed.
    HANDLE writer = CreateFileW(P("shared.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char buf[4];
    SetLastError(0);
    // The mirror of the write above: GENERIC_WRITE does not bring the right to read.
    EXPECT_FALSE(ReadFile(writer, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(writer);

    // Append-only rights write at the end wherever the pointer is.
    HANDLE appender = CreateFileW(P("shared.txt").c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(appender, INVALID_HANDLE_VALUE);
    // Moves the pointer to the start to show that it is ignored; a write at the pointer would give
    // "!eep me".
    SetFilePointer(appender, 0, nullptr, FILE_BEGIN);
    EXPECT_TRUE(WriteFile(appender, "!", 1, &n, nullptr));
    CloseHandle(appender);
    EXPECT_EQ(Slurp(dir_ + "/shared.txt"), "keep me!");

    // The file has to exist as long as the handle is open and vanish with it, without a call to
    // DeleteFileW.
    HANDLE temp = CreateFileW(P("~wr@tst~.tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(temp, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs::exists(dir_ + "/~wr@tst~.tmp"));
    EXPECT_TRUE(CloseHandle(temp));
    EXPECT_FALSE(fs::exists(dir_ + "/~wr@tst~.tmp"));

    // A closed handle is no handle any more.
    SetLastError(0);
    // The old value is used again on purpose. Open nothing between the close above and these
    // checks, or a new handle could be given the same value.
    EXPECT_FALSE(CloseHandle(temp));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    // INVALID_FILE_SIZE is the failure value of a call that returns a size, so the last error says
    // what went wrong.
    EXPECT_EQ(GetFileSize(temp, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReadFile(temp, buf, sizeof buf, &n, nullptr));
    // A null handle is refused just like a closed one.
    EXPECT_FALSE(ReadFile(nullptr, buf, sizeof buf, &n, nullptr));
}

// Covers the temp folder and both forms of GetTempFileNameW: with number 0 it picks a number and
// makes the file, with any other number it only builds the text.
TEST_F(Files, TempFolderAndUniqueTempFiles) {
    WCHAR path[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, path);
    ASSERT_GT(n, 0u);
    // On success n is the length without the terminator, so it is also the index at which a file
    // name starts in the paths below.
    std::string temp = N(std::u16string(path, n));
    // rfind with position 0 can match only at the start, so this asks whether the folder lies
    // under the machine root.
    EXPECT_EQ(temp.rfind(root_.path(), 0), 0u) << temp;
    EXPECT_EQ(temp.back(), '/');
    struct stat st;
    ASSERT_EQ(stat(temp.c_str(), &st), 0);
    // The owner alone may enter or list the folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A buffer of 3 is too small, and the answer counts the terminator: n + 1 instead of n. The
    // loop below still uses path, so this call must not spoil it.
    EXPECT_EQ(GetTempPathW(3, path), n + 1);  // too small: the size needed

    std::set<std::u16string> names;
    for (int i = 0; i < 20; ++i) {
        WCHAR name[MAX_PATH];
        // Only the first three letters of the prefix count: "datfile" gives "dat", found at index
        // n right after the folder's slash.
        UINT unique = GetTempFileNameW(path, u"datfile", 0, name);
        ASSERT_NE(unique, 0u);
        std::u16string s(name);
        // insert reports false for a name already in the set. The files stay on disk during the
        // loop, so all 20 names have to differ.
        EXPECT_TRUE(names.insert(s).second) << N(s);
        EXPECT_EQ(s.substr(n, 3), u"dat");
        ASSERT_EQ(stat(N(s).c_str(), &st), 0);  // made, empty, the owner's only
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // A given number only forms the name.
    WCHAR name[MAX_PATH];
    // The result is folder, separator, prefix, the number in upper-case hex and ".TMP": 0x1A2B
    // gives "ab1A2B.TMP".
    EXPECT_EQ(GetTempFileNameW(u"C:\\Temp", u"ab", 0x1A2B, name), 0x1A2Bu);  // folder missing: still no check made
    EXPECT_EQ(std::u16string(name), u"C:\\Temp\\ab1A2B.TMP");
    SetLastError(0);
    // With number 0 a file must really be made, so here the missing folder is an error.
    EXPECT_EQ(GetTempFileNameW(P("missing").c_str(), u"x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), 267u);  // ERROR_DIRECTORY
}

// The steps build on each other: b.txt goes from "beta" to "alpha" to "gamma", and its contents
// show which call really wrote.
TEST_F(Files, CopyMoveDeleteAndFolders) {
    Put(dir_ + "/a.txt", "alpha");
    Put(dir_ + "/b.txt", "beta");
    SetLastError(0);
    // TRUE means fail if the target exists; b.txt must keep "beta".
    EXPECT_FALSE(CopyFileW(P("a.txt").c_str(), P("b.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Slurp(dir_ + "/b.txt"), "beta");
    // The source is found although its case differs, and FALSE lets the copy replace the target.
    EXPECT_TRUE(CopyFileW(P("A.TXT").c_str(), P("b.txt").c_str(), FALSE));
    EXPECT_EQ(Slurp(dir_ + "/b.txt"), "alpha");
    EXPECT_TRUE(CopyFileW(P("a.txt").c_str(), P("c.txt").c_str(), TRUE));
    EXPECT_EQ(Slurp(dir_ + "/c.txt"), "alpha");
    SetLastError(0);
    EXPECT_FALSE(CopyFileW(P("none.txt").c_str(), P("d.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // New contents, because after the copies a, b and c all hold "alpha" and a move would not
    // show.
    Put(dir_ + "/c.txt", "gamma");
    SetLastError(0);
    // Without the replace flag an existing target stops the move, here with ERROR_ALREADY_EXISTS
    // where the copy gives ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileExW(P("c.txt").c_str(), P("b.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_TRUE(MoveFileExW(P("c.txt").c_str(), P("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Slurp(dir_ + "/b.txt"), "gamma");
    EXPECT_FALSE(fs::exists(dir_ + "/c.txt"));
    // A lookup without case finds the source itself as the target. That must not count as an
    // existing file, or a rename that only changes case would fail with flags 0.
    EXPECT_TRUE(MoveFileExW(P("b.txt").c_str(), P("B.txt").c_str(), 0));  // a change of case only
    EXPECT_TRUE(fs::exists(dir_ + "/B.txt"));
    EXPECT_FALSE(fs::exists(dir_ + "/b.txt"));

    EXPECT_TRUE(CreateDirectoryW(P("sub").c_str(), nullptr));
    SetLastError(0);
    // "SUB" is the same folder as "sub", so no second one may appear.
    EXPECT_FALSE(CreateDirectoryW(P("SUB").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    SetLastError(0);
    // Only the last part of a path is created; the parent "x" is missing.
    EXPECT_FALSE(CreateDirectoryW(P("x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesW(P("sub").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(P("a.txt").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesW(P("none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    Put(dir_ + "/sub/inner.txt", "x");
    SetLastError(0);
    // The folder still holds inner.txt and must not be removed along with its contents.
    EXPECT_FALSE(RemoveDirectoryW(P("sub").c_str()));
    EXPECT_EQ(GetLastError(), 145u);  // ERROR_DIR_NOT_EMPTY
    SetLastError(0);
    // DeleteFileW is for files and refuses a folder.
    EXPECT_FALSE(DeleteFileW(P("sub").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DeleteFileW(P("sub/inner.txt").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(P("Sub").c_str()));
    EXPECT_FALSE(fs::exists(dir_ + "/sub"));
    SetLastError(0);
    // Now the folder itself is gone, hence ERROR_PATH_NOT_FOUND; a missing file in an existing
    // folder gave ERROR_FILE_NOT_FOUND above.
    EXPECT_FALSE(DeleteFileW(P("sub/inner.txt").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// The names mix upper and lower case so that both the matching and the order of the results show
// whether case is ignored.
TEST_F(Files, FindMatchesPatternsWithoutCase) {
    Put(dir_ + "/one.ZFO", "1");
    Put(dir_ + "/Two.zfo", "22");
    Put(dir_ + "/three.txt", "333");
    Put(dir_ + "/noext", "");
    fs::create_directory(dir_ + "/folder");

    // Collects the names in the order the search returns them, because the expectations compare
    // order too. A pattern without a match gives an empty list.
    auto list = [&](const std::u16string& pattern) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        HANDLE h = FindFirstFileW(pattern.c_str(), &data);
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            std::string name = N(data.cFileName);
            if (name == "Two.zfo") {
                EXPECT_EQ(data.nFileSizeLow, 2u);
            }
            if (name == "folder") {
                EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            }
            names.push_back(name);
        } while (FindNextFileW(h, &data));
        // Tells the normal end of the search from a failure half way through; it has to be read
        // straight after FindNextFileW returns FALSE.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return names;
    };
    using V = std::vector<std::string>;
    // The order ignores case: by character code "Two.zfo" would come before "one.ZFO".
    EXPECT_EQ(list(P("*.zfo")), (V{"one.ZFO", "Two.zfo"}));
    // Mixes a host path with a backslash before the pattern, and the capital T also matches
    // "three.txt".
    EXPECT_EQ(list(W(dir_) + u"\\T*"), (V{"three.txt", "Two.zfo"}));
    // "?" stands for one character, here the "w" of "Two".
    EXPECT_EQ(list(P("t?o.ZFO")), (V{"Two.zfo"}));
    // A pattern ending in "*." asks for names without an extension, and "." and ".." count among
    // them.
    EXPECT_EQ(list(P("*.")), (V{".", "..", "folder", "noext"}));
    // "*.*" matches everything, even names that have no dot.
    EXPECT_EQ(list(P("*.*")), (V{".", "..", "folder", "noext", "one.ZFO", "three.txt", "Two.zfo"}));
    EXPECT_EQ(list(P("FOLDER")), (V{"folder"}));

    WIN32_FIND_DATAW data;
    SetLastError(0);
    EXPECT_EQ(FindFirstFileW(P("*.xyz").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    // A missing folder is reported differently from a folder in which nothing matches.
    EXPECT_EQ(FindFirstFileW(P("nowhere/*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

// Read-only views: the file's bytes, shared by every view of the unchanged file and kept after its
// handles are closed; a changed file is read again while old views keep what they had; what a view
// cannot be is refused with its reason.
TEST_F(Files, ViewsShowTheFileAndShareItUntilItChanges) {
    // With the 5 letters in front the file has 200005 bytes, more than three granules of 65536,
    // which leaves room for a view at an offset.
    const std::string big(200000, 'x');
    Put(dir_ + "/data.bin", "first" + big);
    // Shares reading and writing, since a reading and a writing handle are open on the file
    // together further down.
    auto open = [&](DWORD access = GENERIC_READ) {
        return CreateFileW(P("data.bin").c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    };
    // Closes both the file and the mapping before it returns, so the pointer has to stay good
    // without them. A size of 0 means up to the end of the file.
    auto view = [&](DWORD offset = 0, SIZE_T bytes = 0) -> const char* {
        HANDLE file = open();
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        CloseHandle(file);
        if (!mapping) return nullptr;
        void* p = MapViewOfFile(mapping, FILE_MAP_READ, 0, offset, bytes);
        CloseHandle(mapping);
        return static_cast<const char*>(p);
    };
    const char* a = view();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a, 5 + big.size()), "first" + big);
    const char* b = view();
    EXPECT_EQ(b, a) << "an unchanged file is read once";
    const char* tail = view(65536, 100);
    // The partial view points into the same bytes as the whole one rather than into a copy.
    EXPECT_EQ(tail, a + 65536);
    // Changed (same size, new contents and times): a new view has the new bytes, the old ones the old.
    Put(dir_ + "/data.bin", "again" + big);
    // The size has not changed, so the times have to give the change away. The first entry is the
    // access time; the second sets the modification time 5 seconds ahead, so it differs even where
    // the clock of the file system is coarse.
    struct timespec later[2] = {{0, UTIME_NOW}, {time(nullptr) + 5, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir_ + "/data.bin").c_str(), later, 0), 0);
    const char* c = view();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_EQ(std::string(c, 5), "again");
    EXPECT_EQ(std::string(a, 5), "first");
    // a and b are the same address but two views, so that address is unmapped twice and both calls
    // must succeed.
    for (const void* p : {static_cast<const void*>(a), static_cast<const void*>(b), static_cast<const void*>(tail),
                          static_cast<const void*>(c)})
        EXPECT_TRUE(UnmapViewOfFile(p));
    SetLastError(0);
    // The third time for this address: its two views are used up.
    EXPECT_FALSE(UnmapViewOfFile(a)) << "each view is unmapped once";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));

    // Refusals.
    Put(dir_ + "/empty.bin", "");
    HANDLE empty =
        CreateFileW(P("empty.bin").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE file = open(), writeOnly = open(GENERIC_WRITE);
    // high and low together give the size asked for, and 0, 0 means the size of the file. The row
    // with high 1 asks for 4 GiB of a file of 200005 bytes.
    struct Case {
        const char* what;
        HANDLE file;
        DWORD protect, high, low;
        const char16_t* name;
        DWORD error;
    } cases[] = {
        {"an empty file", empty, PAGE_READONLY, 0, 0, nullptr, ERROR_FILE_INVALID},
        {"a writable mapping", file, PAGE_READWRITE, 0, 0, nullptr, ERROR_NOT_SUPPORTED},
        {"a named mapping", file, PAGE_READONLY, 0, 0, u"shared", ERROR_NOT_SUPPORTED},
        {"a handle that cannot read", writeOnly, PAGE_READONLY, 0, 0, nullptr, ERROR_ACCESS_DENIED},
        {"larger than the file", file, PAGE_READONLY, 1, 0, nullptr, ERROR_ACCESS_DENIED},
        {"no file", nullptr, PAGE_READONLY, 0, 0, nullptr, ERROR_INVALID_HANDLE},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SetLastError(0);
        EXPECT_EQ(CreateFileMappingW(k.file, nullptr, k.protect, k.high, k.low, k.name), nullptr);
        EXPECT_EQ(GetLastError(), k.error);
    }
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    // Offsets must be multiples of 65536, which 4096 is not. 262144 is 4 x 65536 and so passes
    // that rule, but lies beyond 200005; 65536 + 200000 = 265536 starts inside the file and ends
    // beyond it.
    const struct {
        const char* what;
        DWORD access, offset;
        SIZE_T bytes;
        DWORD error;
    } views[] = {
        {"an offset between granules", FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
        {"past the end", FILE_MAP_READ, 65536, 200000, ERROR_ACCESS_DENIED},
        {"an offset past the end", FILE_MAP_READ, 262144, 0, ERROR_ACCESS_DENIED},
        {"for writing", 0x0002, 0, 0, ERROR_ACCESS_DENIED},
    };
    for (const auto& v : views) {
        SCOPED_TRACE(v.what);
        SetLastError(0);
        EXPECT_EQ(MapViewOfFile(mapping, v.access, 0, v.offset, v.bytes), nullptr);
        EXPECT_EQ(GetLastError(), v.error);
    }
    for (HANDLE h : {mapping, file, writeOnly, empty}) CloseHandle(h);
}

// The paths need not exist: the work is done on the text, with the current folder added for a
// relative name.
TEST(FullPath, NormalisesAndNamesTheFilePart) {
    struct Case {
        std::u16string in;
        std::u16string out;
        std::u16string filePart;  // empty: none
    };
    // In the first row "." is dropped and ".." takes "b" away. The second joins doubled slashes
    // and ends in a separator, so it has no file part. In the third, ".." cannot climb above the
    // root. A host path keeps its forward slashes.
    const Case cases[] = {
        {u"C:\\a\\.\\b\\..\\c.txt", u"C:\\a\\c.txt", u"c.txt"},
        {u"c:/x//y/", u"c:\\x\\y\\", u""},
        {u"C:\\..\\..", u"C:\\", u""},
        {u"/tmp/q/../r.bin", u"/tmp/r.bin", u"r.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(N(c.in));
        WCHAR buf[MAX_PATH];
        LPWSTR part = nullptr;
        DWORD n = GetFullPathNameW(c.in.c_str(), MAX_PATH, buf, &part);
        ASSERT_EQ(n, c.out.size());
        EXPECT_EQ(std::u16string(buf), c.out);
        EXPECT_EQ(part ? std::u16string(part) : u"", c.filePart);
        // Even the shortest result, "C:\", needs 4 units with its terminator, so 2 is too small
        // for every row and the size needed comes back.
        EXPECT_EQ(GetFullPathNameW(c.in.c_str(), 2, buf, nullptr), c.out.size() + 1);
    }
    WCHAR buf[MAX_PATH];
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // A relative name is joined to the current folder of the process and stays in host form.
    DWORD n = GetFullPathNameW(u"rel.txt", MAX_PATH, buf, nullptr);
    EXPECT_EQ(std::u16string(buf, n), W(std::string(cwd) + "/rel.txt"));
}

}  // namespace
