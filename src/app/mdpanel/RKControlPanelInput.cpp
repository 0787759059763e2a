// The values, mouse and keyboard input, label-column split drag, edit-mode
// column and commit validation of CRKControlPanel (see RKControlPanel.h).
//
// S, the label width, is the container's: the hint zone runs from 8 to
// 32, the label to S - 20, the edit-mode column from S - 20 to S (clicks
// from S - 40 on go to it), the value from S on.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/metabase/TagValidator.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "gui/VXGUIWndHelper.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKMBControl.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "ui/Dialogs.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/XTPToolTip.h"

namespace {

// In pixels: a press and release closer together than this is a click on the label, not a drag of
// the split.
constexpr int kPanelInputDragThreshold = 6;
constexpr int kPanelInputLeastLabel = 40;
// Limits of the label width as a share of the panels' width. The layout stores this share and not
// pixels, so it survives a change of width.
constexpr double kPanelInputLeastRatio = 0.1, kPanelInputMostRatio = 0.9;

// The application event of changed settings.
constexpr int kPanelInputSettingsChanged = 3;

double PanelInputClampRatio(double ratio) { return std::clamp(ratio, kPanelInputLeastRatio, kPanelInputMostRatio); }

}  // namespace

// ---- values

void CRKControlPanel::OnAppEvent(const SAppEvent& event) {
  for (const auto& control : m_controls) control->OnAppEvent(event);
  // The controls hear of the event first. The tool tip context is refreshed only for changed
  // settings.
  if (event.m_nType == kPanelInputSettingsChanged) UpdateToolTips();
}

void CRKControlPanel::OnSettingsChanged() {
  for (const auto& control : m_controls) control->OnSettingsChanged();
}

void CRKControlPanel::LoadValues(bool bKeepEditStates) {
  // An open editor is cancelled before its control is given a new value.
  EndEdit(true);
  const bool readOnly = m_pContainer && m_pContainer->IsReadOnly();
  for (const auto& control : m_controls) {
    // The first argument is cleared and the second set, so the flag follows the container both
    // ways: a control locked for a read-only file is unlocked for the next one.
    control->ModifyFlags(CRKControlBase::eFlagReadOnly, readOnly ? DWORD{CRKControlBase::eFlagReadOnly} : 0u);
    control->LoadValue();
    // Comes after LoadValue, so that whatever state loading leaves behind is reset too. With
    // bKeepEditStates the user's marks stay.
    if (!bKeepEditStates) control->SetEditState(CRKControlBase::eEditUnchanged);
  }
  InvalidateLayout();
  RecalcLayout();
  if (GetSafeHwnd()) Invalidate(FALSE);
}

bool CRKControlPanel::StoreValues() {
  bool stored = false;
  // StoreValue stands on the left of || on purpose: the other way round, the first success would
  // skip storing the remaining controls.
  for (const auto& control : m_controls) stored = control->StoreValue() || stored;
  return stored;
}

bool CRKControlPanel::IsModified() {
  return std::any_of(m_controls.begin(), m_controls.end(), [](const auto& control) { return control->IsModified(); });
}

