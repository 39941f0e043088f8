// The memory stream and the counting sink: the same operations must store (or count) the same
// bytes, with the bit buffer, padding and byte stuffing of the file's entropy-coded data.
#include "jpeg_interface.h"
#include "jpeg_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// One sequence of writes, run on both kinds of stream. The expected bytes serve twice: their
// content is compared with the memory stream's buffer, and their number with what the sink
// counted.
struct WriteCase {
    const char* name;
    std::function<bool(JpegStream*)> ops;  // returns whether every operation succeeded
    std::vector<BYTE> bytes;
};

// Order 0 puts the most significant byte first. The result is always true so that the call can
// lead a chain of && in a case; the streams are set up anew per case, so the setting does not
// reach the next one.
bool Big(JpegStream* s) {
    s->ops.SetWriteOrder(s, 0);
    return true;
}

// WriteBits takes the number of bits, then the value in its low bits. Seven ones and one padding
// one make 0xFF, so the flush stores 0x00 after it; 010 and five padding ones make 0101 1111, or
// 0x5F. WriteByte does not pad with ones: 101 pending is stored as 1010 0000, or 0xA0.
const WriteCase kWrites[] = {
    {"flush pads with ones and stuffs 0xFF",
     [](JpegStream* s) { return s->ops.WriteBits(s, 7, 0x7F) && s->ops.FlushBits(s); },
     {0xFF, 0x00}},
    {"flush pads a partial byte",
     [](JpegStream* s) { return s->ops.WriteBits(s, 3, 0x2) && s->ops.FlushBits(s); },
     {0x5F}},
    {"flush without pending bits writes nothing", [](JpegStream* s) { return s->ops.FlushBits(s) != 0; }, {}},
    {"completed 0xFF bytes are stuffed",
     [](JpegStream* s) { return s->ops.WriteBits(s, 16, 0xFFFF) != 0; },
     {0xFF, 0x00, 0xFF, 0x00}},
    {"single bits fill from bit 7",
     [](JpegStream* s) {
         // The first bit written ends up highest: 1011 0010 is 0xB2.
         for (int b : {1, 0, 1, 1, 0, 0, 1, 0})
             if (!s->ops.WriteBit(s, b)) return false;
         return true;
     },
     {0xB2}},
    {"a byte after pending bits stores the partial byte unpadded",
     [](JpegStream* s) { return s->ops.WriteBits(s, 3, 0x5) && s->ops.WriteByte(s, 0x12); },
     {0xA0, 0x12}},
    {"a byte written whole is never stuffed", [](JpegStream* s) { return s->ops.WriteByte(s, 0xFF) != 0; }, {0xFF}},
    {"big-endian 16 and 32 bits",
     [](JpegStream* s) { return Big(s) && s->ops.Write16(s, 0x1234) && s->ops.Write32(s, 0x56789ABC); },
     {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
    {"little-endian 16 and 32 bits",
     [](JpegStream* s) { return s->ops.Write16(s, 0x1234) && s->ops.Write32(s, 0x56789ABC); },
     {0x34, 0x12, 0xBC, 0x9A, 0x78, 0x56}},
    {"more than 16 bits at once is refused", [](JpegStream* s) { return s->ops.WriteBits(s, 17, 0) != 0; }, {}},
};

TEST(JpegStreams, MemoryStreamAndCountingSinkAgree) {
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        // The name decides the expected result, so a case that must fail needs "refused" in its
        // name.
        const bool refused = std::string(c.name).find("refused") != std::string::npos;
        // Both error words must still hold this starting value at the end, also for the refused
        // case: too many bits make the call fail without setting an error.
        WORD memError = 0x2000, sinkError = 0x2000;
        std::vector<BYTE> buf(32, 0xCC);
        JpegStream mem, sink;
        JpegMemoryStream(&mem, buf.data(), static_cast<DWORD>(buf.size()), &memError);
        JpegCountingSink(&sink, &sinkError);
        EXPECT_EQ(c.ops(&mem), !refused);
        EXPECT_EQ(c.ops(&sink), !refused);
        // Only the bytes below the stream's position are compared, so the position is checked
        // along with the content.
        EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + static_cast<long>(mem.position)), c.bytes);
        EXPECT_EQ(sink.ops.Tell(&sink), c.bytes.size());
        EXPECT_EQ(sink.capacity, c.bytes.size());
        EXPECT_EQ(memError, 0x2000);
        EXPECT_EQ(sinkError, 0x2000);
    }
}

