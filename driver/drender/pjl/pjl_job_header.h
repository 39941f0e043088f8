// The PJL job header and trailer: the composer walks the groups of "PJL_StartCommand" and sends, for
// each, the entries the job's settings select. Ordinary groups are decided by the group rules, a table
// of rule texts walked by one evaluator; the colour-adjustment groups by their own handlers.
#pragma once
#include "win/types.h"

struct RDR_PDEV;
struct OEMDEV;
struct PjlColorSettingRow;

// What the composer works out once per job and the rules read.
struct PjlHeaderContext {
    const PjlColorSettingRow* pColorList;  // the job's colour-setting list, or null
    BOOL bHidePasswords;
    BOOL bVersionOne;  // the model's "QZPJLVer" is 1
};

// Writes the job header of the record's start-command table (once per job). The walk always goes on
// past a command that fails; FALSE only without a record.
BOOL Pjl_ComposeJobHeader(RDR_PDEV* pdev);
// Writes "EndJob" of every "Trailer" group of the end-command table; FALSE when one failed.
BOOL Pjl_ComposeJobTrailer(RDR_PDEV* pdev);

// Emits the entry named name of start-command group g; 1 when written (or empty), else 0.
BOOL Pjl_EmitGroupEntry(RDR_PDEV* pdev, DWORD g, LPCSTR name);
// The colour-setting list named after the job's nColorMatch, or null.
const PjlColorSettingRow* Pjl_JobColorList(RDR_PDEV* pdev);
// The language entry of "NonUI2" for a "Country" value, or null.
LPCSTR Pjl_LanguageEntry(LONG country);

// ---- group rules ----
// Applies the rule of the group named name (position g); FALSE when no rule has that name.
BOOL Pjl_ApplyGroupRule(RDR_PDEV* pdev, const PjlHeaderContext* ctx, DWORD g, LPCSTR name);
// The rule table: group name and rule text of row i, FALSE past the end.
BOOL Pjl_GroupRuleAt(DWORD i, LPCSTR* group, LPCSTR* rule);
// Checks one rule text: every name known, the grammar whole. FALSE with a reason in error.
BOOL Pjl_CheckGroupRule(LPCSTR rule, char* error, DWORD errorRoom);
// Every entry the rule of group can send under any settings (the words of its services, the names of
// the loaded model's lists), each handed to add; FALSE when the rule does not check.
BOOL Pjl_ListGroupRuleEntries(LPCSTR group, LPCSTR rule, void (*add)(void* user, LPCSTR entry), void* user);

// ---- colour adjustments ----
// 1 when name is a colour-adjustment group (one of the handlers below decides it).
BOOL Pjl_IsColorAdjustGroup(LPCSTR name);
// 1 when the header walk decides a start-command group of that name: a handler of its own, a
// colour-adjustment handler or a group rule. A group nothing decides is passed over.
BOOL Pjl_IsDecidedGroup(LPCSTR name);
// 1 when name is a colour-adjustment group and its handler ran.
BOOL Pjl_ColorAdjustGroup(RDR_PDEV* pdev, const OEMDEV* settings, DWORD g, LPCSTR name);
BOOL Pjl_ColAdjBrightness(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_ColAdjContrast(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_ColAdjSaturation(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_ColAdjCyan(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_ColAdjMagenta(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_ColAdjYellow(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_ColAdjBlack(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_ColorMatchType(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_PureBlack(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_Screen(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);
BOOL Pjl_Smoothing(RDR_PDEV* pdev, const OEMDEV* s, DWORD g, DWORD slot);

// ---- per-page groups ----
// "Embeded_1" and "Embeded_2" handlers (group position g).
void Pjl_PerPageSet(RDR_PDEV* pdev, DWORD g);
void Pjl_PerPageSetPages(RDR_PDEV* pdev, DWORD g);
