// The quaternion product's rule, component by component, and the pairs it is checked on:
// shared by the check of the library's product and by the check of the portable lane form.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tensel_test
{

// q * p (q applies first), each component in its rule's order:
// x = (qx pw + px qw) + (qz py - qy pz) and so on, w = qw pw - ((qx px + qy py) + qz pz).
inline float RuleComponent(const float* q, const float* p, int i)
{
    switch (i)
    {
    case 0:
        return q[0] * p[3] + p[0] * q[3] + (q[2] * p[1] - q[1] * p[2]);
    case 1:
        return q[1] * p[3] + p[1] * q[3] + (q[0] * p[2] - q[2] * p[0]);
    case 2:
        return q[2] * p[3] + p[2] * q[3] + (q[1] * p[0] - q[0] * p[1]);
    default:
        return q[3] * p[3] - (q[0] * p[0] + q[1] * p[1] + q[2] * p[2]);
    }
}

// True when product(q, p, out) writes the rule's four components bit for bit (any NaN
// matches any NaN).
template <typename Product>
::testing::AssertionResult ProductIsTheRule(const float* q, const float* p, Product product)
{
    float got[4];
    product(q, p, got);
    for (int i = 0; i < 4; ++i)
    {
        const float want = RuleComponent(q, p, i);
        if (std::isnan(want)
                ? !std::isnan(got[i])
                : std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(want))
        {
            return ::testing::AssertionFailure()
                   << "component " << i << ": " << got[i] << " instead of " << want << " for ("
                   << q[0] << ", " << q[1] << ", " << q[2] << ", " << q[3] << ") * (" << p[0]
                   << ", " << p[1] << ", " << p[2] << ", " << p[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Cancelling terms, where a signed zero or the order of the sums shows, values that overflow
// or carry infinities and NaN, then two million random pairs over many magnitudes, unit and
// not, zeros among them. Reports the first five pairs that differ.
template <typename Product>
void ExpectProductIsTheRule(Product product)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float q[4];
        float p[4];
    };
    const Case cases[] = {
        {{0.3f, -0.7f, 0.2f, 0.6f}, {0.9f, 0.1f, -0.4f, 0.2f}},
        {{0.11f, 0.23f, 0.37f, 0.41f}, {0.53f, 0.61f, 0.79f, 0.83f}},
        {{-1.5e3f, 2.5e-3f, 7.0f, -0.25f}, {3.0e-2f, -4.0e2f, 1.0f, 9.0f}},
        {{1e8f, 1.0f, -1e8f, 1.0f}, {1e8f, 3.0f, 1e8f, 1e-8f}},
        {{0.0f, 0.0f, 0.0f, -0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{-0.0f, 0.0f, -0.0f, 0.0f}, {0.0f, -0.0f, 0.0f, -0.0f}},
        {{0.5f, 0.5f, 0.0f, 0.0f}, {0.5f, -0.5f, 0.0f, -0.0f}},
        {{0.0f, 0.0f, 0.0f, inf}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{3e38f, 3e38f, 0.0f, 1.0f}, {3e38f, 3e38f, 0.0f, 1.0f}},
        {{nan, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(ProductIsTheRule(c.q, c.p, product));
    }
    std::uint32_t state = 12345u;
    auto next = [&state]
    {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    auto component = [&next]
    {
        const std::uint32_t r = next();
        if ((r & 63u) == 0)
        {
            return (r & 64u) ? -0.0f : 0.0f;
        }
        const float unit = static_cast<float>(r >> 8) / 16777216.0f * 2.0f - 1.0f;
        return std::ldexp(unit, static_cast<int>(next() % 41u) - 20);
    };
    int failures = 0;
    for (int n = 0; n < 2000000 && failures < 5; ++n)
    {
        float q[4], p[4];
        for (int i = 0; i < 4; ++i)
        {
            q[i] = component();
            p[i] = component();
        }
        const ::testing::AssertionResult same = ProductIsTheRule(q, p, product);
        if (!same)
        {
            ++failures;
            ADD_FAILURE() << same.message();
        }
    }
}

} // namespace tensel_test
