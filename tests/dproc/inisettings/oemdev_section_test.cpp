// The [OEMDEV] section: the key table against the record's layout, the keys each kind of text and model
// carries, a write and read of every field, the group-flag gates, the rules that do more than copy, and
// how a failed key is reported.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/text/ini_document.h"
#include "settings/text/oemdev_keys.h"
#include "settings/text/settings_text.h"
#include "settings_fields.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

using KeyRow = OemDevKey;
// The table is copied once, before main runs. The references Key returns point into this constant
// vector and so stay valid in all tests.
const std::vector<KeyRow> kRows = [] {
    DWORD n = 0;
    const OemDevKey* keys = OemDevKeys(&n);
    return std::vector<KeyRow>(keys, keys + n);
}();

int Width(const KeyRow& k) { return OemDevKeyWidth(k); }

// Looks a row up by the name as the table spells it, so array rows are asked for with their "%d".
// An unknown name records a failure and returns the first row, which lets the test go on without a
// null reference.
const KeyRow& Key(const char* name) {
    for (const KeyRow& k : kRows)
        if (!std::strcmp(k.key, name)) return k;
    ADD_FAILURE() << "no key " << name;
    return kRows[0];
}

std::string KeyName(const KeyRow& k, int i) {
    char buf[128];
    std::snprintf(buf, sizeof buf, k.key, i);
    // Only rows with more than one element have a number to fill in. For the others the table's
    // own text is the key.
    return k.count > 1 ? std::string(buf) : std::string(k.key);
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct DocDeleter {
    void operator()(IniDocument* d) const { FreeIniDocument(d); }
};
using Doc = std::unique_ptr<IniDocument, DocDeleter>;

// One settings record as raw bytes, zero at the start. Fields are reached by offset through memcpy
// because many are not aligned: the PTInfoEach elements, for example, are 45 bytes apart.
struct Record {
    std::vector<BYTE> bytes = std::vector<BYTE>(OEMDEV_SIZE, 0);
    OEMDEV* get() { return reinterpret_cast<OEMDEV*>(bytes.data()); }
    template <class T>
    T At(int offset) const {
        T v;
        std::memcpy(&v, bytes.data() + offset, sizeof v);
        return v;
    }
    template <class T>
    void Set(int offset, T v) {
        std::memcpy(bytes.data() + offset, &v, sizeof v);
    }
    // Stores the low bytes that fit the field's width, and for an array only its first element. It
    // is meant for numbers: a text row would get at most a few raw bytes.
    void Set(const char* key, LONG v) {
        const KeyRow& k = Key(key);
        if (Width(k) == 1)
            Set<BYTE>(k.offset, static_cast<BYTE>(v));
        else if (Width(k) == 2)
            Set<WORD>(k.offset, static_cast<WORD>(v));
        else
            Set<LONG>(k.offset, v);
    }
    LONG Get(const char* key) const {
        const KeyRow& k = Key(key);
        // The row's type decides how the value widens. The bits FFFF read as 65535 in an unsigned
        // 16-bit field and as -1 in a signed one.
        switch (k.type) {
            case T_U8: return At<BYTE>(k.offset);
            case T_I8: return At<signed char>(k.offset);
            case T_U16: return At<WORD>(k.offset);
            case T_I16: return At<SHORT>(k.offset);
            default: return At<LONG>(k.offset);
        }
    }
};

// The values are positional and must follow the member order of OemDevTextModel. Tests take this
// base and change the members they depend on by name.
OemDevTextModel PlainModel() { return OemDevTextModel{1, FALSE, 1, 0, FALSE, FALSE, 7}; }

// Group flags for reading, all set. Of the eight, the gate test below exercises the first three:
// paper size, copies and paper types.
const BYTE kAllOn[8] = {1, 1, 1, 1, 1, 1, 1, 1};

// The keys of the written section, in order.
std::vector<std::string> WrittenKeys(const IniDocument* doc) {
    std::vector<std::string> keys;
    for (DWORD s = 0; s < IniSectionCount(doc); ++s) {
        if (std::u16string(IniSectionName(doc, s)) != u"OEMDEV") continue;
        // Lines without a key give null and are left out, so positions in the result count keys
        // and not lines.
        for (DWORD l = 0; l < IniLineCount(doc, s); ++l)
            if (const WCHAR* k = IniLineKey(doc, s, l)) keys.emplace_back(k, k + std::char_traits<char16_t>::length(k));
    }
    return keys;
}

Doc Written(const OemDevTextModel& m, BOOL fullFile, Record& r) {
    // The result is checked with EXPECT because the fatal macros can only be used in functions
    // that return nothing. A failed write still returns the document.
    Doc doc(CreateIniDocument());
    EXPECT_TRUE(SerializeOEMDevSectionFor(m, 1, doc.get(), fullFile, r.get(), nullptr, nullptr));
    return doc;
}

// The value goes in as it stands, so a test that wants a quoted text must supply the quotes. A
// failed ASSERT here leaves only this helper; the calling test continues.
void SetRaw(IniDocument* doc, const char* key, const char16_t* value) {
    ASSERT_TRUE(SetIniValue(doc, u"OEMDEV", Wide(key).c_str(), value));
}

// Compares two separate descriptions of the record, the key table and kOemDevFields, joined by
// name. A field that moves or changes its width must be changed in both.
TEST(OemDevKeys, TableMatchesTheRecordLayout) {
    size_t keys = 0;
    for (const KeyRow& k : kRows) {
        SCOPED_TRACE(k.key);
        // Counts elements rather than rows, so an array of eleven adds eleven to the total checked
        // at the end.
        keys += static_cast<size_t>(k.count);
        const SettingsField* field = nullptr;
        for (const SettingsField& f : kOemDevFields)
            if (!std::strcmp(f.pszName, k.key)) field = &f;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->offset, k.offset);
        EXPECT_EQ(field->width, Width(k));
        EXPECT_EQ(field->count, k.count);
        // The stride matters only where there is a second element, so it is not compared for
        // single fields.
        if (k.count > 1) {
            EXPECT_EQ(field->stride, k.stride);
        }
        // Indexed by the row's type, so the order must match that of the T_ constants up to the
        // last kind listed.
        const BYTE want[] = {SFK_U8, SFK_I8, SFK_U16, SFK_I16, SFK_I32, SFK_WCHAR, SFK_CHAR};
        // A signed 32-bit key may carry an unsigned quantity such as a colour.
        if (k.type == T_I32)
            EXPECT_TRUE(field->kind == SFK_I32 || field->kind == SFK_U32);
        else
            EXPECT_EQ(field->kind, want[k.type]);
    }
    EXPECT_EQ(keys, 734u);
}

