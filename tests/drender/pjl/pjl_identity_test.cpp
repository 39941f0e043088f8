// Bounded conversions, the user name with the job owner for the system account, the host name, and
// the filter that keeps outside text from ending a PJL command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pjl_fixture.h"
#include "pjl_identity.h"
#include "pjl_text.h"
#include "win/codepage.h"
#include "win/security.h"
#include "win/spooler.h"

namespace {

// Exercises the text conversions, the control-character filter and the user and host name lookups
// that feed a PJL header. The conversion tests call the functions on local buffers, some
// pre-filled with 'x' so that a write past the capacity shows. The name tests run on a printer
// fixture and depend on order: the current user and the noted job must be in place before the name
// is asked for. A result may fill its buffer without a terminator, so names are read back through
// a length bounded by the capacity.
std::string Out(const char* buffer, size_t capacity) { return std::string(buffer, strnlen(buffer, capacity)); }

TEST(PjlConversion, CutsAtTheCapacityWithoutATerminator) {
    // "Grüße aus Köln" is 17 bytes in UTF-8: a cut inside a two-byte character is taken as it falls.
    const std::u16string text = u"Gr\u00FC\u00DFe aus K\u00F6ln";
    // The expected length is the smaller of the capacity and 17. Capacity 3 keeps "Gr" and the
    // first byte of the two-byte character after it.
    struct Case {
        DWORD capacity;
        size_t expected;
    } cases[] = {{64, 17}, {17, 17}, {10, 10}, {3, 3}, {1, 1}};
    for (const Case& c : cases) {
        // Larger than the biggest capacity, 64, so the byte at index capacity exists and still
        // holds the filler.
        char out[80];
        std::memset(out, 'x', sizeof out);
        ASSERT_TRUE(Pjl_WideToUtf8(text.c_str(), -1, out, c.capacity));
        EXPECT_EQ(std::string("Gr\xC3\xBC\xC3\x9F"
                              "e aus K\xC3\xB6ln")
                      .substr(0, c.expected),
                  std::string(out, c.expected));
        // A terminator is written when room is left: capacity 64 has a zero at index 17, capacity
        // 17 has none.
        if (c.expected < c.capacity) {
            EXPECT_EQ(out[c.expected], 0) << c.capacity;
        }
        // Nothing behind the capacity is touched.
        EXPECT_EQ(out[c.capacity], 'x') << c.capacity;
    }
}

TEST(PjlConversion, AnsiPageAndCharsetChoice) {
    const std::u16string text = u"K\u00F6ln";
    char ansi[16] = {}, utf8[16] = {};
    ASSERT_TRUE(Pjl_WideToCharset(text.c_str(), FALSE, ansi, sizeof ansi));
    ASSERT_TRUE(Pjl_WideToCharset(text.c_str(), TRUE, utf8, sizeof utf8));
    EXPECT_EQ(std::string("K\xF6ln"), ansi);  // code page 1252
    EXPECT_EQ(std::string("K\xC3\xB6ln"), utf8);
    // The filler proves that the whole capacity is zeroed for an empty text, not just its first
    // byte.
    char empty[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(Pjl_WideToAnsi(u"", -1, empty, sizeof empty, CP_ACP));
    EXPECT_EQ(std::string(4, '\0'), std::string(empty, 4));
}

TEST(PjlConversion, AnsiToWideKeepsTheLastUnitZero) {
    // The capacity is passed in bytes: 12 bytes are six units, so five characters fit before the
    // zero. The returned count leaves the zero out.
    WCHAR out[6];
    EXPECT_EQ(Rdr_AnsiToWide("Tray", -1, out, sizeof out), 4);
    EXPECT_EQ(std::u16string(u"Tray"), out);
    EXPECT_EQ(Rdr_AnsiToWide("LongerThanFive", -1, out, sizeof out), 5);
    EXPECT_EQ(std::u16string(u"Longe"), out);
}

TEST(PjlSafeText, QuotesAndControlsAreRemoved) {
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"Report \"Q3\"\r\n@PJL SET X=1", u"Report Q3@PJL SET X=1"},
        {u"\x1B%-12345X", u"%-12345X"},
        {u"tab\there\x7F\x85", u"tabhere"},
        {u"plain name", u"plain name"},
    };
    for (const Case& c : cases) {
        std::u16string text = c.in;
        // The zero is counted in the length passed but not in the result: "plain name" goes in as
        // 11 units and comes back as 10.
        text.push_back(0);
        EXPECT_EQ(Pjl_StripUnsafeWide(text.data(), static_cast<DWORD>(text.size())), c.out.size());
        EXPECT_EQ(c.out, std::u16string(text.c_str()));
    }
    // The literal is split because "\x1B" directly followed by "e" would be read as one longer hex
    // escape. Of its 11 bytes four are removed; the two bytes of the accented letter stay.
    BYTE bytes[] =
        "a\"b\rc\nd\x1B"
        "e\xC3\xA9";
    EXPECT_EQ(Pjl_StripUnsafeBytes(bytes, sizeof bytes - 1), 7u);
    EXPECT_EQ(std::string("abcde\xC3\xA9"), reinterpret_cast<char*>(bytes));
}

