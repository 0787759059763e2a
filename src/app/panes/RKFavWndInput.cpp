// CRKFavWnd (RKFavWnd.h): the keys, the mouse, the context menus and the
// tool tips; the rest is RKFavWnd.cpp and RKFavWndPaint.cpp.
#include <algorithm>

#include "base/VXXML.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "resources/VXRMCommand.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/RKFavWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"

namespace {

// A category favourite's tip lists this many names when it has more than
// kFavInputAllNames.
constexpr size_t kFavInputListedNames = 4, kFavInputAllNames = 5;
// The modifier bits of a favourite's own keys (as the hot-key control gives them).
constexpr WORD kFavInputShift = 0x1, kFavInputControl = 0x2, kFavInputAlt = 0x4;

// GetKeyState sets the high bit of a short while the key is down, which makes the value negative.
// It gives the state that belongs to the message being handled, not that of the keyboard at this
// instant.
bool FavInputShiftDown() { return ::GetKeyState(VK_SHIFT) < 0; }

CString FavInputEscape(const CString& text) { return VXXML::EscapeString(text); }

// Line breaks of an escaped text as markup line breaks.
CString FavInputLineBreaks(CString text) {
  // This has to run after the escaping; the other way round the brackets of the tag would be
  // escaped and shown as text.
  text.Replace(u"\r\n", u"<LineBreak/>");
  return text;
}

CString FavInputCommandKeys(LONG nCommand) {
  CRKResManager* resources = CRKResManager::Instance();
  VXRMCommand command;
  if (!resources || !resources->GetCommand(nCommand, command)) return CString();
  return command.HotKey().GetDisplayName();
}

// A key of a favourite's own shortcut, its modifiers first, joined with " + ".
CString FavInputKeyName(WORD key, WORD modifiers) {
  // Without a key the text is empty even if modifiers are set. Modifiers 0x3 with a key give Ctrl
  // + Shift + the key, in that order whatever the order of the bits.
  if (!key) return CString();
  CString name;
  const auto add = [&](const CString& part) { name += name.IsEmpty() ? part : u" + " + part; };
  if (modifiers & kFavInputControl) add(u"Ctrl");
  if (modifiers & kFavInputShift) add(u"Shift");
  if (modifiers & kFavInputAlt) add(u"Alt");
  add(VXResManager::GetKeyName(key, false));
  return name;
}

CString FavInputShortcutText(const CString& first, const CString& second) {
  CRKResManager* resources = CRKResManager::Instance();
  CString text = resources ? resources->GetString(u"VXR_FAVS_TIP_SHORTCUT") : CString();
  text.Replace(u"{0}", first);
  text.Replace(u"{1}", second);
  // The key names are put in before the escaping, so a key such as < or & is escaped along with
  // the text around it.
  return FavInputLineBreaks(FavInputEscape(text));
}

CRKEngine5* FavInputEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

}  // namespace

// ---- keys

BOOL CRKFavWnd::PreTranslateMessage(MSG* pMsg) {
  // The tool tip sees the message first, because a message taken as a hot key returns below and
  // goes no further.
  if (m_pToolTip) m_pToolTip->FilterToolTipMessage(this, pMsg);
  CWnd* main = AfxGetMainWnd();
  if (main && m_pHotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, false, m_hWnd)) return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

// Arrows, Tab and the other keys are claimed for the pane, as a dialog around it would otherwise
// use them to move between its controls and OnKeyDown would not get them.
UINT CRKFavWnd::OnGetDlgCode() { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS; }

void CRKFavWnd::HideToolTips() {
  if (m_pToolTip) m_pToolTip->CancelToolTips();
}

