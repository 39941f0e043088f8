// The settings records every deliverable exchanges: the private settings OEMDEV and the installed
// options DEVOPTION (their own headers), the driver DEVMODE DriverDevMode, the printer-wide block
// DEVMODEEXT and the user-interface core's work record DevModeWork. All of them keep the same
// layout in 32-bit and 64-bit builds.
#pragma once
#include "win/types.h"
#include "win/devmode.h"
#include "win/winddi.h"
#include "oemdev.h"
#include "devoption.h"

// The device's halftone description (DEVHTINFO, COLORINFO) is the system's record, in win/winddi.h.
static_assert(sizeof(COLORINFO) == 120 && sizeof(DEVHTINFO) == 132);

#define DEVMODEEXT_SIZE 8100
#define DRIVERDEVMODE_SIZE 11568
#define DEVMODEWORK_SIZE 19680
#define DRIVERDEVMODE_EXTRA 11348  // dmDriverExtra: everything behind the 220 standard bytes
// The word at byte 11,560 that tells this driver's DEVMODE from any other: one value for the whole
// system, written and tested by the user-interface core and tested by the rendering core.
#define DRIVERDEVMODE_MARKER 0x52544C5Au  // "ZLTR" in record order

// The printer-wide block that follows DriverDevMode in the work record.
struct DEVMODEEXT {
    DEVHTINFO HTInfo;  // the fixed halftone header (FillCompiledHalftoneHeader)
    DEVOPTION DevOption;
    BYTE byTail[144];  // zero after a reset
};

// The driver's DEVMODE: the standard part, the private settings and the driver's marker.
struct DriverDevMode {
    DEVMODEW dmPublic;  // dmSize 220, dmDriverExtra 11,348, dmSpecVersion 0x0401
    BYTE byUnused220[4];
    OEMDEV OEMDev;
    DWORD dwMarker;      // DRIVERDEVMODE_MARKER
    DWORD dwMarkerTail;  // copied together with the marker
};

// The user-interface core's work record; the rendering core keeps the job's copy in its device
// record.
struct DevModeWork {
    DriverDevMode DevMode;
    BYTE byHead[8];
    DEVMODEEXT DevModeExt;
    BYTE byTail[4];
};

typedef DEVMODEEXT* PDEVMODEEXT;
typedef DriverDevMode* PDriverDevMode;
typedef DevModeWork* PDevModeWork;

static_assert(sizeof(DEVMODEW) == 220);
static_assert(sizeof(DEVMODEEXT) == DEVMODEEXT_SIZE && offsetof(DEVMODEEXT, DevOption) == 132 &&
              offsetof(DEVMODEEXT, byTail) == 7956);
static_assert(sizeof(DriverDevMode) == DRIVERDEVMODE_SIZE && offsetof(DriverDevMode, OEMDev) == 224 &&
              offsetof(DriverDevMode, dwMarker) == 11560 && offsetof(DriverDevMode, dwMarkerTail) == 11564);
static_assert(DRIVERDEVMODE_SIZE - sizeof(DEVMODEW) == DRIVERDEVMODE_EXTRA);
static_assert(sizeof(DevModeWork) == DEVMODEWORK_SIZE && offsetof(DevModeWork, byHead) == 11568 &&
              offsetof(DevModeWork, DevModeExt) == 11576 && offsetof(DevModeWork, byTail) == 19676);
static_assert(offsetof(DevModeWork, DevModeExt) + offsetof(DEVMODEEXT, DevOption) == 11708);

// Writes the fixed halftone header of DEVMODEEXT. Nothing for a null record.
void FillCompiledHalftoneHeader(DEVHTINFO* pHTInfo);
