// The encoder's value writers, helpers, VendorUnique texts, streams, images, colour space and raster
// operations.
#include <cstring>

#include "drender_fixture.h"
#include "pclxl_writer.h"
#include "rdr_helpers.h"
#include "rdr_output.h"
#include "row_coding.h"

namespace {

using zt::PdevTest;

// Each place is weighted by a power of ten, whatever character stands there. "A5" gives 10 + 5, so
// the letter counts as a 1 in the tens place, and "4,5" gives 400 + 0 + 5, so the comma adds
// nothing but still takes up a place. The eleven-digit text loses its leading 1, which differs
// from 32-bit wraparound: that would give 3755744309.
TEST(XlHelpers, ParseDecimalWeighsEveryPlace) {
    struct Case {
        const char* text;
        DWORD value;
    } cases[] = {
        {"A5", 15},
        {"4,5", 405},
        {"", 0},
        {nullptr, 0},
        {"007", 7},
        {"255", 255},
        {"12345678901", 2345678901u},  // only the last ten places have weights
    };
    for (const Case& c : cases) EXPECT_EQ(Rdr_ParseDecimal(c.text), c.value) << (c.text ? c.text : "(null)");
}

// Values that are not exact in binary come out with the mantissa rounded up, not to nearest. The
// nearest float to 0.7 is 0x3F333333, but 700000 must give 0x3F333334, and 2540000 is likewise one
// step above the nearest 0x40228F5C. A plain float conversion would fail these two rows. 1.5 is
// exact and stays 0x3FC00000.
TEST(XlHelpers, MicroToReal32MatchesTheVectors) {
    struct Case {
        LONG micro;
        DWORD bits;
    } cases[] = {
        {0, 0},
        {1000000, 0x3F800000},
        {1500000, 0x3FC00000},
        {-500000, 0xBF000000},
        {100000, 0x3DCCCCCD},
        {700000, 0x3F333334},
        {2540000, 0x40228F5D},
        {250000, 0x3E800000},
        {-2000000, 0xC0000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Rdr_MicroToReal32(c.micro), c.bits) << c.micro;
}

TEST(XlHelpers, Rop2HypotSwap) {
    EXPECT_EQ(Rdr_Rop2ToRop3(13), 0x00F00021u);
    EXPECT_EQ(Rdr_Rop2ToRop3(1), 0x00000042u);
    EXPECT_EQ(Rdr_Rop2ToRop3(16), 0x00FF0062u);
    // Valid ROP2 codes run from 1 to 16. The values just outside either end must give the all-ones
    // result, not an entry read from beyond the table.
    EXPECT_EQ(Rdr_Rop2ToRop3(0), 0xFFFFFFFFu);
    EXPECT_EQ(Rdr_Rop2ToRop3(17), 0xFFFFFFFFu);
    // The distance is rounded up to a whole number: (1, 1) is about 1.41 and gives 2, (2, 3) is
    // about 3.61 and gives 4. Signs do not matter, and exact triples such as 3, 4, 5 stay exact.
    struct Case {
        LONG x, y, r;
    } hyp[] = {{3, 4, 5}, {0, -7, 7}, {1, 1, 2}, {-5, 0, 5}, {300, -400, 500}, {2, 3, 4}};
    for (const Case& c : hyp) EXPECT_EQ(Rdr_IntHypot(c.x, c.y), c.r) << c.x << "," << c.y;
    EXPECT_EQ(Rdr_Swap32(0x11223344u), 0x44332211u);
}

// Ink means that some byte within the given length is not 255. Kind 2 is tested with RGB triples,
// kind 1 with single grey bytes. A grey of 254 is already ink, yet the same array cut to one byte
// has none because only the 255 is looked at. An empty palette has no ink.
TEST(XlHelpers, PaletteInk) {
    const BYTE whiteRgb[] = {255, 255, 255, 255, 255, 255};
    const BYTE inkRgb[] = {255, 255, 255, 255, 0, 255};
    const BYTE grey[] = {255, 254};
    EXPECT_FALSE(Rdr_PaletteHasInk(2, whiteRgb, 6));
    EXPECT_TRUE(Rdr_PaletteHasInk(2, inkRgb, 6));
    EXPECT_TRUE(Rdr_PaletteHasInk(1, grey, 2));
    EXPECT_FALSE(Rdr_PaletteHasInk(1, grey, 1));
    EXPECT_FALSE(Rdr_PaletteHasInk(2, whiteRgb, 0));
}

// VendorUnique texts are checked byte for byte: they are the command file's own encoding.
TEST_F(PdevTest, VendorUniqueTexts) {
    // Each item is a type tag and a value, both in decimal: 248_5 becomes F8 05. Tag 194 takes a
    // 32-bit little-endian value, so 70000 (0x11170) becomes 70 11 01 00. Tag 200 writes its text
    // as a byte array with a 16-bit count in front. The closing 0x46 comes once, after all items.
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"VDU/248_5/", {0xF8, 0x05, 0x46}},
        {"VDU/194_70000/", {0xC2, 0x70, 0x11, 0x01, 0x00, 0x46}},
        {"VDU/200_AB/", {0xC8, 0xC1, 0x02, 0x00, 0x41, 0x42, 0x46}},
        {"VDU/194_1001/248_38/", {0xC2, 0xE9, 0x03, 0x00, 0x00, 0xF8, 0x26, 0x46}},
        {"VDU/248_5", {0x46}},   // no closing "/": the item writes nothing
        {"VDU/999_1/", {0x46}},  // type 999 has low byte 231: nothing
        {"VDU/", {0x46}},
    };
    for (const Case& c : cases) {
        // The call reports success even for the texts whose items write nothing. The operator byte
        // alone still goes out, so TRUE does not prove that any attribute was written.
        EXPECT_TRUE(XL_VendorUnique(pdev, c.text));
        EXPECT_EQ(Take(), c.bytes) << c.text;
    }
    // The test looks at the prefix alone, with its slash and in capitals. "VDU/1" passes although
    // it holds no complete item.
    EXPECT_TRUE(XL_IsVendorUniqueText("VDU/1"));
    EXPECT_FALSE(XL_IsVendorUniqueText("VDU"));
    EXPECT_FALSE(XL_IsVendorUniqueText("vdu/1_2/"));
}