void CRKFavWnd::OnKeyDown(UINT nChar, UINT, UINT) {
  HideToolTips();
  if (m_items.empty()) return;
  const int last = static_cast<int>(m_items.size()) - 1;
  int index = IndexOf(GetFocusItem());
  // Without a focused item these four keys start from the first one, and the switch then still
  // applies the key. With 10 items in 3 columns, Down ends on index 3 and End on index 9. Left,
  // Right and other keys do nothing in that case.
  if (index < 0 && (nChar == VK_HOME || nChar == VK_END || nChar == VK_UP || nChar == VK_DOWN)) {
    FocusIndex(0, false);
    SetFirstRow(0);
    index = 0;
  }
  if (index < 0) return;
  switch (nChar) {
    case VK_END:
      FocusIndex(last, false);
      // The last page is shown in full: 10 rows with 4 visible make row 6 the first. The maximum
      // keeps it at 0 when everything fits.
      SetFirstRow(std::max(0, m_nRows - GetVisibleRows()));
      break;
    case VK_HOME:
      FocusIndex(0, false);
      SetFirstRow(0);
      break;
    case VK_LEFT: FocusIndex(std::max(index - 1, 0), true); break;
    case VK_RIGHT: FocusIndex(std::min(index + 1, last), true); break;
    case VK_UP: FocusIndex(std::max(index - m_nColumns, 0), true); break;
    // One row down is a step of m_nColumns. Past the end it stops at the last item: with 10 items
    // in 3 columns, index 8 leads to 9 and not to 11.
    case VK_DOWN: FocusIndex(std::min(index + m_nColumns, last), true); break;
    default: return;
  }
  Invalidate(FALSE);
}

// ---- mouse

void CRKFavWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  // Windows reports the leaving of the mouse once for each request. The flag saves asking on every
  // move, and OnMouseLeave clears it so that the next entry asks again.
  if (!m_bTrackingLeave) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
  }
  SItem* over = HitTest(point);
  // Most moves stay within one item, so leaving here avoids a repaint for each of them.
  if (over == m_pHoverItem) return;
  if (m_pHoverItem) m_pHoverItem->m_dwState &= ~DWORD{SItem::eStateHover};
  m_pHoverItem = over;
  if (over) over->m_dwState |= SItem::eStateHover;
  Invalidate(FALSE);
  UpdateWindow();
}

void CRKFavWnd::OnMouseLeave() {
  m_bTrackingLeave = false;
  if (m_pHoverItem) m_pHoverItem->m_dwState &= ~DWORD{SItem::eStateHover};
  m_pHoverItem = nullptr;
  Invalidate(FALSE);
}

// The press takes the focus and shows the kind's hint; the command goes
// out when the button comes up over the item it went down on, so that a
// press the user drags away runs nothing.
void CRKFavWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  SetFocus();
  // The item is remembered even when it is null, so a press on empty space wipes out an older one
  // and the release finds nothing to click.
  m_pPressedItem = HitTest(point);
  if (!m_pPressedItem) return;
  // The focus must be on the item before the command goes out, since the command handlers work on
  // the focused item and are not told which one was clicked.
  SetFocusItem(m_pPressedItem, false);
  ShowInfoPopup(*m_pPressedItem);
  ::SetCapture(m_hWnd);
  Invalidate(FALSE);
}

void CRKFavWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  // The pointer is taken and cleared before the capture is released, because the release sends a
  // message at once and the press should be over by then.
  SItem* pressed = m_pPressedItem;
  m_pPressedItem = nullptr;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  // Both pointers must be the same item. A press on one item released over another, or over empty
  // space, posts nothing.
  if (pressed && HitTest(point) == pressed) PostClick(*pressed);
  Invalidate(FALSE);
}

