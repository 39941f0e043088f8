// The hint panel, the stop and info marks with their tool tips, and the control and preview tips.
// The hint rows and the slots are process globals shared by every dialog; the constraint engine
// fills them in its passes (through the sink installed here) and the dialogs only show them.
#include "framework/hints.h"

#include <cstring>
#include <initializer_list>

#include "constraints/constraint_work_area.h"
#include "constraints/ui_sink.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/mytab_state.h"
#include "framework/text_rules.h"
#include "framework/work_area.h"
#include "sheet_session.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/memory.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/color_adjust_ids.h"
#include "ids/color_adjust_objects_ids.h"
#include "ids/color_setting_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/cover_ids.h"
#include "ids/device_configure_ids.h"
#include "ids/device_popups_ids.h"
#include "ids/device_settings_ids.h"
#include "ids/finish_ids.h"
#include "ids/icc_profile_ids.h"
#include "ids/layout_ids.h"
#include "ids/layout_popups_ids.h"
#include "ids/layout_popups2_ids.h"
#include "ids/overlay_info_ids.h"
#include "ids/page_variants_ids.h"
#include "ids/paper_dialogs_ids.h"
#include "ids/per_page_setting_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/preset_file_dialog_ids.h"
#include "ids/preset_popups_ids.h"
#include "ids/protect_overlay_popups_ids.h"
#include "ids/quality_ids.h"
#include "ids/stamp_ids.h"
#include "ids/stamp_dialogs_ids.h"
#include "ids/watermark_setting_ids.h"
#include "ids/websvc_popups_ids.h"
#include "ids/profile_management_ids.h"

