#include "model_report.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "constraint_data.h"
#include "model_data.h"
#include "utf8_text.h"
#include "win/codepage.h"
#include "zpd_reader.h"

namespace {

#define SWITCH(field) {#field, offsetof(ModelData, field)}

struct Switch {
  const char* name;
  size_t offset;
};

// The model's feature switches worth a glance; each is on when its field is not 0.
const Switch kSwitches[] = {
    SWITCH(SeparatePagePrint), SWITCH(OHP_Interleave), SWITCH(ColorSeparation), SWITCH(TonerSave),
    SWITCH(ImageCompression), SWITCH(Smoothing), SWITCH(Thinning), SWITCH(EdgeType), SWITCH(Pattern),
    SWITCH(PaperOption1), SWITCH(PaperOption2), SWITCH(SetCustomPaper_Device), SWITCH(OffsetSetting),
    SWITCH(Poster), SWITCH(PerPageSetting), SWITCH(PICover), SWITCH(MediaTypeDetail), SWITCH(MediaWeight),
    SWITCH(MediaColor), SWITCH(MediaPrePunched), SWITCH(JobOffset), SWITCH(BoxSave), SWITCH(Chapter),
    SWITCH(BookletPrint), SWITCH(BindingShift), SWITCH(ImageShift), SWITCH(Staple), SWITCH(StapleWidth),
    SWITCH(HolePunch), SWITCH(CenterStaple), SWITCH(Folding), SWITCH(AdhesiveBind), SWITCH(Trim),
    SWITCH(DivideOutput), SWITCH(OutputTray), SWITCH(OutputOrder), SWITCH(Tandem), SWITCH(RingBinding),
    SWITCH(PerfectBinding), SWITCH(Overlay), SWITCH(Overlay_Shared), SWITCH(HeaderFooter), SWITCH(DateTimePage),
    SWITCH(CopyProtect), SWITCH(CropMark), SWITCH(AutoTrapping), SWITCH(BlackOverPrint), SWITCH(GlossyMode),
    SWITCH(EMFSpool), SWITCH(UserAuthentication), SWITCH(AccountTrack), SWITCH(EntryPaperName),
    SWITCH(FixUserNamePassword), SWITCH(JobRetention), SWITCH(Collate), SWITCH(FullBleed),
    SWITCH(UseLongLengthPaper), SWITCH(UseLargeCustomPaper), SWITCH(Rotate180), SWITCH(Outline), SWITCH(HDDSave),
    SWITCH(SNMP_MIBResend),
};

struct ListInfo {
  const char* name;
  size_t offset;
  DWORD recordSize;
};

#define LIST(key, type) {#key, offsetof(ModelData, p##key), sizeof(type)}

const ListInfo kLists[] = {
    LIST(PaperSize, PaperSizeRecord), LIST(OutPaperSize, OutputPaperRecord), LIST(MediaType, OptionParamItem),
    LIST(InTray, InTrayItem), LIST(OutputTray, OptionWideParamItem), LIST(MediaType_WeightUnitDev, OptionItem),
    LIST(MediaType_WeightUnitDoc, OptionItem), LIST(MediaWeight, MediaWeightRecord),
    LIST(MediaColor, OptionParamItem), LIST(Resolution, ResolutionRecord), LIST(StapleWidth, OptionWideParamItem),
    LIST(PerPageListStapleWidth, OptionWideParamItem), LIST(Combination, OptionParamItem),
    LIST(Folding, OptionWideParamItem), LIST(HolePunch, FinishingItem), LIST(OutputOrder, OutputOrderItem),
    LIST(PerPageListPrintType, OptionParamItem), LIST(PerPageListOutPaperSize, OptionParamItem),
    LIST(MediaPrePunched, OptionParamItem), LIST(Staple, FinishingItem), LIST(PerPageListStaple, OptionParamItem),
    LIST(PBCoverSize, CoverSizeRecord), LIST(OutputMethod, OptionWideParamItem), LIST(JobRetention, OptionItem),
    LIST(OvlForm_Location, OptionWideParamItem), LIST(Prof_Location, OptionWideParamItem),
    LIST(FCoverTray, OptionItem), LIST(BCoverTray, OptionItem), LIST(SeparatePageTray, OptionItem),
    LIST(OHPIntTray, OptionItem), LIST(PIFrontCover, OptionItem), LIST(PIBackCover, OptionItem),
    LIST(PerPageListPaperSrc, OptionItem), LIST(TabPaperPaperSize, TabPaperSizeRecord),
    LIST(Collate, CollationRecord), LIST(OHP_Interleave, OptionWideParamItem),
    LIST(PaperArrangement, OptionWideParamItem), LIST(MediaTypeList_Tray, TrayMediaRecord),
    LIST(NME_Density, OptionItem), LIST(Smoothing_op, OptionItem), LIST(Thinning_op, OptionItem),
    LIST(BindingEdge_MFP, OptionItem), LIST(DoubleSides, OptionItem), LIST(SelectColor, OptionItem),
    LIST(ThinningArea, OptionItem), LIST(PBCoverTray, OptionWideParamItem), LIST(FeedDirection, OptionWideParamItem),
    LIST(PerPageListFeedDirection, OptionWideParamItem), LIST(OutlineArea, OptionItem), LIST(PrintPosition, OptionItem),
    LIST(PerPageListGlossyMode, OptionParamItem), LIST(FCover, OptionItem), LIST(BCover, OptionItem),
    LIST(HDDSave, OptionWideParamItem), LIST(RGBConversion, OptionItem), LIST(RGBRender_Image, OptionItem),
    LIST(RGBRender_Graph, OptionItem), LIST(RGBRender_Text, OptionItem), LIST(ColAdj_ScrImage, OptionItem),
    LIST(ColAdj_ScrTextGraph, OptionItem), LIST(ZoomAuto, OptionItem), LIST(ColAdj_ColConf, OptionItem),
};

const BYTE* ListPointer(const ModelData* model, size_t offset) {
  const BYTE* list;
  std::memcpy(&list, reinterpret_cast<const BYTE*>(model) + offset, sizeof(list));
  return list;
}

// Records up to the first with an empty name (the name follows the 4-byte size).
DWORD CountRecords(const BYTE* list, DWORD recordSize) {
  DWORD n = 0;
  while (list[static_cast<size_t>(n) * recordSize + 4] != 0) ++n;
  return n;
}

LONG Long(const ModelData* model, size_t offset) {
  LONG value;
  std::memcpy(&value, reinterpret_cast<const BYTE*>(model) + offset, sizeof(value));
  return value;
}

}  // namespace

