#pragma once
// What the category panel's tests share: the program with its frame, task
// manager and an engine over a catalogue of files 1..3 with the categories
// C1 .. C5 (grouptaskstest's program), the per-database store on the
// program's settings connection under the id "db1", the panel's texts, a
// page that counts what the panel tells it and a panel that makes such
// pages, noting the root each category tree page was given.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/grouppanel/GroupWndBase.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/tasks/GroupTasksTestSupport.h"
#include "win32/TextConv.h"

namespace grouppaneltest {

inline std::string Strings() {
  using appevents::String;
  return String("VXR_GROUPPANEL_TABCAP_GROUPS", "Categories") + String("VXR_GROUPPANEL_TABCAP_SCOPE", "Scope") +
         String("VXR_GROUPPANEL_TABCAP_SCOPE_TIP", "Scope tip") + String("VXR_GROUPPANEL_TABCAP_RECENT", "Recent {0}") +
         String("VXR_GROUPPANEL_TABCAP_RECENT_TIP", "Recent tip");
}

// A page that counts the panel's calls.
class ProbePage : public CGroupWndBase {
 public:
  using CGroupWndBase::CGroupWndBase;
  int refreshes = 0;
  int recentChanges = 0;
  int layoutsStored = 0;
  int commands = 0;  // kCommand routed to the page
  std::vector<int> events;
  static constexpr UINT kCommand = 47777;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
    if (nID != kCommand || nCode != CN_COMMAND) return CGroupWndBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    ++commands;
    return TRUE;
  }
  void Refresh() override { ++refreshes; }
  void OnRecentFilesChanged() override { ++recentChanges; }
  void StoreLayout() override { ++layoutsStored; }
  void OnAppEvent(const SAppEvent& event) override {
    events.push_back(event.m_nType);
    CGroupWndBase::OnAppEvent(event);
  }
};

// A panel whose three kinds of pages are probes.
class ProbePanel : public CGroupWnd {
 public:
  using CGroupWnd::CGroupWnd;
  std::vector<UINT> roots;  // the root of each category tree page made, in order
  ProbePage* Scope() const { return static_cast<ProbePage*>(GetScopePage()); }
  ProbePage* Recent() const { return static_cast<ProbePage*>(GetRecentPage()); }

 protected:
  std::unique_ptr<CGroupWndBase> MakeScopePage(const CString& key) override { return std::make_unique<ProbePage>(key); }
  std::unique_ptr<CGroupWndBase> MakeRecentPage(const CString& key) override { return std::make_unique<ProbePage>(key); }
  std::unique_ptr<CGroupWndBase> MakeGroupsPage(const CString& key, UINT root) override {
    roots.push_back(root);
    return std::make_unique<ProbePage>(key);
  }
};

struct Program : taskstest::Catalogued {
  explicit Program(UINT fileCount = 3, const std::string& moreMessages = {})
      : Catalogued(fileCount, {}, grouptaskstest::Strings() + Strings(), grouptaskstest::Messages() + moreMessages) {
    ready = ready && framed.program.App().StartTaskManagerForTesting();
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    if (!ready || !engine) return;
    for (const char16_t* name : {u"C1", u"C2", u"C3", u"C4", u"C5"}) categories.push_back(grouptaskstest::Add(*engine, name, 0));
  }
  ~Program() {
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  CRKEngine5& Engine() { return *engine; }
  CRKTaskManager& Manager() { return *framed.program.App().GetTaskManager(); }
  // A panel as a visible child of the frame.
  bool Create(CGroupWnd& panel, UINT id = 4000) {
    return panel.CreateEx(0, nullptr, u"panel", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 500), &Frame(), id) != FALSE;
  }
  std::vector<UINT> FilesOf(UINT category) {
    std::vector<UINT> files;
    EXPECT_EQ(engine->GetGroupFiles(category, files), 10001u) << category;
    std::sort(files.begin(), files.end());
    return files;
  }
  // The files of C1 .. C5, as "C1:1,2 C2: ...".
  std::string Assignments() {
    std::string text;
    for (size_t i = 0; i < categories.size(); ++i) {
      text += (i ? " C" : "C") + std::to_string(i + 1) + ":";
      std::string files;
      for (UINT file : FilesOf(categories[i])) files += (files.empty() ? "" : ",") + std::to_string(file);
      text += files;
    }
    return text;
  }
  // The names of the undo stack's tasks from the one at index first on.
  std::vector<std::string> TaskNames(size_t first) {
    std::vector<std::string> names;
    const auto& queue = Manager().UndoQueue();
    for (size_t i = first; i < queue.size(); ++i) names.push_back(plat::ToUtf8(queue[i]->Name().GetString()));
    return names;
  }
  std::string Log() { return framed.program.LogText(); }

  std::vector<UINT> categories;
};

}  // namespace grouppaneltest
