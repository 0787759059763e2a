// The toolkit's property sheet's tree of pages (ControlViews.h): its nodes,
// the chosen one, and the user's choice asked of the window, whose own
// object (the tree navigator) shows the page first.
// Error rule: a node out of range is not taken; nothing else fails.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/ControlViews.h"

namespace plat::ui::controls {

namespace {

const char kPageTreeKey = 0;

std::shared_ptr<PageTreeView> PageTreeOf(HWND hwnd) {
  return std::static_pointer_cast<PageTreeView>(plat::ui::GetWindowAttachment(hwnd, &kPageTreeKey));
}

LRESULT CALLBACK PageTreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      if (!plat::ui::SetWindowAttachment(hwnd, &kPageTreeKey, std::make_shared<PageTreeView>())) return FALSE;
      break;
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::PageTree);
      return 0;
    // Unless its object says otherwise, the window takes the node.
    case kPageTreeChoose: SetPageTreeCurrent(hwnd, static_cast<int>(wParam)); return TRUE;
    default: break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void PageTreeRegister() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PageTreeProc;
    wc.lpszClassName = kPageTreeClass;
    RegisterClassW(&wc);
  });
}

// The class exists once the library is loaded.
const bool kPageTreeRegistered = (PageTreeRegister(), true);

}  // namespace

bool GetPageTreeView(HWND hwnd, PageTreeView* view) {
  auto state = PageTreeOf(hwnd);
  if (!state || !view) return false;
  *view = *state;
  return true;
}

void SetPageTreeNodes(HWND hwnd, std::vector<PageTreeNode> nodes) {
  auto state = PageTreeOf(hwnd);
  if (!state) return;
  state->nodes = std::move(nodes);
  state->current = -1;
  ControlViewChanged(hwnd);
}

void SetPageTreeCurrent(HWND hwnd, int node) {
  auto state = PageTreeOf(hwnd);
  if (!state || node < -1 || node >= static_cast<int>(state->nodes.size()) || node == state->current) return;
  state->current = node;
  ControlViewChanged(hwnd, ControlChange::Selection);
}

bool PageTreeUserSelect(HWND hwnd, int node) {
  auto state = PageTreeOf(hwnd);
  if (!state || node < 0 || node >= static_cast<int>(state->nodes.size())) return false;
  const bool taken = ::SendMessageW(hwnd, kPageTreeChoose, static_cast<WPARAM>(node), 0) != 0;
  // A node not taken: the view shows the one chosen before again.
  ControlViewChanged(hwnd, ControlChange::Selection);
  return taken;
}

}  // namespace plat::ui::controls
