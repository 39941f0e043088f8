// The device context record and the steps the DC functions share. Not part of the Windows surface.
//
// A printer DC owns its printer handle, the rendering core's entry points, and the current device record:
// GDI's DeviceObject (HDEV) with the driver's DHPDEV, GDIINFO and DEVINFO, and the surface the driver
// enabled, locked for the DC's life so that its SURFOBJ can be handed to every entry point. Drawing calls
// route through `core` when the surface hooks them (`SurfaceObject::hooks`), else to the engine on a
// bitmap surface. Their state (selected objects, position, transform, clip) is the DcBase's.
#pragma once
#include <memory>
#include <string>

#include "../engine/engine_objects.h"
#include "dc_state.h"
#include "gdi_objects.h"
#include "parent_module.h"
#include "win/gdi.h"

namespace plat::font {
class FacesHold;
}

namespace plat::gdi {

// One enabled device record: GDI's device and the driver's surface.
struct DeviceRecord {
    std::shared_ptr<DeviceObject> device;
    HDEV hdev = nullptr;
    std::shared_ptr<SurfaceObject> surface;
    HSURF hsurf = nullptr;
    SURFOBJ* pso = nullptr;  // locked while the record is the DC's
};

struct PrinterFonts;

struct DcObject : DcBase {
    static constexpr ObjKind kKind = ObjKind::Dc;
    ObjKind kind() const override { return kKind; }
    // The printable area in device pixels at the device's resolution.
    DeviceGeometry Geometry() const override;
    // Shapes and fills become engine objects for the core's hooked entry points (printer_draw.cpp).
    bool DrawShape(const DevicePath& path, bool fill, bool stroke) override;
    bool PaintArea(const Region& area, const std::shared_ptr<SelectableObject>& brush, int rop2) override;

    HDC self = nullptr;
    HANDLE hPrinter = nullptr;  // the DC's own handle on the printer, handed to both libraries
    std::u16string printerName, portName;

    std::shared_ptr<RenderingCore> core;
    HMODULE uiModule = nullptr;  // the printer's configuration library, when it exports DrvDocumentEvent
    PFN_DrvDocumentEvent docEvent = nullptr;

    DeviceRecord rec;  // the current device record
    // The fonts realized for the driver's text calls (printer_text.cpp); freed before the core goes.
    std::shared_ptr<PrinterFonts> fonts;

    // The job; the machine's fonts stay as listed at its start while it is open.
    bool docOpen = false;
    std::shared_ptr<font::FacesHold> jobFaces;
    bool pageOpen = false;
    DWORD jobId = 0;

    // Document and lifecycle calls in progress. A call made from inside a driver callback (DrvDocumentEvent)
    // that would change the document or the device record is refused; escapes and drawing are not.
    int busy = 0;
};

// The printer DC behind a handle; null with ERROR_INVALID_HANDLE.
std::shared_ptr<DcObject> PrinterDcOf(HDC hdc);

// DrvDocumentEvent of the configuration library; DOCUMENTEVENT_SUCCESS when there is none.
int DocEvent(const DcObject& dc, HDC hdc, int event, ULONG cbIn, PVOID pvIn);

// Marks the DC busy for the guard's life; ok() is false (and ERROR_BUSY set) when it already was.
class BusyGuard {
public:
    explicit BusyGuard(DcObject& dc) : dc_(dc), ok_(dc.busy == 0) {
        ++dc_.busy;
        if (!ok_) SetLastError(ERROR_BUSY);
    }
    ~BusyGuard() { --dc_.busy; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
    bool ok() const { return ok_; }

private:
    DcObject& dc_;
    bool ok_;
};

// Text on a printer DC (printer_text.cpp), and the release of its realized fonts.
BOOL PrinterTextOut(DcObject& dc, int x, int y, UINT options, const RECT* lprc, const WCHAR* s, UINT n,
                    const INT* lpDx);
void ReleasePrinterFonts(DcObject& dc);
// The measures of the font the DC's text prints with (a device font of the driver when it is chosen);
// false when none can be had. Called under the selection lock.
struct TextMeasures;
bool MeasurePrinterFont(DcObject& dc, const std::u32string& chars, TextMeasures& out);
// ExtTextOutW on a DC that is not a screen DC: false (nothing done) when hdc is no printer DC.
bool TextOnNonScreenDc(HDC hdc, int x, int y, UINT options, const RECT* lprc, const WCHAR* s, UINT n, const INT* lpDx,
                       BOOL& result);

// Aborts the open document (DOCUMENTEVENT_ABORTDOC, DrvEndDoc with ED_ABORTDOC, AbortPrinter).
void AbortOpenDocument(DcObject& dc);

// Collects the first failure of a sequence of steps that all run: the error a step set, else a fallback.
class Outcome {
public:
    void Fail(DWORD fallback) {
        if (code_) return;
        const DWORD set = GetLastError();
        code_ = set ? set : fallback;
    }
    bool ok() const { return code_ == 0; }
    // Sets the collected error (when there is one) and returns ok().
    bool Finish() const {
        if (code_) SetLastError(code_);
        return ok();
    }

private:
    DWORD code_ = 0;
};

}  // namespace plat::gdi