namespace {

// The place of an id in these four lists is also its slot number in g_slots, and the list it
// stands in decides which image and mask MakeTables gives it. The ids here get image 198 and mask
// 199. Zero cannot be an entry, because the loops over the slots take an id of 0 as the end.
constexpr WORD kInfoDown[] = {IDC_BASICS_ZOOM_ICON,
                              IDC_BASICS_IN_TRAY_ICON,
                              IDC_BASICS_MEDIA_TYPE_ICON,
                              IDC_BASICS_COLLATE_ICON,
                              IDC_BASICS_JOB_OFFSET_ICON,
                              IDC_BASICS_OUTPUT_METHOD_ICON,
                              IDC_BASICS_PAPER_OPTION1_ICON,
                              IDC_BASICS_PAPER_OPTION2_ICON,
                              IDC_LAYOUT_NUP_ICON,
                              IDC_LAYOUT_SET_NUP_STYLE_ICON,
                              IDC_LAYOUT_DOUBLE_SIDES_ICON,
                              IDC_LAYOUT_CHAPTER_ICON,
                              IDC_LAYOUT_IMAGE_SHIFT_ICON,
                              IDC_LAYOUT_PRINT_POSITION_SETTING_ICON,
                              IDC_LAYOUT_POPUPS_NUP_STYLE_ICON,
                              IDC_LAYOUT_POPUPS_BOOKLET,
                              IDC_LAYOUT_POPUPS_BIND_SHIFT_BACK_ICON,
                              IDC_LAYOUT_TAB_IMAGE_SHIFT_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_FRONT_I_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION_BACK_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_AUTO_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_I_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_I_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_FRONT_O_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BACK_O_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_PRECISION_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_POD_BACK_I_ICON,
                              IDC_LAYOUT_POPUPS2_IMG_SHIFT_MFP_BI_RNG_ICON,
                              IDC_PAGE_VARIANTS_PRINT_POSITION,
                              IDC_LAYOUT_POPUPS_PRN_POS_CENTER_ICON,
                              IDC_LAYOUT_POPUPS_PRN_POS_BACK_EDGE_ICON,
                              IDC_COVER_FRONT_COVER_ICON,
                              IDC_COVER_F_COVER_TRAY_ICON,
                              IDC_COVER_BACK_COVER_ICON,
                              IDC_COVER_B_COVER_TRAY_ICON,
                              IDC_COVER_PI_FRONT_COVER_ICON,
                              IDC_COVER_PI_BACK_COVER_ICON,
                              IDC_PER_PAGE_SETTING_CHANGE_ICON,
                              IDC_COVER_PER_PAGE_SETTING_ICON,
                              IDC_COVER_OHP_INTERLEAVE_ICON,
                              IDC_COVER_OHP_INT_TRAY_ICON,
                              IDC_PAGE_VARIANTS_WATERMARK_ICON,
                              IDC_WATERMARK_SETTING_WM_CURRENT_ICON,
                              IDC_STAMP_WATERMARK_ICON,
                              IDC_WATERMARK_SETTING_WM_SHARING_ICON,
                              IDC_WATERMARK_SETTING_WM_SIZE_POINT_RANGE_ICON,
                              2220,
                              IDC_QUALITY_SELECT_COLOR_ICON,
                              IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SMOOTHING_ICON,
                              IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_COLOR_MATCH_TYPE_ICON,
                              IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_PURE_BLACK_ICON,
                              IDC_DEVICE_CONFIGURE_OPTION_SETTING_ICON,
                              IDC_OVERLAY_INFO_OVL_FORM_LOCATION_ICON,
                              IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_SURFACE_SEL_DENSITY_ICON,
                              IDC_PROTECT_OVERLAY_POPUPS_DEV_OVL_BACK_SEL_DENSITY_ICON,
                              1117,
                              IDC_PRESET_FILE_DIALOG_FILE_CONTROLS_MARK,
                              IDC_PAGE_VARIANTS_RESOLUTION_ICON,
                              IDC_PAGE_VARIANTS_GLOSSY_MODE_ICON,
                              IDC_PAGE_VARIANTS_DNST_TONER_SAVE_ICON,
                              2257,
                              2259,
                              IDC_QUALITY_COLOR_SEPARATION_ICON,
                              IDC_LAYOUT_POPUPS2_OUTLINE_SELECT_ICON,
                              IDC_PAGE_VARIANTS_DNST_DRAFT_PRINT_ICON,
                              IDC_PAGE_VARIANTS_THINNING_ICON,
                              IDC_PAGE_VARIANTS_PRINT_WITH_BLACK_ICON,
                              3160,
                              2346,
                              IDC_QUALITY_COLOR_ADJUSTMENT_ICON,
                              IDC_COLOR_SETTING_RGB_PROF_ICON,
                              IDC_COLOR_SETTING_IMG_RGB_PROF_ICON,
                              IDC_COLOR_SETTING_IMG_RGB_COLOR_MATCH_ICON,
                              IDC_COLOR_SETTING_IMG_RGB_GRAY_ICON,
                              IDC_COLOR_SETTING_IMG_HALFTONE_ICON,
                              IDC_COLOR_SETTING_TEXT_RGB_PROF_ICON,
                              IDC_COLOR_SETTING_TEXT_RGB_COLOR_MATCH_ICON,
                              IDC_COLOR_SETTING_TEXT_RGB_GRAY_ICON,
                              IDC_COLOR_SETTING_TEXT_HALFTONE_ICON,
                              IDC_COLOR_SETTING_GRAPH_RGB_PROF_ICON,
                              IDC_COLOR_SETTING_GRAPH_RGB_COLOR_MATCH_ICON,
                              IDC_COLOR_SETTING_GRAPH_RGB_GRAY_ICON,
                              IDC_COLOR_SETTING_GRAPH_HALFTONE_ICON,
                              1464,
                              1881,
                              IDC_COPY_PROTECT_DIALOGS_CSE_DISTRIBUTION_NUMBER_ICON,
                              IDC_COPY_PROTECT_DIALOGS_CSE_CP_COLOR_ICON,
                              IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_DENSITY_ICON,
                              IDC_PROTECT_OVERLAY_POPUPS_CSE_CP_CONTRAST_ICON,
                              IDC_FINISH_STAPLE_ICON,
                              IDC_FINISH_HOLE_PUNCH_ICON,
                              IDC_FINISH_FOLDING_ICON,
                              IDC_FINISH_DIVIDE_OUTPUT_ICON,
                              IDC_FINISH_OUTPUT_TRAY_ICON,
                              IDC_FINISH_OUTPUT_ORDER_ICON,
                              IDC_FINISH_PAPER_ARRANGEMENT_ICON,
                              IDC_LAYOUT_COMBINATION_ICON,
                              IDC_LAYOUT_ADHESIVE_BIND_ICON,
                              IDC_LAYOUT_BINDING_EDGE_ICON,
                              IDC_LAYOUT_BINDING_SHIFT_ICON,
                              IDC_COPY_PROTECT_DIALOGS_CPE_DISTRIBUTION_NUMBER_ICON,
                              IDC_PAGE_VARIANTS_CHK_BLANK_RATIO_OP_ICON,
                              IDC_ICC_PROFILE_COL_ADJ_MATCH_PAPER_COLOR_ICON,
                              IDC_DEVICE_CONFIGURE_VISTALOOM_ICON,
                              IDC_COLOR_SETTING_IMG_EDGE_ICON,
                              IDC_COLOR_SETTING_TEXT_EDGE_ICON,
                              IDC_COLOR_SETTING_GRAPH_EDGE_ICON,
                              IDC_BASICS_AUTHENTICATION_SETTING_ICON,
                              IDC_DEVICE_SETTINGS_OUTPUT_METHOD_PRESERVE_ICON,
                              2522,
                              IDC_STAMP_DIALOGS_HF_TYPE_ICON,
                              IDC_STAMP_DIALOGS_HF_PAGETO_PRINT_ICON,
                              IDC_STAMP_DIALOGS_HF_PAGE_START_NUM_RANGE_ICON,
                              IDC_STAMP_DIALOGS_HF_COLOR_ICON,
                              IDC_STAMP_DIALOGS_NME_DENSITY_ICON,
                              IDC_PAGE_VARIANTS_IMAGE_COMPRESSION_ICON,
                              IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_NUM_RANGE_ICON,
                              IDC_STAMP_DIALOGS_DPE_PN_CHAPTER_PREVIEW_ICON,
                              2571,
                              2572,
                              IDC_STAMP_OVERLAY_SWITCH_ICON,
                              IDC_BASICS_FULL_BLEED_ICON,
                              1950,
                              IDC_DEVICE_POPUPS_SNMP,
                              IDC_DEVICE_POPUPS_QRVX_DRV_USER_PASSWORD_ICON,
                              IDC_STAMP_CROP_MARK_ICON,
                              IDC_LAYOUT_POPUPS2_CM_CORNER_TYPE_ICON,
                              IDC_LAYOUT_POPUPS2_CM_CORNER_LENGTH_ICON,
                              IDC_LAYOUT_POPUPS2_CM_WITH_IMPOSITION_ICON,
                              IDC_LAYOUT_POPUPS2_CM_WITH_DUPLEX_ICON,
                              IDC_LAYOUT_POPUPS2_CM_OFFSET_ICON,
                              IDC_BASICS_FULL_BLEED_POST_CARD_ICON,
                              IDC_COLOR_ADJUST_COL_ADJ_COL_CONF_ICON,
                              IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_ICON,
                              IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_ICON,
                              IDC_COLOR_ADJUST_CCD_ALT_COL_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_IMG_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_GRAPH_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_DEV_LINK_TEXT_ICON,
                              IDC_COLOR_ADJUST_CCD_TONE_CRV_ICON,
                              IDC_COLOR_ADJUST_CCD_SELECT_DEST_PROF_ICON,
                              IDC_COLOR_ADJUST_CCD_DEST_PROF_METHOD_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_RENDER_TEXT_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_RENDER_GRAPH_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_RENDER_IMG_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_RENDER_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_SRC_PROF_ICON,
                              IDC_COLOR_ADJUST_CCD_RGB_CONV_ICON,
                              IDC_COLOR_ADJUST_COL_ADJ_TONE_CRV_ICON,
                              IDC_WEBSVC_POPUPS_RECIPIENT_USER_NAME_ICON,
                              IDC_WEBSVC_POPUPS_RECIPIENT_PASSWORD_ICON};
// These ids follow directly after kInfoDown in the slot table and are drawn with image 202 and
// mask 203.
constexpr WORD kTailRight[] = {IDC_WEBSVC_POPUPS_SECURE_PRINT_ID_ICON,
                               IDC_WEBSVC_POPUPS_SEC_PASSWORD_ICON,
                               IDC_LAYOUT_SAVE_BLANK_PAPER_ICON,
                               IDC_WEBSVC_POPUPS_HDD_ENGINE_ICON,
                               IDC_WEBSVC_POPUPS_POPUP_DOC_NAME_DLG_ICON,
                               IDC_WATERMARK_SETTING_WM_DELETE_ICON,
                               IDC_WATERMARK_SETTING_WM_NAME_ICON,
                               IDC_DEVICE_CONFIGURE_ENCRYPTION_KEY_ICON,
                               IDC_PAGE_VARIANTS_OVERLAY_ICON,
                               IDC_LAYOUT_POPUPS2_EDGE_TYPE_ICON,
                               IDC_PAGE_VARIANTS_OUTLINE_ICON,
                               IDC_LAYOUT_POPUPS2_SMOOTHING_ICON,
                               IDC_LAYOUT_POPUPS2_THINNING_ICON,
                               IDC_LAYOUT_POPUPS2_EDGE_TYPE_ICON,
                               IDC_LAYOUT_POPUPS2_AUTO_TRAPPING_ICON,
                               IDC_PAGE_VARIANTS_EMAIL_NOTIFY_ICON,
                               IDC_PAPER_DIALOGS_PAPER_ADD_ICON,
                               IDC_PRESET_POPUPS_SAVE_EASY2_SHARING_ICON,
                               IDC_STAMP_HEADER_FOOTER_ICON,
                               IDC_STAMP_DATE_TIME_ICON,
                               IDC_STAMP_PAGE_NUMBER_ICON,
                               IDC_PAGE_VARIANTS_COPY_PROTECT_ICON,
                               IDC_STAMP_DIALOGS_DPE_DATE_TIME_ICON,
                               IDC_STAMP_DIALOGS_DPE_PAGE_NUMBER_ICON,
                               IDC_STAMP_DIALOGS_DPE_NUMBERING_ICON,
                               IDC_STAMP_NUMBERING_STAMP_ICON,
                               IDC_COPY_PROTECT_DIALOGS_CSE_TEXT_ANGLE_ICON,
                               IDC_COPY_PROTECT_DIALOGS_COPY_PROTECT_OP_ICON,
                               IDC_COPY_PROTECT_DIALOGS_CSE_PASSWORD_ICON,
                               IDC_COPY_PROTECT_DIALOGS_CSE_CP_PLACEMENT_ICON,
                               IDC_COPY_PROTECT_DIALOGS_CSE_CP_PATTERN_ICON,
                               IDC_COPY_PROTECT_DIALOGS_CSE_CP_EFFECT_ICON,
                               IDC_STAMP_NUMBERING_ICON,
                               IDC_FINISH_CENTER_STAPLE_ICON,
                               IDC_FINISH_CENTER_ERASE_ICON,
                               IDC_FINISH_TRIM_ICON,
                               IDC_FINISH_PILE_MODE_ICON,
                               IDC_FINISH_TANDEM_ICON,
                               IDC_FINISH_PERFECT_BINDING_ICON,
                               IDC_FINISH_RING_BINDING_ICON,
                               IDC_LAYOUT_POPUPS2_RB_FRONT_FACE_ICON,
                               IDC_LAYOUT_POPUPS2_RB_BACK_FACE_ICON,
                               IDC_FINISH_STAPLE_WIDTH_ICON,
                               IDC_PRESET_POPUPS_SAVE_DIALOG_SHARING_ICON,
                               IDC_STAMP_DIALOGS_DPE_PAGE_NUM_START_PAGE_RANGE_ICON,
                               2260,
                               IDC_PAGE_VARIANTS_EXCEL_JOB_CTRL_ICON,
                               IDC_PAGE_VARIANTS_OVERLAY_FOR_PPT_ICON,
                               IDC_PAGE_VARIANTS_RECT_OUT_MODE_ICON,
                               IDC_PAGE_VARIANTS_TWO_COLOUR_GRADATION_ICON,
                               IDC_ICC_PROFILE_COL_ADJ_SIMULATION_PROF_ICON,
                               IDC_ICC_PROFILE_COL_ADJ_RGB_PROF_ICON,
                               IDC_ICC_PROFILE_COL_ADJ_DESTINATION_PROF_ICON,
                               IDC_ICC_PROFILE_COL_ADJ_SIMU_CMYK_GRAY_ICON,
                               IDC_PERFECT_BINDING_PB_SPIN_WIDTH_ICON,
                               IDC_PERFECT_BINDING_PB_COVER_GLOSSY_MODE_ICON,
                               IDC_PERFECT_BINDING_PB_COVER_DUPLEX_ICON,
                               IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_ICON,
                               IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_ICON,
                               IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_ICON,
                               IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_ICON,
                               IDC_BASICS_PAPER_PROFILE_ICON,
                               IDC_BASICS_FEED_DIRECTION_ICON,
                               IDC_COVER_F_COVER_PAPER_PROFILE_ICON,
                               IDC_COVER_B_COVER_PAPER_PROFILE_ICON,
                               IDC_DEVICE_SETTINGS_EMF_SPOOL_ICON,
                               IDC_STAMP_WM_ADD_EDIT_ICON,
                               IDC_PER_PAGE_SETTING_PER_PAGE_TAB_POSITION_ICON,
                               IDC_STAMP_OVL_CREATE_ICON,
                               IDC_WEBSVC_POPUPS_VERIFY_AUTHENTIC_ICON,
                               IDC_WEBSVC_POPUPS_POPUP_AUTHENTIC_DLG_ICON,
                               IDC_WEBSVC_POPUPS_FIX_SECURE_PRINT_ICON,
                               IDC_WEBSVC_POPUPS_POPUP_USER_SETTING_DLG_ICON,
                               IDC_WEBSVC_POPUPS_BOX_FILE_NAME_ICON,
                               2545,
                               IDC_PER_PAGE_SETTING_PER_PAGE_PUNCH_SETTING_ICON,
                               IDC_DEVICE_SETTINGS_OVERLAY_SHARED_FOLDER_ICON,
                               IDC_OVERLAY_INFO_OVL_PAGES_ICON,
                               IDC_FINISH_TAB_PAPER_EJECTION_ICON,
                               IDC_DEVICE_SETTINGS_SEC_PRINT_SETTING_ICON,
                               IDC_WEBSVC_POPUPS_CHK_FIX_USER_NAME_ICON};
// These two marks use image 403 and mask 404.
constexpr WORD kTailUp[] = {IDC_PRESET_POPUPS_EDIT_EASY_OPTION_ICON, IDC_PER_PAGE_SETTING_PER_PAGE_STAPLE_SETTING_ICON};
// These marks use image 405 and mask 406, and they fill the last slots before the closing zero
// entry.
constexpr WORD kTailDownLeft[] = {
    IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CMYK_ICON, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_BRIGHTNESS_ICON,
    IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_CONTRAST_ICON, IDC_COLOR_ADJUST_OBJECTS_COL_ADJ_SATURATION_ICON};
// A WORD has two bytes, so each sizeof divided by 2 is a number of ids. The sum has to equal
// STOP_ICON_SLOTS because MakeTables writes one slot per id without a bounds check. An id added to
// or taken from a list therefore needs the constant changed with it.
static_assert(sizeof kInfoDown / 2 + sizeof kTailRight / 2 + sizeof kTailUp / 2 + sizeof kTailDownLeft / 2 ==
              STOP_ICON_SLOTS);

// The position in this list is the row number in g_hintMap, and RowBlock passes the same number to
// ConstraintHintBlock. Moving an entry would therefore pair a dialog with another row's memory
// blocks.
constexpr LONG kHintDialogs[HINT_MAP_ROWS] = {200, 201,  202,  203, 204, 205,  206,  207,  208,  100,  101,
                                              110, 2288, 104,  196, 161, 156,  157,  199,  132,  2171, 163,
                                              137, 2297, 139,  153, 143, 127,  158,  160,  159,  210,  168,
                                              187, 3154, 3155, 151, 226, 3312, 3002, 3376, 3377, 3490, 3467};

// The extra slot stays zero as a static object, and its control id of 0 is what ends the loops
// that walk the table without a count.
StopIconSlot g_slots[STOP_ICON_SLOTS + 1];
HintMapRow g_hintMap[HINT_MAP_ROWS + 1];
// Null means that no module was set, in which case MarkModule falls back to the process's image
// resource module.
HMODULE g_markModule = nullptr;
bool g_tablesMade = false;

// Fills the slot and row tables on the first call and returns at once on later ones, so the state
// gathered since then is kept. The functions that look something up call it first: on an unfilled
// table the slot loops would stop at once, as the first id would still be 0.
void MakeTables() {
    if (g_tablesMade) return;
    g_tablesMade = true;
    int n = 0;
    // The counter n is captured by reference, so each call goes on where the one before it ended.
    // The mask is by convention the resource right after the image, for example image 198 with
    // mask 199.
    auto add = [&](const WORD* ids, size_t count, WORD image) {
        for (size_t i = 0; i < count; ++i, ++n) {
            g_slots[n].nControlId = ids[i];
            g_slots[n].wImage = image;
            g_slots[n].wMask = static_cast<WORD>(image + 1);
        }
    };
    add(kInfoDown, sizeof kInfoDown / 2, 198);
    add(kTailRight, sizeof kTailRight / 2, 202);
    add(kTailUp, sizeof kTailUp / 2, 403);
    add(kTailDownLeft, sizeof kTailDownLeft / 2, 405);
    for (int r = 0; r < HINT_MAP_ROWS; ++r) g_hintMap[r].nDialogId = kHintDialogs[r];
}

// The row's blocks are the start-up's (allocated at attach); a process without them (tests) gets
// its own on first use.
HGLOBAL RowBlock(int row, bool placement) {
    // The handle is cached in the row through the reference h, so the two sources are asked only
    // while the row has none. The result can still be null when the allocation fails, and the
    // callers test for that.
    HintMapRow& r = g_hintMap[row];
    HGLOBAL& h = placement ? r.hPlacement : r.hList;
    if (!h) h = ConstraintHintBlock(row, placement);
    // The zero fill matters: a fresh placement has to read as not initialised, or
    // InitHintPlacement would skip its measuring. A list entry is a DWORD, hence 4 bytes for each
    // of the HINT_LIST_ENTRIES.
    if (!h) h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, placement ? sizeof(HintPlacement) : HINT_LIST_ENTRIES * 4);
    return h;
}

