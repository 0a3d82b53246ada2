// igpShaderObjectNodeMan: the process-wide pool of shader objects, found by their name.
//
// All operations are static and act on the single instance. Without an instance (before
// Create, after Destroy) they do nothing harmful: Find and Add return null, and Add then leaves
// the object with its caller; Remove and Dump do nothing.
//
// Search works through a compare node that is never in the lists: Find writes the wanted name
// into that node's placeholder shader object and lets the list compare every active node with
// it, so the placeholder keeps the last name searched for. The placeholder is a real (empty)
// program, so Create needs the device of igpDirectXDeviceMan.
#pragma once

#include "../roster/ManBase.h"
#include "../SpryteExport.h"
#include "../render/igpShaderObject.h"
#include "igpShaderObjectNode.h"

namespace Veko
{

class SPRYTE_API igpShaderObjectNodeMan : public ManBase
{
public:
    // Builds the instance when there is none; otherwise does nothing and the first counts stay.
    static void Create(int reserveCount, int growCount);
    // Deletes the instance with every node and shader object it holds; the instance pointer is
    // null afterwards. Does nothing without an instance.
    static void Destroy();

    // Gives the ownership of the object to a node at the front of the active list and returns
    // that node; the object keeps the name it was constructed with. A null object adds nothing
    // and gives null.
    static igpShaderObjectNode* Add(igpShaderObject* shaderObject);
    // The active node whose object carries the name, or null.
    static igpShaderObjectNode* Find(igpShaderObject::Name name);
    // Takes an active node out of the list and deletes its object; null does nothing.
    static void Remove(igpShaderObjectNode* node);
    // Prints both lists through each node's Dump.
    static void Dump();

    igpShaderObjectNodeMan(const igpShaderObjectNodeMan&) = delete;
    igpShaderObjectNodeMan& operator=(const igpShaderObjectNodeMan&) = delete;

protected:
    DLink* derivedCreateNode() override;

private:
    igpShaderObjectNodeMan(int reserveNum, int reserveGrow);
    ~igpShaderObjectNodeMan() override;

    static igpShaderObjectNodeMan* privGetInstance();

    igpShaderObjectNode* pCompareNode;

    static igpShaderObjectNodeMan* pInstance;
};

} // namespace Veko
