// CFCPRLI: the rating and label filter panel (see FCPRLI.h; its window is
// in FilterRLIWnd.cpp).
#include "src/app/filterpanel/FCPRLI.h"

#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryRLI.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filterpanel/FilterRLIWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"

namespace {

// The engine's events that change the files of a mark's collection: a
// collection recalculated, a label set on files, a label removed.
constexpr UINT kRLIPanelCollectionRecalc = 400, kRLIPanelLabelSet = 602, kRLIPanelLabelCleared = 603;

// Looks the filter up on each call instead of keeping a pointer, so a changed active query is
// picked up. Null when the container, the query or a filter of this type is missing, and callers
// test for that.
CRKQueryRLI* RLIPanelFilter(CFilterContainerBase* container) {
  CRKQuery* query = container ? container->GetActiveQuery() : nullptr;
  return query ? dynamic_cast<CRKQueryRLI*>(query->GetQuery(CRKQueryBase::eQueryRLI)) : nullptr;
}

// The state button of a stored item's kind; -1 for none.
int RLIPanelStateKind(const CRKQueryRLI::SItem& item) {
  // Rating items share one item type, so the value picks the button: 1 gives 0 and 5 gives 4,
  // while 0 or 6 gives -1. The cast cuts off fractions, so 3.7 counts as 3. Other types are found
  // through the state table, whose rating and zero entries are skipped.
  if (item.Type == CRKQueryRLI::eItemRating) {
    const int rating = static_cast<int>(item.Value);
    return rating >= 1 && rating <= 5 ? rating - 1 : -1;
  }
  for (int i = 0; i < CFilterRLIWnd::kStateCount; ++i) {
    const CFilterRLIWnd::SStateKind& state = CFilterRLIWnd::StateKinds()[i];
    if (state.ItemKind != 0 && state.ItemKind != CRKQueryRLI::eItemRating &&
        static_cast<int>(state.ItemKind) == item.Type)
      return static_cast<int>(state.Kind);
  }
  return -1;
}

// A label item with an empty text stands for files without a label and maps to that button. Other
// labels are found by their text, and null means no button matches.
CFilterRLIWnd::SRLIButton* RLIPanelButtonOf(CFilterRLIWnd& wnd, const CRKQueryRLI::SItem& item) {
  if (item.Type == CRKQueryRLI::eItemLabel) {
    if (item.Text.IsEmpty()) return wnd.FindButton(CFilterRLIWnd::eKindNoLabel);
    return wnd.FindButton(CFilterRLIWnd::eKindLabel, &item.Text);
  }
  const int kind = RLIPanelStateKind(item);
  return kind < 0 ? nullptr : wnd.FindButton(static_cast<UINT>(kind));
}

// All wins over Any, Invert is kept and other bits are dropped: All, Any and Invert together
// become All and Invert. Loading and applying both go through here, so window and filter use the
// same form.
DWORD RLIPanelFlags(DWORD flags) {
  return ((flags & CFilterRLIWnd::eFlagAll) ? CFilterRLIWnd::eFlagAll : (flags & CFilterRLIWnd::eFlagAny)) |
         (flags & CFilterRLIWnd::eFlagInvert);
}

// The filter item kind a state button stands for; 0 for the reset button.
UINT RLIPanelItemKind(UINT kind) {
  for (int i = 0; i < CFilterRLIWnd::kStateCount; ++i)
    if (CFilterRLIWnd::StateKinds()[i].Kind == kind) return CFilterRLIWnd::StateKinds()[i].ItemKind;
  return 0;
}

// The checked buttons as the filter's items, state buttons first.
std::vector<CRKQueryRLI::SItem> RLIPanelItems(CFilterRLIWnd& wnd) {
  std::vector<CRKQueryRLI::SItem> items;
  // A checked button whose item kind is 0, such as the reset button, adds no item.
  for (const CFilterRLIWnd::SRLIButton& record : wnd.StateButtons()) {
    const UINT itemKind = RLIPanelItemKind(record.Kind);
    if (record.Button && record.Button->IsChecked() && itemKind != 0)
      items.emplace_back(static_cast<int>(itemKind), record.Value);
  }
  for (const CFilterRLIWnd::SRLIButton& record : wnd.LabelButtons())
    if (record.Button && record.Button->IsChecked()) items.emplace_back(CRKQueryRLI::eItemLabel, 0.0, record.Text);
  return items;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFCPRLI, CFilterContainerPanel)
ON_WM_CREATE()
ON_WM_TIMER()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFCPRLI::CFCPRLI(CFilterContainerBase* container)
    : CFilterContainerPanel(kPanelId, kFilterId, container, u"RLI"), m_wnd(std::make_unique<CFilterRLIWnd>()) {}

// The window goes first, and its child window with it, while the object in m_wnd still exists.
// Members are released only after this body has run.
CFCPRLI::~CFCPRLI() {
  if (GetSafeHwnd()) DestroyWindow();
}

int CFCPRLI::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CFilterContainerPanel::OnCreate(lpCreateStruct) == -1) return -1;
  if (m_container) {
    const SFilterContainerPalette& palette = m_container->GetPalette();
    // Colours and owner are set before Create, so the window has both when it is made.
    m_wnd->SetColors(palette.PanelBack, palette.Text, palette.Accent);
  }
  m_wnd->SetOwner(this);
  // Here the hosted window is essential: if it can't be created, the panel's own creation fails
  // too.
  if (!m_wnd->Create(this, kWindowId)) return -1;
  VXRMDialogData data;
  if (CRKResManager* resources = CRKResManager::Instance();
      resources && resources->DialogLoad(u"VXRMDLG_FILTERPANEL_RLI", data))
    SetCaption(data.Caption());
  SetEnabled(m_enabled);
  RecalcLayout();
  return 0;
}

