// The constraint engine's fields of the page work area and the record fields it reads there.
#pragma once
#include "constraints/constraint_engine.h"
#include "device_options.h"
#include "sheet_session.h"
#include "win/types.h"

struct PerPageList;

// Fields of a per-page entry (1,236 bytes) the engine reads and writes.
#define PP_PRINT_TYPE 66
#define PP_PAPER_SOURCE 70
#define PP_FEED_DIRECTION 74
#define PP_STAPLE 78
#define PP_STAPLE_WIDTH 80
#define PP_HOLE_PUNCH 84
#define PP_STAPLE_END 86
#define PP_TAB_PAPER 90
#define PP_ENTRY_PAPER_ID 798
#define PP_ENTRY_PAPER_NAME 800  // 128 characters
#define PP_OUT_PAPER_SIZE 1056
#define PP_PAPER_PROFILE 1075
#define PP_PAPER_PROFILE_VALUE 1077  // 151 bytes
#define PP_GLOSSY_MODE 1228
#define PP_FORCED 1232
#define PP_DECLINED 1234
#define PER_PAGE_LISTS 10
#define PER_PAGE_ENTRIES_MAX 256

// The sheet's entry paper names: 372-byte records.
#define ENTRY_PAPER_RECORD_SIZE 372
#define ENTRY_PAPER_ID 304
#define ENTRY_PAPER_MEDIA_TYPE 338
#define ENTRY_PAPER_WEIGHT 340
#define ENTRY_PAPER_PUNCH 344
#define ENTRY_PAPER_RECORDS_MAX 257

// What the per-page dialog and the paper pages leave for the engine.
struct ConstraintPerPageState {
    PerPageList* pLists[PER_PAGE_LISTS];        // the sheet's lists
    PerPageList* pDialogLists[PER_PAGE_LISTS];  // the Per Page Setting dialog's working copies
    LONG nCurrentList;                          // 0-based
    BYTE* pEditedEntry;                         // the dialog's working copy of the entry being edited
    LONG nEditedIndex;                          // its 1-based index in the current list
    const BYTE* pEntryPapers;                   // ENTRY_PAPER_RECORD_SIZE each
    LONG nEntryPapers;
};

// The engine's fields of the page work area, at its end: the pages set them, the pass reads them.
#define CONSTRAINT_EDIT_FLAG 0x80  // an edit box shows a forced value
struct ConstraintWorkArea {
    DWORD dwFlags;
    LONG bCustomPapersLoaded;  // the session's custom papers are in the paper item lists
    LONG bPerPageCheck;        // the per-page lists need a check on the next refresh
    LONG nMediaDialogMode;     // shared with the paper-setting popups
    LONG nMediaListRow;        // ... and the selected row of their media list
    // The paper sizes before the Basics page applied a size change; the staple and punch
    // announcements of the device-dependent library compare with them.
    LONG nPreviousPaperSize;
    LONG nPreviousOutPaperSize;
    LONG nInCustomCount;
    LONG nOutCustomCount;
    LONG InCustom[8 * CUSTOM_PAPER_RECORD_WORDS];   // the session's input custom papers
    LONG OutCustom[8 * CUSTOM_PAPER_RECORD_WORDS];  // ... and output custom papers
    FixSetting Fixed;  // copy of the printer's "DD-FixSetting": {feature 32, item 32} pairs
    // The per-page list being edited: its current entry, as the per-page dialog keeps it.
    LONG bPerPageEntries;        // the current list has entries
    LONG bPerPageEntryForced;    // its current entry carries the forced flag
    LONG bPerPageChangePending;  // a per-page change waits for the user's answer
    LONG bPerPageDeclined;       // set when the user declined it
    LONG nPerPageMessages;       // ChgMessageStr numbers of the current entry's changes
    LONG PerPageMessages[16];
    LONG bDefaultPaperDialog;  // the Default Paper Setting dialog is open
    ConstraintPerPageState PerPage;
    // What the dialogs keep that the stop-icon rules read.
    LONG nPublicWatermarks;
    LONG nPrivateWatermarks;
    LONG bWatermarkSharing;  // the sharing check box of the watermark popup
    // The printer-resident screens (image Dot2, Line1, Line2, Stochastic, then text and graphics):
    // -2 marks one the device does not offer.
    LONG bResidentScreensLoaded;
    LONG ScreenAvailability[8];
    BYTE SelectedPaperProfile[151];  // the paper-profile name chosen for the per-page entry
    // The page's overlay list (left by the overlay dialogs): the first entry of each chain, null
    // when that chain is empty; bOverlayList is 0 while no list is loaded.
    LONG bOverlayList;
    const void* pDeviceOverlays;
    const void* pRegisteredForms;
    const void* pSharedForms;
    // The watermark-font check of the stamp page and the watermark popup: the resolution and the
    // font size fitted to it (0 until checked).
    LONG nWatermarkFontResolution;
    LONG nWatermarkFontSize;
    // Presets: the session's list (the first PresetRecord) and the Edit Easy Set popup's current
    // preset index (-1 when none).
    const BYTE* pPresets;
    LONG nEditPresetIndex;
    // Set by the Acquisition Setting popup when the machine supports the device information password.
    LONG bDeviceInfoPassword;
};

// The fields of the records other dialogs put in their lists that the stop-icon rules read.
#define WATERMARK_ITEM_SHARED 0                      // WatermarkListItem: 32-bit shared flag, then the record
#define WATERMARK_ITEM_KEY 4                         // ... whose key text comes first
#define PRESET_PRIVATE 4                             // PresetRecord: 32-bit private flag (1 = private)
#define PRESET_NEXT (8 + sizeof(void*))              // ... the next record, after the previous one
#define PRESET_FIXED (8 + 3 * sizeof(void*) + 778)   // ... the header's 16-bit fixed-entry flag (factory presets)
#define FORM_ENTRY_SHARED (3 * sizeof(void*) + 224)  // FormListEntry: 1 for a shared-folder form
#define CUSTOM_PAPER_ITEM_WIDTH 72                   // the custom paper list's 100-byte entries: 32-bit width,
#define CUSTOM_PAPER_ITEM_LENGTH 76                  // ... 32-bit length (0.1 mm while the engine runs)
#define CUSTOM_PAPER_ITEM_CODE 96                    // ... and 16-bit paper code
#define CONSTRAINT_WORK_AREA_OFFSET (PAGE_CONTEXT_SIZE - sizeof(ConstraintWorkArea))
ConstraintWorkArea* WorkAreaFields(BYTE* workArea);
// The sheet's entry paper record of an id, null when none.
const BYTE* FindEntryPaperById(const ConstraintWorkArea* w, LONG id);
