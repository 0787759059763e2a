// The "SysHeader32" window class (ui/HeaderCtrl.h): its items and their
// order, HDM_LAYOUT, hit tests, and the user's clicks, divider drags and
// item drags told to the parent. Its view on the screen reads the items
// (HeaderWidgets.cpp).
#include <algorithm>
#include <mutex>

#include "controls/HeaderControl.h"
#include "gdi/WinGdi.h"
#include "ui/Mouse.h"
#include "ui/WindowPartsTesting.h"

namespace plat::ui::controls {
namespace {

// Keeps a header's items in a HeaderState attached to its window under the address of this key.
// HeaderProc creates the state at WM_NCCREATE, then sends the HDM messages to HeaderItemMessage
// and the mouse to HeaderPress, HeaderMove and HeaderRelease. An item's index is its place in
// items, while order lists those indexes from left to right and must name each exactly once. A
// press sets either tracking, for a divider, or pressed, for an item, and the release ends it. The
// parent is asked along the way and refuses with a nonzero answer.
const char kHeaderKey = 0;
// How near a divider the pointer grabs it, and how far an item moves before
// it drags (SM_CXDRAG).
const LONG kHeaderDividerReach = 4;
const LONG kHeaderDragDistance = 4;

LONG_PTR HeaderStyle(HWND hwnd) { return ::GetWindowLongPtrW(hwnd, GWL_STYLE); }
int HeaderCount(const HeaderState& s) { return static_cast<int>(s.items.size()); }
bool HeaderValid(const HeaderState& s, int index) { return index >= 0 && index < HeaderCount(s); }

LRESULT HeaderNotify(HWND hwnd, UINT code, int item, HDITEMW* record, int button = 0) {
  NMHEADERW nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID));
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = record;
  HWND parent = ::GetParent(hwnd);
  // Sent, not posted, so the parent can change the record before this returns. Without a parent
  // the answer is 0, which the callers take as consent.
  return parent ? ::SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

// Turns an item's index into its place from the left, or -1 when the order does not hold it.
int HeaderOrderOf(const HeaderState& s, int index) {
  auto it = std::find(s.order.begin(), s.order.end(), index);
  return it == s.order.end() ? -1 : static_cast<int>(it - s.order.begin());
}

// Fills only the fields named in the mask. The index must be valid, as it is not checked here.
void HeaderFill(const HeaderState& s, int index, HDITEMW* hd) {
  const HeaderItem& item = s.items[static_cast<size_t>(index)];
  if (hd->mask & HDI_WIDTH) hd->cxy = item.width;
  if (hd->mask & HDI_FORMAT) hd->fmt = item.format;
  if (hd->mask & HDI_LPARAM) hd->lParam = item.data;
  if (hd->mask & HDI_IMAGE) hd->iImage = item.image;
  if (hd->mask & HDI_BITMAP) hd->hbm = item.bitmap;
  if (hd->mask & HDI_ORDER) hd->iOrder = HeaderOrderOf(s, index);
  if ((hd->mask & HDI_TEXT) && hd->pszText && hd->cchTextMax > 0) {
    // One place is kept for the terminating zero: with cchTextMax 4, "Name" comes out as "Nam".
    const size_t n = std::min(item.text.size(), static_cast<size_t>(hd->cchTextMax - 1));
    std::copy_n(item.text.begin(), n, hd->pszText);
    hd->pszText[n] = u'\0';
  }
}

void HeaderTake(HeaderState& s, int index, const HDITEMW& hd) {
  HeaderItem& item = s.items[static_cast<size_t>(index)];
  // A negative width would make the items after it overlap this one.
  if (hd.mask & HDI_WIDTH) item.width = std::max(hd.cxy, 0);
  if (hd.mask & HDI_FORMAT) item.format = hd.fmt;
  if (hd.mask & HDI_LPARAM) item.data = hd.lParam;
  if (hd.mask & HDI_IMAGE) item.image = hd.iImage;
  if (hd.mask & HDI_BITMAP) item.bitmap = hd.hbm;
  if ((hd.mask & HDI_TEXT) && hd.pszText) item.text = hd.pszText;
  if ((hd.mask & HDI_ORDER) && hd.iOrder >= 0 && hd.iOrder < HeaderCount(s)) {
    // The item leaves the order before it goes back in, so iOrder is its final place: moving 0 to
    // place 2 in {0, 1, 2} gives {1, 2}, then {1, 2, 0}. The range test above keeps the insertion
    // within the shortened list.
    std::erase(s.order, index);
    s.order.insert(s.order.begin() + hd.iOrder, index);
  }
}

// HDM_SETITEM and the user's changes: the parent may refuse at
// HDN_ITEMCHANGING.
BOOL HeaderChange(HWND hwnd, HeaderState& s, int index, HDITEMW hd, bool ask) {
  if (!HeaderValid(s, index)) return FALSE;
  // The record is this function's own copy, and what the parent writes into it is what gets
  // applied. Changes of width by dragging ask; HDM_SETITEMW and a dropped item come with ask
  // false, and then neither notification is sent.
  if (ask && HeaderNotify(hwnd, HDN_ITEMCHANGINGW, index, &hd) != 0) return FALSE;
  HeaderTake(s, index, hd);
  ControlViewChanged(hwnd);
  if (ask) HeaderNotify(hwnd, HDN_ITEMCHANGEDW, index, &hd);
  return TRUE;
}

int HeaderInsert(HWND hwnd, HeaderState& s, int pos, const HDITEMW* hd) {
  if (!hd || pos < 0) return -1;
  // A position past the end appends the item.
  const int index = std::min(pos, HeaderCount(s));
  // Items at or after the new one move up by one, so their entries must follow: inserting at 1
  // turns {1, 0} into {2, 0} before the new index is added.
  for (int& i : s.order)
    if (i >= index) ++i;
  s.items.insert(s.items.begin() + index, HeaderItem{});
  // The new item is already counted, so the largest place allowed is the end of the old order. No
  // entry is ever -1, so without a usable iOrder the search gives -1 and the item goes last.
  const int at = (hd->mask & HDI_ORDER) && hd->iOrder >= 0 && hd->iOrder <= HeaderCount(s) - 1 ? hd->iOrder
                                                                                                : HeaderOrderOf(s, -1);
  s.order.insert(at >= 0 ? s.order.begin() + at : s.order.end(), index);
  HDITEMW copy = *hd;
  // The place in the order is settled above, so HeaderTake is left with the other fields.
  copy.mask &= ~HDI_ORDER;
  HeaderTake(s, index, copy);
  ControlViewChanged(hwnd);
  return index;
}

BOOL HeaderDelete(HWND hwnd, HeaderState& s, int index) {
  if (!HeaderValid(s, index)) return FALSE;
  s.items.erase(s.items.begin() + index);
  // The entry must go before the others are renumbered. Deleting 1 from {2, 0, 1} gives {2, 0},
  // then {1, 0}; the other way round, the old 2 would become 1 and be erased as well.
  std::erase(s.order, index);
  for (int& i : s.order)
    if (i > index) --i;
  // A press under way ends, since the index it holds may now mean another item.
  s.pressed = s.tracking = -1;
  ControlViewChanged(hwnd);
  return TRUE;
}

BOOL HeaderLayout(HWND hwnd, HeaderState& s, HDLAYOUT* layout) {
  if (!layout || !layout->prc || !layout->pwpos) return FALSE;
  RECT& area = *layout->prc;
  // A hidden header takes no height but still gets a position, so the layout works the same way.
  const int height = (HeaderStyle(hwnd) & HDS_HIDDEN) ? 0 : HeaderHeight(s);
  *layout->pwpos = WINDOWPOS{};
  layout->pwpos->hwnd = hwnd;
  layout->pwpos->x = area.left;
  layout->pwpos->y = area.top;
  layout->pwpos->cx = area.right - area.left;
  layout->pwpos->cy = height;
  layout->pwpos->flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Leaves the caller the space below the header: with a height of 24, an area from 0 to 200
  // becomes 24 to 200.
  area.top += height;
  return TRUE;
}

// HDM_HITTEST: the item under the point, and whether it is on the divider
// at an item's right edge (the divider belongs to the item on its left).
int HeaderHitTest(HWND hwnd, const HeaderState& s, HDHITTESTINFO* hit) {
  if (!hit) return -1;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  hit->iItem = -1;
  hit->flags = 0;
  // Above or below can be combined with left. The right side is tested last, because the divider
  // of an item that ends at the client's edge can still be grabbed just past it.
  if (hit->pt.y < client.top) hit->flags |= HHT_ABOVE;
  if (hit->pt.y >= client.bottom) hit->flags |= HHT_BELOW;
  if (hit->pt.x < client.left) hit->flags |= HHT_TOLEFT;
  if (hit->flags) return -1;
  // Dividers come before items, as their reach covers a strip of both neighbours. Going from the
  // right lets an item of width 0 win over the neighbour that ends at the same place, so the user
  // can pull it open again.
  for (auto it = s.order.rbegin(); it != s.order.rend(); ++it) {
    const RECT r = HeaderItemRect(hwnd, s, *it);
    // With an edge at 100, the points from 96 to 104 are on the divider.
    if (std::abs(hit->pt.x - r.right) <= kHeaderDividerReach && (hit->pt.x >= r.right - kHeaderDividerReach)) {
      hit->iItem = *it;
      hit->flags = HHT_ONDIVIDER;
      return *it;
    }
  }
  for (int index : s.order) {
    const RECT r = HeaderItemRect(hwnd, s, index);
    if (hit->pt.x >= r.left && hit->pt.x < r.right) {
      hit->iItem = index;
      hit->flags = HHT_ONHEADER;
      return index;
    }
  }
  hit->flags = hit->pt.x >= client.right ? HHT_TORIGHT : HHT_NOWHERE;
  return -1;
}

HDITEMW HeaderWidthRecord(int width) {
  HDITEMW hd{};
  hd.mask = HDI_WIDTH;
  hd.cxy = width;
  return hd;
}

void HeaderPress(HWND hwnd, HeaderState& s, LPARAM lParam) {
  HDHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1};
  const int index = HeaderHitTest(hwnd, s, &hit);
  // Whatever an earlier press left behind is cleared before anything can return.
  s.pressed = s.tracking = -1;
  s.dragging = false;
  if (index < 0) return;
  const bool frozen = s.items[static_cast<size_t>(index)].frozen;
  // The divider of a frozen item does nothing when pressed, and the parent is not asked.
  if ((hit.flags & HHT_ONDIVIDER) && frozen) return;
  if (hit.flags & HHT_ONDIVIDER) {
    HDITEMW hd = HeaderWidthRecord(s.items[static_cast<size_t>(index)].width);
    // A refusal comes before the capture is taken, so there is nothing to undo.
    if (HeaderNotify(hwnd, HDN_BEGINTRACKW, index, &hd) != 0) return;
    s.tracking = index;
    s.trackWidth = hd.cxy;
  } else {
    // This may still become a click or an item drag; HeaderMove and HeaderRelease decide.
    s.pressed = index;
  }
  s.pressedAt = hit.pt;
  ::SetCapture(hwnd);
}

