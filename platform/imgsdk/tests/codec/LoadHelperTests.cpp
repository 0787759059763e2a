// Path loads in load helpers: a table of real files (sizes, the kinds the
// helpers take, turned, with alpha and 16-bit samples, corrupt, truncated,
// missing) loads to the same picture, byte for byte, and to the same
// result and text, in a helper and in the process; the helper reports
// progress to the session's callback and honours an abort asked there, and
// a load such a callback starts runs beside it; a
// helper killed in the middle of a request or one that hangs fails that one
// load and is replaced; a program that cannot be started leaves the loads in
// the process; the helpers end, reaped, with EndLoadHelpers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "codec/CodecTestFiles.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingLoadHelper.h"
#include "imgsdk/ImagingSdk.h"

using imaging_test::CodecFolder;
using imaging_test::OwnedSession;
using namespace plat::img;

namespace {

// What a load left in its session: result, text and the whole picture.
struct LoadHelperOutcome {
  int result = 0;
  CString text;
  std::vector<BYTE> picture;  // the store's own bytes of it; empty without
};

LoadHelperOutcome LoadHelperLoad(const CString& path, int box) {
  OwnedSession session;
  LoadHelperOutcome outcome;
  outcome.result = box ? LoadThumbnail(session, path, box, box, kResampleFinest) : LoadFile(session, path, 0, 0);
  outcome.text = GetLastErrorText(session);
  outcome.picture = PictureBytesForTesting(session);
  return outcome;
}

bool LoadHelperGone(pid_t pid) {
  // Reaped: neither a process nor a zombie of ours is left.
  int status = 0;
  return ::kill(pid, 0) == -1 && errno == ESRCH && ::waitpid(pid, &status, WNOHANG) == -1;
}

class LoadHelperFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files = new CodecFolder;
    const auto vips = [](const std::string& arguments) {
      return CodecFolder::Run("cd " + files->Posix("") + " && vips " + arguments);
    };
    ASSERT_TRUE(vips("xyz xy.v 640 480"));
    ASSERT_TRUE(vips("linear xy.v rg.v '0.3 0.5' '7 3' --uchar"));
    ASSERT_TRUE(vips("bandjoin_const rg.v rgb.v 90"));
    ASSERT_TRUE(vips("copy rgb.v big.jpg[Q=90]"));
    ASSERT_TRUE(vips("copy rgb.v p.jpg[Q=80,interlace]"));
    ASSERT_TRUE(vips("resize rgb.v small.v 0.1"));
    ASSERT_TRUE(vips("copy small.v small.jpg"));
    ASSERT_TRUE(vips("copy rgb.v rgb.png"));
    ASSERT_TRUE(vips("bandjoin_const rgb.v rgba.v 200"));
    ASSERT_TRUE(vips("copy rgba.v rgba.png"));
    ASSERT_TRUE(vips("linear rgb.v wide.v 257 0"));
    ASSERT_TRUE(vips("cast wide.v rgb16c.v ushort"));
    ASSERT_TRUE(vips("copy rgb16c.v rgb16s.v --interpretation rgb16"));
    ASSERT_TRUE(vips("copy rgb16s.v rgb16.tif"));
    ASSERT_TRUE(vips("copy rgb.v rgb.webp"));
    ASSERT_TRUE(vips("colourspace rgb.v grey.v b-w"));
    ASSERT_TRUE(vips("copy grey.v grey.jpg"));
    ASSERT_TRUE(CodecFolder::Run("cp " + files->Posix("big.jpg") + " " + files->Posix("turned.jpg") +
                                 " && exiftool -overwrite_original -n -Orientation=6 " + files->Posix("turned.jpg")));
    std::vector<unsigned char> jpeg = files->Read("big.jpg");
    files->Write("truncated.jpg", std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    std::vector<unsigned char> corrupt = jpeg;
    for (size_t i = 600; i < corrupt.size() - 2; i += 7) corrupt[i] = 0xFF;
    files->Write("corrupt.jpg", corrupt);
  }
  static void TearDownTestSuite() {
    EndLoadHelpers();
    delete files;
    files = nullptr;
  }
  static CodecFolder* files;
};
CodecFolder* LoadHelperFiles::files = nullptr;

