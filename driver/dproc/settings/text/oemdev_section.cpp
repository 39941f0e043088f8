// The [OEMDEV] section: the private settings record written field by field in the order of the key
// table, and read back under the table's conditions, the group flags and the model.
#include <cstdio>
#include <cstring>

#include "ini_document.h"
#include "model_data.h"
#include "oemdev_keys.h"
#include "proc_state.h"
#include "serializer_support.h"
#include "settings_text.h"
#include "win/errors.h"
#include "win/kernel.h"

namespace {

// Copies the private settings record to and from the [OEMDEV] section, driven by one constexpr key
// table. SerializeOEMDevSectionFor builds a Walk for one call; its Run goes through the table,
// Takes settles from the model, the direction and the group flags whether a row takes part, and
// Element hands the field's address to TransferKey. Failed keys are gathered in the Walk and
// reported once at the end. Array rows are interleaved by index, and image-shift kind 2 swaps a
// row range for a list of its own. The lookups at the end answer from the same table.
constexpr OemDevKey kKeys[] = {
#define OEMDEV_KEY(row, key, offset, type, capacity, count, stride, cond) \
    {row, key, offset, type, capacity, count, stride, cond},
#include "oemdev_keys.def"
#undef OEMDEV_KEY
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

// Every field lies inside the record before its checksum word.
constexpr bool KeysInsideRecord() {
    // Tests where the last element of a row ends: offset 100, count 3, stride 45 and a two-byte
    // type give 100 + 90 + 2 = 192, which may not exceed OEMDEV_SIZE - 4.
    for (const OemDevKey& k : kKeys)
        if (k.offset + (k.count - 1) * k.stride + OemDevKeyWidth(k) > OEMDEV_SIZE - 4) return false;
    return true;
}
// Adding or removing a row in the .def file stops the build here until the number is adjusted.
static_assert(kKeyCount == 560 && KeysInsideRecord());

// Rows 117 to 143 are replaced by these keys, in this order, for image-shift kind 2.
constexpr const char* kImageShift2Order[] = {
    "ImgShiftFronSide.nX",
    "ImgShiftFronSide.nX_Inch",
    "ImgShiftFronSide.nY",
    "ImgShiftFronSide.nY_Inch",
    "ImgShiftBackSide.nX",
    "ImgShiftBackSide.nX_Inch",
    "ImgShiftBackSide.nY",
    "ImgShiftBackSide.nY_Inch",
    "bImgShiftBackAuto",
    "ImgShiftFronSide.nInterval",
    "ImgShiftFronSide.nInterval_Inch",
    "ImgShiftBackSide.nInterval",
    "ImgShiftBackSide.nInterval_Inch",
    "ImgShiftFronSide.nInterval2",
    "ImgShiftFronSide.nInterval2_Inch",
    "ImgShiftFronSide.bImgShiftPOD_Precision",
    "ImgShiftFronSide.nOffset",
    "ImgShiftFronSide.nOffset_Inch",
    "ImgShiftBackSide.nInterval2",
    "ImgShiftBackSide.nInterval2_Inch",
};
constexpr WORD kImageShiftFirstRow = 117, kImageShiftLastRow = 143;

constexpr WORD kOffDefaultSource = 128, kOffMediaType = 130, kOffOutPaperSize = 104;
constexpr WORD kOffPaper = 76, kOffOutPaper = 106, kOffPTInfoEachValue = 212, kOffPTInfoEachType2 = 216;
constexpr WORD kPTInfoStride = 45;
constexpr WORD kOffCopyProtect = 4278, kOffCopyProtectOp = 4279;

template <class T>
T ReadAt(const OEMDEV* s, size_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const BYTE*>(s) + offset, sizeof v);
    return v;
}
template <class T>
void WriteAt(OEMDEV* s, size_t offset, T v) {
    std::memcpy(reinterpret_cast<BYTE*>(s) + offset, &v, sizeof v);
}

// The key text of element index (ASCII) as UTF-16.
void KeyText(const OemDevKey& k, int index, WCHAR (&out)[128]) {
    char narrow[128];
    // Only an array key is used as a format, so "A[%d].x" with index 2 becomes "A[2].x"; a single
    // key is copied as it stands, percent signs included.
    if (k.count > 1)
        std::snprintf(narrow, sizeof narrow, k.key, index);
    else
        std::snprintf(narrow, sizeof narrow, "%s", k.key);
    size_t i = 0;
    for (; narrow[i] && i + 1 < 128; ++i) out[i] = static_cast<WCHAR>(narrow[i]);
    out[i] = 0;
}

// State of one pass over the table. Its pointers are borrowed; null flags count as all groups off,
// a null fixed as no fixed feature.
struct Walk {
    const OemDevTextModel& model;
    DWORD direction;
    IniDocument* doc;
    BOOL fullFile;
    OEMDEV* settings;
    const BYTE* flags;
    const FixSettingList* fixed;
    SerializerFailures failures;

