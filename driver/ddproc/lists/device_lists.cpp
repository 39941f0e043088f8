// The device paper and colour lists: entry paper names, paper profiles, custom papers, full-bleed
// postcards and the colour configuration, each through a query of its own.
#include "device_list_records.h"

#include <cstring>

#include "bdc/bdc_client.h"
#include "dd_module.h"
#include "model_data.h"
#include "win/strings.h"

namespace {

// Codes and names for the entry paper list alone. The profile export takes its weights, colours,
// holes and sizes from BdcTables(), so a row added here doesn't reach it.
const CodeName kEntryMedia[] = {{1, "Plain"},       {24, "Fine"},     {88, "CoatedA"},     {89, "CoatedB"},
                                {97, "BookNews"},   {98, "Embossed"}, {99, "BlankInsert"}, {40, "Envelope"},
                                {113, "Embossed1"}, {-1, ""}};
// Rows run by rising weight, not by code: 18 comes first and 0 third. The code therefore can't
// serve as an index and has to be looked up.
const CodeName kEntryWeights[] = {{18, "Weight40_49"},
                                  {17, "Weight50_61"},
                                  {0, "Weight62_71"},
                                  {33, "Weight72_91"},
                                  {34, "Weight92_130"},
                                  {35, "Weight131_161"},
                                  {36, "Weight162_209"},
                                  {37, "Weight210_244"},
                                  {38, "Weight245_300"},
                                  {65, "Weight301_350"},
                                  {-1, ""}};
const CodeName kEntryColours[] = {{1, "White"}, {2, "Clear"}, {3, "Yellow"}, {4, "Pink"},
                                  {5, "Blue"},  {6, "Green"}, {-1, ""}};
const CodeName kEntryHoles[] = {{0, "Punch_OFF"}, {1, "Punch_ON"}, {-1, ""}};
// Holds nothing but the closing row. Paper profiles pass their code and weight unit through it, so
// neither has a named value of its own.
const CodeName kOneRow[] = {{-1, ""}};

// Deduces the row count from the array, closing row included, so a table can grow without any
// count being edited.
template <size_t N>
const char* Name(const CodeName (&table)[N], LONG code) {
    return MapCodeToName(table, N, code);
}

// Copies the bytes instead of casting the pointer, because a record is a plain byte buffer with no
// promised alignment. The caller must keep at + 4 within the record size.
LONG Read32(const BYTE* p, size_t at) {
    LONG v;
    std::memcpy(&v, p + at, 4);
    return v;
}

// Clears the whole field first, so a null text gives an empty string and no old bytes remain
// behind a short one. Longer text is cut to size - 1 characters plus the terminator.
void CopyName(CHAR* out, size_t size, const char* text) {
    std::memset(out, 0, size);
    if (text) lstrcpynA(out, text, static_cast<int>(size));
}

// One query over the library beside this one, closed at the end of the scope.
class Query {
public:
    // A null address, an unknown module folder or a failed open all leave get() null, so every
    // user tests it before reading.
    Query(LPCSTR address, LPCSTR community) {
        WCHAR folder[MAX_PATH];
        if (address && GetBdcModuleFolder(folder)) q_ = OpenBdcQuery(address, community, folder);
    }
    ~Query() { CloseBdcQuery(q_); }
    // The destructor closes the handle, so a copy would close the same query twice.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    BdcQuery* get() const { return q_; }

private:
    BdcQuery* q_ = nullptr;
};

}  // namespace

// Fills items with one entry per distinct paper name. The caller must provide room for
// kMaxEntryPaperNames items, since no capacity is passed in.
DRVEXPORT BOOL WINAPI DDProc_EntryPaperNameStatus(LPCSTR address, LONG* count, EntryPaperItem* items,
                                                  LPCSTR community) {
    if (!address || !count || !items || !community) return FALSE;
    *count = 0;
    Query q(address, community);
    if (!q.get()) return FALSE;
    BdcItems records;
    // A failed read still returns TRUE, with the count already set to 0, so callers see it as an
    // empty list. FALSE is kept for missing arguments or a query that didn't open.
    if (!ReadBdcItems(q.get(), kBdcGetDevEntryPaperName2, 280, 0, records, false)) return TRUE;
    LONG written = 0;
    for (LONG r = 0; r < records.count && written < kMaxEntryPaperNames; ++r) {
        const BYTE* rec = records.at(r);
        WCHAR name[128];
        // The name fills 128 wide characters, bytes 8 to 263, which is why the media code follows
        // at 264. The last code, at 276, ends the 280-byte record.
        CopyWide(name, 128, rec + 8, 128);
        bool seen = false;
        // The first record with a name wins and later ones are dropped without using a slot: A, B,
        // A gives two items, and A keeps the number of its first record.
        for (LONG i = 0; i < written && !seen; ++i) seen = lstrcmpW(items[i].szName, name) == 0;
        if (seen) continue;
        EntryPaperItem& item = items[written++];
        std::memset(&item, 0, sizeof item);
        wsprintfA(item.szNumber, "%d", Read32(rec, 4));
        std::memcpy(item.szName, name, sizeof name);
        CopyName(item.szMedia, 32, Name(kEntryMedia, Read32(rec, 264)));
        CopyName(item.szWeight, 32, Name(kEntryWeights, Read32(rec, 268)));
        CopyName(item.szColor, 32, Name(kEntryColours, Read32(rec, 272)));
        CopyName(item.szHole, 32, Name(kEntryHoles, Read32(rec, 276)));
    }
    *count = written;
    return TRUE;
}