// Gives the place of the first item whose middle lies right of x. With three items 100 wide, x =
// 120 gives 1, and x = 290, past the last middle, gives 2.
int HeaderDropOrder(HWND hwnd, const HeaderState& s, LONG x) {
  for (size_t i = 0; i < s.order.size(); ++i) {
    const RECT r = HeaderItemRect(hwnd, s, s.order[i]);
    if (x < (r.left + r.right) / 2) return static_cast<int>(i);
  }
  return HeaderCount(s) - 1;
}

void HeaderMove(HWND hwnd, HeaderState& s, LPARAM lParam) {
  const LONG x = GET_X_LPARAM(lParam);
  if (s.tracking >= 0) {
    const RECT r = HeaderItemRect(hwnd, s, s.tracking);
    // The width runs from the item's left edge, which resizing does not move, to the pointer, but
    // not below the minimum.
    HDITEMW hd = HeaderWidthRecord(std::max<int>(x - r.left, s.minWidth));
    if (HeaderNotify(hwnd, HDN_TRACKW, s.tracking, &hd) != 0) return;
    // The parent may have changed the width in the record, so the minimum is applied again.
    s.trackWidth = std::max(hd.cxy, s.minWidth);
    // With HDS_FULLDRAG the item itself follows the pointer; otherwise only trackWidth does, and
    // the item changes at the release.
    if (HeaderStyle(hwnd) & HDS_FULLDRAG) HeaderChange(hwnd, s, s.tracking, HeaderWidthRecord(s.trackWidth), true);
    return;
  }
  if (s.pressed < 0) return;
  // The distance keeps a click with a slight movement from becoming a drag: pressed at 50, the
  // drag starts at 54, not at 53.
  if (!s.dragging) {
    if (!(HeaderStyle(hwnd) & HDS_DRAGDROP) || s.items[static_cast<size_t>(s.pressed)].frozen ||
        std::abs(x - s.pressedAt.x) < kHeaderDragDistance)
      return;
    HDITEMW hd{};
    hd.mask = HDI_ORDER;
    hd.iOrder = HeaderOrderOf(s, s.pressed);
    if (HeaderNotify(hwnd, HDN_BEGINDRAG, s.pressed, &hd) != 0) {
      // After a refusal the press is over, so the release will not count as a click either.
      s.pressed = -1;
      return;
    }
    s.dragging = true;
  }
  s.dropOrder = HeaderDropOrder(hwnd, s, x);
  ControlViewChanged(hwnd);
}

