// The device-capability answer: the device-dependent library's hook first, then the DEVMODE, the model
// data and the offered paper list. -1 means not supported or failed.
#include "settings_records.h"
#include <cstring>
#include <vector>

#include "dproc_exports.h"
#include "base/custom_paper_limits.h"
#include "base/device_option_values.h"
#include "base/printer_facts.h"
#include "base/text_compare.h"
#include "settings/device_caps.h"
#include "settings/offered_papers.h"
#include "model_data.h"
#include "proc_state.h"
#include "zpd_reader.h"

// Answers one capability query at a time with a number, and fills the caller's buffer when there
// is one. The exported entry adds the process's model data and goes to DeviceCapabilities, which
// returns the hook's answer if the hook took the query and otherwise picks a case of its own. List
// queries return their entry count with or without a buffer, so a caller can ask for the count
// first and size the buffer from it. The print-rate queries start from the model's figures and let
// the entries for the selected machine replace them.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_COLLATE 22
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#define DC_MEDIATYPENAMES 34
#define DC_MEDIATYPES 35
#define DCTT_DOWNLOAD 2
#define DCTT_SUBDEV 4

// Names of DC_PAPERNAMES, DC_MEDIAREADY and DC_MEDIATYPENAMES: 64 UTF-16 characters each.
#define CAPS_NAME_CHARS 64

namespace {

// The name of the value selected in DEVOPTION for the device option named option (case-blind).
bool SelectedOptionValue(const DeviceOptionRow* table, const DEVOPTION* opt, const char* option, char (&value)[33]) {
    const OptionItem* selected = SelectedDeviceOptionValue(table, opt, option, true);
    if (!selected) return false;
    // The 32 copied bytes need not contain a terminator, so value has one byte more and is cleared
    // first.
    std::memset(value, 0, sizeof value);
    std::memcpy(value, selected->szName, 32);
    return true;
}

// The machine's names compare without case over the length of the shorter of the two.
bool SameMachineName(const char* a, const char* b) {
    // The loop ends with the shorter name, so "AB" matches "abc12", and an empty name matches any
    // other.
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    return true;
}

// Calls visit for the entries of each group that matches the selected machine, and stops after the
// first group in which visit accepted something; a matching group that gave nothing lets a later
// one try. An empty name ends the groups or entries before their count does. m must not be null:
// both callers test it first.
template <class Visit>
void WalkMachineInfo(const ModelData* m, const DEVMODEEXT* ext, Visit visit) {
    char machine[33];
    if (!ext || !SelectedOptionValue(ProcDeviceOptionTable(), &ext->DevOption, "OpMachine", machine)) return;
    if (!m->pMachineInfo || m->MachineInfoCount <= 0) return;
    for (LONG g = 0; g < m->MachineInfoCount && m->pMachineInfo[g].szName[0]; ++g) {
        const MachineInfoGroup& group = m->pMachineInfo[g];
        char name[33] = {};
        std::memcpy(name, group.szName, 32);
        if (!SameMachineName(name, machine) || !group.pEntries) continue;
        bool gave = false;
        for (DWORD e = 0; e < group.dwCount && group.pEntries[e].szName[0]; ++e) {
            char key[33] = {}, text[129] = {};
            std::memcpy(key, group.pEntries[e].szName, 32);
            std::memcpy(text, group.pEntries[e].szValue, 128);
            // visit stands first so that it still runs after an earlier entry was accepted. With
            // the operands swapped, a unit that follows the rate in its group would be lost.
            gave = visit(key, text) || gave;
        }
        if (gave) return;
    }
}

// 0 means an unknown unit and makes GetPrintRate keep the one it has.
LONG UnitOf(const char* text) {
    if (SameTextNoCase(text, "CPS")) return 2;
    if (SameTextNoCase(text, "LPM")) return 3;
    if (SameTextNoCase(text, "IPM")) return 4;
    if (SameTextNoCase(text, "PPM")) return 1;
    return 0;
}

// Copying bytes lets the output buffer have any alignment. A pair takes 8 bytes, so pair 2 starts
// at byte 16.
void PutLongs(void* out, size_t index, LONG a, LONG b) {
    const LONG pair[2] = {a, b};
    std::memcpy(static_cast<BYTE*>(out) + index * sizeof pair, pair, sizeof pair);
}

// A slot is 64 characters of two bytes whatever the name's length, so name 2 starts at byte 256.
void PutName(void* out, size_t index, const WCHAR* name) {
    WCHAR slot[CAPS_NAME_CHARS];
    CopyWide(slot, name, CAPS_NAME_CHARS);
    std::memcpy(static_cast<BYTE*>(out) + index * sizeof slot, slot, sizeof slot);
}

LONG OfferedNames(const ModelData* m, const OEMDEV* o, const DEVMODEEXT* ext, HANDLE h, void* out) {
    const LONG n = CountOfferedPapers(m, o, ext, h);
    if (n < 0 || !out) return n;
    for (LONG i = 0; i < n; ++i) {
        // Cleared on each round, so a lookup that writes nothing leaves an empty name and not the
        // previous paper's.
        WCHAR name[CAPS_NAME_CHARS] = {};
        GetOfferedPaperName(m, o, ext, h, i, name, CAPS_NAME_CHARS);
        PutName(out, static_cast<size_t>(i), name);
    }
    return n;
}

LONG Extent(const ModelData* m, bool largest, void* out) {
    LONG mins[2] = {}, maxs[2] = {};
    GetPaperSizeLimits2(m, mins, maxs);
    const LONG* v = largest ? maxs : mins;
    if (out) PutLongs(out, 0, v[0], v[1]);
    // The answer carries the width in the low word and the length in the high one: 1000 by 1480
    // gives 1480 * 65536 + 1000 = 96994280. The casts to WORD come first so that a sign bit cannot
    // spill into the other half.
    return static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(v[0])) | static_cast<DWORD>(static_cast<WORD>(v[1]))
                                                                               << 16);
}

}  // namespace

