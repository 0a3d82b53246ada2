// Where the sprites place their meshes: the world matrices of the internal sprites and what the
// public classes hand them on Update. No device is needed: without the managers the graphics
// objects only hold their matrices.

#include "SpriteTestSupport.h"

#include <spryte/render/GraphicsObject_SpriteQuad.h>
#include <spryte/render/GraphicsObject_SpriteWireTri.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{

using namespace Veko;
using sprite_test::Point;
using sprite_test::Through;

// At float precision this is only close to pi, so the sine of kPi is not exactly 0. Points that
// went through a turn are therefore compared with a tolerance, not for equality.
constexpr float kPi = 3.14159265358979f;
const aocColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Every element of m against the expected sixteen; m15 only up to the type-hint bits.
void ExpectElements(const Mat4& m, const float (&expected)[16], const char* what)
{
    // The elements are listed in index order, so expected reads row by row. Points are row
    // vectors, which puts the translation in the last row, at m12, m13 and m14.
    const float actual[16] = {m.m0(), m.m1(), m.m2(),  m.m3(),  m.m4(),  m.m5(),  m.m6(),  m.m7(),
                              m.m8(), m.m9(), m.m10(), m.m11(), m.m12(), m.m13(), m.m14(), m.m15()};
    // The allowed error is worked out from the expected value of each element. EXPECT rather than
    // ASSERT lets one run report every wrong element, not just the first. The loop stops before
    // m15, which has its own fixed tolerance below.
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR(actual[i], expected[i], sprite_test::Tolerance(expected[i]))
            << what << ": m" << i;
    EXPECT_NEAR(actual[15], expected[15], 1e-5f) << what << ": m15";
}

// ---- quad, triangle, circle: p * Scale * Rot * Trans ----

struct TurnSprite
{
    const char* kind;
    // Returns a sprite made with new, which the caller must delete. The tests put it straight into
    // a unique_ptr.
    std::function<igpGameObject*(const aocVec2D& pos)> make;
    // Works only on a sprite that came from make of the same row, because the function behind it
    // casts to that row's concrete class.
    std::function<void(igpGameObject*, float sx, float sy, float angle)> set;
};

// The scale and angle are not reached through igpGameObject here, so the pointer is cast to S
// first. The static_cast is unchecked: S must be the exact class the object was made as. The new
// values show in the world matrix only after the next Update.
template <class S>
void SetTurn(igpGameObject* o, float sx, float sy, float angle)
{
    S* s = static_cast<S*>(o);
    s->scaleX = sx;
    s->scaleY = sy;
    s->angle = angle;
}

std::vector<TurnSprite> TurnSprites()
{
    // The quad and triangle makers capture these corners by value, since they are called after
    // this function has returned and its locals are gone. The circle gets radius 1 because its
    // radius becomes its scale; any other radius would break the unit-scale test, which never
    // calls set.
    const aocVec2D a(0, 0), b(10, 0), c(10, 10), d(0, 10);
    return {
        {"quad", [=](const aocVec2D& p) { return new igpSpriteQuad(a, b, c, d, p, kWhite); },
         SetTurn<igpSpriteQuad>},
        {"triangle", [=](const aocVec2D& p) { return new igpSpriteWireTri(a, b, c, p, kWhite); },
         SetTurn<igpSpriteWireTri>},
        {"circle", [](const aocVec2D& p) { return new igpSpriteWireCircle(p, 1.0f, kWhite); },
         SetTurn<igpSpriteWireCircle>},
    };
}

TEST(SpriteWorld, UnitScaleAndNoTurnIsAPureTranslation)
{
    for (const TurnSprite& kind : TurnSprites())
    {
        std::unique_ptr<igpGameObject> sprite(kind.make(aocVec2D(30.0f, -40.0f)));
        // The constructor alone does not put the position into the drawn matrix; Update builds the
        // world from the fields.
        sprite->Update();
        // With scale 1 and angle 0 the upper part is the identity, and the position (30, -40)
        // lands in m12 and m13.
        ExpectElements(*sprite->GetWorld(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, -40, 0, 1},
                       kind.kind);
    }
}

