// Which interface version of the web service the selected machine speaks, the predicates on the
// device's authentication settings and the language tag of the middle-server setting.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "device/qrvx_client.h"
#include "device_options.h"
#include "devoption.h"
#include "base/device_option_values.h"
#include "base/text_compare.h"
#include "framework/framework.h"
#include "model_data.h"
#include "proc_state.h"
#include "win/strings.h"

namespace {

struct VersionRow {
    const char* name;
    double value;
};
// An entry's name is matched without regard to case. The first row shares its value 0 with names
// that are not found, so callers cannot tell the two apart.
const VersionRow kVersions[8] = {{"VERSION_INVALIDATE", 0}, {"VERSION_3_0", 3.0}, {"VERSION_3_1", 3.1},
                                 {"VERSION_3_3", 3.3},      {"VERSION_4_0", 4.0}, {"VERSION_51_1", 51.1},
                                 {"VERSION_4_2", 4.2},      {"VERSION_5_0", 5.0}};

double VersionOfName(const CHAR* name) {
    for (const VersionRow& v : kVersions)
        if (SameTextNoCase(name, v.name)) return v.value;
    return 0;
}

// The table ends at the first row with an empty name; a null table or an unknown option gives
// null.
const DeviceOptionRow* FindOption(const DeviceOptionRow* table, LPCSTR option) {
    for (LONG i = 0; table && table[i].szName[0]; ++i) {
        // One byte longer than the 32 copied, so a name that fills its whole field still ends in a
        // zero. The other 33-byte buffers here serve the same purpose.
        CHAR name[33] = {};
        std::memcpy(name, table[i].szName, 32);
        if (SameTextNoCase(name, option)) return &table[i];
    }
    return nullptr;
}

// An unknown option or one without values counts as 0.
LONG CountValues(LPCSTR option) {
    const DeviceOptionRow* row = FindOption(ProcDeviceOptionTable(), option);
    LONG n = 0;
    while (row && row->pValues && row->pValues[n].szName[0]) ++n;
    return n;
}

// The position of the named value among the option's values, or -1.
LONG ValuePosition(const DeviceOptionRow* table, LPCSTR option, LPCSTR value) {
    // The position matters to GetDeviceApiVersionForPhase, which uses it as an index into the
    // machine's list of versions.
    const DeviceOptionRow* row = FindOption(table, option);
    for (LONG n = 0; value && row && row->pValues && row->pValues[n].szName[0]; ++n) {
        CHAR name[33] = {};
        std::memcpy(name, row->pValues[n].szName, 32);
        if (SameTextNoCase(name, value)) return n;
    }
    return -1;
}

bool SelectedIs(const DEVOPTION* d, LPCSTR option, LPCSTR value) {
    const CHAR* name = SelectedOptionValueName(d, option);
    return name && SameTextNoCase(name, value);
}

// The tags in the middle-server language list's order; 141 of them.
const char* const kLanguageTags[] = {
    "Ja", "En", "De", "Fr", "It", "Nl", "Es", "Da", "Cs", "Pt", "Sv", "No", "Fi", "Hu", "El",   "Tr", "Zh_Tw", "Zh_Cn",
    "Ko", "Ru", "Hr", "Uk", "Ro", "Sl", "Ar", "Th", "Ms", "Pl", "aa", "ab", "af", "am", "as",   "ay", "az",    "ba",
    "be", "bg", "bh", "bi", "bn", "bo", "br", "ca", "co", "cy", "dz", "eo", "et", "eu", "fa",   "fj", "fo",    "fy",
    "ga", "gd", "gl", "gn", "gu", "ha", "he", "hi", "hy", "ia", "id", "ie", "ik", "is", "iu",   "jw", "ka",    "kk",
    "kl", "km", "kn", "ks", "ku", "ky", "la", "ln", "lo", "lt", "lv", "mg", "mi", "mk", "ml",   "mn", "mo",    "mr",
    "mt", "my", "na", "ne", "oc", "om", "or", "pa", "ps", "qu", "rm", "rn", "rw", "sa", "sd",   "sg", "sh",    "si",
    "sk", "sm", "sn", "so", "sq", "sr", "ss", "st", "su", "sw", "ta", "te", "tg", "ti", "tk",   "tl", "tn",    "to",
    "ts", "tt", "tw", "ug", "ur", "uz", "vi", "vo", "wo", "xh", "yi", "yo", "za", "zu", "Other"};
// Stops the build if a tag is dropped from or added to the table by accident.
static_assert(sizeof kLanguageTags / sizeof kLanguageTags[0] == 141);

// Keeps at most 31 characters and zeroes the rest of the field, so no old bytes remain after a
// short tag.
void CopyTag(const char* text, CHAR (&tag)[32]) {
    std::memset(tag, 0, sizeof tag);
    if (text) std::memcpy(tag, text, strnlen(text, sizeof tag - 1));
}

}  // namespace