void CRKControlPanel::ResetEditStates() {
  EndEdit(true);
  for (const auto& control : m_controls) control->SetEditState(CRKControlBase::eEditUnchanged);
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// Mode 0 finds the first control that is not read-only, 1 the last, 2 the one before pControl and
// 3 the one after. With three controls and the middle one read-only, mode 3 from the first gives
// the third. Null means there is none, or the mode is unknown.
CRKMBControl* CRKControlPanel::FindFocusable(int nMode, CRKMBControl* pControl) const {
  const int count = GetControlCount();
  const auto counts = [&](int i) { return !m_controls[static_cast<size_t>(i)]->IsReadOnly(); };
  if (nMode == 0 || nMode == 1) {
    for (int n = 0; n < count; ++n) {
      const int i = nMode == 0 ? n : count - 1 - n;
      if (counts(i)) return GetControl(i);
    }
    return nullptr;
  }
  // The neighbour modes need at least two controls, so a lone control is never its own neighbour.
  if ((nMode != 2 && nMode != 3) || count < 2) return nullptr;
  const int step = nMode == 3 ? 1 : -1;
  int from = -1;
  for (int i = 0; i < count; ++i)
    if (GetControl(i) == pControl) from = i;
  // Past either end, or from a control not here, the search goes on from
  // the other end, so the given control itself can be the answer.
  int i = from < 0 ? (step > 0 ? 0 : count - 1) : from + step;
  // Runs count steps at the most, so a section whose controls are all read-only ends the search
  // instead of circling.
  for (int n = 0; n < count; ++n, i += step) {
    if (i >= count) i = 0;
    if (i < 0) i = count - 1;
    if (counts(i)) return GetControl(i);
  }
  return nullptr;
}

// ---- mouse

void CRKControlPanel::FocusRow(CRKMBControl* pControl) {
  // A row that has the mark already is left alone. Otherwise the old mark goes before the new one
  // is set, which keeps it to one row.
  if (pControl->HasFocusMark()) return;
  ClearFocus(true);
  pControl->SetFocusMark(true);
}

void CRKControlPanel::ShowInfoPopup(LPCWSTR lpszResID) {
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowInfoPopupAtCentre(*this, lpszResID, true, true);
}

bool CRKControlPanel::CanStartSplit(CRKMBControl* pControl) {
  // A label above its value has no label column beside it, so there is no split to drag on such a
  // row.
  return pControl && pControl->HasEditState() && !(pControl->GetDef().nFlags & SControlDef::eFlagLabelAbove);
}

// The ratio belongs to the container's working layout and not to this section. Without a layout,
// reads give the default and SetLayoutRatio does nothing.
double CRKControlPanel::GetLayoutRatio() const {
  const CRKPanelLayout* layout = m_pContainer ? m_pContainer->GetWorkingLayout() : nullptr;
  return layout ? layout->m_dRatio : CRKPanelLayout::kDefaultRatio;
}

void CRKControlPanel::SetLayoutRatio(double dRatio) {
  if (CRKPanelLayout* layout = m_pContainer ? m_pContainer->GetWorkingLayout() : nullptr) layout->m_dRatio = dRatio;
}

void CRKControlPanel::EndSplitDrag() {
  m_bDragging = false;
  // Released only if this window holds the capture, so that another window's is not taken away.
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CRKControlPanel::RestoreSplitRatio() {
  SetLayoutRatio(PanelInputClampRatio(m_dDragRatio));
  if (!m_pContainer) return;
  // Twice: the panels' heights follow the label width, and the label width
  // the panels' scroll bar.
  m_pContainer->RecalcLayout(false);
  m_pContainer->RecalcLayout(false);
}

void CRKControlPanel::OnLButtonDown(UINT nFlags, CPoint point) {
  // The editor is closed and its value kept before the hit test, so the click works on the
  // finished rows.
  EndEdit(false);
  SetFocus();
  CRKMBControl* control = HitTest(point);
  if (!control) return;
  FocusRow(control);
  if (control->OnLButtonDown(nFlags, point)) {
    // A control that took the press and left the capture with this window gets the moves and the
    // release as well, even when the pointer has left its row.
    if (::GetCapture() == m_hWnd) m_pPressedControl = control;
    return;
  }
  if (control->GetFlags() & CRKControlBase::eFlagWarnUnsafe) ShowInfoPopup(u"VXR_INFOPOPUP_MDPANEL_WARNUNSAFE");
  if (m_pContainer) m_pContainer->EndEditing(false);
  control->SetFocusMark(true);
  const int S = m_pContainer ? m_pContainer->GetLabelWidth() : 0;
  if (!(control->GetDef().nFlags & SControlDef::eFlagLabelAbove)) {
    // With S = 200 on a row with its label beside it, a press left of 160 starts a drag, 160 to
    // 199 goes to the edit-mode column, which answers from 180 on, and 200 and beyond edits the
    // value. A row with its label above skips all this and edits at any x.
    if (point.x < S - 40 && CanStartSplit(control)) {
      ::SetCapture(m_hWnd);
      m_bDragging = true;
      // The state at the press is kept: Escape goes back to the ratio, and DragTo measures from
      // the position and label width.
      m_dDragRatio = GetLayoutRatio();
      m_nDragX = point.x;
      m_nDragY = point.y;
      m_nDragLabelWidth = S;
      return;
    }
    if (point.x < S) {
      OnEditModeClick(nFlags, point);
      return;
    }
  }
  if (!control->IsReadOnly()) {
    m_pActiveControl = control;
    // Posted, so the editor opens after this mouse message has been dealt with. The control is
    // remembered until then.
    PostMessage(kMsgBeginEdit, 0, 0);
  } else if (CRKControlContainerWnd::IsProtectedTag(control)) {
    ShowInfoPopup(u"VXR_INFOPOPUP_MDPANEL_WARNMAPPED");
  }
  Invalidate(FALSE);
}

LRESULT CRKControlPanel::OnBeginEditMessage(WPARAM, LPARAM) {
  // The pointer may have been cleared between posting and arrival. A control that refuses to edit
  // does not stay the active one.
  if (m_pActiveControl && !m_pActiveControl->BeginEdit()) m_pActiveControl = nullptr;
  return 0;
}

void CRKControlPanel::OnLButtonUp(UINT nFlags, CPoint point) {
  if (CRKMBControl* pressed = m_pPressedControl) {
    // Cleared before the call, so that anything the control sets off finds no pressed control
    // left.
    m_pPressedControl = nullptr;
    pressed->OnLButtonUp(nFlags, point);
    return;
  }
  if (!m_bDragging) {
    if (CRKMBControl* control = HitTest(point)) control->OnLButtonUp(nFlags, point);
    return;
  }
  EndSplitDrag();
  // A move of 5 pixels to either side stores nothing. From 6 on the last position is applied and
  // the layout is stored.
  if (std::abs(point.x - m_nDragX) < kPanelInputDragThreshold || !m_pContainer) return;
  DragTo(point.x);
  m_pContainer->StoreCurrentLayout(CString());
}

void CRKControlPanel::OnMouseMove(UINT, CPoint point) {
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  // The request lasts for one WM_MOUSELEAVE, so it is renewed on each move.
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hWnd;
  ::TrackMouseEvent(&track);
  if (m_bDragging && point.x != m_nDragX) DragTo(point.x);
  // Nothing is hot during a split drag, and a pressed control keeps the pointer to itself. All
  // others get null, which ends their hot state.
  CRKMBControl* hit = m_bDragging ? nullptr : m_pPressedControl ? m_pPressedControl : HitTest(point);
  for (int k = 0; k < GetControlCount(); ++k)
    if (CRKMBControl* control = GetControl(k)) control->TrackHot(control == hit ? &point : nullptr);
}

void CRKControlPanel::DragTo(int x) {
  if (!m_pContainer) return;
  const int W = m_pContainer->GetPanelsWidth();
  if (W <= 0) return;
  // Measured from the press and not from the last move, so rounding does not add up. With W = 400,
  // a label of 160 and a pointer gone from 100 to 150, p is 210 and the ratio 0.525.
  int p = m_nDragLabelWidth + (x - m_nDragX);
  p = std::min(p, static_cast<int>(std::floor(0.9 * W)));
  // Applied after the upper limit, so in very narrow panels the least label wins: W = 40 gives 36,
  // then 40, and the ratio 1.0 is finally held to 0.9.
  p = std::max(p, kPanelInputLeastLabel);
  SetLayoutRatio(PanelInputClampRatio(static_cast<double>(p) / W));
  m_pContainer->RecalcLayout(false);
}

void CRKControlPanel::OnMouseLeave() {
  // Only the ratio goes back. The drag itself stays on, so a pointer that returns picks up the
  // split again.
  if (m_bDragging && GetLayoutRatio() != m_dDragRatio) RestoreSplitRatio();
  for (int k = 0; k < GetControlCount(); ++k)
    if (CRKMBControl* control = GetControl(k)) control->TrackHot(nullptr);
}

BOOL CRKControlPanel::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  const int S = m_pContainer ? m_pContainer->GetLabelWidth() : 0;
  if (m_bDragging || (point.x < S - 40 && CanStartSplit(HitTest(point)))) {
    ::SetCursor(::LoadCursorW(nullptr, point.x >= 32 ? IDC_SIZEWE : IDC_ARROW));
    return TRUE;
  }
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CRKControlPanel::OnLButtonDblClk(UINT nFlags, CPoint point) {
  SetFocus();
  CRKMBControl* control = HitTest(point);
  if (!control) return;
  FocusRow(control);
  if (control->OnLButtonDblClk(nFlags, point)) return;
  const int S = m_pContainer ? m_pContainer->GetLabelWidth() : 0;
  if (point.x < S) OnEditModeClick(nFlags, point);
  else if (!control->IsReadOnly()) BeginEdit(control, 0);
}

void CRKControlPanel::OnRButtonDown(UINT nFlags, CPoint point) {
  SetFocus();
  CRKMBControl* control = HitTest(point);
  if (!control) return;
  // The row under the pointer gets the focus mark first, because the copy, query and browser
  // commands work on the focused control.
  FocusRow(control);
  control->OnRButtonDown(nFlags, point);
}

void CRKControlPanel::OnRButtonDblClk(UINT nFlags, CPoint point) {
  SetFocus();
  CRKMBControl* control = HitTest(point);
  if (!control) return;
  FocusRow(control);
  control->OnRButtonDblClk(nFlags, point);
}

void CRKControlPanel::OnRButtonUp(UINT nFlags, CPoint point) {
  if (CRKMBControl* control = HitTest(point)) control->OnRButtonUp(nFlags, point);
}

bool CRKControlPanel::OnEditModeClick(UINT, CPoint point) {
  const int S = m_pContainer ? m_pContainer->GetLabelWidth() : 0;
  // With S = 200 the column is 180 to 199. False means the click lay outside it; inside, the
  // answer is true even when nothing changes.
  if (point.x < S - 20 || point.x >= S) return false;
  CRKMBControl* control = HitTest(point);
  if (!control || (control->GetFlags() & CRKControlBase::eFlagNoStateIcon)) return true;
  if (control->IsReadOnly()) {
    MessageBeep(MB_OK);
    return true;
  }
  control->ToggleEditState();
  // Switching the mark off drops the typed text: the control shows the loaded value again, whose
  // height may differ.
  if (control->GetEditState() == CRKControlBase::eEditUnchanged) {
    control->LoadValue();
    InvalidateLayout();
  }
  Invalidate(FALSE);
  return true;
}

// ---- keyboard and focus

UINT CRKControlPanel::OnGetDlgCode() { return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS; }

void CRKControlPanel::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CRKMBControl* focused = GetFocusedControl();
  // The focused control has first say. A key it handles goes no further, so Home or Space can mean
  // something else inside it.
  if (focused && focused->OnKeyDown(nChar, nRepCnt, nFlags)) return;
  switch (nChar) {
    case VK_TAB:
      if (focused) {
        // The container moves the focus, since the next control may lie in another section. With
        // no focused control here, the section marks its own first editable one.
        if (m_pContainer) m_pContainer->MoveFocus(::GetKeyState(VK_SHIFT) < 0 ? 3 : 2);
      } else if (CRKMBControl* first = FindFocusable(0, nullptr)) {
        first->SetFocusMark(true);
        Invalidate(FALSE);
      }
      break;
    case VK_ESCAPE:
      // The drag is ended before the ratio is put back, so moves that follow cannot change it
      // again.
      if (m_bDragging) {
        EndSplitDrag();
        RestoreSplitRatio();
      }
      break;
    case VK_SPACE:
    case VK_F2:
      if (focused) BeginEdit(focused, 0);
      break;
    case VK_HOME:
      if (m_pContainer) m_pContainer->MoveFocus(0);
      break;
    case VK_END:
      if (m_pContainer) m_pContainer->MoveFocus(1);
      break;
    default:
      break;
  }
}

void CRKControlPanel::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  // pNewWnd is null when the focus goes to another application, and the helper then gets a null
  // handle.
  if (!VXGUIWndHelper::HasFocusRecurse(m_hWnd, pNewWnd ? pNewWnd->GetSafeHwnd() : nullptr)) ClearFocus(true);
}

