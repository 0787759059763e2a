#pragma once
// Shortcuts that the launcher's tests drop on, written by the shell's link object.
#include <gtest/gtest.h>

#include <string>

#include "win32/ShellLink.h"

namespace launchertest {

// A shortcut at the Windows path to the target, with the working folder
// and arguments when given.
inline void WriteShortcut(const std::u16string& shortcut, const std::u16string& target,
                          const std::u16string& folder = {}, const std::u16string& arguments = {}) {
  IShellLinkW* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<LPVOID*>(&link)),
            S_OK);
  _com_ptr_t<IShellLinkW> owned(link);
  link->Release();
  ASSERT_EQ(owned->SetPath(target.c_str()), S_OK);
  if (!folder.empty()) ASSERT_EQ(owned->SetWorkingDirectory(folder.c_str()), S_OK);
  if (!arguments.empty()) ASSERT_EQ(owned->SetArguments(arguments.c_str()), S_OK);
  _com_ptr_t<IPersistFile> file(owned);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Save(shortcut.c_str(), TRUE), S_OK);
}

}  // namespace launchertest
