// The job header composer and the trailer: the groups of the command file in file order, each sending
// the entries the job's settings select.
#include <cstring>
#include <initializer_list>

#include "model_data.h"
#include "model_lookups.h"
#include "pclxl_writer.h"
#include "pjl_emit.h"
#include "pjl_job_header.h"
#include "pjl_values.h"
#include "rdr_pdev.h"
#include "setting_kinds.h"
#include "zeltor_assert.h"

namespace {

// Bounds each walk that looks for the empty name ending a table, so a missing end mark cannot keep
// the loop going.
constexpr DWORD kGroupLimit = 4096;  // a table longer than this is damaged
constexpr DWORD kLoginControlsMax = 10;
// Limits only the locally defined papers; papers of the device are added after this cut.
constexpr DWORD kLocalCustomPapersMax = 9;

// The number is matched whole, never by a part of it: 9 gives DrvLanguageUSA and 1033 gives
// DrvLanguageEnglishUSA, while 1034 has no row and gives no language entry.
struct LanguageRow {
    LONG country;
    const char* entry;
};
constexpr LanguageRow kLanguages[] = {
    {1, "DrvLanguageArabic"},
    {2, "DrvLanguageBulgarian"},
    {3, "DrvLanguageCatalan"},
    {5, "DrvLanguageCzech"},
    {6, "DrvLanguageDanish"},
    {7, "DrvLanguageGerman"},
    {8, "DrvLanguageGreek"},
    {9, "DrvLanguageUSA"},
    {10, "DrvLanguageSpanish"},
    {11, "DrvLanguageFinnish"},
    {12, "DrvLanguageFrench"},
    {13, "DrvLanguageHebrew"},
    {14, "DrvLanguageHungarian"},
    {15, "DrvLanguageIcelandic"},
    {16, "DrvLanguageItalian"},
    {17, "DrvLanguageJapanese"},
    {18, "DrvLanguageKorean"},
    {19, "DrvLanguageDutch"},
    {20, "DrvLanguageNorwegian"},
    {21, "DrvLanguagePolish"},
    {22, "DrvLanguagePortuguese"},
    {24, "DrvLanguageRomanian"},
    {25, "DrvLanguageRussian"},
    {26, "DrvLanguageCroatian"},
    {27, "DrvLanguageSlovak"},
    {29, "DrvLanguageSwedish"},
    {30, "DrvLanguageThai"},
    {31, "DrvLanguageTurkish"},
    {32, "DrvLanguageUrdu"},
    {33, "DrvLanguageIndonesian"},
    {34, "DrvLanguageUkrainian"},
    {35, "DrvLanguageBelarusian"},
    {36, "DrvLanguageSlovenian"},
    {37, "DrvLanguageEstonian"},
    {38, "DrvLanguageLatvian"},
    {39, "DrvLanguageLithuanian"},
    {41, "DrvLanguagePersian"},
    {42, "DrvLanguageVietnamese"},
    {54, "DrvLanguageAfrikaans"},
    {57, "DrvLanguageHindi"},
    {58, "DrvLanguageMaltese"},
    {62, "DrvLanguageMalay"},
    {80, "DrvLanguageMongolian"},
    {1028, "DrvLanguageChinese_tw"},
    {1033, "DrvLanguageEnglishUSA"},
    {1046, "DrvLanguagePortuguese_br"},
    {2052, "DrvLanguageChinese"},
    {2057, "DrvLanguageEnglishUK"},
    {2070, "DrvLanguagePortuguese_pt"},
};

bool IsOption(RDR_PDEV* pdev, const char* option, const char* value) {
    return Rdr_IsDevOptionValue(Rdr_DevOption(pdev), Rdr_DeviceOptions(), option, value) != 0;
}

// Sends the entries in the order listed, which is their order in the output. The single results
// are dropped, so a failed entry does not hold back the next.
void EmitAll(RDR_PDEV* pdev, DWORD g, std::initializer_list<const char*> names) {
    for (const char* n : names) Pjl_EmitGroupEntry(pdev, g, n);
}

// Sends the same entry n + 1 times, once with paper number 0 and then once for each paper 1 to n.
// The composer state carries the current number, so it must be set before each send.
void CustomPaperGroup(RDR_PDEV* pdev, DWORD g) {
    PjlComposerState* state = Pjl_ComposerState(pdev);
    const CustomPaperBlock* table = Pjl_CustomPaperTable(pdev);
    const ModelData* m = Rdr_Model();
    // The local count is cut to 9 before the device's count is added. With 12 local and 5 device
    // papers n is 9 + 5 = 14 on a model with SetCustomPaper_Device and 9 on another, before the
    // table size limits it.
    DWORD n = table->nLocal < kLocalCustomPapersMax ? table->nLocal : kLocalCustomPapersMax;
    if (m != nullptr && m->SetCustomPaper_Device) n += table->nDevice;
    if (n > CUSTOM_PAPER_ENTRIES) n = CUSTOM_PAPER_ENTRIES;
    // Number 0 goes out even when there are no papers. The reset also drops the number a previous
    // run of this group left in the state.
    state->nCustomPaper = 0;
    Pjl_EmitGroupEntry(pdev, g, "CustomPaper");
    // Papers count from 1 here, so the last number sent is n itself; 0 is taken by the send above.
    for (DWORD k = 1; k <= n; ++k) {
        state->nCustomPaper = k;
        Pjl_EmitGroupEntry(pdev, g, "CustomPaper");
    }
}

// Sends the login fields of the middle server: the kind and count first, then ID, type and value
// parts for each field, and the screen ID at the end.
void MiddleServerControls(RDR_PDEV* pdev, DWORD g) {
    EmitAll(pdev, g, {"Interim_SelectType_Flex", "Interim_ControlCount"});
    PjlComposerState* state = Pjl_ComposerState(pdev);
    const MiddleServerInput* input = Pjl_LoginInput(pdev);
    DWORD count = input->nFields < kLoginControlsMax ? input->nFields : kLoginControlsMax;
    // The loop counter is the shared state member itself, so what is sent inside the loop sees the
    // index of the current field. It counts from 0, unlike the custom papers, and equals count
    // once the loop ends, which is its value when Interim_ScreenID is sent.
    for (state->nInputControl = 0; state->nInputControl < count; ++state->nInputControl) {
        const BYTE* field = input->Fields[state->nInputControl];
        EmitAll(pdev, g, {"Interim_ControlID", "Interim_ControlType"});
        // The kind byte picks the entry for the value. A kind with no case, such as 7 or 8, still
        // had its ID and type sent above but gets no value entry.
        switch (field[LOGIN_FIELD_KIND]) {
            case 1:
            case 5:
            case 9:
            case 10: Pjl_EmitGroupEntry(pdev, g, "Interim_String"); break;
            case 2: Pjl_EmitGroupEntry(pdev, g, "Interim_Numeric"); break;
            case 3: Pjl_EmitGroupEntry(pdev, g, "Interim_Toggle"); break;
            case 6: Pjl_EmitGroupEntry(pdev, g, "Interim_Select"); break;
            case 4:
                // A date field is split into parts by a second byte: 1 sends date and time, 2 the
                // date, 3 the time, and 4 date and time with the time zone. Another value sends no
                // parts.
                switch (field[LOGIN_DATE_KIND]) {
                    case 1:
                        EmitAll(pdev, g,
                                {"Interim_Year", "Interim_Month", "Interim_Day", "Interim_Hour", "Interim_Minute"});
                        break;
                    case 2: EmitAll(pdev, g, {"Interim_Year", "Interim_Month", "Interim_Day"}); break;
                    case 3: EmitAll(pdev, g, {"Interim_Hour", "Interim_Minute"}); break;
                    case 4:
                        EmitAll(pdev, g,
                                {"Interim_Year", "Interim_Month", "Interim_Day", "Interim_Hour", "Interim_Minute",
                                 "Interim_TimeZoneHour", "Interim_TimeZoneMinute"});
                        break;
                    default: break;
                }
                break;
            default: break;
        }
    }
    Pjl_EmitGroupEntry(pdev, g, "Interim_ScreenID");
}

// Decides between three outcomes: authentication off, a registered user, or the public user. The
// device option selects which server entries follow a registered user, and the password entries
// are left out when the header context hides passwords.
void UserAuthenticationGroup(RDR_PDEV* pdev, const PjlHeaderContext& ctx, DWORD g) {
    const OEMDEV* s = Rdr_OemDev(pdev);
    const ModelData* m = Rdr_Model();
    bool d = IsOption(pdev, "DevUserAuthentication", "DevUserAuthentic_Dis");
    bool sv = IsOption(pdev, "DevUserAuthentication", "DevUserAuthentic_InterSV");
    // The InterSV option counts as disabled on a model without InterimAuthenticSetting, so
    // MiddleServerControls is reached only where the model supports it.
    if (sv && (m == nullptr || m->InterimAuthenticSetting == 0)) d = true;
    // A null model ends in this block.
    if (m == nullptr || m->UserAuthentication_M != 1 || d) {
        // For these output methods the group stays silent instead of sending
        // UserAuthenticationOFF. The list is exact: method 13 sends nothing, while method 11 falls
        // to the default and sends the OFF entry.
        switch (s->nOutputMethod) {
            case OutputMethodKind_Secure:
            case OutputMethodKind_Delayed:
            case OutputMethodKind_Sample:
            case 12:
            case 13: return;
            default: Pjl_EmitGroupEntry(pdev, g, "UserAuthenticationOFF"); return;
        }
    }
    if (s->bRecipientUser == 1) {
        bool e = IsOption(pdev, "DevUserAuthentication", "DevUserAuthentic_Engin");
        bool v = IsOption(pdev, "DevUserAuthentication", "DevUserAuthentic_GeneralSV");
        Pjl_EmitGroupEntry(pdev, g, "RecipientUser");
        // With the InterSV option the name and password are not sent as entries of their own; the
        // login fields sent at the end of this branch take their place.
        if (!sv) {
            Pjl_EmitGroupEntry(pdev, g, "RecipientUserName");
            if (!ctx.bHidePasswords) Pjl_EmitGroupEntry(pdev, g, "RecipientPassword");
        }
        // The device options are tried in a fixed order, Engin, GeneralSV, then InterSV, and each
        // ends the group. If none holds, the recipient entries above are all that is sent.
        if (e) {
            Pjl_EmitGroupEntry(pdev, g, "UserAuthSVType_None");
            return;
        }
        if (v) {
            EmitAll(pdev, g, {"UserAuthSVType_Numb", "ServerSetting"});
            return;
        }
        if (!sv) return;
        MiddleServerControls(pdev, g);
        return;
    }
    // Reached for each bRecipientUser value other than 1, so an unexpected value is treated as the
    // public user.
    Pjl_EmitGroupEntry(pdev, g, "PublicUser");
    if (!ctx.bHidePasswords) Pjl_EmitGroupEntry(pdev, g, "PublicUserPassword");
    Pjl_EmitGroupEntry(pdev, g, "UserAuthSVType_None");
}

// The digits after the first underscore choose the handler: "Embeded_2" parses to 2 and sends the
// per-page set with pages. A name without an underscore sends nothing.
void EmbededGroup(RDR_PDEV* pdev, DWORD g, const char* name) {
    const char* underscore = std::strchr(name, '_');
    if (underscore == nullptr) return;
    switch (Rdr_ParseDecimal(underscore + 1)) {
        case 1: Pjl_PerPageSet(pdev, g); break;
        case 2: Pjl_PerPageSetPages(pdev, g); break;
        default: break;  // 3 to 10 have no handler; other numbers are not handlers
    }
}

}  // namespace

