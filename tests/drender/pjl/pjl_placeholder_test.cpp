// Placeholder grammar and the values of every placeholder family, read from the job's settings, the
// model data and the device record.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model_lookups.h"
#include "password_codec.h"
#include "pjl_encryption.h"
#include "pjl_fixture.h"
#include "pjl_model.h"
#include "pjl_placeholders.h"
#include "pjl_values.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// Expands placeholders of the form %s{SOURCE(Name),LEN,CHARSET,CIPHER} and compares the resulting
// text with what the job's settings, the model data and the device record should give. A test
// fills those sources, loads a model text where a model switch matters, and then expands by name;
// a failed expansion and a successful empty one are told apart throughout. The settings and the
// composer's current indexes keep their values between expansions, so tables of cases either clear
// them, set each field they use, or build on the earlier values. The loaded model likewise stays
// in force until another one is loaded.
class PjlPlaceholder : public pt::PjlTest {};

TEST_F(PjlPlaceholder, Grammar) {
    dm().nCopies = 3;
    dm().bPerfectBinding = 1;
    dm().nCoverMode = 2;
    // Success and value are separate columns because an unknown name succeeds with an empty text,
    // while broken grammar fails with the same empty text. Checking the value alone would not tell
    // them apart.
    struct Case {
        const char* text;
        BOOL ok;
        const char* value;
        int cipher;
    } cases[] = {
        {"no placeholder", TRUE, "", 0},
        {"%d copies %s{X(Copies),-1,A,N}", TRUE, "", 0},  // the first "%" is not "%s{"
        {"%s{X(Copies),-1,A,N}", TRUE, "3", 0},
        {"%s{anything(Copies),5,UTF8,none}", TRUE, "3", 0},
        {"%s{API(Copies),-1,A,N}", FALSE, "", 0},  // the name is of the settings source
        {"%s{X Copies),-1,A,N}", FALSE, "", 0},
        {"%s{X(Copies,-1,A,N}", FALSE, "", 0},
        {"%s{X(Copies),-1,A}", FALSE, "", 0},      // three commas are needed
        {"%s{X(Copies),-1,A,N", FALSE, "", 0},     // and a "}" behind the third
        {"%s{X(Copies),1234,A,N}", FALSE, "", 0},  // LEN has fewer than four characters
        {"%s{X(Copies),+12,A,N}", TRUE, "3", 0},
        {"%s{X(ABCDEFGHIJKLMNOPQRSTUVWXYZ012345),-1,A,N}", FALSE, "", 0},  // 32 characters
        {"%s{X(ABCDEFGHIJKLMNOPQRSTUVWXYZ01234),-1,A,N}", TRUE, "", 0},    // 31: unknown, empty
        {"%s{API(username),-1,A,N}", TRUE, "", 0},                         // names match with their case
        {"%s{X(PBMode),2,A,N}", TRUE, "1I", 0},                            // LEN cuts
        {"%s{X(PBMode),0,A,N}", TRUE, "", 0},
        {"%s{X(CP_Pattern),-5,A,N}", TRUE, "OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF", 0},  // negative: the full room
        {"%s{X(CP_Pattern),5,A,N}", TRUE, "OFF,O", 0},
        {"%s{X(JobNameCustom),-1,A,N}", FALSE, "", 0},
        {"%s{API(JobNameCustom),-1,A,N}", FALSE, "", 0},
    };
    for (const Case& c : cases) {
        Expansion e = Expand(c.text);
        EXPECT_EQ(e.ok, c.ok) << c.text;
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_EQ(e.cipher, c.cipher) << c.text;
    }
}

TEST_F(PjlPlaceholder, CipherField) {
    // Two digits make the sizes below easy to follow: "12" is 2 bytes in plain text, and AES pads
    // it to one block of 16 bytes, written as 32 hex digits.
    dm().nCopies = 12;
    // The cipher word is matched loosely: "des" in lower case and "AESX" are both accepted. An
    // unknown word such as "RSA" is no error and sends the plain value.
    struct Case {
        const char* text;
        int cipher;
        size_t length;
    } cases[] = {
        {"%s{X(Copies),5,A,des}", PJL_CIPHER_DES, 72},  // DES makes LEN 72 and is sent raw
        {"%s{X(Copies),-1,A,AESX}", PJL_CIPHER_AES, 32},
        {"%s{X(Copies),-1,A,RSA}", PJL_CIPHER_NONE, 2},
    };
    for (const Case& c : cases) {
        // The model has to offer the cipher as well. The RSA row loads an AES model, so its plain
        // result comes from the placeholder's word and not from a model without encryption.
        UseModel({"", c.cipher == PJL_CIPHER_DES ? "DES" : "AES"});
        Expansion e = Expand(c.text);
        ASSERT_TRUE(e.ok) << c.text;
        EXPECT_EQ(e.cipher, c.cipher) << c.text;
        EXPECT_EQ(e.value.size(), c.length) << c.text;
    }
    // Without "MachineEncryption" the value goes in plain text whatever the placeholder asks.
    UseModel({"", ""});
    Expansion plain = Expand("%s{X(Copies),-1,A,AES}");
    EXPECT_EQ(plain.value, "12");
}

TEST_F(PjlPlaceholder, AesValueIsSentAsUpperCaseHexAndDecodesBack) {
    UseModel({"", "AES"});
    // The stored length is the one PutSecret returns for the encoded secret, not the 16 characters
    // of the password; decoding depends on it.
    dm().nSecPasswordLen = PutSecret(dm().bySecPassword, sizeof dm().bySecPassword, "0123456789abcdef");
    Expansion e = Expand("%s{X(SecPassword),-1,A,AES}");
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.value.size(), 64u);  // 16 bytes pad to 32, written as 64 digits
    std::vector<BYTE> raw;
    for (size_t i = 0; i < e.value.size(); i += 2) {
        // The case of the digits is tested on its own because std::stoi accepts lower-case hex too
        // and would hide a change.
        ASSERT_TRUE(std::isxdigit(e.value[i]) && !std::islower(e.value[i]) && !std::islower(e.value[i + 1]));
        raw.push_back(static_cast<BYTE>(std::stoi(e.value.substr(i, 2), nullptr, 16)));
    }
    // Decryption works in place: 32 bytes of cipher text in a buffer of 64, the two sizes given to
    // the call below.
    raw.resize(64, 0);
    // Without an "OpMachine" value the machine key name is empty, and an empty name takes the first
    // row of the machine table.
    LONG key = -1, model = -1;
    Pjl_ChooseAesKeyIds(&devOption(), Rdr_DeviceOptions(), &key, &model);
    EXPECT_EQ(key, Pjl_GetEncryptionSettings()->aesMachines.rows[0].keyId);
    EXPECT_EQ(model, Pjl_GetEncryptionSettings()->aesMachines.rows[0].modelId);
    DWORD n = AesDecryptText(raw.data(), 32, 64, nullptr, key, model);
    // The returned length excludes the padding, so 16 characters are compared although 32 bytes
    // were decrypted.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(raw.data()), n), "0123456789abcdef");
}