void CRKControlPanel::OnCancelMode() {
  CWnd::OnCancelMode();
  EndEdit(true);
}

void CRKControlPanel::OnDestroy() {
  // Before the base class, while the window and any editor in it still exist.
  EndEdit(true);
  CWnd::OnDestroy();
}

// ---- what the controls report

LRESULT CRKControlPanel::OnControlMessage(WPARAM wParam, LPARAM lParam) {
  // The message carries the control's number and not a pointer, so one that arrives for an unknown
  // control is ignored.
  CRKMBControl* control = FindControl(static_cast<int>(lParam));
  if (!control) return 0;
  switch (wParam) {
    case CRKMBControl::eMsgChanged:
      InvalidateLayout();
      // Only the first change sets the mark; a state other than unchanged is kept.
      if (control->GetEditState() == CRKControlBase::eEditUnchanged) control->SetEditState(CRKControlBase::eEditChanged);
      Invalidate(FALSE);
      break;
    case CRKMBControl::eMsgCommit:
      // Ending the edit with its value comes first, because ValidateCommit reads the text back
      // from the control. Cancel passes true and drops it.
      EndEdit(false);
      ValidateCommit(control);
      break;
    case CRKMBControl::eMsgCancel:
      EndEdit(true);
      break;
    default:
      break;
  }
  return 0;
}

