// The texts by which the Layout page chooses the host's duplex item: one string of the built image
// library per duplex kind, none without a kind or a library.
#include <gtest/gtest.h>

#include <string>

#include "pages/document/layout_page.h"
#include "win/devmode.h"
#include "win/modules.h"

namespace {

TEST(DuplexHostText, EachDuplexKindHasItsLibraryText) {
    HMODULE images = LoadLibraryW(u"ZELTOR_R.DLL");
    ASSERT_NE(images, nullptr);
    const struct {
        HMODULE module;
        SHORT kind;
        std::u16string text;
    } cases[] = {{images, DMDUP_SIMPLEX, u"None"},
                 {images, DMDUP_VERTICAL, u"DuplexNoTumble"},
                 {images, DMDUP_HORIZONTAL, u"DuplexTumble"},
                 {images, 0, u""},
                 {images, 4, u""},
                 {nullptr, DMDUP_VERTICAL, u""}};
    for (const auto& c : cases)
        EXPECT_EQ(DuplexHostText(c.module, c.kind), c.text) << c.kind << (c.module ? "" : " without the library");
    FreeLibrary(images);
}

}  // namespace
