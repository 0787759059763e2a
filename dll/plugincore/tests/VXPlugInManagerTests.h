#pragma once
// What the plug-in manager's tests share: a plug-in folder made by the test
// (its configuration and copies of the built plug-ins), a manager of its
// own, and its log.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/TZLLogfile.h"
#include "dll/imaging/tests/VXPIPTestFiles.h"
#include "plugincore/VXPlugInManager.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"

namespace vxpimgrtest {

// A manager apart from the process's one, for one test.
class TestManager : public VXPlugInManager {
 public:
  TestManager() = default;
  using VXPlugInManager::GetPlugIn;
};

// A format element of the configuration.
inline std::string Format(const std::string& tag, int id, const std::string& plugIn, const std::string& extensions,
                          int priority = 0, const std::string& extra = "") {
  std::string xml = "<format tag=\"" + tag + "\" class=\"image\" id=\"" + std::to_string(id) + "\" priority=\"" +
                    std::to_string(priority) + "\"><name><n xml:lang=\"en\">" + tag + " file</n></name>";
  if (!plugIn.empty()) xml += "<plugin type=\"" + plugIn + "\"/>";
  xml += "<extensions>";
  size_t start = 0;
  while (start < extensions.size()) {
    size_t end = extensions.find(' ', start);
    if (end == std::string::npos) end = extensions.size();
    xml += "<ext>" + extensions.substr(start, end - start) + "</ext>";
    start = end + 1;
  }
  return xml + "</extensions>" + extra + "<capabilities><c>read</c></capabilities></format>";
}

// The folder "plugins" of a test folder, with copies of the plug-ins named
// (file names as built) and the configuration given, and a log at level 100.
class PlugInFolder {
 public:
  PlugInFolder() {
    std::filesystem::create_directories(root.Posix("plugins"));
    EXPECT_TRUE(log.Open(root.Win(u"manager.log"), 100));
  }
  std::string Posix(const std::string& name = "") const {
    return root.Posix("plugins") + (name.empty() ? "" : "/" + name);
  }
  CString Win() const { return CString(root.Win(u"plugins").c_str()); }
  // A built plug-in copied into the folder (under another name when given).
  void Copy(const std::string& built, const std::string& as = "") const {
    const std::string self = testsupport::OwnProgramFolder();
    std::string from = self + "/testplugins/" + built;
    if (!std::filesystem::exists(from)) from = self + "/plugins/" + built;
    std::filesystem::copy_file(from, as.empty() ? Posix(built) : as,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void Configure(const std::string& formats, const std::string& rest = "") const {
    std::ofstream(Posix("vxpiconfig.xml"))
        << "<?xml version=\"1.0\"?><vxpiconfig><classes><class tag=\"image\" id=\"1\"><name><n xml:lang=\"en\">"
           "Image</n></name></class></classes><formats>"
        << formats << "</formats>" << rest << "</vxpiconfig>";
  }
  // How often the counting plug-in of that name noted the event ("create", "delete").
  int Count(const std::string& plugIn, const std::string& event) const {
    std::ifstream in(Posix(plugIn + ".calls"));
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line == event;
    return n;
  }
  std::string LogText() { return vxpiptest::LogText(log, root, "manager.log"); }
  bool Logged(const std::string& text) { return LogText().find(text) != std::string::npos; }
  // Whether the library at the path is in the process.
  static bool Loaded(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
  }

  testsupport::TestFolder root;
  CTZLLogfile log;
};

}  // namespace vxpimgrtest