class PjlUserName : public pt::PjlTest {
protected:
    void TearDown() override {
        PlatSetCurrentUser(nullptr, nullptr);
        PjlTest::TearDown();
    }
    std::string Name(int kind, DWORD job, DWORD capacity = 64) {
        char out[80] = {};
        EXPECT_TRUE(Pjl_GetUserName(printer, out, capacity, kind, job));
        return Out(out, capacity);
    }
};

TEST_F(PjlUserName, SystemAccountSendsTheJobOwner) {
    // This user must be current when job 7 is noted, since that makes him the owner the later
    // lookups return.
    ASSERT_TRUE(PlatSetCurrentUser(u"J\u00FCrgen", u"S-1-5-21-10-20-30-1201"));
    ASSERT_TRUE(PlatNoteJob(printer, 7, u"Quarterly report"));
    struct Case {
        const char16_t* caller;
        const char* utf8;
    } cases[] = {
        {u"system", "J\xC3\xBCrgen"},
        {u"SYSTEM", "J\xC3\xBCrgen"},
        {u"System", "System"},  // only the two exact spellings stand for the system account
        {u"alice", "alice"},
    };
    for (const Case& c : cases) {
        // Each caller gets the same SID, yet "System" and "alice" are sent as themselves: the
        // spelling of the name decides, not the SID.
        ASSERT_TRUE(PlatSetCurrentUser(c.caller, u"S-1-5-18"));
        EXPECT_EQ(c.utf8, Name(PJL_KIND_UTF8, 7)) << std::string(c.caller, c.caller + 6).c_str();
    }
    ASSERT_TRUE(PlatSetCurrentUser(u"SYSTEM", u"S-1-5-18"));
    EXPECT_EQ("J\xFCrgen", Name(PJL_KIND_ANSI, 7));
    // A job without an owner leaves the name empty, and kind 3 writes nothing: both report success.
    EXPECT_EQ("", Name(PJL_KIND_UTF8, 99));
    EXPECT_EQ("", Name(3, 7));
}

TEST_F(PjlUserName, LongNameIsCutAtTheCapacity) {
    ASSERT_TRUE(PlatSetCurrentUser(u"abcdefghijklmnopqrst", u"S-1-5-21-10-20-30-1202"));
    char out[12];
    std::memset(out, 'x', sizeof out);
    ASSERT_TRUE(Pjl_GetUserName(printer, out, 10, PJL_KIND_UTF8, 0));
    EXPECT_EQ("abcdefghij", std::string(out, 10));
    EXPECT_EQ('x', out[10]);
}

TEST_F(PjlUserName, OwnerNameCannotEndTheCommand) {
    ASSERT_TRUE(PlatSetCurrentUser(u"eve\"\r\n@PJL SET X", u"S-1-5-21-10-20-30-1203"));
    EXPECT_EQ("eve@PJL SET X", Name(PJL_KIND_UTF8, 0));
}

TEST_F(PjlUserName, HostNameOfThePrinterWideBlock) {
    BYTE* block = reinterpret_cast<BYTE*>(&pdev->dmWork.DevModeExt);
    char out[32] = {};
    EXPECT_TRUE(Pjl_GetHostName(pdev, sizeof out, out, PJL_KIND_UTF8));
    EXPECT_EQ("", Out(out, sizeof out));
    // The name has 22 characters and the field holds 20 units, so it is already cut here, before
    // the sending limit of 17 applies.
    PutWide(block + PJL_HOST_NAME_OFFSET, 2 * 20, u"WORKSTATION-0123456789");
    EXPECT_TRUE(Pjl_GetHostName(pdev, sizeof out, out, PJL_KIND_ANSI));
    EXPECT_EQ("WORKSTATION-01234", Out(out, sizeof out));  // 17 characters are sent
    // Kind 3 is a failure here, while the user name lookup reports success for it.
    EXPECT_FALSE(Pjl_GetHostName(pdev, sizeof out, out, 3));
}

}  // namespace
