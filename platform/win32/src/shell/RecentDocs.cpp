// SHAddToRecentDocs over the desktop's list of recently used files: GLib's
// bookmark file reads and writes its format, the file is written aside.
// The rest of the shell area is in Shell.cpp.
#include <glib.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "posix/Gio.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

struct RecentDocsGFree {
  void operator()(void* p) const { g_free(p); }
};
struct RecentDocsBookmarksFree {
  void operator()(GBookmarkFile* f) const { g_bookmark_file_free(f); }
};
struct RecentDocsErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};

// The list's folder, read at each call: the desktop's data folder.
std::string RecentDocsFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

// This program as the list names it: its file name, and its path quoted
// before the file's URI as the command that opens one.
void RecentDocsProgram(std::string& name, std::string& exec) {
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("orvida");
  name = path.substr(path.rfind('/') + 1);
  std::unique_ptr<gchar, RecentDocsGFree> quoted(g_shell_quote(path.c_str()));
  exec = std::string(quoted.get()) + " %u";
}

// The list as it is on disk, an empty one when there is none yet; null when
// one is there that cannot be read.
std::unique_ptr<GBookmarkFile, RecentDocsBookmarksFree> RecentDocsLoad(const std::string& file) {
  std::unique_ptr<GBookmarkFile, RecentDocsBookmarksFree> list(g_bookmark_file_new());
  GError* raw = nullptr;
  if (g_bookmark_file_load_from_file(list.get(), file.c_str(), &raw)) return list;
  std::unique_ptr<GError, RecentDocsErrorFree> error(raw);
  if (error && error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT) return list;
  return nullptr;
}

}  // namespace

void SHAddToRecentDocs(UINT uFlags, LPCVOID pv) {
  if (uFlags != SHARD_PATHW || !pv) return;
  std::string posixPath;
  if (plat::MapWindowsPath(static_cast<LPCWSTR>(pv), nullptr, &posixPath) != ERROR_SUCCESS) return;
  std::unique_ptr<gchar, RecentDocsGFree> uri(g_filename_to_uri(posixPath.c_str(), nullptr, nullptr));
  if (!uri) return;
  const std::string folder = RecentDocsFolder();
  const std::string file = folder + "/recently-used.xbel";
  auto list = RecentDocsLoad(file);
  if (!list) return;
  std::string name, exec;
  RecentDocsProgram(name, exec);
  g_bookmark_file_set_mime_type(list.get(), uri.get(), posix::ContentTypeOfFile(posixPath, nullptr, 0).c_str());
  g_bookmark_file_add_application(list.get(), uri.get(), name.c_str(), exec.c_str());
  gsize length = 0;
  std::unique_ptr<gchar, RecentDocsGFree> data(g_bookmark_file_to_data(list.get(), &length, nullptr));
  if (!data || g_mkdir_with_parents(folder.c_str(), 0700) != 0) return;
  const auto windowsFile = plat::ToWindowsPath(file);
  if (!windowsFile) return;
  plat::WriteFileAside(*windowsFile, data.get(), length);
}
