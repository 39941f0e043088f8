// BuildDefaultSettings: the compiled OEMDEV image completed from the defaults of the model-data
// file, step by step in the order the fields depend on each other, and the readers it uses.
#include "default_settings.h"

#include <utility>

#include "defaults_internal.h"
#include "device_options.h"
#include "media_lists.h"
#include "model_data.h"
#include "settings_records.h"

using namespace defaults_detail;

namespace {

// A destination field: its bytes and width. OEMDEV fields are reached by offset, never by a
// reference to a packed member.
struct Target {
    // First byte of the destination. A null pointer means no destination, which UiOption uses for
    // its optional text.
    BYTE* p;
    // Size of the field in bytes; the readers pass it on with the value, so one reader serves
    // byte, word and long fields alike.
    DWORD width;
};

// Works only where a variable named base points at the start of the OEMDEV, as in Builder. The
// width comes from the member's own type through an unevaluated declval, so changing a field's
// type in OEMDEV changes the store with it.
#define OEM(member) \
    Target { base + offsetof(OEMDEV, member), static_cast<DWORD>(sizeof(std::declval<OEMDEV&>().member)) }
// The same for the default per-page entry, reached through the perPage member of Builder.
#define PPE(member) \
    Target { reinterpret_cast<BYTE*>(&perPage.member), static_cast<DWORD>(sizeof(perPage.member)) }

// Reads a LONG by copying its bytes, because at is an arbitrary byte offset into a file record or
// list row and need not be aligned.
LONG Long(const BYTE* item, DWORD at) {
    LONG v;
    std::memcpy(&v, item + at, sizeof(v));
    return v;
}

// The inch forms of a length in 0.1 mm: thousandths of an inch on models whose paper figures are
// the device's own ("MFP"), hundredths otherwise.
LONG ToInch(LONG tenthsMM, bool mfp) {
    // Widened first, since a LONG times 1000 would overflow above 2,147,483. Adding 127, half of
    // 254, rounds a positive length to the nearest unit: 2100 (210 mm) gives 210127 / 254 = 827
    // hundredths, or 2100127 / 254 = 8268 thousandths.
    const LONGLONG v = tenthsMM;
    return static_cast<LONG>((v * (mfp ? 1000 : 100) + 127) / 254);
}

// Thousandths of an inch of a length in 0.1 mm.
LONG ToThousandths(LONGLONG tenthsMM) { return static_cast<LONG>((tenthsMM * 1000 + 127) / 254); }

// The default item's bytes (its value, at +12, is all most keys give).
bool DefaultItemBytes(ZpdFile* file, const char* key, void* dest, DWORD size) {
    // Fails when the key is not found or its default item offset is 0, which stands for no
    // default. The size asked for must reach past the last field the caller decodes from the item.
    KeyItems items;
    if (!FindKeyItems(file, key, &items) || items.header.defaultItem == 0) return false;
    return ReadWhole(file, items.header.defaultItem, dest, size);
}

// The row of an option list named name: rows of stride bytes, the option head first, ended by an
// empty name.
const BYTE* FindRow(const void* rows, DWORD stride, const char* name) {
    // A null list counts as no match, so callers can pass a model list that the model does not
    // have. The loop has no row limit: every list handed in must end with a row whose name is
    // empty, and stride must be the true row size.
    if (rows == nullptr || stride < 48) return nullptr;
    for (const BYTE* row = static_cast<const BYTE*>(rows);; row += stride) {
        // The name field takes 32 bytes from +4 and may fill them all, so it is copied into a
        // buffer with room for a terminator before it is compared.
        char rowName[33];
        std::memcpy(rowName, row + 4, 32);
        rowName[32] = 0;
        if (rowName[0] == 0) return nullptr;
        if (SameName(rowName, name)) return row;
    }
}

// Carries one build of the defaults. Its small readers look up a key and return false without
// touching the target when the key gives nothing, so the value already in the record stands. Run
// calls them in dependency order. The object keeps references and pointers to the caller's record,
// file and model, so these must outlive it.
class Builder {
public:
    Builder(BuiltInDefaults& d, ZpdFile* file, const ModelData* model, bool full)
        : o(d.OemDev),
          perPage(d.PerPage),
          base(reinterpret_cast<BYTE*>(&d.OemDev)),
          file_(file),
          model_(model),
          full_(full) {}

    // Rule 1: the value of the key's default item.
    bool Value(const char* key, Target t) {
        // Suits keys whose items hold the setting itself at +12. Keys whose default is only a name
        // to be found in a list go through Option, UiOption or Source instead.
        LONG v;
        if (!ReadDefaultItemValue(file_, key, &v)) return false;
        PutLE(t.p, t.width, v);
        return true;
    }
    // Rule 2: the range default.
    bool Range(const char* key, Target t, LONG factor = 1) {
        // The factor converts units on the way in, for example 10 to turn millimetres into 0.1 mm.
        // The product is formed in 64 bits, so it cannot overflow before it is stored at the
        // target's width.
        LONG v;
        if (!ReadRangeDefault(file_, key, &v)) return false;
        PutLE(t.p, t.width, static_cast<LONGLONG>(v) * factor);
        return true;
    }
    // Rule 3 in a list of the model data.
    template <class Row>
    bool Option(const char* key, const Row* rows, Target t) {
        // The row type matters only for its size; the name and value are read at fixed offsets
        // common to the row shapes.
        return OptionIn(key, rows, sizeof(Row), t);
    }
    bool OptionIn(const char* key, const void* rows, DWORD stride, Target t) {
        char name[128];
        // Two steps: the file names its default item, then the row of that name in the list
        // supplies the value at +36. A name the list lacks counts as no default, and the target
        // stays as it was.
        const BYTE* row = DefaultName(file_, key, name) ? FindRow(rows, stride, name) : nullptr;
        if (row == nullptr) return false;
        PutLE(t.p, t.width, Long(row, 36));
        return true;
    }
    // Rule 3 in a list of the user interface; the row's text into text (41 characters) when given.
    bool UiOption(const char* key, Target t, Target text = {nullptr, 0}) {
        // Here the reader resolves both the default and its value, and full_ is passed through to
        // it. The value is stored even when the row has no text; an empty text leaves the text
        // field as it was.
        LONG v;
        WCHAR rowText[DEFAULT_OPTION_TEXT_MAX + 1] = {};
        if (!ReadUiDefaultOption(file_, key, full_, &v, rowText, nullptr)) return false;
        PutLE(t.p, t.width, v);
        if (text.p != nullptr && rowText[0] != 0) PutWide(text.p, text.width / 2, rowText);
        return true;
    }
    // Rule 5: the paper-source code of the default tray.
    bool Source(const char* key, Target t) {
        // The default is a tray name, which ReadDefaultSourceCode turns into a code; the SHORT is
        // then widened or narrowed to the target.
        SHORT code;
        if (!ReadDefaultSourceCode(file_, key, nullptr, &code)) return false;
        PutLE(t.p, t.width, code);
        return true;
    }