// A local point is scaled first, turned about the local origin (counter-clockwise for a
// positive angle), then moved to the position; a product in another order gives other points.
TEST(SpriteWorld, ScaleThenTurnThenMove)
{
    struct Case
    {
        // Scale, angle in radians, and the position the sprite is made at.
        float sx, sy, angle, px, py;
        Point local, expected;
    };
    // First case: (1, 0) is scaled by (2, 3) to (2, 0), turned a quarter to (0, 2) and moved by
    // (5, 7) to (5, 9). Turning before scaling would give (0, 1), then (0, 3), and end at (5, 10).
    // The uneven scales are what make the two orders differ. In the last case the negative angle
    // takes (2, 1) to (1, -2).
    const Case cases[] = {
        {2, 3, kPi / 2, 5, 7, {1, 0}, {5, 9}},   {2, 3, kPi / 2, 5, 7, {0, 1}, {2, 7}},
        {1, 1, kPi, 10, 20, {4, 2}, {6, 18}},    {4, 0.5f, 0, -3, 2, {1, 2}, {1, 3}},
        {2, 1, -kPi / 2, 0, 0, {1, 1}, {1, -2}},
    };
    for (const TurnSprite& kind : TurnSprites())
        for (const Case& c : cases)
        {
            std::unique_ptr<igpGameObject> sprite(kind.make(aocVec2D(c.px, c.py)));
            // The scale and angle are written after construction and before Update, so the test
            // also shows that Update reads the current fields and not the constructor's values.
            kind.set(sprite.get(), c.sx, c.sy, c.angle);
            sprite->Update();
            SCOPED_TRACE(::testing::Message()
                         << kind.kind << " scale " << c.sx << "," << c.sy << " angle " << c.angle);
            EXPECT_POINT_NEAR(Through(*sprite->GetWorld(), c.local.x, c.local.y), c.expected.x,
                              c.expected.y);
            // The graphics object draws with the same matrix.
            EXPECT_POINT_NEAR(Through(sprite->pGraphicsObject->GetWorld(), c.local.x, c.local.y),
                              c.expected.x, c.expected.y);
        }
}

TEST(SpriteWorld, InternalConstructorsStartUnturnedAtTheirPosition)
{
    // The circle has no radius field in these checks: the 5 passed in has to appear in both
    // scales, which stretch a circle of radius 1. The quad and triangle have their size in their
    // corners and so start at scale 1.
    igpSpriteWireCircle circle(aocVec2D(7, 8), 5.0f, kWhite);
    EXPECT_EQ(circle.scaleX, 5.0f);
    EXPECT_EQ(circle.scaleY, 5.0f);
    igpSpriteQuad quad(aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(1, 1), aocVec2D(0, 1),
                       aocVec2D(7, 8), kWhite);
    igpSpriteWireTri tri(aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(1, 1), aocVec2D(7, 8), kWhite);
    for (const float* f : {&quad.scaleX, &quad.scaleY, &tri.scaleX, &tri.scaleY})
        EXPECT_EQ(*f, 1.0f);
    for (const float* f : {&quad.angle, &tri.angle, &circle.angle})
        EXPECT_EQ(*f, 0.0f);
    for (const float* f : {&quad.posX, &tri.posX, &circle.posX})
        EXPECT_EQ(*f, 7.0f);
    for (const float* f : {&quad.posY, &tri.posY, &circle.posY})
        EXPECT_EQ(*f, 8.0f);
    // Before the first Update the sprite draws with the identity.
    EXPECT_POINT_NEAR(Through(quad.pGraphicsObject->GetWorld(), 3, 4), 3, 4);
}

// ---- textured sprite and wire box: the unit square stretched, turned about the pivot ----

struct BoxSprite
{
    const char* kind;
    // dest holds the centre of the box in its first two values, then the width and height. origin
    // is the pivot in the same world coordinates, not relative to the box. The caller owns the
    // returned sprite.
    std::function<igpGameObject*(const aocRect& dest, const aocVec2D& origin)> make;
};

std::vector<BoxSprite> BoxSprites()
{
    // A null texture is enough for the textured sprite, as these tests look only at its matrices
    // and never draw it.
    return {
        {"textured", [](const aocRect& dest, const aocVec2D& origin)
         { return new igpSpriteGame(nullptr, aocRect(0, 0, 1, 1), dest, origin, kWhite); }},
        {"wire box", [](const aocRect& dest, const aocVec2D& origin)
         { return new igpSpriteWireBox(dest, origin, kWhite); }},
    };
}

