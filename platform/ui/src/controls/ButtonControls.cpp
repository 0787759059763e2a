// The "BUTTON" and "STATIC" window classes: push buttons, check boxes,
// radio buttons and group boxes keep their check and push state, click on
// the left button's release inside them or on the space bar's, and tell
// their parent BN_CLICKED; statics keep their text or image and, with
// SS_NOTIFY, tell STN_CLICKED; the link control ("SysLink") is a static
// that shows its text without the link markup and tells its parent NM_CLICK.
// Owner-drawn ones ask their parent to draw
// them (WM_DRAWITEM) when they paint; the others are drawn by their widget,
// which asks the parent through custom draw (NM_CUSTOMDRAW) as it paints.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "controls/ControlViews.h"
#include "gdi/WindowPaint.h"
#include "ui/AfxCtrls.h"
#include "ui/CommonCtrls.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "win32/Module.h"

namespace plat::ui::controls {
namespace {

const char16_t kButtonClass[] = u"BUTTON";
const char16_t kStaticClass[] = u"STATIC";
// Each window's state hangs on it under the address of one of these bytes; the value is not used.
// Two separate objects have two addresses, so the keys stay apart although both bytes hold 0.
const char kButtonKey = 0;
const char kStaticKey = 0;

// A button's state, attached once at WM_NCCREATE and changed only through the window's messages.
// The font, icon and bitmap are handles kept as given: nothing here destroys them, so whoever set
// them still has to.
struct ButtonState {
  std::u16string text;
  // One of BST_UNCHECKED (0), BST_CHECKED (1) and BST_INDETERMINATE (2); the three-state cycle in
  // ButtonClick counts on these values.
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focused = false;
  HFONT font = nullptr;
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

struct StaticState {
  std::u16string text;
  HFONT font = nullptr;
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};

// The cast is unchecked, so only a ButtonState may ever be attached under this key. A caller that
// keeps the returned pointer keeps the state alive through any message it sends, even one that
// ends the window.
std::shared_ptr<ButtonState> ButtonOf(HWND hwnd) {
  return std::static_pointer_cast<ButtonState>(plat::ui::GetWindowAttachment(hwnd, &kButtonKey));
}
std::shared_ptr<StaticState> StaticOf(HWND hwnd) {
  return std::static_pointer_cast<StaticState>(plat::ui::GetWindowAttachment(hwnd, &kStaticKey));
}

// The type is a number in the style's low bits, not a set of flags, so it has to be compared
// whole. It is read from the window on each call, which lets a BM_SETSTYLE take effect at once.
LONG_PTR ButtonType(HWND hwnd) { return ::GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK; }

bool ButtonChecks(LONG_PTR type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool ButtonHasThreeStates(LONG_PTR type) { return type == BS_3STATE || type == BS_AUTO3STATE; }

// The auto radio buttons of the button's group: from the sibling that
// starts it (WS_GROUP) to the one before the next group.
std::vector<HWND> ButtonGroupOf(HWND hwnd) {
  std::vector<HWND> siblings;
  for (HWND h = ::GetWindow(::GetParent(hwnd), GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) siblings.push_back(h);
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != hwnd) ++at;
  // A window that is not among its parent's children is a group of its own.
  if (at == siblings.size()) return {hwnd};
  // Walks back to the nearest sibling with WS_GROUP, or to the first sibling when none has it.
  // With siblings A (WS_GROUP), B, C, D (WS_GROUP) and C clicked, at is 2, first ends at 0 and the
  // loop below stops at D, leaving A, B and C.
  size_t first = at;
  while (first > 0 && !(::GetWindowLongPtrW(siblings[first], GWL_STYLE) & WS_GROUP)) --first;
  std::vector<HWND> group;
  for (size_t i = first; i < siblings.size(); ++i) {
    // The sibling at first normally carries WS_GROUP itself, so only a later one ends the group.
    if (i > first && (::GetWindowLongPtrW(siblings[i], GWL_STYLE) & WS_GROUP)) break;
    // The low style bits mean something else in other window classes; the ButtonOf test keeps out
    // a sibling whose bits merely happen to match.
    if (ButtonOf(siblings[i]) && ButtonType(siblings[i]) == BS_AUTORADIOBUTTON) group.push_back(siblings[i]);
  }
  return group;
}

// Sets the check without telling the parent and without touching the rest of a radio group; both
// belong to ButtonClick. Kinds that have no check ignore the call.
void ButtonSetCheck(HWND hwnd, ButtonState& s, WPARAM check) {
  const LONG_PTR type = ButtonType(hwnd);
  if (!ButtonChecks(type)) return;
  UINT next = check == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
  // A two-state kind has no indeterminate look, so it becomes checked instead.
  if (check == BST_INDETERMINATE) next = ButtonHasThreeStates(type) ? BST_INDETERMINATE : BST_CHECKED;
  if (s.check == next) return;
  s.check = next;
  ControlViewChanged(hwnd);
}

// What a click does: the auto kinds change their check, then the parent
// hears BN_CLICKED.
void ButtonClick(HWND hwnd, ButtonState& s) {
  // BS_CHECKBOX, BS_3STATE and BS_RADIOBUTTON land in the default case: their check stays as it is
  // and the parent changes it if it wants to.
  switch (ButtonType(hwnd)) {
    case BS_AUTOCHECKBOX:
      ButtonSetCheck(hwnd, s, s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // Goes from unchecked to checked to indeterminate and back: 0, 1, 2, then (2 + 1) % 3 = 0.
      ButtonSetCheck(hwnd, s, (s.check + 1) % 3);
      break;
    case BS_AUTORADIOBUTTON:
      // The others are cleared by message, since each keeps its check in its own state, and before
      // this one is set, so the group never holds two checks because of the click.
      for (HWND other : ButtonGroupOf(hwnd))
        if (other != hwnd) ::SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
      ButtonSetCheck(hwnd, s, BST_CHECKED);
      break;
    default:
      break;
  }
  // Comes last, so that a parent asking for BM_GETCHECK in its handler gets the new check.
  NotifyControlParent(hwnd, BN_CLICKED);
}

void ButtonSetPushed(HWND hwnd, ButtonState& s, bool pushed) {
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  ControlViewChanged(hwnd);
}

// Tells dialog keyboard handling what the control is. A default push button answers differently
// from a plain one so that the default can move between them, and a group box answers as a static
// because it takes no input.
UINT ButtonDialogCode(LONG_PTR style) {
  switch (style & BS_TYPEMASK) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

// An owner-drawn control's paint: its parent draws it into the paint DC.
void OwnerDrawControl(HWND hwnd, UINT type, UINT state) {
  // BeginPaint and EndPaint bracket the parent's drawing and mark the area as painted; without the
  // pair WM_PAINT would keep coming. EndPaint therefore also runs when there is no parent to draw.
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = type;
  dis.CtlID = static_cast<UINT>(::GetWindowLongPtrW(hwnd, GWLP_ID));
  dis.itemAction = ODA_DRAWENTIRE;
  // The caller passes the pushed and focus flags; the disabled flag is added here for buttons and
  // statics alike.
  dis.itemState = state | (::IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  ::GetClientRect(hwnd, &dis.rcItem);
  // SendMessage returns only after the parent has drawn, so the struct on the stack and the DC
  // stay valid for as long as the parent needs them.
  if (HWND parent = ::GetParent(hwnd)) ::SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  EndPaint(hwnd, &ps);
}

// Icon and bitmap have separate slots, so setting one leaves the other in place. Both getting and
// setting return the handle that was in the slot, which gives the caller the chance to free a
// replaced one. Setting any other kind changes nothing and returns 0.
LRESULT ButtonImageMessage(HWND hwnd, ButtonState& s, WPARAM kind, LPARAM image, bool set) {
  HANDLE previous = kind == IMAGE_ICON ? static_cast<HANDLE>(s.icon) : static_cast<HANDLE>(s.bitmap);
  if (set) {
    if (kind == IMAGE_ICON) s.icon = reinterpret_cast<HICON>(image);
    else if (kind == IMAGE_BITMAP) s.bitmap = reinterpret_cast<HBITMAP>(image);
    else return 0;
    ControlViewChanged(hwnd);
  }
  return reinterpret_cast<LRESULT>(previous);
}

// Handles mouse and space bar. A case that returns has used the message up; a case that breaks
// reaches the end, where handled becomes false and ButtonProc goes on with the message.
LRESULT ButtonInput(HWND hwnd, ButtonState& s, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  const LONG_PTR type = ButtonType(hwnd);
  switch (msg) {
    case WM_LBUTTONDBLCLK:
      // Radio and owner-drawn buttons (or any with BS_NOTIFY) tell the
      // second click apart; the others take it as another press.
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || type == BS_OWNERDRAW ||
          (::GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_NOTIFY)) {
        NotifyControlParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click in
      // place of WM_LBUTTONDOWN. Without the fall through, quick clicking would lose every other
      // click.
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) break;
      ::SetFocus(hwnd);
      ::SetCapture(hwnd);
      // The capture taken above brings the button's release here even when the mouse has left the
      // window by then.
      ButtonSetPushed(hwnd, s, true);
      return 0;
    case WM_LBUTTONUP: {
      // Without the capture the press did not begin here, or something has taken it away since;
      // such a release is no click.
      if (::GetCapture() != hwnd) return 0;
      ::ReleaseCapture();
      RECT client{};
      ::GetClientRect(hwnd, &client);
      // A captured mouse can be left of or above the window. These macros keep the sign, so such a
      // point reads as negative and not as a large positive number.
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // The right and bottom edges lie outside: a client area 75 wide takes x from 0 to 74.
      const bool inside = at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom;
      // Read before it is cleared below. Losing the focus or a BM_SETSTATE during the hold may
      // already have let the button up, and then the release must not click.
      const bool wasPushed = s.pushed;
      // The button goes up before the click is told, so a handler that runs long or opens a dialog
      // does not leave it looking pressed.
      ButtonSetPushed(hwnd, s, false);
      if (inside && wasPushed) ButtonClick(hwnd, s);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam != VK_SPACE || type == BS_GROUPBOX) break;
      // Holding the key repeats WM_KEYDOWN; ButtonSetPushed ignores the repeats, and the click
      // waits for the key's release.
      ButtonSetPushed(hwnd, s, true);
      return 0;
    case WM_KEYUP:
      // A space pressed in another control and released here finds the button not pushed, so it
      // does not click.
      if (wParam != VK_SPACE || !s.pushed) break;
      ButtonSetPushed(hwnd, s, false);
      ButtonClick(hwnd, s);
      return 0;
    default:
      break;
  }
  *handled = false;
  return 0;
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The state must exist before any other message needs it. Returning FALSE here makes the
  // window's creation fail.
  if (msg == WM_NCCREATE) {
    auto created = std::make_shared<ButtonState>();
    created->text = ControlCreateText(lParam);
    if (!plat::ui::SetWindowAttachment(hwnd, &kButtonKey, created)) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto state = ButtonOf(hwnd);
  // Messages that come before the state is attached, or after it is gone, get the default
  // handling.
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  ButtonState& s = *state;
  // The handling shared with the static control goes first, working directly on this state's text
  // and font; when it returns true, its answer is final.
  if (LRESULT answer = 0; ControlCommonMessage(hwnd, s.text, s.font, msg, wParam, lParam, &answer)) return answer;
  bool handled = false;
  const LRESULT input = ButtonInput(hwnd, s, msg, wParam, lParam, &handled);
  if (handled) return input;
  switch (msg) {
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::Button);
      return 0;
    case BM_GETCHECK:
      return ButtonChecks(ButtonType(hwnd)) ? s.check : BST_UNCHECKED;
    case BM_SETCHECK:
      ButtonSetCheck(hwnd, s, wParam);
      return 0;
    case BM_GETSTATE:
      // Puts check, push and focus in one value: a checked button that is held down and has the
      // focus gives 1 | 4 | 8 = 13.
      return static_cast<LRESULT>((ButtonChecks(ButtonType(hwnd)) ? s.check : 0) | (s.pushed ? BST_PUSHED : 0) |
                                  (s.focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
      ButtonSetPushed(hwnd, s, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Only the low word, which holds the button styles, is replaced; the window styles in the
      // high word stay. A style of 0x50010000 with a wParam of 1 becomes 0x50010001, still a
      // visible child with a tab stop.
      const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
      ::SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~LONG_PTR(0xFFFF)) | LONG_PTR(wParam & 0xFFFF));
      ControlViewChanged(hwnd);
      return 0;
    }
    case BM_CLICK:
      // Clicks without showing a press. A disabled button and a group box ignore it.
      if (::IsWindowEnabled(hwnd) && ButtonType(hwnd) != BS_GROUPBOX) ButtonClick(hwnd, s);
      return 0;
    case BM_SETIMAGE:
    case BM_GETIMAGE:
      return ButtonImageMessage(hwnd, s, wParam, lParam, msg == BM_SETIMAGE);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s.focused = msg == WM_SETFOCUS;
      // Losing the focus calls off a press in progress: the later release of the mouse or the
      // space bar finds pushed false and does not click.
      if (!s.focused) ButtonSetPushed(hwnd, s, false);
      if (::GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_NOTIFY)
        NotifyControlParent(hwnd, s.focused ? BN_SETFOCUS : BN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      return ButtonDialogCode(::GetWindowLongPtrW(hwnd, GWL_STYLE));
    case WM_PAINT:
      if (ButtonType(hwnd) != BS_OWNERDRAW) break;
      OwnerDrawControl(hwnd, ODT_BUTTON, (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0));
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The two message pairs carry their arguments differently: STM_SETICON has the icon in wParam,
// while STM_SETIMAGE has the image's kind there and its handle in lParam. All four return the
// handle held before, and setting a kind that is neither icon nor bitmap changes nothing.
LRESULT StaticImageMessage(HWND hwnd, StaticState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool icon = msg == STM_SETICON || msg == STM_GETICON || wParam == IMAGE_ICON;
  HANDLE previous = icon ? static_cast<HANDLE>(s.icon) : static_cast<HANDLE>(s.bitmap);
  if (msg == STM_GETICON || msg == STM_GETIMAGE) return reinterpret_cast<LRESULT>(previous);
  const LPARAM image = msg == STM_SETICON ? static_cast<LPARAM>(wParam) : lParam;
  if (icon) s.icon = reinterpret_cast<HICON>(image);
  else if (wParam == IMAGE_BITMAP) s.bitmap = reinterpret_cast<HBITMAP>(image);
  else return 0;
  ControlViewChanged(hwnd);
  return reinterpret_cast<LRESULT>(previous);
}

// An icon static made with an ordinal title (a template's picture id: 0xFFFF
// and the id) shows that icon of its module, as Windows loads it.
void StaticIconOfTitle(const CREATESTRUCTW& cs, StaticState& s) {
  if ((cs.style & SS_TYPEMASK) != SS_ICON || !cs.lpszName || cs.lpszName[0] != 0xFFFF) return;
  // Without an instance the icon comes from the program's own module.
  const HINSTANCE module = cs.hInstance ? cs.hInstance : ::GetModuleHandleW(nullptr);
  s.icon = ::LoadIconW(module, MAKEINTRESOURCEW(cs.lpszName[1]));
  // The title was an id, not words, so none of it may show as text, even when the icon could not
  // be loaded.
  s.text.clear();
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto created = std::make_shared<StaticState>();
    created->text = ControlCreateText(lParam);
    // Runs after the text is taken from the same title, since it may clear that text again.
    StaticIconOfTitle(*reinterpret_cast<const CREATESTRUCTW*>(lParam), *created);
    if (!plat::ui::SetWindowAttachment(hwnd, &kStaticKey, created)) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto state = StaticOf(hwnd);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  StaticState& s = *state;
  if (LRESULT answer = 0; ControlCommonMessage(hwnd, s.text, s.font, msg, wParam, lParam, &answer)) return answer;
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  switch (msg) {
    case WM_CREATE:
      ControlViewCreated(hwnd, ControlKind::Static);
      return 0;
    case WM_LBUTTONUP:
      if (style & SS_NOTIFY) NotifyControlParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & SS_NOTIFY) NotifyControlParent(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETICON:
    case STM_GETICON:
    case STM_SETIMAGE:
    case STM_GETIMAGE:
      return StaticImageMessage(hwnd, s, msg, wParam, lParam);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_PAINT:
      if ((style & SS_TYPEMASK) != SS_OWNERDRAW) break;
      OwnerDrawControl(hwnd, ODT_STATIC, 0);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- the link control: a static that shows its text without the link
// markup, keeps the markup as its window text and tells its parent a click
struct LinkControlLink {
  std::u16string id, href;
};
// The link control's own half of its state. The same window also carries a StaticState under the
// static's key, which holds the text without markup, the font and the images.
struct LinkControlState {
  std::u16string markup;
  std::vector<LinkControlLink> links;
};
const char kLinkControlKey = 0;

std::shared_ptr<LinkControlState> LinkControlOf(HWND hwnd) {
  return std::static_pointer_cast<LinkControlState>(plat::ui::GetWindowAttachment(hwnd, &kLinkControlKey));
}

// The value of name="..." inside a tag's attributes; empty when absent.
std::u16string LinkControlAttribute(const std::u16string& tag, const std::u16string& name) {
  // For the tag <a id="x" href="u" and the name href, at is 10, begin is 10 + 4 + 2 = 16, just
  // past the opening quote, and end is 17, which gives u. A value without its closing quote counts
  // as absent.
  const size_t at = tag.find(name + u"=\"");
  if (at == std::u16string::npos) return {};
  const size_t begin = at + name.size() + 2;
  const size_t end = tag.find(u'"', begin);
  return end == std::u16string::npos ? std::u16string() : tag.substr(begin, end - begin);
}

// The text as it shows (the tags <a ...> and </a> taken out) and its links.
std::u16string LinkControlParse(const std::u16string& markup, std::vector<LinkControlLink>* links) {
  std::u16string shown;
  links->clear();
  // The loop has no step of its own: each pass either copies one character or jumps past a whole
  // tag.
  for (size_t i = 0; i < markup.size();) {
    // The character after <a must be a space or >, so that <abbr> and the like stay in the text.
    const bool opens = markup.compare(i, 2, u"<a") == 0 && i + 2 < markup.size() &&
                       (markup[i + 2] == u'>' || markup[i + 2] == u' ');
    const bool closes = markup.compare(i, 4, u"</a>") == 0;
    const size_t end = (opens || closes) ? markup.find(u'>', i) : std::u16string::npos;
    // Plain text, and also a tag that never closes: its characters are shown as they stand. As an
    // example, See <a id="1">here</a>. gives "See here." and one link.
    if (end == std::u16string::npos) {
      shown.push_back(markup[i++]);
      continue;
    }
    if (opens) {
      const std::u16string tag = markup.substr(i, end - i);
      links->push_back({LinkControlAttribute(tag, u"id"), LinkControlAttribute(tag, u"href")});
    }
    i = end + 1;
  }
  return shown;
}

// Cuts text that is too long and always ends it with a zero: a capacity of 48 takes at most 47
// characters. The capacity must be at least 1, because capacity - 1 would wrap around at 0.
void LinkControlCopy(WCHAR* target, size_t capacity, const std::u16string& text) {
  const size_t n = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), n, target);
  target[n] = u'\0';
}

// The index must be a valid one in s.links; the caller makes sure that there is a link first.
void LinkControlNotifyClick(HWND hwnd, const LinkControlState& s, int index) {
  // The struct holds a whole URL buffer, so it lives on the heap, zeroed by make_unique. The send
  // below returns only after the parent has handled it, so it can be freed on leaving.
  auto link = std::make_unique<NMLINK>();
  link->hdr.hwndFrom = hwnd;
  link->hdr.idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID));
  link->hdr.code = NM_CLICK;
  link->item.mask = LIF_ITEMINDEX | LIF_ITEMID | LIF_URL;
  link->item.iLink = index;
  LinkControlCopy(link->item.szID, MAX_LINKID_TEXT, s.links[index].id);
  LinkControlCopy(link->item.szUrl, L_MAX_URL_LENGTH, s.links[index].href);
  ::SendMessageW(::GetParent(hwnd), WM_NOTIFY, link->hdr.idFrom, reinterpret_cast<LPARAM>(link.get()));
}

LRESULT CALLBACK LinkControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto created = std::make_shared<LinkControlState>();
    created->markup = ControlCreateText(lParam);
    const std::u16string shown = LinkControlParse(created->markup, &created->links);
    if (!plat::ui::SetWindowAttachment(hwnd, &kLinkControlKey, created)) return FALSE;
    // The static underneath must store the shown text, not the markup, so it gets a copy of the
    // creation data with the title exchanged. Both shown and the copy have to outlive the call.
    CREATESTRUCTW create = *reinterpret_cast<const CREATESTRUCTW*>(lParam);
    create.lpszName = shown.c_str();
    return StaticProc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(&create));
  }
  auto state = LinkControlOf(hwnd);
  // StaticProc copes with a window that has no state yet, so early messages can simply go to it.
  if (!state) return StaticProc(hwnd, msg, wParam, lParam);
  LinkControlState& s = *state;
  switch (msg) {
    case WM_SETTEXT: {
      // A null text empties the control. The links are parsed anew along with the markup, so the
      // two always match.
      s.markup = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      const std::u16string shown = LinkControlParse(s.markup, &s.links);
      return StaticProc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(shown.c_str()));
    }
    // Answered here because StaticProc would return the shown text; a caller gets back the markup
    // it set.
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return ControlTextMessage(hwnd, s.markup, msg, wParam, lParam);
    case WM_LBUTTONUP:
      if (!s.links.empty()) LinkControlNotifyClick(hwnd, s, 0);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return StaticProc(hwnd, msg, wParam, lParam);
  }
}
// ----

}  // namespace

void RegisterButtonClasses() {
  // Registration is asked for when the library loads and again by each Create below; the flag lets
  // only the first call register, since registering a name twice fails.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    // All three classes share this struct and so its style; only the procedure and the name change
    // between the calls. CS_DBLCLKS is what makes the double click messages arrive.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ButtonProc;
    wc.lpszClassName = kButtonClass;
    RegisterClassW(&wc);
    wc.lpfnWndProc = StaticProc;
    wc.lpszClassName = kStaticClass;
    RegisterClassW(&wc);
    wc.lpfnWndProc = LinkControlProc;
    wc.lpszClassName = WC_LINK;
    RegisterClassW(&wc);
  });
}

