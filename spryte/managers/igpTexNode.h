// igpTexNode: the texture manager's list node. It owns the one texture object it holds:
// washing or deleting the node deletes the object.
#pragma once

#include "../roster/DLink.h"
#include "../SpryteExport.h"
#include "../render/igpTextureObject.h"

namespace Veko
{

class SPRYTE_API igpTexNode : public DLink
{
public:
    // Capacity of the text buffer that GetName shares among all texture nodes.
    static constexpr unsigned int NAME_BUFFER_SIZE = 128;

    igpTexNode();
    igpTexNode(const igpTexNode&) = delete;
    igpTexNode& operator=(const igpTexNode&) = delete;

    // Takes ownership of the texture and gives it the name.
    void Set(igpTextureObject::Name name, igpTextureObject* texture);
    igpTextureObject* GetTextureObject();

    // Deletes the texture, if any; the node is then empty.
    void Wash() override;
    // The texture's name text copied into one buffer shared by all texture nodes (not the
    // texture objects' own buffer), overwritten by the next call; null without a texture.
    char* GetName() override;
    // True when both nodes hold a texture and the two carry the same name.
    bool Compare(DLink* pTarget) override;
    // The node's address, its texture's address and name text, then the links.
    void Dump() override;
    ~igpTexNode() override;

    igpTextureObject* pTexture;

private:
    // Deletes the texture, if any, and leaves the node empty.
    void privClear();
};

} // namespace Veko
