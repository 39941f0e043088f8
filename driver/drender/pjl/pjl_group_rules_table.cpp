// The job-header group rules as data: one row per group name, its rule in the small rule language of
// pjl_group_rules.cpp. Statements are separated by ";" and each runs on its own; inside one, the
// branches "cond ? actions" separated by " else " are tried in order and the first that holds acts.
// Actions: an entry name, "@" (the entry named like the group), "-" (nothing), a switch
// "{value: 1=Name 2..4=Name 5,7=Name *=Name}" or a "$" service. Names in conditions are settings keys
// of OEMDEV, "M.<key>" model data values, or the words of the evaluator (v1, hide, custom, list, hf,
// cpc, ovl, cpdrv1, binding, srcauto, prepunched, ppos, custno). A value the model data names is
// written by its name ("nDuplex=PrintKind_Booklet", "NupKind_2x2..NupKind_4x4"; zpdc --enums), a
// value it does not name by its number.
#include "pjl_group_rules_table.h"

// Maps each job-header group to a rule text that turns job settings and model data into the
// entries to send. Branch order matters: narrow conditions stand before broad ones, and a rule
// without a matching branch or "else" sends nothing. With bJobOffset, bCollate and bOffset_SortOn
// all 1, JobOffset sends JobOffsetON from its first statement and CopiesOffset from its second;
// with bJobOffset 0, just JobOffsetOFF. Adjacent literals join without a separator, so a split
// rule must carry its own space, or none inside a comma list, as in BindingEdge. The null row must
// stay last, since it ends the table.
const PjlGroupRule kPjlGroupRules[] = {
    // Job, output method and authentication.
    {"JobName", "JobNameAuto"},
    {"QzDriver", "v1 ? - else @"},
    {"JobRetention",
     "{nOutputMethod: OutputMethodKind_Normal=NormalPrint 1=StoreJob 2=PrintHold "
     "OutputMethodKind_Secure=SecurePrint 4=ProofPrint 5=SaveBox 6=SaveBoxAndPrint}"},
    {"OutputMethod",
     "nOutputMethod=OutputMethodKind_Secure ? SecurePrint; nOutputMethod=OutputMethodKind_Secure "
     "&& M.SecurePrintId ? SecurePrintId; nOutputMethod=OutputMethodKind_Secure && !hide ? "
     "SecPassword; {nOutputMethod: OutputMethodKind_Normal=NormalPrint "
     "OutputMethodKind_Box=SaveBox 8=SaveBoxAndPrint OutputMethodKind_Delayed=WaitMode "
     "OutputMethodKind_Sample=ProofAndPrint 11=TouchAndPrint 12=ProofAndPrint_1stSheet "
     "13=HoldPrint}"},
    {"BoxHold", "nOutputMethod=OutputMethodKind_Box,8 ? BoxNum BoxFileName"},
    {"HostName", "@"},
    {"EmailNotify", "bEmailNotify ? EmailNotifyON else EmailNotifyOFF"},
    {"AccessNumber", "M.AccountTrackSetting && !M.MultiDepartmentMng ? @"},
    {"Collate", "dmCollate=1 || bCollate ? CollateON $collate else CollateOFF"},
    {"Tandem", "bTandem ? TandemON else TandemOFF"},

    // Colour and quality.
    {"SelectColor", "{nColorMode: ColorMode_Auto,ColorMode_2Color,ColorMode_FullColor,4=FullColor *=GrayScale}"},
    {"SelectColorMFP",
     "{nColorMode: ColorMode_Auto,4=FullColor ColorMode_2Color=2Color "
     "ColorMode_FullColor=ForcedFullColor *=GrayScale}"},
    {"TwoColors",
     "nColorMode=ColorMode_2Color ? {nSelectTwoColors: 1=BlackGreen 2=BlackBlue 3=BlackCyan "
     "4=BlackMagenta 5=BlackYellow *=BlackRed}"},
    {"Resolution", "$resolution"},
    {"ColorSeparation", "bColorSeparation ? ColorSeparationON else ColorSeparationOFF"},
    {"TonerSave", "bTonerSave ? TonerSaveON else bDraftPrint ? DraftPrintON else TonerSaveOFF"},
    {"Thinning",
     "!bThinning ? ThinningOFF else {nThinning: 1=ThinningLEVEL1 2=ThinningLEVEL2 3=ThinningLEVEL3 "
     "4=ThinningLEVEL4}"},
    {"ThinningArea", "bThinning && M.ThinningArea ? {nThinningArea: 0=ThinningArea_Text 1=ThinningArea_All}"},
    {"Point4Character", "bPoint4Char ? Point4CharacterON else Point4CharacterOFF"},
    {"DiminBarcode", "bDiminBarcode ? DiminBarcodeON else DiminBarcodeOFF"},
    {"LowDensity",
     "bTonerSave || bDraftPrint ? - else {nMonoDensity: -5=LowDensityLevel1 -4=LowDensityLevel2 "
     "-3=LowDensityLevel3 -2=LowDensityLevel4 -1=LowDensityLevel5 1=LowDensityLevel7 "
     "*=LowDensityLevel6}"},
    {"ColorSetting",
     "{nColorMatch: ColorMatch_Auto=Color_Auto ColorMatch_Doc=Color_Doc "
     "ColorMatch_Photo=Color_Photo ColorMatch_Presen=Color_Presen ColorMatch_DTP=Color_DTP "
     "ColorMatch_Web=Color_Web ColorMatch_CAD=Color_CAD ColorMatch_ICM=Color_ICM "
     "ColorMatch_Custom=Color_Custom ColorMatch_Disable=Color_Disable}"},
    {"Img_RGBProf", "custom ? {nImageRGBColor: 0=Img_DeviceRGB *=Img_sRGB} else $list"},
    {"Img_RGBColorMatch",
     "cpdrv1 && bCopyProtect && nCPE_CP_Color!=1 ? Img_Vivid else custom ? "
     "{ColorImage.nColorChg: 0=Img_Vivid *=Img_Photographic} else $list"},
    {"Img_RGBGray",
     "cpdrv1 && bCopyProtect && nCPE_CP_Color=1 ? Img_BandG else custom ? "
     "{ColorImage.nMkBlack: 0=Img_4Color 1=Img_BandG *=Img_BlackOnly} else $list"},
    {"Img_Halftone", "custom ? {ColorImage.nScreen: 0=Img_UltraDetail 1=Img_Detail *=Img_Smooth} else $list"},
    {"Text_RGBProf", "custom ? {nCharRGBColor: 0=Text_DeviceRGB *=Text_sRGB} else $list"},
    {"Text_RGBColorMatch", "custom ? {ColorChar.nColorChg: 0=Text_Vivid *=Text_Photographic} else $list"},
    {"Text_RGBGray", "custom ? {ColorChar.nMkBlack: 0=Text_4Color 1=Text_BandG *=Text_BlackOnly} else $list"},
    {"Text_Halftone", "custom ? {ColorChar.nScreen: 0=Text_UltraDetail 1=Text_Detail *=Text_Smooth} else $list"},
    {"Graphics", "custom ? {nColorGraphics: 0=Graph_MatchText *=Graph_MatchImage} else $list"},
    {"Graph_RGBProf", "custom ? {nGraphicsRGBColor: 0=Graph_DeviceRGB *=Graph_sRGB} else $list"},
    {"Graph_RGBColorMatch", "custom ? {ColorGraphics.nColorChg: 0=Graph_Vivid *=Graph_Photographic} else $list"},
    {"Graph_RGBGray",
     "custom ? {ColorGraphics.nMkBlack: 0=Graph_4Color 1=Graph_BandG *=Graph_BlackOnly} "
     "else $list"},
    {"Graph_Halftone",
     "custom ? {ColorGraphics.nScreen: 0=Graph_UltraDetail 1=Graph_Detail *=Graph_Smooth} "
     "else $list"},
    {"HPProfile", "custom ? {nCommonRGBColor: 0=HPProfile_None *=HPProfile_sRGB} else $list"},
    {"Img_Edge", "custom ? {bImageEdgeEnhance: 0=Img_EdgeOFF *=Img_EdgeON} else list ? $list else Img_EdgeOFF"},
    {"Text_Edge",
     "custom ? {bCharEdgeEnhance: 0=Text_EdgeOFF *=Text_EdgeON} else list ? $list else "
     "bTonerSave ? Text_EdgeON else Text_EdgeOFF"},
    {"Graph_Edge",
     "custom ? {bGraphEdgeEnhance: 0=Graph_EdgeOFF *=Graph_EdgeON} else list ? $list else "
     "bTonerSave ? Graph_EdgeON else Graph_EdgeOFF"},
    {"EdgeType_op", "M.EdgeType_op && !bEdgeType ? EdgeA else M.EdgeType_op ? {nEdgeType: 1=EdgeC 2=EdgeD *=EdgeB}"},
    {"QualityAdjustMode", "ColorAdjustMFP.nMatchSettings=1 ? QAM_Detail else QAM_Simple"},
    {"ColAdj_MatchBalance",
     "ColorAdjustMFP.nMatchSettings=1 ? {ColorAdjustMFP.EachEtc.nMatchBalance: "
     "1=Each_MB_Auto 3=Each_MB_Photo *=Each_MB_Text}"},
    {"ColAdj_ScreenSmooth",
     "ColorAdjustMFP.nMatchSettings=1 ? {ColorAdjustMFP.EachEtc.nScreenSmooth: "
     "1=Each_SS_Auto 3=Each_SS_Photo *=Each_SS_Text}"},
    {"Smoothing",
     "bSmoothing ? {nSmoothing: 1=SmoothingType1 2=SmoothingType2 3=SmoothingType3 *=SmoothingOFF} "
     "else SmoothingOFF"},
    {"GlossyMode", "M.GlossyMode ? {bGlossyMode: 0=GlossyModeOFF *=GlossyModeON}"},

    // Paper, trays and media.
    {"Orientation", "nOrientation=2 ? Landscape else Portrait"},
    {"OutPaperSize", "@; custno=10..29 ? CustomPaperName"},
    {"PrintPositionSetting",
     "M.PrintPosition && ppos ? {nPrintPosition: 1=PrnPos_Center 2=PrnPos_BackEdge "
     "*=PrnPos_TopEdge}"},
    {"InTray", "@"},
    {"MediaType", "@"},
    {"MediaWeight", "@"},
    {"MediaColor", "@"},
    {"OutputTray", "@"},
    {"UserMediaName", "@"},
    {"MediaType_cb", "$mediatype"},
    {"MediaPrepunched", "M.MediaTypeDetail && prepunched ? Punch_ON else M.MediaTypeDetail ? Punch_OFF"},
    {"PaperOption1", "M.PaperOption1 && bPaperOption1 ? PaperOption1ON else M.PaperOption1 ? PaperOption1OFF"},
    {"PaperArrangement", "M.PaperArrangement ? @"},
    {"TrayChain", "srcauto ? TrayChainYES else TrayChainNO"},
    {"TrayMapping", "TrayMappingOFF"},
    {"WithHeaderPage", "-"},
    {"FrontCover",
     "!bFrontCover || M.FCoverPrint ? FrontCoverOFF else {nFrontCoverMode: 4=Blank_Fcover_PJL "
     "5=Print_Fcover_PJL *=FrontCoverOFF}"},
    {"BackCover",
     "!bBackCover || M.BCoverPrint ? BackCoverOFF else {nBackCoverMode: 4=Blank_Bcover_PJL "
     "5=Print_Bcover_PJL *=BackCoverOFF}"},
    {"FrontCoverUserMediaName", "bFrontCover && !M.FCoverPrint ? @"},
    {"BackCoverUserMediaName", "bBackCover && !M.BCoverPrint ? @"},
    {"PIFrontCover", "!CoverMFP.bPIFCover ? PIFrontCoverOFF else $pitray(PIF,CoverMFP.nPIFCoverTray)"},
    {"PIFrontPage", "CoverMFP.bPIFCover && CoverMFP.nPIFCoverNum>1 ? @"},
    {"PIBackCover", "!CoverMFP.bPIBCover ? PIBackCoverOFF else $pitray(PIB,CoverMFP.nPIBCoverTray)"},
    {"PIBackPage", "CoverMFP.bPIBCover && CoverMFP.nPIBCoverNum>1 ? @"},
    {"OHP_Interleave",
     "!bOHP || M.OHPPrint ? OHP_InterleaveOFF else {nOHPMode: 1=Blank_OHPInt 2=Duplicate_OHPInt "
     "*=OHP_InterleaveOFF}"},

    // Layout and finishing.
    {"Nup",
     "bNup && nNup!=NupKind_2x2..NupKind_4x4 ? {nNup: NupKind_2up=2up NupKind_4up=4up NupKind_6up=6up "
     "NupKind_9up=9up NupKind_16up=16up}"},
    {"BindingEdge",
     "{binding: BindingPosition_LongEdgeRight,BindingPosition_ShortEdgeRight,"
     "BindingPosition_RightBinding=RightBinding "
     "BindingPosition_LongEdgeTop,BindingPosition_ShortEdgeTop,BindingPosition_TopBinding=TopBinding "
     "*=LeftBinding}"},
    {"Duplex",
     "nDuplex=PrintKind_Simplex ? DuplexOFF else nDuplex=PrintKind_Booklet,PrintKind_Booklet_Noreduction "
     "&& M.BookletPrint ? DuplexON else nDuplex=PrintKind_Booklet,PrintKind_Booklet_Noreduction ? "
     "DuplexOFF else DuplexON"},
    {"Layout",
     "bLayout ? {nLayoutMode: 1=LayoutRpt2in1 2=TwoRepeatR_L 3=TwoRepeatR_R 4=TwoRepeatR_U "
     "5=TwoRepeatR_D *=LayoutNormal2in1} else nDuplex=PrintKind_Booklet,PrintKind_Booklet_Noreduction && "
     "!M.BookletPrint ? LayoutBooklet4in1 else bMusenToji ? LayoutAdhesive else LayoutNormal"},
    {"Rotate180", "M.Rotate180=2 && bRotate180 ? Rotate180_ON else M.Rotate180=2 ? Rotate180_OFF"},
    {"Chapter", "!bChapterMode || !szChapterPage ? ChapterOFF else $chapter ChapterON"},
    {"ImageShift",
     "M.ImageShiftPrint ? - else !bImgShift ? ImageShiftOFF else M.ImageShift_SwitchSetup && "
     "nImgShiftSetting=1 ? ImgShiftMFP_Printer else ImgShiftMFP_Driver"},
    {"Staple", "$staple"},
    {"StapleWidth",
     "bStaple && nStapleMode=StapleMode_TwoStaplesLeft..StapleMode_TwoStaplesTop ? {nStapleWidth: "
     "2=StapleWidthNarrow 1=StapleWidthMidlle *=StapleWidthWide}"},
    {"Finish",
     "bStaple ? {nStapleMode: StapleMode_OneStapleLeftTop=FinishLeft1Point "
     "StapleMode_OneStapleRightTop=FinishRight1Point "
     "StapleMode_TwoStaplesLeft..StapleMode_TwoStaplesTop=FinishAny2Point "
     "StapleMode_TwoStaplesCenter=CenterStaple *=FinishNone} else bCenterStapleFold ? CenterStaple else "
     "FinishNone"},
    {"HolePunch",
     "bPunch ? {nPunchNum: 2,HolePunchMode_ThreeHolesLeft..HolePunchMode_ThreeHolesTop=ThreeHoles "
     "3,HolePunchMode_FourHolesLeft..HolePunchMode_FourHolesTop=FourHoles 13..15=StreamHoles "
     "HolePunchMode_HolePunchOFF=HolePunchOFF 16..255=HolePunchOFF *=TwoHoles} else HolePunchOFF"},
    {"Trim", "bTrim ? TrimON else TrimOFF"},
    {"PileMode", "bPileMode ? PileModeON else PileModeOFF"},
    {"JobOffset",
     "!bJobOffset ? JobOffsetOFF else JobOffsetON; bJobOffset && bCollate && bOffset_SortOn=1 ? "
     "CopiesOffset else bJobOffset && bCollate && bOffset_SortOnSheetsCopies=1 ? CopiesOffset "
     "SheetsOffset else bJobOffset ? SheetsOffset"},
    {"OutputOrder", "{nOutputMode: 1=FaceDownNOne OutputOrderKind_FaceUp=FaceUpNOne 3=FaceUpOneN *=FaceDownOneN}"},
    {"CenterErase", "bCenterErase=1 ? CenterEraseON else CenterEraseOFF"},
    {"Folding",
     "bFolding ? {nFoldingMode: FoldMode_Fold_ZFoldHalf=Z_Fold2 2=Z_Fold1 3=FoldCntrFoldIn "
     "FoldMode_Fold_BiFold=HalfFoldOut FoldMode_Fold_CFold=LetterFoldIn 6=LetterFoldOut 7=ZigzagFoldIn "
     "FoldMode_Fold_ZFold=ZigzagFoldOut 9=DParallelFoldIn 10=DParallelFoldOut 11=GateFoldIn "
     "12=GateFoldOut 13=MLetterFoldIn 14=MLetterFoldOut 15=MHalfFold *=HalfFoldIn} else "
     "bCenterStapleFold ? FoldCntrFoldIn else FoldingOFF"},
    {"DivideFinish", "bPageLoop ? @"},
    {"PerfectBindMode", "!bPerfectBinding ? PBMode_OFF else nCoverMode=3,4 ? PBMode_ON else PBMode_ExceptNin1"},
    {"PBUserMediaName", "bPerfectBinding && nCoverTray=1..11 ? @"},
    {"TABImageShift", "bTABImageShift ? TABImageShift_ON else TABImageShift_OFF"},
    {"RectOutMode", "bRectOutMode ? RectOutModeON else RectOutModeOFF"},
    {"RingBindMode", "bRingBinding ? RBMode_ON else RBMode_OFF"},
    {"RB_FrontFace",
     "bRingBinding && nDuplex=PrintKind_Simplex,PrintKind_Duplex ? {bRB_FrontFace: "
     "0=RB_FrontFaceOut *=RB_FrontFaceIn}"},
    {"RB_BackFace",
     "bRingBinding && nDuplex=PrintKind_Simplex,PrintKind_Duplex ? {bRB_BackFace: 0=RB_BackFaceOut "
     "*=RB_BackFaceIn}"},

    // Stamps and numbering.
    {"DateStamp",
     "v1 && hf && DateTimePageNo.bDateTime ? {DateTimePageNo.nDT_PagetoPrint: 2=DateStampFrntCvr "
     "*=DateStampAllPages} else v1 ? DateStampNone"},
    {"DPE_DateTime", "v1 ? - else DateTimePageNo.bDateTime ? DPE_DateTimeON else DPE_DateTimeOFF"},
    {"DPE_DateTimeDate", "!v1 && DateTimePageNo.bDateTime ? @"},
    {"DPE_DateTimeTime", "!v1 && DateTimePageNo.bDateTime ? @"},
    {"DPE_DateTimePagetoPrint",
     "!v1 && DateTimePageNo.bDateTime ? {DateTimePageNo.nDT_PagetoPrint: "
     "2=DPE_DateTime1stPageOnly *=DPE_DateTimeAllPages}"},
    {"DPE_DateTimePosition", "!v1 && DateTimePageNo.bDateTime ? $pos(DPE_DateTime,DateTimePageNo.nDT_Position)"},
    {"DPE_DateTimeColor", "!v1 && DateTimePageNo.bDateTime ? $color(DPE_DateTime,DateTimePageNo.nDT_Color)"},
    {"PageStamp",
     "bHeadFooter && bPageStamp ? {nPageStampMode: 1=PageStampNoFrntCvr 2=PageStampNoCvr "
     "*=PageStampAllPages} else !v1 ? PageStampNone"},
    {"DPE_PageNumSkipPages",
     "M.DateTimePage_DlgType=2 && DateTimePageNo.bPageNo ? {DateTimePageNo.nPN_PrintCover: "
     "1=DPE_PageNumSkip1st 2=DPE_PageNumSkip1stLast *=DPE_PageNumSkipNoPages}"},
    {"DPE_PageNumber",
     "M.DateTimePage_DlgType=1 && DateTimePageNo.bPageNo && DateTimePageNo.bPN_PrintCoverCK ? "
     "{DateTimePageNo.nPN_PrintCover: 2=DPE_PageNumPrintBCover *=DPE_PageNumPrintFBCover} else "
     "M.DateTimePage_DlgType=1 && DateTimePageNo.bPageNo ? DPE_PageNumPrintNotCover else "
     "M.DateTimePage_DlgType=1 && !v1 ? DPE_PageNumberOFF"},
    {"DPE_PageNumPosition", "!v1 && DateTimePageNo.bPageNo ? $pos(DPE_PageNum,DateTimePageNo.nPN_PrintNumPos)"},
    {"DPE_PageNumColor", "!v1 && DateTimePageNo.bPageNo ? $color(DPE_PageNum,DateTimePageNo.nPN_PrintNumColor)"},
    {"DPE_PN_PageNumFormat",
     "M.PageNumberType=2 && DateTimePageNo.bPageNo ? {DateTimePageNo.bPN_PageNumFormat: "
     "1=DPE_PN_PageNum_n_n 2=DPE_PN_PageNum_n 3=DPE_PN_PageNum_-n- 4=DPE_PN_PageNum_n-n "
     "*=DPE_PN_PageNum_Pn}"},
    {"DPE_PN_ChapterNum", "M.PageNumberType=2 && DateTimePageNo.bPageNo ? @"},
    {"Numbering",
     "v1 && (!hf || !bNumbering) ? NumberingNone else v1 && nNumberingType ? WatermarkNumber else v1 ? "
     "{nNumberingMode: 1=NumberingFrntCvr *=NumberingAllPages}"},
    {"HeaderFooter", "v1 ? - else bHeadFooter ? HeaderFooterON else HeaderFooterOFF"},
    {"HFE_SelectDevSetting", "!v1 && bHeadFooter ? @"},
    {"HFE_HeadDistNum",
     "!v1 && bHeadFooter && bHFE_PrintHeader ? {bHFE_Digit: 0=HFE_HeadDistNumFixed "
     "*=HFE_HeadDistNumNumOnly} else !v1 && bHeadFooter ? HFE_HeadDistNumOFF"},
    {"HFE_HeadStartNum", "!v1 && bHeadFooter && bHFE_PrintHeader ? @"},
    {"HFE_FootDistNum",
     "!v1 && bHeadFooter && bHFE_PrintFooter ? {bHFE_Digit: 0=HFE_FootDistNumFixed "
     "*=HFE_FootDistNumNumOnly} else !v1 && bHeadFooter ? HFE_FootDistNumOFF"},
    {"HFE_FootStartNum", "!v1 && bHeadFooter && bHFE_PrintFooter ? @"},
    {"HFE_PagetoPrint",
     "!v1 && bHeadFooter ? {nHFE_PagetoPrint: 1=HFE_PagetoPrintFirstPage "
     "*=HFE_PagetoPrintAllPages}"},
    {"HFE_TextColor", "!v1 && bHeadFooter ? $color(HFE_TextColor,nHFE_TextColor)"},
    {"HFE_HeaderPosition", "bHeadFooter ? {nHFE_HeaderPos: 2=HFE_HeaderCenter 3=HFE_HeaderRight *=HFE_HeaderLeft}"},
    {"HFE_FooterPosition", "bHeadFooter ? {nHFE_FooterPos: 2=HFE_FooterCenter 3=HFE_FooterRight *=HFE_FooterLeft}"},

    // Copy protect.
    {"CopyProtect", "cpc ? CopyProtectON else CopyProtectOFF"},
    {"CopyProtect_op",
     "cpc ? {nCSE_CopyProtectOp: CopyProtectOp_PasswordCopy=CP_PasswordCopy "
     "CopyProtectOp_CopyProtect=CP_CopyProtect CopyProtectOp_RepeatableStamp=CP_RepeatableStamp "
     "*=CP_CopyGuard}"},
    {"CSE_Password", "cpc && nCSE_CopyProtectOp=CopyProtectOp_PasswordCopy ? @"},
    {"CPE_CompositeMethod", "!v1 && cpc ? {bCompositeMethod: 0=CPE_Stamp *=CPE_CopyProtect}"},
    {"CP_Pattern", "cpc || v1 ? CP_PatternON"},
    {"CP_PatternIndex", "bCopyProtect && bStamp || v1 ? @"},
    {"CP_DateTime", "bCopyProtect && bTimeDate ? CP_DateTimeON else v1 ? CP_DateTimeOFF"},
    {"CP_StampText", "cpc ? CP_StampTextON else v1 ? CP_StampTextOFF"},
    {"StartNumber", "!v1 && cpc && bDistributionNumber ? {bDigit: 0=StartNumber8DigitFix *=StartNumberRequireDigit}"},
    {"CPE_CP_Pattern",
     "v1 && cpc && bCompositeMethod && !(M.CopyProtect=2 && "
     "nCSE_CopyProtectOp=CopyProtectOp_RepeatableStamp) ? {nBackPattern: 2=CPE_CP_Pattern2 "
     "3=CPE_CP_Pattern3 4=CPE_CP_Pattern4 5=CPE_CP_Pattern5 6=CPE_CP_Pattern6 7=CPE_CP_Pattern7 "
     "8=CPE_CP_Pattern8 *=CPE_CP_Pattern1}"},

    // Device overlays.
    {"DevOvlSurfacePrint", "ovl ? {DevOvlInfo.bDevOvlSurfacePrint: 0=DevOvlSurfacePrint_OFF *=DevOvlSurfacePrint_ON}"},
    {"DevOvlSurfaceSelName", "ovl && DevOvlInfo.bDevOvlSurfacePrint ? @"},
    {"DevOvlSurfaceSelDensity", "ovl && DevOvlInfo.bDevOvlSurfacePrint ? @"},
    {"DevOvlSurfaceSelColor",
     "ovl && DevOvlInfo.bDevOvlSurfacePrint ? "
     "$ovlcolor(DevOvlSurface,DevOvlInfo.DevOvlSurface.nDevOvlColor)"},
    {"DevOvlSurfaceSelPlacement",
     "ovl && DevOvlInfo.bDevOvlSurfacePrint ? "
     "$place(DevOvlSurface,DevOvlInfo.DevOvlSurface.nDevOvlPlacement)"},
    {"DevOvlBackPrint", "ovl ? {DevOvlInfo.bDevOvlBackPrint: 0=DevOvlBackPrint_OFF *=DevOvlBackPrint_ON}"},
    {"DevOvlBackSelName", "ovl && DevOvlInfo.bDevOvlBackPrint ? @"},
    {"DevOvlBackSelDensity", "ovl && DevOvlInfo.bDevOvlBackPrint ? @"},
    {"DevOvlBackSelColor",
     "ovl && DevOvlInfo.bDevOvlBackPrint && DevOvlInfo.bDevOvlSameSurface ? "
     "$ovlcolor(DevOvlBack,DevOvlInfo.DevOvlSurface.nDevOvlColor) else ovl && "
     "DevOvlInfo.bDevOvlBackPrint ? $ovlcolor(DevOvlBack,DevOvlInfo.DevOvlBack.nDevOvlColor)"},
    {"DevOvlBackSelPlacement",
     "ovl && DevOvlInfo.bDevOvlBackPrint && DevOvlInfo.bDevOvlSameSurface ? "
     "$place(DevOvlBack,DevOvlInfo.DevOvlSurface.nDevOvlPlacement) else "
     "ovl && DevOvlInfo.bDevOvlBackPrint ? "
     "$place(DevOvlBack,DevOvlInfo.DevOvlBack.nDevOvlPlacement)"},
    {"DevOvlPages",
     "ovl && (DevOvlInfo.bDevOvlSurfacePrint || DevOvlInfo.bDevOvlBackPrint) ? "
     "{DevOvlInfo.nDevOvlPages: 0=DevOvlAllPage 1=DevOvlFirstPage}"},

    // Settings no rendering step acts on, carried for the printer to finish: crop marks, numbering and
    // stamp fonts, trapping, overprint and outline area, two-colour gradation, paper and tab options,
    // the kind-3 colour-adjust screens and resident colour resources, and the covers,
    // slip sheets and image-shift pages of a model whose driver makes them.
    {"CropMark", "M.CropMark && bCropMark ? CropMarkON"},
    {"DPE_Numbering", "!v1 && M.DateTimePage && DateTimePageNo.bNumbering ? DPE_NumberingON"},
    {"DPE_DateTimeFont", "!v1 && DateTimePageNo.bDateTime && M.DateTimeFont ? @"},
    {"DPE_DateTimeFontSize", "!v1 && DateTimePageNo.bDateTime && M.DateTimeFontSize ? @"},
    {"DPE_PageNumFont", "!v1 && DateTimePageNo.bPageNo && M.DPE_PN_Font ? @"},
    {"DPE_PageNumFontSize", "!v1 && DateTimePageNo.bPageNo && M.DPE_PN_FontSize ? @"},
    {"AutoTrapping", "M.AutoTrapping ? {bAutoTrapping: 0=AutoTrappingOFF *=AutoTrappingON}"},
    {"BlackOverPrint",
     "M.BlackOverPrint && bBlackOverPrint && M.BlackOverPrint_op ? {nBlackOverPrint: "
     "1=BlackOverPrintTextGraph *=BlackOverPrintText} else M.BlackOverPrint && bBlackOverPrint ? "
     "BlackOverPrintON else M.BlackOverPrint ? BlackOverPrintOFF"},
    {"OutlineArea", "M.Outline ? {nOutlineArea: 1=OutlineArea_All *=OutlineArea_TextAndGraphics}"},
    {"TwoColorGradation",
     "nColorMode=ColorMode_2Color ? {b2ColorGradation: 0=TwoColorGradationOFF "
     "*=TwoColorGradationON}"},
    {"PaperOption2", "M.PaperOption2 && bPaperOption2 ? PaperOption2ON else M.PaperOption2 ? PaperOption2OFF"},
    {"PostCardFullBleed",
     "M.FullBleed_PostCard && bFullBleed_PostCard ? PostCardFullBleedON else "
     "M.FullBleed_PostCard ? PostCardFullBleedOFF"},
    // On the paper of a paper profile, the profile's own feed direction.
    {"FeedDirection",
     "M.FeedDirection && nOutPaperSize=359 && InTrayPPFValue.nPPFIndex ? "
     "{InTrayPPFValue.nPPFFeedDirection: 1=Feed_ShortEdge *=Feed_LongEdge} else M.FeedDirection ? "
     "{nFeedDirection: 1=Feed_ShortEdge *=Feed_LongEdge}"},
    {"TabPaperEjection", "M.TabPaperEjection ? {nTabPaperEjection: 1=TabPaperEjectionON *=TabPaperEjectionOFF}"},
    {"CoverGlossyMode",
     "M.PBCoverGlossyMode && bPerfectBinding ? {bCoverGlossyMode: 0=CoverGlossyModeOFF "
     "*=CoverGlossyModeON}"},
    {"ColAdj_Screens", "M.Dlg_ColorAdjust && M.Dlg_ColorAdjustType=3 ? @"},
    {"ColAdj_ColorConfig", "M.Dlg_ColorAdjust && M.Dlg_ColorAdjustType=3 && M.EntryColorConf ? @"},
    {"ColAdj_ToneCurve", "M.Dlg_ColorAdjust && M.Dlg_ColorAdjustType=3 ? @"},
    {"ColorMngDetails",
     "M.Dlg_ColorAdjust && M.Dlg_ColorAdjustType=3 ? @; M.Dlg_ColorAdjust && "
     "M.Dlg_ColorAdjustType=3 && M.CCD_RGBDevLink ? CCD_DeviceLink"},
    // The perfect-binding cover's size: a custom size, or a paper profile of the printer (0: the body's).
    {"PBCoverSize",
     "bPerfectBinding && M.PBCoverSize && PBCoverPPFValue.nPPFIndex=510 ? PBCoverSizeCustom else "
     "bPerfectBinding && M.PBCoverSize && PBCoverPPFValue.nPPFIndex ? PBCoverSizeProfile"},
    {"DrvFrontCover", "M.FCoverPrint && bFrontCover && nDuplex!=PrintKind_Booklet,PrintKind_Booklet_Noreduction ? @"},
    {"DrvBackCover", "M.BCoverPrint && bBackCover && nDuplex!=PrintKind_Booklet,PrintKind_Booklet_Noreduction ? @"},
    {"DrvFrontCoverMediaName",
     "M.FCoverPrint && bFrontCover && "
     "nDuplex!=PrintKind_Booklet,PrintKind_Booklet_Noreduction ? @"},
    {"DrvBackCoverMediaName",
     "M.BCoverPrint && bBackCover && "
     "nDuplex!=PrintKind_Booklet,PrintKind_Booklet_Noreduction ? @"},
    {"DrvFrontCoverProfile",
     "M.FCoverPrint && M.FCover_PaperProfile && bFrontCover && "
     "nDuplex!=PrintKind_Booklet,PrintKind_Booklet_Noreduction && FCoverPPFValue.nPPFIndex "
     "? @"},
    {"DrvBackCoverProfile",
     "M.BCoverPrint && M.BCover_PaperProfile && bBackCover && "
     "nDuplex!=PrintKind_Booklet,PrintKind_Booklet_Noreduction && BCoverPPFValue.nPPFIndex "
     "? @"},
    {"DrvOHPSlipSheet", "M.OHPPrint && bOHP ? {nOHPMode: 1=DrvOHP_Blank 2=DrvOHP_Duplicate}"},
    {"DrvImageShiftPages", "M.ImageShiftPrint && bImgShift ? @"},
    {nullptr, nullptr},
};
