/*
 * A new node has no links, and destroying one frees no other.
 */
#include "PCSNode.h"

namespace Veko
{

PCSNode::PCSNode() : pParent(nullptr), pChild(nullptr), pSibling(nullptr) {}

PCSNode::~PCSNode() = default;

} // namespace Veko