    bool SelectColorFixed() const {
        if (!fixed) return false;
        const DWORD n = fixed->dwCount < FIX_SETTING_PAIRS ? fixed->dwCount : FIX_SETTING_PAIRS;
        for (DWORD i = 0; i < n; ++i) {
            const CHAR* name = fixed->Pairs[i].szName;
            const char* want = "SelectColor";
            size_t j = 0;
            for (; j < 32 && name[j] && want[j]; ++j) {
                char a = name[j], b = want[j];
                if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
                if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
                if (a != b) break;
            }
            // Both texts must end at the same place: "Select" and "SelectColors" are no match,
            // "selectcolor" is. Testing j first keeps name[32] from being read.
            if (j < 32 && !name[j] && !want[j]) return true;
        }
        return false;
    }

    // Whether the row takes part at all (both directions).
    bool Carried(const OemDevKey& k) const {
        switch (k.condition) {
            case C_PRESET: return !fullFile;
            case C_FILE: return fullFile;
            case C_ISHIFT2: return model.imageShiftKind == 2;
            case C_ISHIFT_NOT2: return model.imageShiftKind != 2;
            case C_CADJ2: return model.colourAdjust && model.colourAdjustKind == 2;
            default: return true;
        }
    }
    bool Flag(int which) const { return flags && flags[which]; }
    // Whether a carried row is read.
    bool Read(const OemDevKey& k) const {
        // Takes asks this on reading only; neither the group flags nor the fixed list holds back a
        // row that is written.
        switch (k.condition) {
            case C_PAPERSIZE: return Flag(GROUP_PAPER_SIZE);
            case C_COPIES: return Flag(GROUP_COPIES);
            case C_PAPERTYPE: return Flag(GROUP_PAPER_TYPE);
            case C_SELECTCOLOR: return !SelectColorFixed();
            default: return true;
        }
    }
    bool MediaTypeRuleApplies() const {
        // The paper source is what the record holds when the row is reached, so moving the
        // media-type row in the table can change the outcome.
        return !Flag(GROUP_PAPER_TYPE) && !model.mediaTypeDetail && model.traySetting &&
               ReadAt<SHORT>(settings, kOffDefaultSource) != model.autoSourceCode;
    }
    void ApplyMediaTypeRule() {
        const SHORT source = ReadAt<SHORT>(settings, kOffDefaultSource);
        // The first entry whose value equals the source wins. Source 3 found in entry 2 is read at
        // 212 + 90 = 302 and its type at 216 + 90 = 306. Without a match the media type stays.
        for (int i = 0; i < OEMDEV_PTINFO_COUNT; ++i)
            if (ReadAt<LONG>(settings, kOffPTInfoEachValue + kPTInfoStride * i) == source) {
                WriteAt<SHORT>(settings, kOffMediaType,
                               ReadAt<SHORT>(settings, kOffPTInfoEachType2 + kPTInfoStride * i));
                return;
            }
    }

    // Whether the row is written (reading: read) at all, and the media-type rule in its place.
    bool Takes(const OemDevKey& k) {
        // The call can change the record through the media-type rule, so it is made once per row
        // and before the row's elements are moved.
        if (!Carried(k)) return false;
        if (direction) return true;
        if (!Read(k)) return false;
        if (k.condition == C_MEDIATYPE && MediaTypeRuleApplies()) {
            ApplyMediaTypeRule();
            return false;
        }
        return true;
    }
    void Element(const OemDevKey& k, int i) {
        WCHAR key[128];
        KeyText(k, i, key);
        const size_t offset = k.offset + static_cast<size_t>(k.stride) * i;
        if (direction && IsOemDevSecretKey(k)) {
            // The device login keys are secrets: a settings file never holds them in the clear.
            failures.Check(SetIniString(doc, u"OEMDEV", key, u""));
            return;
        }
        TransferKey(failures, direction, doc, u"OEMDEV", key, reinterpret_cast<BYTE*>(settings) + offset, k.type,
                    k.capacity);
    }
    void Row(const OemDevKey& k) {
        if (Takes(k)) Element(k, 0);
    }
    // Rows of one array (the same name before "[") go index by index: every field of index 0 first.
    size_t ArrayRows(size_t first) {
        const char* name = kKeys[first].key;
        // Comparing one character more than the prefix takes in the bracket, so "A[" does not
        // group with "AB[".
        const size_t prefix = std::strcspn(name, "[");
        size_t n = 1;
        while (first + n < kKeyCount && kKeys[first + n].count > 1 &&
               !std::strncmp(kKeys[first + n].key, name, prefix + 1))
            ++n;
        // The decisions are taken once, ahead of the first element. The array has to cover the
        // largest group of the table.
        bool takes[16] = {};
        for (size_t r = 0; r < n && r < 16; ++r) takes[r] = Takes(kKeys[first + r]);
        // The first row's count serves the whole group, so rows that share a name before the
        // bracket need the same count.
        for (int i = 0; i < kKeys[first].count; ++i)
            for (size_t r = 0; r < n && r < 16; ++r)
                if (takes[r]) Element(kKeys[first + r], i);
        return n;
    }

