#pragma once
// The program's object library registered, for the length of a test, in a
// registry file of the test's own (late-bound calls need it registered);
// a new file is a copy of the process's first registration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "com/ClassRegistry.h"
#include "testsupport/FileBytes.h"

class CRegisteredLibraryForTesting {
 public:
  explicit CRegisteredLibraryForTesting(const std::string& registryFile) {
    plat::com::SetClassRegistryPathForTesting(registryFile);
    // A new registry file becomes a copy of the one the process's first
    // registration wrote, without registering the library again.
    static std::string registered;
    const std::filesystem::path file(registryFile);
    if (!registered.empty() && std::filesystem::is_directory(file.parent_path()) && !std::filesystem::exists(file)) {
      std::ofstream copy(file, std::ios::binary | std::ios::trunc);
      copy << registered;
      if (copy.flush()) return;
    }
    const bool fresh = !std::filesystem::exists(file);
    _com_ptr_t<ITypeLib> lib;
    EXPECT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
    if (lib) EXPECT_EQ(RegisterTypeLib(lib, u"/opt/orvida/ORVIDA5", nullptr), S_OK);
    if (lib && fresh && registered.empty()) registered = testsupport::FileBytes(file);
  }
  CRegisteredLibraryForTesting(const CRegisteredLibraryForTesting&) = delete;
  CRegisteredLibraryForTesting& operator=(const CRegisteredLibraryForTesting&) = delete;
  ~CRegisteredLibraryForTesting() { plat::com::SetClassRegistryPathForTesting(""); }
};
