// TrueType soft fonts: the job's ring of downloaded fonts with the characters sent in each, the font
// header (BR or GT and GC segments) and the character data (class 0 bitmaps, class 1 TrueType glyphs
// from the font's own cmap, loca, hmtx and glyf tables), and the estimate against the printer's font
// memory. The font file is outside input: every table place is checked against the file's size.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pclxl_writer.h"
#include "rdr_fonts.h"
#include "rdr_job.h"
#include "rdr_output.h"
#include "rdr_soft_fonts.h"
#include "win/codepage.h"
#include "win/memory.h"

namespace {

// TrueType files keep their numbers high byte first. Reading byte by byte also works at odd
// addresses; the caller must have checked that the bytes lie inside the file.
WORD Be16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }
DWORD Be32(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}
void PutBe16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}
void PutBe32(BYTE* p, DWORD v) {
    PutBe16(p, static_cast<WORD>(v >> 16));
    PutBe16(p + 2, static_cast<WORD>(v));
}
// Places read from the font are summed in 64 bits: a 32-bit sum of an offset near 4 GB and a length
// wraps to a small number that passes the check.
bool Inside(const RdrFontFile& f, uint64_t offset, uint64_t length) {
    // The offset is compared first, so that the subtraction after it cannot go below zero. With a
    // size of 100, offset 90 and length 20 fail because only 10 bytes are left. A null image fails
    // whatever the numbers.
    return f.image && offset <= f.size && length <= f.size - offset;
}

// The tags stand in ascending order, as an sfnt directory keeps them. Rdr_WriteGtSegment builds
// both the directory and the table data by walking this array, so one order serves both and the
// places in the directory match the data.
constexpr char kGtTags[6][5] = {"cvt ", "fpgm", "gdir", "head", "maxp", "prep"};

DWORD RoundUp4(DWORD v) { return (v + 3) & ~3u; }

SoftFontRecord* Records(RDR_PDEV* pdev) { return pdev->pSoftFonts; }
// The capacity is not stored anywhere; it follows from the size of the memory block. Without a
// block it is 0.
DWORD Capacity(RDR_PDEV* pdev) {
    return pdev->pSoftFonts ? static_cast<DWORD>(GlobalSize(pdev->pSoftFonts) / sizeof(SoftFontRecord)) : 0;
}
GlyphSetItem* SetOf(SoftFontRecord& r, int j) {
    return (r.ppGlyphSets && j >= 0 && j < r.nGlyphSets) ? static_cast<GlyphSetItem*>(r.ppGlyphSets[j]) : nullptr;
}

}  // namespace

// ---- names ----

void Rdr_SoftFontName(LONG id, LPCSTR family, CHAR out[RDR_SOFT_FONT_NAME_SIZE]) {
    char full[160];
    // Identifier 1028 with the family Arial gives BP00001028Arial. The return value is the length
    // the whole name would need, so it can exceed the buffer; the hash loop below therefore also
    // stops at the terminating zero.
    const int n = std::snprintf(full, sizeof full, "BP%08ld%s", static_cast<long>(id), family ? family : "");
    std::memset(out, 0, RDR_SOFT_FONT_NAME_SIZE);
    if (n <= 63) {
        std::memcpy(out, full, static_cast<size_t>(n));
        return;
    }
    // Longer names would meet only in their first 63 characters: the cut keeps a hash of the whole
    // name, so two families that differ only after that keep two fonts.
    DWORD h = 2166136261u;
    for (int i = 0; i < n && full[i]; ++i) h = (h ^ static_cast<BYTE>(full[i])) * 16777619u;
    // 54 characters of the name, the # sign and 8 hexadecimal digits make 63, which leaves the
    // last of 64 bytes for the terminating zero.
    std::memcpy(out, full, 54);
    std::snprintf(out + 54, 10, "#%08lX", static_cast<unsigned long>(h));
}

// ---- the ring of records ----

namespace {

bool NameIs(const SoftFontRecord& r, LPCSTR name) { return std::strncmp(r.szName, name, RDR_SOFT_FONT_NAME_SIZE) == 0; }

// The record and set a run's font is found under; -1 when there is none.
bool Find(RDR_PDEV* pdev, LPCSTR name, DWORD id, DWORD style, DWORD glyphIndex, BOOL bitmap, int& rec, int& set) {
    // For bitmap fonts rec is set even when the result is false: the name has a record but no set
    // for this identifier, and Rdr_SelectSoftFont then adds a set to it. For outline fonts a miss
    // leaves rec at -1, so a new record is made.
    rec = set = -1;
    for (int i = 0; i < pdev->nSoftFonts; ++i) {
        SoftFontRecord& r = Records(pdev)[i];
        if (!NameIs(r, name)) continue;
        // A bitmap name has its sets told apart by identifier, and the first record of that name
        // settles the answer.
        if (bitmap) {
            rec = i;
            for (int j = 0; j < r.nGlyphSets; ++j)
                if (GlyphSetItem* g = SetOf(r, j); g && g->dwKey == id) {
                    set = j;
                    return true;
                }
            return false;
        }
        // An outline font keeps its set under key 0. The low byte of the style and the glyph-index
        // flag must both match; if one differs the search goes on, since a later record may carry
        // the same name.
        GlyphSetItem* g = nullptr;
        for (int j = 0; j < r.nGlyphSets && !g; ++j)
            if (GlyphSetItem* c = SetOf(r, j); c && c->dwKey == 0) g = c;
        if (g && (g->dwStyle & 0xFF) == (style & 0xFF) && g->bGlyphIndex == glyphIndex) {
            rec = i;
            set = static_cast<int>(g == SetOf(r, 0) ? 0 : 0);
            for (int j = 0; j < r.nGlyphSets; ++j)
                if (SetOf(r, j) == g) set = j;
            return true;
        }
    }
    return false;
}

}  // namespace

