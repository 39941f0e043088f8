// The PJL value producers: every placeholder value that needs a lookup, a decoding or an assembly of
// several settings. Each writes its value as 8-bit text into the placeholder's buffer (at most
// capacity bytes) and answers 1, or 0 when the placeholder fails and its command is dropped. Also the
// job records they read: the custom paper table, the middle-server login input and the composer's
// own state inside the device record.
#pragma once
#include <cstdint>

#include "win/types.h"

struct RDR_PDEV;
struct OEMDEV;

// ---- records of the device record that the producers read ----

// The custom paper table of a job: entries of "CustomPaperData" first, then those appended from
// "M-CustomPaperData". Sizes in 0.001 mm.
#define CUSTOM_PAPER_ENTRIES 29
#define CUSTOM_PAPER_NAME_CHARS 36
struct CustomPaperEntry {
    WCHAR szName[CUSTOM_PAPER_NAME_CHARS];
    LONG nWidth;
    LONG nLength;
    LONG nImageLeft;
    LONG nImageTop;
    LONG nImageRight;
    LONG nImageBottom;
    WORD wPaperCode;
    WORD wUnit;  // non-zero: inches
};
struct CustomPaperBlock {
    WORD nLocal;   // entries from "CustomPaperData"
    WORD nDevice;  // entries from "M-CustomPaperData"
    CustomPaperEntry Entries[CUSTOM_PAPER_ENTRIES];
};
static_assert(sizeof(CustomPaperEntry) == 100 && sizeof(CustomPaperBlock) == 2904);

// "M-CustomPaperData": a 12-byte head whose second word is the count, then 112-byte entries.
#define DEVICE_CUSTOM_PAPER_MAX 2252
#define DEVICE_CUSTOM_PAPER_HEAD 12
#define DEVICE_CUSTOM_PAPER_ENTRY 112

// The middle-server login input (escape 0x40005), as the login form stores it: up to ten fields,
// each a key, a kind and encoded values with their encoded lengths.
#define LOGIN_INPUT_SIZE 4472
#define LOGIN_FIELDS 10
#define LOGIN_FIELD_SIZE 440
#pragma pack(push, 1)
struct MiddleServerInput {
    DWORD dwRenewal;
    CHAR szSettingName[32];  // the login screen's identifier
    WORD nFields;
    BYTE byReserved38[2];
    BYTE Fields[LOGIN_FIELDS][LOGIN_FIELD_SIZE];
    CHAR szStamp[32];
};
#pragma pack(pop)
static_assert(sizeof(MiddleServerInput) == LOGIN_INPUT_SIZE && offsetof(MiddleServerInput, Fields) == 40 &&
              offsetof(MiddleServerInput, szStamp) == 4440);
// Places inside a field.
#define LOGIN_FIELD_KEY 0    // 32 bytes
#define LOGIN_FIELD_KIND 32  // byte: control type 1 to 10
#define LOGIN_TEXT_VALUE 36  // kinds 1, 5, 9, 10: 401 bytes, length at 438
#define LOGIN_TEXT_SIZE 401
#define LOGIN_TEXT_LENGTH 438
#define LOGIN_NUMBER_SIZE 17     // kinds 2, 3: at 36, length at 54; date parts likewise
#define LOGIN_DATE_KIND 36       // kind 4: byte, 1 to 4
#define LOGIN_SELECTION_SIZE 33  // kind 6: at 36, length at 70

// The composer's fields of the device record (its composer-state area): set while the job header is
// written, read by the placeholders.
struct PjlComposerState {
    DWORD nCustomPaper;   // current custom paper number: 0 the job's own, 1 to 29 an entry
    DWORD nInputControl;  // current control of the middle-server login input
    DWORD nCollatedCopies;
    DWORD dwReserved;
};

PjlComposerState* Pjl_ComposerState(RDR_PDEV* pdev);
CustomPaperBlock* Pjl_CustomPaperTable(RDR_PDEV* pdev);
const MiddleServerInput* Pjl_LoginInput(RDR_PDEV* pdev);

// ---- producers ----

// Call form of every producer; they fail for the "API" source.
typedef BOOL (*PjlProducer)(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);

