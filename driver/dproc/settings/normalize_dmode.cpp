// The settings normaliser the user-interface core binds by name; in this build it leaves the
// DEVMODE and its OEMDEV as they are.
#include "oemdev.h"
#include "win/devmode.h"

DRVEXPORT BOOL WINAPI Prc_NormalizeDMode(PDEVMODEW pDevMode, POEMDEV pOemDev, DWORD dwReserved, DWORD dwCaller)
{
    return TRUE;
}
