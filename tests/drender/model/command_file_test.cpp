// The command file: the compiler's layout read back into the record's tables, lookups, the limits of
// names and texts, and damaged files.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "command_file.h"
#include "drender_fixture.h"
#include "model_data.h"
#include "model_fixture.h"
#include "model_lookups.h"
#include "test_root.h"
#include "zpdc.h"

namespace {

// The order matters: the tests address sections and groups by index, so beginpage is section 0,
// BeginPageX 1, PJL_StartCommand 2 and PJL_Encryption 3. In this raw string the compiler undoes
// one level of escapes, so StartJob is stored with its quotes and with a backslash followed by r,
// not with a carriage return.
const char* const kSource = R"(
section beginpage
  group BP_InTray
    InTray1 = "4"
    Empty = ""
  end
  group BP_Long
    Text = "LONG"
  end
end
section BeginPageX
  group BP_InTray
    InTray1 = "wrong section"
  end
end
section PJL_StartCommand
  group NonUI1
    StartJob = "\"@PJL JOB\\r\\n\""
    Comment = "\"@PJL COMMENT\\r\\n\""
  end
end
section PJL_Encryption list
  KeyId = "3"
end
)";

// Copies the four bytes out because an offset in the file need not be aligned for a DWORD. The
// caller must keep at + 4 within the buffer.
DWORD Dword(const std::vector<uint8_t>& b, size_t at) {
    DWORD v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void PutDword(std::vector<uint8_t>& b, size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); }

// Compiles the source once per test into bytes_, which stays intact. Tests patch copies of it and
// pass them to Load, so offsets computed from bytes_ still hold for a damaged copy.
class CommandFile : public zt::PdevTest {
protected:
    void SetUp() override {
        PdevTest::SetUp();
        folder_ = zt::FixtureFolder("commands");
        std::string source = kSource;
        // The search is case-sensitive, so it skips BP_Long and hits the text. 1023 characters
        // still compile, while the compiler test below has 1024 refused.
        source.replace(source.find("LONG"), 4, std::string(1023, 'L'));
        std::string error;
        ASSERT_TRUE(CompileZpd(source, "fixture.zpds", bytes_, error)) << error;
    }
    void TearDown() override {
        // The tables hang on pdev, so they are let go before the base fixture takes the record
        // down.
        Pjl_FreeCommandTables(pdev);
        std::filesystem::remove_all(folder_);
        PdevTest::TearDown();
    }
    BOOL Load(const std::vector<uint8_t>& bytes) {
        const std::filesystem::path file = folder_ / "ZELTOR_M.ZPD";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded. The path is the same each time, which makes a second Load a changed file
        // under an old name.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Pjl_LoadCommandFileFrom(pdev, zt::WidePath(file).c_str());
    }
    // Offsets of the layout: section n's header, its first group's header, that group's first entry.
    static size_t Section(size_t n) { return 8 + n * 48; }
    // The DWORD at 44 of a section header points to a list of group offsets, four bytes each. For
    // section 0 it lies at 8 + 44 = 52, and group 1 is the second DWORD of that list.
    size_t Group(size_t n, size_t g) const { return Dword(bytes_, Dword(bytes_, Section(n) + 44) + 4 * g); }
    // A group header keeps its entry count at 32 and the offset of its first entry at 36. An entry
    // has its text length at 32, its text offset at 36 and the next entry's offset at 40.
    size_t FirstEntry(size_t n, size_t g) const { return Dword(bytes_, Group(n, g) + 36); }

    std::filesystem::path folder_;
    std::vector<uint8_t> bytes_;
};

