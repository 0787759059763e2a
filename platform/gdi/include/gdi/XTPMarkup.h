#pragma once
// The toolkit's markup engine: texts in a XAML subset (tips, popups, status
// panes, panels) parsed into a tree of elements, measured and arranged by
// the language's layout rules, drawn into a DC, and answering the mouse.
//
// The language: the panels TextBlock, Border, StackPanel, WrapPanel, Grid
// (with row and column definitions), Page, ScrollViewer, Image, Rectangle
// CheckBox and Button; the inlines Run, Span, Bold, Italic, Underline, Hyperlink and
// LineBreak (an element inside a text's inlines stands in its line);
// SolidColorBrush and LinearGradientBrush with GradientStops as property
// elements (Border.Background) or as resources of Page.Resources named by
// x:Key and used as "{StaticResource Key}"; styles there (Style with
// TargetType, Setters and an IsMouseOver Trigger), named by an element's
// Style or, keyed "{x:Type Kind}", the default of every element of a kind;
// TextDecorations (Underline, Strikethrough); an inline's BaselineAlignment
// (Baseline, Subscript a third of its font size lower, Superscript half of
// it higher, the line growing to hold them). Colours are names, "#rrggbb" and
// "#aarrggbb"; lengths are pixels ("px" may follow), font sizes pixels or
// points ("12pt"). An element, attribute or value outside the language
// fails the parse.
//
// Rules that always hold:
// - A context parses on any thread; an element tree and its context are
//   used by one thread at a time. The context outlives the trees it made.
// - Texts are parsed through the XML layer: no DTD, no entities beyond the
//   five predefined and character references, no network. Texts longer
//   than 1 MB and trees nested deeper than 64 elements are refused.
// - Error rule: a text that does not parse gives a null element, keeps the
//   reason as the context's last error and is logged once (the same text
//   failing again is not logged again); no call throws.
// - Sizes are pixels of the DC. A context that is DPI-aware scales the
//   markup's lengths and font sizes by the screen's resolution / 96.
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CXTPMarkupContext;
class CXTPMarkupUIElement;
class CXTPImageManager;

namespace plat::gdi::markup {
struct ElementData;
struct DrawingState;
class TreeBuilder;
}  // namespace plat::gdi::markup

// Anything that can send an event.
class GDIP_API CXTPMarkupObject {
 public:
  virtual ~CXTPMarkupObject();
  CXTPMarkupObject(const CXTPMarkupObject&) = delete;
  CXTPMarkupObject& operator=(const CXTPMarkupObject&) = delete;

 protected:
  CXTPMarkupObject() = default;
};

// An event's identity; elements raise events by these objects.
class GDIP_API CXTPMarkupRoutedEvent {
 public:
  explicit CXTPMarkupRoutedEvent(LPCWSTR name) : m_name(name) {}
  const CString& GetName() const { return m_name; }

 private:
  CString m_name;
};

class GDIP_API CXTPMarkupRoutedEventArgs {
 public:
  CXTPMarkupRoutedEventArgs(CXTPMarkupRoutedEvent* event, CXTPMarkupObject* source)
      : m_event(event), m_source(source) {}
  CXTPMarkupRoutedEvent* GetEvent() const { return m_event; }
  // The element under the mouse where the event began.
  CXTPMarkupObject* GetSource() const { return m_source; }
  void SetHandled() { m_handled = true; }
  BOOL IsHandled() const { return m_handled; }

 private:
  CXTPMarkupRoutedEvent* m_event;
  CXTPMarkupObject* m_source;
  bool m_handled = false;
};

class GDIP_API CXTPMarkupDelegate {
 public:
  virtual ~CXTPMarkupDelegate() = default;
  virtual void Execute(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args) = 0;
};

// A member function of an object as a delegate; the object outlives the
// context it is given to.
template <class T>
class CXTPMarkupClassDelegate : public CXTPMarkupDelegate {
 public:
  using Method = void (T::*)(CXTPMarkupObject*, CXTPMarkupRoutedEventArgs*);
  CXTPMarkupClassDelegate(T* object, Method method) : m_object(object), m_method(method) {}
  void Execute(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args) override {
    (m_object->*m_method)(sender, args);
  }