// Asks without touching the current font and set, so the memory estimate can use it before
// anything is selected.
BOOL Rdr_IsSoftFontKnown(RDR_PDEV* pdev, LPCSTR name, DWORD id, DWORD style, DWORD glyphIndex, BOOL bitmap) {
    int rec, set;
    return pdev->pSoftFonts && Find(pdev, name, id, style, glyphIndex, bitmap, rec, set);
}

BOOL Rdr_AddSoftFont(RDR_PDEV* pdev, LPCSTR name, DWORD id, DWORD style, DWORD glyphIndex, int record, BOOL bitmap) {
    // Cleared before the first thing that can fail. After a failure iCurSoftFont stays -1, which
    // is how Rdr_DownloadRun tells "no record" from "new record" when the selection returns FALSE.
    pdev->iCurSoftFont = pdev->iCurGlyphSet = -1;
    if (!pdev->pSoftFonts) return FALSE;
    auto* item = static_cast<GlyphSetItem*>(GlobalAlloc(GPTR, sizeof(GlyphSetItem)));
    if (!item) return FALSE;
    item->dwKey = bitmap ? id : 0;
    item->dwStyle = style;
    item->bGlyphIndex = bitmap ? 0 : glyphIndex;
    if (record >= 0) {  // one more set in a record of that name
        if (record >= pdev->nSoftFonts) {
            GlobalFree(item);
            return FALSE;
        }
        SoftFontRecord& r = Records(pdev)[record];
        // The array grows by one pointer for each new set. Only the old array is freed after the
        // copy; the sets it pointed to live on in the new one.
        void** grown = static_cast<void**>(GlobalAlloc(GPTR, sizeof(void*) * (r.nGlyphSets + 1u)));
        if (!grown) {
            GlobalFree(item);
            return FALSE;
        }
        if (r.ppGlyphSets) {
            std::memcpy(grown, r.ppGlyphSets, sizeof(void*) * r.nGlyphSets);
            GlobalFree(r.ppGlyphSets);
        }
        grown[r.nGlyphSets] = item;
        r.ppGlyphSets = grown;
        pdev->iCurSoftFont = static_cast<SHORT>(record);
        pdev->iCurGlyphSet = static_cast<SHORT>(r.nGlyphSets);
        ++r.nGlyphSets;
        return TRUE;
    }
    // Allocated before the ring is touched, so running out of memory here drops no older font.
    void** sets = static_cast<void**>(GlobalAlloc(GPTR, sizeof(void*)));
    if (!sets) {
        GlobalFree(item);
        return FALSE;
    }
    if (pdev->nSoftFonts >= RDR_SOFT_FONT_MAX) {
        // The ring is full: the oldest record gives its place.
        SoftFontRecord& old = Records(pdev)[pdev->iSoftFontNext];
        for (int j = 0; j < old.nGlyphSets; ++j) {
            // The printer's copy is removed by name, so this must come before the record is
            // zeroed.
            XL_RemoveFont(pdev, old.szName);
            if (old.ppGlyphSets && old.ppGlyphSets[j]) GlobalFree(old.ppGlyphSets[j]);
        }
        if (old.ppGlyphSets) GlobalFree(old.ppGlyphSets);
        std::memset(&old, 0, sizeof old);
    } else if (pdev->nSoftFonts >= Capacity(pdev)) {
        auto* grown = static_cast<SoftFontRecord*>(GlobalAlloc(GPTR, sizeof(SoftFontRecord) * (pdev->nSoftFonts + 1u)));
        if (!grown) {
            GlobalFree(sets);
            GlobalFree(item);
            return FALSE;
        }
        // The records are copied as plain bytes, which hands their glyph-set arrays to the new
        // block. Only the block itself is freed; freeing the arrays as well would leave the copies
        // pointing at released memory.
        std::memcpy(grown, pdev->pSoftFonts, sizeof(SoftFontRecord) * pdev->nSoftFonts);
        GlobalFree(pdev->pSoftFonts);
        pdev->pSoftFonts = grown;
    }
    SoftFontRecord& r = Records(pdev)[pdev->iSoftFontNext];
    std::memset(r.szName, 0, sizeof r.szName);
    std::strncpy(r.szName, name, RDR_SOFT_FONT_NAME_SIZE - 1);
    r.nGlyphSets = 1;
    r.ppGlyphSets = sets;
    sets[0] = item;
    pdev->iCurSoftFont = static_cast<SHORT>(pdev->iSoftFontNext);
    pdev->iCurGlyphSet = 0;
    // Once the ring is full the count stays at its maximum and only the next place moves on,
    // wrapping to 0 after the last record. That place then holds the oldest font, the one the next
    // call evicts.
    if (pdev->nSoftFonts < RDR_SOFT_FONT_MAX) ++pdev->nSoftFonts;
    pdev->iSoftFontNext = static_cast<WORD>((pdev->iSoftFontNext + 1) % RDR_SOFT_FONT_MAX);
    return TRUE;
}