    void Run(BuiltInDefaults& d, LPCSTR localePaper, HMODULE module, LPCWSTR fontLibrary);

private:
    void Paper(LPCSTR localePaper);
    void ImageShift();
    void Watermark();
    void Resolution();
    void CopyProtect();
    void Binding();

    OEMDEV& o;
    DefaultPerPageEntry& perPage;
    // The start of the same OEMDEV that o refers to, kept as bytes for the offset-based stores of
    // the OEM macro and ImageShift.
    BYTE* base;
    ZpdFile* file_;
    const ModelData* model_;
    // Passed to the user interface option reader, and decides whether Run applies the font
    // download and font substitution defaults.
    bool full_;
};

void Builder::Paper(LPCSTR localePaper) {
    // Sets the document paper from one file item: code at +16, size at +24 and +28, margins from
    // +136. This runs first in Run because the output paper, all custom sizes and the server paper
    // are derived from sizPaper.
    BYTE item[PAPER_SIZE_ITEM_SIZE];
    LONG code;
    // If no paper item can be read, code, size and margins all keep their earlier values together,
    // so they still describe one paper.
    if (ReadPaperSizeItem(file_, model_, localePaper, &code, item)) {
        o.nPaperSize = static_cast<SHORT>(code);
        o.sizPaper.cx = static_cast<SHORT>(Long(item, 24));
        o.sizPaper.cy = static_cast<SHORT>(Long(item, 28));
        o.rcMargin.left = static_cast<SHORT>(Long(item, 136));
        o.rcMargin.top = static_cast<SHORT>(Long(item, 140));
        o.rcMargin.right = static_cast<SHORT>(Long(item, 144));
        o.rcMargin.bottom = static_cast<SHORT>(Long(item, 148));
    }
    // The output paper: its own size, or the document's where it follows the document unzoomed.
    BYTE out[32];
    if (DefaultItemBytes(file_, "OutPaperSize", out, sizeof(out))) {
        o.nOutPaperSize = static_cast<SHORT>(Long(out, 16));
        // For code 357 the size in the output item is ignored and the document paper's size is
        // copied, which is why sizPaper must be set before this point.
        if (Long(out, 16) == 357) {
            o.sizOutPaper.cx = o.sizPaper.cx;
            o.sizOutPaper.cy = o.sizPaper.cy;
        } else {
            o.sizOutPaper.cx = static_cast<SHORT>(Long(out, 24));
            o.sizOutPaper.cy = static_cast<SHORT>(Long(out, 28));
        }
    }
}

void Builder::ImageShift() {
    // Each range default in 0.1 mm (the file gives millimetres) with its inch twin from the field
    // of its own side that was just set.
    struct Shift {
        // One row per shift: the file key, the offset of the 0.1 mm field, and the offset and
        // width of its inch twin. The width is listed because the inch twins of nInterval2 take 4
        // bytes and the others 2.
        const char* key;
        size_t field;
        size_t inch;
        DWORD inchWidth;
    };
#define SIDE(side, f) offsetof(OEMDEV, side.f)
    const Shift shifts[] = {
        {"ImgShiftPOD_FrontH", SIDE(ImgShiftFronSide, nX), SIDE(ImgShiftFronSide, nX_Inch), 2},
        {"ImgShiftPOD_FrontV", SIDE(ImgShiftFronSide, nY), SIDE(ImgShiftFronSide, nY_Inch), 2},
        {"ImgShiftPOD_FrontI", SIDE(ImgShiftFronSide, nInterval2), SIDE(ImgShiftFronSide, nInterval2_Inch), 4},
        {"ImgShiftMFP_FrontI", SIDE(ImgShiftFronSide, nInterval), SIDE(ImgShiftFronSide, nInterval_Inch), 2},
        {"ImgShiftMFP_FrontO", SIDE(ImgShiftFronSide, nOffset), SIDE(ImgShiftFronSide, nOffset_Inch), 2},
        {"ImgShiftPOD_BackH", SIDE(ImgShiftBackSide, nX), SIDE(ImgShiftBackSide, nX_Inch), 2},
        {"ImgShiftPOD_BackV", SIDE(ImgShiftBackSide, nY), SIDE(ImgShiftBackSide, nY_Inch), 2},
        {"ImgShiftPOD_BackI", SIDE(ImgShiftBackSide, nInterval2), SIDE(ImgShiftBackSide, nInterval2_Inch), 4},
        {"ImgShiftMFP_BackI", SIDE(ImgShiftBackSide, nInterval), SIDE(ImgShiftBackSide, nInterval_Inch), 2},
        {"ImgShiftMFP_BackO", SIDE(ImgShiftBackSide, nOffset), SIDE(ImgShiftBackSide, nOffset_Inch), 2},
    };
#undef SIDE
    for (const Shift& s : shifts) {
        // A missing range skips both fields of the row, so the metric value and its inch twin
        // never come from different sources.
        if (!Range(s.key, Target{base + s.field, 2}, 10)) continue;
        // The stored field is read back rather than the file value, so the twin agrees with what
        // the record really holds. A default of 5 mm is stored as 50 and gives 50127 / 254 = 197
        // thousandths of an inch.
        const LONGLONG tenths = GetLE(base + s.field, 2, true);
        PutLE(base + s.inch, s.inchWidth, ToThousandths(tenths));
    }
}

void Builder::Watermark() {
    // Finds the default watermark by name among the items of the key, copies its properties, then
    // settles the colour. The colour step comes second because it must override the item's own
    // colour.
    char wanted[128];
    KeyItems items;
    if (DefaultName(file_, "Watermark", wanted) && FindKeyItems(file_, "Watermark", &items)) {
        for (DWORD i = 0; i < items.header.count; ++i) {
            BYTE rec[80];
            char name[32];
            // An item that cannot be read is passed over instead of ending the search. It still
            // counts in i, so the list position stored below is the position in the file's full
            // list.
            if (!ReadWhole(file_, ItemOffset(file_, items, i), rec, sizeof(rec)) ||
                !ReadName(file_, static_cast<DWORD>(Long(rec, 0)), name, sizeof(name)) || !SameName(name, wanted))
                continue;
            o.wWmkListPos = static_cast<WORD>(i);
            // The entry WM_None sets only the list position; title, text, font and the rest keep
            // the values already in the record.
            if (!SameName(name, "WM_None")) {
                WCHAR text[ZPD_STRING_BUFFER];
                if (ReadText(file_, static_cast<DWORD>(Long(rec, 20)), text, ZPD_STRING_MAX))
                    PutWide(OEM(WmkInfo.szWmkTitle).p, 32, text);
                if (ReadText(file_, static_cast<DWORD>(Long(rec, 32)), text, ZPD_STRING_MAX))
                    PutWide(OEM(WmkInfo.szWmkStr).p, 129, text);
                if (ReadText(file_, static_cast<DWORD>(Long(rec, 44)), text, ZPD_STRING_MAX))
                    PutWide(OEM(WmkInfo.szFontName).p, 32, text);
                o.WmkInfo.nStyle = static_cast<SHORT>(GetLE(rec + 48, 2, true));
                o.WmkInfo.wSize = static_cast<WORD>(GetLE(rec + 52, 2, false));
                o.WmkInfo.crColor = Long(rec, 56);
                o.WmkInfo.nAngle = static_cast<SHORT>(GetLE(rec + 60, 2, true));
                o.WmkInfo.ptWmkPos.x = Long(rec, 64);
                o.WmkInfo.ptWmkPos.y = Long(rec, 68);
                o.WmkInfo.wFrame = static_cast<WORD>(GetLE(rec + 72, 2, false));
                if (model_->ColorDevice == 0) o.WmkInfo.crColor = 0x808080;
            }
            break;
        }
    }
    // A monochrome device, or a model whose watermarks are drawn in grey, takes the grey of the
    // density the file gives.
    if (model_->ColorDevice == 0 || model_->WatermarkColor == 2) {
        LONG density;
        if (ReadRangeDefault(file_, "WM_TextDensity", &density)) {
            // Clamped to 0 to 255 so that each colour component fits in one byte. Higher density
            // means darker: 100 gives 155, or 0x9B, repeated in the three components as 0x9B9B9B;
            // 0 gives white and 255 black.
            const LONG d = density < 0 ? 0 : density > 255 ? 255 : density;
            const LONG c = 255 - d;
            o.WmkInfo.crColor = c | c << 8 | c << 16;
        } else {
            o.WmkInfo.crColor = 0x808080;
        }
    }
}

void Builder::Resolution() {
    // Looks for the file item that carries the default's name and takes all resolution fields from
    // it, so index, horizontal and vertical values match. If none is found, the whole set stays
    // unchanged.
    char wanted[128];
    KeyItems items;
    if (!DefaultName(file_, "Resolution", wanted) || !FindKeyItems(file_, "Resolution", &items)) return;
    for (DWORD i = 0; i < items.header.count; ++i) {
        BYTE rec[36];
        char name[32];
        if (!ReadWhole(file_, ItemOffset(file_, items, i), rec, sizeof(rec)) ||
            !ReadName(file_, static_cast<DWORD>(Long(rec, 0)), name, sizeof(name)) || !SameName(name, wanted))
            continue;
        o.byResolution = static_cast<BYTE>(i);
        o.nResoH = static_cast<SHORT>(Long(rec, 20));
        o.nResoV = static_cast<SHORT>(Long(rec, 24));
        o.nResoHV = static_cast<SHORT>(Long(rec, 28));
        const LONG bits = Long(rec, 32);
        // A depth of 0 in the item means none is given and is taken as 24 bits per pixel.
        o.nBitsPixel = static_cast<SHORT>(bits == 0 ? 24 : bits);
        return;
    }
}

void Builder::CopyProtect() {
    // The two branches read different keys for the same fields, so the early return keeps the CPE
    // and CSE defaults from replacing the CPDE ones.
    if (model_->CopyProtect == 256) {
        // The driver draws the copy protection itself.
        UiOption("CPDE_String", OEM(nFixedStamp));
        UiOption("CPDE_Pattern", OEM(nBackPattern));
        return;
    }
    if (model_->CopyProtect_DlgType == 3) {
        LONG v;
        bool registered = false;
        // The default stamp may be a registered or a fixed one. The same number v goes to a
        // different field in each case, and nStampType records which of the two is in force, so
        // both must change together.
        if (ReadUiDefaultOption(file_, "CPE_StringTYPE3_op", full_, &v, nullptr, &registered)) {
            if (registered) {
                o.nStampType = 1;
                o.nRecordStamp = static_cast<BYTE>(v);
            } else {
                o.nStampType = 0;
                o.nFixedStamp = static_cast<BYTE>(v);
            }
        }
    }
    UiOption("CPE_CP_Pattern", OEM(nBackPattern));
    UiOption("HFE_HeaderPosition", OEM(nHFE_HeaderPos));
    UiOption("HFE_FooterPosition", OEM(nHFE_FooterPos));
    UiOption("CopyProtect_op", OEM(nCSE_CopyProtectOp));
    // Writes the same field as CPE_CP_Pattern above. When the file gives both keys this one wins,
    // so the order of these calls matters.
    UiOption("CSE_CP_Pattern", OEM(nBackPattern));
}

void Builder::Binding() {
    // Chooses the binding edge in one of two ways, by the model. It needs the two binding shifts
    // already in the record for the comparison at its end.
    if (model_->BindingEdge != 0) {
        BYTE portrait = 0, landscape = 0;
        const bool havePortrait = UiOption("BindingEdge_PRN_Portrait", Target{&portrait, 1});
        const bool haveLandscape = UiOption("BindingEdge_PRN_Landscape", Target{&landscape, 1});
        // The file has one default per orientation, and the orientation already in the record
        // picks between them. If the matching key is missing, nBinding stays; the other
        // orientation's default is not borrowed.
        if (o.nOrientation == 1) {
            if (havePortrait) o.nBinding = portrait;
        } else if (haveLandscape) {
            o.nBinding = landscape;
        }
    } else {
        // The binding positions of the device's own binding edges are 14 to 17.
        if (o.nBinding < 14 || o.nBinding > 17) o.nBinding = 14;
        // The range check comes first so that a failed lookup still leaves a position from 14 to
        // 17: an earlier value of 2 becomes 14, while 16 is kept unless the file names another.
        Option("BindingEdge_MFP", model_->pBindingEdge_MFP, OEM(nBinding));
    }
    // The two sides count as the same when their whole-millimetre shifts are equal, including when
    // both are 0.
    o.bBindingSame = o.nBindingUp == o.nBindingDown ? 1 : 0;
}

// Results of the readers are mostly ignored on purpose: a key without a default leaves the
// compiled value. Later steps read fields set by earlier ones, so a moved step can silently pick
// up a compiled value in place of the file's.
void Builder::Run(BuiltInDefaults& d, LPCSTR localePaper, HMODULE module, LPCWSTR fontLibrary) {
    const ModelData& m = *model_;
    const bool mfp = m.FigureType == 1;
    const bool us = IsUSMeasureLocale() != FALSE;

    // Paper, output paper, media.
    Paper(localePaper);
    // The automatic source's paper type follows the media type only when the file gives one. Both
    // values, with the weight, colour and punching below, are later copied to each paper source by
    // FillPaperTypePerSource.
    if (Value("MediaType", OEM(nMediaType))) o.PTInfoAuto.nPaperType2 = o.nMediaType;
    {
        char name[128];
        if (DefaultName(file_, "MediaType_WeightUnitDoc", name)) {
            const int unit = WeightUnitNumber(name);
            // A negative number means the unit name was not recognised, and the unit in the record
            // then stays.
            if (unit >= 0) o.byMediaWeightUnit = static_cast<BYTE>(unit);
        }
    }
    Value("MediaWeight", OEM(PTInfoAuto.nPaperWeight));
    Value("MediaColor", OEM(PTInfoAuto.nPaperColor));
    Value("MediaPrePunched", OEM(PTInfoAuto.nPaperPrePunched));
    Value("InTray", OEM(nDefaultSource));
    Range("Copies", OEM(nCopies));
    Value("Collate", OEM(bCollate));
    Range("Zoom", OEM(nScale));
    Value("ZoomAuto", OEM(bScaleAuto));
    // The settings normaliser of this build leaves the record as it is.

    // Custom sizes: always the document paper's size (the file's custom-size defaults never stand).
    o.sizInUserDefPaperMM.cx = o.sizPaper.cx;
    o.sizInUserDefPaperMM.cy = o.sizPaper.cy;
    o.sizOutUserDefPaperMM.cx = o.sizPaper.cx;
    o.sizOutUserDefPaperMM.cy = o.sizPaper.cy;
    o.sizInUserDefPaperIN.cx = ToInch(o.sizPaper.cx, mfp);
    o.sizInUserDefPaperIN.cy = ToInch(o.sizPaper.cy, mfp);
    o.sizOutUserDefPaperIN.cx = ToInch(o.sizPaper.cx, mfp);
    o.sizOutUserDefPaperIN.cy = ToInch(o.sizPaper.cy, mfp);

    // Finishing.
    Value("PaperOption1", OEM(bPaperOption1));
    Value("PaperOption2", OEM(bPaperOption2));
    Value("Staple", OEM(nStapleMode));
    Option("StapleWidth", m.pStapleWidth, OEM(nStapleWidth));
    Value("HolePunch", OEM(nPunchNum));
    Value("Folding", OEM(nFoldingMode));
    Value("Combination", OEM(nLayoutMode));
    Value("OutputTray", OEM(nOutBin));
    Value("OutputOrder", OEM(nOutputMode));

    // The default per-page entry.
    Value("PerPageListStaple", PPE(nStaple));
    Value("PerPageListStapleWidth", PPE(nStapleWidth));
    Value("PerPageListPrintType", PPE(nPrintType));
    Source("PerPageListPaperSrc", PPE(nPaperSource));
    Range("PPSInsertPage", PPE(nInsertPage));

    // Binding shifts are whole millimetres; their inch twins hundredths of an inch.
    if (Range("BindShift_Front", OEM(nBindingUp)))
        o.nBindingUp_Inch = static_cast<SHORT>(ToInch(o.nBindingUp * 10, false));
    if (Range("BindShift_Back", OEM(nBindingDown)))
        o.nBindingDown_Inch = static_cast<SHORT>(ToInch(o.nBindingDown * 10, false));
    Value("DoubleSides", OEM(nDuplex));

    ImageShift();

    // Divided output, transparency interleave, covers and inserts.
    Range("DivideFinish", OEM(nPageLoopNum));
    Value("OHP_Interleave", OEM(nOHPMode));
    Source("FCoverTray", OEM(nFrontCoverTray));
    Source("BCoverTray", OEM(nBackCoverTray));
    Source("PIFrontCover", OEM(CoverMFP.nPIFCoverTray));
    Source("PIBackCover", OEM(CoverMFP.nPIBCoverTray));
    Source("OHPIntTray", OEM(nOHPTray));
    Range("PIFInsertPage", OEM(CoverMFP.nPIFCoverNum));
    Range("PIBInsertPage", OEM(CoverMFP.nPIBCoverNum));
    ReadDefaultLocation(file_, "OvlForm_Location", m.pOvlForm_Location, &o);

    Watermark();

    // Numbering, copy-protect densities, date and page numbers.
    Range("NME_StartNumber", OEM(nNumberingStartNum));
    Range("CPE_CP_Density", OEM(nCPE_CP_Density));
    Range("CPE_SS_Density", OEM(nCPE_SS_Density));
    // Unlike most fields here, this one comes from the model's dialog type alone and overwrites
    // the compiled value every time.
    o.DateTimePageNo.nPN_PrintCover = m.DateTimePage_DlgType == 1 ? 1 : 0;

    // Colour mode and the colour handling of each kind of object.
    Value("SelectColor", OEM(nColorMode));
    UiOption("ColorSetting", OEM(nColorMatch));
    UiOption("Text_RGBColorMatch", OEM(ColorChar.nColorChg));
    UiOption("Text_Halftone", OEM(ColorChar.nScreen));
    UiOption("Text_RGBGray", OEM(ColorChar.nMkBlack));
    UiOption("Img_RGBColorMatch", OEM(ColorImage.nColorChg));
    UiOption("Img_Halftone", OEM(ColorImage.nScreen));
    UiOption("Img_RGBGray", OEM(ColorImage.nMkBlack));
    {
        char name[128];
        // A default with any other name gives 0; only a missing default leaves the field alone.
        if (DefaultName(file_, "Graphics", name)) o.nColorGraphics = SameName(name, "Graph_MatchImage") ? 1 : 0;
    }
    UiOption("Graph_RGBColorMatch", OEM(ColorGraphics.nColorChg));
    UiOption("Graph_Halftone", OEM(ColorGraphics.nScreen));
    UiOption("Graph_RGBGray", OEM(ColorGraphics.nMkBlack));

    Resolution();

    // Source profiles, their location, destinations.
    UiOption("RGBProf", OEM(nCommonRGBColor));
    UiOption("Text_RGBProf", OEM(nCharRGBColor), OEM(CharRGBSc.szProfileName));
    UiOption("Img_RGBProf", OEM(nImageRGBColor), OEM(ImageRGBSc.szProfileName));
    UiOption("Graph_RGBProf", OEM(nGraphicsRGBColor), OEM(GraphRGBSc.szProfileName));
    // Writes the location into each of the profile records; the call with the same key further
    // down stores it in dwProfSrcType as well, so the two stay equal when both succeed.
    ReadDefaultLocation(file_, "Prof_Location", m.pProf_Location, &o);
    UiOption("Text_Destination", OEM(nCharDestColor));
    UiOption("Img_Destination", OEM(nImageDestColor));
    UiOption("Graph_Destination", OEM(nGraphDestColor));

    UiOption("SimulationProf", OEM(nSimProfileMode));
    UiOption("DestinationProf", OEM(nDestProfileMode));
    Option("Prof_Location", m.pProf_Location, OEM(dwProfSrcType));
    {
        char name[128];
        if (DefaultName(file_, "MatchPaperColor", name))
            o.bMatchPaperColor = SameName(name, "MatchPaperColorON") ? 1 : 0;
    }
    UiOption("Simu_CMYKGray", OEM(nSimCMYKGray));
    Option("NME_Density", m.pNME_Density, OEM(nNumberingDensity));

    // Quality.
    Value("Smoothing", OEM(bSmoothing));
    Value("Thinning", OEM(bThinning));
    Option("Smoothing_op", m.pSmoothing_op, OEM(nSmoothing));
    Option("Thinning_op", m.pThinning_op, OEM(nThinning));
    Option("ThinningArea", m.pThinningArea, OEM(nThinningArea));
    UiOption("EdgeType_op", OEM(nEdgeType));

    CopyProtect();

    // Density, brightness and contrast of black and white output; edges; black print; trapping.
    Range("Dnst_Density", OEM(nMonoDensity));
    Range("ColAdj_Brightness", OEM(nMonoBrightness));
    Range("ColAdj_Contrast", OEM(nMonoContrast));
    Value("Img_Edge", OEM(bImageEdgeEnhance));
    Value("Text_Edge", OEM(bCharEdgeEnhance));
    Value("Graph_Edge", OEM(bGraphEdgeEnhance));
    Value("EdgeType", OEM(bEdgeType));
    UiOption("PrintWithBlack_op", OEM(nPrintBlack));
    Value("AutoTrapping", OEM(bAutoTrapping));
    {
        BYTE pureBlack;
        if (UiOption("ColAdj_PureBlack", Target{&pureBlack, 1})) {
            // The option value is read as a signed byte, so 0xFF stands for -1. The one setting is
            // then spread to the common adjustment and to those for text, photo and the remaining
            // objects.
            const auto v = static_cast<int8_t>(pureBlack);
            o.ColorAdjustMFP.OthersAll.nPureBlack = v;
            o.ColorAdjustMFP.EachText.Others.nPureBlack = v;
            o.ColorAdjustMFP.EachPhoto.Others.nPureBlack = v;
            o.ColorAdjustMFP.EachEtcType2.Others.nPureBlack = v;
        }
    }

    // The built-in font substitution rows (the font library may replace them below).
    FillBuiltInFontSubstitution(&o);

    // The Excel job control default the model data keeps is 0 whatever the file gives, as it was
    // loaded; nothing is written back into the shared model data here.

    Value("RectOutMode", OEM(bRectOutMode));
    Value("ChkBlankRatio", OEM(bChkBlankRatio));
    UiOption("ChkBlankRatio_op", OEM(nChkBlankRatio));

    // Must come after the binding shift defaults, which Binding compares.
    Binding();

    if (full_) {
        LONG v;
        if (ReadUiDefaultOption(file_, "FontDownload", full_, &v, nullptr, nullptr)) {
            o.nFontDownLoad = static_cast<BYTE>(v);
        } else if (ZpdFindRecord(file_, "FontDownload") == 0) {
            o.nFontDownLoad = 1;
        }
        char name[128];
        if (DefaultName(file_, "FontSubstitute", name)) {
            if (SameName(name, "FontSubstituteON"))
                o.nTTFont = 0;
            else if (SameName(name, "FontSubstituteOFF"))
                o.nTTFont = 1;
        } else if (ZpdFindRecord(file_, "FontSubstitute") == 0) {
            o.nTTFont = 1;
        }
    }

    o.sizServerPaper.cx = o.sizInUserDefPaperMM.cx;
    o.sizServerPaper.cy = o.sizInUserDefPaperMM.cy;

    // Comes after FillBuiltInFontSubstitution so that the library's rows win; a null library name
    // keeps the built-in rows.
    if (fontLibrary != nullptr) XLFontSubstitution(module, file_, fontLibrary, &o);
    // Needs nMediaType and the PTInfoAuto fields in their final state, because it copies them into
    // the per-source rows.
    FillPaperTypePerSource(model_, &o);
    // Sets starting cover modes and picks the lists that the FCover and BCover lookups below
    // search, so it has to run before them.
    SetCoverModeLists(model_, &d);
    ApplyPaperArrangementDefault(file_, model_, &d.nPaperArrangement);

    Option("PBCoverTray", m.pPBCoverTray, OEM(nCoverTray));
    Option("OutlineArea", m.pOutlineArea, OEM(nOutlineArea));

    // Custom sizes of the default per-page entry and of the perfect-binding cover.
    perPage.byUserPaperUnit = us ? 1 : 0;
    perPage.nUserPaperWidthMM = o.sizPaper.cx;
    perPage.nUserPaperLengthMM = o.sizPaper.cy;
    perPage.nUserPaperWidthIN = ToInch(o.sizPaper.cx, mfp);
    perPage.nUserPaperLengthIN = ToInch(o.sizPaper.cy, mfp);
    o.byPB_UserPaperUnit = us ? 1 : 0;
    Range("PB_UserPaper_Width", OEM(sizPB_UserPaperMM.cx));
    Range("PB_UserPaper_Length", OEM(sizPB_UserPaperMM.cy));
    // Converted from the record after the two range reads, so the inch size matches the metric one
    // whether the file or the compiled image supplied it.
    o.sizPB_UserPaperIN.cx = ToInch(o.sizPB_UserPaperMM.cx, mfp);
    o.sizPB_UserPaperIN.cy = ToInch(o.sizPB_UserPaperMM.cy, mfp);

    Option("PerPageListOutPaperSize", m.pPerPageListOutPaperSize, PPE(nOutPaperSize));
    Option("PBCoverSize", m.pPBCoverSize, OEM(PBCoverPPFValue.nPPFIndex));
    Range("CM_CornerLength", OEM(nCM_CornerLength));
    Range("CM_OffsetX", OEM(nCM_OffsetX));
    Range("CM_OffsetY", OEM(nCM_OffsetY));
    Range("PIFInsertPage", OEM(CoverMFP.nPIFCoverNum));
    Range("PIBInsertPage", OEM(CoverMFP.nPIBCoverNum));

    {
        char name[128];
        if (DefaultName(file_, "PrintPosition", name)) {
            // An unknown position name leaves the field unchanged instead of falling back to one
            // of the three.
            if (SameName(name, "PrnPos_TopEdge"))
                o.nPrintPosition = 0;
            else if (SameName(name, "PrnPos_Center"))
                o.nPrintPosition = 1;
            else if (SameName(name, "PrnPos_BackEdge"))
                o.nPrintPosition = 2;
        }
    }

    Range("PerPageListPIInsert", PPE(nPIInsert));
    Value("PerPageListGlossyMode", PPE(nGlossyMode));
    Range("PerPageListCaptionSize", PPE(nCaptionSize));
    Value("PerPageListFeedDirection", PPE(nFeedDirection));

    {
        BYTE feed[16];
        // The item's value is at +12 and the field takes its lowest byte.
        if (DefaultItemBytes(file_, "FeedDirection", feed, sizeof(feed))) o.nFeedDirection = feed[12];
    }

    // Cover modes, in the lists the cover-mode step chose.
    OptionIn("FCover", d.pFrontCoverModes, sizeof(OptionItem), OEM(nFrontCoverMode));
    OptionIn("BCover", d.pBackCoverModes, sizeof(OptionItem), OEM(nBackCoverMode));
    Value("TabPaperEjection", OEM(nTabPaperEjection));
    Value("HDDSave", OEM(bHDDSave));
    Value("PopupDocNameDlg", OEM(bPopupDocNameDlg));
    Option("ColAdj_ColConf", m.pColAdj_ColConf, OEM(ColAdj_ColConfInfo.nIndex));
    Option("RGBConversion", m.pRGBConversion, OEM(nCCD_RGBConv));
    Option("RGBRender_Image", m.pRGBRender_Image, OEM(nCCD_RGBRender_Img));
    Option("RGBRender_Graph", m.pRGBRender_Graph, OEM(nCCD_RGBRender_Graph));
    Option("RGBRender_Text", m.pRGBRender_Text, OEM(nCCD_RGBRender_Text));
    Option("ColAdj_ScrImage", m.pColAdj_ScrImage, OEM(nColAdj_ScrImage));
    Option("ColAdj_ScrTextGraph", m.pColAdj_ScrTextGraph, OEM(nColAdj_ScrTextGraph));
    Value("AlternativeColor", OEM(bCCD_AltCol));

    // Stays behind every write to the record in Run, so that the checksum is taken from the
    // finished settings. A field changed afterwards needs the checksum stored again.
    OEMDevStoreChecksum(&o);
}

#undef OEM
#undef PPE

// The compiled lists of the cover modes when the driver prints the covers itself.
#define MODE_ROW(name, value)                                         \
    {                                                                 \
        sizeof(OptionItem), name, value, 0, OPTION_ITEM_MARKER, 0, {} \
    }
// The empty last row ends the list for FindRow and must stay when modes are added.
const OptionItem kFrontCoverModes[] = {
    MODE_ROW("Blank_FCover", 1), MODE_ROW("Print_S_FCover", 2), MODE_ROW("Print_D_FCover", 3), {}};
const OptionItem kBackCoverModes[] = {
    MODE_ROW("Blank_BCover", 1), MODE_ROW("Print_S_BCover", 2), MODE_ROW("Print_D_BCover", 3), {}};
#undef MODE_ROW

}  // namespace

