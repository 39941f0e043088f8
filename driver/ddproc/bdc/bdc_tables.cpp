// The code tables of the device-communication records and the option candidate table.
#include "bdc_tables.h"

#include <cstring>

namespace {

// The rows have no end marker, so the table travels with its length, 11, in BdcTableData.
const CodeName kTrays[] = {{1, "InTray1"}, {2, "InTray2"},   {3, "InTray3"},  {4, "InTray4"},
                           {5, "InTray5"}, {6, "InTray6"},   {7, "InTray7"},  {8, "InTray8"},
                           {9, "InTray9"}, {10, "InTray10"}, {11, "InTray11"}};
// Code 1 gives the same text that ResetInputTrayStatus puts in szDirection, so both read alike to
// a caller.
const CodeName kDirections[] = {
    {1, "MediaTypeList_Orient_Unknown"}, {2, "MediaTypeList_Portrait"}, {3, "MediaTypeList_Landscape"}};
// A W name has the code of its plain size plus 8192, and a Tab name that code plus 16384: OutA4 is
// 260, OutA4W 8452 and OutA4Tab 16644. Code 2 has an empty name and so maps to the same "" as a
// missing code.
const CodeName kSizes[] = {
    {259, "OutA3"},           {260, "OutA4"},           {261, "OutA5"},           {516, "OutB4_JIS"},
    {517, "OutB5_JIS"},       {772, "OutB4_ISO"},       {773, "OutB5_ISO"},       {1540, "Out12x18inch"},
    {1541, "Out11x17inch"},   {1547, "Out8half14"},     {1549, "Out8half13"},     {1551, "Out8half11"},
    {1553, "Out8qtr13"},      {1554, "Out8hq13qtr"},    {1556, "Out8x13"},        {1560, "Out5half8half"},
    {2051, "Out8K"},          {2052, "Out16K"},         {2323, "OutSRA3"},        {2324, "OutSRA4"},
    {3137, "Out9x11inch"},    {3587, "OutJpnPostcard"}, {8451, "OutA3W"},         {8452, "OutA4W"},
    {8453, "OutA5W"},         {8708, "OutB4W"},         {8709, "OutB5W"},         {8964, "OutB4W_ISO"},
    {8965, "OutB5W_ISO"},     {9732, "Out12x18W"},      {9733, "Out11x17W"},      {9743, "Out8half11W"},
    {9752, "Out5half8halfW"}, {16644, "OutA4Tab"},      {17935, "Out8half11Tab"}, {2, ""},
};
// BdcTableData repeats this length as a literal, so the assert stops the build when the rows
// change and the literal must follow.
static_assert(sizeof kSizes / sizeof kSizes[0] == 36);
// 0 is a weight of its own, Weight62_71, while -1 is the code without a name. The rows need no
// sorting because MapCodeToName searches them one by one.
const CodeName kWeights[] = {{-1, ""},
                             {18, "Weight40_49"},
                             {17, "Weight50_61"},
                             {0, "Weight62_71"},
                             {33, "Weight72_91"},
                             {34, "Weight92_130"},
                             {35, "Weight131_161"},
                             {36, "Weight162_209"},
                             {37, "Weight210_244"},
                             {38, "Weight245_300"},
                             {65, "Weight301_350"}};
// Codes 1 to 6 carry the same names in the colour rows of kMedia, so a change of colour concerns
// both tables.
const CodeName kColours[] = {{0, ""},     {1, "White"}, {2, "Clear"}, {3, "Yellow"},
                             {4, "Pink"}, {5, "Blue"},  {6, "Green"}, {15, ""}};
const CodeName kHoles[] = {{-1, ""}, {0, "Punch_OFF"}, {1, "Punch_ON"}};
// The one row has no name, so a lookup here gives "" for every code.
const CodeName kWeightUnits[] = {{-1, ""}};

// Flag 1 compares the media code alone, flag 3 (1 | 2) the media and colour codes together. Media
// 24 is Fine whatever its colour, media 0 with colour 3 is Yellow, and media 0 with colour 0 fits
// no row.
const MediaTypeRow kMedia[] = {
    {1, 1, 0, "Plain"},       {1, 24, 0, "Fine"},     {1, 88, 0, "CoatedA"},     {1, 89, 0, "CoatedB"},
    {1, 97, 0, "BookNews"},   {1, 98, 0, "Embossed"}, {1, 99, 0, "BlankInsert"}, {1, 40, 0, "Envelope"},
    {1, 113, 0, "Embossed1"}, {3, 0, 1, "White"},     {3, 0, 2, "Clear"},        {3, 0, 3, "Yellow"},
    {3, 0, 4, "Pink"},        {3, 0, 5, "Blue"},      {3, 0, 6, "Green"},
};
static_assert(sizeof kMedia / sizeof kMedia[0] == 15);

// Candidates in order; conditions: family, accessory, finisher, memory, media path (0: none).
const BdcCandidate kMachine[] = {{"OpMachine1", 0x10000, 0, 0, 0, 0},
                                 {"OpMachine1", 0x10000, 0, 0, 0, 0},
                                 {"OpMachine2", 0x20000, 0, 0, 0, 0},
                                 {"OpMachine1", 0, 0, 0, 0, 0}};
// Accessory bit 0x10 is set by the kAccessories row at position 23. The row without conditions is
// the fallback and must stay last.
const BdcCandidate kEnvelope[] = {{"EnaOpEnvelopeFusingUnit", 0, 0x10, 0, 0, 0},
                                  {"DisOpEnvelopeFusingUnit", 0, 0, 0, 0, 0}};
// The masks overlap: 0xE is 0x2 | 0x4 | 0x8, 0x6 is 0x2 | 0x4 and 0x3 is 0x1 | 0x2. Rows with more
// bits therefore stand before the single bits they contain, which would otherwise be taken first.
const BdcCandidate kInTrayUnit[] = {{"OpInTrayUnit5", 0, 0xE, 0, 0, 0}, {"OpInTrayUnit4", 0, 0x6, 0, 0, 0},
                                    {"OpInTrayUnit3", 0, 0x3, 0, 0, 0}, {"OpInTrayUnit2", 0, 0x2, 0, 0, 0},
                                    {"OpInTrayUnit1", 0, 0x1, 0, 0, 0}, {"DisOpInTrayUnit", 0, 0, 0, 0, 0}};
const BdcCandidate kPIInTray[] = {{"OpPIInTrayUnit1", 0, 0x100000, 0, 0, 0}, {"DisOpPIInTrayUnit", 0, 0, 0, 0, 0}};
// Both units share accessory bit 0x200 and differ in the finisher bit, which kFinishers derives
// from capability mask 0x40 (0x4) or 0x20 (0x2).
const BdcCandidate kMultiFold[] = {{"OpMultiFoldUnit2", 0, 0x200, 0x4, 0, 0},
                                   {"OpMultiFoldUnit1", 0, 0x200, 0x2, 0, 0},
                                   {"DisOpMultiFoldUnit", 0, 0, 0, 0, 0}};
// The three bits belong to one accessory code at positions 6, 7 and 8. All three give OpStacker4,
// the first two OpStacker3 and the first alone OpStacker1, so the number in the name is not a
// count of units.
const BdcCandidate kStacker[] = {{"OpStacker4", 0, 0x1C00, 0, 0, 0},
                                 {"OpStacker3", 0, 0xC00, 0, 0, 0},
                                 {"OpStacker1", 0, 0x400, 0, 0, 0},
                                 {"DisOpStacker", 0, 0, 0, 0, 0}};
const BdcCandidate kStapler[] = {{"OpStaplerUnit1", 0, 0x8000, 0, 0, 0}, {"DisOpStaplerUnit", 0, 0, 0, 0, 0}};
// Three kits need accessory bit 0x800000, which kRelay tests too, and are told apart by the
// finisher bit.
const BdcCandidate kPunch[] = {{"OpPunchKit3", 0, 0x800000, 0x10, 0, 0},
                               {"OpPunchKit2", 0, 0x800000, 0x8, 0, 0},
                               {"OpPunchKit4", 0, 0x800000, 0x4, 0, 0},
                               {"OpPunchKit1", 0, 0x2000000, 0x1, 0, 0},
                               {"DisOpPunchKit", 0, 0, 0, 0, 0}};
const BdcCandidate kSaddleUnit[] = {{"SaddleUnit1", 0, 0x2000, 0, 0, 0}, {"DisSaddleUnit", 0, 0, 0, 0, 0}};
const BdcCandidate kSaddleKit[] = {{"SaddleKit1", 0, 0x4000000, 0, 0, 0}, {"DisSaddleKit", 0, 0, 0, 0, 0}};
const BdcCandidate kCoverSheet[] = {{"OpCoverSheetUnit1", 0, 0x8000000, 0, 0, 0},
                                    {"DisOpCoverSheetUnit", 0, 0, 0, 0, 0}};
const BdcCandidate kPerfect[] = {{"OpPerfectBinder1", 0, 0x4000, 0, 0, 0}, {"DisOpPerfectBinder", 0, 0, 0, 0, 0}};
const BdcCandidate kStream[] = {{"OpStreamPunch1", 0, 0x400000, 0, 0, 0}, {"DisOpStreamPunch", 0, 0, 0, 0, 0}};
const BdcCandidate kRing[] = {{"OpRingBinder1", 0, 0x100, 0, 0, 0}, {"DisOpRingBinder", 0, 0, 0, 0, 0}};
// 0xA00000 is 0x800000 | 0x200000, so the row for both accessories stands ahead of the rows for
// either one.
const BdcCandidate kRelay[] = {{"OpRelayUnit3", 0, 0xA00000, 0, 0, 0},
                               {"OpRelayUnit2", 0, 0x800000, 0, 0, 0},
                               {"OpRelayUnit1", 0, 0x200000, 0, 0, 0},
                               {"DisOpRelayUnit", 0, 0, 0, 0, 0}};

// The length comes from sizeof, so rows must be an array; a pointer would compile and give a wrong
// count.
#define OPT(name, rows) \
    { name, rows, sizeof rows / sizeof rows[0] }
const BdcOption kOptions[] = {
    OPT("OpMachine", kMachine),           OPT("OpEnvelopeFusingUnit", kEnvelope),
    OPT("OpInTrayUnit", kInTrayUnit),     OPT("OpPIInTrayUnit", kPIInTray),
    OPT("OpMultiFoldUnit", kMultiFold),   OPT("OpStacker", kStacker),
    OPT("OpStaplerUnit", kStapler),       OPT("OpPunchKit", kPunch),
    OPT("OpSaddleUnit", kSaddleUnit),     OPT("OpSaddleKit", kSaddleKit),
    OPT("OpCoverSheetUnit", kCoverSheet), OPT("OpPerfectBinder", kPerfect),
    OPT("OpStreamPunch", kStream),        OPT("OpRingBinder", kRing),
    OPT("OpRelayUnit", kRelay),
};
static_assert(sizeof kOptions / sizeof kOptions[0] == 15);

// The bits are those of the family column in kMachine: 0x10000 leads to OpMachine1 and 0x20000 to
// OpMachine2.
const BdcFamilyRow kFamilies[] = {
    {"1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1", 0x10000}, {"1.3.6.1.4.1.40977.1.1.1.2.1.88.2.1", 0x10000},
    {"1.3.6.1.4.1.40977.1.1.1.2.1.89.2.1", 0x20000}, {"1.3.6.1.4.1.40977.1.1.1.2.1.88.3.2", 0x10000},
    {"1.3.6.1.4.1.40977.1.1.1.2.1.88.2.2", 0x10000}, {"1.3.6.1.4.1.40977.1.1.1.2.1.89.2.2", 0x20000},
};

// The maker's accessory model codes, by position and kind (each expected once).
const BdcAccessoryRow kAccessories[] = {
    {1, 3, "PF-A1", 1, 0x1},        {2, 3, "PF-B1", 1, 0x2},        {3, 3, "PF-B1", 1, 0x4},
    {24, 3, "PF-C1", 1, 0x8},       {23, 1, "EF-10", 1, 0x10},      {4, 5, "RB-80", 1, 0x100},
    {5, 5, "FD-60", 1, 0x200},      {6, 5, "LS-30", 1, 0x400},      {7, 5, "LS-30", 1, 0x800},
    {8, 5, "LS-30", 1, 0x1000},     {9, 5, "SD-50", 1, 0x2000},     {10, 5, "PB-90", 1, 0x4000},
    {11, 5, "ST-11", 1, 0x8000},    {12, 6, "PP-41", 1, 0x100000},  {13, 6, "RU-70", 1, 0x200000},
    {14, 6, "SP-12", 1, 0x400000},  {15, 6, "RU-71", 1, 0x800000},  {16, 6, "RU-72", 1, 0x1000000},
    {20, 6, "PK-10", 1, 0x2000000}, {21, 6, "SK-20", 1, 0x4000000}, {22, 6, "PI-40", 1, 0x8000000},
};
// The same code may stand at several positions with a different bit each, as at positions 2 (0x2)
// and 3 (0x4), so a row is identified by position as well as code.
static_assert(sizeof kAccessories / sizeof kAccessories[0] == 21);

// 0x30 and 0x50 combine the single masks 0x10 | 0x20 and 0x10 | 0x40, and have bits of their own
// so that a candidate can ask for the combination.
const BdcMaskRow kFinishers[] = {{0x10, 0x1}, {0x20, 0x2}, {0x40, 0x4}, {0x30, 0x8}, {0x50, 0x10}};
// The first field is a media-path value here, so 0 is a real entry with its own bit and not an
// absent condition.
const BdcMaskRow kMediaPaths[] = {{0, 0x1}, {1, 0x2}};

}  // namespace

// The first matching row wins. The search trusts count and looks for no end row, so a count above
// the real length would read past the table.
const char* MapCodeToName(const CodeName* table, size_t count, LONG code) {
    for (size_t i = 0; i < count; ++i)
        if (table[i].code == code) return table[i].name;
    // A caller cannot tell a missing code from a code listed with an empty name.
    return "";
}

// The set holds pointers to the static arrays above, so it stays valid for the life of the module.
// The counts are written by hand in member order; the tables without a static_assert need theirs
// updated here whenever a row is added.
const BdcTableSet& BdcTableData() {
    static const BdcTableSet set = {
        {kSizes, 36, kWeights, 11, kColours, 8, kHoles, 3},
        kTrays,
        11,
        kDirections,
        3,
        kWeightUnits,
        1,
        kMedia,
        15,
        kOptions,
        15,
        kFamilies,
        6,
        kAccessories,
        21,
        kFinishers,
        5,
        kMediaPaths,
        2,
    };
    return set;
}

// This is a reference into the same set, so the paper lists and the tray mapping read identical
// rows.
const BdcCodeTables& BdcTables() { return BdcTableData().codes; }
