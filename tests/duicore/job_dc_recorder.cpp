/*
 * Stands in for the GDI, module-loading and job-cancel calls that a print job makes, so a test can
 * run one without a device and inspect what it asked for. Constructing a JobDcRecorder makes it
 * current and installs a table of fake functions. The fakes reach it through R(), answer from its
 * settings or with fixed values, and many append a RecordedCall to one shared log. Tests read that
 * log back through Calls(), Escapes() and Named(). A recorder must be alive whenever a fake that
 * uses R() runs.
 */
#include "job_dc_recorder.h"

#include <cstring>

#include "win/errors.h"

namespace zt {
namespace {

// Set by the constructor and cleared by the destructor, so a test should hold one recorder at a
// time: a second would take over the calls of the first.
JobDcRecorder* g_current = nullptr;
// Arbitrary non-null handle values: callers see success, and the fakes here never look behind
// them.
const HMODULE kFakeLibrary = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x5151));
const HGDIOBJ kFakeObject = reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x7001));

JobDcRecorder& R() { return JobDcRecorder::Current(); }

// The call is logged before it is judged, so an escape answered with 0 still appears in the log.
// Codes without a case succeed with 1 and leave the output untouched.
int WINAPI Escape(HDC hdc, int code, int cbIn, LPCSTR in, int cbOut, LPSTR out) {
    FakeJobDc& dc = R().Dc(hdc);
    const DWORD c = static_cast<DWORD>(code);
    RecordedCall call;
    call.name = "escape";
    call.hdc = hdc;
    call.code = c;
    if (in && cbIn > 0) call.data.assign(reinterpret_cast<const BYTE*>(in), reinterpret_cast<const BYTE*>(in) + cbIn);
    R().Note(call);
    switch (c) {
        case 0x10001:
            if (cbOut < static_cast<int>(dc.record.size())) return 0;
            std::memcpy(out, dc.record.data(), dc.record.size());
            return 1;
        case 0x40002:
        case 0x40011:
        case 0x40013:
        // The flag stays set for this hdc; the query codes below copy it out as four bytes.
        case 0x40030: dc.discard = 1; return 1;
        case 0x40003:
        case 0x40012:
        case 0x40031:
            if (cbOut < 4) return 0;
            std::memcpy(out, &dc.discard, 4);
            return 1;
        case 0x60001: {
            SHORT index;
            std::memcpy(&index, in, 2);
            // Three held blocks accept indexes 0 to 2. A negative index, one past the end or an
            // output buffer smaller than the block gives 0 with nothing copied.
            if (index < 0 || static_cast<size_t>(index) >= dc.held.size() ||
                cbOut < static_cast<int>(dc.held[index].size()))
                return 0;
            std::memcpy(out, dc.held[index].data(), dc.held[index].size());
            return 1;
        }
        case 0x20004:
        case 0x20011:
        case 0x20012:
        case 0x20013:
        case 0x20014: {
            if (cbIn < 4) return 0;
            DWORD v;
            std::memcpy(&v, in, 4);
            // The conditional chain yields the field itself, not a copy, so the assignment lands
            // in the PDEV. That works only while all five fields share one type.
            RDR_PDEV* p = dc.pdev();
            (c == 0x20004   ? p->dwTabParam
             : c == 0x20011 ? p->bTabPage
             : c == 0x20012 ? p->bTabProcReady
             : c == 0x20013 ? p->bTabProcPost
                            : p->bSeparateSheet) = v;
            return 1;
        }
        case 0x10004:
            if (cbOut < 1) return 0;
            out[0] = dc.oem()->nOrientation;
            return 1;
        default: return 1;
    }
}

int WINAPI Save(HDC) { return 1; }
BOOL WINAPI Restore(HDC, int) { return TRUE; }
int WINAPI GraphicsMode(HDC) { return 1; }
BOOL WINAPI WorldTransform(HDC, const XFORM*) { return TRUE; }
int WINAPI MapMode(HDC, int) { return 1; }

