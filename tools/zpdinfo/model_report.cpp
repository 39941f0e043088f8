/*
 * Turns the structures that the driver's loaders build into two text reports on stdout, with
 * failures told on stderr and a status of 0 or 1. The model report reads ModelData through two
 * tables of names and byte offsets, so a switch or list joins the report by gaining a table row.
 * The constraint report loads its rows into the global ConstraintData, then writes each row's
 * kind, target, condition and actions. Each report frees its loaded data only after the last line
 * that reads it, because the records are printed in place.
 */
#include "model_report.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "constraint_data.h"
#include "model_data.h"
#include "utf8_text.h"
#include "win/codepage.h"
#include "zpd_reader.h"

namespace {

// Takes the printed name and the offset from the same field, so the two cannot drift apart and a
// misspelled field does not compile.
#define SWITCH(field) \
    { #field, offsetof(ModelData, field) }

// The offset counts bytes from the start of ModelData. Long() reads a whole LONG there, so a field
// listed here has to be of that size.
struct Switch {
    const char* name;
    size_t offset;
};

// The model's feature switches worth a glance; each is on when its field is not 0.
const Switch kSwitches[] = {
    SWITCH(SeparatePagePrint),
    SWITCH(OHP_Interleave),
    SWITCH(ColorSeparation),
    SWITCH(TonerSave),
    SWITCH(ImageCompression),
    SWITCH(Smoothing),
    SWITCH(Thinning),
    SWITCH(EdgeType),
    SWITCH(Pattern),
    SWITCH(PaperOption1),
    SWITCH(PaperOption2),
    SWITCH(SetCustomPaper_Device),
    SWITCH(OffsetSetting),
    SWITCH(Poster),
    SWITCH(PerPageSetting),
    SWITCH(PICover),
    SWITCH(MediaTypeDetail),
    SWITCH(MediaWeight),
    SWITCH(MediaColor),
    SWITCH(MediaPrePunched),
    SWITCH(JobOffset),
    SWITCH(BoxSave),
    SWITCH(Chapter),
    SWITCH(BookletPrint),
    SWITCH(BindingShift),
    SWITCH(ImageShift),
    SWITCH(Staple),
    SWITCH(StapleWidth),
    SWITCH(HolePunch),
    SWITCH(CenterStaple),
    SWITCH(Folding),
    SWITCH(AdhesiveBind),
    SWITCH(Trim),
    SWITCH(DivideOutput),
    SWITCH(OutputTray),
    SWITCH(OutputOrder),
    SWITCH(Tandem),
    SWITCH(RingBinding),
    SWITCH(PerfectBinding),
    SWITCH(Overlay),
    SWITCH(Overlay_Shared),
    SWITCH(HeaderFooter),
    SWITCH(DateTimePage),
    SWITCH(CopyProtect),
    SWITCH(CropMark),
    SWITCH(AutoTrapping),
    SWITCH(BlackOverPrint),
    SWITCH(GlossyMode),
    SWITCH(EMFSpool),
    SWITCH(UserAuthentication),
    SWITCH(AccountTrack),
    SWITCH(EntryPaperName),
    SWITCH(FixUserNamePassword),
    SWITCH(JobRetention),
    SWITCH(Collate),
    SWITCH(FullBleed),
    SWITCH(UseLongLengthPaper),
    SWITCH(UseLargeCustomPaper),
    SWITCH(Rotate180),
    SWITCH(Outline),
    SWITCH(HDDSave),
    SWITCH(SNMP_MIBResend),
};

// One list pointer inside ModelData: offset locates the pointer itself, not the records.
// recordSize is the step from one record to the next, which CountRecords depends on to land on
// each name.
struct ListInfo {
    const char* name;
    size_t offset;
    DWORD recordSize;
};

// The key is printed without the p that the member name carries: LIST(PaperSize, PaperSizeRecord)
// prints "PaperSize" and reads pPaperSize. Nothing checks the type against the member's own, so a
// wrong one compiles and gives a wrong step.
#define LIST(key, type) \
    { #key, offsetof(ModelData, p##key), sizeof(type) }

const ListInfo kLists[] = {
    LIST(PaperSize, PaperSizeRecord),
    LIST(OutPaperSize, OutputPaperRecord),
    LIST(MediaType, OptionParamItem),
    LIST(InTray, InTrayItem),
    LIST(OutputTray, OptionWideParamItem),
    LIST(MediaType_WeightUnitDev, OptionItem),
    LIST(MediaType_WeightUnitDoc, OptionItem),
    LIST(MediaWeight, MediaWeightRecord),
    LIST(MediaColor, OptionParamItem),
    LIST(Resolution, ResolutionRecord),
    LIST(StapleWidth, OptionWideParamItem),
    LIST(PerPageListStapleWidth, OptionWideParamItem),
    LIST(Combination, OptionParamItem),
    LIST(Folding, OptionWideParamItem),
    LIST(HolePunch, FinishingItem),
    LIST(OutputOrder, OutputOrderItem),
    LIST(PerPageListPrintType, OptionParamItem),
    LIST(PerPageListOutPaperSize, OptionParamItem),
    LIST(MediaPrePunched, OptionParamItem),
    LIST(Staple, FinishingItem),
    LIST(PerPageListStaple, OptionParamItem),
    LIST(PBCoverSize, CoverSizeRecord),
    LIST(OutputMethod, OptionWideParamItem),
    LIST(JobRetention, OptionItem),
    LIST(OvlForm_Location, OptionWideParamItem),
    LIST(Prof_Location, OptionWideParamItem),
    LIST(FCoverTray, OptionItem),
    LIST(BCoverTray, OptionItem),
    LIST(SeparatePageTray, OptionItem),
    LIST(OHPIntTray, OptionItem),
    LIST(PIFrontCover, OptionItem),
    LIST(PIBackCover, OptionItem),
    LIST(PerPageListPaperSrc, OptionItem),
    LIST(TabPaperPaperSize, TabPaperSizeRecord),
    LIST(Collate, CollationRecord),
    LIST(OHP_Interleave, OptionWideParamItem),
    LIST(PaperArrangement, OptionWideParamItem),
    LIST(MediaTypeList_Tray, TrayMediaRecord),
    LIST(NME_Density, OptionItem),
    LIST(Smoothing_op, OptionItem),
    LIST(Thinning_op, OptionItem),
    LIST(BindingEdge_MFP, OptionItem),
    LIST(DoubleSides, OptionItem),
    LIST(SelectColor, OptionItem),
    LIST(ThinningArea, OptionItem),
    LIST(PBCoverTray, OptionWideParamItem),
    LIST(FeedDirection, OptionWideParamItem),
    LIST(PerPageListFeedDirection, OptionWideParamItem),
    LIST(OutlineArea, OptionItem),
    LIST(PrintPosition, OptionItem),
    LIST(PerPageListGlossyMode, OptionParamItem),
    LIST(FCover, OptionItem),
    LIST(BCover, OptionItem),
    LIST(HDDSave, OptionWideParamItem),
    LIST(RGBConversion, OptionItem),
    LIST(RGBRender_Image, OptionItem),
    LIST(RGBRender_Graph, OptionItem),
    LIST(RGBRender_Text, OptionItem),
    LIST(ColAdj_ScrImage, OptionItem),
    LIST(ColAdj_ScrTextGraph, OptionItem),
    LIST(ZoomAuto, OptionItem),
    LIST(ColAdj_ColConf, OptionItem),
};

// Copies out the pointer stored at offset, whatever record type the member points to. Null means
// that the list was not loaded. The records still belong to the model, so the result must not be
// used after the model is freed.
const BYTE* ListPointer(const ModelData* model, size_t offset) {
    const BYTE* list;
    std::memcpy(&list, reinterpret_cast<const BYTE*>(model) + offset, sizeof(list));
    return list;
}

// Records up to the first with an empty name (the name follows the 4-byte size).
DWORD CountRecords(const BYTE* list, DWORD recordSize) {
    // The list must not be null and must have its end record, as there is no other bound. With a
    // recordSize of 52 the bytes tested are 4, 56, 108 and so on; if the third is the first zero,
    // the count is 2. The cast to size_t keeps the product from wrapping at 32 bits.
    DWORD n = 0;
    while (list[static_cast<size_t>(n) * recordSize + 4] != 0) ++n;
    return n;
}

// Reads a field by its offset, so that one loop can go over every row of kSwitches.
LONG Long(const ModelData* model, size_t offset) {
    LONG value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(model) + offset, sizeof(value));
    return value;
}

}  // namespace

int PrintModelReport(ZpdFile* file, const char* name) {
    // The model is owned here from this point and freed on both later exits, while the file stays
    // open for the caller to close.
    ModelData* model = LoadFeatureOptionLists(file);
    if (model == nullptr) {
        std::fprintf(stderr, "zpdinfo: no model data from %s\n", name);
        return 1;
    }
    // A data file none of whose keys is a model list is some other data file.
    bool anyList = false;
    // Once one list is found, the || skips the remaining lookups and keeps the result true.
    for (const ListInfo& info : kLists) anyList = anyList || ListPointer(model, info.offset) != nullptr;
    if (!anyList) {
        std::fprintf(stderr, "zpdinfo: %s holds no model data: none of its keys is an option list\n", name);
        FreeFeatureOptionLists(model);
        return 1;
    }
    std::printf("%s: model data of %u bytes\n", name, static_cast<unsigned>(sizeof(ModelData)));
    std::printf("device: %d ppm, printable width %d, %s, PDL %u.%u, cipher %s, country %d, paper figures %s\n",
                model->PrintRatePPM, model->PrintableWidth, model->ColorDevice ? "colour" : "monochrome",
                model->PDLType_Major, model->PDLType_Minor,
                model->MachineEncryption == 1   ? "AES"
                : model->MachineEncryption == 2 ? "DES"
                                                : "none",
                model->Country, model->FigureType ? "MFP" : "standard");

    std::string on, off;
    unsigned count = 0;
    for (const Switch& s : kSwitches) {
        // Any value other than 0 counts as on, negative ones included. The reference picks the
        // line to extend, and the separator goes in only when that line already has a name, so
        // neither line starts with a space.
        std::string& into = Long(model, s.offset) != 0 ? on : off;
        into += into.empty() ? "" : " ";
        into += s.name;
        count += Long(model, s.offset) != 0;
    }
    std::printf("features on (%u of %zu): %s\n", count, sizeof(kSwitches) / sizeof(kSwitches[0]), on.c_str());
    std::printf("features off: %s\n", off.empty() ? "(none)" : off.c_str());
    std::printf("kinds: colour adjust %d, media type %d, overlay %d, copy protect %d, watermark %d, easy set %d\n",
                model->Dlg_ColorAdjustType, model->Dlg_MediaType, model->Overlay_DlgType, model->CopyProtect,
                model->Watermark_DrawType, model->Dlg_EasySet);
    std::printf(
        "limits: copies %u-%u, zoom %d-%d%%, chapters up to %d, per-page lines %d, user paper %d x %d to %d x %d\n",
        model->Copies_Min, model->Copies_Max, model->Zoom_Min, model->Zoom_Max, model->ChapterMaxCnt,
        model->PPS_LVEditLines, model->UserPaper_MinWidth, model->UserPaper_MinLength, model->UserPaper_MaxWidth,
        model->UserPaper_MaxLength);

    // Here empty counts the lists whose pointer is null. A list that is present but has no records
    // is counted in lists and printed with 0.
    unsigned lists = 0, empty = 0;
    std::string missing;
    std::printf("option lists:\n");
    for (const ListInfo& info : kLists) {
        const BYTE* list = ListPointer(model, info.offset);
        if (list == nullptr) {
            missing += missing.empty() ? "" : " ";
            missing += info.name;
            ++empty;
            continue;
        }
        ++lists;
        std::printf("  %-26s %3u\n", info.name, CountRecords(list, info.recordSize));
    }
    std::printf("  %u lists loaded, %u missing%s%s\n", lists, empty, missing.empty() ? "" : ": ", missing.c_str());

    // The paper, tray and machine sections are each left out when their pointer is null. Otherwise
    // the walk goes on to the record with an empty name, as in CountRecords.
    if (model->pPaperSize != nullptr) {
        std::printf("papers:\n");
        for (const PaperSizeRecord* p = model->pPaperSize; p->szName[0] != 0; ++p) {
            std::printf("  %-14s code %3d  %4d x %4d  %s\n", p->szName, p->nValue, p->nWidth, p->nLength,
                        ztool::Narrow(p->szText2, 48).c_str());
        }
    }
    if (model->pInTray != nullptr) {
        std::printf("trays:\n");
        for (const InTrayItem* t = model->pInTray; t->szName[0] != 0; ++t)
            std::printf("  %-14s source %4d  %s\n", t->szName, t->nValue, ztool::Narrow(t->szText, 32).c_str());
    }
    if (model->pMachineInfo != nullptr) {
        std::printf("machine:\n");
        for (const MachineInfoGroup* g = model->pMachineInfo; g->szName[0] != 0; ++g) {
            // A group may have no entry array, so the pointer is tested before it is indexed; such
            // a group prints nothing.
            for (DWORD e = 0; g->pEntries != nullptr && g->pEntries[e].szName[0] != 0; ++e)
                std::printf("  %s.%s: %s\n", g->szName, g->pEntries[e].szName, g->pEntries[e].szValue);
        }
    }
    // This has to follow the loops above, which read names and texts straight from the model's
    // lists.
    FreeFeatureOptionLists(model);
    return 0;
}

namespace {

// A kind outside the four still gets a label, so its row is printed with its condition and actions
// rather than dropped.
const char* KindName(DWORD kind) {
    switch (kind) {
        case CONSTRAINT_KIND_FORCE: return "force";
        case CONSTRAINT_KIND_REFUSE: return "refuse";
        case CONSTRAINT_KIND_PER_PAGE: return "per-page force";
        case CONSTRAINT_KIND_HINT: return "hint";
        default: return "unknown kind";
    }
}

// One condition column as "feature op item".
std::string Column(const ConstraintText& column) {
    // An operator code missing from the switch leaves the "?", so the feature and item are still
    // shown.
    const char* op = "?";
    switch (column.dwOperator) {
        case 1005: op = "="; break;
        case 1006: op = "!="; break;
        case 1009: op = "<"; break;
        case 1010: op = ">"; break;
        case 1011: op = "<="; break;
        case 1013: op = ">="; break;
        default: break;
    }
    return ztool::Narrow(column.szFeature, 32) + " " + op + " " + ztool::Narrow(column.szItem, 32);
}

// The row's postfix expression written out: column numbers, 1003 and, 1004 or, 1017 end. A token
// the expression does not know, or one that finds too few operands, is shown as it stands.
std::string Condition(const ConstraintDataEntry& row) {
    // Each stack entry is a finished piece of text. With three columns A, B and C, the tokens 0 1
    // 1003 2 1004 1017 first push A and B, join them to "(A and B)", push C, and join again to
    // "((A and B) or C)". The result drops the outer pair: "(A and B) or C".
    std::vector<std::string> stack;
    for (LONG i = 0; i < row.nValueCount; ++i) {
        const LONG token = row.pValues[i];
        if (token == 1017) break;
        // With fewer than two operands an operator falls through to the branches below: 0 1003
        // gives column 0 followed by "[1003]".
        if ((token == 1003 || token == 1004) && stack.size() >= 2) {
            // The right operand was pushed last and so is on top. It is copied before pop_back
            // destroys it; the left operand is then replaced by the joined text, leaving one entry
            // where there were two.
            const std::string right = stack.back();
            stack.pop_back();
            stack.back() = "(" + stack.back() + (token == 1003 ? " and " : " or ") + right + ")";
        } else if (token >= 0 && token < row.byNameCount) {
            // The range test on both sides guards this index: a negative token or one at or past
            // byNameCount goes to the bracketed form instead.
            stack.push_back(Column(row.pNames[token]));
        } else {
            stack.push_back("[" + std::to_string(token) + "]");
        }
    }
    std::string out;
    for (const std::string& part : stack) out += (out.empty() ? "" : " ") + part;
    // The outer brackets go only when one piece is left. With two pieces such as "(A and B) (C or
    // D)", the first and last brackets belong to different groups, and cutting them would spoil
    // both.
    if (out.size() > 2 && out.front() == '(' && out.back() == ')' && stack.size() == 1)
        out = out.substr(1, out.size() - 2);
    // Empty when the row has no values or when 1017 is its first token.
    return out.empty() ? "(no condition)" : out;
}

// The first number of a pair picks the action and the second is its argument, which "mark" leaves
// out. The pairs (1028, 5) and (1030, 12) give "mark, warning CstMessageStr 12". An unlisted
// action shows both numbers, and a row without pairs gives an empty string.
std::string Actions(const ConstraintDataEntry& row) {
    std::string out;
    for (DWORD p = 0; p < row.byPairCount; ++p) {
        const ConstraintPair& pair = row.pPairs[p];
        const LONG n = pair.nSecond;
        std::string action;
        switch (pair.nFirst) {
            case 1028: action = "mark"; break;
            case 1029: action = "change message ChgMessageStr " + std::to_string(n); break;
            case 1030: action = "warning CstMessageStr " + std::to_string(n); break;
            case 1031: action = "stop icon ToolChipStr " + std::to_string(n); break;
            case 1032: action = "hint HintStr " + std::to_string(n); break;
            default: action = "action " + std::to_string(pair.nFirst) + " " + std::to_string(n); break;
        }
        out += (out.empty() ? "" : ", ") + action;
    }
    return out;
}

}  // namespace

int PrintConstraintReport(LPCWSTR path, const char* name) {
    ConstraintDataHeader header = {};
    LoadConstraintDataFromPath(path, &header);
    int status = 0;
    // The load is judged by the header, which was zeroed before the call. A file with no records
    // but with a version key still counts as loaded and reports 0 relations with status 0.
    if (header.dwRecordCount == 0 && header.szVersionKey[0] == 0) {
        std::fprintf(stderr, "zpdinfo: %s gave no constraint data\n", name);
        status = 1;
    } else {
        std::printf("%s: %u relations, %u names, %u values, %u pairs, version %s\n", name, header.dwRecordCount,
                    header.dwNameCount, header.dwValueCount, header.dwPairCount,
                    std::strcmp(header.szVersionKey, CONSTRAINT_VERSION_KEY) == 0 ? header.szVersionText : "(none)");
        // Indexed by distance from CONSTRAINT_KIND_FORCE, so the kind constants must stay
        // consecutive and in the order that the summary line prints. A kind outside the range is
        // listed but not counted, so the four totals can add up to less than the number of
        // relations.
        unsigned kinds[4] = {};
        for (DWORD k = 0; k < header.dwRecordCount; ++k) {
            // The rows live in the global ConstraintData, not in the header, and this reference is
            // good only until FreeConstraintData below.
            const ConstraintDataEntry& row = ConstraintData.pRows[k];
            if (row.dwKind >= CONSTRAINT_KIND_FORCE && row.dwKind <= CONSTRAINT_KIND_PER_PAGE)
                ++kinds[row.dwKind - CONSTRAINT_KIND_FORCE];
            std::printf("  %u: %s %s", k, KindName(row.dwKind), ztool::Narrow(row.FirstText.szFeature, 32).c_str());
            if (row.SecondText.szItem[0]) std::printf(" -> %s", ztool::Narrow(row.SecondText.szItem, 32).c_str());
            std::printf(" when %s\n", Condition(row).c_str());
            if (row.byPairCount != 0) std::printf("     %s\n", Actions(row).c_str());
        }
        std::printf("  by kind: force %u, refuse %u, hint %u, per-page %u\n", kinds[0], kinds[1], kinds[2], kinds[3]);
    }
    // Runs on both branches, so the header goes through the same release whether or not the load
    // gave data.
    FreeConstraintData(&header);
    return status;
}