// Both kinds of text have the same number of lines, since each has a key the other lacks. Colour
// adjustment adds 11 lines in either image shift case: 717 becomes 728 and 715 becomes 726.
TEST(OemDevSection, WrittenKeysFollowTheTextKindAndTheModel) {
    struct Case {
        LONG imageShift;
        BOOL colourAdjust2;
        size_t lines;
    } cases[] = {{1, FALSE, 717}, {2, FALSE, 715}, {1, TRUE, 728}, {2, TRUE, 726}};
    for (const Case& c : cases)
        for (BOOL fullFile : {FALSE, TRUE}) {
            SCOPED_TRACE(testing::Message()
                         << "image shift " << c.imageShift << " colour " << c.colourAdjust2 << " file " << fullFile);
            OemDevTextModel m = PlainModel();
            m.imageShiftKind = c.imageShift;
            m.colourAdjust = c.colourAdjust2;
            // The kind is set to 2 in all cases, so the ones with colour adjustment off show that
            // the kind alone does not bring in those keys.
            m.colourAdjustKind = 2;
            Record r;
            const Doc doc = Written(m, fullFile, r);
            const std::vector<std::string> keys = WrittenKeys(doc.get());
            EXPECT_EQ(keys.size(), c.lines);
            // Gives the position of a key, or the number of keys when it is absent. A result below
            // n therefore means that the key was written.
            auto at = [&](const std::string& k) { return std::find(keys.begin(), keys.end(), k) - keys.begin(); };
            const auto n = static_cast<long>(keys.size());
            EXPECT_EQ(at("bPassthruOff") == 0, !fullFile);
            EXPECT_EQ(at("nOutputMethod") == at("nPrintPosition") + 1, !!fullFile);
            EXPECT_EQ(at("nImgShiftSetting") < n, c.imageShift != 2);
            EXPECT_EQ(at("ImgShiftFronSide.nInterval2") < n, c.imageShift == 2);
            // Each inch key directly follows the one it belongs to, so the order of the table rows
            // is part of the text form.
            if (c.imageShift == 2) {
                EXPECT_EQ(at("ImgShiftFronSide.nX_Inch"), at("ImgShiftFronSide.nX") + 1);
                EXPECT_EQ(at("ImgShiftBackSide.nInterval2_Inch"), at("nFrontImgShiftGap") - 1);
            }
            // Arrays index by index, every field of one index before the next.
            EXPECT_EQ(at("PTInfoEach[0].nPaperPrePunched") + 1, at("PTInfoEach[1].szKey"));
            // The last element is number 26 for the fonts and 10 for the paper types, so index 11
            // must be absent and gives n.
            EXPECT_EQ(at("SubTTFontName[26]") + 1, at("bySubPrnFontIndex[0]"));
            EXPECT_EQ(at("PTInfoEach[11].szKey"), n);
        }
}