// Both outputs are written before the model is tested, 0 and 0 without one, so a caller can read
// them in either case.
void GetPrintRate(const ModelData* m, const DEVMODEEXT* ext, LONG* pRate, LONG* pUnit) {
    *pRate = m ? m->PrintRate : 0;
    *pUnit = m ? m->PrintRateUnit : 0;
    if (!m) return;
    WalkMachineInfo(m, ext, [&](const char* key, const char* text) {
        // The comparison is exact because PrintRateUnit and PrintRatePPM begin with the same
        // letters. If a group repeats the key, its last entry stands.
        if (std::strcmp(key, "PrintRate") == 0) {
            *pRate = ParseDecimal(text);
            return true;
        }
        if (StartsWithNoCase(key, "PrintRateUnit") && UnitOf(text)) {
            *pUnit = UnitOf(text);
            return true;
        }
        return false;
    });
}

LONG GetPrintRatePPM(const ModelData* m, const DEVMODEEXT* ext) {
    if (!m) return 0;
    LONG ppm = m->PrintRatePPM;
    bool found = false;
    WalkMachineInfo(m, ext, [&](const char* key, const char* text) {
        // Here the first matching entry wins, while in GetPrintRate a later one overwrites it.
        if (found || !StartsWithNoCase(key, "PrintRatePPM")) return false;
        ppm = ParseDecimal(text);
        found = true;
        return true;
    });
    return ppm;
}

