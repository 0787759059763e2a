#pragma once
// CMarkupHelper: the two fixed markup layouts of the program (a shaded page
// with an image and a text, and a plain image-and-text grid), and drawing
// and measuring a markup text through a markup context of its own. Callers
// make a helper on the stack around their drawing or measuring; the
// splash window and the image and overlay renderers use it.
//
// The context has no window and is not DPI-aware: sizes in the markup are
// pixels of the device. Images are named by number and come from the
// toolkit's global image manager, where the resource manager registers the
// program's markup images; an unknown number draws nothing and measures 0.
//
// A helper keeps the element of the last text it parsed: measuring a text
// and then drawing the same one (as a window sizes itself before it draws)
// parses it once. Everything runs on the user-interface thread.
//
// Error rule: Render answers false (and the parser's reason, when asked)
// for a text that does not parse, Measure an empty size; nothing throws.
#include <map>
#include <memory>
#include <optional>

#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDC;
class CWnd;
class CXTPMarkupContext;
class CXTPMarkupUIElement;

class CMarkupHelper {
 public:
  // The image number that stands for no image: the text-only layout.
  static constexpr LONG kNoImage = 100;

  CMarkupHelper();
  ~CMarkupHelper();
  CMarkupHelper(const CMarkupHelper&) = delete;
  CMarkupHelper& operator=(const CMarkupHelper&) = delete;

  // The shaded page: the image left, the text (valid markup content, put in
  // as it is) right; with a size the grid gets its width and its height
  // less 2 (the two rules under it), without one it sizes itself.
  static CString BuildPageMarkup(const CString& text, LONG imageId, std::optional<CSize> size = std::nullopt);
  // The image-and-text grid; kNoImage gives the text alone.
  static CString BuildIconTextMarkup(const CString& text, LONG imageId);

  // Parses the text and draws it into the rectangle of the DC.
  bool Render(CDC* pDC, const CRect& rect, const CString& markup, CString* pError = nullptr);
  // The size the text wants at the width, its height unlimited.
  CSize Measure(const CString& markup, int width);

  // The pattern with each "{name}" the values hold replaced by its value,
  // in one pass: a value that holds a placeholder's name keeps it as it is.
  // Braces that name no value stay as written.
  static CString FillPlaceholders(const CString& pattern, const std::map<CString, CString>& values);

  // The point size scaled by the vertical resolution of the window's
  // screen / 96, as "%0.1fpt"; a null window, or one without a handle,
  // stands for the current thread's main window.
  static CString FormatFontSize(double size, CWnd* pWnd);

 private:
  struct ContextRelease {
    void operator()(CXTPMarkupContext* context) const;
  };
  struct ElementRelease {
    void operator()(CXTPMarkupUIElement* element) const;
  };
  // The element of the text, parsed when it is not the last one; null when it does not parse.
  CXTPMarkupUIElement* Parsed(const CString& markup);

  std::unique_ptr<CXTPMarkupContext, ContextRelease> m_context;
  // Released before the context it belongs to.
  std::unique_ptr<CXTPMarkupUIElement, ElementRelease> m_parsed;
  CString m_parsedMarkup;
};
