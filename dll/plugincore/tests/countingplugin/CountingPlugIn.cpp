// A tiny plug-in that counts its life: each creation, initialisation,
// termination and deletion appends a line to "<its name>.calls" in the
// plug-in folder it was initialised with, so that the manager's tests see
// how many instances came and went, also across unloads of the library.
#include <fstream>

#include "plugincore/tests/TestPlugInBase.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

#ifndef VXPI_COUNTING_NAME
#error "VXPI_COUNTING_NAME names the plug-in"
#endif

namespace {

class CountingPlugIn : public VXPITestPlugInBase {
 public:
  ~CountingPlugIn() override { Note("delete"); }
  bool Initialize(const CString& folder) override {
    if (!VXPIFileFormat::Initialize(folder)) return false;
    Note("create");
    return true;
  }
  void Terminate() override { Note("terminate"); }
  SVXPIPlugInInfo* GetPlugInInfo() override {
    m_Info.ShortName = VXPI_COUNTING_NAME;
    return &m_Info;
  }

 private:
  void Note(const char* what) {
    const auto folder = plat::ToPosixPath(GetFolder().view());
    if (!folder) return;
    std::ofstream(*folder + "/" + plat::ToUtf8(CString(VXPI_COUNTING_NAME).view()) + ".calls", std::ios::app)
        << what << "\n";
  }
};

}  // namespace

VXPI_EXPORT VXPIFileFormat* VXPI_CreatePlugIn() { return new CountingPlugIn; }
