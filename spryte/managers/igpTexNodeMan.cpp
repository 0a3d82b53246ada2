/*
 * Keeps the texture objects in pooled list nodes and looks them up by name. The static calls fetch
 * the single instance and leave the list work to ManBase, which gets its nodes from
 * derivedCreateNode. Tear-down is split: Destroy empties both lists, then the destructor releases
 * the compare node.
 */
#include <spryte/managers/igpTexNodeMan.h>

#include <spryte/roster/DLinkMan.h>
#include <spryte/managers/DeleteNodes.h>
#include <spryte/render/igpTextureNull.h>

namespace Veko
{

igpTexNodeMan* igpTexNodeMan::pInstance = nullptr;

void igpTexNodeMan::Create(int reserveCount, int growCount)
{
    if (!pInstance)
        pInstance = new igpTexNodeMan(reserveCount, growCount);
}

void igpTexNodeMan::Destroy()
{
    igpTexNodeMan* pMan = privGetInstance();
    if (pMan)
    {
        // Must come before the manager is deleted, because the iterators are taken from it and its
        // destructor does not delete the listed nodes.
        DeleteNodes(pMan->baseGetActiveIterator(), pMan->baseGetReserveIterator());
    }
    delete pMan;
    pInstance = nullptr;
}

igpTexNode* igpTexNodeMan::Add(igpTextureObject::Name name, igpTextureObject* texture)
{
    igpTexNodeMan* pMan = privGetInstance();
    if (!pMan || !texture)
        return nullptr;
    auto* pNode = static_cast<igpTexNode*>(pMan->baseAddToFront());
    pNode->Set(name, texture);
    return pNode;
}

igpTexNode* igpTexNodeMan::Find(igpTextureObject::Name name)
{
    igpTexNodeMan* pMan = privGetInstance();
    if (!pMan)
        return nullptr;
    // Only the key's name changes; the listed textures are untouched, and an unmatched name gives
    // null.
    pMan->pCompareNode->pTexture->name = name;
    return static_cast<igpTexNode*>(pMan->baseFind(pMan->pCompareNode));
}

void igpTexNodeMan::Remove(igpTexNode* node)
{
    igpTexNodeMan* pMan = privGetInstance();
    if (pMan && node)
        pMan->baseRemove(node);
}

void igpTexNodeMan::Dump()
{
    if (igpTexNodeMan* pMan = privGetInstance())
        pMan->baseDump();
}

DLink* igpTexNodeMan::derivedCreateNode()
{
    return new igpTexNode();
}

igpTexNodeMan::igpTexNodeMan(int reserveNum, int reserveGrow)
    : ManBase(new DLinkMan(), new DLinkMan(), reserveNum, reserveGrow), pCompareNode(nullptr)
{
    // Called here, not in ManBase's constructor, where derivedCreateNode would not yet resolve to
    // this class.
    proFillReservedPool(reserveNum);

    igpTextureObject* pPlaceholder = new igpTextureNull();
    pPlaceholder->name = igpTextureObject::NullShader;
    pCompareNode = new igpTexNode();
    pCompareNode->pTexture = pPlaceholder;
}

igpTexNodeMan::~igpTexNodeMan()
{
    // The nodes of both lists are gone already (Destroy).
    delete pCompareNode;
    pCompareNode = nullptr;
}

igpTexNodeMan* igpTexNodeMan::privGetInstance()
{
    return pInstance;
}

} // namespace Veko
