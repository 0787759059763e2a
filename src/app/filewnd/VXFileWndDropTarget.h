#pragma once
// VXFileWndDropTarget: what may be dropped on a file window that shows one
// folder. Files from the desktop are copied (Ctrl) or moved into that
// folder after one question, and the folder is scanned so that they enter
// the database; files of the window itself are put where they are dropped
// while a custom sort order is active and they all come from the group
// they are dropped in. Anything else, any drop on a read-only database and
// any payload of another database is refused.
//
// The item under the cursor is remembered only between two drag messages:
// the window drops it whenever its items are cleared (ForgetTarget), and a
// drop hit-tests its point again, so an engine event that reloads the
// window or removes a file during the drag never leaves a freed item to
// be used.
//
// User-interface thread only. Error rule: an exception while reading the
// payload, hit-testing or drawing is logged with the source VXFileWnd and
// its line, the payload is forgotten (kind 0) and the effect is none.
#include "src/app/dataexchange/VXDropTarget.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class VXFileWnd;
class VXFileWndItem;

class VXFileWndDropTarget : public VXDropTarget {
 public:
  static constexpr int kScrollZone = 10, kMarkerHeight = 4;
  static constexpr COLORREF kMarkerColor = RGB(255, 255, 0);
  // The question before desktop files are copied or moved.
  static constexpr const char16_t* kDropQuestion = u"VXR_MSG_FILEWND_HDROP";
  // Yes and No (button set 12).
  static constexpr UINT kDropQuestionButtons = 12;

  VXFileWndDropTarget() = default;

  // The window takes drops through this target from now on.
  bool RegisterFor(VXFileWnd* pWnd);

  DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
  BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
  void OnDragLeave(CWnd* pWnd) override;
  // Scrolls a line while the point is within kScrollZone of the item
  // area's top or bottom; the effect by the Ctrl key, none without payload.
  virtual DROPEFFECT OnDragScroll(CWnd* pWnd, DWORD dwKeyState, CPoint point);

  // The window's items are going: the target item with them.
  void ForgetTarget() { m_pTarget = nullptr; }

  // The folder (folder form) desktop files dropped now would go into;
  // empty when there is none.
  CString TargetFolder() const;

  VXFileWnd* m_pWnd = nullptr;
  CRect m_rcMarker;
  VXFileWndItem* m_pTarget = nullptr;
  bool m_bAfter = false;

 private:
  static DROPEFFECT EffectOf(DWORD dwKeyState);
  bool RefusesDrops() const;
  DROPEFFECT AcceptPrivate(DWORD dwKeyState);
  DROPEFFECT OverProgramFiles(CPoint point);
  // The target and after flag of the point, and the marker it shows;
  // false over no item, or where a drop is refused.
  bool TargetAt(CPoint point, VXFileWndItem*& target, bool& after, CRect& marker) const;
  bool PayloadFromGroupOf(const VXFileWndItem* item) const;
  CRect MarkerFor(const CRect& itemRect, CPoint point, bool& after) const;
  void ShowMarker(const CRect& marker);
  void HideMarker();
  BOOL DropShellFiles(DROPEFFECT dropEffect);
  BOOL DropProgramFiles(CPoint point);
  bool CopyOrMove(const CString& folder, bool move) const;
  void Failed(int line);
};