void CRKControlPanel::ValidateCommit(CRKMBControl* pControl) {
  VXMetabase* metabase = m_pContainer ? m_pContainer->GetMetabase() : nullptr;
  VXMetabase::STag tag;
  CString text;
  // An untouched value, an unknown tag or a control without a text is accepted without a check.
  if (!pControl->IsModified() || !metabase || !metabase->GetTag(pControl->GetTagID(), tag, nullptr, true) ||
      !pControl->GetValueText(text))
    return;
  // A value list shows names: the validator checks the stored key.
  CString key;
  // If a list names the keys 1 and 2 "Low" and "High", the text "High" is checked as 2. String
  // tags, and text with no key, are checked as typed.
  if (!tag.valueNames.empty() && tag.dtype != VXMetabase::STag::eString &&
      tag.MapValue(text, m_pContainer->GetDisplayLanguage(), key))
    text = key;
  if (!CTagValidator(metabase).Validate(text, tag)) {
    MessageBeep(MB_OK);
    // A rejected text is replaced by the loaded value, and the rows are laid out again for it.
    pControl->LoadValue();
    InvalidateLayout();
    RecalcLayout();
    Invalidate(FALSE);
    return;
  }
  // Without linked tags the value just waits in the control until StoreValues.
  if (tag.links.empty()) return;
  // The linked tags show what this value makes of them at once.
  pControl->StoreValue();
  for (const auto& control : m_controls) {
    const bool linked = std::any_of(tag.links.begin(), tag.links.end(),
                                    [&](const auto& link) { return link.target == control->GetTagID(); });
    if (!linked || control.get() == pControl) continue;
    control->LoadValue();
    // They now show what was loaded, not something the user typed, so they must not count as
    // changed.
    control->SetEditState(CRKControlBase::eEditUnchanged);
  }
  InvalidateLayout();
  RecalcLayout();
  Invalidate(FALSE);
}

