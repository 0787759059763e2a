// The layout record of the metadata panel (see RKPanelLayout.h).
#include "src/app/mdpanel/RKPanelLayout.h"

void CRKPanelLayout::CopyFrom(const CRKPanelLayout& other) {
  if (&other == this) return;
  m_pMetabase = other.m_pMetabase;
  m_strName = other.m_strName;
  m_strDescription = other.m_strDescription;
  m_nFlags = other.m_nFlags;
  m_dRatio = other.m_dRatio;
  ClearPanels();
  for (const auto& panel : other.m_panels) m_panels.push_back(std::make_unique<SPanelRecord>(*panel));
}

bool CRKPanelLayout::FindPanel(const CString& strName, SPanelRecord*& pRecord) const {
  for (const auto& panel : m_panels) {
    if (panel->strName != strName) continue;
    pRecord = panel.get();
    return true;
  }
  return false;
}
