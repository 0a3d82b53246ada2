// Shader objects as resources: the three device objects each kind creates and releases, the
// binding calls, the display names and the shader targets of each feature level.

#include "ShaderFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace shader_test
{
namespace
{

using ShaderTest = DeviceTest;

// The live-object entry of an object of the device layer.
t::LiveObject Live(const IUnknown* object)
{
    // Matches by id, because the entries describe objects and are not the objects themselves.
    const std::uint64_t id = t::ObjectId(object);
    for (const t::LiveObject& o : t::LiveObjects())
    {
        if (o.id == id)
            return o;
    }
    // This failure does not stop the test: the caller goes on with an empty entry, and its own
    // comparisons may fail as well.
    ADD_FAILURE() << "no live object #" << id;
    return {};
}

TEST_F(ShaderTest, EachKindCreatesVertexShaderThenLayoutThenPixelShader)
{
    // The six rows get 100 to 105, clear of the enumerators' 0 to 10, so a constructor that put in
    // its own kind's name would fail the name check.
    int nameValue = 100;
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.label);
        // A name no kind uses: each constructor keeps the name it is given.
        const auto name = igpShaderObject::Name(nameValue++);
        // Taken before the object is made, so the difference below counts just what its
        // constructor left alive.
        const std::size_t before = t::LiveObjectCount();
        std::unique_ptr<igpShaderObject> so(kind.make(name));
        EXPECT_EQ(so->name, name);
        // These three stop the test on a null pointer, since the lookups below need real objects.
        ASSERT_NE(so->pVertexShader, nullptr);
        ASSERT_NE(so->pInputLayout, nullptr); // the device accepted the element table
        ASSERT_NE(so->pPixelShader, nullptr);
        EXPECT_EQ(t::LiveObjectCount() - before, 3u);
        EXPECT_EQ(Live(so->pVertexShader).type, "ID3D11VertexShader");
        EXPECT_EQ(Live(so->pInputLayout).type, "ID3D11InputLayout");
        EXPECT_EQ(Live(so->pPixelShader).type, "ID3D11PixelShader");
        // Object ids count up in creation order.
        EXPECT_LT(t::ObjectId(so->pVertexShader), t::ObjectId(so->pInputLayout));
        EXPECT_LT(t::ObjectId(so->pInputLayout), t::ObjectId(so->pPixelShader));
        // The object holds one reference to each.
        EXPECT_EQ(Live(so->pVertexShader).refCount, 1u);
        EXPECT_EQ(Live(so->pInputLayout).refCount, 1u);
        EXPECT_EQ(Live(so->pPixelShader).refCount, 1u);
    }
}

// Follows the reference counts through destruction: 1 after creation, 2 with the test's own
// reference, 1 after the delete and 0 after the last Release. A destructor that missed an object
// would leave 2, and one that released it twice would leave no live entry to find.
TEST_F(ShaderTest, DestroyingAKindReleasesEachOfItsObjectsOnce)
{
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.label);
        igpShaderObject* so = kind.make(kind.registered);
        // The pointers are copied out because the members are gone once the shader object is
        // deleted.
        IUnknown* const objects[] = {so->pInputLayout, so->pVertexShader, so->pPixelShader};
        for (IUnknown* o : objects)
            o->AddRef(); // keeps them alive to count what the destructor released
        delete so;
        for (IUnknown* o : objects)
        {
            EXPECT_EQ(Live(o).refCount, 1u) << Live(o).type;
            // The id has to be read while the object still exists; the Release after it should
            // destroy the object.
            const std::uint64_t id = t::ObjectId(o);
            o->Release();
            EXPECT_FALSE(t::IsAlive(id));
        }
    }
}

// Stands in for a device object and logs each Release.
template <typename T>
class Fake final : public T
{
public:
    Fake(std::string name, std::vector<std::string>& releases)
        : label(std::move(name)), log(releases)
    {
    }
    HRESULT WINAPI QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG WINAPI AddRef() override { return ++refs; }
    // Logs and counts but never deletes, because the fakes are local variables of the test.
    ULONG WINAPI Release() override
    {
        log.push_back(label);
        return --refs;
    }
    void WINAPI GetDevice(ID3D11Device** d) override { *d = nullptr; }
    HRESULT WINAPI GetPrivateData(REFGUID, UINT*, void*) override { return E_FAIL; }
    HRESULT WINAPI SetPrivateData(REFGUID, UINT, const void*) override { return E_FAIL; }
    HRESULT WINAPI SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_FAIL; }

    std::string label;
    // Shared by the three fakes of a case, so it records the order of releases across them.
    std::vector<std::string>& log;
    ULONG refs = 1;
};

