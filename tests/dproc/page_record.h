// A page parameter as the user-interface core hands it to a page: the page record, its lParam set to
// the session a test attaches. It stands wherever a page parameter is taken.
#pragma once
#include <cstddef>

#include "sheet_session.h"

namespace dt {

struct PageRecord {
    SheetPage page = {};
    operator SheetPage*() { return &page; }
};
// A record is no byte array: an offset into it is a slip, not a field.
SheetPage* operator+(PageRecord&, std::ptrdiff_t) = delete;
SheetPage* operator-(PageRecord&, std::ptrdiff_t) = delete;

}  // namespace dt
