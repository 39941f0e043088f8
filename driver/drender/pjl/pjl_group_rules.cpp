// The evaluator of the job-header group rules. A rule text is read once per use and acted on as it is
// read: a branch whose condition fails is still parsed (so every rule is checked whole) but does
// nothing. Names resolve against the field table of OEMDEV, a short list of model data values and the
// evaluator's own words; an unknown name or a broken text makes the rule write nothing.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model_data.h"
#include "model_lookups.h"
#include "model_values.h"
#include "pjl_emit.h"
#include "pjl_group_rules_table.h"
#include "pjl_job_header.h"
#include "pjl_model.h"
#include "pjl_values.h"
#include "rdr_pdev.h"
#include "setting_codes.h"
#include "settings_fields.h"

namespace {

// A row ties a name that rules write behind "M." to a member of ModelData. Value copies four bytes
// from the offset into a LONG, so a member listed here must be four bytes wide.
struct ModelValue {
    const char* name;
    size_t offset;
};
#define MV(f) \
    { #f, offsetof(ModelData, f) }
constexpr ModelValue kModelValues[] = {
    MV(SecurePrintId),
    MV(HardSecurityMode),
    MV(AccountTrackSetting),
    MV(MultiDepartmentMng),
    MV(ThinningArea),
    MV(EdgeType_op),
    MV(GlossyMode),
    MV(PrintPosition),
    MV(MediaTypeDetail),
    MV(PaperOption1),
    MV(PaperArrangement),
    MV(ImageShift_SwitchSetup),
    MV(BookletPrint),
    MV(ImageShiftPrint),
    MV(FCoverPrint),
    MV(BCoverPrint),
    MV(OHPPrint),
    MV(Rotate180),
    MV(DateTimePage_DlgType),
    MV(PageNumberType),
    MV(Overlay_DlgType),
    MV(CopyProtect),
    MV(CopyProtect_DlgType),
    MV(CopyProtect_DlgTypeDriver),
    MV(QZPJLVer),
    MV(CropMark),
    MV(DateTimePage),
    MV(DateTimeFont),
    MV(DateTimeFontSize),
    MV(DPE_PN_Font),
    MV(DPE_PN_FontSize),
    MV(AutoTrapping),
    MV(BlackOverPrint),
    MV(BlackOverPrint_op),
    MV(Outline),
    MV(PaperOption2),
    MV(FullBleed_PostCard),
    MV(FeedDirection),
    MV(TabPaperEjection),
    MV(PBCoverGlossyMode),
    MV(Poster),
    MV(Dlg_ColorAdjust),
    MV(Dlg_ColorAdjustType),
    MV(EntryColorConf),
    MV(CCD_RGBDevLink),
    MV(PBCoverSize),
    MV(FCover_PaperProfile),
    MV(BCover_PaperProfile),
};
#undef MV

constexpr LONG kCopyProtectByDriver = 256;   // the model's "CopyProtect" is "Driver"
constexpr LONG kSoftAndPrinter2Overlay = 2;  // "Overlay_DlgType"

// Indexed by the setting's number; 0 and 1 share the first word. The lengths 8, 10, 9 and 3 of
// these four tables are written again as literals in Service and ListServiceNames, so a changed
// table needs both places changed.
const char* const kColorWords[] = {"Black", "Black", "Red", "Green", "Blue", "Yellow", "Magenta", "Cyan"};
const char* const kPositionWords[] = {"TopLeft", "TopLeft", "Top",        "TopRight", "Left",
                                      "Center",  "Right",   "BottomLeft", "Bottom",   "BottomRight"};
// The numbering differs from kColorWords: 2 is "Black" here and "Red" there, so the two tables
// cannot stand in for each other.
const char* const kOverlayColorWords[] = {"DevSetting", "Full",   "Black",   "Red", "Green",
                                          "Blue",       "Yellow", "Magenta", "Cyan"};
const char* const kPlacementWords[] = {"Placement", "Back", "Front"};

// The settings' values a rule may name instead of a number ("nDuplex=PrintKind_Booklet"), as the
// model data names them (zpdc --enums).
struct ValueNames {
    const ZpdValueName* names;
    size_t count;
};
#define VN(table) \
    { table, sizeof table / sizeof table[0] }
constexpr ValueNames kValueNames[] = {
    VN(kStapleModeNames),       VN(kHolePunchModeNames), VN(kPrintKindNames),       VN(kColorModeNames),
    VN(kOutputMethodKindNames), VN(kFoldModeNames),      VN(kOutputOrderKindNames), VN(kBindingPositionNames),
    VN(kNupKindNames),          VN(kColorMatchNames),    VN(kCopyProtectOpNames),   VN(kFixedStampNames),
    VN(kDriverStampNames),
};
#undef VN

// Searches the lists in the order of kValueNames and takes the first match, so a name held by two
// lists has the value of the earlier one.
const ZpdValueName* FindValueName(std::string_view name) {
    for (const ValueNames& list : kValueNames)
        for (size_t i = 0; i < list.count; ++i)
            if (name == list.names[i].name) return &list.names[i];
    return nullptr;
}

// The services a rule names ("$name"), found by name in this one table: the run and the list of
// the entries each can send switch over it, so a service has both or the library does not build.
enum class Svc { Color, Pos, OvlColor, Place, PiTray, List, Resolution, Staple, MediaType, Collate, Chapter };
struct ServiceName {
    const char* name;
    Svc svc;
};
constexpr ServiceName kServices[] = {
    {"color", Svc::Color},         {"pos", Svc::Pos},         {"ovlcolor", Svc::OvlColor},     {"place", Svc::Place},
    {"pitray", Svc::PiTray},       {"list", Svc::List},       {"resolution", Svc::Resolution}, {"staple", Svc::Staple},
    {"mediatype", Svc::MediaType}, {"collate", Svc::Collate}, {"chapter", Svc::Chapter},
};

const ServiceName* FindService(const std::string& name) {
    for (const ServiceName& s : kServices)
        if (name == s.name) return &s;
    return nullptr;
}

// Brings a settings field of whatever width to a LONG, the one type the conditions compare. The
// wider kinds go through memcpy because base plus offset is a plain byte address with no promise
// of alignment.
LONG ReadField(const BYTE* base, const SettingsField& f) {
    const BYTE* p = base + f.offset;
    switch (f.kind) {
        case SFK_U8: return *p;
        case SFK_I8: return static_cast<signed char>(*p);
        case SFK_U16: {
            WORD v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case SFK_I16: {
            SHORT v;
            std::memcpy(&v, p, 2);
            return v;
        }
        // Both 32-bit kinds end in a signed LONG, so an unsigned value with its top bit set
        // compares as a negative number.
        case SFK_U32:
        case SFK_I32: {
            LONG v;
            std::memcpy(&v, p, 4);
            return v;
        }
        case SFK_CHAR: return p[0] != 0;
        case SFK_WCHAR: return p[0] != 0 || p[1] != 0;  // a text counts as set when not empty
        default: return 0;
    }
}

// The settings by name, the first field of a name where several share it; made once a process, as
// every job header looks up hundreds of names.
const SettingsField* FindField(const std::string& name) {
    static const auto* byName = [] {
        auto* map = new std::unordered_map<std::string_view, const SettingsField*>();
        // emplace leaves an existing key alone, which is what makes the first field of a shared
        // name win. Fields with a count other than 1 are left out, so a rule that names one fails
        // as an unknown name. The keys are views of the table's own name strings.
        for (const SettingsField& f : kOemDevFields)
            if (f.count == 1 && f.pszName) map->emplace(f.pszName, &f);
        return map;
    }();
    const auto it = byName->find(name);
    return it == byName->end() ? nullptr : it->second;
}

// One pass over one rule text, with p as the cursor. It runs in three ways: with a pdev it acts on
// the job, without one it checks the syntax and the names, and with names set it collects entries.
// The cursor moves the same way whatever the settings hold, so a rule that passes the check also
// parses to its end in a real run.
struct Eval {
    RDR_PDEV* pdev;
    const PjlHeaderContext* ctx;
    DWORD group;
    const char* groupName;
    const char* p;
    bool failed = false;
    std::string error;
    // Set while listing a rule's names: every entry it can send lands here, whatever the settings.
    std::vector<std::string>* names = nullptr;

    // Null without a pdev; Value takes that as the sign that a rule is being checked or listed and
    // gives 0 for the settings.
    const OEMDEV* s() const { return pdev ? Rdr_OemDev(pdev) : nullptr; }

    // Keeps the first failure, since later ones are mostly its consequences. The parse functions
    // go on returning values after a failure; the loops in Rule, Branch and Action test failed and
    // stop there.
    void Fail(const std::string& why) {
        if (!failed) error = why + " at \"" + std::string(p).substr(0, 24) + "\"";
        failed = true;
    }
    void Blanks() {
        while (*p == ' ') ++p;
    }
    // Skips blanks even when the word does not match, and compares a prefix without looking for a
    // word end. That is why "else " is asked for with its blank: an entry named "elseX" is not
    // mistaken for the keyword.
    bool Take(const char* word) {
        Blanks();
        size_t n = std::strlen(word);
        if (std::strncmp(p, word, n) != 0) return false;
        p += n;
        return true;
    }
    // The dot lets "M.Poster" read as one name, and the dash lets a lone "-" come back from Name
    // as the action that writes nothing.
    static bool NameChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
    }
    std::string Name() {
        Blanks();
        const char* start = p;
        while (NameChar(*p)) ++p;
        return std::string(start, p);
    }
    bool Number(LONG* v) {
        Blanks();
        char* end = nullptr;
        // Decimal digits with an optional sign; strtol stops at the first other character, so
        // "5..7" gives 5 and leaves the cursor on the dots for InSet.
        long n = std::strtol(p, &end, 10);
        if (end == p) return false;
        *v = static_cast<LONG>(n);
        p = end;
        return true;
    }
    // A number, or a value by its name; a name no list has fails the rule.
    bool Literal(LONG* v) {
        if (Number(v)) return true;
        // Reads letters, digits and underscores itself instead of calling Name, because Name would
        // swallow the ".." of a range between two named values.
        const char* start = p;
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
        if (p == start) {
            Fail("number expected");
            return false;
        }
        const std::string_view name(start, static_cast<size_t>(p - start));
        const ZpdValueName* named = FindValueName(name);
        if (named == nullptr) {
            // Puts the cursor back so that the error text quotes the unknown name and not what
            // follows it.
            p = start;
            Fail("unknown value \"" + std::string(name) + "\"");
            return false;
        }
        *v = named->value;
        return true;
    }

    // ---- values ----
    bool Value(const std::string& name, LONG* v) {
        // Looks a name up in a fixed order: "M." names, then settings fields, then the evaluator's
        // own words, so a field hides a word of the same name. False means the name is unknown;
        // the caller then reports the failure.
        const OEMDEV* st = s();
        const ModelData* m = Rdr_Model();
        // A key that kModelValues lacks gives 0 without an error, so the keys used by "ovl" and
        // "cpdrv1" below have to stay in that table.
        auto model = [&](const char* key) -> LONG {
            for (const ModelValue& mv : kModelValues)
                if (std::strcmp(mv.name, key) == 0) {
                    if (m == nullptr) return 0;
                    LONG x;
                    std::memcpy(&x, reinterpret_cast<const BYTE*>(m) + mv.offset, 4);
                    return x;
                }
            return 0;
        };
        if (name.compare(0, 2, "M.") == 0) {
            for (const ModelValue& mv : kModelValues)
                if (name.compare(2, std::string::npos, mv.name) == 0) {
                    *v = pdev ? model(mv.name) : 0;
                    return true;
                }
            return false;
        }
        if (const SettingsField* f = FindField(name)) {
            *v = st ? ReadField(reinterpret_cast<const BYTE*>(st), *f) : 0;
            return true;
        }
        if (st == nullptr) {  // checking a rule: only whether the word exists
            // Has to hold the same words as the tests below. A word missing here makes each rule
            // that uses it fail the check and write nothing; a word present only here passes the
            // check and then fails in the real run, after earlier parts of the rule may have
            // written.
            static const char* const kWords[] = {"dmCollate", "v1",         "hide", "custom", "list",
                                                 "hf",        "cpc",        "ovl",  "cpdrv1", "binding",
                                                 "srcauto",   "prepunched", "ppos", "custno"};
            for (const char* w : kWords)
                if (name == w) {
                    *v = 0;
                    return true;
                }
            return false;
        }
        // From here on st is not null, which implies a pdev, so the words below use pdev without a
        // test of their own. This one passes the number through as it is, not as 0 or 1.
        if (name == "dmCollate") {
            *v = pdev->dmWork.DevMode.dmPublic.dmCollate;
            return true;
        }
        if (name == "v1") {
            *v = ctx && ctx->bVersionOne;
            return true;
        }
        if (name == "hide") {
            *v = ctx && ctx->bHidePasswords;
            return true;
        }
        if (name == "custom") {
            *v = st->nColorMatch == ColorMatch_Custom;
            return true;
        }
        if (name == "list") {
            *v = ctx && ctx->pColorList != nullptr;
            return true;
        }
        // The header and footer part needs both the model's value and the setting, while the
        // number part counts by the model's value alone.
        if (name == "hf") {
            *v = m != nullptr &&
                 ((m->HeaderFooterNumber_HeaderFooter && st->bHeadFooter) || m->HeaderFooterNumber_Number);
            return true;
        }
        // Copy protection by itself is not enough: at least one of the five items must be switched
        // on too.
        if (name == "cpc") {
            *v = st->bCopyProtect &&
                 (st->bStamp || st->bTimeDate || st->bSerialNo || st->bDistributionNumber || st->bJobNumber);
            return true;
        }
        if (name == "ovl") {
            *v = model("Overlay_DlgType") == kSoftAndPrinter2Overlay && st->nOverlay_Switch_op == 3;
            return true;
        }
        if (name == "cpdrv1") {
            *v = model("CopyProtect") == kCopyProtectByDriver && model("CopyProtect_DlgTypeDriver") == 1 &&
                 model("CopyProtect_DlgType") == 1;
            return true;
        }
        if (name == "binding") {
            *v = Pjl_ResolvedBinding(st);
            return true;
        }
        if (name == "srcauto") {
            *v = st->nDefaultSource == PaperSourceTable[0].nSource;
            return true;
        }
        if (name == "prepunched") {
            *v = Rdr_TrayPrePunched(0x7FFF, st) != 0;
            return true;
        }
        // Resolves the output paper first, then asks the paper table; a paper without an entry
        // gives 0.
        if (name == "ppos") {
            LONG code = Rdr_ResolveOutputCode(st->nPaperSize, st->nOutPaperSize, st->InTrayPPFValue.nPPFIndex,
                                              st->InTrayPPFValue.nPPFPaper);
            const RdrPaperEntry* paper = Rdr_FindPaperEntry(code);
            *v = paper != nullptr && paper->bPrintPosition != 0;
            return true;
        }
        // The custom paper's number, or 0 when Pjl_CustomPaperSize reports none; the size and unit
        // it fills in are not used.
        if (name == "custno") {
            LONG number = 0, w = 0, l = 0;
            BOOL inch = FALSE;
            *v = Pjl_CustomPaperSize(pdev, &number, &inch, &w, &l) ? number : 0;
            return true;
        }
        return false;
    }

    // A set of values: "3", "5..7", "2,7..9", "PrintKind_Booklet,PrintKind_Booklet_Noreduction"; true when
    // v is in it.
    bool InSet(LONG v) {
        // Reads the whole set even after a hit, because the cursor must end behind it. For v = 8
        // and "2,7..9" the first part misses, the comma leads on, 7..9 hits, and the cursor stops
        // at the character after the 9. A range with its ends reversed holds no value.
        bool in = false;
        do {
            LONG lo, hi;
            if (!Literal(&lo)) return false;
            hi = lo;
            if (std::strncmp(p, "..", 2) == 0) {
                p += 2;
                if (!Literal(&hi)) return false;
            }
            if (v >= lo && v <= hi) in = true;
        } while (*p == ',' && ++p);
        return in;
    }

    // ---- conditions ----
    bool Atom() {
        // The "!" applies to the next atom together with its comparison: "!a=3&&b" means that a is
        // not 3, and b is set.
        if (Take("!")) return !Atom();
        if (Take("(")) {
            bool v = Or();
            if (!Take(")")) Fail("\")\" expected");
            return v;
        }
        std::string name = Name();
        LONG v = 0;
        if (name.empty() || !Value(name, &v)) {
            Fail("unknown name \"" + name + "\"");
            return false;
        }
        if (Take("!=")) return !InSet(v);
        // The Take just above has already skipped the blanks, so "a = 3" works as well as "a=3".
        if (*p == '=') {
            ++p;
            return InSet(v);
        }
        LONG n = 0;
        // These two compare with a plain number, not a named value, and there is no ">=" or "<=":
        // in "a>=3" the ">" is taken and the number is then missing, which fails the rule.
        if (Take(">")) {
            if (!Number(&n)) Fail("number expected");
            return v > n;
        }
        if (Take("<")) {
            if (!Number(&n)) Fail("number expected");
            return v < n;
        }
        // A name without a comparison holds when its value is not 0.
        return v != 0;
    }
    bool And() {
        // The new atom stands left of the operator so that it is parsed even when v is already
        // false; the other way round, the short circuit would leave its text unread and the rule
        // would break there. Or does the same.
        bool v = Atom();
        while (Take("&&")) v = Atom() && v;
        return v;
    }
    // Calls And for each side, so "a||b&&c" groups as "a||(b&&c)".
    bool Or() {
        bool v = And();
        while (Take("||")) v = And() || v;
        return v;
    }

    // ---- actions ----
    void Emit(bool active, const std::string& entry) {
        // Listing comes first and ignores active, so entries of branches that do not hold are
        // collected too. In a plain check names and pdev are both null and nothing happens.
        if (names)
            names->push_back(entry);
        else if (active && pdev)
            Pjl_EmitGroupEntry(pdev, group, entry.c_str());
    }
    template <typename Row, size_t N>
    void EmitEach(const Row* rows, const CHAR (Row::*field)[N]) {
        // The rows end with one whose name is empty. strnlen stops at the array size, so a name
        // that fills its array without a zero is still read within bounds.
        for (const Row* r = rows; r && (r->*field)[0] != 0; ++r)
            Emit(true, std::string(r->*field, strnlen(r->*field, N)));
    }
    // One entry name, "-", "@", a switch or a service.
    void Action(bool active) {
        Blanks();
        // A switch, "{name:set=entry set=entry *=entry}", in which the first matching arm counts.
        // With the value 2, "{n:1=A 2..3=B *=C}" passes over A and emits B; the "*" arm matches as
        // well but finds done already set.
        if (*p == '{') {
            ++p;
            std::string name = Name();
            LONG v = 0;
            if (!Value(name, &v)) {
                Fail("unknown name \"" + name + "\"");
                return;
            }
            if (!Take(":")) {
                Fail("\":\" expected");
                return;
            }
            bool done = false;
            // A switch without its "}" ends here too: at the end of the text InSet finds no number
            // and fails the rule.
            while (!failed) {
                Blanks();
                if (*p == '}') {
                    ++p;
                    break;
                }
                bool hit = false;
                if (*p == '*') {
                    ++p;
                    hit = true;
                } else {
                    hit = InSet(v);
                }
                // Blanks are not skipped before this "=", so it must stand directly behind the set
                // or the "*".
                if (*p != '=') {
                    Fail("\"=\" expected");
                    return;
                }
                ++p;
                std::string entry = Name();
                if (entry.empty()) {
                    Fail("entry expected");
                    return;
                }
                // Listing wants the entry of each arm, while a job wants only that of the first
                // hit. Later arms are still read, to bring the cursor to the closing brace.
                if ((names || (hit && !done)) && entry != "-") Emit(active, entry);
                if (hit) done = true;
            }
            return;
        }
        if (*p == '$') {
            ++p;
            std::string fn = Name();
            std::string prefix, field;
            // The parentheses are optional, as services such as "collate" need no prefix or field.
            // The prefix may also be left empty, as in "$color(,name)".
            if (Take("(")) {
                prefix = Name();
                if (!Take(",")) {
                    Fail("\",\" expected");
                    return;
                }
                field = Name();
                if (!Take(")")) {
                    Fail("\")\" expected");
                    return;
                }
            }
            Service(active, fn, prefix, field);
            return;
        }
        std::string entry = Name();
        if (entry.empty()) {
            // Stands for the group's own name, so one rule text can serve groups whose entry is
            // named like the group.
            if (*p == '@') {
                ++p;
                Emit(active, groupName ? groupName : "");
                return;
            }
            Fail("action expected");
            return;
        }
        if (entry != "-") Emit(active, entry);
    }

    void Service(bool active, const std::string& fn, const std::string& prefix, const std::string& field) {
        const ServiceName* service = FindService(fn);
        if (service == nullptr) {
            Fail("unknown service \"" + fn + "\"");
            return;
        }
        // The field is resolved before the listing branch and the job test, so an unknown one
        // fails a check as well as a real run. Without a field v stays 0.
        LONG v = 0;
        if (!field.empty() && !Value(field, &v)) {
            Fail("unknown name \"" + field + "\"");
            return;
        }
        if (names) {
            ListServiceNames(service->svc, prefix);
            return;
        }
        // Picks words[x], or the fallback outside the table: "$color" with the value 2 gives the
        // prefix and "Red", with 9 the prefix and "Black".
        auto word = [&](const char* const* words, size_t n, LONG x, const char* other) {
            return (x >= 0 && static_cast<size_t>(x) < n) ? words[x] : other;
        };
        // The word services name an entry whatever the job; the others act on the job being composed.
        const bool job = active && pdev != nullptr;
        const OEMDEV* st = s();
        const ModelData* m = Rdr_Model();
        switch (service->svc) {
            case Svc::Color: Emit(active, prefix + word(kColorWords, 8, v, "Black")); return;
            case Svc::Pos: Emit(active, prefix + word(kPositionWords, 10, v, "TopLeft")); return;
            // Unlike the two services above, this one and "place" write nothing for a value
            // outside their table.
            case Svc::OvlColor:
                if (v >= 0 && v <= 8) Emit(active, prefix + kOverlayColorWords[v]);
                return;
            case Svc::Place:
                if (v >= 0 && v <= 2) Emit(active, prefix + kPlacementWords[v]);
                return;
            case Svc::PiTray: {
                // Looks for the paper source rows "PITray2" to "PITray5" whose number equals the
                // value; a value that none of them has stays with "Tray1".
                std::string tray = "Tray1";
                for (int n = 2; n <= 5; ++n) {
                    std::string row = "PITray" + std::to_string(n);
                    for (const PaperSourceRow* r = PaperSourceTable; r->szName[0] != 0; ++r)
                        if (row == r->szName && r->nSource == v) tray = "Tray" + std::to_string(n);
                }
                Emit(active, prefix + tray);
                return;
            }
            case Svc::List: {
                // The entry comes from the job's colour list, in the row found for this group's
                // name; without a list, or with an empty entry in that row, nothing is written.
                if (!job || ctx == nullptr || ctx->pColorList == nullptr) return;
                const PjlColorSettingRow& row = ctx->pColorList[Pjl_FindColorSettingRow(ctx->pColorList, groupName)];
                if (row.szEntry[0] != 0) Emit(true, std::string(row.szEntry, strnlen(row.szEntry, sizeof row.szEntry)));
                return;
            }
            case Svc::Resolution:
                if (!job) return;
                // The first row with the job's resolution number gives the entry; without such a
                // row nothing is written.
                for (const ResolutionRecord* r = m ? m->pResolution : nullptr; r && r->szName[0] != 0; ++r)
                    if (r->nValue == st->byResolution) {
                        Emit(true, std::string(r->szName, strnlen(r->szName, 32)));
                        break;
                    }
                return;
            case Svc::Staple:
                if (!job) return;
                if (st->bStaple)
                    for (const FinishingItem* r = m ? m->pStaple : nullptr; r && r->szName[0] != 0; ++r)
                        if (r->nValue == st->nStapleMode) {
                            Emit(true, std::string(r->szName, strnlen(r->szName, 32)));
                            return;
                        }
                // Reached both when stapling is off and when the model's list has no row for the
                // chosen mode, so an active staple rule does write an entry.
                Emit(true, "StapleOFF");
                return;
            case Svc::MediaType: {
                if (!job) return;
                LONG i = -1;
                if (m && m->pMediaType && Rdr_GetSourceMediaIndex(st, &i) && i >= 0)
                    Emit(true, std::string(m->pMediaType[i].szName, strnlen(m->pMediaType[i].szName, 32)));
                return;
            }
            // This service and "chapter" write no entry but change the job's state, so they must
            // hang on job: a branch that does not hold, or a check, must leave that state as it
            // is.
            case Svc::Collate:
                if (job) Pjl_ComposerState(pdev)->nCollatedCopies = st->nCopies;
                return;
            case Svc::Chapter:
                if (job) pdev->pPerPageListInUse = pdev->pPerPageList;
                return;
        }
    }

    // Every entry a service can send: its words behind the prefix, or the names of the model's list.
    void ListServiceNames(Svc svc, const std::string& prefix) {
        // Repeated words are listed as often as the table holds them, so "Black" comes twice from
        // kColorWords.
        auto each = [&](const char* const* words, size_t n) {
            for (size_t i = 0; i < n; ++i) Emit(true, prefix + words[i]);
        };
        const ModelData* m = Rdr_Model();
        switch (svc) {
            case Svc::Color: each(kColorWords, 8); return;
            case Svc::Pos: each(kPositionWords, 10); return;
            case Svc::OvlColor: each(kOverlayColorWords, 9); return;
            case Svc::Place: each(kPlacementWords, 3); return;
            case Svc::PiTray:
                for (int n = 1; n <= 5; ++n) Emit(true, prefix + "Tray" + std::to_string(n));
                return;
            case Svc::Resolution:
                if (m) EmitEach(m->pResolution, &ResolutionRecord::szName);
                return;
            case Svc::Staple:
                if (m) EmitEach(m->pStaple, &FinishingItem::szName);
                Emit(true, "StapleOFF");
                return;
            case Svc::MediaType:
                if (m) EmitEach(m->pMediaType, &OptionParamItem::szName);
                return;
            case Svc::List:
            case Svc::Collate:
            case Svc::Chapter: return;  // no entry of the rule's own: the job's colour list or nothing
        }
    }

    // branch := [cond "?"] actions; actions run up to " else ", ";" or the end.
    bool Branch(bool allowed) {
        bool hasCond = false;
        // Looks ahead without moving the cursor. A condition and an entry can both begin with a
        // name, so only a "?" before the branch's end tells them apart. Switches are skipped
        // whole, so nothing inside the braces is taken for the end or for a "?".
        for (const char* q = p; *q && *q != ';'; ++q) {
            if (std::strncmp(q, " else ", 6) == 0) break;
            if (*q == '{') {
                while (*q && *q != '}') ++q;
                if (!*q) break;
            }
            if (*q == '?') {
                hasCond = true;
                break;
            }
        }
        bool holds = true;
        if (hasCond) {
            // After a failure the value of Or means nothing, as a "!" may have turned it to true;
            // the loop below then runs no action.
            holds = Or();
            if (!Take("?")) Fail("\"?\" expected");
        }
        bool active = allowed && holds;
        int actions = 0;
        while (!failed) {
            Blanks();
            if (*p == 0 || *p == ';' || std::strncmp(p, "else ", 5) == 0) break;
            const char* before = p;
            Action(active);
            ++actions;
            // Ends the loop should Action return without having used up any text; it would
            // otherwise stay on the same character for good.
            if (p == before) {
                Fail("stuck");
                break;
            }
        }
        // An empty branch is an error. After an earlier failure this changes nothing, because Fail
        // keeps the first message.
        if (actions == 0) Fail("action expected");
        return active;
    }

    void Rule() {
        while (!failed) {
            bool acted = Branch(true);
            while (!failed && Take("else ")) acted = Branch(!acted) || acted;
            Blanks();
            if (*p == 0) break;
            // Each part after a ";" starts afresh with Branch(true), so several parts of one rule
            // can write. A ";" at the very end fails the rule, since the branch behind it has no
            // action.
            if (*p == ';') {
                ++p;
                continue;
            }
            Fail("\";\" or the end expected");
        }
    }
};

}  // namespace

// Callers can count i up from 0 until FALSE, which comes at the row with the null group. Either
// result pointer may be null.
BOOL Pjl_GroupRuleAt(DWORD i, LPCSTR* group, LPCSTR* rule) {
    for (DWORD n = 0; kPjlGroupRules[n].group != nullptr; ++n)
        if (n == i) {
            if (group) *group = kPjlGroupRules[n].group;
            if (rule) *rule = kPjlGroupRules[n].rule;
            return TRUE;
        }
    return FALSE;
}

// Runs the rule without a job: names are resolved, values are 0 and nothing is emitted. The error
// text is cut to the room given and stays empty for a null rule.
BOOL Pjl_CheckGroupRule(LPCSTR rule, char* error, DWORD errorRoom) {
    if (error && errorRoom) error[0] = 0;
    if (rule == nullptr) return FALSE;
    Eval e{nullptr, nullptr, 0, "", rule};
    e.Rule();
    if (e.failed && error && errorRoom) std::snprintf(error, errorRoom, "%s", e.error.c_str());
    return !e.failed;
}

// The entries are gathered first and handed over only when the whole rule has parsed, so a broken
// rule makes no call to add. They come in the order of the text, repeats included, and their
// strings live only until this function returns.
BOOL Pjl_ListGroupRuleEntries(LPCSTR group, LPCSTR rule, void (*add)(void* user, LPCSTR entry), void* user) {
    if (rule == nullptr || add == nullptr) return FALSE;
    std::vector<std::string> names;
    Eval e{nullptr, nullptr, 0, group ? group : "", rule};
    e.names = &names;
    e.Rule();
    if (e.failed) return FALSE;
    for (const std::string& n : names) add(user, n.c_str());
    return TRUE;
}

// TRUE says that the table has a rule for this group, even if it wrote nothing; FALSE says that it
// has none or that an argument was null. The first row with the name decides, and later ones are
// not looked at.
BOOL Pjl_ApplyGroupRule(RDR_PDEV* pdev, const PjlHeaderContext* ctx, DWORD g, LPCSTR name) {
    if (pdev == nullptr || name == nullptr) return FALSE;
    for (const PjlGroupRule* r = kPjlGroupRules; r->group != nullptr; ++r) {
        if (std::strcmp(r->group, name) != 0) continue;
        // A rule that does not check writes nothing at all, not the part before its fault.
        if (!Pjl_CheckGroupRule(r->rule, nullptr, 0)) return TRUE;
        Eval e{pdev, ctx, g, name, r->rule};
        e.Rule();
        return TRUE;
    }
    return FALSE;
}
