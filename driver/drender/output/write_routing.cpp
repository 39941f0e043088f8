// The single write routine of the rendering core: a held job's bytes go to the end of its page store,
// every other byte to the spooler sink.
#include "rdr_output.h"
#include "zeltor_assert.h"

BOOL Rdr_WriteBytes(RDR_PDEV* pdev, const void* bytes, DWORD length) {
    ZELTOR_ASSERT(pdev != nullptr && (bytes != nullptr || length == 0));
    if (!pdev) return FALSE;
    if (length == 0) return TRUE;
    if (pdev->bHoldJob && pdev->pPageStore)
        return Rdr_StoreWrite(pdev->pPageStore, pdev->pPageStore->cbEnd, bytes, length);
    return Rdr_SpoolWrite(pdev, bytes, length);
}
