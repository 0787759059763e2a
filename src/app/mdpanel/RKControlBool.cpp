// CRKControlBool (see RKControlBool.h).
#include "src/app/mdpanel/RKControlBool.h"

#include "imaging/VXPIP.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"

namespace {

// Keeps a yes/no tag as one number, m_nState, and moves it between the display values, user input
// and the screen. LoadValue fills it from the container's display values, Step advances it and
// notifies the panel, and StoreValue writes it back once m_nEditState is changed or kept. Sizing,
// hit testing and drawing all measure the image strip through Strip and ControlBoolItemWidth. The
// strip is looked up again at each use, so a new icon size counts from the next call on.
constexpr BYTE kControlBoolFaded = 64;
constexpr int kControlBoolFallbackSide = 20;

// A strip without an item width is taken to hold square images: width 0 and height 16 give 16.
int ControlBoolItemWidth(VXPIP* strip) {
  return strip->ItemWidth() > 0 ? strip->ItemWidth() : strip->Height();
}

}  // namespace

CRKControlBool::CRKControlBool(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef)
    : CRKMBControl(pPanel, nControlID, pDef) {}

VXPIP* CRKControlBool::Strip() {
  VXPIP* strip = nullptr;
  // Icon size 16 still takes the small strip, 17 the large one.
  const LONG bitmap = GetIconSize() < 17 ? kStateIconsSmall : kStateIconsLarge;
  // A failed lookup, a null strip and a strip without an image all become null, so callers need
  // one test.
  if (!CRKResManager::Instance()->GetBitmap(bitmap, strip) || !strip || !strip->HasImage()) return nullptr;
  return strip;
}

CSize CRKControlBool::GetLineSize() {
  VXPIP* strip = Strip();
  if (!strip) return CSize(kControlBoolFallbackSide, kControlBoolFallbackSide);
  return CSize(ControlBoolItemWidth(strip) + 4, strip->Height() + 4);
}

// With the row at 0, a label width of 100 and a 16 pixel image, the box runs from 102 to 122 and
// shrinks to 104 to 120. Without a strip it keeps the row's right edge, so the whole value part
// takes clicks.
CRect CRKControlBool::GetBoxRect() {
  const CRKControlContainerWnd* container = GetContainer();
  CRect box = GetRect();
  box.left += (container ? container->GetLabelWidth() : 0) + 2;
  if (VXPIP* strip = Strip()) box.right = box.left + ControlBoolItemWidth(strip) + 4;
  box.DeflateRect(2, 2);
  return box;
}

void CRKControlBool::Step() {
  m_nState = m_nState == eStateNone ? eStateSet : m_nState == eStateSet ? eStateCleared : eStateNone;
  // Repainting needs a window, but the notification below goes out without one too.
  if (m_pPanel && m_pPanel->GetSafeHwnd()) m_pPanel->Invalidate(FALSE);
  NotifyPanel(eMsgChanged);
}

bool CRKControlBool::OnLButtonDown(UINT, CPoint point) {
  if (!GetBoxRect().PtInRect(point)) return false;
  Step();
  return true;
}

// Windows reports the second press of a quick pair as a double click, so without this two fast
// clicks would step only once.
bool CRKControlBool::OnLButtonDblClk(UINT nFlags, CPoint point) { return OnLButtonDown(nFlags, point); }

bool CRKControlBool::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar != VK_SPACE) return false;
  Step();
  return true;
}

bool CRKControlBool::OnRButtonDown(UINT, CPoint point) { return TrackReadOnlyMenu(point); }

void CRKControlBool::LoadValue() {
  // Reset before the early returns, so that a tag that is not found does not show the state of an
  // earlier load.
  m_nState = eStateNone;
  m_bHighlighted = false;
  ModifyFlags(kFlagHidden, 0);
  VXMetabase* metabase = GetMetabase();
  VXMetabase::STag tag;
  if (!metabase || !metabase->GetTag(m_def.nTagID, tag, nullptr, true)) return;
  SetTagInfo(tag.flags, metabase->GetTagKey(m_def.nTagID));
  UpdateReadOnly(tag.flags);
  CRKControlContainerWnd* container = GetContainer();
  const VXMetabase::CTagValues* values = container->GetDisplayValues();
  if (!values) return;
  std::vector<VXMetabase::STagValue> list;
  if (values->GetValue(m_def.nTagID, list) && !list.empty()) {
    bool on = false;
    // Only a single value sets a state; two values leave it at none even when they are equal.
    if (list.size() == 1 && values->GetBool(m_def.nTagID, on, false)) m_nState = on ? eStateSet : eStateCleared;
    if (m_def.nFlags & SControlDef::eFlagTextRule) {
      CString text;
      // The rule sees the text made from the state set just above, so it must run after it: "1",
      // "0", or empty for several values.
      GetValueText(text);
      m_bHighlighted = MatchControlRule(text, m_def.rule.nCompare, m_def.rule.strCompare);
    }
  } else if (HasConditions() || (m_def.nFlags & SControlDef::eFlagHideEmpty)) {
    ModifyFlags(0, kFlagHidden);
  }
}

bool CRKControlBool::StoreValue() {
  // False here and below means that nothing was written.
  if (m_nEditState != eEditChanged && m_nEditState != eEditKept) return false;
  CRKControlContainerWnd* container = GetContainer();
  VXMetabase::CTagValues* values = container ? container->GetDisplayValues() : nullptr;
  if (!values) return false;
  if (m_nState == eStateNone) {
    values->RemoveValues(m_def.nTagID, true, nullptr);
    return true;
  }
  VXMetabase::STagValue value(m_def.nTagID);
  value.value = VXLangString(CString(), m_nState == eStateSet ? u"1" : u"0");
  value.flags = VXMetabase::eValueUpdate;
  values->SetValue(value, true);
  return true;
}

bool CRKControlBool::GetValueText(CString& strText) {
  strText = m_nState == eStateSet ? u"1" : m_nState == eStateCleared ? u"0" : u"";
  return true;
}

void CRKControlBool::DrawBackground(CDC* pDC) {
  CRKMBControl::DrawBackground(pDC);
  DrawDecorations(pDC);
  const CRKControlContainerWnd* container = GetContainer();
  if (!pDC || !container) return;
  CRect value = GetRect();
  value.left += container->GetLabelWidth() + 2;
  value.DeflateRect(2, 2);
  pDC->FillSolidRect(value, GetBackColor());
  VXPIP* strip = Strip();
  if (!strip) return;
  // No value and cleared share the empty image; only the alpha, 64 against 255, tells them apart.
  const int slice = m_nState == eStateSet ? kSliceTicked : kSliceEmpty;
  const BYTE alpha = m_nState == eStateNone ? kControlBoolFaded : 255;
  // Centres the image: a value part 24 high and a strip 16 high leave 4 pixels above it.
  const int y = value.top + (value.Height() - strip->Height()) / 2;
  strip->AlphaBlendSlice(pDC, slice, ControlBoolItemWidth(strip), value.left + 2, y, alpha, true);
}
