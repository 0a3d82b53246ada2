/*
 * Keeps the cameras in pooled list nodes and remembers which one is current. The static calls
 * fetch the single instance first, then pass the list work to ManBase, which gets its nodes from
 * derivedCreateNode and matches them through igpCameraNode::Compare. SetCurrent depends on Find,
 * so it too rewrites the name of the compare node's camera.
 */
#include <spryte/managers/igpCameraMan.h>

#include <spryte/roster/DLinkMan.h>
#include <spryte/managers/DeleteNodes.h>
#include <spryte/camera/igpCameraNull.h>

namespace Veko
{

igpCameraMan* igpCameraMan::pInstance = nullptr;

void igpCameraMan::Create(int reserveCount, int growCount)
{
    if (!pInstance)
        pInstance = new igpCameraMan(reserveCount, growCount);
}

void igpCameraMan::Destroy()
{
    delete pInstance;
    pInstance = nullptr;
}

igpCameraNode* igpCameraMan::Add(igpCamera::Name name, igpCamera* camera)
{
    igpCameraMan* pMan = privGetInstance();
    if (!pMan || !camera)
        return nullptr;
    auto* pNode = static_cast<igpCameraNode*>(pMan->baseAddToFront());
    pNode->pCamera = camera;
    // This is the name Find matches on. Nothing here rejects a name already in use, so two cameras
    // may share one.
    camera->SetName(name);
    return pNode;
}

igpCameraNode* igpCameraMan::Find(igpCamera::Name name)
{
    igpCameraMan* pMan = privGetInstance();
    if (!pMan)
        return nullptr;
    pMan->pCompareNode->pCamera->SetName(name);
    return static_cast<igpCameraNode*>(pMan->baseFind(pMan->pCompareNode));
}

void igpCameraMan::Remove(igpCameraNode* node)
{
    igpCameraMan* pMan = privGetInstance();
    if (!pMan || !node)
        return;
    // The node's camera dies with the wash; the current camera must not outlive it.
    if (node->pCamera == pMan->pCurrentCamera)
        pMan->pCurrentCamera = nullptr;
    pMan->baseRemove(node);
}

void igpCameraMan::Dump()
{
    if (igpCameraMan* pMan = privGetInstance())
        pMan->baseDump();
}

void igpCameraMan::SetCurrent(igpCamera::Name name)
{
    igpCameraMan* pMan = privGetInstance();
    if (!pMan)
        return;
    igpCameraNode* pNode = Find(name);
    // An unknown name clears the current camera; the previous one does not stay selected.
    pMan->pCurrentCamera = pNode ? pNode->pCamera : nullptr;
}

igpCamera* igpCameraMan::GetCurrent()
{
    igpCameraMan* pMan = privGetInstance();
    return pMan ? pMan->pCurrentCamera : nullptr;
}

DLink* igpCameraMan::derivedCreateNode()
{
    return new igpCameraNode();
}

igpCameraMan::igpCameraMan(int reserveNum, int reserveGrow)
    : ManBase(new DLinkMan(), new DLinkMan(), reserveNum, reserveGrow), pCompareNode(nullptr),
      pCurrentCamera(nullptr)
{
    // Filled from this constructor because a virtual call made while ManBase is being constructed
    // would not reach this class's derivedCreateNode.
    proFillReservedPool(reserveNum);

    // igpCameraNull is a perspective camera.
    igpCamera* pPlaceholder = new igpCameraNull();
    pPlaceholder->SetName(igpCamera::NullCamera);
    pCompareNode = new igpCameraNode();
    pCompareNode->pCamera = pPlaceholder;
}

igpCameraMan::~igpCameraMan()
{
    pCurrentCamera = nullptr;
    // The compare node is in neither list, so DeleteNodes would not reach it; its placeholder
    // camera goes with it.
    delete pCompareNode;
    pCompareNode = nullptr;

    DeleteNodes(baseGetActiveIterator(), baseGetReserveIterator());
}

igpCameraMan* igpCameraMan::privGetInstance()
{
    return pInstance;
}

} // namespace Veko