TEST_F(LoadHelperFiles, HelperAndProcessLoadTheSamePictures) {
  ASSERT_FALSE(LoadHelperProgramForTesting().empty());
  struct Case {
    const char* name;
    int box;  // 0: full size
  };
  const Case cases[] = {
      {"big.jpg", 0},     {"big.jpg", 200},      {"big.jpg", 1024},  {"p.jpg", 160},       {"small.jpg", 0},
      {"small.jpg", 256}, {"turned.jpg", 0},     {"turned.jpg", 200}, {"grey.jpg", 120},   {"rgb.png", 0},
      {"rgb.png", 100},   {"rgba.png", 0},       {"rgba.png", 90},    {"rgb16.tif", 0},    {"rgb16.tif", 128},
      {"rgb.webp", 0},    {"rgb.webp", 200},     {"truncated.jpg", 200}, {"corrupt.jpg", 0}, {"corrupt.jpg", 200},
      {"missing.jpg", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " box " + std::to_string(c.box));
    const CString path = files->Windows(c.name);
    LoadHelperOutcome here;
    {
      LoadHelpersOffForTesting off;
      here = LoadHelperLoad(path, c.box);
    }
    const LoadHelperOutcome helped = LoadHelperLoad(path, c.box);
    EXPECT_EQ(helped.result, here.result);
    EXPECT_EQ(std::u16string(helped.text.GetString()), std::u16string(here.text.GetString()));
    EXPECT_EQ(helped.picture.size(), here.picture.size());
    EXPECT_TRUE(helped.picture == here.picture);
  }
  // The files that exist went through helpers.
  EXPECT_FALSE(LoadHelperPidsForTesting().empty());
}

// A session's progress callback hears the helper's reports, and an abort
// asked there fails the load as in the process.
struct LoadHelperProgress {
  Session session = 0;
  bool abort = false;
  std::vector<short> percents;
};

void LoadHelperRecordProgress(ULONG_PTR user, short percent) {
  auto* record = reinterpret_cast<LoadHelperProgress*>(user);
  record->percents.push_back(percent);
  if (record->abort) AbortLoad(record->session);
}

TEST_F(LoadHelperFiles, ProgressAndAbortPassThroughTheHelper) {
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "aborted" : "whole");
    const auto run = [&](LoadHelperProgress& record) {
      OwnedSession session;
      record.session = session;
      record.abort = abort;
      SetProgressCallback(session, Phase::Load, &LoadHelperRecordProgress, reinterpret_cast<ULONG_PTR>(&record));
      const int result = LoadThumbnail(session, files->Windows("big.jpg"), 300, 300, kResampleFinest);
      return std::make_pair(result, std::u16string(GetLastErrorText(session).GetString()));
    };
    LoadHelperProgress here, helped;
    std::pair<int, std::u16string> hereResult;
    {
      LoadHelpersOffForTesting off;
      hereResult = run(here);
    }
    EXPECT_EQ(run(helped), hereResult);
    // Which percents the codec engine reports depends on its timing; their
    // shape does not: rising to 100, or one report answered with an abort.
    ASSERT_FALSE(helped.percents.empty());
    EXPECT_TRUE(std::is_sorted(helped.percents.begin(), helped.percents.end()));
    if (abort) {
      EXPECT_EQ(helped.percents.size(), here.percents.size());
      EXPECT_EQ(hereResult.first, 0);
    } else {
      EXPECT_EQ(helped.percents.back(), 100);
      EXPECT_EQ(hereResult.first, 1);
    }
  }
}

// A progress callback that loads another file while its own load waits
// for its helper: that load runs beside it and gives its own picture.
struct LoadHelperNested {
  CString path;
  int result = -1;
  std::vector<BYTE> picture;
};

void LoadHelperLoadFromCallback(ULONG_PTR user, short) {
  auto* nested = reinterpret_cast<LoadHelperNested*>(user);
  if (nested->result != -1) return;
  OwnedSession session;
  nested->result = LoadThumbnail(session, nested->path, 64, 64, kResampleFinest);
  nested->picture = PictureBytesForTesting(session);
}

