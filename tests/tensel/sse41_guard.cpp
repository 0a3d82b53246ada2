// The SSE4.1 build of the conformance checks: skipped where the processor lacks SSE4.1.
#include <gtest/gtest.h>

#if !defined(__SSE4_1__)
#error "this program is built with -msse4.1"
#endif

namespace
{

class NeedsSse41 : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!__builtin_cpu_supports("sse4.1"))
        {
            GTEST_SKIP() << "this processor has no SSE4.1";
        }
    }
};

[[maybe_unused]] ::testing::Environment* const kNeedsSse41 =
    ::testing::AddGlobalTestEnvironment(new NeedsSse41);

} // namespace
