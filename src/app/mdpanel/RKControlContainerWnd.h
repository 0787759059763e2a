#pragma once
// CRKControlContainerWnd: the window of the metadata and keywords side panes
// that stacks the metadata panels. This file holds the part every tag control
// and check list reads: the palette (colours of the application settings,
// lightened and darkened), the width of the label column and the protection
// flags. Building the panels from layouts, loading and writing values are
// the container's own further parts.
//
// User-interface thread only. The palette is valid from construction
// (LoadColors runs there) and after every LoadColors; nothing here fails.
#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "win32/Gdi.h"

class CRKControlContainerWnd : public CWnd {
 public:
  // The palette in member order; the brushes are made from their colours.
  struct SPalette {
    COLORREF crBackground{};
    COLORREF crBackgroundSelected{};
    COLORREF crFrameLight{};
    COLORREF crFrameDark{};
    COLORREF crText{};
    COLORREF crHighlight{};
    COLORREF crTextDimmed{};
    COLORREF crBackgroundSelectedDark{};
    COLORREF crControlBackground{};
    COLORREF crBackgroundLight{};
    COLORREF crControlText{};
    COLORREF crTextLight{};
    COLORREF crFindHighlight{};
    COLORREF crTextDark{};
    // Three caption and body pairs of the panels.
    COLORREF crPanelBack[3]{};
    COLORREF crPanelText[3]{};
  };
  // Protection flags: bit 0 any XMP-mapped tag is protected, then by the
  // tag's family.
  static constexpr DWORD kProtectAny = 0x1, kProtectIPTC = 0x80, kProtectEXIF = 0x100, kProtectGPS = 0x200,
                         kProtectPDF = 0x400, kProtectAll = 0x781;

  CRKControlContainerWnd();
  ~CRKControlContainerWnd() override;

  // Reads the five panel colours of the application settings and derives
  // the rest of the palette and its brushes.
  void LoadColors();
  const SPalette& GetPalette() const { return m_palette; }
  CBrush* GetBackgroundBrush() { return &m_brBackground; }
  CBrush* GetControlBrush() { return &m_brControl; }

  int GetLabelWidth() const { return m_nLabelWidth; }
  DWORD GetProtectionFlags() const { return m_nProtectionFlags; }
  // The label column and the protection as the container's layout and its
  // engine option would set them.
  void SetLayoutForTesting(int nLabelWidth, DWORD nProtectionFlags);

 private:
  SPalette m_palette;
  CBrush m_brBackground;
  CBrush m_brControl;
  int m_nLabelWidth{};
  DWORD m_nProtectionFlags{};
};