// The fields both box sprites share, reached through the concrete type.
template <class F>
void WithBoxFields(igpGameObject* o, F f)
{
    // The two classes are told apart at run time, and f is handed the fields themselves. A
    // callback that takes float& can therefore write to the sprite, as the pivot test does. An
    // object of neither class fails the assertion, which leaves only this helper.
    if (auto* g = dynamic_cast<igpSpriteGame*>(o))
        f(g->scaleX, g->scaleY, g->angle, g->posX, g->posY);
    else
    {
        auto* b = dynamic_cast<igpSpriteWireBox*>(o);
        ASSERT_NE(b, nullptr);
        f(b->scaleX, b->scaleY, b->angle, b->posX, b->posY);
    }
}

TEST(SpriteWorld, BoxWithPivotAtItsCentreIsStretchThenMove)
{
    // With the pivot on the centre the offset between them is zero, so only the stretch to 20 by
    // 10 and the move to (100, 50) remain. The local corner (-0.5, -0.5) becomes (-10, -5) and
    // lands on (90, 45).
    for (const BoxSprite& kind : BoxSprites())
    {
        std::unique_ptr<igpGameObject> sprite(
            kind.make(aocRect(100, 50, 20, 10), aocVec2D(100, 50)));
        sprite->Update();
        ExpectElements(*sprite->GetWorld(), {20, 0, 0, 0, 0, 10, 0, 0, 0, 0, 1, 0, 100, 50, 0, 1},
                       kind.kind);
        EXPECT_POINT_NEAR(Through(*sprite->GetWorld(), -0.5f, -0.5f), 90, 45);
        EXPECT_POINT_NEAR(Through(*sprite->GetWorld(), 0.5f, 0.5f), 110, 55);
    }
}

// Box (100, 50, 20, 10) with its pivot at the bottom-left corner (90, 45).
TEST(SpriteWorld, BoxScalesAndTurnsAboutThePivotWhichMovesWithIt)
{
    struct Case
    {
        const char* what;
        // px and py are the new position of the box centre, not of the pivot.
        float sx, sy, angle, px, py;
        Point local, expected;
    };
    // The centre lies (10, 5) from the pivot, and the pivot is the position minus that offset.
    // "scale and turn: centre": (10, 5) is scaled by (2, 1) to (20, 5), turned a quarter to (-5,
    // 20) and added to the pivot (90, 45), giving (85, 65). In the moved cases the position (200,
    // 100) puts the pivot at (190, 95), so a quarter turn takes the centre to (185, 105).
    const Case cases[] = {
        {"quarter turn: centre", 1, 1, kPi / 2, 100, 50, {0, 0}, {85, 55}},
        {"quarter turn: pivot corner stays", 1, 1, kPi / 2, 100, 50, {-0.5f, -0.5f}, {90, 45}},
        {"quarter turn: bottom-right corner", 1, 1, kPi / 2, 100, 50, {0.5f, -0.5f}, {90, 65}},
        {"scale: pivot stays", 2, 3, 0, 100, 50, {-0.5f, -0.5f}, {90, 45}},
        {"scale: centre", 2, 3, 0, 100, 50, {0, 0}, {110, 60}},
        {"scale and turn: centre", 2, 1, kPi / 2, 100, 50, {0, 0}, {85, 65}},
        {"moved: pivot goes along", 1, 1, 0, 200, 100, {-0.5f, -0.5f}, {190, 95}},
        {"moved and turned: centre", 1, 1, kPi / 2, 200, 100, {0, 0}, {185, 105}},
    };
    for (const BoxSprite& kind : BoxSprites())
        for (const Case& c : cases)
        {
            std::unique_ptr<igpGameObject> sprite(
                kind.make(aocRect(100, 50, 20, 10), aocVec2D(90, 45)));
            // All five fields are overwritten, position included, while the offset to the pivot
            // stays as the constructor computed it. That is why the pivot travels with a new
            // position.
            WithBoxFields(sprite.get(),
                          [&](float& sx, float& sy, float& angle, float& px, float& py)
                          {
                              sx = c.sx;
                              sy = c.sy;
                              angle = c.angle;
                              px = c.px;
                              py = c.py;
                          });
            sprite->Update();
            SCOPED_TRACE(::testing::Message() << kind.kind << ": " << c.what);
            EXPECT_POINT_NEAR(Through(*sprite->GetWorld(), c.local.x, c.local.y), c.expected.x,
                              c.expected.y);
            // The matrix held by the graphics object is checked as well, since it is a separate
            // one that Update has to pass on.
            EXPECT_POINT_NEAR(Through(sprite->pGraphicsObject->GetWorld(), c.local.x, c.local.y),
                              c.expected.x, c.expected.y);
        }
}

