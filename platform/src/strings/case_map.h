// Simple one-to-one case mapping of UTF-16 code units (Latin, Greek, Cyrillic, Roman numerals,
// circled and fullwidth Latin letters); other units map to themselves.
#pragma once

namespace plat {

char16_t UpperUnit(char16_t c);
char16_t LowerUnit(char16_t c);

}  // namespace plat
