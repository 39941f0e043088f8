// Enhanced metafiles behind HENHMETAFILE: the file's bytes, checked record by record when they come in.
// Not part of the Windows surface.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "../gdi/gdi_objects.h"
#include "win/gdi.h"

namespace plat::emf {

struct MetaFileObject : gdi::GdiObject {
    static constexpr gdi::ObjKind kKind = gdi::ObjKind::EnhMetaFile;
    gdi::ObjKind kind() const override { return kKind; }
    std::vector<BYTE> bytes;       // up to and with the EOF record
    ENHMETAHEADER header{};        // zero past the header's own size
    std::vector<size_t> records;   // offset of each record
    UINT played = 0, skipped = 0;  // of the last play
    // The records the last play left out, in order: their type and why (a last-error code).
    std::vector<std::pair<DWORD, DWORD>> leftOut;
};

// Checks a metafile's bytes (header, every record's size and place, the EOF record) and makes the
// object; false with a message saying what is wrong.
bool Parse(const BYTE* data, size_t size, MetaFileObject& out, std::string& why);

// Plays a bitmap record (emf_bitmaps.cpp) of `size` bytes onto the DC; false when it is damaged or its
// drawing fails. `known` is false for a record of another kind (nothing is done then).
bool PlayBitmapRecord(HDC dc, const BYTE* data, size_t size, bool& known);

// Plays a text record (font creation, text runs, justification): 1 played, 0 damaged or not drawn, -1
// not a text record. A font the record makes is handed back with its table index, for the caller's table.
int PlayTextRecord(HDC dc, const BYTE* record, size_t size, DWORD& fontIndex, HGDIOBJ& font);

}  // namespace plat::emf