// The single step through which this composer sends a start-table entry by name: it finds the
// entry in group g and emits its text. The index g is not range-checked, so it must come from a
// walk over the same table.
BOOL Pjl_EmitGroupEntry(RDR_PDEV* pdev, DWORD g, LPCSTR name) {
    ZELTOR_ASSERT(pdev != nullptr && name != nullptr);
    // Repeats the assertion's conditions as a normal test and adds the table, so a bad call
    // returns FALSE where assertions are not active.
    if (pdev == nullptr || pdev->pStartCommandTable == nullptr || name == nullptr) return FALSE;
    const PjlCommandEntry* entries = static_cast<const PjlCommandEntry*>(pdev->pStartCommandTable[g].pEntries);
    // A group without entries has nothing to send, which counts as success.
    if (entries == nullptr) return TRUE;
    return Pjl_EmitCommand(pdev, entries[Pjl_FindEntry(entries, name)].szText);
}

// Returns null for a number without a row, such as 4 or 23; the caller then sends no language
// entry at all instead of a default.
LPCSTR Pjl_LanguageEntry(LONG country) {
    for (const LanguageRow& r : kLanguages)
        if (r.country == country) return r.entry;
    return nullptr;
}

// Finds the row list for the job's colour matching. The result points into the lists held by pdev,
// so it must not be freed and lasts no longer than they do. Null means that the lists are absent
// or have no list of that name.
const PjlColorSettingRow* Pjl_JobColorList(RDR_PDEV* pdev) {
    if (pdev == nullptr || pdev->pColorSettingLists == nullptr) return nullptr;
    const char* name;
    // Only three kinds have a list of their own here; the others, ColorMatch_Doc or ColorMatch_Web
    // for example, use the Color_Auto list.
    switch (Rdr_OemDev(pdev)->nColorMatch) {
        case ColorMatch_Photo: name = "Color_Photo"; break;
        case ColorMatch_Presen: name = "Color_Presen"; break;
        case ColorMatch_Disable: name = "Color_Disable"; break;
        default: name = "Color_Auto"; break;
    }
    const PjlCommandGroup* lists = static_cast<const PjlCommandGroup*>(pdev->pColorSettingLists);
    for (DWORD i = 0; i < kGroupLimit && lists[i].szName[0] != 0; ++i)
        if (std::strncmp(lists[i].szName, name, sizeof lists[i].szName) == 0)
            return static_cast<const PjlColorSettingRow*>(lists[i].pEntries);
    return nullptr;
}