void FillCompiledDefaults(BuiltInDefaults* pDefaults) {
    if (pDefaults == nullptr) return;
    // Clearing first gives the per-page entry and the paper arrangement a defined start of 0,
    // since the next call receives only the OEMDEV part.
    std::memset(pDefaults, 0, sizeof(*pDefaults));
    FillCompiledOemDevDefaults(&pDefaults->OemDev);
    // The lists start out as the compiled ones, so they are usable even before a model is known;
    // SetCoverModeLists may replace them.
    pDefaults->pFrontCoverModes = kFrontCoverModes;
    pDefaults->pBackCoverModes = kBackCoverModes;
}

void BuildDefaultSettings(BuiltInDefaults* pDefaults, ZpdFile* file, const ModelData* model, BOOL full,
                          LPCSTR pszLocalePaper, HMODULE hModule, LPCWSTR pszFontLibrary) {
    // Nothing is cleared here: fields without a default in the file keep what the caller put
    // there, so the structure must be filled, as by FillCompiledDefaults, before this call. The
    // locale paper and font library may be null.
    if (pDefaults == nullptr || file == nullptr || model == nullptr) return;
    Builder(*pDefaults, file, model, full != FALSE).Run(*pDefaults, pszLocalePaper, hModule, pszFontLibrary);
}

