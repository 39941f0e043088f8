// The rendering core's model data and the lookups over it: one process-wide copy with a reference
// count, the option lists the encoder names trays, papers and media by, the paper table, the capability
// flags, the device-option table and the printer's fixed features.
#pragma once
#include "rdr_pdev.h"

// Option lists the encoder looks option keys up in.
enum RdrOptionList {
    RDR_LIST_IN_TRAY,         // "InTray": tray ids
    RDR_LIST_MEDIA_TYPE,      // "MediaType": media-type ids
    RDR_LIST_OUT_PAPER_SIZE,  // "OutPaperSize": output paper codes
    RDR_LIST_PAPER_SIZE,      // "PaperSize": paper codes
    RDR_LIST_COUNT
};

// Model settings the encoder reads.
enum RdrModelValue {
    RDR_MODEL_MEDIA_TYPE_DETAIL,  // the media type follows the tray's paper type
    RDR_MODEL_FULL_BLEED,
    RDR_MODEL_ROTATE180,  // rotation kind
    RDR_MODEL_PPS_TAB_PAPER_SETTING,
    RDR_MODEL_AUTO_TRAY_ID,
    RDR_MODEL_FIRST_TRAY_ID,
    RDR_MODEL_BOOKLET_CENTERING,
    RDR_MODEL_PATTERN_SCALE_MODE,
    RDR_MODEL_COUNT
};

struct RdrOptionEntry {
    CHAR szName[32];
    LONG nValue;
};

struct RdrPaperEntry {
    CHAR szName[32];
    LONG nCode;
    LONG nWidth;  // 0.1 mm
    LONG nLength;
    LONG anImageArea[4];
    LONG bFeedFlag;
    LONG bPrintPosition;
};

// Fixed features of a printer ("DD-FixSetting"): a count and up to seven 64-byte names, 452 bytes.
#define RDR_FIX_SETTING_SIZE 452
struct RdrFixSetting {
    DWORD nCount;
    CHAR aszName[7][64];
};
static_assert(sizeof(RdrFixSetting) == RDR_FIX_SETTING_SIZE);

// ---- the model data ----
struct ModelData;
// The folder of the rendering core's own module, with its closing separator.
BOOL Rdr_ModuleFolder(WCHAR (&folder)[MAX_PATH]);
// Loads "ZELTOR_D.ZPD" from the folder (or adds a reference when loaded); Rdr_LoadModelData uses the
// module's own folder.
BOOL Rdr_LoadModelDataFrom(LPCWSTR folder);
const ModelData* Rdr_Model();
BOOL Rdr_LoadModelData();
void Rdr_ReleaseModelData();
LONG Rdr_ModelRefCount();
LONG Rdr_ModelFlag(int n);
LONG Rdr_ModelValue(int which);

// ---- option lists and papers ----
// The option key of a value in one of the lists; FALSE when the list lacks it.
BOOL Rdr_ModelOptionName(int list, LONG value, CHAR (&name)[32]);
BOOL Rdr_ModelHasOptionValue(int list, LONG value);
// The paper table entry with that code, or null; the record is the calling thread's and holds until
// its next call.
const RdrPaperEntry* Rdr_FindPaperEntry(LONG code);
// The model's default paper (found when the model data was loaded).
BOOL Rdr_ModelDefaultPaper(LONG* code, LONG* width, LONG* length);
// The output paper of a page: the code of Rdr_ResolveOutputCode and, for a table paper, its key name.
LONG Rdr_ResolveOutputCode(LONG paper, LONG outputSize, LONG ppfIndex, LONG ppfPaper);
BOOL Rdr_PageOutputPaper(const OEMDEV* settings, LONG paperCode, LONG outputSize, CHAR (&name)[32], LONG* code);
LONG Rdr_FindLinkedPaperCode(LONG code);
// 1 when the output paper follows the document's paper (356 and 357 without a booklet size, 358).
BOOL Rdr_IsOutputSameAsOriginal(const OEMDEV* settings);
// The output paper's width and length (0.1 mm) and, unless the job prints full bleed, its image area
// (left, top, right, bottom; left as it was for a booklet size); 0 when the paper is not in the table.
BOOL Rdr_GetOutputPaperSize(const OEMDEV* settings, LONG* width, LONG* length, LONG* imageArea);

