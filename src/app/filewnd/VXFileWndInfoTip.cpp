// VXFileWndInfoTip: the info tip template set (see VXFileWndInfoTip.h).
#include "src/app/filewnd/VXFileWndInfoTip.h"

VXFileWndInfoTip::~VXFileWndInfoTip() { Release(); }

void VXFileWndInfoTip::Release() { m_nLoads = 0; }

// No template is ever loaded yet (see the header): no page.
int VXFileWndInfoTip::BuildTip(CString& out, UINT fileId, CRKVarContext* context, bool noBackground) {
  (void)out, (void)fileId, (void)context, (void)noBackground;
  return 0;
}
