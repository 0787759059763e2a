#pragma once
// The database view as the main frame shows it, over a real catalogue the
// engine makes in the test's folder, on the offscreen platform: the frame is
// the application's main window, the engine is lent to the application and
// the view is the frame's. Recording windows at every step of the road an
// event travels: a pane window of the view, a fixed client of the database
// client, and the real file window container that client holds.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/panes/RKPaneBase.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/OffscreenGui.h"

namespace dbviewframed {

// The data of every engine event (type 15) of the test's group a window
// heard, in order, and whether each came on the thread that made the window.
struct Heard {
  static constexpr UINT kGroup = 7777;  // nobody on the road reacts to it
  std::vector<UINT> data;
  bool offThread = false;
  DWORD thread = ::GetCurrentThreadId();
  // Runs inside the handler of each event heard, after it is noted.
  std::function<void(UINT)> during;
  void Note(const SAppEvent& event) {
    if (event.m_nType != eAppEventEngine || !event.m_pEvent || event.m_pEvent->Major() != kGroup) return;
    if (::GetCurrentThreadId() != thread) offThread = true;
    data.push_back(event.m_pEvent->Data1());
    if (during) during(event.m_pEvent->Data1());
  }
};

class Pane : public CRKPaneBase {
 public:
  int OnAppEvent(const SAppEvent& event) override {
    heard.Note(event);
    return CRKPaneBase::OnAppEvent(event);
  }
  void StoreWorkspaceData() override {}
  Heard heard;
};

class Container : public VXFileWndContainer {
 public:
  Container() : VXFileWndContainer(1) {}
  void OnAppEvent(SAppEvent& event) override {
    heard.Note(event);
    VXFileWndContainer::OnAppEvent(event);
  }
  // Each list sent to the viewer, with its focused file, is noted first.
  void OpenInViewer(const std::vector<UINT>& fileIds, UINT nFocusFileId, const int* pSortContext,
                    int nActivation) override {
    viewed.emplace_back(fileIds, nFocusFileId);
    VXFileWndContainer::OpenInViewer(fileIds, nFocusFileId, pSortContext, nActivation);
  }
  Heard heard;
  std::vector<std::pair<std::vector<UINT>, UINT>> viewed;
};

// A fixed client with a real container; it answers its selection as the
// test sets it, hands every event on to its container, as the tabbed
// clients do, and notes where it was sent ("folder 3", "category 5",
// "files 7").
class Client : public CViewWndClientBase {
 public:
  using CViewWndClientBase::CViewWndClientBase;
  VXFileWnd* GetFileWnd() override { return container.m_hWnd ? container.GetFileWnd() : nullptr; }
  void SelectFolder(UINT folder, bool noReload) override {
    went.push_back("folder " + std::to_string(folder));
    CViewWndClientBase::SelectFolder(folder, noReload);
  }
  void GotoCategory(UINT category, bool reload) override {
    went.push_back("category " + std::to_string(category));
    CViewWndClientBase::GotoCategory(category, reload);
  }
  void SelectFiles(const std::vector<UINT>& fileIds, UINT focus) override {
    for (const UINT file : fileIds) went.push_back("files " + std::to_string(file));
    CViewWndClientBase::SelectFiles(fileIds, focus);
  }
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override {
    fileIds = selection;
    return GetFileWnd() != nullptr;
  }
  void OnAppEvent(SAppEvent& event) override {
    CViewWndClientBase::OnAppEvent(event);
    heard.Note(event);
    container.OnAppEvent(event);
  }
  Container container;
  std::vector<UINT> selection;
  Heard heard;
  std::vector<std::string> went;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    const LRESULT answer = CViewWndClientBase::WindowProc(message, wParam, lParam);
    if (message == WM_CREATE && answer != -1)
      container.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), this, 1000, nullptr);
    return answer;
  }
};

// The frame, a catalogue of files and the frame's database view; the
// strings and messages join the program's resource file (inner XML of a
// string and a message group).
struct Shown {
  explicit Shown(UINT files = 12, bool readOnly = false, const std::string& strings = {},
                 const std::string& messages = {})
      : framed(strings, messages) {
    if (!framed.ready) return;
    engine = apptest::OpenFixtureCatalogue(&log, &fs, framed.folder, u"view", files);
    if (engine && readOnly) {
      engine->Close(nullptr, 0);
      engine = apptest::OpenTestCatalogue(&log, &fs, framed.folder, u"view", true);
    }
    if (!engine) return;
    framed.program.App().LendEngineForTesting(engine.get());
    framed.frame.MoveWindow(0, 0, 1200, 800);
    framed.frame.ShowWindow(SW_SHOWNORMAL);
    framed.frame.SwitchViews(true, false);
    view = framed.frame.GetDatabaseView();
    ready = view && testsupport::PumpUntil([&] { return view->GetDatabaseClient() != nullptr; });
  }
  ~Shown() {
    framed.frame.SwitchViews(false, false);
    if (framed.frame.m_hWnd) framed.frame.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  // The recording client of the first fixed tab.
  Client& FirstClient() { return *clients.at(0); }
  Pane& AddPane(int id) {
    auto pane = std::make_unique<Pane>();
    Pane& kept = *pane;
    pane->CreateEx(0, nullptr, u"", WS_CHILD, CRect(0, 0, 100, 100), view, static_cast<UINT>(id));
    view->SetPaneWnd(id, std::move(pane));
    return kept;
  }
  void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }

  std::vector<Client*> clients;
  CViewWndDatabaseClient::FixedClientsForTesting fixed{
      [this](CViewWndDatabaseClient* owner, int) -> std::unique_ptr<CViewWndClientBase> {
        auto client = std::make_unique<Client>(owner);
        clients.push_back(client.get());
        return client;
      }};
  appevents::Framed framed;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
  CViewWndDatabase* view = nullptr;
  bool ready = false;
};

}  // namespace dbviewframed
