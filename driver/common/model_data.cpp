// The model-data record: its layout checks, the shared helpers of the loaders, the device
// information, the paper figure, the numeric ranges and the country, and the order in which
// LoadFeatureOptionLists builds everything.
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "model_data.h"
#include "model_internal.h"
#include "win/memory.h"
#include "zpd_reader.h"

// Every offset of the record, as the libraries of one build share it.
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
#define MD_AT(field, offset) static_assert(offsetof(ModelData, field) == (offset), #field)
// Each check spells out one offset by hand, so a field inserted, removed or resized breaks the
// build at the first field that moved, with that field's name as the message. Such a change means
// rebuilding every library that shares the record.
MD_AT(SeparatePagePrint, 0);
MD_AT(SeparatePagePrintDriver, 4);
MD_AT(Separator_HostName, 8);
MD_AT(Separator_AccessNum, 12);
MD_AT(OHP_Interleave, 16);
MD_AT(OHP_Interleave_op, 20);
MD_AT(Dlg_ColorAdjust, 24);
MD_AT(Dlg_ColorAdjustType, 28);
MD_AT(Fixed32, 32);
MD_AT(ColorSeparation, 36);
MD_AT(TonerSave, 40);
MD_AT(Point4Character, 44);
MD_AT(DiminBarcode, 48);
MD_AT(ImageCompression, 52);
MD_AT(QualityOption, 56);
MD_AT(Dnst_TonerSave, 60);
MD_AT(Dnst_DraftPrint, 64);
MD_AT(Smoothing, 68);
MD_AT(Smoothing_op, 72);
MD_AT(Thinning, 76);
MD_AT(Thinning_op, 80);
MD_AT(EdgeType, 84);
MD_AT(EdgeType_op, 88);
MD_AT(Pattern, 92);
MD_AT(ColorProfileSource, 96);
MD_AT(ColorAdjustIccProf, 100);
MD_AT(Dlg_ColorSetting, 104);
MD_AT(ColorSetting_DLMgr, 108);
MD_AT(ColorSetting_MngProf, 112);
MD_AT(ColAdj_DLMgr, 116);
MD_AT(ColAdj_MngProf, 120);
MD_AT(Fixed124, 124);
MD_AT(ColorProfile_FileName, 128);
MD_AT(PaperOption1, 132);
MD_AT(PaperOption2, 136);
MD_AT(SetCustomPaper_Device, 140);
MD_AT(DefMediaType_DocPaper1, 144);
MD_AT(DefMediaType_DocPaper2, 148);
MD_AT(DefMediaType_Finish, 152);
MD_AT(DefMediaType_Cover, 156);
MD_AT(DefMediaType_WaterMark, 160);
MD_AT(DefMediaType_Quality, 164);
MD_AT(OffsetSetting, 168);
MD_AT(Poster, 172);
MD_AT(PerPageSetting, 176);
MD_AT(PICover, 180);
MD_AT(PICover_InsertPage, 184);
MD_AT(MediaTypeDetail, 188);
MD_AT(MediaWeight, 192);
MD_AT(MediaColor, 196);
MD_AT(MediaPrePunched, 200);
MD_AT(JobOffset, 204);
MD_AT(BoxSave, 208);
MD_AT(Engine2in1, 212);
MD_AT(Chapter, 216);
MD_AT(ChapterMaxCnt, 220);
MD_AT(BookletPrint, 224);
MD_AT(BindingEdge, 228);
MD_AT(BindingShift, 232);
MD_AT(ImageShift, 236);
MD_AT(ImageShift_SwitchSetup, 240);
MD_AT(ImgShiftMFP_FrontO, 244);
MD_AT(ImgShiftMFP_BackO, 248);
MD_AT(ImgShiftMFP_BackI, 252);
MD_AT(ImageShiftType, 256);
MD_AT(Staple, 260);
MD_AT(StapleWidth, 264);
MD_AT(HolePunch, 268);
MD_AT(CenterStaple, 272);
MD_AT(CenterErase, 276);
MD_AT(Folding, 280);
MD_AT(AdhesiveBind, 284);
MD_AT(Trim, 288);
MD_AT(DivideOutput, 292);
MD_AT(OutputTray, 296);
MD_AT(OutputOrder, 300);
MD_AT(PileMode, 304);
MD_AT(Tandem, 308);
MD_AT(RingBinding, 312);
MD_AT(PerfectBinding, 316);
MD_AT(TABImageShift, 320);
MD_AT(PBCoverSize, 324);
MD_AT(PaperArrangement, 328);
MD_AT(BookletCentering, 332);
MD_AT(PPS_PaperSrc, 336);
MD_AT(PPS_MediaType, 340);
MD_AT(PPS_Staple, 344);
MD_AT(PPS_StapleWidth, 348);
MD_AT(PPS_FinishStapling, 352);
MD_AT(PPS_HolePunch, 356);
MD_AT(PPS_TabPaper, 360);
MD_AT(PPS_TabPosition, 364);
MD_AT(PPS_TabPaperSetting, 368);
MD_AT(Dlg_MediaType_DevStatus, 372);
MD_AT(PPS_InsertPage, 376);
MD_AT(PPS_EntryPaperName, 380);
MD_AT(FeedDirection, 384);
MD_AT(PPS_FeedDirection, 388);
MD_AT(PPS_PunchSetting, 392);
MD_AT(PPS_StapleSetting, 396);
MD_AT(PPS_TabTextColor, 400);
MD_AT(FCover_PaperProfile, 404);
MD_AT(BCover_PaperProfile, 408);
MD_AT(PPS_OutPaperSize, 412);
MD_AT(PPS_PaperProfile, 416);
MD_AT(Overlay_DlgType, 420);
MD_AT(SoftOverlay_DlgType, 424);
MD_AT(Overlay_Shared, 428);
MD_AT(PrinterOverlay_DLMgr, 432);
MD_AT(HeaderFooter, 436);
MD_AT(NumberDlg_Type, 440);
MD_AT(NumberDlg_Color, 444);
MD_AT(CopyProtect, 448);
MD_AT(CopyProtect_DlgTypeDriver, 452);
MD_AT(Overlay, 456);
MD_AT(PrinterOverlay_MgrType, 460);
MD_AT(PrinterOverlay_FileName, 464);
MD_AT(DateTimePage, 468);
MD_AT(HeaderFooterNumber_HeaderFooter, 472);
MD_AT(HeaderFooterNumber_Number, 476);
MD_AT(CopyProtect_DlgType, 480);
MD_AT(DateTimePage_DlgType, 484);
MD_AT(HeaderFooter_DlgType, 488);
MD_AT(DateTimeFont, 492);
MD_AT(DateTimeFontSize, 496);
MD_AT(DPE_PN_ChapterNum, 500);
MD_AT(DPE_PN_Font, 504);
MD_AT(DPE_PN_FontSize, 508);
MD_AT(PageNumberType, 512);
MD_AT(HeaderPosition, 516);
MD_AT(FooterPosition, 520);
MD_AT(CropMark, 524);
MD_AT(PrintWithBlack, 528);
MD_AT(AutoTrapping, 532);
MD_AT(BlackOverPrint, 536);
MD_AT(BlackOverPrint_op, 540);
MD_AT(SelectColor2Color, 544);
MD_AT(GlossyMode, 548);
MD_AT(EMFSpool, 552);
MD_AT(UserAuthentication, 556);
MD_AT(AccountTrack, 560);
MD_AT(PaperSourceTraySetting, 564);
MD_AT(PrintPosition, 568);
MD_AT(VLoomWebConnect, 572);
MD_AT(VLoomDataAdmin, 576);
MD_AT(VLoomPrnComplete, 580);
MD_AT(FirstSheetAll, 584);
MD_AT(HardSecurityMode, 588);
MD_AT(UserData, 592);
MD_AT(OutputMethodPreserve, 596);
MD_AT(ExcelJobCtrl, 600);
MD_AT(RectOutMode, 604);
MD_AT(EntryPaperName, 608);
MD_AT(Fixed612, 612);
MD_AT(ChkBlankRatio, 616);
MD_AT(AutoAcquireCustomPaper, 620);
MD_AT(EncryptionKey, 624);
MD_AT(FixSecurePrint, 628);
MD_AT(PopupUserSettingDlg, 632);
MD_AT(FixUserNamePassword, 636);
MD_AT(FixUserNamePasswordTargetAuth, 640);
// The field before this one is a 16-bit word at 640, so the LONGs from here on start at 642, 646
// and so forth, off their natural four-byte alignment. Widening that word would move everything
// behind it.
MD_AT(SecurePrintModeChoice, 642);
MD_AT(MediaTypeInfo, 646);
MD_AT(MediaType_WeightUnit, 650);
MD_AT(Paper_L_LargerThan_W, 654);
MD_AT(VerifyAuthentic, 658);
MD_AT(UserAuthentication_M, 662);
MD_AT(ColAdj_Smoothing, 666);
MD_AT(CustomPaperType, 670);
MD_AT(ConfirmFaxNumber, 674);
MD_AT(SaveBlankPaper, 678);
MD_AT(Fixed682, 682);
MD_AT(ImageShiftPrint, 686);
MD_AT(FCoverPrint, 690);
MD_AT(BCoverPrint, 694);
MD_AT(OHPPrint, 698);
MD_AT(AuthenticationServerSetting, 702);
MD_AT(AuthenticationVerify, 706);
MD_AT(PublicUserAuthentication, 710);
MD_AT(UserAuthentication2, 714);
MD_AT(AccountTrackSetting, 718);
MD_AT(MultiDepartmentMng, 722);
MD_AT(EmailNotify, 726);
MD_AT(TreeDomainName, 730);
MD_AT(ExpenseCode, 734);
MD_AT(ExpenseCodePassword, 738);
MD_AT(Watermark_DrawType, 742);
MD_AT(Dlg_MediaType, 746);
MD_AT(InterimAuthenticSetting, 750);
MD_AT(QZPJLVer, 754);
MD_AT(PPS_LVEditLines, 758);
MD_AT(UseDeviceLinkProfile, 762);
// The single bytes start here, at 762 + 4 = 766. Seven of them lead to MyTab_Management at 773,
// and the three flags at 777 to 779 bring the next LONG back to the aligned offset 780.
MD_AT(Reserved766, 766);
MD_AT(MyTab_Open, 767);
MD_AT(MyTab_Open_User, 768);
MD_AT(MyTab_Open_Client, 769);
MD_AT(MyTab_Edit, 770);
MD_AT(MyTab_Edit_User, 771);
MD_AT(MyTab_Edit_Client, 772);
MD_AT(MyTab_Management, 773);
MD_AT(MyTab_OpenGiven, 777);
MD_AT(MyTab_Open_UserGiven, 778);
MD_AT(MyTab_Open_ClientGiven, 779);
MD_AT(JobRetention, 780);
MD_AT(Collate, 784);
MD_AT(AddDevInfoToRec, 788);
MD_AT(SelectColorUI, 792);
MD_AT(FullBleed, 796);
MD_AT(Dlg_EasySet, 800);
MD_AT(UseLongLengthPaper, 804);
MD_AT(UseLargeCustomPaper, 808);
MD_AT(SnmpSetting, 812);
MD_AT(QRVXDriverUserPassword, 816);
MD_AT(WatermarkColor, 820);
MD_AT(Fixed824, 824);
MD_AT(DateTimePageColor, 828);
MD_AT(Fixed832, 832);
MD_AT(Fixed836, 836);
MD_AT(OverlayInfoColor, 840);
MD_AT(EntryPaperType, 844);
MD_AT(Rotate180, 848);
MD_AT(MediaPaperProfile, 852);
MD_AT(Dlg_DefaultMediaType, 856);
MD_AT(DeviceCustomPaperDlgOpen, 860);
MD_AT(DAPI_PrintSupport, 864);
MD_AT(Fixed868, 868);
MD_AT(Fixed872, 872);
// Twenty 16-bit fields fill 876 to 915. Copies and NME_StartNumber put the maximum first, the
// user-paper fields put the minimum first, which is why the range loaders are given both offsets
// instead of assuming neighbours.
MD_AT(Copies_Max, 876);
MD_AT(Copies_Min, 878);
MD_AT(UserPaper_Width_Min, 880);
MD_AT(UserPaper_Width_Max, 882);
MD_AT(UserPaper_Length_Min, 884);
MD_AT(UserPaper_Length_Max, 886);
MD_AT(PB_UserPaper_Width_Min, 888);
MD_AT(PB_UserPaper_Width_Max, 890);
MD_AT(PB_UserPaper_Length_Min, 892);
MD_AT(PB_UserPaper_Length_Max, 894);
MD_AT(UserLongLengthPaper_Width_Min, 896);
MD_AT(UserLongLengthPaper_Width_Max, 898);
MD_AT(UserLongLengthPaper_Length_Min, 900);
MD_AT(UserLongLengthPaper_Length_Max, 902);
MD_AT(UserLargePaper_Width_Min, 904);
MD_AT(UserLargePaper_Width_Max, 906);
MD_AT(UserLargePaper_Length_Min, 908);
MD_AT(UserLargePaper_Length_Max, 910);
MD_AT(NME_StartNumber_Max, 912);
MD_AT(NME_StartNumber_Min, 914);
MD_AT(PrintRatePPM, 916);
MD_AT(PrintRate, 920);
// One byte at 924 makes the following LONG start at the odd offset 925. Code that needs the
// address of such a field has to copy its bytes, as PutField's callers do.
MD_AT(PrintRateUnit, 924);
MD_AT(PrintableWidth, 925);
MD_AT(DevInfo_Staple, 929);
MD_AT(ColorDevice, 933);
MD_AT(PDLType_Major, 937);
MD_AT(PDLType_Minor, 939);
MD_AT(MachineEncryption, 941);
MD_AT(MachineInfoCount, 942);
// From this first pointer on, the offsets hold only with 8-byte pointers: 946 + 8 gives 954 for
// dmColor, whereas a 32-bit build would arrive at 950. That is why the whole table stands inside
// the 64-bit condition.
MD_AT(pMachineInfo, 946);
MD_AT(dmColor, 954);
MD_AT(FigureType, 955);
MD_AT(pPaperSize, 959);
MD_AT(UserPaper_MinWidth, 967);
MD_AT(UserPaper_MaxWidth, 971);
MD_AT(UserPaper_MinLength, 975);
MD_AT(UserPaper_MaxLength, 979);
// The arrays here are stored in the record itself, not behind pointers: four LONGs take 983 to
// 998, the 120-byte block 999 to 1118, and four more LONGs 1119 to 1134.
MD_AT(UserPaper_Area, 983);
MD_AT(UserPaper_Block, 999);
MD_AT(UserPaper_Words, 1119);
MD_AT(pOutPaperSize, 1135);
MD_AT(pMediaType, 1143);
MD_AT(pInTray, 1151);
MD_AT(pOutputTray, 1159);
MD_AT(pMediaType_WeightUnitDev, 1167);
MD_AT(pMediaType_WeightUnitDoc, 1175);
MD_AT(pMediaWeight, 1183);
MD_AT(pMediaColor, 1191);
MD_AT(pResolution, 1199);
MD_AT(Fixed1207, 1207);
MD_AT(Country, 1211);
MD_AT(ExcelJobCtrlDefault, 1215);
MD_AT(pStapleWidth, 1219);
MD_AT(pPerPageListStapleWidth, 1227);
MD_AT(pCombination, 1235);
MD_AT(pFolding, 1243);
MD_AT(pHolePunch, 1251);
MD_AT(pOutputOrder, 1259);
MD_AT(pPerPageListPrintType, 1267);
MD_AT(pPerPageListOutPaperSize, 1275);
MD_AT(pMediaPrePunched, 1283);
MD_AT(pStaple, 1291);
MD_AT(pPerPageListStaple, 1299);
MD_AT(pPBCoverSize, 1307);
MD_AT(pOutputMethod, 1315);
MD_AT(pJobRetention, 1323);
MD_AT(pOvlForm_Location, 1331);
MD_AT(pProf_Location, 1339);
MD_AT(pFCoverTray, 1347);
MD_AT(pBCoverTray, 1355);
MD_AT(pSeparatePageTray, 1363);
MD_AT(pOHPIntTray, 1371);
MD_AT(pPIFrontCover, 1379);
MD_AT(pPIBackCover, 1387);
MD_AT(pPerPageListPaperSrc, 1395);
MD_AT(pTabPaperPaperSize, 1403);
MD_AT(pCollate, 1411);
MD_AT(pOHP_Interleave, 1419);
MD_AT(pPaperArrangement, 1427);
MD_AT(pMediaTypeList_Tray, 1435);
MD_AT(pNME_Density, 1443);
MD_AT(pSmoothing_op, 1451);
MD_AT(pThinning_op, 1459);
MD_AT(pBindingEdge_MFP, 1467);
MD_AT(pUnusedBlock, 1475);
MD_AT(Dnst_Density_Max, 1483);
MD_AT(Dnst_Density_Min, 1487);
MD_AT(ColAdj_Brightness_Max, 1491);
MD_AT(ColAdj_Brightness_Min, 1495);
MD_AT(ColAdj_Contrast_Max, 1499);
MD_AT(ColAdj_Contrast_Min, 1503);
MD_AT(Zoom_Max, 1507);
MD_AT(Zoom_Min, 1511);
MD_AT(pDoubleSides, 1515);
MD_AT(DPE_PageNumStartPage_Max, 1523);
MD_AT(DPE_PageNumStartPage_Min, 1527);
MD_AT(DPE_PageNumStartNum_Max, 1531);
MD_AT(DPE_PageNumStartNum_Min, 1535);
MD_AT(DPE_PN_ChapterNumMax, 1539);
MD_AT(DPE_PN_ChapterNumMin, 1543);
MD_AT(CM_CornerLength_Max, 1547);
MD_AT(CM_CornerLength_Min, 1551);
MD_AT(CM_OffsetX_Max, 1555);
MD_AT(CM_OffsetX_Min, 1559);
MD_AT(CM_OffsetY_Max, 1563);
MD_AT(CM_OffsetY_Min, 1567);
MD_AT(pSelectColor, 1571);
MD_AT(pUnused1579, 1579);
MD_AT(ThinningArea, 1587);
MD_AT(pThinningArea, 1591);
MD_AT(CPE_StartNumber_Max, 1599);
MD_AT(CPE_StartNumber_Min, 1603);
MD_AT(PIFInsertPage_Max, 1607);
MD_AT(PIFInsertPage_Min, 1611);
MD_AT(PIBInsertPage_Max, 1615);
MD_AT(PIBInsertPage_Min, 1619);
MD_AT(PBCoverGlossyMode, 1623);
MD_AT(pPBCoverTray, 1627);
MD_AT(pFeedDirection, 1635);
MD_AT(pPerPageListFeedDirection, 1643);
MD_AT(FullBleed_PostCard, 1651);
MD_AT(Outline, 1655);
MD_AT(pOutlineArea, 1659);
MD_AT(pPrintPosition, 1667);
MD_AT(Chapter_Max, 1675);
MD_AT(PPS_GlossyMode, 1679);
MD_AT(PerPageNumber_Max, 1683);
MD_AT(PerPageNumber_Min, 1687);
MD_AT(PerPageListPIInsert_Max, 1691);
MD_AT(PerPageListPIInsert_Min, 1695);
MD_AT(PerPageListCaptionSize_Max, 1699);
MD_AT(PerPageListCaptionSize_Min, 1703);
MD_AT(pPerPageListGlossyMode, 1707);
MD_AT(pFCover, 1715);
MD_AT(pBCover, 1723);
MD_AT(TabPaperEjection, 1731);
MD_AT(SecurePrintId, 1735);
MD_AT(HDDSave, 1739);
MD_AT(PopupDocNameDlg, 1743);
MD_AT(pHDDSave, 1747);
MD_AT(FullBleedDepend, 1755);
MD_AT(pRGBConversion, 1759);
MD_AT(pRGBRender_Image, 1767);
MD_AT(pRGBRender_Graph, 1775);
MD_AT(pRGBRender_Text, 1783);
MD_AT(pColAdj_ScrImage, 1791);
MD_AT(pColAdj_ScrTextGraph, 1799);
MD_AT(PrintPositionDepend, 1807);
MD_AT(pZoomAuto, 1811);
MD_AT(EntryColorConf, 1819);
MD_AT(CCD_RGBDevLink, 1823);
MD_AT(pColAdj_ColConf, 1827);
MD_AT(SNMP_MIBResend, 1835);
MD_AT(SNMP_MIBResendTime, 1839);
#undef MD_AT
// The last field starts at 1839 and takes four bytes, which gives 1843. The equality also proves
// that the packing leaves no padding at the end.
static_assert(sizeof(ModelData) == MODEL_DATA_SIZE_64);
#endif