// A write that does not fit returns 0, but the part that did fit stays stored and counted in the
// position.
TEST(JpegStreams, WritesBeyondCapacityFail) {
    struct Case {
        const char* name;
        DWORD capacity;
        std::function<INT(JpegStream*)> op;
        WORD error;
        std::vector<BYTE> stored;
    };
    // The default order is little-endian, so of 0xABCD the low byte 0xCD is stored before the high
    // byte finds no room.
    const Case cases[] = {
        {"byte into a full buffer", 0, [](JpegStream* s) { return s->ops.WriteByte(s, 1); }, 0x2005, {}},
        {"16 bits into one byte", 1, [](JpegStream* s) { return s->ops.Write16(s, 0xABCD); }, 0x2005, {0xCD}},
        {"stuffed zero that no longer fits, bit by bit",
         1,
         [](JpegStream* s) {
             // The eighth one completes 0xFF, which takes the only byte. Its stuffed zero has no
             // room, so that last WriteBit fails and sets the error, whereas WriteBits in the next
             // case fails with the error word unchanged.
             for (int i = 0; i < 8; ++i)
                 if (!s->ops.WriteBit(s, 1)) return 0;
             return 1;
         },
         0x2005,
         {0xFF}},
        {"stuffed zero that no longer fits, WriteBits sets no bits",
         1,
         [](JpegStream* s) { return s->ops.WriteBits(s, 8, 0xFF); },
         0x2000,
         {0xFF}},
        {"flush into a full buffer",
         0,
         [](JpegStream* s) {
             // The pending bit is put straight into the stream's state: bits wait at the top of
             // the buffer, so 0x80 with a count of 1 is a single one.
             s->bitBuffer = 0x80;
             s->bitCount = 1;
             return s->ops.FlushBits(s);
         },
         0x2005,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WORD error = 0x2000;
        // The four spare bytes keep the check of buf[c.capacity] inside the vector, even with
        // capacity 0, and show a write past the end as a changed 0xCC.
        std::vector<BYTE> buf(c.capacity + 4, 0xCC);
        JpegStream s;
        JpegMemoryStream(&s, buf.data(), c.capacity, &error);
        EXPECT_EQ(c.op(&s), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(std::vector<BYTE>(buf.begin(), buf.begin() + static_cast<long>(s.position)), c.stored);
        EXPECT_EQ(buf[c.capacity], 0xCC) << "wrote past the capacity";
    }
}

TEST(JpegStreams, MemoryStreamReads) {
    BYTE data[] = {0xFF, 0x00, 0xA5, 0x12, 0x34, 0x56, 0x78, 0xFF, 0x01};
    WORD error = 0x2000;
    JpegStream s;
    JpegMemoryStream(&s, data, sizeof data, &error);

    // Bits come most significant first; 0xFF consumes its stuffed zero.
    BYTE bit = 0, bits = 0;
    // Twelve bits are the eight of 0xFF and the upper half of 0xA5. The BYTE keeps the last eight
    // of them.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(s.ops.ReadBit(&s, &bit));
        bits = static_cast<BYTE>(bits << 1 | bit);
    }
    EXPECT_EQ(bits, 0xFA);  // low 8 of 1111 1111 1010
    // The position counts bytes fetched, not bits used: 0xFF, its zero and 0xA5 are gone although
    // half of 0xA5 is still pending.
    EXPECT_EQ(s.ops.Tell(&s), 3u);

    BYTE b = 0;
    WORD w = 0;
    DWORD d = 0;
    ASSERT_TRUE(s.ops.ReadByte(&s, &b));  // drops the four pending bits
    EXPECT_EQ(b, 0x12);
    // Little-endian by default: 0x34 then 0x56 reads as 0x5634.
    ASSERT_TRUE(s.ops.Read16(&s, &w));
    EXPECT_EQ(w, 0x5634);
    s.ops.SetReadOrder(&s, 0);
    // Back to offset 3, where 12 34 56 78 is now read with the most significant byte first. This
    // leaves the position at 7, on the final 0xFF 0x01.
    ASSERT_TRUE(s.ops.Seek(&s, 3, 0));
    ASSERT_TRUE(s.ops.Read32(&s, &d));
    EXPECT_EQ(d, 0x12345678u);
    EXPECT_EQ(error, 0x2000);

    // 0xFF followed by anything but 0x00 is no valid bit data.
    EXPECT_FALSE(s.ops.ReadBit(&s, &bit));
    EXPECT_EQ(error, 0x2005);

    error = 0x2000;
    // Origin 2 counts from the end: 9 - 1 is offset 8, the last byte, so the read after it has
    // nothing left.
    ASSERT_TRUE(s.ops.Seek(&s, -1, 2));
    ASSERT_TRUE(s.ops.ReadByte(&s, &b));
    EXPECT_EQ(b, 0x01);
    EXPECT_FALSE(s.ops.ReadByte(&s, &b));
    EXPECT_EQ(error, 0x2005);
}

TEST(JpegStreams, SeekRules) {
    BYTE data[8] = {};
    WORD error = 0x2000;
    JpegStream mem, sink;
    JpegMemoryStream(&mem, data, sizeof data, &error);
    JpegCountingSink(&sink, &error);

    EXPECT_TRUE(mem.ops.Seek(&mem, 7, 0));
    EXPECT_FALSE(mem.ops.Seek(&mem, 8, 0)) << "the position must stay below the capacity";
    // Relative to 7 this would be 8, the capacity. The refused seek does not move the position, as
    // the next step of -7 reaches 0 exactly.
    EXPECT_FALSE(mem.ops.Seek(&mem, 1, 1));
    EXPECT_TRUE(mem.ops.Seek(&mem, -7, 1));
    EXPECT_EQ(mem.ops.Tell(&mem), 0u);
    EXPECT_FALSE(mem.ops.Seek(&mem, -1, 0));
    EXPECT_FALSE(mem.ops.Seek(&mem, 0, 3));

    ASSERT_TRUE(sink.ops.Write32(&sink, 0));
    EXPECT_TRUE(sink.ops.Seek(&sink, 0, 0));
    EXPECT_EQ(sink.capacity, 4u) << "seeking back keeps the high-water mark";
    // For the sink the end is the high-water mark, not the current position 0: 4 - 1 gives 3.
    EXPECT_TRUE(sink.ops.Seek(&sink, -1, 2));
    EXPECT_EQ(sink.ops.Tell(&sink), 3u);
    // The sink may seek past what was written, here to 103, without raising the mark. From the end
    // at 4, -5 would still be negative and is refused.
    EXPECT_TRUE(sink.ops.Seek(&sink, 100, 1));
    EXPECT_FALSE(sink.ops.Seek(&sink, -5, 2));
    EXPECT_FALSE(sink.ops.Seek(&sink, 0, 7));
    EXPECT_EQ(error, 0x2000);

    BYTE b;
    WORD w;
    DWORD d;
    EXPECT_FALSE(sink.ops.ReadBit(&sink, &b));
    EXPECT_FALSE(sink.ops.ReadByte(&sink, &b));
    EXPECT_FALSE(sink.ops.Read16(&sink, &w));
    EXPECT_FALSE(sink.ops.Read32(&sink, &d));
    EXPECT_EQ(error, 0x2000) << "the sink's reads fail without error bits";
}

}  // namespace