TEST_F(PjlPlaceholder, JobAndIdentityValues) {
    PutWide(pdev->szDocName, sizeof pdev->szDocName, u"Q3 \"final\"\n\u00DCbersicht");
    // Exactly 26 characters are copied with no terminator; the end of the text relies on the rest
    // of the field being zero.
    std::memcpy(pdev->szJobIdText, "ACDE48123456202601011200AB", 26);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    // The stamp is local time as eight digits, with month and day padded: 7 March ends in "0307".
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    EXPECT_EQ(Value("DateStamp", "API"), date);
    EXPECT_EQ(Value("JobName", "API", "-1", "UTF8"),
              "Q3 final\xC3\x9C"
              "bersicht");
    EXPECT_EQ(Value("JobName", "API", "-1", "SJIS"),
              "Q3 final\xDC"
              "bersicht");
    // LEN counts characters after the filter. Cutting first would spend one of the six on the
    // quote and give "Q3 fi".
    EXPECT_EQ(Value("JobName", "API", "6"), "Q3 fin");
    // A name belongs to one source: JobName answers to API and fails under X, and DriverJobId the
    // other way round.
    EXPECT_TRUE(Fails("JobName"));
    EXPECT_EQ(Value("DriverJobId"), "ACDE48123456202601011200AB");
    EXPECT_TRUE(Fails("DriverJobId", "API"));
}

TEST_F(PjlPlaceholder, AuthenticationBoxAndAccountValues) {
    OEMDEV& s = dm();
    PutWide(&s.szSecurePrintId, sizeof s.szSecurePrintId, u"4711");
    PutWide(&s.szBoxNum, sizeof s.szBoxNum, u"012");
    PutWide(&s.szBoxFileName, sizeof s.szBoxFileName, u"Plan \"B\"\r\n.pdf");
    PutWide(&s.szRecipientUserName, sizeof s.szRecipientUserName, u"m\u00FCller");
    PutWide(&s.szDepartmentName, sizeof s.szDepartmentName, u"Sales\x1B");
    PutWide(&s.szEmailAddress, sizeof s.szEmailAddress, u"ops@example.org");
    PutWide(&s.szTreeDomainName, sizeof s.szTreeDomainName, u"CORP");
    PutWide(&s.szExpenseCode, sizeof s.szExpenseCode, u"E-77");
    // AccessNumber reads this field. The quote in the middle is dropped and the digits close up,
    // so four stored bytes become "123".
    std::memcpy(s.szInitializeCode, "12\"3", 4);
    s.nServerSetting = 2;
    s.nSecPasswordLen = PutSecret(s.bySecPassword, sizeof s.bySecPassword, "a\\\\b");
    s.nRecipientPasswordLen = PutSecret(s.byRecipientPassword, sizeof s.byRecipientPassword, "rpw");
    // The quote and line end are inside the encoded secret, so the filter can find them only after
    // decoding; the value sent is "dpw".
    s.nDepartmentPasswordLen = PutSecret(s.byDepartmentPassword, sizeof s.byDepartmentPassword, "dpw\"\r\n");
    s.nCopyProtectPasswordLen = PutSecret(s.byCopyProtectPassword, sizeof s.byCopyProtectPassword, "cpw");
    s.nExpenseCodePasswordLen = PutSecret(s.byExpenseCodePassword, sizeof s.byExpenseCodePassword, "epw");
    // The charset is a column because one field is read twice: the name with the umlaut gives two
    // bytes for it in UTF8 and one byte in A.
    struct Case {
        const char* name;
        const char* charset;
        const char* value;
    } cases[] = {
        {"SecurePrintId", "A", "4711"},
        {"BoxNum", "A", "012"},
        {"BoxFileName", "A", "Plan B.pdf"},
        {"RecipientUserName", "UTF8", "m\xC3\xBCller"},
        {"RecipientUserName", "A", "m\xFCller"},
        {"PublicUser", "A", "Public"},
        {"DepartmentName", "A", "Sales"},
        {"AccessNumber", "A", "123"},
        {"EmailAddress", "A", "ops@example.org"},
        {"ServerSetting", "A", "2"},
        {"TreeDomainName", "A", "CORP"},
        {"ExpenseCode", "A", "E-77"},
        {"SecPassword", "A", "a\\\\b"},  // a password keeps its backslash pair
        {"RecipientPassword", "A", "rpw"},
        {"DepartmentPassword", "A", "dpw"},
        {"CSE_Password", "A", "cpw"},
        {"ExpenseCodePassword", "A", "epw"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.name, "X", "-1", c.charset), c.value) << c.name;
    EXPECT_TRUE(Fails("SecPassword", "API"));
    // A stored secret that does not decode gives an empty value, and the placeholder succeeds.
    s.nSecPasswordLen = 17;
    EXPECT_EQ(Value("SecPassword"), "");
}

