#include "jpeg_writer.h"

#include "jpeg_color.h"
#include "jpeg_dct.h"
#include "jpeg_huffman.h"
#include "jpeg_interface.h"
#include "jpeg_stream.h"
#include "jpeg_tables.h"

#include <cstring>

namespace jpeg {
namespace {

struct Component {
    BYTE id;
    BYTE h, v;   // sampling factors
    BYTE table;  // 0 luminance, 1 chrominance
};

// Adds a failure's stage bits to the call's error word; the result of the encoding is then 0.
ULONGLONG Fail(WORD* error, WORD bits) {
    *error |= bits;
    return 0;
}

bool Put8(JpegStream* s, BYTE v) { return s->ops.WriteByte(s, v) != 0; }
bool Put16(JpegStream* s, WORD v) { return s->ops.Write16(s, v) != 0; }

bool WriteApp0(JpegStream* s) {
    static constexpr BYTE kIdent[5] = {'J', 'F', 'I', 'F', 0};
    if (!Put16(s, 0xFFE0) || !Put16(s, 16)) return false;
    for (BYTE b : kIdent)
        if (!Put8(s, b)) return false;
    return Put8(s, 1) && Put8(s, 1) && Put8(s, 0) && Put16(s, 1) && Put16(s, 1) && Put8(s, 0) && Put8(s, 0);
}

bool WriteHuffTable(JpegStream* s, BYTE classAndId, const HuffTable& table) {
    if (!Put8(s, classAndId)) return false;
    for (BYTE b : table.bits)
        if (!Put8(s, b)) return false;
    for (int i = 0; i < table.count; ++i)
        if (!Put8(s, table.values[i])) return false;
    return true;
}

bool WriteDht(JpegStream* s, bool colour) {
    const WORD length = colour ? 418 : 210;
    if (!Put16(s, 0xFFC4) || !Put16(s, length)) return false;
    if (!WriteHuffTable(s, 0x00, kLumaDc) || !WriteHuffTable(s, 0x10, kLumaAc)) return false;
    return !colour || (WriteHuffTable(s, 0x01, kChromaDc) && WriteHuffTable(s, 0x11, kChromaAc));
}

bool WriteDqt(JpegStream* s, const QuantTable* tables, int count) {
    if (!Put16(s, 0xFFDB) || !Put16(s, static_cast<WORD>(2 + 65 * count))) return false;
    for (int t = 0; t < count; ++t) {
        if (!Put8(s, static_cast<BYTE>(t))) return false;
        for (int k = 0; k < 64; ++k)
            if (!Put8(s, tables[t].value[kZigzag[k]])) return false;
    }
    return true;
}

bool WriteSof0(JpegStream* s, const JpegEncodeParams& p, const Component* comps, int count) {
    if (!Put16(s, 0xFFC0) || !Put16(s, static_cast<WORD>(8 + 3 * count)) || !Put8(s, 8) ||
        !Put16(s, static_cast<WORD>(p.nHeight)) || !Put16(s, static_cast<WORD>(p.nWidth)) ||
        !Put8(s, static_cast<BYTE>(count)))
        return false;
    for (int i = 0; i < count; ++i)
        if (!Put8(s, comps[i].id) || !Put8(s, static_cast<BYTE>(comps[i].h << 4 | comps[i].v)) ||
            !Put8(s, comps[i].table))
            return false;
    return true;
}

bool WriteSos(JpegStream* s, const Component* comps, int count) {
    if (!Put16(s, 0xFFDA) || !Put16(s, static_cast<WORD>(6 + 2 * count)) || !Put8(s, static_cast<BYTE>(count)))
        return false;
    for (int i = 0; i < count; ++i)
        if (!Put8(s, comps[i].id) || !Put8(s, static_cast<BYTE>(comps[i].table << 4 | comps[i].table))) return false;
    return Put8(s, 0) && Put8(s, 63) && Put8(s, 0);
}

// The entropy-coded data. Each block is coded into the output buffer when the worst case of a
// block fits there, else into a staging area that is copied only when its bytes fit; for the
// counting sink the coder only counts. Both modes run the same coder up to the stored bytes, so the
// measured size is exact.
class ScanWriter {
public:
    explicit ScanWriter(JpegStream* out) : out_(out) {}

