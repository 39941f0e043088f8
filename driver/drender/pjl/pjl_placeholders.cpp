/*
 * Turns one "%s{...}" placeholder inside a PJL command text into the value that stands for it. The
 * text is split into a name, a length, a charset and a cipher. The name is then looked up, first
 * among the per-page names and then in a large table whose rows read the driver settings, the job
 * or the model data. The chosen handler writes into the caller's buffer through one shared Call
 * record, and the expander then enciphers, hex-encodes or cuts the result. A FALSE answer from a
 * handler travels back to the caller and means the command has no usable value, while TRUE with
 * nothing written means an empty value.
 */
#include "pjl_placeholders.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "model_data.h"
#include "pjl_encryption.h"
#include "pjl_identity.h"
#include "pjl_model.h"
#include "pjl_pending.h"
#include "pjl_text.h"
#include "pjl_values.h"
#include "rdr_pdev.h"
#include "win/codepage.h"
#include "win/kernel.h"
#include "zpd_reader.h"
#include "per_page_records.h"
#include "setting_kinds.h"
#include "model_lookups.h"

namespace {

// A cover tray holding this code has no tray of its own and follows the job's main paper source;
// see TrayCommand.
constexpr LONG kSourceTray = 0x7FFF;
// Upper bound for walks over model lists, which normally end at an item with an empty name. It
// stops the loop if that end item is absent.
constexpr DWORD kMaxListItems = 4096;
constexpr DWORD kItemSheetCountAt = offsetof(ISPerPage, nPPSInsertPageNum);  // the item's sheet count (16-bit)
constexpr DWORD kHexRoom = 1024;

// Folds ASCII letters only, so the result does not depend on the locale and bytes above 127 pass
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Tests a prefix, not a whole word: "DES" also matches "des,x". A text shorter than the prefix
// fails at its terminating zero, so nothing behind it is read.
bool StartsNoCase(const char* s, const char* prefix) {
    for (; *prefix != 0; ++s, ++prefix)
        if (*s == 0 || Lower(*s) != Lower(*prefix)) return false;
    return true;
}

// One expansion: who asks and where the value goes.
struct Call {
    RDR_PDEV* pdev;
    // Points at the settings inside pdev's working devmode. It is borrowed, so it lives only as
    // long as pdev.
    OEMDEV* s;
    // Set when the placeholder began with API. Table rows are split by this flag, and a row asked
    // for in the wrong form gives FALSE.
    BOOL api;
    BOOL utf8;
    // Handed on to the producers for information. The enciphering itself is done by
    // Pjl_ExpandPlaceholder after the handler has returned.
    int cipher;
    BYTE* out;
    // Bytes the handler may use: the placeholder's length when that is smaller than the buffer,
    // else the whole buffer. It can be 0.
    DWORD cap;
};

// ---- value writers ----

BOOL Text8(const Call& c, LPCSTR text) { return Pjl_DecodeValueText(text, c.utf8, c.out, c.cap); }
BOOL Number(const Call& c, LONG value) { return Pjl_NumberValue(value, c.utf8, c.out, c.cap); }
// Succeeds without touching the buffer, so the value is empty only because the buffer was empty
// before the call.
BOOL Empty(const Call&) { return TRUE; }

// An 8-bit text field of outside text: copied, cleared of unsafe bytes, written.
BOOL OutsideText8(const Call& c, const void* field, DWORD size, BOOL convert) {
    BYTE text[300] = {};
    // Keeps the last of the 300 bytes zero, so a field that fills its whole size without a
    // terminator still ends: a 400-byte field is cut to 299.
    if (size >= sizeof text) size = sizeof text - 1;
    std::memcpy(text, field, size);
    Pjl_StripUnsafeBytes(text, Pjl_TextLength(text, size));
    // With convert off, the placeholder's UTF8 request is ignored for this field. The writer's
    // result is dropped, so callers of this function get TRUE in every case.
    Pjl_DecodeValueText(reinterpret_cast<LPCSTR>(text), convert ? c.utf8 : FALSE, c.out, c.cap);
    // Works on the converted output, so it has to come after the decode step.
    Pjl_RestoreBackslashPairs(c.out, c.cap);
    return TRUE;
}

// A UTF-16 field of outside text: copied, cleared of unsafe characters, converted by CHARSET.
BOOL OutsideWide(const Call& c, const void* field, DWORD chars) {
    WCHAR text[MAX_PATH + 1];
    // One element of the local array is reserved for the terminator; a longer field is cut to
    // MAX_PATH characters.
    if (chars > MAX_PATH) chars = MAX_PATH;
    Pjl_CopyWideField(text, chars + 1, field, chars);
    Pjl_StripUnsafeWide(text, chars + 1);
    return Pjl_WideTextValue(text, c.utf8, c.out, c.cap);
}

// Takes the field length from sizeof, so the member must be a WCHAR array; with a pointer it would
// pass the size of the pointer. A nested path such as ColAdj_ColConfInfo.szName works too.
#define WIDE_FIELD(c, member) OutsideWide(c, &(c).s->member, sizeof((c).s->member) / sizeof(WCHAR))

// The stored value counts from 0 while the words count from 1: 0 gives DATE1 and 4 gives DATE5. A
// value above 4 falls back to DATE1.
const char* DateWord(DWORD v) {
    switch (v) {
        case 1: return "DATE2";
        case 2: return "DATE3";
        case 3: return "DATE4";
        case 4: return "DATE5";
        default: return "DATE1";
    }
}

// 0 and values above 2 give OFF. Rows with a separate time switch pass 0 when that switch is off
// and rely on this.
const char* TimeWord(DWORD v) { return v == 1 ? "TIME1" : v == 2 ? "TIME2" : "OFF"; }

// The parameter text of the first item of a model list whose code matches, or null.
template <typename Item>
bool ItemParam(const Item* list, LONG code, CHAR (&param)[129]) {
    // Cleared before the search, because the callers ignore the result and write param as it
    // stands. A null list or an unknown code therefore gives an empty text, not a refusal.
    std::memset(param, 0, sizeof param);
    if (list == nullptr) return false;
    for (DWORD i = 0; i < kMaxListItems && list[i].szName[0] != 0; ++i) {
        if (list[i].nValue == code) {
            std::memcpy(param, list[i].szParam, sizeof list[i].szParam);
            return true;
        }
    }
    return false;
}

// ---- job and identity ----

DWORD JobNumber(RDR_PDEV* pdev) { return pdev->dwJobId != 0 ? pdev->dwJobId : pdev->dwJobIdSecond; }

BOOL UserName(const Call& c) {
    return Pjl_GetUserName(c.pdev->hPrinter, reinterpret_cast<LPSTR>(c.out), c.cap,
                           c.utf8 ? PJL_KIND_UTF8 : PJL_KIND_ANSI, JobNumber(c.pdev));
}

BOOL DateStamp(const Call& c) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    // Year, month and day with leading zeros and no separators: 9 March 2024 gives 20240309, eight
    // characters in the 16-byte buffer.
    std::snprintf(text, sizeof text, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    return Text8(c, text);
}

BOOL JobName(const Call& c) {
    WCHAR name[MAX_PATH + 1];
    // Works on a copy, so the document name kept in pdev stays as it is when characters are
    // stripped below.
    Pjl_CopyWideField(name, MAX_PATH + 1, c.pdev->szDocName, MAX_PATH);
    Pjl_StripUnsafeWide(name, MAX_PATH + 1);
    LPSTR out = reinterpret_cast<LPSTR>(c.out);
    return c.utf8 ? Pjl_WideToUtf8(name, -1, out, c.cap) : Pjl_WideToAnsi(name, -1, out, c.cap, CP_ACP);
}

BOOL HostName(const Call& c) {
    return Pjl_GetHostName(c.pdev, c.cap, reinterpret_cast<LPSTR>(c.out), c.utf8 ? PJL_KIND_UTF8 : PJL_KIND_ANSI);
}

BOOL DriverJobId(const Call& c) { return OutsideText8(c, c.pdev->szJobIdText, sizeof c.pdev->szJobIdText, TRUE); }

// ---- authentication, box and account ----

BOOL RecipientUserName(const Call& c) { return WIDE_FIELD(c, szRecipientUserName); }
BOOL AccessNumber(const Call& c) { return OutsideText8(c, c.s->szInitializeCode, sizeof c.s->szInitializeCode, TRUE); }

// ---- middle-server login ----

const MiddleServerInput* Login(const Call& c) { return Pjl_LoginInput(c.pdev); }

BOOL InpControlCount(const Call& c) {
    // The count comes from the login record and is limited to the number of field slots, so the
    // printer is not told of more controls than InpControlId can name.
    WORD n = Login(c)->nFields;
    return Number(c, n > LOGIN_FIELDS ? LOGIN_FIELDS : n);
}

BOOL InpControlId(const Call& c) {
    // The composer state holds a zero-based index that selects the control being written.
    // InpControlNumber prints the same index plus 1, so index 0 is control 1.
    DWORD index = Pjl_ComposerState(c.pdev)->nInputControl;
    // Past the last slot the answer is FALSE, which keeps the read below inside the Fields array.
    if (index >= LOGIN_FIELDS) return FALSE;
    return OutsideText8(c, Login(c)->Fields[index] + LOGIN_FIELD_KEY, 32, TRUE);
}

BOOL InterimScreenId(const Call& c) {
    // Passes FALSE for convert, so this name is written the same way whether or not the
    // placeholder asks for UTF8.
    return OutsideText8(c, Login(c)->szSettingName, sizeof Login(c)->szSettingName, FALSE);
}

// ---- per-page ----

BOOL PpsInsertPages(const Call& c) {
    const BYTE* item = Pjl_CurrentPerPageItem(c.pdev);
    if (item == nullptr) return FALSE;
    WORD sheets;
    // Copied byte by byte because the item is a raw byte block and the count need not be aligned
    // for a direct 16-bit read.
    std::memcpy(&sheets, item + kItemSheetCountAt, sizeof sheets);
    // Only an insert of two or more sheets has a value here. With 0 or 1 the answer is FALSE, not
    // the number.
    if (sheets < 2) return FALSE;
    return Number(c, sheets);
}

// ---- paper, tray and media ----

BOOL CustomPaperNameString(const Call& c) {
    LONG number, width, length;
    BOOL inch;
    // Only the numbers 10 to 29 have a name in the device's part of the table; another number, or
    // no custom size, gives FALSE.
    if (!Pjl_CustomPaperSize(c.pdev, &number, &inch, &width, &length) || number < 10 || number > 29) return FALSE;
    const CustomPaperBlock* table = Pjl_CustomPaperTable(c.pdev);
    DWORD k = static_cast<DWORD>(number - 10);
    // The device entries stand behind the local ones, so the local count is the offset to them. It
    // is limited to the table size before it is used in the sum below.
    DWORD local = table->nLocal > CUSTOM_PAPER_ENTRIES ? CUSTOM_PAPER_ENTRIES : table->nLocal;
    // Two checks are needed: the device must have this entry, and its place must lie in the array.
    // With 5 local entries and paper number 12, k is 2 and entry 7 is read, provided nDevice is at
    // least 3.
    if (k >= table->nDevice || local + k >= CUSTOM_PAPER_ENTRIES) return FALSE;
    WCHAR name[CUSTOM_PAPER_NAME_CHARS + 1];
    Pjl_CopyWideField(name, CUSTOM_PAPER_NAME_CHARS + 1, table->Entries[local + k].szName, CUSTOM_PAPER_NAME_CHARS);
    Pjl_StripUnsafeWide(name, CUSTOM_PAPER_NAME_CHARS + 1);
    return Pjl_WideToCharset(name, c.utf8, reinterpret_cast<LPSTR>(c.out), c.cap);
}

BOOL InTray(const Call& c) {
    const ModelData* m = Rdr_Model();
    CHAR param[129];
    // Without model data the list is null and the value is empty. OutputTray and PaperArrangement
    // differ: they answer FALSE when their list is absent.
    ItemParam(m ? m->pInTray : nullptr, c.s->nDefaultSource, param);
    return Text8(c, param);
}

BOOL MediaType(const Call& c) {
    const ModelData* m = Rdr_Model();
    CHAR param[129];
    ItemParam(m ? m->pMediaType : nullptr, c.s->nMediaType, param);
    return Text8(c, param);
}

BOOL OutputTray(const Call& c) {
    const ModelData* m = Rdr_Model();
    if (m == nullptr || m->pOutputTray == nullptr) return FALSE;
    // The bin's own row wherever it stands in the list; else the row of code 0, which stands for the rest.
    const OptionWideParamItem* list = m->pOutputTray;
    const OptionWideParamItem* chosen = nullptr;
    const OptionWideParamItem* fallback = nullptr;
    // Stops at the first exact match. The row of code 0 is only remembered on the way, so its
    // position before or after the wanted bin does not matter.
    for (DWORD i = 0; i < kMaxListItems && list[i].szName[0] != 0 && chosen == nullptr; ++i) {
        if (list[i].nValue == c.s->nOutBin) chosen = &list[i];
        if (list[i].nValue == 0 && fallback == nullptr) fallback = &list[i];
    }
    if (chosen == nullptr) chosen = fallback;
    // Stays empty when neither the bin nor a row of code 0 is in the list; the answer is then an
    // empty text and not FALSE.
    CHAR param[129] = {};
    if (chosen) std::memcpy(param, chosen->szParam, sizeof chosen->szParam);
    return Text8(c, param);
}

BOOL PaperArrangement(const Call& c) {
    const ModelData* m = Rdr_Model();
    if (m == nullptr || m->pPaperArrangement == nullptr) return FALSE;
    CHAR param[129];
    ItemParam(m->pPaperArrangement, c.s->bPaperArrangement, param);
    return Text8(c, param);
}

BOOL TrayCommand(const Call& c, LONG code, bool source) {
    // Replaces the follow-the-source code by the job's own source before the lookup. The covers
    // ask for this, while the OHP tray passes false and is looked up as it stands.
    if (source && code == kSourceTray) code = c.s->nDefaultSource;
    LPCSTR text = Pjl_TrayCommandText(code);
    // A code without a row in the paper source table gives FALSE, so no half-formed tray command
    // is written.
    if (text == nullptr) return FALSE;
    return Text8(c, text);
}

BOOL FrontCoverTray(const Call& c) { return TrayCommand(c, c.s->nFrontCoverTray, true); }
BOOL BackCoverTray(const Call& c) { return TrayCommand(c, c.s->nBackCoverTray, true); }
BOOL OhpOpTray(const Call& c) { return TrayCommand(c, c.s->nOHPTray, false); }

enum MediaKind { kType, kWeight, kColor, kPunched };
// Serves the front and back cover rows, which differ only in the tray they pass. The tray code
// goes to the lookups unchanged, without the replacement made in TrayCommand.
BOOL TrayMedia(const Call& c, LONG tray, int kind) {
    switch (kind) {
        case kType: return Pjl_MediaTypeName(Rdr_TrayMediaType(tray, c.s), c.out, c.cap);
        case kWeight: return Pjl_MediaWeightName(Rdr_TrayMediaWeight(tray, c.s), c.out, c.cap);
        case kColor: return Pjl_MediaColorName(Rdr_TrayMediaColor(tray, c.s), c.out, c.cap);
        default: return Text8(c, Rdr_TrayPrePunched(tray, c.s) ? "ON" : "OFF");
    }
}

BOOL EntryName(const Call& c, const OemTrayEntryName& e) {
    // Index 0 means that no entry name was chosen. FALSE is given without looking at the text, so
    // a name left in the field is not written.
    if (e.nEntryNameIndex == 0) return FALSE;
    return OutsideWide(c, &e.szValueEntryName, sizeof e.szValueEntryName / sizeof(WCHAR)) ? TRUE : FALSE;
}

// ---- finishing and layout ----

BOOL Duplex(const Call& c) {
    BYTE d = c.s->nDuplex;
    if (d == PrintKind_Simplex) return Text8(c, "OFF");
    // A booklet kind is reported as ON only if the model data says the device can print booklets;
    // without that, or without model data, it is OFF. The remaining non-simplex kinds are ON.
    if (Rdr_IsBookletKind(d)) {
        const ModelData* m = Rdr_Model();
        return Text8(c, m != nullptr && m->BookletPrint != 0 ? "ON" : "OFF");
    }
    return Text8(c, "ON");
}

BOOL Binding(const Call& c) { return Text8(c, Pjl_BindingWord(c.s)); }

BOOL HolePunch(const Call& c) {
    if (!c.s->bPunch) return Text8(c, "OFF");
    return Text8(c, Pjl_PunchHolesWord(c.s->nPunchNum));
}

BOOL PbMode(const Call& c) {
    // Without perfect binding nothing is written and the value stays empty, but the command is
    // kept. The PBTray, PBDuplex, PBTrim and PBSpin rows follow the same rule.
    if (!c.s->bPerfectBinding) return TRUE;
    switch (c.s->nCoverMode) {
        case 2: return Text8(c, "1IN1");
        case 3: return Text8(c, "2IN1");
        case 4: return Text8(c, "3IN1");
        default: return Text8(c, "BLANK");
    }
}

BOOL OnOff(const Call& c, bool on) { return Text8(c, on ? "ON" : "OFF"); }

// The settings keep an amount and a direction flag; a zero flag turns the sign, so 5 with flag 0
// is written as -5. The negation is done in int, so even the lowest SHORT value does not overflow.
BOOL Shift(const Call& c, SHORT value, BYTE positive) { return Number(c, positive ? value : -value); }

// ---- copy protect ----

bool CopyProtectKind2(const OEMDEV* s) {
    const ModelData* m = Rdr_Model();
    return m != nullptr && m->CopyProtect == 2 && s->nCSE_CopyProtectOp == CopyProtectOp_RepeatableStamp;
}

BOOL CpContrast(const Call& c) {
    if (CopyProtectKind2(c.s)) return Text8(c, "CONTRASTN");
    // Contrast is read only with the composite method. Otherwise 0 is used, which ends in
    // CONTRASTN.
    SHORT v = c.s->bCompositeMethod ? c.s->nCPE_CP_Contrast : 0;
    switch (v) {
        case -2: return Text8(c, "CONTRASTM2");
        case -1: return Text8(c, "CONTRASTM1");
        case 1: return Text8(c, "CONTRASTP1");
        case 2: return Text8(c, "CONTRASTP2");
        default: return Text8(c, "CONTRASTN");
    }
}

BOOL CpDensity(const Call& c) {
    // Two sets of fields exist, and the composite flag picks one; CpColor and the CP_Composition
    // row choose by the same flag. A density without a case, such as -2, gives DENSITYN.
    SHORT v = c.s->bCompositeMethod ? c.s->nCPE_CP_Density : c.s->nCPE_SS_Density;
    switch (v) {
        case -1: return Text8(c, "DENSITYL1");
        case 1: return Text8(c, "DENSITYD1");
        case 2: return Text8(c, "DENSITYD2");
        default: return Text8(c, "DENSITYN");
    }
}

BOOL CpColor(const Call& c) {
    SHORT v = c.s->bCompositeMethod ? c.s->nCPE_CP_Color : c.s->nCPE_SS_Color;
    return Text8(c, v == 6 ? "MAGENTA" : v == 7 ? "CYAN" : "BLACK");
}

// ---- colour adjustment ----

BOOL ColAdj(const Call& c, int8_t value) { return Pjl_NumberValue(value, FALSE, c.out, c.cap); }
// Decides which colour balance rows have a value: 0 fills the common rows such as ColAdj_Cyan, 1
// the text, photo and graph rows. With another value both groups stay empty.
BYTE MatchMode(const Call& c) { return c.s->ColorAdjustMFP.nMatchSettings; }

// ---- the table of names ----

enum Source : BYTE { kOther, kApi, kNever };

struct Row {
    const char* name;
    Source src;
    // May be null only in a kNever row, because Produce refuses such a row before it would call
    // the handler.
    BOOL (*handler)(const Call& c);
};

// Wraps a producer that takes the six separate arguments so that it fits the Row signature. The
// lambda captures nothing, which is what lets it convert to a plain function pointer.
#define P(producer) [](const Call& c) -> BOOL { return producer(c.pdev, c.api, c.utf8, c.cipher, c.out, c.cap); }
// The same wrapper with one more fixed argument, so one producer can serve several names, such as
// width and height or the parts of a date.
#define PA(producer, arg) \
    [](const Call& c) -> BOOL { return producer(c.pdev, c.api, c.utf8, c.cipher, c.out, c.cap, arg); }
// Makes a handler from an expression that may use c and must give a BOOL. It is evaluated at each
// call, so it reads the settings as they are at that moment.
#define V(expr) [](const Call& c) -> BOOL { return expr; }

// Searched from the top with an exact, case-sensitive compare, and the first match wins, so a
// second row of the same name would never be reached. In rows with a condition, TRUE in the other
// branch keeps the command with an empty value, and FALSE refuses it. For example, PIFrontPage
// writes a number from 2 upwards and stays empty below that, while CP_Date is refused when the
// date is switched off.
const Row kRows[] = {
    // job and identity
    {"UserName", kApi, UserName},
    {"DateStamp", kApi, DateStamp},
    {"JobName", kApi, JobName},
    {"JobNameCustom", kNever, nullptr},
    {"HostName", kOther, HostName},
    {"DriverJobId", kOther, DriverJobId},
    // authentication, box and account
    {"SecPassword", kOther, P(Pjl_SecPassword)},
    {"SecurePrintId", kOther, V(WIDE_FIELD(c, szSecurePrintId))},
    {"BoxNum", kOther, V(WIDE_FIELD(c, szBoxNum))},
    {"BoxFileName", kOther, V(WIDE_FIELD(c, szBoxFileName))},
    {"RecipientUserName", kOther, RecipientUserName},
    {"RecipientPassword", kOther, P(Pjl_RecipientPassword)},
    {"PublicUser", kOther, V(Text8(c, "Public"))},
    {"DepartmentName", kOther, V(WIDE_FIELD(c, szDepartmentName))},
    {"DepartmentPassword", kOther, P(Pjl_DepartmentPassword)},
    {"AccessNumber", kOther, AccessNumber},
    {"EmailAddress", kOther, V(WIDE_FIELD(c, szEmailAddress))},
    {"ServerSetting", kOther, V(Number(c, static_cast<WORD>(c.s->nServerSetting)))},
    {"TreeDomainName", kOther, V(WIDE_FIELD(c, szTreeDomainName))},
    {"ExpenseCode", kOther, V(WIDE_FIELD(c, szExpenseCode))},
    {"ExpenseCodePassword", kOther, P(Pjl_ExpenseCodePassword)},
    {"CSE_Password", kOther, P(Pjl_CsePassword)},
    // middle-server input controls
    {"InpControlCount", kOther, InpControlCount},
    {"InpControlNumber", kOther, V(Number(c, static_cast<LONG>(Pjl_ComposerState(c.pdev)->nInputControl + 1)))},
    {"InpControlID", kOther, InpControlId},
    {"InpControlType", kOther, P(Pjl_InpControlType)},
    {"InpStringValue", kOther, P(Pjl_InpStringValue)},
    {"InpNumericValue", kOther, P(Pjl_InpNumericValue)},
    {"InpToggleValue", kOther, P(Pjl_InpToggleValue)},
    {"InpDateTimeYear", kOther, PA(Pjl_InpDateTimePart, PJL_YEAR)},
    {"InpDateTimeMonth", kOther, PA(Pjl_InpDateTimePart, PJL_MONTH)},
    {"InpDateTimeDay", kOther, PA(Pjl_InpDateTimePart, PJL_DAY)},
    {"InpDateTimeHour", kOther, PA(Pjl_InpDateTimePart, PJL_HOUR)},
    {"InpDateTimeMinute", kOther, PA(Pjl_InpDateTimePart, PJL_MINUTE)},
    {"InpDateTimeTZHour", kOther, PA(Pjl_InpDateTimePart, PJL_TZ_HOUR)},
    {"InpDateTimeTZMinute", kOther, PA(Pjl_InpDateTimePart, PJL_TZ_MINUTE)},
    {"InpSelectionID", kOther, P(Pjl_InpSelectionId)},
    {"InterimScreenID", kOther, InterimScreenId},
    // per-page values ("PPSIndex" and the special names are handled before the table)
    {"PPSInsertPages", kOther, PpsInsertPages},
    {"PPSParam", kOther, P(Pjl_PpsParam)},
    {"PPSUserMediaName", kOther, P(Pjl_PpsUserMediaName)},
    // paper, tray and media
    {"OutPaperSize", kOther, P(Pjl_OutPaperSize)},
    {"CustomPaperWidthM", kOther, PA(Pjl_CustomPaperSizeMetric, FALSE)},
    {"CustomPaperHeightM", kOther, PA(Pjl_CustomPaperSizeMetric, TRUE)},
    {"CustomPaperWidthI", kOther, PA(Pjl_CustomPaperSizeInch, FALSE)},
    {"CustomPaperHeightI", kOther, PA(Pjl_CustomPaperSizeInch, TRUE)},
    {"CustomPaperNo", kOther, P(Pjl_CustomPaperNo)},
    {"CustomPaperUnit", kOther, P(Pjl_CustomPaperUnit)},
    {"CustomPaperWidth", kOther, P(Pjl_CustomPaperWidth)},
    {"CustomPaperHeight", kOther, P(Pjl_CustomPaperHeight)},
    {"CustomPaperNameString", kOther, CustomPaperNameString},
    {"InTray", kOther, InTray},
    {"MediaType", kOther, MediaType},
    {"MediaWeight", kOther, P(Pjl_SourceMediaWeight)},
    {"MediaColor", kOther, P(Pjl_SourceMediaColor)},
    {"OutputTray", kOther, OutputTray},
    {"PaperArrangement", kOther, PaperArrangement},
    {"FrontCoverTray", kOther, FrontCoverTray},
    {"BackCoverTray", kOther, BackCoverTray},
    {"OHPOpTray", kOther, OhpOpTray},
    {"FCTrayMediaType", kOther, V(TrayMedia(c, c.s->nFrontCoverTray, kType))},
    {"FCTrayMediaWeight", kOther, V(TrayMedia(c, c.s->nFrontCoverTray, kWeight))},
    {"FCTrayMediaColor", kOther, V(TrayMedia(c, c.s->nFrontCoverTray, kColor))},
    {"FCTrayMediaPrePunched", kOther, V(TrayMedia(c, c.s->nFrontCoverTray, kPunched))},
    {"BCTrayMediaType", kOther, V(TrayMedia(c, c.s->nBackCoverTray, kType))},
    {"BCTrayMediaWeight", kOther, V(TrayMedia(c, c.s->nBackCoverTray, kWeight))},
    {"BCTrayMediaColor", kOther, V(TrayMedia(c, c.s->nBackCoverTray, kColor))},
    {"BCTrayMediaPrePunched", kOther, V(TrayMedia(c, c.s->nBackCoverTray, kPunched))},
    {"UserMediaName", kOther, V(EntryName(c, c.s->TrayEntryNameSetInfo.InTaryEntryName[0]))},
    {"FrontCoverUserMediaName", kOther, V(EntryName(c, c.s->TrayEntryNameSetInfo.FCTaryEntryName[0]))},
    {"BackCoverUserMediaName", kOther, V(EntryName(c, c.s->TrayEntryNameSetInfo.BCTaryEntryName[0]))},
    {"PBUserMediaName", kOther, V(EntryName(c, c.s->TrayEntryNameSetInfo.PBTaryEntryName[0]))},
    // finishing and layout
    {"Copies", kOther, V(Number(c, c.s->nCopies))},
    {"Duplex", kOther, Duplex},
    {"Binding", kOther, Binding},
    {"Staple", kOther, P(Pjl_Staple)},
    {"HolePunch", kOther, HolePunch},
    {"PBMode", kOther, PbMode},
    {"PBTray", kOther, V(c.s->bPerfectBinding ? Pjl_PbTray(c.pdev, c.api, c.utf8, c.cipher, c.out, c.cap) : TRUE)},
    {"PBDuplex", kOther, V(c.s->bPerfectBinding ? OnOff(c, c.s->bCoverDuplex) : TRUE)},
    {"PBTrim", kOther, V(c.s->bPerfectBinding ? OnOff(c, c.s->bCoverTrim) : TRUE)},
    {"PBSpin", kOther, V(c.s->bPerfectBinding ? Number(c, c.s->nSpinWidth_mm) : TRUE)},
    {"TISInfo", kOther, V(c.s->bTABImageShift ? Number(c, c.s->nTABWidth_mm) : TRUE)},
    {"PIFrontPage", kOther, V(c.s->CoverMFP.nPIFCoverNum >= 2 ? Number(c, c.s->CoverMFP.nPIFCoverNum) : TRUE)},
    {"PIBackPage", kOther, V(c.s->CoverMFP.nPIBCoverNum >= 2 ? Number(c, c.s->CoverMFP.nPIBCoverNum) : TRUE)},
    {"Chapter", kOther, P(Pjl_Chapter)},
    {"DivideFinish", kOther, V(Number(c, c.s->nPageLoopNum))},
    {"ImgShiftMFP_FrontH", kOther, V(Shift(c, c.s->ImgShiftFronSide.nX, c.s->ImgShiftFronSide.byHShift))},
    {"ImgShiftMFP_FrontV", kOther, V(Shift(c, c.s->ImgShiftFronSide.nY, c.s->ImgShiftFronSide.byVShift))},
    {"ImgShiftMFP_FrontI", kOther, V(Number(c, c.s->ImgShiftFronSide.nInterval))},
    {"ImgShiftMFP_FrontO", kOther, V(Number(c, c.s->ImgShiftFronSide.nOffset))},
    {"ImgShiftMFP_BackH", kOther, V(Shift(c, c.s->ImgShiftBackSide.nX, c.s->ImgShiftBackSide.byHShift))},
    {"ImgShiftMFP_BackV", kOther, V(Shift(c, c.s->ImgShiftBackSide.nY, c.s->ImgShiftBackSide.byVShift))},
    {"ImgShiftMFP_BackI", kOther, V(Number(c, c.s->ImgShiftBackSide.nInterval))},
    {"ImgShiftMFP_BackO", kOther, V(Number(c, c.s->ImgShiftBackSide.nOffset))},
    {"CopiesOffset", kOther, P(Pjl_CopiesOffset)},
    {"SheetsOffset", kOther, P(Pjl_SheetsOffset)},
    // stamps, dates and numbering
    {"DateStampType", kOther, V(Text8(c, "TYPE1"))},
    {"DPE_DateTimeDate", kOther,
     V(c.s->DateTimePageNo.bDateTime ? Text8(c, DateWord(c.s->DPE_DateTime.wDateFormat)) : FALSE)},
    {"DPE_DateTimeTime", kOther,
     V(c.s->DateTimePageNo.bDateTime
           ? Text8(c, TimeWord(c.s->DPE_DateTime.bTimeFormat ? c.s->DPE_DateTime.wTimeFormat : 0))
           : FALSE)},
    {"PageStampStartPage", kOther, V(Number(c, c.s->nPageStampStartPage))},
    {"PageStampStartNumber", kOther, V(Number(c, c.s->nPageStampStartNum))},
    {"DPE_PageNumStartPage", kOther, V(Number(c, c.s->DateTimePageNo.nPN_StartPage))},
    {"DPE_PageNumStartNum", kOther, V(Number(c, c.s->DateTimePageNo.nPN_StartNum))},
    {"DPE_PN_ChapterNum", kOther, V(Number(c, c.s->DateTimePageNo.nPN_ChapterNum))},
    {"NumberingDensity", kOther, V(Number(c, c.s->nNumberingDensity))},
    {"NumberingColor", kOther,
     V(Text8(c, c.s->nNumberingColor == 1   ? "RED"
                : c.s->nNumberingColor == 2 ? "BLUE"
                                            : "BLACK"))},
    {"NumberingStartNumber", kOther, V(Number(c, c.s->nNumberingStartNum))},
    {"HFE_SelectDevSetting", kOther, V(Number(c, c.s->nHFE_DevSetting))},
    {"HFE_HeadStartNum", kOther, P(Pjl_HfeHeadStartNum)},
    {"HFE_FootStartNum", kOther, P(Pjl_HfeHeadStartNum)},
    {"StartNumber", kOther, V(Number(c, c.s->dwStartNumber))},
    // copy protect
    {"CP_Pattern", kOther, P(Pjl_CpPattern)},
    {"CP_Pattern2", kOther, P(Pjl_CpPattern2)},
    {"CP_PatIdx", kOther, P(Pjl_CpPatIdx)},
    {"CP_Date", kOther, V(c.s->bTimeDate ? Text8(c, DateWord(c.s->nDateFormat)) : FALSE)},
    {"CP_Date2", kOther, V(c.s->bTimeDate ? Text8(c, DateWord(c.s->CP_DateTime.wDateFormat)) : FALSE)},
    {"CP_Time", kOther, V(c.s->bTimeDate ? Text8(c, TimeWord(c.s->nTimeFormat)) : FALSE)},
    {"CP_Time2", kOther,
     V(c.s->bTimeDate ? Text8(c, TimeWord(c.s->CP_DateTime.bTimeFormat ? c.s->CP_DateTime.wTimeFormat : 0)) : FALSE)},
    {"CP_PatSize", kOther,
     V(Text8(c, c.s->nPatternSize == 1   ? "NORMAL"
                : c.s->nPatternSize == 3 ? "LARGE"
                                         : "SMALL"))},
    {"CP_Effect", kOther,
     V(Text8(c, CopyProtectKind2(c.s) ? "EFFECT1"
                : c.s->nPattern == 1  ? "EFFECT2"
                                      : "EFFECT1"))},
    {"CP_Composition", kOther,
     V(Text8(c, (c.s->bCompositeMethod ? c.s->nCPE_CP_Placement : c.s->nCPE_SS_Placement) == 1 ? "COMPOSITION2"
                                                                                               : "COMPOSITION1"))},
    {"CP_Color", kOther, CpColor},
    {"CP_Density", kOther, CpDensity},
    {"CP_Contrast", kOther, CpContrast},
    {"CP_Angle", kOther,
     V(Text8(c, c.s->nAngle == 0   ? "45"
                : c.s->nAngle == 2 ? "315"
                                   : "0"))},
    // colour adjustment
    {"ColAdj_Brightness", kOther, V(ColAdj(c, c.s->nMonoBrightness))},
    {"ColAdj_Contrast", kOther, V(Number(c, c.s->nMonoContrast))},
    {"ColAdj_BrightnessText", kOther, V(ColAdj(c, c.s->ColorAdjustMFP.EachText.Match.nBrightness))},
    {"ColAdj_BrightnessPhoto", kOther, V(ColAdj(c, c.s->ColorAdjustMFP.EachPhoto.Match.nBrightness))},
    {"ColAdj_BrightnessGraph", kOther, V(ColAdj(c, c.s->ColorAdjustMFP.EachEtcType2.Match.nBrightness))},
    {"ColAdj_ContrastText", kOther, V(Number(c, c.s->ColorAdjustMFP.EachText.Match.nContrast))},
    {"ColAdj_ContrastPhoto", kOther, V(Number(c, c.s->ColorAdjustMFP.EachPhoto.Match.nContrast))},
    {"ColAdj_ContrastGraph", kOther, V(Number(c, c.s->ColorAdjustMFP.EachEtcType2.Match.nContrast))},
    {"ColAdj_Saturation", kOther, V(ColAdj(c, c.s->ColorAdjustMFP.MatchAll.nSaturation))},
    {"ColAdj_SaturationText", kOther, V(ColAdj(c, c.s->ColorAdjustMFP.EachText.Match.nSaturation))},
    {"ColAdj_SaturationPhoto", kOther, V(ColAdj(c, c.s->ColorAdjustMFP.EachPhoto.Match.nSaturation))},
    {"ColAdj_SaturationGraph", kOther, V(ColAdj(c, c.s->ColorAdjustMFP.EachEtcType2.Match.nSaturation))},
    {"ColAdj_Cyan", kOther, V(MatchMode(c) == 0 ? ColAdj(c, c.s->ColorAdjustMFP.BalanceAll.nCyan) : Empty(c))},
    {"ColAdj_Magenta", kOther, V(MatchMode(c) == 0 ? ColAdj(c, c.s->ColorAdjustMFP.BalanceAll.nMagenta) : Empty(c))},
    {"ColAdj_Yellow", kOther, V(MatchMode(c) == 0 ? ColAdj(c, c.s->ColorAdjustMFP.BalanceAll.nYellow) : Empty(c))},
    {"ColAdj_Black", kOther, V(MatchMode(c) == 0 ? ColAdj(c, c.s->ColorAdjustMFP.BalanceAll.nBlack) : Empty(c))},
#define EACH(name, object, field) \
    { name, kOther, V(MatchMode(c) == 1 ? ColAdj(c, c.s->ColorAdjustMFP.object.Balance.field) : Empty(c)) }
    EACH("ColAdj_CyanText", EachText, nCyan),
    EACH("ColAdj_CyanPhoto", EachPhoto, nCyan),
    EACH("ColAdj_CyanGraph", EachEtcType2, nCyan),
    EACH("ColAdj_MagentaText", EachText, nMagenta),
    EACH("ColAdj_MagentaPhoto", EachPhoto, nMagenta),
    EACH("ColAdj_MagentaGraph", EachEtcType2, nMagenta),
    EACH("ColAdj_YellowText", EachText, nYellow),
    EACH("ColAdj_YellowPhoto", EachPhoto, nYellow),
    EACH("ColAdj_YellowGraph", EachEtcType2, nYellow),
    EACH("ColAdj_BlackText", EachText, nBlack),
    EACH("ColAdj_BlackPhoto", EachPhoto, nBlack),
    EACH("ColAdj_BlackGraph", EachEtcType2, nBlack),
#undef EACH
    // settings the printer finishes on its own: crop marks, numbering and stamp fonts, trapping and
    // overprint, the kind-3 colour screens and resident colour resources, driver-made covers
    {"CM_Position", kOther, V(Number(c, c.s->nCM_Position))},
    {"CM_CornerType", kOther, V(Number(c, c.s->nCM_CornerType))},
    {"CM_CornerLength", kOther, V(Number(c, c.s->nCM_CornerLength))},
    {"CM_OffsetX", kOther, V(Number(c, c.s->nCM_OffsetX))},
    {"CM_OffsetY", kOther, V(Number(c, c.s->nCM_OffsetY))},
    {"CM_WithImposition", kOther, V(Number(c, c.s->nCM_WithImposition))},
    {"CM_WithDuplex", kOther, V(OnOff(c, c.s->bCM_WithDuplex != 0))},
    {"NM_StartNum", kOther, V(Number(c, c.s->DateTimePageNo.nNM_StartNum))},
    {"NM_PagetoPrint", kOther, V(Number(c, c.s->DateTimePageNo.nNM_PagetoPrint))},
    {"NM_Color", kOther, V(Number(c, c.s->DateTimePageNo.nNM_Color))},
    {"NM_Position", kOther, V(Number(c, c.s->DateTimePageNo.nNM_Position))},
    {"NM_Style", kOther, V(Number(c, c.s->DateTimePageNo.nNM_Style))},
    {"NM_FontSize", kOther, V(Number(c, c.s->DateTimePageNo.nNM_FontSize))},
    {"DT_Font", kOther, V(Number(c, c.s->DateTimePageNo.nDT_Font))},
    {"DT_FontSize", kOther, V(Number(c, c.s->DateTimePageNo.nDT_FontSize))},
    {"PN_Font", kOther, V(Number(c, c.s->DateTimePageNo.nPN_Font))},
    {"PN_FontSize", kOther, V(Number(c, c.s->DateTimePageNo.nPN_FontSize))},
    {"BlackOverPrintMode", kOther, V(Number(c, c.s->nBlackOverPrint))},
    {"TabWidth", kOther, V(Number(c, c.s->nTABWidth_mm))},
    {"ColAdj_ScrImage", kOther, V(Number(c, c.s->nColAdj_ScrImage))},
    {"ColAdj_ScrTextGraph", kOther, V(Number(c, c.s->nColAdj_ScrTextGraph))},
    {"ColAdj_ColConfIndex", kOther, V(Number(c, c.s->ColAdj_ColConfInfo.nIndex))},
    {"ColAdj_ColConfName", kOther, V(WIDE_FIELD(c, ColAdj_ColConfInfo.szName))},
    {"ColAdj_ToneCrvIndex", kOther, V(Number(c, c.s->ColAdj_ToneCrvInfo.nIndex))},
    {"ColAdj_ToneCrvName", kOther, V(WIDE_FIELD(c, ColAdj_ToneCrvInfo.szName))},
    {"CCD_RGBConv", kOther, V(Number(c, c.s->nCCD_RGBConv))},
    {"CCD_RGBSrcProfIndex", kOther, V(Number(c, c.s->CCD_RGBSrcProfInfo.nIndex))},
    {"CCD_RGBSrcProfName", kOther, V(WIDE_FIELD(c, CCD_RGBSrcProfInfo.szName))},
    {"CCD_RGBRenderImg", kOther, V(Number(c, c.s->nCCD_RGBRender_Img))},
    {"CCD_RGBRenderGraph", kOther, V(Number(c, c.s->nCCD_RGBRender_Graph))},
    {"CCD_RGBRenderText", kOther, V(Number(c, c.s->nCCD_RGBRender_Text))},
    {"CCD_DestProfMethod", kOther, V(Number(c, c.s->nCCD_DestProfMethod))},
    {"CCD_DestProfIndex", kOther, V(Number(c, c.s->CCD_SelectDestProfInfo.nIndex))},
    {"CCD_DestProfName", kOther, V(WIDE_FIELD(c, CCD_SelectDestProfInfo.szName))},
    {"CCD_DevLinkImgIndex", kOther, V(Number(c, c.s->CCD_RGBDevLink_Img.nIndex))},
    {"CCD_DevLinkImgName", kOther, V(WIDE_FIELD(c, CCD_RGBDevLink_Img.szName))},
    {"CCD_DevLinkGraphIndex", kOther, V(Number(c, c.s->CCD_RGBDevLink_Graph.nIndex))},
    {"CCD_DevLinkGraphName", kOther, V(WIDE_FIELD(c, CCD_RGBDevLink_Graph.szName))},
    {"CCD_DevLinkTextIndex", kOther, V(Number(c, c.s->CCD_RGBDevLink_Text.nIndex))},
    {"CCD_DevLinkTextName", kOther, V(WIDE_FIELD(c, CCD_RGBDevLink_Text.szName))},
    {"CCD_ToneCrvIndex", kOther, V(Number(c, c.s->CCD_ToneCrvInfo.nIndex))},
    {"CCD_ToneCrvName", kOther, V(WIDE_FIELD(c, CCD_ToneCrvInfo.szName))},
    {"CCD_AltColor", kOther, V(OnOff(c, c.s->bCCD_AltCol != 0))},
    {"PBCoverWidth", kOther, V(Number(c, c.s->sizPB_UserPaperMM.cx))},
    {"PBCoverLength", kOther, V(Number(c, c.s->sizPB_UserPaperMM.cy))},
    {"PBCoverProfileIndex", kOther, V(Number(c, c.s->PBCoverPPFValue.nPPFIndex))},
    {"PBCoverProfileName", kOther, V(WIDE_FIELD(c, PBCoverPPFValue.szPPFName))},
    {"FCoverProfileIndex", kOther, V(Number(c, c.s->FCoverPPFValue.nPPFIndex))},
    {"FCoverProfileName", kOther, V(WIDE_FIELD(c, FCoverPPFValue.szPPFName))},
    {"BCoverProfileIndex", kOther, V(Number(c, c.s->BCoverPPFValue.nPPFIndex))},
    {"BCoverProfileName", kOther, V(WIDE_FIELD(c, BCoverPPFValue.szPPFName))},
    {"FrontCoverMode", kOther, V(Number(c, c.s->nFrontCoverMode))},
    {"BackCoverMode", kOther, V(Number(c, c.s->nBackCoverMode))},
    {"ImgShiftFrontI2", kOther, V(Number(c, c.s->ImgShiftFronSide.nInterval2))},
    {"ImgShiftBackI2", kOther, V(Number(c, c.s->ImgShiftBackSide.nInterval2))},
    {"ImgShiftFrontGap", kOther, V(Number(c, c.s->nFrontImgShiftGap))},
    {"ImgShiftFrontOutOfs", kOther, V(Number(c, c.s->nFrontImgShiftOutOfs))},
    {"ImgShiftBackGap", kOther, V(Number(c, c.s->nBackImgShiftGap))},
    {"ImgShiftBackOutOfs", kOther, V(Number(c, c.s->nBackImgShiftOutOfs))},
    // device overlays
    {"DevOvlSurfaceSelNameAsNumber", kOther, V(Number(c, c.s->DevOvlInfo.DevOvlSurface.nDevOvlNo))},
    {"DevOvlSurfaceSelDenValue", kOther, V(Number(c, c.s->DevOvlInfo.DevOvlSurface.nDevOvlDensity))},
    {"DevOvlBackSelNameAsNumber", kOther, PA(Pjl_DevOvlBackSelValue, FALSE)},
    {"DevOvlBackSelDenValue", kOther, PA(Pjl_DevOvlBackSelValue, TRUE)},
};

// The special per-page placeholders; every row whose name matches is called, the last result counts.
struct SpecialRow {
    PjlProducer handler;
    const char* name;
};
// The loops stop at the empty name, so that row must stay last; its null handler is never called.
const SpecialRow kSpecialRows[] = {
    {Pjl_PpsParam2, "PPSParam2"},
    {Pjl_PpsMediaPrePrinted, "PPSMediaPrePrinted"},
    {Pjl_PpsInsertPage, "PPSInsertPage"},
    {nullptr, ""},
};

#undef P
#undef PA
#undef V

BOOL Produce(const Call& c, const char* name) {
    // Compares only the first eight characters, because the rest of the name is a number. It must
    // come before the tables, which compare whole names.
    if (std::strncmp(name, "PPSIndex", 8) == 0) {
        if (c.api) return FALSE;
        // The suffix is an offset from the current item, and one below 1 counts as 1. With
        // nPerPageItem at 4, PPSIndex3 gives 7 and PPSIndex0 gives 5.
        LONG k = ParseDecimal(name + 8);
        return Number(c, static_cast<LONG>(c.pdev->nPerPageItem) + (k >= 1 ? k : 1));
    }
    bool special = false;
    BOOL result = TRUE;
    for (const SpecialRow* r = kSpecialRows; r->name[0] != 0; ++r) {
        if (std::strcmp(r->name, name) == 0) {
            special = true;
            result = r->handler(c.pdev, c.api, c.utf8, c.cipher, c.out, c.cap);
        }
    }
    // A special name never falls through to the main table, even if its handler failed.
    if (special) return result;
    for (const Row& row : kRows) {
        if (std::strcmp(row.name, name) != 0) continue;
        // Both sides are reduced to bool before the compare, since api is a BOOL and may hold a
        // nonzero value other than 1.
        if (row.src == kNever || (row.src == kApi) != (c.api != 0)) return FALSE;
        return row.handler(c);
    }
    return TRUE;  // a name no row knows gives an empty value
}

}  // namespace

