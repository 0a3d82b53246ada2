// The value types of the sprite interface: what construction, the setters and the operators
// leave in every field, operands included, and the colour's virtual destructor.

#include <spryte/sprites/Vec2f.h>
#include <spryte/sprites/Vec3f.h>
#include <spryte/sprites/Vec3i.h>
#include <spryte/sprites/VertexPos.h>
#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/sprites/aocVec2D.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Veko;

// Every field in declaration order; doubles hold 32-bit unsigned values exactly.
using Fields = std::vector<double>;

// The Of overloads flatten a value into its fields, so a single vector comparison checks them all
// and a difference in length fails too. Widening a float to double is exact, so no tolerance is
// needed.
Fields Of(const aocVec2D& v)
{
    return {v.x, v.y};
}
Fields Of(const Vec2f& v)
{
    return {v.x, v.y};
}
Fields Of(const aocRect& r)
{
    return {r.x, r.y, r.width, r.height};
}
Fields Of(const aocColor& c)
{
    // Alpha comes last, so the fourth number of a colour row is its opacity.
    return {c.red, c.green, c.blue, c.alpha};
}
Fields Of(const Vec3f& v)
{
    return {v.x, v.y, v.z};
}
Fields Of(const Vec3i& v)
{
    // Braces refuse the narrowing conversion from an integer variable to double, hence the casts.
    return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)};
}
Fields Of(const VertexPos& v)
{
    // This forwards to the Vec3f overload, which has to be declared above for the call to find it.
    return Of(v.Position);
}