TEST_F(PjlPlaceholder, MiddleServerLoginValues) {
    auto* login = reinterpret_cast<MiddleServerInput*>(pdev->MiddleServerLogin);
    std::memcpy(login->szSettingName, "SCREEN-7", 8);
    login->nFields = 12;  // more than the input holds
    // Stores one encrypted login value: the whole zero-padded buffer of the given size is
    // encrypted in place and copied to its offset in the field, and the resulting length goes in
    // as a 16-bit number at its own offset. The plain text has to be shorter than the size, which
    // must also leave room for the cipher's padding.
    auto put = [&](int field, DWORD at, DWORD size, DWORD lengthAt, const std::string& plain) {
        std::vector<BYTE> b(size, 0);
        std::memcpy(b.data(), plain.data(), plain.size());
        DWORD n = EncryptWithAES(printer, b.data(), size);
        // Holds for an empty text too, which still encrypts to a padded block. A failure here
        // leaves the lambda, not the test, so later checks still run.
        ASSERT_GT(n, 0u) << plain;
        std::memcpy(login->Fields[field] + at, b.data(), size);
        WORD len = static_cast<WORD>(n);
        std::memcpy(login->Fields[field] + lengthAt, &len, 2);
    };
    // The key text starts at offset 0 of the field and the kind byte selects which value layout
    // the placeholders read from it.
    auto kind = [&](int field, BYTE k, const char* key) {
        login->Fields[field][LOGIN_FIELD_KIND] = k;
        std::memcpy(login->Fields[field], key, std::strlen(key));
    };
    kind(0, 1, "user-note");
    put(0, 36, 401, 438, "Hello \\\\ \"World\"");
    kind(1, 2, "cost");
    put(1, 36, 17, 54, "-42");
    kind(2, 3, "rush");
    put(2, 36, 17, 54, "0");
    kind(3, 4, "when");
    // For a date field this second kind is appended to the type word: 4 gives "DATEANDTIME4".
    // Field 6 carries 5, for which the type placeholder fails.
    login->Fields[3][LOGIN_DATE_KIND] = 4;
    // Each date part is its own encrypted text with its own length. The year starts at 37, and
    // from the month at 56 on the parts follow every 20 bytes, so the offsets cannot be computed
    // from the year's.
    put(3, 37, 17, 54, "2026");
    put(3, 56, 17, 74, "7");
    put(3, 76, 17, 94, "5");
    put(3, 96, 17, 114, "9");
    put(3, 116, 17, 134, "3");
    // The sign is stored with the zone hour alone. The minutes below are stored as "30" but are
    // expected as "-30", so they take their sign from this value.
    put(3, 136, 17, 154, "-9");
    put(3, 156, 17, 174, "30");
    kind(4, 6, "choice");
    put(4, 36, 33, 70, "opt-a");
    kind(5, 7, "none");
    kind(6, 4, "badkind");
    login->Fields[6][LOGIN_DATE_KIND] = 5;

    // The composer's control index counts from zero, while InpControlNumber counts from one: index
    // 3 is sent as "4".
    PjlComposerState* st = Pjl_ComposerState(pdev);
    struct Case {
        DWORD control;
        const char* name;
        const char* value;  // null: fails
    } cases[] = {
        {0, "InpControlCount", "10"},      {0, "InterimScreenID", "SCREEN-7"},
        {0, "InpControlNumber", "1"},      {0, "InpControlID", "user-note"},
        {0, "InpControlType", "STRING"},   {0, "InpStringValue", "Hello \\\\ World"},
        {1, "InpControlType", "NUMERIC"},  {1, "InpNumericValue", "-42"},
        {2, "InpControlType", "TOGGLE"},   {2, "InpToggleValue", "false"},
        {3, "InpControlNumber", "4"},      {3, "InpControlType", "DATEANDTIME4"},
        {3, "InpDateTimeYear", "2026"},    {3, "InpDateTimeMonth", "07"},
        {3, "InpDateTimeDay", "05"},       {3, "InpDateTimeHour", "09"},
        {3, "InpDateTimeMinute", "03"},    {3, "InpDateTimeTZHour", "-09"},
        {3, "InpDateTimeTZMinute", "-30"}, {4, "InpControlType", "STATICSELECT"},
        {4, "InpSelectionID", "opt-a"},    {5, "InpControlType", nullptr},
        {6, "InpControlType", nullptr},    {10, "InpControlID", nullptr},  // beyond the input's ten fields
        {10, "InpStringValue", nullptr},
    };
    for (const Case& c : cases) {
        st->nInputControl = c.control;
        if (c.value == nullptr)
            EXPECT_TRUE(Fails(c.name)) << c.name << " " << c.control;
        else
            EXPECT_EQ(Value(c.name), c.value) << c.name << " " << c.control;
    }
    // A zone hour of "-0" is written 00, its minutes keep the sign; an empty year is no year.
    put(3, 136, 17, 154, "-0");
    put(3, 37, 17, 54, "");
    // The loop ended on index 10, which is beyond the fields, so the date field has to be selected
    // again before its values are read.
    st->nInputControl = 3;
    EXPECT_EQ(Value("InpDateTimeTZHour"), "00");
    EXPECT_EQ(Value("InpDateTimeTZMinute"), "-30");
    // With a positive hour the minutes lose their sign, which shows that it is worked out anew
    // from the hour at every expansion.
    put(3, 136, 17, 154, "5");
    EXPECT_EQ(Value("InpDateTimeTZMinute"), "30");
    EXPECT_EQ(Value("InpDateTimeYear"), "");
}

// A per-page list head (64-bit layout) with its items, as the per-page code keeps the one in use.
struct PerPageList {
    // The head is kept as raw bytes because its fields are not aligned: the item count is at
    // offset 34 and the item pointer at 38. They are therefore written with memcpy.
    std::vector<BYTE> head = std::vector<BYTE>(118, 0);
    std::vector<BYTE> items;
    // Items are 1236 bytes each and start zeroed. The head stores a pointer into this vector, so
    // the vector must not be resized afterwards, and a copy of the struct would still point at the
    // first one's items.
    explicit PerPageList(DWORD count) : items(count * 1236, 0) {
        std::memcpy(head.data() + 34, &count, 4);
        BYTE* p = items.data();
        std::memcpy(head.data() + 38, &p, sizeof p);
    }
    // The index is not checked and must be below the count given to the constructor.
    BYTE* item(DWORD i) { return items.data() + i * 1236; }
};

TEST_F(PjlPlaceholder, PerPageValues) {
    PerPageList list(3);
    WORD sheets = 3;
    std::memcpy(list.item(2) + 796, &sheets, 2);
    // Item 1 gets a single sheet, for which PPSInsertPages fails below, while the 3 sheets of item
    // 2 are sent as "3".
    sheets = 1;
    std::memcpy(list.item(1) + 796, &sheets, 2);
    PutWide(list.item(2) + 800, 128, u"Blue \"cover\"");
    // The item index counts from zero. PPSIndex adds one and PPSIndex3 adds three, so 2 gives "3"
    // and "5".
    pdev->nPerPageItem = 2;
    EXPECT_EQ(Value("PPSIndex"), "3");
    EXPECT_EQ(Value("PPSIndex3"), "5");
    EXPECT_TRUE(Fails("PPSInsertPages"));  // no list being written
    EXPECT_TRUE(Fails("PPSUserMediaName"));
    pdev->pPerPageListInUse = list.head.data();
    EXPECT_EQ(Value("PPSInsertPages"), "3");
    EXPECT_EQ(Value("PPSUserMediaName"), "Blue cover");
    pdev->nPerPageItem = 1;
    EXPECT_TRUE(Fails("PPSInsertPages"));
    // Index 3 equals the item count and is the first one past the list, so the lookup must fail
    // instead of reading behind the items.
    pdev->nPerPageItem = 3;
    EXPECT_TRUE(Fails("PPSUserMediaName"));
    // The list is local to the test and is destroyed before the fixture's teardown runs, so the
    // device record must not keep pointing at it.
    pdev->pPerPageListInUse = nullptr;
}

