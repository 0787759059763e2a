// The drop test's file window on a real display server: a program of the
// test's own that opens the database FOLDER/drop.rkd5 (made here), scans
// FOLDER/photos with the main frame, shows that folder in a file window
// (its two sub-folders as groups, the last file of "b" focused) in a
// top-level window, writes the file window's place on the screen to
// FOLDER/host-ready ("x y width height") and runs until FOLDER/quit
// appears. As a drag enters or moves over the file window it writes the
// window's answer to FOLDER/host-over ("effect control": the effect, and 1
// when the key state held Ctrl). Its question is answered from ORVIDA_MESSAGEBOX_ANSWERS.
//   app_filewnd_drop_host FOLDER
// Exits 0, 1 when something could not be set up (said on standard error).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ResourceFiles.h"
#include "ui/AfxWin.h"
#include "ui/DragDrop.h"
#include "ui/Gui.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// Sets up a catalogue, a main frame and a file window in one process, then stays alive as the
// receiving side of drags that come from outside. DropHost holds the pieces, and its steps run in
// a fixed order, as each uses what the one before made: settings, database, scan, window, ready
// file. DropHostWatch takes the place of the window's registered drop target and hands every call
// on to it, writing down the answers to enter and over. The process speaks to its test through
// small files in one folder, until a file named quit shows up there and Close takes everything
// down.
struct DropHostManager : VXPlugInManager {};

class DropHostGroup : public CRKFileGroup {
 public:
  // An empty file list leaves SetFiles uncalled, which is how the root group is made: it has its
  // two child groups and no files of its own.
  DropHostGroup(const CString& name, UINT oid, const std::vector<UINT>& files) {
    m_strName = name;
    ID() = static_cast<int>(oid);
    Oid() = oid;
    if (!files.empty()) SetFiles(files, 100.0);
  }
};

// Stands before the file window's own drop target and tells the test what
// the window answered, so that the test lets go only once the window has
// seen the drag with the keys held.
class DropHostWatch : public plat::ui::WindowDropTarget {
 public:
  // Not owned: the target the file window registered itself. It must be set before the watch is
  // registered, as every override calls through it unchecked.
  plat::ui::WindowDropTarget* inner = nullptr;
  std::string folder;

  DROPEFFECT DragEnter(HWND hwnd, const plat::ui::DragFormats& data, DWORD keyState, POINT point,
                       DROPEFFECT allowed) override {
    return Said(inner->DragEnter(hwnd, data, keyState, point, allowed), keyState);
  }
  DROPEFFECT DragOver(HWND hwnd, const plat::ui::DragFormats& data, DWORD keyState, POINT point,
                      DROPEFFECT allowed) override {
    return Said(inner->DragOver(hwnd, data, keyState, point, allowed), keyState);
  }
  // Leaves host-over as it is, so after a leave or a drop the file still holds the last answer to
  // an enter or a move.
  void DragLeave(HWND hwnd) override { inner->DragLeave(hwnd); }
  DROPEFFECT Drop(HWND hwnd, const plat::ui::DragFormats& data, DWORD keyState, POINT point,
                  DROPEFFECT allowed) override {
    return inner->Drop(hwnd, data, keyState, point, allowed);
  }

 private:
  // Runs after the inner target has answered and returns that answer unchanged, so the drag
  // behaves as without the watch. A copy answered with Ctrl held gives "1 1", a move without it "2
  // 0".
  DROPEFFECT Said(DROPEFFECT effect, DWORD keyState) {
    std::ofstream(folder + "/host-over.part") << effect << " " << ((keyState & MK_CONTROL) ? 1 : 0) << "\n";
    // The stream above is a temporary, closed at the end of its statement, so the rename publishes
    // a complete line; a reader polling host-over finds the old line or the new one, not half of
    // one.
    std::rename((folder + "/host-over.part").c_str(), (folder + "/host-over").c_str());
    return effect;
  }
};

// The window's container: nothing locked, no database view.
class DropHostWindow : public CWnd, public VXFileWndContainerBase {
 public:
  void SetLocked(bool) override {}
  bool IsLocked() const override { return false; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return nullptr; }
};

// Returns false in every case, so that "condition || DropHostFail(...)" gives the condition's own
// result and prints only when it failed.
bool DropHostFail(const char* what) {
  std::fprintf(stderr, "drop host: %s\n", what);
  return false;
}