TEST_F(PdevTest, ValueWritersUseTheTableTags) {
    const WORD u16[] = {0x1234, 2};
    const SHORT s16[] = {-2};
    XL_WriteUInt16(pdev, 0xBEEF);
    XL_WriteUInt16XY(pdev, 1, 0x0203);
    XL_WriteReal32XY(pdev, 1.0f, -2.0f);
    XL_WriteUByteArray(pdev, reinterpret_cast<const BYTE*>("ab"), 2);
    XL_WriteUInt16Array(pdev, u16, 2);
    XL_WriteSInt16Array(pdev, s16, 1);
    XL_WriteAttrId(pdev, 0x42);
    // Multi-byte values are little-endian and follow their tag. An XY pair has one tag for both
    // values, so D1 is followed by 01 00 and 03 02. An array is its own tag, then C1 with a 16-bit
    // element count, then the bare elements: CB C1 01 00 FE FF is one SHORT of -2. The attribute
    // id at the end is F8 42.
    const std::vector<uint8_t> want = {0xC1, 0xEF, 0xBE, 0xD1, 0x01, 0x00, 0x03, 0x02, 0xD5, 0x00, 0x00, 0x80, 0x3F,
                                       0x00, 0x00, 0x00, 0xC0, 0xC8, 0xC1, 0x02, 0x00, 'a',  'b',  0xC9, 0xC1, 0x02,
                                       0x00, 0x34, 0x12, 0x02, 0x00, 0xCB, 0xC1, 0x01, 0x00, 0xFE, 0xFF, 0xF8, 0x42};
    EXPECT_EQ(Take(), want);
    // None of the writers above emits these three tags, so they are checked in the table itself.
    EXPECT_EQ(g_XlTypeTag[XLT_REAL32], 0xC5);
    EXPECT_EQ(g_XlTypeTag[XLT_DATA_LENGTH_BYTE], 0xFB);
    EXPECT_EQ(g_XlTypeTag[XLT_SINT16_BOX], 0xE3);
}