namespace model_detail {

// GPTR asks for fixed, zero-filled memory, so the returned value is usable directly as a pointer,
// and fields or list pointers that no loader sets read as 0 or null. A request for no bytes is
// raised to one. Null means the allocation failed.
void* AllocZeroed(size_t bytes) { return GlobalAlloc(GPTR, bytes == 0 ? 1 : bytes); }

// The counterpart of AllocZeroed: the block must come from GlobalAlloc. Null is accepted, so a
// list that was not loaded can be released without a test.
void FreeBlock(void* block) {
    if (block != nullptr) GlobalFree(block);
}

// A null file counts as empty, which makes a bounds check against this size reject any non-empty
// block.
DWORD FileSize(const ZpdFile* file) { return file != nullptr ? file->imageSize : 0; }

// Walks from the key's entry to its list header, then the index table, then the setting block, and
// hands over the pairs in file order. The result tells whether the key's entry could be read, not
// whether pairs were delivered: an empty or damaged list still gives true with no call or fewer
// calls of apply.
bool ForEachSettingPair(ZpdFile* file, const char* key, SettingPairFn apply, void* context) {
    const DWORD entryOffset = ZpdFindRecord(file, key);
    ZpdKeyEntry entry = {};
    if (!ZpdReadKeyEntry(file, entryOffset, &entry)) return false;
    ZpdListHeader header = {};
    if (!ZpdReadListHeader(file, entryOffset + ZPD_LIST_HEADER_DELTA, &header)) return true;
    if (header.count == 0 || header.indexTable == 0) return true;
    DWORD blockOffset = 0;
    ZpdSettingBlock block = {};
    // The header's count is tested for zero but not used as a loop limit: the first index entry
    // leads to the one block that is read. An offset of 0 means there is no block.
    if (!ZpdRead4(file, header.indexTable, &blockOffset) || blockOffset == 0) return true;
    if (ZpdReadAt(file, &block, sizeof(block), blockOffset) != sizeof(block)) return true;
    // The pairs must lie inside the file before any of them is read.
    const unsigned long long end = block.pairs + static_cast<unsigned long long>(block.count) * sizeof(ZpdSettingPair);
    // The end was computed in 64 bits, so a huge count cannot wrap round to a small offset and
    // pass this test. Once it passes, the 32-bit offsets formed in the loop cannot overflow
    // either, because they stay below a file size that fits a DWORD.
    if (block.count == 0 || block.pairs == 0 || end > FileSize(file)) return true;
    for (DWORD i = 0; i < block.count; ++i) {
        ZpdSettingPair pair = {};
        // A short read ends the walk, but the pairs already applied keep their effect.
        if (ZpdReadAt(file, &pair, sizeof(pair), block.pairs + i * static_cast<DWORD>(sizeof(pair))) != sizeof(pair))
            break;
        // The file may fill both arrays to the last byte. Ending them here gives the text
        // functions in the callbacks a terminator, at the cost of the last character of an
        // overlong text.
        pair.name[sizeof(pair.name) - 1] = 0;
        pair.value[sizeof(pair.value) - 1] = 0;
        // Both texts live in the local pair, so a callback has to convert or copy what it wants to
        // keep before it returns.
        apply(context, pair.name, pair.value);
    }
    return true;
}

}  // namespace model_detail

