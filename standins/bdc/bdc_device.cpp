// The stand-in of the device-communication library. A device is a text file of the machine root,
// <ZELTOR_ROOT>/bdc/<address>.txt, one record a line (fields separated by '|'):
//   oid|1.3.6.1.4.1.40977.1.1.1.2.1.88.3.1          the device's object identifier
//   option|position|kind|code                        an accessory
//   memory|type    finisher|bits    mediapath|value   fullbleed|value
//   tray|code|size|media|value20|direction|weight|colour|hole|name|custom name|unit|profile no|profile name
//   entry|number|media|weight|colour|hole|name       entrycopies|count (the entries repeated to that count)
//   profile|number|name|colour|unit|weight|code|hole|size|v160|v164   profilecopies|count
//   custom|value4|name|value136|value140
//   tonecurvedef|text   ccdefault|a|b   devlink|t1|t2|t3   rgbdef|name|w1|w2|w3|w4   destdef|name
//   configdef|name   cmprofile|name|kind|class   tonecurve|number|text   config|number|name   screens|8 words
//   fail|EntryPointName                               that entry point answers -1
// Text fields are UTF-8. An address without a file is a device that does not answer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bdc_entry_points.h"
#include "win/types.h"

#include "scripted_device.h"

// The C linkage keeps each exported name unmangled, so an entry point can be looked up by its
// plain name, and the default visibility keeps it exported even when the library is built with
// hidden symbols.
#define BDC_API extern "C" __attribute__((visibility("default")))

