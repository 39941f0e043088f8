// The DEVMODE services: the printer-wide block's reset bytes, the standard fields written from the
// private settings, the merge of an application's DEVMODE (papers, copies, media, sources,
// resolutions, duplex and binding, the spreadsheet rule, collate), truncated incoming DEVMODEs, the
// document reset's printer overrides and the locator of the private settings.
#include "dproc_exports.h"
#include "dproc_fixture.h"
#include "win/registry.h"
#include "base/feature_work_banks.h"
#include "base/printer_facts.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"

namespace {

// Packed fields are read by value.
#define V(x) static_cast<long long>(x)

// These tests share one pattern: the work record (DEVMODE, OEMDEV and extension block) starts from
// the model's defaults, a test changes a few fields, a service runs on it, and both the private
// settings and the standard fields are read back. Services change the record in place, so table
// loops call Reset() before each row; without it one row's result could pass for the next one's.
class DevModeServices : public dt::ServicesTest {
protected:
    // An application's DEVMODE: the standard part only, with the given fields.
    static DEVMODEW App(DWORD fields) {
        // Zeroed first, so dmDriverExtra is 0 and a field whose bit is set but whose value the
        // test leaves alone arrives as 0.
        DEVMODEW in = {};
        in.dmSize = sizeof(DEVMODEW);
        in.dmSpecVersion = DM_SPECVERSION;
        in.dmFields = fields;
        return in;
    }
    // Both dm() and oem() are updated in place, so two calls without a Reset() between them add
    // up. Some tests rely on that.
    void Merge(const DEVMODEW& in) { MergeDMode(model(), &dm(), &oem(), FALSE, &in, dt::kPrinter, &ext().DevOption); }
};

TEST_F(DevModeServices, ResetDevDModeWritesTheHalftoneHeaderTheDefaultOptionsAndZeros) {
    DEVMODEEXT block;
    // The fill pattern makes bytes the reset fails to write stand out: a skipped zero would read
    // 0xAA.
    std::memset(&block, 0xAA, sizeof block);
    ASSERT_TRUE(Prc_ResetDevDMode(&block));
    EXPECT_FALSE(Prc_ResetDevDMode(nullptr));
    // Byte offset and expected DWORD. The 33 entries cover bytes 0 to 131 without a gap, which is
    // why the device options are looked for at byte 132.
    const struct {
        size_t at;
        DWORD value;
    } header[] = {
        {0, 2},      {4, 7},     {8, 0},      {12, 6810},  {16, 3050},   {20, 0},      {24, 2260},
        {28, 6550},  {32, 0},    {36, 1810},  {40, 500},   {44, 0},      {48, 2000},   {52, 2450},
        {56, 65534}, {60, 5210}, {64, 2100},  {68, 0},     {72, 4750},   {76, 5100},   {80, 0},
        {84, 3324},  {88, 3474}, {92, 10000}, {96, 10000}, {100, 10000}, {104, 10000}, {108, 1422},
        {112, 952},  {116, 787}, {120, 495},  {124, 324},  {128, 248},
    };
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&block);
    for (const auto& h : header) {
        DWORD v;
        std::memcpy(&v, bytes + h.at, 4);
        EXPECT_EQ(v, h.value) << "byte " << h.at;
    }
    EXPECT_EQ(std::memcmp(bytes + 132, &builtInDevOption_, sizeof(DEVOPTION)), 0);
    // ASSERT stops at the first wrong byte; EXPECT could report thousands of them.
    for (size_t i = 7956; i < sizeof block; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST_F(DevModeServices, UpdateCmnDModeAreaWritesTheFieldMap) {
    OEMDEV& o = oem();
    o.nOrientation = 2;
    o.nPaperSize = 8;
    o.sizPaper = {2970, 4200};
    o.nCopies = 12;
    o.nDefaultSource = 258;
    o.nResoH = 1200;
    o.nResoV = 600;
    o.nTTFont = 1;
    o.nMediaType = -3;
    o.ColorICM = {2, 3};
    o.nDuplex = 1;
    // Starting with a single bit shows how the bits are treated: DM_ORIENTATION survives,
    // DM_COLLATE is added, and no bit appears for the other fields although their values are
    // written.
    dm().dmFields = DM_ORIENTATION;
    // 7 is neither of the values written below, so reading 2 afterwards proves that the update
    // replaced it.
    dm().dmTTOption = 7;
    // The extension block may be null when the form name flag is FALSE. The name has 40
    // characters; dmDeviceName holds 32 units with the terminator, so 31 of them are kept.
    UpdateCmnDModeArea(model(), &dm(), &o, nullptr, FALSE, u"A printer name of forty characters: 1234");
    // Both sides are widened to long long so that signed and unsigned fields share one table.
    // dmMediaType is a DWORD, so the private -3 reads back as 0xFFFFFFFD, not as a negative
    // number.
    const struct {
        const char* field;
        long long got, want;
    } cases[] = {
        {"dmOrientation", dm().dmOrientation, 2},
        {"dmPaperSize", dm().dmPaperSize, 8},
        {"dmPaperLength", dm().dmPaperLength, 4200},
        {"dmPaperWidth", dm().dmPaperWidth, 2970},
        {"dmCopies", dm().dmCopies, 12},
        {"dmDefaultSource", dm().dmDefaultSource, 258},
        {"dmPrintQuality", dm().dmPrintQuality, 1200},
        {"dmYResolution", dm().dmYResolution, 600},
        {"dmColor", dm().dmColor, 2},
        {"dmDuplex", dm().dmDuplex, 1},
        {"dmTTOption", dm().dmTTOption, 2},
        {"dmMediaType", dm().dmMediaType, 0xFFFFFFFDll},
        {"dmICMMethod", dm().dmICMMethod, 2},
        {"dmICMIntent", dm().dmICMIntent, 3},
        {"dmFields", dm().dmFields, DM_ORIENTATION | DM_COLLATE},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.field;
    EXPECT_EQ(std::u16string(dm().dmDeviceName), std::u16string(u"A printer name of forty characters: 1234", 31));

    // dmTTOption: 0 substitutes, other values leave it; a monochrome model reports 1.
    o.nTTFont = 0;
    UpdateCmnDModeArea(model(), &dm(), &o, nullptr, FALSE, nullptr);
    EXPECT_EQ(dm().dmTTOption, 3);
    // Neither 0 nor 1, so the 3 left by the previous call has to stay.
    o.nTTFont = 4;
    UpdateCmnDModeArea(model(), &dm(), &o, nullptr, FALSE, nullptr);
    EXPECT_EQ(dm().dmTTOption, 3);
    // The model's dmColor does not use the DEVMODE numbering: 2 here makes the standard field
    // report 1, DMCOLOR_MONOCHROME. The loaded model is changed in place, which is harmless
    // because SetUp loads a new one for each test.
    model()->dmColor = 2;
    UpdateCmnDModeArea(model(), &dm(), &o, nullptr, FALSE, nullptr);
    EXPECT_EQ(dm().dmColor, 1);
}

TEST_F(DevModeServices, FormNameFollowsTheOfferedList) {
    dm().dmFields |= DM_FORMNAME;
    // No paper of the model has this name, so each later check shows whether the update kept,
    // replaced or cleared it.
    CopyWide(dm().dmFormName, u"Stale", CCHFORMNAME);
    oem().nPaperSize = 8;
    // Flag 0 keeps the name; with the block and the flag it is the paper's display name.
    UpdateCmnDModeArea(model(), &dm(), &oem(), &ext(), FALSE, dt::kPrinter);
    EXPECT_EQ(std::u16string(dm().dmFormName), u"Stale");
    UpdateCmnDModeArea(model(), &dm(), &oem(), &ext(), TRUE, dt::kPrinter);
    EXPECT_EQ(std::u16string(dm().dmFormName), u"A3");
    EXPECT_TRUE(dm().dmFields & DM_FORMNAME);
    // A paper the printer does not offer clears both.
    oem().nPaperSize = 999;
    // Name and bit have to go together: an empty name with DM_FORMNAME still set would announce a
    // form that does not exist.
    UpdateCmnDModeArea(model(), &dm(), &oem(), &ext(), TRUE, dt::kPrinter);
    EXPECT_EQ(dm().dmFormName[0], 0);
    EXPECT_FALSE(dm().dmFields & DM_FORMNAME);
}

TEST_F(DevModeServices, MergeTakesPapersBySizeOrCode) {
    struct Case {
        const char* name;
        short code, width, length;
        long long wantCode, wantWidth, wantLength, wantLeftMargin;
    };
    // Sizes are in 0.1 mm and match a paper when each side is at most 3 units off: 2102 x 2968 is
    // A4, while 2104 is 4 units off and becomes the user size with that row's margin of 50. Code 5
    // ignores the 0 x 0 sent with it. For code 256 the width 500 rises to the minimum 900 and the
    // length 20000 drops to the long-paper maximum 13000. Code 77 leaves the Letter that Reset()
    // chose for the U.S. locale.
    const Case cases[] = {
        {"A4 two units off selects A4", 0, 2102, 2968, 9, 2100, 2970, 0},
        {"three units off on both sides still matches", 0, 2097, 2973, 9, 2100, 2970, 0},
        {"four units off selects the user size", 0, 2104, 2970, 256, 2104, 2970, 50},
        {"a table code takes the row's size and margins", 5, 0, 0, 5, 2159, 3556, 40},
        {"the user size is clamped to the model's limits", 256, 500, 20000, 256, 900, 13000, 50},
        {"a code the printer does not offer changes nothing", 77, 100, 100, 1, 2159, 2794, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        DEVMODEW in = App(DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH);
        in.dmPaperSize = c.code;
        in.dmPaperWidth = c.width;
        in.dmPaperLength = c.length;
        Merge(in);
        EXPECT_EQ(V(oem().nPaperSize), c.wantCode);
        EXPECT_EQ(V(oem().sizPaper.cx), c.wantWidth);
        EXPECT_EQ(V(oem().sizPaper.cy), c.wantLength);
        EXPECT_EQ(V(oem().rcMargin.left), c.wantLeftMargin);
        // The merge also writes the result back to the standard part, so an application sees the
        // selected code, 9 for A4, instead of the 0 it sent.
        EXPECT_EQ(dm().dmPaperSize, c.wantCode);
    }
}

TEST_F(DevModeServices, MergingTheUserSizeAgainTakesTheNewSize) {
    // Only the DM_PAPERSIZE bit is set, yet width and length are expected to count: for code 256
    // they are taken without bits of their own.
    DEVMODEW in = App(DM_PAPERSIZE);
    in.dmPaperSize = 256;
    in.dmPaperWidth = 2000;
    in.dmPaperLength = 3000;
    Merge(in);
    in.dmPaperWidth = 2500;
    // The paper code is already 256 here. A merge that stopped at an unchanged code would leave
    // the width at 2000.
    Merge(in);
    EXPECT_EQ(V(oem().sizPaper.cx), 2500);
    EXPECT_EQ(V(oem().sizInUserDefPaperMM.cx), 2500);
    EXPECT_EQ(V(oem().sizInUserDefPaperMM.cy), 3000);
    // The model measures in thousandths of an inch: (v x 1000 + 127) / 254.
    EXPECT_EQ(V(oem().sizInUserDefPaperIN.cx), (2500 * 1000 + 127) / 254);
    // There are 254 tenths of a millimetre to an inch, and the added 127 is half of that, so the
    // division rounds to nearest: a width of 2500 gives 9843 where plain truncation gives 9842,
    // and a length of 3000 gives 11811.
    EXPECT_EQ(V(oem().sizInUserDefPaperIN.cy), (3000 * 1000 + 127) / 254);
}

TEST_F(DevModeServices, MergeClampsCopiesAndTakesOnlyOfferedValues) {
    // The limits are the model's Copies range, 1 to 999: 0 and -5 become 1, 5000 becomes 999.
    for (short copies : {0, -5, 5, 999, 5000}) {
        Reset();
        DEVMODEW in = App(DM_COPIES);
        in.dmCopies = copies;
        Merge(in);
        EXPECT_EQ(V(oem().nCopies), copies < 1 ? 1 : copies > 999 ? 999 : copies) << copies;
    }
    // The incoming media type is unsigned and the private one signed, so 0xFFFFFFFD has to come
    // out as -3, the value of the model's Transparency row.
    const struct {
        DWORD media;
        long long want;
    } media[] = {{4, 4}, {0xFFFFFFFD, -3}, {99, 1}};  // 99 is not offered: the model's own Plain stands
    for (const auto& m : media) {
        Reset();
        DEVMODEW in = App(DM_MEDIATYPE);
        in.dmMediaType = m.media;
        Merge(in);
        EXPECT_EQ(V(oem().nMediaType), m.want) << m.media;
    }
    // 258 is Tray 2 of the model. 300 is no tray of it, so the default, Auto Select with value 7,
    // remains.
    const struct {
        short source;
        long long want;
    } sources[] = {{258, 258}, {300, 7}};
    for (const auto& s : sources) {
        Reset();
        DEVMODEW in = App(DM_DEFAULTSOURCE);
        in.dmDefaultSource = s.source;
        Merge(in);
        EXPECT_EQ(V(oem().nDefaultSource), s.want) << s.source;
    }
    // Only 2 gives landscape; the out-of-range values 3 and 0 end as portrait, like 1.
    for (short orientation : {1, 2, 3, 0}) {
        Reset();
        DEVMODEW in = App(DM_ORIENTATION);
        in.dmOrientation = orientation;
        Merge(in);
        EXPECT_EQ(V(oem().nOrientation), orientation == 2 ? 2 : 1) << orientation;
    }
    for (short collate : {0, 1, 2}) {
        Reset();
        // Set after Reset(), which rebuilds the record, so that an incoming 0 has something to
        // switch off.
        dm().dmCollate = 1;
        DEVMODEW in = App(DM_COLLATE);
        in.dmCollate = collate;
        Merge(in);
        EXPECT_EQ(dm().dmCollate, collate == 0 ? 0 : 1) << collate;
    }
}

TEST_F(DevModeServices, MergeTakesAResolutionPairOfTheList) {
    // One field bit is enough for both values to be used: with DM_PRINTQUALITY alone, 1200 x 600
    // still selects that pair. wantByte is the row's position in the model's list, so 1200 x 600,
    // the fourth row, gives 3. A -1 means the starting value must remain.
    const struct {
        DWORD fields;
        short h, v;
        long long wantH, wantV, wantHV, wantByte;
    } cases[] = {
        {DM_PRINTQUALITY, 1200, 600, 1200, 600, 1342, 3},
        {DM_YRESOLUTION, 1200, 1200, 1200, 1200, 1697, 2},
        {DM_PRINTQUALITY | DM_YRESOLUTION, 300, 300, -1, -1, -1, -1},  // not in the list: unchanged
    };
    for (const auto& c : cases) {
        Reset();
        // The record starts on the model's first row, 600 x 600 at position 0, so both a change
        // and the lack of one can be told from the four fields.
        oem().nResoH = 600;
        oem().nResoV = 600;
        oem().nResoHV = 848;
        oem().byResolution = 0;
        DEVMODEW in = App(c.fields);
        in.dmPrintQuality = c.h;
        in.dmYResolution = c.v;
        Merge(in);
        EXPECT_EQ(V(oem().nResoH), c.wantH < 0 ? 600 : c.wantH);
        EXPECT_EQ(V(oem().nResoV), c.wantV < 0 ? 600 : c.wantV);
        EXPECT_EQ(V(oem().nResoHV), c.wantHV < 0 ? 848 : c.wantHV);
        EXPECT_EQ(V(oem().byResolution), c.wantByte < 0 ? 0 : c.wantByte);
    }
}

// Duplex and binding of a model without four binding edges. A4 has the feed flag (its automatic
// binding resolves to 17 on a portrait sheet), Legal has not (15).
TEST_F(DevModeServices, MergeDuplexAndBindingTable) {
    // orientation and duplex come in with the DEVMODE, where duplex 1 is one-sided, 2 flips on the
    // long edge and 3 on the short edge. The Before values are the private settings in force,
    // where nDuplex 2 is two-sided and 3 a booklet. wantStandard is the dmDuplex written back.
    struct Case {
        const char* name;
        short paper;
        BYTE layout, nup, nupValue;
        short orientation, duplex;
        BYTE duplexBefore, bindingBefore;
        long long wantDuplex, wantBinding, wantStandard;
    };
    // Binding 14 is automatic and is resolved before it is compared with the request. Legal
    // resolves to 15, a long-edge position on portrait; a short-edge flip (3) contradicts it, so
    // 17 is stored. A4 resolves to 17, which already suits a short-edge flip, so 14 stays, but a
    // long-edge flip (2) turns it to 15.
    const Case cases[] = {
        {"one-sided request", 9, 0, 0, 0, 1, 1, 2, 14, 1, 14, 1},
        {"long-edge position, short-edge flip: rule X turns it", 5, 0, 0, 0, 1, 3, 1, 14, 2, 17, 3},
        {"short-edge position, long-edge flip: rule Y turns it", 9, 0, 0, 0, 1, 2, 1, 14, 2, 15, 2},
        {"rule X leaves a short-edge position", 9, 0, 0, 0, 1, 3, 1, 14, 2, 14, 3},
        {"turned N-up swaps the rules", 9, 0, 1, 1, 1, 2, 1, 14, 2, 17, 2},
        {"a layout swaps them again", 9, 1, 1, 1, 1, 3, 1, 14, 2, 17, 2},
        {"a set binding is kept", 5, 0, 0, 0, 1, 3, 1, 16, 2, 16, 2},
        {"a booklet of the model is left alone", 9, 0, 0, 0, 1, 1, 3, 14, 3, 14, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        oem().nPaperSize = c.paper;
        oem().bLayout = c.layout;
        oem().nLayoutMode = 7;
        oem().bNup = c.nup;
        oem().nNup = c.nupValue;
        oem().nDuplex = c.duplexBefore;
        oem().nBinding = c.bindingBefore;
        oem().nFeedDirection = 0;
        DEVMODEW in = App(DM_DUPLEX | DM_ORIENTATION);
        in.dmOrientation = c.orientation;
        in.dmDuplex = c.duplex;
        Merge(in);
        EXPECT_EQ(V(oem().nDuplex), c.wantDuplex);
        EXPECT_EQ(V(oem().nBinding), c.wantBinding);
        // dmDuplex is derived from the merged settings, not copied from the request: the booklet
        // row asks for 1 and reads back 2.
        EXPECT_EQ(dm().dmDuplex, c.wantStandard);
    }
}

TEST_F(DevModeServices, MergeDuplexWithPerfectBindingInForce) {
    LoadModel(dt::ModelSource("  AdhesiveBind = Enable\n"));
    // The wanted binding depends on orientation once the request is two-sided: portrait turns 17
    // into 15, landscape turns 15 into 17. Automatic, 14, is not resolved here.
    const struct {
        short orientation, duplex;
        BYTE bindingBefore;
        long long wantDuplex, wantBinding;
    } cases[] = {
        {1, 1, 17, 1, 17},  // one-sided: nDuplex 1
        {1, 2, 17, 2, 15},  // two-sided: the binding follows the incoming orientation
        {2, 3, 15, 2, 17},
        {1, 2, 14, 2, 14},  // automatic stays
    };
    for (const auto& c : cases) {
        Reset();
        // Has to follow Reset(), which rebuilds the private settings from the defaults and would
        // drop the flag.
        oem().bMusenToji = 1;
        oem().nDuplex = 2;
        oem().nBinding = c.bindingBefore;
        DEVMODEW in = App(DM_DUPLEX);
        // DM_ORIENTATION is not among the field bits, yet the binding is expected to follow this
        // value.
        in.dmOrientation = c.orientation;
        in.dmDuplex = c.duplex;
        Merge(in);
        EXPECT_EQ(V(oem().nDuplex), c.wantDuplex);
        EXPECT_EQ(V(oem().nBinding), c.wantBinding);
    }
}

TEST_F(DevModeServices, MergeDuplexOnAFourEdgeModel) {
    LoadModel(dt::ModelSource("  BindingEdge = 4Bind\n"));
    // On such a model each combination of flip and sheet direction has a pair of binding values. A
    // binding inside the pair is kept, so 1 stays in {0, 1}; one outside becomes the first of the
    // pair, so 5 turns into 0. Two-up turns the sheet, so portrait then uses the landscape pair
    // {2, 3}.
    const struct {
        BYTE orientation, nup, nupValue;
        short duplex;
        BYTE bindingBefore;
        long long wantDuplex, wantBinding;
    } cases[] = {
        {1, 0, 0, 2, 5, 2, 0},  // portrait, plain: {0, 1}
        {1, 0, 0, 2, 1, 2, 1},  // already in the pair
        {2, 0, 0, 2, 5, 2, 2},  // landscape, plain: {2, 3}
        {1, 0, 0, 3, 0, 2, 6},  // long-edge request on portrait: {6, 7}
        {2, 0, 0, 3, 0, 2, 4},  // landscape: {4, 5}
        {1, 1, 1, 2, 0, 2, 2},  // portrait, 2-up (turned): {2, 3}
        {1, 0, 0, 1, 6, 1, 6},  // one-sided leaves the binding
    };
    for (const auto& c : cases) {
        Reset();
        // The direction comes from the private settings this time; the incoming DEVMODE carries no
        // orientation.
        oem().nOrientation = c.orientation;
        oem().bNup = c.nup;
        oem().nNup = c.nupValue;
        oem().nDuplex = 1;
        oem().nBinding = c.bindingBefore;
        DEVMODEW in = App(DM_DUPLEX);
        in.dmDuplex = c.duplex;
        Merge(in);
        EXPECT_EQ(V(oem().nDuplex), c.wantDuplex);
        EXPECT_EQ(V(oem().nBinding), c.wantBinding) << int(c.orientation) << " " << c.duplex;
    }
}

// The spreadsheet program with its per-user job control: the incoming duplex is ignored, and the
// standard field reports one-sided from product version 14 on while the settings stay two-sided.
TEST_F(DevModeServices, SpreadsheetRule) {
    // The per-user key path runs vendor, driver name, printer name.
    WCHAR path[512];
    wsprintfW(path, u"Software\\%s\\%s\\%s", ProcVendorKeyName(), u"ZELTOR TL8810", dt::kPrinter);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(WriteExcelJobCtrl(printer_, 1));
    EXPECT_EQ(ReadExcelJobCtrl(model(), printer_), 1);

    // Lower and upper case are mixed on purpose: the host name has to match regardless of case.
    CopyWide(oem().szHostModule, u"excel.EXE", 16);
    oem().nDuplex = 2;
    DEVMODEW in = App(DM_DUPLEX);
    in.dmDuplex = 1;
    Merge(in);
    EXPECT_EQ(V(oem().nDuplex), 2);

    // Another host takes the request.
    CopyWide(oem().szHostModule, u"WINWORD.EXE", 16);
    // The same DEVMODE as before; the host module is the only difference, so it alone decides
    // whether the duplex request counts.
    Merge(in);
    EXPECT_EQ(V(oem().nDuplex), 1);

    // The merge for the other host left 1 here, and the version rule is about settings that are
    // two-sided.
    oem().nDuplex = 2;
    for (DWORD version : {14u, 12u}) {
        oem().dwHostVersion = version;
        // Restored in each pass, since the pass for version 14 leaves 1 behind. The rule applies
        // although szHostModule still names WINWORD.EXE.
        dm().dmDuplex = 2;
        UpdateStandardDuplex(model(), &dm(), &oem(), TRUE);
        EXPECT_EQ(dm().dmDuplex, version >= 14 ? 1 : 2) << version;
        EXPECT_EQ(V(oem().nDuplex), 2);
    }
    // The whole last path component is compared: a longer ending or a longer beginning is no
    // match.
    EXPECT_TRUE(IsExcelModule(u"C:\\Program Files\\Office\\EXCEL.EXE"));
    EXPECT_FALSE(IsExcelModule(u"C:\\Office\\EXCEL.EXE.bak"));
    EXPECT_FALSE(IsExcelModule(u"XLEXCEL.EXE"));
}

// An application's DEVMODE holds only the bytes its size names: fields beyond are not merged, and
// one too short to carry its field bits is not merged at all. The buffers are exactly that long, so
// a read past them is a sanitizer finding.
TEST_F(DevModeServices, TruncatedIncomingDevModes) {
    // The sizes follow the DEVMODEW layout: dmFields takes bytes 72 to 75, dmOrientation 76 and
    // 77, dmCopies 86 and 87. So 88 just includes the copies, 86 ends right before them, 78 ends
    // after the orientation, and 75 cuts the last byte of the field bits.
    const struct {
        WORD size;
        bool copies, orientation;
    } cases[] = {
        {88, true, true},    // through dmCopies
        {86, false, true},   // dmCopies cut off
        {78, false, true},   // through dmOrientation only
        {75, false, false},  // not even the field bits: nothing merged
        {0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Reset();
        DEVMODEW full = App(DM_ORIENTATION | DM_COPIES | DM_MEDIATYPE);
        full.dmSize = c.size;
        full.dmOrientation = 2;
        full.dmCopies = 3;
        full.dmMediaType = 4;
        // At least 72 bytes are held, even for size 0, because dmSize itself sits at byte 68 and
        // must be readable before it can limit anything.
        std::vector<BYTE> held(std::max<size_t>(c.size, 72));
        std::memcpy(held.data(), &full, held.size());
        Merge(*reinterpret_cast<const DEVMODEW*>(held.data()));
        // A field that is cut off keeps the value Reset() gave it, here the compiled default.
        EXPECT_EQ(V(oem().nCopies), c.copies ? 3 : V(builtInOemDev_.nCopies));
        EXPECT_EQ(V(oem().nOrientation), c.orientation ? 2 : 1);
        // The media type lies beyond every size here: never merged.
        EXPECT_NE(V(oem().nMediaType), 4);
    }
}

TEST_F(DevModeServices, DocumentResetTakesThePrintersOverrides) {
    // The built-in default; the handle the caller placed stays.
    EXPECT_EQ(V(oem().nColorMode), V(builtInOemDev_.nColorMode));
    // Reset() stores the handle before ResetDocDMode runs, and filling in the defaults must not
    // overwrite it.
    EXPECT_EQ(oem().hPrinter, printer_);
    // The locale's paper (U.S.: Letter) with its sizes in both units.
    EXPECT_EQ(V(oem().nPaperSize), 1);
    EXPECT_EQ(V(oem().sizInUserDefPaperMM.cx), 2159);
    EXPECT_EQ(V(oem().byUnitInUserDefPaper), 1);

    OEMDEV stored = builtInOemDev_;
    stored.nCopies = 42;
    // A stored record counts only at exactly the size of OEMDEV: one byte less or more and the
    // whole value is ignored, so the 42 copies do not show.
    for (DWORD size : {static_cast<DWORD>(sizeof(OEMDEV)) - 1, static_cast<DWORD>(sizeof(OEMDEV)) + 1}) {
        std::vector<BYTE> bytes(size, 0);
        // The smaller length keeps the copy inside the short buffer and, for the long one, inside
        // the source record; its extra byte stays 0.
        std::memcpy(bytes.data(), &stored, std::min<size_t>(size, sizeof stored));
        SetData(u"EasySetFirstOEMDev", REG_BINARY, bytes.data(), size);
        Reset();
        EXPECT_EQ(V(oem().nCopies), V(builtInOemDev_.nCopies)) << size;
    }
    SetData(u"EasySetFirstOEMDev", REG_BINARY, &stored, sizeof stored);
    Reset();
    EXPECT_EQ(V(oem().nCopies), 42);
    // The stored record replaces the defaults, but the caller's handle still stands.
    EXPECT_EQ(oem().hPrinter, printer_);
}

TEST_F(DevModeServices, MonoDriverDefaults) {
    ASSERT_TRUE(
        PlatInstallPrinter(u"Mono Printer", u"ZELTOR TL8810 Mono", Wide(zt::BinDir()).c_str(), u"LPT2:", nullptr));
    ASSERT_TRUE(
        PlatInstallPrinter(u"Other Printer", u"ZELTOR TL8810 mono", Wide(zt::BinDir()).c_str(), u"LPT3:", nullptr));
    EXPECT_TRUE(IsMonoDriver(nullptr, u"Mono Printer"));
    EXPECT_FALSE(IsMonoDriver(nullptr, u"Other Printer"));  // the case counts
    EXPECT_FALSE(IsMonoDriver(nullptr, u"No Such Printer"));
    EXPECT_FALSE(IsMonoDriver(nullptr, nullptr));
    // With 0 as the default, the 1 expected below can only come from the override for the mono
    // driver.
    builtInOemDev_.nColorMode = 0;
    ResetDocDMode(model(), &dm(), &oem(), FALSE, u"Mono Printer");
    const OEMDEV& o = oem();
    // The two overlay colours use a different value from the rest: 2 for them, 1 for the other
    // six. A failure prints the index in this list.
    const long long got[] = {V(o.DevOvlInfo.DevOvlSurface.nDevOvlColor),
                             V(o.DevOvlInfo.DevOvlBack.nDevOvlColor),
                             V(o.nColorMode),
                             V(o.nCPE_CP_Color),
                             V(o.nCPE_SS_Color),
                             V(o.DateTimePageNo.nDT_Color),
                             V(o.DateTimePageNo.nPN_PrintNumColor),
                             V(o.nHFE_TextColor)};
    const long long want[] = {2, 2, 1, 1, 1, 1, 1, 1};
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST_F(DevModeServices, PerPageWorkBanks) {
    ASSERT_TRUE(AllocFeatureWorkBuffers(model(), 5));  // the model allows 20 entries a list
    FeatureWorkEntry* banks = FeatureWorkBanks();
    for (int b = 0; b < WORK_BANK_COUNT; ++b) {
        const FeatureWorkEntry* bank = banks + b * WORK_BANK_SLOTS;
        // The banks lie one after another in a single array, 8192 bytes apart, so bank b starts at
        // slot b * WORK_BANK_SLOTS.
        EXPECT_EQ(reinterpret_cast<const BYTE*>(bank) - reinterpret_cast<const BYTE*>(banks), b * 8192);
        for (int i = 0; i < 20; ++i) {
            ASSERT_NE(bank[i].hPerPage, nullptr);
            EXPECT_EQ(GlobalSize(bank[i].hPerPage), 1236u);
            ASSERT_NE(bank[i].pRelationValues, nullptr);
            // The last of the 5 values asked for, which has to start as zero.
            EXPECT_EQ(bank[i].pRelationValues[4], 0);
        }
        // The slot after the last allocated entry stays empty.
        EXPECT_EQ(bank[20].hPerPage, nullptr);
    }
    FreeFeatureWorkBuffers();
    // The slot array outlives the call, so banks can still be read; the entries' buffers are
    // released and their pointers cleared, which keeps stale handles from being used again.
    EXPECT_EQ(banks[0].hPerPage, nullptr);
    EXPECT_EQ(banks[0].pRelationValues, nullptr);
}

// The locator: every last-error case, and a record accepted only when all of it lies in the area.
TEST_F(DevModeServices, FindOEMDevPtrCases) {
    SetLastError(0);
    EXPECT_EQ(FindOEMDevPtr(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    struct Case {
        const char* name;
        WORD extra;
        DWORD at;  // where the record's head is written (past the area: none)
        DWORD version;
        bool found;
        DWORD error;  // last error after a miss; 0xDEAD: left as it was
    };
    const DWORD whole = OEMDEV_SIZE;
    // The head takes 12 bytes, so 11 extra bytes end the call with the last error untouched, while
    // 12 hold a head but not the record it announces. With the head at 7, an area of whole + 7
    // just fits the record and whole + 6 is one byte short. In the 24-byte row the head fills
    // bytes 8 to 19 and the rest is missing.
    const Case cases[] = {
        {"an area of 11 bytes is not searched", 11, 0, 1, false, 0xDEAD},
        {"an area of 12 bytes is refused", 12, 0, 1, false, ERROR_INVALID_DATA},
        {"the record at the start", static_cast<WORD>(whole), 0, 1, true, 0},
        {"the record behind other bytes", static_cast<WORD>(whole + 7), 7, 1, true, 0},
        {"a record cut off by the area", static_cast<WORD>(whole + 6), 7, 1, false, ERROR_INVALID_DATA},
        {"only its head inside", 24, 8, 1, false, ERROR_INVALID_DATA},
        {"another version", static_cast<WORD>(whole), 0, 2, false, ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> dev(sizeof(DEVMODEW) + c.extra, 0);
        auto* d = reinterpret_cast<DEVMODEW*>(dev.data());
        d->dmSize = sizeof(DEVMODEW);
        d->dmDriverExtra = c.extra;
        // Size, signature, version. The 0 in the middle is a gap that the signature's four bytes
        // fill below.
        const DWORD head[3] = {OEMDEV_SIZE, 0, c.version};
        const size_t at = sizeof(DEVMODEW) + c.at;
        // In the 11-byte row the head does not fit, so nothing is written and the buffer is not
        // overrun.
        if (at + 12 <= dev.size()) {
            std::memcpy(dev.data() + at, head, 12);
            std::memcpy(dev.data() + at + 4, OEMDEV_SIGNATURE, 4);
        }
        // A value the locator does not set itself, so a miss that leaves the last error alone can
        // be told from one that reports ERROR_INVALID_DATA.
        SetLastError(0xDEAD);
        OEMDEV* found = FindOEMDevPtr(d);
        if (c.found) {
            // The result points at the size field that opens the record, not at the signature. It
            // may be unaligned, as in the row with 7 bytes in front.
            EXPECT_EQ(reinterpret_cast<BYTE*>(found), dev.data() + at);
        } else {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // A driver DEVMODE of this driver.
    EXPECT_EQ(FindOEMDevPtr(&dm()), &oem());
}

}  // namespace
