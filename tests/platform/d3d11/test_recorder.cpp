// The recorder: every context call with its arguments, in order, while it is on.

#include "d3d_fixture.h"

#include "platform/debug_output.h"

#include <functional>

namespace d3dtest
{
namespace
{

using Recorder = D3D;

// Pins the text the recorder gives each call: arrays become bracketed lists as long as the count
// argument, objects appear as t::Ref prints them, null as null, and uploaded memory as a byte
// count. Objects and bytes that the text cannot fully show are then checked through RecordedCalls.
TEST_F(Recorder, LogsASpriteDrawSequenceWithItsArguments)
{
    Ptr<ID3D11Texture2D> target(
        MakeTexture(TextureDesc(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET)));
    Ptr<ID3D11RenderTargetView> rtv;
    ASSERT_EQ(device->CreateRenderTargetView(target, nullptr, &rtv), S_OK);
    const float positions[12] = {};
    const D3D11_SUBRESOURCE_DATA init{positions, 0, 0};
    const D3D11_BUFFER_DESC vd = BufferDesc(48, D3D11_BIND_VERTEX_BUFFER);
    const D3D11_BUFFER_DESC cd = BufferDesc(64, D3D11_BIND_CONSTANT_BUFFER);
    Ptr<ID3D11Buffer> vertices, projection;
    ASSERT_EQ(device->CreateBuffer(&vd, &init, &vertices), S_OK);
    ASSERT_EQ(device->CreateBuffer(&cd, nullptr, &projection), S_OK);
    // The names differ from object to object, so the expected lines are put together from these
    // strings instead of being literals.
    const std::string T = t::Ref(target), R = t::Ref(rtv), V = t::Ref(vertices),
                      P = t::Ref(projection);

    context->RSSetViewports(1, nullptr); // before recording: not logged
    t::StartRecording();
    const D3D11_VIEWPORT viewport{0, 0, 800, 600, 0, 1};
    context->RSSetViewports(1, &viewport);
    ID3D11RenderTargetView* views[] = {rtv};
    context->OMSetRenderTargets(1, views, nullptr);
    const float factor[4] = {0, 0, 0, 0};
    context->OMSetBlendState(nullptr, factor, 0xFFFFFFFF);
    const float clear[4] = {0.25f, 0.5f, 0.75f, 1};
    context->ClearRenderTargetView(rtv, clear);
    // One stride and one offset for one buffer: both are passed by address and logged as
    // one-element lists, [12] and [0].
    const UINT stride = 12, offset = 0;
    ID3D11Buffer* vb = vertices;
    context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    // The null in the second slot checks that an empty entry keeps its place in the logged list.
    ID3D11Buffer* cbs[] = {projection, nullptr};
    context->VSSetConstantBuffers(0, 2, cbs);
    float matrix[16] = {};
    // Values go into the first and the last element only, so the check on uploaded[0] and
    // uploaded[15] covers both ends of the 64 bytes.
    matrix[0] = -5;
    matrix[15] = 1;
    // The call names no size. With a null box the whole buffer is written, so the 64 in the log
    // comes from the buffer's width.
    context->UpdateSubresource(projection, 0, nullptr, matrix, 0, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->DrawIndexed(6, 0, 0);
    t::StopRecording();
    context->Draw(3, 0); // after recording: not logged

    // The order matters beyond this comparison: entry 1 (OMSetRenderTargets) and entry 6
    // (UpdateSubresource) are looked up by index below, so a call added before them shifts those
    // indices.
    const std::vector<std::string> expected = {
        "RSSetViewports(1, [{0, 0, 800, 600, 0, 1}])",
        "OMSetRenderTargets(1, [" + R + "], null)",
        "OMSetBlendState(null, [0, 0, 0, 0], 0xffffffff)",
        "ClearRenderTargetView(" + R + ", [0.25, 0.5, 0.75, 1])",
        "IASetVertexBuffers(0, 1, [" + V + "], [12], [0])",
        "VSSetConstantBuffers(0, 2, [" + P + ", null])",
        "UpdateSubresource(" + P + ", 0, null, <64 bytes>, 0, 0)",
        "IASetPrimitiveTopology(4)",
        "DrawIndexed(6, 0, 0)",
    };
    EXPECT_EQ(t::RecordedTexts(), expected);

    const std::vector<t::RecordedCall> calls = t::RecordedCalls();
    // Stops the test here if the count is wrong, since calls[1] and calls[6] would otherwise be
    // read out of range.
    ASSERT_EQ(calls.size(), expected.size());
    // The objects are held as untyped pointers, so the view is cast to IUnknown before it becomes
    // a void pointer; the trailing null is the depth view argument.
    EXPECT_EQ(calls[1].objects,
              (std::vector<const void*>{static_cast<IUnknown*>(rtv.get()), nullptr}));
    ASSERT_EQ(calls[6].data.size(), 64u);
    float uploaded[16];
    // Copied out with memcpy because the recorded data is plain bytes, not floats.
    std::memcpy(uploaded, calls[6].data.data(), 64);
    EXPECT_EQ(uploaded[0], -5.0f);
    EXPECT_EQ(uploaded[15], 1.0f);
    EXPECT_NE(T, R) << "each object has its own identity";

    // Stopping leaves the log readable; it takes this separate call to empty it.
    t::ClearRecording();
    EXPECT_TRUE(t::RecordedCalls().empty());
}

// Sets state through the setters, reads it back through the getters, then checks that ClearState
// puts the defaults back.
TEST_F(Recorder, TheContextKeepsWhatTheSettersBound)
{
    const D3D11_BUFFER_DESC ib = BufferDesc(24, D3D11_BIND_INDEX_BUFFER);
    const std::uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    const D3D11_SUBRESOURCE_DATA init{indices, 0, 0};
    Ptr<ID3D11Buffer> index;
    ASSERT_EQ(device->CreateBuffer(&ib, &init, &index), S_OK);
    context->IASetIndexBuffer(index, DXGI_FORMAT_R32_UINT, 0);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
    const D3D11_VIEWPORT viewport{0, 0, 400, 300, 0, 1};
    context->RSSetViewports(1, &viewport);
    // The stencil reference is stored on its own: it must read back as 1 although the state object
    // is null.
    context->OMSetDepthStencilState(nullptr, 1);
    // Out-of-range slots are refused whole.
    ID3D11Buffer* many[2] = {index, index};
    // Constant buffer slots run from 0 to 13, so 13 + 2 = 15 goes one past the end. Slot 13 alone
    // would be valid, which is why the getter further down looks there: a partly applied call
    // would show up in it.
    context->VSSetConstantBuffers(13, 2, many);

    Ptr<ID3D11Buffer> gotIndex;
    DXGI_FORMAT format{};
    // Starts at a value other than the expected 0, so a getter that leaves it unwritten fails the
    // check.
    UINT offset = 7;
    context->IAGetIndexBuffer(&gotIndex, &format, &offset);
    EXPECT_EQ(gotIndex.get(), index.get());
    EXPECT_EQ(format, DXGI_FORMAT_R32_UINT);
    EXPECT_EQ(offset, 0u);
    D3D11_PRIMITIVE_TOPOLOGY topology{};
    context->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
    UINT count = 0;
    // With a null array the call reports how many viewports are bound. The second call passes that
    // count back in as the room available in the array.
    context->RSGetViewports(&count, nullptr);
    ASSERT_EQ(count, 1u);
    D3D11_VIEWPORT got{};
    context->RSGetViewports(&count, &got);
    EXPECT_EQ(got.Width, 400.0f);
    EXPECT_EQ(got.Height, 300.0f);
    UINT ref = 0;
    Ptr<ID3D11DepthStencilState> dss;
    context->OMGetDepthStencilState(&dss, &ref);
    EXPECT_EQ(ref, 1u);
    Ptr<ID3D11Buffer> cb[2];
    ID3D11Buffer* out[2] = {};
    context->VSGetConstantBuffers(13, 1, out);
    EXPECT_EQ(out[0], nullptr);

    // Index buffer and topology were both set above, so null and UNDEFINED here can only come from
    // the reset.
    context->ClearState();
    context->IAGetIndexBuffer(&cb[0], &format, &offset);
    EXPECT_EQ(cb[0].get(), nullptr);
    context->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED);
}

// Tries both orders of binding one texture as shader input and as render target. Binding the
// target wins over an existing input, while binding the input gives way to an existing target.
TEST_F(Recorder, AResourceIsNeverBoundForReadingAndWritingAtOnce)
{
    Ptr<ID3D11Texture2D> texture(MakeTexture(TextureDesc(
        4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE)));
    Ptr<ID3D11RenderTargetView> rtv;
    Ptr<ID3D11ShaderResourceView> srv;
    ASSERT_EQ(device->CreateRenderTargetView(texture, nullptr, &rtv), S_OK);
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &srv), S_OK);
    ID3D11ShaderResourceView* views[] = {srv};
    ID3D11RenderTargetView* targets[] = {rtv};