TEST_F(PdevTest, StreamsAndPageTransforms) {
    // The negative X shows that the origin is written as a signed value. An unsigned pair would
    // decode as 65526.
    pdev->xl.ptPageOriginX = -10;
    pdev->xl.ptPageOriginY = 20;
    XL_ExecStream(pdev, "CP0");
    XL_RemoveStream(pdev, "O1");
    XL_SetPageOrigin(pdev);
    XL_SetPageRotation(pdev, 90);
    XL_SetPageScale(pdev, 1500000, 700000);
    const zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (std::vector<std::string>{"ExecStream", "RemoveStream", "SetPageOrigin", "SetPageRotation",
                                                   "SetPageScale"}));
    EXPECT_EQ(s.ops[0].Text(XL_ATTR_STREAM_NAME), "CP0");
    EXPECT_EQ(s.ops[1].Text(XL_ATTR_STREAM_NAME), "O1");
    EXPECT_EQ(s.ops[2].Int(XL_ATTR_PAGE_ORIGIN, 0), -10);
    EXPECT_EQ(s.ops[2].Int(XL_ATTR_PAGE_ORIGIN, 1), 20);
    EXPECT_EQ(s.ops[3].Int(XL_ATTR_PAGE_ANGLE), 90);
    const zt::XlAttr* scale = s.ops[4].Find(XL_ATTR_PAGE_SCALE);
    ASSERT_NE(scale, nullptr);
    // The scale is passed in millionths and written as two 32-bit reals. Comparing the bits pins
    // the same upward rounding as in MicroToReal32MatchesTheVectors: 700000 gives 0x3F333334.
    EXPECT_EQ(scale->value.realBits, (std::vector<uint32_t>{0x3FC00000, 0x3F333334}));
}

TEST_F(PdevTest, ImageOperators) {
    // The operator carries the width and height of this rectangle, not its corners: 110 - 10 = 100
    // and 70 - 20 = 50.
    const RECT dest = {10, 20, 110, 70};
    struct Depth {
        BYTE kind;
        int64_t value;
    } depths[] = {{1, 0}, {2, 1}, {3, 2}, {5, 2}};
    for (const Depth& d : depths) {
        ASSERT_TRUE(XL_BeginImage(pdev, 300, 200, d.kind, 1, &dest));
        const std::vector<uint8_t> bytes = Take();
        // The size shows that no further attribute slips in. Depth and mapping take 4 bytes each,
        // source width and height 5 each, the destination pair 7 and the operator 1, which makes
        // 26.
        EXPECT_EQ(bytes.size(), 26u);
        const zt::XlStream s = zt::DecodeXl(bytes);
        ASSERT_EQ(s.Names(), std::vector<std::string>{"BeginImage"});
        const zt::XlOperator& op = s.ops[0];
        EXPECT_EQ(op.Int(XL_ATTR_COLOR_DEPTH), d.value);
        EXPECT_EQ(op.Int(XL_ATTR_COLOR_MAPPING), 1);
        EXPECT_EQ(op.Int(XL_ATTR_SOURCE_WIDTH), 300);
        EXPECT_EQ(op.Int(XL_ATTR_SOURCE_HEIGHT), 200);
        EXPECT_EQ(op.Int(XL_ATTR_DESTINATION_SIZE, 0), 100);
        EXPECT_EQ(op.Int(XL_ATTR_DESTINATION_SIZE, 1), 50);
    }
    EXPECT_FALSE(XL_BeginImage(pdev, 1, 1, 4, 0, &dest));  // a depth kind that is never passed
    // A refused kind must be found before the first byte goes out. Otherwise stray attributes
    // would attach themselves to the next operator.
    EXPECT_TRUE(Take().empty());

    // The length form follows the byte count: one byte below 256, else 32 bits.
    for (DWORD n : {255u, 256u}) {
        std::vector<BYTE> data(n, 0x5A);
        XL_ReadImage(pdev, data.data(), 3, 8, n, 1);
        const zt::XlStream s = Ops();
        ASSERT_EQ(s.Names(), std::vector<std::string>{"ReadImage"});
        EXPECT_EQ(s.ops[0].longLength, n >= 256);
        EXPECT_EQ(s.ops[0].data.size(), n);
        EXPECT_EQ(s.ops[0].Int(XL_ATTR_START_LINE), 3);
        EXPECT_EQ(s.ops[0].Int(XL_ATTR_BLOCK_HEIGHT), 8);
        EXPECT_EQ(s.ops[0].Int(XL_ATTR_COMPRESS_MODE), 1);
    }
    XL_EndImage(pdev);
    EXPECT_EQ(Ops().Names(), std::vector<std::string>{"EndImage"});
}