DRVEXPORT BOOL WINAPI DDProc_PaperProFileStatus(LPCSTR address, LONG* count, PaperProfileItem* items,
                                                LPCSTR community) {
    if (!address || !count || !items || !community) return FALSE;
    *count = 0;
    Query q(address, community);
    if (!q.get()) return FALSE;
    BdcItems records;
    // The loop below has no bound of its own, so kMaxPaperProfiles, passed here as the cap, is
    // what keeps it inside the caller's array.
    if (!ReadBdcItems(q.get(), kBdcGetDevPaperProfileInfo2, 168, kMaxPaperProfiles, records, true)) return TRUE;
    const BdcCodeTables& t = BdcTables();
    for (LONG r = 0; r < records.count; ++r) {
        const BYTE* rec = records.at(r);
        PaperProfileItem& item = items[r];
        std::memset(&item, 0, sizeof item);
        item.nNumber = Read32(rec, 4);
        CopyWide(item.szName, 64, rec + 8, 64);
        CopyName(item.szCode, 32, Name(kOneRow, Read32(rec, 148)));
        CopyName(item.szWeight, 32, MapCodeToName(t.weights, t.weightCount, Read32(rec, 144)));
        CopyName(item.szWeightUnit, 32, Name(kOneRow, Read32(rec, 140)));
        CopyName(item.szColor, 32, MapCodeToName(t.colours, t.colourCount, Read32(rec, 136)));
        CopyName(item.szHole, 32, MapCodeToName(t.holes, t.holeCount, Read32(rec, 152)));
        CopyName(item.szPaperSize, 32, MapCodeToName(t.sizes, t.sizeCount, Read32(rec, 156)));
        item.nValue164 = Read32(rec, 164);
        item.nValue160 = Read32(rec, 160);
    }
    *count = records.count;
    return TRUE;
}

// Here count works both ways: on entry it is the capacity of items, on return the number filled.
// It must be set before the call, and a negative value is refused.
DRVEXPORT BOOL WINAPI DDProc_InfinitePaperStatus(LPCSTR address, LONG* count, InfinitePaperItem* items,
                                                 LPCSTR community) {
    if (!address || !count || !items || *count < 0) return FALSE;
    // Saved before the reset below, which would otherwise lose the capacity.
    const LONG room = *count;
    *count = 0;
    Query q(address, community);
    if (!q.get()) return FALSE;
    BdcItems records;
    if (!ReadBdcItems(q.get(), kBdcGetDevEntryCustomPaper2, 144, room, records, false)) return TRUE;
    LONG written = 0;
    for (LONG r = 0; r < records.count && written < room; ++r) {
        const BYTE* rec = records.at(r);
        InfinitePaperItem& item = items[written++];
        std::memset(&item, 0, sizeof item);
        // Takes 127 of the 128 bytes that lie between offset 8 and the value at 136. The memset
        // above supplies the zero after them.
        std::memcpy(item.szName, rec + 8, 127);
        item.nValue136 = Read32(rec, 136);
        item.nValue140 = Read32(rec, 140);
        item.nValue4 = Read32(rec, 4);
    }
    *count = written;
    return TRUE;
}

// TRUE only when the record was read and its value at offset 4 is 2. FALSE therefore covers a
// failed query as well as any other value.
DRVEXPORT BOOL WINAPI DDProc_FBPostCardStatus(LPCSTR address, LPCSTR community) {
    if (!address) return FALSE;
    Query q(address, community);
    if (!q.get()) return FALSE;
    BYTE record[8];
    return ReadBdcSingle(q.get(), kBdcGetDevFullBleedInfo2, record, sizeof record, -1, false) && Read32(record, 4) == 2;
}