 private:
  T* m_object;
  Method m_method;
};

// A new delegate; the context it is given to owns it.
template <class T>
CXTPMarkupDelegate* CreateMarkupClassDelegate(T* object, void (T::*method)(CXTPMarkupObject*, CXTPMarkupRoutedEventArgs*)) {
  return new CXTPMarkupClassDelegate<T>(object, method);
}

// An element or an inline: what the mouse can be over.
class GDIP_API CXTPMarkupInputElement : public CXTPMarkupObject {
 public:
  ~CXTPMarkupInputElement() override;
  // The Tag attribute as written; empty when it has none.
  CString GetTag() const;
  CString GetName() const;
  CString GetToolTip() const;
  // The element or inline that holds this one; null for the root.
  CXTPMarkupInputElement* GetParent() const;
  CXTPMarkupContext* GetMarkupContext() const;

  static CXTPMarkupRoutedEvent* m_pMouseLeftButtonDownEvent;
  static CXTPMarkupRoutedEvent* m_pMouseLeftButtonUpEvent;
  static CXTPMarkupRoutedEvent* m_pMouseRightButtonDownEvent;
  static CXTPMarkupRoutedEvent* m_pMouseRightButtonUpEvent;

  // For the engine.
  plat::gdi::markup::ElementData& Data() const { return *m_data; }

 protected:
  explicit CXTPMarkupInputElement(std::unique_ptr<plat::gdi::markup::ElementData> data);

 private:
  std::unique_ptr<plat::gdi::markup::ElementData> m_data;
};

// What an element is drawn into: a DC, with its font as the text's default.
class GDIP_API CXTPMarkupDrawingContext {
 public:
  // A DC of the screen's resolution and the default GUI font (measuring only).
  CXTPMarkupDrawingContext();
  explicit CXTPMarkupDrawingContext(HDC hdc);
  ~CXTPMarkupDrawingContext();
  CXTPMarkupDrawingContext(const CXTPMarkupDrawingContext&) = delete;
  CXTPMarkupDrawingContext& operator=(const CXTPMarkupDrawingContext&) = delete;
  HDC GetDC() const { return m_hdc; }
  plat::gdi::markup::DrawingState& State() const { return *m_state; }

 private:
  HDC m_hdc = nullptr;
  std::unique_ptr<plat::gdi::markup::DrawingState> m_state;
};

class GDIP_API CXTPMarkupUIElement : public CXTPMarkupInputElement {
 public:
  // The size the element wants within the available size (margins
  // included), also kept as the desired size.
  CSize Measure(CXTPMarkupDrawingContext* dc, CSize available);
  // Places the element (its margin box) in the rectangle.
  void Arrange(CRect finalRect);
  // Draws the arranged element and what it holds.
  void Render(CXTPMarkupDrawingContext* dc);
  CSize GetDesiredSize() const;
  // Where Arrange put the element's own box (inside its margin).
  CRect GetFinalRect() const;
  // The element of that Name in this tree (this one included); null when none.
  CXTPMarkupUIElement* FindName(LPCWSTR name) const;
  // The deepest visible element or inline of this arranged tree at the
  // point (the coordinates Arrange was given); null outside it.
  CXTPMarkupInputElement* InputHitTest(CPoint point) const;
  // A root's references: XTPMarkupReleaseElement (or Release) drops one,
  // the last deletes the tree. Elements inside a tree are owned by it.
  void AddRef();
  void Release();

 protected:
  using CXTPMarkupInputElement::CXTPMarkupInputElement;
  friend class plat::gdi::markup::TreeBuilder;

 private:
  int m_references = 1;
};

class GDIP_API CXTPMarkupTextBlock : public CXTPMarkupUIElement {
 public:
  // The text of its inlines as laid out (line breaks as "\n").
  CString GetText() const;

