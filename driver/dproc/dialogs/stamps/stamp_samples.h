// The sample texts the date/time and stamp popups share.
#pragma once
#include <cstddef>

#include "oemdev.h"
#include "win/types.h"

namespace stampdlg {

// The display text without its enclosing characters (one at each end).
void Unbracketed(const WCHAR* text, WCHAR* out, size_t capacity);
// The date sample: the date text, and the time text after a blank when the time is printed; false
// when either value matches no item.
bool DateSample(const OemDateTimeFormat& f, WCHAR (&out)[128]);

}  // namespace stampdlg