HMODULE MarkModule() { return g_markModule ? g_markModule : ProcImageResourceModule(); }

// The slot table covers the marks of many dialogs, so the existence of the child control is the
// test for whether a slot concerns this one. A null window or an id of 0 counts as not present.
bool OnDialog(HWND dlg, LONG id) { return dlg && id && GetDlgItem(dlg, id); }

// A pool entry as the file has it (line breaks not yet turned).
void RawPoolText(int kind, DWORD number, WCHAR* out, DWORD chars) {
    // Clearing the whole output first ends the copied text with a zero and leaves an empty string
    // on each early way out. Callers therefore test the first character to learn whether there was
    // a text.
    std::memset(out, 0, chars * sizeof(WCHAR));
    HGLOBAL block;
    size_t offset = 0;
    DWORD limit = MESSAGE_POOL_CHARS;
    // Hint 307 is longer than a pool record, so it has a block of its own that is read from offset
    // 0 with a larger limit.
    if (kind == POOL_HINT && number == 307) {
        block = LongTextHandle(POOL_HINT);
        limit = LONG_TEXT_CHARS + 1;
    } else {
        // A number past the end of the pool gives no block and so an empty text. This also covers
        // a negative number that was cast to DWORD, since it becomes a very large value.
        block = number < MESSAGE_POOL_ENTRIES ? PoolHandle(kind) : nullptr;
        // The pool is an array of records of equal length, so entry 3 starts at character 3 *
        // MESSAGE_POOL_CHARS.
        offset = static_cast<size_t>(number) * MESSAGE_POOL_CHARS;
    }
    const auto* base = block ? static_cast<const WCHAR*>(GlobalLock(block)) : nullptr;
    if (!base) return;
    // The copy ends at the record's limit, at a zero in the record, or when one character is left
    // in the output. A record that is full and has no zero of its own therefore does not run on
    // into the next entry.
    for (DWORD i = 0; i < limit && i + 1 < chars && base[offset + i]; ++i) out[i] = base[offset + i];
    GlobalUnlock(block);
}

void HintEntry(DWORD number, WCHAR* out, DWORD chars) { RawPoolText(POOL_HINT, number, out, chars); }

