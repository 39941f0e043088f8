// The check of an overlay form's body before it goes into a job. The body runs as a stream inside each
// page, so it must be page content as the rendering core writes it: known operators with the attributes
// each requires, of the types the core writes and within their ranges; images and raster patterns as
// Begin, Read rows and End with their data as long as they declare; fonts and characters downloaded
// whole; nothing that frames a session, a page or a stream. Whatever else would make the interpreter
// refuse the whole job. The body is fed in pieces, as it is read from its file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "win/types.h"

// What an operator of a form body carries: attributes (required, or one of a group) and their types.
struct FormAttrRule {
    BYTE id;
    WORD types;  // bits of FormValueType
    BYTE group;  // 0: required; n: one of the attributes of group n (or none when the rule allows it)
};

enum FormValueType : WORD {
    kFvUByte = 1,
    kFvUInt16 = 2,
    kFvSInt16 = 4,
    kFvUInt32 = 8,
    kFvReal32 = 16,
    kFvUByteArray = 32,
    kFvUInt16Array = 64,
    kFvSInt16Array = 128,
    kFvUInt16XY = 256,
    kFvSInt16XY = 512,
    kFvReal32XY = 1024,
    kFvUInt16Box = 2048,
    kFvSInt16Box = 4096,
};

struct FormOperatorRule {
    BYTE op;
    const char* name;
    FormAttrRule attrs[8];
    BYTE nAttrs;
    BYTE optionalGroups;  // bit n - 1 set: group n may be absent
};
// The rule of an operator a form body may hold; null for any other byte.
const FormOperatorRule* Rdr_FormOperatorRule(BYTE op);
// The value type of a data-type tag (0 for tags a body may not use).
WORD Rdr_FormValueType(BYTE tag);

class FormBodyCheck {
public:
    // The printer's own fonts a body may choose by name (without them, only fonts the body downloads).
    void SetResidentFonts(bool (*known)(const void* context, const BYTE* name, uint32_t length), const void* context) {
        knownFont_ = known;
        fontContext_ = context;
    }
    void Feed(const BYTE* data, size_t size);
    // True when everything fed was whole page content, at least one operator.
    bool Finish();
    // Why the body was refused and at which byte (after a false Finish).
    const char* Reason() const { return reason_; }
    uint64_t Offset() const { return failedAt_; }

private:
    enum Stage : BYTE { kTag, kValue, kArrayLengthTag, kArrayLength, kAttributeId, kDataLength, kData };
    enum Context : BYTE { kPage, kImage, kPattern, kFontHeader, kChar };
    enum DataKind : BYTE { kPlain, kPackBits, kDeltaRow, kJpeg, kFontHeaderData, kCharData };
    struct Attr {
        BYTE tag = 0;
        uint32_t count = 0;   // elements
        BYTE bytes[64] = {};  // the first bytes of the value
    };
    void Fail(const char* why);
    void Tag(BYTE b);
    void ValueDone();
    void Operator(BYTE b);
    bool Check(const FormOperatorRule& rule);
    void ExpectData(DataKind kind, uint32_t length) {
        wantData_ = true;
        dataKind_ = kind;
        dataLength_ = length;
    }
    void DataStart(uint32_t length);
    void DataBytes(const BYTE* p, size_t n);
    void GlyphsByte(BYTE b);
    bool DataEnd();
    bool Has(BYTE id) const { return (present_[id / 32] >> (id % 32)) & 1u; }
    int64_t Int(BYTE id, uint32_t index = 0) const;
    bool SameName(BYTE id, const BYTE* name, uint32_t length) const;

    Stage stage_ = kTag;
    const char* reason_ = nullptr;
    uint64_t at_ = 0, failedAt_ = 0;  // bytes fed; where the check failed
    uint64_t need_ = 0;               // bytes still to take in the stage
    uint32_t number_ = 0;             // a length or an attribute id being read, little-endian
    uint32_t shift_ = 0;
    BYTE element_ = 0;  // element size of the value being read
    Attr value_;        // the value being read
    uint32_t valueFill_ = 0;
    bool pending_ = false;  // a value no attribute took yet
    Attr attrs_[256];
    uint32_t present_[8] = {};
    uint64_t operators_ = 0;

    // What the operators so far have set up.
    Context context_ = kPage;
    int depth_ = 0;        // PushGS less PopGS
    bool cursor_ = false;  // a current point
    bool font_ = false;    // a font chosen
    BYTE colorSpace_ = 0;  // 0: none set by the body; 1 grey, 2 RGB
    uint32_t paletteEntries_ = 0;
    // The image or raster pattern being read.
    uint32_t width_ = 0, height_ = 0, rows_ = 0, rowBytes_ = 0, paddedRow_ = 0;
    bool direct_ = false;
    int16_t patternId_ = 0;
    int16_t patterns_[64] = {};
    uint32_t nPatterns_ = 0;
    BYTE fonts_[8][32] = {};  // soft fonts the body downloads (names of at most 32 bytes)
    uint32_t fontLength_[8] = {};
    bool fontBitmap_[8] = {};  // a bitmap font (else TrueType)
    uint32_t nFonts_ = 0;
    bool (*knownFont_)(const void*, const BYTE*, uint32_t) = nullptr;
    const void* fontContext_ = nullptr;
    BYTE openFont_[32] = {};
    uint32_t openFontLength_ = 0;
    bool openBitmap_ = false;  // the font whose header or character is being read
    // The font header being read, across its ReadFontHeader blocks: the descriptor, then segments of a
    // signature and a 32-bit big-endian length, ended by the null segment.
    uint32_t headerAt_ = 0;
    BYTE descriptor_[8] = {}, segment_[6] = {};
    uint32_t segmentAt_ = 0;
    uint64_t segmentLeft_ = 0;
    bool headerEnded_ = false, sawGlyphs_ = false;
    // A TrueType glyph segment's table directory: its tables within the segment, "head" and "maxp" among
    // them.
    bool inGlyphs_ = false, tablesChecked_ = false;
    uint32_t glyphsAt_ = 0, glyphsLength_ = 0;
    BYTE tables_[12 + 64 * 16] = {};
    bool inGalley_ = false;  // the galley segment, its head
    uint32_t galleyAt_ = 0, galleyLength_ = 0;
    BYTE galley_[6] = {};
    BYTE charHead_[10] = {};
    // Embedded data the operator just read takes.
    bool wantData_ = false;
    DataKind dataKind_ = kPlain;
    uint32_t dataLength_ = 0;  // plain: the exact length the operator declares
    uint64_t decoded_ = 0, expected_ = 0;
    // PackBits: bytes of the current literal, or the byte a run repeats.
    uint32_t literal_ = 0;
    bool runByte_ = false;
    // Delta row: position in the row being decoded.
    BYTE deltaStage_ = 0;
    uint32_t rowLeft_ = 0, rowAt_ = 0, replace_ = 0, offset_ = 0;
    BYTE first_[2] = {}, last_[2] = {};
    uint32_t dataSeen_ = 0;
};

struct PageStore;
struct RDR_PDEV;
// Checks the body a store holds (registered form `form` as Rdr_LoadOverlayFile loaded it), read in
// pieces. A refused body is named, with the reason, in the driver's debug output.
BOOL Rdr_CheckOverlayBody(RDR_PDEV* pdev, PageStore* store, LONG form);
