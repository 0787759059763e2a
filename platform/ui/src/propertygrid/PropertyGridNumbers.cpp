// The property grid's number controls (ui/XTPPropertyGrid.h): a row's spin
// button and slider, placed over the selected row's value and removed when
// it loses the selection, and their steps committed as the row's number.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "ui/CommonCtrls.h"
#include "ui/XTPPropertyGrid.h"
#include "win32/TextConv.h"

namespace {

constexpr int kPropertyGridNumbersButtonWidth = 15;

int PropertyGridNumbersValue(const CString& text, int nMin, int nMax) {
  const long number = std::strtol(plat::ToUtf8(text.GetString()).c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(number, nMin, nMax));
}

// A control just made: its class hears PreSubclassWindow, as a window class
// that takes over any control does, to set what it adds to the control.
bool PropertyGridNumbersMade(CWnd& control, BOOL made) {
  if (made) control.PreSubclassWindow();
  return made != FALSE;
}

}  // namespace

CXTPPropertyGridInplaceSpinButton* CXTPPropertyGridItem::AddSpinButton() {
  if (!m_pSpin) {
    m_pSpin = std::make_unique<CXTPPropertyGridInplaceSpinButton>();
    m_pSpin->m_pItem = this;
  }
  if (m_pGrid) m_pGrid->PlaceSelectedControls();
  return m_pSpin.get();
}

CXTPPropertyGridInplaceSlider* CXTPPropertyGridItem::AddSliderControl() {
  if (!m_pSlider) {
    m_pSlider = std::make_unique<CXTPPropertyGridInplaceSlider>();
    m_pSlider->m_pItem = this;
  }
  if (m_pGrid) m_pGrid->PlaceSelectedControls();
  return m_pSlider.get();
}

CXTPPropertyGridInplaceSpinButton* CXTPPropertyGridItem::AddSpinButton(CXTPPropertyGridInplaceSpinButton* pSpin) {
  if (!pSpin) return AddSpinButton();
  if (m_pSpin && m_pSpin->m_hWnd) m_pSpin->DestroyWindow();
  m_pSpin.reset(pSpin);
  m_pSpin->m_pItem = this;
  if (m_pGrid) m_pGrid->PlaceSelectedControls();
  return m_pSpin.get();
}

CXTPPropertyGridInplaceSlider* CXTPPropertyGridItem::AddSliderControl(CXTPPropertyGridInplaceSlider* pSlider) {
  if (!pSlider) return AddSliderControl();
  if (m_pSlider && m_pSlider->m_hWnd) m_pSlider->DestroyWindow();
  m_pSlider.reset(pSlider);
  m_pSlider->m_pItem = this;
  if (m_pGrid) m_pGrid->PlaceSelectedControls();
  return m_pSlider.get();
}

CRect CXTPPropertyGridItem::TextRect(const CRect& rcValue) const {
  CRect rect = rcValue;
  rect.right -= kPropertyGridNumbersButtonWidth * m_buttons.GetCount();
  if (m_pSpin) rect.right -= kPropertyGridNumbersButtonWidth;
  // The slider takes the right half of what is left.
  if (m_pSlider) rect.right -= rect.Width() / 2;
  rect.right = std::max(rect.right, rect.left);
  return rect;
}

void CXTPPropertyGridItem::PlaceInplaceControls(bool bShow) {
  CWnd* view = m_pGrid && m_pGrid->m_pView ? m_pGrid->m_pView.get() : nullptr;
  const CRect value = bShow && view ? GetValueRect() : CRect();
  const bool show = !value.IsRectEmpty() && !m_bReadOnly;
  const int right = value.right - kPropertyGridNumbersButtonWidth * m_buttons.GetCount();
  if (m_pSpin) {
    const CRect rect(right - kPropertyGridNumbersButtonWidth, value.top, right, value.bottom);
    if (!show) {
      if (m_pSpin->m_hWnd) m_pSpin->DestroyWindow();
    } else if (m_pSpin->m_hWnd || PropertyGridNumbersMade(*m_pSpin, m_pSpin->Create(WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, rect, view, 0))) {
      m_pSpin->MoveWindow(&rect);
      m_pSpin->SetRange32(m_pSpin->m_nMin, m_pSpin->m_nMax);
      m_pSpin->SetPos32(PropertyGridNumbersValue(GetValue(), m_pSpin->m_nMin, m_pSpin->m_nMax));
    }
  }
  if (m_pSlider) {
    const CRect text = TextRect(value);
    const CRect rect(text.right, value.top, right - (m_pSpin ? kPropertyGridNumbersButtonWidth : 0), value.bottom);
    if (!show) {
      if (m_pSlider->m_hWnd) m_pSlider->DestroyWindow();
    } else if (m_pSlider->m_hWnd || PropertyGridNumbersMade(*m_pSlider, m_pSlider->Create(WS_CHILD | WS_VISIBLE | TBS_HORZ, rect, view, 0))) {
      m_pSlider->MoveWindow(&rect);
      m_pSlider->SetRange(m_pSlider->m_nMin, m_pSlider->m_nMax);
      m_pSlider->SetPos(PropertyGridNumbersValue(GetValue(), m_pSlider->m_nMin, m_pSlider->m_nMax));
    }
  }
}

void CXTPPropertyGrid::PlaceSelectedControls() {
  if (m_pSelected && m_nUpdateCount == 0) m_pSelected->PlaceInplaceControls(true);
}

void CXTPPropertyGrid::OnInplaceScroll(HWND hControl, UINT nCode) {
  CXTPPropertyGridItem* item = m_pSelected;
  if (!item || !hControl) return;
  int number = 0;
  if (item->m_pSpin && item->m_pSpin->m_hWnd == hControl) {
    if (nCode != SB_THUMBPOSITION) return;
    number = item->m_pSpin->GetPos32();
  } else if (item->m_pSlider && item->m_pSlider->m_hWnd == hControl) {
    // The value follows the thumb when it is let go, or at each step.
    if (nCode == TB_THUMBTRACK) return;
    number = item->m_pSlider->GetPos();
  } else {
    return;
  }
  const CString text(plat::FromUtf8(std::to_string(number)).c_str());
  // A step's end that moved nothing more is no edit.
  if (text == item->GetViewValue()) return;
  if (m_pEditing == item) EndEditItem(FALSE);
  Commit(item, text);
  PlaceSelectedControls();
}