namespace {

using standin::Fields;

// Adds scripted failures to the records that All and First deliver. Every entry point builds its
// own Device on the stack, so this file carries no device state from one call to the next.
struct Device : standin::ScriptedDevice {
    bool Fails(const char* entry) const {
        // Several fail lines may stand in one file. The name must match in full, so a line for
        // BdcGetDevFinisherInfo does not affect BdcGetDevFinisherInfo2.
        for (const Fields& f : All("fail"))
            if (f.size() > 1 && f[1] == entry) return true;
        return false;
    }
};

bool Load(const char* address, Device& d) { return standin::LoadDevice("bdc", address, d); }

// The communication block carries the address at byte 8.
bool FromBlock(const void* block, Device& d) {
    // One byte more than is copied, so the address stays terminated even if all 63 bytes are used.
    // The copy has a fixed length, so the block must be readable up to byte 70.
    char address[64] = {};
    std::memcpy(address, static_cast<const BYTE*>(block) + 8, 63);
    return Load(address, d);
}

// A field the line leaves out reads as 0, and so does text that is no number. Short records are
// therefore valid, and the fill functions need no length checks of their own.
LONG Num(const Fields& f, size_t i) { return i < f.size() ? std::atol(f[i].c_str()) : 0; }
std::string Str(const Fields& f, size_t i) { return i < f.size() ? f[i] : std::string(); }

// Copying bytes instead of assigning through a LONG pointer lets a field lie at any offset without
// alignment or aliasing trouble.
void Put32(BYTE* rec, size_t at, LONG v) { std::memcpy(rec + at, &v, 4); }
void Put16(BYTE* rec, size_t at, LONG v) {
    // Unsigned, because object identifier parts can exceed the signed range: 40977 is above 32767
    // but still fits as 0xA011. Only the low 16 bits of larger values are kept.
    const uint16_t s = static_cast<uint16_t>(v);
    std::memcpy(rec + at, &s, 2);
}
void PutText(BYTE* rec, size_t at, size_t size, const std::string& s) {
    // At most size - 1 bytes are copied and no terminator is written. The text ends properly only
    // if the record was zeroed beforehand, which Single does itself and Items leaves to the
    // caller.
    std::memcpy(rec + at, s.data(), s.size() < size - 1 ? s.size() : size - 1);
}
// UTF-8 (ASCII is enough for the tests' texts) as UTF-16 of at most `chars` - 1 units.
void PutWide(BYTE* rec, size_t at, size_t chars, const std::string& s) {
    // The bound leaves the last unit untouched: with chars 64, at most 63 units are written. As in
    // PutText, the terminator must already be in the record.
    for (size_t i = 0; i < s.size() && i + 1 < chars; ++i) {
        // Without the unsigned step, a byte above 0x7F could be sign-extended to a unit such as
        // 0xFFC3 instead of 0x00C3.
        const char16_t c = static_cast<unsigned char>(s[i]);
        std::memcpy(rec + at + 2 * i, &c, 2);
    }
}

// The two-call convention of the item entry points: a count first, then the records.
LONG Items(const void* block, LONG* count, LONG* level, void* buffer, const char* entry, size_t size,
           const std::vector<Fields>& rows, void (*fill)(BYTE*, const Fields&)) {
    // Set before any check, so the level is reported even when the call then fails.
    if (level) *level = 2;
    Device d;
    // The rows were gathered by the entry point already. The device is loaded again here to decide
    // whether it answers at all and whether this entry point is scripted to fail.
    if (!count || !FromBlock(block, d) || d.Fails(entry)) return -1;
    // First call: without a buffer only the number of records is reported, and the incoming count
    // is not looked at.
    if (!buffer) {
        *count = static_cast<LONG>(rows.size());
        return 0;
    }
    // Second call: the incoming count is the room in the buffer, in records. With 5 rows and a
    // count of 3, three records are written, the count stays 3 and the call still succeeds.
    const size_t n = static_cast<size_t>(*count) < rows.size() ? static_cast<size_t>(*count) : rows.size();
    // Records lie size bytes apart, so size must equal the record length the caller uses. Bytes
    // that fill does not set keep their old content. With no rows the loop never runs, which is
    // why fill may be null for such entry points.
    for (size_t i = 0; i < n; ++i) fill(static_cast<BYTE*>(buffer) + i * size, rows[i]);
    *count = static_cast<LONG>(n);
    return 0;
}

// Lets a short file stand for a long list. With 3 rows and a copies line of 7, records 1 to 3 have
// plain names, records 4 to 6 get the suffixes 3 to 5, and record 7 has the plain first name
// again.
std::vector<Fields> Repeated(const Device& d, const char* kind, const char* copies) {
    std::vector<Fields> rows = d.All(kind);
    const Fields* c = d.First(copies);
    if (c && !rows.empty()) {
        // The count replaces the number of rows rather than adding to it: 2 copies of 3 rows gives
        // just the first two, and 0 gives an empty list.
        const size_t want = static_cast<size_t>(Num(*c, 1));
        std::vector<Fields> out;
        for (size_t i = 0; i < want; ++i) {
            Fields f = rows[i % rows.size()];
            // Numbers run from 1 without gaps and replace those in the file, so repeated rows do
            // not share a number.
            if (f.size() > 1) f[1] = std::to_string(i + 1);
            // Names repeat every rows.size() records with a numbered suffix every second round.
            const size_t nameAt = std::string(kind) == "entry" ? 6 : 2;
            // The suffix is the zero-based index, one less than the record number set above. The
            // name positions must match the fields that the entry and profile fill functions read.
            if (f.size() > nameAt && (i / rows.size()) % 2 == 1) f[nameAt] += " " + std::to_string(i);
            out.push_back(f);
        }
        return out;
    }
    // Without a copies line the rows keep their own numbers and names.
    return rows;
}

}  // namespace

BDC_API LONG BdcGetLibVersion(LONG* level, BYTE* version) {
    if (level) *level = 2;
    // The 13 characters, the two written zeros and the literal's own terminator make exactly the
    // 16 bytes copied.
    if (version) std::memcpy(version, "ZELTOR_B 1.00\0\0", 16);
    return 0;
}

BDC_API LONG BdcGetDevCommInfoEx(const char* address, const char* community, LONG* level, BYTE* info) {
    if (level) *level = 2;
    Device d;
    // Takes the address directly, not from a communication block. The record is cleared only after
    // these checks, so a failed call leaves it as it was.
    if (!info || !Load(address, d) || d.Fails("BdcGetDevCommInfoEx")) return -1;
    std::memset(info, 0, 2388);
    Put32(info, 72, 0x5A5A);
    return 0;
}