void HeaderRelease(HWND hwnd, HeaderState& s, LPARAM lParam) {
  // Copied first, because the state is cleared and ReleaseCapture sends WM_CAPTURECHANGED, which
  // clears it too.
  const int tracking = s.tracking, pressed = s.pressed;
  const bool dragging = s.dragging;
  s.tracking = s.pressed = -1;
  s.dragging = false;
  if (::GetCapture() == hwnd) ::ReleaseCapture();
  // Checked again, as the item may have been deleted since the press.
  if (tracking >= 0 && HeaderValid(s, tracking)) {
    // The width where the divider is let go.
    const RECT r = HeaderItemRect(hwnd, s, tracking);
    HDITEMW hd = HeaderWidthRecord(std::max<int>(GET_X_LPARAM(lParam) - r.left, s.minWidth));
    // A refusal leaves the item at the width it has now, which with HDS_FULLDRAG may be one set
    // during the drag.
    if (HeaderNotify(hwnd, HDN_ENDTRACKW, tracking, &hd) == 0)
      HeaderChange(hwnd, s, tracking, HeaderWidthRecord(std::max(hd.cxy, s.minWidth)), true);
    return;
  }
  if (!HeaderValid(s, pressed)) return;
  if (dragging) {
    HDITEMW hd{};
    hd.mask = HDI_ORDER;
    // Worked out anew from the point of release. The parent may put another place in the record,
    // and HeaderChange applies that one.
    hd.iOrder = HeaderDropOrder(hwnd, s, GET_X_LPARAM(lParam));
    s.dropOrder = -1;
    if (HeaderNotify(hwnd, HDN_ENDDRAG, pressed, &hd) == 0) HeaderChange(hwnd, s, pressed, hd, false);
    // Needed even when the parent refuses, because dropOrder has changed.
    ControlViewChanged(hwnd);
    return;
  }
  HDHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1};
  // It is a click only when the button comes up over the item it went down on, and only a header
  // with HDS_BUTTONS reports it.
  if (HeaderHitTest(hwnd, s, &hit) == pressed && (HeaderStyle(hwnd) & HDS_BUTTONS))
    HeaderNotify(hwnd, HDN_ITEMCLICKW, pressed, nullptr, 0);
}

