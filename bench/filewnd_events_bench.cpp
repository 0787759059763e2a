// The file window of 100,000 items handling 10,000 "file updated" events
// (10000/201), one file in ten on the visible rows and the others anywhere
// in the set, beside the anchor: a bare loop over the same ids looking each
// up in a hash map of the items and marking it, in the same run. The
// window's index of its items is built by the first event after a load;
// that build is shown apart, and so is what the next paint does for the
// burst before it draws: the items of unseen files take the marks their
// events left. Each figure is the median of the rounds, on Qt's offscreen
// platform. Goal: the events within 3 times the anchor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/VXEvent.h"
#include "bench/BenchGui.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/BenchRounds.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kEventsBenchItems = 100000, kEventsBenchEvents = 10000;
constexpr int kEventsBenchRounds = 7;

class EventsBenchHost : public CWnd, public VXFileWndContainerBase {
 public:
  void SetLocked(bool value) override { locked = value; }
  bool IsLocked() const override { return locked; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return nullptr; }
  bool locked = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  if (!FileWndBenchOpenSettings(folder)) return 2;
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  EventsBenchHost host;
  if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 1280, 900), nullptr, 0)) return 3;
  {
    VXFileWnd window(3, &host);
    if (!window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 860), &host, 100)) return 4;
    window.SetActive(true);
    std::vector<CRKCatFile5> records;
    std::vector<UINT> ids;
    records.reserve(kEventsBenchItems);
    for (UINT id = 1; id <= kEventsBenchItems; ++id) {
      records.emplace_back(id, u"IMG_" + plat::FromUtf8(std::to_string(id)) + u".jpg", 1);
      ids.push_back(id);
    }
    auto* group = new CRKFileGroup();
    group->SetFiles(ids, 100.0);
    window.LoadForTesting(group, records, VXFileWnd::eKindFolder, 1, CBitVector());
    BenchGuiLetTheWindowShow();

    // The visible rows' files, and the events: one in ten for them.
    std::vector<UINT> visible;
    for (const VXFileWndItem* item : window.GetItems())
      if (item->m_nRow >= window.GetTopRow() && item->m_nRow <= window.GetTopRow() + window.CountVisibleRows())
        visible.push_back(item->m_nFileID);
    if (visible.empty()) return 5;
    std::vector<UINT> targets;
    for (UINT i = 0; i < kEventsBenchEvents; ++i)
      targets.push_back(i % 10 == 0 ? visible[i / 10 % visible.size()] : 1 + (i * 7919u) % kEventsBenchItems);
    std::vector<VXEvent> events;
    for (UINT id : targets) events.emplace_back(SEventID{10000, 201}, id, 0u, nullptr, nullptr, nullptr, 0, 0u);

    const double indexBuild = bench_tools::TimeMs(
        [&] { window.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &events.front())); });
    std::unordered_map<UINT, VXFileWndItem*> bare;
    for (VXFileWndItem* item : window.GetItems()) bare.emplace(item->m_nFileID, item);
    std::vector<double> anchor, handled, marks, lookups;
    std::vector<VXFileWndItem*> found;
    size_t marked = 0;
    for (int round = 0; round < kEventsBenchRounds; ++round) {
      anchor.push_back(bench_tools::TimeMs([&] {
        for (UINT id : targets) {
          const auto found = bare.find(id);
          if (found != bare.end()) {
            found->second->m_bStale = true;
            ++marked;
          }
        }
      }));
      handled.push_back(bench_tools::TimeMs([&] {
        for (VXEvent& event : events)
          window.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
      }));
      marks.push_back(bench_tools::TimeMs([&] { window.TakeEventMarks(); }));
      lookups.push_back(bench_tools::TimeMs([&] {
        for (UINT id : targets) window.GetFileItems(id, found);
      }));
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    const double a = bench_tools::MedianOf(anchor), h = bench_tools::MedianOf(handled);
    std::printf(
        "filewnd events: %u \"file updated\" events in a window of %u items, %zu files visible "
        "(median of %d rounds)\n",
        kEventsBenchEvents, kEventsBenchItems, visible.size(), kEventsBenchRounds);
    std::printf("  the window's index of its items, built by the first event: %8.2f ms\n", indexBuild);
    std::printf("  anchor: bare hash-map look-up and mark of the same ids:  %8.3f ms (%zu marks)\n", a, marked);
    std::printf("  OnAppEvent for each event:                                %8.3f ms  ratio %.2f\n", h, h / a);
    std::printf("  then the marks of the unseen files taken by their items:  %8.3f ms\n", bench_tools::MedianOf(marks));
    std::printf("  (the window's look-up of each file's items, made:         %8.3f ms)\n",
                bench_tools::MedianOf(lookups));
    std::printf("  goal: the ratio at most 3\n");
  }
  host.DestroyWindow();
  return 0;
}
