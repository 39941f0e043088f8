// The tables of the USB status: the option candidates by status keys and values (with the maker's
// accessory codes), the input trays, paper sizes, directions and media types.
#include <cstring>

#include "bdc/device_records.h"
#include "mib/mib_records.h"
#include "usb_status.h"
#include "win/strings.h"

namespace {

// Translates the entries of a status block into the driver's own names by searching constant
// tables. FillUsbOptions looks up the option the caller named and takes its first candidate whose
// pairs are all in the block; FillUsbInputTrays turns a tray name into a number, reads that tray's
// keys and maps their values. Both accept only a supported model and work in place: the name in
// each record is the input, its other fields the result. The block is only read.
struct Pair {
    const char* key;
    const char* value;
};
// Pair slots left out have a null key and are skipped. A candidate without pairs matches whatever
// the block holds, so it must stand last in its option.
struct Candidate {
    Pair pairs[4];  // all present; none: always matches
    const char* valueName;
};
// Candidates are tried in order. Those left out are zero, and their null valueName ends the
// search; OpInTrayUnit fills all six, so there the array's end stops it.
struct UsbOption {
    const char* name;
    Candidate candidates[6];  // up to the first with no value name
};

// Accessory codes: feed units PF-A1 (first kind) and PF-B1 (second kind), punch kit PK-10 with its hole
// variants, saddle kit SK-20, saddle unit SD-50, stacker LS-30, cover sheet unit PI-40, folding unit
// FD-60, relay units RU-70 and RU-71; a count as "x2"/"x3", two units joined by "+".
const UsbOption kOptions[] = {
    {"OpMachine",
     {{{{"MODEL", "8810"}}, "OpMachine1"}, {{{"MODEL", "8810P"}}, "OpMachine1"}, {{{"MODEL", "8805"}}, "OpMachine2"}}},
    {"OpEnvelopeFusingUnit",
     {{{{"ENVELOPEFUSINGUNIT", "ENABLE"}}, "EnaOpEnvelopeFusingUnit"}, {{}, "DisOpEnvelopeFusingUnit"}}},
    {"OpInTrayUnit",
     {{{{"PFUNIT", "PF-A1"}}, "OpInTrayUnit1"},
      {{{"PFUNIT", "PF-B1"}}, "OpInTrayUnit2"},
      {{{"PFUNIT", "PF-A1+PF-B1"}}, "OpInTrayUnit3"},
      {{{"PFUNIT", "PF-B1x2"}}, "OpInTrayUnit4"},
      {{{"PFUNIT", "PF-B1x3"}}, "OpInTrayUnit5"},
      {{}, "DisOpInTrayUnit"}}},
    {"OpPunchKit",
     {{{{"PUNCHKIT", "PK-10(2H)"}}, "OpPunchKit1"},
      {{{"PUNCHKIT", "PK-10(3H)"}}, "OpPunchKit2"},
      {{{"PUNCHKIT", "PK-10(4H)"}}, "OpPunchKit3"},
      {{{"PUNCHKIT", "PK-10(S4H)"}}, "OpPunchKit4"},
      {{}, "DisOpPunchKit"}}},
    {"OpSaddleKit", {{{{"SADDLEKIT", "SK-20"}}, "SaddleKit1"}, {{}, "DisSaddleKit"}}},
    {"OpStacker",
     {{{{"LARGESTACKERKIT", "LS-30"}}, "OpStacker1"},
      {{{"LARGESTACKERKIT", "LS-30x2"}}, "OpStacker3"},
      {{{"LARGESTACKERKIT", "LS-30x3"}}, "OpStacker4"},
      {{}, "DisOpStacker"}}},
    {"OpStaplerUnit", {{{{"STAPLEKIT", "ENABLE"}}, "OpStaplerUnit1"}, {{}, "DisOpStaplerUnit"}}},
    {"OpPerfectBinder", {{{{"PERFECTBINDKIT", "ENABLE"}}, "OpPerfectBinder1"}, {{}, "DisOpPerfectBinder"}}},
    {"OpCoverSheetUnit", {{{{"PI", "PI-40"}}, "OpCoverSheetUnit1"}, {{}, "DisOpCoverSheetUnit"}}},
    {"OpStreamPunch", {{{{"SMARTPUNCHUNIT", "ENABLE"}}, "OpStreamPunch1"}, {{}, "DisOpStreamPunch"}}},
    {"OpRingBinder", {{{{"RINGBINDKIT", "ENABLE"}}, "OpRingBinder1"}, {{}, "DisOpRingBinder"}}},
    {"OpSaddleUnit", {{{{"SADDLEKIT", "SD-50"}}, "SaddleUnit1"}, {{}, "DisSaddleUnit"}}},
    {"OpMultiFoldUnit",
     {{{{"PUNCHKIT", "FD-60(3H)"}}, "OpMultiFoldUnit1"},
      {{{"PUNCHKIT", "FD-60(4H)"}}, "OpMultiFoldUnit2"},
      {{}, "DisOpMultiFoldUnit"}}},
    {"OpPIInTrayUnit", {{{{"PIPFUNIT", "ENABLE"}}, "OpPIInTrayUnit1"}, {{}, "DisOpPIInTrayUnit"}}},
    {"OpRelayUnit",
     {{{{"RELAYUNIT", "RU-70"}}, "OpRelayUnit1"},
      {{{"RELAYUNIT", "RU-71"}}, "OpRelayUnit2"},
      {{{"RELAYUNIT", "RU-70+RU-71"}}, "OpRelayUnit3"},
      {{}, "DisOpRelayUnit"}}},
};
static_assert(sizeof kOptions / sizeof kOptions[0] == 15);

// These must agree with the MODEL values of OpMachine, which has no fallback candidate: a model
// added only here would pass the check but get an empty value name.
const char* const kModels[] = {"8810", "8810P", "8805"};

struct TrayRow {
    const char* name;
    int number;  // the TRAYn keys
};
// Two names may share a number: InTray5 and InTrayLCT both read the TRAY5 keys, InTray6 and
// InTrayManual the TRAY6 keys.
const TrayRow kTrays[] = {{"InTray1", 1}, {"InTray2", 2}, {"InTray3", 3},   {"InTray4", 4},
                          {"InTray5", 5}, {"InTray6", 6}, {"InTrayLCT", 5}, {"InTrayManual", 6}};

// The key is the value found in the status, the value is the name given out. The names follow no
// single rule: JISB5 becomes "B5_JIS" but JISB6 becomes "B6", so each size needs its row.
const Pair kSizes[] = {
    {"A3", "A3"},
    {"A4", "A4"},
    {"A5", "A5"},
    {"A6", "A6"},
    {"JISB4", "B4_JIS"},
    {"JISB5", "B5_JIS"},
    {"JISB6", "B6"},
    {"B5", "B5_ISO"},
    {"C5", "EnvelopeC5"},
    {"P220MMX330MM", "220330mm"},
    {"P12X18", "12x18inch"},
    {"LEDGER", "11x17inch"},
    {"LEGAL", "8half14"},
    {"8HALFX13", "8half13"},
    {"LETTER", "8half11"},
    {"P8QUATX13", "8qtr13"},
    {"8EIGHTHX13QUAT", "8hq13qtr"},
    {"P8X13", "8x13"},
    {"EXECUTIVE", "7qtr10half"},
    {"INVOICE", "5half8half"},
    {"ROC8K", "8K"},
    {"ROC16K", "16K"},
    {"DL", "EnvelopeDL"},
    {"MONARCH", "EnvelopeMonarch"},
    {"COM10", "Envelope10"},
    {"JPOST", "JpnPostcard"},
    {"POST4X6", "4x6PostCard"},
    {"WIDEA3", "A3W"},
    {"WIDEA4", "A4W"},
    {"WIDEA5", "A5W"},
    {"WIDEJISB4", "B4W"},
    {"WIDEJISB5", "B5W"},
    {"WIDEP11X17", "11x17W"},
    {"WIDEP8HALFX11", "8half11W"},
    {"WIDEP5HALFX8HALF", "5half8halfW"},
};
// FillUsbInputTrays passes this 35 to Lookup as a plain number. When a row is added both must
// change, or the last row is not searched.
static_assert(sizeof kSizes / sizeof kSizes[0] == 35);
// The row count is repeated as 2 in the Lookup call of FillUsbInputTrays.
const Pair kDirections[] = {{"LEF", "MediaTypeList_Portrait"}, {"SEF", "MediaTypeList_Landscape"}};

struct MediaRow {
    const char* type;
    const char* colour;      // null: any
    const char* secondSide;  // null: any
    const char* name;
};
// The first fitting row wins, so rows with a condition stand before the plain row of their type.
// PAPER with colour ON and second side ON gives "Color", because that row comes first; THICK with
// second side ON gives "Thick1_2nd", and with any other value "Thick1".
const MediaRow kMedia[] = {
    {"PAPER", "ON", nullptr, "Color"},
    {"PAPER", nullptr, "ON", "PlainPaper2nd"},
    {"PAPER", nullptr, nullptr, "Plain"},
    {"SPECIAL", nullptr, nullptr, "Special"},
    {"ENVELOPE", nullptr, nullptr, "Envelope"},
    {"LETTERHEAD", nullptr, nullptr, "Letterhead"},
    {"SINGLESIDEDONLY", nullptr, nullptr, "SingleSided"},
    {"THICK", nullptr, "ON", "Thick1_2nd"},
    {"THICK", nullptr, nullptr, "Thick1"},
    {"THICK2", nullptr, "ON", "Thick2_2nd"},
    {"THICK2", nullptr, nullptr, "Thick2"},
    {"THICK3", nullptr, "ON", "Thick3_2nd"},
    {"THICK3", nullptr, nullptr, "Thick3"},
    {"THICK4", nullptr, "ON", "Thick4_2nd"},
    {"THICK4", nullptr, nullptr, "Thick4"},
    {"TRANSPARENCY", nullptr, nullptr, "OHP"},
};
static_assert(sizeof kMedia / sizeof kMedia[0] == 16);

// Clears the whole field first, so a null text leaves an empty string and a short one leaves no
// old bytes behind it. Longer text is cut to size - 1 characters.
void CopyName(CHAR* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    if (text) lstrcpynA(out, text, static_cast<int>(size));
}

// Key and value must match exactly, case included. The block is not tested for null here; callers
// do that first.
bool HasPair(const UsbStatusBlock* block, const Pair& p) {
    for (ULONGLONG i = 0; i < block->nCount; ++i)
        if (std::strcmp(block->pEntries[i].szKey, p.key) == 0 && std::strcmp(block->pEntries[i].szValue, p.value) == 0)
            return true;
    return false;
}

const char* Lookup(const Pair* pairs, size_t count, const char* value) {
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(pairs[i].key, value) == 0) return pairs[i].value;
    return nullptr;
}

