// DrvEscape on a device record: the size rule of every code (a short input or output changes nothing
// and gives 0), what each code sets, the operators the drawing codes write, and the sections and
// separate sheets of the tab-paper escapes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drender_fixture.h"
#include "rdr_job.h"
#include "rdr_sections.h"
#include "win/files.h"
#include "win/memory.h"
#include "win/winddi.h"

// Each test calls the escape entry point directly on a surface whose dhpdev is the fixture's
// device record, then checks the return value together with the record's fields, the output buffer
// or the operators written. What one call sets stays in the record for the next, so order matters
// inside a test: a list is installed before it is queried, and a section or sheet is begun, drawn
// into and ended before it is run or flushed. Take and Ops both hand over the bytes written since
// the last read and leave nothing behind, so a call to either also marks where the next check
// begins.
ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG code, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut);

namespace {

class Escapes : public zt::PdevTest {
protected:
    // The base class goes first because the surface is bound to pdev on the following line.
    void SetUp() override {
        zt::PdevTest::SetUp();
        pso_.dhpdev = reinterpret_cast<DHPDEV>(pdev);
    }
    // A failed ASSERT leaves a test early, so blocks that escapes put in the record are freed here
    // as well as by the tests. The two pointers need different calls, GlobalFree for the list and
    // Rdr_StoreFree for the page store, and both are nulled so that the base teardown doesn't meet
    // a freed block.
    void TearDown() override {
        if (pdev->pPerPageList) GlobalFree(pdev->pPerPageList);
        pdev->pPerPageList = nullptr;
        if (pdev->pSavedPageStore) Rdr_StoreFree(pdev->pSavedPageStore);
        pdev->pSavedPageStore = nullptr;
        zt::PdevTest::TearDown();
    }
    // An empty vector goes in as a null pointer with size 0. The input is taken by value, so the
    // caller's bytes stay as they were, while the output vector's size is the capacity announced
    // and its bytes are overwritten in place.
    ULONG Esc(ULONG code, std::vector<BYTE> in = {}, std::vector<BYTE>* out = nullptr) {
        return DrvEscape(&pso_, code, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
                         out ? static_cast<ULONG>(out->size()) : 0, out && !out->empty() ? out->data() : nullptr);
    }
    // The bytes are in the machine's own order, so on a little-endian host 0x1234 becomes 34 12 00
    // 00.
    static std::vector<BYTE> Dword(DWORD v) {
        std::vector<BYTE> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    }
    // A snapshot of the whole record, to show that a refused call changed nothing.
    std::vector<BYTE> Snapshot() const {
        // This copies the raw bytes, pointer values included. A change in memory that the record
        // only points to doesn't show.
        const BYTE* p = reinterpret_cast<const BYTE*>(pdev);
        return std::vector<BYTE>(p, p + sizeof(RDR_PDEV));
    }
    SURFOBJ pso_{};
};

// Every code that needs input: one byte short changes nothing and gives 0.
TEST_F(Escapes, ShortInputIsRefusedAndChangesNothing) {
    struct Case {
        ULONG code;
        size_t needs;
    };
    // Each number is the smallest input accepted. The entry for 0x40001 follows the width of a
    // handle, so it differs between 32-bit and 64-bit builds.
    const Case cases[] = {{0x20001, 4},     {0x20002, 4},    {0x20004, 4},
                          {0x20009, 4},     {0x2000a, 118},  {0x2000d, 5},
                          {0x2000f, 940},   {0x20011, 4},    {0x20012, 4},
                          {0x20013, 4},     {0x20014, 4},    {0x20015, 903},
                          {0x20016, 4},     {0x30004, 1},    {0x30005, 1},
                          {0x30007, 27},    {0x30011, 9},    {0x30015, 11336},
                          {0x30018, 451},   {0x30019, 4},    {0x40001, sizeof(HANDLE)},
                          {0x40004, 11336}, {0x40005, 4472}, {0x40010, 11336},
                          {0x40015, 520},   {0x40020, 7824}, {0x60001, 2},
                          {0x70001, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        const std::vector<BYTE> before = Snapshot();
        // The nonzero filler shows in the record if a code stores input before it checks the size.
        // For the codes that need one byte, the vector is empty and the call gets a null pointer.
        EXPECT_EQ(Esc(c.code, std::vector<BYTE>(c.needs - 1, 0x41)), 0u);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(Escapes, ShortOutputIsRefused) {
    struct Case {
        ULONG code;
        size_t needs;
    };
    const Case cases[] = {{0x10001, sizeof(RDR_PDEV)},
                          {0x10005, sizeof(RDR_PDEV)},
                          {0x10004, 1},
                          {0x20010, 4},
                          {0x40003, 4},
                          {0x40031, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        std::vector<BYTE> out(c.needs - 1, 0xEE);
        // For a code that needs one byte there is no shorter buffer to pass, so the call gets none
        // at all.
        EXPECT_EQ(Esc(c.code, {}, c.needs > 1 ? &out : nullptr), 0u);
        // Bytes still at 0xEE show that a refused call doesn't fill part of the buffer either.
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), static_cast<long>(out.size()));
    }
    // This code takes an index as input as well as a record as output, so it can't go through the
    // table, whose calls pass no input.
    std::vector<BYTE> segment(sizeof(HeldPageRecord) - 1);
    EXPECT_EQ(Esc(0x60001, {0, 0}, &segment), 0u);
}

TEST_F(Escapes, StandardCodes) {
    // Code 8 answers whether the code in its input is supported. The bytes are little-endian: {17,
    // 0, 5, 0} reads as 0x00050011, whose low word is 17, while the low word of this first input
    // is 1. A single byte is too short to hold a code and gives 0.
    EXPECT_EQ(Esc(8, {0x01, 0x00, 0x01, 0x00}), 0u);  // 0x10001 is private: not announced
    EXPECT_EQ(Esc(8, {17, 0}), 1u);
    EXPECT_EQ(Esc(8, {8, 0}), 1u);
    EXPECT_EQ(Esc(8, {17, 0, 5, 0}), 1u);  // low 16 bits decide
    EXPECT_EQ(Esc(8, {17}), 0u);

    pdev->dwCopies = 3;
    std::vector<BYTE> out(4);
    EXPECT_EQ(Esc(17, {}, &out), 1u);  // output only: reports, changes nothing
    EXPECT_EQ(out, Dword(3));
    EXPECT_EQ(pdev->dwCopies, 3u);
    EXPECT_EQ(Esc(17, Dword(7)), 1u);
    EXPECT_EQ(pdev->dwCopies, 7u);

    EXPECT_EQ(Esc(0x12345), 0u);  // unknown
    // This surface has a null dhpdev. The code sent needs no data and gives 1 on a proper surface,
    // so the refusal comes from the missing record, and clearing the last error first ties the
    // error to this call.
    SURFOBJ bad{};
    SetLastError(0);
    EXPECT_EQ(DrvEscape(&bad, 0x60002, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Escapes, SwitchesAndValues) {
    struct Case {
        ULONG code;
        DWORD RDR_PDEV::*field;
    };
    const Case cases[] = {{0x20002, &RDR_PDEV::bTabSheet},    {0x20004, &RDR_PDEV::dwTabParam},
                          {0x20011, &RDR_PDEV::bTabPage},     {0x20012, &RDR_PDEV::bTabProcReady},
                          {0x20013, &RDR_PDEV::bTabProcPost}, {0x20014, &RDR_PDEV::bSeparateSheet}};
    // The value 0x1234, rather than 1, shows that the whole DWORD is stored and not reduced to a
    // flag.
    for (const Case& c : cases) {
        EXPECT_EQ(Esc(c.code, Dword(0x1234)), 1u);
        EXPECT_EQ(pdev->*c.field, 0x1234u);
    }
    // This field sits in the nested xl structure, which a pointer to a member of RDR_PDEV in the
    // table above can't reach.
    EXPECT_EQ(Esc(0x20001, Dword(1)), 1u);
    EXPECT_EQ(pdev->xl.bDriverDrawing, 1u);

    std::vector<BYTE> id(40, 'A');
    EXPECT_EQ(Esc(0x30007, id), 1u);
    EXPECT_EQ(std::strlen(pdev->szJobIdText), 26u);  // longer identifiers keep 26 characters
    // Nine bytes are required but eight are kept: the ninth, 'X', gives way to the terminator.
    EXPECT_EQ(Esc(0x30011, {'2', '0', '2', '6', '1', '2', '1', '7', 'X'}), 1u);
    EXPECT_STREQ(pdev->szJobDate, "20261217");

    EXPECT_EQ(Esc(0x60002), 1u);
    EXPECT_EQ(pdev->bCancelHeldJob, 1u);

    // The 0xEE filler makes the zero below a value that the call wrote, not one that was already
    // there.
    std::vector<BYTE> out(4, 0xEE);
    EXPECT_EQ(Esc(0x40003, {}, &out), 1u);
    EXPECT_EQ(out, Dword(0));
    EXPECT_EQ(Esc(0x40016), 1u);
    EXPECT_EQ(Esc(0x40017, {}, &out), 1u);
    EXPECT_EQ(out, Dword(1));
}

TEST_F(Escapes, RecordCopiesAreWholeAndTheSecondPointsAtItsOwnSettings) {
    std::vector<BYTE> copy(sizeof(RDR_PDEV));
    EXPECT_EQ(Esc(0x10001, {}, &copy), 1u);
    // Byte equality also means that the pointers in this copy still lead to the live record's
    // memory. The other code redirects pdmWork to the dmWork inside the copy.
    EXPECT_EQ(std::memcmp(copy.data(), pdev, sizeof(RDR_PDEV)), 0);
    EXPECT_EQ(Esc(0x10005, {}, &copy), 1u);
    const RDR_PDEV* c = reinterpret_cast<const RDR_PDEV*>(copy.data());
    EXPECT_EQ(static_cast<const void*>(c->pdmWork), static_cast<const void*>(&c->dmWork));
}

TEST_F(Escapes, PerPageListIsCopiedWithItsItemsAndReplacedByARepeat) {
    // The block has a head of 118 bytes, with the item count at offset 34, followed by 1236 bytes
    // for each item. Two items make 118 + 2472 = 2590 bytes, so the first call below, with 2589,
    // has a complete head and fails on the size derived from its count.
    auto list = [](DWORD count, BYTE fill) {
        std::vector<BYTE> b(118 + 1236 * count, fill);
        std::memcpy(b.data() + 34, &count, 4);
        return b;
    };
    std::vector<BYTE> two = list(2, 0x22);
    EXPECT_EQ(Esc(0x2000a, std::vector<BYTE>(two.begin(), two.end() - 1)), 0u);  // one byte short
    EXPECT_EQ(pdev->pPerPageList, nullptr);
    EXPECT_EQ(Esc(0x2000e), 0u);  // none installed

    EXPECT_EQ(Esc(0x2000a, two), 1u);
    const BYTE* head = static_cast<const BYTE*>(pdev->pPerPageList);
    ASSERT_NE(head, nullptr);
    const BYTE* items;
    // The pointer at offset 38 is not aligned for a 64-bit read, hence memcpy. It has been set to
    // the first byte after the head, which shows that head and items share one block.
    std::memcpy(&items, head + 38, sizeof items);
    EXPECT_EQ(items, head + 118);
    EXPECT_EQ(items[1236 * 2 - 1], 0x22);

    EXPECT_EQ(Esc(0x2000a, list(0, 0x33)), 1u);  // the head alone; the earlier block is freed
    // From here on head is a dangling pointer, so it may be compared but not read.
    EXPECT_NE(pdev->pPerPageList, head);
    std::vector<BYTE> installed(4);
    EXPECT_EQ(Esc(0x20010, {}, &installed), 1u);
    EXPECT_EQ(installed, Dword(1));
    EXPECT_EQ(Esc(0x2000e), 1u);
    EXPECT_EQ(pdev->pPerPageList, nullptr);

    // A count whose size would overflow 32 bits is refused, never wrapped into a small block.
    std::vector<BYTE> huge = list(0, 0);
    // The count is 3474892 + 2 = 3474894, and times 1236 that is 4294968984, which is 1688 above
    // 2^32. Computed in 32 bits, the total with the head would shrink to 1806 bytes.
    const DWORD count = 0xFFFFFFFF / 1236 + 2;
    std::memcpy(huge.data() + 34, &count, 4);
    EXPECT_EQ(Esc(0x2000a, huge), 0u);
    EXPECT_EQ(pdev->pPerPageList, nullptr);
}

TEST_F(Escapes, UserRecordsLandAtTheirSettingsOffsets) {
    std::vector<BYTE> auth(903, 0);
    auth[0] = 1;
    const char16_t user[] = u"alice";
    std::memcpy(auth.data() + 1, user, sizeof user);
    auth[163] = 0x5A;
    EXPECT_EQ(Esc(0x20015, auth), 1u);
    const BYTE* oem = reinterpret_cast<const BYTE*>(&dm());
    // The leading byte moves from 0 to 9164, but what follows moves by 9165: 1 goes to 9166 and
    // 163 to 9328. The input is packed, while the settings leave one byte free after the first
    // field.
    EXPECT_EQ(oem[9164], 1);
    EXPECT_EQ(std::memcmp(oem + 9166, user, sizeof user), 0);
    EXPECT_EQ(oem[9326] | oem[9327], 0);  // the word after the text
    EXPECT_EQ(oem[9328], 0x5A);

    // The fields don't share one distance. Offset 637 lands at 1038, 401 further on, and 352 lands
    // at 832, 480 further on, so a single block copy couldn't place them.
    std::vector<BYTE> block(940, 0);
    block[538] = 2;    // output method
    block[637] = 1;    // HDD save
    block[352] = 'x';  // 34 bytes to 832
    EXPECT_EQ(Esc(0x2000f, block), 1u);
    EXPECT_EQ(dm().nOutputMethod, 2);
    EXPECT_EQ(oem[1038], 1);
    EXPECT_EQ(oem[832], 'x');
}

TEST_F(Escapes, DocumentNameIsCutLikeTheStartDocName) {
    std::vector<BYTE> in(600, 0);
    std::u16string name(300, u'a');
    name[5] = u'\n';
    std::memcpy(in.data(), name.data(), 600);
    EXPECT_EQ(Esc(0x40015, in), 1u);
    EXPECT_EQ(std::u16string(pdev->szDocName), u"aaaaa");
    EXPECT_EQ(std::u16string(dm().szDocumentName), u"aaaaa");
    // These 300 characters hold no line break and no terminator, so the buffer sets the limit: 259
    // characters and a zero fill the 260 units of the smallest accepted input, 520 bytes.
    name.assign(300, u'b');
    std::memcpy(in.data(), name.data(), 600);
    EXPECT_EQ(Esc(0x40015, in), 1u);
    EXPECT_EQ(std::char_traits<char16_t>::length(pdev->szDocName), 259u);
}

TEST_F(Escapes, OverlayFormFileMustBeAWritableFile) {
    WCHAR folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    ASSERT_NE(GetTempFileNameW(folder, u"frm", 0, path), 0u);
    // Both opens share reading and writing, as the same file is held by two handles at once.
    HANDLE readOnly =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE writable =
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    ASSERT_NE(writable, INVALID_HANDLE_VALUE);
    // A known starting value lets the check after the two refusals show that neither handle was
    // stored.
    pdev->hFormFile = INVALID_HANDLE_VALUE;
    HANDLE event = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x1234));
    auto handle = [](HANDLE h) {
        std::vector<BYTE> b(sizeof h);
        std::memcpy(b.data(), &h, sizeof h);
        return b;
    };
    EXPECT_EQ(Esc(0x40001, handle(event)), 0u);
    EXPECT_EQ(Esc(0x40001, handle(readOnly)), 0u);
    CloseHandle(readOnly);
    EXPECT_EQ(pdev->hFormFile, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Esc(0x40001, handle(writable)), 1u);
    EXPECT_EQ(pdev->hFormFile, writable);
    // The field is reset along with the close so that the record doesn't keep a closed handle.
    // Neither open shares deletion, so both handles are closed before the file is deleted.
    CloseHandle(writable);
    pdev->hFormFile = INVALID_HANDLE_VALUE;
    DeleteFileW(path);
}

TEST_F(Escapes, HeldPageSegmentsAreReadByIndex) {
    PageSegment segments[2] = {};
    segments[0].Settings.fCoverage = 0.25f;
    segments[1].nNumber = 2;
    // The record now points at an array on this function's stack, which is why the pointer and the
    // count are cleared before the test ends.
    pdev->pPageSegments = segments;
    pdev->nPageSegments = 2;
    std::vector<BYTE> out(sizeof(HeldPageRecord));
    EXPECT_EQ(Esc(0x60001, {0, 0}, &out), 1u);
    EXPECT_EQ(reinterpret_cast<const HeldPageRecord*>(out.data())->Settings.fCoverage, 0.25f);
    // The index is a 16-bit little-endian word. With two segments, 2 is the first index out of
    // range, and FF FF is 65535, which would pass an upper limit check if it were read as -1.
    EXPECT_EQ(Esc(0x60001, {2, 0}, &out), 0u);
    EXPECT_EQ(Esc(0x60001, {0xFF, 0xFF}, &out), 0u);
    // The tab-page mark of a held page, and of the page being drawn for an index past the held ones.
    EXPECT_EQ(Esc(0x2000d, {1, 0, 0, 0, 1}), 1u);
    // The five input bytes are a little-endian index and the mark: {1, 0, 0, 0, 1} puts 1 into
    // byte 515 of the second segment's settings. Index 9 is past both segments, so its 7 goes to
    // the same place in the current page's record, which is laid out like a PageSegment.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&segments[1].Settings)[515], 1);
    EXPECT_EQ(Esc(0x2000d, {9, 0, 0, 0, 7}), 1u);
    EXPECT_EQ(pdev->abCurPageRecord[offsetof(PageSegment, Settings) + 515], 7);
    pdev->pPageSegments = nullptr;
    pdev->nPageSegments = 0;
}

TEST_F(Escapes, DrawingCodesWriteTheirOperators) {
    Take();
    EXPECT_EQ(Esc(0x30002), 1u);
    EXPECT_EQ(Esc(0x30003), 1u);
    EXPECT_EQ(Esc(0x60003), 1u);
    EXPECT_EQ(Esc(0x60004), 1u);
    // The whole output is compared, so each code must write exactly one byte, in the order of the
    // calls and with no attributes.
    EXPECT_EQ(Take(), (std::vector<uint8_t>{0x74, 0x69, 0x61, 0x60}));
}

// A section captures what is drawn inside it and defines it as a user stream; "TABPROC" then runs at the
// end of a tab page.
TEST_F(Escapes, SectionBecomesAStreamThatTheTabPageRuns) {
    Take();
    EXPECT_EQ(Esc(0x30004, {0}), 1u);
    // The section has put its own store in the record. It is remembered so that the end of the
    // section can be shown to switch away from it.
    PageStore* capture = pdev->pPageStore;
    EXPECT_EQ(pdev->bCapturing, 1u);
    const BYTE drawn[] = {0x41, 0x42, 0x43};
    Rdr_WriteBytes(pdev, drawn, sizeof drawn);
    EXPECT_EQ(Esc(0x30005, {'T', 'A', 'B', 'P', 'R', 'O', 'C', 0}), 1u);
    EXPECT_NE(pdev->pPageStore, capture);
    EXPECT_EQ(pdev->bCapturing, 0u);
    const zt::XlStream s = Ops();
    ASSERT_GE(s.ops.size(), 4u);
    EXPECT_EQ(s.ops.front().code, 0x61);  // PushGS before the capture
    EXPECT_EQ(s.Count(0x5B), 1u);         // BeginStream
    EXPECT_EQ(s.Count(0x5D), 1u);         // EndStream
    EXPECT_EQ(s.ops.back().code, 0x60);   // PopGS

    // Both flags are needed before the stream runs. The run clears both, so the next tab page has
    // to set them again.
    pdev->bTabPage = 1;
    Rdr_RunTabProc(pdev);  // not ready yet: nothing
    EXPECT_TRUE(Take().empty());
    pdev->bTabProcReady = 1;
    Rdr_RunTabProc(pdev);
    const zt::XlStream run = Ops();
    EXPECT_EQ(run.Count(0x5E), 1u);  // ExecStream
    EXPECT_EQ(run.Count(0x5F), 1u);  // RemoveStream
    EXPECT_EQ(pdev->bTabPage, 0u);
    EXPECT_EQ(pdev->bTabProcReady, 0u);
}

// A captured separate sheet waits in the record and comes out as a page of its own before the next page.
TEST_F(Escapes, CapturedSeparateSheetIsEmittedAtTheNextPage) {
    dm().nOrientation = 1;
    dm().nCopies = 1;
    // A count other than zero shows that the flush leaves it alone, rather than resetting it.
    pdev->nSideCount = 4;
    Esc(0x20014, Dword(1));
    EXPECT_EQ(Esc(0x30012), 1u);
    const BYTE drawn[] = {0x6A};  // one operator byte drawn on the sheet
    Rdr_WriteBytes(pdev, drawn, sizeof drawn);
    EXPECT_EQ(Esc(0x30013), 1u);
    ASSERT_NE(pdev->pSavedPageStore, nullptr);
    // This drops what was written up to the end of the capture, so the bytes checked below come
    // from the flush alone.
    Take();

    Rdr_FlushSeparateSheet(pdev);
    EXPECT_EQ(pdev->pSavedPageStore, nullptr);
    EXPECT_EQ(pdev->bSeparateSheet, 0u);
    // The bytes are taken once and decoded from that copy, because both the operators and the raw
    // byte 0x6A are looked for and a second Take would be empty.
    const std::vector<uint8_t> bytes = Take();
    const zt::XlStream s = zt::DecodeXl(bytes);
    EXPECT_EQ(s.Count(0x43), 1u);  // BeginPage
    EXPECT_EQ(s.Count(0x44), 1u);  // EndPage
    EXPECT_NE(std::find(bytes.begin(), bytes.end(), 0x6A), bytes.end());
    EXPECT_EQ(pdev->nSideCount, 4u);  // the separate sheet is not one of the job's sides
    EXPECT_EQ(pdev->bTabSheet, 0u);

    Rdr_FlushSeparateSheet(pdev);  // nothing pending: nothing written
    EXPECT_TRUE(Take().empty());
}

TEST_F(Escapes, TabProcPostSheetPrintsOnlyWhenPending) {
    dm().nOrientation = 1;
    // More than one collated copy is set so that the last check can show that the sheet leaves the
    // job's copy count as it was.
    dm().nCopies = 2;
    dm().bCollate = 1;
    Take();
    Rdr_PrintTabProcPost(pdev);
    EXPECT_TRUE(Take().empty());
    pdev->bTabProcPost = 1;
    pdev->nSideCount = 3;
    Rdr_PrintTabProcPost(pdev);
    const zt::XlStream s = Ops();
    EXPECT_EQ(s.Count(0x43), 1u);
    EXPECT_EQ(s.Count(0x5E), 1u);
    EXPECT_EQ(s.Count(0x44), 1u);
    EXPECT_EQ(pdev->bTabProcPost, 0u);
    EXPECT_EQ(pdev->nSideCount, 3u);
    EXPECT_EQ(dm().nCopies, 2);
}

}  // namespace
