// CRKViewerGadgetFileNameOverlay: the file-name gadget
// (RKViewerGadgetFileNameOverlay.h).
#include "src/app/viewer/RKViewerGadgetFileNameOverlay.h"

#include <algorithm>

#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"

namespace {

// Measuring leaves out the path ellipsis, so GetSize reports the width of the whole name.
// DT_NOPREFIX in both sets keeps an ampersand in a file name visible.
constexpr UINT kFileNameMeasure = DT_CENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr UINT kFileNameDraw = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS;
// The one result of GetFileURI that Update accepts; with another result the text stays empty.
constexpr DWORD kFileNameFound = 10001;

CRKPaintManager::EFontType FileNameFont(int kind) { return CRKPaintManager::EFontType(kind); }

}  // namespace

CRKViewerGadgetFileNameOverlay::CRKViewerGadgetFileNameOverlay(CWnd* owner) : CRKViewerGadget(owner, eFileName) {
  m_takesOutside = true;
}

// The size follows the current text and font, so call it after Update and SetFontKind. A text of
// 100 by 16 gives 108 by 24 with the padding.
void CRKViewerGadgetFileNameOverlay::GetSize(CSize& size) {
  const CSize text = CRKPaintManager::Instance().GetTextWidth(m_text.GetString(), FileNameFont(m_font), kFileNameMeasure);
  size = CSize(text.cx + kPadding, text.cy + kPadding);
}

// Keeps the rectangle inside the owner's client area by cutting it, not by moving it back. In a
// client 800 wide, a gadget 300 wide placed at x 600 ends at 800 and is 200 wide. The cut size is
// what the next SetPos starts from, so SetSize has to come first when the full size is wanted
// again.
void CRKViewerGadgetFileNameOverlay::SetPos(int x, int y) {
  const CSize client = OwnerClientSize();
  const int width = m_rect.Width(), height = m_rect.Height();
  m_rect.left = std::max(0, x);
  m_rect.top = std::max(0, y);
  m_rect.right = std::min<LONG>(m_rect.left + width, client.cx);
  m_rect.bottom = std::min<LONG>(m_rect.top + height, client.cy);
}

void CRKViewerGadgetFileNameOverlay::SetSize(int cx, int cy) {
  m_rect.right = m_rect.left + cx;
  m_rect.bottom = m_rect.top + cy;
}

void CRKViewerGadgetFileNameOverlay::Update() {
  // Emptied first, so a missing engine, file or location leaves no old name behind and Draw paints
  // nothing.
  m_text.Empty();
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  const UINT file = OwnerFileId();
  CRKURI location;
  if (engine && file && engine->GetFileURI(file, location) == kFileNameFound)
    m_text = m_fullPath ? ShownPath(location.WindowsPath()) : CString(location.FileName().c_str());
  Repaint();
}

void CRKViewerGadgetFileNameOverlay::Draw(CDC* dc) {
  if (!dc || !m_visible || m_text.IsEmpty()) return;
  CRect area = m_rect;
  // Takes back the 8 pixels of kPadding, 4 on each side, so a rectangle sized by GetSize leaves
  // exactly the measured text width.
  area.DeflateRect(4, 0);
  CRKPaintManager& paint = CRKPaintManager::Instance();
  ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
  // The black copy, one pixel right and down, is drawn first so that the white text covers it and
  // stays readable on bright images.
  CRect shade = area;
  shade.OffsetRect(1, 1);
  paint.DrawTextW(dc, FileNameFont(m_font), shade, m_text.GetString(), COLORREF(0x000000), kFileNameDraw);
  paint.DrawTextW(dc, FileNameFont(m_font), area, m_text.GetString(), COLORREF(0xFFFFFF), kFileNameDraw);
}