TEST_F(CommandFile, SectionsGroupsAndEntriesReadBack) {
    ASSERT_TRUE(Load(bytes_));
    const PjlPageEntry* tray = Rdr_FindCommandGroup(pdev, "BP_InTray");
    ASSERT_NE(tray, nullptr) << "a section named in other letter case is found";
    ASSERT_EQ(Rdr_FindCommandEntry(tray, "InTray1"), 0);
    EXPECT_STREQ(tray[0].szText, "4") << "not the section that only begins with the name";
    EXPECT_EQ(Rdr_FindCommandEntry(tray, "Empty"), 1);
    EXPECT_STREQ(tray[1].szText, "");
    EXPECT_EQ(Rdr_FindCommandEntry(tray, "intray1"), -1) << "entry names are exact";
    EXPECT_EQ(tray[2].szName[0], 0) << "a zero entry ends the group";
    const PjlPageEntry* longGroup = Rdr_FindCommandGroup(pdev, "BP_Long");
    ASSERT_NE(longGroup, nullptr);
    // The file holds 1023 characters; the cut happens while loading.
    EXPECT_EQ(std::strlen(longGroup[0].szText), 511u) << "page-start texts keep 511 bytes";
    ASSERT_NE(pdev->pStartCommandTable, nullptr);
    EXPECT_STREQ(pdev->pStartCommandTable[0].szName, "NonUI1");
    // pEntries carries no entry type, so the cast must match the table: start commands use
    // PjlCommandEntry, page groups PjlPageEntry.
    const auto* cmds = static_cast<const PjlCommandEntry*>(pdev->pStartCommandTable[0].pEntries);
    EXPECT_STREQ(cmds[1].szName, "Comment");
    EXPECT_STREQ(cmds[1].szText, "\"@PJL COMMENT\\r\\n\"");
    EXPECT_EQ(pdev->pEndCommandTable, nullptr) << "a missing section leaves its table empty";
}

// Records enabled from the same bytes read one set of tables; each keeps its set while another lets go
// of it, and a changed file gives the next record tables of its own.
TEST_F(CommandFile, RecordsShareTheTablesOfTheSameBytes) {
    ASSERT_TRUE(Load(bytes_));
    // Made outside the fixture, so this test has to free its tables itself.
    auto other = std::make_unique<RDR_PDEV>();
    const std::u16string path = zt::WidePath(folder_ / "ZELTOR_M.ZPD");
    ASSERT_TRUE(Pjl_LoadCommandFileFrom(other.get(), path.c_str()));
    // Compares the pointers, not the contents: the set is shared, not loaded twice.
    EXPECT_EQ(other->pBeginPageTable, pdev->pBeginPageTable);
    EXPECT_EQ(other->pStartCommandTable, pdev->pStartCommandTable);
    auto trayText = [](RDR_PDEV* record) {
        const PjlPageEntry* tray = Rdr_FindCommandGroup(record, "BP_InTray");
        return std::string(tray != nullptr ? tray[0].szText : "(none)");
    };
    std::vector<uint8_t> changed = bytes_;
    // Follows the text offset of InTray1 and turns its "4" into "5". The file keeps its name and
    // size, so neither is enough to tell that it changed.
    changed[Dword(bytes_, FirstEntry(0, 0) + 36)] = '5';
    ASSERT_TRUE(Load(changed));
    EXPECT_EQ(trayText(pdev), "5") << "a changed file is read again";
    EXPECT_EQ(trayText(other.get()), "4") << "the other record keeps its tables";
    Pjl_FreeCommandTables(pdev);
    ASSERT_TRUE(Load(bytes_));
    EXPECT_EQ(pdev->pBeginPageTable, other->pBeginPageTable) << "the first bytes again: the set still in use";
    // Letting go of the second record clears its own pointer only; pdev still reads "4" from the
    // shared set.
    Pjl_FreeCommandTables(other.get());
    EXPECT_EQ(other->pBeginPageTable, nullptr);
    EXPECT_EQ(trayText(pdev), "4");
    std::vector<uint8_t> none = bytes_;
    PutDword(none, 4, static_cast<DWORD>(Section(0)));  // no section lies below the directory end
    ASSERT_TRUE(Load(none));
    EXPECT_EQ(pdev->pBeginPageTable, nullptr);
}

TEST_F(CommandFile, FindSection) {
    ASSERT_TRUE(Load(bytes_));
    ZpdFile* file = ZpdOpen(zt::WidePath(folder_ / "ZELTOR_M.ZPD").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Pjl_FindSection(file, "BEGINPAGE"), Section(0));
    EXPECT_EQ(Pjl_FindSection(file, "PJL_Encryption"), Section(3));
    // A name must match to its end, so the beginning of a section name finds nothing. 0 can mean
    // absent because the first header lies at offset 8.
    EXPECT_EQ(Pjl_FindSection(file, "BeginPag"), 0u);
    EXPECT_EQ(Pjl_FindSection(file, "PJL_EndCommand"), 0u);
    ZpdClose(file);
    // A list section holds {count, offset} and 64-byte items.
    const size_t list = Group(3, 0);
    EXPECT_EQ(Dword(bytes_, list), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes_.data() + Dword(bytes_, list + 4)), "KeyId");
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes_.data() + Dword(bytes_, list + 4) + 32), "3");
}

