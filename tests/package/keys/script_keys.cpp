// Preloaded into a game that is run unchanged: holds the left and up arrows for a few frames,
// then types Q, and says at exit how many frames the game presented, so that a test sees the
// game end through its own Quit and not through a time limit.
#include <spryte/testing/user_testing.h>

#include <cstdio>

namespace
{

constexpr std::uint64_t kQuitFrame = 12;

__attribute__((constructor)) void ScriptKeys()
{
    platform::testing::InjectKeyDown(VK_LEFT, 2);
    platform::testing::InjectKeyDown(VK_UP, 2);
    platform::testing::InjectKeyUp(VK_LEFT, 8);
    platform::testing::InjectKeyUp(VK_UP, 8);
    platform::testing::InjectKeyPress('Q', kQuitFrame);
}

__attribute__((destructor)) void ReportFrames()
{
    std::fprintf(stderr, "script_keys: %llu frames presented, Q after frame %llu\n",
                 static_cast<unsigned long long>(platform::testing::PresentCount()),
                 static_cast<unsigned long long>(kQuitFrame));
}

} // namespace
