// The list and device sections of the settings text: hexadecimal values, per-page lists with their tab
// sets, overlay forms by overlay mode, the group-flag gates of the list sections, counts a text may not
// announce, and a whole settings file written and read back.
#include "per_page_records.h"
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "settings/text/ini_document.h"
#include "settings/text/settings_sections.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"

namespace {

struct DocDeleter {
    void operator()(IniDocument* d) const { FreeIniDocument(d); }
};
using Doc = std::unique_ptr<IniDocument, DocDeleter>;

// The records a work holds are released first, because FreeSettingsWork still needs the struct to
// find them; only then does the struct's own block go back to the process heap.
struct WorkDeleter {
    void operator()(SettingsWork* w) const {
        FreeSettingsWork(w);
        HeapFree(GetProcessHeap(), 0, w);
    }
};
using Work = std::unique_ptr<SettingsWork, WorkDeleter>;

// The length is given in UTF-16 units without the terminating NUL.
Doc Parse(const std::u16string& text) { return Doc(IniDocumentFromText(text.data(), static_cast<DWORD>(text.size()))); }

// One byte per group flag. In the tests below index 3 gates overlays, 4 the per-page lists, 5 the
// watermarks and their order, and 6 the shared watermarks.
const BYTE kAllOn[8] = {1, 1, 1, 1, 1, 1, 1, 1};

// Builds a list as two zeroed process-heap blocks, the list and its entries. Callers put the
// result in a pLists slot of a work and do not free it themselves. The name is copied without its
// NUL, so it must be shorter than szName, where the zeroed block supplies the terminator.
PerPageList* NewList(const char16_t* name, DWORD count) {
    auto* list = static_cast<PerPageList*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(PerPageList)));
    std::memcpy(list->szName, name, 2 * std::char_traits<char16_t>::length(name));
    BYTE* entries = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, count * PER_PAGE_ENTRY_SIZE));
    // The pointer is stored bytewise, so the field needs neither a BYTE* type nor natural
    // alignment; Entries reads it back the same way.
    std::memcpy(&list->pEntries, &entries, sizeof entries);
    list->dwCount = count;
    return list;
}

// The result is borrowed from the list and is valid only as long as the list is.
BYTE* Entries(const PerPageList* list) {
    BYTE* e;
    std::memcpy(&e, &list->pEntries, sizeof e);
    return e;
}

TEST(SettingsHex, EncodesUpperCaseAndDecodesEitherCase) {
    const BYTE bytes[] = {0x0A, 0xFF};
    // Two bytes need four digits and the NUL, so five characters are the smallest buffer that
    // works.
    WCHAR text[5];
    ASSERT_TRUE(HexEncodeBytes(bytes, 2, text, 5));
    EXPECT_EQ(std::u16string(text), u"0AFF");
    EXPECT_FALSE(HexEncodeBytes(bytes, 2, text, 4));  // no room for the NUL
    BYTE out[4] = {};
    EXPECT_EQ(HexDecodeBytes(u"0aff", out, 4), 2u);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0xFF);
    // Three ways to fail: an odd number of digits, a character that is no hex digit, and three
    // bytes for a buffer of two.
    struct Case {
        const char16_t* text;
        DWORD capacity;
    } refused[] = {{u"ABC", 4}, {u"0G", 4}, {u"AABBCC", 2}};
    for (const Case& c : refused) EXPECT_EQ(HexDecodeBytes(c.text, out, c.capacity), 0u) << static_cast<int>(c.text[0]);
    // Empty text also gives 0, so the return value alone does not tell it from refused text.
    EXPECT_EQ(HexDecodeBytes(u"", out, 4), 0u);
}

