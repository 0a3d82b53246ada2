/*
 * Provides what the internal sprites share: ownership of matrix and graphics object, mesh and
 * shader lookup, and two ways to compose a world matrix. A sprite's constructor looks up its
 * resources and sets pGraphicsObject; its Update then calls one of the compose methods, which
 * passes the matrix on for Draw.
 */
#include <spryte/sprites/igpGameObject.h>

#include <spryte/render/GraphicsObject.h>
#include <tensel/Mat4.h>
#include <tensel/Rot.h>
#include <tensel/RotEnum.h>
#include <tensel/Scale.h>
#include <tensel/Trans.h>
#include <spryte/managers/igpMeshNodeMan.h>
#include <spryte/managers/igpShaderObjectNodeMan.h>

namespace Veko
{

igpGameObject::igpGameObject(GraphicsObject* graphicsObject)
    : PCSNode(), pWorld(new Mat4(Special::Identity)), pGraphicsObject(graphicsObject)
{
}

igpGameObject::igpGameObject() : igpGameObject(nullptr) {}

igpGameObject::~igpGameObject()
{
    delete pWorld;
    pWorld = nullptr;
    delete pGraphicsObject;
    pGraphicsObject = nullptr;
}

void igpGameObject::Update()
{
    pWorld->set(Special::Identity);
    if (pGraphicsObject)
        pGraphicsObject->SetWorld(*pWorld);
}

void igpGameObject::Draw()
{
    // The graphics objects bind their mesh and program without looking.
    if (!pGraphicsObject || !pGraphicsObject->pMesh || !pGraphicsObject->pShaderObj)
        return;
    pGraphicsObject->SetState();
    pGraphicsObject->SetDataGPU();
    pGraphicsObject->Draw();
    pGraphicsObject->RestoreState();
}

Mat4* igpGameObject::GetWorld()
{
    return pWorld;
}

void igpGameObject::SetWorld(Mat4* m)
{
    // Copies the values, so m stays the caller's and must not be null. The graphics object is not
    // told, and a later Update overwrites the matrix.
    pWorld->set(*m);
}

igpMesh* igpGameObject::proFindMesh(igpMesh::Name name)
{
    igpMeshNode* node = igpMeshNodeMan::Find(name);
    // A failed lookup travels on as null into the graphics object, where Draw checks for it.
    return node ? node->GetMesh() : nullptr;
}

igpShaderObject* igpGameObject::proFindShaderObject(igpShaderObject::Name name)
{
    igpShaderObjectNode* node = igpShaderObjectNodeMan::Find(name);
    return node ? node->GetShaderObject() : nullptr;
}

void igpGameObject::proComposeAboutOrigin(float scaleX, float scaleY, float angle, float posX,
                                          float posY)
{
    // Scale acts first and translation last: with scale 2, angle 0 and pos (10, 5), local (1, 0)
    // ends at (12, 5).
    const Scale S(scaleX, scaleY, 1.0f);
    const Rot R(Rot1::Z, angle);
    const Trans T(posX, posY, 0.0f);
    *pWorld = (S * R) * T;
    if (pGraphicsObject)
        pGraphicsObject->SetWorld(*pWorld);
}

void igpGameObject::proComposeBox(float width, float height, float offsetX, float offsetY,
                                  float scaleX, float scaleY, float angle, float posX, float posY)
{
    const Scale Sb(width, height, 1.0f);
    const Trans To(offsetX, offsetY, 0.0f);
    const Scale S(scaleX, scaleY, 1.0f);
    const Rot R(Rot1::Z, angle);
    // Undoes To after scaling and turning, so the pivot stays put. With width 40, offsetX 20,
    // scaleX 2, angle 0 and posX 100, the left edge stays at 80 while the right goes from 120 to
    // 160.
    const Trans Tn(-offsetX, -offsetY, 0.0f);
    const Trans T(posX, posY, 0.0f);
    *pWorld = ((((Sb * To) * S) * R) * Tn) * T;
    if (pGraphicsObject)
        pGraphicsObject->SetWorld(*pWorld);
}

} // namespace Veko