// TRUE means the font was already recorded, so its header must not be sent again. FALSE covers
// both a font recorded just now, whose header is due, and a failure; iCurSoftFont tells the two
// apart.
BOOL Rdr_SelectSoftFont(RDR_PDEV* pdev, LPCSTR name, DWORD id, DWORD style, DWORD glyphIndex, BOOL bitmap) {
    int rec, set;
    if (pdev->pSoftFonts && Find(pdev, name, id, style, glyphIndex, bitmap, rec, set)) {
        pdev->iCurSoftFont = static_cast<SHORT>(rec);
        pdev->iCurGlyphSet = static_cast<SHORT>(set);
        return TRUE;
    }
    Rdr_AddSoftFont(pdev, name, id, style, glyphIndex, bitmap && rec >= 0 ? rec : -1, bitmap);
    return FALSE;
}

BOOL Rdr_MarkGlyphSent(RDR_PDEV* pdev, WORD code, BOOL testOnly) {
    if (!pdev->pSoftFonts || pdev->nSoftFonts == 0 || pdev->iCurSoftFont < 0 || pdev->iCurSoftFont >= pdev->nSoftFonts)
        return FALSE;
    GlyphSetItem* g = SetOf(Records(pdev)[pdev->iCurSoftFont], pdev->iCurGlyphSet);
    if (!g) return FALSE;
    // One bit for each 16-bit code, highest bit first. Code 65 lies in word 2 at position 1, which
    // is the mask 1 << 30. FALSE without testOnly means the bit has just been set, so the caller
    // has to send the character now or it will be missing from then on.
    const DWORD bit = 1u << (31 - (code % 32));
    if (g->adwSent[code / 32] & bit) return TRUE;
    if (!testOnly) g->adwSent[code / 32] |= bit;
    return FALSE;
}

// ---- font file tables ----

BOOL Rdr_FindFontTable(const RdrFontFile& f, const char* tag, DWORD* offset, DWORD* length) {
    *offset = *length = 0;
    // Both results stay zero on every FALSE return. Rdr_WriteGtSegment relies on this: it ignores
    // the return value and takes a length of zero as "table absent".
    if (!Inside(f, f.face, 12)) return FALSE;
    const WORD count = Be16(f.image + f.face + 4);
    if (!Inside(f, uint64_t(f.face) + 12, 16u * count)) return FALSE;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* e = f.image + f.face + 12 + 16 * i;
        if (std::memcmp(e, tag, 4) != 0) continue;
        // An entry has 16 bytes: tag, checksum, place, length. The place counts from the start of
        // the file and not from the face, so it is used without adding f.face, in collections too.
        const DWORD at = Be32(e + 8), len = Be32(e + 12);
        if (!Inside(f, at, len)) return FALSE;
        *offset = at;
        *length = len;
        return TRUE;
    }
    return FALSE;
}

DWORD Rdr_FindCollectionFace(const IFIMETRICS* ifi, const BYTE* image, DWORD size) {
    RdrFontFile whole{image, size, 0};
    if (!Inside(whole, 0, 12)) return 0;
    // A collection starts with a 12-byte header whose last four bytes are the number of faces,
    // followed by one 4-byte place for each. At most 28 faces are looked at. The result goes into
    // RdrFontFile::face; when no name matches it is the first face.
    const DWORD faces = Be32(image + 8);
    const DWORD considered = faces < 28 ? faces : 28;
    if (!Inside(whole, 12, 4 * considered)) return 0;
    const DWORD first = considered ? Be32(image + 12) : 0;
    const WCHAR* want =
        ifi ? reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFamilyName) : nullptr;
    size_t wantLen = 0;
    if (want)
        while (wantLen < 32 && want[wantLen]) ++wantLen;
    const BYTE cs = ifi ? ifi->jWinCharSet : 0;
    // Picks the language of the name record to compare. Some languages count for every character
    // set, others for one: Japanese (0x0411) is taken for character set 128 only, and US English
    // (0x0409) for character set 0 only.
    auto accepted = [cs](WORD lang) {
        static const WORD always[] = {0x0407, 0x0C0A, 0x040C, 0x0410, 0x0405, 0x040E, 0x0415, 0x0816,
                                      0x041B, 0x0406, 0x040B, 0x0413, 0x0814, 0x0418, 0x041D};
        for (WORD a : always)
            if (a == lang) return true;
        switch (cs) {
            case 0: return lang == 0x0409 || lang == 0x0809;
            case 128: return lang == 0x0411;
            case 134: return lang == 0x0804 || lang == 0x1004;
            case 136: return lang == 0x0404 || lang == 0x0C04 || lang == 0x1404;
            case 129:
            case 130: return lang == 0x0412;
            case 177: return lang == 0x040D;
            case 204: return lang == 0x0419;
            case 178: return lang == 0x3801;
            default: return false;
        }
    };
    for (DWORD i = 0; i < considered && want; ++i) {
        const DWORD face = Be32(image + 12 + 4 * i);
        DWORD at, len;
        if (!Rdr_FindFontTable(RdrFontFile{image, size, face}, "name", &at, &len) || len < 6) continue;
        const BYTE* t = image + at;
        const WORD count = Be16(t + 2), strings = Be16(t + 4);
        // The count comes from the file, so each 12-byte record is checked against the table's
        // length before it is read.
        for (WORD r = 0; r < count && 6u + 12u * (r + 1u) <= len; ++r) {
            const BYTE* rec = t + 6 + 12 * r;
            // Only family names (name 1) for Windows (platform 3) in Unicode (encoding 1) are
            // considered; their text is 16-bit units, high byte first, which is why Be16 reads it
            // below.
            if (Be16(rec) != 3 || Be16(rec + 2) != 1 || Be16(rec + 6) != 1 || !accepted(Be16(rec + 4))) continue;
            const DWORD n = Be16(rec + 8) / 2, off = static_cast<DWORD>(strings) + Be16(rec + 10);
            if (uint64_t(off) + 2 * n > len) break;
            // Both names are cut to 32 characters, so longer ones are equal when their first 32
            // characters are. The lengths after the cut must agree as well, or a name that merely
            // begins like the wanted one would match.
            const size_t cut = n < 32 ? n : 32;
            bool same = cut == wantLen;
            for (size_t k = 0; same && k < cut; ++k) same = Be16(t + off + 2 * k) == want[k];
            if (same) return face;
            break;  // the first matching record decides for this face
        }
    }
    return first;
}