TEST_F(PjlPlaceholder, PaperTrayAndMediaValues) {
    // This switch turns on media per tray. Without it the tray's own fields are ignored, as the
    // end of this test shows.
    UseModel({"  MediaTypeDetail = Enable\n", "AES"});
    OEMDEV& s = dm();
    s.nPaperSize = 9;
    s.nOutPaperSize = 9;
    s.nDefaultSource = 258;
    // The job's media 4 and the tray row's 7 differ, so the expected words show which field was
    // read: MediaType gives HEAVY1 from the job and FCTrayMediaType gives COATED1 from the row of
    // tray 258.
    s.nMediaType = 4;
    s.PTInfoEach[1].nValue = 258;
    s.PTInfoEach[1].nPaperType2 = 7;
    s.PTInfoEach[1].nPaperWeight = 2;
    s.PTInfoEach[1].nPaperColor = 4;
    s.PTInfoEach[1].nPaperPrePunched = 1;
    s.nFrontCoverTray = 0x7FFF;
    // No tray has this code. The tray word itself fails, while the media words for the same tray
    // still succeed with their fallbacks.
    s.nBackCoverTray = 999;
    s.nOHPTray = 0x7FFF;
    s.nOutBin = 2;
    s.bPaperArrangement = 1;
    struct Case {
        const char* name;
        const char* value;  // null: fails
    } cases[] = {
        {"OutPaperSize", "A4"},
        {"InTray", "TRAY2"},
        {"MediaType", "HEAVY1"},
        {"MediaWeight", "64-105"},
        {"MediaColor", "PINK"},
        {"OutputTray", "STACKER"},
        {"PaperArrangement", "ALTERNATE"},
        {"FrontCoverTray", "TRAY2"},  // 0x7FFF stands for the source tray
        {"BackCoverTray", nullptr},
        {"OHPOpTray", ""},  // 0x7FFF kept: the "same as body" row, which has no text
        {"FCTrayMediaType", "COATED1"},
        {"FCTrayMediaWeight", "64-105"},
        {"FCTrayMediaColor", "PINK"},
        {"FCTrayMediaPrePunched", "ON"},
        {"BCTrayMediaType", "NOSET"},  // a tray without a row has media 0, which no list names
        {"BCTrayMediaPrePunched", "OFF"},
        {"UserMediaName", nullptr},
    };
    for (const Case& c : cases) {
        if (c.value == nullptr)
            EXPECT_TRUE(Fails(c.name)) << c.name;
        else
            EXPECT_EQ(Value(c.name), c.value) << c.name;
    }
    s.nOutBin = 9;
    EXPECT_EQ(Value("OutputTray"), "AUTO");  // an unknown bin takes the row of code 0
    // This source is expanded to an empty text with success, unlike the unknown back cover tray in
    // the table, which fails.
    s.nDefaultSource = 261;
    EXPECT_EQ(Value("InTray"), "");
    EXPECT_TRUE(Fails("MediaWeight", "API"));
    // In the table above UserMediaName failed with no entry filled in. Now that one is, the name
    // is sent without its line end and quotes.
    s.TrayEntryNameSetInfo.InTaryEntryName[0].nEntryNameIndex = 3;
    PutWide(&s.TrayEntryNameSetInfo.InTaryEntryName[0].szValueEntryName, 256, u"Letterhead\r\n\"blue\"");
    EXPECT_EQ(Value("UserMediaName"), "Letterheadblue");
    // The source tray's media type in the model's list; the first tray of the tray table answers from
    // its own fields, with media per tray from the per-tray field.
    LONG index = -1;
    s.nDefaultSource = 258;
    ASSERT_TRUE(Rdr_GetSourceMediaIndex(&s, &index));
    // The result is a position in the model's media list and not a media code: the tray holds code
    // 7 and the position is 2.
    EXPECT_EQ(index, 2);
    s.nDefaultSource = 7;
    s.PTInfoAuto.nPaperType2 = 1;
    EXPECT_EQ(Rdr_TrayMediaType(0x7FFF, &s), 1);
    // Code 99 is not in the model's list, so there is no position to return and the call reports
    // failure.
    s.PTInfoAuto.nPaperType2 = 99;
    EXPECT_FALSE(Rdr_GetSourceMediaIndex(&s, &index));
    UseModel({"", "AES"});  // without media per tray
    EXPECT_TRUE(Fails("MediaWeight"));
    // The tray field still holds 99 from above, so getting 4 proves that the per-tray value is no
    // longer read.
    EXPECT_EQ(Rdr_TrayMediaType(0x7FFF, &s), 4);  // the job's media type
}

TEST_F(PjlPlaceholder, CustomPaperSizes) {
    OEMDEV& s = dm();
    s.nPaperSize = 8;
    s.nOutPaperSize = 8;
    EXPECT_EQ(Value("CustomPaperWidthI"), "11693");  // 297.0 mm
    EXPECT_EQ(Value("CustomPaperHeightM"), "4200");
    // Code 256 takes its size from the user-defined fields, in tenths of a millimetre, and the
    // result is held within the model's limits in both directions.
    s.nPaperSize = s.nOutPaperSize = 256;
    s.sizOutUserDefPaperMM.cx = 3500;
    s.sizOutUserDefPaperMM.cy = 1000;
    EXPECT_EQ(Value("CustomPaperWidthM"), "3200");   // wider than the model's maximum
    EXPECT_EQ(Value("CustomPaperHeightM"), "1270");  // shorter than its minimum
    EXPECT_EQ(Value("OutPaperSize"), "CUSTOMPAPER0");
    // Codes from 512 up are numbered papers and the number is the code less 511, so 514 gives 3.
    // Code 256 stands apart as number 0.
    s.nOutPaperSize = 514;
    EXPECT_EQ(Value("OutPaperSize"), "CUSTOMPAPER3");
}

