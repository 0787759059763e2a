// The container link of CRKControlPanel (see RKControlPanel.h).
#include "src/app/mdpanel/RKControlPanel.h"

CRKControlPanel::CRKControlPanel(CRKControlContainerWnd* pContainer) : m_pContainer(pContainer) {}

CRKControlPanel::~CRKControlPanel() = default;