// Distinct contents for every carried field: numbers from the offset, texts of letters.
void FillFields(Record& r, const OemDevTextModel& m, BOOL fullFile) {
    for (const KeyRow& k : kRows)
        for (int i = 0; i < k.count; ++i) {
            const int off = k.offset + k.stride * i;
            if (k.type == T_WTEXT || k.type == T_ATEXT) {
                // The length varies from 3 to 13 with the offset but stays below the capacity. The
                // record starts as zeros, so the text always ends inside its field.
                const int len = std::min(k.capacity - 1, 3 + (off % 11));
                for (int c = 0; c < len; ++c) {
                    // The first letter depends on the offset too, so texts stored in the wrong
                    // field are likely to be noticed. Capital letters need no escaping.
                    const char ch = static_cast<char>('A' + (off + c) % 26);
                    if (k.type == T_WTEXT)
                        r.Set<WORD>(off + 2 * c, static_cast<WORD>(ch));
                    else
                        r.Set<BYTE>(off + c, static_cast<BYTE>(ch));
                }
            } else {
                // Each byte depends on its own place: at offset 4 the first byte is 28 + 129 = 157
                // and the next one 170. The high values also put sign extension to the test.
                for (int b = 0; b < Width(k); ++b) r.Set<BYTE>(off + b, static_cast<BYTE>(off * 7 + b * 13 + 0x81));
            }
        }
    r.Set("nOutPaperSize", 9);  // not an output size that follows the paper
    (void)m;
    (void)fullFile;
}

// The test's own statement of when a row belongs to a text. A condition not listed here counts as
// carried, so a new one in the key table needs a case here as well.
bool Carried(const KeyRow& k, const OemDevTextModel& m, BOOL fullFile) {
    switch (k.condition) {
        case C_PRESET: return !fullFile;
        case C_FILE: return fullFile;
        case C_ISHIFT2: return m.imageShiftKind == 2;
        case C_ISHIFT_NOT2: return m.imageShiftKind != 2;
        case C_CADJ2: return m.colourAdjust && m.colourAdjustKind == 2;
        default: return true;
    }
}

