#pragma once
// The program's object library registered, for the length of a test, in a
// registry file of the test's own (late-bound calls need it registered).
#include <gtest/gtest.h>

#include <string>

#include "com/ClassRegistry.h"

class CRegisteredLibraryForTesting {
 public:
  explicit CRegisteredLibraryForTesting(const std::string& registryFile) {
    plat::com::SetClassRegistryPathForTesting(registryFile);
    _com_ptr_t<ITypeLib> lib;
    EXPECT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
    if (lib) EXPECT_EQ(RegisterTypeLib(lib, u"/opt/orvida/ORVIDA5", nullptr), S_OK);
  }
  CRegisteredLibraryForTesting(const CRegisteredLibraryForTesting&) = delete;
  CRegisteredLibraryForTesting& operator=(const CRegisteredLibraryForTesting&) = delete;
  ~CRegisteredLibraryForTesting() { plat::com::SetClassRegistryPathForTesting(""); }
};
