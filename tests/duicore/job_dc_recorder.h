// A recording job DC for the document-event tests: it stands in for the GDI calls of the print-time
// steps, notes each escape and drawing call in order, answers the device-record copy from a record image
// of the test's own, keeps the rendering core's discard switch, and offers the exports of a procedure
// library the test fills in.
#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "udc_events.h"
#include "udc_job_dc.h"

namespace zt {

struct RecordedCall {
    std::string name;  // "escape", "text", "polyline", "font", "colour", "cancel", ...
    HDC hdc = nullptr;
    DWORD code = 0;          // escape code
    std::vector<BYTE> data;  // escape input
    LONG x = 0, y = 0;       // text position
    std::u16string text;     // text written
    std::vector<POINT> points;
    LOGFONTW font{};
    COLORREF colour = 0;
};

// One job DC as the rendering core would answer it.
struct FakeJobDc {
    std::vector<BYTE> record = std::vector<BYTE>(sizeof(RDR_PDEV), 0);
    DWORD discard = 0;
    std::vector<std::vector<BYTE>> held;  // held page records (escape 0x60001)
    RDR_PDEV* pdev() { return reinterpret_cast<RDR_PDEV*>(record.data()); }
    OEMDEV* oem() { return reinterpret_cast<OEMDEV*>(record.data() + 232); }
    DEVOPTION* devOption() { return reinterpret_cast<DEVOPTION*>(record.data() + 11716); }
};

class JobDcRecorder {
public:
    JobDcRecorder();
    ~JobDcRecorder();
    static JobDcRecorder& Current();

    FakeJobDc& Dc(HDC hdc);
    std::vector<RecordedCall> Calls() const;
    // The escape codes in order (the device-record reads 0x10001 left out), of one DC or of all.
    std::vector<DWORD> Escapes(HDC hdc = nullptr) const;
    std::vector<RecordedCall> Named(const std::string& name) const;
    void Clear();
    void Note(RecordedCall call);

    // Exports of the procedure library: name -> function pointer. Without "library" the library does not load.
    bool libraryLoads = true;
    std::map<std::string, FARPROC> exports;
    std::map<int, FARPROC> bound;  // UduBound -> entry
    // Fonts the DC offers (TrueType, upright) and the metrics of every font.
    std::vector<std::u16string> faces = {u"Arial"};
    LONG tmHeight = 100, tmDescent = 20, charWidth = 10;
    bool failFirstTextWrites = false;

private:
    mutable std::mutex lock_;
    std::map<HDC, FakeJobDc> dcs_;
    std::vector<RecordedCall> calls_;
};

}  // namespace zt
