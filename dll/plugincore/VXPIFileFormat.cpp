/*
 * Keeps a plug-in's callback together with its user value, and passes initialisation on to the
 * base class unchanged.
 */
#include "plugincore/VXPIFileFormat.h"

VXPIFileFormat::VXPIFileFormat() = default;

VXPIFileFormat::~VXPIFileFormat() = default;

bool VXPIFileFormat::Initialize(const CString& folder) { return VXPlugInBase::Initialize(folder); }

void VXPIFileFormat::SetCallBack(PCallBack callBack, ULONG_PTR userData) {
  m_pfnCallBack = callBack;
  m_CallBackUserData = userData;
}
