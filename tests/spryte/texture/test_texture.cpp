// Texture objects on a real device: the file loader for each pixel kind, its refusals, the
// default images and the fallback to them, reloading, the sampler of the public texture, the
// binding calls and the names.

#include "texture_fixture.h"

#include <spryte/render/aocTexture.h>
#include <spryte/render/docTexture.h>
#include <spryte/render/igpTexture.h>
#include <spryte/render/igpTextureNull.h>

#include <cfloat>
#include <cstring>

namespace texture_test
{
namespace
{

using Veko::aocTexture;
using Veko::igpTexture;
using Veko::igpTextureObject;

// The public texture with its internal texture in reach.
struct TextureProbe : aocTexture
{
    using aocTexture::aocTexture;
    igpTexture* Igp() const { return pIgpTexture; }
};

// Checks the whole sampler description, of which only the filter may vary between callers. A null
// sampler ends this helper alone; the calling test goes on and is marked as failed.
void ExpectSampler(ID3D11SamplerState* sampler, D3D11_FILTER filter)
{
    ASSERT_NE(sampler, nullptr);
    D3D11_SAMPLER_DESC sd{};
    sampler->GetDesc(&sd);
    EXPECT_EQ(sd.Filter, filter);
    EXPECT_EQ(sd.AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(sd.AddressV, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(sd.AddressW, D3D11_TEXTURE_ADDRESS_WRAP);
    EXPECT_EQ(sd.MipLODBias, 0.0f);
    // Zero is expected for every filter, also for ANISOTROPIC, which the filter test below sends
    // through here.
    EXPECT_EQ(sd.MaxAnisotropy, 0u);
    // Stays NEVER even when the filter is a comparison filter.
    EXPECT_EQ(sd.ComparisonFunc, D3D11_COMPARISON_NEVER);
    for (float c : sd.BorderColor)
        EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(sd.MinLOD, 0.0f);
    // Together with a MinLOD of 0 this leaves the range of mip levels unlimited.
    EXPECT_EQ(sd.MaxLOD, FLT_MAX);
}

// Kinds 1 and 2 are stored as RGBA and kinds 0 and 3 as BGRA; only 2 and 3 have alpha. The pixel
// bytes are expected exactly as in the file, so the format alone carries the channel order.
TEST_F(TextureTest, EachKindGivesItsFormatAlphaAndPixels)
{
    struct Case
    {
        std::int32_t kind;
        std::uint32_t width, height;
        std::size_t trailingBytes; // after the pixels, not part of the image
        DXGI_FORMAT format;
        bool alpha;
    };
    const Case cases[] = {
        {2, 2, 1, 0, DXGI_FORMAT_R8G8B8A8_UNORM, true},
        {0, 2, 1, 0, DXGI_FORMAT_B8G8R8A8_UNORM, false},
        {1, 3, 2, 0, DXGI_FORMAT_R8G8B8A8_UNORM, false},
        {3, 2, 3, 0, DXGI_FORMAT_B8G8R8A8_UNORM, true},
        {1, 1, 2, 5, DXGI_FORMAT_R8G8B8A8_UNORM, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const Bytes pixels = PixelPattern(std::size_t(c.width) * c.height);
        Bytes file = TextureFile(c.kind, c.width, c.height, pixels);
        // In the last case five bytes of 0x5A follow the 8 pixel bytes of a 1 x 2 image. The
        // loader must ignore them and still accept the file.
        file.resize(file.size() + c.trailingBytes, 0x5A);
        if (c.kind == 2)
        {
            // Fixes the file layout: a 20-byte header and 2 * 1 * 4 bytes of pixels.
            EXPECT_EQ(file.size(), 28u);
        }
        {
            // The path is a temporary that lives only until the constructor returns, which is long
            // enough because the file is loaded there.
            const igpTexture tex(Write("kind.t.veko", file).c_str());
            ExpectLoaded(tex, c.width, c.height, c.format, c.alpha, pixels);
            // Loading a file does not name the texture.
            EXPECT_EQ(tex.name, igpTextureObject::Uninitialized);
            ExpectSampler(tex.pSampler, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
        }
        EXPECT_EQ(t::LiveObjectCount("ID3D11Texture2D"), 0u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11ShaderResourceView"), 0u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11SamplerState"), 0u);
    }
}

// Both default names, a missing file, an empty name and a null pointer must all give the same 16 x
// 16 image, and so must the constructors that take no name.
TEST_F(TextureTest, DefaultImagesAndTheFallbackAreSolidHotPink)
{
    const Bytes hotPink = HotPinkPixels();
    const std::string missing = (scratch / "missing.t.veko").string();
    const char* const names[] = {"HotPink.t.veko", "HotPink.t.proto.veko", missing.c_str(), "",
                                 nullptr};
    for (const char* name : names)
    {
        SCOPED_TRACE(name ? name : "(null)");
        const igpTexture tex(name);
        ExpectLoaded(tex, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, false, hotPink);
    }
    {
        SCOPED_TRACE("default constructor");
        const igpTexture tex;
        ExpectLoaded(tex, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, false, hotPink);
    }
    {
        SCOPED_TRACE("public texture's default");
        Veko::docTexture doc;
        ASSERT_NE(doc.GetIGP(), nullptr);
        ExpectLoaded(*doc.GetIGP(), 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, false, hotPink);
    }
}

// A file that opens but holds no usable image shows the default image, as a missing one does:
// an empty texture would draw nothing and say nothing.
TEST_F(TextureTest, FilesThatHoldNoUsableImageShowTheDefaultImage)
{
    struct Case
    {
        const char* label;
        Bytes file;
    };
    // A valid file of 28 bytes. The shortened cases are cut from it, and it is also the loaded
    // image that a refused file must replace.
    const Bytes whole = TextureFile(2, 2, 1, PixelPattern(2));
    // The rules broken here: the kind is 0 to 3, no side is zero or above 16384, the header has
    // its full 20 bytes, and width * height * 4 pixel bytes follow. The 16385 x 1 case brings all
    // its pixels, so only the limit on the side can refuse it.
    const Case cases[] = {
        {"kind 5", TextureFile(5, 2, 1, PixelPattern(2))},
        {"kind -1", TextureFile(-1, 2, 1, PixelPattern(2))},
        {"kind 4", TextureFile(4, 1, 1, PixelPattern(1))},
        {"zero width", TextureFile(2, 0, 1, {})},
        {"zero height", TextureFile(3, 2, 0, PixelPattern(2))},
        {"header only", TextureFile(2, 2, 1, {})},
        {"last byte missing", Bytes(whole.begin(), whole.end() - 1)},
        {"second row missing", TextureFile(0, 2, 2, PixelPattern(2))},
        // width * height * 4 wraps to 16 in 32 bits: 16 bytes must not pass for 2^34 + 16.
        {"size wrapping 32 bits", TextureFile(1, 0x40000001u, 4, PixelPattern(4))},
        {"huge sides", TextureFile(3, 0xFFFFFFFFu, 0xFFFFFFFFu, PixelPattern(4))},
        {"a side beyond 16384", TextureFile(1, 16385, 1, PixelPattern(16385))},
        {"header cut short", Bytes(whole.begin(), whole.begin() + 19)},
        {"empty file", {}},
    };
    const Bytes hotPink = HotPinkPixels();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = Write("refused.t.veko", c.file);
        // Once into a new texture, once replacing a loaded image.
        igpTexture fresh(path.c_str());
        igpTexture replaced(Write("loaded.t.veko", whole).c_str());
        // The earlier 2 x 1 image must not survive a refused load. Without a filter argument the
        // sampler is linear, as in the constructor.
        replaced.Set(path.c_str());
        for (const igpTexture* tex : {&fresh, &replaced})
        {
            ExpectLoaded(*tex, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, false, hotPink);
            ExpectSampler(tex->pSampler, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
        }
        // Both textures are still alive here and hold one image each. A third would be the
        // replaced image, never released.
        EXPECT_EQ(t::LiveObjectCount("ID3D11Texture2D"), 2u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11ShaderResourceView"), 2u);
    }
}

// The accepted side of the limit whose refused side, 16385, is tested above. 16384 is also the
// largest side of a 2D texture at Direct3D feature level 11.
TEST_F(TextureTest, SidesUpTo16384AreTaken)
{
    const struct
    {
        // Each side is taken to the limit in turn, so a check on width or height alone is noticed.
        std::uint32_t width, height;
    } cases[] = {{16384, 1}, {1, 16384}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const Bytes pixels = PixelPattern(std::size_t(c.width) * c.height);
        const igpTexture tex(
            Write("long.t.veko", TextureFile(1, c.width, c.height, pixels)).c_str());
        ExpectLoaded(tex, c.width, c.height, DXGI_FORMAT_R8G8B8A8_UNORM, false, pixels);
    }
}

// Follows the old objects by id, because after Set their pointers may dangle or their addresses
// may be in use again.
TEST_F(TextureTest, SetReleasesEverythingItHeldBeforeLoadingAgain)
{
    struct Case
    {
        const char* label;
        Bytes first;
        // Whether the first load leaves Direct3D objects behind. True for a refused file too,
        // since the default image is made of the same objects.
        bool firstHasImage;
    };
    const Case cases[] = {
        {"after an image", TextureFile(2, 2, 1, PixelPattern(2)), true},
        // A refused file shows the default image, which is released like any other.
        {"after a refused file", TextureFile(7, 2, 1, PixelPattern(2)), true},
        {"after an image with alpha", TextureFile(3, 1, 1, PixelPattern(1)), true},
        // Loaded before there was a device: nothing was held, so nothing is cleared and the
        // name stays.
        {"after a load without a device", TextureFile(3, 1, 1, PixelPattern(1)), false},
    };
    // The 3 x 2 size differs from every first image, 2 x 1, 1 x 1 or the 16 x 16 default, so
    // anything left over shows.
    const Bytes secondPixels = PixelPattern(6);
    const std::string second = Write("second.t.veko", TextureFile(0, 3, 2, secondPixels));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The device is away only during the first load. It has to be back before Set, which needs
        // it to create the second image.
        if (!c.firstHasImage)
            Veko::igpDirectXDeviceMan::Destroy();
        igpTexture tex(Write("first.t.veko", c.first).c_str());
        if (!c.firstHasImage)
            Veko::igpDirectXDeviceMan::Create(device, context);
        // A loaded texture is already Uninitialized, so it needs another name before a reset can
        // be seen.
        tex.SetName(igpTextureObject::HotPink);
        // A null pointer has the id 0, which the assertions below use to confirm what the table
        // says about the first load.
        const std::uint64_t oldTexture = t::ObjectId(tex.pTexture2D);
        const std::uint64_t oldView = t::ObjectId(tex.pShaderResourceView);
        const std::uint64_t oldSampler = t::ObjectId(tex.pSampler);
        ASSERT_EQ(oldTexture != 0, c.firstHasImage);
        ASSERT_EQ(oldSampler != 0, c.firstHasImage);

        // The point filter differs from the linear one of the first load, so a sampler that was
        // kept would fail the check below.
        tex.Set(second.c_str(), D3D11_FILTER_MIN_MAG_MIP_POINT);

        if (c.firstHasImage)
        {
            EXPECT_FALSE(t::IsAlive(oldSampler));
        }
        if (c.firstHasImage)
        {
            EXPECT_FALSE(t::IsAlive(oldTexture));
            EXPECT_FALSE(t::IsAlive(oldView));
        }
        ExpectLoaded(tex, 3, 2, DXGI_FORMAT_B8G8R8A8_UNORM, false, secondPixels);
        // Only the release of an image returns the name to its initial value.
        EXPECT_EQ(tex.name,
                  c.firstHasImage ? igpTextureObject::Uninitialized : igpTextureObject::HotPink);
        ExpectSampler(tex.pSampler, D3D11_FILTER_MIN_MAG_MIP_POINT);
        // Exactly one of each is left, the second image's own, so nothing from the first load
        // remains under any id.
        EXPECT_EQ(t::LiveObjectCount("ID3D11Texture2D"), 1u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11ShaderResourceView"), 1u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11SamplerState"), 1u);
    }
}

// Each filter is passed once through the constructor and once through Set, and the sampler must
// carry the same number.
TEST_F(TextureTest, PublicTextureHandsItsFilterCodeOnUnchanged)
{
    const std::string path = Write("filter.t.veko", TextureFile(2, 2, 1, PixelPattern(2)));
    // The last entry is a comparison filter cast in by its Direct3D number. A translation that
    // knew only the named values would lose it.
    const aocTexture::FILTER filters[] = {
        aocTexture::MIN_MAG_MIP_POINT,
        aocTexture::MIN_MAG_POINT_MIP_LINEAR,
        aocTexture::MIN_POINT_MAG_LINEAR_MIP_POINT,
        aocTexture::MIN_POINT_MAG_MIP_LINEAR,
        aocTexture::MIN_LINEAR_MAG_MIP_POINT,
        aocTexture::MIN_LINEAR_MAG_POINT_MIP_LINEAR,
        aocTexture::MIN_MAG_LINEAR_MIP_POINT,
        aocTexture::MIN_MAG_MIP_LINEAR,
        aocTexture::ANISOTROPIC,
        static_cast<aocTexture::FILTER>(D3D11_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT),
    };
    for (aocTexture::FILTER f : filters)
    {
        SCOPED_TRACE("filter " + std::to_string(f));
        // Both enumerations use the same numbers, so a cast is the whole conversion.
        const D3D11_FILTER code = static_cast<D3D11_FILTER>(f);
        {
            TextureProbe made(path.c_str(), f);
            ASSERT_NE(made.Igp(), nullptr);
            ExpectLoaded(*made.Igp(), 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, true, PixelPattern(2));
            ExpectSampler(made.Igp()->pSampler, code);
        }
        {
            TextureProbe reloaded(path.c_str());
            ExpectSampler(reloaded.Igp()->pSampler, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
            reloaded.Set(path.c_str(), f);
            ExpectSampler(reloaded.Igp()->pSampler, code);
            // Leaving the filter out means linear again, not the filter used last.
            reloaded.Set(path.c_str());
            ExpectSampler(reloaded.Igp()->pSampler, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
        }
        EXPECT_EQ(t::LiveObjectCount("ID3D11SamplerState"), 0u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11Texture2D"), 0u);
    }
}

// Compares the recorded context calls as text, so their order, slots, counts and objects all have
// to match.
TEST_F(TextureTest, ActivateTextureBindsViewThenSamplerAtTheirSlots)
{
    igpTexture tex(Write("bind.t.veko", TextureFile(1, 1, 1, PixelPattern(1))).c_str());
    const std::string view = t::Ref(tex.pShaderResourceView);
    const std::string sampler = t::Ref(tex.pSampler);
    // The second pair uses two different numbers, so swapped texture and sampler slots would show.
    const struct
    {
        unsigned int textureSlot, samplerSlot;
    } slots[] = {{0, 0}, {3, 5}};
    for (const auto& s : slots)
    {
        // The slots are plain fields read at activation, so one loaded texture can move between
        // slots without a reload.
        tex.textureSlot = s.textureSlot;
        tex.samplerSlot = s.samplerSlot;
        // Without this the second round would still list the calls of the first.
        t::ClearRecording();
        t::StartRecording();
        tex.ActivateTexture();
        t::StopRecording();
        const std::vector<std::string> expected = {
            "PSSetShaderResources(" + std::to_string(s.textureSlot) + ", 1, [" + view + "])",
            "PSSetSamplers(" + std::to_string(s.samplerSlot) + ", 1, [" + sampler + "])",
        };
        EXPECT_EQ(t::RecordedTexts(), expected);
    }
    // Unbind before the texture goes, so that nothing keeps its objects.
    ID3D11ShaderResourceView* noView = nullptr;
    ID3D11SamplerState* noSampler = nullptr;
    // Both rounds left their slots bound, 3 and 5 as well as 0 and 0. A new row in the table above
    // needs its slots unbound here too.
    context->PSSetShaderResources(3, 1, &noView);
    context->PSSetSamplers(5, 1, &noSampler);
    context->PSSetShaderResources(0, 1, &noView);
    context->PSSetSamplers(0, 1, &noSampler);
}

// NameText maps a value to its text, while GetName returns a buffer that all texture objects
// share, so the next GetName call on any object overwrites it.
TEST_F(TextureTest, NamesAndTheSharedNameBuffer)
{
    // Unknown covers a gap between the named values (1), the value just past Uninitialized (16)
    // and a negative one.
    const struct
    {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "igpTextureObject::NullShader"}, {2, "igpTextureObject::Duckweed"},
        {9, "igpTextureObject::HotPink"},    {15, "igpTextureObject::Uninitialized"},
        {1, "igpTextureObject::Unknown"},    {16, "igpTextureObject::Unknown"},
        {-1, "igpTextureObject::Unknown"},
    };
    Veko::igpTextureNull a, b;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto name = static_cast<igpTextureObject::Name>(c.value);
        EXPECT_STREQ(igpTextureObject::NameText(name), c.text);
        a.SetName(name);
        EXPECT_EQ(a.name, name);
        // Compare this text before any other GetName call; the pointer stays valid but its
        // contents change.
        char* text = a.GetName();
        EXPECT_STREQ(text, c.text);
        b.SetName(igpTextureObject::Duckweed);
        // This call writes b's name into the buffer, which is why the next line reads Duckweed
        // through the pointer that came from a.
        EXPECT_EQ(b.GetName(), text) << "one buffer for all texture objects";
        EXPECT_STREQ(text, "igpTextureObject::Duckweed");
    }
}

TEST_F(TextureTest, EmptyObjectsStartWithTheInitialValues)
{
    const Veko::igpTextureNull null;
    const Veko::igpTextureProto proto;
    // The casts give both addresses the one element type that the list needs.
    for (const igpTextureObject* o : {static_cast<const igpTextureObject*>(&null),
                                      static_cast<const igpTextureObject*>(&proto)})
    {
        EXPECT_EQ(o->name, igpTextureObject::Uninitialized);
        EXPECT_EQ(o->width, 0u);
        EXPECT_EQ(o->height, 0u);
        EXPECT_EQ(o->textureSlot, 0u);
        EXPECT_EQ(o->samplerSlot, 0u);
        EXPECT_EQ(o->pShaderResourceView, nullptr);
        EXPECT_EQ(o->pSampler, nullptr);
        EXPECT_FALSE(o->HasAlpha());
    }
    // Checked outside the loop, which sees the objects only through their base type.
    EXPECT_EQ(proto.pTexture2D, nullptr);
    // Both objects are still alive here, so this shows that constructing them makes no sampler,
    // not that one was released.
    EXPECT_EQ(t::LiveObjectCount("ID3D11SamplerState"), 0u);
}

// The values come from the file and not from the default image: 2 x 1 instead of 16 x 16, and
// alpha set because the kind is 3.
TEST_F(TextureTest, WithoutADeviceOnlyTheHeaderIsKept)
{
    // Must come before the texture is constructed, since the constructor does the loading.
    Veko::igpDirectXDeviceMan::Destroy();
    const igpTexture tex(Write("nodevice.t.veko", TextureFile(3, 2, 1, PixelPattern(2))).c_str());
    EXPECT_EQ(tex.width, 2u);
    EXPECT_EQ(tex.height, 1u);
    EXPECT_TRUE(tex.hasAlpha);
    EXPECT_EQ(tex.pTexture2D, nullptr);
    EXPECT_EQ(tex.pShaderResourceView, nullptr);
    EXPECT_EQ(tex.pSampler, nullptr);
}

} // namespace
} // namespace texture_test