LONG DeviceCapabilities(const ModelData* m, const DEVMODEW* dm, const OEMDEV* o, const DEVMODEEXT* ext, BOOL flag,
                        WORD cap, void* out, HANDLE h) {
    if (!dm || !o) return -1;
    if (PFN_DDProc_DeviceCapabilities hook = ProcDeviceCapsHook()) {
        LONG answer = -1;
        // A hook that returns 0 has not taken the query, and the cases below answer it. If it
        // returns nonzero without writing an answer, the result is -1.
        if (hook(m, ProcDeviceOptionTable(), o, ext ? &ext->DevOption : nullptr, cap, out, &answer)) return answer;
    }
    const bool win2000 = GetOSVersionKind() >= 1;
    switch (cap) {
        case DC_FIELDS: return static_cast<LONG>(dm->dmFields);
        case DC_PAPERS: {
            const LONG n = CountOfferedPapers(m, o, ext, h);
            // A negative count is handed on as the failure. Otherwise a buffer must have room for
            // n entries, here two bytes each.
            if (n < 0 || !out) return n;
            for (LONG i = 0; i < n; ++i) {
                const WORD code = static_cast<WORD>(GetOfferedPaperCode(m, o, ext, h, i));
                std::memcpy(static_cast<BYTE*>(out) + 2 * i, &code, sizeof code);
            }
            return n;
        }
        case DC_PAPERSIZE: {
            const LONG n = CountOfferedPapers(m, o, ext, h);
            if (n < 0 || !out) return n;
            for (LONG i = 0; i < n; ++i) {
                LONG w = 0, l = 0;
                GetOfferedPaperSize(m, o, ext, h, i, &w, &l);
                PutLongs(out, static_cast<size_t>(i), w, l);
            }
            return n;
        }
        case DC_MINEXTENT: return Extent(m, false, out);
        case DC_MAXEXTENT: return Extent(m, true, out);
        case DC_DUPLEX: return 1;
        case DC_SIZE: return dm->dmSize;
        case DC_EXTRA: return dm->dmDriverExtra;
        case DC_VERSION: return dm->dmSpecVersion;
        case DC_DRIVER: return dm->dmDriverVersion;
        case DC_ENUMRESOLUTIONS: {
            if (!m) return -1;
            std::vector<std::pair<LONG, LONG>> pairs;
            for (const ResolutionRecord* r = m->pResolution; r && r->szName[0]; ++r) {
                const std::pair<LONG, LONG> p(r->nResoH, r->nResoV);
                bool seen = false;
                // Records can share a pair and differ in other values, so a pair is reported once,
                // in order of first appearance: 600x600, 1200x600, 600x600 gives 2.
                for (const auto& q : pairs) seen = seen || q == p;
                if (!seen) pairs.push_back(p);
            }
            if (out)
                for (size_t i = 0; i < pairs.size(); ++i) PutLongs(out, i, pairs[i].first, pairs[i].second);
            return static_cast<LONG>(pairs.size());
        }
        // These are capability bits, not the dmTTOption values: nTTFont 0 gives 4 here, but 3 in
        // UpdateCmnDModeArea.
        case DC_TRUETYPE: return o->nTTFont == 0 ? DCTT_SUBDEV : o->nTTFont == 1 ? DCTT_DOWNLOAD : 0;
        case DC_PAPERNAMES:
        case DC_MEDIAREADY: return OfferedNames(m, o, ext, h, out);
        case DC_ORIENTATION: return o->bLandscape270 ? 270 : 90;
        case DC_COPIES: return m ? m->Copies_Max : -1;
        case DC_COLLATE: return 1;
        case DC_PRINTRATE:
        case DC_PRINTRATEUNIT: {
            if (!win2000 || !m) return -1;
            LONG rate, unit;
            GetPrintRate(m, ext, &rate, &unit);
            return cap == DC_PRINTRATE ? rate : unit;
        }
        // The yes-or-no queries fall back to 0 on an old system or without a model, where the rate
        // queries give -1.
        case DC_STAPLE: return win2000 && m && m->DevInfo_Staple ? 1 : 0;
        case DC_PRINTRATEPPM: return win2000 && m ? GetPrintRatePPM(m, ext) : -1;
        case DC_COLORDEVICE: return win2000 && m && m->ColorDevice ? 1 : 0;
        case DC_MEDIATYPENAMES:
        case DC_MEDIATYPES: {
            if (!m) return -1;
            LONG n = 0;
            for (const OptionParamItem* r = m->pMediaType; r && r->szName[0]; ++r, ++n) {
                // Without a buffer the loop still walks to the empty name that ends the list,
                // because n is the answer.
                if (!out) continue;
                if (cap == DC_MEDIATYPES) {
                    const DWORD v = static_cast<DWORD>(r->nValue);
                    std::memcpy(static_cast<BYTE*>(out) + 4 * n, &v, sizeof v);
                } else {
                    WCHAR text[33] = {};
                    std::memcpy(text, r->szText, sizeof r->szText);
                    PutName(out, static_cast<size_t>(n), text);
                }
            }
            return n;
        }
        default: return -1;  // DC_BINS and DC_BINNAMES are the hook's; the rest are not supported
    }
}

DRVEXPORT LONG WINAPI Prc_DeviceCapabilities(DEVMODEW* pDevMode, OEMDEV* pOemDev, DEVMODEEXT* pExt, BOOL formNameFlag,
                                             WORD capability, void* pOutput, HANDLE hPrinter) {
    return DeviceCapabilities(ProcModel(), pDevMode, pOemDev, pExt, formNameFlag, capability, pOutput, hPrinter);
}