 private:
  using CXTPMarkupUIElement::CXTPMarkupUIElement;
  friend class plat::gdi::markup::TreeBuilder;
};

class GDIP_API CXTPMarkupScrollViewer : public CXTPMarkupUIElement {
 public:
  int GetVerticalOffset() const;
  // Kept within 0 and the height the content passes the viewport by once arranged.
  void SetVerticalOffset(int offset);

 private:
  using CXTPMarkupUIElement::CXTPMarkupUIElement;
  friend class plat::gdi::markup::TreeBuilder;
};

class GDIP_API CXTPMarkupCheckBox : public CXTPMarkupUIElement {
 public:
  BOOL GetChecked() const;
  void SetChecked(BOOL checked);
  // Raised (after the box changed) by a click on the box or its text.
  static CXTPMarkupRoutedEvent* m_pClickEvent;

 private:
  using CXTPMarkupUIElement::CXTPMarkupUIElement;
  friend class plat::gdi::markup::TreeBuilder;
};

// A push button: a face and a frame around its one content (a text written
// inside it is centred on the face).
class GDIP_API CXTPMarkupButton : public CXTPMarkupUIElement {
 public:
  // Raised by a left button pressed and let go over the same button.
  static CXTPMarkupRoutedEvent* m_pClickEvent;

 private:
  using CXTPMarkupUIElement::CXTPMarkupUIElement;
  friend class plat::gdi::markup::TreeBuilder;
};

// Run, Span, Bold, Italic, Underline, Hyperlink and LineBreak.
class GDIP_API CXTPMarkupInline : public CXTPMarkupInputElement {
 protected:
  using CXTPMarkupInputElement::CXTPMarkupInputElement;
  friend class plat::gdi::markup::TreeBuilder;
};

class GDIP_API CXTPMarkupHyperlink : public CXTPMarkupInline {
 public:
  // Raised by a left button pressed and let go over the same hyperlink.
  static CXTPMarkupRoutedEvent* m_pClickEvent;

 private:
  using CXTPMarkupInline::CXTPMarkupInline;
  friend class plat::gdi::markup::TreeBuilder;
};

// ---- the command bars' icons: one command's picture at one size, in its
// states (ImageManagerIcons.cpp)
enum XTPImageState {
  xtpImageNormal = 0,
  xtpImageDisabled = 1,
  xtpImageHot = 2,
  xtpImageChecked = 3,
  xtpImagePressed = 4,
};

class GDIP_API CXTPImageManagerIcon {
 public:
  CXTPImageManagerIcon(UINT nID, CSize size) : m_nID(nID), m_size(size) {}
  UINT GetID() const { return m_nID; }
  int GetWidth() const { return m_size.cx; }
  int GetHeight() const { return m_size.cy; }
  // Whether a picture of the state was registered (a disabled picture is
  // made from the normal one when none was).
  BOOL HasState(XTPImageState state) const;
  // Draws the state's picture, blended by its alpha, at the point in the
  // size (0 by 0: its own), scaled when it differs: the hot, checked and
  // pressed states fall back to the normal picture, the disabled one to a
  // grey of it at half its alpha.
  BOOL Draw(HDC hdc, CPoint pt, CSize size = CSize(0, 0), XTPImageState state = xtpImageNormal);

 private:
  friend class CXTPImageManager;
  // The state's picture, kept for the drawing (the manager's lock held).
  std::shared_ptr<void> Picture(XTPImageState state);
  UINT m_nID;
  CSize m_size;
  // The manager's lock: pictures are registered while others draw.
  std::mutex* m_pLock = nullptr;
  std::map<int, std::shared_ptr<void>> m_pictures;
  std::shared_ptr<void> m_madeDisabled;
};
// ----

