// igpGameObject: the engine's internal drawable. It owns a world matrix and one graphics object;
// Update rebuilds the world matrix and hands it to the graphics object, Draw lets the graphics
// object draw itself.
#pragma once

#include "../arbor/PCSNode.h"
#include "../SpryteExport.h"
#include "../render/igpMesh.h"
#include "../render/igpShaderObject.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace Veko
{

class GraphicsObject;
class Mat4;

class SPRYTE_API igpGameObject : public PCSNode
{
public:
    // The world matrix starts as the identity; the object takes ownership of graphicsObject.
    explicit igpGameObject(GraphicsObject* graphicsObject);
    igpGameObject(const igpGameObject&) = delete;
    igpGameObject& operator=(const igpGameObject&) = delete;
    // Frees the world matrix, then deletes the graphics object.
    ~igpGameObject() override;

    // The identity, into the world matrix and into the graphics object's.
    virtual void Update();
    // The graphics object's SetState, SetDataGPU, Draw and RestoreState, in that order. Draws
    // nothing when there is no graphics object or it lacks its mesh or its shader object (a
    // sprite made while the managers did not hold them).
    virtual void Draw();

    // The owned world matrix itself.
    Mat4* GetWorld();
    // Copies *m into the owned world matrix.
    void SetWorld(Mat4* m);

    // Owned, 16-byte aligned.
    Mat4* pWorld;
    // Owned; deleted through its virtual destructor.
    GraphicsObject* pGraphicsObject;

protected:
    // As above with no graphics object until the derived class sets one.
    igpGameObject();

    // The managers' mesh and shader object of that name, or null when there is none (no
    // manager, or nothing of that name in it).
    static igpMesh* proFindMesh(igpMesh::Name name);
    static igpShaderObject* proFindShaderObject(igpShaderObject::Name name);

    // A graphics object whose storage is zero-filled before its constructor runs, so that
    // nothing its constructor leaves alone holds garbage. The storage comes from the
    // allocation function a plain new would use, so the usual delete frees it.
    template <class T, class... Args>
    static T* proNewZeroed(const Args&... args)
    {
        void* storage;
        if constexpr (requires { T::operator new(sizeof(T)); })
            storage = T::operator new(sizeof(T));
        else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
            storage = ::operator new(sizeof(T), std::align_val_t(alignof(T)));
        else
            storage = ::operator new(sizeof(T));
        std::memset(storage, 0, sizeof(T));
        return ::new (storage) T(args...);
    }

    // *pWorld = (S * R) * T with S = Scale(scaleX, scaleY, 1), R = Rot(Z, angle),
    // T = Trans(posX, posY, 0); then into the graphics object. The local origin is the pivot.
    void proComposeAboutOrigin(float scaleX, float scaleY, float angle, float posX, float posY);
    // *pWorld = ((((Sb * To) * S) * R) * Tn) * T with Sb = Scale(width, height, 1),
    // To = Trans(offsetX, offsetY, 0), Tn = Trans(-offsetX, -offsetY, 0) and S, R, T as above;
    // then into the graphics object. The unit square becomes the box, which scales and turns
    // about the pivot at -(offsetX, offsetY) from its centre, and the centre goes to pos.
    void proComposeBox(float width, float height, float offsetX, float offsetY, float scaleX,
                       float scaleY, float angle, float posX, float posY);
};

} // namespace Veko
