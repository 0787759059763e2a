#include "base/VXWow64FsRedirection.h"

#include "win32/Module.h"

VXWow64FsRedirection::VXWow64FsRedirection() {
  // Looked up by name, so that the object also works where they are missing.
  if (HMODULE kernel = ::GetModuleHandleW(u"kernel32.dll")) {
    m_pDisable = reinterpret_cast<DisableFn>(::GetProcAddress(kernel, "Wow64DisableWow64FsRedirection"));
    m_pRevert = reinterpret_cast<RevertFn>(::GetProcAddress(kernel, "Wow64RevertWow64FsRedirection"));
  }
  if (m_pDisable) m_bDisabled = m_pDisable(&m_pOldValue) == TRUE;
}

VXWow64FsRedirection::~VXWow64FsRedirection() {
  if (m_bDisabled && m_pRevert) m_pRevert(m_pOldValue);
}
