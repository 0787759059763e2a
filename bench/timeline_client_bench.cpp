// The Timeline client on Qt's offscreen platform reloading one year of
// 100,000 files (every day of 2020 holding its share) into its file window,
// with the file window's groups shown one level deep (one group per month
// below the year's own) and two levels deep (one group per day below its
// month); from the year selected to the file window holding every file
// (the client's coalescing delay left out: the reload runs as its timer
// runs it). Flat (groups hidden) is measured beside them.
// Anchor, in the same run: a plain CRKTimelineNode::Calculate of the year
// and of each of its months and days into bit vectors, the sets the
// grouped reload hands over. Goal: each grouped reload within 1.5 times
// the anchor. Each is timed as the anchor is, best of twenty back to back
// a round (each reload after one of a day). The first reload of a round,
// which follows the other shapes' loads and builds and finds less of its
// memory in the caches, is printed beside them, as is the group the client
// builds (BuildGroup alone, without the file window's load), best of
// twenty a round. A whole-process program: it prints the best of five
// rounds of each and the ratios.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchGui.h"
#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/dbview/ViewPaneTimelineCtrl.h"
#include "src/app/dbview/ViewWndClientTimeline.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"

namespace {

using TimelineClientBenchClock = std::chrono::steady_clock;
constexpr int kTimelineClientBenchRounds = 5, kTimelineClientBenchBuilds = 20;
constexpr UINT kTimelineClientBenchFiles = 100000;
constexpr int kTimelineClientBenchYear = 2020, kTimelineClientBenchDays = 366;

int TimelineClientBenchOpen(const testsupport::TestFolder& folder, CTZLLogfile& log, VXFileSystem& files,
                            std::unique_ptr<CRKEngine5>& engine, COrvidaApp& app) {
  engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"timeline", kTimelineClientBenchFiles, 1,
                                         [](CRKCatFile5& file) {
                                           const COleDateTime first(kTimelineClientBenchYear, 1, 1, 12, 0, 0);
                                           const int day = static_cast<int>(file.Oid() % kTimelineClientBenchDays);
                                           file.Properties().DateTime = static_cast<DATE>(first) + day;
                                           file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
                                         });
  if (!engine || !engine->Timeline()) return 2;
  if (!VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true)) return 4;
  const auto resources =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  CString error;
  if (!resources || !CRKResManager::Instance()->Load(CString(resources->c_str()), error, false)) return 5;
  app.SetFirstRunForTesting(false);
  app.CreateAppSettingsForTesting();
  app.LendEngineForTesting(engine.get());
  return 0;
}

// The year alone chosen (selected with all below it, and focused).
void TimelineClientBenchChoose(CTimelineWnd& window, CTimelineWndNode* node) {
  window.Root()->SetSelected(false);
  window.ClearFocus();
  node->SetSelected(true);
  node->SetFlag(CTimelineWndNode::eFlagFocused, true);
}

// The year's month and day nodes, in the tree's order: the engine files a
// month under its quarter and half-year, and a day under its week.
void TimelineClientBenchNodesOf(const CRKTimelineNode& node, std::vector<const CRKTimelineNode*>& months,
                                std::vector<const CRKTimelineNode*>& days) {
  for (const VXGroupBase* base : node.Children()) {
    const auto* child = static_cast<const CRKTimelineNode*>(base);
    if (child->Data().key.type == CRKTimelineNode::eMonth) months.push_back(child);
    if (child->Data().key.type == CRKTimelineNode::eDay) days.push_back(child);
    TimelineClientBenchNodesOf(*child, months, days);
  }
}

