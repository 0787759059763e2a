#pragma once
// The filter a form edits: the filter of its hosting panel's filter id in
// the container's active query, as the form's filter class. Null without a
// panel, a container, a query or that filter.
#include "engine/query/RKQuery.h"
#include "src/app/filterpanel/FilterContainerPanel.h"

template <class TFilter>
TFilter* FilterFormFilterOf(const CFilterContainerPanel* panel) {
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  CRKQuery* query = container ? container->GetActiveQuery() : nullptr;
  CRKQueryBase* filter = query ? query->GetQuery(static_cast<CRKQueryBase::EQueryID>(panel->GetFilterId())) : nullptr;
  return dynamic_cast<TFilter*>(filter);
}

// On while a form writes its own controls from its filter, so that the
// controls' change notifications do not count as the user's changes; off
// again however the loading ends.
class CFilterFormLoading {
 public:
  explicit CFilterFormLoading(bool& loading) : m_loading(loading), m_before(loading) { m_loading = true; }
  ~CFilterFormLoading() { m_loading = m_before; }
  CFilterFormLoading(const CFilterFormLoading&) = delete;
  CFilterFormLoading& operator=(const CFilterFormLoading&) = delete;

 private:
  bool& m_loading;
  bool m_before;
};