// Backslash-n as a blank and a line feed, the form of tool tips (the length stays).
void TipLineBreaks(WCHAR* text) {
    // Two characters are replaced by two, so the text can be changed in place without knowing its
    // capacity. A second run finds no pair left and changes nothing, which matters because the tip
    // texts in the slots pass through here again at each refresh.
    for (WCHAR* p = text; p[0] && p[1]; ++p)
        if (p[0] == u'\\' && p[1] == u'n') p[0] = u' ', p[1] = u'\n';
}

// Returns the locked placement of a dialog's row, and the caller has to call GlobalUnlock on
// *pBlock when the result is not null. An id without a row gives null, and PlaceHintArea then
// leaves the controls as they are.
HintPlacement* LockPlacement(WORD id, HGLOBAL* pBlock) {
    MakeTables();
    for (int r = 0; r < HINT_MAP_ROWS; ++r)
        if (g_hintMap[r].nDialogId == id) {
            *pBlock = RowBlock(r, true);
            return *pBlock ? static_cast<HintPlacement*>(GlobalLock(*pBlock)) : nullptr;
        }
    return nullptr;
}

// GetWindowRect gives screen coordinates, while the move functions expect those of the parent's
// client area. MapWindowPoints converts the rectangle as two points. When the control does not
// exist, *out is left untouched, so its earlier content still stands.
bool ChildRectInParent(HWND dlg, int id, RECT* out) {
    HWND h = GetDlgItem(dlg, id);
    if (!h) return false;
    GetWindowRect(h, out);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(out), 2);
    return true;
}

// A null handle or a failed query gives 0 by 0, so callers can go on calculating without a test of
// their own.
SIZE BitmapSize(HBITMAP b) {
    BITMAP info = {};
    if (!b || !GetObjectW(b, sizeof info, &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

// Measures the text and lamp controls once per row and keeps the result for later openings of the
// dialog. This has to happen before MoveHintControls hides them for the first time: hiding shrinks
// them to nothing, and a later measurement would record empty rectangles.
void InitHintPlacement(HWND dlg, HintPlacement* p) {
    if (p->bInitialised) return;
    ChildRectInParent(dlg, ID_HINT_TEXT, &p->rcText);
    ChildRectInParent(dlg, ID_HINT_LAMP, &p->rcLamp);
    // The lamp bitmap is loaded only to learn its size and is released again right away.
    HBITMAP lamp = LoadBitmapW(MarkModule(), MAKEINTRESOURCEW(BITMAP_HINT_LAMP));
    const SIZE b = BitmapSize(lamp);
    if (lamp) DeleteObject(lamp);
    // The lamp's rectangle grows around its centre until the bitmap fits. A control 20 wide at
    // left 10 has its centre at 20; with a bitmap 32 wide the half width is 16, so the rectangle
    // runs from 4 to 36. A control larger than the bitmap keeps its size, apart from the rounding
    // of the halves.
    const LONG w = p->rcLamp.right - p->rcLamp.left, h = p->rcLamp.bottom - p->rcLamp.top;
    const LONG cx = p->rcLamp.left + w / 2, cy = p->rcLamp.top + h / 2;
    const LONG hw = (w > b.cx ? w : b.cx) / 2, hh = (h > b.cy ? h : b.cy) / 2;
    p->rcLamp = RECT{cx - hw, cy - hh, cx + hw, cy + hh};
    p->bInitialised = 1;
}

// Hiding means moving both controls to an empty rectangle at the origin, not changing their
// visible style. Showing again therefore depends on the rectangles kept in the placement.
void MoveHintControls(HWND dlg, const HintPlacement* p, bool show) {
    const RECT none = {0, 0, 0, 0};
    const RECT& lamp = show ? p->rcLamp : none;
    const RECT& text = show ? p->rcText : none;
    if (HWND h = GetDlgItem(dlg, ID_HINT_LAMP))
        MoveWindow(h, lamp.left, lamp.top, lamp.right - lamp.left, lamp.bottom - lamp.top, TRUE);
    if (HWND h = GetDlgItem(dlg, ID_HINT_TEXT))
        MoveWindow(h, text.left, text.top, text.right - text.left, text.bottom - text.top, TRUE);
}

void PlaceHintArea(HWND dlg, WORD id, bool show) {
    HGLOBAL block = nullptr;
    HintPlacement* p = LockPlacement(id, &block);
    if (!p) return;
    // The placement has to be measured before the move, because the move may shrink the controls
    // that are measured.
    InitHintPlacement(dlg, p);
    MoveHintControls(dlg, p, show);
    GlobalUnlock(block);
}

// Draws a mask and an image of the image library at (x, y) of the device context.
void BlitMark(HDC dc, WORD image, WORD mask, int x, int y, int cx, int cy) {
    // The image appears through two raster steps. SRCAND with the mask keeps the background where
    // the mask is white and blackens it where the mask is black, and SRCINVERT then puts the image
    // into the blackened part. This needs an image that is black outside its shape.
    HMODULE lib = MarkModule();
    HBITMAP bImage = LoadBitmapW(lib, MAKEINTRESOURCEW(image)), bMask = LoadBitmapW(lib, MAKEINTRESOURCEW(mask));
    // With one of the two bitmaps missing nothing is drawn, since a mask or an image alone would
    // leave a wrong patch on the dialog.
    if (bImage && bMask) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, bMask);
        BitBlt(dc, x, y, cx, cy, mem, 0, 0, SRCAND);
        SelectObject(mem, bImage);
        BitBlt(dc, x, y, cx, cy, mem, 0, 0, SRCINVERT);
        // The old bitmap goes back into the memory context before that is deleted, so that neither
        // of the two bitmaps is still selected when DeleteObject is called on it below.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (bImage) DeleteObject(bImage);
    if (bMask) DeleteObject(bMask);
}

// Draws the slot's mark from the top left corner of the control, cut to the size of its client
// area. A control that is still shrunk to zero would thus show nothing, which is why the callers
// place it first.
void DrawStopInfoIcon(const DRAWITEMSTRUCT& item, const StopIconSlot& slot) {
    RECT client = {};
    GetClientRect(item.hwndItem, &client);
    // A WM_DRAWITEM request brings its own device context, which stays with the sender. Only a
    // context fetched here with GetDC is released at the end.
    HDC dc = item.hDC ? item.hDC : GetDC(item.hwndItem);
    if (!dc) return;
    BlitMark(dc, slot.wImage, slot.wMask, 0, 0, client.right, client.bottom);
    if (!item.hDC) ReleaseDC(item.hwndItem, dc);
}

// The tip appears without delay and stays for 30,000 milliseconds, that is 30 seconds, which
// leaves time to read the longer texts.
void SendToolTipTimes(HWND tip) {
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 30000);
}

// *known tells a flag that is clear from a flag that cannot be read because the session has no
// work area. The return value is false in both cases.
bool SessionFlagBit(SheetPage* session, DWORD bit, bool* known) {
    const FrameworkWorkArea* w = FrameworkArea(session);
    *known = w != nullptr;
    return w && (w->dwFlags & bit);
}

// The framework's side of the constraint engine: the real slots and hint rows.
class FrameworkConstraintUi : public ConstraintUiSink {
public:
    // Resets the slots whose control is on this page and leaves those of other dialogs alone. Only
    // the data changes here: the marks stay on the screen until RefreshStopIcons runs, and the
    // tool tip windows are kept.
    void ClearStopIcons(HWND page) override {
        MakeTables();
        for (StopIconSlot* s = g_slots; s->nControlId; ++s)
            if (OnDialog(page, s->nControlId)) {
                s->bShown = 0;
                s->dwLeadBits = 0;
                s->szTip[0] = 0;
            }
    }
    // Hands out pointers into the slot itself, so what the engine writes through them is what the
    // next refresh draws. A null ref turns the call into a mere test of whether the page has such
    // a mark.
    BOOL FindStopIcon(HWND page, LONG id, StopIconSlotRef* ref) override {
        MakeTables();
        for (StopIconSlot* s = g_slots; s->nControlId; ++s)
            if (s->nControlId == id && OnDialog(page, id)) {
                if (ref) *ref = {&s->bShown, &s->dwLeadBits, s->szTip};
                return TRUE;
            }
        return FALSE;
    }
    void RefreshStopIcons(HWND page) override { RefreshStopIconTips(page); }
    void ClearHintRows() override {
        MakeTables();
        // Setting the count to 0 is enough to empty a list. The old numbers stay in the block, but
        // readers stop at nCount.
        for (int r = 0; r < HINT_MAP_ROWS; ++r) g_hintMap[r].bHasHints = 0, g_hintMap[r].nCount = 0;
    }
    // Adds to the row instead of replacing it, so several calls between two runs of ClearHintRows
    // are merged. A row holding 5 that receives 5, 7 and 7 ends up as 5, 7 with a count of 2. A
    // dialog id without a row is ignored.
    void SetHintRow(LONG dialogId, const LONG* values, LONG count) override {
        MakeTables();
        for (int r = 0; r < HINT_MAP_ROWS; ++r) {
            HintMapRow& row = g_hintMap[r];
            if (row.nDialogId != dialogId) continue;
            HGLOBAL block = RowBlock(r, false);
            auto* list = block ? static_cast<DWORD*>(GlobalLock(block)) : nullptr;
            if (!list) return;
            // The row is marked even when no values come with the call. ShowHintText then takes
            // the row's text, empty as it is, over the fixed one.
            row.bHasHints = 1;
            for (LONG i = 0; i < count && values; ++i) {
                bool seen = false;
                // The search keeps a hint from appearing twice in the panel while the order of
                // first arrival is preserved.
                for (LONG k = 0; k < row.nCount; ++k) seen = seen || list[k] == static_cast<DWORD>(values[i]);
                // Numbers beyond HINT_LIST_ENTRIES are dropped, because the block has room for no
                // more.
                if (!seen && row.nCount < HINT_LIST_ENTRIES) list[row.nCount++] = static_cast<DWORD>(values[i]);
            }
            GlobalUnlock(block);
            return;
        }
    }
    int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) override {
        return MessageBoxW(owner, text, caption, type);
    }
};

