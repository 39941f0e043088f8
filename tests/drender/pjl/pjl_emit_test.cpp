// Emission of command texts: body decoding, "/OMIT", whole-or-nothing writes, outside text that cannot
// end a command, and the default command file's job header expanded into well-formed PJL lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "command_file.h"
#include "pjl_emit.h"
#include "pjl_encryption.h"
#include "pjl_fixture.h"
#include "pjl_lines.h"
#include "pjl_values.h"
#include "rdr_pdev.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

TEST(PjlDecode, EscapesOfTheBody) {
    struct Case {
        const char* text;
        std::string decoded;
    } cases[] = {
        {R"("@PJL JOB\r\n")", "@PJL JOB\r\n"},
        {R"("\x1B%-12345X")", "\x1B%-12345X"},
        {R"("a\x4Gb")",
         "a\x40"
         "b"},  // a non-digit supplies 0 for its half and is consumed
        {R"("q\"uote\\d\z")", "q\"uote\\dz"},
        {R"(no leading quote" rest)", "no leading quote"},
        {R"("cut\)", "cut"},  // an escape cut off by the end ends the body
        {R"("cut\x4)", "cut"},
        {R"("")", ""},
    };
    for (const Case& c : cases) {
        BYTE out[64];
        std::memset(out, 'z', sizeof out);
        DWORD n = Pjl_DecodeQuotedText(c.text, out, sizeof out);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.decoded) << c.text;
        EXPECT_EQ(out[n], 0) << c.text;
    }
    BYTE small[4];
    EXPECT_EQ(Pjl_DecodeQuotedText(R"("abcdefgh")", small, sizeof small), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small), 4), "abcd");
}

TEST(PjlLookup, EntriesAndColourRows) {
    PjlCommandEntry entries[3] = {};
    std::strcpy(entries[0].szName, "CollateON");
    std::strcpy(entries[0].szText, "\"@PJL SET QTY=2\\r\\n\"");
    std::strcpy(entries[1].szName, "CollateOFF");
    EXPECT_EQ(Pjl_FindEntry(entries, "CollateOFF"), 1u);
    EXPECT_EQ(Pjl_FindEntry(entries, "collateoff"), 2u);  // exact names only; the end record follows
    EXPECT_EQ(Pjl_FindEntry(entries, "Collate"), 2u);
    EXPECT_EQ(entries[Pjl_FindEntry(entries, "Missing")].szText[0], 0);
    PjlColorSettingRow rows[3] = {};
    std::strcpy(rows[0].szGroup, "Img_Halftone");
    std::strcpy(rows[0].szEntry, "Img_Detail");
    std::strcpy(rows[1].szGroup, "Text_Halftone");
    std::strcpy(rows[1].szEntry, "Text_Smooth");
    EXPECT_EQ(Pjl_FindColorSettingRow(rows, "Text_Halftone"), 1u);
    EXPECT_EQ(rows[Pjl_FindColorSettingRow(rows, "Graph_Halftone")].szEntry[0], 0);
}

class PjlEmit : public pt::PjlTest {
protected:
    // The text of a command entry, written as a command file would carry it.
    std::string Emitted(const std::string& text, BOOL expect = TRUE) {
        EXPECT_EQ(Pjl_EmitCommand(pdev, text.c_str()), expect) << text;
        return Written();
    }
};