// Pictures that markup names by number (<Image Source='7'/>). The program
// fills the global manager at start; a context uses it unless given its own.
// Any thread may read it while another registers pictures: a picture being
// drawn stays valid until the drawing ends, even when it is replaced.
class GDIP_API CXTPImageManager {
 public:
  CXTPImageManager();
  ~CXTPImageManager();
  CXTPImageManager(const CXTPImageManager&) = delete;
  CXTPImageManager& operator=(const CXTPImageManager&) = delete;
  // Cuts the bitmap (a strip of 32-bit pixels, alpha kept when any pixel
  // has some) into count images of the size, left to right, under the ids
  // (0 skips one). FALSE for a bitmap that is not one or too small.
  BOOL SetIcons(HBITMAP bitmap, const UINT* ids, int count, CSize size);
  // ---- the command bars' icons, by size and state
  // As above, each image the command's picture of its width in the state
  // (the normal one is also what markup shows).
  BOOL SetIcons(HBITMAP bitmap, const UINT* ids, int count, CSize size, XTPImageState imageState);
  // The bitmap (of the size, 0 by 0: the whole bitmap) as the command's
  // picture in the state.
  BOOL SetIcon(HBITMAP bitmap, UINT id, CSize size = CSize(0, 0), XTPImageState imageState = xtpImageNormal);
  // The command's icon at the width asked: that width, else the smallest
  // wider one, else the widest; width 0: the smallest. Null when the
  // command has none. Valid until the command's icons are removed.
  CXTPImageManagerIcon* GetImage(UINT id, int width = 0) const;
  // The widths registered for the command, smallest first.
  std::vector<int> GetIconWidths(UINT id) const;
  void RemoveIcon(UINT id);
  // ----
  BOOL IsImage(UINT id) const;
  CSize GetImageSize(UINT id) const;
  void RemoveAll();
  // For the engine: the image's pixels (premultiplied ARGB, a Cairo
  // surface), kept alive by the pointer; null when none.
  std::shared_ptr<void> GetImageSurface(UINT id) const;
  // ---- another manager's pictures, so that one context can show both
  // The highest id with a picture that is not above nAtMost; 0 when there is none.
  UINT GetLastImageId(UINT nAtMost = UINT_MAX) const;
  // The other manager's pictures under their ids, replacing this one's of
  // the same ids; the pictures are shared, not copied (none is changed in
  // place). The command bars' icons stay behind.
  void AddImages(const CXTPImageManager& other);
  // ----

 private:
  struct Image;
  std::shared_ptr<Image> Find(UINT id) const;
  mutable std::mutex m_lock;
  std::map<UINT, std::shared_ptr<Image>> m_images;
  // ---- the icons by command and width
  std::map<UINT, std::map<int, std::unique_ptr<CXTPImageManagerIcon>>> m_icons;
  // ----
};

GDIP_API CXTPImageManager* XTPImageManager();

class GDIP_API CXTPMarkupContext {
 public:
  CXTPMarkupContext();
  virtual ~CXTPMarkupContext();
  CXTPMarkupContext(const CXTPMarkupContext&) = delete;
  CXTPMarkupContext& operator=(const CXTPMarkupContext&) = delete;

  // The tree of the text (one reference for the caller); null when it does
  // not parse (see the error rule).
  CXTPMarkupUIElement* Parse(LPCWSTR text);
  // Why the last Parse failed; empty after one that succeeded.
  CString GetLastParseError() const { return m_lastError; }

