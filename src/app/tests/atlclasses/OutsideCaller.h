#pragma once
// Another program of the build's (orvida-automate) reaching a class this
// test process serves: a home with the class registry file (the class's
// local server entry and the program's object library registered in it), a
// runtime folder for the local server, both under the test's folder, and
// the tool started in that environment. The process's registry path and
// local server folder are set back when the object ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "com/ClassRegistry.h"
#include "com/LocalServer.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"

class COutsideCallerForTesting {
 public:
  COutsideCallerForTesting(const testsupport::TestFolder& folder, REFCLSID clsid)
      : m_folder(folder), m_home(folder.Posix("home")), m_runtime(folder.Posix("run")) {
    std::filesystem::create_directories(m_home + "/data/orvida");
    std::filesystem::create_directories(m_runtime);
    plat::com::SetClassRegistryPathForTesting(m_home + "/data/orvida/classes.reg");
    plat::com::SetLocalServerFolderForTesting(m_runtime + "/orvida-com");
    char16_t text[40];
    StringFromGUID2(clsid, text, 40);
    m_clsid.assign(text, text + 38);
    plat::com::ClassRegistry registry;
    registry.Load();
    registry.SetValue(u"CLSID\\" + std::u16string(text) + u"\\LocalServer32", u"", u"/opt/orvida/ORVIDA5");
    EXPECT_EQ(registry.Save(), S_OK);
    // Late-bound calls read the registered library.
    _com_ptr_t<ITypeLib> lib;
    EXPECT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
    if (lib) {
      EXPECT_EQ(RegisterTypeLib(lib, u"/opt/orvida/ORVIDA5", nullptr), S_OK);
    }
  }
  ~COutsideCallerForTesting() {
    plat::com::SetLocalServerFolderForTesting("");
    plat::com::SetClassRegistryPathForTesting("");
  }
  COutsideCallerForTesting(const COutsideCallerForTesting&) = delete;
  COutsideCallerForTesting& operator=(const COutsideCallerForTesting&) = delete;

  // orvida-automate on the class with the calls (the tool's options
  // before the class); what it prints goes to out + ".out".
  std::unique_ptr<testsupport::ProgramChild> Start(const std::vector<std::string>& calls, const std::string& out,
                                                   const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = {testsupport::OwnProgramFolder() + "/orvida-automate"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(m_clsid);
    arguments.insert(arguments.end(), calls.begin(), calls.end());
    return std::make_unique<testsupport::ProgramChild>(
        arguments,
        testsupport::ProgramChild::IsolatedEnvironment(m_home, "/usr/share", m_runtime, m_folder.Posix(""), ""), out);
  }

 private:
  const testsupport::TestFolder& m_folder;
  std::string m_home, m_runtime, m_clsid;
};
