#pragma once
// The Timeline tab's tests over a real catalogue (the timeline window's
// fixture dates, TimelineWndTestSupport.h: files 2-5 in 2005 with two in
// May, 6-7 in July 2006, ...) and the program's shipped resource file: a
// client of its own or a database client whose Timeline tab holds one,
// each over a container that records every load as the tree of groups it
// received, the dates chosen by clicks on the window as a user makes them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/dbview/ViewPaneTimelineCtrl.h"
#include "src/app/dbview/ViewWndClientTimeline.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/dbview/TimelineWndTestSupport.h"
#include "src/app/tests/dbview/ViewPaneGroupTreeCtrlTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"

namespace tltabtest {

using timelinetest::Utf8;

// The group tree in short: name[file count](children...).
inline std::string Shape(const VXGroupBase& group) {
  const auto& files = static_cast<const CRKFileGroup&>(group);
  std::string text = Utf8(group.Name()) + "[" + std::to_string(files.Data().size()) + "]";
  if (group.Children().empty()) return text;
  text += "(";
  bool first = true;
  for (const VXGroupBase* child : group.Children()) {
    text += (first ? "" : ",") + Shape(*child);
    first = false;
  }
  return text + ")";
}

// Every group in full: name|description|id|oid: files (children...).
inline std::string Described(const CRKFileGroup& group) {
  std::string text = Utf8(group.Name()) + "|" + Utf8(group.Desc()) + "|" + std::to_string(group.ID()) + "|" +
                     std::to_string(group.Oid()) + ":";
  for (const auto& data : group.Data()) text += " " + std::to_string(data.m_nFileID);
  if (group.Children().empty()) return text;
  text += " (";
  for (const VXGroupBase* child : group.Children()) text += Described(*static_cast<const CRKFileGroup*>(child)) + "; ";
  return text + ")";
}

struct Load {
  int kind = 0;
  UINT firstId = 0;
  bool flat = false;
  std::string shape;
  std::vector<UINT> files;  // of the top group
  std::string described;    // the whole tree
  ULONGLONG tick = 0;
  bool queueEnabled = true;
  bool handed = false;         // the tree's set came with it
  bool handedIsTheTrees = false;  // and holds exactly the tree's files
};

class Container : public VXFileWndContainer {
 public:
  using VXFileWndContainer::VXFileWndContainer;
  int GetGroupLevels() override { return levels; }
  bool GetShowGroups() override { return showGroups; }
  void LoadGroup(std::unique_ptr<CRKFileGroup> group, int kind, bool flat, UINT firstId,
                 CBitVector* handed = nullptr) override {
    Load load;
    if (handed) {
      CBitVector gathered;
      group->GetFiles(gathered, true);
      load.handed = true;
      load.handedIsTheTrees =
          gathered.Count() == handed->Count() && (gathered.Count() == 0 || gathered == *handed);
    }
    load.kind = kind;
    load.firstId = firstId;
    load.flat = flat;
    load.shape = Shape(*group);
    load.described = Described(*group);
    for (const auto& data : group->Data()) load.files.push_back(data.m_nFileID);
    load.tick = ::GetTickCount64();
    if (engine) load.queueEnabled = engine->UpdateQueue().Enabled();
    loads.push_back(load);
    VXFileWndContainer::LoadGroup(std::move(group), kind, flat, firstId, handed);
  }

  void SelectFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId) override {
    selections.push_back(fileIds);
    VXFileWndContainer::SelectFiles(fileIds, nFocusFileId);
  }

  int levels = 1;
  bool showGroups = false;
  std::vector<std::vector<UINT>> selections;
  CRKEngine5* engine = nullptr;
  std::vector<Load> loads;
};

class Client : public CViewWndClientTimeline {
 public:
  using CViewWndClientTimeline::CViewWndClientTimeline;
  Container& Records() { return *static_cast<Container*>(GetContainer()); }

 protected:
  std::unique_ptr<VXFileWndContainer> MakeContainer(int number) override {
    return std::make_unique<Container>(number);
  }
};

inline bool TimerArmed(HWND window, UINT_PTR id) {
  plat::ui::WindowTimerStateForTesting state;
  return window && plat::ui::WindowTimerForTesting(window, id, &state);
}

