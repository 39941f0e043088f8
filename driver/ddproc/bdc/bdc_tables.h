// The tables of the device-communication client (bdc_tables.cpp).
#pragma once
#include <cstddef>

#include "bdc_client.h"

// Which codes a media type row compares.
#define MEDIA_ROW_MATCH_MEDIA 1
#define MEDIA_ROW_MATCH_COLOUR 2
struct MediaTypeRow {
    LONG flags;  // MEDIA_ROW_MATCH_ bits: which codes the row compares
    LONG media;
    LONG colour;
    const char* name;
};
struct BdcCandidate {
    const char* valueName;
    DWORD family, accessory, finisher, memory, mediaPath;
};
struct BdcOption {
    const char* name;
    const BdcCandidate* candidates;
    size_t count;
};
struct BdcFamilyRow {
    const char* oid;
    DWORD bit;
};
struct BdcAccessoryRow {
    LONG position, kind;
    const char* code;
    LONG expected;
    DWORD bit;
};
struct BdcMaskRow {
    DWORD mask;  // the finisher's capability bits, or the media-path value
    DWORD bit;
};
struct BdcTableSet {
    BdcCodeTables codes;
    const CodeName* trays;
    size_t trayCount;
    const CodeName* directions;
    size_t directionCount;
    const CodeName* weightUnits;
    size_t weightUnitCount;
    const MediaTypeRow* media;
    size_t mediaCount;
    const BdcOption* options;
    size_t optionCount;
    const BdcFamilyRow* families;
    size_t familyCount;
    const BdcAccessoryRow* accessories;
    size_t accessoryCount;
    const BdcMaskRow* finishers;
    size_t finisherCount;
    const BdcMaskRow* mediaPaths;
    size_t mediaPathCount;
};
const BdcTableSet& BdcTableData();
