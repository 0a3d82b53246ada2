// Debug::Print and the Print members: the messages, character for character.
#include <tensel/Debug.h>
#include <tensel/Mat3.h>
#include <tensel/Mat4.h>
#include <tensel/Vec3.h>
#include <tensel/Vec4.h>

#include "tensel_support.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Veko;
using tensel_test::DebugCapture;
using tensel_test::FromBits;

namespace
{

using Lines = std::vector<std::string>;

// Runs the callback while a DebugCapture is alive and returns its messages. The list is returned
// by value, so it outlives the capture, and each call starts with an empty one.
Lines Capture(const std::function<void()>& print)
{
    DebugCapture capture;
    print();
    return capture.messages();
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Print, MessagesCharacterForCharacter)
{
    struct Case
    {
        const char* what;
        // The printing is deferred: the call must happen inside Capture(), not while the table is
        // being built.
        std::function<void()> print;
        Lines expected;
    };
    // 1e-6 is small enough to be printed as 0, and 123456 needs an exponent because only four
    // significant digits are kept: 1.235e+05.
    const Mat4 general(Vec4(1, 2, 3, 4), Vec4(-0.5f, 1e-6f, 123456.0f, 0), Vec4(0, 0, 1, 0),
                       Vec4(7, 8, 9, 0.25f));
    // Each value takes ten columns. A header, each row and the closing blank line are separate
    // messages. The row endings differ by type: nothing after the last value of a Vec3, one blank
    // for Vec4 and Mat4, two for Mat3. NaN and values smaller in size than 1e-5 print as 0,
    // infinity doesn't.
    const Case cases[] = {
        {"Vec3 with a clamped first value",
         [] { Debug::Print("v", Vec3(0.000001f, 2, -3)); },
         {"v:(Vec3) \n", "         0         2        -3\n", "\n"}},
        {"Vec3 member, NaN and the 1e-5 bound",
         [] { Vec3(NaN, 1e-5f, -9.9e-6f).Print("pos"); },
         {"pos:(Vec3) \n", "         0     1e-05         0\n", "\n"}},
        {"Vec4",
         [] { Debug::Print("q", Vec4(0.5f, -0.25f, 1234.5678f, 1e9f)); },
         {"q:(Vec4) \n", "       0.5     -0.25      1235     1e+09 \n", "\n"}},
        {"Vec4 member, infinity stays",
         [] { Vec4(std::numeric_limits<float>::infinity(), 0, 0, -1).Print("w"); },
         {"w:(Vec4) \n", "       inf         0         0        -1 \n", "\n"}},
        {"Mat4 identity: the hint prints as 1",
         [] { Mat4(Special::Identity).Print("I"); },
         {"I:(Mat4) \n", "         1         0         0         0 \n",
          "         0         1         0         0 \n",
          "         0         0         1         0 \n",
          "         0         0         0         1 \n", "\n"}},
        {"Mat4 rows in order",
         [&] { Debug::Print("M", general); },
         {"M:(Mat4) \n", "         1         2         3         4 \n",
          "      -0.5         0 1.235e+05         0 \n",
          "         0         0         1         0 \n",
          "         7         8         9      0.25 \n", "\n"}},
        {"Mat3: two blanks before the line end",
         [] { Mat3(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(7, 8, 0.000001f)).Print("N"); },
         {"N:(Mat3) \n", "         1         2         3  \n", "         4         5         6  \n",
          "         7         8         0  \n", "\n"}},
        {"empty name",
         [] { Debug::Print("", Vec3()); },
         {":(Vec3) \n", "         0         0         0\n", "\n"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Capture(c.print), c.expected) << c.what;
    }
}

TEST(Print, ClampBoundIsTheFloatConstant)
{
    // 1e-5f is 9.99999975e-06: that value prints, the float just below it is 0.
    const float bound = FromBits(0x3727C5ACu);
    // One unit in the last place below the bound, the closest float that must be clamped. Both
    // signs are printed, since the test is on the absolute value.
    const float below = FromBits(0x3727C5ABu);
    const Lines lines = Capture([&] { Debug::Print("b", Vec4(bound, -bound, below, -below)); });
    // Stops the test here if the count is wrong, before lines[1] is read.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "     1e-05    -1e-05         0         0 \n");
}

} // namespace
