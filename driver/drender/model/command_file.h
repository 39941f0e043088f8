// Reader of the command file "ZELTOR_M.ZPD": the page-start values ("BeginPage"), the job header
// ("PJL_StartCommand") and the job end ("PJL_EndCommand") as tables of named groups of entries.
#pragma once
#include "rdr_pdev.h"
#include "zpd_reader.h"

// Offset of the section header named name (case-blind, whole name), 0 when absent.
DWORD Pjl_FindSection(ZpdFile* file, LPCSTR name);
// Reads the command file beside the rendering core into the record's three tables; missing sections
// (or file) leave their tables empty. Records enabled from the same bytes share one set of tables,
// which they only read.
void Pjl_LoadCommandFile(RDR_PDEV* pdev);
BOOL Pjl_LoadCommandFileFrom(RDR_PDEV* pdev, LPCWSTR path);
// Lets go of the three tables (device-record disable): the last record using a set frees it.
void Pjl_FreeCommandTables(RDR_PDEV* pdev);
// The "PJL_Encryption" section's reader, handed the open file.
void Pjl_LoadEncryptionIds(RDR_PDEV* pdev, ZpdFile* file);