// The window's needed height follows its width: the container lays the
// panels out again when it changed.
void CFCPRLI::RecalcLayout() {
  CFilterContainerPanel::RecalcLayout();
  if (!GetSafeHwnd() || !m_wnd->GetSafeHwnd()) return;
  CRect client;
  GetClientRect(&client);
  m_wnd->MoveWindow(0, m_captionHeight, client.Width(), std::max<int>(0, client.Height() - m_captionHeight));
  // The buttons must be laid out at the new width before the needed height is read, as that height
  // depends on the width.
  m_wnd->RecalcLayout();
  const int needed = m_wnd->GetNeededHeight();
  // Stops the layout from looping, since the container's relayout can call back into this method.
  // If a narrower panel raises the need from 60 to 84, 84 is stored and the container is asked
  // once; a nested call ends here. A width of 0 is skipped without storing, so the first real
  // width still counts.
  if (needed == m_laidOutHeight || m_relayout || !m_container || client.Width() <= 0) return;
  m_laidOutHeight = needed;
  // A collapsed panel shows no buttons, so the new height is only remembered.
  if (m_collapsed) return;
  m_relayout = true;
  m_container->RecalcLayout(true);
  m_relayout = false;
}

CSize CFCPRLI::GetSize() {
  CSize size = CFilterContainerPanel::GetSize();
  if (!m_collapsed) size.cy += m_wnd->GetNeededHeight();
  return size;
}

void CFCPRLI::LoadFromQuery() {
  CRKQueryRLI* filter = RLIPanelFilter(m_container);
  if (!filter) return;
  // The enabled state is taken over even before the button window exists; the buttons need that
  // window and follow after the check.
  SetChecked(filter->Enabled());
  if (!m_wnd->GetSafeHwnd()) return;
  // The loop below only sets checks, so the old ones must be cleared first.
  m_wnd->ClearChecks();
  m_wnd->SetFlags(RLIPanelFlags(filter->Params().Flags));
  for (const CRKQueryRLI::SItem& item : filter->Params().Items)
    if (CFilterRLIWnd::SRLIButton* record = RLIPanelButtonOf(*m_wnd, item)) {
      record->Button->SetChecked(true);
      record->Button->Invalidate(FALSE);
    }
}