  // The window's mouse messages for an arranged tree: the cursor the
  // element under the pointer asks for (WM_SETCURSOR; Cursor='Hand' and
  // hyperlinks), hover (WM_MOUSEMOVE, WM_MOUSELEAVE; a style's trigger
  // repaints the window), the button events by
  // the handler names of the elements under the pointer, from the deepest
  // outwards, the click events of hyperlinks and check boxes, and the
  // wheel over a scroll viewer (WM_MOUSEWHEEL; no scroll bar is drawn). TRUE
  // when a handler marked the message handled (or the cursor was set);
  // *result is then the message's answer.
  BOOL OnWndMsg(CXTPMarkupUIElement* root, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // The delegate that handler names ("OnHyperlinkClick") in markup call;
  // the context owns it (a second one for the name replaces the first).
  void SetDelegate(LPCWSTR name, CXTPMarkupDelegate* handler);
  // A delegate called for the event of every element that raises it; owned.
  void AddHandler(CXTPMarkupRoutedEvent* event, CXTPMarkupDelegate* handler);

  CXTPImageManager* GetImageManager() const { return m_imageManager ? m_imageManager : XTPImageManager(); }
  // Not owned; null returns to the global manager.
  void SetImageManager(CXTPImageManager* manager) { m_imageManager = manager; }

  void SetDpiAware(BOOL aware) { m_dpiAware = aware != FALSE; }
  BOOL IsDpiAware() const { return m_dpiAware; }
  // The factor lengths are scaled by: the screen's resolution / 96 when DPI-aware, else 1.
  double GetScale() const;

  // The window the context's trees are drawn in: a hover that changes how
  // an element looks repaints it, and the wheel finds the pointer in it.
  // WM_SETCURSOR sets it too (the window it names).
  void SetContextWindow(HWND hwnd) { m_window = hwnd; }

  // The element the pointer is over; null when none (for the engine and tests).
  CXTPMarkupInputElement* GetMouseOver() const { return m_mouseOver; }
  // A tree is going: what the context remembers of it is dropped.
  void OnTreeReleased(CXTPMarkupUIElement* root);

 private:
  void Raise(CXTPMarkupInputElement* source, CXTPMarkupRoutedEvent* event, CXTPMarkupRoutedEventArgs& args);
  BOOL OnButton(CXTPMarkupUIElement* root, UINT message, LPARAM lParam);
  BOOL OnSetCursor(CXTPMarkupUIElement* root, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL OnWheel(CXTPMarkupUIElement* root, WPARAM wParam, LPARAM lParam);
  void SetMouseOver(CXTPMarkupInputElement* element);

  std::map<CString, std::unique_ptr<CXTPMarkupDelegate>> m_delegates;
  std::vector<std::pair<CXTPMarkupRoutedEvent*, std::unique_ptr<CXTPMarkupDelegate>>> m_handlers;
  CXTPImageManager* m_imageManager = nullptr;
  bool m_dpiAware = false;
  CString m_lastError;
  CXTPMarkupInputElement* m_mouseOver = nullptr;
  CXTPMarkupInputElement* m_pressed = nullptr;
  HWND m_window = nullptr;  // the window the pointer's messages last named (WM_SETCURSOR)
};

// ---- the free functions
// The window is not kept: the context learns its window from the messages
// (WM_SETCURSOR names it).
GDIP_API CXTPMarkupContext* XTPMarkupCreateContext(HWND hwnd = nullptr, BOOL dpiAware = FALSE);
GDIP_API void XTPMarkupReleaseContext(CXTPMarkupContext*& context);
GDIP_API CXTPMarkupUIElement* XTPMarkupParseText(CXTPMarkupContext* context, LPCWSTR text);
// The size the element wants within the available size, in the default GUI font.
GDIP_API CSize XTPMarkupMeasureElement(CXTPMarkupUIElement* element, int cxAvail = INT_MAX, int cyAvail = INT_MAX);
// Measures the element within the rectangle in the DC's font, arranges it
// there and draws it. A whole tree drawn again into a rectangle of the same
// size, in the same font, resolution, colour management and thread, keeps
// its last arrangement, moved to the rectangle (a tree with hover styles,
// pictures or a scroll viewer is laid out every time); a Measure or Arrange
// of its own in between drops it. Drawn again under a kept arrangement (and
// without a check box) over the same pixels as one of its last few
// drawings, it copies what that drawing left.
GDIP_API void XTPMarkupRenderElement(CXTPMarkupUIElement* element, HDC hdc, LPCRECT rect);
GDIP_API void XTPMarkupReleaseElement(CXTPMarkupUIElement*& element);
// Parses the text and draws it into the rectangle: TRUE when it parsed,
// else FALSE with the parser's reason in *errorText (when given).
GDIP_API BOOL XTPMarkupRenderText(CXTPMarkupContext* context, HDC hdc, LPCRECT rect, LPCWSTR text,
                                  CString* errorText = nullptr);