TEST_F(PjlPlaceholder, CustomPaperTableValues) {
    UseModel({"  SetCustomPaper_Device = Enable\n", "AES"});
    // One table holds both kinds of paper: the local entries come first and those read from the
    // device follow, so with two local entries the device's start at index 2.
    CustomPaperBlock* table = Pjl_CustomPaperTable(pdev);
    table->nLocal = 2;
    // Sizes in the table are thousandths of a millimetre, whatever the unit. 210000 is sent as
    // 2100 tenths of a millimetre, and 101600 with the inch unit as 4000 thousandths of an inch.
    auto entry = [&](int i, const char16_t* name, LONG w, LONG l, WORD code, WORD unit) {
        CustomPaperEntry& e = table->Entries[i];
        PutWide(e.szName, sizeof e.szName, name);
        e.nWidth = w;
        e.nLength = l;
        e.wPaperCode = code;
        e.wUnit = unit;
    };
    entry(0, u"Banner", 210000, 900000, 512, 0);  // millimetre entry
    entry(1, u"Card", 101600, 152400, 513, 1);    // inch entry (4 x 6 in)
    // The device-registered papers: a 2,252-byte value with two entries.
    std::vector<BYTE> data(12 + 2 * 112, 0);
    // The value has a 12-byte head with the entry count at offset 4, followed by entries of 112
    // bytes.
    DWORD count = 2;
    std::memcpy(data.data() + 4, &count, 4);
    // Device sizes are tenths of a millimetre and are multiplied by 100 on loading: 2500 becomes
    // 250000. Names are single-byte text here, in contrast to the wide names of the local entries.
    auto device = [&](int i, const char* name, LONG w, LONG l, WORD code) {
        BYTE* e = data.data() + 12 + i * 112;
        std::memcpy(e + 4, name, std::strlen(name));
        std::memcpy(e + 56, &w, 4);
        std::memcpy(e + 60, &l, 4);
        std::memcpy(e + 104, &code, 2);
    };
    device(0, "Device \"A\"", 2500, 3500, 521);
    device(1, "Device B", 3000, 4000, 522);
    // A changed entry reaches the table only after both steps: writing the printer's stored value
    // and loading it again.
    auto store = [&] {
        ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(u"M-CustomPaperData"), REG_BINARY, data.data(),
                                  static_cast<DWORD>(data.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
        Rdr_LoadCustomPaperData(pdev);
    };
    store();
    ASSERT_EQ(table->nDevice, 2);
    EXPECT_EQ(table->Entries[2].nWidth, 250000);
    EXPECT_EQ(table->Entries[2].nImageBottom, 350000);
    EXPECT_EQ(table->Entries[3].wPaperCode, 522);

    // The current paper counts from one over the whole table, local entries first, so number 3 is
    // Entries[2]. It is not the number sent: for device papers that comes from the paper code, 521
    // - 511 = 10.
    PjlComposerState* st = Pjl_ComposerState(pdev);
    struct Case {
        DWORD number;
        const char *no, *unit, *width, *height;
    } cases[] = {
        {1, "1", "M", "2100", "9000"},
        {2, "2", "I", "4000", "6000"},
        {3, "10", "M", "2500", "3500"},  // paper code 521 gives number 10
        {4, "11", "M", "3000", "4000"},
    };
    for (const Case& c : cases) {
        st->nCustomPaper = c.number;
        EXPECT_EQ(Value("CustomPaperNo"), c.no) << c.number;
        EXPECT_EQ(Value("CustomPaperUnit"), c.unit) << c.number;
        EXPECT_EQ(Value("CustomPaperWidth"), c.width) << c.number;
        EXPECT_EQ(Value("CustomPaperHeight"), c.height) << c.number;
    }
    // A device reply with sizes at the ends of their range: worked in 64 bits, no negative size, and
    // the width the job header names within the model's limit.
    device(0, "Huge", 0x7FFFFFFF, -0x7FFFFFFF - 1, 521);
    store();
    // The product with 100 exceeds 32 bits and is held at the largest LONG, while the negative
    // length becomes 0.
    EXPECT_EQ(table->Entries[2].nWidth, 0x7FFFFFFF);
    EXPECT_EQ(table->Entries[2].nLength, 0);
    st->nCustomPaper = 3;
    EXPECT_EQ(Value("CustomPaperWidth"), "3200");
    // A length of 0 is sent as it is and not raised to the model's minimum, unlike the job's own
    // custom size in the test before.
    EXPECT_EQ(Value("CustomPaperHeight"), "0");
    // The ordinary entry has to come back, because the output paper name below is looked up in the
    // device entry with code 521.
    device(0, "Device \"A\"", 2500, 3500, 521);
    store();
    // No entry has this number. The size fails, but the unit still answers with its default,
    // millimetres.
    st->nCustomPaper = 30;
    EXPECT_TRUE(Fails("CustomPaperWidth"));
    EXPECT_EQ(Value("CustomPaperUnit"), "M");
    // The name of a device-registered output paper.
    dm().nPaperSize = dm().nOutPaperSize = 521;
    EXPECT_EQ(Value("CustomPaperNameString"), "Device A");
    dm().nOutPaperSize = 524;  // number 13: no such device entry
    EXPECT_TRUE(Fails("CustomPaperNameString"));
    dm().nOutPaperSize = 9;
    EXPECT_TRUE(Fails("CustomPaperNameString"));
    // Reloading starts the device entries anew; a count beyond the value is not trusted.
    count = 40;
    std::memcpy(data.data() + 4, &count, 4);
    SetPrinterDataW(printer, const_cast<LPWSTR>(u"M-CustomPaperData"), REG_BINARY, data.data(),
                    static_cast<DWORD>(data.size()));
    Rdr_LoadCustomPaperData(pdev);
    EXPECT_EQ(table->nDevice, 2);
}

TEST_F(PjlPlaceholder, FinishingAndLayoutValues) {
    UseModel({"  BookletPrint = Driver\n", "AES"});
    OEMDEV& s = dm();
    // Several rows show which field wins. A horizontal shift flag of 0 turns 30 into -30 and 1
    // keeps the sign. SheetsOffset picks its source by collation first: with it on, the copies
    // field or the sheets field depending on the sort offset; with it off, the job's copy count or
    // the separate sort-off field.
    struct Case {
        const char* name;
        // A plain function pointer, so the setters cannot capture anything and change the settings
        // through their argument alone.
        void (*set)(OEMDEV&);
        const char* value;
    } cases[] = {
        {"Duplex", [](OEMDEV& d) { d.nDuplex = 1; }, "OFF"},
        {"Duplex", [](OEMDEV& d) { d.nDuplex = 2; }, "ON"},
        {"Duplex", [](OEMDEV& d) { d.nDuplex = 3; }, "ON"},
        {"Binding", [](OEMDEV& d) { d.nBinding = 16; }, "RIGHT"},
        {"Binding", [](OEMDEV& d) { d.nBinding = 6; }, "TOP"},
        {"Binding", [](OEMDEV& d) { d.nBinding = 3; }, "LEFT"},
        {"HolePunch", [](OEMDEV& d) { d.bPunch = 1, d.nPunchNum = 8; }, "3"},
        {"HolePunch", [](OEMDEV& d) { d.bPunch = 1, d.nPunchNum = 13; }, "10"},
        {"HolePunch", [](OEMDEV& d) { d.bPunch = 1, d.nPunchNum = 3; }, "OFF"},
        {"HolePunch", [](OEMDEV& d) { d.bPunch = 0, d.nPunchNum = 8; }, "OFF"},
        {"PBMode", [](OEMDEV& d) { d.bPerfectBinding = 0; }, ""},
        {"PBMode", [](OEMDEV& d) { d.bPerfectBinding = 1, d.nCoverMode = 4; }, "3IN1"},
        {"PBMode", [](OEMDEV& d) { d.bPerfectBinding = 1, d.nCoverMode = 9; }, "BLANK"},
        {"PBDuplex", [](OEMDEV& d) { d.bPerfectBinding = 1, d.bCoverDuplex = 1; }, "ON"},
        {"PBTrim", [](OEMDEV& d) { d.bPerfectBinding = 1, d.bCoverTrim = 0; }, "OFF"},
        {"PBSpin", [](OEMDEV& d) { d.bPerfectBinding = 1, d.nSpinWidth_mm = 14; }, "14"},
        {"PBSpin", [](OEMDEV& d) { d.bPerfectBinding = 0; }, ""},
        {"PBTray", [](OEMDEV& d) { d.bPerfectBinding = 1, d.nCoverTray = 35; }, "PBTRAY,NOSET,NOSET,NOSET"},
        {"PBTray", [](OEMDEV& d) { d.bPerfectBinding = 1, d.nCoverTray = 22; }, "PITRAY2,NOSET,NOSET,NOSET"},
        {"PBTray",
         [](OEMDEV& d) {
             // The tray row is the tray number less one: tray 2 reads PTInfoEach[1]. Its type 7,
             // weight 1 and colour 9 fill the second to fourth words after the tray's own.
             d.bPerfectBinding = 1, d.nCoverTray = 2;
             d.PTInfoEach[1].nPaperType2 = 7, d.PTInfoEach[1].nPaperWeight = 1, d.PTInfoEach[1].nPaperColor = 9;
         },
         "TRAY2,COATED1,52-63,TRAY2"},  // an unlisted colour gives the tray word
        {"PBTray", [](OEMDEV& d) { d.bPerfectBinding = 1, d.nCoverTray = 15; }, "TRAY15,TRAY15,TRAY15,TRAY15"},
        {"TISInfo", [](OEMDEV& d) { d.bTABImageShift = 1, d.nTABWidth_mm = 13; }, "13"},
        {"TISInfo", [](OEMDEV& d) { d.bTABImageShift = 0; }, ""},
        {"PIFrontPage", [](OEMDEV& d) { d.CoverMFP.nPIFCoverNum = 2; }, "2"},
        {"PIBackPage", [](OEMDEV& d) { d.CoverMFP.nPIBCoverNum = 1; }, ""},
        {"DivideFinish", [](OEMDEV& d) { d.nPageLoopNum = 25; }, "25"},
        {"ImgShiftMFP_FrontH", [](OEMDEV& d) { d.ImgShiftFronSide.nX = 30, d.ImgShiftFronSide.byHShift = 0; }, "-30"},
        {"ImgShiftMFP_FrontV", [](OEMDEV& d) { d.ImgShiftFronSide.nY = 12, d.ImgShiftFronSide.byVShift = 1; }, "12"},
        {"ImgShiftMFP_BackH", [](OEMDEV& d) { d.ImgShiftBackSide.nX = 7, d.ImgShiftBackSide.byHShift = 1; }, "7"},
        {"ImgShiftMFP_BackO", [](OEMDEV& d) { d.ImgShiftBackSide.nOffset = -4; }, "-4"},
        {"Copies", [](OEMDEV& d) { d.nCopies = 999; }, "999"},
        {"CopiesOffset", [](OEMDEV& d) { d.bOffset_SortOn = 2, d.bOffset_SortOnSheetsCopies = 1; }, "1"},
        {"CopiesOffset", [](OEMDEV& d) { d.bOffset_SortOn = 1, d.Offset_SortOnCopies = 5; }, "5"},
        {"SheetsOffset", [](OEMDEV& d) { d.bCollate = 1, d.bOffset_SortOn = 1, d.Offset_SortOnCopies = 6; }, "6"},
        {"SheetsOffset", [](OEMDEV& d) { d.bCollate = 1, d.bOffset_SortOn = 0, d.Offset_SortOnSheets = 8; }, "8"},
        {"SheetsOffset", [](OEMDEV& d) { d.bCollate = 0, d.bOffset_SortOffCopiesRelay = 1, d.nCopies = 4; }, "4"},
        {"SheetsOffset",
         [](OEMDEV& d) { d.bCollate = 0, d.bOffset_SortOffCopiesRelay = 0, d.Offset_SortOffSheets = 9; }, "9"},
    };
    for (const Case& c : cases) {
        // Clearing first keeps a row from inheriting fields of the previous one. Perfect binding,
        // for example, is set by many rows and would change the result of those that expect it
        // off.
        std::memset(&s, 0, sizeof s);
        c.set(s);
        EXPECT_EQ(Value(c.name), c.value) << c.name;
    }
    // With the driver no longer making the booklet, duplex value 4 is sent as OFF.
    UseModel({"", "AES"});  // the booklet made by the printer
    std::memset(&s, 0, sizeof s);
    s.nDuplex = 4;
    EXPECT_EQ(Value("Duplex"), "OFF");
}

TEST_F(PjlPlaceholder, StapleWords) {
    // The pitch column is the model's StapleWidth switch, the others are job fields. Without the
    // switch the width is ignored, even an odd one such as 9. With it, two-point words end in 3
    // less the width, so width 0 gives PITCH3 and width 2 gives PITCH1. The fold row gives CENTER
    // although stapling is off.
    struct Case {
        bool pitch;
        BYTE on, mode, width, fold;
        const char* word;
    } cases[] = {
        {false, 0, 5, 0, 1, "CENTER"},
        {false, 0, 5, 0, 0, "OFF"},
        {false, 1, 3, 9, 0, "LEFT1POINT"},
        {false, 1, 4, 0, 0, "RIGHT1POINT"},
        {false, 1, 6, 7, 0, "ANY2POINT"},
        {true, 1, 5, 0, 0, "ANY2POINTPITCH3"},
        {true, 1, 6, 1, 0, "ANY2POINTPITCH2"},
        {true, 1, 7, 2, 0, "ANY2POINTPITCH1"},
        {true, 1, 3, 2, 0, "LEFT1POINT"},
        {true, 1, 3, 3, 0, "OFF"},  // an unknown pitch turns stapling off
        {true, 1, 9, 0, 0, "OFF"},
    };
    // The model is loaded again only when the switch changes. The first flag is needed because the
    // initial pitch value equals that of the first row, which would otherwise run without a model
    // of its own.
    bool loaded = false, pitch = false;
    for (const Case& c : cases) {
        if (!loaded || pitch != c.pitch) UseModel({c.pitch ? "  StapleWidth = Enable\n" : "", "AES"});
        loaded = true, pitch = c.pitch;
        // The settings are not cleared between rows, so all four fields are written each time.
        dm().bStaple = c.on, dm().nStapleMode = c.mode, dm().nStapleWidth = c.width, dm().bCenterStapleFold = c.fold;
        EXPECT_EQ(Value("Staple"), c.word) << int(c.mode) << "/" << int(c.width);
    }
}

TEST_F(PjlPlaceholder, StampDateAndNumberingValues) {
    OEMDEV& s = dm();
    s.DateTimePageNo.bDateTime = 1;
    // Date formats count from zero and time formats from one: date 3 is sent as DATE4, while time
    // 2 is sent as TIME2.
    s.DPE_DateTime.wDateFormat = 3;
    s.DPE_DateTime.bTimeFormat = 1;
    s.DPE_DateTime.wTimeFormat = 2;
    // The start number is printed as signed, so the largest unsigned value is sent as "-1" in both
    // the header and the footer.
    s.dwHFE_StartNumber = 0xFFFFFFFFu;
    s.nNumberingColor = 2;
    s.DateTimePageNo.nPN_ChapterNum = 4;
    s.DevOvlInfo.DevOvlSurface.nDevOvlNo = 3;
    s.DevOvlInfo.DevOvlSurface.nDevOvlDensity = 80;
    s.DevOvlInfo.DevOvlBack.nDevOvlNo = 5;
    s.DevOvlInfo.DevOvlBack.nDevOvlDensity = 40;
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"DateStampType", "TYPE1"},         {"DPE_DateTimeDate", "DATE4"},
        {"DPE_DateTimeTime", "TIME2"},      {"HFE_HeadStartNum", "-1"},
        {"HFE_FootStartNum", "-1"},         {"NumberingColor", "BLUE"},
        {"DPE_PN_ChapterNum", "4"},         {"DevOvlSurfaceSelNameAsNumber", "3"},
        {"DevOvlBackSelNameAsNumber", "5"}, {"DevOvlBackSelDenValue", "40"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.name), c.value) << c.name;
    // Turning the time alone off gives the word OFF. Turning the whole date stamp off, further
    // down, makes both placeholders fail.
    s.DPE_DateTime.bTimeFormat = 0;
    EXPECT_EQ(Value("DPE_DateTimeTime"), "OFF");
    // With this flag the back side follows the surface overlay: the density changes from its own
    // 40 to 80.
    s.DevOvlInfo.bDevOvlSameSurface = 1;
    EXPECT_EQ(Value("DevOvlBackSelDenValue"), "80");
    s.DateTimePageNo.bDateTime = 0;
    EXPECT_TRUE(Fails("DPE_DateTimeDate"));
    EXPECT_TRUE(Fails("DPE_DateTimeTime"));
}