TEST_F(PjlEmit, PlaceholdersAndOmit) {
    dm().nCopies = 4;
    dm().bPunch = 1;
    dm().nPunchNum = 8;
    struct Case {
        const char* text;
        BOOL result;
        std::string written;
    } cases[] = {
        {R"("@PJL SET QTY=%s{X(Copies),-1,A,N}\r\n")", TRUE, "@PJL SET QTY=4\r\n"},
        {R"("@PJL SET P=%s{X(HolePunch),-1,A,N};C=%s{X(Copies),-1,A,N}\r\n")", TRUE, "@PJL SET P=3;C=4\r\n"},
        {R"("@PJL SET PB=%s{X(PBMode),-1,A,N}\r\n")", TRUE, "@PJL SET PB=\r\n"},
        {R"("@PJL SET PB=%s{X(PBMode),-1,A,N}\r\n" /OMIT)", TRUE, ""},
        {R"("@PJL SET PB=%s{X(PBMode),-1,A,N}\r\n" /omit)", TRUE, "@PJL SET PB=\r\n"},  // the option's case counts
        {R"("@PJL SET Q=%d %s{X(Copies),-1,A,N}\r\n")", TRUE, "@PJL SET Q=%d %s{X(Copies),-1,A,N}\r\n"},
        {R"("@PJL SET QTY=%s{X(Copies),-1,A,N\r\n")", FALSE, ""},  // the brace is missing: nothing
        {R"("@PJL SET QTY=%s{API(Copies),-1,A,N}\r\n")", FALSE, ""},
        {R"("@PJL A\r\n@PJL B=%s{X(JobNameCustom),-1,A,N}\r\n")", FALSE, ""},  // not even the first line
        {R"("")", TRUE, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Emitted(c.text, c.result), c.written) << c.text;
    EXPECT_FALSE(Pjl_EmitCommand(pdev, nullptr));
}

TEST_F(PjlEmit, CommandThatOverflowsIsDroppedWhole) {
    // 40 values of 60 characters: the command grows past 2,047 bytes.
    PutWide(&dm().szEmailAddress, sizeof dm().szEmailAddress, std::u16string(60, u'm'));
    std::string text = "\"@PJL SET A=";
    for (int i = 0; i < 40; ++i) text += "%s{X(EmailAddress),-1,A,N}";
    text += "\\r\\n\"";
    EXPECT_EQ(Emitted(text, FALSE), "");
    // The same with 30 values fits.
    text = "\"@PJL SET A=";
    for (int i = 0; i < 30; ++i) text += "%s{X(EmailAddress),-1,A,N}";
    text += "\\r\\n\"";
    EXPECT_EQ(Emitted(text).size(), 11u + 30 * 60 + 2);
}

TEST_F(PjlEmit, FailedWriteReportsFailure) {
    // A job that is not held goes to the spooler, and there is no job open on the printer.
    pdev->bHoldJob = 0;
    EXPECT_FALSE(Pjl_EmitCommand(pdev, R"("@PJL SET QTY=1\r\n")"));
    pdev->bHoldJob = 1;
}

TEST_F(PjlEmit, DocumentNameWithQuoteAndLineFeedYieldsOneCommand) {
    PutWide(pdev->szDocName, sizeof pdev->szDocName, u"Budget\"\r\n@PJL SET HOLD=OFF\r\n\x1B%-12345X");
    std::string out = Emitted(R"("@PJL SET JOBNAME=\"%s{API(JobName),80,UTF8,N}\"\r\n")");
    EXPECT_EQ(out, "@PJL SET JOBNAME=\"Budget@PJL SET HOLD=OFF%-12345X\"\r\n");
    zt::PjlJob job = zt::SplitPjl(out);
    ASSERT_EQ(job.lines.size(), 1u);
    // The same filter holds for user, host, box and department names.
    ASSERT_TRUE(PlatSetCurrentUser(u"eve\"\n@PJL", u"S-1-5-21-10-20-30-1300"));
    PutWide(&dm().szBoxFileName, sizeof dm().szBoxFileName, u"f\"\r\n1");
    PutWide(&dm().szDepartmentName, sizeof dm().szDepartmentName, u"d\"\n2");
    out = Emitted(
        R"("@PJL SET U=\"%s{API(UserName),-1,UTF8,N}\" B=\"%s{X(BoxFileName),-1,A,N}\" D=\"%s{X(DepartmentName),-1,A,N}\"\r\n")");
    EXPECT_EQ(out, "@PJL SET U=\"eve@PJL\" B=\"f1\" D=\"d2\"\r\n");
    PlatSetCurrentUser(nullptr, nullptr);
}

TEST_F(PjlEmit, DesValueIsWrittenWholeDespiteZeroBytes) {
    UseModel({"", "DES"});
    // Passwords until one enciphers to bytes that hold a zero: measured by its first zero, the command
    // would be cut there. Every one of them must be written whole.
    bool zeroSeen = false;
    for (int i = 0; i < 64 && !zeroSeen; ++i) {
        dm().nSecPasswordLen = PutSecret(dm().bySecPassword, sizeof dm().bySecPassword, "pw" + std::to_string(i));
        std::string out = Emitted(R"("@PJL SET P=\"%s{X(SecPassword),-1,A,DES}\"\r\n")");
        ASSERT_EQ(out.size(), 12u + 72 + 3) << i;
        ASSERT_EQ(out.substr(0, 12), "@PJL SET P=\"");
        ASSERT_EQ(out.substr(out.size() - 3), "\"\r\n");
        zeroSeen = out.substr(12, 72).find('\0') != std::string::npos;
        if (zeroSeen) {
            // A plain value behind the DES value does not cut the command either.
            out = Emitted(R"("@PJL SET P=%s{X(SecPassword),-1,A,DES};%s{X(PublicUser),-1,A,N}\r\n")");
            EXPECT_EQ(out.size(), 11u + 72 + 1 + 6 + 2);
            EXPECT_EQ(out.substr(out.size() - 8), "Public\r\n");
        }
    }
    EXPECT_TRUE(zeroSeen);
}

// The job header of the default command file, group by group, as the composer sends it.
class PjlDefaultCommands : public pt::PjlTest {
protected:
    void SetUp() override {
        PjlTest::SetUp();
        const std::string path = zt::BinDir() + "/ZELTOR_M.ZPD";
        std::u16string wide(path.begin(), path.end());
        ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, wide.c_str())) << path;
        ASSERT_NE(pdev->pStartCommandTable, nullptr);
    }
    void TearDown() override {
        Pjl_FreeCommandTables(pdev);
        PjlTest::TearDown();
    }
    const PjlCommandEntry* Group(const char* name) {
        for (PjlCommandGroup* g = pdev->pStartCommandTable; g->szName[0] != 0; ++g)
            if (std::strcmp(g->szName, name) == 0) return static_cast<const PjlCommandEntry*>(g->pEntries);
        return nullptr;
    }
    // Emits every entry of every group, as a header that used all of them would.
    std::string EmitAll() {
        for (PjlCommandGroup* g = pdev->pStartCommandTable; g->szName[0] != 0; ++g) {
            const auto* e = static_cast<const PjlCommandEntry*>(g->pEntries);
            for (; e && e->szName[0] != 0; ++e) Pjl_EmitCommand(pdev, e->szText);
        }
        return Written();
    }
};