BOOL ReadPaperSizeItem(ZpdFile* file, const ModelData* model, LPCSTR pszPaper, LONG* pCode, BYTE* pItem) {
    KeyItems items;
    if (!FindKeyItems(file, "PaperSize", &items)) return FALSE;
    // Offset 0 doubles as nothing chosen yet, which also ends the search at the first item with
    // the wanted name.
    DWORD chosen = 0;
    if (pszPaper != nullptr && pszPaper[0] != 0) {
        for (DWORD i = 0; i < items.header.count && chosen == 0; ++i) {
            const DWORD offset = ItemOffset(file, items, i);
            ItemHead head;
            char name[ZPD_STRING_BUFFER];
            if (ReadItemHead(file, offset, &head) && ReadName(file, head.name, name, sizeof(name)) &&
                SameName(name, pszPaper))
                chosen = offset;
        }
    }
    // Reached with no paper name, or with a name the file does not list: the file's own default
    // paper is then used.
    if (chosen == 0) chosen = items.header.defaultItem;
    BYTE item[PAPER_SIZE_ITEM_SIZE];
    // Read into a local buffer first, so the caller's outputs change only after the whole item was
    // read. Each output may be null; pItem needs PAPER_SIZE_ITEM_SIZE bytes.
    if (!ReadWhole(file, chosen, item, sizeof(item))) return FALSE;
    if (pCode != nullptr) *pCode = Long(item, 16);
    if (pItem != nullptr) std::memcpy(pItem, item, sizeof(item));
    return TRUE;
}

