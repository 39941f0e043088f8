// The three passes over the model's "FeatureSetting" block: plain switches, then the dialog and
// control kinds with the colour, overlay and security settings, then the My Tab permissions. Each
// pass writes its built-in values first, then applies every pair of the block in file order, so a
// key given twice ends with its last pair and rules that look at other fields see the pairs read
// before them.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "model_data.h"
#include "model_internal.h"
#include "win/kernel.h"
#include "zpd_reader.h"

using namespace model_detail;

namespace {

// Gives two initialisers, the offset and the width of a ModelData field, which fill FeatureRule's
// offset and width in that order. A rule row therefore follows a field of any narrow width without
// being edited, but the two members of FeatureRule must stay next to each other.
#define MD(field) offsetof(ModelData, field), sizeof(ModelData::field)

// How the text of a pair becomes a number, with one case for each in ApplyRule. The switch-like
// rules differ in what an unexpected word does: "Yes" gives 0 under R_E, 1 under R_D, and leaves
// the field as it was under R_ED. Changing a row from one to another therefore changes how unusual
// model files are read, even if "Enable" and "Disable" still give the same result.
enum Rule : BYTE {
    R_E,               // "Enable" 1, anything else 0
    R_D,               // "Disable" 0, anything else 1
    R_ED,              // "Enable" 1, "Disable" 0, anything else leaves the field
    R_T255,            // 1, or n for "TYPE<n>" with n from 1 to 255
    R_T2,              // the same with n from 1 to 2
    R_N,               // the decimal number
    R_IS,              // 1 when the value is the rule's text, else 0
    R_NOT,             // 0 when the value is the rule's text, else 1
    R_MAP,             // by the rule's value map
    R_ENABLE_OR_TYPE,  // 1 for "Enable" or "TYPE<n>", else 0
    R_OHP_OP,          // the interleave switch as read so far, then as R_ED
    R_SMOOTHING,       // R_E, and "Enable_JALocale" on only in country 81
    R_CHAPTER_MAX,     // 31 to 99, anything else 30
    R_OVERLAY_SHARED,  // "Enable" while both overlay dialog kinds read so far are 2
    R_COPY_PROTECT,    // see ApplyRule
    R_CP_DRIVER,       // 1 for "DriverTYPE<n>"
    R_CP_TYPE,         // n of "DriverTYPE<n>" or "TYPE<n>", else 1
    R_POSITIVE,        // the number when above 0, else 0
    R_LINES,           // the number kept within 20 to 256
    R_TARGET_AUTH,     // bit set of the words "Engin" (1) and "GeneralSV" (2)
    R_MT,              // "on" 1, "only" 2, anything else 0
};

// One accepted word and the number stored for it. The words of a map are tried in array order and
// the first match wins.
struct ValueMapEntry {
    const char* text;
    LONG value;
};

// The argument of an R_MAP rule. The listed words are tried first, then "TYPE<n>" if acceptType is
// set, and only then does leaveOther decide between keeping the field and storing other.
struct ValueMap {
    const ValueMapEntry* entries;
    size_t count;
    bool acceptType;  // "TYPE<n>" with n from 1 to 255 gives n
    bool leaveOther;  // any other value leaves the field ...
    LONG other;       // ... or gives this
};

// One row ties a setting name to one ModelData field. The same key may stand in several rows, and
// one pair then sets several fields, as "SeparatePagePrint" does.
struct FeatureRule {
    const char* key;
    size_t offset;
    size_t width;
    Rule rule;
    // Stored before any pair is read, so it stays only when the key is not in the block. It need
    // not equal what an unknown word gives: "BookletCentering" is 0 when absent, yet under R_D a
    // pair with any word but "Disable" makes it 1.
    LONG absent;
    // The type behind this pointer depends on the rule: a C string for R_IS and R_NOT, a ValueMap
    // for R_MAP. ApplyRule casts it without a check, so a row with one of these rules must supply
    // the matching kind; the other rules don't read it.
    const void* arg = nullptr;
};

// The entry arrays carry no end mark. Each ValueMap below states the count by hand, so adding a
// word here means raising the count in every map that uses the array.
constexpr ValueMapEntry kDisableEnable[] = {{"Disable", 0}, {"Enable", 1}};
constexpr ValueMapEntry kDisableOnly[] = {{"Disable", 0}};
constexpr ValueMapEntry kTabTextColor[] = {{"TypeColor", 1}, {"Disable", 0}};
constexpr ValueMapEntry kOverlayDlgType[] = {{"SoftOverlay", 1}, {"PrinterOverlay", 0}, {"SoftAndPrinter2Overlay", 2}};
constexpr ValueMapEntry kSelectColorUI[] = {{"ComboBox", 1}, {"RadioButton", 2}, {"Disable", 0}};
constexpr ValueMapEntry kWatermarkColor[] = {{"TypeColor", 1}, {"TypeMono", 2}};
constexpr ValueMapEntry kRotate180[] = {{"Disable", 0}, {"Driver", 1}, {"Printer", 2}};

// With acceptType on and leaveOther off, "Enable" gives 1, "TYPE3" gives 3 and an unknown word
// gives 0, even if an earlier pair had set the field.
constexpr ValueMap kMapTabPaperSetting = {kDisableEnable, 2, true, false, 0};
constexpr ValueMap kMapFixSecurePrint = {kDisableEnable, 2, true, false, 0};
// "Enable" is not listed, and needs no entry while the row's absent value is 1: the word matches
// nothing and leaves the field at that value. After an earlier "Disable" pair, however, a later
// "Enable" would leave the 0 in place.
constexpr ValueMap kMapSnmpSetting = {kDisableOnly, 1, true, true, 0};
constexpr ValueMap kMapTabTextColor = {kTabTextColor, 2, false, true, 0};
constexpr ValueMap kMapOverlayDlgType = {kOverlayDlgType, 3, false, true, 0};
constexpr ValueMap kMapSelectColorUI = {kSelectColorUI, 3, false, true, 0};
constexpr ValueMap kMapWatermarkColor = {kWatermarkColor, 2, false, true, 0};
// Shares the word list of the tab text colour, so a change to kTabTextColor reaches both settings.
constexpr ValueMap kMapDateTimePageColor = {kTabTextColor, 2, false, true, 0};
constexpr ValueMap kMapRotate180 = {kRotate180, 3, false, true, 0};

// First pass: the plain switches of the features.
const FeatureRule kFeatureRules[] = {
    {"SeparatePagePrint", MD(SeparatePagePrint), R_NOT, 0, "Disable"},
    {"SeparatePagePrint", MD(SeparatePagePrintDriver), R_IS, 0, "Driver"},
    {"Separator_HostName", MD(Separator_HostName), R_D, 1},
    {"Separator_AccessNum", MD(Separator_AccessNum), R_D, 1},
    {"OHP_Interleave", MD(OHP_Interleave), R_E, 0},
    {"OHP_Interleave_op", MD(OHP_Interleave_op), R_OHP_OP, 0},
    {"ColorSeparation", MD(ColorSeparation), R_E, 0},
    {"TonerSave", MD(TonerSave), R_E, 0},
    {"Point4Character", MD(Point4Character), R_E, 0},
    {"DiminBarcode", MD(DiminBarcode), R_E, 0},
    {"ImageCompression", MD(ImageCompression), R_E, 0},
    {"QualityOption", MD(QualityOption), R_E, 0},
    {"Dnst_TonerSave", MD(Dnst_TonerSave), R_E, 0},
    {"Dnst_DraftPrint", MD(Dnst_DraftPrint), R_E, 0},
    {"Smoothing", MD(Smoothing), R_SMOOTHING, 0},
    {"Smoothing_op", MD(Smoothing_op), R_E, 0},
    {"Thinning", MD(Thinning), R_E, 0},
    {"Thinning_op", MD(Thinning_op), R_E, 0},
    {"EdgeType", MD(EdgeType), R_E, 0},
    {"EdgeType_op", MD(EdgeType_op), R_E, 0},
    {"Pattern", MD(Pattern), R_E, 1},
    {"PaperOption1", MD(PaperOption1), R_E, 0},
    {"PaperOption2", MD(PaperOption2), R_E, 0},
    {"SetCustomPaper_Device", MD(SetCustomPaper_Device), R_E, 0},
    {"DefMediaType_DocPaper1", MD(DefMediaType_DocPaper1), R_E, 0},
    {"DefMediaType_DocPaper2", MD(DefMediaType_DocPaper2), R_E, 0},
    {"DefMediaType_Finish", MD(DefMediaType_Finish), R_E, 0},
    {"DefMediaType_Cover", MD(DefMediaType_Cover), R_E, 0},
    {"DefMediaType_WaterMark", MD(DefMediaType_WaterMark), R_E, 0},
    {"DefMediaType_Quality", MD(DefMediaType_Quality), R_E, 0},
    {"OffsetSetting", MD(OffsetSetting), R_E, 0},
    {"Poster", MD(Poster), R_E, 0},
    {"PerPageSetting", MD(PerPageSetting), R_E, 0},
    {"PICover", MD(PICover), R_E, 0},
    {"PICover_InsertPage", MD(PICover_InsertPage), R_E, 0},
    {"MediaTypeDetail", MD(MediaTypeDetail), R_E, 0},
    {"MediaWeight", MD(MediaWeight), R_E, 0},
    {"MediaColor", MD(MediaColor), R_E, 0},
    {"MediaPrePunched", MD(MediaPrePunched), R_E, 0},
    {"JobOffset", MD(JobOffset), R_E, 0},
    {"BoxSave", MD(BoxSave), R_E, 0},
    {"Engine2in1", MD(Engine2in1), R_E, 0},
    {"Chapter", MD(Chapter), R_E, 0},
    {"ChapterMaxCnt", MD(ChapterMaxCnt), R_CHAPTER_MAX, 30},
    {"BookletPrint", MD(BookletPrint), R_IS, 0, "Driver"},
    {"BindingEdge", MD(BindingEdge), R_IS, 0, "4Bind"},
    {"BindingShift", MD(BindingShift), R_E, 0},
    {"ImageShift", MD(ImageShift), R_E, 0},
    {"ImageShift_SwitchSetup", MD(ImageShift_SwitchSetup), R_E, 0},
    {"ImgShiftMFP_FrontO", MD(ImgShiftMFP_FrontO), R_E, 0},
    {"ImgShiftMFP_BackO", MD(ImgShiftMFP_BackO), R_E, 0},
    {"ImgShiftMFP_BackI", MD(ImgShiftMFP_BackI), R_E, 0},
    {"Staple", MD(Staple), R_E, 0},
    {"StapleWidth", MD(StapleWidth), R_E, 0},
    {"HolePunch", MD(HolePunch), R_E, 0},
    {"CenterStaple", MD(CenterStaple), R_E, 0},
    {"CenterErase", MD(CenterErase), R_E, 0},
    {"Folding", MD(Folding), R_E, 0},
    {"AdhesiveBind", MD(AdhesiveBind), R_E, 0},
    {"Trim", MD(Trim), R_E, 0},
    {"DivideOutput", MD(DivideOutput), R_E, 0},
    {"OutputTray", MD(OutputTray), R_E, 0},
    {"OutputOrder", MD(OutputOrder), R_E, 0},
    {"PileMode", MD(PileMode), R_E, 0},
    {"Tandem", MD(Tandem), R_E, 0},
    {"RingBinding", MD(RingBinding), R_E, 0},
    {"PerfectBinding", MD(PerfectBinding), R_E, 0},
    {"TABImageShift", MD(TABImageShift), R_E, 0},
    {"PBCoverSize", MD(PBCoverSize), R_D, 1},
    {"PaperArrangement", MD(PaperArrangement), R_E, 0},
    {"BookletCentering", MD(BookletCentering), R_D, 0},
    {"PPS_PaperSrc", MD(PPS_PaperSrc), R_E, 0},
    {"PPS_MediaType", MD(PPS_MediaType), R_E, 0},
    {"PPS_Staple", MD(PPS_Staple), R_E, 0},
    {"PPS_StapleWidth", MD(PPS_StapleWidth), R_E, 0},
    {"PPS_FinishStapling", MD(PPS_FinishStapling), R_E, 0},
    {"PPS_HolePunch", MD(PPS_HolePunch), R_E, 0},
    {"PPS_TabPaper", MD(PPS_TabPaper), R_E, 0},
    {"PPS_TabPosition", MD(PPS_TabPosition), R_E, 0},
    {"PPS_InsertPage", MD(PPS_InsertPage), R_E, 0},
    {"PPS_EntryPaperName", MD(PPS_EntryPaperName), R_E, 0},
    {"FeedDirection", MD(FeedDirection), R_E, 0},
    {"PPS_FeedDirection", MD(PPS_FeedDirection), R_E, 0},
    {"PPS_PunchSetting", MD(PPS_PunchSetting), R_E, 0},
    {"PPS_StapleSetting", MD(PPS_StapleSetting), R_E, 0},
    {"FCover_PaperProfile", MD(FCover_PaperProfile), R_ED, 1},
    {"BCover_PaperProfile", MD(BCover_PaperProfile), R_ED, 1},
    {"PPS_OutPaperSize", MD(PPS_OutPaperSize), R_ED, 1},
    {"PPS_PaperProfile", MD(PPS_PaperProfile), R_ED, 1},
    {"HeaderFooter", MD(HeaderFooter), R_E, 0},
    {"NumberDlg_Type", MD(NumberDlg_Type), R_E, 0},
    {"NumberDlg_Color", MD(NumberDlg_Color), R_E, 0},
    {"DateTimePage", MD(DateTimePage), R_E, 0},
    {"HeaderFooterNumber", MD(HeaderFooterNumber_HeaderFooter), R_IS, 0, "HeaderFooter"},
    {"HeaderFooterNumber", MD(HeaderFooterNumber_Number), R_IS, 0, "Number"},
    {"DateTimeFont", MD(DateTimeFont), R_E, 0},
    {"DateTimeFontSize", MD(DateTimeFontSize), R_E, 0},
    {"DPE_PN_ChapterNum", MD(DPE_PN_ChapterNum), R_D, 1},
    {"DPE_PN_Font", MD(DPE_PN_Font), R_E, 0},
    {"DPE_PN_FontSize", MD(DPE_PN_FontSize), R_E, 0},
    {"HeaderPosition", MD(HeaderPosition), R_E, 0},
    {"FooterPosition", MD(FooterPosition), R_E, 0},
    {"CropMark", MD(CropMark), R_ED, 0},
    {"PrintWithBlack", MD(PrintWithBlack), R_IS, 0, "Driver"},
    {"AutoTrapping", MD(AutoTrapping), R_E, 0},
    {"BlackOverPrint", MD(BlackOverPrint), R_E, 0},
    {"BlackOverPrint_op", MD(BlackOverPrint_op), R_E, 0},
    {"GlossyMode", MD(GlossyMode), R_E, 0},
    {"EMFSpool", MD(EMFSpool), R_E, 0},
    {"PaperSourceTraySetting", MD(PaperSourceTraySetting), R_E, 0},
    {"PrintPosition", MD(PrintPosition), R_E, 0},
    {"VLoomWebConnect", MD(VLoomWebConnect), R_E, 0},
    {"VLoomDataAdmin", MD(VLoomDataAdmin), R_E, 0},
    {"VLoomPrnComplete", MD(VLoomPrnComplete), R_E, 0},
    {"FirstSheetAll", MD(FirstSheetAll), R_E, 0},
    {"UserData", MD(UserData), R_E, 0},
    {"OutputMethodPreserve", MD(OutputMethodPreserve), R_E, 0},
    {"ExcelJobCtrl", MD(ExcelJobCtrl), R_E, 0},
    {"RectOutMode", MD(RectOutMode), R_E, 0},
    {"EntryPaperName", MD(EntryPaperName), R_E, 0},
    {"ChkBlankRatio", MD(ChkBlankRatio), R_E, 0},
    {"AutoAcquireCustomPaper", MD(AutoAcquireCustomPaper), R_E, 1},
    {"MediaTypeInfo", MD(MediaTypeInfo), R_E, 1},
    {"MediaType_WeightUnit", MD(MediaType_WeightUnit), R_E, 0},
    {"Paper_L_LargerThan_W", MD(Paper_L_LargerThan_W), R_E, 0},
    {"ConfirmFaxNumber", MD(ConfirmFaxNumber), R_E, 0},
    {"SaveBlankPaper", MD(SaveBlankPaper), R_D, 1},
    {"ImageShiftPrint", MD(ImageShiftPrint), R_IS, 0, "Driver"},
    {"FCoverPrint", MD(FCoverPrint), R_IS, 0, "Driver"},
    {"BCoverPrint", MD(BCoverPrint), R_IS, 0, "Driver"},
    {"OHPPrint", MD(OHPPrint), R_IS, 0, "Driver"},
    {"QZPJLVer", MD(QZPJLVer), R_POSITIVE, 0},
    {"PPS_LVEditLines", MD(PPS_LVEditLines), R_LINES, PPS_LVEDITLINES_MIN},
    {"UseDeviceLinkProfile", MD(UseDeviceLinkProfile), R_E, 0},
    {"JobRetention", MD(JobRetention), R_D, 1},
    {"Collate", MD(Collate), R_D, 1},
    {"AddDevInfoToRec", MD(AddDevInfoToRec), R_E, 0},
    {"FullBleed", MD(FullBleed), R_E, 0},
    {"UseLongLengthPaper", MD(UseLongLengthPaper), R_E, 0},
    {"UseLargeCustomPaper", MD(UseLargeCustomPaper), R_E, 0},
    {"Rotate180", MD(Rotate180), R_MAP, 0, &kMapRotate180},
    {"MediaPaperProfile", MD(MediaPaperProfile), R_E, 0},
    {"DAPI_PrintSupport", MD(DAPI_PrintSupport), R_ED, 0},
};

// Second pass: dialog and control kinds, colour and overlay settings, authentication and
// security, and the later switches.
const FeatureRule kFeatureUIRules[] = {
    {"Dlg_ColorAdjust", MD(Dlg_ColorAdjust), R_ENABLE_OR_TYPE, 0},
    {"Dlg_ColorAdjust", MD(Dlg_ColorAdjustType), R_T255, 1},
    {"ColorProfileSource", MD(ColorProfileSource), R_IS, 0, "Quorvix"},
    {"ColorAdjustIccProf", MD(ColorAdjustIccProf), R_E, 0},
    {"Dlg_ColorSetting", MD(Dlg_ColorSetting), R_T255, 1},
    {"ColorSetting_DLMgr", MD(ColorSetting_DLMgr), R_E, 1},
    {"ColorSetting_MngProf", MD(ColorSetting_MngProf), R_E, 1},
    {"ColAdj_DLMgr", MD(ColAdj_DLMgr), R_E, 1},
    {"ColAdj_MngProf", MD(ColAdj_MngProf), R_E, 1},
    {"ColorProfile_FileName", MD(ColorProfile_FileName), R_T255, 1},
    {"ImageShiftType", MD(ImageShiftType), R_T255, 1},
    {"PPS_TabPaperSetting", MD(PPS_TabPaperSetting), R_MAP, 0, &kMapTabPaperSetting},
    {"Dlg_MediaType_DevStatus", MD(Dlg_MediaType_DevStatus), R_E, 1},
    {"PPS_TabTextColor", MD(PPS_TabTextColor), R_MAP, 1, &kMapTabTextColor},
    {"Overlay_DlgType", MD(Overlay_DlgType), R_MAP, 1, &kMapOverlayDlgType},
    {"SoftOverlay_DlgType", MD(SoftOverlay_DlgType), R_T2, 1},
    {"Overlay_Shared", MD(Overlay_Shared), R_OVERLAY_SHARED, 0},
    {"PrinterOverlay_DLMgr", MD(PrinterOverlay_DLMgr), R_E, 1},
    {"CopyProtect", MD(CopyProtect), R_COPY_PROTECT, 0},
    {"CopyProtect_DlgType", MD(CopyProtect_DlgTypeDriver), R_CP_DRIVER, 0},
    {"CopyProtect_DlgType", MD(CopyProtect_DlgType), R_CP_TYPE, 0},
    {"Overlay", MD(Overlay), R_E, 0},
    {"PrinterOverlay_MgrType", MD(PrinterOverlay_MgrType), R_T255, 0},
    {"PrinterOverlay_FileName", MD(PrinterOverlay_FileName), R_T255, 1},
    {"DateTimePage_DlgType", MD(DateTimePage_DlgType), R_T255, 0},
    {"HeaderFooter_DlgType", MD(HeaderFooter_DlgType), R_T255, 0},
    {"PageNumberType", MD(PageNumberType), R_T255, 1},
    {"UserAuthentication", MD(UserAuthentication), R_E, 0},
    {"UserAuthentication", MD(UserAuthentication2), R_E, 0},
    {"AccountTrack", MD(AccountTrack), R_E, 0},
    {"HardSecurityMode", MD(HardSecurityMode), R_E, 0},
    {"EncryptionKey", MD(EncryptionKey), R_E, 0},
    {"FixSecurePrint", MD(FixSecurePrint), R_MAP, 0, &kMapFixSecurePrint},
    {"PopupUserSettingDlg", MD(PopupUserSettingDlg), R_D, 0},
    {"FixUserNamePassword", MD(FixUserNamePassword), R_D, 0},
    {"FixUserNamePasswordTargetAuth", MD(FixUserNamePasswordTargetAuth), R_TARGET_AUTH, 0},
    {"SecurePrintModeChoice", MD(SecurePrintModeChoice), R_D, 0},
    {"VerifyAuthentic", MD(VerifyAuthentic), R_E, 1},
    {"UserAuthentication_M", MD(UserAuthentication_M), R_D, 1},
    {"ColAdj_Smoothing", MD(ColAdj_Smoothing), R_D, 1},
    {"CustomPaperType", MD(CustomPaperType), R_T255, 0},
    {"AuthenticationServerSetting", MD(AuthenticationServerSetting), R_E, 0},
    {"AuthenticationVerify", MD(AuthenticationVerify), R_E, 0},
    {"PublicUserAuthentication", MD(PublicUserAuthentication), R_D, 1},
    {"AccountTrackSetting", MD(AccountTrackSetting), R_E, 0},
    {"MultiDepartmentMng", MD(MultiDepartmentMng), R_E, 0},
    {"EmailNotify", MD(EmailNotify), R_E, 0},
    {"TreeDomainName", MD(TreeDomainName), R_E, 0},
    {"ExpenseCode", MD(ExpenseCode), R_E, 0},
    {"ExpenseCodePassword", MD(ExpenseCodePassword), R_E, 0},
    {"Watermark_DrawType", MD(Watermark_DrawType), R_T255, 0},
    {"Dlg_MediaType", MD(Dlg_MediaType), R_T255, 1},
    {"InterimAuthenticSetting", MD(InterimAuthenticSetting), R_E, 0},
    {"SelectColorUI", MD(SelectColorUI), R_MAP, 1, &kMapSelectColorUI},
    {"Dlg_EasySet", MD(Dlg_EasySet), R_T255, 1},
    {"SnmpSetting", MD(SnmpSetting), R_MAP, 1, &kMapSnmpSetting},
    {"QRVXDriverUserPassword", MD(QRVXDriverUserPassword), R_E, 0},
    {"WatermarkColor", MD(WatermarkColor), R_MAP, 1, &kMapWatermarkColor},
    {"DateTimePageColor", MD(DateTimePageColor), R_MAP, 1, &kMapDateTimePageColor},
    {"OverlayInfoColor", MD(OverlayInfoColor), R_ED, 1},
    {"EntryPaperType", MD(EntryPaperType), R_T2, 1},
    {"Dlg_DefaultMediaType", MD(Dlg_DefaultMediaType), R_T255, 1},
    {"DeviceCustomPaperDlgOpen", MD(DeviceCustomPaperDlgOpen), R_T255, 1},
    {"ThinningArea", MD(ThinningArea), R_E, 0},
    {"PBCoverGlossyMode", MD(PBCoverGlossyMode), R_ED, 0},
    {"FullBleed_PostCard", MD(FullBleed_PostCard), R_E, 0},
    {"Outline", MD(Outline), R_E, 0},
    {"PPS_GlossyMode", MD(PPS_GlossyMode), R_ED, 0},
    {"TabPaperEjection", MD(TabPaperEjection), R_E, 0},
    {"SecurePrintId", MD(SecurePrintId), R_E, 0},
    {"HDDSave", MD(HDDSave), R_E, 0},
    {"PopupDocNameDlg", MD(PopupDocNameDlg), R_E, 0},
    {"FullBleedDepend", MD(FullBleedDepend), R_E, 0},
    {"PrintPositionDepend", MD(PrintPositionDepend), R_E, 0},
    {"EntryColorConf", MD(EntryColorConf), R_E, 0},
    {"CCD_RGBDevLink", MD(CCD_RGBDevLink), R_E, 0},
    {"SNMP-MIBResend", MD(SNMP_MIBResend), R_E, 0},
    {"SNMP-MIBResendTime", MD(SNMP_MIBResendTime), R_N, 7},
};

// Third pass: the My Tab permissions. The three "Open" keys are kept a second time, in fields that
// only the key itself sets.
const FeatureRule kMyTabRules[] = {
    {"MyTab_Open", MD(MyTab_Open), R_MT, 0},
    {"MyTab_Open_User", MD(MyTab_Open_User), R_MT, 0},
    {"MyTab_Open_Client", MD(MyTab_Open_Client), R_MT, 0},
    {"MyTab_Edit", MD(MyTab_Edit), R_MT, 0},
    {"MyTab_Edit_User", MD(MyTab_Edit_User), R_MT, 0},
    {"MyTab_Edit_Client", MD(MyTab_Edit_Client), R_MT, 0},
    {"MyTab_Management", MD(MyTab_Management), R_E, 0},
    {"MyTab_Open", MD(MyTab_OpenGiven), R_MT, 0},
    {"MyTab_Open_User", MD(MyTab_Open_UserGiven), R_MT, 0},
    {"MyTab_Open_Client", MD(MyTab_Open_ClientGiven), R_MT, 0},
};

// Fields that hold a fixed value; written with the first pass's defaults.
struct FixedField {
    // Byte offset into ModelData. The value is written there through PutLong, unlike the rule
    // rows, which carry their own width.
    size_t offset;
    LONG value;
};
// None of the three rule tables has a row for these fields, so no pair of the block changes them
// after LoadFeatureSettings has written them.
const FixedField kFixedFields[] = {
    {offsetof(ModelData, Fixed32), 0},
    {offsetof(ModelData, Fixed124), 1},
    {offsetof(ModelData, Fixed612), 0},
    {offsetof(ModelData, Fixed682), 0},
    {offsetof(ModelData, Fixed824), 1},
    {offsetof(ModelData, Fixed832), 1},
    {offsetof(ModelData, Fixed836), 1},
    {offsetof(ModelData, Fixed868), 0},
    {offsetof(ModelData, Fixed872), 0},
    {offsetof(ModelData, DPE_PN_ChapterNumMax), 100},
    {offsetof(ModelData, DPE_PN_ChapterNumMin), 1},
};

// The one place where a rule's result reaches the model. The value is cut to the field's width, so
// a rule's largest result must fit the field it is used with; 256, for example, would become 0 in
// a one-byte field.
void Store(ModelData* model, const FeatureRule& rule, LONG value) {
    // Little-endian: the low bytes of the value are the narrower field.
    PutField(model, rule.offset, &value, rule.width);
}

// The counterpart of Store, used so that a rule can keep the value already there. Fields narrower
// than four bytes are widened with zeros, not with their sign, which makes no difference when the
// result is stored back at the same width.
LONG Load(const ModelData* model, const FeatureRule& rule) {
    if (rule.width == 4) return GetLong(model, rule.offset);
    // Must start at zero, because the copy below fills only the low bytes when the field is
    // narrower than a LONG.
    LONG value = 0;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(model) + rule.offset, rule.width);
    return value;
}

