// The per-page work banks the per-page settings and their constraints read.
// Defined in settings/devmode_services.cpp.
#pragma once
#include "win/types.h"

struct ModelData;

// Per-page work banks: 10 banks of 256 entries of 32 bytes, one bank every 8,192 bytes.
#define WORK_BANK_COUNT 10
#define WORK_BANK_SLOTS 256
#define WORK_BANK_ENTRY_SIZE 32
#define WORK_BANK_SIZE (WORK_BANK_SLOTS * WORK_BANK_ENTRY_SIZE)
#define WORK_BANK_BLOCK_SIZE 1236
struct FeatureWorkEntry {
    LONG nCounter;
    HGLOBAL hPerPage;       // a zero-filled movable 1,236-byte block
    LONG* pRelationValues;  // one zero-filled value per relation record
    LONG nCounter2;
#if UINTPTR_MAX == 0xFFFFFFFFu
    BYTE byReserved[16];
#endif
};
static_assert(sizeof(FeatureWorkEntry) == WORK_BANK_ENTRY_SIZE);
// The banks; their entries beyond the model's per-page maximum stay zero.
FeatureWorkEntry* FeatureWorkBanks();
BOOL AllocFeatureWorkBuffers(const ModelData* model, DWORD relationCount);
void FreeFeatureWorkBuffers();
// At the attach: the banks are allocated for the process's model at their first use, since only the
// per-page settings and their constraints read them. Forgotten (and freed) at the detach.
void DeferFeatureWorkBuffers(DWORD relationCount);
void ForgetDeferredWorkBuffers();
