// What the document pages ask of the device communication, from their page parameter: whether the
// device logs users in through its middle server, the login form, and a fresh look at the device's
// authentication before the authentication popups open.
#include <cstring>

#include "device/bidi_exports.h"
#include "device/middle_server_input.h"
#include "device/qrvx_client.h"
#include "base/session_accessors.h"
#include "framework/page_neighbours.h"
#include "sheet_session.h"

namespace {

QrvxComBlock* SheetBlock(SheetPage* param) {
    BYTE* area = param ? GetSessionWorkArea(param) : nullptr;
    QrvxComBlock* block = nullptr;
    if (area) std::memcpy(&block, area + PAGE_CONTEXT_COM_BLOCK, sizeof block);
    return block;
}

}  // namespace

BOOL IsDevUserAuthenticInterSV(SheetPage* param) {
    const DEVOPTION* d = param ? GetDevOption(param) : nullptr;
    return d ? IsDevUserAuthenticInterSV(d) : FALSE;
}

LONG ShowMiddleServerAuthentic(HWND page, SheetPage* param) {
    if (!param) return IDCANCEL;
    return ShowMiddleServerAuthentic(param, page, GetDocSettings(param), GetDevOption(param), GetSessionPrinter(param),
                                     SheetBlock(param), nullptr);
}

void RefreshAuthFromDevice(HWND page, SheetPage* param) {
    if (!param) return;
    RefreshAuthFromDevice(page, GetSessionPrinter(param), SheetBlock(param), GetDevOption(param),
                          GetSessionWorkArea(param), GetDocSettings(param));
}