TEST_F(CommandFile, HeadersAtOrPastTheDirectoryEndAreAbsent) {
    std::vector<uint8_t> b = bytes_;
    // The DWORD at 4 is the directory's end. Section(2) is 8 + 2 * 48 = 104, and a header at 104
    // is not below 104, so it is ignored although its bytes are intact.
    PutDword(b, 4, static_cast<DWORD>(Section(2)));  // the directory now ends before PJL_StartCommand
    ASSERT_TRUE(Load(b));
    EXPECT_NE(pdev->pBeginPageTable, nullptr);
    EXPECT_EQ(pdev->pStartCommandTable, nullptr);
    b = bytes_;
    PutDword(b, 4, static_cast<DWORD>(Section(0)));
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(pdev->pBeginPageTable, nullptr) << "even when its name matches";
}

TEST_F(CommandFile, NamesAndTextsAreCut) {
    std::vector<uint8_t> b = bytes_;
    // Thirty-two letters leave no room for a terminating zero, so the name is found only under its
    // first 31.
    std::memset(b.data() + Group(0, 0), 'G', 32);  // a group name that fills its field
    const size_t entry = FirstEntry(0, 1);
    PutDword(b, entry + 32, 2000);          // a text longer than its room
    // The stored length includes the zero. A length of 1 therefore leaves no characters, even
    // though the byte at the text offset is still "4".
    PutDword(b, FirstEntry(0, 0) + 32, 1);  // only the terminating zero
    ASSERT_TRUE(Load(b));
    EXPECT_EQ(Rdr_FindCommandGroup(pdev, std::string(32, 'G').c_str()), nullptr);
    const PjlPageEntry* g = Rdr_FindCommandGroup(pdev, std::string(31, 'G').c_str());
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g[0].szText, "");
    EXPECT_EQ(std::strlen(Rdr_FindCommandGroup(pdev, "BP_Long")[0].szText), 511u);
}

TEST_F(CommandFile, DamagedFilesNeverReadOutside) {
    // Every truncation of the file, and counts and offsets pointing past its end.
    for (size_t n = 0; n < bytes_.size(); n += 7) {
        std::vector<uint8_t> b(bytes_.begin(), bytes_.begin() + n);
        // The result is ignored, as a cut file may load or be refused; what counts is that loading
        // returns.
        Load(b);
    }
    struct Patch {
        const char* what;
        size_t at;
        DWORD value;
    } patches[] = {
        {"group count", Section(0) + 40, 0xFFFFFFFF},
        {"group count over 512", Section(0) + 40, 513},
        {"group list offset", Section(0) + 44, 0x7FFFFFF0},
        {"next section", Section(0) + 36, 0x7FFFFFF0},
        {"section loop", Section(1) + 36, static_cast<DWORD>(Section(0))},
    };
    // Each damage gets a fresh copy, and the load must still succeed: bad counts and links cost
    // content, not the whole file.
    for (const Patch& p : patches) {
        std::vector<uint8_t> b = bytes_;
        PutDword(b, p.at, p.value);
        EXPECT_TRUE(Load(b)) << p.what;
    }
    std::vector<uint8_t> b = bytes_;
    PutDword(b, Group(0, 0) + 32, 0x10000000);  // an entry count the file cannot hold
    // Steps from StartJob to Comment through the link at 40, read from the intact bytes.
    const size_t startJob = FirstEntry(2, 0), comment = Dword(bytes_, startJob + 40);
    PutDword(b, comment + 36, 0x7FFFFFF0);  // a text offset past the end
    ASSERT_TRUE(Load(b));
    const PjlPageEntry* tray = Rdr_FindCommandGroup(pdev, "BP_InTray");
    EXPECT_TRUE(tray == nullptr || tray[0].szName[0] == 0) << "a group with an impossible count yields nothing";
    EXPECT_STREQ(pdev->pBeginPageTable[0].szName, "BP_InTray") << "it keeps its name";
    // Looks the table up on each call, because the next Load can replace it and a kept pointer
    // would go stale.
    auto cmds = [&] { return static_cast<const PjlCommandEntry*>(pdev->pStartCommandTable[0].pEntries); };
    EXPECT_STREQ(cmds()[0].szName, "StartJob");
    EXPECT_EQ(cmds()[1].szName[0], 0) << "an entry whose text lies outside is left out";
    b = bytes_;
    // The group still counts two entries, so the walk yields StartJob twice and then the closing
    // zero entry.
    PutDword(b, startJob + 40, static_cast<DWORD>(startJob));  // a chain onto itself
    ASSERT_TRUE(Load(b));
    EXPECT_STREQ(cmds()[1].szName, "StartJob") << "the count bounds the walk";
    EXPECT_EQ(cmds()[2].szName[0], 0);
    EXPECT_FALSE(Pjl_LoadCommandFileFrom(pdev, u"/nonexistent/ZELTOR_M.ZPD"));
    // A failed load also drops the tables of the load before it, so no old commands stay in use.
    EXPECT_EQ(pdev->pBeginPageTable, nullptr);
}