TEST_F(PjlPlaceholder, CopyProtectValues) {
    OEMDEV& s = dm();
    // Zeroes the job's settings in place; the reference stays valid because it refers to the same
    // memory.
    auto reset = [&] { std::memset(&s, 0, sizeof s); };
    reset();
    s.bStamp = s.bCopyProtect = s.bTimeDate = 1;
    // The two pattern lists have separate time switches: CP_Pattern looks at this field and
    // CP_Pattern2 at CP_DateTime.bTimeFormat.
    s.nTimeFormat = 1;
    EXPECT_EQ(Value("CP_Pattern"), "FIXED,DATE,TIME,OFF,OFF,OFF,OFF,OFF");
    // The eight slots are filled from the left and the rest are OFF, so an element that is off
    // leaves no gap. Numbering and job number appear in CP_Pattern2 and not in CP_Pattern,
    // although both are switched on.
    s.bSerialNo = s.bDistributionNumber = s.bJobNumber = 1;
    s.CP_DateTime.bTimeFormat = 0;
    EXPECT_EQ(Value("CP_Pattern"), "FIXED,DATE,TIME,SERIALNUMBER,OFF,OFF,OFF,OFF");
    EXPECT_EQ(Value("CP_Pattern2"), "FIXED,DATE,SERIALNUMBER,NUMBERING,JOBID,OFF,OFF,OFF");
    // Stamp type 1 turns the first word into ARBITRARY and takes the index from nRecordStamp; type
    // 0 maps nFixedStamp through a table.
    s.nStampType = 1;
    s.nRecordStamp = 6;
    EXPECT_EQ(Value("CP_Pattern2").substr(0, 10), "ARBITRARY,");
    EXPECT_EQ(Value("CP_PatIdx"), "6,0,0,0,0,0,0,0");
    // The fixed stamp's number is not its index: 1 is sent as 4 and 8 as 3.
    struct Idx {
        BYTE fixed;
        int index;
    } map[] = {{1, 4}, {3, 2}, {8, 3}, {5, 1}};
    s.nStampType = 0;
    for (const Idx& m : map) {
        s.nFixedStamp = m.fixed;
        EXPECT_EQ(Value("CP_PatIdx"), std::to_string(m.index) + ",0,0,0,0,0,0,0") << int(m.fixed);
    }
    // The stamp fields are still set, so the zeros come from this switch alone.
    s.bCopyProtect = 0;
    EXPECT_EQ(Value("CP_PatIdx"), "0,0,0,0,0,0,0,0");

    reset();
    EXPECT_TRUE(Fails("CP_Date"));
    EXPECT_TRUE(Fails("CP_Time2"));
    s.bTimeDate = 1;
    // Formats count from zero: 4 gives DATE5. The second date's format 9 names nothing and falls
    // back to DATE1.
    s.nDateFormat = 4;
    s.CP_DateTime.wDateFormat = 9;
    s.CP_DateTime.bTimeFormat = 1;
    s.CP_DateTime.wTimeFormat = 1;
    s.nPatternSize = 3;
    s.nPattern = 1;
    s.bCompositeMethod = 1;
    s.nCPE_CP_Placement = 1;
    s.nCPE_CP_Color = 7;
    // The sign becomes a letter and the amount follows it: density -1 is L1 and 2 is D2, contrast
    // -2 is M2.
    s.nCPE_CP_Density = -1;
    s.nCPE_CP_Contrast = -2;
    s.nAngle = 2;
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"CP_Date", "DATE5"},
        {"CP_Date2", "DATE1"},
        {"CP_Time", "OFF"},
        {"CP_Time2", "TIME1"},
        {"CP_PatSize", "LARGE"},
        {"CP_Effect", "EFFECT2"},
        {"CP_Composition", "COMPOSITION2"},
        {"CP_Color", "CYAN"},
        {"CP_Density", "DENSITYL1"},
        {"CP_Contrast", "CONTRASTM2"},
        {"CP_Angle", "315"},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.name), c.value) << c.name;
    // Without the composite method the copy-security stamp's fields apply, and the contrast is normal.
    s.bCompositeMethod = 0;
    // The composite fields still hold colour 7 and density -1, so MAGENTA and DENSITYD2 prove that
    // the other set is read.
    s.nCPE_SS_Color = 6;
    s.nCPE_SS_Density = 2;
    EXPECT_EQ(Value("CP_Color"), "MAGENTA");
    EXPECT_EQ(Value("CP_Density"), "DENSITYD2");
    EXPECT_EQ(Value("CP_Composition"), "COMPOSITION1");
    EXPECT_EQ(Value("CP_Contrast"), "CONTRASTN");

    // Copy-protect kind 2 with the repeatable stamp.
    UseModel({"  CopyProtect = TYPE2\n", "AES"});
    reset();
    s.bStamp = s.bCopyProtect = 1;
    s.nCSE_CopyProtectOp = 4;
    // The same pattern gave EFFECT2 above. Under this model kind with the repeatable stamp the
    // effect stays at EFFECT1 and the contrast at normal, whatever these fields hold.
    s.nPattern = 1;
    s.bCompositeMethod = 1;
    s.nCPE_CP_Contrast = 2;
    s.nFixedStamp = 103;
    EXPECT_EQ(Value("CP_Effect"), "EFFECT1");
    EXPECT_EQ(Value("CP_Contrast"), "CONTRASTN");
    // A fixed stamp above 100 is sent as the amount over 100: 103 gives index 3.
    EXPECT_EQ(Value("CP_PatIdx"), "3,0,0,0,0,0,0,0");
    EXPECT_EQ(Value("CP_Pattern").substr(0, 10), "ARBITRARY,");  // a fixed stamp above 100 is arbitrary
    // Expansion has a side effect here: the stamp type was 0 after the reset and is now stored as
    // 1 in the job's settings, so whatever reads them later sees an arbitrary stamp.
    EXPECT_EQ(s.nStampType, 1);
}