// An empty wanted name matches every face, otherwise the match is exact and case-sensitive. With
// faces A and B and B wanted, the callback runs once. A callback result of 0 ends the enumeration
// and is passed on. Face names must fit lfFaceName, at most 31 characters plus the terminator.
int WINAPI EnumFonts(HDC, LPLOGFONTW want, FONTENUMPROCW proc, LPARAM param, DWORD) {
    for (const std::u16string& face : R().faces) {
        LOGFONTW lf{};
        std::memcpy(lf.lfFaceName, face.c_str(), (face.size() + 1) * sizeof(WCHAR));
        if (std::u16string(want->lfFaceName) != face && want->lfFaceName[0]) continue;
        TEXTMETRICW tm{};
        if (proc(&lf, &tm, TRUETYPE_FONTTYPE, param) == 0) return 0;
    }
    return 1;
}

// Every font gets the same handle, so tests tell fonts apart by their logged LOGFONTW.
HFONT WINAPI CreateFont(const LOGFONTW* lf) {
    RecordedCall call;
    call.name = "font";
    call.font = *lf;
    R().Note(call);
    return reinterpret_cast<HFONT>(kFakeObject);
}
HGDIOBJ WINAPI Select(HDC, HGDIOBJ) { return kFakeObject; }
BOOL WINAPI Delete(HGDIOBJ) { return TRUE; }
BOOL FontBox(HDC, RECT*) { return FALSE; }
COLORREF WINAPI TextColour(HDC, COLORREF colour) {
    RecordedCall call;
    call.name = "colour";
    call.colour = colour;
    R().Note(call);
    return 0;
}
int WINAPI BkMode(HDC, int) { return 1; }
UINT WINAPI GetAlign(HDC) { return 0; }
UINT WINAPI SetAlign(HDC, UINT) { return 0; }
BOOL WINAPI Metrics(HDC, TEXTMETRICW* tm) {
    *tm = TEXTMETRICW{};
    tm->tmHeight = R().tmHeight;
    tm->tmDescent = R().tmDescent;
    // Keeps ascent plus descent equal to the height: height 100 and descent 20 give ascent 80.
    tm->tmAscent = R().tmHeight - R().tmDescent;
    return TRUE;
}
// Every character counts as equally wide, whatever the text: five characters at charWidth 10
// measure 50.
BOOL WINAPI Extent(HDC, LPCWSTR, int c, SIZE* size) {
    size->cx = c * R().charWidth;
    size->cy = R().tmHeight;
    return TRUE;
}
BOOL WINAPI TextOutExt(HDC hdc, int x, int y, UINT, const RECT*, LPCWSTR text, UINT c, const INT*) {
    RecordedCall call;
    call.name = "text";
    call.hdc = hdc;
    call.x = x;
    call.y = y;
    // Takes exactly c characters, so the text needs no terminator.
    call.text.assign(text, c);
    R().Note(call);
    return TRUE;
}
BOOL WINAPI TextOutPlain(HDC hdc, int x, int y, LPCWSTR text, int c) {
    // Forwarding gives both text functions the same "text" entry in the log.
    return TextOutExt(hdc, x, y, 0, nullptr, text, static_cast<UINT>(c), nullptr);
}
BOOL WINAPI PathCall(HDC) { return TRUE; }
HPEN WINAPI ExtPen(DWORD, DWORD, const LOGBRUSH*, DWORD, const DWORD*) { return reinterpret_cast<HPEN>(kFakeObject); }
HPEN WINAPI Pen(int, int, COLORREF) { return reinterpret_cast<HPEN>(kFakeObject); }
HBRUSH WINAPI Brush(COLORREF) { return reinterpret_cast<HBRUSH>(kFakeObject); }
HGDIOBJ WINAPI Stock(int) { return kFakeObject; }
int WINAPI FillMode(HDC, int) { return 1; }
int WINAPI Rop(HDC, int) { return 13; }
BOOL WINAPI Lines(HDC hdc, const POINT* points, int count) {
    RecordedCall call;
    call.name = "polyline";
    call.hdc = hdc;
    call.points.assign(points, points + count);
    R().Note(call);
    return TRUE;
}
BOOL WINAPI Rect(HDC hdc, int l, int t, int r, int b) {
    RecordedCall call;
    call.name = "rectangle";
    call.hdc = hdc;
    // The two corners are stored as passed, left-top first, without ordering them.
    call.points = {{l, t}, {r, b}};
    R().Note(call);
    return TRUE;
}
BOOL WINAPI ViewportOrg(HDC hdc, int x, int y, LPPOINT) {
    RecordedCall call;
    call.name = "viewport";
    call.hdc = hdc;
    call.x = x;
    call.y = y;
    R().Note(call);
    return TRUE;
}
BOOL WINAPI Ext(HDC, int, int, LPSIZE) { return TRUE; }
BOOL WINAPI WindowOrg(HDC, int, int, LPPOINT) { return TRUE; }
int WINAPI Caps(HDC, int) { return 600; }
// Returns at once, so waits in the job code cost a test no time.
void WINAPI NoSleep(DWORD) {}