DWORD Rdr_WriteGtSegment(RDR_PDEV* pdev, const RdrFontFile& f, BOOL countOnly) {
    DWORD offs[6] = {}, lens[6] = {};
    DWORD total = 0;
    for (int t = 0; t < 6; ++t) {
        Rdr_FindFontTable(f, kGtTags[t], &offs[t], &lens[t]);
        total += RoundUp4(lens[t]);
    }
    // 114 is the 6-byte segment head, the 12-byte font header and six directory entries of 16
    // bytes. Tables of 10 and 7 bytes take 12 and 8 with padding, so the segment counts 134 bytes;
    // its size field says 128, as it leaves out its own head.
    if (countOnly) return 114 + total;
    BYTE head[6] = {'G', 'T'};
    PutBe32(head + 2, 108 + total);
    BYTE table[12] = {};
    if (Inside(f, f.face, 12)) std::memcpy(table, f.image + f.face, 4);  // sfnt version
    PutBe16(table + 4, 6);
    PutBe16(table + 6, 96);  // searchRange as the printer expects it
    if (Inside(f, f.face, 12)) std::memcpy(table + 8, f.image + f.face + 8, 2);  // entrySelector
    PutBe16(table + 10, 0);
    BYTE dir[96] = {};
    DWORD place = 108;
    for (int t = 0; t < 6; ++t) {
        BYTE* e = dir + 16 * t;
        std::memcpy(e, kGtTags[t], 4);
        // An absent table keeps its entry with place and length zero, because the header above
        // announces six. The first table present stands at 108, right after header and directory,
        // and each next one follows the padded end of the one before.
        if (lens[t]) {
            PutBe32(e + 8, place);
            PutBe32(e + 12, lens[t]);
            place += RoundUp4(lens[t]);
        }
    }
    XL_ReadFontHeader(pdev, head, sizeof head);
    XL_ReadFontHeader(pdev, table, sizeof table);
    XL_ReadFontHeader(pdev, dir, sizeof dir);
    for (int t = 0; t < 6; ++t) {
        if (!lens[t]) continue;
        // A table with its zero padding, in pieces the operator can carry.
        const DWORD padded = RoundUp4(lens[t]);
        DWORD done = 0;
        while (done < padded) {
            // 65532 is the largest multiple of four that fits the 16-bit size, so the padding
            // falls into the last piece. A table of 65534 bytes is padded to 65536 and goes as
            // 65532 and 4 bytes; the last piece holds 2 real bytes, and the zeroed buffer supplies
            // the other 2.
            const DWORD piece = padded - done > 65532 ? 65532 : padded - done;
            BYTE* buf = static_cast<BYTE*>(GlobalAlloc(GPTR, piece));
            if (!buf) return 114 + total;
            const DWORD real = done < lens[t] ? (lens[t] - done < piece ? lens[t] - done : piece) : 0;
            std::memcpy(buf, f.image + offs[t] + done, real);
            XL_ReadFontHeader(pdev, buf, static_cast<WORD>(piece));
            GlobalFree(buf);
            done += piece;
        }
    }
    return 114 + total;
}

