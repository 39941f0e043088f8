// The binding position of the job against the orientation and duplex an application asks for, and
// the duplex value the standard DEVMODE reports back.
#include "devmode_normalize.h"
#include "model_data.h"
#include "model_lookups.h"

namespace {

constexpr BYTE kAutoBinding = 14;

bool Turned(BYTE kind) { return kind == 1 || kind == 3; }

BOOL SetBinding(OEMDEV* s, BYTE to) {
  if (s->nBinding == to) return FALSE;
  s->nBinding = to;
  return TRUE;
}

// The flip of a side or top binding when the page is turned (portrait is 1, landscape 2).
BOOL FlipBinding(OEMDEV* s, LONG orientation) {
  if (s == nullptr || s->nBinding == kAutoBinding) return FALSE;
  const BYTE kind = Rdr_NupKind(s);
  if (kind > 5) return FALSE;
  const BYTE b = s->nBinding;
  const bool sideToTop = Turned(kind) ? orientation == 1 : orientation == 2;
  const bool topToSide = Turned(kind) ? orientation == 2 : orientation == 1;
  if (sideToTop && (b == 15 || b == 16)) return SetBinding(s, 17);
  if (topToSide && b == 17) return SetBinding(s, 15);
  return FALSE;
}

}  // namespace

BYTE Rdr_NupKind(const OEMDEV* s) {
  if (s == nullptr || !s->bNup || (s->nNup >= 7 && s->nNup <= 9)) return 0;
  return s->nNup;
}

BOOL Rdr_AdjustBindingForApp(OEMDEV* s, LONG appOrientation) { return FlipBinding(s, appOrientation); }

BOOL Rdr_AdjustBindingForDocument(OEMDEV* s) { return s != nullptr && FlipBinding(s, s->nOrientation); }

BOOL Rdr_ResolveBindingForDuplex(const ModelData* model, OEMDEV* s, LONG appOrientation, LONG duplexKind) {
  if (s == nullptr) return FALSE;
  BOOL changed = s->nDuplex != 2;
  s->nDuplex = 2;
  if (s->nBinding != kAutoBinding) return changed;
  const BYTE kind = Rdr_NupKind(s);
  const bool plain = kind == 0 || kind == 2 || kind == 4 || kind == 5;
  if ((!plain && !Turned(kind)) || (duplexKind != 2 && duplexKind != 3) || (appOrientation != 1 && appOrientation != 2))
    return changed;
  // Rule A: a turned sheet without combination, or a plain one with it; rule B the other two.
  const bool ruleA = s->bLayout ? plain : Turned(kind);
  // The automatic position each rule turns, for kind 3 portrait, 3 landscape, 2 portrait, 2 landscape.
  static constexpr LONG kTurnedFrom[2][4] = {{17, 15, 15, 17}, {15, 17, 17, 15}};
  const LONG from = kTurnedFrom[ruleA ? 0 : 1][(duplexKind == 3 ? 0 : 2) + (appOrientation == 1 ? 0 : 1)];
  const LONG c = Rdr_ResolveAutoBinding(model, Rdr_ResolveOutputPaperCode(s),
                                        Rdr_SheetOrientation(model, s->nOrientation, s), s);
  if (c != from) return changed;
  return SetBinding(s, from == 17 ? 15 : 17) || changed;
}

BOOL Rdr_SetBindingForDuplexKind(OEMDEV* s, LONG duplexKind) {
  if (s == nullptr || (duplexKind != 2 && duplexKind != 3)) return FALSE;
  const BYTE kind = Rdr_NupKind(s);
  if (kind >= 6 || (s->nOrientation != 1 && s->nOrientation != 2)) return FALSE;
  bool portrait = s->nOrientation == 1;
  if (Turned(kind)) portrait = !portrait;
  const BYTE first = duplexKind == 2 ? (portrait ? 0 : 2) : (portrait ? 6 : 4);
  if (s->nBinding == first || s->nBinding == first + 1) return FALSE;
  return SetBinding(s, first);
}

BOOL Rdr_DuplexFromSettings(const ModelData* model, DEVMODEW* dm, const OEMDEV* s) {
  if (dm == nullptr || s == nullptr) return FALSE;
  const short before = dm->dmDuplex;
  if (s->nDuplex == 1)
    dm->dmDuplex = 1;
  else if (s->nDuplex == 3 || s->nDuplex == 4 || s->bMusenToji)
    dm->dmDuplex = 2;
  else if (s->nDuplex == 2)
    dm->dmDuplex = Rdr_FeedMatchesOrientation(model, s->nOrientation, s) ? 2 : 3;
  return dm->dmDuplex != before;
}

BOOL Rdr_SetDmDuplex(const ModelData* model, DEVMODEW* dm, const OEMDEV* s) {
  if (dm == nullptr || s == nullptr) return FALSE;
  if (model == nullptr || !model->BindingEdge) return Rdr_DuplexFromSettings(model, dm, s);
  const short before = dm->dmDuplex;
  if (s->nDuplex == 2)
    dm->dmDuplex = Rdr_FeedMatchesOrientation(model, s->nOrientation, s) ? 2 : 3;
  else if (s->nDuplex == 3 || s->nDuplex == 4)
    dm->dmDuplex = 2;
  else
    dm->dmDuplex = 1;
  return dm->dmDuplex != before;
}