TEST(OemDevSection, EveryFieldComesBackOnAnotherPrinterOfTheModel) {
    for (LONG shift : {1, 2})
        for (BOOL cadj : {FALSE, TRUE})
            for (BOOL fullFile : {FALSE, TRUE}) {
                SCOPED_TRACE(testing::Message() << "shift " << shift << " cadj " << cadj << " file " << fullFile);
                OemDevTextModel m = PlainModel();
                m.imageShiftKind = shift;
                m.colourAdjust = cadj;
                m.colourAdjustKind = 2;
                Record source;
                FillFields(source, m, fullFile);
                // The writer may adjust values for the text, but it must do so without changing
                // the caller's record.
                const std::vector<BYTE> before = source.bytes;
                Doc doc = Written(m, fullFile, source);
                EXPECT_EQ(source.bytes, before);  // writing leaves the record as it was
                // Through the text form of a file.
                DWORD cb = 0;
                // Going through the text rather than reusing the document also covers the quoting
                // and number forms a real file would hold.
                WCHAR* text = IniDocumentToText(doc.get(), &cb);
                Doc parsed(IniDocumentFromText(text, cb / 2));
                FreeIniText(text);
                Record dest;
                // The destination starts with a fill byte instead of zeros, so a field that was
                // not read can be told from one read as 0.
                std::fill(dest.bytes.begin(), dest.bytes.end(), 0xEE);
                ASSERT_TRUE(SerializeOEMDevSectionFor(m, 0, parsed.get(), fullFile, dest.get(), kAllOn, nullptr));
                for (const KeyRow& k : kRows)
                    for (int i = 0; i < k.count; ++i) {
                        const int off = k.offset + k.stride * i;
                        const bool carried = Carried(k, m, fullFile);
                        const bool secret = IsOemDevSecretKey(k);  // comes back empty
                        for (int b = 0; b < Width(k); ++b) {
                            // The secret test comes first because such a key is written with an
                            // empty text, which clears the field on reading. Other carried fields
                            // must match byte for byte, and fields outside this text must keep the
                            // fill.
                            const BYTE want = secret ? 0 : carried ? source.bytes[off + b] : 0xEE;
                            if (dest.bytes[off + b] != want) {
                                ADD_FAILURE() << KeyName(k, i) << " byte " << b;
                                // One report per element is enough; the remaining bytes would only
                                // repeat it.
                                break;
                            }
                        }
                    }
                // Bytes that no key covers (the header, the checksum) are not touched.
                EXPECT_EQ(dest.At<DWORD>(0), 0xEEEEEEEEu);
                EXPECT_EQ(dest.At<DWORD>(OEMDEV_SIZE - 4), 0xEEEEEEEEu);
            }
}

TEST(OemDevSection, GroupFlagsGateTheirKeysOnly) {
    Record source;
    FillFields(source, PlainModel(), FALSE);
    Doc doc = Written(PlainModel(), FALSE, source);
    const char* paperSize[] = {"nOrientation",  "nPaperSize",   "sizPaper.cx",    "sizPaper.cy",
                               "rcMargin.left", "rcMargin.top", "rcMargin.right", "rcMargin.bottom"};
    const char* stillRead[] = {"byUnitInUserDefPaper", "sizInUserDefPaperMM.cx", "nOutPaperSize", "bCollate",
                               "bJobOffset",           "bOffset_SortOn",         "nDefaultSource"};
    // One flag is cleared on each pass. Keys of that group stay at the destination's 0, while keys
    // of the other two groups and the ones in stillRead come back as written.
    for (int off = 0; off < 3; ++off) {
        BYTE flags[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        flags[off] = 0;
        Record dest;
        ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, dest.get(), flags, nullptr));
        for (const char* k : paperSize) EXPECT_EQ(dest.Get(k), off == 0 ? 0 : source.Get(k)) << k;
        EXPECT_EQ(dest.Get("nCopies"), off == 1 ? 0 : source.Get("nCopies"));
        EXPECT_EQ(dest.Get("PTInfoAuto.nValue"), off == 2 ? 0 : source.Get("PTInfoAuto.nValue"));
        // Element 10 is the last of the eleven, at a distance of 45 bytes each. Checking it shows
        // that the gate covers the whole array and not just its start.
        const int type10 = Key("PTInfoEach[%d].nPaperType2").offset + 10 * 45;
        EXPECT_EQ(dest.At<SHORT>(type10), off == 2 ? 0 : source.At<SHORT>(type10));
        for (const char* k : stillRead) EXPECT_EQ(dest.Get(k), source.Get(k)) << k;
    }
}

