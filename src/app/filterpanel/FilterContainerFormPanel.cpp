// CFilterContainerFormPanel: the common wrapper of the form panels (see
// FilterContainerFormPanel.h).
#include "src/app/filterpanel/FilterContainerFormPanel.h"

#include <algorithm>

#include "engine/query/RKQuery.h"
#include "src/app/filterpanel/FilterContainerFormView.h"

// Hosts a single form below the caption and passes layout, query loads, query writes, events and
// the filter switch on to it. OnCreate builds the form through NewForm; until then, or when
// creation fails, the panel behaves as a bare caption. Size and query transfer need just the form
// object, while layout, events and switching the filter also need the form's window.
BEGIN_MESSAGE_MAP(CFilterContainerFormPanel, CFilterContainerPanel)
ON_WM_CREATE()
END_MESSAGE_MAP()

CFilterContainerFormPanel::~CFilterContainerFormPanel() {
  if (GetSafeHwnd()) DestroyWindow();
}

int CFilterContainerFormPanel::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CFilterContainerPanel::OnCreate(lpCreateStruct) == -1) return -1;
  m_form = NewForm();
  if (m_form && !m_form->CreateForm(this)) {
    // A view that never had a window does not delete itself.
    delete m_form;
    m_form = nullptr;
  }
  if (m_form) m_form->SetOwner(this);
  // Must follow the form's creation: SetEnabled switches the query's filter only once the form has
  // its window, so this call carries the panel's initial state into the query.
  SetEnabled(m_enabled);
  return 0;
}

bool CFilterContainerFormPanel::HasFormWindow() const { return m_form && m_form->GetSafeHwnd(); }

void CFilterContainerFormPanel::RecalcLayout() {
  CFilterContainerPanel::RecalcLayout();
  if (!GetSafeHwnd() || !HasFormWindow()) return;
  CRect client;
  GetClientRect(&client);
  // A client no higher than the caption, 24 against 24 say, gives the form height 0, not a
  // negative one.
  m_form->MoveWindow(0, m_captionHeight, client.Width(), std::max<int>(0, client.Height() - m_captionHeight));
}

// A form without a template leaves only the caption.
CSize CFilterContainerFormPanel::GetSize() {
  CSize size = CFilterContainerPanel::GetSize();
  if (m_collapsed || !m_form) return size;
  const CSize form = m_form->GetTemplateSize();
  size.cy += form.cy;
  size.cx = std::max<int>(kMinExpandedWidth, form.cx);
  return size;
}

void CFilterContainerFormPanel::LoadFromQuery() {
  CFilterContainerPanel::LoadFromQuery();
  if (m_form) m_form->LoadFromQuery();
}

void CFilterContainerFormPanel::ApplyToQuery() {
  if (m_form) m_form->ApplyToQuery();
}

void CFilterContainerFormPanel::OnAppEvent(const SAppEvent& event) {
  if (HasFormWindow()) m_form->OnAppEvent(event);
}

void CFilterContainerFormPanel::SetEnabled(bool enabled) {
  CFilterContainerPanel::SetEnabled(enabled);
  CRKQuery* query = m_container ? m_container->GetActiveQuery() : nullptr;
  // A checked panel whose form reports its filter unusable still has the filter switched off in
  // the query.
  if (HasFormWindow() && query)
    query->EnableQuery(static_cast<CRKQueryBase::EQueryID>(m_filterId), enabled && IsFilterUsable());
}

bool CFilterContainerFormPanel::IsFilterUsable() { return !HasFormWindow() || m_form->IsFilterUsable(); }