DWORD Rdr_WriteSoftFontHeader(RDR_PDEV* pdev, LPCSTR name, const RdrFontFile* f, BOOL bitmap, BOOL countOnly) {
    if (countOnly) {
        // The counts follow the writing code below: 7 bytes for attributes and begin operator, 8
        // for the header, 6 for the closing segment and 1 for the end operator. BR adds 10, which
        // makes 32; GC adds 12, which makes 34, and GT comes on top. Change them together.
        if (bitmap) return 32;
        return 34 + (f && f->image ? Rdr_WriteGtSegment(pdev, *f, TRUE) : 0);
    }
    // FontName, FontFormat 0, BeginFontHeader.
    const WORD n = static_cast<WORD>(strnlen(name, RDR_SOFT_FONT_NAME_SIZE));
    XL_WriteUByteArray(pdev, reinterpret_cast<const BYTE*>(name), n);
    XL_WriteAttrId(pdev, XL_ATTR_FONT_NAME);
    XL_WriteUByteAttr(pdev, 0, 0xA9);  // FontFormat
    static const BYTE kBegin = 0x4F, kEnd = 0x51;
    Rdr_WriteBytes(pdev, &kBegin, 1);
    pdev->xl.dwFontBytesSent += 7;
    // The fifth byte tells the printer the kind of font: 254 for bitmaps, 1 for TrueType. It has
    // to agree with the segments that follow and with the class of the characters sent later.
    const BYTE header[8] = {0, 0, 0, 0, static_cast<BYTE>(bitmap ? 254 : 1), 0, 0x04, 0x00};
    XL_ReadFontHeader(pdev, header, sizeof header);
    if (bitmap) {
        // The resolution the bitmaps were made for, horizontal then vertical, as a segment of 4
        // data bytes.
        BYTE br[10] = {'B', 'R', 0, 0, 0, 4};
        PutBe16(br + 6, static_cast<WORD>(Rdr_OemDev(pdev)->nResoH));
        PutBe16(br + 8, static_cast<WORD>(Rdr_OemDev(pdev)->nResoV));
        XL_ReadFontHeader(pdev, br, sizeof br);
    } else {
        if (f && f->image) Rdr_WriteGtSegment(pdev, *f, FALSE);
        const BYTE gc[12] = {'G', 'C', 0, 0, 0, 6, 0, 0, 0xFF, 0xFF, 0, 0};
        XL_ReadFontHeader(pdev, gc, sizeof gc);
    }
    // The null segment ends the list of segments, so it must stay the last one before the end
    // operator.
    const BYTE null[6] = {0xFF, 0xFF, 0, 0, 0, 0};
    XL_ReadFontHeader(pdev, null, sizeof null);
    Rdr_WriteBytes(pdev, &kEnd, 1);
    pdev->xl.dwFontBytesSent += 1;
    return 0;
}

// ---- glyphs ----

void Rdr_FreeTrueTypeCache(void* cache) {
    // The cache owns its copy of the cmap subtable, which has to go before the structure that
    // points to it.
    if (!cache) return;
    auto* c = static_cast<TTFontCache*>(cache);
    if (c->pCmap) GlobalFree(c->pCmap);
    GlobalFree(c);
}

WORD Rdr_CmapLookup(const TTFontCache* c, WORD code) {
    if (!c || !c->pCmap || c->nSegments == 0) return 0;
    WORD look = code;
    if (c->wEncodingId == 2 && code >= 0x7F) {  // Shift-JIS subtable
        const WCHAR w = code;
        BYTE mb[4] = {};
        const int n = WideCharToMultiByte(932, 0, &w, 1, reinterpret_cast<LPSTR>(mb), 4, nullptr, nullptr);
        // Half-width katakana and other one-byte characters use the single byte as it is: U+FF71
        // becomes 0xB1. Two-byte characters put the lead byte in the high half, as the subtable's
        // segments are ordered.
        look = (code >= 0xFF61 && code <= 0xFF9F) || n == 1 ? mb[0] : static_cast<WORD>((mb[0] << 8) | mb[1]);
    } else if (c->wEncodingId == 5 && code >= 0x7F) {  // Wansung
        const WCHAR w = code;
        BYTE mb[4] = {};
        WideCharToMultiByte(CP_ACP, 0, &w, 1, reinterpret_cast<LPSTR>(mb), 4, nullptr, nullptr);
        look = static_cast<WORD>((mb[0] << 8) | mb[1]);
    }
    const BYTE* t = c->pCmap;
    const DWORD len = c->dwCmapLength;
    const DWORD seg = c->nSegments;
    for (DWORD i = 0; i < seg; ++i) {
        const DWORD endAt = c->offEnd + 2 * i, startAt = c->offStart + 2 * i, deltaAt = c->offDelta + 2 * i,
                    rangeAt = c->offDelta + 2 * seg + 2 * i;
        // The range array is the last of the four parallel arrays, so this one check also covers
        // the end, start and delta entries of the same segment.
        if (rangeAt + 2 > len) return 0;
        const WORD end = Be16(t + endAt), start = Be16(t + startAt);
        // Segments are sorted by their end code, so the first one whose end reaches the code
        // either holds it or proves that none does. With segments 0x20-0x7E and 0xA0-0xFF, code
        // 0x90 stops at the second, lies below its start and gives 0.
        if (look > end) continue;
        if (look < start) return 0;
        const WORD delta = Be16(t + deltaAt), range = Be16(t + rangeAt);
        // The sum is meant to wrap at 16 bits: code 0x41 with delta 0xFFE3 gives glyph 0x24.
        if (range == 0) return static_cast<WORD>(look + delta);
        // The range value counts from its own place in the array, not from the start of the
        // subtable. A zero found there means "no glyph" and is returned without the delta, which
        // would otherwise turn it into a real one.
        const DWORD at = rangeAt + range + 2u * (look - start);
        if (at + 2 > len) return 0;
        const WORD g = Be16(t + at);
        return g ? static_cast<WORD>(g + delta) : 0;
    }
    return 0;
}