TEST(SettingsSections, PerPageListsKeepTheirEntriesAndTheSecondTabSet) {
    Work work(AllocSettingsWork());
    PerPageList* list = NewList(u"Chapters", 2);
    work->pLists[2] = list;
    BYTE* e = Entries(list);
    // Eight characters make 16 bytes; the zeroed entry supplies the NUL.
    std::memcpy(e, u"2,4,6-10", 16);
    const LONG source = 258, tabs = 2, index2 = 2;
    const SHORT staple = -1;
    std::memcpy(e + 70, &source, 4);
    std::memcpy(e + 78, &staple, 2);
    // The quotes inside the text must survive being written as a quoted value and read back.
    std::memcpy(e + 94, u"Part \"One\"", 20);
    // Offsets past PER_PAGE_ENTRY_SIZE fall in the second entry, so both entries are shown to keep
    // their own values.
    std::memcpy(e + PER_PAGE_ENTRY_SIZE + 90, &tabs, 4);
    std::memcpy(e + PER_PAGE_ENTRY_SIZE + 792, &index2, 4);
    e[798] = 5;  // the entry-paper selection is not carried
    // The sets hold 100 to 108 and 200 to 208. With no value in common, the comparison after the
    // read shows which set was carried.
    for (int k = 0; k < 9; ++k) {
        const LONG one = 100 + k, two = 200 + k;
        std::memcpy(list->TabPaper1 + 4 * k, &one, 4);
        std::memcpy(list->TabPaper2 + 4 * k, &two, 4);
    }
    Doc doc(CreateIniDocument());
    // The first argument gives the direction: 1 writes the work into the document, 0 reads the
    // document into the work. The write is made here without group flags.
    ASSERT_TRUE(SerializeInterSheetSection(1, doc.get(), work.get(), nullptr));
    EXPECT_FALSE(IniKeyExists(doc.get(), u"InterSheet1", u"ISPerPageNum"));  // an empty pointer writes nothing

    Work back(AllocSettingsWork());
    ASSERT_TRUE(SerializeInterSheetSection(0, doc.get(), back.get(), kAllOn));
    for (int n = 0; n < 10; ++n) ASSERT_NE(back->pLists[n], nullptr);  // a read gives ten lists
    const PerPageList* got = back->pLists[2];
    ASSERT_EQ(+got->dwCount, 2u);
    EXPECT_EQ(std::memcmp(got->szName, list->szName, sizeof got->szName), 0);
    const BYTE* g = Entries(got);
    for (int off : {0, 70, 78, 94}) EXPECT_EQ(std::memcmp(g + off, e + off, 4), 0) << off;
    // Covers offsets 94 to 695, so the zeros behind the text have to match as well as the text.
    EXPECT_EQ(std::memcmp(g + 94, e + 94, 602), 0);
    EXPECT_EQ(std::memcmp(g + PER_PAGE_ENTRY_SIZE + 90, &tabs, 4), 0);
    EXPECT_EQ(std::memcmp(g + PER_PAGE_ENTRY_SIZE + 792, &index2, 4), 0);
    EXPECT_EQ(g[798], 0);
    // Both sets come back as the second one: the first value was written from 100 and 200 and is
    // read as 200 and 200.
    EXPECT_EQ(std::memcmp(got->TabPaper1, list->TabPaper2, TAB_PAPER_SET_SIZE), 0);
    EXPECT_EQ(std::memcmp(got->TabPaper2, list->TabPaper2, TAB_PAPER_SET_SIZE), 0);
    // A slot that was null when written comes back as a list with no entries, not as a null
    // pointer.
    EXPECT_EQ(+back->pLists[0]->dwCount, 0u);

    // With the per-page flag off nothing is read.
    Work gated(AllocSettingsWork());
    BYTE flags[8] = {1, 1, 1, 1, 0, 1, 1, 1};
    ASSERT_TRUE(SerializeInterSheetSection(0, doc.get(), gated.get(), flags));
    EXPECT_EQ(gated->pLists[2], nullptr);
}