// The user's country (its calling code), asked only when a rule needs it.
LONG UserCountryCode() {
    WCHAR text[16] = {};
    // GetLocaleInfoW returns 0 on failure. The country code is then 0, which matches no country a
    // rule asks for.
    if (GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, text, 16) <= 0) return 0;
    LONG code = 0;
    // Reads the leading digits and stops at the first other character: "81" gives 8, then 8 * 10 +
    // 1 = 81. The limit of 15 keeps the index inside the 16-character buffer.
    for (int i = 0; i < 15 && text[i] >= u'0' && text[i] <= u'9'; ++i) code = code * 10 + (text[i] - u'0');
    return code;
}

// n when text is prefix followed by the decimal n (no leading zero) with low <= n <= high.
int MatchNumbered(const char* text, const char* prefix, int low, int high) {
    // The return value 0 means no match, which is why callers pass a low of at least 1. With the
    // prefix "TYPE" and the range 1 to 255, "type12" gives 12, while "TYPE", "TYPE0", "TYPE07",
    // "TYPE12x" and "TYPE256" all give 0.
    const size_t length = std::strlen(prefix);
    // Text no longer than the prefix has no digits after it. Leaving here also guarantees that the
    // prefix loop stays within text.
    if (std::strlen(text) <= length) return 0;
    for (size_t i = 0; i < length; ++i) {
        const char a = text[i], b = prefix[i];
        // Only ASCII letters are folded, by adding 32, so the comparison does not depend on the
        // user's locale.
        const char fa = (a >= 'A' && a <= 'Z') ? static_cast<char>(a + 32) : a;
        const char fb = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + 32) : b;
        if (fa != fb) return 0;
    }
    const char* digits = text + length;
    // Refuses both zero itself and numbers with leading zeros, so that each number has a single
    // spelling.
    if (*digits == '0') return 0;
    int n = 0;
    for (const char* p = digits; *p != 0; ++p) {
        // A fifth digit ends the match, which keeps n at 9999 or less, so the multiplication
        // cannot overflow however long the text is. The range check at the end then rejects what
        // is above high.
        if (*p < '0' || *p > '9' || p - digits >= 4) return 0;
        n = n * 10 + (*p - '0');
    }
    return (n >= low && n <= high) ? n : 0;
}

