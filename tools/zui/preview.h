// zui preview (see preview.cpp).
#pragma once
#include <ostream>

namespace zui {

int PreviewCommand(int argc, char** argv);
void PreviewUsage(std::ostream& out);

}  // namespace zui