TEST(OemDevSection, MediaTypeFollowsTheTrayWhenPaperTypesAreNotApplied) {
    OemDevTextModel m = PlainModel();
    m.traySetting = TRUE;
    // Offsets of two fields in the same array element, number 2: the tray value to match and the
    // paper type to take from it.
    const int each2 = Key("PTInfoEach[%d].nValue").offset + 2 * 45;
    const int type2 = Key("PTInfoEach[%d].nPaperType2").offset + 2 * 45;
    struct Case {
        const char* name;
        BYTE paperTypeFlag;
        BOOL detail;
        LONG trayValue;  // PTInfoEach[2].nValue in the record
        SHORT expected;
    } cases[] = {
        {"tray row found", 0, FALSE, 3, 55},
        {"no row of that source", 0, FALSE, 4, 11},
        {"paper types applied", 1, FALSE, 3, 7},
        {"media details on", 0, TRUE, 3, 7},
    };
    // The text names source 3 and media type 7, and the record holds 11. With paper types off and
    // no details, the row whose nValue is 3 supplies 55. If no row matches, the record keeps 11.
    // In the other two cases the key is read as usual and gives 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.mediaTypeDetail = c.detail;
        Doc doc(CreateIniDocument());
        SetRaw(doc.get(), "nDefaultSource", u"3");
        SetRaw(doc.get(), "nMediaType", u"7");
        Record r;
        r.Set("nMediaType", 11);
        r.Set<LONG>(each2, c.trayValue);
        r.Set<SHORT>(type2, 55);
        BYTE flags[8] = {1, 1, c.paperTypeFlag, 1, 1, 1, 1, 1};
        ASSERT_TRUE(SerializeOEMDevSectionFor(m, 0, doc.get(), FALSE, r.get(), flags, nullptr));
        EXPECT_EQ(r.Get("nMediaType"), c.expected);
    }
    // The automatic source reads the key like any other.
    Doc doc(CreateIniDocument());
    // Source 7 has no tray to look up, so the key is read although the paper type flag is off.
    SetRaw(doc.get(), "nDefaultSource", u"7");
    SetRaw(doc.get(), "nMediaType", u"7");
    Record r;
    BYTE flags[8] = {1, 1, 0, 1, 1, 1, 1, 1};
    m.mediaTypeDetail = FALSE;
    ASSERT_TRUE(SerializeOEMDevSectionFor(m, 0, doc.get(), FALSE, r.get(), flags, nullptr));
    EXPECT_EQ(r.Get("nMediaType"), 7);
}

TEST(OemDevSection, OutputSizeFollowsThePaperForTheSameSizeCodes) {
    struct Case {
        const char16_t* outText;  // null: the key is absent
        LONG recordOut;
        bool follows;
    } cases[] = {{u"356", 9, true}, {nullptr, 357, true}, {u"9", 9, false}};
    // Codes 356 and 357 make the output size a copy of the paper size, 2100 by 2970, whatever the
    // text says about sizOutPaper. With the key absent, the code already in the record decides.
    // Code 9 keeps its own 1000 by 1000.
    for (const Case& c : cases) {
        Doc doc(CreateIniDocument());
        SetRaw(doc.get(), "sizPaper.cx", u"2100");
        SetRaw(doc.get(), "sizPaper.cy", u"2970");
        SetRaw(doc.get(), "sizOutPaper.cx", u"1000");
        SetRaw(doc.get(), "sizOutPaper.cy", u"1000");
        if (c.outText) SetRaw(doc.get(), "nOutPaperSize", c.outText);
        Record r;
        r.Set("nOutPaperSize", c.recordOut);
        ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, r.get(), kAllOn, nullptr));
        EXPECT_EQ(r.Get("sizOutPaper.cx"), c.follows ? 2100 : 1000);
        EXPECT_EQ(r.Get("sizOutPaper.cy"), c.follows ? 2970 : 1000);
    }
}

// Only kind 2 together with operation 2 is written as 0; either one alone leaves the stored 1. The
// change exists in the text only, as the byte comparison at the end shows.
TEST(OemDevSection, CopyProtectOperationTwoIsWrittenOff) {
    struct Case {
        LONG kind;
        BYTE op;
        const char16_t* written;
    } cases[] = {{2, 2, u"0"}, {1, 2, u"1"}, {2, 1, u"1"}};
    for (const Case& c : cases) {
        OemDevTextModel m = PlainModel();
        m.copyProtectKind = c.kind;
        Record r;
        r.Set("bCopyProtect", 1);
        r.Set<BYTE>(4279, c.op);  // nCSE_CopyProtectOp
        const std::vector<BYTE> before = r.bytes;
        const Doc doc = Written(m, FALSE, r);
        WCHAR v[8];
        ASSERT_TRUE(GetIniValue(doc.get(), u"OEMDEV", u"bCopyProtect", u"", v, 8));
        EXPECT_EQ(std::u16string(v), c.written);
        EXPECT_EQ(r.bytes, before);
    }
}