    void Run() {
        for (size_t r = 0; r < kKeyCount; ++r) {
            const OemDevKey& k = kKeys[r];
            // Reaching the first row of the range sends out the whole substitute list; the other
            // rows are passed over, so a key of the range that the list lacks is not carried for
            // kind 2.
            if (model.imageShiftKind == 2 && k.row >= kImageShiftFirstRow && k.row <= kImageShiftLastRow) {
                if (k.row != kImageShiftFirstRow) continue;
                for (const char* name : kImageShift2Order)
                    for (const OemDevKey& m : kKeys)
                        if (m.row >= kImageShiftFirstRow && m.row <= kImageShiftLastRow && !std::strcmp(m.key, name)) {
                            Row(m);
                            break;
                        }
                continue;
            }
            // ArrayRows returns the rows it consumed and the loop adds one itself: from r = 200
            // with 4 rows r becomes 203, then 204.
            if (k.count > 1)
                r += ArrayRows(r) - 1;
            else
                Row(k);
        }
    }
};

}  // namespace

OemDevTextModel OemDevTextModelOf(const ModelData* model) {
    OemDevTextModel m{1, FALSE, 1, 0, FALSE, FALSE, 0};
    if (!model) return m;
    m.imageShiftKind = model->ImageShiftType ? model->ImageShiftType : 1;
    m.colourAdjust = model->Dlg_ColorAdjust != 0;
    m.colourAdjustKind = model->Dlg_ColorAdjustType;
    m.copyProtectKind = model->CopyProtect;
    m.mediaTypeDetail = model->MediaTypeDetail != 0;
    m.traySetting = model->PaperSourceTraySetting != 0;
    m.autoSourceCode = model->pInTray ? model->pInTray[0].nValue : 0;
    return m;
}

BOOL SerializeOEMDevSectionFor(const OemDevTextModel& model, DWORD direction, IniDocument* doc, BOOL fullFile,
                               OEMDEV* settings, const BYTE* groupFlags, const FixSettingList* fixed) {
    if (!doc || !settings) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Walk walk{model, direction, doc, fullFile, settings, groupFlags, fixed};
    if (direction) {
        // A copy-protect operation of 2 on a model of kind 2 is not carried: the text says off.
        const BYTE protect = ReadAt<BYTE>(settings, kOffCopyProtect);
        const BYTE op = ReadAt<BYTE>(settings, kOffCopyProtectOp);
        // The record itself is changed for the length of the walk and put back afterwards, even
        // when keys fail, so settings must be writable and not read by others meanwhile.
        if (model.copyProtectKind == 2 && protect && op == 2) WriteAt<BYTE>(settings, kOffCopyProtect, 0);
        walk.Run();
        WriteAt<BYTE>(settings, kOffCopyProtect, protect);
        WriteAt<BYTE>(settings, kOffCopyProtectOp, op);
    } else {
        walk.Run();
        const SHORT out = ReadAt<SHORT>(settings, kOffOutPaperSize);
        // Runs after the walk because it needs the sizes just read: the two SHORTs at 76 and 78
        // are copied over those at 106 and 108.
        if (out == 356 || out == 357) {
            WriteAt<SHORT>(settings, kOffOutPaper, ReadAt<SHORT>(settings, kOffPaper));
            WriteAt<SHORT>(settings, kOffOutPaper + 2, ReadAt<SHORT>(settings, kOffPaper + 2));
        }
    }
    return walk.failures.Result();
}

BOOL SerializeOEMDevSection(DWORD direction, IniDocument* doc, BOOL fullFile, OEMDEV* settings, const BYTE* groupFlags,
                            const FixSettingList* fixed) {
    return SerializeOEMDevSectionFor(OemDevTextModelOf(ProcModel()), direction, doc, fullFile, settings, groupFlags,
                                     fixed);
}

BOOL IsOemDevSecretKey(const OemDevKey& k) {
    // The names are matched as text, so renaming one of these rows in the table without this line
    // would let its value be written out.
    return !std::strcmp(k.key, "szQZUserKey") || !std::strcmp(k.key, "szQZSectionKey");
}

const OemDevKey* OemDevKeys(DWORD* count) {
    if (count) *count = static_cast<DWORD>(kKeyCount);
    return kKeys;
}

// Accepts a key whatever its condition. With count 3, "A[2].x" is known and "A[3].x" is not;
// letter case counts.
BOOL IsOEMDevKey(const WCHAR* key) {
    if (!key) return FALSE;
    for (const OemDevKey& k : kKeys)
        for (int i = 0; i < k.count; ++i) {
            WCHAR text[128];
            KeyText(k, i, text);
            size_t j = 0;
            while (text[j] && text[j] == key[j]) ++j;
            if (!text[j] && !key[j]) return TRUE;
        }
    return FALSE;
}