// Tells whether a group name has code or a rule that decides it. It has to agree with the branches
// of Pjl_ComposeJobHeader: a group given its own branch there also needs its name here, unless a
// rule row already covers it.
BOOL Pjl_IsDecidedGroup(LPCSTR name) {
    if (name == nullptr) return FALSE;
    // The groups the walk below handles itself, and those the per-page sets send from inside theirs.
    static const char* const kOwnHandlers[] = {"NonUI1",       "NonUI2",        "CustomPaper",     "UserAuthentication",
                                               "AccountTrack", "PPSInsertPage", "PPSUserMediaName"};
    // The prefix alone is enough, so "Embeded_5" counts as decided although EmbededGroup sends
    // nothing for it.
    if (std::strncmp(name, "Embeded", 7) == 0) return TRUE;
    for (const char* own : kOwnHandlers)
        if (std::strcmp(own, name) == 0) return TRUE;
    if (Pjl_IsColorAdjustGroup(name)) return TRUE;
    LPCSTR group = nullptr;
    // The rule table is searched last, one row at a time, until Pjl_GroupRuleAt reports no further
    // row; only the group name is asked for, hence the null.
    for (DWORD i = 0; Pjl_GroupRuleAt(i, &group, nullptr); ++i)
        if (std::strcmp(group, name) == 0) return TRUE;
    return FALSE;
}