TEST(SpriteWorld, BoxConstructorsKeepOffsetAndSize)
{
    aocTexture* const someTexture = nullptr;
    // The offset is the box centre minus the pivot: (100 - 90, 50 - 48) = (10, 2). Its two parts
    // differ, as do width and height, so swapped axes would show.
    igpSpriteGame game(someTexture, aocRect(0, 0, 8, 8), aocRect(100, 50, 20, 10), aocVec2D(90, 48),
                       kWhite);
    igpSpriteWireBox box(aocRect(100, 50, 20, 10), aocVec2D(90, 48), kWhite);
    EXPECT_EQ(game.GetTexture(), nullptr);
    struct Fields
    {
        // Filled by position from both classes below. Every member is a float, so a changed order
        // here still compiles and must be repeated in all three initialisers.
        float sx, sy, px, py, angle, ox, oy, w, h;
    };
    const Fields expected{1, 1, 100, 50, 0, 10, 2, 20, 10};
    for (const Fields& f : {Fields{game.scaleX, game.scaleY, game.posX, game.posY, game.angle,
                                   game.offsetX, game.offsetY, game.width, game.height},
                            Fields{box.scaleX, box.scaleY, box.posX, box.posY, box.angle,
                                   box.offsetX, box.offsetY, box.width, box.height}})
    {
        EXPECT_EQ(f.sx, expected.sx);
        EXPECT_EQ(f.sy, expected.sy);
        EXPECT_EQ(f.px, expected.px);
        EXPECT_EQ(f.py, expected.py);
        EXPECT_EQ(f.angle, expected.angle);
        EXPECT_EQ(f.ox, expected.ox);
        EXPECT_EQ(f.oy, expected.oy);
        EXPECT_EQ(f.w, expected.w);
        EXPECT_EQ(f.h, expected.h);
    }
}

// ---- the public classes ----

using sprite_test::BoxProbe;
using sprite_test::CircleProbe;
using sprite_test::GameProbe;
using sprite_test::QuadProbe;
using sprite_test::TriProbe;

// Where the quad's graphics object puts corner k: its offset from pos through the world.
Point DrawnQuadCorner(const igpSpriteQuad& sprite, int k)
{
    // The stored corners are relative to pos, and k must be from 0 to 3. Call Update first, so
    // that the offsets and the world belong to the current fields.
    const Vec2f* rel[] = {&sprite.pSpriteGraphics->relCorner0, &sprite.pSpriteGraphics->relCorner1,
                          &sprite.pSpriteGraphics->relCorner2, &sprite.pSpriteGraphics->relCorner3};
    return Through(*sprite.pWorld, rel[k]->x, rel[k]->y);
}

TEST(PublicSprites, QuadStaysOnItsCornersWhateverPosAndTurnsAboutPos)
{
    const aocVec2D corners[] = {{100, 100}, {140, 100}, {140, 120}, {100, 120}};
    struct Case
    {
        const char* what;
        aocVec2D pos;
        float angle;
        bool mirrored; // drawn at 2 pos - corner
    };
    // Without a turn the drawn corners must not depend on pos. For pos (300, -50), corner (100,
    // 100) has the offset (-200, 150), and adding pos gives (100, 100) again. A half turn about
    // pos flips the offset instead: about (150, 110) the same corner is drawn at (200, 120).
    const Case cases[] = {{"pos as built", {120, 110}, 0, false},
                          {"pos moved far", {300, -50}, 0, false},
                          {"half turn", {150, 110}, kPi, true},
                          {"half turn about another pos", {0, 0}, kPi, true}};
    for (const Case& c : cases)
    {
        // Each quad is built with pos (120, 110) and only then given the case's pos. Offsets kept
        // from construction would shift the whole quad, so Update has to take them from the
        // current pos.
        QuadProbe quad(corners[0], corners[1], corners[2], corners[3], aocVec2D(120, 110), kWhite);
        quad.pos = c.pos;
        quad.angle = c.angle;
        quad.Update();
        EXPECT_EQ(quad.Sprite()->scaleX, 1.0f);
        EXPECT_EQ(quad.Sprite()->scaleY, 1.0f);
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(::testing::Message() << c.what << ", corner " << k);
            const float ex = c.mirrored ? 2 * c.pos.x - corners[k].x : corners[k].x;
            const float ey = c.mirrored ? 2 * c.pos.y - corners[k].y : corners[k].y;
            EXPECT_POINT_NEAR(DrawnQuadCorner(*quad.Sprite(), k), ex, ey);
        }
    }
}

