// A draw list whose driver thread has started, in a child forked from its process: the child
// has only the forking thread, and must still execute, record and let go of the list.
#include "forked_child.h"
#include "raster/raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace raster = platform::raster;

namespace
{

// Enough fills for the list to hand a batch to its driver thread (which it starts at the first).
constexpr std::uint32_t kFills = 1500;
constexpr std::uint32_t kSide = 256;

struct Target
{
    std::vector<std::uint32_t> texels = std::vector<std::uint32_t>(kSide * kSide, 0);
    raster::RenderTarget View()
    {
        return raster::RenderTarget{reinterpret_cast<std::uint8_t*>(texels.data()), kSide, kSide,
                                    kSide * 4, 28};
    }
    bool All(std::uint32_t value) const
    {
        for (std::uint32_t t : texels)
            if (t != value)
                return false;
        return true;
    }
};

// Fills `target` with first, first + 1, ... (the last one's value stays).
void Record(raster::DrawList& list, Target& target, std::uint32_t first)
{
    for (std::uint32_t i = 0; i < kFills; ++i)
        list.AddFill(target.View(), false, first + i);
}

// In the child: the list executes what the parent left recorded (and what it handed to the
// driver before the fork: that batch is whole), records and executes more, which starts a
// driver thread of the child's own, and is destroyed (which joined the parent's driver thread,
// which the child does not have). Exit codes tell which step failed; see EndChild.
[[noreturn]] void ChildWork(raster::DrawList* list, Target& target, std::uint32_t last)
{
    list->Execute();
    if (!target.All(last))
        testsupport::EndChild(2);
    Record(*list, target, 7000);
    list->Execute();
    if (!target.All(7000 + kFills - 1))
        testsupport::EndChild(3);
    delete list;
    testsupport::EndChild(0);
}

struct ForkCase
{
    const char* name; // the test's suffix
    bool settle;      // fork once the threads sleep; otherwise at once, a batch on the driver
};

class ListFork : public ::testing::TestWithParam<ForkCase>
{
};

TEST_P(ListFork, TheChildExecutesRecordsAndLetsGoOfTheList)
{
    const ForkCase& c = GetParam();
    raster::SetMaxThreads(~0u);
    Target target;
    auto* list = new raster::DrawList;
    // The first batches start the driver thread and the pool's threads.
    Record(*list, target, 1);
    list->Execute();
    ASSERT_TRUE(target.All(kFills));
    testsupport::SettleThreads();
    // Some fills: one batch on the driver, the rest still recorded.
    Record(*list, target, 3000);
    if (c.settle)
        testsupport::SettleThreads();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ChildWork(list, target, 3000 + kFills - 1);
    const int end = testsupport::AwaitChild(child);
    EXPECT_NE(end, testsupport::kHung) << "the forked child hung";
    EXPECT_EQ(end, 0) << "(2: the first fills were not all executed, 3: the child's own fills "
                         "were not, negative: a signal ended it)";
    // The parent's list is untouched.
    list->Execute();
    EXPECT_TRUE(target.All(3000 + kFills - 1));
    Record(*list, target, 5000);
    list->Execute();
    EXPECT_TRUE(target.All(5000 + kFills - 1));
    delete list;
}

INSTANTIATE_TEST_SUITE_P(DrawLists, ListFork,
                         ::testing::Values(ForkCase{"ThreadsAsleep", true},
                                           ForkCase{"BatchOnTheDriver", false}),
                         [](const ::testing::TestParamInfo<ForkCase>& p) { return p.param.name; });

} // namespace