TEST_F(PjlPlaceholder, ColourAdjustmentByMode) {
    auto& c = dm().ColorAdjustMFP;
    c.BalanceAll.nCyan = 5;
    c.EachText.Balance.nCyan = -10;
    c.EachPhoto.Match.nBrightness = -3;
    c.EachEtcType2.Match.nContrast = 4;
    c.MatchAll.nSaturation = 2;
    dm().nMonoBrightness = -7;
    // The mode works in opposite ways for the two groups. Balance values such as cyan come from
    // the common set in mode 0 and from the per-object sets in mode 1; match values such as
    // brightness use the per-object sets in mode 0 and the common set in mode 1. The value outside
    // the active set is empty, not zero. Plain brightness in mode 0 is the monochrome setting, -7.
    struct Case {
        BYTE mode;
        const char* name;
        const char* value;
    } cases[] = {
        {0, "ColAdj_Cyan", "5"},
        {0, "ColAdj_CyanText", ""},
        {1, "ColAdj_Cyan", ""},
        {1, "ColAdj_CyanText", "-10"},
        {2, "ColAdj_Cyan", ""},
        {2, "ColAdj_CyanText", ""},
        {0, "ColAdj_BrightnessPhoto", "-3"},
        {0, "ColAdj_ContrastGraph", "4"},
        {1, "ColAdj_Saturation", "2"},
        {0, "ColAdj_Brightness", "-7"},
    };
    for (const Case& k : cases) {
        c.nMatchSettings = k.mode;
        EXPECT_EQ(Value(k.name), k.value) << k.name << " mode " << int(k.mode);
    }
}

