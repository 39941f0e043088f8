// The option lists of the model data: one table of the lists (key, record kind, destination) and one
// loader (find the key, read its list header, build (n + 1) zero-filled records of the kind's size,
// fill record i from item i), the few lists whose records do not follow their items one by one,
// the built-in paper-source table the tray lists map into, and the release of everything.
//
// The model-data file is outside input. A list whose item count cannot fit in the file, whose
// chain breaks, or whose name or display text does not fit its record is not loaded at all: its
// pointer stays empty, as for a missing key. Texts inside a file item are copied only up to their
// record field ("at most N characters").
#include <cstddef>
#include <cstring>

#include "model_data.h"
#include "model_internal.h"
#include "zpd_reader.h"

using namespace model_detail;

// The compiled paper-source table. "ALL_InTray" renumbers a working copy of it.
namespace {

// The eight names follow the order of kTrayListKeys, and an empty string means that the list
// cannot choose this source. TRAY_NAMES(3) gives "FCover_Tray3" in column 0 and "PPSTray3" in
// column 6, with the two inserter columns empty.
#define TRAY_NAMES(n) \
    { "FCover_Tray" #n, "BCover_Tray" #n, "SPage_Tray" #n, "OHPInt_Tray" #n, "", "", "PPSTray" #n, "Cover_Tray_" #n }
// Columns 2 and 3 are empty here, so trays 9 to 11 are never found through "SeparatePageTray" or
// "OHPIntTray".
#define TRAY_NAMES_NO_SPAGE(n) \
    { "FCover_Tray" #n, "BCover_Tray" #n, "", "", "", "", "PPSTray" #n, "Cover_Tray_" #n }
#define PI_TRAY_NAMES(n) \
    { "", "", "", "", "PIFTray" #n, "PIBTray" #n, "PPSPITray" #n, "Cover_Tray_PI" #n }

// Each row holds the source name, source number, tray number, parameter text and the eight option
// names. The closing {} row is needed: the scans have no row count and stop at the first empty
// szName.
#define PAPER_SOURCE_IMAGE                                                                                       \
    {                                                                                                            \
        {"InTrayAuto", 7, 0, "", {}},                                                                            \
            {"SAMEASBODY",                                                                                       \
             32767,                                                                                              \
             0,                                                                                                  \
             "",                                                                                                 \
             {"FCover_Auto", "BCover_Auto", "SPage_Auto", "", "", "", "PPSTraySameAsBody", ""}},                 \
            {"InTray1", 257, 1, "", TRAY_NAMES(1)}, {"InTray2", 258, 2, "", TRAY_NAMES(2)},                      \
            {"InTray3", 259, 3, "", TRAY_NAMES(3)}, {"InTray4", 260, 4, "", TRAY_NAMES(4)},                      \
            {"InTray5", 261, 5, "", TRAY_NAMES(5)}, {"InTray6", 262, 6, "", TRAY_NAMES(6)},                      \
            {"InTray7", 263, 7, "", TRAY_NAMES(7)}, {"InTray8", 264, 8, "", TRAY_NAMES(8)},                      \
            {"InTray9", 265, 9, "", TRAY_NAMES_NO_SPAGE(9)}, {"InTray10", 266, 10, "", TRAY_NAMES_NO_SPAGE(10)}, \
            {"InTray11", 267, 11, "", TRAY_NAMES_NO_SPAGE(11)}, {"PITray1", 1001, 21, "", PI_TRAY_NAMES(1)},     \
            {"PITray2", 1002, 22, "", PI_TRAY_NAMES(2)}, {"PITray3", 1003, 23, "", PI_TRAY_NAMES(3)},            \
            {"PITray4", 1004, 24, "", PI_TRAY_NAMES(4)}, {"PITray5", 1005, 25, "", PI_TRAY_NAMES(5)},            \
            {"InTrayManual",                                                                                     \
             4,                                                                                                  \
             32,                                                                                                 \
             "",                                                                                                 \
             {"FCover_Manual", "BCover_Manual", "SPage_Manual", "OHPInt_Manual", "", "", "PPSMANUAL",            \
              "Cover_Tray_Manual"}},                                                                             \
            {"InTrayLCT", 1000, 0, "", {"FCover_LCT", "BCover_LCT", "", "OHPInt_LCT", "", "", "PPSLCT", ""}},    \
            {"PBTray", 1100, 31, "", {"", "", "", "", "", "", "", "Cover_Tray_PB"}}, {},                         \
    }

const PaperSourceRow kPaperSourceImage[PAPER_SOURCE_ROWS + 1] = PAPER_SOURCE_IMAGE;

// The tray lists in the order of the table's name columns; the eighth column is the
// perfect-binding cover tray list, which LookupTraySource does not serve.
const char* const kTrayListKeys[PAPER_SOURCE_LISTS] = {"FCoverTray",          "BCoverTray",   "SeparatePageTray",
                                                       "OHPIntTray",          "PIFrontCover", "PIBackCover",
                                                       "PerPageListPaperSrc", "PBCoverTray"};
// Also the upper bound of the column loops in LoadTrayOptionList and LookupTraySource, which
// therefore serve columns 0 to 6. It has to stay the index of "PBCoverTray" in kTrayListKeys.
constexpr int kPBCoverColumn = 7;

}  // namespace

// Shared by all models and changed by "ALL_InTray". The tray lists copy numbers out of it while
// they load, so "ALL_InTray" has to be loaded before them; a list that is already built does not
// follow later changes.
PaperSourceRow PaperSourceTable[PAPER_SOURCE_ROWS + 1] = PAPER_SOURCE_IMAGE;

#undef PAPER_SOURCE_IMAGE
#undef TRAY_NAMES
#undef TRAY_NAMES_NO_SPAGE
#undef PI_TRAY_NAMES

namespace {

// ---- file items ----
constexpr DWORD kTextItem = 16;
constexpr DWORD kShortItem = 148;
// The parameter text starts at 28 and takes 128 bytes, which ends the item at 156. In a short item
// it starts at 16 and ends at 144, leaving the last four bytes unread.
constexpr DWORD kOptionItem = 156;
constexpr DWORD kTabPaperItem = 28;
constexpr DWORD kResolutionItem = 36;
constexpr DWORD kOutPaperItem = 324;
// The largest item a list definition can name. LoadList sizes its one item buffer by it, so a
// bigger item kind would need a bigger buffer.
constexpr DWORD kPaperItem = 1136;
constexpr DWORD kMachineGroupItem = 40;
constexpr DWORD kMachineEntry = 160;
constexpr DWORD kParamBytes = 128;

// Offsets inside the record every option record begins with.
constexpr DWORD kRecSize = 0, kRecName = 4, kRecValue = 36, kRecMarker = 44, kRecText = 48;
constexpr DWORD kNameBytes = 32;

// Copied bytewise because an item buffer is a plain byte array without alignment. The offset is
// not checked: offset + 4 must lie within the item.
DWORD Word(const BYTE* item, DWORD offset) {
    DWORD value;
    std::memcpy(&value, item + offset, sizeof(value));
    return value;
}
void Put32(BYTE* rec, DWORD offset, DWORD value) { std::memcpy(rec + offset, &value, sizeof(value)); }
// Keeps the low 16 bits only: 0x10001 is stored as 1.
void Put16(BYTE* rec, DWORD offset, DWORD value) {
    const WORD word = static_cast<WORD>(value);
    std::memcpy(rec + offset, &word, sizeof(word));
}
void PutMarker(BYTE* rec) { Put16(rec, kRecMarker, OPTION_ITEM_MARKER); }
const char* RecName(const BYTE* rec) { return reinterpret_cast<const char*>(rec + kRecName); }

// Copies a text of an item field of source bytes into a record field of dest bytes: up to the
// first NUL, cut to dest - 1 characters, always terminated.
void CopyFieldText(BYTE* dest, DWORD destBytes, const BYTE* source, DWORD sourceBytes) {
    // One byte of dest is kept for the NUL, so a 32-byte source without a NUL gives 31 characters
    // in a 32-byte field. destBytes must be at least 1. Bytes after the NUL are not cleared, which
    // the callers cover by starting from zero-filled records.
    DWORD length = 0;
    while (length < sourceBytes && length + 1 < destBytes && source[length] != 0) ++length;
    std::memcpy(dest, source, length);
    dest[length] = 0;
}

// An item text split at its first comma into two record fields (each the whole text without a comma).
void SplitAtComma(const BYTE* source, DWORD sourceBytes, BYTE* head, DWORD headBytes, BYTE* tail, DWORD tailBytes) {
    DWORD length = 0;
    while (length < sourceBytes && source[length] != 0) ++length;
    DWORD comma = 0;
    while (comma < length && source[comma] != ',') ++comma;
    // Only the first comma splits: "a,b,c" gives "a" and "b,c". A comma at the end gives an empty
    // tail, since the remaining length is then 0.
    if (comma == length) {
        CopyFieldText(head, headBytes, source, length);
        CopyFieldText(tail, tailBytes, source, length);
        return;
    }
    CopyFieldText(head, headBytes, source, comma);
    CopyFieldText(tail, tailBytes, source + comma + 1, length - comma - 1);
}

// Empty is an acceptable result that leaves the field blank, while Bad makes the loaders give up
// the whole list. ListBuilder's Name and Text reduce the three to that distinction.
enum class TextRead { Ok, Empty, Bad };

// An 8-bit name reached by offset into dest (capacity bytes with the NUL). Offset 0 is no name.
TextRead ReadName(ZpdFile* file, DWORD offset, BYTE* dest, DWORD capacity) {
    // Terminated before anything can fail, so dest is a valid empty text for the results Empty and
    // Bad as well.
    dest[0] = 0;
    if (offset == 0) return TextRead::Empty;
    CHAR staging[ZPD_STRING_BUFFER];
    if (!ZpdReadString(file, offset, staging)) return TextRead::Bad;
    const size_t length = std::strlen(staging);
    // The capacity counts the NUL, so a 32-byte field takes at most 31 characters. A longer name
    // is refused, not cut, because a cut name would no longer equal the option it stands for.
    if (length >= capacity) return TextRead::Bad;
    std::memcpy(dest, staging, length + 1);
    return length == 0 ? TextRead::Empty : TextRead::Ok;
}

// A UTF-16 text reached by offset into dest (chars units with the NUL); an empty text leaves dest.
TextRead ReadText(ZpdFile* file, DWORD offset, BYTE* dest, DWORD chars) {
    if (offset == 0) return TextRead::Empty;
    // The first character is probed on its own before the full read. An offset where two bytes
    // cannot be read thus counts as an empty text and does not cost the list, unlike a failure of
    // the full read below.
    BYTE first[2] = {0, 0};
    if (ZpdReadAt(file, first, 2, offset) != 2 || (first[0] == 0 && first[1] == 0)) return TextRead::Empty;
    WCHAR staging[ZPD_STRING_BUFFER];
    if (!ZpdReadWideString(file, offset, staging)) return TextRead::Bad;
    size_t length = 0;
    while (staging[length] != 0) ++length;
    // chars includes the NUL: with 48, a text of 47 characters fits and one of 48 is refused.
    if (length >= chars) return TextRead::Bad;
    std::memcpy(dest, staging, (length + 1) * sizeof(WCHAR));
    return TextRead::Ok;
}

// The list fields have different pointer types and need not be aligned, so a field is named by its
// byte offset and the pointer is copied as bytes. LoadPointer is the matching read.
void StorePointer(ModelData* model, size_t field, void* list) { PutField(model, field, &list, sizeof(list)); }
void* LoadPointer(const ModelData* model, size_t field) {
    void* list;
    std::memcpy(&list, reinterpret_cast<const BYTE*>(model) + field, sizeof(list));
    return list;
}

// One list being built: the key's entry and header, checked against the file, and the zero-filled
// records. The records are freed unless Commit hands them to the model data.
class ListBuilder {
public:
    // indexed: the items are reached through the index table (else through the key's chain).
    ListBuilder(ZpdFile* file, const char* key, DWORD itemSize, DWORD recordSize, bool indexed = true)
        : file_(file), itemSize_(itemSize), recordSize_(recordSize) {
        // A step that fails returns at once and leaves present_ false and records_ null. A loader
        // therefore has to test present() before it touches a record.
        entryOffset_ = ZpdFindRecord(file, key);
        if (!ZpdReadKeyEntry(file, entryOffset_, &entry_)) return;
        if (!ZpdReadListHeader(file, entryOffset_ + ZPD_LIST_HEADER_DELTA, &header_)) return;
        // Every item needs its own bytes of the file and, when indexed, an index entry inside it.
        const unsigned long long size = FileSize(file);
        // The count is widened to 64 bits so that the products cannot wrap. A count of 0x10000000
        // with 16-byte items would come to 0 in 32 bits and pass the size test.
        const unsigned long long n = header_.count;
        if (n * itemSize > size) return;
        // The index table holds one four-byte offset per item: ten items with the table at 100
        // need a file of at least 140 bytes. An empty list needs no table.
        if (indexed && n > 0 && (header_.indexTable == 0 || header_.indexTable + 4 * n > size)) return;
        // The extra zero-filled record ends the list: its empty name is where readers stop. It
        // also makes record(count()) a valid address.
        records_ = static_cast<BYTE*>(AllocZeroed(static_cast<size_t>((n + 1) * recordSize)));
        present_ = records_ != nullptr;
    }
    // This is what releases a half-built list when a loader simply returns on a bad text. Loaders
    // that allocate a second block of their own have to free that one by hand.
    ~ListBuilder() { FreeBlock(records_); }
    // A copy would hold the same records_ and release it a second time.
    ListBuilder(const ListBuilder&) = delete;
    ListBuilder& operator=(const ListBuilder&) = delete;

    bool present() const { return present_; }
    // The count as the file states it. It is set once the header is read, even where a later check
    // fails, so it means nothing unless present() is true.
    DWORD count() const { return header_.count; }
    const ZpdKeyEntry& entry() const { return entry_; }
    BYTE* record(DWORD i) { return records_ + static_cast<size_t>(i) * recordSize_; }

    // Item i into item (itemSize_ bytes, cleared first; bytes past the end of the file stay 0).
    void ReadItem(DWORD i, BYTE* item) {
        // An index entry of 0, or one that cannot be read, leaves the item all zero. Its name
        // offset is then 0 too, so the record made from it gets an empty name.
        std::memset(item, 0, itemSize_);
        DWORD offset = 0;
        if (ZpdRead4(file_, header_.indexTable + 4 * i, &offset) && offset != 0)
            ZpdReadAt(file_, item, itemSize_, offset);
    }
    // The name at offset into the record's name field.
    bool Name(DWORD offset, BYTE* rec) { return ReadName(file_, offset, rec + kRecName, kNameBytes) != TextRead::Bad; }
    // True also for an empty text; false only for one that cannot be read or does not fit, which
    // makes the caller drop the list.
    bool Text(DWORD offset, BYTE* dest, DWORD chars) { return ReadText(file_, offset, dest, chars) != TextRead::Bad; }
    void EndSize() { Put32(record(header_.count), kRecSize, recordSize_); }

    // Ownership passes to the model: with records_ null the destructor releases nothing more, and
    // FreeFeatureOptionLists frees the block later through kListFields. A field passed here must
    // therefore be listed there.
    void Commit(ModelData* model, size_t field) {
        StorePointer(model, field, records_);
        records_ = nullptr;
    }

private:
    ZpdFile* file_;
    DWORD itemSize_;
    DWORD recordSize_;
    DWORD entryOffset_ = 0;
    ZpdKeyEntry entry_ = {};
    ZpdListHeader header_ = {};
    // Null until all checks of the constructor have passed, and null again after Commit; owned by
    // the builder in between.
    BYTE* records_ = nullptr;
    bool present_ = false;
};

// The media-weight records name the option once per weight unit.
const char* const kWeightSuffixes[MEDIA_WEIGHT_UNITS] = {
    "_g_m2",        "_kg_46x1000",   "_kg_Ax1000",   "_kg_Bx1000",    "_kg_kikux1000", "_Lb_Bondx500",
    "_Lb_Bookx500", "_Lb_Brstlx500", "_Lb_Cvrxl500", "_Lb_Indexx500", "_Lb_Tagx500"};

// ---- the lists: one table of (key, record kind, destination) and one loader ----

// How an item of the file is laid out; its value word and, for short and full options, its
// parameter text.
enum class Item : BYTE { Text, Short, Option, Paper, OutPaper, Resolution, TabPaper };

enum class Value : BYTE {
    FromItem,     // the item's value word
    NameTable,    // by the list's name table, case-blind; other names 0
    ExactNoText,  // by the name table with case; other names 0 and no display text
    Exact,        // by the name table with case; other names 0
    NmeDensity,   // by name, case-blind; other names 2
    LastDigit,    // the last decimal digit of the name
    Index,        // the item's index in the list
    Tray,         // the paper-source number of the list's table column
    PBCoverTray,  // tray number and parameter text of the table's perfect-binding column
};

// The shape of a list's records: the file item, the record, the display text at 48 and the
// parameter text, the marks, and the fields some records fill beyond those.
struct RecordKind {
    Item item;
    WORD size;         // record size
    WORD textChars;    // display text at 48; 0 for none
    // Text items carry no parameter text, yet kText272 sets this offset: for "PBCoverTray"
    // RuleValue fills the field from the paper-source table and not from the item.
    WORD paramOffset;  // 0 for none
    bool marker;
    bool endSize;       // the end record gets the record size
    bool endMarker;     // ... and the marker too
    // The record at which the list stops already has its size word, but it and those after it keep
    // an empty name.
    bool stopAtNoName;  // the list ends at the first item without a name offset
    bool gated;         // an item whose switch (+24) is 0 leaves its record without name or text
    // The record's own fields; false when a text of the item does not fit (the list is not loaded).
    bool (*fill)(ListBuilder& list, ModelData* model, BYTE* rec, const BYTE* item);
};

struct NamedValue {
    const char* name;
    LONG value;
};

// How a list's option values are found.
struct ValueRule {
    Value how = Value::FromItem;
    const NamedValue* names = nullptr;
    size_t nameCount = 0;
    int trayColumn = 0;  // Value::Tray
};

struct ListDef {
    const char* key;
    const RecordKind* kind;
    // An offset, not a typed member, lets one loader store lists of many record types. The same
    // offset has to stand in kListFields for the list to be released.
    size_t field;  // offset of the list pointer in ModelData
    ValueRule rule;
};

// The size serves two purposes: ListBuilder checks the item count against the file with it, and
// ReadItem reads that many bytes into the caller's buffer. It must cover the highest offset that
// the loader or the fill function reads.
DWORD ItemSizeOf(Item item) {
    switch (item) {
        case Item::Text: return kTextItem;
        case Item::Short: return kShortItem;
        case Item::Option: return kOptionItem;
        case Item::Paper: return kPaperItem;
        case Item::OutPaper: return kOutPaperItem;
        case Item::Resolution: return kResolutionItem;
        case Item::TabPaper: return kTabPaperItem;
    }
    // Reached only by a value outside the enumeration.
    return kOptionItem;
}
// Where the value word of an item lies; text items have none.
DWORD ValueAt(Item item) { return item == Item::Paper || item == Item::OutPaper ? 16 : 12; }
// Where the parameter text of an item lies; 0 for items without one.
DWORD ParamAt(Item item) { return item == Item::Short ? 16 : item == Item::Option ? 28 : 0; }

// ---- the records' own fields ----

bool FillPaperSize(ListBuilder& list, ModelData* model, BYTE* rec, const BYTE* item) {
    // Read before the copies below, because szText2Copy is taken from this field. LoadList has
    // already filled szText. The copies move 96 bytes, which is 48 UTF-16 units with the NUL.
    if (!list.Text(Word(item, 308), rec + offsetof(PaperSizeRecord, szText2), 48)) return false;
    std::memcpy(rec + offsetof(PaperSizeRecord, szTextCopy), rec + offsetof(PaperSizeRecord, szText), 96);
    std::memcpy(rec + offsetof(PaperSizeRecord, szText2Copy), rec + offsetof(PaperSizeRecord, szText2), 96);
    // The 128-byte text at 312 is divided at its first comma; the part behind it is cut to 31
    // characters by the 32-byte tail field.
    SplitAtComma(item + 312, 128, rec + offsetof(PaperSizeRecord, szParam), 128,
                 rec + offsetof(PaperSizeRecord, szParamTail), 32);
    std::memcpy(rec + offsetof(PaperSizeRecord, nWidth), item + 24, 8);  // width, length
    std::memcpy(rec + offsetof(PaperSizeRecord, dwFeedCount), item + 40, 4);
    // The blocks are taken over only when the count before them is not 0; otherwise the record
    // keeps zeros, whatever the item holds there. The other two feed block groups below follow the
    // same rule.
    if (Word(item, 40) != 0) std::memcpy(rec + offsetof(PaperSizeRecord, FeedBlocks), item + 44, 72);
    std::memcpy(rec + offsetof(PaperSizeRecord, dwSwitch), item + 124, 4);
    if (Word(item, 124) != 0) std::memcpy(rec + offsetof(PaperSizeRecord, SwitchWords), item + 128, 8);
    // The switches at 288, 292 and 296 each release one group. The groups lie back to back: 136 +
    // 16 = 152, 152 + 120 = 272, 272 + 16 = 288, where the switches begin. A group that is
    // switched off stays zero.
    if (Word(item, 288) != 0) std::memcpy(rec + offsetof(PaperSizeRecord, Margins), item + 136, 16);
    if (Word(item, 292) != 0) std::memcpy(rec + offsetof(PaperSizeRecord, Block), item + 152, 120);
    if (Word(item, 296) != 0) std::memcpy(rec + offsetof(PaperSizeRecord, Words), item + 272, 16);
    // The three switches are stored even when they are 0, so a reader of the record can tell a
    // group that is absent from one that holds zeros.
    std::memcpy(rec + offsetof(PaperSizeRecord, dwAreaSwitch), item + 288, 12);  // the three switches
    std::memcpy(rec + offsetof(PaperSizeRecord, nFeedDirection), item + 440, 12);
    CopyFieldText(rec + offsetof(PaperSizeRecord, szLinkName), 32, item + 452, 32);
    std::memcpy(rec + offsetof(PaperSizeRecord, LinkWords), item + 484, 12);
    CopyFieldText(rec + offsetof(PaperSizeRecord, szLinkText), 128, item + 496, 128);
    // Splits the record's own copy, which is already terminated, so this has to follow the copy
    // above. Each half is cut to 63 characters.
    SplitAtComma(rec + offsetof(PaperSizeRecord, szLinkText), 128, rec + offsetof(PaperSizeRecord, szLinkTextHead), 64,
                 rec + offsetof(PaperSizeRecord, szLinkTextTail), 64);
    // 1 only when the name, all three words at 484 to 495 and the text are present; one zero word
    // or an empty text makes it 0. The tests on name and text read the record, so both must have
    // been copied before.
    Put32(rec, offsetof(PaperSizeRecord, dwLink),
          rec[offsetof(PaperSizeRecord, szLinkName)] != 0 && Word(item, 484) != 0 && Word(item, 488) != 0 &&
              Word(item, 492) != 0 && rec[offsetof(PaperSizeRecord, szLinkText)] != 0);
    std::memcpy(rec + offsetof(PaperSizeRecord, dwLinkFeedCount), item + 624, 4);
    if (Word(item, 624) != 0) std::memcpy(rec + offsetof(PaperSizeRecord, LinkFeedBlocks), item + 628, 72);
    std::memcpy(rec + offsetof(PaperSizeRecord, Countries), item + 700, 188);
    CopyFieldText(rec + offsetof(PaperSizeRecord, szAltName), 32, item + 888, 32);
    std::memcpy(rec + offsetof(PaperSizeRecord, AltWords), item + 1048, 12);
    std::memcpy(rec + offsetof(PaperSizeRecord, dwAltFeedCount), item + 1060, 4);
    // The last group of the item: 1064 + 72 = 1136, which is kPaperItem.
    if (Word(item, 1060) != 0) std::memcpy(rec + offsetof(PaperSizeRecord, AltFeedBlocks), item + 1064, 72);
    CopyFieldText(rec + offsetof(PaperSizeRecord, szAltText), 128, item + 920, 128);
    // The same rule as for dwLink, applied to the words at 1048 to 1059. It needs szAltText, which
    // is copied just above and out of the item's order.
    Put32(rec, offsetof(PaperSizeRecord, dwAlt),
          rec[offsetof(PaperSizeRecord, szAltName)] != 0 && Word(item, 1048) != 0 && Word(item, 1052) != 0 &&
              Word(item, 1056) != 0 && rec[offsetof(PaperSizeRecord, szAltText)] != 0);
    // The limits are interleaved in the item: smallest width at 24, smallest length at 28, largest
    // width at 32, largest length at 36. The record itself keeps only the first pair, as nWidth
    // and the field after it.
    if (SameText(RecName(rec), "UserPaper")) {
        model->UserPaper_MinWidth = static_cast<LONG>(Word(item, 24));
        model->UserPaper_MaxWidth = static_cast<LONG>(Word(item, 32));
        model->UserPaper_MinLength = static_cast<LONG>(Word(item, 28));
        model->UserPaper_MaxLength = static_cast<LONG>(Word(item, 36));
        // The model keeps its earlier values for a group whose switch is 0.
        if (Word(item, 288) != 0) std::memcpy(model->UserPaper_Area, item + 136, 16);
        if (Word(item, 292) != 0) std::memcpy(model->UserPaper_Block, item + 152, 120);
        if (Word(item, 296) != 0) std::memcpy(model->UserPaper_Words, item + 272, 16);
    }
    return true;
}

bool FillOutPaperSize(ListBuilder& list, ModelData*, BYTE* rec, const BYTE* item) {
    if (!list.Text(Word(item, 308), rec + offsetof(OutputPaperRecord, szText2), 48)) return false;
    std::memcpy(rec + offsetof(OutputPaperRecord, szTextCopy), rec + offsetof(OutputPaperRecord, szText), 96);
    std::memcpy(rec + offsetof(OutputPaperRecord, szText2Copy), rec + offsetof(OutputPaperRecord, szText2), 96);
    std::memcpy(rec + offsetof(OutputPaperRecord, Words), item + 312, 12);
    return true;
}

bool FillMediaWeight(ListBuilder&, ModelData*, BYTE* rec, const BYTE* item) {
    // The name has at most 31 characters and the longest suffix 13, so a unit name needs up to 45
    // bytes with its NUL. A longer suffix would raise what szUnitNames has to hold. "Plain" would
    // become "Plain_g_m2" for unit 0 and "Plain_Lb_Tagx500" for unit 10.
    const size_t length = std::strlen(RecName(rec));
    for (int unit = 0; unit < MEDIA_WEIGHT_UNITS; ++unit) {
        BYTE* dest = rec + offsetof(MediaWeightRecord, szUnitNames) + sizeof(MediaWeightRecord::szUnitNames[0]) * unit;
        std::memcpy(dest, RecName(rec), length);
        std::memcpy(dest + length, kWeightSuffixes[unit], std::strlen(kWeightSuffixes[unit]) + 1);
    }
    // The kind has no paramOffset, so LoadList leaves the parameter text alone and it is copied
    // here, behind the unit names.
    std::memcpy(rec + offsetof(MediaWeightRecord, szParam), item + 16, kParamBytes);
    return true;
}

bool FillResolution(ListBuilder&, ModelData*, BYTE* rec, const BYTE* item) {
    Put16(rec, offsetof(ResolutionRecord, nResoH), Word(item, 20));
    Put16(rec, offsetof(ResolutionRecord, nResoV), Word(item, 24));
    Put16(rec, offsetof(ResolutionRecord, nResoHV), Word(item, 28));
    const DWORD bits = Word(item, 32);
    // Only 1 and 24 are kept; a depth of 8, for example, is stored as 24.
    Put16(rec, offsetof(ResolutionRecord, nBitsPixel), bits == 1 || bits == 24 ? bits : 24);
    return true;
}

bool FillTabPaper(ListBuilder&, ModelData*, BYTE* rec, const BYTE* item) {
    // Twelve bytes are written from nWidth on, so they run into the fields behind it; those must
    // keep their place and order.
    std::memcpy(rec + offsetof(TabPaperSizeRecord, nWidth), item + 16, 12);
    return true;
}

bool FillCollate(ListBuilder&, ModelData*, BYTE* rec, const BYTE* item) {
    // The word at 24 is the switch of the gated kinds. This kind is not gated, so a 0 here does
    // not blank the record and is merely stored.
    Put32(rec, offsetof(CollationRecord, dwWord), Word(item, 24));
    std::memcpy(rec + offsetof(CollationRecord, szParam1), item + 28, 128);  // the parameter text in two halves of 64
    return true;
}

// ---- the record kinds ----
// item, size, text, parameter, marker, end size, end marker, stop at no name, gated, fill.

constexpr RecordKind kShort144 = {Item::Short, 144, 48, 0, true, false, false, false, false, nullptr};
// The only kind whose end record also carries the marker.
constexpr RecordKind kShort144Ended = {Item::Short, 144, 48, 0, true, true, true, false, false, nullptr};
constexpr RecordKind kShort144Plain = {Item::Short, 144, 48, 0, false, false, false, false, false, nullptr};
// The sizes add up: the text of 32 units starts at 48 and ends at 112, then 128 parameter bytes
// end at 240. With 48 units the text ends at 144 and the record at 272.
constexpr RecordKind kShort240 = {Item::Short, 240, 32, 112, true, false, false, false, false, nullptr};
constexpr RecordKind kShort240Plain = {Item::Short, 240, 32, 112, false, false, false, false, false, nullptr};
constexpr RecordKind kShort272 = {Item::Short, 272, 48, 144, true, false, false, false, false, nullptr};
constexpr RecordKind kShort272Named = {Item::Short, 272, 48, 144, true, false, false, true, false, nullptr};
constexpr RecordKind kShort272Plain = {Item::Short, 272, 48, 144, false, false, false, false, false, nullptr};
// The item has a parameter text and the record has room for it, but with paramOffset 0 that part
// of the record stays zero.
constexpr RecordKind kShort272NoParam = {Item::Short, 272, 48, 0, false, false, false, false, false, nullptr};
// Laid out like the 240-byte kind with 48 bytes more, the size of the twelve words that
// ApplyPositions copies into staple and punch records.
constexpr RecordKind kShort288 = {Item::Short, 288, 32, 112, true, false, false, false, false, nullptr};
// Here the text has 64 units: 48 + 128 = 176, and the parameter text ends the record at 304.
constexpr RecordKind kShort304 = {Item::Short, 304, 64, 176, true, false, false, false, false, nullptr};
constexpr RecordKind kOption240 = {Item::Option, 240, 32, 112, true, true, false, false, false, nullptr};
constexpr RecordKind kText144 = {Item::Text, 144, 48, 0, true, false, false, false, false, nullptr};
constexpr RecordKind kText272 = {Item::Text, 272, 48, 144, true, false, false, false, false, nullptr};
constexpr RecordKind kPaperRecord = {Item::Paper,  sizeof(PaperSizeRecord), 48, 0, true, true, false, false, false,
                                     FillPaperSize};
constexpr RecordKind kOutPaperRecord = {Item::OutPaper, sizeof(OutputPaperRecord), 48, 0, true, true, false, false,
                                        false,          FillOutPaperSize};
// Input trays: a tray whose switch is 0 keeps an empty name, so users stop there.
constexpr RecordKind kInTrayRecord = {Item::Option, sizeof(InTrayItem), 32, 112, true, true, false, false, true,
                                      nullptr};
constexpr RecordKind kMediaWeightRecord = {
    Item::Short, sizeof(MediaWeightRecord), 32, 0, true, false, false, false, false, FillMediaWeight};
constexpr RecordKind kResolutionRecord = {
    Item::Resolution, sizeof(ResolutionRecord), 32, 0, true, true, false, false, false, FillResolution};
constexpr RecordKind kTabPaperRecord = {
    Item::TabPaper, sizeof(TabPaperSizeRecord), 48, 0, true, true, false, false, false, FillTabPaper};
constexpr RecordKind kCollateRecord = {Item::Option, sizeof(CollationRecord), 0, 0, true, true, false, false, false,
                                       FillCollate};

// The numbers 15 to 17 are the binding positions BuiltInFinishingMark accepts; "AutoBinding", 14,
// has no finishing columns.
constexpr NamedValue kBindingEdgeMFP[] = {
    {"AutoBinding", 14}, {"LeftBinding", 15}, {"RightBinding", 16}, {"TopBinding", 17}};
// The spelling varies between "FCover" and "Fcover". That does not matter, since this table is
// used with the case-blind NameTable rule.
constexpr NamedValue kFCover[] = {{"Blank_FCover_PJL", 4}, {"Print_FCover_PJL", 5}, {"PrintGlossy_Fcover_PJL", 6}};
constexpr NamedValue kBCover[] = {{"Blank_BCover_PJL", 4}, {"Print_BCover_PJL", 5}, {"PrintGlossy_Bcover_PJL", 6}};
constexpr NamedValue kRGBConversion[] = {{"CCD_RGBConv_Off", 1}, {"CCD_RGBConv_DevLink", 2}, {"CCD_RGBConv_Src", 3}};
constexpr NamedValue kRGBRenderImage[] = {{"CCD_RGBRender_Img_Pcpt", 3}, {"CCD_RGBRender_Img_Strt", 4}};
constexpr NamedValue kRGBRenderGraph[] = {{"CCD_RGBRender_Graph_Pcpt", 3}, {"CCD_RGBRender_Graph_Strt", 4}};
constexpr NamedValue kRGBRenderText[] = {{"CCD_RGBRender_Text_Pcpt", 3}, {"CCD_RGBRender_Text_Strt", 4}};
// A name that is not listed gets 0, the same value as "ColAdj_ScrImage_Dot1", so the value alone
// does not show that a name was unknown. The table below behaves alike.
constexpr NamedValue kScrImage[] = {{"ColAdj_ScrImage_Dot1", 0},
                                    {"ColAdj_ScrImage_Dot2", 1},
                                    {"ColAdj_ScrImage_Line1", 2},
                                    {"ColAdj_ScrImage_Line2", 3},
                                    {"ColAdj_ScrImage_Stochastic", 4}};
constexpr NamedValue kScrTextGraph[] = {{"ColAdj_ScrTextGraph_Dot1", 0},
                                        {"ColAdj_ScrTextGraph_Dot2", 1},
                                        {"ColAdj_ScrTextGraph_Line1", 2},
                                        {"ColAdj_ScrTextGraph_Line2", 3},
                                        {"ColAdj_ScrTextGraph_Stochastic", 4}};
// Used with ExactNoText: an unknown unit gets 0 like "WeightUnit_g_m2", but its record has no
// display text.
constexpr NamedValue kWeightUnits[] = {
    {"WeightUnit_g_m2", 0},         {"WeightUnit_kg_46x1000", 1},   {"WeightUnit_kg_Ax1000", 2},
    {"WeightUnit_kg_Bx1000", 3},    {"WeightUnit_kg_kikux1000", 4}, {"WeightUnit_Lb_Bondx500", 5},
    {"WeightUnit_Lb_Bookx500", 6},  {"WeightUnit_Lb_Brstlx500", 7}, {"WeightUnit_Lb_Cvrxl500", 8},
    {"WeightUnit_Lb_Indexx500", 9}, {"WeightUnit_Lb_Tagx500", 10}};
constexpr NamedValue kOutlineArea[] = {{"OutlineArea_TextAndGraphics", 0}, {"OutlineArea_All", 1}};
// None of these values is 0, so 0 in a record means that the name was not recognised, which
// includes a difference in case.
constexpr NamedValue kColConf[] = {
    {"ColAdj_ColConf_NoSet", 101}, {"ColAdj_ColConf_Device", 102}, {"ColAdj_ColConf_Manual", 103}};
// An unknown name gets 0 and so counts as "ZoomManual".
constexpr NamedValue kZoomAuto[] = {{"ZoomAuto", 1}, {"ZoomManual", 0}};
// The rule gives unknown names 2, which is the value of "NME_Density_Normal".
constexpr NamedValue kNmeDensity[] = {{"NME_Density_Normal", 2}, {"NME_Density_Dark", 3}, {"NME_Density_Light", 1}};

#define FIELD(name) offsetof(ModelData, name)
// The row count comes from sizeof, so the table must be a true array; with a pointer the division
// would give a wrong count.
#define BY(how, table) \
    ValueRule { Value::how, table, sizeof(table) / sizeof(table[0]), 0 }
#define TRAY(column) \
    ValueRule { Value::Tray, nullptr, 0, column }
#define RULE(how) \
    ValueRule { Value::how, nullptr, 0, 0 }

// The order of the rows has no effect: they are found by key, or by tray column in
// LoadTrayOptionList, and neither repeats. It is not a loading order either; the caller decides
// that by the keys it asks for.
const ListDef kLists[] = {
    {"PaperSize", &kPaperRecord, FIELD(pPaperSize), {}},
    {"OutPaperSize", &kOutPaperRecord, FIELD(pOutPaperSize), {}},
    {"InTray", &kInTrayRecord, FIELD(pInTray), {}},
    {"MediaWeight", &kMediaWeightRecord, FIELD(pMediaWeight), {}},
    {"Resolution", &kResolutionRecord, FIELD(pResolution), RULE(Index)},
    {"TabPaperPaperSize", &kTabPaperRecord, FIELD(pTabPaperPaperSize), {}},
    {"Collate", &kCollateRecord, FIELD(pCollate), {}},
    {"DoubleSides", &kShort144, FIELD(pDoubleSides), {}},
    {"SelectColor", &kShort144, FIELD(pSelectColor), {}},
    {"JobRetention", &kShort144Ended, FIELD(pJobRetention), {}},
    {"MediaColor", &kShort240, FIELD(pMediaColor), {}},
    {"PerPageListPrintType", &kShort240, FIELD(pPerPageListPrintType), {}},
    {"MediaPrePunched", &kShort240, FIELD(pMediaPrePunched), {}},
    {"PerPageListStaple", &kShort240, FIELD(pPerPageListStaple), {}},
    {"PerPageListGlossyMode", &kShort240, FIELD(pPerPageListGlossyMode), {}},
    {"Combination", &kShort240Plain, FIELD(pCombination), {}},
    {"OutputTray", &kShort272, FIELD(pOutputTray), {}},
    {"StapleWidth", &kShort272, FIELD(pStapleWidth), {}},
    {"PerPageListStapleWidth", &kShort272, FIELD(pPerPageListStapleWidth), {}},
    {"OutputMethod", &kShort272, FIELD(pOutputMethod), {}},
    {"OvlForm_Location", &kShort272, FIELD(pOvlForm_Location), {}},
    {"Prof_Location", &kShort272, FIELD(pProf_Location), {}},
    {"OHP_Interleave", &kShort272, FIELD(pOHP_Interleave), {}},
    {"PaperArrangement", &kShort272Named, FIELD(pPaperArrangement), {}},
    {"FeedDirection", &kShort272, FIELD(pFeedDirection), {}},
    {"PerPageListFeedDirection", &kShort272, FIELD(pPerPageListFeedDirection), {}},
    {"Folding", &kShort272Plain, FIELD(pFolding), {}},
    {"HolePunch", &kShort288, FIELD(pHolePunch), {}},
    {"Staple", &kShort288, FIELD(pStaple), {}},
    {"OutputOrder", &kShort304, FIELD(pOutputOrder), {}},
    {"MediaType", &kOption240, FIELD(pMediaType), {}},
    {"MediaType_WeightUnitDev", &kShort144, FIELD(pMediaType_WeightUnitDev), BY(ExactNoText, kWeightUnits)},
    {"MediaType_WeightUnitDoc", &kShort144, FIELD(pMediaType_WeightUnitDoc), BY(ExactNoText, kWeightUnits)},
    {"FCoverTray", &kText144, FIELD(pFCoverTray), TRAY(0)},
    {"BCoverTray", &kText144, FIELD(pBCoverTray), TRAY(1)},
    {"SeparatePageTray", &kText144, FIELD(pSeparatePageTray), TRAY(2)},
    {"OHPIntTray", &kText144, FIELD(pOHPIntTray), TRAY(3)},
    {"PIFrontCover", &kText144, FIELD(pPIFrontCover), TRAY(4)},
    {"PIBackCover", &kText144, FIELD(pPIBackCover), TRAY(5)},
    {"PerPageListPaperSrc", &kText144, FIELD(pPerPageListPaperSrc), TRAY(6)},
    {"NME_Density", &kText144, FIELD(pNME_Density), BY(NmeDensity, kNmeDensity)},
    {"Smoothing_op", &kText144, FIELD(pSmoothing_op), RULE(LastDigit)},
    {"Thinning_op", &kText144, FIELD(pThinning_op), RULE(LastDigit)},
    {"BindingEdge_MFP", &kText144, FIELD(pBindingEdge_MFP), BY(NameTable, kBindingEdgeMFP)},
    {"ThinningArea", &kText144, FIELD(pThinningArea), RULE(Index)},
    {"PBCoverTray", &kText272, FIELD(pPBCoverTray), RULE(PBCoverTray)},
    {"OutlineArea", &kShort144, FIELD(pOutlineArea), BY(ExactNoText, kOutlineArea)},
    {"PrintPosition", &kShort144Plain, FIELD(pPrintPosition), RULE(Index)},
    {"FCover", &kText144, FIELD(pFCover), BY(NameTable, kFCover)},
    {"BCover", &kText144, FIELD(pBCover), BY(NameTable, kBCover)},
    {"HDDSave", &kShort272NoParam, FIELD(pHDDSave), RULE(Index)},
    {"RGBConversion", &kShort144, FIELD(pRGBConversion), BY(NameTable, kRGBConversion)},
    {"RGBRender_Image", &kShort144, FIELD(pRGBRender_Image), BY(NameTable, kRGBRenderImage)},
    {"RGBRender_Graph", &kShort144, FIELD(pRGBRender_Graph), BY(NameTable, kRGBRenderGraph)},
    {"RGBRender_Text", &kShort144, FIELD(pRGBRender_Text), BY(NameTable, kRGBRenderText)},
    {"ColAdj_ScrImage", &kShort144, FIELD(pColAdj_ScrImage), BY(NameTable, kScrImage)},
    {"ColAdj_ScrTextGraph", &kShort144, FIELD(pColAdj_ScrTextGraph), BY(NameTable, kScrTextGraph)},
    {"ZoomAuto", &kShort144Plain, FIELD(pZoomAuto), BY(Exact, kZoomAuto)},
    {"ColAdj_ColConf", &kText144, FIELD(pColAdj_ColConf), BY(Exact, kColConf)},
};

#undef BY
#undef TRAY
#undef RULE

const NamedValue* FindName(const ValueRule& rule, const char* name, bool exact) {
    for (size_t i = 0; i < rule.nameCount; ++i) {
        if (exact ? SameTextExact(name, rule.names[i].name) : SameText(name, rule.names[i].name)) return &rule.names[i];
    }
    return nullptr;
}

const PaperSourceRow* FindSourceInColumn(int column, const char* option) {
    // Empty strings in the table stand for choices that do not exist, so an empty option must not
    // match one of them.
    if (option[0] == 0) return nullptr;
    // The first matching row wins. In the compiled table "PPSTray3" in column 6 leads to the row
    // of "InTray3", with source 259 and tray 3.
    for (const PaperSourceRow* row = PaperSourceTable; row->szName[0] != 0; ++row) {
        if (row->szListNames[column][0] != 0 && SameText(row->szListNames[column], option)) return row;
    }
    return nullptr;
}

// A record's option value by the list's rule; clears text or param where the rule takes them.
LONGLONG RuleValue(const ListDef& def, const char* name, const BYTE* item, DWORD index, BYTE* rec, bool* text,
                   bool* param) {
    const RecordKind& kind = *def.kind;
    const ValueRule& rule = def.rule;
    switch (rule.how) {
        // The word is read as signed: 0xFFFFFFFF gives -1. Text items have no value word and give
        // 0.
        case Value::FromItem: return kind.item == Item::Text ? 0 : static_cast<LONG>(Word(item, ValueAt(kind.item)));
        case Value::NameTable:
        case Value::Exact:
        case Value::ExactNoText: {
            // Only the plain NameTable rule ignores case; Exact and ExactNoText need the same
            // spelling.
            const NamedValue* found = FindName(rule, name, rule.how != Value::NameTable);
            if (found == nullptr && rule.how == Value::ExactNoText) *text = false;
            return found != nullptr ? found->value : 0;
        }
        case Value::NmeDensity: {
            const NamedValue* found = FindName(rule, name, false);
            return found != nullptr ? found->value : 2;
        }
        // Each digit replaces the one before, so the last one counts: a name ending in "12" gives
        // 2. A name without digits gives 0.
        case Value::LastDigit: {
            LONGLONG value = 0;
            for (const char* p = name; *p != 0; ++p)
                if (*p >= '0' && *p <= '9') value = *p - '0';
            return value;
        }
        case Value::Index: return index;
        case Value::Tray: {
            // Preset because LookupTraySource leaves the result untouched when it finds nothing;
            // an unknown option thus gets source 0.
            LONG source = 0;
            LookupTraySource(def.key, name, &source);
            return source;
        }
        case Value::PBCoverTray: {
            *param = false;
            if (const PaperSourceRow* row = FindSourceInColumn(kPBCoverColumn, name)) {
                // Text and number come from the row as "ALL_InTray" left it, which is a further
                // reason to load that key first. The value is the tray number, not the source
                // number that the other tray lists use: "Cover_Tray_PB" gives 31, not 1100.
                std::memcpy(rec + kind.paramOffset, row->szParam, kParamBytes);
                return row->nTray;
            }
            return 0;
        }
    }
    return 0;
}

// Builds the list of def from its key: a record per item (name, value, marker, display text,
// parameter text and the kind's own fields), the end record, and hands it to the model data.
void LoadList(ZpdFile* file, ModelData* model, const ListDef& def) {
    const RecordKind& kind = *def.kind;
    ListBuilder list(file, def.key, ItemSizeOf(kind.item), kind.size);
    if (!list.present()) return;
    // One buffer serves all item kinds, and ReadItem clears the part in use for each item, so
    // nothing is carried over from the item before.
    BYTE item[kPaperItem];
    const DWORD paramAt = ParamAt(kind.item);
    for (DWORD i = 0; i < list.count(); ++i) {
        BYTE* rec = list.record(i);
        // Written before any test, so a tray that is switched off still has a valid record size
        // although its name is empty.
        Put32(rec, kRecSize, kind.size);
        list.ReadItem(i, item);
        // The break still leads to the Commit below: the items read so far form the list.
        if (kind.stopAtNoName && Word(item, 0) == 0) break;
        bool param = kind.paramOffset != 0 && paramAt != 0;
        if (!kind.gated || Word(item, 24) != 0) {
            // Returning without Commit drops everything built so far, and the model's pointer is
            // left as it was. The same holds for the returns below.
            if (!list.Name(Word(item, 0), rec)) return;
            bool text = kind.textChars != 0;
            // Needs the name in place, since most rules work from it. The call may also clear text
            // and param, so it has to come before both are used.
            const LONGLONG value = RuleValue(def, RecName(rec), item, i, rec, &text, &param);
            // A tray value fills all eight bytes from 36 to 43 and ends right before the marker at
            // 44. Other values fill the low four, and the high four stay zero even for a negative
            // number.
            if (def.rule.how == Value::Tray)
                std::memcpy(rec + kRecValue, &value, sizeof(LONGLONG));  // sign-extended
            else
                Put32(rec, kRecValue, static_cast<DWORD>(value));
            if (kind.marker) PutMarker(rec);
            if (text && !list.Text(Word(item, 8), rec + kRecText, kind.textChars)) return;
        }
        // Outside the switch test on purpose of the layout: a tray that is switched off gets no
        // name, value or marker, but still its parameter text.
        if (param) std::memcpy(rec + kind.paramOffset, item + paramAt, kParamBytes);
        if (kind.fill != nullptr && !kind.fill(list, model, rec, item)) return;
    }
    if (kind.endSize || kind.endMarker) list.EndSize();
    if (kind.endMarker) PutMarker(list.record(list.count()));
    // Comes after the last item, so the model receives either a complete list or nothing.
    list.Commit(model, def.field);
    // The flag depends on the finished list and is set again on each successful load. When the
    // list cannot be loaded, the model keeps the flag it had.
    if (def.field == FIELD(pSelectColor)) {
        model->SelectColor2Color = 0;
        for (const auto* rec = model->pSelectColor; rec->szName[0] != 0; ++rec)
            if (SameText(rec->szName, "2Color")) model->SelectColor2Color = 1;
    }
}

// ---- the lists whose records do not follow their items one by one ----

// "ALL_InTray" gives the paper sources of the model their numbers and parameter texts. The table
// starts from its compiled image on every load, so one file's numbers never reach another's.
void LoadAllInTray(ZpdFile* file, ModelData*) {
    // Done before the key is looked up, so a file without "ALL_InTray" also ends up with the
    // compiled numbers.
    std::memcpy(PaperSourceTable, kPaperSourceImage, sizeof(PaperSourceTable));
    // The builder is used only for its checks and for reading items. Its one-byte records are
    // never committed and go away with it.
    ListBuilder list(file, "ALL_InTray", kOptionItem, 1);
    if (!list.present()) return;
    PaperSourceRow table[PAPER_SOURCE_ROWS + 1];
    // The changes are made in a local copy, so a bad name halfway through leaves the shared table
    // at its compiled state and not partly renumbered.
    std::memcpy(table, PaperSourceTable, sizeof(table));
    BYTE item[kOptionItem];
    BYTE name[kNameBytes];
    for (DWORD i = 0; i < list.count(); ++i) {
        list.ReadItem(i, item);
        if (ReadName(file, Word(item, 0), name, sizeof(name)) == TextRead::Bad) return;
        for (PaperSourceRow* row = table; row->szName[0] != 0; ++row) {
            if (name[0] != 0 && SameText(row->szName, reinterpret_cast<const char*>(name))) {
                // Only the source number, cut to 16 bits, and the parameter text change; the tray
                // number and option names stay compiled. Paper sources that the table does not
                // know are ignored.
                row->nSource = static_cast<SHORT>(Word(item, 12));
                std::memcpy(row->szParam, item + 28, kParamBytes);
                break;
            }
        }
    }
    std::memcpy(PaperSourceTable, table, sizeof(table));
}

// The input trays again, each renamed after the media item whose name ends with the tray's name.
void LoadMediaTypeListTray(ZpdFile* file, ModelData* model) {
    constexpr DWORD kSize = sizeof(TrayMediaRecord);
    DWORD trays = 0;
    // Depends on "InTray" having been loaded. Without it the count is 0 and the result is a list
    // with nothing but its end record. The count also stops at a tray that is switched off, since
    // its name is empty.
    if (model->pInTray != nullptr)
        while (model->pInTray[trays].szName[0] != 0) ++trays;
    // Passing false skips the index table check, because these items are linked by offsets;
    // ReadItem must not be used on this builder.
    ListBuilder key(file, "MediaTypeList_Tray", kTextItem, 1, false);
    if (!key.present()) return;
    auto* records = static_cast<BYTE*>(AllocZeroed(static_cast<size_t>(trays + 1) * kSize));
    if (records == nullptr) return;
    for (DWORD t = 0; t < trays; ++t) {
        // Takes over size, name, value and marker, the first 48 bytes. The size is then corrected
        // for this record type, and the display text stays empty until an item matches.
        std::memcpy(records + t * kSize, &model->pInTray[t], 48);
        Put32(records + t * kSize, kRecSize, kSize);
    }
    DWORD offset = key.entry().firstTextItem;
    for (DWORD i = 0; i < key.count(); ++i) {
        ZpdTextItem item = {};
        // Every link is checked before it is read. The loop runs at most count() times, so a chain
        // that leads back to itself ends as well.
        if (offset == 0 || offset >= FileSize(file) || !ZpdRead16(file, offset, &item)) {
            FreeBlock(records);  // the chain ends before its count
            return;
        }
        BYTE name[kNameBytes];
        if (ReadName(file, item.name, name, sizeof(name)) == TextRead::Bad) {
            FreeBlock(records);
            return;
        }
        const size_t length = std::strlen(reinterpret_cast<const char*>(name));
        for (DWORD t = 0; length > 0 && t < trays; ++t) {
            BYTE* rec = records + t * kSize;
            const size_t trayLength = std::strlen(RecName(rec));
            // The item's name must be longer than the tray's and end with it. "PlainInTray1" has
            // 12 characters and "InTray1" 7, so the comparison starts at index 5. After the
            // renaming, a later item would have to end with the whole new name to match this
            // record.
            if (trayLength >= length ||
                !SameText(RecName(rec), reinterpret_cast<const char*>(name) + length - trayLength))
                continue;
            std::memcpy(rec + kRecName, name, length + 1);
            if (ReadText(file, item.text, rec + kRecText, 32) == TextRead::Bad) {
                FreeBlock(records);
                return;
            }
            // An item renames at most one tray, the first that matches.
            break;
        }
        offset = item.next;
    }
    Put32(records + trays * kSize, kRecSize, kSize);
    StorePointer(model, FIELD(pMediaTypeList_Tray), records);
}

// Output sizes of the per-page lists: the two fixed choices and the model's output papers, packed.
void LoadPerPageListOutPaperSize(ZpdFile* file, ModelData* model) {
    constexpr DWORD kSize = sizeof(OptionParamItem);
    ListBuilder list(file, "PerPageListOutPaperSize", kTextItem, kSize);
    if (!list.present()) return;
    // Counts the records kept and never exceeds i, so record(written) stays within the block.
    // Skipped items leave no gap, which matters because an empty name ends the list.
    DWORD written = 0;
    BYTE item[kTextItem];
    BYTE name[kNameBytes];
    for (DWORD i = 0; i < list.count(); ++i) {
        list.ReadItem(i, item);
        if (ReadName(file, Word(item, 0), name, sizeof(name)) == TextRead::Bad) return;
        const char* option = reinterpret_cast<const char*>(name);
        BYTE* rec = list.record(written);
        if (SameText(option, "PPSOutPaperSizeNoSet") || SameText(option, "PPSOutPaperSizeUserPaper")) {
            if (!list.Text(Word(item, 8), rec + kRecText, 32)) return;
            // The two fixed choices have values of their own, 0 and 256; the others take the value
            // of the output paper with the same name.
            Put32(rec, kRecValue, SameText(option, "PPSOutPaperSizeNoSet") ? 0 : 256);
        } else {
            // Depends on "OutPaperSize" having been loaded. Without it only the two fixed choices
            // can produce records.
            const OutputPaperRecord* paper = model->pOutPaperSize;
            while (paper != nullptr && paper->szName[0] != 0 && !SameText(paper->szName, option)) ++paper;
            // Nothing has been written to the record yet, so the next item can use the same slot
            // without clearing it.
            if (option[0] == 0 || paper == nullptr || paper->szName[0] == 0 || paper->nValue == 0) continue;
            size_t length = 0;
            while (length < 48 && paper->szText[length] != 0) ++length;
            // The source field holds up to 48 units but this one only 32 with the NUL, so a text
            // of 32 or more characters gives up the list.
            if (length >= 32) return;
            std::memcpy(rec + kRecText, paper->szText, length * sizeof(WCHAR));
            Put32(rec, kRecValue, static_cast<DWORD>(paper->nValue));
        }
        Put32(rec, kRecSize, kSize);
        std::memcpy(rec + kRecName, name, sizeof(name));
        PutMarker(rec);
        ++written;
    }
    list.Commit(model, FIELD(pPerPageListOutPaperSize));
}

// Perfect-binding cover sizes: only the two fixed choices make records, packed.
void LoadPBCoverSize(ZpdFile* file, ModelData* model) {
    constexpr DWORD kSize = sizeof(CoverSizeRecord);
    ListBuilder list(file, "PBCoverSize", kTextItem, kSize);
    if (!list.present()) return;
    DWORD written = 0;
    BYTE item[kTextItem];
    for (DWORD i = 0; i < list.count(); ++i) {
        BYTE* rec = list.record(written);
        list.ReadItem(i, item);
        if (!list.Name(Word(item, 0), rec)) return;
        const bool noSet = SameText(RecName(rec), "PBCoverSizeNoSet");
        if (!noSet && !SameText(RecName(rec), "PBCoverSizeUserPaper")) {
            // The name was read straight into the record. It has to be wiped, or the slot would
            // look like a valid entry if no further choice follows.
            std::memset(rec, 0, kSize);
            continue;
        }
        const DWORD code = noSet ? 0 : 510;
        Put32(rec, kRecSize, kSize);
        Put32(rec, kRecValue, code);
        // The value is repeated as 16 bits at 320, right behind the second text: 192 + 64 * 2 =
        // 320.
        Put16(rec, 320, code);
        PutMarker(rec);
        // The text is read into the field at 192 and then copied to 48, so both are the same, or
        // both empty when the item has none.
        if (!list.Text(Word(item, 8), rec + 192, 64)) return;
        std::memcpy(rec + kRecText, rec + 192, 128);
        ++written;
    }
    list.Commit(model, FIELD(pPBCoverSize));
}

void FreeMachineInfo(MachineInfoGroup* groups, DWORD count) {
    if (groups == nullptr) return;
    // Entries that were never allocated are null from the zero-filled group array, so this also
    // serves a load that stopped halfway. The end group has none either, so the count may be given
    // with or without it.
    for (DWORD g = 0; g < count; ++g) FreeBlock(groups[g].pEntries);
    FreeBlock(groups);
}

void LoadMachineInfo(ZpdFile* file, ModelData* model) {
    ListBuilder list(file, "MachineInfo", kMachineGroupItem, 1);
    if (!list.present()) return;
    const DWORD n = list.count();
    auto* groups = static_cast<MachineInfoGroup*>(AllocZeroed(static_cast<size_t>(n + 1) * sizeof(MachineInfoGroup)));
    if (groups == nullptr) return;
    BYTE item[kMachineGroupItem];
    for (DWORD g = 0; g < n; ++g) {
        list.ReadItem(g, item);
        // These items hold their names in place, not as offsets to them, so a long name is cut to
        // 31 characters and does not cost the list.
        CopyFieldText(reinterpret_cast<BYTE*>(groups[g].szName), 32, item, 32);
        const DWORD m = Word(item, 32), entries = Word(item, 36);
        // Computed in 64 bits so that a large count cannot wrap. Three entries at offset 1000 need
        // 1000 + 3 * 160 = 1480 bytes of file.
        if (m != 0 && (entries == 0 || entries + static_cast<unsigned long long>(m) * kMachineEntry > FileSize(file))) {
            FreeMachineInfo(groups, n);  // entries past the end of the file
            return;
        }
        auto* block =
            static_cast<MachineInfoEntry*>(AllocZeroed(static_cast<size_t>(m + 1) * sizeof(MachineInfoEntry)));
        if (block == nullptr) continue;  // this group stays without entries
        for (DWORD e = 0; e < m; ++e) {
            BYTE raw[kMachineEntry] = {};
            ZpdReadAt(file, raw, kMachineEntry, entries + e * kMachineEntry);
            CopyFieldText(reinterpret_cast<BYTE*>(block[e].szName), 32, raw, 32);
            CopyFieldText(reinterpret_cast<BYTE*>(block[e].szValue), 128, raw + 32, 128);
        }
        // The count includes the empty end entry, so a group without entries reports 1.
        // MachineInfoCount below counts its end group in the same way.
        groups[g].dwCount = m + 1;
        groups[g].pEntries = block;
    }
    model->MachineInfoCount = static_cast<LONG>(n + 1);
    model->pMachineInfo = groups;
}

// The lists that keep their own loaders.
struct OwnList {
    const char* key;
    void (*load)(ZpdFile*, ModelData*);
};

// Two of these read lists made earlier: "MediaTypeList_Tray" needs "InTray", and
// "PerPageListOutPaperSize" needs "OutPaperSize". The caller has to ask for the keys in that
// order.
const OwnList kOwnLists[] = {
    {"ALL_InTray", LoadAllInTray},
    {"MediaTypeList_Tray", LoadMediaTypeListTray},
    {"PerPageListOutPaperSize", LoadPerPageListOutPaperSize},
    {"PBCoverSize", LoadPBCoverSize},
    {"MachineInfo", LoadMachineInfo},
};

// Every list pointer of the record except the machine information and the unused block.
constexpr size_t kListFields[] = {
    FIELD(pPaperSize),
    FIELD(pOutPaperSize),
    FIELD(pMediaType),
    FIELD(pInTray),
    FIELD(pOutputTray),
    FIELD(pMediaType_WeightUnitDev),
    FIELD(pMediaType_WeightUnitDoc),
    FIELD(pMediaWeight),
    FIELD(pMediaColor),
    FIELD(pResolution),
    FIELD(pStapleWidth),
    FIELD(pPerPageListStapleWidth),
    FIELD(pCombination),
    FIELD(pFolding),
    FIELD(pHolePunch),
    FIELD(pOutputOrder),
    FIELD(pPerPageListPrintType),
    FIELD(pPerPageListOutPaperSize),
    FIELD(pMediaPrePunched),
    FIELD(pStaple),
    FIELD(pPerPageListStaple),
    FIELD(pPBCoverSize),
    FIELD(pOutputMethod),
    FIELD(pJobRetention),
    FIELD(pOvlForm_Location),
    FIELD(pProf_Location),
    FIELD(pFCoverTray),
    FIELD(pBCoverTray),
    FIELD(pSeparatePageTray),
    FIELD(pOHPIntTray),
    FIELD(pPIFrontCover),
    FIELD(pPIBackCover),
    FIELD(pPerPageListPaperSrc),
    FIELD(pTabPaperPaperSize),
    FIELD(pCollate),
    FIELD(pOHP_Interleave),
    FIELD(pPaperArrangement),
    FIELD(pMediaTypeList_Tray),
    FIELD(pNME_Density),
    FIELD(pSmoothing_op),
    FIELD(pThinning_op),
    FIELD(pBindingEdge_MFP),
    FIELD(pDoubleSides),
    FIELD(pSelectColor),
    FIELD(pThinningArea),
    FIELD(pPBCoverTray),
    FIELD(pFeedDirection),
    FIELD(pPerPageListFeedDirection),
    FIELD(pOutlineArea),
    FIELD(pPrintPosition),
    FIELD(pPerPageListGlossyMode),
    FIELD(pFCover),
    FIELD(pBCover),
    FIELD(pHDDSave),
    FIELD(pRGBConversion),
    FIELD(pRGBRender_Image),
    FIELD(pRGBRender_Graph),
    FIELD(pRGBRender_Text),
    FIELD(pColAdj_ScrImage),
    FIELD(pColAdj_ScrTextGraph),
    FIELD(pZoomAuto),
    FIELD(pColAdj_ColConf),
};
// With the machine information, the unused block and the pointer at 1579, every pointer of the record.
static_assert(sizeof(kListFields) / sizeof(kListFields[0]) + 3 == MODEL_DATA_POINTERS);

}  // namespace

namespace model_detail {

// True says only that the key is known. Whether a list was loaded shows in its pointer, since the
// loaders report no failure. Keys are compared with case.
bool LoadOptionListByKey(ZpdFile* file, ModelData* model, const char* key) {
    if (model == nullptr || key == nullptr) return false;
    for (const ListDef& def : kLists) {
        if (SameTextExact(def.key, key)) {
            LoadList(file, model, def);
            return true;
        }
    }
    for (const OwnList& own : kOwnLists) {
        if (SameTextExact(own.key, key)) {
            own.load(file, model);
            return true;
        }
    }
    return false;
}

}  // namespace model_detail

void LoadTrayOptionList(ZpdFile* file, ModelData* model, LPCSTR key, DWORD selector) {
    if (model == nullptr || key == nullptr) return;
    for (int column = 0; column < kPBCoverColumn; ++column) {
        // The selector must be exactly one bit, from 1 for "FCoverTray" to 64 for
        // "PerPageListPaperSrc". A combination of bits, or 128 for the perfect-binding column,
        // loads nothing.
        if (selector != (1u << column)) continue;
        for (const ListDef& def : kLists) {
            if (def.rule.how == Value::Tray && def.rule.trayColumn == column) {
                // The table is constant, so the row is copied to give it the caller's key. That
                // key is used both to find the list in the file and by LookupTraySource, so one
                // outside kTrayListKeys gives its records the value 0.
                ListDef chosen = def;
                chosen.key = key;
                LoadList(file, model, chosen);
                return;
            }
        }
    }
}

// The result is written only on success. In the compiled table "OHPIntTray" with "OHPInt_LCT"
// gives 1000, and "SeparatePageTray" has no option for that source. The answer follows the numbers
// of the "ALL_InTray" loaded last.
BOOL LookupTraySource(LPCSTR key, LPCSTR option, LONG* result) {
    if (key == nullptr || option == nullptr || result == nullptr) return FALSE;
    for (int column = 0; column < kPBCoverColumn; ++column) {
        if (!SameText(key, kTrayListKeys[column])) continue;
        const PaperSourceRow* row = FindSourceInColumn(column, option);
        if (row == nullptr) return FALSE;
        *result = row->nSource;
        return TRUE;
    }
    return FALSE;
}

void FreeFeatureOptionLists(ModelData* model) {
    if (model == nullptr) return;
    // Works from byte offsets, as StorePointer does, so a new list needs only its field added to
    // kListFields.
    for (size_t field : kListFields) FreeBlock(LoadPointer(model, field));
    // A negative count is taken as 0; converted directly it would become a huge number of groups.
    FreeMachineInfo(model->pMachineInfo, model->MachineInfoCount > 0 ? static_cast<DWORD>(model->MachineInfoCount) : 0);
    if (ModelExtraBlock* block = model->pUnusedBlock) {
        void* first;
        void* second;
        // The two pointers lie at bytes 2 and 12, which are not aligned, so they are copied out.
        // Both have to be read before the block that holds them is released.
        std::memcpy(&first, reinterpret_cast<BYTE*>(block) + 2, sizeof(first));
        std::memcpy(&second, reinterpret_cast<BYTE*>(block) + 12, sizeof(second));
        FreeBlock(first);
        FreeBlock(second);
        FreeBlock(block);
    }
    // The model itself goes last, since all pointers above are read from it. The caller must not
    // use it afterwards.
    FreeBlock(model);
}

// ---- built-in finishing positions ----

namespace {

// The replacement columns of the staple and punch options, by name: for the binding positions 15,
// 16 and 17 a group of four words {filled, -, replacement value, -}.
struct FinishingPositions {
    const char* name;
    // Group (binding - 15) starts at word (binding - 15) * 4, so binding 17 uses words 8 to 11.
    DWORD words[12];
};

// "OneStapleLeftTop" has only the group of binding 16 filled. "TwoStaplesCenter" has none, but its
// row still matters: it zeroes the words of that record and makes BuiltInFinishingMark return 0
// and not -1.
constexpr FinishingPositions kStaplePositions[] = {
    {"OneStapleLeftTop", {0, 0, 0, 0, 1, 110, 4, 110, 0, 0, 0, 0}},
    {"OneStapleRightTop", {1, 111, 3, 111, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"TwoStaplesLeft", {0, 0, 0, 0, 1, 112, 6, 112, 1, 112, 7, 113}},
    {"TwoStaplesRight", {1, 113, 5, 114, 0, 0, 0, 0, 1, 113, 7, 113}},
    {"TwoStaplesTop", {1, 114, 5, 114, 1, 114, 6, 112, 0, 0, 0, 0}},
    {"TwoStaplesCenter", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

// The Left rows leave the group of binding 15 empty, the Right rows that of 16 and the Top rows
// that of 17.
constexpr FinishingPositions kPunchPositions[] = {
    {"TwoHolesLeft", {0, 0, 0, 0, 1, 112, 5, 121, 1, 112, 6, 124}},
    {"TwoHolesRight", {1, 113, 4, 118, 0, 0, 0, 0, 1, 113, 6, 124}},
    {"TwoHolesTop", {1, 114, 4, 118, 1, 114, 5, 121, 0, 0, 0, 0}},
    {"ThreeHolesLeft", {0, 0, 0, 0, 1, 112, 8, 122, 1, 112, 9, 125}},
    {"ThreeHolesRight", {1, 113, 7, 119, 0, 0, 0, 0, 1, 113, 9, 125}},
    {"ThreeHolesTop", {1, 114, 7, 119, 1, 114, 8, 122, 0, 0, 0, 0}},
    {"FourHolesLeft", {0, 0, 0, 0, 1, 112, 11, 123, 1, 112, 12, 126}},
    {"FourHolesRight", {1, 113, 10, 120, 0, 0, 0, 0, 1, 113, 12, 126}},
    {"FourHolesTop", {1, 114, 10, 120, 1, 114, 11, 123, 0, 0, 0, 0}},
    {"StreamHolesLeft", {0, 0, 0, 0, 1, 112, 14, 128, 1, 112, 15, 129}},
    {"StreamHolesRight", {1, 113, 13, 127, 0, 0, 0, 0, 1, 113, 15, 129}},
    {"StreamHolesTop", {1, 114, 13, 127, 1, 114, 14, 128, 0, 0, 0, 0}},
};

// The table length is deduced from the array, so rows can be added without a count to maintain. A
// null list is passed over by the loop condition.
template <size_t N>
void ApplyPositions(FinishingItem* list, const FinishingPositions (&table)[N]) {
    for (const FinishingPositions& row : table) {
        for (FinishingItem* item = list; item != nullptr && item->szName[0] != 0; ++item) {
            if (std::strncmp(item->szName, row.name, sizeof(item->szName)) != 0) continue;
            static_assert(sizeof(item->reserved) == sizeof(row.words));
            // Replaces all twelve words, including the groups that are zero in the table, so
            // applying the positions twice gives the same result. Options the table does not name
            // keep their words.
            std::memcpy(item->reserved, row.words, sizeof(row.words));
            break;
        }
    }
}

}  // namespace

LONG BuiltInFinishingMark(BOOL punch, const char* name, LONG binding) {
    // The range test has to come first, since the binding is turned into an index. -1 stands for a
    // bad argument as well as for an unknown name.
    if (name == nullptr || binding < 15 || binding > 17) return -1;
    // A generic lambda, because the two tables have different lengths and so different types. It
    // returns the first word of the group: "OneStapleLeftTop" gives 1 for binding 16 and 0 for
    // binding 15.
    auto find = [&](const auto& table) -> LONG {
        for (const FinishingPositions& row : table)
            if (std::strncmp(row.name, name, 32) == 0) return static_cast<LONG>(row.words[(binding - 15) * 4]);
        return -1;
    };
    return punch ? find(kPunchPositions) : find(kStaplePositions);
}

void ApplyBuiltInFinishingPositions(ModelData* model) {
    // A model with BindingEdge set keeps the words its records already have. Otherwise this must
    // run after "Staple" and "HolePunch" are loaded, because a later load builds new records
    // without these words.
    if (model == nullptr || model->BindingEdge) return;
    ApplyPositions(model->pStaple, kStaplePositions);
    ApplyPositions(model->pHolePunch, kPunchPositions);
}