// The program, the catalogue, and a client (own or in a database client).
struct Rig {
  explicit Rig(bool readOnly = false)
      : Rig(readOnly, static_cast<UINT>(timelinetest::Dates().size()), [](CRKCatFile5& file) {
          const timelinetest::FileDate& d = timelinetest::Dates()[file.Oid() - 1];
          file.Properties().DateTime = static_cast<DATE>(COleDateTime(d.year, d.month, d.day, 12, 0, 0));
          file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
        }) {}
  // A catalogue of count files, each dated by shape.
  Rig(bool readOnly, UINT count, const std::function<void(CRKCatFile5&)>& shape)
      : program(folder, CSize(1200, 800), {}, grouptreeviewtest::ShippedResources()) {
    if (!program.Started()) return;
    engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"tltab", count, 1, shape);
    if (!engine || !engine->Timeline()) return;
    if (readOnly) {
      engine->Close(nullptr, 0);
      if (engine->Open(CString(folder.Win(u"tltab.rkd5").c_str()), nullptr, 0, true, true, false) != 10001u) return;
    }
    program.App().LendEngineForTesting(engine.get());
    // The per-database settings (history, node states) of the open database.
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    ready = true;
  }
  ~Rig() {
    area.reset();
    own.reset();
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  Client& Own() {
    own = std::make_unique<Client>(nullptr);
    EXPECT_TRUE(own->CreateEx(0, nullptr, u"timeline", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1100, 760),
                              &program.HostWindow(), 1));
    Prepare(*own);
    own->GetTimelinePane()->SetClientActive(true);
    return *own;
  }
  Client& InArea() {
    area = std::make_unique<CViewWndDatabaseClient>();
    CRect client;
    program.HostWindow().GetClientRect(&client);
    EXPECT_TRUE(area->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, client, &program.HostWindow(), 1, nullptr));
    auto* made = dynamic_cast<Client*>(area->GetClient(CViewWndDatabaseClient::eTabTimeline));
    EXPECT_NE(made, nullptr);
    if (made) Prepare(*made);
    return *made;
  }
  void Prepare(Client& client) {
    client.Records().engine = engine.get();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return client.Timeline() != nullptr; }));
  }
  static bool Settled(Client& client) {
    return testsupport::PumpUntil([&] { return !TimerArmed(client.m_hWnd, CViewWndClientBase::kTimerReload); });
  }

  // The window's node by its path of labels from a year ("2005", "May", ...).
  static CTimelineWndNode* Node(CTimelineWnd& window, const std::vector<std::string>& path) {
    CTimelineWndNode* node = window.Root();
    for (const std::string& label : path) {
      CTimelineWndNode* next = nullptr;
      for (size_t i = 0; node && i < node->ChildCount() && !next; ++i)
        if (Utf8(node->ChildAt(i)->Name()) == label) next = node->ChildAt(i);
      node = next;
    }
    return node;
  }
  // A click on the node as the user makes it (its parents opened first).
  static bool Click(CTimelineWnd& window, const std::vector<std::string>& path, UINT flags = 0) {
    CTimelineWndNode* node = Node(window, path);
    if (!node) return false;
    if (CTimelineWndNode* parent = node->ParentNode(); parent && parent->ParentNode() && !parent->IsExpanded()) {
      parent->ExpandPath(true);
      window.Root()->InvalidateSize(true);
      window.Relayout();
    }
    const CPoint scroll = window.ScrollPos();
    const CRect rect = node->GetRect(scroll.x, scroll.y);
    CRect client;
    window.GetClientRect(&client);
    const CPoint at(rect.right - 6, rect.bottom - 4);
    if (!client.PtInRect(at)) return false;
    window.SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(at.x, at.y));
    window.SendMessage(WM_LBUTTONUP, flags, MAKELPARAM(at.x, at.y));
    return true;
  }
  // The files the engine holds under the node.
  std::vector<UINT> FilesUnder(CTimelineWnd& window, const std::vector<std::string>& path) {
    std::vector<UINT> out;
    CTimelineWndNode* node = Node(window, path);
    CBitVector bits;
    if (node && engine->Timeline()->GetNodeFiles(node->ID(), bits)) bits.Convert(out);
    return out;
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  std::unique_ptr<Client> own;
  std::unique_ptr<CViewWndDatabaseClient> area;
  CViewWndDatabaseClient::FixedClientsForTesting fixed{
      [](CViewWndDatabaseClient* owner, int index) -> std::unique_ptr<CViewWndClientBase> {
        if (index != CViewWndDatabaseClient::eTabTimeline) return nullptr;
        return std::make_unique<Client>(owner);
      }};
  bool ready = false;
};

}  // namespace tltabtest
