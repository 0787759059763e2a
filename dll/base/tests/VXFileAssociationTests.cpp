// VXFileAssociation: the program of a file type from the desktop's default
// applications, and shortcuts to it. The desktop's folders are read once per
// process, so the checks run in a child started with its own folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/VXFileAssociation.h"
#include "base/VXFileSystem.h"
#include "base/VXFileSystemLink.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "testsupport/VersionBlock.h"
#include "win32/Paths.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"
#include "win32/Version.h"

namespace {

namespace fs = std::filesystem;

std::u16string Win(const std::string& posix) { return plat::ToWindowsPath(posix).value_or(u""); }

TEST(FileAssociationChild, ProgramsAndShortcuts) {
  const char* root = std::getenv("ORVIDA_ASSOC_CHILD");
  if (!root) GTEST_SKIP() << "runs in the child of FileAssociation.DefaultProgramsOfTheDesktop";
  const std::string folder = root;
  const std::u16string viewer = Win(folder + "/bin/viewer");
  const std::u16string self = Win(testsupport::OwnProgramPath());
  VXFileAssociation assoc;

  // The same program however the type is written.
  for (const char16_t* type : {u"jpg", u".jpg", u".JPG", u"photos/2024/IMG_1.JPG"}) {
    SCOPED_TRACE(plat::ToUtf8(type));
    VXFileAssociation::SInfo info;
    ASSERT_TRUE(assoc.GetFileAssoc(type, info));
    EXPECT_EQ(info.m_strProgramPath.view(), viewer);
    EXPECT_EQ(info.m_strExtension, u".jpg");
    EXPECT_EQ(info.m_strProgramName, u"viewer");  // no version resource: the file name
    EXPECT_EQ(info.m_nValid, 1);
    EXPECT_FALSE(info.m_strTypeName.IsEmpty());
  }

  // No program: false, and no probe file stays behind.
  VXFileAssociation::SInfo none;
  EXPECT_FALSE(assoc.GetFileAssoc(u"tiff", none));
  EXPECT_FALSE(assoc.GetFileAssoc(u"no-such-type-here", none));
  EXPECT_FALSE(assoc.GetFileAssoc(u"..\\..\\jpg", none));
  const auto temp = plat::ToPosixPath(VXFileSystem::GetTempPathW().view());
  ASSERT_TRUE(temp);
  for (const auto& entry : fs::directory_iterator(*temp))
    EXPECT_EQ(entry.path().filename().string().find("RKFTMatch"), std::string::npos) << entry.path();

  // A shortcut to the program, and an existing one left as it is.
  VXFileAssociation::SInfo jpg;
  ASSERT_TRUE(assoc.GetFileAssoc(u"jpg", jpg));
  fs::create_directories(folder + "/links");
  CString out;
  ASSERT_TRUE(assoc.CreateShortcut(Win(folder + "/links").c_str(), jpg, out));
  EXPECT_EQ(out.view(), Win(folder + "/links/viewer.lnk"));
  VXFileSystemLink link;
  ASSERT_TRUE(link.Load(out));
  EXPECT_EQ(link.Data().m_strPath.view(), viewer);
  EXPECT_EQ(link.Data().m_strDescription, u"viewer");
  EXPECT_EQ(link.Data().m_nIconIndex, 0);
  std::ofstream(folder + "/links/viewer.lnk", std::ios::trunc) << "kept";
  ASSERT_TRUE(assoc.CreateShortcut(Win(folder + "/links").c_str(), jpg, out));
  std::ifstream in(folder + "/links/viewer.lnk");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "kept");

  // A program whose description holds separators and parent steps: they
  // are left out of the shortcut's name, which stays in its folder.
  plat::RegisterResource(nullptr, VS_VERSION_INFO, RT_VERSION,
                         testsupport::VersionBlock(0x00010000, 0, 0x0409, 0x04B0,
                                                   {{u"FileDescription", u"..\\../Photo/Tool.."}}));
  VXFileAssociation::SInfo png;
  ASSERT_TRUE(assoc.GetFileAssoc(u"png", png));
  EXPECT_EQ(png.m_strProgramPath.view(), self);
  EXPECT_EQ(png.m_strProgramName, u"..\\../Photo/Tool..");
  fs::create_directories(folder + "/deep/links");
  ASSERT_TRUE(assoc.CreateShortcut(Win(folder + "/deep/links").c_str(), png, out));
  EXPECT_EQ(out.view(), Win(folder + "/deep/links/PhotoTool.lnk"));
  EXPECT_TRUE(fs::exists(folder + "/deep/links/PhotoTool.lnk"));
  EXPECT_FALSE(fs::exists(folder + "/Tool...lnk"));
  VXFileAssociation::SInfo empty = png;
  empty.m_strProgramName = u"..\\..";
  EXPECT_FALSE(assoc.CreateShortcut(Win(folder + "/deep/links").c_str(), empty, out));
}

TEST(FileAssociation, DefaultProgramsOfTheDesktop) {
  testsupport::TestFolder t;
  // The desktop's folders: its own applications and defaults, and the
  // system's MIME database only, so that no installed program answers.
  fs::create_directories(t.Posix("data/applications"));
  fs::create_directories(t.Posix("config"));
  fs::create_directories(t.Posix("system"));
  fs::create_directories(t.Posix("bin"));
  fs::create_directory_symlink("/usr/share/mime", t.Posix("system/mime"));
  t.Write("bin/viewer", "#!/bin/sh\nexit 0\n");
  ::chmod(t.Posix("bin/viewer").c_str(), 0755);
  t.Write("data/applications/orvida-viewer.desktop",
          "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + t.Posix("bin/viewer") +
              " %f\nMimeType=image/jpeg;\n");
  t.Write("data/applications/orvida-self.desktop",
          "[Desktop Entry]\nType=Application\nName=Self\nExec=" + testsupport::OwnProgramPath() + " %f\nMimeType=image/png;\n");
  t.Write("config/mimeapps.list",
          "[Default Applications]\nimage/jpeg=orvida-viewer.desktop\nimage/png=orvida-self.desktop\n");

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_DATA_HOME", t.Posix("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", t.Posix("config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", t.Posix("system").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", t.Posix("config").c_str(), 1);
    ::setenv("ORVIDA_ASSOC_CHILD", t.Posix().c_str(), 1);
    const int log = ::open(t.Posix("child.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(log, 1);
    ::dup2(log, 2);
    ::execl("/proc/self/exe", "base_tests", "--gtest_filter=FileAssociationChild.*", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << t.Read("child.log");
}

}  // namespace
