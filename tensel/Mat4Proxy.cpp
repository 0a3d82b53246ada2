/*
 * Writes or reads one matrix element by pointer; a write then drops the owner's hint, since the
 * recorded kind may no longer hold.
 */
#include "Mat4Proxy.h"

#include "Mat4.h"

namespace Veko
{

Mat4Proxy::Mat4Proxy(Mat4& owner, float& element) : _owner(&owner), _element(&element) {}

Mat4Proxy Mat4Proxy::operator=(float v)
{
    *_element = v;
    _owner->privSetGeneralHint();
    return *this;
}

Mat4Proxy Mat4Proxy::operator=(const Mat4Proxy& other)
{
    return *this = *other._element;
}

Mat4Proxy::operator float() const
{
    return *_element;
}

} // namespace Veko
