// CRKFavWnd (RKFavWnd.h): the painting of the window and its items; the
// rest is RKFavWnd.cpp and RKFavWndInput.cpp.
#include <algorithm>

#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/panes/RKFavWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"

namespace {

// Yellow serves twice: for the band of a drop before the item and for the frame of the focused
// item. Cyan marks a drop after it.
constexpr COLORREF kFavPaintYellow = RGB(255, 255, 0), kFavPaintCyan = RGB(0, 255, 255);
constexpr COLORREF kFavPaintSilver = RGB(0xC0, 0xC0, 0xC0);
constexpr int kFavPaintBand = 3;
// The cells of the drop-marker bitmap: onto, before, after.
constexpr int kFavPaintCellOnto = 15, kFavPaintCellBefore = 24, kFavPaintCellAfter = 25;

// Gives null while the application object is of another class or has no settings yet, so callers
// need a fallback of their own, as FavPaintColor has.
const VXProperty* FavPaintSetting(int id) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(id) : nullptr;
}

COLORREF FavPaintColor(int id, COLORREF fallback) {
  const VXProperty* property = FavPaintSetting(id);
  return property ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

COLORREF FavPaintLighten(COLORREF c, LONG n) { return CRKPaintManager::LightenColor(c, n); }
COLORREF FavPaintDarken(COLORREF c, LONG n) { return CRKPaintManager::DarkenColor(c, n); }

// The rectangle comes by value because GradientFill is given a pointer to it that is not const;
// the caller's cell stays as it was.
void FavPaintGradient(CDC* pDC, CRect rc, COLORREF from, COLORREF to) {
  CRKPaintManager::Instance().GradientFill(pDC, &rc, from, to, FALSE);
}

// One cell of a resource strip centred on the point; nothing when the strip is missing.
void FavPaintStripCell(CDC* pDC, LONG nBitmap, int nCell, CPoint centre) {
  CRKResManager* resources = CRKResManager::Instance();
  VXPIP* strip = nullptr;
  int width = 0;
  // The last test keeps the slice inside the strip: cell 25 of 16-pixel cells needs a strip at
  // least 26 * 16 = 416 pixels wide.
  if (!resources || !resources->GetBitmap(nBitmap, strip) || !strip || !strip->HasImage() ||
      !resources->GetBitmapItemWidth(nBitmap, width) || width <= 0 || (nCell + 1) * width > strip->Width())
    return;
  // The centre becomes a top left corner here: a cell 16 wide around x = 100 starts at 92.
  strip->AlphaBlendSlice(pDC, nCell, width, centre.x - width / 2, centre.y - strip->Height() / 2, 255, true);
}

void FavPaintBand(CDC* pDC, const CRect& rc, COLORREF colour) {
  pDC->FillSolidRect(&rc, colour);
  pDC->Draw3dRect(&rc, FavPaintLighten(colour, 25), FavPaintDarken(colour, 25));
}

}  // namespace

void CRKFavWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  // The whole picture is built off screen and copied in one step at the end, so that no
  // half-painted state shows.
  VXGUIOffScreenDC offscreen(&dc, client);
  CDC* pDC = offscreen.DC();
  pDC->FillSolidRect(&client, FavPaintColor(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50)));
  if (m_items.empty()) {
    // An empty system set gets the bare background, without the invitation to drop something.
    if (!m_pSet->IsSystem()) PaintDropPrompt(pDC, client);
  } else {
    PaintItems(pDC, client);
  }
  offscreen.BitBlt(&dc, 0, 0, 0, 0, 0, 0);
}

// Claims the background as erased, because OnPaint fills the whole client area itself; erasing
// here first would make the window flicker.
BOOL CRKFavWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKFavWnd::PaintDropPrompt(CDC* pDC, const CRect& client) {
  CRect rc = client;
  rc.DeflateRect(4, 4);
  CRKResManager* resources = CRKResManager::Instance();
  const CString prompt = resources ? resources->GetString(u"VXR_FAVS_DROPPROMPT") : CString();
  CString markup;
  // The prompt is escaped because it becomes part of markup: a plain & or < in the text would
  // otherwise break the page.
  markup.Format(u"<Page><TextBlock TextWrapping='Wrap' TextAlignment='Center' HorizontalAlignment='Center' "
                u"VerticalAlignment='Center' Foreground='%s'>%s</TextBlock></Page>",
                CRKPaintManager::HTMLColor(FavPaintColor(CAppSettings::ePrefPanelTextDark, RGB(192, 192, 192)))
                    .GetString(),
                VXXML::EscapeString(prompt).GetString());
  CMarkupHelper().Render(pDC, rc, markup);
}