TEST(PublicSprites, QuadFollowsItsCornersWhenTheyMove)
{
    QuadProbe quad(aocVec2D(0, 0), aocVec2D(10, 0), aocVec2D(10, 10), aocVec2D(0, 10),
                   aocVec2D(5, 5), kWhite);
    // Only one corner changes after construction. Corner 0 is checked too, to show that the others
    // stay where they were.
    quad.corner2 = aocVec2D(30, 40);
    quad.Update();
    EXPECT_POINT_NEAR(DrawnQuadCorner(*quad.Sprite(), 2), 30, 40);
    EXPECT_POINT_NEAR(DrawnQuadCorner(*quad.Sprite(), 0), 0, 0);
}

// The triangle's corners are fixed offsets from the pos it was made with.
TEST(PublicSprites, TriangleMovesScalesAndTurnsWithPos)
{
    // The build position equals c0, so the offsets are (0, 0), (20, 0) and (0, 10). The drawn
    // corner 0 is then pos itself under any scale or turn.
    const aocVec2D c0(10, 10), c1(30, 10), c2(10, 20), built(10, 10);
    struct Case
    {
        aocVec2D pos;
        float sx, sy, angle;
        Point corner1, corner2; // corner 0 lies on pos
    };
    // Unlike the quad, the triangle follows pos. Third case: the offsets (20, 0) and (0, 10) are
    // scaled by (2, 3) to (40, 0) and (0, 30), then moved by (100, 50) to (140, 50) and (100, 80).
    // In the last case the quarter turn makes them (0, 20) and (-10, 0).
    const Case cases[] = {
        {{10, 10}, 1, 1, 0, {30, 10}, {10, 20}},
        {{100, 50}, 1, 1, 0, {120, 50}, {100, 60}},
        {{100, 50}, 2, 3, 0, {140, 50}, {100, 80}},
        {{100, 50}, 1, 1, kPi / 2, {100, 70}, {90, 50}},
    };
    for (const Case& c : cases)
    {
        TriProbe tri(c0, c1, c2, built, kWhite);
        tri.pos = c.pos;
        tri.sx = c.sx;
        tri.sy = c.sy;
        tri.angle = c.angle;
        tri.Update();
        const auto* g = tri.Sprite()->pSpriteGraphics;
        const Mat4& world = *tri.Sprite()->pWorld;
        SCOPED_TRACE(::testing::Message() << "pos " << c.pos.x << "," << c.pos.y << " scale "
                                          << c.sx << "," << c.sy << " angle " << c.angle);
        EXPECT_POINT_NEAR(Through(world, g->relCorner0.x, g->relCorner0.y), c.pos.x, c.pos.y);
        EXPECT_POINT_NEAR(Through(world, g->relCorner1.x, g->relCorner1.y), c.corner1.x,
                          c.corner1.y);
        EXPECT_POINT_NEAR(Through(world, g->relCorner2.x, g->relCorner2.y), c.corner2.x,
                          c.corner2.y);
    }
}

