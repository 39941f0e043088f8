// GetJobW and EnumJobsW: the job records of levels 1 and 2 over the spooler's jobs and their notes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_root.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

constexpr char16_t kPrinter[] = u"ZELTOR TL8810";

class JobsInfo : public zt::MachineTest {
protected:
    void SetUp() override {
        std::u16string folder;
        // Each byte becomes one UTF-16 unit, which gives the right path as long as the scratch
        // folder's name is plain ASCII.
        for (char c : zt::ScratchDir("driver")) folder += static_cast<char16_t>(c);
        ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810 PCL XL", folder.c_str(), u"LPT1:", nullptr));
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, nullptr));
    }
    void TearDown() override {
        // googletest runs TearDown even after a failed assertion in SetUp, so h may still be null
        // here.
        if (h) ClosePrinter(h);
        // The current user is shared by the whole process. Left set, alice or SYSTEM would own the
        // jobs of the tests that run later.
        PlatSetCurrentUser(nullptr, nullptr);
    }
    // Asks for the size, then the record.
    std::vector<BYTE> Get(DWORD id, DWORD level) {
        // The first call passes no buffer and must fail, leaving the size in needed. The second
        // passes that size back and must succeed. The checks are EXPECT because googletest's
        // ASSERT macros cannot return from a function that has a result.
        DWORD needed = 0;
        EXPECT_FALSE(GetJobW(h, id, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        std::vector<BYTE> buffer(needed);
        EXPECT_TRUE(GetJobW(h, id, level, buffer.data(), needed, &needed));
        return buffer;
    }
    HANDLE h = nullptr;
};

std::u16string Text(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

TEST_F(JobsInfo, StartedJobReportsItsOwnerAndDocument) {
    ASSERT_TRUE(PlatSetCurrentUser(u"alice", u"S-1-5-21-10-20-30-1100"));
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Budget.xlsx"), nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u);
    // The job already has its name from StartDocPrinterW. Noting the same name again must leave
    // the record below with one owner and one document.
    ASSERT_TRUE(PlatNoteJob(h, id, doc.pDocName));
    DWORD written = 0;
    ASSERT_TRUE(WritePrinter(h, const_cast<char*>("0123456789"), 10, &written));
    // The spooler asks as another user: the owner stays the one who started the job.
    ASSERT_TRUE(PlatSetCurrentUser(u"SYSTEM", u"S-1-5-18"));

    std::vector<BYTE> one = Get(id, 1);
    // The record's text pointers lead into the vector's storage, so the vector has to stay alive
    // and unresized while j1 is read.
    const auto* j1 = reinterpret_cast<const JOB_INFO_1W*>(one.data());
    EXPECT_EQ(j1->JobId, id);
    EXPECT_EQ(Text(j1->pPrinterName), kPrinter);
    EXPECT_EQ(Text(j1->pUserName), u"alice");
    EXPECT_EQ(Text(j1->pDocument), u"Budget.xlsx");
    EXPECT_NE(j1->Submitted.wYear, 0);

    std::vector<BYTE> two = Get(id, 2);
    const auto* j2 = reinterpret_cast<const JOB_INFO_2W*>(two.data());
    EXPECT_EQ(Text(j2->pUserName), u"alice");
    EXPECT_EQ(Text(j2->pDriverName), u"ZELTOR TL8810 PCL XL");
    // Size counts the bytes written so far, here the 10 digits, although the job has not ended
    // yet.
    EXPECT_EQ(j2->Size, 10u);
    EXPECT_EQ(j2->pDevMode, nullptr);
    // Every text lies inside the caller's buffer.
    const BYTE* begin = two.data();
    // The end is one past the last byte, so a text may start at begin but must start below end.
    // DOC_INFO_1W gave no datatype, yet pDatatype must still be a text in the buffer.
    const BYTE* end = begin + two.size();
    for (const WCHAR* p : {j2->pPrinterName, j2->pMachineName, j2->pUserName, j2->pDocument, j2->pDatatype}) {
        ASSERT_NE(p, nullptr);
        EXPECT_GE(reinterpret_cast<const BYTE*>(p), begin);
        EXPECT_LT(reinterpret_cast<const BYTE*>(p), end);
    }
    EXPECT_TRUE(EndDocPrinter(h));
}

TEST_F(JobsInfo, StartedJobNamesItsOwnerAndDocument) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(u"Report"), nullptr, nullptr};
    DWORD id = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(id, 0u);
    std::vector<BYTE> two = Get(id, 2);
    const auto* info = reinterpret_cast<const JOB_INFO_2W*>(two.data());
    ASSERT_NE(info->pUserName, nullptr);
    // This test sets no user, so the job belongs to the platform's default user name.
    EXPECT_EQ(std::u16string(info->pUserName), u"zeltor");
    ASSERT_NE(info->pDocument, nullptr);
    EXPECT_EQ(std::u16string(info->pDocument), u"Report");
    EXPECT_TRUE(AbortPrinter(h));
}

