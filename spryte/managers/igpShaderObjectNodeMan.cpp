/*
 * Keeps the shader objects in pooled list nodes and looks them up by name. The static calls fetch
 * the single instance and leave the list work to ManBase, which gets its nodes from
 * derivedCreateNode. Objects arrive already named, so Add takes no name, and Find changes only the
 * name of the compare node's object.
 */
#include <spryte/managers/igpShaderObjectNodeMan.h>

#include <spryte/roster/DLinkMan.h>
#include <spryte/managers/DeleteNodes.h>
#include <spryte/render/igpShaderObject_Null.h>

namespace Veko
{

igpShaderObjectNodeMan* igpShaderObjectNodeMan::pInstance = nullptr;

void igpShaderObjectNodeMan::Create(int reserveCount, int growCount)
{
    if (!pInstance)
        pInstance = new igpShaderObjectNodeMan(reserveCount, growCount);
}

void igpShaderObjectNodeMan::Destroy()
{
    delete pInstance;
    pInstance = nullptr;
}

igpShaderObjectNode* igpShaderObjectNodeMan::Add(igpShaderObject* shaderObject)
{
    igpShaderObjectNodeMan* pMan = privGetInstance();
    if (!pMan || !shaderObject)
        return nullptr;
    auto* pNode = static_cast<igpShaderObjectNode*>(pMan->baseAddToFront());
    pNode->Set(shaderObject);
    return pNode;
}

igpShaderObjectNode* igpShaderObjectNodeMan::Find(igpShaderObject::Name name)
{
    igpShaderObjectNodeMan* pMan = privGetInstance();
    if (!pMan)
        return nullptr;
    pMan->pCompareNode->pShaderObj->name = name;
    return static_cast<igpShaderObjectNode*>(pMan->baseFind(pMan->pCompareNode));
}

void igpShaderObjectNodeMan::Remove(igpShaderObjectNode* node)
{
    igpShaderObjectNodeMan* pMan = privGetInstance();
    if (pMan && node)
        pMan->baseRemove(node);
}

void igpShaderObjectNodeMan::Dump()
{
    if (igpShaderObjectNodeMan* pMan = privGetInstance())
        pMan->baseDump();
}

DLink* igpShaderObjectNodeMan::derivedCreateNode()
{
    return new igpShaderObjectNode();
}

igpShaderObjectNodeMan::igpShaderObjectNodeMan(int reserveNum, int reserveGrow)
    : ManBase(new DLinkMan(), new DLinkMan(), reserveNum, reserveGrow), pCompareNode(nullptr)
{
    // Called once ManBase is complete, so that derivedCreateNode resolves to this class and the
    // pool holds igpShaderObjectNode objects.
    proFillReservedPool(reserveNum);

    pCompareNode = new igpShaderObjectNode();
    // The compare node owns this placeholder, so deleting the node in the destructor releases it
    // as well.
    pCompareNode->Set(new igpShaderObject_Null(igpShaderObject::NullShader));
}

igpShaderObjectNodeMan::~igpShaderObjectNodeMan()
{
    delete pCompareNode;
    pCompareNode = nullptr;

    // The nodes are deleted while ManBase, which supplies both iterators, still exists.
    DeleteNodes(baseGetActiveIterator(), baseGetReserveIterator());
}

igpShaderObjectNodeMan* igpShaderObjectNodeMan::privGetInstance()
{
    return pInstance;
}

} // namespace Veko