namespace {
// The classes exist once the library is loaded, as the system's do.
const bool kButtonClassesRegistered = (RegisterButtonClasses(), true);
}  // namespace

// Fills a copy of the state for drawing. The text is copied, but the font and images are the same
// handles, still owned elsewhere. A window that is not a button, or a null view, gives false and
// writes nothing.
bool GetButtonView(HWND hwnd, ButtonView* view) {
  auto state = ButtonOf(hwnd);
  if (!state || !view) return false;
  view->style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  view->text = state->text;
  view->check = state->check;
  view->pushed = state->pushed;
  view->font = state->font;
  view->icon = state->icon;
  view->bitmap = state->bitmap;
  return true;
}

// Asks the parent about one stage of the drawing and returns its answer unchanged for the caller
// to follow. With no parent or no button state there is nobody to ask, so the answer is to draw as
// usual.
LRESULT ButtonCustomDraw(HWND hwnd, DWORD stage, HDC dc, const RECT& rect) {
  auto state = ButtonOf(hwnd);
  HWND parent = ::GetParent(hwnd);
  if (!state || !parent) return CDRF_DODEFAULT;
  NMCUSTOMDRAW nm{};
  nm.hdr.hwndFrom = hwnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID));
  nm.hdr.code = NM_CUSTOMDRAW;
  nm.dwDrawStage = stage;
  nm.hdc = dc;
  nm.rc = rect;
  nm.uItemState = (state->pushed ? CDIS_SELECTED : 0) | (state->focused ? CDIS_FOCUS : 0) |
                  (::IsWindowEnabled(hwnd) ? 0 : CDIS_DISABLED);
  return ::SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

