#pragma once
// What the benchmarks of the automation objects share: the program's object
// library registered in a registry file of the run's own folder, so that
// late-bound calls find it without touching the user's registrations.
#include <stdio.h>

#include "com/ClassRegistry.h"
#include "com/ComPtr.h"
#include "com/TypeInfo.h"
#include "testsupport/TestFolder.h"

namespace bench_tools {

// False (and a line on stderr) when the library cannot be registered.
inline bool RegisterObjectLibrary(const testsupport::TestFolder& folder) {
  plat::com::SetClassRegistryPathForTesting(folder.Posix("classes.reg"));
  _com_ptr_t<ITypeLib> lib;
  if (plat::com::LoadTypeLibFromModule(nullptr, &lib) == S_OK &&
      RegisterTypeLib(lib, u"/opt/orvida/ORVIDA5", nullptr) == S_OK)
    return true;
  std::fprintf(stderr, "the object library cannot be registered\n");
  return false;
}

}  // namespace bench_tools
