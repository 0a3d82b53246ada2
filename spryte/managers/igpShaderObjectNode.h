// igpShaderObjectNode: the shader manager's list node. It owns the one shader object it holds:
// washing or deleting the node deletes the object.
#pragma once

#include "../roster/DLink.h"
#include "../SpryteExport.h"
#include "../render/igpShaderObject.h"

namespace Veko
{

class SPRYTE_API igpShaderObjectNode : public DLink
{
public:
    igpShaderObjectNode();
    igpShaderObjectNode(const igpShaderObjectNode&) = delete;
    igpShaderObjectNode& operator=(const igpShaderObjectNode&) = delete;

    // Takes ownership of the object; its name is the one it was constructed with.
    void Set(igpShaderObject* shaderObject);
    igpShaderObject* GetShaderObject();

    // Deletes the shader object, if any; the node is then empty.
    void Wash() override;
    // The object's GetName text (shared buffer of the shader objects), or null without one.
    char* GetName() override;
    // True when both nodes hold a shader object and the two carry the same name.
    bool Compare(DLink* pTarget) override;
    // The node's address, its object's address and name text, then the links.
    void Dump() override;
    ~igpShaderObjectNode() override;

    igpShaderObject* pShaderObj;
};

} // namespace Veko