BOOL ReadRangeDefault(ZpdFile* file, LPCSTR key, LONG* pValue) {
    LONG range[3];
    // The range is loaded as three numbers, the last of which is the default. On failure the
    // caller's value is not touched.
    if (pValue == nullptr || !LoadRangeByName(file, key, range)) return FALSE;
    *pValue = range[2];
    return TRUE;
}

BOOL ReadDefaultItemValue(ZpdFile* file, LPCSTR key, LONG* pValue) {
    // Every item kind of an option list has its value at +12.
    BYTE item[16];
    if (pValue == nullptr || !DefaultItemBytes(file, key, item, sizeof(item))) return FALSE;
    *pValue = Long(item, 12);
    return TRUE;
}

BOOL ReadDefaultSourceCode(ZpdFile* file, LPCSTR key, const void*, SHORT* pCode) {
    char name[128];
    LONG source;
    // The key takes part in the lookup along with the tray name, so both must be known to
    // LookupTraySource; a missing default or an unknown name fails and leaves *pCode alone.
    if (pCode == nullptr || !DefaultName(file, key, name) || !LookupTraySource(key, name, &source)) return FALSE;
    *pCode = static_cast<SHORT>(source);
    return TRUE;
}

BOOL ReadDefaultOptionByte(ZpdFile* file, LPCSTR key, const void* pRows, DWORD cbRow, BYTE* pValue) {
    char name[128];
    const BYTE* row = DefaultName(file, key, name) ? FindRow(pRows, cbRow, name) : nullptr;
    // Only the lowest byte of the value at +36 is returned, so a value of 258 would come back as
    // 2.
    if (row == nullptr || pValue == nullptr) return FALSE;
    *pValue = row[36];
    return TRUE;
}