// Fills config part by part and never clears it. After a FALSE the parts read earlier stay
// written, and parts the model lacks keep whatever the caller put there, so the caller should
// initialise the structure.
DRVEXPORT BOOL WINAPI DDProc_ColorConfigStatus(LPCSTR address, DeviceColorConfig* config, LPCSTR community) {
    if (!address || !config) return FALSE;
    // Read by name: the packed model record leaves these members unaligned.
    const ModelData* model = DdModel();
    const bool devLink = model && model->CCD_RGBDevLink == 1;
    const bool entryConf = model && model->EntryColorConf == 1;
    // Each part through a query of its own; the first that fails ends the export.
    auto single = [&](int entry, size_t size, LONG selector, auto&& store) {
        Query q(address, community);
        if (!q.get()) return false;
        // Sized for the largest single record requested below, the tone curve default: 4 bytes
        // plus 512 wide characters. A larger request needs a larger buffer.
        BYTE record[1028];
        if (!ReadBdcSingle(q.get(), entry, record, size, selector, true)) return false;
        store(record);
        return true;
    };
    auto items = [&](int entry, LONG cap, auto&& store) {
        Query q(address, community);
        if (!q.get()) return false;
        BdcItems records;
        // Profile records end after the class at 136, hence 140 bytes. The other two lists have a
        // number at 4 and 128 wide characters from 8, hence 264.
        if (!ReadBdcItems(q.get(), entry, entry == kBdcGetDevCMProfileInfo2 ? 140 : 264, cap, records, true))
            return false;
        store(records);
        return true;
    };
    if (!single(kBdcGetDevToneCurveDefInfo2, 1028, 1,
                [&](const BYTE* r) { CopyWide(config->szToneCurveDefault, 512, r + 4, 512); }))
        return FALSE;
    if (!single(kBdcGetDevCCDefaultInfo2, 12, 1, [&](const BYTE* r) {
            config->nColorConversionDefaults[0] = Read32(r, 4);
            config->nColorConversionDefaults[1] = Read32(r, 8);
        }))
        return FALSE;
    if (devLink && !single(kBdcGetCPDevLinkInfo2, 772, 1, [&](const BYTE* r) {
            // Three names of 256 bytes each follow the first 4 bytes. The last starts at 516 and
            // ends at 772, the record size.
            for (int i = 0; i < 3; ++i) CopyWide(config->szDeviceLinks[i], 128, r + 4 + 256 * i, 128);
        }))
        return FALSE;
    if (!single(kBdcGetDevCPRGBDefProfileInfo2, 276, -1, [&](const BYTE* r) {
            CopyWide(config->szRgbDefaultProfile, 128, r + 4, 128);
            for (int i = 0; i < 4; ++i) config->nRgbDefaultValues[i] = Read32(r, 260 + 4 * i);
        }))
        return FALSE;
    if (!single(kBdcGetDevCPDestProfileInfo2, 260, -1,
                [&](const BYTE* r) { CopyWide(config->szDestinationProfile, 128, r + 4, 128); }))
        return FALSE;
    if (entryConf && !single(kBdcGetDevColorConfigDefInfo2, 260, -1,
                             [&](const BYTE* r) { CopyWide(config->szColorConfigDefault, 128, r + 4, 128); }))
        return FALSE;
    if (!items(kBdcGetDevCMProfileInfo2, 0, [&](const BdcItems& rs) {
            LONG counts[3] = {};
            for (LONG i = 0; i < rs.count; ++i) {
                const BYTE* r = rs.at(i);
                const LONG kind = Read32(r, 132), cls = Read32(r, 136);
                // Sorts profiles by the pair of kind and class: (1, 6) goes to list 0, (4, 6) to
                // list 1 and (3, 0) to list 2. Any other pair gives -1 and is skipped, as are
                // names beyond the 50th in a list.
                const int list = kind == 1 && cls == 6 ? 0 : kind == 4 && cls == 6 ? 1 : kind == 3 && cls == 0 ? 2 : -1;
                if (list < 0 || counts[list] >= 50) continue;
                CopyWide(config->profiles[list].szNames[counts[list]++], 64, r + 4, 64);
            }
            for (int l = 0; l < 3; ++l) config->profiles[l].nCount = counts[l];
        }))
        return FALSE;
    // The cap of 50 is the only limit on the index into toneCurves, so it must not exceed that
    // array. The same holds for the 8 configs below.
    if (!items(kBdcGetDevToneCurveInfo2, 50, [&](const BdcItems& rs) {
            for (LONG i = 0; i < rs.count; ++i) {
                config->toneCurves[i].nNumber = Read32(rs.at(i), 4);
                CopyWide(config->toneCurves[i].szText, 512, rs.at(i) + 8, 128);
            }
            config->nToneCurveCount = rs.count;
        }))
        return FALSE;
    if (entryConf && !items(kBdcGetDevColorConfigInfo2, 8, [&](const BdcItems& rs) {
            for (LONG i = 0; i < rs.count; ++i) {
                config->configs[i].nNumber = Read32(rs.at(i), 4);
                CopyWide(config->configs[i].szName, 128, rs.at(i) + 8, 128);
            }
            config->nConfigCount = rs.count;
        }))
        return FALSE;
    // The last part decides the result: eight values from offset 4 to the end of the 36-byte
    // record.
    return single(kBdcGetDevEngineScreenInfo2, 36, 1, [&](const BYTE* r) {
        for (int i = 0; i < 8; ++i) config->nEngineScreens[i] = Read32(r, 4 + 4 * i);
    });
}