BOOL Rdr_LocaLookup(TTFontCache* c, const RdrFontFile& f, WORD index, DWORD* offset, DWORD* length) {
    *offset = *length = 0;
    // Looked up once for a font; later calls use the place kept in the cache.
    if (!c->dwLocaOffset) {
        DWORD at, len;
        if (!Rdr_FindFontTable(f, "loca", &at, &len)) return FALSE;
        c->dwLocaOffset = at;
        c->dwLocaLength = len;
    }
    if (index >= c->numGlyphs) return FALSE;
    if (c->indexToLocFormat == 0) {
        // A glyph ends where the next one starts, so entries index and index + 1 are both read:
        // glyph 5 needs seven entries, 14 bytes in the short form. Equal entries give length 0, a
        // glyph without outline such as a space, and still return TRUE.
        if (2ull * (index + 2u) > c->dwLocaLength) return FALSE;
        // The short form stores half the offset: 100 stands for byte 200 of the glyf table.
        const DWORD a = 2u * Be16(f.image + c->dwLocaOffset + 2u * index);
        const DWORD b = 2u * Be16(f.image + c->dwLocaOffset + 2u * index + 2);
        *offset = a;
        *length = static_cast<WORD>(b - a);
    } else {
        if (4ull * (index + 2u) > c->dwLocaLength) return FALSE;
        const DWORD a = Be32(f.image + c->dwLocaOffset + 4u * index),
                    b = Be32(f.image + c->dwLocaOffset + 4u * index + 4);
        if (b < a) return FALSE;
        *offset = a;
        *length = b - a;
    }
    return TRUE;
}

namespace {

// One character's class-1 record and bytes; the glyph bytes are sent (or counted) by the caller.
BOOL SendOutlineChar(RDR_PDEV* pdev, LPCSTR name, const RdrFontFile& f, TTFontCache* c, WORD code, WORD glyph, DWORD at,
                     DWORD len, bool isDefault, bool component, bool useHmtx) {
    // The first values come from the left and right edge of the box in the glyph's own header,
    // which needs 8 bytes to be there. They stand when the hmtx table is not to be used or has no
    // full entry for this glyph.
    WORD lsb = 0, adv = 0;
    if (len >= 8) {
        lsb = Be16(f.image + c->dwGlyfOffset + at + 2);
        adv = Be16(f.image + c->dwGlyfOffset + at + 6);
    }
    if (useHmtx && c->dwHmtxOffset && glyph < c->numberOfHMetrics && 4ull * glyph + 4 <= c->dwHmtxLength) {
        adv = Be16(f.image + c->dwHmtxOffset + 4u * glyph);
        lsb = Be16(f.image + c->dwHmtxOffset + 4u * glyph + 2);
    }
    XlGlyphRecord g{};
    BYTE raw[4];
    // Stored high byte first whatever the processor's order, so the record's two metric fields
    // hold the bytes as the font has them.
    PutBe16(raw, lsb);
    PutBe16(raw + 2, adv);
    std::memcpy(&g.wMetric1, raw, 2);
    std::memcpy(&g.wMetric2, raw + 2, 2);
    g.bComposite = isDefault;
    g.bComponent = component;
    g.wGlyphIndex = glyph;
    return XL_DownloadChar(pdev, name, len ? f.image + c->dwGlyfOffset + at : nullptr, len, code, &g, nullptr, FALSE);
}

}  // namespace