int PrintModelReport(ZpdFile* file, const char* name) {
  ModelData* model = LoadFeatureOptionLists(file);
  if (model == nullptr) {
    std::fprintf(stderr, "zpdinfo: no model data from %s\n", name);
    return 1;
  }
  // A data file none of whose keys is a model list is some other data file.
  bool anyList = false;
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
              model->MachineEncryption == 1 ? "AES" : model->MachineEncryption == 2 ? "DES" : "none",
              model->Country, model->FigureType ? "MFP" : "standard");

  std::string on, off;
  unsigned count = 0;
  for (const Switch& s : kSwitches) {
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
  std::printf("limits: copies %u-%u, zoom %d-%d%%, chapters up to %d, per-page lines %d, user paper %d x %d to %d x %d\n",
              model->Copies_Min, model->Copies_Max, model->Zoom_Min, model->Zoom_Max, model->ChapterMaxCnt,
              model->PPS_LVEditLines, model->UserPaper_MinWidth, model->UserPaper_MinLength,
              model->UserPaper_MaxWidth, model->UserPaper_MaxLength);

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
      for (DWORD e = 0; g->pEntries != nullptr && g->pEntries[e].szName[0] != 0; ++e)
        std::printf("  %s.%s: %s\n", g->szName, g->pEntries[e].szName, g->pEntries[e].szValue);
    }
  }
  FreeFeatureOptionLists(model);
  return 0;
}

int PrintConstraintReport(LPCWSTR path, const char* name) {
  ConstraintDataHeader header = {};
  LoadConstraintDataFromPath(path, &header);
  int status = 0;
  if (header.dwRecordCount == 0 && header.szVersionKey[0] == 0) {
    std::fprintf(stderr, "zpdinfo: %s gave no constraint data\n", name);
    status = 1;
  } else {
    std::printf("%s: %u relations, %u names, %u values, %u pairs, version %s\n", name, header.dwRecordCount,
                header.dwNameCount, header.dwValueCount, header.dwPairCount,
                std::strcmp(header.szVersionKey, CONSTRAINT_VERSION_KEY) == 0 ? header.szVersionText : "(none)");
    unsigned kinds[4] = {};
    for (DWORD k = 0; k < header.dwRecordCount; ++k) {
      const ConstraintDataEntry& row = ConstraintData.pRows[k];
      if (row.dwKind >= CONSTRAINT_KIND_FORCE && row.dwKind <= CONSTRAINT_KIND_PER_PAGE)
        ++kinds[row.dwKind - CONSTRAINT_KIND_FORCE];
      std::printf("  %u: kind %u on %s -> %s, %u names, %d values, %u pairs\n", k, row.dwKind,
                  ztool::Narrow(row.FirstText.szFeature, 32).c_str(), ztool::Narrow(row.SecondText.szItem, 32).c_str(),
                  row.byNameCount, row.nValueCount, row.byPairCount);
    }
    std::printf("  by kind: force %u, refuse %u, hint %u, per-page %u\n", kinds[0], kinds[1], kinds[2], kinds[3]);
  }
  FreeConstraintData(&header);
  return status;
}