using namespace model_detail;

namespace {

// Fields are passed to the range loaders as byte offsets, because a WORD or LONG pointer into the
// packed record could be misaligned.
#define MD_OFF(field) offsetof(ModelData, field)

// Keeps the low 16 bits of value: 999 is stored as it is, while 70000 would become 4464 and -1
// would become 65535. The range loaders do not check for this.
void PutWord(ModelData* model, size_t offset, LONG value) {
    const WORD word = static_cast<WORD>(value);
    PutField(model, offset, &word, sizeof(word));
}

// A range whose maximum and minimum go to two 16-bit fields; an absent key stores nothing.
void LoadRange16(ZpdFile* file, ModelData* model, const char* key, size_t maxField, size_t minField) {
    LONG range[3];
    // LoadRangeByName has set the range to zeros when it fails, so storing regardless would
    // overwrite the two fields with 0. Returning here keeps what they held.
    if (!LoadRangeByName(file, key, range)) return;
    // The triple is ordered maximum, minimum, default: 999, 1, 1 stores 999 and 1, and the default
    // is dropped.
    PutWord(model, maxField, range[0]);
    PutWord(model, minField, range[1]);
}

// The long-length and large user-paper keys: the second minimum and maximum at the start of the
// range record.
void LoadSecondRange16(ZpdFile* file, ModelData* model, const char* key, size_t minField, size_t maxField) {
    const DWORD entryOffset = ZpdFindRecord(file, key);
    ZpdKeyEntry entry = {};
    ZpdListHeader header = {};
    // Entry and header are read as a test that the key exists and is readable; their contents are
    // not used, since the range record stands at a fixed distance from the entry.
    if (!ZpdReadKeyEntry(file, entryOffset, &entry) ||
        !ZpdReadListHeader(file, entryOffset + ZPD_LIST_HEADER_DELTA, &header))
        return;
    // These two words are read from the same offset as the triple of LoadRangeByName, but they
    // mean minimum first, maximum second. Using LoadRange16 for such a key would swap the limits.
    LONG words[2];
    if (ZpdReadAt(file, words, sizeof(words), entryOffset + ZPD_RANGE_DELTA) != sizeof(words)) return;
    PutWord(model, minField, words[0]);
    PutWord(model, maxField, words[1]);
}

// The ranges stored whether their key exists or not.
enum RangeRule : BYTE { RANGE_PLAIN, RANGE_ZOOM, RANGE_NOT_NEGATIVE, RANGE_MAX_ONLY };

// Unlike LoadRange16, this stores its result even when the key is absent. The rule then decides
// what the zeros of a missing key, or unusable values from the file, turn into.
void LoadRange32(ZpdFile* file, ModelData* model, const char* key, size_t maxField, size_t minField,
                 RangeRule rule = RANGE_PLAIN) {
    LONG range[3];
    // The result can be ignored because a failed call leaves zeros in range: RANGE_PLAIN then
    // stores 0 and 0, RANGE_ZOOM stores 400 and 25.
    LoadRangeByName(file, key, range);
    LONG maximum = range[0], minimum = range[1];
    if (rule == RANGE_ZOOM) {
        // The two limits are replaced independently and 0 counts as not given: 200 and 0 from the
        // file become 200 and 25.
        if (maximum <= 0) maximum = 400;
        if (minimum <= 0) minimum = 25;
    } else if (rule == RANGE_NOT_NEGATIVE) {
        // Here 0 is a valid limit and stays, so an absent key stores 0 and 0; a negative value
        // such as -1 becomes 1.
        if (maximum < 0) maximum = 1;
        if (minimum < 0) minimum = 1;
    }
    PutLong(model, maxField, maximum);
    // The RANGE_MAX_ONLY caller passes 0 as minField for want of a minimum field. Offset 0 is
    // SeparatePagePrint, so writing the minimum would destroy that setting.
    if (rule != RANGE_MAX_ONLY) PutLong(model, minField, minimum);
}

// Skips anything before the first digit, a minus sign included, so "-5" is read from the 5 on. A
// text without digits gives 0.
LONG NumberFromFirstDigit(const char* text) {
    while (*text != 0 && (*text < '0' || *text > '9')) ++text;
    return *text != 0 ? ParseDecimal(text) : 0;
}

// Receives the pairs of "DevInfo" one at a time. Names it does not know fall through all the tests
// without effect, and when a name occurs twice the later pair wins.
void ApplyDevInfoPair(void* context, const char* name, const char* value) {
    auto* model = static_cast<ModelData*>(context);
    if (SameText(name, "PrintRatePPM")) model->PrintRatePPM = ParseDecimal(value);
    if (SameText(name, "PrintRate")) model->PrintRate = ParseDecimal(value);
    if (SameText(name, "PrintRateUnit")) {
        // Any unit other than the three named ones gives 1. A file without this pair leaves the 0
        // from LoadDevInfo, so 0 means not given and 1 means given but not listed.
        model->PrintRateUnit = SameText(value, "CPS") ? 2 : SameText(value, "LPM") ? 3 : SameText(value, "IPM") ? 4 : 1;
    }
    if (SameText(name, "PrintableWidth")) model->PrintableWidth = ParseDecimal(value);
    // Any value other than TRUE counts as no, so a mistyped value has the same effect as a missing
    // pair.
    if (SameText(name, "Staple")) model->DevInfo_Staple = SameText(value, "TRUE") ? 1 : 0;
    if (SameText(name, "ColorDevice")) model->ColorDevice = SameText(value, "TRUE") ? 1 : 0;
    if (SameText(name, "PDLType")) {
        // "2.1" gives 2 and 1: the numbers that start at the first and at the second digit.
        model->PDLType_Major = 0;
        model->PDLType_Minor = 0;
        const char* first = value;
        while (*first != 0 && (*first < '0' || *first > '9')) ++first;
        // A value without a digit leaves both numbers at 0, the values set just above, even if an
        // earlier pair had filled them.
        if (*first != 0) {
            model->PDLType_Major = static_cast<WORD>(ParseDecimal(first));
            // The character after the first digit is at worst the terminator, so the second search
            // stays inside the text: "6" gives 6 and 0.
            model->PDLType_Minor = static_cast<WORD>(NumberFromFirstDigit(first + 1));
        }
    }
    // Three states: 0 when the file has no such pair, 1 for AES, 2 for any other value.
    if (SameText(name, "MachineEncryption")) model->MachineEncryption = SameText(value, "AES") ? 1 : 2;
    // These are the record's own codes, not those of DEVMODE: the Windows constant DMCOLOR_COLOR
    // is 2, but it is stored as 1 here, and any other text as 2. 0 means the pair was absent.
    // Translate the value before putting it into a DEVMODE.
    if (SameText(name, "dmColor")) model->dmColor = SameText(value, "DMCOLOR_COLOR") ? 1 : 2;
}

// The fields are cleared before the walk because ApplyDevInfoPair touches a field only when its
// pair occurs. A missing key or a damaged block therefore ends in zeros, and the walk's result
// needs no test.
void LoadDevInfo(ZpdFile* file, ModelData* model) {
    model->PrintRatePPM = 0;
    model->PrintRate = 0;
    model->PrintRateUnit = 0;
    model->PrintableWidth = 0;
    model->DevInfo_Staple = 0;
    model->ColorDevice = 0;
    model->PDLType_Major = 0;
    model->PDLType_Minor = 0;
    model->MachineEncryption = 0;
    model->dmColor = 0;
    ForEachSettingPair(file, "DevInfo", ApplyDevInfoPair, model);
}

void ApplyFigurePair(void* context, const char* name, const char* value) {
    auto* model = static_cast<ModelData*>(context);
    if (SameText(name, "FigureType")) model->FigureType = SameText(value, "MFP") ? 1 : 0;
}

// The type is 0 unless a "FigureType" pair says MFP; a missing key and an unknown type cannot be
// told apart afterwards.
void LoadPaperSizeFigure(ZpdFile* file, ModelData* model) {
    model->FigureType = 0;
    ForEachSettingPair(file, "PaperSizeFigure", ApplyFigurePair, model);
}

// The country is a bare number, not a name/value pair: the first index entry holds the file offset
// of one LONG. Any failure on the way returns early and leaves model->Country as it was.
void LoadCountry(ZpdFile* file, ModelData* model) {
    const DWORD entryOffset = ZpdFindRecord(file, "Country");
    ZpdKeyEntry entry = {};
    ZpdListHeader header = {};
    if (!ZpdReadKeyEntry(file, entryOffset, &entry) ||
        !ZpdReadListHeader(file, entryOffset + ZPD_LIST_HEADER_DELTA, &header) || header.count == 0)
        return;
    DWORD item = 0;
    LONG country = 0;
    if (!ZpdRead4(file, header.indexTable, &item) || item == 0) return;
    // The number is read into a local and then assigned as a member, because Country stands at the
    // odd offset 1211 and should not be filled through a pointer.
    if (ZpdReadAt(file, &country, sizeof(country), item) != sizeof(country)) return;
    model->Country = country;
}

// No target field is passed: the key text alone tells LoadOptionListByKey which list to build, so
// a misspelt key is not caught by the compiler.
void LoadList(ZpdFile* file, ModelData* model, const char* key) { LoadOptionListByKey(file, model, key); }

}  // namespace