void HeaderDoubleClick(HWND hwnd, HeaderState& s, LPARAM lParam) {
  HDHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, -1};
  const int index = HeaderHitTest(hwnd, s, &hit);
  if (index < 0) return;
  HeaderNotify(hwnd, (hit.flags & HHT_ONDIVIDER) ? HDN_DIVIDERDBLCLICKW : HDN_ITEMDBLCLICKW, index, nullptr);
}

LRESULT HeaderItemMessage(HWND hwnd, HeaderState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  const int index = static_cast<int>(wParam);
  switch (msg) {
    case HDM_GETITEMCOUNT: return HeaderCount(s);
    case HDM_INSERTITEMW: return HeaderInsert(hwnd, s, index, reinterpret_cast<const HDITEMW*>(lParam));
    case HDM_DELETEITEM: return HeaderDelete(hwnd, s, index);
    case HDM_GETITEMW:
      if (!HeaderValid(s, index) || !lParam) return FALSE;
      HeaderFill(s, index, reinterpret_cast<HDITEMW*>(lParam));
      return TRUE;
    case HDM_SETITEMW:
      // A program's own change, so the parent is not asked.
      return lParam ? HeaderChange(hwnd, s, index, *reinterpret_cast<const HDITEMW*>(lParam), false) : FALSE;
    case HDM_LAYOUT: return HeaderLayout(hwnd, s, reinterpret_cast<HDLAYOUT*>(lParam));
    case HDM_HITTEST: return HeaderHitTest(hwnd, s, reinterpret_cast<HDHITTESTINFO*>(lParam));
    case HDM_GETITEMRECT:
      if (!HeaderValid(s, index) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = HeaderItemRect(hwnd, s, index);
      return TRUE;
    case HDM_SETIMAGELIST: {
      HIMAGELIST before = s.images;
      s.images = reinterpret_cast<HIMAGELIST>(lParam);
      ControlViewChanged(hwnd);
      return reinterpret_cast<LRESULT>(before);
    }
    case HDM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s.images);
    // A place outside the order is given back unchanged.
    case HDM_ORDERTOINDEX: return index >= 0 && index < HeaderCount(s) ? s.order[static_cast<size_t>(index)] : index;
    case HDM_GETORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lParam);
      // The caller's count must match exactly, as it stands for the size of the array that is
      // written.
      if (!out || index != HeaderCount(s)) return FALSE;
      std::copy(s.order.begin(), s.order.end(), out);
      return TRUE;
    }
    case HDM_SETORDERARRAY: {
      const auto* in = reinterpret_cast<const int*>(lParam);
      if (!in || index != HeaderCount(s)) return FALSE;
      // The new order is accepted only if sorting it gives 0, 1, 2 and so on: {2, 0, 1} passes and
      // {0, 0, 2} does not. The entries are used to index items without a further check, so a bad
      // one must not get in.
      std::vector<int> order(in, in + index);
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (int i = 0; i < index; ++i)
        if (sorted[static_cast<size_t>(i)] != i) return FALSE;
      s.order = std::move(order);
      ControlViewChanged(hwnd);
      return TRUE;
    }
    default: return 0;
  }
}