    context->PSSetShaderResources(0, 1, views);
    context->OMSetRenderTargets(1, targets, nullptr); // forces the input slot to null
    Ptr<ID3D11ShaderResourceView> got;
    context->PSGetShaderResources(0, 1, &got);
    EXPECT_EQ(got.get(), nullptr);

    context->PSSetShaderResources(0, 1, views); // refused while the texture is a target
    context->PSGetShaderResources(0, 1, &got);
    EXPECT_EQ(got.get(), nullptr);

    // A count of 0 unbinds the targets. The same view then binds, which shows that the two nulls
    // above came from the conflict and not from the view.
    context->OMSetRenderTargets(0, nullptr, nullptr);
    context->PSSetShaderResources(0, 1, views);
    context->PSGetShaderResources(0, 1, &got);
    EXPECT_EQ(got.get(), srv.get());
}

// The debugger output while `work` runs.
std::string OutputOf(const std::function<void()>& work)
{
    std::string text;
    // The lambda captures nothing, so it converts to a plain function pointer; the string reaches
    // it through the user argument.
    const int listener = platform::AddDebugListener(
        [](const char* t, void* user) { *static_cast<std::string*>(user) += t; }, &text);
    work();
    // The listener holds the address of the local string, so it has to go before this function
    // returns.
    platform::RemoveDebugListener(listener);
    return text;
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Runs each row's call four times, twice under a debugger listener and twice under the recorder,
// and expects a repeat to behave exactly like the first call.
TEST_F(Recorder, ACallRepeatingWhatIsBoundIsStillLoggedAndChecked)
{
    // The setters return early when they would bind what is bound already, and whole-buffer
    // updates skip the general checks: each call is still logged while recording, and each call
    // the platform refuses is still reported, every time it is made.
    const D3D11_BUFFER_DESC cd = BufferDesc(64, D3D11_BIND_CONSTANT_BUFFER);
    const D3D11_BUFFER_DESC vd = BufferDesc(64, D3D11_BIND_VERTEX_BUFFER);
    const D3D11_BUFFER_DESC dd =
        BufferDesc(64, D3D11_BIND_CONSTANT_BUFFER, D3D11_USAGE_DYNAMIC, D3D11_CPU_ACCESS_WRITE);
    Ptr<ID3D11Buffer> constants, vertices, dynamic;
    ASSERT_EQ(device->CreateBuffer(&cd, nullptr, &constants), S_OK);
    ASSERT_EQ(device->CreateBuffer(&vd, nullptr, &vertices), S_OK);
    ASSERT_EQ(device->CreateBuffer(&dd, nullptr, &dynamic), S_OK);
    Ptr<ID3D11Texture2D> texture(
        MakeTexture(TextureDesc(4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE)));
    Ptr<ID3D11ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, &view), S_OK);
    D3D11_SAMPLER_DESC sd{};
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sd.MaxLOD = D3D11_FLOAT32_MAX;
    Ptr<ID3D11SamplerState> sampler;
    ASSERT_EQ(device->CreateSamplerState(&sd, &sampler), S_OK);
    // 16 floats make 64 bytes, the width of the buffers, so an update with a null box reads
    // exactly this array.
    const float bytes[16] = {1, 2, 3, 4};
    const UINT stride = 16, offset = 0;

    // One call to repeat and what it must leave behind. The lambdas capture the objects above by
    // reference, so those must outlive the rows.
    struct Row
    {
        const char* name;
        std::function<void()> call;
        const char* logged;  // the call's name in the log
        const char* refusal; // part of the message each call gives; null: none
    };
    // The setters take an array of raw pointers, and &constants.p serves as an array of one.
    const Row rows[] = {
        {"a constant buffer", [&] { context->VSSetConstantBuffers(2, 1, &constants.p); },
         "VSSetConstantBuffers", nullptr},
        {"a pixel-stage constant buffer",
         [&] { context->PSSetConstantBuffers(4, 1, &constants.p); }, "PSSetConstantBuffers",
         nullptr},
        {"a vertex buffer as constant buffer",
         [&] { context->VSSetConstantBuffers(0, 1, &vertices.p); }, "VSSetConstantBuffers",
         "BIND_CONSTANT_BUFFER"},
        {"a vertex buffer",
         [&] { context->IASetVertexBuffers(1, 1, &vertices.p, &stride, &offset); },
         "IASetVertexBuffers", nullptr},
        {"a constant buffer as vertex buffer",
         [&] { context->IASetVertexBuffers(0, 1, &constants.p, &stride, &offset); },
         "IASetVertexBuffers", "BIND_VERTEX_BUFFER"},
        {"a shader resource", [&] { context->PSSetShaderResources(0, 1, &view.p); },
         "PSSetShaderResources", nullptr},
        {"a sampler", [&] { context->PSSetSamplers(0, 1, &sampler.p); }, "PSSetSamplers", nullptr},
        {"a whole-buffer update",
         [&] { context->UpdateSubresource(constants, 0, nullptr, bytes, 0, 0); },
         "UpdateSubresource", nullptr},
        {"a whole-buffer update of a dynamic buffer",
         [&] { context->UpdateSubresource(dynamic, 0, nullptr, bytes, 0, 0); }, "UpdateSubresource",
         "DYNAMIC"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Drops the previous row's bindings, so the first call below meets an empty slot.
        context->ClearState();
        // Unrecorded: the second call finds the first one's binding.
        const std::string output = OutputOf(
            [&]
            {
                row.call();
                row.call();
            });
        // One error for each refused call. A repeat that returned early before its check would
        // bring the count down to 1.
        EXPECT_EQ(Count(output, "D3D11 ERROR"), row.refusal ? 2u : 0u) << output;
        if (row.refusal)
        {
            EXPECT_EQ(Count(output, row.refusal), 2u) << output;
        }
        // Recorded: both calls are in the log, alike.
        t::ClearRecording();
        t::StartRecording();
        // There is no ClearState before this pair, so for an accepted binding even the first
        // recorded call repeats what is bound.
        row.call();
        row.call();
        t::StopRecording();
        const std::vector<std::string> log = t::RecordedTexts();
        ASSERT_EQ(log.size(), 2u);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(log[0].rfind(row.logged, 0), 0u) << log[0];
        EXPECT_EQ(log[1], log[0]);
    }
    // The accepted whole-buffer update must really have written, not just been logged. The later
    // row updates another buffer, so these bytes stay as they were.
    const auto stored = t::ResourceBytes(constants);
    ASSERT_EQ(stored.size(), sizeof bytes);
    EXPECT_EQ(std::memcmp(stored.data(), bytes, sizeof bytes), 0);
    t::ClearRecording();
}

} // namespace
} // namespace d3dtest