// Splits the value into words and collects one bit for each known word. "Engin,GeneralSV" gives 1
// | 2 = 3, a repeated word changes nothing, unknown words are skipped, and an empty value gives 0.
// LoadFeatureUISettings relies on that 0 to recognise that no target was named.
WORD TargetAuthBits(const char* value) {
    WORD bits = 0;
    char word[32];
    size_t length = 0;
    for (const char* p = value;; ++p) {
        // The terminating zero counts as a separator, so the last word is examined before the loop
        // ends. Because of this, the test for the end of the text comes at the bottom of the loop
        // and not in its header.
        const bool separator = *p == 0 || *p == ' ' || *p == ',' || *p == '\t' || *p == '\n';
        if (!separator) {
            // A word too long for the buffer is still counted but no longer stored. The length
            // test below then drops it whole, so its first 31 characters are never compared as if
            // they were the word.
            if (length < sizeof(word) - 1) word[length] = *p;
            ++length;
            continue;
        }
        // A length of 0 comes from separators that follow one another, as in "Engin, GeneralSV".
        // The upper limit leaves room for the terminating zero.
        if (length > 0 && length < sizeof(word)) {
            word[length] = 0;
            if (SameText(word, "Engin")) bits |= 1;
            if (SameText(word, "GeneralSV")) bits |= 2;
        }
        length = 0;
        if (*p == 0) break;
    }
    return bits;
}