TEST_F(LoadHelperFiles, ALoadStartedByAProgressCallbackRunsBesideTheWaitingLoad) {
  const LoadHelperOutcome expected = LoadHelperLoad(files->Windows("rgb.png"), 64);
  ASSERT_EQ(expected.result, 1);
  LoadHelperNested nested;
  nested.path = files->Windows("rgb.png");
  OwnedSession session;
  SetProgressCallback(session, Phase::Load, &LoadHelperLoadFromCallback, reinterpret_cast<ULONG_PTR>(&nested));
  EXPECT_EQ(LoadThumbnail(session, files->Windows("big.jpg"), 200, 200, kResampleFinest), 1);
  EXPECT_EQ(nested.result, 1);
  EXPECT_TRUE(nested.picture == expected.picture);
}

TEST_F(LoadHelperFiles, AKilledOrHangingHelperFailsOneLoadAndIsReplaced) {
  struct Case {
    const char* name;
    int waitMs;
    bool kill;  // else the wait runs out
    const char16_t* text;
  };
  const Case cases[] = {
      {"killed in the middle of a request", 600000, true, u"the picture's decoder ended while decoding the file"},
      {"hanging past the wait", 300, false, u"the picture's decoder did not answer in time"},
  };
  const LoadHelperOutcome expected = LoadHelperLoad(files->Windows("big.jpg"), 200);
  ASSERT_EQ(expected.result, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pid_t held = 0;
    {
      LoadHelperSetupForTesting hanging(LoadHelperProgramForTesting(), c.waitMs, true);
      std::future<LoadHelperOutcome> load =
          std::async(std::launch::async, [&] { return LoadHelperLoad(files->Windows("big.jpg"), 200); });
      if (c.kill) {
        // The helper that took the request is the only one running.
        std::vector<pid_t> pids;
        while (pids.empty() && load.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
          pids = LoadHelperPidsForTesting();
        ASSERT_EQ(pids.size(), 1u);
        held = pids[0];
        ASSERT_EQ(::kill(held, SIGKILL), 0);
      }
      const LoadHelperOutcome failed = load.get();
      EXPECT_EQ(failed.result, 0);
      EXPECT_EQ(std::u16string(failed.text.GetString()), std::u16string(c.text));
      EXPECT_TRUE(failed.picture.empty());
      EXPECT_TRUE(LoadHelperPidsForTesting().empty());
      if (held) {
        EXPECT_TRUE(LoadHelperGone(held));
      }
    }
    const LoadHelperOutcome next = LoadHelperLoad(files->Windows("big.jpg"), 200);
    EXPECT_EQ(next.result, 1);
    EXPECT_TRUE(next.picture == expected.picture);
  }
}

TEST_F(LoadHelperFiles, WithoutTheProgramLoadsRunInTheProcess) {
  const LoadHelperOutcome expected = LoadHelperLoad(files->Windows("rgb.png"), 64);
  LoadHelperSetupForTesting missing(files->Posix("no-such-helper"), 600000, false);
  for (int round = 0; round < 2; ++round) {
    const LoadHelperOutcome here = LoadHelperLoad(files->Windows("rgb.png"), 64);
    EXPECT_EQ(here.result, 1);
    EXPECT_TRUE(here.picture == expected.picture);
    EXPECT_TRUE(LoadHelperPidsForTesting().empty());
  }
}

TEST_F(LoadHelperFiles, HelpersEndReapedWithEndLoadHelpers) {
  std::vector<std::future<LoadHelperOutcome>> loads;
  for (int i = 0; i < 4; ++i)
    loads.push_back(std::async(std::launch::async, [&] { return LoadHelperLoad(files->Windows("big.jpg"), 160); }));
  for (std::future<LoadHelperOutcome>& load : loads) EXPECT_EQ(load.get().result, 1);
  const std::vector<pid_t> pids = LoadHelperPidsForTesting();
  ASSERT_FALSE(pids.empty());
  EndLoadHelpers();
  EXPECT_TRUE(LoadHelperPidsForTesting().empty());
  for (const pid_t pid : pids) EXPECT_TRUE(LoadHelperGone(pid)) << pid;
}

}  // namespace
