// The tab control ("SysTabControl32"): its tabs (text, image, item data),
// the current one, its image list, the padding of its tabs and the page
// area under the tabs; the
// user's choice of a tab (the arrow keys here, a click on its view) asks
// TCN_SELCHANGING and tells TCN_SELCHANGE.
// Error rule: messages answer as Windows does (-1 or FALSE for an index
// out of range); nothing else fails.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controls/ControlViews.h"
#include "ui/CommonCtrls.h"
#include "ui/Dialogs.h"
#include "ui/Keyboard.h"

namespace plat::ui::controls {

namespace {

// Only the address matters: it is the name under which the window's TabState is attached.
const char kTabKey = 0;
// The tabs' row and the frame's width where no view measures them.
constexpr int kTabRowHeight = 21;
constexpr int kTabFrame = 2;

// The colour and the closable flag have no place in TCITEMW; they are set through SetTabColor and
// SetTabClosable and read through GetTabView.
struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM data = 0;
  COLORREF color = TabView::kTabColorNone;
  bool closable = false;
};

// current is an index into items, or -1 for none, so each insertion or removal has to adjust it.
struct TabState {
  std::vector<TabItem> items;
  int current = -1;
  HIMAGELIST images = nullptr;
  SIZE padding = TabView::kDefaultPadding;
};

std::shared_ptr<TabState> TabOf(HWND hwnd) {
  return std::static_pointer_cast<TabState>(plat::ui::GetWindowAttachment(hwnd, &kTabKey));
}

// Returns the parent's answer, which for TCN_SELCHANGING is nonzero to refuse the change. Without
// a parent the answer is 0, so the change goes ahead.
LRESULT TabNotify(HWND hwnd, UINT code) {
  HWND parent = ::GetParent(hwnd);
  if (!parent) return 0;
  NMHDR note{hwnd, static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID)), code};
  return ::SendMessageW(parent, WM_NOTIFY, note.idFrom, reinterpret_cast<LPARAM>(&note));
}

// Changes only the fields named in the mask; a null text pointer leaves the old text in place.
void TabSetItem(TabItem& item, const TCITEMW& from) {
  if ((from.mask & TCIF_TEXT) && from.pszText) item.text = from.pszText;
  if (from.mask & TCIF_IMAGE) item.image = from.iImage;
  if (from.mask & TCIF_PARAM) item.data = from.lParam;
}

BOOL TabGetItem(const TabItem& item, TCITEMW* to) {
  if (!to) return FALSE;
  if ((to->mask & TCIF_TEXT) && to->pszText && to->cchTextMax > 0) {
    // cchTextMax counts the closing zero: with room for 5, "Settings" is cut to "Sett" and its
    // terminator.
    const size_t n = std::min(item.text.size(), static_cast<size_t>(to->cchTextMax - 1));
    std::copy_n(item.text.begin(), n, to->pszText);
    to->pszText[n] = 0;
  }
  if (to->mask & TCIF_IMAGE) to->iImage = item.image;
  if (to->mask & TCIF_PARAM) to->lParam = item.data;
  return TRUE;
}

// The page area of a window rectangle (larger: the window of a page area).
void TabAdjust(HWND hwnd, BOOL larger, RECT* rect) {
  if (!rect) return;
  RECT client{}, area{};
  ::GetClientRect(hwnd, &client);
  // The view's own measure of the page area is preferred; the fixed sizes stand in when it gives
  // none.
  if (!ControlViewItemsArea(hwnd, &area)) {
    area = RECT{kTabFrame, kTabFrame, client.right - kTabFrame, client.bottom - kTabFrame};
    // The tabs' row takes its side of the page: TCS_BOTTOM is TCS_RIGHT beside TCS_VERTICAL.
    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    const bool vertical = (style & TCS_VERTICAL) != 0, far = (style & TCS_BOTTOM) != 0;
    // A reference to the one edge that gives way to the row, so that a single line can move any of
    // the four.
    LONG& side = vertical ? (far ? area.right : area.left) : (far ? area.bottom : area.top);
    auto state = TabOf(hwnd);
    // Padding beyond the default counts above and below the text: 2 more makes the row 21 + 4 =
    // 25.
    const int row = kTabRowHeight + (state ? 2 * (state->padding.cy - TabView::kDefaultPadding.cy) : 0);
    side += far ? -row : row;
  }
  // The area is turned into a distance from each client edge, which can then be applied to a
  // rectangle of any size. A client of 200 by 100 with default padding, tabs on top and no view
  // has the area (2, 23, 198, 98), so the distances are 2, 23, 2 and 2.
  const int left = area.left, top = area.top, right = client.right - area.right, bottom = client.bottom - area.bottom;
  // The same distances shrink a window rectangle to its page or, with the sign turned, grow a page
  // to its window: (0, 0, 200, 100) becomes (2, 23, 198, 98), and larger takes it back.
  const int sign = larger ? -1 : 1;
  rect->left += sign * left;
  rect->top += sign * top;
  rect->right -= sign * right;
  rect->bottom -= sign * bottom;
}