// Tells whether a name is known in the given form, with the same order of lookups as Produce, so a
// change to one has to be made in the other. Two answers differ: a kNever name counts as known in
// both forms although Produce refuses it, and an unknown name is FALSE here while Produce gives it
// an empty value.
BOOL Pjl_IsPlaceholderName(LPCSTR name, BOOL api) {
    if (name == nullptr) return FALSE;
    if (std::strncmp(name, "PPSIndex", 8) == 0) return !api;
    for (const SpecialRow* r = kSpecialRows; r->name[0] != 0; ++r)
        if (std::strcmp(r->name, name) == 0) return TRUE;
    for (const Row& row : kRows)
        if (std::strcmp(row.name, name) == 0) return row.src == kNever || (row.src == kApi) == (api != 0);
    return FALSE;
}

BOOL Pjl_WideTextValue(LPCWSTR text, BOOL utf8, BYTE* value, DWORD capacity) {
    // With no room there is nothing to write, and that counts as success. A placeholder with
    // length 0 gets here this way.
    if (value == nullptr || capacity == 0) return TRUE;
    if (text == nullptr || text[0] == 0) {
        // Clears the whole capacity and not just the first byte, so nothing from an earlier value
        // remains behind the zero.
        std::memset(value, 0, capacity);
        return TRUE;
    }
    LPSTR out = reinterpret_cast<LPSTR>(value);
    if (utf8) return Pjl_WideToUtf8(text, -1, out, capacity);
    // The result of the ANSI conversion is not passed on, so this branch answers TRUE in any case;
    // the UTF-8 branch returns what its converter says.
    Pjl_WideToAnsi(text, -1, out, capacity, CP_ACP);
    return TRUE;
}