void CRKFavWnd::PaintItems(CDC* pDC, const CRect& client) {
  // Draw sets the rectangle again for the items it paints. Without this step an item scrolled out
  // of view would keep the place it had before.
  for (auto& item : m_items) item->m_rcCell.SetRectEmpty();
  // Scrolling goes by whole rows: with 3 columns and first row 2, painting starts at item 6. The
  // loops run until the items or the client height end, so a last row that is cut off is still
  // painted.
  size_t index = static_cast<size_t>(m_nFirstRow) * static_cast<size_t>(m_nColumns);
  for (int y = 0; y < client.bottom && index < m_items.size(); y += m_nCellHeight)
    for (int column = 0; column < m_nColumns && index < m_items.size(); ++column, ++index) {
      const int x = column * m_nCellWidthUsed;
      m_items[index]->Draw(pDC, CRect(x, y, x + m_nCellWidthUsed, y + m_nCellHeight));
    }
}

// The background of the item's look; where its icon and text go.
void CRKFavWnd::SItem::DrawBackground(CDC* pDC, const CRect& rc, COLORREF c, int& nIconX, int& nIconDY,
                                      int& nTextX) {
  const bool hover = (m_dwState & eStateHover) != 0, drop = (m_dwState & eStateDropTarget) != 0;
  // A pressed item looks pressed while the mouse is over it; with the pointer moved away it falls
  // back to the plain look.
  const bool pressed = hover && m_pWnd->IsPressed(this);
  nIconX = rc.left + 4, nIconDY = 0, nTextX = rc.left + 8;
  const auto shadowAt = [&](int x, int dy) {
    // The shadow belongs to the icon, so it is left out when there is no icon to cast it.
    if (!m_pShadow || !m_pImage) return;
    const int y = rc.top + (rc.Height() - m_pShadow->Height()) / 2 + dy;
    m_pShadow->AlphaBlend(pDC, x, y, 255, true);
  };
  // A placeholder is flat while it has no state at all. Any state bit, such as focus, sends it
  // through the looks below like other items.
  if (m_dwState == 0 && m_favorite.Data().Type == kTypePlaceholder) {
    pDC->FillSolidRect(&rc, c);
  } else if (drop || (hover && !pressed)) {
    FavPaintGradient(pDC, rc, FavPaintLighten(c, 64), FavPaintDarken(c, 16));
    pDC->Draw3dRect(&rc, FavPaintLighten(c, 80), FavPaintDarken(c, 32));
    if (drop) {
      CBrush silver(kFavPaintSilver);
      pDC->FrameRect(&rc, &silver);
    }
    shadowAt(rc.left + 4, 0);
    nIconX = rc.left + 3, nIconDY = -1, nTextX = rc.left + 9;
  } else if (pressed) {
    // Dark and light change places against the hover look, so the cell seems sunk; the icon stays
    // and its shadow lies one pixel right and down.
    FavPaintGradient(pDC, rc, FavPaintDarken(c, 32), FavPaintLighten(c, 16));
    pDC->Draw3dRect(&rc, FavPaintDarken(c, 50), FavPaintLighten(c, 64));
    shadowAt(rc.left + 5, 1);
  } else {
    FavPaintGradient(pDC, rc, FavPaintLighten(c, 16), FavPaintDarken(c, 8));
    pDC->Draw3dRect(&rc, FavPaintLighten(c, 50), FavPaintDarken(c, 50));
  }
}