// Runs the parts together in argument order with no mark between them: {2, 3}, {3, 4} and {1, 1}
// give {2, 3, 3, 4, 1, 1}. A row's expected list must follow the same order.
Fields Join(std::initializer_list<Fields> parts)
{
    Fields all;
    for (const Fields& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Case
{
    std::string what;
    // Called by the test loop and not while the table is built; each lambda makes its own objects,
    // so rows share no state and can be reordered.
    std::function<Fields()> run;
    Fields want;
};

// Rows with several values list them in the order the lambda joins them.
const std::vector<Case>& Cases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Case> cases = {
        // Defaults: all zeros, but the colour is opaque black.
        {"aocVec2D()", [] { return Of(aocVec2D()); }, {0, 0}},
        {"Vec2f()", [] { return Of(Vec2f()); }, {0, 0}},
        {"aocRect()", [] { return Of(aocRect()); }, {0, 0, 0, 0}},
        {"aocColor()", [] { return Of(aocColor()); }, {0, 0, 0, 1}},
        {"Vec3f()", [] { return Of(Vec3f()); }, {0, 0, 0}},
        {"VertexPos()", [] { return Of(VertexPos()); }, {0, 0, 0}},

        // Constructors keep the fields in their order; nothing is checked or clamped.
        {"aocRect(1, 2, -3, -4)", [] { return Of(aocRect(1, 2, -3, -4)); }, {1, 2, -3, -4}},
        {"aocColor(-0.5, 2, 0.25, 7)",
         [] { return Of(aocColor(-0.5f, 2.0f, 0.25f, 7.0f)); },
         {-0.5, 2, 0.25, 7}},
        {"Vec3i(0, 1, 4294967295)",
         [] { return Of(Vec3i(0u, 1u, 4294967295u)); },
         {0, 1, 4294967295.0}},

        // result, left operand, right operand
        {"aocVec2D(3, 4) - aocVec2D(1, 1)",
         []
         {
             // The operands are named so that they can be read again after the operation, which
             // shows that it left them alone.
             const aocVec2D a(3, 4), b(1, 1);
             const aocVec2D r = a - b;
             return Join({Of(r), Of(a), Of(b)});
         },
         {2, 3, 3, 4, 1, 1}},
        {"aocVec2D(3, 4) + aocVec2D(1, -6)",
         []
         {
             const aocVec2D a(3, 4), b(1, -6);
             // 4 + -6 gives -2, so a sign lost on the way would show.
             const aocVec2D r = a + b;
             return Join({Of(r), Of(a), Of(b)});
         },
         {4, -2, 3, 4, 1, -6}},

        // The product scales its left operand too: result, then operand.
        {"r = Vec3f(1, 2, 3) * 2",
         []
         {
             // Not const, because the multiplication writes into v.
             Vec3f v(1, 2, 3);
             const Vec3f r = v * 2.0f;
             return Join({Of(r), Of(v)});
         },
         {2, 4, 6, 2, 4, 6}},
        {"r = (v * 2) * 3: the copy is scaled, v once",
         []
         {
             Vec3f v(1, 2, 3);
             // The first product turns v into (2, 4, 6) and returns a copy, which the second
             // scales to (6, 12, 18). If the operator returned a reference to v, the last three
             // numbers would be 6, 12, 18 as well.
             const Vec3f r = (v * 2.0f) * 3.0f;
             return Join({Of(r), Of(v)});
         },
         {6, 12, 18, 2, 4, 6}},

        {"aocRect(1, 2, 3, 4).clear()",
         []
         {
             // Starting from non-zero fields makes one that clear() misses visible.
             aocRect r(1, 2, 3, 4);
             r.clear();
             return Of(r);
         },
         {0, 0, 0, 0}},
        {"aocVec2D(5, 6).clear()",
         []
         {
             aocVec2D v(5, 6);
             v.clear();
             return Of(v);
         },
         {0, 0}},

        // Setters: target, then the source where there is one.
        {"aocVec2D set(7, 8)",
         []
         {
             aocVec2D v(1, 2);
             v.set(7, 8);
             return Of(v);
         },
         {7, 8}},
        {"aocVec2D set(other)",
         []
         {
             aocVec2D v;
             const aocVec2D o(9, -1);
             v.set(o);
             // The source is read back too, to show that set only reads it.
             return Join({Of(v), Of(o)});
         },
         {9, -1, 9, -1}},
        {"aocRect set(5, 6, 7, 8)",
         []
         {
             aocRect r(1, 2, 3, 4);
             r.set(5, 6, 7, 8);
             return Of(r);
         },
         {5, 6, 7, 8}},
        {"aocRect set(other)",
         []
         {
             aocRect r;
             const aocRect o(1, 2, 3, 4);
             r.set(o);
             return Join({Of(r), Of(o)});
         },
         {1, 2, 3, 4, 1, 2, 3, 4}},
        {"aocColor Set(0.1, 0.2, 0.3, 0.4)",
         []
         {
             aocColor c;
             // The expected values are float literals as well: 0.1f widened to double is not equal
             // to 0.1, so plain 0.1 would fail the exact comparison. The other colour rows use
             // fractions that binary holds exactly.
             c.Set(0.1f, 0.2f, 0.3f, 0.4f);
             return Of(c);
         },
         {0.1f, 0.2f, 0.3f, 0.4f}},
        {"aocColor Set(other)",
         []
         {
             aocColor c;
             // Alpha is 0 because a default colour already has alpha 1; a Set that skipped alpha
             // would leave that 1 behind.
             const aocColor o(0.5f, 0.25f, 0.125f, 0.0f);
             c.Set(o);
             return Join({Of(c), Of(o)});
         },
         {0.5, 0.25, 0.125, 0, 0.5, 0.25, 0.125, 0}},

        // Copies and assignments copy every field.
        {"aocColor copy",
         []
         {
             const aocColor o(0.5f, 0.25f, 0.125f, 0.75f);
             const aocColor c(o);
             return Of(c);
         },
         {0.5, 0.25, 0.125, 0.75}},
        {"a = b = c for aocVec2D",
         []
         {
             aocVec2D a, b;
             const aocVec2D c(2, 3);
             // Assignment groups from the right: b = c runs first and its result is assigned to a,
             // so this also checks what the operator returns.
             a = b = c;
             return Join({Of(a), Of(b)});
         },
         {2, 3, 2, 3}},
        {"Vec2f copy and assignment",
         []
         {
             const Vec2f o(4, 5);
             // c goes through the copy constructor, while d is default-constructed and then
             // assigned.
             Vec2f c(o), d;
             d = o;
             return Join({Of(c), Of(d)});
         },
         {4, 5, 4, 5}},
        {"Vec3i assignment",
         []
         {
             Vec3i a(0, 0, 0);
             a = Vec3i(7, 8, 9);
             return Of(a);
         },
         {7, 8, 9}},
        {"VertexPos assignment",
         []
         {
             VertexPos a, b;
             b.Position = Vec3f(1, -2, 3);
             a = b;
             return Of(a);
         },
         {1, -2, 3}},
    };
    return cases;
}

TEST(SpriteValues, FieldsAfterEachOperation)
{
    // A failing row does not stop the rows after it, and its label is printed with the failure.
    for (const Case& c : Cases())
        EXPECT_EQ(c.run(), c.want) << c.what;
}

// The sprites hold their colour through aocColor*: deleting through it must reach the whole
// object.
TEST(SpriteValues, ColorDeletesThroughItsBase)
{
    // The override on the destructor compiles only while aocColor's destructor is virtual; the
    // flag shows at run time that it was reached.
    struct Tracked : aocColor
    {
        explicit Tracked(bool& flag) : aocColor(1, 1, 1, 1), destroyed(flag) {}
        ~Tracked() override { destroyed = true; }
        bool& destroyed;
    };
    // Declared before the pointer, so the flag outlives the object that refers to it.
    bool destroyed = false;
    // The conversion to unique_ptr<aocColor> also changes the deleter, which from here on deletes
    // through an aocColor*.
    std::unique_ptr<aocColor> color = std::make_unique<Tracked>(destroyed);
    // Destroys the object now, while the flag can still be checked.
    color.reset();
    EXPECT_TRUE(destroyed);
}

// A mesh's position and coordinate streams are arrays of these read as packed floats.
TEST(SpriteValues, StreamsArePackedFloats)
{
    // The first element keeps its default position, which accounts for the three leading zeros
    // expected below.
    VertexPos positions[2];
    positions[1].Position = Vec3f(4, 5, 6);
    const Vec2f coords[2] = {Vec2f(1, 2), Vec2f(3, 4)};
    const Vec3i triangles[2] = {Vec3i(0, 1, 2), Vec3i(2, 3, 0)};

    float p[6];
    float t[4];
    unsigned i[6];
    // Equal sizes rule out padding and hidden members: two positions take six floats, two
    // coordinates four. They also keep the copies below within both arrays.
    static_assert(sizeof positions == sizeof p && sizeof coords == sizeof t &&
                  sizeof triangles == sizeof i);
    // Copying the bytes gives the memory as a reader of raw floats sees it, without reading the
    // structs through a pointer of another type.
    std::memcpy(p, positions, sizeof p);
    std::memcpy(t, coords, sizeof t);
    std::memcpy(i, triangles, sizeof i);
    EXPECT_EQ(std::vector<float>(p, p + 6), (std::vector<float>{0, 0, 0, 4, 5, 6}));
    EXPECT_EQ(std::vector<float>(t, t + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<unsigned>(i, i + 6), (std::vector<unsigned>{0, 1, 2, 2, 3, 0}));
}

} // namespace