LRESULT TabDelete(HWND hwnd, TabState& s, WPARAM index) {
  // The index is unsigned, so -1 arrives as a huge value and is refused too.
  if (index >= s.items.size()) return FALSE;
  s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(index));
  // The current tab keeps its place in the row; deleting it leaves none.
  if (s.current == static_cast<int>(index)) s.current = -1;
  else if (s.current > static_cast<int>(index)) --s.current;
  ControlViewChanged(hwnd);
  return TRUE;
}

// Answers the first tab whose rectangle holds the point; a tab the view gives no rectangle for is
// passed over.
LRESULT TabHitTest(HWND hwnd, const TabState& s, TCHITTESTINFO* hit) {
  if (!hit) return -1;
  hit->flags = TCHT_NOWHERE;
  for (size_t i = 0; i < s.items.size(); ++i) {
    RECT rect{};
    if (!ControlViewItemRect(hwnd, static_cast<int>(i), &rect) || !::PtInRect(&rect, hit->pt)) continue;
    hit->flags = TCHT_ONITEM;
    return static_cast<LRESULT>(i);
  }
  return -1;
}

// The handled flag tells an answer of 0 from a message not dealt with, which TabProc then takes
// further.
LRESULT TabMessage(HWND hwnd, TabState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (msg) {
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(s.items.size());
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (!item) return -1;
      // An index past the end appends, and the answer is the place really used.
      const size_t at = std::min<size_t>(wParam, s.items.size());
      TabItem made;
      TabSetItem(made, *item);
      // Inserting before or at the current tab shifts it: with tab 1 current, a new tab at 0 makes
      // current 2, still the same tab.
      s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(at), made);
      // The first tab becomes the current one; later ones leave it in place.
      if (s.current < 0 && s.items.size() == 1) s.current = 0;
      else if (s.current >= static_cast<int>(at)) ++s.current;
      ControlViewChanged(hwnd);
      return static_cast<LRESULT>(at);
    }
    case TCM_SETITEMW:
      if (wParam >= s.items.size() || !lParam) return FALSE;
      TabSetItem(s.items[wParam], *reinterpret_cast<const TCITEMW*>(lParam));
      ControlViewChanged(hwnd);
      return TRUE;
    case TCM_GETITEMW:
      if (wParam >= s.items.size()) return FALSE;
      return TabGetItem(s.items[wParam], reinterpret_cast<TCITEMW*>(lParam));
    case TCM_DELETEITEM: return TabDelete(hwnd, s, wParam);
    case TCM_DELETEALLITEMS:
      s.items.clear();
      s.current = -1;
      ControlViewChanged(hwnd);
      return TRUE;
    case TCM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      return wParam < s.items.size() && rect && ControlViewItemRect(hwnd, static_cast<int>(wParam), rect);
    }
    case TCM_HITTEST: return TabHitTest(hwnd, s, reinterpret_cast<TCHITTESTINFO*>(lParam));
    case TCM_GETCURSEL: return s.current;
    case TCM_SETCURSEL: {
      if (wParam >= s.items.size()) return -1;
      // A selection made by message sends the parent no notification; those come from
      // TabUserSelect alone. An index of -1 is refused above, so this message cannot clear the
      // selection.
      const int before = s.current;
      s.current = static_cast<int>(wParam);
      ControlViewChanged(hwnd);
      return before;
    }
    case TCM_SETIMAGELIST: {
      // Only the handle is exchanged; neither the old list nor the new one is destroyed here.
      HIMAGELIST before = s.images;
      s.images = reinterpret_cast<HIMAGELIST>(lParam);
      ControlViewChanged(hwnd);
      return reinterpret_cast<LRESULT>(before);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s.images);
    case TCM_SETPADDING:
      s.padding = SIZE{static_cast<LONG>(LOWORD(lParam)), static_cast<LONG>(HIWORD(lParam))};
      ControlViewChanged(hwnd);
      return 0;
    case TCM_ADJUSTRECT:
      TabAdjust(hwnd, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    if (!plat::ui::SetWindowAttachment(hwnd, &kTabKey, std::make_shared<TabState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // The shared pointer keeps the state alive for the whole message, even if a parent's handler
  // destroys the window meanwhile.
  auto state = TabOf(hwnd);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  bool handled = false;
  const LRESULT answer = TabMessage(hwnd, *state, msg, wParam, lParam, &handled);
  if (handled) return answer;
  switch (msg) {
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::Tab);
      return 0;
    case WM_KEYDOWN:
      if (wParam != VK_LEFT && wParam != VK_RIGHT) break;
      // The ends do not wrap, because TabUserSelect refuses an index outside the row. With no
      // current tab, right selects tab 0 and left gives -2, which is refused.
      TabUserSelect(hwnd, state->current + (wParam == VK_RIGHT ? 1 : -1));
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TabRegister() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TabProc;
    wc.lpszClassName = WC_TABCONTROLW;
    RegisterClassW(&wc);
  });
}