BOOL ReadDefaultOptionWord(ZpdFile* file, LPCSTR key, const void* pRows, DWORD cbRow, SHORT* pValue, WCHAR* pszText) {
    char name[128];
    const BYTE* row = DefaultName(file, key, name) ? FindRow(pRows, cbRow, name) : nullptr;
    if (row == nullptr || pValue == nullptr) return FALSE;
    *pValue = static_cast<SHORT>(GetLE(row + 36, 2, true));
    if (pszText != nullptr) {
        // The text stands at +48 of every row shape; a short row gives as much of it as it holds.
        DWORD chars = cbRow > 48 ? (cbRow - 48) / sizeof(WCHAR) : 0;
        if (chars > DEFAULT_OPTION_TEXT_MAX) chars = DEFAULT_OPTION_TEXT_MAX;
        std::memcpy(pszText, row + 48, chars * sizeof(WCHAR));
        pszText[chars] = 0;
    }
    return TRUE;
}

BOOL ReadDefaultLocation(ZpdFile* file, LPCSTR key, const void* pRows272, OEMDEV* pOemDev) {
    char name[128];
    if (pOemDev == nullptr || key == nullptr) return FALSE;
    // The rows must be 272 bytes each, as the stride is fixed here; the caller's pointer carries
    // no type to check it.
    const BYTE* row = DefaultName(file, key, name) ? FindRow(pRows272, 272, name) : nullptr;
    if (row == nullptr) return FALSE;
    // The key decides where the value goes: one field for overlay forms, five profile records for
    // profiles. Another key whose default is found in the rows returns TRUE with nothing stored.
    const LONG v = Long(row, 36);
    if (SameName(key, "OvlForm_Location")) {
        pOemDev->dwOvlSrcType = v;
    } else if (SameName(key, "Prof_Location")) {
        pOemDev->SimProfile.dwSrcType = v;
        pOemDev->DestProfile.dwSrcType = v;
        pOemDev->CharRGBSc.dwSrcType = v;
        pOemDev->ImageRGBSc.dwSrcType = v;
        pOemDev->GraphRGBSc.dwSrcType = v;
    }
    return TRUE;
}