// A setting name as the rules compare it: ASCII letters without regard to case.
std::string FoldedKey(const char* text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The state of one pass over the block. RunPass builds it and ApplyPair gets it back through the
// untyped context pointer of ForEachSettingPair.
struct PassContext {
    ModelData* model;
    const FeatureRule* rules;
    size_t count;
    // Keeps the answer of UserCountryCode for the rest of the pass. A failed query is stored as 0,
    // which is not negative, so it is not repeated either.
    LONG country = -1;  // not yet asked
    // Each folded key to its rules, in table order: the file's many pairs each find theirs at once.
    std::unordered_map<std::string, std::vector<size_t>> byKey;
};

// Turns one value into a number under one rule and stores it at once. Rules that read other fields
// of the model therefore see the state left by earlier pairs, not the final one.
void ApplyRule(PassContext& pass, const FeatureRule& rule, const char* value) {
    ModelData* model = pass.model;
    const bool enable = SameText(value, "Enable");
    const bool disable = SameText(value, "Disable");
    // Starts from the present value, because R_ED and maps with leaveOther may find nothing to
    // change. The store at the end then writes the same number back.
    LONG result = Load(model, rule);
    switch (rule.rule) {
        case R_E: result = enable ? 1 : 0; break;
        case R_D: result = disable ? 0 : 1; break;
        case R_ED:
            if (enable)
                result = 1;
            else if (disable)
                result = 0;
            break;
        case R_T255:
        case R_T2: {
            // A number outside the range counts as no number at all: "TYPE3" gives 3 under R_T255
            // but 1 under R_T2. Plain words such as "Enable" also give 1.
            const int n = MatchNumbered(value, "TYPE", 1, rule.rule == R_T2 ? 2 : 255);
            result = n != 0 ? n : 1;
            break;
        }
        case R_N: result = ParseDecimal(value); break;
        case R_IS: result = SameText(value, static_cast<const char*>(rule.arg)) ? 1 : 0; break;
        case R_NOT: result = SameText(value, static_cast<const char*>(rule.arg)) ? 0 : 1; break;
        case R_MAP: {
            const auto* map = static_cast<const ValueMap*>(rule.arg);
            bool matched = false;
            for (size_t i = 0; i < map->count && !matched; ++i) {
                if (SameText(value, map->entries[i].text)) {
                    result = map->entries[i].value;
                    matched = true;
                }
            }
            if (!matched && map->acceptType) {
                // ParseTypeNumber returns 0 for no match, so the condition both tests and keeps
                // the number.
                if (const int n = ParseTypeNumber(value)) {
                    result = n;
                    matched = true;
                }
            }
            if (!matched && !map->leaveOther) result = map->other;
            break;
        }
        case R_ENABLE_OR_TYPE: result = (enable || ParseTypeNumber(value) != 0) ? 1 : 0; break;
        case R_OHP_OP:
            // The starting point is the main switch, not this field's own earlier value. With
            // OHP_Interleave at 1, an unknown word gives 1. If the "OHP_Interleave_op" pair stands
            // before the "OHP_Interleave" pair, it sees the built-in 0, and the later pair does
            // not bring it up to date.
            result = model->OHP_Interleave;
            if (enable)
                result = 1;
            else if (disable)
                result = 0;
            break;
        case R_SMOOTHING:
            if (enable) {
                result = 1;
            } else if (SameText(value, "Enable_JALocale")) {
                // Asked at the first "Enable_JALocale" value only, so models without that word
                // cost no locale query.
                if (pass.country < 0) pass.country = UserCountryCode();
                result = pass.country == 81 ? 1 : 0;
            } else {
                result = 0;
            }
            break;
        case R_CHAPTER_MAX: {
            const LONG n = ParseDecimal(value);
            // Numbers out of range are not moved to the nearest limit but fall back to 30: "50"
            // gives 50, while "20" and "120" both give 30. An empty value is ruled out separately
            // and also gives 30.
            result = (value[0] != 0 && n >= 31 && n <= 99) ? n : 30;
            break;
        }
        case R_OVERLAY_SHARED:
            // Both dialog kinds start at 1, so the pairs that set them to 2 must stand before
            // "Overlay_Shared" in the block. If they come later, the result stays 0, because this
            // rule runs only for its own key.
            result = (enable && model->Overlay_DlgType == 2 && model->SoftOverlay_DlgType == 2) ? 1 : 0;
            break;
        case R_COPY_PROTECT:
            if (enable) {
                result = 1;
            } else if (disable) {
                result = 0;
            } else if (SameText(value, "Driver")) {
                result = 256;
            } else {
                // A side effect on a second field, for words other than "Enable", "Disable" and
                // "Driver". It replaces what an earlier "Watermark_DrawType" pair set, while a
                // later one still wins. "TYPE2" then gives 2, and other text, including "TYPE3",
                // gives 0.
                model->Watermark_DrawType = 1;
                result = ParseTypeNumber(value) == 2 ? 2 : 0;
            }
            break;
        case R_CP_DRIVER: result = MatchNumbered(value, "DriverTYPE", 1, 255) != 0 ? 1 : 0; break;
        case R_CP_TYPE: {
            // The longer form is tried first, and ParseTypeNumber handles the short one, since it
            // compares from the start of the text and would not find "TYPE" inside "DriverTYPE4".
            // "DriverTYPE4" and "TYPE4" both give 4 here; the R_CP_DRIVER row of the same key
            // tells them apart with 1 and 0.
            int n = MatchNumbered(value, "DriverTYPE", 1, 255);
            if (n == 0) n = ParseTypeNumber(value);
            result = n != 0 ? n : 1;
            break;
        }
        case R_POSITIVE: {
            const LONG n = ParseDecimal(value);
            result = n > 0 ? n : 0;
            break;
        }
        case R_LINES: {
            const LONG n = ParseDecimal(value);
            // Unlike R_CHAPTER_MAX, a number out of range goes to the nearer limit and not to a
            // default.
            result = n < PPS_LVEDITLINES_MIN ? PPS_LVEDITLINES_MIN : n > PPS_LVEDITLINES_MAX ? PPS_LVEDITLINES_MAX : n;
            break;
        }
        case R_TARGET_AUTH: result = TargetAuthBits(value); break;
        case R_MT: result = SameText(value, "on") ? 1 : SameText(value, "only") ? 2 : 0; break;
    }
    // Runs for each rule, including those that left the result unchanged, so a new case only has
    // to set result.
    Store(model, rule, result);
}

// Called for each pair of the block with the PassContext as context. Names without a rule in this
// table are ignored here; they may belong to one of the other two passes, which read the same
// block.
void ApplyPair(void* context, const char* name, const char* value) {
    auto& pass = *static_cast<PassContext*>(context);
    const auto found = pass.byKey.find(FoldedKey(name));
    if (found == pass.byKey.end()) return;
    // One pair can set several fields, in table order. "Dlg_ColorAdjust" with "TYPE3" sets the
    // switch to 1 and the type to 3; with "Disable" it sets the switch to 0 and the type to 1.
    for (size_t i : found->second) ApplyRule(pass, pass.rules[i], value);
}

// N is taken from the table itself, so rows can be added without keeping a count anywhere.
template <size_t N>
void RunPass(ZpdFile* file, ModelData* model, const FeatureRule (&rules)[N]) {
    // All built-in values are written before the first pair is applied. Writing each one next to
    // its own pair would let a default overwrite what a side effect had set, and rules that look
    // at other fields could read values not yet initialised.
    for (const FeatureRule& rule : rules) Store(model, rule, rule.absent);
    PassContext pass{model, rules, N};
    // Indexes are added in rising order, which gives ApplyPair the table order for rows that share
    // a key. The keys are folded in the same way as the names looked up later; otherwise a name
    // with other capitals would find nothing.
    for (size_t i = 0; i < N; ++i) pass.byKey[FoldedKey(rules[i].key)].push_back(i);
    // The context is a local object, so the callback may use it only while this call is running.
    ForEachSettingPair(file, "FeatureSetting", ApplyPair, &pass);
}

}  // namespace