// Writes an 8-bit text: with utf8 converted from the ANSI page to UTF-8, else copied; at most capacity
// bytes, a zero behind when there is room; then every pair of backslashes becomes CR LF. Always 1.
BOOL Pjl_DecodeValueText(LPCSTR text, BOOL utf8, BYTE* out, DWORD capacity);
// Turns every CR LF of a written value back into the two backslashes it came from (outside text and
// secrets keep a backslash pair; they never get a line break).
void Pjl_RestoreBackslashPairs(BYTE* out, DWORD capacity);
// A number as "%d" through Pjl_DecodeValueText.
BOOL Pjl_NumberValue(LONG value, BOOL utf8, BYTE* out, DWORD capacity);

// Decoded secrets.
BOOL Pjl_SecPassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_RecipientPassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_DepartmentPassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_CsePassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_ExpenseCodePassword(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);

// Numbers and names. Producers shared by several placeholders take what tells them apart last.
BOOL Pjl_OutPaperSize(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_CustomPaperSizeMetric(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity, BOOL height);
BOOL Pjl_CustomPaperSizeInch(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity, BOOL height);
BOOL Pjl_SourceMediaWeight(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_SourceMediaColor(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
// The device text of a media code in the model's type, weight or colour list; "NOSET" when unlisted.
BOOL Pjl_MediaTypeName(LONG code, BYTE* out, DWORD capacity);
BOOL Pjl_MediaWeightName(LONG code, BYTE* out, DWORD capacity);
BOOL Pjl_MediaColorName(LONG code, BYTE* out, DWORD capacity);
BOOL Pjl_HfeHeadStartNum(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_DevOvlBackSelValue(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity, BOOL density);
BOOL Pjl_PpsUserMediaName(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_CopiesOffset(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_SheetsOffset(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_Chapter(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_Staple(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
// The device's word for a staple position (a StapleMode value): one point left or right, two points by
// the staple width where the model has pitches (pitch; width 0 to 2, else "OFF"); null for a position
// with no word of its own (off, the saddle stitch).
LPCSTR Pjl_StaplePositionWord(LONG mode, BOOL pitch, LONG width);
// The device's hole count for a punch position (a HolePunchMode value): "2", "3", "4" or "10"; "OFF"
// for no punching or a value no position has.
LPCSTR Pjl_PunchHolesWord(LONG mode);
BOOL Pjl_CpPattern(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_CpPattern2(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_CpPatIdx(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_PbTray(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);

// Middle-server input controls (the current control of the login input).
BOOL Pjl_InpControlType(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_InpStringValue(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_InpNumericValue(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_InpToggleValue(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
// Parts of a date and time.
enum PjlDatePart { PJL_YEAR, PJL_MONTH, PJL_DAY, PJL_HOUR, PJL_MINUTE, PJL_TZ_HOUR, PJL_TZ_MINUTE };
BOOL Pjl_InpDateTimePart(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity, int part);
BOOL Pjl_InpSelectionId(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);

// Custom paper values (the current custom paper number of the composer).
BOOL Pjl_CustomPaperNo(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_CustomPaperUnit(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_CustomPaperWidth(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);
BOOL Pjl_CustomPaperHeight(RDR_PDEV* pdev, BOOL api, BOOL utf8, int cipher, BYTE* out, DWORD capacity);

// Appends the printer's "M-CustomPaperData" entries to the job's custom paper table.
void Rdr_LoadCustomPaperData(RDR_PDEV* pdev);
// Limits a size in hundredths of its unit to the model's maximum paper width.
LONG Rdr_LimitToMaxPaperWidth(LONG value, BOOL inch);

// ---- helpers for other parts ----
// Media of a tray (0x7FFF: the job's source tray); 0 for a tray without a row.
LONG Rdr_TrayMediaType(LONG tray, const OEMDEV* settings);
LONG Rdr_TrayMediaWeight(LONG tray, const OEMDEV* settings);
LONG Rdr_TrayMediaColor(LONG tray, const OEMDEV* settings);
LONG Rdr_TrayPrePunched(LONG tray, const OEMDEV* settings);
// The position of the source tray's media type in the model's media-type list.
BOOL Rdr_GetSourceMediaIndex(const OEMDEV* settings, LONG* index);

// The current item of the per-page list being written (1,236 bytes), or null.
const BYTE* Pjl_CurrentPerPageItem(RDR_PDEV* pdev);
// The entries and their count of a PerPageList head; FALSE (none, 0) without a list or items.
BOOL Pjl_PerPageEntries(const void* list, const void** entries, DWORD* count);