BOOL FindPaperSourceByCoverName(LPCSTR pszName, LONG* pTray, CHAR* pParam128) {
    if (pszName == nullptr || pszName[0] == 0) return FALSE;
    // The table ends at the row whose source is 0. Only the last name column is compared, rows
    // with a blank there are skipped, and the first match wins.
    for (const PaperSourceRow* row = PaperSourceTable; row->nSource != 0; ++row) {
        char column[33];
        std::memcpy(column, row->szListNames[PAPER_SOURCE_LISTS - 1], 32);
        column[32] = 0;
        if (column[0] == 0 || !SameName(column, pszName)) continue;
        if (pTray != nullptr) *pTray = row->nTray;
        // Copies the whole parameter field, so the caller's buffer must be at least as large as
        // szParam. Both outputs are optional.
        if (pParam128 != nullptr) std::memcpy(pParam128, row->szParam, sizeof(row->szParam));
        return TRUE;
    }
    return FALSE;
}

void FillPaperTypePerSource(const ModelData* model, OEMDEV* pOemDev) {
    if (model == nullptr || pOemDev == nullptr) return;
    // Walks the model's tray list and the record's rows together: the source pointer moves past
    // automatic entries without using up a row, so the filled rows are contiguous.
    const InTrayItem* source = model->pInTray;
    for (DWORD i = 0; i < OEMDEV_PTINFO_COUNT; ++i) {
        // The next paper source that is not the automatic one.
        while (source != nullptr && source->szName[0] != 0 && source->nValue == 7) ++source;
        // When the trays run out, the remaining rows stay as they were.
        if (source == nullptr || source->szName[0] == 0) return;
        BYTE* row = reinterpret_cast<BYTE*>(pOemDev) + offsetof(OEMDEV, PTInfoEach) + i * sizeof(OemPaperTypeInfo);
        OemPaperTypeInfo info;
        // The row is copied out, changed and copied back, so fields not set here survive and the
        // record is never accessed through a possibly misaligned reference.
        std::memcpy(&info, row, sizeof(info));
        std::memcpy(info.szKey, source->szName, sizeof(info.szKey));
        // Ends the key even when the tray name fills the field; a longer name is cut.
        info.szKey[sizeof(info.szKey) - 1] = 0;
        info.nValue = source->nValue;
        info.nPaperType2 = pOemDev->nMediaType;
        info.nPaperWeight = pOemDev->PTInfoAuto.nPaperWeight;
        info.nPaperColor = pOemDev->PTInfoAuto.nPaperColor;
        info.nPaperPrePunched = pOemDev->PTInfoAuto.nPaperPrePunched;
        std::memcpy(row, &info, sizeof(info));
        ++source;
    }
}