// The engine is given the addresses of log, files and plugins; they are declared before it and so
// destroyed after it. The window and the drop registration hold plain pointers to tree and watch,
// which is why Close must run before this object goes away.
struct DropHost {
  std::string folder;
  CTZLLogfile log;
  VXFileSystem files;
  DropHostManager plugins;
  std::unique_ptr<CRKEngine5> engine;
  COrvidaApp app;
  CMainFrame frame;
  DropHostWindow host;
  std::unique_ptr<VXFileWnd> window;
  std::unique_ptr<CRKFileGroup> tree;
  DropHostWatch watch;

  // Turns a path relative to the test's folder into the Windows form the engine takes. A path that
  // cannot be converted becomes an empty string.
  CString Win(const std::string& relative) const {
    return CString(plat::ToWindowsPath(folder + "/" + relative).value_or(u"").c_str());
  }
  // Frame takes 0 to mean that the catalogue does not know the file, so ask only after the scan.
  UINT File(const std::string& relative) const { return engine->GetFile(Win(relative), 0); }

  bool Settings() {
    VXSettingsStore* store = VXSettingsStore::Instance();
    if (!store->Open(Win("settings.vxs"), true, u"settings", true)) return DropHostFail("no settings store");
    store->SetUserName(u"ann");
    VXSettingsStore::DBIDInstance()->SetUserName(u"ann");
    // The second store works on the first one's connection: the first must be open by now, and
    // Close shuts them in the opposite order.
    if (!VXSettingsStore::DBIDInstance()->Attach(store->GetConnection(), u"settings")) return false;
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("message_table",
             "<message_group><msg resid=\"VXR_MSG_FILEWND_HDROP\" typeid=\"-3\"><m xml:lang=\"x-default\">"
             "<cap>Put the dropped files here?</cap></m></msg></message_group>");
    const std::string path = folder + "/orvida5res.xml";
    // Written in binary so that the bytes stay as they are. The XML and its pictures must all be
    // on disk before Load below reads them.
    std::ofstream(path, std::ios::binary) << file.Xml();
    for (const auto& [name, bytes] : file.pictures)
      std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
    CString error;
    if (!CRKResManager::Instance()->Load(Win("orvida5res.xml"), error, false)) return DropHostFail("no resources");
    app.SetFirstRunForTesting(false);
    return app.CreateAppSettingsForTesting() || DropHostFail("no application settings");
  }