TEST(PublicSprites, CircleRadiusIsRadiusTimesScale)
{
    struct Case
    {
        float radius, scale;
        float drawn;
    };
    // These products are exact in float (3 times 0.5 is 1.5), which is why the scales can be
    // compared with EXPECT_EQ.
    for (const Case& c : {Case{10, 2, 20}, Case{5, 1, 5}, Case{3, 0.5f, 1.5f}})
    {
        CircleProbe circle(aocVec2D(200, 150), c.radius, kWhite);
        EXPECT_EQ(circle.scale, 1.0f);
        EXPECT_EQ(circle.angle, 0.0f);
        // The public scale is 1 while the internal one already holds the radius. The two are
        // different values, and Update combines them.
        EXPECT_EQ(circle.Sprite()->scaleX, c.radius) << "as made, before any Update";
        circle.scale = c.scale;
        circle.Update();
        EXPECT_EQ(circle.Sprite()->scaleX, c.drawn);
        EXPECT_EQ(circle.Sprite()->scaleY, c.drawn);
        // The mesh is a circle of radius 1, so its local points (1, 0) and (0, 1) land one drawn
        // radius from the centre along each axis.
        EXPECT_POINT_NEAR(Through(*circle.Sprite()->pWorld, 1, 0), 200 + c.drawn, 150);
        EXPECT_POINT_NEAR(Through(*circle.Sprite()->pWorld, 0, 1), 200, 150 + c.drawn);
    }
}

TEST(PublicSprites, BoxSpritesHandTheirFieldsOn)
{
    const aocRect dest(100, 50, 20, 10);
    const aocVec2D pivot(90, 45);
    GameProbe game(nullptr, aocRect(0, 0, 1, 1), dest, pivot);
    BoxProbe box(dest, pivot, kWhite);
    // The lambdas spell out the const Mat4& return type. Without it they would return a copy, and
    // the reference passed on by std::function would refer to a temporary that is already gone.
    // The fields are set only when a lambda is called, in the loop below.
    const std::pair<const char*, std::function<const Mat4&()>> worlds[] = {
        {"textured",
         [&]() -> const Mat4&
         {
             game.pos = aocVec2D(200, 100);
             game.sx = 2;
             game.angle = kPi / 2;
             game.Update();
             return *game.Sprite()->pWorld;
         }},
        {"wire box",
         [&]() -> const Mat4&
         {
             box.pos = aocVec2D(200, 100);
             box.sx = 2;
             box.angle = kPi / 2;
             box.Update();
             return *box.Sprite()->pWorld;
         }},
    };
    for (const auto& [kind, world] : worlds)
    {
        SCOPED_TRACE(kind);
        const Mat4& m = world();
        // Pivot at (190, 95); the centre sits (20, 5) from it after the scale, turned a quarter.
        EXPECT_POINT_NEAR(Through(m, -0.5f, -0.5f), 190, 95);
        EXPECT_POINT_NEAR(Through(m, 0, 0), 185, 115);
    }
    // sy was never touched, so a scaleY other than 1 would mean that sx had been handed to both
    // axes. The check has to follow the loop, which runs the Updates.
    EXPECT_EQ(game.Sprite()->scaleY, 1.0f);
    EXPECT_EQ(box.Sprite()->scaleY, 1.0f);
}

TEST(PublicSprites, StartValues)
{
    // The box sprites take their start pos from the first two values of dest, not from the pivot,
    // which is (0, 0) here to tell the two apart.
    GameProbe game(nullptr, aocRect(0, 0, 1, 1), aocRect(12, 34, 5, 6), aocVec2D(0, 0));
    BoxProbe box(aocRect(12, 34, 5, 6), aocVec2D(0, 0), kWhite);
    TriProbe tri(aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(0, 1), aocVec2D(12, 34), kWhite);
    struct Fields
    {
        const char* kind;
        // A reference to the probe's own pos, so the probes must outlive these rows; the scales
        // and angle are copies.
        const aocVec2D& pos;
        float sx, sy, angle;
    };
    for (const Fields& f : {Fields{"textured", game.pos, game.sx, game.sy, game.angle},
                            Fields{"wire box", box.pos, box.sx, box.sy, box.angle},
                            Fields{"triangle", tri.pos, tri.sx, tri.sy, tri.angle}})
    {
        EXPECT_EQ(f.pos.x, 12.0f) << f.kind;
        EXPECT_EQ(f.pos.y, 34.0f) << f.kind;
        EXPECT_EQ(f.sx, 1.0f) << f.kind;
        EXPECT_EQ(f.sy, 1.0f) << f.kind;
        EXPECT_EQ(f.angle, 0.0f) << f.kind;
    }
    // All ten coordinates differ, so a mixed-up constructor argument cannot pass unnoticed.
    QuadProbe quad(aocVec2D(1, 2), aocVec2D(3, 4), aocVec2D(5, 6), aocVec2D(7, 8), aocVec2D(9, 10),
                   kWhite);
    EXPECT_EQ(quad.corner3.y, 8.0f);
    EXPECT_EQ(quad.pos.x, 9.0f);
    EXPECT_EQ(quad.angle, 0.0f);
}