void CRKFavWnd::SItem::Draw(CDC* pDC, const CRect& rcCell) {
  m_rcCell = rcCell;
  const CRKFavorite::SData& d = m_favorite.Data();
  COLORREF c = FavPaintColor(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  COLORREF t = FavPaintColor(CAppSettings::ePrefPanelTextDark, RGB(192, 192, 192));
  const bool filled = IsFilled(), hasBack = (d.Flags & CRKFavorite::eFlagBackColor) != 0;
  // A filled item wears its own background over the whole cell. One that is not filled keeps the
  // panel colour and shows its own as a swatch further down.
  if (filled && hasBack) c = static_cast<COLORREF>(d.BackColor);
  if (d.Flags & CRKFavorite::eFlagTextColor) t = static_cast<COLORREF>(d.TextColor);
  int iconX = 0, iconDY = 0, textX = 0;
  DrawBackground(pDC, rcCell, c, iconX, iconDY, textX);
  if (m_pImage) {
    const int y = rcCell.top + (rcCell.Height() - m_pImage->Height()) / 2 + iconDY;
    const VXProperty* grey = FavPaintSetting(CAppSettings::ePrefUseGrayscaleIcons);
    // Grey is for items at rest: any state, even focus, brings the coloured icon back.
    if (m_dwState == 0 && grey && grey->GetBool()) {
      VXPIP copy;
      // The grey copy keeps the icon's mask, so it stands on the cell as the icon does.
      if (copy.Copy(*m_pImage) && copy.GrayScale() && copy.IncreaseBPP(24)) copy.AlphaBlend(pDC, iconX, y, 255, true);
    } else {
      m_pImage->AlphaBlend(pDC, iconX, y, 255, true);
    }
    // DrawBackground gave the offset without the icon. In a cell at x = 0, an offset of 8 and a
    // 16-pixel icon give 24.
    textX += m_pImage->Width();
  } else {
    textX = rcCell.left;
  }
  if (!filled && hasBack) {
    // The swatch is at most 16 pixels a side and leaves 2 pixels above and below: a cell 24 high
    // gives 16, one 16 high gives 12. In a cell too narrow for it the side falls to zero or less
    // and it is left out.
    const int side = std::min({static_cast<int>(rcCell.Height()) - 4, static_cast<int>(rcCell.right) - textX - 4, 16});
    if (side > 0) {
      const COLORREF back = static_cast<COLORREF>(d.BackColor);
      CRect swatch(textX + 4, rcCell.top + (rcCell.Height() - side) / 2, textX + 4 + side,
                   rcCell.top + (rcCell.Height() - side) / 2 + side);
      FavPaintGradient(pDC, swatch, FavPaintLighten(back, 32), FavPaintDarken(back, 32));
      pDC->Draw3dRect(&swatch, FavPaintDarken(back, 64), FavPaintLighten(back, 64));
      textX += side + 8;
    }
  }
  CRect text(textX, rcCell.top, rcCell.right, rcCell.bottom);
  // The name is centred in what the icon and swatch leave free. DT_NOPREFIX keeps an & in a name
  // visible instead of turning it into an underline.
  CRKPaintManager::Instance().DrawTextW(pDC, CRKPaintManager::FontNormal, text, d.Name, t,
                                        DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The drop marks come after the text, so that they lie on top of it.
  if (m_dwState & eStateDropTarget) {
    if (m_nDropPos == eDropBefore) {
      FavPaintBand(pDC, CRect(rcCell.left, rcCell.top, rcCell.right, rcCell.top + kFavPaintBand), kFavPaintYellow);
      FavPaintStripCell(pDC, kDropMarkerBitmap, kFavPaintCellBefore, CPoint(rcCell.CenterPoint().x, rcCell.top));
    } else if (m_nDropPos == eDropAfter) {
      FavPaintBand(pDC, CRect(rcCell.left, rcCell.bottom - kFavPaintBand, rcCell.right, rcCell.bottom), kFavPaintCyan);
      FavPaintStripCell(pDC, kDropMarkerBitmap, kFavPaintCellAfter, CPoint(rcCell.CenterPoint().x, rcCell.bottom));
    } else {
      FavPaintStripCell(pDC, kDropMarkerBitmap, kFavPaintCellOnto, CPoint(rcCell.left + 36, rcCell.CenterPoint().y));
    }
  }
  // The handle is tested first because GetFocus may return null, which would equal the null handle
  // of a window that does not exist.
  if ((m_dwState & eStateFocus) && m_pWnd->m_hWnd && ::GetFocus() == m_pWnd->m_hWnd) {
    CRect focus = rcCell;
    focus.DeflateRect(1, 1);
    pDC->Draw3dRect(&focus, FavPaintLighten(kFavPaintYellow, 25), FavPaintDarken(kFavPaintYellow, 25));
    pDC->DrawFocusRect(&focus);
  }
}
