// A stand-in configuration library: DrvDocumentEvent notes each event. At DOCUMENTEVENT_STARTDOCPOST it
// sends the rendering core an escape through the DC, as the real one does during its events. An event
// named in ZELTOR_FAKECORE_FAIL (CREATEDCPRE, STARTDOCPRE, RESETDCPRE ...) answers DOCUMENTEVENT_FAILURE.
// NestedDeleteDC there makes it call DeleteDC on the DC from inside DOCUMENTEVENT_STARTPAGE.
#include <string>

#include "fake_log.h"
#include "win/gdi.h"

namespace {

const char* EventName(int event) {
    switch (event) {
        case DOCUMENTEVENT_CREATEDCPRE: return "CREATEDCPRE";
        case DOCUMENTEVENT_CREATEDCPOST: return "CREATEDCPOST";
        case DOCUMENTEVENT_RESETDCPRE: return "RESETDCPRE";
        case DOCUMENTEVENT_RESETDCPOST: return "RESETDCPOST";
        case DOCUMENTEVENT_STARTDOCPRE: return "STARTDOCPRE";
        case DOCUMENTEVENT_STARTPAGE: return "STARTPAGE";
        case DOCUMENTEVENT_ENDPAGE: return "ENDPAGE";
        case DOCUMENTEVENT_ENDDOCPRE: return "ENDDOCPRE";
        case DOCUMENTEVENT_ABORTDOC: return "ABORTDOC";
        case DOCUMENTEVENT_DELETEDC: return "DELETEDC";
        case DOCUMENTEVENT_ENDDOCPOST: return "ENDDOCPOST";
        case DOCUMENTEVENT_STARTDOCPOST: return "STARTDOCPOST";
        default: return "OTHER";
    }
}

}  // namespace

DRVEXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                      PVOID pvOut) {
    const char* name = EventName(iEsc);
    std::string details = hdc ? "hdc" : "no hdc";
    if (iEsc == DOCUMENTEVENT_CREATEDCPRE && cbIn == sizeof(DOCEVENT_CREATEDCPRE)) {
        const auto* pre = static_cast<const DOCEVENT_CREATEDCPRE*>(pvIn);
        details += " driver=" + FakeNarrow(pre->pszDriver) + " device=" + FakeNarrow(pre->pszDevice);
    } else if (iEsc == DOCUMENTEVENT_STARTDOCPRE && cbIn == sizeof(DOCINFOW*)) {
        details += " name=" + FakeNarrow((*static_cast<const DOCINFOW* const*>(pvIn))->lpszDocName);
    } else if (iEsc == DOCUMENTEVENT_STARTDOCPOST && cbIn == sizeof(DWORD)) {
        details += " job=" + std::to_string(*static_cast<const DWORD*>(pvIn));
    } else if (iEsc == DOCUMENTEVENT_RESETDCPRE && cbIn == sizeof(DEVMODEW*)) {
        details += " orient=" + std::to_string((*static_cast<DEVMODEW* const*>(pvIn))->dmOrientation);
    }
    if (!hPrinter) details += " no printer";
    FakeLog(std::string("Event ") + name, details);
    if (FakeFails(name)) return DOCUMENTEVENT_FAILURE;
    // A library that tears the DC down from inside its own event (named NestedDeleteDC) must be refused.
    if (iEsc == DOCUMENTEVENT_STARTPAGE && FakeFails("NestedDeleteDC")) {
        const BOOL deleted = DeleteDC(hdc);
        FakeLog("Nested DeleteDC", deleted ? "deleted" : "refused " + std::to_string(GetLastError()));
    }
    if (iEsc == DOCUMENTEVENT_STARTDOCPOST) {
        WCHAR docName[260] = u"from the event";
        ExtEscape(hdc, 0x40015, sizeof docName, reinterpret_cast<LPCSTR>(docName), 0, nullptr);
    }
    return DOCUMENTEVENT_SUCCESS;
}