// The returned text belongs to the paper source table and must not be changed or freed. The table
// ends at a row with an empty name.
LPCSTR Pjl_TrayCommandText(LONG code) {
    for (const PaperSourceRow* row = PaperSourceTable; row->szName[0] != 0; ++row)
        if (row->nSource == code) return row->szParam;
    return nullptr;
}

// Splits a text such as "%s{API(UserName),64,UTF8,AES}" into api TRUE, name UserName, length 64,
// UTF-8 and AES. The result and present must be read together: TRUE with present FALSE is a text
// without a placeholder, and FALSE with present TRUE is a placeholder with a broken form.
BOOL Pjl_ParsePlaceholder(LPCSTR text, PjlPlaceholder* out, BOOL* present) {
    if (out == nullptr || present == nullptr) return FALSE;
    std::memset(out, 0, sizeof *out);
    *present = FALSE;
    // Only the first percent sign is looked at. A text like "50% %s{...}" therefore counts as
    // having no placeholder.
    const char* p = text ? std::strchr(text, '%') : nullptr;
    if (p == nullptr || std::strncmp(p, "%s{", 3) != 0) return TRUE;
    *present = TRUE;
    const char* src = p + 3;
    out->bApi = StartsNoCase(src, "API");
    const char* open = std::strchr(src, '(');
    const char* close = open ? std::strchr(open + 1, ')') : nullptr;
    // Also covers a missing opening bracket, since close is null then. The length limit leaves
    // room for the terminator, which comes from the memset above and not from the copy.
    if (close == nullptr || close - open - 1 >= PJL_NAME_MAX) return FALSE;
    std::memcpy(out->szName, open + 1, static_cast<size_t>(close - open - 1));
    // The search starts behind the closing bracket, so a comma inside the brackets does not shift
    // the fields that follow.
    const char* first = std::strchr(close + 1, ',');
    const char* second = first ? std::strchr(first + 1, ',') : nullptr;
    if (second == nullptr || second - first - 1 >= PJL_LEN_TEXT_MAX) return FALSE;
    out->nLen = ParseDecimal(first + 1);
    const char* third = std::strchr(second + 1, ',');
    // All three commas and a closing brace after the last one are required, even when no cipher is
    // wanted.
    if (third == nullptr || std::strchr(third + 1, '}') == nullptr) return FALSE;
    out->bUtf8 = StartsNoCase(second + 1, "UTF8");
    // A word other than DES or AES, including an empty field, means no cipher and is not an error.
    out->nCipher = StartsNoCase(third + 1, "DES")   ? PJL_CIPHER_DES
                   : StartsNoCase(third + 1, "AES") ? PJL_CIPHER_AES
                                                    : PJL_CIPHER_NONE;
    // The length written in the placeholder is replaced for DES, so both the handler's capacity
    // and the enciphering use this fixed size.
    if (out->nCipher == PJL_CIPHER_DES) out->nLen = PJL_DES_VALUE_LENGTH;
    return TRUE;
}