// The shipped command file names every tray, paper and media type of the shipped model.
TEST_F(CommandFile, TheShippedFileCoversTheDefaultModel) {
    const std::string bin = zt::BinDir() + "/";
    ASSERT_TRUE(Rdr_LoadModelDataFrom(std::u16string(bin.begin(), bin.end()).c_str()));
    const std::string path = bin + "ZELTOR_M.ZPD";
    ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, std::u16string(path.begin(), path.end()).c_str()));
    const ModelData* m = Rdr_Model();
    // Index 0 is a valid hit and a miss is -1, hence the comparison with zero.
    auto covered = [&](const char* group, const char* name) {
        return Rdr_FindCommandEntry(Rdr_FindCommandGroup(pdev, group), name) >= 0;
    };
    // The counts guard against an empty pass: with a null or empty model table the loops below
    // would check nothing and succeed.
    size_t trays = 0, papers = 0, media = 0;
    for (const InTrayItem* t = m->pInTray; t && t->szName[0]; ++t, ++trays)
        EXPECT_TRUE(covered("BP_InTray", t->szName)) << t->szName;
    // A paper whose nValue is 256 is counted but needs no entry in the command file.
    for (const PaperSizeRecord* p = m->pPaperSize; p && p->szName[0]; ++p, ++papers)
        if (p->nValue != 256) {
            EXPECT_TRUE(covered("BP_OutPaperSize", p->szName)) << p->szName;
        }
    for (const OptionParamItem* t = m->pMediaType; t && t->szName[0]; ++t, ++media)
        EXPECT_TRUE(covered("BP_MediaType", t->szName)) << t->szName;
    EXPECT_GT(trays, 3u);
    EXPECT_GT(papers, 10u);
    EXPECT_GT(media, 5u);
    EXPECT_TRUE(covered("BP_OutPaperSize", "A4TAB") && covered("BP_OutPaperSize", "LetterTAB"));
    EXPECT_NE(Rdr_FindCommandGroup(pdev, "BP_DoubleSides"), nullptr);
    ASSERT_NE(pdev->pEndCommandTable, nullptr);
    EXPECT_STREQ(pdev->pEndCommandTable[0].szName, "Trailer");
    Rdr_ReleaseModelData();
}

// Each source breaks one rule. The 32-character names and values are one too long for a 32-byte
// field that also holds the zero.
TEST(CommandFileCompiler, RejectsWhatTheLayoutCannotHold) {
    struct Case {
        const char* what;
        std::string source;
    } cases[] = {
        {"keys and sections", "section A\nend\nkey B\nend\n"},
        {"duplicate entry", "section A\ngroup G\nE = \"1\"\nE = \"2\"\nend\nend\n"},
        {"long group name", "section A\ngroup " + std::string(32, 'g') + "\nend\nend\n"},
        {"long entry text", "section A\ngroup G\nE = \"" + std::string(1024, 't') + "\"\nend\nend\n"},
        {"long list value", "section A list\nE = \"" + std::string(32, 'v') + "\"\nend\n"},
        {"no end", "section A\ngroup G\n"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(CompileZpd(c.source, "bad.zpds", out, error)) << c.what;
        // The error must carry the source name passed in, followed by a colon, so the message
        // points to the right file.
        EXPECT_NE(error.find("bad.zpds:"), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
