// igpGameObject on its own: ownership of the world matrix and the graphics object, the identity
// update, and the four drawing steps.

#include <spryte/render/GraphicsObject.h>
#include <tensel/Mat4.h>
#include <tensel/Trans.h>
#include <spryte/sprites/igpGameObject.h>
#include <spryte/render/igpMesh.h>
#include <spryte/render/igpShaderObject.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Veko;

// Logs its four steps and its destruction.
class LoggingGraphics : public GraphicsObject
{
public:
    LoggingGraphics(igpMesh* mesh, igpShaderObject* shader, std::vector<std::string>& log)
        : GraphicsObject(mesh, shader), calls(log)
    {
    }
    ~LoggingGraphics() override { calls.push_back("destroyed"); }

    void SetState() override { calls.push_back("SetState"); }
    void SetDataGPU() override { calls.push_back("SetDataGPU"); }
    void Draw() override { calls.push_back("Draw"); }
    void RestoreState() override { calls.push_back("RestoreState"); }

    std::vector<std::string>& calls;
};

// Stand-ins the logging object only carries; nothing reaches a device.
struct Shared
{
    igpMesh mesh{4, 6};
    igpShaderObject shader{igpShaderObject::SpriteQuad};
};

void ExpectIdentity(const Mat4& m)
{
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float actual[16] = {m.m0(), m.m1(), m.m2(),  m.m3(),  m.m4(),  m.m5(),  m.m6(),  m.m7(),
                              m.m8(), m.m9(), m.m10(), m.m11(), m.m12(), m.m13(), m.m14(), m.m15()};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "m" << i;
}

TEST(GameObject, DrawRunsTheFourStepsInOrder)
{
    Shared shared;
    std::vector<std::string> log;
    igpGameObject object(new LoggingGraphics(&shared.mesh, &shared.shader, log));
    object.Draw();
    object.Draw();
    EXPECT_EQ(log, (std::vector<std::string>{"SetState", "SetDataGPU", "Draw", "RestoreState",
                                             "SetState", "SetDataGPU", "Draw", "RestoreState"}));
}

// A sprite made while the managers lacked its mesh or program holds null there; the graphics
// objects would bind through those pointers.
TEST(GameObject, DrawSkipsAGraphicsObjectWithoutMeshOrShader)
{
    Shared shared;
    struct Case
    {
        const char* what;
        igpMesh* mesh;
        igpShaderObject* shader;
    };
    const Case cases[] = {{"no mesh", nullptr, &shared.shader},
                          {"no shader object", &shared.mesh, nullptr},
                          {"neither", nullptr, nullptr}};
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        {
            igpGameObject object(new LoggingGraphics(c.mesh, c.shader, log));
            object.Update();
            object.Draw();
        }
        EXPECT_EQ(log, std::vector<std::string>{"destroyed"}) << c.what;
    }
}

TEST(GameObject, OwnsItsGraphicsObjectAndWorld)
{
    Shared shared;
    std::vector<std::string> log;
    auto* object = new igpGameObject(new LoggingGraphics(&shared.mesh, &shared.shader, log));
    ASSERT_NE(object->GetWorld(), nullptr);
    EXPECT_EQ(object->GetWorld(), object->pWorld);
    ExpectIdentity(*object->GetWorld());
    delete static_cast<PCSNode*>(object); // through the tree node's virtual destructor
    EXPECT_EQ(log, std::vector<std::string>{"destroyed"});
}

TEST(GameObject, SetWorldCopiesAndUpdateRestoresTheIdentityInBoth)
{
    Shared shared;
    std::vector<std::string> log;
    auto* graphics = new LoggingGraphics(&shared.mesh, &shared.shader, log);
    igpGameObject object(graphics);

    Trans moved(3.0f, 4.0f, 5.0f);
    object.SetWorld(&moved);
    moved.set(7.0f, 8.0f, 9.0f); // the object keeps its own copy
    EXPECT_EQ(object.GetWorld()->m12(), 3.0f);
    EXPECT_EQ(object.GetWorld()->m14(), 5.0f);

    graphics->SetWorld(Trans(1.0f, 1.0f, 1.0f));
    object.Update();
    ExpectIdentity(*object.GetWorld());
    ExpectIdentity(graphics->GetWorld());
}

} // namespace
