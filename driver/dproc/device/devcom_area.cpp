// The device communication's fields of a sheet's page work area.
#include "device/devcom_area.h"

#include <cstring>

#include "constraints/constraint_work_area.h"
#include "framework/work_area.h"
#include "win/codepage.h"

// Gives access to fields at fixed byte offsets in a page context, which is handled as one raw
// block of memory. Some functions return addresses inside the block, others a pointer stored in
// it, and the password is converted into the caller's buffer. A null context yields null, an empty
// password or no action. The two checks here keep the communication fields clear of the password
// before them and the constraint area behind them.
static_assert(PAGE_CONTEXT_DEVCOM >= PAGE_CONTEXT_USER_PASS_TEXT + 74 * sizeof(WCHAR));
static_assert(PAGE_CONTEXT_DEVCOM + sizeof(DevcomArea) <= CONSTRAINT_WORK_AREA_OFFSET);

namespace {

BYTE* Area(void* pageContext) { return static_cast<BYTE*>(pageContext); }

// Copies the bytes out, so the offset need not be aligned for T.
template <class T>
T ReadAt(void* pageContext, size_t at) {
    T v;
    std::memcpy(&v, Area(pageContext) + at, sizeof v);
    return v;
}

}  // namespace

DevcomArea* DevcomAreaOf(void* pageContext) {
    return pageContext ? reinterpret_cast<DevcomArea*>(Area(pageContext) + PAGE_CONTEXT_DEVCOM) : nullptr;
}

CHAR* PageContextAddress(void* pageContext) {
    if (!pageContext) return nullptr;
    auto* w = reinterpret_cast<FrameworkWorkArea*>(Area(pageContext) + FRAMEWORK_WORK_AREA_OFFSET);
    return w->szDeviceAddress;
}

BYTE* PageContextHeaderFooter(void* pageContext) {
    // The recorded size is checked before the pointer is used, so a smaller buffer counts as none.
    // The valid flag is not consulted.
    if (!pageContext || ReadAt<DWORD>(pageContext, PAGE_CONTEXT_HEADER_FOOTER_SIZE) < 20004) return nullptr;
    return ReadAt<BYTE*>(pageContext, PAGE_CONTEXT_HEADER_FOOTER);
}

void SetPageContextHeaderFooterValid(void* pageContext, BOOL valid) {
    if (!pageContext) return;
    const DWORD v = valid ? 1 : 0;
    std::memcpy(Area(pageContext) + PAGE_CONTEXT_HEADER_FOOTER_VALID, &v, sizeof v);
}

BYTE* PageContextOverlayList(void* pageContext) {
    if (!pageContext || ReadAt<DWORD>(pageContext, PAGE_CONTEXT_OVERLAY_SIZE) < 18404) return nullptr;
    return ReadAt<BYTE*>(pageContext, PAGE_CONTEXT_OVERLAY);
}

QrvxComBlock* PageContextComBlock(void* pageContext) {
    return pageContext ? ReadAt<QrvxComBlock*>(pageContext, PAGE_CONTEXT_COM_BLOCK) : nullptr;
}

void PageContextDriverPassword(void* pageContext, CHAR (&password)[74]) {
    std::memset(password, 0, sizeof password);
    if (!pageContext) return;
    WCHAR wide[74] = {};
    std::memcpy(wide, Area(pageContext) + PAGE_CONTEXT_USER_PASS_TEXT, 73 * sizeof(WCHAR));
    int n = 0;
    while (n < 73 && wide[n]) ++n;
    // An empty text is skipped, as the conversion rejects length 0. With an explicit length no
    // closing zero is written; the cleared buffer supplies it.
    if (n) WideCharToMultiByte(1252, 0, wide, n, password, 73, nullptr, nullptr);
    password[73] = 0;
    std::memset(wide, 0, sizeof wide);
}