HMODULE LoadLib(LPCWSTR file) {
    if (!R().libraryLoads) return nullptr;
    // ZELTOR_U.DLL loads even with no exports set; any other name loads only once the test has
    // supplied some.
    return std::u16string(file) == u"ZELTOR_U.DLL" || !R().exports.empty() ? kFakeLibrary : nullptr;
}
// The module is ignored: all fake libraries share one export table, and an unlisted name gives
// null.
FARPROC LibProc(HMODULE, LPCSTR name) {
    auto it = R().exports.find(name);
    return it == R().exports.end() ? nullptr : it->second;
}
void FreeLib(HMODULE) {}
FARPROC Bound(UduBound which) {
    auto it = R().bound.find(static_cast<int>(which));
    return it == R().bound.end() ? nullptr : it->second;
}
void Cancel(HANDLE, DWORD job) {
    RecordedCall call;
    call.name = "cancel";
    call.code = job;
    R().Note(call);
}

// Filled by position, so the order must follow the members of UduJobServices. PathCall serves
// three slots and Ext two; swapping entries with the same signature would still compile.
const UduJobServices kRecorder = {
    Escape, Save,       Restore,      GraphicsMode, WorldTransform, MapMode,  EnumFonts,   CreateFont,
    Select, Delete,     FontBox,      TextColour,   BkMode,         GetAlign, SetAlign,    Metrics,
    Extent, TextOutExt, TextOutPlain, PathCall,     PathCall,       PathCall, ExtPen,      Pen,
    Brush,  Stock,      FillMode,     Rop,          Lines,          Rect,     ViewportOrg, Ext,
    Ext,    WindowOrg,  Caps,         NoSleep,      LoadLib,        LibProc,  FreeLib,     Bound,
    Cancel,
};

}  // namespace

JobDcRecorder::JobDcRecorder() {
    // Set before the table is installed, so the first fake called already finds its recorder; the
    // destructor undoes the two in reverse order.
    g_current = this;
    UduSetJobServices(&kRecorder);
}

JobDcRecorder::~JobDcRecorder() {
    UduSetJobServices(nullptr);
    g_current = nullptr;
}

JobDcRecorder& JobDcRecorder::Current() { return *g_current; }

// The lock covers only the lookup, not later use of the returned entry, so calls on one hdc should
// come from one thread at a time.
FakeJobDc& JobDcRecorder::Dc(HDC hdc) {
    std::lock_guard<std::mutex> lock(lock_);
    return dcs_[hdc];
}

void JobDcRecorder::Note(RecordedCall call) {
    std::lock_guard<std::mutex> lock(lock_);
    calls_.push_back(std::move(call));
}

// Returns a copy, so callers can walk it while other threads keep logging. Escapes() and Named()
// go through here without taking the lock themselves, since std::mutex must not be locked twice by
// one thread.
std::vector<RecordedCall> JobDcRecorder::Calls() const {
    std::lock_guard<std::mutex> lock(lock_);
    return calls_;
}

// A null hdc selects all contexts. Code 0x10001 is left out: a log of 0x10001, 0x40002, 0x20004
// gives 0x40002, 0x20004.
std::vector<DWORD> JobDcRecorder::Escapes(HDC hdc) const {
    std::vector<DWORD> out;
    for (const RecordedCall& c : Calls())
        if (c.name == "escape" && c.code != 0x10001 && (!hdc || c.hdc == hdc)) out.push_back(c.code);
    return out;
}

std::vector<RecordedCall> JobDcRecorder::Named(const std::string& name) const {
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : Calls())
        if (c.name == name) out.push_back(c);
    return out;
}

// Empties only the log; the state kept for each hdc, such as the discard flag, survives.
void JobDcRecorder::Clear() {
    std::lock_guard<std::mutex> lock(lock_);
    calls_.clear();
}

}  // namespace zt
