#pragma once
// CRKViewerGadgetFileNameOverlay (gadget 105): the shown file's name (with
// the full-path bit of its viewer option, the path as a person reads it)
// in white over a black offset copy, without background. The layout tries
// the fonts 14, 12 and 10 of the paint manager and keeps the first that
// fits the window; a name that does not fit even then is drawn with a
// path ellipsis. UI thread only.
#include "src/app/viewer/RKViewerGadget.h"
#include "win32/WinString.h"

class CRKViewerGadgetFileNameOverlay : public CRKViewerGadget {
 public:
  // The paint manager's fonts the layout tries, largest first.
  static constexpr int kFonts[] = {14, 12, 10};
  static constexpr int kPadding = 8;

  explicit CRKViewerGadgetFileNameOverlay(CWnd* owner);

  void GetSize(CSize& size) override;
  void GetRect(CRect& rect) override { rect = m_rect; }
  void SetPos(int x, int y) override;
  void SetSize(int cx, int cy) override;
  void Update() override;
  void Draw(CDC* dc) override;

  void SetFontKind(int font) { m_font = font; }
  int GetFontKind() const { return m_font; }
  void SetFullPath(bool full) { m_fullPath = full; }
  bool GetFullPath() const { return m_fullPath; }
  const CString& GetText() const { return m_text; }

 private:
  CRect m_rect{0, 0, 100, 100};
  int m_font = 14;
  bool m_fullPath = false;
  CString m_text;
};