// The engine receives the address of this object, so it has static storage and outlives the call
// that installs it. It holds no data of its own; the state is in the tables above.
FrameworkConstraintUi g_ui;

}  // namespace

HintMapRow* HintMap() {
    MakeTables();
    return g_hintMap;
}

StopIconSlot* StopIconSlots() {
    MakeTables();
    return g_slots;
}

// The handle is only stored. Passing null brings back the default module of MarkModule.
void SetMarkImageModule(HMODULE module) { g_markModule = module; }
HMODULE MarkImageModule() { return MarkModule(); }
void InstallFrameworkConstraintUi() { SetConstraintUi(&g_ui); }

// Adds a text as a new line to a buffer of the given capacity, counted in characters with the
// closing zero. With capacity 10, "abc" and the text "defgh", the line break brings the length to
// 5 and four more characters fit, so the line "defg" remains and the length is 9.
void AppendHintLine(WCHAR* buffer, DWORD capacity, const WCHAR* text) {
    if (!buffer || capacity == 0) return;
    // This closes the buffer before its length is taken. It also cuts a text that is already
    // longer than this capacity, which happens when the caller passes a capacity smaller than the
    // real buffer.
    buffer[capacity - 1] = 0;
    if (!text) return;
    DWORD length = static_cast<DWORD>(lstrlenW(buffer));
    auto append = [&](const WCHAR* piece) {
        for (; *piece && length + 1 < capacity; ++piece) buffer[length++] = *piece;
        buffer[length] = 0;
    };
    // The first text goes in without a line break, so the panel does not start with an empty line.
    if (length == 0) {
        append(text);
        return;
    }
    append(u"\r\n");
    append(text);
}

// Takes over the buffer: it must come from LocalAlloc, and it is freed here once the control has
// its text, so the caller must not use it afterwards. A null text shows what the buffer already
// holds.
void SetHintControlText(HWND hDlg, int id, const WCHAR* text, WCHAR* buffer) {
    if (!buffer) return;
    // The buffer is the caller's allocation of the hint text (2,048) or a caption (one pool entry).
    const SIZE_T chars = LocalSize(buffer) / sizeof(WCHAR);
    // The limit is taken from the allocation itself, so a longer text is cut and still ends with a
    // zero.
    if (text && chars) lstrcpynW(buffer, text, static_cast<int>(chars));
    // Static and edit controls break lines at carriage return and line feed, unlike the tool tips
    // with their blank and line feed. The pair again takes the place of two characters, so the
    // length stays the same.
    for (WCHAR* p = buffer; p[0] && p[1]; ++p)
        if (p[0] == u'\\' && p[1] == u'n') p[0] = u'\r', p[1] = u'\n';
    SetDlgItemTextW(hDlg, id, buffer);
    LocalFree(buffer);
}

void ShowHintArea(HWND hDlg, SheetPage*, WORD id) { PlaceHintArea(hDlg, id, true); }

// Without a session the panel is left as it stands. ShowHintArea has no such condition and does
// not use its session at all.
void HideHintArea(HWND hDlg, SheetPage* session, WORD id) {
    if (!session) return;
    PlaceHintArea(hDlg, id, false);
}

namespace {

// The preset behind the selection of the Edit Easy Set list 1907 (a list view or a list box);
// null when nothing is selected or the item has no preset.
const BYTE* SelectedPreset(HWND hDlg) {
    HWND list = GetDlgItem(hDlg, IDC_PRESET_POPUPS_EDIT_EASY_LIST_LIST);
    if (!list) return nullptr;
    WCHAR kind[32] = {};
    GetClassNameW(list, kind, 32);
    LPARAM data = 0;
    // The window class decides which messages are sent, since a list view and a list box do not
    // understand each other's. Both answer -1 when nothing is selected.
    if (lstrcmpiW(kind, WC_LISTVIEWW) == 0) {
        // The search starts before the first item, so it finds the first selected one.
        const LRESULT at = SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
        if (at < 0) return nullptr;
        LVITEMW item = {};
        item.mask = LVIF_PARAM;
        item.iItem = static_cast<int>(at);
        if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
        data = item.lParam;
    } else {
        const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (at < 0) return nullptr;
        data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
        // LB_ERR has to be sorted out before the value is turned into a pointer, or -1 would pass
        // as the address of a preset. Item data of 0 needs no test, as it becomes the null result.
        if (data == LB_ERR) return nullptr;
    }
    return reinterpret_cast<const BYTE*>(data);
}

// The number of papers is the first WORD of the block. It is copied out bytewise, so the block's
// alignment does not matter.
LONG LocalCustomPaperCount(const FrameworkWorkArea* w) {
    WORD local = 0;
    std::memcpy(&local, w->CustomPaperBlock, sizeof local);
    return local;
}

}  // namespace