    bool Block(const SHORT coef[64], int* previousDc, const HuffCodes& dc, const HuffCodes& ac) {
        BitCarry carry{out_->bitBuffer, out_->bitCount};
        const bool direct = !out_->counting && out_->capacity - out_->position >= kBlockStagingSize;
        BYTE* dest = out_->counting ? nullptr : direct ? out_->data + out_->position : staging_;
        const size_t n = EncodeBlock(coef, previousDc, dc, ac, &carry, dest);
        if (!direct) {
            const ULONGLONG limit = out_->counting ? JPEG_COUNT_LIMIT : out_->capacity;
            if (out_->position + n > limit) return false;
            if (dest != nullptr) std::memcpy(out_->data + out_->position, staging_, n);
        }
        out_->position += n;
        if (out_->counting && out_->position > out_->capacity) out_->capacity = out_->position;
        out_->bitBuffer = carry.buffer;
        out_->bitCount = carry.count;
        return true;
    }

private:
    JpegStream* out_;
    BYTE staging_[kBlockStagingSize];
};

}  // namespace

ULONGLONG Encode(const JpegEncodeParams& p, JpegStream* input, JpegStream* output, WORD* error) {
    const bool colour = p.wBitsPerPixel != 8;
    const int sampling = colour ? p.bSampling : 2;
    const BYTE lumaH = sampling == 2 ? 1 : 2, lumaV = sampling == 0 ? 2 : 1;
    const Component comps[3] = {{1, lumaH, lumaV, 0}, {2, 1, 1, 1}, {3, 1, 1, 1}};
    const int count = colour ? 3 : 1;

    input->ops.SetReadOrder(input, JPEG_ORDER_LITTLE);
    output->ops.SetWriteOrder(output, JPEG_ORDER_BIG);

    QuantTable quant[2];
    BuildQuantTable(kLumaQuant, p.bQuality, &quant[0]);
    BuildQuantTable(kChromaQuant, p.bQuality, &quant[1]);

    if (!Put16(output, 0xFFD8)) return 0;
    if (!WriteApp0(output)) return Fail(error, JPEG_ERR_APP0);
    if (!WriteDht(output, colour)) return Fail(error, JPEG_ERR_DHT);
    if (!WriteDqt(output, quant, colour ? 2 : 1)) return Fail(error, JPEG_ERR_DQT);
    if (!WriteSof0(output, p, comps, count)) return Fail(error, JPEG_ERR_SOF0);
    if (!WriteSos(output, comps, count)) return Fail(error, JPEG_ERR_SCAN);

    InputLayout in;
    in.data = input->data;
    in.size = input->capacity;
    in.rowLength = (ULONGLONG(p.nWidth) * p.wBitsPerPixel + 31) / 32 * 4;
    in.width = p.nWidth;
    in.height = p.nHeight;
    in.bytesPerPixel = p.wBitsPerPixel / 8;
    in.mcuWidth = 8 * lumaH;
    in.mcuHeight = 8 * lumaV;
    in.convert = SelectConverter(p.wBitsPerPixel, p.bChannelOrder == 1);

    const DWORD mcusPerRow = (p.nWidth + in.mcuWidth - 1) / in.mcuWidth;
    const DWORD mcuRows = (p.nHeight + in.mcuHeight - 1) / in.mcuHeight;

    output->bitBuffer = 0;
    output->bitCount = 0;
    int previousDc[3] = {0, 0, 0};
    const HuffCodes* dcCodes[2] = {&kLumaDcCodes, &kChromaDcCodes};
    const HuffCodes* acCodes[2] = {&kLumaAcCodes, &kChromaAcCodes};
    ScanWriter scan(output);

    // The transform runs two blocks at a time. An MCU with an odd number of blocks (grey, and colour
    // without subsampling) is read together with the next one of its row, so that the pairs close.
    const int perGroup = colour && sampling != 2 ? 1 : 2;
    McuPlanes planes[2];
    BYTE chroma[2][2][64];
    struct BlockSource {
        const BYTE* samples;
        int stride;
        int component;
    };
    BlockSource blocks[2][6];  // per MCU of a group, in coding order
    int blockCount = 0;
    for (int m = 0; m < perGroup; ++m) {
        int n = 0;
        for (int by = 0; by < lumaV; ++by)
            for (int bx = 0; bx < lumaH; ++bx)
                blocks[m][n++] = {planes[m].y + by * 8 * kPlaneStride + bx * 8, kPlaneStride, 0};
        if (colour) {
            const bool full = sampling == 2;
            blocks[m][n++] = {full ? planes[m].cb : chroma[m][0], full ? kPlaneStride : 8, 1};
            blocks[m][n++] = {full ? planes[m].cr : chroma[m][1], full ? kPlaneStride : 8, 2};
        }
        blockCount = n;
    }
    alignas(32) SHORT coef[2][6][64];
    // The blocks of a group in coding order, with their coefficients, laid out once: the same buffers
    // serve every group.
    const BlockSource* order[12];
    SHORT* outs[12];
    for (int i = 0; i < perGroup * blockCount; ++i) {
        order[i] = &blocks[i / blockCount][i % blockCount];
        outs[i] = coef[i / blockCount][i % blockCount];
    }

    // Reads one MCU of a group; the failure code, or 0.
    auto read = [&](DWORD r, DWORD k, int m) -> WORD {
        switch (ReadMcu(in, r, k, &planes[m])) {
            case ReadResult::kOk: break;
            case ReadResult::kRowOutside: return JPEG_ERR_SCAN;
            case ReadResult::kShortInput: return JPEG_ERR_STREAM | JPEG_ERR_SCAN;
        }
        if (sampling == 0) {
            Subsample2x2(planes[m].cb, chroma[m][0]);
            Subsample2x2(planes[m].cr, chroma[m][1]);
        } else if (sampling == 1) {
            Subsample2x1(planes[m].cb, chroma[m][0]);
            Subsample2x1(planes[m].cr, chroma[m][1]);
        }
        return 0;
    };
    // Transforms the blocks of `mcus` MCUs two at a time and codes them in order.
    auto code = [&](int mcus) {
        const int total = mcus * blockCount;
        auto block = [&](int i) -> const BlockSource& { return *order[i]; };
        auto out = [&](int i) { return outs[i]; };
        int i = 0;
        for (; i + 1 < total; i += 2) {
            const BlockSource &a = block(i), &b = block(i + 1);
            DctQuantizePair(a.samples, a.stride, quant[a.component != 0], out(i), b.samples, b.stride,
                            quant[b.component != 0], out(i + 1));
        }
        if (i < total) DctQuantize(block(i).samples, block(i).stride, quant[block(i).component != 0], out(i));
        for (i = 0; i < total; ++i) {
            const int c = block(i).component, t = c != 0;
            if (!scan.Block(out(i), &previousDc[c], *dcCodes[t], *acCodes[t])) return false;
        }
        return true;
    };

    for (DWORD r = 0; r < mcuRows; ++r) {
        for (DWORD k = 0; k < mcusPerRow; k += perGroup) {
            if (const WORD failed = read(r, k, 0)) return Fail(error, failed);
            // The next MCU is read before this one is coded; should its input be short, this one is
            // still coded first, so that a full output buffer is reported as it would be without pairing.
            const WORD nextFailed = perGroup == 2 && k + 1 < mcusPerRow ? read(r, k + 1, 1) : 0;
            const int mcus = perGroup == 2 && k + 1 < mcusPerRow && !nextFailed ? 2 : 1;
            if (!code(mcus)) return Fail(error, JPEG_ERR_SCAN);
            if (nextFailed) return Fail(error, nextFailed);
        }
    }

    if (!output->ops.FlushBits(output)) return Fail(error, JPEG_ERR_SCAN);
    if (!Put16(output, 0xFFD9)) return 0;
    return output->counting ? output->capacity : output->position;
}

}  // namespace jpeg