void CRKFavWnd::PostClick(const SItem& item) {
  // A command of 0 means the click does nothing. Posting lets the button handler finish before the
  // command runs. The id has to fit into the low word, as the high word of WM_COMMAND carries a
  // notification code. Shift is read at the release, not at the press.
  if (const LONG command = ClickCommand(item.m_favorite, FavInputShiftDown()))
    ::PostMessageW(m_hWnd, WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void CRKFavWnd::ShowInfoPopup(const SItem& item) {
  const STypeInfo* info = TypeInfo(item.m_favorite.Data().Type);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  if (!info || !info->infoPopup || !popups) return;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  popups->ShowPopupId(cursor, info->infoPopup, info->infoPopup, true, true, 0);
}

void CRKFavWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnRButtonDown(nFlags, point);
  SetFocus();
  // The item under the cursor takes the focus before the menu opens, so the menu's commands act on
  // it. A click on empty space passes null.
  SetFocusItem(HitTest(point), false);
}

LONG CRKFavWnd::ContextMenuAt(CPoint point) const {
  const SItem* item = HitTest(point);
  const STypeInfo* info = item ? TypeInfo(item->m_favorite.Data().Type) : nullptr;
  // Empty space and a type without an entry in the type table both get the general menu.
  return info ? info->nMenu : kMenuGeneric;
}

void CRKFavWnd::OnContextMenu(CWnd*, CPoint pos) {
  CPoint client = pos;
  // The hit test needs client coordinates, while the menu itself is placed with the untouched
  // screen position.
  ScreenToClient(&client);
  const LONG menu = ContextMenuAt(client);
  const SItem* item = HitTest(client);
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  if (item && item->m_favorite.Data().Type != kTypePlaceholder && m_pHost && m_pHost->GetHostCommandBars())
    resources->RegisterAccelerators(m_pHost->GetHostCommandBars(), menu);
  resources->TrackPopupMenu(menu, nullptr, nullptr, TPM_RIGHTBUTTON, AfxGetMainWnd(), 0, pos.x, pos.y);
}

BOOL CRKFavWnd::OnMouseWheel(UINT, short zDelta, CPoint) {
  const int visible = GetVisibleRows();
  if (m_nRows <= visible) return TRUE;
  // A positive delta means turning away from the user and moves towards the first row. WHEEL_DELTA
  // is 120, so a delta of 240 at row 5 gives row 3.
  const int row = m_nFirstRow - static_cast<short>(zDelta) / WHEEL_DELTA;
  if (row < 0 || row > m_nRows - visible) return TRUE;
  SetFirstRow(row);
  Invalidate(FALSE);
  return TRUE;
}

void CRKFavWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  // The lower bound of 0 matters for a pane without rows: -1 would put the upper limit below the
  // lower one, and std::clamp is undefined for that.
  const int highest = std::max(0, m_nRows - 1), page = GetVisibleRows();
  int row = m_nFirstRow;
  switch (nSBCode) {
    case SB_LINEUP: --row; break;
    case SB_LINEDOWN: ++row; break;
    case SB_PAGEUP: row -= page; break;
    case SB_PAGEDOWN: row += page; break;
    case SB_TOP: row = 0; break;
    case SB_BOTTOM: row = highest; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: row = static_cast<int>(nPos); break;
    default: break;
  }
  SetFirstRow(std::clamp(row, 0, highest));
  Invalidate(FALSE);
}

// ---- tool tips

CString CRKFavWnd::ShortcutNote(const SItem& item) const {
  const CRKFavorite::SData& d = item.m_favorite.Data();
  if (m_pSet->IsFolderLRU() || m_pSet->IsGroupLRU()) {
    // In the two recently used lists the keys belong to commands and not to the favourite, so only
    // items of the first row get the note.
    if (item.m_nRow != 0) return CString();
    const bool folders = m_pSet->IsFolderLRU();
    const CString text = FavInputShortcutText(FavInputCommandKeys(folders ? kCmdLruFolderPrim : kCmdLruGroupPrim),
                                              FavInputCommandKeys(folders ? kCmdLruFolderSec : kCmdLruGroupSec));
    CString note;
    note.Format(folders ? u"<LineBreak/><Italic>%s</Italic>" : u"<LineBreak/><LineBreak/>%s", text.GetString());
    return note;
  }
  // In other sets the favourite brings its own keys, and they count only while the flag is set.
  if (!(d.Flags & kFlagHotKey)) return CString();
  CString note;
  note.Format(u"<LineBreak/><LineBreak/>%s",
              FavInputShortcutText(FavInputKeyName(d.HotKey1, d.HotKeyModifiers1),
                                   FavInputKeyName(d.HotKey2, d.HotKeyModifiers2))
                  .GetString());
  return note;
}