// Chooses the fixed hint for a dialog id from its present state and appends it to the buffer,
// which must already hold a zero-terminated string. TRUE tells ShowHintText to show the panel,
// FALSE that there is nothing to say. Ids 230 and 231 write to a control of their own instead and
// leave the buffer as it was.
BOOL GetPageHintText(HWND hDlg, SheetPage* session, WORD id, WCHAR* buffer) {
    if (!buffer) return FALSE;
    // Sized for the long hint 307: up to LONG_TEXT_CHARS + 1 characters and the closing zero.
    WCHAR entry[LONG_TEXT_CHARS + 2];
    // An entry that is empty in the pool counts as no hint, so the panel is not opened for a
    // missing text.
    auto add = [&](DWORD number, DWORD capacity = MESSAGE_POOL_CHARS) {
        HintEntry(number, entry, LONG_TEXT_CHARS + 2);
        if (!entry[0]) return false;
        AppendHintLine(buffer, capacity, entry);
        return true;
    };
    // Puts a text straight into a control of the dialog. The allocated buffer passes to
    // SetHintControlText, which frees it, so there is no LocalFree here.
    auto caption = [&](int control, DWORD number) {
        HintEntry(number, entry, MESSAGE_POOL_CHARS);
        if (!entry[0]) return false;
        if (auto* b = static_cast<WCHAR*>(LocalAlloc(LPTR, MESSAGE_POOL_CHARS * sizeof(WCHAR))))
            SetHintControlText(hDlg, control, entry, b);
        return true;
    };
    const ModelData* model = ProcModel();
    switch (id) {
        case 102:
        case 156:
        case 177:
        case 207: return add(304);
        case 112: {
            const OEMDEV* o = session ? GetDocSettings(session) : nullptr;
            return o && o->bNup && (o->bFrontCover || o->bBackCover) && add(130);
        }
        case 132:
        case 3356: {
            bool known = false;
            // The order of the questions decides: the OUTPUT3 flag gives 56 whatever the other
            // flag says. Without a work area the answer is 57; with one, the second flag chooses
            // between 57 and 58.
            if (SessionFlagBit(session, FRAMEWORK_FLAG_USER_SETTING_OUTPUT3, &known)) return add(56);
            if (!known) return add(57);
            return add(SessionFlagBit(session, FRAMEWORK_FLAG_USER_SETTING_OTHER, &known) ? 57 : 58);
        }
        case 151:
        case 226:
        case 3312: {
            const SheetSession* s = session ? SessionOf(session) : nullptr;
            // Only the low byte of dwKind counts, so a value of 0x0100 still leads to hint 306.
            // Another kind, or no session, gives hint 13.
            if (!s || (s->dwKind & 0xFF) != 0) {
                add(13);
                return buffer[0] != 0;
            }
            return add(306);
        }
        case 168: {
            // The Edit Easy Set popup: what the selected preset allows this user.
            const BYTE* preset = SelectedPreset(hDlg);
            if (!preset) return FALSE;
            // The preset is an untyped run of bytes, so its two fields are copied out at their
            // offsets rather than read through a cast pointer.
            WORD fixed = 0;
            DWORD priv = 0;
            std::memcpy(&fixed, preset + PRESET_FIXED, sizeof fixed);
            std::memcpy(&priv, preset + PRESET_PRIVATE, sizeof priv);
            WCHAR printer[MAX_PATH] = {};
            const HANDLE h = session ? GetSessionPrinter(session) : nullptr;
            // Each step must succeed for the user to count as administrator. A missing session,
            // printer handle or printer name leads to the answer for ordinary users.
            const bool admin =
                h && h != INVALID_HANDLE_VALUE && GetPrinterName(h, printer, MAX_PATH) && IsPrinterAdmin(printer);
            WCHAR name[33] = {};
            GetDlgItemTextW(hDlg, IDC_PRESET_POPUPS_SAVE_EASY2_NAME_EDIT, name, 33);
            bool appended = false;
            // At most one of the three texts is chosen, and the right to change a fixed preset
            // comes first. An administrator on a preset that is not fixed falls through to the
            // last test, as does an ordinary user whose preset is not fixed and has a private
            // value other than 0.
            if (admin && fixed)
                appended = add(33);
            else if (!admin && (fixed || priv == 0))
                appended = add(34);
            else if (model && model->Dlg_EasySet == 2 && name[0])
                appended = add(36);
            // The request for a name is added to the text chosen above and does not replace it. An
            // administrator with a fixed preset and an empty name field thus gets entries 33 and
            // 35 on separate lines.
            if (!name[0]) {
                add(35);
                return TRUE;
            }
            return appended;
        }
        case 199:
            // The 350 is the limit for both entries together, not for each. If entry 54 has 200
            // characters, the line break brings it to 202 and entry 55 has room for 147.
            add(54, 350);
            add(55, 350);
            return TRUE;
        case 210: {
            // Custom Paper Setting: a paper is registered but the name is still to be typed.
            const FrameworkWorkArea* w = FrameworkArea(session);
            WCHAR name[36] = {};
            GetDlgItemTextW(hDlg, IDC_PAPER_DIALOGS_PAPER_NAME_EDIT, name, 36);
            // A name made of spaces alone counts as not typed, and so does an empty one, for which
            // the loop does not run.
            bool blank = true;
            for (const WCHAR* p = name; *p; ++p) blank = blank && *p == u' ';
            return w && LocalCustomPaperCount(w) > 0 && blank && add(291);
        }
        // The text comes from the long block but is cut here to 499 characters and the closing
        // zero.
        case 221: return add(307, 500);
        case 228: return add(317);
        case 230: return caption(IDC_COLOR_ADJUST_COL_CONF_HINT_TEXT, 315);
        case 231: return caption(IDC_COLOR_ADJUST_TONE_CRV_HINT_TEXT, 316);
        case 2286:
        case 2517: {
            // The name of a colour profile (edit 1543) or an overlay form (edit 1572).
            const bool form = id == 2517;
            WCHAR name[MAX_PATH] = {};
            GetDlgItemTextW(
                hDlg, form ? IDC_OVERLAY_INFO_OVL_FORM_FILE_NAME_EDIT : IDC_PROFILE_MANAGEMENT_PROF_FILE_NAME_EDIT,
                name, MAX_PATH);
            const LONG rule = model ? (form ? model->PrinterOverlay_FileName : model->ColorProfile_FileName) : 0;
            // The tests run from the simplest to the costliest and the first that fails gives the
            // hint: 202 for an empty name, 203 for one that breaks the DOS rule, 204 for one
            // already in the list. A name that passes them returns FALSE, which hides the panel.
            if (!name[0]) return add(202);
            if (rule == 2 && !IsDosFileName(name)) return add(203);
            if (!(form ? IsFormListEntryUnique(hDlg) : IsProfileListEntryUnique(hDlg))) return add(204);
            return FALSE;
        }
        case 2225: {
            const FrameworkWorkArea* w = FrameworkArea(session);
            // The hint shows only while there is room for another paper. Without a work area the
            // number is not known and nothing is shown.
            return w && LocalCustomPaperCount(w) < CUSTOM_PAPER_LOCAL_MAX && add(290);
        }
        case 2287: {
            const FrameworkWorkArea* w = FrameworkArea(session);
            if (!w) return FALSE;
            // One value other than 0 among the three is enough for hint 262; hint 261 needs all of
            // them to be 0.
            const bool any = w->ProfileListValues[0] || w->ProfileListValues[1] || w->ProfileListValues[2];
            return add(any ? 262 : 261);
        }
        case 2516: {
            HWND list = GetDlgItem(hDlg, IDC_OVERLAY_INFO_OVL_FORM_AVAILABLE_VIEW);
            // A list control that is not there is treated like an empty list and gives hint 200.
            return add(list && SendMessageW(list, LVM_GETITEMCOUNT, 0, 0) > 0 ? 201 : 200);
        }
        case 3002: return add(295);
        case 3154:
        case 3155: return add(60);
        case 3376: return add(100);
        case 3377: return add(101);
        case 3467: return model && model->FixUserNamePassword && add(308);
        case 3490: {
            // Secure Print Setting on a printer that fixes secure print without a mode choice.
            const DEVOPTION* d = session ? GetDevOption(session) : nullptr;
            return model && d && model->FixSecurePrint == 1 && d->nFixSecurePrint == 1 &&
                   d->nSecurePrintModeChoice == 0 && add(285);
        }
        default: return FALSE;
    }
}