TEST(OemDevSection, FixedColourIsWrittenButNotRead) {
    FixSettingList fixed{};
    fixed.dwCount = 2;
    std::strcpy(fixed.Pairs[0].szName, "OutputMethod");
    // The entry that matters stands second, so the whole list has to be searched and not just its
    // first pair.
    std::strcpy(fixed.Pairs[1].szName, "selectcolor");
    Record r;
    r.Set("nColorMode", 1);
    Doc doc(CreateIniDocument());
    ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 1, doc.get(), FALSE, r.get(), nullptr, &fixed));
    EXPECT_TRUE(IniKeyExists(doc.get(), u"OEMDEV", u"nColorMode"));
    Record withList, withoutList;
    // The same document is read twice. With the list the field keeps the 0 it had, and without it
    // the written 1 comes in.
    ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, withList.get(), kAllOn, &fixed));
    ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, withoutList.get(), kAllOn, nullptr));
    EXPECT_EQ(withList.Get("nColorMode"), 0);
    EXPECT_EQ(withoutList.Get("nColorMode"), 1);
}

TEST(OemDevSection, NumbersWidenBySignednessAndReadBackTheirBits) {
    struct Case {
        const char* key;
        LONG stored;  // the field's bits, as Record::Set takes them
        const char16_t* written;
    } cases[] = {
        {"nCopies", 65535, u"65535"},
        {"nScale", -1, u"-1"},
        {"ColorAdjustMFP.MatchAll.nBrightness", -3, u"-3"},
        {"WmkInfo.crColor", -1, u"-1"},
        {"nOrientation", 200, u"200"},
    };
    // The written form follows the signedness of the field: all bits set in 16 bits are 65535 for
    // nCopies but -1 for nScale. A 32-bit colour is written as a signed number and still reads
    // back to the same bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Record r;
        r.Set(c.key, c.stored);
        const Doc doc = Written(PlainModel(), FALSE, r);
        WCHAR v[16];
        ASSERT_TRUE(GetIniValue(doc.get(), u"OEMDEV", Wide(c.key).c_str(), u"", v, 16));
        EXPECT_EQ(std::u16string(v), c.written);
        Record back;
        ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, back.get(), kAllOn, nullptr));
        EXPECT_EQ(back.Get(c.key), r.Get(c.key));
    }
    // Values outside a field's range keep their low bits; no digits read as 0; an empty value is absent.
    const std::u16string text = u"[OEMDEV]\r\nnOrientation=300\r\nnCopies=-1\r\nnDefaultSource=abc\r\nnScale=\r\n";
    // Parsed from text because SetIniValue refuses an empty value, so "nScale=" could not be set
    // that way.
    Doc doc(IniDocumentFromText(text.data(), static_cast<DWORD>(text.size())));
    Record r;
    r.Set("nScale", 77);
    r.Set("nDefaultSource", 5);
    ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, r.get(), kAllOn, nullptr));
    // 300 is hexadecimal 12C, and the single byte keeps 2C, which is 44. In the same way -1
    // becomes 65535 in the 16-bit field below.
    EXPECT_EQ(r.Get("nOrientation"), 44);
    EXPECT_EQ(r.Get("nCopies"), 65535);
    EXPECT_EQ(r.Get("nDefaultSource"), 0);
    EXPECT_EQ(r.Get("nScale"), 77);
}