TEST_F(PjlDefaultCommands, EveryEntryExpandsIntoWellFormedLines) {
    UseModel({"  MediaTypeDetail = Enable\n  StapleWidth = Enable\n", "AES"});
    // A job that gives most placeholders a value.
    OEMDEV& s = dm();
    s.nCopies = 2;
    s.nPaperSize = s.nOutPaperSize = 9;
    s.nDefaultSource = 258;
    s.nMediaType = 4;
    s.bStaple = 1, s.nStapleMode = 5;
    s.bPunch = 1, s.nPunchNum = 5;
    s.bPerfectBinding = 1, s.nCoverMode = 3, s.nCoverTray = 1;
    s.bTimeDate = 1;
    PutWide(pdev->szDocName, sizeof pdev->szDocName, u"Annual \"report\"\r\n");
    PutWide(&s.szRecipientUserName, sizeof s.szRecipientUserName, u"user\n1");
    s.nSecPasswordLen = PutSecret(s.bySecPassword, sizeof s.bySecPassword, "pw\"\r\nX");
    PutWide(&s.szSecurePrintId, sizeof s.szSecurePrintId, u"77");
    std::string out = EmitAll();
    ASSERT_FALSE(out.empty());
    // Every command is one or more whole lines: no stray CR, LF only at line ends, no control bytes
    // besides the ESC of the universal exit.
    size_t start = 0;
    int lines = 0;
    while (start < out.size()) {
        size_t end = out.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << out.substr(start, 80);
        std::string line = out.substr(start, end - start);
        if (line.rfind("\x1B%-12345X", 0) == 0) line = line.substr(9);
        EXPECT_TRUE(line.rfind("@PJL", 0) == 0) << line;
        for (char ch : line) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << line;
        size_t quotes = 0;
        for (char ch : line) quotes += ch == '"';
        EXPECT_EQ(quotes % 2, 0u) << line;
        ++lines;
        start = end + 2;
    }
    EXPECT_GT(lines, 100);
    EXPECT_NE(out.find("@PJL SET JOBNAME=\"Annual report\"\r\n"), std::string::npos);
    EXPECT_NE(out.find("@PJL SET QZAUTHUSER=\"user1\"\r\n"), std::string::npos);
    EXPECT_NE(out.find("@PJL SET QZSTAPLE=ANY2POINTPITCH3\r\n"), std::string::npos);
    EXPECT_NE(out.find("@PJL SET MEDIASOURCE=TRAY2\r\n"), std::string::npos);
    EXPECT_NE(out.find("@PJL SET QZPBCOVER=TRAY1,"), std::string::npos);
    EXPECT_NE(out.find("@PJL ENTER LANGUAGE=PCLXL\r\n"), std::string::npos);
    // The secure-print password went out enciphered, as 32 hexadecimal digits.
    size_t at = out.find("@PJL SET QZSECUREPASSWORD=\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.substr(at + 27 + 32, 3), "\"\r\n");
}

