// zui gallery (see gallery.cpp).
#pragma once
#include <ostream>

namespace zui {

int GalleryCommand(int argc, char** argv);
void GalleryUsage(std::ostream& out);

}  // namespace zui