const CHAR* SelectedOptionValueName(const DEVOPTION* d, LPCSTR option) {
    const OptionItem* v = SelectedDeviceOptionValue(ProcDeviceOptionTable(), d, option, true);
    return v ? v->szName : nullptr;
}

// Searches the machine's group and then its entries. The pointer leads into the model data, so the
// caller must not free it and should copy the text before cutting it up.
const CHAR* FindDeviceApiVersionText(const ModelData* m, LPCSTR machine) {
    if (!m || !machine || !m->pMachineInfo) return nullptr;
    for (LONG g = 0; g < m->MachineInfoCount && m->pMachineInfo[g].szName[0]; ++g) {
        const MachineInfoGroup& group = m->pMachineInfo[g];
        CHAR name[33] = {};
        std::memcpy(name, group.szName, 32);
        if (!SameTextNoCase(name, machine)) continue;
        for (DWORD k = 0; group.pEntries && k < group.dwCount && group.pEntries[k].szName[0]; ++k) {
            CHAR key[33] = {};
            std::memcpy(key, group.pEntries[k].szName, 32);
            if (SameTextNoCase(key, "QRVXVersion")) return group.pEntries[k].szValue;
        }
        // The first group with the machine's name decides; a later group of the same name is not
        // tried when this one lacks the entry.
        return nullptr;
    }
    return nullptr;
}

// Empty pieces are kept as empty strings so that positions stay true: "a,,b" gives three items,
// and an empty text gives one. Null means a null text or no memory.
CHAR** SplitCommaList(const CHAR* text) {
    if (!text) return nullptr;
    // There is one item more than there are commas, and the array gets one further slot for the
    // closing null.
    size_t items = 1;
    for (const CHAR* p = text; *p; ++p) items += *p == ',';
    CHAR** list = static_cast<CHAR**>(std::calloc(items + 1, sizeof(CHAR*)));
    if (!list) return nullptr;
    const CHAR* at = text;
    for (size_t i = 0; i < items; ++i) {
        const CHAR* end = std::strchr(at, ',');
        if (!end) end = at + std::strlen(at);
        const CHAR* b = at;
        const CHAR* e = end;
        while (b < e && (*b == ' ' || *b == '\t')) ++b;
        while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
        list[i] = static_cast<CHAR*>(std::calloc(static_cast<size_t>(e - b) + 1, 1));
        if (!list[i]) {
            // The array was zeroed, so FreeCommaList stops at the slot that failed and frees just
            // the items made so far.
            FreeCommaList(list);
            return nullptr;
        }
        std::memcpy(list[i], b, static_cast<size_t>(e - b));
        // At the last item this stays on the terminator, so the pointer never moves past the text.
        at = *end ? end + 1 : end;
    }
    return list;
}

void FreeCommaList(CHAR** list) {
    if (!list) return;
    for (CHAR** p = list; *p; ++p) std::free(*p);
    std::free(list);
}

// A machine may list one version for all its phases or one per phase, in the order of the
// "OpMachinePhase" values. With "VERSION_3_0, VERSION_5_0" the second phase gives 5.0, a phase at
// position 2 or an unknown one gives 0, and no phase gives 3.0. A list with one item ignores the
// phase. 0 means that no version was found.
double GetDeviceApiVersionForPhase(const ModelData* model, const DeviceOptionRow* table, LPCSTR machine, LPCSTR phase) {
    if (!machine || !machine[0]) return 0;
    CHAR text[129] = {};
    const CHAR* found = FindDeviceApiVersionText(model, machine);
    if (!found) return 0;
    // Copies 128 bytes into 129, so the text is terminated even when the value fills its field.
    std::memcpy(text, found, 128);
    CHAR** items = SplitCommaList(text);
    if (!items || !items[0]) {
        FreeCommaList(items);
        return 0;
    }
    LONG count = 0;
    while (items[count]) ++count;
    double version = VersionOfName(items[0]);
    const LONG position = phase && phase[0] ? ValuePosition(table, "OpMachinePhase", phase) : -1;
    if (count > 1 && phase && phase[0])
        version = position >= 0 && position < count ? VersionOfName(items[position]) : 0;
    FreeCommaList(items);
    return version;
}

// Both names come from the same table that later gives the phase its position, so name and
// position agree.
double GetDeviceApiVersion(const DEVOPTION* d) {
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    return GetDeviceApiVersionForPhase(ProcModel(), table, GetSelectedMachineValueName(d, table),
                                       GetSelectedMachinePhaseValueName(d, table));
}