// The result is cleared before the file is touched, and LoadRange32 depends on that because it
// ignores the return value. With a null result nothing is read.
BOOL LoadRangeByName(ZpdFile* file, LPCSTR key, LONG result[3]) {
    if (result == nullptr) return FALSE;
    result[0] = result[1] = result[2] = 0;
    const DWORD entryOffset = ZpdFindRecord(file, key);
    ZpdKeyEntry entry = {};
    ZpdListHeader header = {};
    if (!ZpdReadKeyEntry(file, entryOffset, &entry) ||
        !ZpdReadListHeader(file, entryOffset + ZPD_LIST_HEADER_DELTA, &header))
        return FALSE;
    // The triple goes through a local, so a read that fails halfway cannot leave a mixture of old
    // and new numbers in the caller's array.
    LONG triple[3];
    if (!ZpdReadTriple(file, entryOffset + ZPD_RANGE_DELTA, triple)) return FALSE;
    result[0] = triple[0];
    result[1] = triple[1];
    result[2] = triple[2];
    return TRUE;
}

// Runs in three stages: the feature switches, the ranges and lists that depend on them, then the
// return of the filled record. The caller owns it and releases it with FreeFeatureOptionLists.
ModelData* LoadFeatureOptionLists(ZpdFile* file) {
    auto* model = static_cast<ModelData*>(AllocZeroed(sizeof(ModelData)));
    // Running out of memory for the record is the one failure that returns null; what the later
    // loaders miss in the file does not stop the build.
    if (model == nullptr) return nullptr;
    // These passes must come before the rest: ExcelJobCtrl decides the default computed just
    // below, and DateTimePage_DlgType picks the key of the start-number range.
    LoadFeatureSettings(file, model);
    LoadFeatureUISettings(file, model);
    LoadMyTabSettings(file, model);
    // The spreadsheet job control of a user who never chose: on, unless the model data has its own
    // "ExcelJobCtrl" key, whose feature switch then decides. Every library reads this one default.
    model->ExcelJobCtrlDefault = ZpdFindRecord(file, "ExcelJobCtrl") ? (model->ExcelJobCtrl ? 1 : 0) : 1;

    // The order matters: the tray media list copies the input trays, the per-page output sizes
    // look up the output papers, and "ALL_InTray" renumbers the paper sources before the tray
    // lists read them.
    LoadRange16(file, model, "Copies", MD_OFF(Copies_Max), MD_OFF(Copies_Min));
    // Pay attention to the argument order in these calls: LoadRange16 takes the maximum's offset
    // first, although the record stores the minimum first for user paper.
    LoadRange16(file, model, "UserPaper_Width", MD_OFF(UserPaper_Width_Max), MD_OFF(UserPaper_Width_Min));
    LoadRange16(file, model, "UserPaper_Length", MD_OFF(UserPaper_Length_Max), MD_OFF(UserPaper_Length_Min));
    LoadRange16(file, model, "PB_UserPaper_Width", MD_OFF(PB_UserPaper_Width_Max), MD_OFF(PB_UserPaper_Width_Min));
    LoadRange16(file, model, "PB_UserPaper_Length", MD_OFF(PB_UserPaper_Length_Max), MD_OFF(PB_UserPaper_Length_Min));
    // LoadSecondRange16 takes the offsets the other way round, minimum before maximum, matching
    // the order of the words in the file. Both parameters are size_t, so the compiler would not
    // notice a swap.
    LoadSecondRange16(file, model, "UserLongLengthPaper_Width", MD_OFF(UserLongLengthPaper_Width_Min),
                      MD_OFF(UserLongLengthPaper_Width_Max));
    LoadSecondRange16(file, model, "UserLongLengthPaper_Length", MD_OFF(UserLongLengthPaper_Length_Min),
                      MD_OFF(UserLongLengthPaper_Length_Max));
    LoadSecondRange16(file, model, "UserLargePaper_Width", MD_OFF(UserLargePaper_Width_Min),
                      MD_OFF(UserLargePaper_Width_Max));
    LoadSecondRange16(file, model, "UserLargePaper_Length", MD_OFF(UserLargePaper_Length_Min),
                      MD_OFF(UserLargePaper_Length_Max));
    // Dialog type 3 has its own key. If the chosen key is absent, the other one is not tried and
    // both fields keep their value.
    LoadRange16(file, model, model->DateTimePage_DlgType == 3 ? "NME2_StartNumber" : "NME_StartNumber",
                MD_OFF(NME_StartNumber_Max), MD_OFF(NME_StartNumber_Min));
    LoadList(file, model, "NME_Density");
    LoadDevInfo(file, model);
    LoadList(file, model, "MachineInfo");
    LoadPaperSizeFigure(file, model);
    // The array is walked from left to right, so its order is part of the logic: "ALL_InTray" has
    // to stand before "MediaTypeList_Tray". A new key belongs behind the keys whose lists it
    // reads.
    for (const char* key :
         {"PaperSize", "OutPaperSize", "MediaType", "InTray", "ALL_InTray", "MediaTypeList_Tray", "OutputTray",
          "MediaType_WeightUnitDev", "MediaType_WeightUnitDoc", "MediaWeight", "MediaColor", "Resolution"})
        LoadList(file, model, key);
    LoadCountry(file, model);
    // "PerPageListOutPaperSize" relies on the "OutPaperSize" list from the loop above. The
    // "Staple" and "HolePunch" rows leave here without their replacement columns, which
    // ApplyBuiltInFinishingPositions adds later.
    for (const char* key : {"Combination", "Folding", "HolePunch", "OutputOrder", "PerPageListPrintType",
                            "PerPageListOutPaperSize", "MediaPrePunched", "Staple", "PerPageListStaple", "PBCoverSize"})
        LoadList(file, model, key);
    model->Fixed1207 = 0;
    // The tray keys in this group look up paper-source numbers, so the loop must not move ahead of
    // the one that loads "ALL_InTray".
    for (const char* key :
         {"OutputMethod", "JobRetention", "OvlForm_Location", "Prof_Location", "FCoverTray", "BCoverTray",
          "SeparatePageTray", "OHPIntTray", "PIFrontCover", "PIBackCover", "PerPageListPaperSrc", "TabPaperPaperSize",
          "Collate", "OHP_Interleave", "PaperArrangement", "Smoothing_op", "Thinning_op"})
        LoadList(file, model, key);
    // The plain rule stores the limits as the file gives them, so a negative minimum such as -50
    // survives. RANGE_NOT_NEGATIVE would turn it into 1.
    LoadRange32(file, model, "Dnst_Density", MD_OFF(Dnst_Density_Max), MD_OFF(Dnst_Density_Min));
    LoadRange32(file, model, "ColAdj_Brightness", MD_OFF(ColAdj_Brightness_Max), MD_OFF(ColAdj_Brightness_Min));
    LoadRange32(file, model, "ColAdj_Contrast", MD_OFF(ColAdj_Contrast_Max), MD_OFF(ColAdj_Contrast_Min));
    LoadRange32(file, model, "DPE_PageNumStartPage", MD_OFF(DPE_PageNumStartPage_Max),
                MD_OFF(DPE_PageNumStartPage_Min));
    LoadRange32(file, model, "DPE_PageNumStartNum", MD_OFF(DPE_PageNumStartNum_Max), MD_OFF(DPE_PageNumStartNum_Min));
    LoadList(file, model, "BindingEdge_MFP");
    // This is the one range that gets usable limits without its key: 400 and 25 instead of zeros.
    LoadRange32(file, model, "Zoom", MD_OFF(Zoom_Max), MD_OFF(Zoom_Min), RANGE_ZOOM);
    for (const char* key : {"DoubleSides", "SelectColor", "ThinningArea"}) LoadList(file, model, key);
    LoadRange32(file, model, "CPE_StartNumber", MD_OFF(CPE_StartNumber_Max), MD_OFF(CPE_StartNumber_Min));
    // A missing key gives 0 and 0 here, not 1 and 1, since the replacement applies to negative
    // numbers.
    LoadRange32(file, model, "PIFInsertPage", MD_OFF(PIFInsertPage_Max), MD_OFF(PIFInsertPage_Min), RANGE_NOT_NEGATIVE);
    LoadRange32(file, model, "PIBInsertPage", MD_OFF(PIBInsertPage_Max), MD_OFF(PIBInsertPage_Min), RANGE_NOT_NEGATIVE);
    for (const char* key : {"PBCoverTray", "FeedDirection", "PerPageListFeedDirection"}) LoadList(file, model, key);
    LoadRange32(file, model, "PerPageNumber", MD_OFF(PerPageNumber_Max), MD_OFF(PerPageNumber_Min));
    LoadRange32(file, model, "PerPageListPIInsert", MD_OFF(PerPageListPIInsert_Max), MD_OFF(PerPageListPIInsert_Min),
                RANGE_NOT_NEGATIVE);
    LoadRange32(file, model, "PerPageListCaptionSize", MD_OFF(PerPageListCaptionSize_Max),
                MD_OFF(PerPageListCaptionSize_Min), RANGE_NOT_NEGATIVE);
    LoadList(file, model, "PerPageListGlossyMode");
    LoadRange32(file, model, "CM_CornerLength", MD_OFF(CM_CornerLength_Max), MD_OFF(CM_CornerLength_Min));
    LoadRange32(file, model, "CM_OffsetX", MD_OFF(CM_OffsetX_Max), MD_OFF(CM_OffsetX_Min));
    LoadRange32(file, model, "CM_OffsetY", MD_OFF(CM_OffsetY_Max), MD_OFF(CM_OffsetY_Min));
    LoadList(file, model, "OutlineArea");
    // The 0 is a placeholder, not a field to fill: the record has Chapter_Max but no matching
    // minimum, and RANGE_MAX_ONLY keeps LoadRange32 from writing to that offset.
    LoadRange32(file, model, "Chapter", MD_OFF(Chapter_Max), 0, RANGE_MAX_ONLY);
    for (const char* key : {"PrintPosition", "FCover", "BCover", "HDDSave", "RGBConversion", "RGBRender_Image",
                            "RGBRender_Graph", "RGBRender_Text", "ColAdj_ScrImage", "ColAdj_ScrTextGraph", "ZoomAuto",
                            "ColAdj_ColConf", "StapleWidth", "PerPageListStapleWidth"})
        LoadList(file, model, key);
    // A non-null result does not promise that any key was found. Users of the record have to
    // expect null list pointers and zero ranges.
    return model;
}
