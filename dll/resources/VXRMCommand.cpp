// The command record. The loader's command step is in
// VXRMLoaderCommands.cpp, the command lookups of the resource manager in
// VXResManagerCommands.cpp.
#include "resources/VXRMCommand.h"

VXRMCommand::VXRMCommand() = default;
VXRMCommand::VXRMCommand(const VXRMCommand& other) = default;
VXRMCommand& VXRMCommand::operator=(const VXRMCommand& other) = default;
VXRMCommand::VXRMCommand(VXRMCommand&& other) noexcept = default;
VXRMCommand& VXRMCommand::operator=(VXRMCommand&& other) noexcept = default;
VXRMCommand::~VXRMCommand() = default;

CString VXRMCommand::DisplayText(bool bTab) const {
  const CString name = GetHotKeyName();
  if (name.IsEmpty()) return m_strText;
  CString text;
  text.Format(bTab ? u"%s\t%s" : u"%s (%s)", m_strText.GetString(), name.GetString());
  return text;
}

bool VXRMCommand::GetAccel(std::vector<ACCEL>& accels) const {
  m_hotKey.GetAccels(static_cast<UINT>(m_nID), accels);
  return !accels.empty();
}

void VXRMCommand::SetHotkey(const CString& strText, VXRMLoader* loader) { m_hotKey.SetFromString(strText, loader); }