// ---- tool tips

void CRKControlPanel::UpdateToolTips() {
  // Made once and then reused: a later settings change sets up the same context again.
  if (!m_pToolTipContext) m_pToolTipContext = std::make_unique<CXTPToolTipContext>();
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CAppSettings* settings = app ? app->GetAppSettings() : nullptr)
    settings->InitToolTipContext(m_pToolTipContext.get(), false);
}

bool CRKControlPanel::GetToolTipAt(CPoint point, CRect& rect, CString& strText) const {
  CRKMBControl* control = HitTest(point);
  if (!control) return false;
  const int S = m_pContainer ? m_pContainer->GetLabelWidth() : 0;
  const CRect row = control->GetRect();
  const SControlDef& def = control->GetDef();
  // With S = 200 the hint covers x below 32, the tag key 32 to 179 and the state text 180 to 199.
  // From 200 on there is no tip.
  if (point.x < 32) {
    // A row without a hint shows nothing here and does not fall back on the tag key.
    if (def.strHint.IsEmpty()) return false;
    rect.SetRect(8, row.top, 32, row.bottom);
    strText.Format(u"%s\r\n\r\n%s", def.strHint.GetString(), def.strTagKey.GetString());
  } else if (point.x < S - 20) {
    rect.SetRect(8, row.top, S, row.bottom);
    strText = def.strTagKey;
  } else if (point.x < S) {
    if (control->GetFlags() & CRKControlBase::eFlagNoStateIcon) return false;
    const char16_t* id = u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_INACTIVE";
    // The order is the priority: an unsafe tag warns even when it has been modified, and a
    // protected one is named as such before plain read-only. Inactive is what remains.
    if (control->GetFlags() & CRKControlBase::eFlagWarnUnsafe) id = u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_WARNUNSAFE";
    else if (CRKControlContainerWnd::IsProtectedTag(control)) id = u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_MAPPED";
    else if (control->IsModified()) id = u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_ACTIVE";
    else if (control->IsReadOnly()) id = u"VXR_MDCONTAINER_PANEL_TT_EDITMODE_READONLY";
    rect.SetRect(S - 20, row.top, S, row.bottom);
    strText = CRKResManager::Instance()->GetString(id);
  } else {
    return false;
  }
  return !strText.IsEmpty();
}

INT_PTR CRKControlPanel::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  CRect rect;
  CString text;
  CRKMBControl* control = HitTest(point);
  // -1 tells the framework that there is no tool at this point. Otherwise the control's number
  // marks the row, so moving to another row counts as another tool.
  if (!control || !GetToolTipAt(point, rect, text)) return -1;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, rect, control->GetControlID(), text);
  return control->GetControlID();
}

BOOL CRKControlPanel::PreTranslateMessage(MSG* pMsg) {
  if (m_pToolTipContext) m_pToolTipContext->FilterToolTipMessage(this, pMsg);
  // A hot key that is handled ends here and does not reach the controls as a key press. The tool
  // tips have seen the message before that.
  if (m_pHotKeys && m_pHotKeys->TranslateAcceleratorW(m_hWnd, pMsg, true, true, nullptr)) return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}
