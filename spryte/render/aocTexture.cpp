/*
 * Wraps one igpTexture for the public API: a constructor creates it, Set reloads that same object
 * in place, and the destructor deletes it. The pointer therefore does not change when another file
 * is loaded. Calls that name no filter use linear filtering. Filter codes are cast rather than
 * mapped, and the static assertions stop the build if a public code and the device's code ever
 * differ.
 */
#include <spryte/render/aocTexture.h>

#include <spryte/render/igpTexture.h>

namespace Veko
{

namespace
{

constexpr const char* kDefaultFile = "HotPink.t.proto.veko";

// Both sides go through UINT so that two unrelated enum types are compared by value.
constexpr bool Same(aocTexture::FILTER ours, D3D11_FILTER device)
{
    return static_cast<UINT>(ours) == static_cast<UINT>(device);
}

// The public filter codes are the device's own, handed on without translation.
static_assert(sizeof(aocTexture::FILTER) == 4);
static_assert(Same(aocTexture::MIN_MAG_MIP_POINT, D3D11_FILTER_MIN_MAG_MIP_POINT));
static_assert(Same(aocTexture::MIN_MAG_POINT_MIP_LINEAR, D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR));
static_assert(Same(aocTexture::MIN_POINT_MAG_LINEAR_MIP_POINT,
                   D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT));
static_assert(Same(aocTexture::MIN_POINT_MAG_MIP_LINEAR, D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR));
static_assert(Same(aocTexture::MIN_LINEAR_MAG_MIP_POINT, D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT));
static_assert(Same(aocTexture::MIN_LINEAR_MAG_POINT_MIP_LINEAR,
                   D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR));
static_assert(Same(aocTexture::MIN_MAG_LINEAR_MIP_POINT, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT));
static_assert(Same(aocTexture::MIN_MAG_MIP_LINEAR, D3D11_FILTER_MIN_MAG_MIP_LINEAR));
static_assert(Same(aocTexture::ANISOTROPIC, D3D11_FILTER_ANISOTROPIC));

// The cast relies on the assertions above; a new FILTER value needs one of its own.
D3D11_FILTER ToDevice(aocTexture::FILTER filter)
{
    return static_cast<D3D11_FILTER>(filter);
}

} // namespace

aocTexture::aocTexture()
    : pIgpTexture(new igpTexture(kDefaultFile, D3D11_FILTER_MIN_MAG_MIP_LINEAR))
{
}

aocTexture::aocTexture(const char* const fileName)
    : pIgpTexture(new igpTexture(fileName, D3D11_FILTER_MIN_MAG_MIP_LINEAR))
{
}

aocTexture::aocTexture(const char* const fileName, FILTER filter)
    : pIgpTexture(new igpTexture(fileName, ToDevice(filter)))
{
}

aocTexture::~aocTexture()
{
    delete pIgpTexture;
    pIgpTexture = nullptr;
}

// Asks for linear filtering whatever filter the texture was created with; the earlier choice is
// not carried over.
void aocTexture::Set(const char* const fileName)
{
    pIgpTexture->Set(fileName, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
}

void aocTexture::Set(const char* const fileName, FILTER filter)
{
    pIgpTexture->Set(fileName, ToDevice(filter));
}

} // namespace Veko
