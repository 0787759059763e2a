// The items of list boxes and combo boxes' lists (ListControls.h).
#include <algorithm>
#include <cstring>

#include "controls/ListControls.h"
#include "gdi/WinGdi.h"
#include "win32/WinString.h"

namespace plat::ui::controls {

namespace {

std::u16string ListItemsLower(std::u16string_view text) {
  CString folded(std::u16string(text).c_str());
  folded.MakeLower();
  return std::u16string(folded.GetString());
}

// The owner's order of two items of an owner-drawn list without strings.
int ListItemsOwnerCompare(const ListKind& kind, const ListItem& a, int indexA, const ListItem& b, int indexB) {
  COMPAREITEMSTRUCT cis{};
  cis.CtlType = kind.ctlType;
  cis.CtlID = static_cast<UINT>(::GetWindowLongPtrW(kind.control, GWLP_ID));
  cis.hwndItem = kind.control;
  cis.itemID1 = static_cast<UINT>(indexA);
  cis.itemData1 = a.data;
  cis.itemID2 = static_cast<UINT>(indexB);
  cis.itemData2 = b.data;
  cis.dwLocaleId = 1024;
  HWND owner = ListOwner(kind);
  return owner ? static_cast<int>(::SendMessageW(owner, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)))
               : 0;
}

int ListItemsCompare(const ListKind& kind, const ListItem& a, const ListItem& b, int indexB) {
  if (!kind.KeepsText()) return ListItemsOwnerCompare(kind, a, -1, b, indexB);
  return CString(a.text.c_str()).CollateNoCase(b.text.c_str());
}

// Where a sorted list takes a new item: after those it does not sort before.
int ListItemsSortedPlace(const ListState& s, const ListKind& kind, const ListItem& item) {
  int low = 0, high = ListCount(s);
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (ListItemsCompare(kind, item, s.items[static_cast<size_t>(mid)], mid) < 0) high = mid;
    else low = mid + 1;
  }
  return low;
}

void ListItemsShift(int& index, int at, int by) {
  if (index >= at) index += by;
}

}  // namespace

int ListCount(const ListState& s) { return static_cast<int>(s.items.size()); }
bool ListValid(const ListState& s, int index) { return index >= 0 && index < ListCount(s); }

HWND ListOwner(const ListKind& kind) { return ::GetParent(kind.control); }

UINT ListDefaultHeight(const ListState& s) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ before = s.font ? SelectObject(dc, s.font) : SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, before);
  DeleteDC(dc);
  return static_cast<UINT>(std::max<LONG>(tm.tmHeight, 1));
}

UINT ListMeasure(const ListKind& kind, const ListState& s, int index) {
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = kind.ctlType;
  mis.CtlID = static_cast<UINT>(::GetWindowLongPtrW(kind.control, GWLP_ID));
  mis.itemID = index < 0 ? 0 : static_cast<UINT>(index);
  mis.itemHeight = s.itemHeight ? s.itemHeight : ListDefaultHeight(s);
  if (ListValid(s, index)) mis.itemData = s.items[static_cast<size_t>(index)].data;
  RECT client{};
  ::GetClientRect(kind.control, &client);
  mis.itemWidth = static_cast<UINT>(client.right);
  if (HWND owner = ListOwner(kind)) ::SendMessageW(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight;
}

int ListInsert(ListState& s, const ListKind& kind, int index, LPARAM value) {
  if (index < -1 || index > ListCount(s)) return LB_ERR;
  ListItem item;
  if (kind.KeepsText()) item.text = value ? reinterpret_cast<LPCWSTR>(value) : u"";
  else item.data = static_cast<ULONG_PTR>(value);
  int at = index >= 0 ? index : (kind.sorted ? ListItemsSortedPlace(s, kind, item) : ListCount(s));
  s.items.insert(s.items.begin() + at, std::move(item));
  for (int* i : {&s.caret, &s.anchor}) ListItemsShift(*i, at, 1);
  if (kind.ownerVariable) s.items[static_cast<size_t>(at)].height = ListMeasure(kind, s, at);
  return at;
}

int ListDelete(ListState& s, const ListKind& kind, int index) {
  if (!ListValid(s, index)) return LB_ERR;
  const ListItem gone = s.items[static_cast<size_t>(index)];
  s.items.erase(s.items.begin() + index);
  if (s.caret == index) s.caret = -1;
  else if (s.caret > index) --s.caret;
  if (s.anchor == index) s.anchor = -1;
  else if (s.anchor > index) --s.anchor;
  s.top = std::clamp(s.top, 0, std::max(ListCount(s) - 1, 0));
  if (gone.data) {
    DELETEITEMSTRUCT dis{};
    dis.CtlType = kind.ctlType;
    dis.CtlID = static_cast<UINT>(::GetWindowLongPtrW(kind.control, GWLP_ID));
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = kind.control;
    dis.itemData = gone.data;
    if (HWND owner = ListOwner(kind)) ::SendMessageW(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
  return ListCount(s);
}

void ListReset(ListState& s, const ListKind& kind) {
  // The owner hears of each item with data, last first as the list empties.
  while (!s.items.empty()) ListDelete(s, kind, ListCount(s) - 1);
  s.caret = s.anchor = -1;
  s.top = 0;
}

int ListFind(const ListState& s, const ListKind& kind, int start, LPARAM value, bool exact) {
  const int count = ListCount(s);
  if (count == 0) return LB_ERR;
  const int first = (start < -1 || start >= count) ? 0 : start + 1;
  const std::u16string wanted = kind.KeepsText() && value ? ListItemsLower(reinterpret_cast<LPCWSTR>(value)) : u"";
  for (int n = 0; n < count; ++n) {
    const int i = (first + n) % count;
    const ListItem& item = s.items[static_cast<size_t>(i)];
    if (!kind.KeepsText()) {
      if (item.data == static_cast<ULONG_PTR>(value)) return i;
      continue;
    }
    const std::u16string text = ListItemsLower(item.text);
    if (exact ? text == wanted : text.compare(0, wanted.size(), wanted) == 0) return i;
  }
  return LB_ERR;
}

LRESULT ListGetTextLength(const ListState& s, const ListKind& kind, int index) {
  if (!ListValid(s, index)) return LB_ERR;
  if (!kind.KeepsText()) return static_cast<LRESULT>(sizeof(ULONG_PTR) / sizeof(char16_t));
  return static_cast<LRESULT>(s.items[static_cast<size_t>(index)].text.size());
}

LRESULT ListGetText(const ListState& s, const ListKind& kind, int index, LPWSTR buffer) {
  if (!ListValid(s, index) || !buffer) return LB_ERR;
  const ListItem& item = s.items[static_cast<size_t>(index)];
  if (!kind.KeepsText()) {
    // What an owner-drawn list without strings holds is its item data.
    std::memcpy(buffer, &item.data, sizeof item.data);
    return static_cast<LRESULT>(sizeof(ULONG_PTR) / sizeof(char16_t));
  }
  // Exactly the text and its terminator: a buffer sized by ...GETTEXTLEN + 1 holds it.
  std::copy(item.text.begin(), item.text.end(), buffer);
  buffer[item.text.size()] = 0;
  return static_cast<LRESULT>(item.text.size());
}

}  // namespace plat::ui::controls