// Shows the hint panel of a dialog. Hints that the constraint engine has put into the dialog's row
// win over the fixed text of GetPageHintText, and when neither exists the panel is hidden.
void ShowHintText(HWND hDlg, SheetPage* session, WORD id, BOOL checkMyTab) {
    MakeTables();
    if (checkMyTab && session) {
        const MyTabState* myTab = FindMyTabState(session);
        // A dialog that belongs to My Tab, by its tag or as the parent of the child window, is
        // left alone: the panel is neither filled nor hidden.
        if (myTab && (myTab->dwTag == MYTAB_TAG || (myTab->hChild && GetParent(myTab->hChild) == hDlg))) return;
    }
    // Several dialogs share the hints of one page, so their ids are mapped to a common one before
    // the lookup. For example 156 becomes 207, which leads to entry 304 and to the row of 207.
    switch (id) {
        case 100: id = 200; break;
        case 101: id = 201; break;
        case 110: id = 202; break;
        case 2288: id = 203; break;
        case 104: id = 204; break;
        case 105: id = 205; break;
        case 187: id = 206; break;
        case 156: id = 207; break;
        case 157: id = 208; break;
        default: break;
    }
    WCHAR text[HINT_TEXT_CHARS] = {};
    // The fixed text is fetched before the rows are looked at, even though a row may replace it.
    // For 230 and 231 the call also fills their caption controls, so it has an effect beyond its
    // result.
    const BOOL hasStatic = GetPageHintText(hDlg, session, id, text);
    // From here on id has done its work of choosing the text, and key chooses the row and the
    // placement. Child pages thereby use the panel of the dialog they stand in: both 2286 and 2287
    // go to 126.
    WORD key = id;
    if (id == 2286 || id == 2287)
        key = 126;
    else if (id == 2225)
        key = 210;
    else if (id == 2516 || id == 2517)
        key = ProcModel() && ProcModel()->PrinterOverlay_MgrType == 2 ? 194 : 127;
    for (int r = 0; r < HINT_MAP_ROWS; ++r) {
        const HintMapRow& row = g_hintMap[r];
        // A row without the mark is passed over, so the dialog falls back to its fixed text once
        // ClearHintRows has run.
        if (row.nDialogId != key || !row.bHasHints) continue;
        WCHAR collected[HINT_TEXT_CHARS] = {};
        HGLOBAL block = RowBlock(r, false);
        if (const auto* list = block ? static_cast<const DWORD*>(GlobalLock(block)) : nullptr) {
            WCHAR entry[LONG_TEXT_CHARS + 2];
            // The list ends at its count, at the size of the block or at the first 0, so a hint
            // numbered 0 cannot be shown from a row.
            for (LONG i = 0; i < row.nCount && i < HINT_LIST_ENTRIES && list[i]; ++i) {
                HintEntry(list[i], entry, LONG_TEXT_CHARS + 2);
                AppendHintLine(collected, static_cast<DWORD>(HINT_TEXT_CHARS), entry);
            }
            GlobalUnlock(block);
        }
        ShowHintArea(hDlg, session, key);
        // The panel's text needs a copy on the local heap, because SetHintControlText frees what
        // it is given; the array on the stack must not be passed. If the allocation fails, the
        // control keeps its earlier text.
        if (auto* b = static_cast<WCHAR*>(LocalAlloc(LPTR, HINT_TEXT_CHARS * sizeof(WCHAR))))
            SetHintControlText(hDlg, ID_HINT_TEXT, collected, b);
        return;
    }
    if (!hasStatic) {
        HideHintArea(hDlg, session, key);
        return;
    }
    // These dialogs have a second text control, which gets entry 55 beside the panel's own hint.
    // It is filled only when the fixed text is shown, as the branch for a row returns earlier.
    if (key == 132 || key == 3356) {
        WCHAR entry[MESSAGE_POOL_CHARS];
        HintEntry(55, entry, MESSAGE_POOL_CHARS);
        if (auto* b = static_cast<WCHAR*>(LocalAlloc(LPTR, MESSAGE_POOL_CHARS * sizeof(WCHAR))))
            SetHintControlText(hDlg, IDC_COLOR_ADJUST_COL_CONF_HINT_TEXT, entry, b);
    }
    ShowHintArea(hDlg, session, key);
    if (auto* b = static_cast<WCHAR*>(LocalAlloc(LPTR, HINT_TEXT_CHARS * sizeof(WCHAR))))
        SetHintControlText(hDlg, ID_HINT_TEXT, text, b);
}

void DrawBitmapItem(const DRAWITEMSTRUCT* item) { DrawMarkItem(item, BITMAP_HINT_LAMP, BITMAP_HINT_LAMP_MASK); }

// Draws a mark in the middle of the item's rectangle. With a rectangle from 0 to 40 and a bitmap
// 32 wide, x is 20 - 16 = 4. The bitmap is loaded here for its size only; BlitMark loads it again
// for the drawing.
void DrawMarkItem(const DRAWITEMSTRUCT* item, WORD image, WORD mask) {
    if (!item || !item->hDC) return;
    HMODULE lib = MarkModule();
    HBITMAP bitmap = LoadBitmapW(lib, MAKEINTRESOURCEW(image));
    const SIZE s = BitmapSize(bitmap);
    if (bitmap) DeleteObject(bitmap);
    const RECT& r = item->rcItem;
    const int x = r.left + (r.right - r.left) / 2 - s.cx / 2, y = r.top + (r.bottom - r.top) / 2 - s.cy / 2;
    BlitMark(item->hDC, image, mask, x, y, s.cx, s.cy);
}

// Records where the dialog template has placed the marks. It has to run before the first
// ReqDrawStopInfoIcon, which shrinks hidden marks to nothing at the origin; after that these
// rectangles are what brings a mark back to its place.
void StoreStopIconRect(HWND hDlg, StopIconSlot* table) {
    if (!table) return;
    MakeTables();
    for (StopIconSlot* s = table; s->nControlId; ++s) ChildRectInParent(hDlg, s->nControlId, &s->rc);
}

// The common controls are initialised first so that the tool tip class is registered.
// TTS_ALWAYSTIP lets the tip appear in an inactive window too, and TTS_NOPREFIX keeps an ampersand
// in the text visible.
HWND CreateToolTipWnd(HWND owner) {
    InitCommonControls();
    return CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
}

// Gives each mark on this dialog a tool tip window of its own and keeps it in the slot.
// RefreshStopIconTips does not create the windows, so the tips stay away until this has run.
void CreateStopIconToolTips(HWND hDlg) {
    MakeTables();
    for (StopIconSlot* s = g_slots; s->nControlId; ++s) {
        HWND icon = GetDlgItem(hDlg, s->nControlId);
        if (!icon) continue;
        // The slots outlive the dialogs, so the handle may come from an earlier opening. IsWindow
        // tells whether there is still a window to destroy.
        if (s->hTip && IsWindow(s->hTip)) DestroyWindow(s->hTip);
        s->hTip = CreateToolTipWnd(icon);
    }
}