void CFCPRLI::ApplyToQuery() {
  CRKQueryRLI* filter = RLIPanelFilter(m_container);
  if (!filter || !m_wnd->GetSafeHwnd()) return;
  // Starts from a copy of the filter's parameters, so whatever is neither flags nor items keeps
  // its value. Without a window the method has returned already, so a missing window can't empty
  // the filter.
  CRKQueryRLI::SParams params = filter->Params();
  params.Flags = RLIPanelFlags(m_wnd->GetFlags());
  params.Items = RLIPanelItems(*m_wnd);
  filter->SetParams(params);
}

void CFCPRLI::OnAppEvent(const SAppEvent& event) {
  // The container has taken the new colours before its panels hear the change.
  if (event.m_nType == eAppEventSettingsChanged && m_container) {
    const SFilterContainerPalette& palette = m_container->GetPalette();
    m_wnd->SetColors(palette.PanelBack, palette.Text, palette.Accent);
    return;
  }
  const VXEvent* engineEvent = event.m_pEvent;
  if (event.m_nType != eAppEventEngine || !engineEvent || engineEvent->Major() != CRKEngine5::kEventGroup) return;
  const UINT code = engineEvent->Minor();
  if (code == kRLIPanelCollectionRecalc || code == kRLIPanelLabelSet || code == kRLIPanelLabelCleared) {
    // Setting a timer with the same ID restarts its wait, so a burst of events leads to one reset.
    // Events at 0, 400 and 900 ms reset the results at about 1900 ms.
    if (GetSafeHwnd()) ::SetTimer(m_hWnd, kResultsTimer, kResultsDelayMs, nullptr);
  } else if (code == CRKEngine5::kEventLabelDefs) {
    RebuildButtons();
  }
}

void CFCPRLI::RebuildButtons() {
  if (!m_wnd->GetSafeHwnd()) return;
  // The order matters: new buttons start without the filter's checks, LoadFromQuery sets them, and
  // only then can the checked buttons be read back and compared with the stored items.
  m_wnd->BuildButtons();
  LoadFromQuery();
  CRKQueryRLI* filter = RLIPanelFilter(m_container);
  if (!filter) return;
  // A label that went with its definition must not keep filtering unseen.
  const std::vector<CRKQueryRLI::SItem> shown = RLIPanelItems(*m_wnd);
  CRKQueryRLI::SParams stored = filter->Params();
  CRKQueryRLI::SParams now = stored;
  now.Items = shown;
  // If the filter holds the labels Red and Blue and Blue's definition is gone, only Red is read
  // back, so the panel is marked as modified. The filter itself is not written here.
  if (now != stored) SetModified(true);
  // Forces RecalcLayout to treat the height as changed, so the container lays the panels out again
  // even if the new buttons need the same height.
  m_laidOutHeight = -1;
  RecalcLayout();
}

void CFCPRLI::OnTimer(UINT_PTR nIDEvent) {
  // A window timer repeats until it is killed, so the panel's own timer is stopped on its first
  // tick. Other IDs belong to the base.
  if (nIDEvent != kResultsTimer) {
    CFilterContainerPanel::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kResultsTimer);
  CRKQuery* query = m_container ? m_container->GetActiveQuery() : nullptr;
  if (query) query->ResetResults();
}

// The panel doesn't keep the focus but passes it to its caption, if that has a window.
void CFCPRLI::OnSetFocus(CWnd*) {
  if (CFCPanelBaseCaptionWnd* caption = GetCaptionWnd(); caption && caption->GetSafeHwnd()) caption->SetFocus();
}

LRESULT CFCPRLI::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFilterRLIWndMsg)) {
    // Notifications up to eNotifyOptions mark the panel as modified. Higher ones are swallowed as
    // well and don't reach the base.
    if (wParam <= CFilterRLIWnd::eNotifyOptions) SetModified(true);
    return 0;
  }
  return CFilterContainerPanel::WindowProc(message, wParam, lParam);
}