TEST(PublicSprites, SetStartsTheTexturedSpriteOver)
{
    GameProbe game(nullptr, aocRect(0, 0, 1, 1), aocRect(100, 50, 20, 10), aocVec2D(100, 50),
                   aocColor(0.2f, 0.3f, 0.4f, 0.5f));
    // Every field gets a value other than its start value, and Update passes them on, so that
    // anything Set fails to reset can be seen.
    game.pos = aocVec2D(1, 2);
    game.sx = 3;
    game.sy = 4;
    game.angle = 1;
    game.Update();

    const aocRect dest(300, 200, 40, 20);
    const aocVec2D pivot(280, 190);
    game.Set(nullptr, aocRect(0, 0, 1, 1), dest, pivot);
    EXPECT_EQ(game.pos.x, 300.0f);
    EXPECT_EQ(game.pos.y, 200.0f);
    EXPECT_EQ(game.sx, 1.0f);
    EXPECT_EQ(game.sy, 1.0f);
    EXPECT_EQ(game.angle, 0.0f);
    // Starts at zero so that the ones read below can only have come from GetColor.
    aocColor colour(0, 0, 0, 0);
    game.GetColor(colour);
    EXPECT_EQ(colour.red, 1.0f) << "the four-argument Set draws the texture unchanged";
    EXPECT_EQ(colour.alpha, 1.0f);

    // Then the same as a sprite made with the new arguments, pivot included.
    GameProbe fresh(nullptr, aocRect(0, 0, 1, 1), dest, pivot);
    // The quarter turn is needed to test the pivot: at scale 1 and angle 0 a box is drawn in the
    // same place whatever its pivot.
    for (GameProbe* s : {&game, &fresh})
    {
        s->angle = kPi / 2;
        s->Update();
    }
    for (const Point local : {Point{0, 0}, Point{-0.5f, -0.5f}, Point{0.5f, 0.5f}})
    {
        const Point want = Through(*fresh.Sprite()->pWorld, local.x, local.y);
        EXPECT_POINT_NEAR(Through(*game.Sprite()->pWorld, local.x, local.y), want.x, want.y);
    }
    // The pivot is the bottom-left corner of the new box, (300 - 20, 200 - 10) = (280, 190), so
    // the turn must leave that corner in place.
    EXPECT_POINT_NEAR(Through(*game.Sprite()->pWorld, -0.5f, -0.5f), 280, 190);

    game.Set(nullptr, aocRect(0, 0, 1, 1), dest, pivot, aocColor(0.1f, 0.2f, 0.3f, 0.4f));
    game.GetColor(colour);
    EXPECT_FLOAT_EQ(colour.green, 0.2f);
}

// Set resets pos before it makes the new internal sprite; a pivot passed as the sprite's own
// pos must still be the value it had at the call, as a fresh sprite made with it would have.
TEST(PublicSprites, SetWithTheSpritesOwnPosAsThePivot)
{
    const aocRect dest(100, 50, 20, 10);
    GameProbe game(nullptr, aocRect(0, 0, 1, 1), dest, aocVec2D(100, 50));
    // Differs from the centre of dest, so the pos before the reset and the pos after it give
    // different offsets.
    game.pos = aocVec2D(90, 45);
    game.Set(nullptr, aocRect(0, 0, 1, 1), dest, game.pos);
    EXPECT_EQ(game.pos.x, 100.0f);
    EXPECT_EQ(game.pos.y, 50.0f);
    // The offset must be (100 - 90, 50 - 45) = (10, 5). Reading the pivot after pos had been reset
    // to (100, 50) would give (0, 0), and the box would turn about its centre.
    EXPECT_EQ(game.Sprite()->offsetX, 10.0f);
    EXPECT_EQ(game.Sprite()->offsetY, 5.0f);
    game.angle = kPi / 2;
    game.Update();
    // Turned a quarter about its bottom-left corner (90, 45).
    EXPECT_POINT_NEAR(Through(*game.Sprite()->pWorld, -0.5f, -0.5f), 90, 45);
    EXPECT_POINT_NEAR(Through(*game.Sprite()->pWorld, 0, 0), 85, 55);
}

