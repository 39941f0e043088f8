// Text output of the rendering core: DrvTextOut and the pieces it is built from.
#pragma once
#include "rdr_pdev.h"
#include "win/winddi.h"

BOOL Rdr_DrawText(RDR_PDEV* pdev, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                  BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, MIX mix);
// x spacing then y spacing, 2 x cGlyphs values (GlobalFree); null without memory.
SHORT* Rdr_TextSpacing(RDR_PDEV* pdev, FONTOBJ* pfo, STROBJ* pstro, const GLYPHPOS* pos, LONG angle, BOOL deviceFont);
SHORT Rdr_TextAngle(FONTOBJ* pfo, XFORMOBJ* pxo, LONG unitsPerEm);
LONG Rdr_CharCellHeight(FONTOBJ* pfo, XFORMOBJ* pxo, LONG unitsPerEm);
BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