// The class exists once the library is loaded, as the system's does.
const bool kTabRegistered = (TabRegister(), true);

}  // namespace

bool GetTabView(HWND hwnd, TabView* view) {
  auto state = TabOf(hwnd);
  if (!state || !view) return false;
  view->style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  // The four lists run in parallel, one entry per tab at the same index, and are emptied first so
  // that a view can be filled again.
  view->texts.clear();
  view->images.clear();
  view->colors.clear();
  view->closables.clear();
  for (const TabItem& item : state->items) {
    view->texts.push_back(item.text);
    view->images.push_back(item.image);
    view->colors.push_back(item.color);
    view->closables.push_back(item.closable);
  }
  view->current = state->current;
  view->imageList = state->images;
  view->padding = state->padding;
  return true;
}

bool SetTabColor(HWND hwnd, int index, COLORREF color) {
  auto state = TabOf(hwnd);
  if (!state || index < 0 || index >= static_cast<int>(state->items.size())) return false;
  TabItem& item = state->items[static_cast<size_t>(index)];
  // Setting the same colour again succeeds without telling the view.
  if (item.color == color) return true;
  item.color = color;
  ControlViewChanged(hwnd);
  return true;
}

bool SetTabClosable(HWND hwnd, int index, bool closable) {
  auto state = TabOf(hwnd);
  if (!state || index < 0 || index >= static_cast<int>(state->items.size())) return false;
  TabItem& item = state->items[static_cast<size_t>(index)];
  if (item.closable == closable) return true;
  item.closable = closable;
  ControlViewChanged(hwnd);
  return true;
}

// Removes nothing itself: it sends the control a message, and only for a tab marked closable.
void TabCloseClicked(HWND hwnd, int index) {
  auto state = TabOf(hwnd);
  if (!state || index < 0 || index >= static_cast<int>(state->items.size())) return;
  if (state->items[static_cast<size_t>(index)].closable)
    ::SendMessageW(hwnd, TCM_TOOLKIT_CLOSEITEM, static_cast<WPARAM>(index), 0);
}

bool TabUserSelect(HWND hwnd, int index) {
  auto state = TabOf(hwnd);
  if (!state || index < 0 || index >= static_cast<int>(state->items.size()) || index == state->current) return false;
  // The old tab is still current while the parent decides, so TCM_GETCURSEL in its handler gives
  // the tab being left.
  if (TabNotify(hwnd, TCN_SELCHANGING)) {
    // Kept: the view shows the current tab again.
    ControlViewChanged(hwnd, ControlChange::Selection);
    return false;
  }
  // The parent's handler may have deleted tabs or destroyed the window, so the state is fetched
  // again and the index checked against the new count.
  state = TabOf(hwnd);
  if (!state || index >= static_cast<int>(state->items.size())) return false;
  // Stored before TCN_SELCHANGE goes out, so that the parent, asking for the current tab, gets the
  // new one and can show its page.
  state->current = index;
  ControlViewChanged(hwnd, ControlChange::Selection);
  TabNotify(hwnd, TCN_SELCHANGE);
  return true;
}

}  // namespace plat::ui::controls
