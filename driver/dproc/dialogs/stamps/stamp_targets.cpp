// The date/time record the date and time dialog edits, kept in the sheet's page work area.
#include "dialogs/stamps/stamp_dialogs.h"

#include "base/session_accessors.h"
#include "framework/work_area.h"

namespace {
BYTE g_targetWithoutArea = 2;  // sessions of another host keep the byte here
}

void SetDateTimeTarget(SheetPage* session, BYTE target) {
    if (FrameworkWorkArea* w = FrameworkArea(session))
        w->bCPDateTimeEdit = target;
    else
        g_targetWithoutArea = target;
}

BYTE DateTimeTarget(SheetPage* session) {
    const FrameworkWorkArea* w = FrameworkArea(session);
    return w ? w->bCPDateTimeEdit : g_targetWithoutArea;
}

OemDateTimeFormat* DateTimeTargetRecord(SheetPage* session) {
    OEMDEV* o = GetDocSettings(session);
    if (!o) return nullptr;
    return DateTimeTarget(session) == 1 ? &o->CP_DateTime : &o->DPE_DateTime;
}