TEST_F(PdevTest, ColorSpaceIsWrittenOnlyWhenItChanges) {
    const BYTE palette[] = {0, 0, 0, 255, 255, 255};
    const BYTE other[] = {255, 0, 0, 255, 255, 255};
    struct Step {
        BYTE space;
        const BYTE* palette;
        WORD length;
        bool written;
    } steps[] = {
        {2, palette, 6, true},  {2, palette, 6, false}, {2, other, 6, true},   {2, nullptr, 0, true},
        {2, nullptr, 0, false}, {1, nullptr, 0, true},  {1, palette, 6, true},
    };
    // The steps depend on each other, because each is compared with the state the one before it
    // left. Step 2 changes only the palette bytes, step 3 drops the palette, step 5 changes only
    // the space and step 6 adds a palette to the same space. Each of these counts as a change,
    // while steps 1 and 4 repeat their predecessor and write nothing.
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& st = steps[i];
        XL_SetColorSpace(pdev, st.space, st.palette, st.length);
        const zt::XlStream s = Ops();
        EXPECT_EQ(s.Count(XL_OP_SET_COLOR_SPACE), st.written ? 1u : 0u) << "step " << i;
        if (st.written) {
            EXPECT_EQ(s.ops[0].Int(XL_ATTR_COLOR_SPACE), st.space);
            EXPECT_EQ(s.ops[0].Has(XL_ATTR_PALETTE_DATA), st.palette != nullptr);
            if (st.palette) {
                EXPECT_EQ(s.ops[0].Int(XL_ATTR_PALETTE_DEPTH), 2);
                EXPECT_EQ(s.ops[0].Text(XL_ATTR_PALETTE_DATA),
                          std::string(reinterpret_cast<const char*>(st.palette), 6));
            }
        }
    }
    // PopGS forgets the colour space: the same one is written again.
    XL_PopGS(pdev);
    // These are the values of the last step above, so without the PopGS this call would write
    // nothing.
    XL_SetColorSpace(pdev, 1, palette, 6);
    EXPECT_EQ(Ops().Names(), (std::vector<std::string>{"PopGS", "SetColorSpace"}));
    // The flag follows the palette last set. This one has a black entry, while the single white
    // entry below clears the flag again.
    EXPECT_TRUE(pdev->xl.bPaletteInk);
    const BYTE white[] = {255, 255, 255};
    XL_SetColorSpace(pdev, 2, white, 3);
    EXPECT_FALSE(pdev->xl.bPaletteInk);
}

TEST_F(PdevTest, RasterOpsRestoreOpaqueModesAndCacheTheRop) {
    XL_SetRasterOps(pdev, 0xCC);  // after a reset both transfer modes count as left on
    zt::XlStream s = Ops();
    ASSERT_EQ(s.Names(), (std::vector<std::string>{"SetPaintTxMode", "SetSourceTxMode", "SetROP"}));
    EXPECT_EQ(s.ops[0].Int(XL_ATTR_TX_MODE), 0);
    EXPECT_EQ(s.ops[2].Int(XL_ATTR_ROP3), 0xCC);
    XL_SetRasterOps(pdev, 0xCC);
    EXPECT_TRUE(Take().empty());
    // Leaving the opaque mode makes the next SetRasterOps put it back. Both operators seen below
    // are therefore mode changes, and no SetROP follows because 0xCC is still current.
    XL_SetPaintTxMode(pdev, 1);
    XL_SetRasterOps(pdev, 0xCC);
    EXPECT_EQ(Ops().Names(), (std::vector<std::string>{"SetPaintTxMode", "SetPaintTxMode"}));
    XL_SetRasterOps(pdev, 0x88);
    EXPECT_EQ(Ops().Names(), std::vector<std::string>{"SetROP"});
    XL_SetROP(pdev, 0x88);  // the uncached form always writes
    EXPECT_EQ(Ops().Names(), std::vector<std::string>{"SetROP"});
    XL_SetRasterOps(pdev, 0x88);  // the job control's cached form
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Rdr_Rop2ToRop3(13), 0x00F00021u);
}

TEST(XlTables, MediaNames) {
    EXPECT_STREQ(g_XlMediaSizeName[0].szName, "eLetterPaper");
    EXPECT_STREQ(g_XlMediaSizeName[38].szName, "e12x18inchPaper");
    EXPECT_EQ(g_XlMediaSizeName[38].byValue, 246);
    // An entry with an empty name follows the last one checked, so a search by name can stop
    // there. The source table ends the same way at index 8.
    EXPECT_EQ(g_XlMediaSizeName[39].szName[0], 0);
    EXPECT_STREQ(g_XlMediaSourceName[7].szName, "eTray5");
    EXPECT_EQ(g_XlMediaSourceName[7].byValue, 255);
    EXPECT_EQ(g_XlMediaSourceName[8].szName[0], 0);
    // XLO constants are indexes into this table, not operator bytes. Adding or removing an entry
    // without its constant would shift the operators that follow, and the unused slot holds 0xFF.
    EXPECT_EQ(g_XlOperator[XLO_SET_CLIP_TO_PAGE], 0x69);
    EXPECT_EQ(g_XlOperator[XLO_UNUSED_1], 0xFF);
}

}  // namespace