TEST_F(PjlPlaceholder, TrayTableFollowsTheModel) {
    // An empty text and a null differ: 1003 is a known tray without a command word, 4242 is not in
    // the table.
    struct Case {
        LONG code;
        const char* text;
    } cases[] = {{7, "AUTO"}, {258, "TRAY2"}, {1002, "INSERTER2"}, {1003, ""}, {4242, nullptr}};
    for (const Case& c : cases) {
        LPCSTR text = Pjl_TrayCommandText(c.code);
        if (c.text == nullptr)
            EXPECT_EQ(text, nullptr) << c.code;
        else
            EXPECT_STREQ(text, c.text) << c.code;
    }
}

// The values of the settings the printer finishes: numbers as they are, the names of the printer's
// resident colour resources as the other names of the header are (a quote or line end of a name cannot
// end its command).
TEST_F(PjlPlaceholder, ValuesOfSettingsThePrinterFinishes) {
    OEMDEV& s = dm();
    // Switches are sent as ON or OFF and numbers as decimal digits with their sign, so the fields
    // here are a mix of both.
    s.nCM_CornerLength = 80, s.nCM_OffsetX = -5, s.bCM_WithDuplex = 1;
    s.DateTimePageNo.nNM_StartNum = 12, s.DateTimePageNo.nDT_FontSize = 3;
    s.nBlackOverPrint = 1, s.nTABWidth_mm = 110, s.nColAdj_ScrImage = 4;
    s.ColAdj_ColConfInfo.nIndex = 102, s.bCCD_AltCol = 0, s.nFrontCoverMode = 5;
    s.ImgShiftFronSide.nInterval2 = 7, s.nBackImgShiftOutOfs = 9;
    PutWide(&s.ColAdj_ColConfInfo.szName, sizeof s.ColAdj_ColConfInfo.szName, u"Press \u00E9");
    PutWide(&s.CCD_ToneCrvInfo.szName, sizeof s.CCD_ToneCrvInfo.szName, u"Curve \"1\"\r\n@PJL X");
    // The last row reads a name that was never set and expects success with an empty text.
    struct Case {
        const char* name;
        const char* charset;
        const char* value;
    } cases[] = {
        {"CM_CornerLength", "A", "80"},
        {"CM_OffsetX", "A", "-5"},
        {"CM_WithDuplex", "A", "ON"},
        {"NM_StartNum", "A", "12"},
        {"DT_FontSize", "A", "3"},
        {"BlackOverPrintMode", "A", "1"},
        {"TabWidth", "A", "110"},
        {"ColAdj_ScrImage", "A", "4"},
        {"ColAdj_ColConfIndex", "A", "102"},
        {"ColAdj_ColConfName", "UTF8", "Press \xC3\xA9"},
        {"CCD_AltColor", "A", "OFF"},
        {"FrontCoverMode", "A", "5"},
        {"ImgShiftFrontI2", "A", "7"},
        {"ImgShiftBackOutOfs", "A", "9"},
        {"CCD_DevLinkImgName", "UTF8", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Value(c.name, "X", "-1", c.charset), c.value) << c.name;
    // The name holds two quotes and a line end, which would close the quoted PJL string early. The
    // check looks for these characters and leaves the exact remaining text open.
    const std::string curve = Value("CCD_ToneCrvName", "X", "48", "UTF8");
    EXPECT_EQ(curve.find_first_of("\"\r\n"), std::string::npos) << curve;
}

}  // namespace
