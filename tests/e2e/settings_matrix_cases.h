// The tables of the settings matrix (settings_matrix_test.cpp): the value and switches each key is
// tried with where the plain change is no value the model offers, and the keys that by design change
// no printed job, each with its reason.
#pragma once

namespace zmx {

// One trial of one settings key, filled by position. All three members are const char*, so value
// and switches swapped in a row would still compile. The switches are "key=value" pairs split by
// blanks, so a value with a blank in it needs quotes, as kPageFaceRow has around its face name.
// Null means two different things: as value it asks for a change by form, as switches it means
// that nothing else is set. The pointers refer to string literals, so no row owns memory.
struct KeyCase {
    const char* key;
    const char* value;     // null: the key's value changed by its form (a switch flipped, 0 to 1, ...)
    const char* switches;  // "key=value key=value" set as well, or null
};

// Pairs a key with the reason its change leaves the job alone. Without the "*" a key stands for
// itself only: "nFormListPos" does not cover "nFormListPos2p", which has its own row. With it, the
// text before the star must begin the key: "CCD_*" covers no key that starts with "nCCD_", so that
// group is listed too. Keep a prefix narrow, because a wide one would also excuse keys that do
// reach the job.
struct NoJobChange {
    const char* key;  // a key, or the start of keys followed by "*"
    const char* reason;
};

// The font substitution table's first row made to name the face the matrix page uses (the row's number
// is the sum of the name's bytes).
inline constexpr char kPageFaceRow[] = "SubTTFontName[0]=\"Liberation Sans\" SubTTFontNameNumber[0]=1470";

// The switches turn on the feature a key belongs to, since the change could not show in the job
// otherwise: nStapleMode=3 goes with bStaple=1, and the bStaple row names a mode in return. A key
// may have two rows when it matters in two set-ups, as Offset_SortOnSheets does with
// bOffset_SortOn left alone and set to 0. A key may also stand in kNoJobChange, such as bPunch;
// its row here then shows that it was tried with its feature on. The array takes its length from
// the rows, so adding one needs no other edit.
inline constexpr KeyCase kKeyCases[] = {
    {"nPaperSize", "9", nullptr},
    {"nOutPaperSize", "9", nullptr},
    {"nDefaultSource", "257", nullptr},
    {"nResoH", "600", "nResoV=600 nResoHV=848"},
    {"bStaple", "1", "nStapleMode=3"},
    {"nStapleMode", "3", "bStaple=1"},
    {"nStapleWidth", "1", "bStaple=1 nStapleMode=5"},
    {"bPunch", "1", "nPunchNum=1"},
    {"nPunchNum", "2", "bPunch=1"},
    {"nFoldingMode", "1", "bFolding=1"},
    {"nLayoutMode", "1", "bLayout=1"},
    {"nPageLoopNum", "2", "bPageLoop=1"},
    {"nOutputMode", "2", nullptr},
    {"nOutputMethod", "10", nullptr},
    {"nNup", "2", "bNup=1"},
    {"nPageLayout", "7", "bNup=1 nNup=2"},
    {"bNupBorder_ui", "1", "bNup=1 nNup=2"},
    {"bPageBorder", "2", "bNup=1 nNup=2 bNupBorder_ui=1"},
    {"nPosterMarginLine", "1", "bNup=1 nNup=7"},
    {"nBookletOrder", "2", "nDuplex=3"},
    {"bBookletBorder", "1", "nDuplex=3"},
    {"wBookletMargin", "2", "nDuplex=3"},
    {"wBookletSheets", "1", "nDuplex=3"},
    {"bBinding", "1", "nBindingUp=50"},
    {"nBindingUp", "50", "bBinding=1"},
    {"nBindingDown", "50", "bBinding=1 nDuplex=2 bBindingSame=0"},
    {"nCoverMode", "3", "bPerfectBinding=1"},
    {"nCoverTray", "1", "bPerfectBinding=1"},
    {"bCoverDuplex", "1", "bPerfectBinding=1"},
    {"bCoverTrim", "1", "bPerfectBinding=1"},
    {"nSpinWidth_mm", "50", "bPerfectBinding=1"},
    {"bCoverGlossyMode", "1", "bPerfectBinding=1"},
    {"nTABWidth_mm", "100", "bTABImageShift=1"},
    {"bOHP", "1", "nOHPMode=1"},
    {"nOHPMode", "2", "bOHP=1"},
    {"nOHPTray", "258", "bOHP=1 nOHPMode=1"},
    {"nFrontCoverMode", "5", "bFrontCover=1"},
    {"nFrontCoverTray", "257", "bFrontCover=1"},
    {"nBackCoverMode", "5", "bBackCover=1"},
    {"nBackCoverTray", "257", "bBackCover=1"},
    {"ImgShiftFronSide.nX", "50", "bImgShift=1"},
    {"ImgShiftFronSide.nY", "50", "bImgShift=1"},
    {"ImgShiftBackSide.nX", "50", "bImgShift=1 nDuplex=2"},
    {"ImgShiftBackSide.nY", "50", "bImgShift=1 nDuplex=2"},
    {"ImgShiftFronSide.nInterval", "5", "bImgShift=1"},
    {"ImgShiftFronSide.nOffset", "5", "bImgShift=1"},
    {"ImgShiftBackSide.nInterval", "5", "bImgShift=1"},
    {"ImgShiftFronSide.nInterval2", "5", "bImgShift=1"},
    {"ImgShiftBackSide.nInterval2", "5", "bImgShift=1"},
    {"nFrontImgShiftGap", "5", "bImgShift=1"},
    {"nFrontImgShiftOutOfs", "5", "bImgShift=1"},
    {"nBackImgShiftGap", "5", "bImgShift=1"},
    {"nBackImgShiftOutOfs", "5", "bImgShift=1"},
    {"bSerialNo", "1", "bCopyProtect=1"},
    {"bTimeDate", "1", "bCopyProtect=1"},
    {"bJobNumber", "1", "bCopyProtect=1"},
    {"bDistributionNumber", "1", "bCopyProtect=1"},
    {"bStamp", "0", "bCopyProtect=1 bTimeDate=1"},
    {"nCSE_CopyProtectOp", "2", "bCopyProtect=1"},
    {"bCompositeMethod", "0", "bCopyProtect=1"},
    {"bDigit", "0", "bCopyProtect=1 bDistributionNumber=1"},
    {"nDateFormat", "1", "bCopyProtect=1 bTimeDate=1"},
    {"nTimeFormat", "1", "bCopyProtect=1 bTimeDate=1"},
    {"nPattern", "1", "bCopyProtect=1"},
    {"nPatternSize", "2", "bCopyProtect=1"},
    {"nAngle", "2", "bCopyProtect=1"},
    {"nBackPattern", "2", "bCopyProtect=1"},
    {"nCPE_CP_Color", "6", "bCopyProtect=1"},
    {"nCPE_CP_Contrast", "1", "bCopyProtect=1"},
    {"nCPE_CP_Density", "1", "bCopyProtect=1"},
    {"nCPE_SS_Color", "6", "bCopyProtect=1 bCompositeMethod=0"},
    {"nCPE_SS_Density", "1", "bCopyProtect=1 bCompositeMethod=0"},
    {"bPageStamp", "1", "bHeadFooter=1"},
    {"nPageStampMode", "1", "bHeadFooter=1 bPageStamp=1"},
    {"nPageStampStartPage", "2", "bHeadFooter=1 bPageStamp=1"},
    {"nPageStampStartNum", "2", "bHeadFooter=1 bPageStamp=1"},
    {"bHFE_PrintHeader", "0", "bHeadFooter=1"},
    {"bHFE_PrintFooter", "0", "bHeadFooter=1"},
    {"bHFE_Digit", "0", "bHeadFooter=1"},
    {"dwHFE_StartNumber", "2", "bHeadFooter=1"},
    {"nHFE_DevSetting", "2", "bHeadFooter=1"},
    {"nHFE_PagetoPrint", "1", "bHeadFooter=1"},
    {"nHFE_TextColor", "2", "bHeadFooter=1"},
    {"nHFE_HeaderPos", "3", "bHeadFooter=1"},
    {"nHFE_FooterPos", "3", "bHeadFooter=1"},
    {"DateTimePageNo.nDT_Color", "2", "DateTimePageNo.bDateTime=1"},
    {"DateTimePageNo.nDT_Font", "2", "DateTimePageNo.bDateTime=1"},
    {"DateTimePageNo.nDT_FontSize", "2", "DateTimePageNo.bDateTime=1"},
    {"DateTimePageNo.nDT_PagetoPrint", "2", "DateTimePageNo.bDateTime=1"},
    {"DateTimePageNo.nDT_Position", "2", "DateTimePageNo.bDateTime=1"},
    {"DPE_DateTime.wDateFormat", "1", "DateTimePageNo.bDateTime=1"},
    {"DPE_DateTime.bTimeFormat", "1", "DateTimePageNo.bDateTime=1"},
    {"DPE_DateTime.wTimeFormat", "2", "DateTimePageNo.bDateTime=1 DPE_DateTime.bTimeFormat=1"},
    {"DateTimePageNo.nNM_Color", "1", "DateTimePageNo.bNumbering=1"},
    {"DateTimePageNo.nNM_FontSize", "2", "DateTimePageNo.bNumbering=1"},
    {"DateTimePageNo.nNM_PagetoPrint", "1", "DateTimePageNo.bNumbering=1"},
    {"DateTimePageNo.nNM_Position", "2", "DateTimePageNo.bNumbering=1"},
    {"DateTimePageNo.nNM_StartNum", "2", "DateTimePageNo.bNumbering=1"},
    {"DateTimePageNo.nNM_Style", "2", "DateTimePageNo.bNumbering=1"},
    {"DateTimePageNo.bPN_PageNumFormat", "1", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.bPN_PrintCoverCK", "0", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.nPN_ChapterNum", "2", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.nPN_Font", "2", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.nPN_FontSize", "2", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.nPN_PrintCover", "1", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.nPN_PrintNumColor", "2", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.nPN_PrintNumPos", "2", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.nPN_StartNum", "2", "DateTimePageNo.bPageNo=1"},
    {"DateTimePageNo.nPN_StartPage", "2", "DateTimePageNo.bPageNo=1"},
    {"CoverMFP.nPIFCoverTray", "1002", "CoverMFP.bPIFCover=1"},
    {"CoverMFP.nPIFCoverNum", "2", "CoverMFP.bPIFCover=1"},
    {"CoverMFP.nPIBCoverTray", "1002", "CoverMFP.bPIBCover=1"},
    {"CoverMFP.nPIBCoverNum", "2", "CoverMFP.bPIBCover=1"},
    {"Offset_SortOnCopies", "2", "bJobOffset=1 bCollate=1"},
    {"Offset_SortOnSheets", "2", "bJobOffset=1 bCollate=1"},
    {"Offset_SortOffSheets", "2", "bJobOffset=1 bCollate=0"},
    {"bOffset_SortOn", "0", "bJobOffset=1 bCollate=1"},
    {"bOffset_SortOnSheetsCopies", "1", "bJobOffset=1 bCollate=1 bOffset_SortOn=0"},
    {"bOffset_SortOffCopiesRelay", "1", "bJobOffset=1 bCollate=0"},
    {"nThinning", "2", "bThinning=1"},
    {"nThinningArea", "1", "bThinning=1"},
    {"nEdgeType", "1", "bEdgeType=1"},
    {"nBlackOverPrint", "1", "bBlackOverPrint=1"},
    {"nSelectTwoColors", "1", "nColorMode=2"},
    {"b2ColorGradation", "0", "nColorMode=2"},
    {"bPrintBlack", "1", "nColorMode=1"},
    // The font substitution acts on a face the page uses: kPageFaceRow.
    {"nTTFont", "1", kPageFaceRow},
    {"SubTTFontName[0]", "\"Liberation Sans\"", "SubTTFontNameNumber[0]=1470"},
    {"SubTTFontNameNumber[0]", "1470", "SubTTFontName[0]=\"Liberation Sans\""},
    {"bySubPrnFontIndex[0]", "1", kPageFaceRow},
    {"SubPrnFontName[0]", nullptr, kPageFaceRow},
    {"SubFontEntryNum", "0", kPageFaceRow},
    {"nPrintBlack", "1", "bPrintBlack=1 nColorMode=1"},
    {"bChapterMode", "1", "szChapterPage=2"},
    {"szChapterPage", "2", "bChapterMode=1"},
    {"ColorImage.nColorChg", "0", "nColorMatch=8"},
    {"ColorImage.nScreen", "0", "nColorMatch=8"},
    {"ColorImage.nMkBlack", "1", "nColorMatch=8"},
    {"ColorChar.nColorChg", "1", "nColorMatch=8"},
    {"ColorChar.nScreen", "1", "nColorMatch=8"},
    {"ColorChar.nMkBlack", "0", "nColorMatch=8"},
    {"ColorGraphics.nColorChg", "1", "nColorMatch=8"},
    {"ColorGraphics.nScreen", "2", "nColorMatch=8"},
    {"ColorGraphics.nMkBlack", "2", "nColorMatch=8"},
    {"nColorGraphics", "1", "nColorMatch=8"},
    {"nCommonRGBColor", "0", "nColorMatch=8"},
    {"nImageRGBColor", "0", "nColorMatch=8"},
    {"nCharRGBColor", "0", "nColorMatch=8"},
    {"nGraphicsRGBColor", "0", "nColorMatch=8"},
    {"bImageEdgeEnhance", "1", "nColorMatch=8"},
    {"bCharEdgeEnhance", "0", "nColorMatch=8"},
    {"bGraphEdgeEnhance", "0", "nColorMatch=8"},
    {"ColorAdjustMFP.EachText.Match.nType", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Match.nBrightness", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Match.nContrast", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Match.nSaturation", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Balance.nCyan", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Balance.nMagenta", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Balance.nYellow", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Balance.nBlack", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Others.nPureBlack", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Others.nScreen", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachText.Others.nSmoothing", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Match.nType", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Match.nBrightness", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Match.nContrast", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Match.nSaturation", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Balance.nCyan", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Balance.nMagenta", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Balance.nYellow", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Balance.nBlack", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Others.nPureBlack", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Others.nScreen", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachPhoto.Others.nSmoothing", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Match.nType", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Match.nBrightness", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Match.nContrast", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Match.nSaturation", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Balance.nCyan", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Balance.nMagenta", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Balance.nYellow", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Balance.nBlack", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Others.nPureBlack", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Others.nScreen", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtcType2.Others.nSmoothing", "1", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtc.nMatchBalance", "3", "ColorAdjustMFP.nMatchSettings=1"},
    {"ColorAdjustMFP.EachEtc.nScreenSmooth", "3", "ColorAdjustMFP.nMatchSettings=1"},
    {"nCM_Position", "2", "bCropMark=1"},
    {"nCM_CornerType", "2", "bCropMark=1"},
    {"nCM_CornerLength", "50", "bCropMark=1"},
    {"nCM_OffsetX", "10", "bCropMark=1"},
    {"nCM_OffsetY", "10", "bCropMark=1"},
    {"nCM_WithImposition", "2", "bCropMark=1"},
    {"bCM_WithDuplex", "1", "bCropMark=1"},
    {"PTInfoEach[0].nPaperColor", nullptr, "nDefaultSource=257"},
    {"PTInfoEach[0].nPaperPrePunched", nullptr, "nDefaultSource=257"},
    {"PTInfoEach[0].nPaperType2", nullptr, "nDefaultSource=257"},
    {"PTInfoEach[0].nPaperWeight", nullptr, "nDefaultSource=257"},
    {"PTInfoEach[0].nPaperWeightUnit", nullptr, "nDefaultSource=257"},
    {"PTInfoEach[0].szKey", nullptr, "nDefaultSource=257"},
    {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].szValueEntryName", "Matrix",
     "TrayEntryNameSetInfo.InTaryEntryName[nIndex].nEntryNameIndex=1"},
    {"TrayEntryNameSetInfo.PBTaryEntryName[nIndex].szValueEntryName", "Matrix",
     "TrayEntryNameSetInfo.PBTaryEntryName[nIndex].nEntryNameIndex=1 bPerfectBinding=1 nCoverTray=1"},
    {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nEntryNameIndex", "1",
     "TrayEntryNameSetInfo.InTaryEntryName[nIndex].szValueEntryName=Matrix"},
    {"TrayEntryNameSetInfo.PBTaryEntryName[nIndex].nEntryNameIndex", "1",
     "TrayEntryNameSetInfo.PBTaryEntryName[nIndex].szValueEntryName=Matrix bPerfectBinding=1 nCoverTray=1"},
    {"InTrayPPFValue.nPPFIndex", "1", "nOutPaperSize=359 InTrayPPFValue.nPPFPaper=8"},
    {"InTrayPPFValue.nPPFPaper", "8", "nOutPaperSize=359 InTrayPPFValue.nPPFIndex=1"},
    {"InTrayPPFValue.nPPFFeedDirection", "1",
     "nOutPaperSize=359 InTrayPPFValue.nPPFIndex=1 InTrayPPFValue.nPPFPaper=9"},
    {"wWmkListPos", "1", "bWmk=1"},
    {"sizInUserDefPaperMM.cx", "1500", "nPaperSize=256 byUnitInUserDefPaper=0"},
    {"sizInUserDefPaperMM.cy", "2000", "nPaperSize=256 byUnitInUserDefPaper=0"},
    {"sizOutUserDefPaperMM.cx", "1500", "nOutPaperSize=256 byUnitOutUserDefPaper=0"},
    {"sizOutUserDefPaperMM.cy", "2000", "nOutPaperSize=256 byUnitOutUserDefPaper=0"},
    {"PBCoverPPFValue.nPPFIndex", "510", "bPerfectBinding=1"},
    {"sizPB_UserPaperMM.cx", "2200", "bPerfectBinding=1 PBCoverPPFValue.nPPFIndex=510"},
    {"sizPB_UserPaperMM.cy", "3000", "bPerfectBinding=1 PBCoverPPFValue.nPPFIndex=510"},
    {"PBCoverPPFValue.szPPFName", "Matrix",
     "bPerfectBinding=1 PBCoverPPFValue.nPPFIndex=3 PBCoverPPFValue.nPPFPaper=9"},
    {"FCoverPPFValue.nPPFIndex", "3", "bFrontCover=1 FCoverPPFValue.nPPFPaper=9"},
    {"FCoverPPFValue.szPPFName", "Matrix", "bFrontCover=1 FCoverPPFValue.nPPFIndex=3 FCoverPPFValue.nPPFPaper=9"},
    {"BCoverPPFValue.nPPFIndex", "3", "bBackCover=1 BCoverPPFValue.nPPFPaper=9"},
    {"BCoverPPFValue.szPPFName", "Matrix", "bBackCover=1 BCoverPPFValue.nPPFIndex=3 BCoverPPFValue.nPPFPaper=9"},
    {"PBCoverPPFValue.nPPFPaper", "8", "bPerfectBinding=1 PBCoverPPFValue.nPPFIndex=3"},
    {"FCoverPPFValue.nPPFPaper", "8", "bFrontCover=1 FCoverPPFValue.nPPFIndex=3"},
    {"BCoverPPFValue.nPPFPaper", "8", "bBackCover=1 BCoverPPFValue.nPPFIndex=3"},
    {"TrayEntryNameSetInfo.FCTaryEntryName[nIndex].szValueEntryName", "Matrix",
     "TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nEntryNameIndex=1 bFrontCover=1"},
    {"TrayEntryNameSetInfo.BCTaryEntryName[nIndex].szValueEntryName", "Matrix",
     "TrayEntryNameSetInfo.BCTaryEntryName[nIndex].nEntryNameIndex=1 bBackCover=1"},
    {"TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nEntryNameIndex", "1",
     "TrayEntryNameSetInfo.FCTaryEntryName[nIndex].szValueEntryName=Matrix bFrontCover=1"},
    {"TrayEntryNameSetInfo.BCTaryEntryName[nIndex].nEntryNameIndex", "1",
     "TrayEntryNameSetInfo.BCTaryEntryName[nIndex].szValueEntryName=Matrix bBackCover=1"},
    {"nCompressMode", "2", nullptr},
    {"nColorPattern", "0", nullptr},
    {"nJpegCompressRatio", "50", "nCompressMode=5"},
    {"nJpegSamplingRate", "1", "nCompressMode=5"},
    {"dwStartNumber", "2", "bCopyProtect=1 bDistributionNumber=1"},
    {"nOverlay_Switch_op", "3", nullptr},
    {"DevOvlInfo.bDevOvlSurfacePrint", "0", "nOverlay_Switch_op=3"},
    {"DevOvlInfo.bDevOvlBackPrint", "0", "nOverlay_Switch_op=3"},
    {"DevOvlInfo.DevOvlSurface.nDevOvlColor", "1", "nOverlay_Switch_op=3"},
    {"DevOvlInfo.DevOvlSurface.nDevOvlDensity", "50", "nOverlay_Switch_op=3"},
    {"DevOvlInfo.DevOvlSurface.nDevOvlNo", "2", "nOverlay_Switch_op=3"},
    {"DevOvlInfo.DevOvlSurface.nDevOvlPlacement", "1", "nOverlay_Switch_op=3"},
    {"DevOvlInfo.DevOvlBack.nDevOvlColor", "1", "nOverlay_Switch_op=3 DevOvlInfo.bDevOvlSameSurface=0"},
    {"DevOvlInfo.DevOvlBack.nDevOvlDensity", "50", "nOverlay_Switch_op=3 DevOvlInfo.bDevOvlSameSurface=0"},
    {"DevOvlInfo.DevOvlBack.nDevOvlNo", "2", "nOverlay_Switch_op=3 DevOvlInfo.bDevOvlSameSurface=0"},
    {"DevOvlInfo.DevOvlBack.nDevOvlPlacement", "1", "nOverlay_Switch_op=3 DevOvlInfo.bDevOvlSameSurface=0"},
    {"DevOvlInfo.bDevOvlSameSurface", "0", "nOverlay_Switch_op=3 DevOvlInfo.DevOvlBack.nDevOvlColor=3"},
    {"DevOvlInfo.nDevOvlPages", "1", "nOverlay_Switch_op=3"},
    {"CP_DateTime.wDateFormat", "1", "bCopyProtect=1 bTimeDate=1"},
    {"CP_DateTime.bTimeFormat", "1", "bCopyProtect=1 bTimeDate=1"},
    {"CP_DateTime.wTimeFormat", "2", "bCopyProtect=1 bTimeDate=1 CP_DateTime.bTimeFormat=1"},
    {"nCPE_CP_Placement", "1", "bCopyProtect=1"},
    {"nCPE_SS_Placement", "1", "bCopyProtect=1 bCompositeMethod=0"},
    {"nFixedStamp", "3", "bCopyProtect=1 bStamp=1"},
    {"Offset_SortOnSheets", "3", "bJobOffset=1 bCollate=1 bOffset_SortOn=0"},
    {"bOffset_SortOffCopiesRelay", "1", "bJobOffset=1 bCollate=0 Offset_SortOffSheets=3"},
};

// Why a key changes no job.
inline constexpr char kEntryNameMedia[] =
    "the tray and media an entry name was registered with, kept with the name for the dialogs; the job "
    "sends the name";
// Shared by eight fields each of PBCoverPPFValue, FCoverPPFValue and BCoverPPFValue. Their
// nPPFIndex, szPPFName and nPPFPaper are left out on purpose: those have rows in kKeyCases and are
// expected to change the job. The feed direction is excused here for covers but not for the input
// tray's profile, so the two profile reasons cannot be merged.
inline constexpr char kCoverProfileMedia[] =
    "the paper profile's media as the printer's profile list holds it: the job names the profile by "
    "number and name and the printer takes the rest from its own profile";
// Used with the prefix "WmkInfo.*", which takes in every field of the copy at once. The two keys
// that do the choosing do not start that way and stay outside it: wWmkListPos is tried in
// kKeyCases with bWmk=1 as its switch.
inline constexpr char kWatermarkCopy[] =
    "a copy of the chosen watermark for the dialogs; the job prints the watermark of the store that bWmk "
    "and wWmkListPos choose";
// For the InTrayPPFValue fields the job leaves out. Unlike the cover profiles, the name szPPFName
// is among them, while nPPFFeedDirection is not: kKeyCases tries that one with index 1 and paper 9
// set. The index and the paper each have a row there that sets the other, because a profile choice
// needs both.
inline constexpr char kTrayProfileMedia[] =
    "the paper profile's media as the printer's profile list holds it: the job names the profile's paper "
    "(and feed direction) and the printer takes the rest from its own profile";
// Applies to nPaperWeightUnit, nValue and szKey of both PTInfoEach[0] and PTInfoAuto. The media
// fields of the row, such as nPaperColor and nPaperWeight, must not be given this reason. In
// kKeyCases they are tried with nDefaultSource=257, the same switch that the weight unit and szKey
// of PTInfoEach[0] get, so the two groups differ by what is sent and not by their set-up.
inline constexpr char kTrayRowIdentity[] =
    "the tray row's name, code and weight unit identify and show the row; the job sends its media";
// Whole structures are covered by prefixes such as "SimProfile.*", but ColorImage, ColorChar and
// ColorGraphics are listed by their nDestProfile field alone. Their nColorChg, nScreen and
// nMkBlack do reach the job and have rows in kKeyCases, so a "ColorImage.*" here would hide a
// change that stopped being sent.
inline constexpr char kHostProfile[] =
    "a colour profile of the host: it would have to be downloaded to the printer and ICM matching done on"
    " the host, which the driver does not do (README)";
// Holds only while the model's colour adjust is kind 2. If the matrix is run for a model of kind
// 3, the rows with this reason have to leave kNoJobChange and get cases of their own. The three
// CCD rows are needed side by side because the keys begin with "CCD_", "nCCD_" and "bCCD_", and a
// prefix matches from the first letter.
inline constexpr char kColourAdjustKind3[] =
    "sent by the colour-adjust groups of kind 3 only; this model's colour adjust is kind 2";
// The millimetre partners are the keys to test: nBindingUp has a case with the value 50, while a
// change to nBindingUp_Inch alone should leave the job as it was. byUnitInUserDefPaper is not
// listed with the other unit keys; it appears only as a switch, set to 0 beside the
// sizInUserDefPaperMM sizes.
inline constexpr char kUnitOrInchCopy[] =
    "a unit or the inch copy of a millimetre value: the job uses the millimetre value";
// A value set by hand for one of these keys is worked out again on reading, so it never gets as
// far as the job. The paper prefixes stop at "IN.": "sizOutUserDefPaperIN.*" leaves
// sizOutUserDefPaperMM.cx and .cy to their own cases. nResoH is not excused along with nResoV and
// nResoHV, as its case sets all three together.
inline constexpr char kDerived[] = "derived from the paper or resolution chosen when the settings are read";
// About forms kept on the host side of the driver's settings, not about the printer's own
// overlays: nOverlay_Switch_op and the DevOvlInfo keys are tried in kKeyCases and change the job.
// The row "nOverlay" has no star for that reason, since "nOverlay*" would take in
// nOverlay_Switch_op as well.
inline constexpr char kOverlayForm[] =
    "an overlay-form choice: reaches the job only with a form registered, which the matrix does not "
    "register";
// The plain keys bNumbering and bDateStamp and their details, not the ones inside DateTimePageNo.
// DateTimePageNo.bNumbering ends in the same word but is a different key, and it serves as the
// switch for the nNM_ cases. The reason depends on the PJL version of the model, so it has to be
// looked at again if the matrix moves to another model.
inline constexpr char kPjlVersionOne[] =
    "the numbering and date stamp of PJL version one; this model speaks version 3 (its numbering is the "
    "date/time/page-number dialog's)";
// Covers the user and section names and keys, the two switches bUserAuth and bAccountTrack, and
// also nBoxHoldType, whose name does not show the link. Setting bUserAuth together with a name is
// not enough to see a change: the condition lies in the printer's properties and not in another
// settings key that a case could list among its switches.
inline constexpr char kAuthentication[] =
    "authentication and account tracking are sent only when the printer's device settings turn them on "
    "(printer properties), which the matrix does not";
// For bPopupDocNameDlg alone. The switch decides only whether the question is asked, so two jobs
// that end up with the same name are equal whichever way it is set.
inline constexpr char kDocumentNamePopup[] =
    "asks for the document name at print time in a popup; the popup's answer, not the switch, names the "
    "job";
// Rests on what the matrix prints and not on the model: both bChkBlankRatio and its limit
// nChkBlankRatio would begin to matter if a matrix page were made almost empty. Anyone who changes
// those pages has to check this reason again.
inline constexpr char kBlankPages[] =
    "acts on nearly blank pages only (the blank-page question at print time), and the matrix pages are "
    "not blank";
// The condition is the program that prints, which no settings key can stand in for, so
// bPPTRmvWhiteBkg has no case with switches in kKeyCases.
inline constexpr char kPresentation[] = "acts only on the pages of a presentation program";
// The case for nOutputMethod tries the value 10, which is neither 15 nor 16, so bHDDSave stays
// without effect there too. A case for bHDDSave would need one of those two methods among its
// switches, and the row with this reason would then have to go.
inline constexpr char kDiskOutput[] =
    "acts only with the output methods that keep the job on the printer's disk (15, 16), which the matrix"
    " does not choose";
// Both bPunch and nPunchNum are still tried with each other set (bPunch=1 with nPunchNum=1,
// nPunchNum=2 with bPunch=1). The unchanged job therefore comes from the cut to Off and not from
// half a punch setting. A model whose list has real punch choices makes both rows wrong.
inline constexpr char kNoPunch[] =
    "this model's hole-punch list offers only Off, so a punch choice is cut to it when the job starts";
// For bRB_FrontFace and bRB_BackFace. Neither has a case in kKeyCases, since there is no switch
// that would bring ring binding to this model.
inline constexpr char kNoRingBinding[] = "this model offers no ring binding";
// For bUsePerPageSet and nPerPageList of CoverMFP, each written out in full. A "CoverMFP.*" would
// also excuse the inserted covers' trays and counts, such as nPIFCoverTray and nPIFCoverNum, which
// are tried with bPIFCover=1 and belong in the job.
inline constexpr char kPerPageList[] = "reaches the job only with a per-page list, which the matrix does not make";
// The four keys it covers are all tried with DateTimePageNo.bPageNo=1, so the page number is on
// and the dialog's kind is what keeps them out. Their neighbours under the same switch, such as
// nPN_ChapterNum and nPN_PrintNumPos, are not excused and must change the job.
inline constexpr char kDateTimeKind1[] =
    "the cover and start numbers of the page number are sent for date/time dialogs of kind 1 only; this "
    "model's is kind 3";
// The dialog writes these fields, the driver does not draw from them. Mind the near twins:
// bNupBorder is excused while bNupBorder_ui, the choice itself, has a case with bNup=1 nNup=2. A
// prefix "bNupBorder*" would cover both and lose that check.
inline constexpr char kLayoutPageDerived[] =
    "set by the Layout page from the choices a person makes (nBookletOrder, bBookletBorder, "
    "bNupBorder_ui, nPosterMarginLine) for the platform's own imposition; the driver imposes and draws "
    "from those choices";
// The strongest claim among the reasons, as it speaks of the whole driver and not of one model.
// wBookletMargin and wBookletSheets are tried with nDuplex=3 all the same, so that code which
// starts to use them would show up as a changed job. The page order of N-up comes from
// nPageLayout, not from byNupOrder, which is listed here.
inline constexpr char kUnused[] =
    "no dialog sets it and nothing of the driver reads it: a field the settings text carries only";
// For bImgShiftBackAuto and bBindingSame. Since the copying is the dialog's work, a settings file
// that sets the flag but holds different front and back values prints with both as they stand.
// DevOvlInfo.bDevOvlSameSurface looks alike but does not belong here: it has a case in kKeyCases,
// with a back colour set to 3 so that front and back differ.
inline constexpr char kCopiedFrontToBack[] =
    "the dialog copies the front value to the back while it is set; the job uses the two values as stored";
// Only the choice between the fields is excused. The intervals, nInterval and nInterval2 of both
// sides, each have a case with the value 5 and bImgShift=1.
inline constexpr char kPreciseInterval[] =
    "the Image Shift dialog's choice of the precise pages interval field (nInterval2); the job sends the "
    "intervals themselves";
// Excuses ColorAdjustMFP.EachText.Others.nSmoothing alone. The same field of EachPhoto and
// EachEtcType2 has a case with the same switch, nMatchSettings=1, and is expected to change the
// job, which shows that the switch is not what the text row lacks.
inline constexpr char kSmoothingObjects[] = "the per-object smoothing has entries for photo and graphics only";
// For nBrightness and nContrast of ColorAdjustMFP.MatchAll. The fields of the same names under
// EachText, EachPhoto and EachEtcType2 are sent and have their own cases, so these two rows need
// the full path. If a page of the model came to open that dialog, the reason would no longer hold.
inline constexpr char kDialog146[] =
    "set only by the colour adjust dialog 146, which no page of this model opens; the job header's whole-"
    "page brightness and contrast are the density dialog's (nMonoBrightness, nMonoContrast)";
// nDateFormat and nTimeFormat are tried with bCopyProtect=1 bTimeDate=1, the very switches that
// the CP_DateTime formats get. With the stamp on in both, only the CP_DateTime rows should alter
// the job.
inline constexpr char kOlderCopyProtectFormats[] =
    "the copy-protect date and time formats of the older layout; this model's header sends those of "
    "CP_DateTime";
// Concerns nBackPattern, tried with the value 2 and copy protect on. nPattern, nPatternSize and
// nAngle are tried under the same switch and are not covered by this reason, in spite of the
// similar names.
inline constexpr char kCopyProtectPattern[] =
    "the copy-protect background pattern is sent in PJL version one only; this model speaks version 3";
// For nStampType. The case that does change the stamp is nFixedStamp=3 with bCopyProtect=1
// bStamp=1; a kind set on its own is replaced by what that number implies.
inline constexpr char kStampKind[] =
    "on this model (copy protect of kind 2) the stamp kind follows the fixed-stamp number (nFixedStamp)";
// For nRecordStamp. It rests on the same fact as kStampKind, the model's copy protect being kind
// 2, so both reasons need another look together if the model's features change.
inline constexpr char kRegisteredStamp[] =
    "the registered stamp is sent for copy-protect kinds other than this model's kind 2, which numbers "
    "its stamps by nFixedStamp";
// For szCPText and szCPFontName. The reason is tied to the model data:
// protect_overlay_popups_test.cpp installs a driver whose CopyProtect feature is "Driver" instead
// of "TYPE2", and there the face chosen in the popup belongs to a pattern the driver draws on the
// page.
inline constexpr char kDriverCopyProtectText[] =
    "the copy-protect text and its face are drawn by the driver only on a model whose copy protect the "
    "driver draws; this model's printer makes it (kind 2)";
// For nMatchType, which is a state of the dialog. It is easily taken for nMatchSettings, the
// switch that the cases of the separate objects set to 1; that one is not excused.
inline constexpr char kColourAdjustObject[] =
    "which object the colour adjustment dialog shows; the adjustments of each object are their own "
    "settings";
// For byResolution. The nResoH case shows the rule at work: it sets 600 for both directions and
// leaves the code alone, and the job is still expected to change. The reverse, a new code with the
// old dots, changes nothing.
inline constexpr char kResolutionByDots[] =
    "the resolution is found by its dots (nResoH, nResoV) when the job starts; the code follows them";
// The name is tried with kPageFaceRow so that the first row of the table is really in use: its
// number 1470 is the byte sum of the 15 characters of "Liberation Sans", and the row would not fit
// the face with another number. Under the same switches bySubPrnFontIndex[0]=1 is expected to
// change the job, so only the name is without effect.
inline constexpr char kPrinterFontName[] =
    "the printer font's name as the Font Setting dialog shows it; the job takes the printer font by its "
    "number (bySubPrnFontIndex), tried here with the table's first row naming the page's face";
// For nPrintPosition. It depends on the paper list of the model and not on the driver's code, so a
// paper added there with the switch set calls for a real case with that paper among its switches.
inline constexpr char kPrintPositionPapers[] =
    "sent only for a paper whose print-position switch the model's paper list sets, and no paper of this "
    "model's list sets it";

// Keys whose change, by design, reaches no printed job of this model (or only with set-up the matrix
// does not make), with the reason.
inline constexpr NoJobChange kNoJobChange[] = {
    {"TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nValueTray", kEntryNameMedia},
    {"TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nValueMediaType", kEntryNameMedia},
    {"TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nValueMediaWeight", kEntryNameMedia},
    {"TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nValueMediaColor", kEntryNameMedia},
    {"TrayEntryNameSetInfo.FCTaryEntryName[nIndex].nValueMediaPunch", kEntryNameMedia},
    {"TrayEntryNameSetInfo.BCTaryEntryName[nIndex].nValueTray", kEntryNameMedia},
    {"TrayEntryNameSetInfo.BCTaryEntryName[nIndex].nValueMediaType", kEntryNameMedia},
    {"TrayEntryNameSetInfo.BCTaryEntryName[nIndex].nValueMediaWeight", kEntryNameMedia},
    {"TrayEntryNameSetInfo.BCTaryEntryName[nIndex].nValueMediaColor", kEntryNameMedia},
    {"TrayEntryNameSetInfo.BCTaryEntryName[nIndex].nValueMediaPunch", kEntryNameMedia},
    {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueTray", kEntryNameMedia},
    {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueMediaType", kEntryNameMedia},
    {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueMediaWeight", kEntryNameMedia},
    {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueMediaColor", kEntryNameMedia},
    {"TrayEntryNameSetInfo.InTaryEntryName[nIndex].nValueMediaPunch", kEntryNameMedia},
    {"TrayEntryNameSetInfo.PBTaryEntryName[nIndex].nValueTray", kEntryNameMedia},
    {"TrayEntryNameSetInfo.PBTaryEntryName[nIndex].nValueMediaType", kEntryNameMedia},
    {"TrayEntryNameSetInfo.PBTaryEntryName[nIndex].nValueMediaWeight", kEntryNameMedia},
    {"TrayEntryNameSetInfo.PBTaryEntryName[nIndex].nValueMediaColor", kEntryNameMedia},
    {"TrayEntryNameSetInfo.PBTaryEntryName[nIndex].nValueMediaPunch", kEntryNameMedia},
    {"PBCoverPPFValue.szPPFPaperSize.cx", kCoverProfileMedia},
    {"PBCoverPPFValue.szPPFPaperSize.cy", kCoverProfileMedia},
    {"PBCoverPPFValue.nPPFFeedDirection", kCoverProfileMedia},
    {"PBCoverPPFValue.nPPFType", kCoverProfileMedia},
    {"PBCoverPPFValue.nPPFWeightUnit", kCoverProfileMedia},
    {"PBCoverPPFValue.nPPFWeight", kCoverProfileMedia},
    {"PBCoverPPFValue.nPPFColor", kCoverProfileMedia},
    {"PBCoverPPFValue.nPPFHole", kCoverProfileMedia},
    {"FCoverPPFValue.szPPFPaperSize.cx", kCoverProfileMedia},
    {"FCoverPPFValue.szPPFPaperSize.cy", kCoverProfileMedia},
    {"FCoverPPFValue.nPPFFeedDirection", kCoverProfileMedia},
    {"FCoverPPFValue.nPPFType", kCoverProfileMedia},
    {"FCoverPPFValue.nPPFWeightUnit", kCoverProfileMedia},
    {"FCoverPPFValue.nPPFWeight", kCoverProfileMedia},
    {"FCoverPPFValue.nPPFColor", kCoverProfileMedia},
    {"FCoverPPFValue.nPPFHole", kCoverProfileMedia},
    {"BCoverPPFValue.szPPFPaperSize.cx", kCoverProfileMedia},
    {"BCoverPPFValue.szPPFPaperSize.cy", kCoverProfileMedia},
    {"BCoverPPFValue.nPPFFeedDirection", kCoverProfileMedia},
    {"BCoverPPFValue.nPPFType", kCoverProfileMedia},
    {"BCoverPPFValue.nPPFWeightUnit", kCoverProfileMedia},
    {"BCoverPPFValue.nPPFWeight", kCoverProfileMedia},
    {"BCoverPPFValue.nPPFColor", kCoverProfileMedia},
    {"BCoverPPFValue.nPPFHole", kCoverProfileMedia},
    {"WmkInfo.*", kWatermarkCopy},
    {"InTrayPPFValue.szPPFName", kTrayProfileMedia},
    {"InTrayPPFValue.szPPFPaperSize.cx", kTrayProfileMedia},
    {"InTrayPPFValue.szPPFPaperSize.cy", kTrayProfileMedia},
    {"InTrayPPFValue.nPPFType", kTrayProfileMedia},
    {"InTrayPPFValue.nPPFWeightUnit", kTrayProfileMedia},
    {"InTrayPPFValue.nPPFWeight", kTrayProfileMedia},
    {"InTrayPPFValue.nPPFColor", kTrayProfileMedia},
    {"InTrayPPFValue.nPPFHole", kTrayProfileMedia},
    {"PTInfoEach[0].nPaperWeightUnit", kTrayRowIdentity},
    {"PTInfoEach[0].nValue", kTrayRowIdentity},
    {"PTInfoEach[0].szKey", kTrayRowIdentity},
    {"PTInfoAuto.nPaperWeightUnit", kTrayRowIdentity},
    {"PTInfoAuto.nValue", kTrayRowIdentity},
    {"PTInfoAuto.szKey", kTrayRowIdentity},
    {"SimProfile.*", kHostProfile},
    {"DestProfile.*", kHostProfile},
    {"CharRGBSc.*", kHostProfile},
    {"ImageRGBSc.*", kHostProfile},
    {"GraphRGBSc.*", kHostProfile},
    {"CharDestSc.*", kHostProfile},
    {"ImageDestSc.*", kHostProfile},
    {"GraphDestSc.*", kHostProfile},
    {"dwProfSrcType", kHostProfile},
    {"nSimProfileMode", kHostProfile},
    {"nDestProfileMode", kHostProfile},
    {"nCharDestColor", kHostProfile},
    {"nImageDestColor", kHostProfile},
    {"nGraphDestColor", kHostProfile},
    {"ColorImage.nDestProfile", kHostProfile},
    {"ColorChar.nDestProfile", kHostProfile},
    {"ColorGraphics.nDestProfile", kHostProfile},
    {"ColorICM.*", kHostProfile},
    {"bMatchPaperColor", kHostProfile},
    {"nSimCMYKGray", kHostProfile},
    {"ColAdj_ColConfInfo.*", kColourAdjustKind3},
    {"ColAdj_ToneCrvInfo.*", kColourAdjustKind3},
    {"nColAdj_ScrImage", kColourAdjustKind3},
    {"nColAdj_ScrTextGraph", kColourAdjustKind3},
    {"CCD_*", kColourAdjustKind3},
    {"nCCD_*", kColourAdjustKind3},
    {"bCCD_AltCol", kColourAdjustKind3},
    {"byBindingUnit", kUnitOrInchCopy},
    {"byImageShiftUnit", kUnitOrInchCopy},
    {"byPB_UserPaperUnit", kUnitOrInchCopy},
    {"byUnitOutUserDefPaper", kUnitOrInchCopy},
    {"ImgShiftBackSide.nInterval2_Inch", kUnitOrInchCopy},
    {"ImgShiftBackSide.nInterval_Inch", kUnitOrInchCopy},
    {"ImgShiftBackSide.nX_Inch", kUnitOrInchCopy},
    {"ImgShiftBackSide.nY_Inch", kUnitOrInchCopy},
    {"ImgShiftFronSide.nInterval2_Inch", kUnitOrInchCopy},
    {"ImgShiftFronSide.nInterval_Inch", kUnitOrInchCopy},
    {"ImgShiftFronSide.nOffset_Inch", kUnitOrInchCopy},
    {"ImgShiftFronSide.nX_Inch", kUnitOrInchCopy},
    {"ImgShiftFronSide.nY_Inch", kUnitOrInchCopy},
    {"nBindingDown_Inch", kUnitOrInchCopy},
    {"nBindingUp_Inch", kUnitOrInchCopy},
    {"rcMargin.*", kDerived},
    {"sizOutPaper.*", kDerived},
    {"sizOutUserDefPaperIN.*", kDerived},
    {"sizPB_UserPaperIN.*", kDerived},
    {"sizServerPaper.*", kDerived},
    {"nResoV", kDerived},
    {"nResoHV", kDerived},
    {"nBitsPixel", kDerived},
    {"bCreateForm", kOverlayForm},
    {"nFormListPos", kOverlayForm},
    {"nFormListPos2p", kOverlayForm},
    {"bEnable2p", kOverlayForm},
    {"bOverlay", kOverlayForm},
    {"nOverlay", kOverlayForm},
    {"nFormLaying", kOverlayForm},
    {"dwOvlSrcType", kOverlayForm},
    {"szOvlFname_PS", kOverlayForm},
    {"bNumbering", kPjlVersionOne},
    {"nNumberingColor", kPjlVersionOne},
    {"nNumberingDensity", kPjlVersionOne},
    {"nNumberingMode", kPjlVersionOne},
    {"nNumberingStartNum", kPjlVersionOne},
    {"nNumberingType", kPjlVersionOne},
    {"bDateStamp", kPjlVersionOne},
    {"nDateStampMode", kPjlVersionOne},
    {"nDateStampType", kPjlVersionOne},
    {"bUserAuth", kAuthentication},
    {"szQZUserName", kAuthentication},
    {"szQZUserKey", kAuthentication},
    {"bAccountTrack", kAuthentication},
    {"szQZSectionName", kAuthentication},
    {"szQZSectionKey", kAuthentication},
    {"nBoxHoldType", kAuthentication},
    {"bPopupDocNameDlg", kDocumentNamePopup},
    {"bChkBlankRatio", kBlankPages},
    {"nChkBlankRatio", kBlankPages},
    {"bPPTRmvWhiteBkg", kPresentation},
    {"bHDDSave", kDiskOutput},
    {"bPunch", kNoPunch},
    {"nPunchNum", kNoPunch},
    {"bRB_BackFace", kNoRingBinding},
    {"bRB_FrontFace", kNoRingBinding},
    {"CoverMFP.bUsePerPageSet", kPerPageList},
    {"CoverMFP.nPerPageList", kPerPageList},
    {"DateTimePageNo.bPN_PrintCoverCK", kDateTimeKind1},
    {"DateTimePageNo.nPN_PrintCover", kDateTimeKind1},
    {"DateTimePageNo.nPN_StartNum", kDateTimeKind1},
    {"DateTimePageNo.nPN_StartPage", kDateTimeKind1},
    {"bNupBorder", kLayoutPageDerived},
    {"bPosterBorder", kLayoutPageDerived},
    {"byNupPages", kLayoutPageDerived},
    {"byPosterPages", kLayoutPageDerived},
    {"byBookletOrder", kLayoutPageDerived},
    {"byNupOrder", kUnused},
    {"bPrintOrder", kUnused},
    {"wBookletMargin", kUnused},
    {"wBookletSheets", kUnused},
    {"nLowDensity", kUnused},
    {"bImgShiftBackAuto", kCopiedFrontToBack},
    {"bBindingSame", kCopiedFrontToBack},
    {"ImgShiftFronSide.bImgShiftPOD_Precision", kPreciseInterval},
    {"ColorAdjustMFP.EachText.Others.nSmoothing", kSmoothingObjects},
    {"ColorAdjustMFP.MatchAll.nBrightness", kDialog146},
    {"ColorAdjustMFP.MatchAll.nContrast", kDialog146},
    {"nDateFormat", kOlderCopyProtectFormats},
    {"nTimeFormat", kOlderCopyProtectFormats},
    {"nBackPattern", kCopyProtectPattern},
    {"nStampType", kStampKind},
    {"nRecordStamp", kRegisteredStamp},
    {"szCPText", kDriverCopyProtectText},
    {"szCPFontName", kDriverCopyProtectText},
    {"ColorAdjustMFP.nMatchType", kColourAdjustObject},
    {"byResolution", kResolutionByDots},
    {"nPrintPosition", kPrintPositionPapers},
    {"SubPrnFontName[0]", kPrinterFontName},
};

}  // namespace zmx