// Needs no device: the base object starts with three null pointers, and the test plants fakes in
// them. Each case states which fakes are present and the exact log expected, so a null must be
// skipped without disturbing the order of the rest.
TEST(ShaderObjectRelease, ReleasesLayoutThenVertexShaderThenPixelShaderWhenPresent)
{
    struct Case
    {
        bool layout, vertex, pixel;
        std::vector<std::string> released;
    };
    const Case cases[] = {
        {true, true, true, {"layout", "vertex", "pixel"}},
        {false, true, true, {"vertex", "pixel"}},
        {true, false, true, {"layout", "pixel"}},
        {false, false, true, {"pixel"}},
        {false, false, false, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> log;
        Fake<ID3D11InputLayout> layout("layout", log);
        Fake<ID3D11VertexShader> vertex("vertex", log);
        Fake<ID3D11PixelShader> pixel("pixel", log);
        {
            // The inner block ends this object's life before the log is compared, while the fakes
            // and the log, declared outside it, are still there for its destructor to use.
            igpShaderObject so(igpShaderObject::Uninitialized);
            EXPECT_EQ(so.pInputLayout, nullptr);
            EXPECT_EQ(so.pVertexShader, nullptr);
            EXPECT_EQ(so.pPixelShader, nullptr);
            so.pInputLayout = c.layout ? &layout : nullptr;
            so.pVertexShader = c.vertex ? &vertex : nullptr;
            so.pPixelShader = c.pixel ? &pixel : nullptr;
        }
        EXPECT_EQ(log, c.released);
    }
}

TEST_F(ShaderTest, ActivateBindsVertexShaderThenLayoutThenPixelShader)
{
    // Owned by the test body, so its device objects are released before TearDown counts what is
    // alive.
    const std::unique_ptr<igpShaderObject> game(kKinds[0].make(igpShaderObject::SpriteGame));
    igpShaderObject empty(igpShaderObject::Uninitialized); // binding nulls unbinds each stage
    for (igpShaderObject* so : {game.get(), &empty})
    {
        // Without this the second pass would still hold the first pass's three calls and fail the
        // size check.
        t::ClearRecording();
        t::StartRecording();
        so->ActivateShader();
        t::StopRecording();
        const std::vector<t::RecordedCall> calls = t::RecordedCalls();
        // Stops here on a wrong count, as the checks below index the calls directly.
        ASSERT_EQ(calls.size(), 3u);
        const std::string vs = t::Ref(so->pVertexShader), il = t::Ref(so->pInputLayout),
                          ps = t::Ref(so->pPixelShader);
        EXPECT_EQ(calls[0].Text(), "VSSetShader(" + vs + ", null, 0)");
        EXPECT_EQ(calls[1].Text(), "IASetInputLayout(" + il + ")");
        EXPECT_EQ(calls[2].Text(), "PSSetShader(" + ps + ", null, 0)");
    }
}

// Checks the text of each value both through the static lookup and through an object. Value 4 is
// the real Unknown enumerator, while 11 and -1 lie outside the list and must give the same text.
TEST(ShaderObjectName, TextsOfEveryNameAndOneSharedBuffer)
{
    struct Case
    {
        int value;
        const char* text;
    };
    const Case cases[] = {
        {0, "igpShaderObject::NullShader"},     {1, "igpShaderObject::ColorByVertex"},
        {2, "igpShaderObject::FlatTexture"},    {3, "igpShaderObject::LightTexture"},
        {4, "igpShaderObject::Unknown"},        {5, "igpShaderObject::SpriteGame"},
        {6, "igpShaderObject::SpriteQuad"},     {7, "igpShaderObject::SpriteWireBox"},
        {8, "igpShaderObject::SpriteWireTri"},  {9, "igpShaderObject::SpriteWireLine"},
        {10, "igpShaderObject::Uninitialized"}, {11, "igpShaderObject::Unknown"},
        {-1, "igpShaderObject::Unknown"},
    };
    igpShaderObject first(igpShaderObject::Uninitialized);
    igpShaderObject second(igpShaderObject::Uninitialized);
    // Kept for the whole test: later calls on either object should return this address with new
    // text behind it.
    const char* const shared = first.GetName();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        const auto name = igpShaderObject::Name(c.value);
        EXPECT_STREQ(igpShaderObject::NameText(name), c.text);
        second.SetName(name);
        EXPECT_EQ(second.name, name);
        // Any shader object's GetName writes the one buffer that the first call returned.
        EXPECT_EQ(second.GetName(), shared);
        // Must follow the GetName call above, which rewrites the buffer. That line compares
        // addresses, this one the characters.
        EXPECT_STREQ(shared, c.text);
    }
    // The loop ends with Unknown in the buffer, written through the second object, so the new text
    // shows that the first object writes there too.
    first.SetName(igpShaderObject::SpriteGame);
    EXPECT_EQ(first.GetName(), shared);
    EXPECT_STREQ(shared, "igpShaderObject::SpriteGame");
}