// The buffer is not cleared before the handler runs, and some handlers succeed without writing, so
// the caller must pass it zeroed to get an empty value. The two output pointers may be null and
// are reset first, so they hold defined values on an early return too.
BOOL Pjl_ExpandPlaceholder(RDR_PDEV* pdev, LPCSTR text, BYTE* value, DWORD room, DWORD* valueLength, int* cipherKind) {
    if (valueLength) *valueLength = 0;
    if (cipherKind) *cipherKind = PJL_CIPHER_NONE;
    if (pdev == nullptr || value == nullptr || room == 0) return FALSE;
    PjlPlaceholder ph;
    BOOL present;
    if (!Pjl_ParsePlaceholder(text, &ph, &present)) return FALSE;
    // A text without a placeholder is a success: the buffer is left alone and the reported length
    // is 0.
    if (!present) return TRUE;
    if (cipherKind) *cipherKind = ph.nCipher;
    // A negative length, or one as large as the buffer, means the whole buffer. With room 256, a
    // length of 64 gives 64, while -1 or 300 gives 256.
    DWORD capacity = (ph.nLen < 0 || static_cast<DWORD>(ph.nLen) >= room) ? room : static_cast<DWORD>(ph.nLen);

    Call call{pdev, &pdev->dmWork.DevMode.OEMDev, ph.bApi, ph.bUtf8, ph.nCipher, value, capacity};
    // The result is kept and returned at the end. A FALSE here does not skip the cipher steps, so
    // the buffer is still treated below.
    BOOL result = Produce(call, ph.szName);

    // Length of the plain text. If a cipher was asked for, the count from Pjl_EncryptValue
    // replaces it.
    DWORD length = Pjl_TextLength(value, room);
    bool enciphered = false;
    if (ph.nCipher != PJL_CIPHER_NONE) {
        int method = Pjl_ModelPjlMethod();
        length = Pjl_EncryptValue(pdev->hPrinter, ph.nCipher, &pdev->dmWork.DevModeExt.DevOption, Rdr_DeviceOptions(),
                                  value, capacity);
        // When the model has no encryption method the value still counts as plain, even though the
        // placeholder names a cipher. It is then not cleared on length 0, and the length limit at
        // the end applies to it.
        enciphered = method != PJL_METHOD_NONE;
        if (enciphered && length == 0) {
            // Not encoded: nothing of the plain value may stand in its place.
            std::memset(value, 0, room);
        } else if (method == PJL_METHOD_AES && length > 0) {
            // Upper-case hexadecimal; a form that does not fit the value buffer drops the command.
            if (length > room / 2) {
                // Hex needs two characters for each byte: with room 256, 128 bytes just fit and
                // 129 do not. The buffer is cleared so that no raw cipher bytes stay behind after
                // the refusal.
                std::memset(value, 0, room);
                return FALSE;
            }
            // A second buffer is needed because the digits take twice the space; written straight
            // into value, they would overwrite bytes not yet read.
            std::unique_ptr<char[]> hex(new (std::nothrow) char[kHexRoom + 1]());
            if (!hex) {
                // Without memory the value becomes empty and the length 0, but the function goes
                // on and returns the handler's result, unlike the refusal above.
                std::memset(value, 0, room);
                length = 0;
            } else {
                static const char kDigits[] = "0123456789ABCDEF";
                for (DWORD i = 0; i < length; ++i) {
                    // High half first: the byte 0x3F becomes the characters 3 and F.
                    hex[2 * i] = kDigits[value[i] >> 4];
                    hex[2 * i + 1] = kDigits[value[i] & 0x0F];
                }
                std::memset(value, 0, room);
                // The reported length now counts digits and not cipher bytes. When the digits fill
                // the whole buffer no zero follows them, so the caller has to go by this length.
                length *= 2;
                std::memcpy(value, hex.get(), length);
            }
        }
    }
    // LEN cuts a plain value; an encoded value keeps its whole written form.
    if (!enciphered && ph.nLen >= 0 && static_cast<DWORD>(ph.nLen) < room) value[ph.nLen] = 0;
    if (valueLength) *valueLength = length;
    // This is the handler's own answer. A value emptied because the cipher gave nothing does not
    // turn it into FALSE.
    return result;
}