  bool Database() {
    std::filesystem::create_directories(folder + "/plugins");
    // The plug-in manager is started on this folder below, so the format list, which ties .JPG and
    // .JPEG to the image class, has to be there first.
    std::ofstream(folder + "/plugins/vxpiconfig.xml")
        << "<?xml version=\"1.0\"?><vxpiconfig><classes><class tag=\"image\" id=\"1\"><name><n xml:lang=\"en\">"
           "Image</n></name></class></classes><formats><format tag=\"JPEG\" class=\"image\" id=\"1\" priority=\"0\">"
           "<name><n xml:lang=\"en\">JPEG file</n></name><extensions><ext>.JPG</ext><ext>.JPEG</ext></extensions>"
           "<capabilities><c>read</c></capabilities></format></formats></vxpiconfig>";
    if (!plugins.Startup(&log, Win("plugins"), nullptr)) return DropHostFail("no plug-in manager");
    engine = std::make_unique<CRKEngine5>(&log, &plugins, &files);
    engine->VXPGetProperty(1100)->SetString(Win("cache"));
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(Win("no-tool/exiftool"));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
    const CString path = Win("drop.rkd5");
    // Create makes the file and Open then opens it; Open is not tried unless Create returned
    // 10001.
    if (engine->Create(path, nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u ||
        engine->Open(path, nullptr, 0, false, true, false) != 10001u)
      return DropHostFail("no database");
    // From here the application works on an engine it does not own; Close takes it back before
    // closing it.
    app.LendEngineForTesting(engine.get());
    return true;
  }

  bool Frame() {
    if (!frame.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300))) return DropHostFail("no frame");
    app.m_pMainWnd = &frame;
    COrvidaApp::s_bMainFrameCreated = true;
    frame.ScanFolders({Win("photos/")}, CMainFrame::kScanRecurse);
    // The scan's own result is not looked at: finding b2.jpg in the catalogue is the proof that it
    // worked.
    return File("photos/b/b2.jpg") != 0 || DropHostFail("the scan found nothing");
  }

  bool Window() {
    // The sub-folders' ids are taken from files the scan catalogued, the root's from its path.
    const UINT a = engine->GetFileFolder(File("photos/a/a1.jpg")), b = engine->GetFileFolder(File("photos/b/b1.jpg"));
    const UINT root = engine->GetFolderOid(Win("photos/"), nullptr, 0);
    tree = std::make_unique<DropHostGroup>(u"photos", root, std::vector<UINT>{});
    tree->AddChild(new DropHostGroup(u"a", a, {File("photos/a/a1.jpg"), File("photos/a/a2.jpg")}), true);
    tree->AddChild(new DropHostGroup(u"b", b, {File("photos/b/b1.jpg"), File("photos/b/b2.jpg")}), true);
    if (!host.CreateEx(0, nullptr, u"Drop host", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, CRect(500, 100, 1100, 500),
                       nullptr, 0))
      return DropHostFail("no host window");
    CRect client;
    host.GetClientRect(&client);
    window = std::make_unique<VXFileWnd>(3, &host);
    if (!window->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &host, 100)) return DropHostFail("no file window");
    window->GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    if (!window->LoadGroup(tree.get(), VXFileWnd::eKindFolder, false, root, false, false))
      return DropHostFail("the window did not load");
    const UINT focus = File("photos/b/b2.jpg");
    // Items are matched by file id, so the focus does not depend on where the groups place b2.jpg.
    // Without a match nothing is focused here, which the check below looks for.
    for (size_t i = 0; i < window->GetItems().size(); ++i)
      if (window->GetItems()[i]->m_nFileID == focus) window->FocusItem(static_cast<int>(i));
    if (!window->GetFocusedItem()) return DropHostFail("no focused file");
    watch.folder = folder;
    // The order matters: the window's own target is fetched while still registered, then revoked,
    // and only then does the watch take its place.
    watch.inner = plat::ui::WindowDropTargetOf(window->m_hWnd);
    if (!watch.inner) return DropHostFail("the file window takes no drops");
    plat::ui::RevokeWindowDropTarget(window->m_hWnd);
    return plat::ui::RegisterWindowDropTarget(window->m_hWnd, &watch) || DropHostFail("no watch of the drops");
  }

  // Where the window's items are on the screen, once it is shown there.
  bool SayReady() {
    // The content rectangle is in the file window's client coordinates, while the test moves the
    // pointer on the screen, hence the conversion.
    CRect rect = window->GetContentRect();
    window->ClientToScreen(&rect);
    std::ofstream(folder + "/host-ready.part") << rect.left << " " << rect.top << " " << rect.Width() << " "
                                               << rect.Height() << "\n";
    return std::rename((folder + "/host-ready.part").c_str(), (folder + "/host-ready").c_str()) == 0;
  }

  // Also runs after a set-up that stopped half way, so windows and engine are tested before use.
  // The file window goes before its parent, the application lets go of the frame and the engine
  // before they are closed, and the attached store closes before the one whose connection it uses.
  void Close() {
    if (window) window->DestroyWindow();
    window.reset();
    if (host.m_hWnd) host.DestroyWindow();
    app.m_pMainWnd = nullptr;
    COrvidaApp::s_bMainFrameCreated = false;
    if (frame.m_hWnd) frame.DestroyWindow();
    app.LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    VXSettingsStore::Instance()->Close();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (!testsupport::StartTimedGui(std::vector<std::string>(argv, argv + argc))) return DropHostFail("no GUI"), 1;
  DropHost host;
  host.folder = argv[1];
  // The first step that fails skips the rest, so host-ready appears only once the scan is done and
  // the watch is registered.
  const bool ready = host.Settings() && host.Database() && host.Frame() && host.Window() && host.SayReady();
  if (ready)
    while (::access((host.folder + "/quit").c_str(), F_OK) != 0) testsupport::PumpUntil([&] {
        return ::access((host.folder + "/quit").c_str(), F_OK) == 0;
      });
  host.Close();
  plat::ui::StopGui();
  return ready ? 0 : 1;
}
