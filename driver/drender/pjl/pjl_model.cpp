// The composer's view of the model data. The paper answers are those of the model lookups, asked for
// the job's settings.
#include "pjl_model.h"

#include <cstring>

#include "model_data.h"
#include "model_lookups.h"
#include "pjl_encryption.h"
#include "pjl_values.h"
#include "rdr_helpers.h"
#include "rdr_pdev.h"
#include "setting_kinds.h"

// Answers the composer's questions about the model and the job's paper by passing them to the
// model lookups and reducing the results to plain values and words. Null settings or a null
// RDR_PDEV are turned away here and do not reach the lookups. A missing model record, or a cipher
// value other than the two known ones, counts as no PJL method.
int Pjl_ModelPjlMethod() {
    const ModelData* m = Rdr_Model();
    if (m == nullptr) return PJL_METHOD_NONE;
    switch (m->MachineEncryption) {
        case PJL_METHOD_AES: return PJL_METHOD_AES;
        case PJL_METHOD_DES: return PJL_METHOD_DES;
        default: return PJL_METHOD_NONE;
    }
}

// Compares whole names, bounded by the 32-character buffer; an option without a selected value
// matches nothing, not even an empty name.
BOOL Pjl_IsDevOptionValue(const DEVOPTION* devOption, LPCSTR option, LPCSTR value) {
    CHAR selected[32];
    if (value == nullptr || !Pjl_DevOptionValueName(devOption, option, selected)) return FALSE;
    return std::strncmp(selected, value, sizeof selected) == 0;
}

BOOL Pjl_IsBookletOutput(const OEMDEV* s) {
    // The size itself is dropped; only whether the lookup finds one matters.
    RdrFinishedPaper booklet;
    return s != nullptr && Rdr_GetBookletPaperSize(s, &booklet);
}

LONG Pjl_ResolvedBinding(const OEMDEV* s) {
    if (s == nullptr) return 0;
    if (s->nBinding != BindingPosition_AutoBinding) return s->nBinding;
    // Automatic binding depends on how the resolved output paper feeds in the job's orientation,
    // so the paper code has to be resolved first.
    return Rdr_FeedDirectionOfPaper(Rdr_Model(), Rdr_ResolveOutputPaperCode(s), s->nOrientation, s);
}

LPCSTR Pjl_BindingWord(const OEMDEV* s) {
    switch (Pjl_ResolvedBinding(s)) {
        case BindingPosition_LongEdgeRight:
        case BindingPosition_ShortEdgeRight:
        case BindingPosition_RightBinding: return "RIGHT";
        case BindingPosition_LongEdgeTop:
        case BindingPosition_ShortEdgeTop:
        case BindingPosition_TopBinding: return "TOP";
        default: return "LEFT";
    }
}

BOOL Pjl_OutputPaperName(const OEMDEV* s, CHAR (&name)[32]) {
    std::memset(name, 0, sizeof name);
    if (s == nullptr) return FALSE;
    LONG code;
    // Success also needs a non-empty name, so a caller getting TRUE can use the text directly.
    return Rdr_PageOutputPaper(s, s->nPaperSize, s->nOutPaperSize, name, &code) && name[0] != 0;
}

BOOL Pjl_OutputPaperSize(const OEMDEV* s, LONG* width, LONG* length) {
    return s != nullptr && Rdr_GetOutputPaperSize(s, width, length, nullptr);
}

BOOL Pjl_CustomPaperSize(RDR_PDEV* pdev, LONG* number, BOOL* inch, LONG* width, LONG* length) {
    if (pdev == nullptr) return FALSE;
    return Rdr_GetCustomPaperSize(&pdev->dmWork.DevMode.OEMDev, Pjl_CustomPaperTable(pdev), number, inch, width,
                                  length);
}