// Brings a mark on the screen into line with its slot: shown marks are placed, enabled and drawn,
// others are shrunk and disabled. When a draw item is given, its CtlID selects the slot and the id
// parameter is not used.
void ReqDrawStopInfoIcon(HWND hDlg, int id, const DRAWITEMSTRUCT* given, StopIconSlot* table) {
    if (!table) return;
    MakeTables();
    // Without a given item the device context stays null, which makes DrawStopInfoIcon fetch one
    // for the control itself.
    DRAWITEMSTRUCT item = {};
    if (given) {
        item = *given;
    } else {
        item.CtlType = ODT_STATIC;
        item.CtlID = static_cast<UINT>(id);
        item.hwndItem = GetDlgItem(hDlg, id);
        if (item.hwndItem) GetClientRect(item.hwndItem, &item.rcItem);
    }
    for (StopIconSlot* s = table; s->nControlId; ++s) {
        if (s->nControlId != static_cast<LONG>(item.CtlID)) continue;
        HWND icon = GetDlgItem(hDlg, s->nControlId);
        if (!icon) continue;
        if (s->bShown) {
            // Inside My Tab the mark goes beside the control's clone.
            RECT at = s->rc, clone = {};
            if (GetMyTabClonePlacement(hDlg, s->nControlId, &clone)) at = clone;
            // The control needs its full size back before the drawing, because DrawStopInfoIcon
            // takes the extent of the mark from the client area.
            SetWindowPos(icon, nullptr, at.left, at.top, at.right - at.left, at.bottom - at.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            EnableVisibleWindow(icon, TRUE);
            DRAWITEMSTRUCT draw = item;
            draw.hwndItem = icon;
            DrawStopInfoIcon(draw, *s);
        } else {
            // Size 0 takes the mark off the dialog, and disabling it keeps it from receiving
            // input.
            SetWindowPos(icon, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
            EnableWindow(icon, FALSE);
        }
    }
}

// Answers from the slot table alone, without looking at a window. An id that has no slot counts as
// off.
BOOL IsStopIconSlotOff(int id) {
    MakeTables();
    for (const StopIconSlot* s = g_slots; s->nControlId; ++s)
        if (s->nControlId == id) return !s->bShown;
    return TRUE;
}

// Replaces the tool tip window of one mark and returns the new window, not the slot. Tools added
// to the earlier window go with it, so the caller has to add its text again. Null means that the
// id has no slot or the dialog no such control.
HWND GetStopIconSlot(HWND hDlg, int id) {
    MakeTables();
    for (StopIconSlot* s = g_slots; s->nControlId; ++s) {
        if (s->nControlId != id) continue;
        HWND icon = GetDlgItem(hDlg, id);
        if (!icon) return nullptr;
        if (s->hTip && IsWindow(s->hTip)) DestroyWindow(s->hTip);
        return s->hTip = CreateToolTipWnd(icon);
    }
    return nullptr;
}

// Works for a control whether or not it has a slot: the caller supplies the place and the
// visibility, and the slot table is neither read nor changed. The mark is drawn with image 198 and
// mask 199 whatever the id. Hiding counts as success; FALSE means that the control does not exist.
BOOL PlaceStopIconControl(HWND hDlg, int id, const DRAWITEMSTRUCT* given, const RECT* rect, BOOL show) {
    HWND icon = GetDlgItem(hDlg, id);
    if (!icon) return FALSE;
    if (!show || !rect) {
        SetWindowPos(icon, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
        EnableWindow(icon, FALSE);
        return TRUE;
    }
    SetWindowPos(icon, nullptr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    EnableVisibleWindow(icon, TRUE);
    DRAWITEMSTRUCT item = given ? *given : DRAWITEMSTRUCT{};
    item.hwndItem = icon;
    // A temporary slot carries just the two resource numbers, which are what DrawStopInfoIcon
    // reads.
    StopIconSlot slot = {};
    slot.wImage = 198;
    slot.wMask = 199;
    DrawStopInfoIcon(item, slot);
    return TRUE;
}

namespace {

// Registers a text for a rectangle of the owner window, or for an empty one when rect is null. The
// line breaks are converted in the caller's own text, so it must be writable. TTF_SUBCLASS lets
// the tip follow the owner's mouse messages without the dialog passing them on.
void AddToolTipWithId(HWND owner, HWND tip, WCHAR* text, const RECT* rect, UINT_PTR id) {
    if (!tip || !text) return;
    TipLineBreaks(text);
    TTTOOLINFOW info = {};
    info.cbSize = sizeof info;
    info.uFlags = TTF_SUBCLASS;
    info.hwnd = owner;
    info.uId = id;
    if (rect) info.rect = *rect;
    info.lpszText = text;
    // Setting a maximum width is what makes a tool tip honour line feeds; without it the text
    // would run on in a single line.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 1024);
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    SendToolTipTimes(tip);
}

// A preview region is registered again at every repaint: its tool gets an id of its own rectangle
// and replaces the one it had, so the tip shown is the current one and the tools do not pile up.
UINT_PTR RegionToolId(const RECT& r) {
    DWORD h = 0;
    // The edges are mixed in a fixed order, wrapping on overflow. The rectangle 1, 2, 3, 4 gives
    // 1, 33, 1026 and then 31810, which is 0x7C42, and so the id 0x80007C42. The top bit keeps
    // these ids apart from the 0 that AddToolTip uses.
    for (LONG v : {r.left, r.top, r.right, r.bottom}) h = h * 31 + static_cast<DWORD>(v);
    return static_cast<UINT_PTR>(h | 0x80000000u);
}

}  // namespace

void AddToolTip(HWND owner, HWND tip, WCHAR* text, const RECT* rect) { AddToolTipWithId(owner, tip, text, rect, 0); }

// An entry of -1 means that the control has no tip. Another number outside the pool yields an
// empty text. The tip covers the owner's whole client area.
void AddToolChipTip(HWND owner, HWND tip, LONG entry) {
    if (!tip || entry == -1) return;
    WCHAR text[MESSAGE_POOL_CHARS];
    RawPoolText(POOL_TOOLCHIP, static_cast<DWORD>(entry), text, MESSAGE_POOL_CHARS);
    RECT client = {};
    GetClientRect(owner, &client);
    AddToolTip(owner, tip, text, &client);
}

// Adds a tip for a region of the preview, with one line for each entry. The rectangle is given
// relative to the preview control but registered for the dialog, so it is shifted: 10, 10, 30, 30
// in a preview at 100, 50 becomes 110, 60, 130, 80.
void AddPreviewRegionTip(HWND hDlg, HWND tip, const RECT* rect, const LONG* entries, LONG count, SheetPage* session) {
    if (!rect || !entries || count <= 0) return;
    RECT preview = {};
    ChildRectInParent(hDlg, ID_PREVIEW, &preview);
    RECT at = *rect;
    OffsetRect(&at, preview.left, preview.top);
    // One pool record per entry is reserved, and AppendHintLine cuts what does not fit, since the
    // line breaks take room too.
    DWORD chars = static_cast<DWORD>(count) * MESSAGE_POOL_CHARS;
    auto* text = static_cast<WCHAR*>(LocalAlloc(LPTR, chars * sizeof(WCHAR)));
    if (!text) return;
    const OEMDEV* o = session ? GetDocSettings(session) : nullptr;
    for (LONG i = 0; i < count; ++i) {
        WCHAR entry[MESSAGE_POOL_CHARS], line[322];
        RawPoolText(POOL_VIEWTIPS, static_cast<DWORD>(entries[i]), entry, MESSAGE_POOL_CHARS);
        const WCHAR* piece = entry;
        if (entries[i] == 151 || entries[i] == 152) {
            // A format with the watermark's title: the buffer grows by 32 characters for it.
            auto* grown = static_cast<WCHAR*>(LocalAlloc(LPTR, (chars + 32) * sizeof(WCHAR)));
            // When the larger buffer cannot be had, the lines collected so far are kept and still
            // become the tip.
            if (!grown) break;
            std::memcpy(grown, text, chars * sizeof(WCHAR));
            LocalFree(text);
            text = grown;
            chars += 32;
            // The title field holds 32 characters and may be full without a closing zero; the 33rd
            // element supplies one. Without a session the title stays empty.
            WCHAR title[33] = {};
            if (o)
                std::memcpy(title, reinterpret_cast<const BYTE*>(o) + offsetof(OEMDEV, WmkInfo.szWmkTitle),
                            32 * sizeof(WCHAR));
            const FormatArg arg = {true, 0, title};
            FormatChecked(line, 322, entry, &arg, 1);
            piece = line;
        }
        AppendHintLine(text, chars, piece);
    }
    if (tip) {
        TTTOOLINFOW earlier = {};
        earlier.cbSize = sizeof earlier;
        earlier.hwnd = hDlg;
        earlier.uId = RegionToolId(at);
        // A tool is identified by its window and id, so the earlier one for the same rectangle is
        // removed first. If there is none, the message has no effect.
        SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&earlier));
        AddToolTipWithId(hDlg, tip, text, &at, earlier.uId);
    }
    LocalFree(text);
}

// Redraws the marks of this dialog from their slots and registers each slot's text over the whole
// mark. A mark without a tip window is drawn but gets no text. The engine calls this through
// RefreshStopIcons once it has changed the slots.
void RefreshStopIconTips(HWND hDlg) {
    MakeTables();
    for (StopIconSlot* s = g_slots; s->nControlId; ++s) {
        HWND icon = GetDlgItem(hDlg, s->nControlId);
        if (!icon) continue;
        ReqDrawStopInfoIcon(hDlg, s->nControlId, nullptr, g_slots);
        if (!s->hTip) continue;
        TipLineBreaks(s->szTip);
        RECT client = {};
        GetClientRect(icon, &client);
        AddToolTip(icon, s->hTip, s->szTip, &client);
    }
    // The dialog is repainted without erasing its background, which avoids flicker.
    InvalidateRect(hDlg, nullptr, FALSE);
}

// Clears the tips of the whole table, not those of one dialog. If the tables were not yet filled,
// the first id is 0 and the loop ends at once, so MakeTables is not needed here.
void DestroyStopIconToolTips() {
    for (StopIconSlot* s = g_slots; s->nControlId; ++s) {
        if (s->hTip && IsWindow(s->hTip)) DestroyWindow(s->hTip);
        // Clearing the handle makes later refreshes pass over the tip instead of sending messages
        // to a window that is gone.
        s->hTip = nullptr;
    }
}

// The device library's pages hand over their page parameter as the export declares it; it is the
// sheet's own page, whose work area the hint keeps its state in.
DRVEXPORT void WINAPI DispHintControl(HWND hDlg, const void* session, WORD id) {
    ShowHintText(hDlg, const_cast<SheetPage*>(static_cast<const SheetPage*>(session)), id, TRUE);
}
DRVEXPORT void WINAPI StoreStopIconRectExp(HWND hDlg) { StoreStopIconRect(hDlg, StopIconSlots()); }
// Creates two kinds of tips in one call: those of the marks, which stay in the slots, and one for
// the dialog itself, whose handle goes back to the caller and is kept nowhere here.
DRVEXPORT HWND WINAPI CreateToolWnd(HWND hDlg) {
    CreateStopIconToolTips(hDlg);
    return CreateToolTipWnd(hDlg);
}
DRVEXPORT void WINAPI ReqDrawStopInfoIconExp(HWND hDlg, int id, const DRAWITEMSTRUCT* item) {
    ReqDrawStopInfoIcon(hDlg, id, item, StopIconSlots());
}