TEST(SettingsSections, ListSectionsFollowTheirGroupFlags) {
    // Keys are numbered from 1 and the arrays from 0, so WMInfo2 fills pShared[1]. The public
    // section announces two records but has a key for the second only; the count alone decides how
    // many there are.
    const Doc doc = Parse(
        u"[Watermark_Private]\r\nWMInfoCnt=1\r\nWMInfo1.szWmkTitle=\"Mine\"\r\nWMInfo1.crColor=-1\r\n"
        u"[Watermark_Public]\r\nWMInfoCnt=2\r\nWMInfo2.nAngle=-45\r\n"
        u"[Watermark_Order]\r\nWMOrderCnt=1\r\nWMOrder1.bPublic=1\r\n"
        u"[Overlay]\r\nFormListNum=1\r\nForm1.szPath=\"C:\\\\forms\\\\a.ovl\"\r\nForm1.szFname=\"DEV\"\r\n");
    // The three flags are the input and the four numbers the list lengths expected. The order list
    // goes with the watermark flag, not with sharing: it is still read in the second case and is
    // empty in the third.
    struct Case {
        const char* name;
        BYTE overlay, watermark, shared;
        DWORD forms, own, common, order;
    } cases[] = {
        {"all on", 1, 1, 1, 1, 1, 2, 1},
        {"watermarks without sharing", 1, 1, 0, 1, 1, 0, 1},
        {"sharing alone reads nothing", 0, 0, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BYTE flags[8] = {1, 1, 1, c.overlay, 1, c.watermark, c.shared, 0};
        Work work(AllocSettingsWork());
        ASSERT_TRUE(SerializeOverlaySection(0, doc.get(), work.get(), flags, 1));
        ASSERT_TRUE(SerializeWatermarkSection(0, 0, doc.get(), work.get(), flags));
        ASSERT_TRUE(SerializeWatermarkSection(1, 0, doc.get(), work.get(), flags));
        ASSERT_TRUE(SerializeWatermarkOrderSection(0, doc.get(), work.get(), flags));
        EXPECT_EQ(work->nForms, c.forms);
        EXPECT_EQ(work->nPrivate, c.own);
        EXPECT_EQ(work->nShared, c.common);
        EXPECT_EQ(work->nOrder, c.order);
        // Indexing is valid only when the lists were read; the one case with shared records also
        // has a private one.
        if (c.common) {
            EXPECT_EQ(+work->pShared[1].nAngle, -45);
            EXPECT_EQ(+work->pPrivate[0].crColor, -1);
        }
    }
    // The overlay mode chooses the keys: a form file path, or a device overlay entry.
    Work files(AllocSettingsWork()), device(AllocSettingsWork());
    // Both reads use the same Form1, which has both keys. Mode 2 takes the path and leaves szFname
    // empty, mode 0 does the reverse.
    ASSERT_TRUE(SerializeOverlaySection(0, doc.get(), files.get(), kAllOn, 2));
    ASSERT_TRUE(SerializeOverlaySection(0, doc.get(), device.get(), kAllOn, 0));
    // The doubled backslashes of the settings text are escapes and come back single.
    EXPECT_EQ(std::u16string(files->pForms[0].szPath), u"C:\\forms\\a.ovl");
    EXPECT_STREQ(files->pForms[0].szFname, "");
    EXPECT_STREQ(device->pForms[0].szFname, "DEV");
    EXPECT_EQ(device->pForms[0].szPath[0], 0);
    // A watermark section without its count is an empty list, numbered keys or not.
    const Doc noCount = Parse(u"[Watermark_Private]\r\nWMInfo1.szWmkTitle=\"Lost\"\r\n");
    Work empty(AllocSettingsWork());
    ASSERT_TRUE(SerializeWatermarkSection(0, 0, noCount.get(), empty.get(), kAllOn));
    EXPECT_EQ(empty->nPrivate, 0u);
    EXPECT_EQ(empty->pPrivate, nullptr);
}

TEST(SettingsSections, CountsBeyondTheRecordsAreRefused) {
    // The lambdas capture nothing, so they convert to this plain function pointer; kAllOn is
    // usable inside them because it has static storage.
    struct Case {
        const char16_t* text;
        BOOL (*read)(IniDocument*, SettingsWork*);
    } cases[] = {
        {u"[InterSheet4]\r\nISPerPageNum=257",
         [](IniDocument* d, SettingsWork* w) { return SerializeInterSheetSection(0, d, w, kAllOn); }},
        {u"[InterSheet1]\r\nISPerPageNum=-1",
         [](IniDocument* d, SettingsWork* w) { return SerializeInterSheetSection(0, d, w, kAllOn); }},
        {u"[Overlay]\r\nFormListNum=100000",
         [](IniDocument* d, SettingsWork* w) { return SerializeOverlaySection(0, d, w, kAllOn, 1); }},
        {u"[Watermark_Public]\r\nWMInfoCnt=-5",
         [](IniDocument* d, SettingsWork* w) { return SerializeWatermarkSection(1, 0, d, w, kAllOn); }},
        {u"[Watermark_Order]\r\nWMOrderCnt=2000000000",
         [](IniDocument* d, SettingsWork* w) { return SerializeWatermarkOrderSection(0, d, w, kAllOn); }},
        {u"[DeviceOption]\r\nOptionCount=65",
         [](IniDocument* d, SettingsWork* w) { return SerializeDeviceOptionSection(0, d, w); }},
        {u"[CustomPaper]\r\nPaperCount=30",
         [](IniDocument* d, SettingsWork* w) { return SerializeCustomPaperSection(0, d, w); }},
    };
    for (const Case& c : cases) {
        const Doc doc = Parse(c.text);
        Work work(AllocSettingsWork());
        // Cleared so that the error code checked below can only come from this read.
        SetLastError(0);
        EXPECT_FALSE(c.read(doc.get(), work.get())) << std::string(c.text, c.text + 14);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
}

// The device user password and the read community are secrets: a settings file neither carries them
// nor gives them.
TEST(SettingsSections, AcquisitionSecretsStayOutOfTheText) {
    Work work(AllocSettingsWork());
    const Doc doc = Parse(
        u"[AcquistionSetting]\r\nQuorvixDrvUserPass=\"0A0B0C\"\r\nReadCommunityName=\"7A7A\"\r\nIPAddress=\"10.0.0."
        u"9\"");
    ASSERT_TRUE(SerializeAcquisitionSection(0, doc.get(), nullptr, work.get()));
    EXPECT_FALSE(work->hasUserPass);
    EXPECT_FALSE(work->hasCommunity);
    EXPECT_EQ(work->userPass[0], 0);
    Doc out(CreateIniDocument());
    ASSERT_TRUE(SerializeAcquisitionSection(1, out.get(), nullptr, work.get()));
    EXPECT_FALSE(IniKeyExists(out.get(), u"AcquistionSetting", u"QuorvixDrvUserPass"));
    EXPECT_FALSE(IniKeyExists(out.get(), u"AcquistionSetting", u"ReadCommunityName"));
    WCHAR v[16];
    // The fallback "x" would show up if the key were missing. GetIniValue gives the raw value, so
    // the quotes are part of what is compared.
    ASSERT_TRUE(GetIniValue(out.get(), u"AcquistionSetting", u"IPAddress", u"x", v, 16));
    EXPECT_EQ(std::u16string(v), u"\"10.0.0.9\"");
}

TEST(SettingsSections, AWholeFileComesBack) {
    const OemDevTextModel model{1, FALSE, 1, 0, FALSE, FALSE, 7};
    // The works only point into these buffers through pOemDev. Declared before the works, the
    // buffers are destroyed after them.
    std::vector<BYTE> oem(OEMDEV_SIZE, 0), oemBack(OEMDEV_SIZE, 0);
    const LONG copies = 3, white = 1;
    // Only two bytes are stored; on a little-endian machine the low half of the LONG holds the 3.
    std::memcpy(oem.data() + 826, &copies, 2);
    std::memcpy(oem.data() + 8892, &white, 4);  // bPPTRmvWhiteBkg
    Work work(AllocSettingsWork());
    work->pOemDev = reinterpret_cast<OEMDEV*>(oem.data());
    work->header.versionnum = 1;
    work->excelJobCtrl = 0x12345678;
    BYTE* dev = reinterpret_cast<BYTE*>(&work->devOption);
    const LONG options = 3, third = 9;
    const SHORT trayType = 261, emf = 1, papers = 2;
    std::memcpy(dev + 6980, &options, 4);
    // Options are four bytes each, so the third of the three announced lies 2 * 4 = 8 bytes in.
    std::memcpy(dev + 6984 + 8, &third, 4);
    std::memcpy(dev + 11 * 564 + 40, &trayType, 2);
    std::memcpy(dev + 7240, &emf, 2);
    dev[6846] = 2;  // Vistaloom
    std::memcpy(work->customPapers, &papers, 2);
    // A 4-byte head is followed by 100-byte records, so the second paper starts at 104 and its
    // width, 72 bytes further, at 176.
    std::memcpy(work->customPapers + 4 + 100, u"Wide", 8);
    const LONG width = 3302;
    std::memcpy(work->customPapers + 4 + 100 + 72, &width, 4);
    // Only this slot is filled, which is why InterSheet1 is the one list section in the expected
    // order.
    work->pLists[0] = NewList(u"One", 1);
    Doc doc(CreateIniDocument());
    ASSERT_TRUE(SerializeSettingsFileFor(model, 1, 1, doc.get(), nullptr, work.get()));
    // Sections appear in the order of their first key.
    std::u16string order;
    for (DWORD s = 0; s < IniSectionCount(doc.get()); ++s) order += std::u16string(IniSectionName(doc.get(), s)) + u",";
    EXPECT_EQ(
        order,
        u"DriverInfo,EasySetName,OEMDEV,ExcelJobCtrl,InterSheet1,Overlay,Watermark_Private,Watermark_Public,"
        u"Watermark_Order,DeviceOption,SourceTraySetting,AcquistionSetting,InitialSetting,Vistaloom,CustomPaper,");

    Work back(AllocSettingsWork());
    // A separate zeroed buffer, so the copies can match only if they were read from the document.
    back->pOemDev = reinterpret_cast<OEMDEV*>(oemBack.data());
    ASSERT_TRUE(SerializeSettingsFileFor(model, 1, 0, doc.get(), nullptr, back.get()));
    EXPECT_EQ(std::memcmp(oemBack.data() + 826, &copies, 2), 0);
    EXPECT_EQ(oemBack[8892], 0);  // never taken from a file
    EXPECT_EQ(back->excelJobCtrl, 0x12345678u);
    // The whole struct is compared, so a byte set above that the text failed to carry would show
    // here.
    EXPECT_EQ(std::memcmp(&back->devOption, &work->devOption, sizeof(DEVOPTION)), 0);
    // The head and both records: 4 + 2 * 100 = 204 bytes.
    EXPECT_EQ(std::memcmp(back->customPapers, work->customPapers, 4 + 2 * 100), 0);
    ASSERT_NE(back->pLists[0], nullptr);
    EXPECT_EQ(+back->pLists[0]->dwCount, 1u);
}

}  // namespace