// The finished (folded or combined) paper of a sheet: for user and custom codes the custom entry with
// half the sheet, for table papers the entry's finished-paper section. nCode is that of the paper
// table entry the section names (0 when the table has none).
struct RdrFinishedPaper {
    CHAR szName[32];
    LONG nCode;
    LONG nWidth;  // 0.1 mm
    LONG nLength;
    CHAR szText[128];  // the device text (its normal or full-bleed part)
};
BOOL Rdr_GetFinishedPaperInfo(LONG code, BOOL useOutputSize, const OEMDEV* settings, RdrFinishedPaper* out);
// The finished paper when the job prints a booklet, a combination other than kind 7 or an adhesive
// binding; FALSE otherwise.
BOOL Rdr_GetBookletPaperSize(const OEMDEV* settings, RdrFinishedPaper* out);

// The output paper's size record: size and image area as Rdr_GetOutputPaperSize gives them, the
// entry's 120-byte description and the seven values behind it.
struct RdrOutputPaperSize {
    LONG nWidth;
    LONG nLength;
    LONG anImageArea[4];
    BYTE Description[120];
    LONG anValues[7];
};
// The paper table entry of the output paper (the custom entry for user and custom codes): its key name,
// the output code, the size record and its device text (the full-bleed part under full-bleed printing).
BOOL Rdr_GetOutputPaperEntry(const OEMDEV* settings, CHAR (&name)[32], LONG* code, RdrOutputPaperSize* size,
                             CHAR (&text)[128]);
// A user or custom output paper: its number (code - 511 for 512 to 541, else 0), inch flag and size
// (0.1 mm, or 0.001 inch with the inch flag). FALSE for table papers and when the entry is missing.
struct CustomPaperBlock;
BOOL Rdr_GetCustomPaperSize(const OEMDEV* settings, const CustomPaperBlock* table, LONG* number, BOOL* inch,
                            LONG* width, LONG* length);
// Rdr_GetOutputPaperEntry for the job's settings with a held page's own settings applied.
struct RDR_PDEV;
BOOL Rdr_GetPagePaperEntry(const RDR_PDEV* pdev, const PageSettings* page, CHAR (&name)[32], LONG* code,
                           RdrOutputPaperSize* size, CHAR (&text)[128]);
// The print-position test of the job header: 1 for user and custom codes and papers not in the table,
// else the entry's print-position flag.
BOOL Rdr_OutputPaperTableFlag(LONG paper, LONG outputSize, LONG ppfIndex, LONG ppfPaper);
// Writes the members of held page settings back into a settings record (the job control's own
// version replaces this one).
void Rdr_ApplyPageSettings(OEMDEV* settings, const PageSettings* page);

LONG Rdr_ResolveOutputPaperCode(const OEMDEV* settings);
// The model's default paper code (the "PaperSize" item named by the key, else the key's default item).
LONG Rdr_GetDefaultPaperCode();

// User paper: the union of the model's ranges bounded by the custom entry's limits; the range a size
// belongs to (0 outside, 1 first, 2 second, 3 third).
void Rdr_GetUserPaperLimits(LONG* minWidth, LONG* minLength, LONG* maxWidth, LONG* maxLength);
int Rdr_ClassifyUserPaperSize(LONG width, LONG length);

// ---- orientation and binding (nBinding: 14 automatic, 15 and 16 the sides, 17 the top) ----
// A booklet the driver makes or an adhesive binding: the sheet's binding follows its orientation alone.
bool Rdr_BindsByOrientation(const ModelData* model, const OEMDEV* settings);
// 1 portrait or 2 landscape of the sheet.
BYTE Rdr_SheetOrientation(const ModelData* model, BYTE pageOrientation, const OEMDEV* settings);
LONG Rdr_FeedDirectionOfPaper(const ModelData* model, LONG paperCode, BYTE orientation, const OEMDEV* settings);
LONG Rdr_ResolveAutoBinding(const ModelData* model, LONG paperCode, int orientationKind, const OEMDEV* settings);
BOOL Rdr_FeedMatchesOrientation(const ModelData* model, BYTE pageOrientation, const OEMDEV* settings);

// ---- fixed features ----
BOOL Rdr_ReadFixSetting(HANDLE hPrinter, RdrFixSetting* block);
BOOL Rdr_IsFixedFeature(const RdrFixSetting* block, LPCSTR feature);