// Returns 0 for null and for text that is not "TYPE<n>" with n from 1 to 255, so callers can use
// the result directly as a test.
int ParseTypeNumber(LPCSTR text) {
    if (text == nullptr) return 0;
    return MatchNumbered(text, "TYPE", 1, 255);
}

void LoadFeatureSettings(ZpdFile* file, ModelData* model) {
    if (model == nullptr) return;
    // Fixed values are written only here, so a model needs this call even if the block holds none
    // of the first table's keys. It does nothing for a null model.
    for (const FixedField& fixed : kFixedFields) PutLong(model, fixed.offset, fixed.value);
    RunPass(file, model, kFeatureRules);
}

void LoadFeatureUISettings(ZpdFile* file, ModelData* model) {
    if (model == nullptr) return;
    // The check that follows compares two fields set by separate pairs, so it has to wait for the
    // whole pass. Then the order of the two keys does not matter, and without the target key its
    // built-in 0 turns FixUserNamePassword off even when that key's own pair had set it to 1.
    RunPass(file, model, kFeatureUIRules);
    // The fixed user name and password need a target to apply to.
    if (model->FixUserNamePasswordTargetAuth == 0) model->FixUserNamePassword = 0;
}

// Sets both copies of the three "Open" values from the same pair: "MyTab_Open" with "only" puts 2
// in MyTab_Open and in MyTab_OpenGiven. Calling it again resets both copies to 0 before reading,
// so changes made to either copy in between are lost.
void LoadMyTabSettings(ZpdFile* file, ModelData* model) {
    if (model == nullptr) return;
    RunPass(file, model, kMyTabRules);
}