// Number 2 and "SIZE" give "TRAY2PAPERSIZE".
std::string TrayKey(int number, const char* what) { return "TRAY" + std::to_string(number) + "PAPER" + what; }

}  // namespace

BOOL FindStatusValue(const UsbStatusBlock* block, LPCSTR key, CHAR (&value)[256]) {
    // Cleared before any test, because callers ignore the result and read a missing key as an
    // empty string.
    std::memset(value, 0, sizeof value);
    if (!block || !key) return FALSE;
    for (ULONGLONG i = 0; i < block->nCount; ++i)
        if (std::strcmp(block->pEntries[i].szKey, key) == 0) {
            // Only 255 bytes are copied, so the last byte keeps the zero from the memset and the
            // text is terminated.
            std::memcpy(value, block->pEntries[i].szValue, 255);
            return TRUE;
        }
    return FALSE;
}

BOOL IsSupportedUsbModel(const UsbStatusBlock* block) {
    if (!block || block->nCount == 0) return FALSE;
    for (const char* model : kModels)
        if (HasPair(block, {"MODEL", model})) return TRUE;
    return FALSE;
}

BOOL FillUsbOptions(const UsbStatusBlock* block, LONG count, MibOptionItem* items) {
    if (!IsSupportedUsbModel(block)) return FALSE;
    // For a supported model, nothing to fill is a success even when items is null.
    if (count <= 0) return TRUE;
    if (!items) return FALSE;
    for (LONG i = 0; i < count; ++i) {
        MibOptionItem& item = items[i];
        // An option name that is not in the table leaves this empty, and the call still succeeds.
        std::memset(item.szValueName, 0, sizeof item.szValueName);
        // The 33rd byte terminates a name that fills all 32 bytes.
        CHAR name[33] = {};
        std::memcpy(name, item.szOptionName, 32);
        for (const UsbOption& option : kOptions) {
            if (lstrcmpiA(option.name, name) != 0) continue;
            // With PFUNIT "PF-B1x2" the fourth candidate matches and gives "OpInTrayUnit4"; with
            // no PFUNIT entry the search reaches the last one, "DisOpInTrayUnit".
            for (const Candidate& c : option.candidates) {
                if (!c.valueName) break;
                bool all = true;
                for (const Pair& p : c.pairs)
                    if (p.key && !HasPair(block, p)) all = false;
                if (all) {
                    CopyName(item.szValueName, sizeof item.szValueName, c.valueName);
                    break;
                }
            }
            break;
        }
    }
    return TRUE;
}

