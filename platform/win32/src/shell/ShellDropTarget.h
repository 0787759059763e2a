#pragma once
// Inside the layer: the drop target that the desktop folder gives for a
// program (win32/ShellDrop.h).
#include <string>

#include "win32/ShellDrop.h"

namespace plat::detail {

// The drop target of the file at the POSIX path, with a reference for the
// caller: E_NOINTERFACE unless it is a program (a regular file this
// process may execute).
HRESULT ProgramDropTargetOf(const std::string& posixProgram, IDropTarget** ppv);

}  // namespace plat::detail
