// The script that draws a tree in its object element's box, run by the page
// bridge with the element and the bound object.
#pragma once

namespace lumatap::shelltree {

extern const char16_t kTreeViewScript[];

}  // namespace lumatap::shelltree