// Reads the tray's three values and returns the name of the first row they fit. A missing type is
// read as empty, fits no row and gives null. The result is a constant string that the caller must
// not free.
LPCSTR MatchUsbMediaType(const UsbStatusBlock* block, int trayNumber) {
    CHAR type[256], colour[256], second[256];
    FindStatusValue(block, TrayKey(trayNumber, "TYPE").c_str(), type);
    FindStatusValue(block, TrayKey(trayNumber, "COLOR").c_str(), colour);
    FindStatusValue(block, TrayKey(trayNumber, "SECONDSIDE").c_str(), second);
    for (const MediaRow& row : kMedia) {
        if (std::strcmp(row.type, type) != 0) continue;
        if (row.colour && std::strcmp(row.colour, colour) != 0) continue;
        if (row.secondSide && std::strcmp(row.secondSide, second) != 0) continue;
        return row.name;
    }
    return nullptr;
}

BOOL FillUsbInputTrays(const UsbStatusBlock* block, LONG count, InputTrayStatus* trays) {
    if (!IsSupportedUsbModel(block)) return FALSE;
    if (count <= 0) return TRUE;
    if (!trays) return FALSE;
    for (LONG i = 0; i < count; ++i) {
        InputTrayStatus& tray = trays[i];
        // The tray name is read only after this call, so the reset has to leave szTrayName as it
        // is.
        ResetInputTrayStatus(&tray);
        CHAR name[33] = {};
        std::memcpy(name, tray.szTrayName, 32);
        const TrayRow* row = nullptr;
        for (const TrayRow& r : kTrays)
            if (lstrcmpiA(r.name, name) == 0) {
                row = &r;
                break;
            }
        // An unknown tray keeps its reset values, nValue included, and does not fail the call.
        if (!row) continue;
        CHAR value[256];
        FindStatusValue(block, TrayKey(row->number, "SIZE").c_str(), value);
        // A value of "LETTER" becomes "8half11". For a missing or unknown size Lookup gives null,
        // which CopyName turns into an empty field.
        CopyName(tray.szPaperSize, sizeof tray.szPaperSize, Lookup(kSizes, 35, value));
        FindStatusValue(block, TrayKey(row->number, "DIRECTION").c_str(), value);
        CopyName(tray.szDirection, sizeof tray.szDirection, Lookup(kDirections, 2, value));
        CopyName(tray.szMediaType, sizeof tray.szMediaType, MatchUsbMediaType(block, row->number));
        // Weight, colour and hole are fixed names here and do not depend on the block.
        CopyName(tray.szWeight, sizeof tray.szWeight, "NoSettingW");
        CopyName(tray.szColor, sizeof tray.szColor, "ColorNoSet");
        CopyName(tray.szHole, sizeof tray.szHole, "Punch_OFF");
        tray.nValue = 1;
    }
    return TRUE;
}