TEST_F(JobsInfo, BadRequestsFail) {
    DWORD needed = 0;
    // The third case names a job that does not exist either, yet expects the level error, so the
    // level has to be checked before the job is looked up.
    struct Case {
        HANDLE printer;
        DWORD id, level;
        DWORD error;
    } cases[] = {
        {h, 42, 2, ERROR_INVALID_PARAMETER},  // no such job
        {h, 0, 1, ERROR_INVALID_PARAMETER},
        {h, 1, 3, ERROR_INVALID_LEVEL},
        {nullptr, 1, 1, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        // The first two cases expect the same error. Without this reset the second could pass on
        // what the first left behind.
        SetLastError(0);
        EXPECT_FALSE(GetJobW(c.printer, c.id, c.level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), c.error) << c.id << " " << c.level;
    }
    // Job 5 was never started through StartDocPrinterW. The note alone makes it known to GetJobW,
    // even without a document name.
    ASSERT_TRUE(PlatNoteJob(h, 5, nullptr));
    // The buffer holds the fixed part of the record but has no room for its texts. The call must
    // refuse it and ask for more than sizeof(JOB_INFO_1W).
    std::vector<BYTE> small(sizeof(JOB_INFO_1W));
    EXPECT_FALSE(GetJobW(h, 5, 1, small.data(), static_cast<DWORD>(small.size()), &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_GT(needed, small.size());
}

// The printer's queue as EnumJobsW lists it: ids and documents, in number order.
struct Listed {
    BOOL ok = FALSE;
    // Read after the final call whether it worked or not, so it means something only while ok is
    // FALSE.
    DWORD error = 0;
    std::vector<std::pair<DWORD, std::u16string>> jobs;  // id, document
    // Places in the whole queue, counted from 1, and not places in this listing. A listing that
    // starts at index 1 begins with position 2.
    std::vector<DWORD> positions;
};

// Lists up to count jobs from the zero-based index first, checking the size protocol on the way. A
// size query that succeeds without a buffer means there was nothing to list. Otherwise the call is
// repeated with a buffer one byte short, then with the exact size, and the records are copied out
// because the buffer ends with this function.
Listed List(HANDLE printer, DWORD first, DWORD count, DWORD level) {
    Listed out;
    DWORD needed = 0, returned = 0;
    if (!EnumJobsW(printer, first, count, level, nullptr, 0, &needed, &returned)) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        EXPECT_GT(needed, 0u);
        std::vector<BYTE> buffer(needed);
        // One byte short still is short, and says the same size.
        DWORD again = 0;
        EXPECT_FALSE(EnumJobsW(printer, first, count, level, buffer.data(), needed - 1, &again, &returned));
        EXPECT_EQ(again, needed);
        out.ok = EnumJobsW(printer, first, count, level, buffer.data(), needed, &needed, &returned);
        out.error = GetLastError();
        const BYTE* end = buffer.data() + buffer.size();
        for (DWORD i = 0; out.ok && i < returned; ++i) {
            DWORD id = 0, position = 0;
            const WCHAR* document = nullptr;
            if (level == 1) {
                // The records stand side by side at the front of the buffer. The two levels differ
                // in size, so indexing with the wrong type would read from the middle of a record.
                const auto& j = reinterpret_cast<const JOB_INFO_1W*>(buffer.data())[i];
                id = j.JobId, position = j.Position, document = j.pDocument;
                EXPECT_EQ(j.Status, static_cast<DWORD>(JOB_STATUS_SPOOLING));
                EXPECT_EQ(Text(j.pPrinterName), kPrinter);
            } else {
                const auto& j = reinterpret_cast<const JOB_INFO_2W*>(buffer.data())[i];
                id = j.JobId, position = j.Position, document = j.pDocument;
                EXPECT_EQ(Text(j.pDriverName), u"ZELTOR TL8810 PCL XL");
            }
            if (document) {
                // The comparison with the start is strict because the first record lies there, so
                // no text can.
                EXPECT_TRUE(reinterpret_cast<const BYTE*>(document) > buffer.data() &&
                            reinterpret_cast<const BYTE*>(document) < end);
            }
            out.jobs.emplace_back(id, Text(document));
            out.positions.push_back(position);
        }
        return out;
    }
    out.ok = TRUE;
    EXPECT_EQ(returned, 0u) << "an empty buffer was enough";
    EXPECT_EQ(needed, 0u);
    return out;
}

DWORD QueuedCount(HANDLE printer) {
    DWORD needed = 0;
    // This call is there to fill in needed, and its failure for want of a buffer is expected. The
    // second call is the one that is checked.
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetPrinterW(printer, 2, buffer.data(), needed, &needed));
    return reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->cJobs;
}

// The queue holds the jobs still being spooled: ended, aborted and killed jobs leave it.
TEST_F(JobsInfo, TheQueueListsTheJobsStillBeingSpooled) {
    using Jobs = std::vector<std::pair<DWORD, std::u16string>>;
    Listed empty = List(h, 0, 1, 1);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.jobs.empty());
    EXPECT_EQ(QueuedCount(h), 0u);

    // A second handle lets two jobs be open at once, one on each.
    HANDLE second = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &second, nullptr));
    DOC_INFO_1W budget{const_cast<LPWSTR>(u"Budget.xlsx"), nullptr, nullptr};
    DOC_INFO_1W letter{const_cast<LPWSTR>(u"Letter"), nullptr, nullptr};
    const DWORD a = StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&budget));
    const DWORD b = StartDocPrinterW(second, 1, reinterpret_cast<LPBYTE>(&letter));
    ASSERT_TRUE(a && b && a < b);
    // With a and b queued, first 0 and count 1 gives a at position 1, while first 1 and count 5
    // gives b at position 2. A first of 2 is past the end, which is an empty success and no error.
    const struct {
        DWORD first, count, level;
        Jobs jobs;
        std::vector<DWORD> positions;
    } cases[] = {
        {0, 10, 1, {{a, u"Budget.xlsx"}, {b, u"Letter"}}, {1, 2}},
        {0, 10, 2, {{a, u"Budget.xlsx"}, {b, u"Letter"}}, {1, 2}},
        {0, 1, 1, {{a, u"Budget.xlsx"}}, {1}},
        {1, 5, 1, {{b, u"Letter"}}, {2}},
        {2, 5, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << "+" << c.count << " level " << c.level);
        const Listed l = List(h, c.first, c.count, c.level);
        EXPECT_TRUE(l.ok) << l.error;
        EXPECT_EQ(l.jobs, c.jobs);
        EXPECT_EQ(l.positions, c.positions);
    }
    EXPECT_EQ(QueuedCount(h), 2u);
    DWORD needed = 0, returned = 0;
    EXPECT_FALSE(EnumJobsW(h, 0, 1, 3, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
    EXPECT_FALSE(EnumJobsW(h, 0, 1, 1, nullptr, 0, nullptr, &returned));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A delivered job has printed: it is no longer waiting, nor is an aborted one.
    ASSERT_TRUE(EndDocPrinter(h));
    EXPECT_EQ(List(h, 0, 10, 1).jobs, (Jobs{{b, u"Letter"}}));
    ASSERT_TRUE(AbortPrinter(second));
    EXPECT_TRUE(List(h, 0, 10, 1).jobs.empty());
    EXPECT_EQ(QueuedCount(h), 0u);
    ClosePrinter(second);

    // Another process's job is in the queue while that process writes it, and leaves when it is killed.
    int ready[2], go[2];
    // The ready pipe carries the child's job number to the parent. The go pipe keeps the child
    // alive, with its job open, until the parent has looked at the queue.
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child opens a handle of its own, so the job belongs to this process and not to the
        // parent's h. It leaves through _exit, which keeps it from running the rest of the tests a
        // second time.
        HANDLE mine = nullptr;
        DOC_INFO_1W doc{const_cast<LPWSTR>(u"Other"), nullptr, nullptr};
        DWORD id = OpenPrinterW(const_cast<LPWSTR>(kPrinter), &mine, nullptr)
                       ? StartDocPrinterW(mine, 1, reinterpret_cast<LPBYTE>(&doc))
                       : 0;
        if (write(ready[1], &id, sizeof id) != sizeof id) _exit(1);
        char byte = 0;
        if (read(go[0], &byte, 1) < 0) _exit(1);
        _exit(0);  // killed without ending its job
    }
    DWORD other = 0;
    // This read blocks until the child has started its job, so the listing below cannot come too
    // early. A zero means the child could not open the printer or start the job.
    ASSERT_EQ(read(ready[0], &other, sizeof other), static_cast<ssize_t>(sizeof other));
    EXPECT_NE(other, 0u);
    const Listed seen = List(h, 0, 10, 1);
    // An ASSERT, because the next line indexes the first entry.
    ASSERT_EQ(seen.jobs.size(), 1u);
    EXPECT_EQ(seen.jobs[0].first, other);
    EXPECT_EQ(QueuedCount(h), 1u);
    EXPECT_EQ(write(go[1], "x", 1), 1);
    int status = 0;
    // The queue may be checked again only once the child is gone, since its job counts as being
    // spooled while it lives.
    waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
    EXPECT_TRUE(List(h, 0, 10, 1).jobs.empty());
    EXPECT_EQ(QueuedCount(h), 0u);
}

}  // namespace