// ---- device options ----
// The device-option table: one entry per option of the model key "DeviceOption", in file order, each
// an option record and its value list (both ended by a record with an empty name).
struct OptionItem;
#pragma pack(push, 1)
struct RdrDeviceOption {
    BYTE Head[144];  // OptionItem: size, name at 4, position at 36, display text
    OptionItem* pValues;
};
#pragma pack(pop)
static_assert(sizeof(RdrDeviceOption) == 144 + sizeof(void*));
// The process-wide table of the loaded model, or null.
const RdrDeviceOption* Rdr_DeviceOptions();
// The default value position of option i (the first 64 options), -1 when unknown.
LONG Rdr_DefaultOptionValue(DWORD option);
BOOL Rdr_IsDevOptionValue(const DEVOPTION* devOption, const RdrDeviceOption* table, LPCSTR option, LPCSTR value);
BOOL Rdr_SetDevOptionValue(DEVOPTION* devOption, const RdrDeviceOption* table, LPCSTR option, LPCSTR value);
// The name of the option's selected value (empty and FALSE when none).
BOOL Rdr_DevOptionValueName(const DEVOPTION* devOption, const RdrDeviceOption* table, LPCSTR option, CHAR (&value)[32]);
BOOL Rdr_IsFixSecurePrintOn(const ModelData* model, const DEVOPTION* devOption, const RdrDeviceOption* table);
BOOL Rdr_IsFixSecurePrintForPrinter(const ModelData* model, const DEVOPTION* devOption, const RdrDeviceOption* table,
                                    HANDLE hPrinter);
// The model's printable width (0.1 mm) for the machine the "OpMachine" device option selects: written
// to *width, which is left unchanged when the option, the machine or the item is missing. The shared
// model data is not changed.
BOOL Rdr_LoadPrintableWidth(const DEVOPTION* devOption, const RdrDeviceOption* table, LONG* width);
// The vendor key name of the per-user registry path ("TAVREN HOLBEXA" unless the model names one).
LPCWSTR Rdr_VendorName();

// ---- stamp texts and fonts (models whose copy protect is drawn by the driver) ----
#define RDR_STAMP_ROWS 9
#define RDR_STAMP_FONTS 32
#define RDR_STAMP_FONT_CHARS 16
#define RDR_STAMP_DEFAULT_FONT_CHARS 31
#pragma pack(push, 1)
struct RdrStampText {
    DWORD dwSize;  // sizeof(RdrStampText)
    CHAR szName[32];
    LONG nValue;  // 1 to 8, 100 for the custom text
    LONG nValueHigh;
    WORD wMarker;  // 0x7F03
    WORD wReserved;
    WCHAR szText[49];
};
#pragma pack(pop)
static_assert(sizeof(RdrStampText) == 146);
struct ZpdFile;
// Rebuilds the stamp rows from "CPDE_String" and the fonts from "WM_Font"; a list with a name or text
// too long for its slot, or more items than slots, is not taken and leaves the built-in rows or fonts.
void Rdr_LoadStampFonts(ZpdFile* file);
// The stamp rows (ended by an empty name), the font names (ended by an empty one), the default font.
const RdrStampText* Rdr_StampTexts();
const WCHAR (*Rdr_StampFonts())[RDR_STAMP_FONT_CHARS];
LPCWSTR Rdr_StampDefaultFont();

// ---- colour-setting commands of a device record, separator-page texts of the process ----
// pColorSettingLists: PjlCommandGroup records {list name, PjlColorSettingRow rows ended by an empty
// group} ended by an empty name. Built from "ColorSettingCommand" of the data file in the folder (the
// module's own for Rdr_LoadColorSettingLists); a damaged list is left out. FALSE when the file cannot
// be read (the device record then has no lists). The same load replaces the separator-page texts.
BOOL Rdr_LoadColorSettingListsFrom(RDR_PDEV* pdev, LPCWSTR folder);
BOOL Rdr_LoadColorSettingLists(RDR_PDEV* pdev);
void Rdr_FreeColorSettingLists(RDR_PDEV* pdev);

// The six separator-page rows, process-wide: row i is item i of "SeparatorPage" (short_option items:
// the item's display text, its name, its command text and its value). A row is empty when the key has
// fewer items, when the file could not be read, and for an item that does not fit its row (a name of
// more than 31 characters, a text of more than 63, a command text without its NUL) or does not lie in
// the file. Replaced at each load, freed with the model data's last reference (process detach).
#define RDR_SEPARATOR_ROWS 6
struct RdrSeparatorText {
    WCHAR szText[64];     // display text
    CHAR szName[32];      // item name
    CHAR szCommand[128];  // command text
    LONG nValue;
};
static_assert(sizeof(RdrSeparatorText) == 292);
// A copy of row i (an empty row before the first load); FALSE for i of 6 or more.
BOOL Rdr_GetSeparatorText(DWORD row, RdrSeparatorText* out);
void Rdr_FreeSeparatorTexts();

// Paper codes that name user and custom sizes.
inline BOOL Rdr_IsUserPaperCode(LONG code) { return code == 256 || (code >= 512 && code <= 541) || (code & 0x1000); }