BDC_API LONG BdcGetDevNameEx2(const BdcCommBlock* block, LONG kind, LONG* level, BYTE* record) {
    if (level) *level = 2;
    Device d;
    if (!record || !FromBlock(block, d) || d.Fails("BdcGetDevNameEx2")) return -1;
    // 836 is 324 plus 256 two-byte parts, so the limit of 256 in the loop below ends exactly at
    // the end of the record.
    std::memset(record, 0, 836);
    // A device without an oid line still succeeds, with a record of zeros.
    if (const Fields* f = d.First("oid")) {
        std::stringstream ss(Str(*f, 1));
        size_t i = 0;
        // The parts go one after another from byte 324. In the identifier shown at the top, 40977
        // is the seventh part and lands at byte 336; the words after the last part stay zero.
        for (std::string part; std::getline(ss, part, '.') && i < 256; ++i)
            Put16(record, 324 + 2 * i, std::atol(part.c_str()));
    }
    return 0;
}

BDC_API LONG BdcGetDevFirmwareVersion2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    // No rows and no fill: a device that answers reports a count of 0 and success, while one that
    // does not answer still gives -1.
    return Items(b, count, level, buffer, "BdcGetDevFirmwareVersion2", 132, {}, nullptr);
}
BDC_API LONG BdcGetDevMemoryCapacity2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    // The result can be ignored here and in the similar entry points below, because Items loads
    // the device again and returns -1 if that fails.
    FromBlock(b, d);
    // The fill functions are passed as plain function pointers, so these lambdas must not capture
    // anything.
    return Items(b, count, level, buffer, "BdcGetDevMemoryCapacity2", 12, d.All("memory"),
                 [](BYTE* r, const Fields& f) { Put32(r, 8, Num(f, 1)); });
}
BDC_API LONG BdcGetDevOptionInfo2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    // The text slot of 64 bytes from 12 ends at 76, the record size, so a code can have up to 63
    // bytes.
    return Items(b, count, level, buffer, "BdcGetDevOptionInfo2", 76, d.All("option"), [](BYTE* r, const Fields& f) {
        Put32(r, 4, Num(f, 1));
        Put32(r, 8, Num(f, 2));
        PutText(r, 12, 64, Str(f, 3));
    });
}
BDC_API LONG BdcGetDevInputTrayInfoEx2(const BdcCommBlock* b, LONG* count, LONG version, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    // Version 2 carries both names: a wide one of 128 units from 172 to 428, then a byte text of
    // 128 up to 556.
    auto v2 = [](BYTE* r, const Fields& f) {
        Put32(r, 4, Num(f, 1));
        Put16(r, 12, Num(f, 2));
        Put32(r, 16, Num(f, 3));
        Put16(r, 20, Num(f, 4));
        Put32(r, 88, Num(f, 5));
        Put32(r, 92, Num(f, 6));
        Put32(r, 96, Num(f, 7));
        Put32(r, 100, Num(f, 8));
        PutWide(r, 172, 128, Str(f, 9));
        PutText(r, 428, 128, Str(f, 10));
    };
    // Version 3 shares the layout up to byte 104, then leaves out both names and carries the
    // profile instead. The profile name comes before its number in the record, although the file
    // lists the number first.
    auto v3 = [](BYTE* r, const Fields& f) {
        Put32(r, 4, Num(f, 1));
        Put16(r, 12, Num(f, 2));
        Put32(r, 16, Num(f, 3));
        Put16(r, 20, Num(f, 4));
        Put32(r, 88, Num(f, 5));
        Put32(r, 92, Num(f, 6));
        Put32(r, 96, Num(f, 7));
        Put32(r, 100, Num(f, 8));
        Put32(r, 180, Num(f, 11));
        PutWide(r, 184, 64, Str(f, 13));
        Put32(r, 312, Num(f, 12));
    };
    // Other versions are refused before Items runs, so in that case neither count nor level is
    // touched.
    if (version != 2 && version != 3) return -1;
    // The record size and the fill function must be chosen together. The unary plus turns each
    // lambda into a function pointer, since two different lambda types have no common type for the
    // conditional.
    return Items(b, count, level, buffer, "BdcGetDevInputTrayInfoEx2", version == 2 ? 556 : 316, d.All("tray"),
                 version == 2 ? +v2 : +v3);
}
BDC_API LONG BdcGetDevOutputTrayInfo2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    return Items(b, count, level, buffer, "BdcGetDevOutputTrayInfo2", 144, {}, nullptr);
}
BDC_API LONG BdcGetDevFinisherInfo2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    return Items(b, count, level, buffer, "BdcGetDevFinisherInfo2", 140, d.All("finisher"),
                 [](BYTE* r, const Fields& f) { Put32(r, 136, Num(f, 1)); });
}
BDC_API LONG BdcGetDevEntryCustomPaper2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    return Items(b, count, level, buffer, "BdcGetDevEntryCustomPaper2", 144, d.All("custom"),
                 [](BYTE* r, const Fields& f) {
                     Put32(r, 4, Num(f, 1));
                     PutText(r, 8, 128, Str(f, 2));
                     Put32(r, 136, Num(f, 3));
                     Put32(r, 140, Num(f, 4));
                 });
}
BDC_API LONG BdcGetDevEntryPaperName2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    // The fill function reads the name from field 6, the last one in the file, but places it ahead
    // of the four numbers. The 128 units from byte 8 end at 264, where those numbers begin.
    return Items(b, count, level, buffer, "BdcGetDevEntryPaperName2", 280, Repeated(d, "entry", "entrycopies"),
                 [](BYTE* r, const Fields& f) {
                     Put32(r, 4, Num(f, 1));
                     PutWide(r, 8, 128, Str(f, 6));
                     Put32(r, 264, Num(f, 2));
                     Put32(r, 268, Num(f, 3));
                     Put32(r, 272, Num(f, 4));
                     Put32(r, 276, Num(f, 5));
                 });
}
BDC_API LONG BdcGetDevPaperProfileInfo2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    // The 64 name units from byte 8 end at 136; the eight numbers from fields 3 to 10 then follow
    // in file order up to 168.
    return Items(b, count, level, buffer, "BdcGetDevPaperProfileInfo2", 168, Repeated(d, "profile", "profilecopies"),
                 [](BYTE* r, const Fields& f) {
                     Put32(r, 4, Num(f, 1));
                     PutWide(r, 8, 64, Str(f, 2));
                     Put32(r, 136, Num(f, 3));
                     Put32(r, 140, Num(f, 4));
                     Put32(r, 144, Num(f, 5));
                     Put32(r, 148, Num(f, 6));
                     Put32(r, 152, Num(f, 7));
                     Put32(r, 156, Num(f, 8));
                     Put32(r, 160, Num(f, 9));
                     Put32(r, 164, Num(f, 10));
                 });
}
BDC_API LONG BdcGetDevCMProfileInfo2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    // There is no number field in this record, so the name starts at byte 4 and its 64 units end
    // at 132.
    return Items(b, count, level, buffer, "BdcGetDevCMProfileInfo2", 140, d.All("cmprofile"),
                 [](BYTE* r, const Fields& f) {
                     PutWide(r, 4, 64, Str(f, 1));
                     Put32(r, 132, Num(f, 2));
                     Put32(r, 136, Num(f, 3));
                 });
}
BDC_API LONG BdcGetDevToneCurveInfo2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    return Items(b, count, level, buffer, "BdcGetDevToneCurveInfo2", 264, d.All("tonecurve"),
                 [](BYTE* r, const Fields& f) {
                     Put32(r, 4, Num(f, 1));
                     PutWide(r, 8, 128, Str(f, 2));
                 });
}
BDC_API LONG BdcGetDevColorConfigInfo2(const BdcCommBlock* b, LONG* count, LONG* level, void* buffer) {
    Device d;
    FromBlock(b, d);
    return Items(b, count, level, buffer, "BdcGetDevColorConfigInfo2", 264, d.All("config"),
                 [](BYTE* r, const Fields& f) {
                     Put32(r, 4, Num(f, 1));
                     PutWide(r, 8, 128, Str(f, 2));
                 });
}