DWORD Rdr_DownloadTrueTypeFont(RDR_PDEV* pdev, FONTOBJ* pfo, LPCSTR name, WORD code, HGLYPH hg, BOOL isDefault,
                               const RdrFontFile& f, BOOL glyphIndex, BOOL countOnly) {
    if (!f.image || !pfo) return 0;
    // The cache hangs on GDI's font object and outlives this call, so the tables are located once
    // and not for each character. Rdr_FreeTrueTypeCache releases it.
    auto* c = static_cast<TTFontCache*>(pfo->pvConsumer);
    if (!c) {
        c = static_cast<TTFontCache*>(GlobalAlloc(GPTR, sizeof(TTFontCache)));
        if (!c) return 0;
        pfo->pvConsumer = c;
    } else if (!c->bTablesRead) {
        c->wEncodingId = 0;
    }
    if (!c->dwCmapOffset) {
        DWORD at, len;
        if (Rdr_FindFontTable(f, "hhea", &at, &len) && len >= 36) c->numberOfHMetrics = Be16(f.image + at + 34);
        if (Rdr_FindFontTable(f, "hmtx", &at, &len)) {
            c->dwHmtxOffset = at;
            c->dwHmtxLength = len;
        }
        if (Rdr_FindFontTable(f, "cmap", &at, &len) && len >= 4) {
            c->dwCmapOffset = at;
            const WORD n = Be16(f.image + at + 2);
            for (WORD i = 0; i < n && 4u + 8u * (i + 1u) <= len && !c->pCmap; ++i) {
                const BYTE* rec = f.image + at + 4 + 8 * i;
                const DWORD sub = Be32(rec + 4);
                // Only format 4 subtables are taken, as Rdr_CmapLookup reads no other, and the
                // first one that passes the checks is used.
                if (uint64_t(sub) + 8 > len || Be16(f.image + at + sub) != 4) continue;
                const DWORD subLen = Be16(f.image + at + sub + 2);
                if (subLen < 16 || uint64_t(sub) + subLen > len) continue;
                const WORD segX2 = Be16(f.image + at + sub + 6);
                if (16u + 4u * segX2 > subLen) continue;  // the four arrays must fit
                c->pCmap = static_cast<BYTE*>(GlobalAlloc(GPTR, subLen));
                if (!c->pCmap) break;
                std::memcpy(c->pCmap, f.image + at + sub, subLen);
                c->dwCmapLength = subLen;
                c->nSegX2 = segX2;
                c->nSegments = segX2 / 2;
                // The end codes start at 14 and are followed by two reserved bytes, hence 16 in
                // the other two. With four segments segX2 is 8: ends at 14, starts at 24, deltas
                // at 32, ranges at 40.
                c->offEnd = 14;
                c->offStart = static_cast<WORD>(16 + segX2);
                c->offDelta = static_cast<WORD>(16 + 2 * segX2);
                c->wEncodingId = Be16(rec + 2);
            }
        }
    }
    if (!c->pCmap) return 0;
    WORD glyph = static_cast<WORD>(code);
    // In a glyph-index run the code already is the glyph. Otherwise the font's own cmap decides,
    // and GDI's handle steps in when the cmap has no glyph for the code.
    if (!glyphIndex) {
        glyph = Rdr_CmapLookup(c, code);
        if (glyph == 0) glyph = static_cast<WORD>(hg);
    }
    if (!c->bTablesRead) {
        c->bTablesRead = 1;
        DWORD at, len;
        if (Rdr_FindFontTable(f, "head", &at, &len) && len >= 54)
            c->indexToLocFormat = Be16(f.image + at + ((len != 56 || f.face) ? len - 4 : 50));
        if (Rdr_FindFontTable(f, "maxp", &at, &len) && len >= 6) c->numGlyphs = Be16(f.image + at + 4);
    }
    if (glyph >= c->numGlyphs) return 0;
    if (!c->dwGlyfOffset) {
        DWORD at, len;
        if (!Rdr_FindFontTable(f, "glyf", &at, &len)) return 0;
        c->dwGlyfOffset = at;
        c->dwGlyfLength = len;
    }
    DWORD at = 0, len = 0;
    if (!Rdr_LocaLookup(c, f, glyph, &at, &len)) return 0;
    // An empty glyph passes without a check of its place, because no byte of it is read. The two
    // comparisons avoid adding place and length, which could wrap.
    if (len && (at > c->dwGlyfLength || len > c->dwGlyfLength - at)) return 0;
    const WORD sendCode = isDefault ? 0xFFFF : code;
    DWORD sent = len;
    if (!countOnly) SendOutlineChar(pdev, name, f, c, sendCode, glyph, at, len, isDefault, false, true);
    // A negative contour count marks a composite glyph; the component list starts after the
    // 10-byte glyph header.
    if (len >= 10 && static_cast<SHORT>(Be16(f.image + c->dwGlyfOffset + at)) < 0) {
        // Composite: each component goes along (its own components are not followed).
        DWORD p = 10;
        for (;;) {
            if (p + 4 > len) break;
            const BYTE* g = f.image + c->dwGlyfOffset + at;
            const WORD flags = Be16(g + p), comp = Be16(g + p + 2);
            // Flags and glyph index take 4 bytes, the two arguments 4 as words or 2 as bytes, then
            // comes an optional scale of 2, 4 or 8 bytes. Flags 0x0021 mean word arguments and
            // another component, so the next one stands 8 bytes on.
            p += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                p += 2;
            else if (flags & 0x0040)
                p += 4;
            else if (flags & 0x0080)
                p += 8;
            // A component outside the tables is left out and the others still go. Components
            // travel under code 0xFFFF and are told apart by their glyph index.
            if (comp < c->numGlyphs) {
                DWORD cat, clen;
                if (Rdr_LocaLookup(c, f, comp, &cat, &clen) &&
                    (!clen || (cat <= c->dwGlyfLength && clen <= c->dwGlyfLength - cat))) {
                    sent += clen;
                    if (!countOnly) SendOutlineChar(pdev, name, f, c, 0xFFFF, comp, cat, clen, false, true, false);
                }
            }
            if (!(flags & 0x0020)) break;
        }
    }
    return sent;
}

DWORD Rdr_DownloadBitmapGlyph(RDR_PDEV* pdev, GLYPHPOS* pos, FONTOBJ* pfo, LPCSTR name, WORD code, BOOL countOnly) {
    HGLYPH hg = pos->hg;
    GLYPHDATA* gd = nullptr;
    if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, reinterpret_cast<PVOID*>(&gd)) != 1 || !gd) return 0;
    pos->pgdf = &gd->gdf;
    GLYPHBITS* gb = gd->gdf.pgb;
    // A glyph without pixels, such as a space, sends nothing and counts as 0 bytes.
    if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0) return 0;
    const DWORD cx = static_cast<DWORD>(gb->sizlBitmap.cx), cy = static_cast<DWORD>(gb->sizlBitmap.cy);
    // Rows are counted in whole 32-bit words: a glyph 33 wide and 10 high needs 2 words a row, 80
    // bytes.
    const DWORD words = (cx + 31) / 32;
    const DWORD size = cy * 4 * words;
    if (countOnly) return size;
    // The padded width must fit 16 bits: 0xFFE0 is 2047 words of 32 pixels, and one pixel more
    // would round up to 65536 and become 0.
    if (cx > 0xFFE0 || cy > 0xFFFF) return 0;
    XlBitmapGlyph b{};
    b.wLeft = static_cast<WORD>(gb->ptlOrigin.x);
    // GDI counts y downwards from the baseline, so a top edge 20 pixels above it is -20 there and
    // goes out as 20.
    b.wTop = static_cast<WORD>(-gb->ptlOrigin.y);
    b.wWidth = static_cast<WORD>(32 * words);
    b.wHeight = static_cast<WORD>(cy);
    b.wSourceWidth = static_cast<WORD>(((cx + 7) / 8) * 8);
    // The rows as GDI keeps them (whole bytes); the writer pads each to whole 32-bit words.
    XL_DownloadChar(pdev, name, gb->aj, size, code, nullptr, &b, TRUE);
    return size;
}

// ---- a run ----

