#include "base/VXGUIResourceTracker.h"

#include "ui/GuiResources.h"
#include "win32/Memory.h"

VXGUIResourceTracker::VXGUIResourceTracker(bool bEnabled, LPCWSTR szName)
    : m_bEnabled(bEnabled), m_Start{0, 0, 0, 0}, m_strName(szName) {
  if (m_bEnabled) SnapShot(m_Start);
}

VXGUIResourceTracker::~VXGUIResourceTracker() = default;

bool VXGUIResourceTracker::SnapShot(SData& data) {
  HANDLE process = GetCurrentProcess();
  data.GDIObjects = GetGuiResources(process, GR_GDIOBJECTS);
  data.GDIObjectsPeak = GetGuiResources(process, GR_GDIOBJECTS_PEAK);
  data.USERObjects = GetGuiResources(process, GR_USEROBJECTS);
  data.USERObjectsPeak = GetGuiResources(process, GR_USEROBJECTS_PEAK);
  return true;
}

void VXGUIResourceTracker::Diff(const SData& earlier, const SData& later, SDiff& diff) {
  diff.GDIObjects = later.GDIObjects - earlier.GDIObjects;
  diff.GDIObjectsPeak = later.GDIObjectsPeak - earlier.GDIObjectsPeak;
  diff.USERObjects = later.USERObjects - earlier.USERObjects;
  diff.USERObjectsPeak = later.USERObjectsPeak - earlier.USERObjectsPeak;
}