// The items in their order for the map of shown windows, each "header" with
// its text.
std::vector<plat::ui::WindowMapPart> HeaderParts(HWND hwnd) {
  std::vector<plat::ui::WindowMapPart> parts;
  const std::shared_ptr<HeaderState> state = HeaderOf(hwnd);
  if (!state) return parts;
  for (const int index : state->order)
    parts.push_back({"header", state->items[static_cast<size_t>(index)].text, {}, index == state->pressed ? "pressed" : "",
                     HeaderItemRect(hwnd, *state, index)});
  return parts;
}

LRESULT CALLBACK HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // Failing here stops the window from being created, so it does not go on without its state.
    if (!plat::ui::SetWindowAttachment(hwnd, &kHeaderKey, std::make_shared<HeaderState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // This shared pointer keeps the state alive to the end of the message, even if the parent
  // destroys the window during a notification.
  auto state = HeaderOf(hwnd);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  HeaderState& s = *state;
  if (msg >= HDM_FIRST && msg < HDM_FIRST + 0x100) return HeaderItemMessage(hwnd, s, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::Header);
      // Captures the window, not the state: HeaderParts looks the state up at each call and gives
      // an empty list once it is gone.
      plat::ui::SetWindowMapParts(hwnd, [hwnd] { return HeaderParts(hwnd); });
      return 0;
    case WM_LBUTTONDOWN: HeaderPress(hwnd, s, lParam); return 0;
    case WM_MOUSEMOVE: HeaderMove(hwnd, s, lParam); return 0;
    case WM_LBUTTONUP: HeaderRelease(hwnd, s, lParam); return 0;
    case WM_LBUTTONDBLCLK: HeaderDoubleClick(hwnd, s, lParam); return 0;
    case WM_CAPTURECHANGED:
      // When another window takes the capture, the press or drag is dropped without changing a
      // width or the order.
      if (reinterpret_cast<HWND>(lParam) != hwnd) s.tracking = s.pressed = -1, s.dragging = false;
      return 0;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      ControlViewChanged(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_SIZE:
    // Leaves the switch so that the default procedure still gets the message.
    case WM_ENABLE: ControlViewChanged(hwnd); break;
    default: break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

std::shared_ptr<HeaderState> HeaderOf(HWND hwnd) {
  return std::static_pointer_cast<HeaderState>(plat::ui::GetWindowAttachment(hwnd, &kHeaderKey));
}

// Adds up the widths in display order until it meets the item: with widths 100 and 50 and the
// order {1, 0}, item 0 runs from 50 to 150. An index that is not in the order gets an empty
// rectangle.
RECT HeaderItemRect(HWND hwnd, const HeaderState& s, int index) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  LONG x = client.left;
  for (int at : s.order) {
    const LONG width = s.items[static_cast<size_t>(at)].width;
    if (at == index) return RECT{x, client.top, x + width, client.bottom};
    x += width;
  }
  return RECT{};
}

int HeaderHeight(const HeaderState& s) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  ::SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  // The font's height plus 8, so a height of 16 gives 24; 20 when the font cannot be measured.
  const int height = ::GetTextMetricsW(dc, &tm) ? tm.tmHeight + 8 : 20;
  ::DeleteDC(dc);
  return height;
}

// A frozen item can be neither resized nor dragged by the user, but messages can still change it.
bool HeaderSetFrozen(HWND hwnd, int index, bool frozen) {
  auto s = HeaderOf(hwnd);
  if (!s || !HeaderValid(*s, index)) return false;
  s->items[static_cast<size_t>(index)].frozen = frozen;
  return true;
}

void HeaderSetMinWidth(HWND hwnd, int width) {
  // Holds for widths the user drags from now on; items that are already narrower stay so.
  if (auto s = HeaderOf(hwnd)) s->minWidth = std::max(width, 0);
}

void RegisterHeaderClass() {
  static std::once_flag once;
  // Lets this be called any number of times, from any thread, with a single registration.
  std::call_once(once, [] {
    WNDCLASSW wc{};
    // Without this style the window would get no WM_LBUTTONDBLCLK, and HeaderDoubleClick would not
    // run.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = HeaderProc;
    wc.lpszClassName = WC_HEADERW;
    RegisterClassW(&wc);
  });
}

namespace {
// Its initializer registers the class while the program's static objects are set up, without an
// explicit call.
const bool kHeaderClassRegistered = (RegisterHeaderClass(), true);
}  // namespace

}  // namespace plat::ui::controls