TEST(OemDevSection, AFailedKeyIsReportedAfterAllOthers) {
    Doc doc(CreateIniDocument());
    // Two texts are made longer than their fields, and a valid number follows in the last row, so
    // the test sees whether reading goes on after a failure.
    SetRaw(doc.get(), "WmkInfo.szKey", (u"\"" + std::u16string(40, u'K') + u"\"").c_str());
    SetRaw(doc.get(), "InTrayPPFValue.szPPFName", (u"\"" + std::u16string(70, u'P') + u"\"").c_str());
    SetRaw(doc.get(), "sizServerPaper.cy", u"1234");  // the last row of the table
    Record r;
    SetLastError(0);
    // The result and the error describe the failed keys, but the other keys have been stored by
    // then. A caller that gets FALSE holds a changed record.
    EXPECT_FALSE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, r.get(), kAllOn, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(r.Get("sizServerPaper.cy"), 1234);
    const int ppf = Key("InTrayPPFValue.szPPFName").offset;
    // The field has 64 characters: the last letter kept is at index 62 and the terminator at 63.
    EXPECT_EQ(r.At<WORD>(ppf + 2 * 62), u'P');
    EXPECT_EQ(r.At<WORD>(ppf + 2 * 63), 0);
    EXPECT_EQ(r.At<BYTE>(Key("WmkInfo.szKey").offset + 31), 0);  // still ends within its field
}

TEST(OemDevSection, DeviceLoginKeysAreNeverWrittenButStillRead) {
    Record r;
    // The lengths include the terminator. These are 8-bit fields, unlike the wide texts elsewhere
    // in the record.
    std::memcpy(r.bytes.data() + Key("szQZUserKey").offset, "hunter2", 8);
    std::memcpy(r.bytes.data() + Key("szQZSectionKey").offset, "4321", 5);
    std::memcpy(r.bytes.data() + Key("szQZUserName").offset, "alice", 6);
    const Doc doc = Written(PlainModel(), TRUE, r);
    DWORD cb = 0;
    WCHAR* text = IniDocumentToText(doc.get(), &cb);
    const std::u16string all(text, cb / 2);
    FreeIniText(text);
    EXPECT_EQ(all.find(u"hunter2"), std::u16string::npos);
    EXPECT_EQ(all.find(u"4321"), std::u16string::npos);
    // The key itself is still written, with an empty text, so the set of lines does not depend on
    // whether a value is stored. The user name is not held back.
    EXPECT_NE(all.find(u"\r\nszQZUserKey=\"\"\r\n"), std::u16string::npos);
    EXPECT_NE(all.find(u"\r\nszQZUserName=\"alice\"\r\n"), std::u16string::npos);
    // A text that does contain a value for the key is still accepted when read.
    const std::u16string given = u"[OEMDEV]\r\nszQZUserKey=\"k3y\"";
    const Doc in(IniDocumentFromText(given.data(), static_cast<DWORD>(given.size())));
    Record back;
    ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, in.get(), TRUE, back.get(), kAllOn, nullptr));
    EXPECT_STREQ(reinterpret_cast<const char*>(back.bytes.data() + Key("szQZUserKey").offset), "k3y");
}

TEST(OemDevSection, ExactKeysOnly) {
    Doc doc(CreateIniDocument());
    // Three near misses: a number where the table's key has the literal word nIndex, an index one
    // past the last element, and a key in the wrong case. Each is ignored without making the read
    // fail, and the record stays all zero.
    SetRaw(doc.get(), "TrayEntryNameSetInfo.InTaryEntryName[0].nValueTray", u"5");
    SetRaw(doc.get(), "PTInfoEach[11].nValue", u"5");
    SetRaw(doc.get(), "ncopies", u"5");
    Record r;
    ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, r.get(), kAllOn, nullptr));
    EXPECT_EQ(r.bytes, std::vector<BYTE>(OEMDEV_SIZE, 0));
    // The literal spelling is the one that matches, because this row is a single field and its
    // name is not a pattern.
    SetRaw(doc.get(), "TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueTray", u"5");
    ASSERT_TRUE(SerializeOEMDevSectionFor(PlainModel(), 0, doc.get(), FALSE, r.get(), kAllOn, nullptr));
    EXPECT_EQ(r.Get("TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueTray"), 5);
    // IsOEMDevKey follows the same rules as reading: indexes run from 0 to count - 1, here 0 to
    // 26, and case matters.
    EXPECT_TRUE(IsOEMDevKey(u"SubTTFontName[26]"));
    EXPECT_FALSE(IsOEMDevKey(u"SubTTFontName[27]"));
    EXPECT_FALSE(IsOEMDevKey(u"ncopies"));
}

}  // namespace