// The nodes are found before the clock starts: only their calculation is timed.
double TimelineClientBenchPlain(CRKTimeline& timeline, int yearId, UINT& count, size_t& nodes) {
  const CRKTimelineNode* node = timeline.GetNode(yearId);
  std::vector<const CRKTimelineNode*> months, days;
  if (node) TimelineClientBenchNodesOf(*node, months, days);
  nodes = months.size() + days.size();
  const auto start = TimelineClientBenchClock::now();
  CBitVector year;
  if (node) node->Calculate(year);
  for (const CRKTimelineNode* month : months) {
    CBitVector monthFiles;
    month->Calculate(monthFiles);
  }
  for (const CRKTimelineNode* day : days) {
    CBitVector dayFiles;
    day->Calculate(dayFiles);
  }
  const double millis = BenchGuiMillisSince(start);
  count = year.Count();
  return millis;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  COrvidaApp app;
  if (const int failed = TimelineClientBenchOpen(folder, log, files, engine, app)) {
    std::fprintf(stderr, "the catalogue does not open (step %d)\n", failed);
    return failed;
  }
  CWnd host;
  host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 800), nullptr, 0);
  AfxSetMainWnd(&host);
  {
    CViewWndClientTimeline client(nullptr);
    client.CreateEx(0, nullptr, u"timeline", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 800), &host, 1);
    while (!client.Timeline()) BenchGuiLetTheWindowShow();
    client.GetTimelinePane()->SetClientActive(true);
    CTimelineWnd& window = *client.Timeline();
    CTimelineWndNode* year = window.Root() && window.Root()->ChildCount() ? window.Root()->ChildAt(0) : nullptr;
    CTimelineWndNode* day = year && year->ChildCount() && year->ChildAt(0)->ChildCount()
                                ? year->ChildAt(0)->ChildAt(0)
                                : nullptr;
    if (!year || !day) {
      std::fprintf(stderr, "the timeline holds no year\n");
      return 6;
    }
    VXFileWnd::CProperties& settings = client.GetContainer()->GetFileWnd()->GetSettings();
    settings.VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    BenchGuiLetTheWindowShow();
    // 0 flat, 1 by month, 2 by day.
    double best[3] = {1e300, 1e300, 1e300}, bestFirst[3] = {1e300, 1e300, 1e300};
    double bestBuild[3] = {1e300, 1e300, 1e300}, bestPlain = 1e300;
    size_t shown[3] = {0, 0, 0}, built[3] = {0, 0, 0};
    UINT calculated = 0;
    size_t plainNodes = 0;
    for (int round = 0; round < kTimelineClientBenchRounds; ++round) {
      for (int depth = 0; depth < 3; ++depth) {
        settings.VXPGetProperty(VXFileWnd::CProperties::ePropShowGroups)->SetBool(depth != 0);
        settings.VXPGetProperty(VXFileWnd::CProperties::ePropGroupLevels)->SetInt(std::max(depth, 1));
        // Back to back, as the anchor runs; the first of a round follows the
        // other shapes' loads and builds, and is kept apart.
        for (int reload = 0; reload < kTimelineClientBenchBuilds; ++reload) {
          TimelineClientBenchChoose(window, day);
          client.ReloadFileWnd(false);
          const auto start = TimelineClientBenchClock::now();
          TimelineClientBenchChoose(window, year);
          client.ReloadFileWnd(false);
          const double millis = BenchGuiMillisSince(start);
          best[depth] = std::min(best[depth], millis);
          if (reload == 0) bestFirst[depth] = std::min(bestFirst[depth], millis);
        }
        CBitVector all;
        client.GetContainer()->GetAllFiles(all, false);
        shown[depth] = all.Count();
        std::vector<CTimelineWndNode*> top;
        window.CollectSelection(top, true, true);
        for (int build = 0; build < kTimelineClientBenchBuilds; ++build) {
          const auto started = TimelineClientBenchClock::now();
          const std::unique_ptr<CRKFileGroup> group = client.BuildGroup(top, depth != 0, depth);
          bestBuild[depth] = std::min(bestBuild[depth], BenchGuiMillisSince(started));
          CBitVector files;
          group->GetFiles(files, true);
          built[depth] = files.Count();
        }
      }
      for (int build = 0; build < kTimelineClientBenchBuilds; ++build)
        bestPlain = std::min(bestPlain,
                             TimelineClientBenchPlain(*engine->Timeline(), year->ID(), calculated, plainNodes));
    }
    printf("Timeline client, a year of %u files: select to loaded file window\n", kTimelineClientBenchFiles);
    printf("  flat: %.2f ms (%zu files shown)\n", best[0], shown[0]);
    printf("  grouped by month: %.2f ms (%zu files shown)\n", best[1], shown[1]);
    printf("  grouped by day: %.2f ms (%zu files shown)\n", best[2], shown[2]);
    printf("anchor, plain CRKTimelineNode::Calculate of the year, its months and its days: %.3f ms (%u files, "
           "%zu nodes below the year)\n",
           bestPlain, calculated, plainNodes);
    printf("the client's own building (BuildGroup): flat %.3f ms, by month %.3f ms, by day %.3f ms (%zu, %zu, %zu files); "
           "ratios to the anchor %.2f, %.2f, %.2f\n",
           bestBuild[0], bestBuild[1], bestBuild[2], built[0], built[1], built[2], bestBuild[0] / bestPlain,
           bestBuild[1] / bestPlain, bestBuild[2] / bestPlain);
    printf("the first reload of a round, after the other shapes' loads: flat %.2f ms, by month %.2f ms, "
           "by day %.2f ms; ratios to the anchor %.2f, %.2f, %.2f\n",
           bestFirst[0], bestFirst[1], bestFirst[2], bestFirst[0] / bestPlain, bestFirst[1] / bestPlain,
           bestFirst[2] / bestPlain);
    printf("ratio by month / anchor: %.2f; by day / anchor: %.2f (goal at most 1.5); flat / anchor: %.2f\n",
           best[1] / bestPlain, best[2] / bestPlain, best[0] / bestPlain);
  }
  AfxSetMainWnd(nullptr);
  host.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  VXSettingsStore::Instance()->Close();
  plat::ui::StopGui();
  return 0;
}
