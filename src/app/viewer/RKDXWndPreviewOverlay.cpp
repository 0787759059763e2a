// CRKDXWndPreview: what is drawn over the image on each frame through GDI:
// the badge of a protected file kept hidden, the file's annotations, then
// the owner pane's navigation overlay for the side the mouse is over.
#include <algorithm>

#include "base/VXProperty.h"
#include "gdi/GdiPlus.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/ViewPaneFileWndContainerPreviewDX.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/viewer/RKDXWndPreview.h"
#include "ui/WinUser.h"

namespace {

using OverlayPane = CViewPaneFileWndContainerPreviewDX;

// COLORREF holds its bytes as blue, green, red; these four are greys with equal bytes, so the
// order does not show. A tinted value would have to be written as 0xBBGGRR.
constexpr COLORREF kOverlayGrey{0x808080};
constexpr COLORREF kOverlayGlyph{0xC8C8C8};
constexpr COLORREF kOverlayBlack{0x000000};
constexpr COLORREF kOverlayWhite{0xFFFFFF};
// Opacities out of 255: 128 lets about half of the image through, 192 about a quarter.
constexpr BYTE kOverlayAreaAlpha = 128, kOverlayLabelAlpha = 192;
constexpr int kOverlayMargin = 10;
// The family frames: four of them, 10 high, one every 12 pixels.
constexpr int kOverlayFrames = 4, kOverlayFrameHeight = 10, kOverlayFrameStep = 12;

// Read from the settings again for each frame, so a changed setting shows at the next one. A
// missing application, settings object or property counts as off.
bool OverlayShowsAnnotations() {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  VXProperty* property = settings ? settings->VXPGetProperty(CAppSettings::ePrefPreviewShowAnno) : nullptr;
  return property && property->GetBool();
}

// A rectangle of one colour laid over the DC at the opacity.
void OverlayBlend(CDC* dc, const CRect& area, COLORREF color, BYTE alpha) {
  // A bitmap of zero width or height would come back from GDI as a 1 by 1 monochrome one, so an
  // empty area ends here.
  if (area.IsRectEmpty()) return;
  CDC memory;
  CBitmap bitmap;
  // The bitmap is made to match dc, not memory: a new memory DC holds a monochrome bitmap, and a
  // bitmap compatible with it would lose the colour.
  if (!memory.CreateCompatibleDC(dc) || !bitmap.CreateCompatibleBitmap(dc, area.Width(), area.Height())) return;
  CBitmap* old = memory.SelectObject(&bitmap);
  memory.FillSolidRect(0, 0, area.Width(), area.Height(), color);
  // The one alpha counts for the whole rectangle, and the last 0 says that the source has no alpha
  // per pixel. At 128, grey 128 over a white pixel gives about 64 + 127 = 191.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
  dc->AlphaBlend(area.left, area.top, area.Width(), area.Height(), &memory, 0, 0, area.Width(), area.Height(), blend);
  // The bitmap is destroyed before the memory DC, being declared after it, and GDI does not delete
  // a bitmap that is still selected.
  memory.SelectObject(old);
}

// The area is a copy because DrawTextW takes a rectangle it may write to. The text colour stays
// set on the DC, and the background mode is the caller's to set.
void OverlayText(CDC* dc, const CString& text, CRect area, COLORREF color, UINT format) {
  dc->SetTextColor(color);
  ::DrawTextW(dc->GetSafeHdc(), text.GetString(), text.GetLength(), &area, format);
}

// A glyph of the symbol font with its shadow one pixel right and down.
void OverlayGlyph(CDC* dc, CFont* font, const char16_t* glyph, const CRect& area, UINT format) {
  // The shadow goes first so that the glyph covers it. The font belongs to the pane, so the DC
  // gets its former one back.
  CFont* old = dc->SelectObject(font);
  CRect shadow = area;
  shadow.OffsetRect(1, 1);
  OverlayText(dc, glyph, shadow, kOverlayBlack, format);
  OverlayText(dc, glyph, area, kOverlayGlyph, format);
  dc->SelectObject(old);
}

// The menu and the stack home are tested first because their labels do not depend on the side.
// After them, a code that is not the side's own family area falls back to the plain previous or
// next label.
const char16_t* OverlayLabelId(int hit, bool left) {
  if (hit == OverlayPane::eHitMenu) return u"VXR_PANEL_FILEWNDCONTAINER_PREVIEW_MENU";
  if (hit == OverlayPane::eHitStackHomeLeft || hit == OverlayPane::eHitStackHomeRight)
    return u"VXR_PANEL_FILEWNDCONTAINER_PREVIEW_STACKHOME";
  if (left)
    return hit == OverlayPane::eHitPreviousInFamily ? u"VXR_PANEL_FILEWNDCONTAINER_PREVIEW_PREVSTACK"
                                                    : u"VXR_PANEL_FILEWNDCONTAINER_PREVIEW_PREV";
  return hit == OverlayPane::eHitNextInFamily ? u"VXR_PANEL_FILEWNDCONTAINER_PREVIEW_NEXTSTACK"
                                              : u"VXR_PANEL_FILEWNDCONTAINER_PREVIEW_NEXT";
}

// The label of the area under the cursor, in a dark box above the bottom.
void OverlayLabel(CDC* dc, const CString& label, const CRect& client) {
  CRKPaintManager& paint = CRKPaintManager::Instance();
  const CSize size = paint.GetTextWidth(label.GetString(), CRKPaintManager::Font12, DT_SINGLELINE, dc);
  const TEXTMETRICW* metrics = paint.GetFontMetrics(CRKPaintManager::Font12);
  // The padding is 20 pixels at each side and 6 above and below. A text 100 wide and 15 high gives
  // a box of 140 by 27; in a client area of 800 by 600 it spans 330 to 470 across and 563 to 590
  // down. Without font metrics the measured height serves.
  const int width = int(size.cx) + 40, height = (metrics ? int(metrics->tmHeight) : int(size.cy)) + 12;
  const int left = client.left + (client.Width() - width) / 2, bottom = client.bottom - kOverlayMargin;
  const CRect box(left, bottom - height, left + width, bottom);
  OverlayBlend(dc, box, kOverlayBlack, kOverlayLabelAlpha);
  paint.DrawTextW(dc, CRKPaintManager::Font12, box, label.GetString(), kOverlayWhite,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

// Runs within CRKDXWnd::RenderGdi, after the image is drawn and before the present. The hot flag
// is cleared and set again from the cursor's place at this moment, so it follows the last frame
// drawn. With the navigation off, or during a drag, the flag keeps its former value.
void CRKDXWndPreview::OnDrawGdi(CDC* dc) {
  if (!dc) return;
  DrawProtectionBadge(dc);
  DrawAnnotations(dc);
  if (!m_owner || !m_owner->IsNavigationOn() || IsDragging()) return;
  m_owner->SetHot(false);
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ScreenToClient(GetSafeHwnd(), &cursor);
  const CPoint point(cursor.x, cursor.y);
  const OverlayPane::SNavigationRects& areas = m_owner->GetNavigationRects();
  const bool left = areas.previous.PtInRect(point);
  if (!left && !areas.next.PtInRect(point)) return;
  m_owner->SetHot(true);
  DrawSide(dc, left ? areas.previous : areas.next, left, m_owner->HitTest(point));
}

// Drawn in image pixels: the graphics is scaled by the zoom and its origin
// moved to where the image sits on the screen.
void CRKDXWndPreview::DrawAnnotations(CDC* dc) {
  // GetState must be ready as well: the annotations and the image size have a meaning only with
  // the image on screen.
  if (GetState() != eStateReady || !m_annotationsLoaded || !OverlayShowsAnnotations()) return;
  const float zoom = GetZoom() > 0 ? GetZoom() : 1.0f;
  const CPoint pan = GetPan();
  Gdiplus::Graphics graphics(dc->GetSafeHdc());
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  graphics.ScaleTransform(zoom, zoom);
  // GDI+ puts each new transform before the earlier ones, so the shift is scaled too and is
  // divided by the zoom here. With zoom 2, origin 100 and pan 30 the shift is 35, and image x 10
  // lands at (10 + 35) * 2 = 90, as 10 * zoom + origin - pan asks.
  graphics.TranslateTransform((GetOrigin().x - float(pan.x)) / zoom, (GetOrigin().y - float(pan.y)) / zoom);
  VXAnnoContainer::SProperties& properties = m_annotations->Properties();
  const D2D1_SIZE_F image = GetImageSize();
  // The container is told of a change only when the zoom or the image size differs from the last
  // frame's, and after the new values are stored, so that it can read them.
  const bool changed = properties.Zoom != double(zoom) || properties.ImageSize.Width != image.width ||
                       properties.ImageSize.Height != image.height;
  properties.Zoom = zoom;
  properties.ImageSize = Gdiplus::SizeF(image.width, image.height);
  if (changed) m_annotations->OnPropertiesChanged();
  m_annotations->Draw(&graphics);
}

// Paints from the back to the front: the grey area, the large arrow, the label, then the home
// glyph, the menu bars and the family frames. The rectangles come from the pane in this window's
// client coordinates, the same ones OnDrawGdi tests the cursor against.
void CRKDXWndPreview::DrawSide(CDC* dc, const CRect& area, bool left, int hit) {
  CRect client;
  GetClientRect(&client);
  OverlayBlend(dc, area, kOverlayGrey, kOverlayAreaAlpha);
  ::SetBkMode(dc->GetSafeHdc(), TRANSPARENT);
  CFont* glyphs = m_owner->GetGlyphFont();
  OverlayGlyph(dc, glyphs, left ? u"3" : u"4", area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (CRKResManager* resources = CRKResManager::Instance())
    OverlayLabel(dc, resources->GetString(OverlayLabelId(hit, left)), client);
  const OverlayPane::SNavigationRects& areas = m_owner->GetNavigationRects();
  const std::vector<UINT>& family = m_owner->GetFamily();
  const int index = m_owner->GetFamilyIndex();
  // The home glyph appears when the family member at the index is another file than the focused
  // one, so there is a way back. An index of -1 or past the end shows none.
  if (m_owner->IsFamilyMode() && index >= 0 && size_t(index) < family.size() &&
      family[size_t(index)] != m_owner->GetFocusedFileId()) {
    const CRect home(area.left, area.top + areas.menu.bottom + kOverlayMargin, area.right, area.bottom);
    OverlayGlyph(dc, glyphs, u"5", home, DT_CENTER | DT_TOP | DT_SINGLELINE);
  }
  if (!left) {
    const int bar = areas.barHeight;
    for (int i = 0; i < 3; ++i) {
      // The bars are spaced by half their height. With a height of 4 their tops lie 2, 8 and 14
      // pixels below the menu area's top.
      const int top = areas.menu.top + bar / 2 + i * (bar + bar / 2);
      dc->FillSolidRect(areas.menu.left, top, areas.menu.Width(), bar, kOverlayWhite);
    }
  }
  const int kind = m_owner->GetFocusedFamilyKind();
  // Leaves the method, so anything to be drawn for other kinds has to come before this line.
  if (kind != 1 && kind != 2) return;
  CRect familyArea = left ? areas.previousInFamily : areas.nextInFamily;
  familyArea.DeflateRect(kOverlayMargin, 0);
  CBrush grey(kOverlayGrey);
  for (int i = 0; i < kOverlayFrames; ++i) {
    // The tops lie 0, 12, 24 and 36 pixels down, which leaves 2 pixels between the frames, and the
    // last one ends at 46.
    const CRect frame(familyArea.left, familyArea.top + i * kOverlayFrameStep, familyArea.right,
                      familyArea.top + i * kOverlayFrameStep + kOverlayFrameHeight);
    dc->FrameRect(&frame, &grey);
  }
  OverlayGlyph(dc, glyphs, left ? u"3" : u"4", familyArea, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}
