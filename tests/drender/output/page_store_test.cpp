// The page store in both kinds, its copies and segments.
#include <sys/stat.h>
#include <unistd.h>

#include <numeric>
#include <string>
#include <vector>

#include "drender_fixture.h"
#include "test_root.h"
#include "win/files.h"

namespace {

// Keeps the low byte of each unit, which is enough for ASCII names; the text must end in a zero.
std::string HostOf(const WCHAR* name) {
    std::string s;
    for (const WCHAR* p = name; *p; ++p) s += static_cast<char>(*p);
    return s;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // i * 7 alone repeats every 256 bytes. i / 251 shifts each repeat, so byte 256 is seed + 1
    // where byte 0 is seed, and data read from a wrong block does not compare equal.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
    return v;
}

class PageStoreTest : public zt::MachineTest, public ::testing::WithParamInterface<WORD> {
protected:
    PageStore* Make(DWORD job = 0x12) {
        PageStore* s = Rdr_StoreCreate(job, GetParam());
        // A fatal assertion cannot be used in a function that returns a value, so a failed create
        // is reported here and the null still reaches the test. The caller frees the store.
        EXPECT_NE(s, nullptr);
        return s;
    }
    static std::vector<uint8_t> ReadBack(PageStore* s, DWORD offset, DWORD count) {
        std::vector<uint8_t> out(count);
        DWORD got = 0;
        EXPECT_TRUE(Rdr_StoreRead(s, offset, out.data(), count, &got));
        // Cutting the buffer to the bytes really read makes a short read fail the caller's
        // comparison by its size.
        out.resize(got);
        return out;
    }
};

TEST_P(PageStoreTest, WritesAcrossChunkEdgesReadBack) {
    PageStore* s = Make();
    const std::vector<uint8_t> a = Pattern(20, 1);
    // Ten bytes fall on each side of the chunk edge. cbEnd follows the highest offset written,
    // although nothing was written before this range.
    ASSERT_TRUE(Rdr_StoreWrite(s, RDR_STORE_CHUNK - 10, a.data(), 20));
    EXPECT_EQ(s->cbEnd, RDR_STORE_CHUNK + 10);
    EXPECT_EQ(ReadBack(s, RDR_STORE_CHUNK - 10, 20), a);
    const std::vector<uint8_t> big = Pattern(300000, 3);
    // Runs from 100 to 300100, over several chunk edges and over the range of the first write.
    ASSERT_TRUE(Rdr_StoreWrite(s, 100, big.data(), static_cast<DWORD>(big.size())));
    EXPECT_EQ(ReadBack(s, 100, static_cast<DWORD>(big.size())), big);
    // big starts at store offset 100, so offset 200000 holds its byte 199900.
    EXPECT_EQ(ReadBack(s, 200000, 10), std::vector<uint8_t>(big.begin() + 199900, big.begin() + 199910));
    if (GetParam() == RDR_STORE_MEMORY) {
        EXPECT_EQ(s->nChunks, 5) << "chunks, never moved bytes";
    }
    Rdr_StoreFree(s);
}

TEST_P(PageStoreTest, ReadsStopAtTheEnd) {
    PageStore* s = Make();
    const std::vector<uint8_t> a = Pattern(100, 9);
    ASSERT_TRUE(Rdr_StoreWrite(s, 0, a.data(), 100));
    // Starts at 77 so that the 0 expected below can only come from the refused read.
    DWORD got = 77;
    BYTE buf[100];
    EXPECT_FALSE(Rdr_StoreRead(s, 100, buf, 10, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(Rdr_StoreRead(s, 0, buf, 0, &got));
    // A read that starts inside the data and asks for too much succeeds with what is there: 100 -
    // 60 = 40 bytes.
    EXPECT_TRUE(Rdr_StoreRead(s, 60, buf, 100, &got));
    EXPECT_EQ(got, 40u);
    EXPECT_FALSE(Rdr_StoreWrite(s, 0, nullptr, 5));
    EXPECT_FALSE(Rdr_StoreWrite(s, 0, a.data(), 0));
    // In 32 bits 0xFFFFFFF0 + 100 wraps to 84, which would look like a valid end inside the store.
    EXPECT_FALSE(Rdr_StoreWrite(s, 0xFFFFFFF0u, a.data(), 100)) << "past 4 GB";
    EXPECT_EQ(s->cbEnd, 100u) << "failed writes leave the end";
    Rdr_StoreFree(s);
}

TEST_P(PageStoreTest, CopyBetweenStoresAndSegments) {
    // Both stores are open together, and the file kind builds its name from the job number, so the
    // numbers must differ.
    PageStore* source = Make(1);
    PageStore* target = Make(2);
    const std::vector<uint8_t> a = Pattern(150000, 5);
    ASSERT_TRUE(Rdr_StoreWrite(source, 0, a.data(), static_cast<DWORD>(a.size())));
    ASSERT_TRUE(Rdr_StoreWrite(target, 0, "head", 4));
    ASSERT_TRUE(Rdr_StoreCopy(source, 0, target, 4, 150000));
    EXPECT_EQ(target->cbEnd, 150004u);
    EXPECT_EQ(ReadBack(target, 4, 150000), a);
    EXPECT_FALSE(Rdr_StoreCopy(source, 150000, target, 0, 1)) << "a source offset at the end";
    // 149990 + 20 is ten bytes past the source's end. The append below still starts at 150004, so
    // the refused copies did not move the target's end.
    EXPECT_FALSE(Rdr_StoreCopy(source, 149990, target, 0, 20)) << "the source runs out";
    EXPECT_FALSE(Rdr_StoreCopy(nullptr, 0, target, 0, 1));

    PageSettings settings{};
    settings.nPaperSize = 9;
    settings.fCoverage = 0.25f;
    PageSegment seg;
    // The new segment covers all that the store holds now: offset 0 and the length of its data.
    Rdr_SegmentInit(&seg, 1, source, &settings);
    EXPECT_EQ(seg.dwOffset, 0u);
    EXPECT_EQ(seg.dwLength, 150000u);
    // A null array with count 0 starts a new list. The entry describes the copy in the target,
    // while its settings come from seg.
    PageSegment* list = Rdr_SegmentAppend(nullptr, 0, &seg, target, 3);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].pStore, target);
    EXPECT_EQ(list[0].dwOffset, 150004u) << "copied to the target's end";
    EXPECT_EQ(list[0].nNumber, 3);
    EXPECT_EQ(list[0].Settings.fCoverage, 0.25f);
    EXPECT_EQ(ReadBack(target, list[0].dwOffset, 150000), a);
    // The returned array takes the place of the old pointer; entry 0 is checked again below
    // because it must survive the growth.
    list = Rdr_SegmentAppend(list, 1, &seg, nullptr, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[1].pStore, source) << "without a target the segment stays where it is";
    EXPECT_EQ(list[0].nNumber, 3);
    // Array and count have to agree: null with 2 entries and an array with 0 entries are both
    // refused.
    EXPECT_EQ(Rdr_SegmentAppend(nullptr, 2, &seg, nullptr, 1), nullptr);
    EXPECT_EQ(Rdr_SegmentAppend(list, 0, &seg, nullptr, 1), nullptr);
    PageSegment empty;
    PageStore* blank = Make(3);
    Rdr_SegmentInit(&empty, 2, blank, nullptr);
    // The blank store gives a segment of length 0. On this failure the caller still owns list, so
    // assigning the null result to it would lose the array.
    EXPECT_EQ(Rdr_SegmentAppend(list, 2, &empty, target, 5), nullptr) << "nothing to copy: the old array stays";
    EXPECT_EQ(list[1].nNumber, 4);
    // Frees the array only; the stores it points to are freed one by one below.
    Rdr_SegmentFree(list);
    Rdr_StoreFree(blank);
    Rdr_StoreFree(source);
    Rdr_StoreFree(target);
}

TEST_P(PageStoreTest, ResetKeepsTheStoreUsable) {
    PageStore* s = Make();
    const std::vector<uint8_t> a = Pattern(70000, 2);
    ASSERT_TRUE(Rdr_StoreWrite(s, 0, a.data(), static_cast<DWORD>(a.size())));
    // TRUE empties the store but leaves it open for the write that follows.
    Rdr_StoreClose(s, TRUE);
    EXPECT_EQ(s->cbEnd, 0u);
    BYTE b;
    DWORD got;
    EXPECT_FALSE(Rdr_StoreRead(s, 0, &b, 1, &got));
    ASSERT_TRUE(Rdr_StoreWrite(s, 0, "x", 1));
    EXPECT_EQ(ReadBack(s, 0, 1), std::vector<uint8_t>{'x'});
    if (GetParam() == RDR_STORE_FILE) {
        struct stat st;
        // Read through the path while the store is still open. Without the cut the size would
        // still be 70000.
        ASSERT_EQ(stat(HostOf(s->szFileName).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 1) << "the reset cut the file";
    } else {
        // 70000 bytes took two chunks; one byte needs one, so a count of 2 means the old chunks
        // were kept.
        EXPECT_EQ(s->nChunks, 2) << "the reset kept the chunks";
    }
    Rdr_StoreFree(s);
}

// Runs each TEST_P above once per kind, under the names Memory and File.
INSTANTIATE_TEST_SUITE_P(Kinds, PageStoreTest, ::testing::Values(WORD{RDR_STORE_MEMORY}, WORD{RDR_STORE_FILE}),
                         [](const auto& info) { return info.param == RDR_STORE_MEMORY ? "Memory" : "File"; });

class FileStoreTest : public zt::MachineTest {};

TEST_F(FileStoreTest, TheTemporaryFileIsPrivateExclusiveAndRemoved) {
    WCHAR name[MAX_PATH];
    ASSERT_TRUE(Rdr_StoreTempName(0x1ABCDEF, name));
    const std::string path = HostOf(name);
    // Only the low 24 bits of the job number enter the name: 0x1ABCDEF gives abcdef. "kp", six hex
    // digits and ".tmp" make the 12 characters compared.
    EXPECT_EQ(path.substr(path.size() - 12), "kpabcdef.tmp");
    PageStore* s = Rdr_StoreCreate(0x1ABCDEF, RDR_STORE_FILE);
    ASSERT_NE(s, nullptr);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // 0xABCDEF has the same low 24 bits as 0x1ABCDEF, so it asks for the file that s still holds
    // open.
    EXPECT_EQ(Rdr_StoreCreate(0xABCDEF, RDR_STORE_FILE), nullptr) << "an existing file is never reused";
    Rdr_StoreFree(s);
    EXPECT_NE(stat(path.c_str(), &st), 0) << "closing removes the file";

    // A link planted under the predictable name is not followed: the link goes, the store is a new file.
    const std::string victim = zt::ScratchDir("victim") + "/target";
    {
        FILE* f = fopen(victim.c_str(), "w");
        fputs("keep", f);
        fclose(f);
    }
    // symlink fails on an existing name, so this also relies on the free above having removed the
    // file.
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    PageStore* fresh = Rdr_StoreCreate(0xABCDEF, RDR_STORE_FILE);
    ASSERT_NE(fresh, nullptr);
    // lstat looks at the name itself; stat would follow a link and could report a regular file
    // even if the link were still there.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_size, 0);
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4) << "the link's target is untouched";
    Rdr_StoreFree(fresh);
}

// What a killed job left under the store's name (a file nobody holds) never stops a later job of
// that number, and its content is never taken over.
TEST_F(FileStoreTest, AStaleFileOfADeadJobGivesWayToTheNewStore) {
    WCHAR name[MAX_PATH];
    ASSERT_TRUE(Rdr_StoreTempName(0x42, name));
    const std::string path = HostOf(name);
    {
        FILE* f = fopen(path.c_str(), "w");
        fputs("stale pages", f);
        fclose(f);
    }
    // Another number's leftover goes at the first store of the process too.
    const std::string other = path.substr(0, path.size() - 12) + "kp000099.tmp";
    {
        FILE* f = fopen(other.c_str(), "w");
        fputs("stale", f);
        fclose(f);
    }
    PageStore* s = Rdr_StoreCreate(0x42, RDR_STORE_FILE);
    ASSERT_NE(s, nullptr);
    struct stat st;
    EXPECT_NE(stat(other.c_str(), &st), 0);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Size 0 shows that none of the stale text was carried into the new store.
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    Rdr_StoreFree(s);
}

// A caller's fault meets the invariant checks of the store and the write road: Debug and sanitizer
// builds stop at once and name it; release builds keep the refusal.
TEST(WriteRoadInvariants, ABrokenCallerStopsDebugBuildsAndIsRefusedInRelease) {
    const BYTE bytes[4] = {1, 2, 3, 4};
    // With assertions on, the statement runs in a child process that must die with this message.
    // With NDEBUG it runs in place, and the inner EXPECT_FALSE checks the refusal.
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(Rdr_StoreWrite(nullptr, 0, bytes, sizeof bytes)), "invariant broken: store");
    EXPECT_DEBUG_DEATH(EXPECT_FALSE(Rdr_WriteBytes(nullptr, bytes, sizeof bytes)), "invariant broken: pdev");
}

}  // namespace