// The listed versions have no driver-user password, and 0 stands for an unknown version. Of the
// versions in kVersions, 4.2 and 5.0 pass. Exact comparison works for these because both places
// use the same literals.
BOOL IsDriverUserPasswordApiVersion(double v) {
    for (double old : {0.0, 3.0, 3.1, 3.3, 4.0, 51.1})
        if (v == old) return FALSE;
    return TRUE;
}

LONG CountOptionMachineValues() { return CountValues("OpMachine"); }
LONG CountOptionMachinePhaseValues() { return CountValues("OpMachinePhase"); }

// Walks the values up to n instead of indexing directly, so an n past the end meets the closing
// empty name and gives null.
const WCHAR* GetOptionMachineValueName(LONG n) {
    const DeviceOptionRow* row = FindOption(ProcDeviceOptionTable(), "OpMachine");
    if (!row || !row->pValues || n < 0) return nullptr;
    for (LONG i = 0; row->pValues[i].szName[0]; ++i)
        if (i == n) return row->pValues[i].szText;
    return nullptr;
}

// Uses the caller's table, unlike SelectedOptionValueName, which takes the one of the process.
const CHAR* GetSelectedMachineValueName(const DEVOPTION* d, const DeviceOptionRow* table) {
    if (!d || !table) return nullptr;
    const OptionItem* v = SelectedDeviceOptionValue(table, d, "OpMachine", true);
    return v ? v->szName : nullptr;
}

const CHAR* GetSelectedMachinePhaseValueName(const DEVOPTION* d, const DeviceOptionRow* table) {
    if (!d || !table) return nullptr;
    const OptionItem* v = SelectedDeviceOptionValue(table, d, "OpMachinePhase", true);
    return v ? v->szName : nullptr;
}

// Authentication counts as on for every selected value but "DevUserAuthentic_Dis", with one
// condition: "DevUserAuthentic_InterSV" also needs the model's InterimAuthenticSetting. No model,
// no settings or no selected value gives FALSE.
BOOL IsDevUserAuthenticOn(const DEVOPTION* d) {
    const ModelData* m = ProcModel();
    if (!m || !m->UserAuthentication || !d) return FALSE;
    const CHAR* v = SelectedOptionValueName(d, "DevUserAuthentication");
    if (!v || SameTextNoCase(v, "DevUserAuthentic_Dis")) return FALSE;
    return !SameTextNoCase(v, "DevUserAuthentic_InterSV") || m->InterimAuthenticSetting;
}

// Any selected value except the "_Dis" one counts as on, provided the model has the setting.
BOOL IsDevAccountTrackOn(const DEVOPTION* d) {
    const ModelData* m = ProcModel();
    if (!m || !m->AccountTrackSetting || !d) return FALSE;
    const CHAR* v = SelectedOptionValueName(d, "DevAccountTrack");
    return v && !SameTextNoCase(v, "DevAccountTrack_Dis");
}

BOOL IsDevUserAuthenticInterSV(const DEVOPTION* d) {
    const ModelData* m = ProcModel();
    return m && m->InterimAuthenticSetting && SelectedIs(d, "DevUserAuthentication", "DevUserAuthentic_InterSV");
}

// Gives 1, 2 or 3 by place in the list, so the order of the names is part of the result; 0 stands
// for null or an unknown text.
LONG ParseEncKeyState(const CHAR* kind) {
    if (!kind) return 0;
    static const char* const kKinds[] = {"FactoryDefault", "UserDefined", "Unidentified"};
    for (LONG i = 0; i < 3; ++i)
        if (SameTextNoCase(kind, kKinds[i])) return i + 1;
    return 0;
}

void MapQRVXLanguageTag(const CHAR* code, CHAR (&tag)[32]) {
    if (!code) code = "";
    // The list writes these two with an underscore, so the hyphenated codes would not match in the
    // loop below.
    if (SameTextNoCase(code, "ZH-TW")) return CopyTag("Zh_Tw", tag);
    if (SameTextNoCase(code, "ZH-CN")) return CopyTag("Zh_Cn", tag);
    // Matching ignores case but the list's own spelling is returned, so "JA" becomes "Ja".
    for (const char* known : kLanguageTags)
        if (SameTextNoCase(code, known)) return CopyTag(known, tag);
    // A code outside the list is passed on as it is, cut to 31 characters.
    CopyTag(code, tag);
}

void GetQRVXLanguageTag(CHAR (&tag)[32]) {
    CHAR code[64] = {};
    const WCHAR* wide = GetLanguageTag();
    // Narrows the tag to single bytes, at most 63 of them. A character outside ASCII becomes '?'
    // instead of being cut to a misleading low byte.
    for (size_t i = 0; wide && wide[i] && i < sizeof code - 1; ++i)
        code[i] = wide[i] < 0x80 ? static_cast<CHAR>(wide[i]) : '?';
    MapQRVXLanguageTag(code, tag);
}