// Four full names and an ellipsis for more than five categories, else all.
CString CRKFavWnd::CategoryNames(const CRKFavorite& favorite) const {
  CRKEngine5* engine = FavInputEngine();
  const std::vector<UINT>& ids = favorite.Data().IDs;
  // Five ids are listed in full. Six give four names and the ellipsis, so the ellipsis never
  // stands for a single name that would have fitted in its place.
  const size_t shown = ids.size() > kFavInputAllNames ? kFavInputListedNames : ids.size();
  CString names;
  for (size_t i = 0; i < shown; ++i) {
    CString name;
    if (engine) engine->GetFullGroupName(ids[i], name);
    if (i > 0) names += u"<LineBreak/>";
    names += FavInputEscape(name);
  }
  if (shown < ids.size()) names += u"<LineBreak/>...";
  return names;
}

CString CRKFavWnd::FolderPath(const CRKFavorite& favorite) const {
  CRKEngine5* engine = FavInputEngine();
  const std::vector<UINT>& ids = favorite.Data().IDs;
  CRKFolder5 folder;
  if (!engine || ids.empty() || engine->GetFolder(ids.front(), &folder) != 10001u) return CString();
  return FavInputEscape(CString(folder.URI().WindowsPath().c_str()));
}

CString CRKFavWnd::BuildToolTip(const SItem& item, bool bShift) const {
  const CRKFavorite::SData& d = item.m_favorite.Data();
  // A favourite without a description shows its name instead. The text is escaped first and gets
  // its line breaks after that.
  const CString body = FavInputLineBreaks(FavInputEscape(d.Description.IsEmpty() ? d.Name : d.Description));
  // Escaped text shows as written only inside markup: a plain tip would
  // show "&amp;" and "<LineBreak/>" themselves.
  if (d.Type == kTypePlaceholder) return u"<TextBlock>" + body + u"</TextBlock>";
  const CString label = FavInputEscape(TypeLabel(item.m_favorite, bShift));
  // The note arrives escaped and with its own leading line breaks, so it is joined directly to the
  // body and must not be escaped again.
  const CString note = ShortcutNote(item);
  CString width;
  width.Format(u"Width='%dpx'", kTipWidth);
  CString tip;
  if (d.Type == CRKFavorite::eTypeGroup) {
    // The texts go in as arguments and not as part of the format, so a percent sign in a name
    // stays a percent sign. GetString is needed because a CString object should not be passed
    // through variable arguments.
    tip.Format(u"<TextBlock TextWrapping='Wrap' %s><Bold>%s:</Bold><LineBreak/>%s%s<LineBreak/><LineBreak/>"
               u"<Italic>%s</Italic></TextBlock>",
               width.GetString(), label.GetString(), body.GetString(), note.GetString(),
               CategoryNames(item.m_favorite).GetString());
  } else if (d.Type == CRKFavorite::eTypeFolder) {
    tip.Format(u"<TextBlock TextWrapping='Wrap' %s><Bold>%s:</Bold><LineBreak/>%s%s<LineBreak/><LineBreak/>%s"
               u"</TextBlock>",
               width.GetString(), label.GetString(), body.GetString(), note.GetString(),
               FolderPath(item.m_favorite).GetString());
  } else {
    tip.Format(u"<TextBlock TextWrapping='Wrap' %s><Bold>%s:</Bold><LineBreak/>%s%s</TextBlock>", width.GetString(),
               label.GetString(), body.GetString(), note.GetString());
  }
  return tip;
}

INT_PTR CRKFavWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const SItem* item = HitTest(point);
  // For the tool tip code -1 means that there is no tool at this point.
  if (!item) return -1;
  const int index = IndexOf(item);
  // The text is built only when the caller wants the details. The index serves as the tool's id,
  // so moving on to the next cell counts as another tool and brings a new tip.
  if (pTI) CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, item->m_rcCell, index, BuildToolTip(*item, FavInputShiftDown()));
  return index;
}
