// Helpers of the DEVMODE normalisation at enable: the binding position kept in step with the
// orientation and the asked duplex, dmDuplex from the private settings, the paper's printable size,
// the zoom that fits the job's paper on the output paper, and the size of a spooler form.
#pragma once
#include "win/types.h"
#include "settings_records.h"

struct ModelData;

// The binding helpers (nBinding: 14 automatic, 15 and 16 the sides, 17 the top; 0 to 7 on models
// with the eight-position scheme). Each returns 1 when it changed a field.
// Turns a side or top binding with the application's orientation (1 portrait, 2 landscape).
BOOL Rdr_AdjustBindingForApp(OEMDEV* s, LONG appOrientation);
// The same with the document's own orientation (nOrientation).
BOOL Rdr_AdjustBindingForDocument(OEMDEV* s);
// Two-sided: nDuplex 2, and an automatic binding resolved for the application's duplex kind
// (dmDuplex 2 or 3) and orientation.
BOOL Rdr_ResolveBindingForDuplex(const ModelData* model, OEMDEV* s, LONG appOrientation, LONG duplexKind);
// The eight-position scheme: the binding pair of the duplex kind and the sheet's orientation.
BOOL Rdr_SetBindingForDuplexKind(OEMDEV* s, LONG duplexKind);

// dmDuplex from nDuplex: the plain rule, and the rule of the model (eight positions or not).
BOOL Rdr_DuplexFromSettings(const ModelData* model, DEVMODEW* dm, const OEMDEV* s);
BOOL Rdr_SetDmDuplex(const ModelData* model, DEVMODEW* dm, const OEMDEV* s);

// The job's paper: width and length (0.1 mm) and image area (left, top, right, bottom); a table
// paper from its entry, a user or custom size from the settings with the custom entry's image area.
// FALSE when the paper is not known.
BOOL Rdr_GetPaperSizeAndArea(const OEMDEV* s, LONG* width, LONG* length, LONG area[4]);
// nScale = the percentage at which the job's printable area fits the output paper's (the booklet's
// when there is one). FALSE, nScale kept, when either area is empty or the percentage does not fit.
BOOL Rdr_FitZoomPercent(OEMDEV* s);

// The size (0.1 mm) of a spooler form that the printer lists, asked of the procedure library's
// device capabilities. work is the DriverDevMode at the head of a DevModeWork.
BOOL Rdr_CallDeviceCapabilities(LONG form, DriverDevMode* work, LONG* width, LONG* length, LPCWSTR printerName);
