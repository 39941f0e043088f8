// The settings viewer's Finisher and Cover Page tabs: their row tables and fillers.
#include "per_page_records.h"
#include "dialogs/presets/preset_view_cells.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/text_rules.h"
#include "settings/text/oemdev_keys.h"
#include "texts/key_items.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "stores/form_files.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

using namespace preset_view;

namespace preset_view {
namespace {

// ---- Finisher tab ----
void CoverSizeText(const ViewCtx& c, WCHAR* out) {
    // Without model data there is no size table to read, so the function leaves `out` exactly as
    // it was handed in.
    if (!c.m) return;
    // The index picks one of three sources: 0 takes the text of the table's first row, 510
    // combines the second row's text with the stored user dimensions, and any other value shows
    // the profile name kept in the settings themselves.
    const LONG index = F(c, "PBCoverPPFValue.nPPFIndex");
    const CoverSizeRecord* rows = c.m->pPBCoverSize;
    // Walks from row 0 up to row i because an empty name ends the table. Asking for row 1 of a
    // table with a single row therefore stops at the end row and gives an empty text instead of
    // reading beyond it. A null table gives an empty text too.
    auto rowText = [&](int i, WCHAR* text) {
        text[0] = 0;
        for (int k = 0; rows && k <= i; ++k)
            if (!rows[k].szName[0]) return;
        if (!rows) return;
        WCHAR t[73] = {};
        // Copies 72 characters into a zeroed buffer of 73, so a text that fills its field without
        // a NUL is still terminated before CopyCell reads it.
        std::memcpy(t, rows[i].szText, 72 * sizeof(WCHAR));
        CopyCell(text, t);
    };
    if (index == 0) {
        rowText(0, out);
        return;
    }
    if (index != 510) {
        T(c, "PBCoverPPFValue.szPPFName", out);
        return;
    }
    WCHAR name[kCell], w[kCell], l[kCell];
    rowText(1, name);
    const bool inch = F(c, "byPB_UserPaperUnit") != 0;
    if (inch) {
        // The model's FigureType sets the scale of the inch fields. Type 1 divides by 1000 and the
        // others by 100, so 8500 on the first and 850 on the second both come out as 8.5. A wrong
        // divisor would shift the shown size by a factor of ten.
        const LONG d = c.m->FigureType == 1 ? 1000 : 100;
        Trimmed(F(c, "sizPB_UserPaperIN.cx"), d, w);
        Trimmed(F(c, "sizPB_UserPaperIN.cy"), d, l);
    } else {
        // The millimetre fields hold tenths whatever the FigureType: 2970 becomes 297, with the
        // trailing zero dropped by Trimmed.
        Trimmed(F(c, "sizPB_UserPaperMM.cx"), 10, w);
        Trimmed(F(c, "sizPB_UserPaperMM.cy"), 10, l);
    }
    AppendSize(out, name, w, l, inch);
}

// Tests c.m first, so a row condition that starts with Perfect(c) may read further model fields
// after its && without a null check of its own.
bool Perfect(const ViewCtx& c) { return c.m && c.m->PerfectBinding; }

// Table order is display order. Each row is judged on its own, so an indented row repeats its
// parent's condition; without that it would stay behind when the parent is left out. Conditions
// look at what the model offers, not at whether the option is on: a staple row with bStaple at 0
// still appears, unchecked. The cover size row and the entry name row exclude each other, since
// they need EntryPaperType 2 and 1. The last row's value is in tenths, so 125 reads 12.5.
const ViewRow kFinisher[] = {
    {"ES_Staple", 0, CHECK("bStaple"), LIST(pStaple, "nStapleMode"), nullptr, WHEN(c.m&& c.m->Staple), nullptr},
    {"ES_StapleWidth", 1, nullptr, LIST(pStapleWidth, "nStapleWidth"), nullptr, WHEN(c.m&& c.m->StapleWidth), nullptr},
    {"ES_HolePunch", 0, CHECK("bPunch"), LIST(pHolePunch, "nPunchNum"), nullptr, WHEN(c.m&& c.m->HolePunch), nullptr},
    {"ES_Folding", 0, CHECK("bFolding"), LIST(pFolding, "nFoldingMode"), nullptr, WHEN(c.m&& c.m->Folding), nullptr},
    {"ES_CenterStaple", 0, CHECK("bCenterStapleFold"), nullptr, nullptr, WHEN(c.m&& c.m->CenterStaple), nullptr},
    {"ES_CenterErase", 0, CHECK("bCenterErase"), nullptr, nullptr, WHEN(c.m&& c.m->CenterErase), nullptr},
    {"ES_Trim", 0, CHECK("bTrim"), nullptr, nullptr, WHEN(c.m&& c.m->Trim), nullptr},
    {"ES_DivideOutput", 0, CHECK("bPageLoop"), nullptr, nullptr, WHEN(c.m&& c.m->DivideOutput), nullptr},
    {"ES_DivideFinish", 1, nullptr, NUM("nPageLoopNum"), nullptr, WHEN(c.m&& c.m->DivideOutput), nullptr},
    {"ES_OutputTray", 0, nullptr, LIST(pOutputTray, "nOutBin"), nullptr, WHEN(c.m&& c.m->OutputTray), nullptr},
    {"ES_OutputOrder", 0, nullptr, LIST(pOutputOrder, "nOutputMode"), nullptr, WHEN(c.m&& c.m->OutputOrder), nullptr},
    {"ES_PaperArrangement", 0, nullptr, LIST(pPaperArrangement, "bPaperArrangement"), nullptr,
     WHEN(c.m&& c.m->PaperArrangement), nullptr},
    {"ES_TabPaperEjection", 0, CHECK("nTabPaperEjection"), nullptr, nullptr, WHEN(c.m&& c.m->TabPaperEjection),
     nullptr},
    {"ES_PileMode", 0, CHECK("bPileMode"), nullptr, nullptr, WHEN(c.m&& c.m->PileMode), nullptr},
    {"ES_Tandem", 0, CHECK("bTandem"), nullptr, nullptr, WHEN(c.m&& c.m->Tandem), nullptr},
    {"ES_RingBinding", 0, CHECK("bRingBinding"), nullptr, nullptr, WHEN(c.m&& c.m->RingBinding), nullptr},
    {"ES_RB_FrontFace", 1, nullptr, LABEL(F(c, "bRB_FrontFace"), "ES_RB_FrontFaceIn", "ES_RB_FrontFaceOut"), nullptr,
     WHEN(c.m&& c.m->RingBinding), nullptr},
    {"ES_RB_BackFace", 1, nullptr, LABEL(F(c, "bRB_BackFace"), "ES_RB_BackFaceIn", "ES_RB_BackFaceOut"), nullptr,
     WHEN(c.m&& c.m->RingBinding), nullptr},
    {"ES_PerfectBinding", 0, CHECK("bPerfectBinding"), nullptr, nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBCoverMode", 1, nullptr, TABLE("PBCoverMode", "nCoverMode"), nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBCoverTray", 1, nullptr, LIST(pPBCoverTray, "nCoverTray"), nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBCoverSize", 1, nullptr, CELL(CoverSizeText(c, out)), nullptr,
     WHEN(Perfect(c) && c.m->PBCoverSize && c.m->EntryPaperType == 2), nullptr},
    {"ES_EntryNameSetting_PBTray", 1, nullptr, CELL(EntryName(c, "PBTaryEntryName", out)), nullptr,
     WHEN(Perfect(c) && c.m->EntryPaperName && c.m->EntryPaperType == 1), nullptr},
    {"ES_PBCoverGlossyMode", 1, CHECK("bCoverGlossyMode"), nullptr, nullptr, WHEN(Perfect(c) && c.m->PBCoverGlossyMode),
     nullptr},
    {"ES_PBCoverDuplex", 1, CHECK("bCoverDuplex"), nullptr, nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBCoverTriming", 1, CHECK("bCoverTrim"), nullptr, nullptr, WHEN(Perfect(c)), nullptr},
    {"ES_PBSpinWidth", 1, nullptr, TENTHS("nSpinWidth_mm"), nullptr, WHEN(Perfect(c)), nullptr},
};

// ---- Cover Page tab ----
void CoverMode(const ViewCtx& c, bool front, WCHAR* out) {
    // The same code serves both covers, with `front` choosing the setting, the model flag and the
    // list together. A print flag of 1 takes the text from the built-in table, any other value
    // from the model's own list, and without a model nothing is written.
    const LONG v = F(c, front ? "nFrontCoverMode" : "nBackCoverMode");
    if (c.m && (front ? c.m->FCoverPrint : c.m->BCoverPrint) == 1)
        TableText(out, front ? "FrontCover" : "BackCover", v);
    else if (c.m)
        ModelText(out, front ? c.m->pFCover : c.m->pBCover, v);
}

// Wants EntryPaperType 1, while the profile rows below want 2, so one model shows an entry name or
// a profile name for a cover tray, not both.
bool Entries(const ViewCtx& c) { return c.m && c.m->EntryPaperName && c.m->EntryPaperType == 1; }

// The name of per-page list `number` (1 to 10): the list's own, else the table's text.
void PerPageListName(const ViewCtx& c, LONG number, WCHAR* out) {
    // Cleared first because the last step decides by the emptiness of `out` whether the table's
    // text is needed.
    out[0] = 0;
    // Numbers count from 1 and the array from 0, so list 1 is pLists[0]. A number outside the
    // range, such as an unset 0, gives a null head and falls through to the table lookup instead
    // of indexing outside the array.
    const PerPageList* head = number >= 1 && number <= SETTINGS_PER_PAGE_LISTS ? c.w->pLists[number - 1] : nullptr;
    if (head) {
        // The zeroed buffer has one character more than INTER_SHEET_NAME_CHARS, which keeps a
        // terminator behind a name that uses its whole field.
        WCHAR name[INTER_SHEET_NAME_CHARS + 1] = {};
        std::memcpy(name, head->szName, sizeof head->szName);
        CopyCell(out, name);
    }
    // Reached by a missing list and also by a list that exists but has an empty name.
    if (!out[0]) TableText(out, "PerPageSetting", number);
}

// Ends with the per-page setting row on purpose of position: FillPresetViewCoverPage inserts the
// single per-page lists right after this table, indented by one, so a row added at the end would
// separate them from their heading. Rows with a null condition appear even without a model, which
// works because LIST and CoverMode check c.m themselves.
const ViewRow kCoverHead[] = {
    {"ES_FrontCover", 0, CHECK("bFrontCover"), CELL(CoverMode(c, true, out)), nullptr, nullptr, nullptr},
    {"ES_FCoverTray", 1, nullptr, LIST(pFCoverTray, "nFrontCoverTray"), nullptr, nullptr, nullptr},
    {"ES_EntryNameSetting_FCTray", 1, nullptr, CELL(EntryName(c, "FCTaryEntryName", out)), nullptr, WHEN(Entries(c)),
     nullptr},
    {"ES_FCover_PaperProfile", 1, nullptr,
     CELL(ProfileName(c, "FCoverPPFValue", "FCover_PaperProfile", "FCover_PaperProfileNoSet", out)), nullptr,
     WHEN(c.m&& c.m->FCover_PaperProfile&& c.m->EntryPaperType == 2), nullptr},
    {"ES_BackCover", 0, CHECK("bBackCover"), CELL(CoverMode(c, false, out)), nullptr, nullptr, nullptr},
    {"ES_BCoverTray", 1, nullptr, LIST(pBCoverTray, "nBackCoverTray"), nullptr, nullptr, nullptr},
    {"ES_EntryNameSetting_BCTray", 1, nullptr, CELL(EntryName(c, "BCTaryEntryName", out)), nullptr, WHEN(Entries(c)),
     nullptr},
    {"ES_BCover_PaperProfile", 1, nullptr,
     CELL(ProfileName(c, "BCoverPPFValue", "BCover_PaperProfile", "BCover_PaperProfileNoSet", out)), nullptr,
     WHEN(c.m&& c.m->BCover_PaperProfile&& c.m->EntryPaperType == 2), nullptr},
    {"ES_PIFrontCover", 0, CHECK("CoverMFP.bPIFCover"), LIST(pPIFrontCover, "CoverMFP.nPIFCoverTray"), nullptr,
     WHEN(c.m&& c.m->PICover), nullptr},
    {"ES_PIFInsertPage", 1, nullptr, NUM("CoverMFP.nPIFCoverNum"), nullptr,
     WHEN(c.m&& c.m->PICover&& c.m->PICover_InsertPage), nullptr},
    {"ES_PIBackCover", 0, CHECK("CoverMFP.bPIBCover"), LIST(pPIBackCover, "CoverMFP.nPIBCoverTray"), nullptr,
     WHEN(c.m&& c.m->PICover), nullptr},
    {"ES_PIBInsertPage", 1, nullptr, NUM("CoverMFP.nPIBCoverNum"), nullptr,
     WHEN(c.m&& c.m->PICover&& c.m->PICover_InsertPage), nullptr},
    {"ES_PerPageSetting", 0, CHECK("CoverMFP.bUsePerPageSet"),
     CELL(PerPageListName(c, F(c, "CoverMFP.nPerPageList"), out)), nullptr, WHEN(c.m&& c.m->PerPageSetting), nullptr},
};
// Kept apart from kCoverHead so that the per-page list rows can go between the two tables. Both
// rows depend on the same model flag and come and go together.
const ViewRow kCoverTail[] = {
    {"ES_OHP_Interleave", 0, CHECK("bOHP"), LIST(pOHP_Interleave, "nOHPMode"), nullptr, WHEN(c.m&& c.m->OHP_Interleave),
     nullptr},
    {"ES_OHPIntTray", 1, nullptr, LIST(pOHPIntTray, "nOHPTray"), nullptr, WHEN(c.m&& c.m->OHP_Interleave), nullptr},
};

}  // namespace
}  // namespace preset_view

void FillPresetViewFinisher(SheetPage* param, HWND list, const SettingsWork* work) {
    // Insertion starts at index 0, which relies on Fill having emptied the list before it calls
    // this lambda.
    Fill(param, list, work, false, [&](const ViewCtx& c) { Run(list, c, kFinisher, 0); });
}

void FillPresetViewCoverPage(SheetPage* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, false, [&](const ViewCtx& c) {
        // Run returns the index for the next row. It is carried through the list rows to the tail
        // table, because the number of rows inserted depends on the model.
        LONG i = Run(list, c, kCoverHead, 0);
        if (c.m && c.m->PerPageSetting) {
            DWORD size = 0, capacity = 0;
            // Gives the row size in bytes and the number of rows. Both are used only when the
            // returned pointer is not null.
            const BYTE* rows = FindBuiltInList("PerPageSetting", 1, &size, &capacity);
            // Bounded by the table's capacity and also by SETTINGS_PER_PAGE_LISTS, since r indexes
            // work->pLists as well as the table.
            for (DWORD r = 0; rows && r < capacity && r < SETTINGS_PER_PAGE_LISTS; ++r) {
                const BYTE* row = rows + static_cast<size_t>(r) * size;
                // The row's name starts at byte 4, and an empty name marks the end of the table
                // before its capacity is reached.
                if (!row[4]) break;
                WCHAR name[kCell] = {}, value[kCell] = {};
                // r counts from 0 and list numbers from 1, so table row 0 asks for the name of
                // list 1.
                PerPageListName(c, static_cast<LONG>(r + 1), name);
                // The value has three states: blank when the list does not exist, the "no data"
                // label when it exists with a count of 0, and the "with data" label otherwise.
                if (const PerPageList* head = work->pLists[r])
                    LabelText(value, head->dwCount ? "ES_PerPage_WidthData" : "ES_PerPage_NoData");
                i = TextRow(list, name, 1, value, nullptr, i);
            }
        }
        Run(list, c, kCoverTail, i);
    });
}