TEST_F(PjlDefaultCommands, HeaderOfAPlainJob) {
    UseModel({"", "AES"});
    const PjlCommandEntry* nonUi1 = Group("NonUI1");
    ASSERT_NE(nonUi1, nullptr);
    for (const char* name : {"StartJob", "Comment", "UserName", "QZCOE", "DriverJobId", "StringCodeSet", "DateStamp"}) {
        DWORD i = Pjl_FindEntry(nonUi1, name);
        ASSERT_NE(nonUi1[i].szName[0], 0) << name;
        EXPECT_TRUE(Pjl_EmitCommand(pdev, nonUi1[i].szText)) << name;
    }
    const PjlCommandEntry* custom = Group("CustomPaper");
    ASSERT_NE(custom, nullptr);
    Pjl_ComposerState(pdev)->nCustomPaper = 0;
    EXPECT_TRUE(Pjl_EmitCommand(pdev, custom[Pjl_FindEntry(custom, "CustomPaper")].szText));
    Pjl_ComposerState(pdev)->nCustomPaper = 5;  // no such entry: its command is dropped
    EXPECT_FALSE(Pjl_EmitCommand(pdev, custom[Pjl_FindEntry(custom, "CustomPaper")].szText));
    zt::PjlJob job = zt::SplitPjl(Written());
    ASSERT_GE(job.lines.size(), 7u);
    EXPECT_EQ(job.lines[0], "<UEL>");
    EXPECT_EQ(job.lines[1], "@PJL JOB");
    EXPECT_EQ(job.lines[2], "@PJL COMMENT \"TAVREN HOLBEXA TL8810 PCL XL\"");
    EXPECT_EQ(job.lines[3].rfind("@PJL SET USERNAME=\"", 0), 0u);
    EXPECT_EQ(job.lines[4], "@PJL SET QZCOE=ON");
    // No job identifier: that command is left out.
    EXPECT_EQ(job.lines[5], "@PJL SET STRINGCODESET=UTF8");
    EXPECT_EQ(job.lines[6].rfind("@PJL SET QZDATE=20", 0), 0u);
    EXPECT_EQ(job.lines.back().rfind("@PJL SET QZCUSTOMPAPER=0,M,", 0), 0u);
}

}  // namespace
