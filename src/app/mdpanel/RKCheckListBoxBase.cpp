// CRKCheckListBoxBase (see RKCheckListBoxBase.h): the check box's size and
// the item height.
#include "src/app/mdpanel/RKCheckListBoxBase.h"

#include <algorithm>

#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "ui/WinUser.h"
#include "ui/XTPWinThemeWrapper.h"

CRKCheckListBoxBase::CRKCheckListBoxBase() {
  VXGUIWndHelper::SDialogMetrics metrics;
  VXGUIWndHelper::GetDialogMetrics(metrics);
  SetCheckBoxRect(CRect(0, 0, metrics.nCheckBoxWidth, metrics.nCheckBoxHeight));
}

CRKCheckListBoxBase::~CRKCheckListBoxBase() = default;

void CRKCheckListBoxBase::Init() {
  CXTPCheckListBox::Init();
  CRKPaintManager& paint = CRKPaintManager::Instance();
  if (CFont* font = paint.GetFont(CRKPaintManager::FontNormal); font && m_hWnd)
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
  if (const TEXTMETRICW* tm = paint.GetFontMetrics(CRKPaintManager::FontNormal)) SetTextHeight(tm->tmHeight);
  SetCheckBoxRect(CRect(0, 0, GetCheckWidth(), GetCheckHeight()));
  CXTPWinThemeWrapper theme;
  theme.OpenThemeData(m_hWnd, u"BUTTON");
  if (!theme.IsAppThemeReady()) return;
  SIZE part{0, 0};
  if (theme.GetThemePartSize(nullptr, BP_CHECKBOX, 0, nullptr, TS_TRUE, &part) != S_OK) return;
  const CRect kept = GetCheckBoxRect();
  const int cx = std::max({static_cast<int>(part.cx), GetCheckWidth(), kept.Width()});
  const int cy = std::max({static_cast<int>(part.cy), GetCheckHeight(), kept.Height()});
  SetCheckSize(cx, cy);
  SetCheckBoxRect(CRect(0, 0, cx, cy));
}

void CRKCheckListBoxBase::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  lpMeasureItemStruct->itemHeight = static_cast<UINT>(CalcMinimumItemHeight());
}

int CRKCheckListBoxBase::CalcMinimumItemHeight() {
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  const int line = tm ? tm->tmHeight + tm->tmExternalLeading : GetTextHeight();
  const int check = GetCheckBoxRect().Height();
  return line < check ? check : line;
}
