// The label row's child window (see RKControlLabelWnd.h).
#include "src/app/mdpanel/RKControlLabelWnd.h"

#include "src/app/mdpanel/RKControlRating.h"

CRKControlLabelWnd::CRKControlLabelWnd(CRKControlLabel* pOwner) : CRKControlValueWnd(pOwner) {}

void CRKControlLabelWnd::DrawValue(CDC* pDC, CPoint shift) { static_cast<CRKControlLabel*>(m_pOwner)->DrawValue(pDC, shift); }