// Prepares the settings and the header context, then walks the start table and gives each group to
// the first handler that claims it. Groups go out in table order, so the command file and not this
// code fixes their sequence. The result does not reflect failed entries: it is FALSE only without
// a pdev.
BOOL Pjl_ComposeJobHeader(RDR_PDEV* pdev) {
    if (pdev == nullptr) return FALSE;
    OEMDEV* s = Rdr_OemDev(pdev);
    const ModelData* m = Rdr_Model();
    PjlHeaderContext ctx{};
    ctx.pColorList = Pjl_JobColorList(pdev);
    // This overwrites the job's own setting, and the change stays after the call. It must come
    // before the walk, because the OutputMethod and JobRetention rules and UserAuthenticationGroup
    // all read nOutputMethod.
    if (Rdr_IsFixSecurePrintForPrinter(m, Rdr_DevOption(pdev), Rdr_DeviceOptions(), pdev->hPrinter))
        s->nOutputMethod = OutputMethodKind_Secure;
    // Must run before the walk: CustomPaperGroup takes its counts from the custom paper table.
    Rdr_LoadCustomPaperData(pdev);
    // Passwords are hidden only if the model has the hard security mode and the device option
    // turns it on; either one alone leaves them in.
    ctx.bHidePasswords = m != nullptr && m->HardSecurityMode && Rdr_DevOption(pdev)->nHardSecurityMode != 0;
    ctx.bVersionOne = m != nullptr && m->QZPJLVer == 1;
    const PjlCommandGroup* groups = pdev->pStartCommandTable;
    // No start table means no header to send, which is success; the output method and paper data
    // have been updated by then all the same.
    if (groups == nullptr) return TRUE;

    for (DWORD g = 0; g < kGroupLimit && groups[g].szName[0] != 0; ++g) {
        // One byte longer than the field and zeroed, so that a name filling the whole field still
        // ends in a NUL and can be compared with strcmp.
        char name[sizeof groups[g].szName + 1] = {};
        std::memcpy(name, groups[g].szName, sizeof groups[g].szName);
        // The order of the branches is the priority: names handled in code come first, then the
        // colour-adjust groups, and the rule table last. A rule row for a name caught earlier
        // would never be applied from this walk.
        if (std::strncmp(name, "Embeded", 7) == 0) {
            EmbededGroup(pdev, g, name);
        } else if (std::strcmp(name, "NonUI1") == 0) {
            EmitAll(pdev, g, {"StartJob", "Comment", "UserName", "QZCOE", "DriverJobId", "StringCodeSet", "DateStamp"});
        } else if (std::strcmp(name, "NonUI2") == 0) {
            EmitAll(pdev, g, {"OsType64bit", "DrvVersion"});
            // Without a model the country is 0, which has no row, so the language entry is skipped
            // while the entries around it are still sent.
            if (LPCSTR language = Pjl_LanguageEntry(m ? m->Country : 0)) Pjl_EmitGroupEntry(pdev, g, language);
            Pjl_EmitGroupEntry(pdev, g, "EnterLang");
        } else if (std::strcmp(name, "CustomPaper") == 0) {
            CustomPaperGroup(pdev, g);
        } else if (std::strcmp(name, "UserAuthentication") == 0) {
            UserAuthenticationGroup(pdev, ctx, g);
        } else if (std::strcmp(name, "AccountTrack") == 0) {
            // Only the explicit "disabled" option suppresses the account entries; with each other
            // state of the option both are sent.
            if (!IsOption(pdev, "DevAccountTrack", "DevAccountTrack_Dis"))
                EmitAll(pdev, g, {"DepartmentName", "DepartmentPassword"});
        } else if (!Pjl_ColorAdjustGroup(pdev, s, g, name)) {
            Pjl_ApplyGroupRule(pdev, &ctx, g, name);
        }
    }
    return TRUE;
}

// Sends the EndJob entry of each group named Trailer in the end table. Without an end table, or
// without such a group, nothing is sent and the result is still TRUE.
BOOL Pjl_ComposeJobTrailer(RDR_PDEV* pdev) {
    if (pdev == nullptr) return FALSE;
    BOOL ok = TRUE;
    const PjlCommandGroup* groups = pdev->pEndCommandTable;
    for (DWORD g = 0; groups != nullptr && g < kGroupLimit && groups[g].szName[0] != 0; ++g) {
        // Bounded by the field size, yet still a match of the whole name: "Trailer2" differs at
        // its eighth character and is skipped.
        if (std::strncmp(groups[g].szName, "Trailer", sizeof groups[g].szName) != 0) continue;
        const PjlCommandEntry* entries = static_cast<const PjlCommandEntry*>(groups[g].pEntries);
        // The emit call stands before "&& ok" so that it runs even after an earlier failure; the
        // other way round, one failed group would keep the later ones from being sent.
        if (entries != nullptr) ok = Pjl_EmitCommand(pdev, entries[Pjl_FindEntry(entries, "EndJob")].szText) && ok;
    }
    return ok;
}
