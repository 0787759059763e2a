#pragma once
// CMarkupStatic: a static control that shows a text in the toolkit's markup
// language and falls back to plain wrapped text when the text is no valid
// markup. Dialogs put their explanatory texts into such controls, bound to
// a static of their template or made by Create. The control is its own
// markup context: hyperlinks and handlers named in the markup reach the
// delegates and handlers registered on it.
//
// Rules that always hold:
// - Used on the thread that owns the window (the user-interface thread).
// - The control owns its element: each SetMarkup releases the one before,
//   and the last goes with the control.
// - The user always sees the text: a text that is not markup is shown as
//   wrapped plain text, with its "<" and "&" as they are written.
// - The control paints its whole client area itself (the background colour
//   under the markup); a layered control draws the markup alone.
//
// Error rule: markup that does not parse is never an error here; nothing
// throws.
#include "gdi/XTPMarkup.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"

class CTZLLogfile;

class CMarkupStatic : public CStatic, public CXTPMarkupContext {
 public:
  CMarkupStatic();
  ~CMarkupStatic() override;

  // Replaces the shown text: markup as it is, else the text wrapped in a
  // text block; an empty text is an empty text block.
  void SetMarkup(const CString& text);
  // The parsed text; null only while no text was set.
  CXTPMarkupUIElement* GetElement() const { return m_pElement; }

  COLORREF GetBackgroundColor() const { return m_clrBackground; }
  void SetBackgroundColor(COLORREF color) { m_clrBackground = color; }

 protected:
  // The markup sees the message first (hyperlinks, cursor, clicks).
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  void PreSubclassWindow() override;

  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void ReleaseElement();
  void PaintMarkup(CDC& dc, const CRect& client);

  COLORREF m_clrBackground;
  CXTPMarkupUIElement* m_pElement = nullptr;
};

// The about dialog's acknowledgements: resource 186 of the HTML type (23)
// of the module, its bytes taken as UTF-16 text as stored (byte-order mark
// included). A resource that is missing or unreadable is logged into the
// log (the program's, when it passes one) and gives an empty text.
CString LoadAboutText(HINSTANCE module, CTZLLogfile* log = nullptr);