namespace {
// A single record from the device's line of that kind; -1 without one.
LONG Single(const void* b, LONG* level, BYTE* record, size_t size, const char* entry, const char* kind,
            void (*fill)(BYTE*, const Fields&)) {
    if (level) *level = 2;
    Device d;
    if (!record || !FromBlock(b, d) || d.Fails(entry)) return -1;
    // Only the first line of the kind counts; later ones are ignored.
    const Fields* f = d.First(kind);
    // Here a missing line is a failure, whereas the item entry points answer it with a count of 0
    // and success.
    if (!f) return -1;
    // Clearing comes after all checks and before the fill: a failed call leaves the record alone,
    // and the texts get their terminators from these zeros.
    std::memset(record, 0, size);
    fill(record, *f);
    return 0;
}
}  // namespace

BDC_API LONG BdcGetDevMediaPathInfo2(const BdcCommBlock* b, LONG* level, BYTE* r) {
    return Single(b, level, r, 8, "BdcGetDevMediaPathInfo2", "mediapath",
                  [](BYTE* x, const Fields& f) { Put32(x, 4, Num(f, 1)); });
}
BDC_API LONG BdcGetDevFullBleedInfo2(const BdcCommBlock* b, LONG* level, BYTE* r) {
    return Single(b, level, r, 8, "BdcGetDevFullBleedInfo2", "fullbleed",
                  [](BYTE* x, const Fields& f) { Put32(x, 4, Num(f, 1)); });
}
BDC_API LONG BdcGetDevCPRGBDefProfileInfo2(const BdcCommBlock* b, LONG* level, BYTE* r) {
    return Single(b, level, r, 276, "BdcGetDevCPRGBDefProfileInfo2", "rgbdef", [](BYTE* x, const Fields& f) {
        PutWide(x, 4, 128, Str(f, 1));
        // Fields 2 to 5 go to bytes 260 to 275, directly behind the 128 name units, and fill the
        // record of 276 bytes.
        for (int i = 0; i < 4; ++i) Put32(x, 260 + 4 * i, Num(f, 2 + i));
    });
}
BDC_API LONG BdcGetDevCPDestProfileInfo2(const BdcCommBlock* b, LONG* level, BYTE* r) {
    return Single(b, level, r, 260, "BdcGetDevCPDestProfileInfo2", "destdef",
                  [](BYTE* x, const Fields& f) { PutWide(x, 4, 128, Str(f, 1)); });
}
BDC_API LONG BdcGetDevColorConfigDefInfo2(const BdcCommBlock* b, LONG* level, BYTE* r) {
    return Single(b, level, r, 260, "BdcGetDevColorConfigDefInfo2", "configdef",
                  [](BYTE* x, const Fields& f) { PutWide(x, 4, 128, Str(f, 1)); });
}
BDC_API LONG BdcGetDevToneCurveDefInfo2(const BdcCommBlock* b, LONG selector, LONG* level, BYTE* r) {
    // The selector does not influence the answer: each value gets the same line. The text may have
    // up to 511 units, as 512 units from byte 4 end at 1028.
    return Single(b, level, r, 1028, "BdcGetDevToneCurveDefInfo2", "tonecurvedef",
                  [](BYTE* x, const Fields& f) { PutWide(x, 4, 512, Str(f, 1)); });
}
BDC_API LONG BdcGetDevCCDefaultInfo2(const BdcCommBlock* b, LONG selector, LONG* level, BYTE* r) {
    return Single(b, level, r, 12, "BdcGetDevCCDefaultInfo2", "ccdefault", [](BYTE* x, const Fields& f) {
        Put32(x, 4, Num(f, 1));
        Put32(x, 8, Num(f, 2));
    });
}
BDC_API LONG BdcGetCPDevLinkInfo2(const BdcCommBlock* b, LONG selector, LONG* level, BYTE* r) {
    // Three slots of 256 bytes each, at 4, 260 and 516, end at 772. A text left out of the line
    // comes back empty.
    return Single(b, level, r, 772, "BdcGetCPDevLinkInfo2", "devlink", [](BYTE* x, const Fields& f) {
        PutWide(x, 4, 128, Str(f, 1));
        PutWide(x, 260, 128, Str(f, 2));
        PutWide(x, 516, 128, Str(f, 3));
    });
}
BDC_API LONG BdcGetDevEngineScreenInfo2(const BdcCommBlock* b, LONG selector, LONG* level, BYTE* r) {
    return Single(b, level, r, 36, "BdcGetDevEngineScreenInfo2", "screens", [](BYTE* x, const Fields& f) {
        // Words missing from a shorter line become 0, and words after the eighth are ignored.
        for (int i = 0; i < 8; ++i) Put32(x, 4 + 4 * i, Num(f, 1 + i));
    });
}

