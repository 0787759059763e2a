// The shared layout stream of the database view's clients and panes on the
// offscreen platform, with a docking-pane manager of two panes on a host
// window and the per-user settings store in a file: a record written and
// read back gives the same record and, applied to a new manager, the
// arrangement that was stored; records that must not be used (the older
// form without its command-bar blob, cut short, of version 999, with a
// presence mark that is neither, with bytes past its end, with a damaged
// docking blob) leave the default arrangement and write one log line; a
// record of the older form with both blobs, and one of the current form
// without a command-bar blob, still bring their docking layout back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXBlob.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dbview/ViewLayoutStream.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/XTPDockingPane.h"
#include "win32/TextConv.h"

namespace {

constexpr const char16_t* kStreamKey = u"views.database.clientlayout.streamtest";

// A site with the tree pane left and a second pane below it: the
// arrangement every new site starts from.
class StreamSite {
 public:
  explicit StreamSite(dbviewtest::Program& program) {
    ready = host.CreateEx(0, nullptr, u"site", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 600), &program.HostWindow(),
                          7) &&
            manager.InstallDockingPanes(&host, TRUE);
    if (!ready) return;
    CXTPDockingPane* tree = manager.CreatePane(1, CRect(0, 0, 300, 300), xtpPaneDockLeft);
    CXTPDockingPane* other = manager.CreatePane(2, CRect(0, 0, 200, 200), xtpPaneDockBottom, tree);
    ready = tree && other;
  }
  ~StreamSite() {
    owned.reset();
    if (host.GetSafeHwnd()) host.DestroyWindow();
  }
  std::vector<BYTE> Arrangement() {
    std::unique_ptr<CXTPDockingPaneLayout> layout(manager.CreateLayout());
    manager.GetLayout(layout.get());
    return layout->SaveToBlob();
  }

  CWnd host;
  std::unique_ptr<CRKDPManager> owned = std::make_unique<CRKDPManager>();
  CRKDPManager& manager = *owned;
  bool ready = false;
};