// GetColor after SwapColor gives the channels of the swapped colour, for every kind; the
// textured sprite made without a colour starts at (1, 1, 1, 1).
TEST(PublicSprites, ColourSwapAndRead)
{
    // All four channels differ within each colour and between the two, so swapped channels or a
    // colour left unchanged would show.
    const aocColor made(0.1f, 0.2f, 0.3f, 0.4f);
    const aocColor swapped(0.9f, 0.8f, 0.7f, 0.6f);
    QuadProbe quad(aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(1, 1), aocVec2D(0, 1), aocVec2D(0, 0),
                   made);
    TriProbe tri(aocVec2D(0, 0), aocVec2D(1, 0), aocVec2D(0, 1), aocVec2D(0, 0), made);
    CircleProbe circle(aocVec2D(0, 0), 1, made);
    GameProbe game(nullptr, aocRect(0, 0, 1, 1), aocRect(0, 0, 1, 1), aocVec2D(0, 0), made);
    BoxProbe box(aocRect(0, 0, 1, 1), aocVec2D(0, 0), made);
    struct Kind
    {
        const char* name;
        std::function<void(aocColor&)> get;
        std::function<void(const aocColor&)> swap;
        // Gives a pointer to the colour inside the internal sprite; the caller may write through
        // it but does not own it.
        std::function<aocColor*()> internal;
    };
    const Kind kinds[] = {
        {"quad", [&](aocColor& c) { quad.GetColor(c); },
         [&](const aocColor& c) { quad.SwapColor(c); }, [&] { return quad.Sprite()->GetColor(); }},
        {"triangle", [&](aocColor& c) { tri.GetColor(c); },
         [&](const aocColor& c) { tri.SwapColor(c); }, [&] { return tri.Sprite()->GetColor(); }},
        {"circle", [&](aocColor& c) { circle.GetColor(c); },
         [&](const aocColor& c) { circle.SwapColor(c); },
         [&] { return circle.Sprite()->GetColor(); }},
        {"textured", [&](aocColor& c) { game.GetColor(c); },
         [&](const aocColor& c) { game.SwapColor(c); }, [&] { return game.Sprite()->GetColor(); }},
        {"wire box", [&](aocColor& c) { box.GetColor(c); },
         [&](const aocColor& c) { box.SwapColor(c); }, [&] { return box.Sprite()->GetColor(); }},
    };
    // Exact comparison is right here, because the channels are only stored and read back, never
    // computed.
    auto expectChannels = [](const aocColor& c, const aocColor& want, const std::string& what)
    {
        EXPECT_EQ(c.red, want.red) << what;
        EXPECT_EQ(c.green, want.green) << what;
        EXPECT_EQ(c.blue, want.blue) << what;
        EXPECT_EQ(c.alpha, want.alpha) << what;
    };
    for (const Kind& k : kinds)
    {
        aocColor out;
        k.get(out);
        expectChannels(out, made, std::string(k.name) + " as made");
        k.swap(swapped);
        k.get(out);
        expectChannels(out, swapped, std::string(k.name) + " swapped");
        // The internal sprite hands out the drawn colour itself.
        k.internal()->Set(0.5f, 0.25f, 0.125f, 1.0f);
        k.get(out);
        expectChannels(out, aocColor(0.5f, 0.25f, 0.125f, 1.0f),
                       std::string(k.name) + " written through GetColor");
    }

    GameProbe plain(nullptr, aocRect(0, 0, 1, 1), aocRect(0, 0, 1, 1), aocVec2D(0, 0));
    // Starts as transparent black, so the expected ones prove that GetColor wrote all four
    // channels.
    aocColor out(0, 0, 0, 0);
    plain.GetColor(out);
    expectChannels(out, aocColor(1, 1, 1, 1), "textured sprite without a colour");
}

} // namespace