// Entry points the driver binds but never calls.
#define BDC_UNUSED(name) \
    BDC_API LONG name() { return -1; }
// These need no parameters to be found, since a C symbol name does not contain them. A build with
// BDC_INCOMPLETE defined lacks BdcGetDevToneCurveInfo, so looking up that name in the library
// fails.
BDC_UNUSED(BdcGetDevIpAddress)
BDC_UNUSED(BdcGetDevCommInfo)
BDC_UNUSED(BdcGetDevName)
BDC_UNUSED(BdcGetDevNameEx)
BDC_UNUSED(BdcGetDevMemoryCapacity)
BDC_UNUSED(BdcGetDevFirmwareVersion)
BDC_UNUSED(BdcGetDevOptionInfo)
BDC_UNUSED(BdcGetDevInputTrayInfo)
BDC_UNUSED(BdcGetDevInputTrayInfoEx)
BDC_UNUSED(BdcGetDevEntryPaperName)
BDC_UNUSED(BdcGetDevEntryCustomPaper)
BDC_UNUSED(BdcGetDevPaperProfileInfo)
BDC_UNUSED(BdcGetDevOutputTrayInfo)
BDC_UNUSED(BdcGetDevMediaPathInfo)
BDC_UNUSED(BdcGetDevFinisherInfo)
BDC_UNUSED(BdcGetDevStatus)
BDC_UNUSED(BdcBeginDevEventNotify)
BDC_UNUSED(BdcEndDevEventNotify)
BDC_UNUSED(BdcBeginNotifyPrint)
BDC_UNUSED(BdcGetDevJobHistoryList)
BDC_UNUSED(BdcEndNotifyPrint)
BDC_UNUSED(BdcBeginNotifyJobCompletion)
BDC_UNUSED(BdcGetReceiveAddress)
BDC_UNUSED(BdcEndNotifyJobCompletion)
BDC_UNUSED(BdcGetDevFullBleedInfo)
BDC_UNUSED(BdcGetDevToneCurveDefInfo)
BDC_UNUSED(BdcGetDevCCDefaultInfo)
BDC_UNUSED(BdcGetCPDevLinkInfo)
BDC_UNUSED(BdcGetDevCPRGBDefProfileInfo)
BDC_UNUSED(BdcGetDevCPDestProfileInfo)
BDC_UNUSED(BdcGetDevColorConfigDefInfo)
BDC_UNUSED(BdcGetDevCMProfileInfo)
#ifndef BDC_INCOMPLETE
BDC_UNUSED(BdcGetDevToneCurveInfo)
#endif
BDC_UNUSED(BdcGetDevColorConfigInfo)
BDC_UNUSED(BdcGetDevEngineScreenInfo)
BDC_UNUSED(BdcGetDevName2)
BDC_UNUSED(BdcGetDevInputTrayInfo2)
BDC_UNUSED(BdcGetDevStatus2)
BDC_UNUSED(BdcGetDevJobHistoryList2)