std::vector<BYTE> StreamStored() {
  CRKMemFile file(false, 4096, 4096);
  std::vector<BYTE> bytes;
  if (!VXSettingsStore::Instance()->GetFileU(kStreamKey, &file)) return bytes;
  file.Rewind();
  bytes.resize(static_cast<size_t>(file.GetFileSize()));
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

void StreamStore(const std::vector<BYTE>& bytes) {
  CRKMemFile file(false, 4096, 4096);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Rewind();
  ASSERT_TRUE(VXSettingsStore::Instance()->SetFileU(kStreamKey, &file));
}

// The older form: version word and the blobs as given, unmarked.
std::vector<BYTE> StreamUnmarked(WORD version, const std::vector<std::vector<BYTE>>& blobs) {
  CRKMemFile file(false, 4096, 4096);
  file << version;
  for (const auto& bytes : blobs) {
    VXBlob blob;
    if (!bytes.empty()) blob.Create(static_cast<UINT>(bytes.size()), bytes.data());
    file << blob;
  }
  std::vector<BYTE> out(static_cast<size_t>(file.GetFileSize()));
  file.Rewind();
  file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

std::vector<BYTE> StreamMarked(const CViewLayoutStream::SRecord& record) {
  CRKMemFile file(false, 4096, 4096);
  CViewLayoutStream::Write(file, record);
  std::vector<BYTE> out(static_cast<size_t>(file.GetFileSize()));
  file.Rewind();
  file.Read(out.data(), static_cast<UINT>(out.size()));
  return out;
}

struct StreamRig {
  StreamRig() : program(folder) {}
  testsupport::TestFolder folder;
  dbviewtest::Program program;
};

}  // namespace

TEST(ViewLayoutStream, ARecordWrittenAndReadBackBringsTheStoredArrangementToANewSite) {
  if (!testsupport::InFreshProcess()) return;
  StreamRig rig;
  ASSERT_TRUE(rig.program.Started());
  std::vector<BYTE> defaults, moved;
  {
    StreamSite site(rig.program);
    ASSERT_TRUE(site.ready);
    defaults = site.Arrangement();
    site.manager.DockPane(site.manager.FindPane(2), xtpPaneDockRight);
    moved = site.Arrangement();
    ASSERT_NE(moved, defaults);
    ASSERT_TRUE(CViewLayoutStream::Store(kStreamKey, nullptr, &site.manager, u"test"));
  }
  const std::vector<BYTE> stored = StreamStored();
  ASSERT_GT(stored.size(), 4u);
  EXPECT_EQ(stored[0] | stored[1] << 8, 321);
  EXPECT_EQ(stored[2], 0) << "no command bars given: their blob is marked absent";
  EXPECT_EQ(stored[3], 1);
  {
    CRKMemFile file(false, 4096, 4096);
    file.Write(stored.data(), static_cast<UINT>(stored.size()));
    file.Rewind();
    CViewLayoutStream::SRecord record;
    CString reason;
    ASSERT_TRUE(CViewLayoutStream::Read(file, record, reason)) << plat::ToUtf8(reason.GetString());
    EXPECT_FALSE(record.hasCommandBars);
    EXPECT_TRUE(record.hasDocking);
    EXPECT_EQ(StreamMarked(record), stored) << "the record read writes the same bytes";
  }
  StreamSite again(rig.program);
  ASSERT_TRUE(again.ready);
  const std::string before = rig.program.Log();
  EXPECT_TRUE(CViewLayoutStream::Load(kStreamKey, nullptr, &again.manager, u"test"));
  EXPECT_EQ(again.Arrangement(), moved);
  EXPECT_EQ(rig.program.Log(), before) << "a sound record writes no log line";
}

TEST(ViewLayoutStream, ARecordThatMustNotBeUsedKeepsTheDefaultArrangementAndSaysWhy) {
  if (!testsupport::InFreshProcess()) return;
  StreamRig rig;
  ASSERT_TRUE(rig.program.Started());
  std::vector<BYTE> defaults, moved, bars = {1, 2, 3, 4, 5, 6, 7, 8};
  {
    StreamSite site(rig.program);
    ASSERT_TRUE(site.ready);
    defaults = site.Arrangement();
    site.manager.DockPane(site.manager.FindPane(2), xtpPaneDockRight);
    moved = site.Arrangement();
  }
  CViewLayoutStream::SRecord whole;
  whole.hasCommandBars = true;
  whole.commandBars = bars;
  whole.hasDocking = true;
  whole.docking = moved;
  const std::vector<BYTE> sound = StreamMarked(whole);
  std::vector<BYTE> badMark = sound;
  badMark[2] = 7;
  std::vector<BYTE> longer = sound;
  longer.push_back(0);
  CViewLayoutStream::SRecord damaged = whole;
  damaged.docking.resize(damaged.docking.size() / 2);
  CViewLayoutStream::SRecord noBars = whole;
  noBars.hasCommandBars = false;
  noBars.commandBars.clear();
  std::vector<BYTE> version999 = sound;
  version999[0] = 999 & 0xFF;
  version999[1] = 999 >> 8;
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    bool applies;
    const char* reason;
  } const cases[] = {
      {"the older form without its command-bar blob", StreamUnmarked(320, {moved}), false, "cut short"},
      {"cut short inside the docking blob", std::vector<BYTE>(sound.begin(), sound.end() - 5), false, "cut short"},
      {"two bytes", std::vector<BYTE>(sound.begin(), sound.begin() + 2), false, "cut short"},
      {"version 999", version999, false, "unknown version 999"},
      {"a presence mark that is neither", badMark, false, "presence mark"},
      {"bytes past its end", longer, false, "past its end"},
      {"a damaged docking blob", StreamMarked(damaged), false, "does not read"},
      {"the older form with both blobs", StreamUnmarked(320, {bars, moved}), true, ""},
      {"the current form without a command-bar blob", StreamMarked(noBars), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamStore(c.bytes);
    StreamSite site(rig.program);
    ASSERT_TRUE(site.ready);
    const std::string before = rig.program.Log();
    EXPECT_EQ(CViewLayoutStream::Load(kStreamKey, nullptr, &site.manager, u"test"), c.applies);
    EXPECT_EQ(site.Arrangement(), c.applies ? moved : defaults);
    const std::string added = rig.program.Log().substr(before.size());
    if (c.applies) {
      EXPECT_EQ(added, "");
    } else {
      EXPECT_NE(added.find("is not used"), std::string::npos) << added;
      EXPECT_NE(added.find(c.reason), std::string::npos) << added;
    }
  }
}
