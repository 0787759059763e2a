// A write-back killed together with the metadata tool while the tool writes
// its temporary copy beside the picture: the next opening of a catalogue,
// or a scan of the folder, removes that copy once the picture is found as
// it was, keeps it when the picture has changed since, and never touches a
// user's file of the same name pattern that no write of the system made.
// Each test runs in a process of its own, whose killed children it reaps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dll/engine/tests/metabase/MetabaseTagTestSupport.h"
#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/tests/support/ETToolFixture.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ThisTestAgain.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

// The picture is large enough (its trailer copied too) that the tool is
// seen writing its temporary copy well before it is done.
constexpr size_t kWriteJournalTrailer = 150u << 20;

// The child's side: writes a title into the picture with the real tool,
// as the store's write-back does, until it is killed.
void WriteJournalChild(const char* picture) {
  metabasetest::StoreDatabase db;
  VXMetabase* store = &db.Create();
  SVXPIMetadataInfo::SOptions options;
  options.XMP = 0xB;
  options.IPTC = 0xB;
  options.EXIF = 0xB;
  db.Engine().SetMDOptionsForTesting({{u".JPG", options}});
  VXETWrapper driver(nullptr, ettest::ToolPath().c_str());
  VXETWrapper::Writer writer(&driver, 0);
  writer.Set(u"XMP-dc:Title", u"Harbour", u"x-default");
  VXETWrapper::SFileNamePair pair;
  pair.strFileName = plat::ToWindowsPath(picture).value_or(u"");
  pair.strWBFileName = pair.strFileName.substr(0, pair.strFileName.size() - 4) + u".xmp";
  VXETWrapper::CResultMap results;
  driver.Write(store, pair, writer, results,
               VXETWrapper::eWriteInPlace | VXETWrapper::eWriteIgnoreMinor | VXETWrapper::eWriteNoSync, nullptr);
  ::_exit(0);
}

std::string WriteJournalRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The processes the child started (on any of its threads).
std::vector<pid_t> WriteJournalChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
    std::ifstream list(task.path() / "children");
    for (pid_t child; list >> child;) children.push_back(child);
  }
  return children;
}


// Waits until a file of that name is made in the watched folder.
bool WriteJournalCreated(int watch, const std::string& name) {
  alignas(inotify_event) char buffer[4096];
  return testsupport::Eventually([&] {
    const ssize_t n = ::read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len && name == event->name) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return false;
  });
}

TEST(VXETWriteJournal, ACopyAKilledWriteLeftGoesAtTheNextOpeningOrScanAndAUsersLookAlikeStays) {
  if (const char* picture = ::getenv("ORVIDA_WRITE_JOURNAL_PICTURE")) {
    WriteJournalChild(picture);
    return;
  }
  if (!testsupport::InFreshProcess()) return;
  // The tool, left without its parent, is reaped here, so that its id is free.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const struct {
    const char* what;
    bool byScan;
    bool changedSince;
  } cases[] = {
      {"the next opening", false, false},
      {"a scan of the folder", true, false},
      {"the next opening, the picture changed since", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fileoptest::FileOpDatabase db;
    db.AddFolder("shoot");
    ettest::MakeJpeg(db.Folder(), "shoot/big.jpg");
    const std::string picture = db.Folder().Posix("shoot/big.jpg");
    {
      std::ofstream trailer(picture, std::ios::binary | std::ios::app);
      trailer << std::string(kWriteJournalTrailer, '\0');
    }
    const std::string before = WriteJournalRead(picture);
    // A user's files of the tool's name pattern: beside a picture, and alone.
    ettest::MakeJpeg(db.Folder(), "shoot/user.jpg");
    db.Folder().Write("shoot/user.jpg_exiftool_tmp", "the user's own");
    db.Folder().Write("shoot/notes_exiftool_tmp", "the user's notes");

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, db.Folder().Posix("shoot").c_str(), IN_CREATE), 0);
    const pid_t child = testsupport::StartThisTestAgain({{"ORVIDA_WRITE_JOURNAL_PICTURE", picture}});
    ASSERT_GT(child, 0);
    const bool writing = WriteJournalCreated(watch, "big.jpg_exiftool_tmp");
    ::close(watch);
    // Changed while the tool still writes: no program settles the write as
    // one that left the picture as it was.
    if (c.changedSince) {
      std::ofstream more(picture, std::ios::binary | std::ios::app);
      more << "changed";
    }
    const std::vector<pid_t> tools = WriteJournalChildrenOf(child);
    ::kill(child, SIGKILL);
    for (pid_t tool : tools) ::kill(tool, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (pid_t tool : tools) ::waitpid(tool, &status, 0);
    ASSERT_TRUE(writing);
    const std::string temporary = picture + "_exiftool_tmp";
    // A write that had ended would have put the title into the picture. The
    // test programs of this user that run beside this one settle the same
    // journal, so the copy may be gone already; it is the disk that tells.
    const std::string changed = c.changedSince ? "changed" : "";
    ASSERT_TRUE(WriteJournalRead(picture) == before + changed) << "the tool ended its write before it was killed";

    if (c.byScan)
      EXPECT_EQ(db.Engine().ScanFolders(std::vector<CString>{db.Win("shoot")}, true, nullptr, nullptr, nullptr, 0),
                10001u);
    else
      db.Reopen();
    EXPECT_EQ(std::filesystem::exists(temporary), c.changedSince);
    EXPECT_TRUE(WriteJournalRead(picture) == before + changed);
    EXPECT_EQ(db.Folder().Read("shoot/user.jpg_exiftool_tmp"), "the user's own");
    EXPECT_EQ(db.Folder().Read("shoot/notes_exiftool_tmp"), "the user's notes");
    // A kept copy keeps its note, so every settling names it.
    const std::string log = db.LogText();
    if (c.changedSince)
      EXPECT_NE(log.find("its temporary copy stays"), std::string::npos)
          << log.substr(log.size() > 4000 ? log.size() - 4000 : 0);
    // A kept copy leaves with its picture: the next test finds no note of it.
    std::filesystem::remove(temporary);
    if (c.changedSince) db.Reopen();
  }
}

}  // namespace
