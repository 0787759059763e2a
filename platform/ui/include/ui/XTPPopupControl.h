#pragma once
// The toolkit's popup control: a small notification window that slides in
// near the work area's corner, stays for its display time and slides out
// again. It is a frameless, top-most tool window that never takes the
// activation from the program's windows (WS_EX_NOACTIVATE), drawn with its
// opacity (a layered window), showing items of markup through the markup
// engine (gdi/XTPMarkup.h). With AllowMove the user drags it elsewhere.
//
// The control tells the window that Show names (its owner) what happens
// through XTPWM_POPUPCONTROL_NOTIFY: wParam is the notification, lParam the
// object: XTP_PCN_ITEMCLICK with the clicked item, XTP_PCN_STATECHANGED and
// XTP_PCN_POSCHANGED with the control. The owner may delete the control
// once it is closed: that state change is posted, not sent, so that no
// member of the control runs after it; its lParam may then name a control
// that is gone, so an owner compares it with its own controls and uses
// only those.
//
// Rules that always hold:
// - Used on the thread that owns the owner window (the user-interface
//   thread).
// - The control owns its items; an item's markup lives as long as the item.
// - The location is the window's bottom-right corner: a popup ends there.
//   Until one is set it is the primary work area's bottom-right corner.
// - A user's move keeps the popup shown until the button is let go; the
//   display time starts again after it.
//
// Error rule: Show answers FALSE when no window could be made; an item
// whose markup does not parse shows nothing (the engine logs the reason);
// nothing throws.
//
// Not here: the toolkit's themes draw alike (the window colour under the
// items), its button items and the unfold animation.
#include <memory>
#include <vector>

#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CXTPMarkupContext;
class CXTPMarkupUIElement;
class CXTPPopupControl;

// The popup control's notification to its owner (see above).
#define XTPWM_POPUPCONTROL_NOTIFY 10061
#define XTP_PCN_ITEMCLICK 1
#define XTP_PCN_STATECHANGED 2
#define XTP_PCN_POSCHANGED 3

enum XTPPopupState {
  xtpPopupStateClosed = 0,
  xtpPopupStateExpanding = 1,
  xtpPopupStateShow = 2,
  xtpPopupStateCollapsing = 3,
};

enum XTPPopupAnimation {
  xtpPopupAnimationNone = 0,
  // The opacity rises from nothing to the control's transparency.
  xtpPopupAnimationFade = 1,
  // The window grows upwards from its bottom edge, its content moving up with its top.
  xtpPopupAnimationSlide = 2,
};

// A rectangle of the control (its client coordinates) that shows a text of markup.
class UIP_API CXTPPopupItem {
 public:
  CXTPPopupItem(LPCRECT rect, LPCWSTR markup);
  ~CXTPPopupItem();
  CXTPPopupItem(const CXTPPopupItem&) = delete;
  CXTPPopupItem& operator=(const CXTPPopupItem&) = delete;

  // The control it was added to; null before.
  CXTPPopupControl* GetPopupControl() const { return m_pControl; }
  CRect GetRect() const { return m_rect; }
  void SetRect(const CRect& rect);
  const CString& GetMarkup() const { return m_markup; }
  // The parsed markup; null before the item is added or when it does not parse.
  CXTPMarkupUIElement* GetMarkupElement() const { return m_pElement; }
  // The item keeps its width and takes the height its markup needs there,
  // never less than it has (a markup that does not parse keeps the size).
  void FitToContent();

 private:
  friend class CXTPPopupControl;
  void Attach(CXTPPopupControl* control);
  void ReleaseElement();

  CXTPPopupControl* m_pControl = nullptr;
  CRect m_rect;
  CString m_markup;
  CXTPMarkupUIElement* m_pElement = nullptr;
};

class UIP_API CXTPPopupControl : public CWnd {
 public:
  CXTPPopupControl();
  ~CXTPPopupControl() override;

  // The opacity of the shown popup, 255 opaque (the default).
  void SetTransparency(BYTE alpha) { m_transparency = alpha; }
  BYTE GetTransparency() const { return m_transparency; }
  void AllowMove(BOOL allow) { m_allowMove = allow != FALSE; }
  BOOL IsAllowMove() const { return m_allowMove; }
  // How long sliding (or fading) in and out takes, in ms.
  void SetAnimateDelay(UINT ms) { m_animateDelay = ms; }
  UINT GetAnimateDelay() const { return m_animateDelay; }
  // How long the popup stays once it is in, in ms.
  void SetShowDelay(UINT ms) { m_showDelay = ms; }
  UINT GetShowDelay() const { return m_showDelay; }
  void SetPopupAnimation(XTPPopupAnimation animation) { m_animation = animation; }
  XTPPopupAnimation GetPopupAnimation() const { return m_animation; }
  // The toolkit's theme number, kept (see "Not here").
  void SetTheme(int theme) { m_theme = theme; }
  int GetTheme() const { return m_theme; }

  // The context the items' markup is parsed and drawn in: not DPI-aware,
  // the global image manager's pictures.
  CXTPMarkupContext* GetMarkupContext() const { return m_context.get(); }
  // Takes the item; it is parsed now.
  CXTPPopupItem* AddItem(CXTPPopupItem* item);
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  CXTPPopupItem* GetItem(int index) const;
  void RemoveAllItems();

  void SetPopupSize(CSize size) { m_size = size; }
  CSize GetPopupSize() const { return m_size; }
  // The bottom-right corner the popup ends at (see the rules).
  void SetPopupLocation(CPoint location);
  CPoint GetPopupLocation() const;
  // The rectangle the popup takes when fully in: its size ending at its location.
  CRect GetPopupRect() const;

  // Makes the window owned by the owner's window and slides it in; FALSE
  // when it is not closed or no window could be made.
  BOOL Show(CWnd* pOwner);
  // Takes the window away at once (no animation); the state becomes closed.
  void Close();
  XTPPopupState GetPopupState() const { return m_state; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  struct ContextRelease {
    void operator()(CXTPMarkupContext* context) const;
  };

  void SetState(XTPPopupState state);
  void BeginAnimation(XTPPopupState state);
  void Animate();
  void PlaceFrame(double shown);
  void OnDisplayTimeOver();
  void Paint();
  void OnButtonDown(CPoint client);
  void OnPointerMove();
  void OnButtonUp(CPoint client);
  CXTPPopupItem* ItemAt(CPoint client) const;
  void Notify(WPARAM code, LPARAM object);

  std::unique_ptr<CXTPMarkupContext, ContextRelease> m_context;
  std::vector<std::unique_ptr<CXTPPopupItem>> m_items;
  BYTE m_transparency = 255;
  bool m_allowMove = false;
  UINT m_animateDelay = 256;
  UINT m_showDelay = 3000;
  XTPPopupAnimation m_animation = xtpPopupAnimationNone;
  int m_theme = 0;
  CSize m_size{170, 130};
  bool m_locationSet = false;
  CPoint m_location;
  XTPPopupState m_state = xtpPopupStateClosed;
  HWND m_hWndOwner = nullptr;
  // The animation under way: when it started (tick count) and how far in the popup was then.
  ULONGLONG m_animationStart = 0;
  double m_shownAtStart = 0.0;
  double m_shown = 0.0;
  // A press of the left button: where (screen) and where the window was.
  bool m_pressed = false;
  bool m_moved = false;
  CPoint m_pressAt;
  CRect m_rectAtPress;
};