// Several levels share a profile: 11_1 and 11_0 both give 5_0, and 9_2 falls back to the 9_1
// profile, while 9_3 has its own.
TEST_F(ShaderTest, LatestProfilesFollowTheDevicesFeatureLevel)
{
    struct Case
    {
        D3D_FEATURE_LEVEL level;
        const char* vertex;
        const char* pixel;
    };
    const Case cases[] = {
        {D3D_FEATURE_LEVEL_11_1, "vs_5_0", "ps_5_0"},
        {D3D_FEATURE_LEVEL_11_0, "vs_5_0", "ps_5_0"},
        {D3D_FEATURE_LEVEL_10_1, "vs_4_1", "ps_4_1"},
        {D3D_FEATURE_LEVEL_10_0, "vs_4_0", "ps_4_0"},
        {D3D_FEATURE_LEVEL_9_3, "vs_4_0_level_9_3", "ps_4_0_level_9_3"},
        {D3D_FEATURE_LEVEL_9_2, "vs_4_0_level_9_1", "ps_4_0_level_9_1"},
        {D3D_FEATURE_LEVEL_9_1, "vs_4_0_level_9_1", "ps_4_0_level_9_1"},
    };
    // One object serves all levels, so the profile has to come from the device held at the time of
    // the call, not from construction.
    const igpShaderObject so(igpShaderObject::Uninitialized);
    for (const Case& c : cases)
    {
        // Prints the level in hexadecimal, so 11_0 shows as b000.
        SCOPED_TRACE(testing::Message() << std::hex << c.level);
        // Replaces the device of the previous case, or the one from SetUp on the first pass.
        ASSERT_TRUE(MakeDevice(c.level));
        ASSERT_EQ(device->GetFeatureLevel(), c.level);
        EXPECT_STREQ(so.GetLatestProfile_VertexShader(), c.vertex);
        EXPECT_STREQ(so.GetLatestProfile_PixelShader(), c.pixel);
    }
    // Without a device there is no level to name.
    DropDevice();
    EXPECT_STREQ(so.GetLatestProfile_VertexShader(), "");
    EXPECT_STREQ(so.GetLatestProfile_PixelShader(), "");
}

TEST_F(ShaderTest, WithoutADeviceAKindHoldsNoObjectsAndBindsNothing)
{
    // TearDown drops the device again, which is fine because the pointers are null by then.
    DropDevice();
    for (const Kind& kind : kKinds)
    {
        SCOPED_TRACE(kind.label);
        const std::unique_ptr<igpShaderObject> so(kind.make(kind.registered));
        EXPECT_EQ(so->pVertexShader, nullptr);
        EXPECT_EQ(so->pInputLayout, nullptr);
        EXPECT_EQ(so->pPixelShader, nullptr);
        // Passes by returning: there is no context to bind to, and the destructor that follows
        // meets three null pointers.
        so->ActivateShader();
    }
}

} // namespace
} // namespace shader_test
