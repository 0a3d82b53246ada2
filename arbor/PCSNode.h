// PCSNode: a node of a parent / child / sibling tree. A fresh node is linked to nothing.
#pragma once

#include "ArborExport.h"

namespace Veko
{

class ARBOR_API PCSNode
{
public:
    PCSNode();
    PCSNode(const PCSNode&) = delete;
    PCSNode& operator=(const PCSNode&) = delete;
    virtual ~PCSNode();

    PCSNode* GetParent() const { return pParent; }
    PCSNode* GetChild() const { return pChild; }
    PCSNode* GetSibling() const { return pSibling; }

private:
    PCSNode* pParent;
    PCSNode* pChild;
    PCSNode* pSibling;
};

} // namespace Veko
