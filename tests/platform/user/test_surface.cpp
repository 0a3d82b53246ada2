// Display modes, presenting frames, and message boxes of the headless backend.

#include "user_fixture.h"

#include <cstdint>

using namespace platform::testing;

namespace
{

// Checks what the headless backend reports and records on the output side: the modes of a virtual
// display, the pixels of presented frames and the answers to message boxes. Frames go in through
// PresentToWindow and are read back with GetLastPresentedFrame and PresentCount, so conversion and
// refusal can be checked without a screen. Message boxes return at once and leave a record behind,
// which tests must clear before they count entries.
class Surface : public usertest::UserLayer
{
};

TEST_F(Surface, DisplayModesUseTheTwoCallPatternAndKeepAZeroRate)
{
    // Rates are fractions: 60000 over 1001 is about 59.94 Hz, and 0 over 1 stands for a display
    // that reports no rate.
    SetVirtualDisplay(1024, 768, {{1024, 768, 0, 1}, {800, 600, 60000, 1001}, {640, 480, 75, 1}});
    const UINT count = platform::GetDisplayModes(nullptr, 0);
    ASSERT_EQ(count, 3u);
    // Room for two of the three modes, so the call must fill both entries and still return 3.
    platform::DisplayMode modes[2]{};
    EXPECT_EQ(platform::GetDisplayModes(modes, 2), 3u) << "the count, whatever the capacity";
    EXPECT_EQ(modes[0].refreshNumerator, 0u);
    EXPECT_EQ(modes[0].refreshDenominator, 1u);
    EXPECT_EQ(modes[1].width, 800u);
    EXPECT_EQ(modes[1].refreshNumerator, 60000u);
    EXPECT_EQ(modes[1].refreshDenominator, 1001u);

    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    const platform::DisplayMode current = platform::GetWindowDisplayMode(hwnd);
    EXPECT_EQ(current.width, 1024u);
    EXPECT_EQ(current.refreshNumerator, 0u) << "a display without a rate reports 0";

    // A 0 Hz display still presents with the vertical-blank wait (the simulated clock).
    const std::uint32_t pixel = 0xFF00FF00u;
    EXPECT_TRUE(platform::PresentToWindow(hwnd, &pixel, 1, 1, 4, false, true));
}

TEST_F(Surface, DefaultDisplayOffersSixtyHertzModes)
{
    // The first call only counts, which sizes the vector; the second call fills it.
    std::vector<platform::DisplayMode> modes(platform::GetDisplayModes(nullptr, 0));
    ASSERT_FALSE(modes.empty());
    platform::GetDisplayModes(modes.data(), static_cast<UINT>(modes.size()));
    EXPECT_EQ(modes[0].width, 1920u);
    EXPECT_EQ(modes[0].height, 1080u);
    for (const platform::DisplayMode& m : modes)
        EXPECT_EQ(m.refreshNumerator / m.refreshDenominator, 60u);
    EXPECT_EQ(platform::GetWindowDisplayMode(nullptr).refreshNumerator, 60u);
}

TEST_F(Surface, PresentedFrameIsKeptAsRgbaWhateverItsOrderAndPitch)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    // Two rows of two pixels, with 4 bytes of padding after each row.
    const std::uint8_t bgra[] = {
        1, 2,  3,  4,  5,  6,  7,  8,  0xEE, 0xEE, 0xEE, 0xEE,
        9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE,
    };
    // The pitch of 12 is two pixels of 4 bytes plus the 4 bytes of padding.
    ASSERT_TRUE(platform::PresentToWindow(hwnd, bgra, 2, 2, 12, true, false));
    PresentedFrame frame;
    ASSERT_TRUE(GetLastPresentedFrame(hwnd, &frame));
    EXPECT_EQ(frame.width, 2u);
    EXPECT_EQ(frame.height, 2u);
    EXPECT_TRUE(frame.sourceWasBgra);
    EXPECT_FALSE(frame.waitedForVBlank);
    EXPECT_EQ(frame.index, 1u);
    // Bytes 0 and 2 of each pixel change places, so 1, 2, 3, 4 becomes 3, 2, 1, 4, and the 0xEE
    // padding is gone.
    EXPECT_EQ(frame.rgba,
              (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));

    const std::uint8_t rgba[] = {1, 2, 3, 4};
    ASSERT_TRUE(platform::PresentToWindow(hwnd, rgba, 1, 1, 4, false, true));
    ASSERT_TRUE(GetLastPresentedFrame(hwnd, &frame));
    EXPECT_EQ(frame.rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(frame.waitedForVBlank);
    EXPECT_EQ(frame.index, 2u);
    EXPECT_EQ(PresentCount(), 2u);
}

TEST_F(Surface, PresentRefusesBadFramesAndGoneWindows)
{
    HWND hwnd = OpenWindow();
    ASSERT_NE(hwnd, nullptr);
    const std::uint8_t pixels[16] = {};
    EXPECT_FALSE(platform::PresentToWindow(hwnd, nullptr, 1, 1, 4, false, false));
    // Two pixels need 8 bytes a row, so 7 is one short.
    EXPECT_FALSE(platform::PresentToWindow(hwnd, pixels, 2, 2, 7, false, false))
        << "a pitch shorter than a row";
    EXPECT_FALSE(platform::PresentToWindow(hwnd, pixels, 0, 2, 8, false, false));
    PresentedFrame frame;
    EXPECT_FALSE(GetLastPresentedFrame(hwnd, &frame));
    // Refused frames neither count as presents nor leave a frame to read.
    EXPECT_EQ(PresentCount(), 0u);

    DestroyWindow(hwnd);
    // Size and pitch are valid this time, which leaves the destroyed window as the reason for the
    // refusal.
    EXPECT_FALSE(platform::PresentToWindow(hwnd, pixels, 2, 2, 8, false, false));
}

struct BoxCase
{
    UINT type;
    int expected;
};

TEST_F(Surface, MessageBoxesAreRecordedWrittenAndAnsweredAtOnce)
{
    // With no answer set, a box returns its default button: the second button of Yes/No is No, so
    // that case expects IDNO.
    const BoxCase cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_ICONERROR, IDOK},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY}, // no third button: the first
    };
    for (const BoxCase& c : cases)
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.expected) << c.type;

    // Drops the five boxes of the loop, so that exactly one record is expected below.
    ClearRecordedMessageBoxes();
    ::testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "Failed to create applicaiton window.", "Error", MB_OK);
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_NE(written.find("Error"), std::string::npos);
    EXPECT_NE(written.find("Failed to create applicaiton window."), std::string::npos);

    const std::vector<MessageBoxRecord> boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, "Failed to create applicaiton window.");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(boxes[0].answer, IDOK);

    // Overrides the default button, which would have given IDOK for this type.
    SetMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(RecordedMessageBoxes().back().caption, "Error") << "the default caption";
}

} // namespace
