// Output folders a run empties: what may never be emptied (the places a
// user keeps things, the catalogue's and the run's own files) and what an
// emptied folder keeps.
#include "src/app/fileops/OutputFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

namespace {

CString OutputFoldersSpecial(int csidl) {
  CString folder;
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value: on failure
  // the test is marked failed and still goes on with whatever folder holds.
  EXPECT_TRUE(VXFileSystem::GetSpecialFolder(nullptr, csidl, folder));
  return folder;
}

// Takes its own copy, so the caller's path keeps its form. The closing backslash goes first, so
// that the part cut off is the folder's own name.
CString OutputFoldersParent(CString folder) {
  VXFileSystem::RemoveBackslash(folder);
  return VXFileSystem::GetPathFromFileName(folder);
}

TEST(OutputFolders, PlacesAUserKeepsThingsInAndTheRunsOwnSourcesAreNeverEmptied) {
  testsupport::TestFolder dir;
  const CString out(dir.Win(u"out\\").c_str());
  const CString home = OutputFoldersSpecial(CSIDL_PROFILE);
  // Two levels below out, so out holds it only indirectly. "out\ol" is a textual prefix of this
  // path but no folder on it: a bare prefix comparison would refuse that last case wrongly.
  const CString source(dir.Win(u"out\\old\\a.jpg").c_str());
  const struct Case {
    const char* what;
    CString folder;
    std::vector<CString> sources;
    bool refused;
  } cases[] = {
      {"the root", u"C:\\", {}, true},
      {"a folder right below the root", u"C:\\tmp\\", {}, true},
      {"a share", u"\\\\nas\\photos\\export\\", {}, true},
      {"the home folder", home, {}, true},
      {"the folder above home", OutputFoldersParent(home), {}, true},
      {"a folder holding a source of the run", out, {source}, true},
      {"the source's own folder, without its closing backslash", CString(dir.Win(u"out\\old").c_str()), {source}, true},
      {"an export folder", out, {CString(dir.Win(u"elsewhere\\a.jpg").c_str())}, false},
      {"a folder whose name starts as a source's folder", CString(dir.Win(u"out\\ol").c_str()), {source}, false},
  };
  for (const Case& c : cases) {
    // An empty answer means the folder may be emptied; any text is the reason against it, printed
    // when a case fails.
    const CString why = RKOutputFolderRefusal(c.folder, nullptr, c.sources);
    EXPECT_EQ(!why.IsEmpty(), c.refused) << c.what << ": " << plat::ToUtf8(why.view());
  }
}

TEST(OutputFolders, AnEmptiedFolderStaysWithNothingInIt) {
  testsupport::TestFolder dir;
  std::filesystem::create_directories(dir.Posix("out/old/deeper"));
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // folder is emptied.
  std::ofstream(dir.Posix("out/stale.jpg")) << "stale";
  std::ofstream(dir.Posix("out/old/deeper/inner.txt")) << "inner";
  std::ofstream(dir.Posix("beside.jpg")) << "beside";
  CTZLLogfile log;
  EXPECT_TRUE(RKEmptyOutputFolder(CString(dir.Win(u"out").c_str()), &log));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Posix("out")));
  // Counts direct entries, folders too: "old" itself must be gone, not just the file deep inside
  // it.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Posix("out")));
  EXPECT_TRUE(std::filesystem::exists(dir.Posix("beside.jpg")));
}

}  // namespace