void SetCoverModeLists(const ModelData* model, BuiltInDefaults* pDefaults) {
    if (model == nullptr || pDefaults == nullptr) return;
    // Mode 1 is Blank_FCover in the compiled list; 4 has no row there and is the start for models
    // that bring their own list.
    pDefaults->OemDev.nFrontCoverMode = model->FCoverPrint ? 1 : 4;
    pDefaults->OemDev.nBackCoverMode = model->FCoverPrint ? 1 : 4;
    // Covers the device prints come from the model's own list; covers the driver prints from the
    // compiled one.
    pDefaults->pFrontCoverModes = model->FCoverPrint ? kFrontCoverModes : model->pFCover;
    pDefaults->pBackCoverModes = model->BCoverPrint ? kBackCoverModes : model->pBCover;
}

BOOL ApplyPaperArrangementDefault(ZpdFile* file, const ModelData* model, LONG* pArrangement) {
    if (model == nullptr || pArrangement == nullptr) return FALSE;
    // Needs both the model's flag and its list; otherwise the file is not consulted and the
    // arrangement stays.
    if (model->PaperArrangement != 1 || model->pPaperArrangement == nullptr) return FALSE;
    LONG v;
    // A value of 0 is treated as no default, so the function returns FALSE and *pArrangement keeps
    // its value.
    if (!ReadDefaultItemValue(file, "PaperArrangement", &v) || v == 0) return FALSE;
    *pArrangement = v;
    return TRUE;
}
