// Feeds arbitrary bytes to the check of an overlay form's body, whole and cut into pieces at places the
// input chooses: the check must read every input to its end without reading past it, and give the same
// verdict however the body arrives (it is read from its file in pieces).
#include <cstdint>
#include <cstdlib>

#include "form_body_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t step = data[0] % 7 + 1;
  data += 1;
  size -= 1;
  FormBodyCheck whole;
  whole.Feed(data, size);
  FormBodyCheck pieces;
  for (size_t at = 0; at < size; at += step) pieces.Feed(data + at, size - at < step ? size - at : step);
  if (whole.Finish() != pieces.Finish()) abort();
  return 0;
}
