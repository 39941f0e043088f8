// The settings normaliser the user-interface core binds by name and runs on every DEVMODE it builds:
// values the model does not offer go back to the model's own.
#include "settings/model_values.h"
#include "oemdev.h"
#include "proc_state.h"
#include "win/devmode.h"

DRVEXPORT BOOL WINAPI Prc_NormalizeDMode(PDEVMODEW pDevMode, POEMDEV pOemDev, DWORD dwReserved, DWORD dwCaller) {
    (void)pDevMode;
    (void)dwReserved;
    (void)dwCaller;
    if (pOemDev) BringToModelValues(ProcModel(), pOemDev);
    return TRUE;
}
