// A window's parent, owner, children and siblings.
#include <algorithm>

#include "windows/detail/window_internal.h"

using namespace lumatap::win32::detail;

// Answers questions about how windows are related from each Window's parent handle and children
// list. A child's parent is the window that contains it, while a top-level window keeps its owner
// there, so the functions split on is_top. The walk here stops at the top-level window, and an
// owned window is thus no child of its owner.
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = find(hwnd);
  while (w && !is_top(w)) {
    if (w->parent == parent) return TRUE;
    w = find(w->parent);
  }
  return FALSE;
}

HWND GetParent(HWND hwnd) {
  Window* w = find(hwnd);
  if (!w) return nullptr;
  if (!is_top(w)) return w->parent;
  return (w->style & WS_POPUP) ? w->parent : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return is_top(w) ? nullptr : w->parent;
  Window* top = top_of(hwnd);
  if (!top) return nullptr;
  // Climbs on from owner to owner until the next handle is not a known window.
  if (flags == GA_ROOTOWNER) {
    while (find(top->parent)) top = find(top->parent);
  }
  return top->hwnd;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = find(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return is_top(w) ? w->parent : nullptr;
  if ((cmd == GW_HWNDNEXT || cmd == GW_HWNDPREV) && !is_top(w)) {
    Window* p = find(w->parent);
    if (!p) return nullptr;
    // Siblings follow the order of the parent's list: with A, B, C, both the one after C and the
    // one before A are null.
    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
    if (it == p->children.end()) return nullptr;
    if (cmd == GW_HWNDNEXT) return (it + 1 == p->children.end()) ? nullptr : *(it + 1);
    return it == p->children.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}
