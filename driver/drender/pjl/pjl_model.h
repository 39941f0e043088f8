// What the PJL composer asks of the rendering core's model data and its lookups, in one place: the
// process-wide model record, its PJL cipher method, the device options of the job and the paper
// answers of the model lookups.
#pragma once
#include "win/types.h"

struct RDR_PDEV;
struct ModelData;
struct OEMDEV;
struct DEVOPTION;

// The PJL method of the model: PJL_METHOD_AES, PJL_METHOD_DES, or PJL_METHOD_NONE without a model.
int Pjl_ModelPjlMethod();

// 1 when the device option's selected value has that name.
BOOL Pjl_IsDevOptionValue(const DEVOPTION* devOption, LPCSTR option, LPCSTR value);
// The name of the value selected for the device option; FALSE (name empty) when there is none.
BOOL Pjl_DevOptionValueName(const DEVOPTION* devOption, LPCSTR option, CHAR (&value)[32]);

// Paper answers of the model lookups for the job's settings.
// The output paper is a user or custom paper: its number, inch flag and size.
BOOL Pjl_CustomPaperSize(RDR_PDEV* pdev, LONG* number, BOOL* inch, LONG* width, LONG* length);
// The key name of the output paper's entry in the paper table.
BOOL Pjl_OutputPaperName(const OEMDEV* settings, CHAR (&name)[32]);
// Width and length of the output paper (0.1 mm).
BOOL Pjl_OutputPaperSize(const OEMDEV* settings, LONG* width, LONG* length);
// The job prints a booklet or combined output (a finished-paper size applies).
BOOL Pjl_IsBookletOutput(const OEMDEV* settings);
// nBinding, with 14 (automatic) resolved from the output paper and the orientation.
LONG Pjl_ResolvedBinding(const OEMDEV* settings);
// The device's word for the resolved binding edge: "RIGHT", "TOP" or "LEFT".
LPCSTR Pjl_BindingWord(const OEMDEV* settings);
