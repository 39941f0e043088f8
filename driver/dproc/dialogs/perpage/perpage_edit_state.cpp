/*
 * Keeps one statically zeroed editing record and hands out its address.
 */
#include "dialogs/perpage/perpage_dialog.h"

namespace {
PerPageEditState g_state;
}

PerPageEditState* PerPageEdit() { return &g_state; }
