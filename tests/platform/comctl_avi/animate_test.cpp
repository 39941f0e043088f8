// Animation controls: clips read from "AVI" resources, the first frame shown, playing on the clock with
// ACN_START / ACN_STOP, RLE8 delta frames, transparency and centring, and clips that are refused.
#include <string>

#include "../comctl_fixtures.h"
#include "win/modules.h"

using namespace comctl_fixtures;

namespace {

constexpr uint32_t kMagenta = 0xFF00FF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class Animations : public ParentTest {
protected:
    void SetUp() override {
        ParentTest::SetUp();
        const std::string path = CLIPS_PATH;
        clips_ = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_NE(clips_, nullptr) << path;
    }
    void TearDown() override {
        ParentTest::TearDown();
        FreeLibrary(clips_);
    }
    HWND Animation(DWORD style, int w = 40, int h = 30) { return Child(ANIMATE_CLASSW, style, 10, 10, w, h, 12345); }
    bool Open(HWND a, int clip) {
        return SendMessageW(a, ACM_OPENW, reinterpret_cast<WPARAM>(clips_),
                            reinterpret_cast<LPARAM>(MAKEINTRESOURCEW(clip))) != 0;
    }
    // The control's picture at (x, y).
    static uint32_t Pixel(HWND a, int x, int y) {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        if (!automation::Capture(a, px, w, h) || x >= w || y >= h) return 0xDEADBEEF;
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
    static std::vector<UINT> Tells() { return Codes(WM_COMMAND); }
    HMODULE clips_ = nullptr;
};

TEST_F(Animations, TheFirstFrameIsShownAtItsSize) {
    HWND a = Animation(0);
    ASSERT_TRUE(Open(a, 1));
    RECT r{};
    GetClientRect(a, &r);
    EXPECT_EQ(r.right, 6);  // sized to the frame
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(Pixel(a, 0, 0), kMagenta);
    EXPECT_EQ(Pixel(a, 5, 3), kRed);
    EXPECT_FALSE(SendMessageW(a, ACM_ISPLAYING, 0, 0));
    EXPECT_TRUE(Tells().empty());
}

TEST_F(Animations, PlayingStepsFramesOnTheClock) {
    const struct {
        UINT repeat;
        int from, to;
        std::vector<uint32_t> shown;  // after each 100 ms
        bool stillPlaying;
    } cases[] = {
        {static_cast<UINT>(-1), 0, 0xFFFF, {kGreen, kBlue, kRed, kGreen}, true},
        {1, 0, 0xFFFF, {kGreen, kBlue, kBlue, kBlue}, false},  // once, then it stays on the last frame
        {2, 1, 2, {kBlue, kGreen, kBlue, kBlue}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repeat);
        HWND a = Animation(0);
        ASSERT_TRUE(Open(a, 1));
        Log().clear();
        ASSERT_TRUE(SendMessageW(a, ACM_PLAY, c.repeat, MAKELPARAM(c.from, c.to)));
        EXPECT_TRUE(SendMessageW(a, ACM_ISPLAYING, 0, 0));
        std::vector<uint32_t> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            automation::AdvanceClock(100);
            shown.push_back(Pixel(a, 3, 2));
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(SendMessageW(a, ACM_ISPLAYING, 0, 0) != 0, c.stillPlaying);
        if (c.stillPlaying) SendMessageW(a, ACM_STOP, 0, 0);
        EXPECT_EQ(Tells(), (std::vector<UINT>{ACN_START, ACN_STOP}));
        EXPECT_EQ(Log().front().value, 12345);
        DestroyWindow(a);
    }
    // One frame is shown without playing; a range past the clip is refused.
    HWND a = Animation(0);
    ASSERT_TRUE(Open(a, 1));
    EXPECT_TRUE(SendMessageW(a, ACM_PLAY, 1, MAKELPARAM(2, 2)));
    EXPECT_FALSE(SendMessageW(a, ACM_ISPLAYING, 0, 0));
    EXPECT_EQ(Pixel(a, 3, 2), kBlue);
    EXPECT_FALSE(SendMessageW(a, ACM_PLAY, 1, MAKELPARAM(0, 3)));
    EXPECT_FALSE(SendMessageW(a, ACM_PLAY, 1, MAKELPARAM(2, 1)));
}

TEST_F(Animations, RleFramesBuildOnTheOneBefore) {
    HWND a = Animation(0);
    ASSERT_TRUE(Open(a, 2));
    EXPECT_EQ(Pixel(a, 0, 0), kMagenta);
    EXPECT_EQ(Pixel(a, 0, 3), kRed);
    ASSERT_TRUE(SendMessageW(a, ACM_PLAY, 1, MAKELPARAM(1, 1)));
    EXPECT_EQ(Pixel(a, 0, 3), kBlue);  // the delta's two pixels, on the bottom row
    EXPECT_EQ(Pixel(a, 1, 3), kBlue);
    EXPECT_EQ(Pixel(a, 2, 3), kRed);  // the rest kept from the key frame
    EXPECT_EQ(Pixel(a, 0, 0), kMagenta);
}

TEST_F(Animations, TransparentCentredAndAutomaticClips) {
    HWND a = Animation(ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY, 20, 20);
    ASSERT_TRUE(Open(a, 1));
    RECT r{};
    GetClientRect(a, &r);
    EXPECT_EQ(r.right, 20);  // a centred clip keeps the control's size
    const uint32_t background = Pixel(a, 1, 1);
    EXPECT_EQ(Pixel(a, 7, 8), background);  // the key colour shows what is behind
    EXPECT_EQ(Pixel(a, 8, 9), kRed);        // the frame at (7, 8)
    EXPECT_EQ(Pixel(a, 13, 11), background);
    EXPECT_TRUE(SendMessageW(a, ACM_ISPLAYING, 0, 0));
    automation::AdvanceClock(100);
    EXPECT_EQ(Pixel(a, 8, 9), kGreen);
    DestroyWindow(a);
    EXPECT_EQ(Tells(), (std::vector<UINT>{ACN_START, ACN_STOP}));
}

TEST_F(Animations, BrokenOrMissingClipsAreRefused) {
    HWND a = Animation(0, 40, 30);
    EXPECT_FALSE(Open(a, 3));  // a chunk larger than the file
    EXPECT_FALSE(Open(a, 9));  // no such resource
    EXPECT_FALSE(SendMessageW(a, ACM_PLAY, 1, MAKELPARAM(0, 0xFFFF)));
    ASSERT_TRUE(Open(a, 1));
    EXPECT_TRUE(SendMessageW(a, ACM_OPENW, 0, 0));  // closes the clip
    EXPECT_FALSE(SendMessageW(a, ACM_PLAY, 1, MAKELPARAM(0, 0xFFFF)));
}

}  // namespace