bool GetStaticView(HWND hwnd, StaticView* view) {
  auto state = StaticOf(hwnd);
  if (!state || !view) return false;
  view->style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  view->text = state->text;
  view->font = state->font;
  view->icon = state->icon;
  view->bitmap = state->bitmap;
  return true;
}

}  // namespace plat::ui::controls

// ---- CButton and CStatic

BOOL CButton::Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  // A window may be created while another file's globals are still being set up, before this
  // file's have registered the classes, so the call is repeated here.
  plat::ui::controls::RegisterButtonClasses();
  return CWnd::Create(u"BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
// The CButton members keep no state of their own: each asks or tells the window by message, so
// they agree with code that sends the messages directly.
UINT CButton::GetState() const { return static_cast<UINT>(::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0)); }
void CButton::SetState(BOOL bHighlight) { ::SendMessageW(m_hWnd, BM_SETSTATE, bHighlight, 0); }
int CButton::GetCheck() const { return static_cast<int>(::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int nCheck) { ::SendMessageW(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0); }
// The same low word that BM_SETSTYLE replaces, so a value read here can be given back to
// SetButtonStyle.
UINT CButton::GetButtonStyle() const {
  return static_cast<UINT>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & 0xFFFF);
}
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { ::SendMessageW(m_hWnd, BM_SETSTYLE, nStyle, bRedraw); }
// Returns the icon that was set before, or null. The button does not free it.
HICON CButton::SetIcon(HICON hIcon) {
  return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0)); }
HBITMAP CButton::SetBitmap(HBITMAP hBitmap) {
  return reinterpret_cast<HBITMAP>(
      ::SendMessageW(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}
HBITMAP CButton::GetBitmap() const {
  return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
}
// Draws nothing by itself; a derived class overrides it to paint an owner-drawn button.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}
// The WM_DRAWITEM that OwnerDrawControl sends to the parent comes back to the button's object
// here. Returning TRUE marks it as handled; any other message keeps the base class's handling.
// pResult may be null.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}

BOOL CStatic::Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  plat::ui::controls::RegisterButtonClasses();
  return CWnd::Create(u"STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}
HICON CStatic::SetIcon(HICON hIcon) {
  return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, STM_GETICON, 0, 0)); }
// Sends the image's kind in wParam and the handle in lParam, unlike SetIcon, whose message takes
// the icon itself in wParam. Returns the bitmap held before.
HBITMAP CStatic::SetBitmap(HBITMAP hBitmap) {
  return reinterpret_cast<HBITMAP>(
      ::SendMessageW(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}
HBITMAP CStatic::GetBitmap() const {
  return reinterpret_cast<HBITMAP>(::SendMessageW(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}
