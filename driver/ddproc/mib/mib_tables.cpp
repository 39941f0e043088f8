// The read-only request tables of the MIB queries: the Printer MIB, the Host Resources MIB and the
// maker's private MIB under enterprise 40977.
#include "mib_records.h"

namespace {

// Supplies the constants that steer the queries: which OID to read, which answer selects which
// name, and which codes a walk accepts. Candidate arrays are wrapped into option definitions by
// DEF, gathered in counted tables, and handed out by reference through the accessors at the end.
// The queries loop over the counts, so adding a row here changes what they read without a change
// to their code. Row order matters where the first match wins, and records are filled by position,
// so values must follow the member order.
#define SYS_OBJECT_ID ".1.3.6.1.2.1.1.2"
#define HR_STORAGE_TYPE ".1.3.6.1.2.1.25.2.3.1.2"
#define HR_STORAGE_SIZE ".1.3.6.1.2.1.25.2.3.1.5"
#define PRT_INPUT_TYPE ".1.3.6.1.2.1.43.8.2.1.2"
#define PRT_MEDIA_PATH ".1.3.6.1.2.1.43.13.4.1.2"
#define REMOVABLE_DISK "1.3.6.1.2.1.25.2.1.5"

// Both rows read the same object and differ only in the expected OID. There is no default row, so
// another machine leaves the option without a value.
const MibOptionCandidate kMachine[] = {
    {"OpMachine1", SYS_OBJECT_ID, ".0", 3, ".1.3.6.1.4.1.40977.1.1.1.1.1.10.1.1"},
    {"OpMachine2", SYS_OBJECT_ID, ".0", 3, ".1.3.6.1.4.1.40977.1.1.1.1.1.11.1.1"},
};
// All rows read the same storage entry, so the position of the match sets the number of GETs: one
// for 128MB, eight for 1024MB.
const MibOptionCandidate kMemory[] = {
    {"128MB", HR_STORAGE_SIZE, ".1", 1, "128"}, {"256MB", HR_STORAGE_SIZE, ".1", 1, "256"},
    {"384MB", HR_STORAGE_SIZE, ".1", 1, "384"}, {"512MB", HR_STORAGE_SIZE, ".1", 1, "512"},
    {"640MB", HR_STORAGE_SIZE, ".1", 1, "640"}, {"768MB", HR_STORAGE_SIZE, ".1", 1, "768"},
    {"896MB", HR_STORAGE_SIZE, ".1", 1, "896"}, {"1024MB", HR_STORAGE_SIZE, ".1", 1, "1024"},
};
// The order sets the priority: if the rows for both .3 and .2 would match, the .3 row comes first
// and the value is EnaOpMemoryCard1COK. The default has to stay last, since the search stops
// there.
const MibOptionCandidate kMemoryCard[] = {
    {"EnaOpMemoryCard1COK", HR_STORAGE_TYPE, ".3", 3, REMOVABLE_DISK},
    {"EnaOpMemoryCard1COK", HR_STORAGE_TYPE, ".5", 3, REMOVABLE_DISK},
    {"EnaOpMemoryCard1CNG", HR_STORAGE_TYPE, ".2", 3, REMOVABLE_DISK},
    {"EnaOpMemoryCard1CNG", HR_STORAGE_TYPE, ".4", 3, REMOVABLE_DISK},
    {"EnaOpMemoryCard1", HR_STORAGE_TYPE, ".2", 3, REMOVABLE_DISK},
    {"EnaOpMemoryCard1", HR_STORAGE_TYPE, ".3", 3, REMOVABLE_DISK},
    {"DisOpMemoryCard1", "", "", 0, ""},
};
const MibOptionCandidate kHdd[] = {
    {"EnaOpHDD", HR_STORAGE_TYPE, ".2", 3, "1.3.6.1.2.1.25.2.1.4"},
    {"DisOpHDD", "", "", 0, ""},
};
// The tray options differ only in the last number of the suffix, which is the input index on the
// device: .1.2 for OpInTray2 up to .1.5 for OpInTray5.
const MibOptionCandidate kInTray2[] = {{"EnaOpInTray2", PRT_INPUT_TYPE, ".1.2", 0, ""},
                                       {"DisOpInTray2", "", "", 0, ""}};
const MibOptionCandidate kInTray3[] = {{"EnaOpInTray3", PRT_INPUT_TYPE, ".1.3", 0, ""},
                                       {"DisOpInTray3", "", "", 0, ""}};
const MibOptionCandidate kInTray4[] = {{"EnaOpInTray4", PRT_INPUT_TYPE, ".1.4", 0, ""},
                                       {"DisOpInTray4", "", "", 0, ""}};
const MibOptionCandidate kInTray5[] = {{"EnaOpInTray5", PRT_INPUT_TYPE, ".1.5", 0, ""},
                                       {"DisOpInTray5", "", "", 0, ""}};
const MibOptionCandidate kDuplex[] = {{"EnaOpDuplex", PRT_MEDIA_PATH, ".1.2", 0, ""}, {"DisOpDuplex", "", "", 0, ""}};
const MibOptionCandidate kOutTray1[] = {
    {"EnaOpOutTray1", ".1.3.6.1.4.1.40977.1.1.1.5.6.3.1.5", ".1", 1, "11"},
    {"DisOpOutTray1", "", "", 0, ""},
};
// With only a default row, this value is reported without a GET, as for the two trays after it.
const MibOptionCandidate kOutTray2[] = {{"DisOpOutTray2", "", "", 0, ""}};
const MibOptionCandidate kOutTray3[] = {{"DisOpOutTray3", "", "", 0, ""}};
const MibOptionCandidate kOutTray4[] = {{"DisOpOutTray4", "", "", 0, ""}};

// Builds the definition at compile time by copying the name into a zeroed array. Names must stay
// within 31 characters, because the option lookup compares them as terminated strings.
template <size_t N>
constexpr MibOptionDef Def(const char (&name)[N], const MibOptionCandidate* rows, LONG count) {
    MibOptionDef d{};
    for (size_t i = 0; i < N && i < 32; ++i) d.szOptionName[i] = name[i];
    d.nCount = count;
    d.pCandidates = rows;
    return d;
}
// sizeof counts the candidates, so rows must be the array itself; a pointer would give a wrong
// count.
#define DEF(name, rows) Def(name, rows, static_cast<LONG>(sizeof rows / sizeof rows[0]))

const MibOptionDef kOptions[] = {
    DEF("OpMachine", kMachine),   DEF("OpMemory", kMemory),     DEF("OpMemoryCard1", kMemoryCard),
    DEF("OpHDD", kHdd),           DEF("OpInTray2", kInTray2),   DEF("OpInTray3", kInTray3),
    DEF("OpInTray4", kInTray4),   DEF("OpInTray5", kInTray5),   DEF("OpDuplex", kDuplex),
    DEF("OpOutTray1", kOutTray1), DEF("OpOutTray2", kOutTray2), DEF("OpOutTray3", kOutTray3),
    DEF("OpOutTray4", kOutTray4),
};
// Ties the 13 written into kOptionTable to the real number of rows, so an added option fails to
// compile until both are updated.
static_assert(sizeof kOptions / sizeof kOptions[0] == 13);
const MibTableHeader kOptionTable = {13, kOptions};
// A count of 0 goes with a null row pointer, so readers must test nCount before touching pRows.
const MibTableHeader kModelCheck = {0, nullptr};

// Red goes into the lowest byte, as in a Windows COLORREF: Rgb(0, 255, 255) is 0x00FFFF00.
constexpr DWORD Rgb(BYTE r, BYTE g, BYTE b) {
    return static_cast<DWORD>(r) | static_cast<DWORD>(g) << 8 | static_cast<DWORD>(b) << 16;
}

// Names are matched without regard to case, and the number after the name selects the reading: 0
// none, 1 percentage, 2 state, 3 kind only. The closing row is included in the count of 13.
const MrkSupItem kSupplies[] = {
    {"Consumable1", 0, 0, 0, "", 0},
    {"Consumable2", 1, 1, 0, ".1.1", Rgb(0, 255, 255)},
    {"Consumable3", 1, 1, 0, ".1.2", Rgb(255, 0, 255)},
    {"Consumable4", 1, 1, 0, ".1.3", Rgb(255, 255, 0)},
    {"Consumable5", 1, 1, 0, ".1.4", Rgb(0, 0, 0)},
    {"Consumable6", 3, 0, 0, "", 0},
    {"Consumable7", 3, 1, 0, "", 0},
    {"Consumable8", 3, 1, 0, "", 0},
    {"Consumable9", 3, 1, 0, "", 0},
    {"Consumable10", 3, 1, 0, "", 0},
    {"Consumable11", 2, 0, 1, ".1.8", 0},
    {"Consumable12", 3, 0, 0, "", 0},
    {"", 999, 0, 0, "", 0},
};
static_assert(sizeof kSupplies / sizeof kSupplies[0] == 13);
// A supply's suffix is used with both bases, so capacity and level come from the same table row;
// Consumable2 uses .1.1 under each.
const SupplyRequestInfo kSupplyInfo = {".1.3.6.1.2.1.43.11.1.1.8", ".1.3.6.1.2.1.43.11.1.1.9", {13, kSupplies}};

#define OVERLAY_TABLE ".1.3.6.1.4.1.40977.1.1.1.1.6.12.1.1"
const MibCodeName kOverlayLocations[] = {{"OvlForm_Memory", 3}, {"OvlForm_HDD", 4}, {"OvlForm_Flash", 5}};
// The overlay kind picks the filter: kind 0 accepts 1 in column 2, kind 1 accepts 2.
const LONG kOne[] = {1};
const LONG kTwo[] = {2};
const OverlayRequestInfo kOverlayInfo = {
    OVERLAY_TABLE ".3.1",   OVERLAY_TABLE ".4.1", OVERLAY_TABLE ".5.1",
    {3, kOverlayLocations}, "OvlForm_HDD",        {{OVERLAY_TABLE ".2.1", 1, kOne}, {OVERLAY_TABLE ".2.1", 1, kTwo}},
};

#define PROFILE_TABLE ".1.3.6.1.4.1.40977.1.1.1.1.6.13.1.1"
// Searched by code, not by position, so the rows need no numeric order: code 4 gives Prof_HDD, and
// a code outside the five drops the profile.
const MibCodeName kProfileLocations[] = {
    {"Prof_Memory", 3}, {"Prof_HDD", 4}, {"Prof_MemoryCard1", 5}, {"internalROM", 1}, {"internalHD", 2}};
const MibCodeName kColorSpaces[] = {{"Prof_RGB", 6}, {"Prof_CMYK", 10}};
// The sets overlap on purpose of the lists they fill: 4 is in the first two and 3 in the last two,
// so such a profile appears twice.
const LONG kFilter0[] = {1, 2, 4};
const LONG kFilter1[] = {3, 4};
const LONG kFilter2[] = {3};
// All three filters read column 5, the same column that marks device links with 4 in the profile
// walk.
const ProfileRequestInfo kProfileInfo = {
    PROFILE_TABLE ".3.1",
    PROFILE_TABLE ".4.1",
    PROFILE_TABLE ".5.1",
    PROFILE_TABLE ".2.1",
    {5, kProfileLocations},
    "Prof_MemoryCard1",
    PROFILE_TABLE ".6.1",
    {2, kColorSpaces},
    "Prof_ColorSpace",
    {{PROFILE_TABLE ".5.1", 3, kFilter0}, {PROFILE_TABLE ".5.1", 2, kFilter1}, {PROFILE_TABLE ".5.1", 1, kFilter2}},
};

}  // namespace

// The references point to constants that live as long as the module, so callers may keep them and
// must not free them.
const MibTableHeader& MibOptionTable() { return kOptionTable; }
const MibTableHeader& MibModelCheckTable() { return kModelCheck; }
const SupplyRequestInfo& MibSupplyInfo() { return kSupplyInfo; }
const OverlayRequestInfo& MibOverlayInfo() { return kOverlayInfo; }
const ProfileRequestInfo& MibProfileInfo() { return kProfileInfo; }
