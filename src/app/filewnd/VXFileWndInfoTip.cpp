// VXFileWndInfoTip: the info tip template set (see VXFileWndInfoTip.h).
#include "src/app/filewnd/VXFileWndInfoTip.h"

VXFileWndInfoTip::~VXFileWndInfoTip() { Release(); }

void VXFileWndInfoTip::Release() { m_nLoads = 0; }
