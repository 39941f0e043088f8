// The short file name rule of overlay names on models that need one, and the paper name a form's size
// shows, on the model's paper table.
#include <gtest/gtest.h>

#include <string>

#include "dproc_fixture.h"
#include "dialogs/overlay/overlay_dialogs.h"

namespace {

TEST(OverlayNames, AShortFileNameHasABaseADotAndAnExtension) {
    struct Case {
        const char16_t* name;
        bool ok;
    };
    const Case cases[] = {
        {u"LOGO.OVL", true},     {u"A.B", true},
        {u"ABCDEFGH.OVL", true}, {u"ABCDEFGHI.OVL", false},
        {u"NOEXT", false},       {u"TWO.DOTS.OVL", false},
        {u"LOGO.OVLX", false},   {u"LOGO.", false},
        {u".OVL", false},        {u"", false},
        {u"A:B.OVL", false},     {u"A*.OVL", false},
        {u"A B.OVL", true},      {u"[A].OVL", false},
        {u"A|B.OV", false},      {u"A\\B.OVL", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsShortFileName(c.name), c.ok)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    EXPECT_FALSE(IsShortFileName(nullptr));
}

class FormPapers : public dt::ServicesTest {};

TEST_F(FormPapers, ASizeNoPaperHasShowsTheUserDefinedSize) {
    LoadModel(dt::ModelSource());
    Reset();
    EXPECT_EQ(FormPaperName(2100, 2970), u"A4");
    EXPECT_EQ(FormPaperName(1480, 2100), u"A5");
    EXPECT_EQ(FormPaperName(1234, 999), u"Custom Size");
    EXPECT_EQ(FormPaperName(2970, 2100), u"Custom Size") << "width and length as they stand";
}

}  // namespace
