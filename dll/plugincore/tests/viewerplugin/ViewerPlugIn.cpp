// A plug-in with viewers for two formats (ids 9001 and 9002). A viewer
// reports to its host through its notifier: code 1 with format id * 1000 +
// page when it loads a file, code 2 with the format id when it unloads one.
// Its capabilities are its format id, so that tests tell viewers apart;
// command 500 makes it report code 5 with its format id.
#include "plugincore/tests/TestPlugInBase.h"
#include "plugincore/VXPIStageWindow.h"

namespace {

class TestViewer : public VXPIStageWindow {
 public:
  explicit TestViewer(UINT formatId) : m_formatId(formatId) {}
  // Its own destroy, while it is whole, so that its UnloadFile still reports.
  ~TestViewer() override {
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
  }
  DWORD GetCapabilities() override { return m_formatId; }
  bool LoadFile(const CString&, int page) override {
    PostMessageW(static_cast<EMsg>(1), static_cast<LPARAM>(m_formatId) * 1000 + page);
    return true;
  }
  void UnloadFile() override { PostMessageW(static_cast<EMsg>(2), static_cast<LPARAM>(m_formatId)); }

 protected:
  // Command 500 reports code 5 with the format id.
  void OnTestCommand() { PostMessageW(static_cast<EMsg>(5), static_cast<LPARAM>(m_formatId)); }
  DECLARE_MESSAGE_MAP()

 private:
  UINT m_formatId;
};

BEGIN_MESSAGE_MAP(TestViewer, VXPIStageWindow)
  ON_COMMAND(500, OnTestCommand)
END_MESSAGE_MAP()

class ViewerPlugIn : public VXPITestPlugInBase {
 public:
  SVXPIPlugInInfo* GetPlugInInfo() override {
    m_Info.ShortName = u"VXPIVIEWER";
    return &m_Info;
  }
  VXPIStageWindow* GetStageWindow(const UINT& formatId, DWORD style, CWnd* parent, UINT controlId) override {
    if (formatId != 9001 && formatId != 9002) return nullptr;
    auto* viewer = new TestViewer(formatId);
    if (!viewer->VXPICreate(u"viewer", style, parent, controlId)) {
      delete viewer;
      return nullptr;
    }
    return viewer;
  }
};

}  // namespace

VXPI_EXPORT VXPIFileFormat* VXPI_CreatePlugIn() { return new ViewerPlugIn; }