BOOL Rdr_DownloadRun(RDR_PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, GLYPHPOS* glyphs, LPCSTR family, DWORD id,
                     DWORD style, BOOL glyphIndex, BOOL bitmap, CHAR nameOut[RDR_SOFT_FONT_NAME_SIZE]) {
    CHAR name[RDR_SOFT_FONT_NAME_SIZE];
    Rdr_SoftFontName(static_cast<LONG>(id), family, name);
    // An outline font that differs from one already sent under this name only in its style or
    // glyph-index flag gets a name of its own: the printer must never see two headers of one name.
    if (!bitmap && pdev->pSoftFonts && !Rdr_IsSoftFontKnown(pdev, name, id, style, glyphIndex, bitmap)) {
        for (int i = 0; i < pdev->nSoftFonts; ++i)
            if (NameIs(Records(pdev)[i], name)) {
                char suffix[16];
                std::snprintf(suffix, sizeof suffix, "~%02X%u", static_cast<unsigned>(style & 0xFF),
                              glyphIndex ? 1u : 0u);
                // The name is shortened to make room for the suffix and the terminating zero, so
                // the part that tells the fonts apart is never cut.
                const size_t keep = RDR_SOFT_FONT_NAME_SIZE - 1 - std::strlen(suffix);
                if (std::strlen(name) > keep) name[keep] = 0;
                std::strcat(name, suffix);
                break;
            }
    }
    std::memcpy(nameOut, name, RDR_SOFT_FONT_NAME_SIZE);

    RdrFontFile file{};
    if (!bitmap) {
        ULONG size = 0;
        file.image = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(pfo, &size));
        file.size = size;
        // A collection holds several faces; the one GDI realized has to be found, as each has its
        // own table directory.
        if (file.image && size >= 12 && std::memcmp(file.image, "ttcf", 4) == 0)
            file.face = Rdr_FindCollectionFace(FONTOBJ_pifi(pfo), file.image, size);
    }
    IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    const WORD defaultChar = ifi ? ifi->wcDefaultChar : 0;
    const WCHAR* text = pstro->pwszOrg;
    const ULONG n = pstro->cGlyphs;

    // A memory size of 0 switches the accounting off. Otherwise the fonts are dropped here if
    // needed, before the run's font is selected, so that none of the characters this run sends are
    // removed again halfway.
    if (pdev->dwFontMemorySize == 0) {
        pdev->xl.dwFontBytesSent = 0;
    } else {
        DWORD estimate = 0;
        if (!Rdr_IsSoftFontKnown(pdev, name, id, style, glyphIndex, bitmap)) {
            estimate = Rdr_WriteSoftFontHeader(pdev, name, &file, bitmap, TRUE) + 3;
            if (!bitmap)
                estimate += Rdr_DownloadTrueTypeFont(pdev, pfo, name, defaultChar, 0, TRUE, file, glyphIndex, TRUE);
            estimate += 1;
            if (pdev->dwFontMemorySize <= estimate + pdev->xl.dwFontBytesSent) {
                Rdr_RemoveSoftFonts(pdev);
                pdev->xl.dwFontBytesSent = 0;
                estimate = 0;
            }
        }
        estimate += 3;
        for (ULONG i = 0; i < n; ++i) {
            const WORD code = text ? text[i] : static_cast<WORD>(glyphs[i].hg);
            if (Rdr_MarkGlyphSent(pdev, code, TRUE)) continue;
            estimate +=
                bitmap ? Rdr_DownloadBitmapGlyph(pdev, &glyphs[i], pfo, name, code, TRUE)
                       : Rdr_DownloadTrueTypeFont(pdev, pfo, name, code, glyphs[i].hg, FALSE, file, glyphIndex, TRUE);
        }
        // Reaching the limit counts as full: with 1000 bytes of memory, 900 sent and an estimate
        // of 99, the sum is exactly 1000 and the fonts are dropped.
        if (pdev->dwFontMemorySize <= pdev->xl.dwFontBytesSent + 1 + estimate) {
            Rdr_RemoveSoftFonts(pdev);
            pdev->xl.dwFontBytesSent = 0;
        }
    }
    // The header goes out only for a font recorded just now. For outlines the default character
    // follows at once, under code 0xFFFF.
    if (!Rdr_SelectSoftFont(pdev, name, id, style, glyphIndex, bitmap) && pdev->iCurSoftFont >= 0) {
        Rdr_WriteSoftFontHeader(pdev, name, &file, bitmap, FALSE);
        if (!bitmap) {
            Rdr_DownloadTrueTypeFont(pdev, pfo, name, defaultChar, 0, TRUE, file, glyphIndex, FALSE);
            XL_EndChar(pdev);
        }
    }
    for (ULONG i = 0; i < n; ++i) {
        const WORD code = text ? text[i] : static_cast<WORD>(glyphs[i].hg);
        // Marking and testing in one step also skips a character that occurs twice in the same
        // run.
        if (Rdr_MarkGlyphSent(pdev, code, FALSE)) continue;
        if (pdev->iCurSoftFont < 0) break;  // no glyph set: the run goes with its codes only
        if (bitmap)
            Rdr_DownloadBitmapGlyph(pdev, &glyphs[i], pfo, name, code, FALSE);
        else
            Rdr_DownloadTrueTypeFont(pdev, pfo, name, code, glyphs[i].hg, FALSE, file, glyphIndex, FALSE);
    }
    XL_EndChar(pdev);
    return TRUE;
}
