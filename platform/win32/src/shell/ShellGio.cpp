// The trash and content types through GIO.
#include "shell/ShellGio.h"

#include <gio/gio.h>

#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat::detail {

// Moves files to the trash and answers questions about content types through GIO, turning its
// UTF-8 strings and error codes into the forms the Win32 side uses. The functions share no state,
// and each gives back the GIO objects and strings it obtained before it returns. Content types are
// judged from the name alone, since no file data is passed to the guess.
TrashResult TrashPath(const std::string& posix, DWORD& error) {
  GFile* file = g_file_new_for_path(posix.c_str());
  GError* err = nullptr;
  gboolean ok = g_file_trash(file, nullptr, &err);
  g_object_unref(file);
  if (ok) return TrashResult::kDone;
  TrashResult result = TrashResult::kFailed;
  // Stands for every GIO error without a case of its own below, and for errors of another domain.
  error = ERROR_ACCESS_DENIED;
  if (err && err->domain == G_IO_ERROR) {
    switch (err->code) {
      case G_IO_ERROR_NOT_SUPPORTED: result = TrashResult::kNoTrash; break;
      case G_IO_ERROR_NOT_FOUND: error = ERROR_FILE_NOT_FOUND; break;
      case G_IO_ERROR_NO_SPACE: error = ERROR_DISK_FULL; break;
      case G_IO_ERROR_BUSY: error = ERROR_SHARING_VIOLATION; break;
      default: break;
    }
  }
  if (err) g_error_free(err);
  return result;
}

std::u16string ContentTypeDescription(const std::string& posixName, bool folder) {
  gchar* type = folder ? g_strdup("inode/directory") : g_content_type_guess(posixName.c_str(), nullptr, 0, nullptr);
  std::u16string out;
  if (type && !g_content_type_is_unknown(type)) {
    if (gchar* description = g_content_type_get_description(type)) {
      out = FromUtf8(description);
      g_free(description);
    }
  }
  g_free(type);
  return out;
}

std::string DefaultProgramFor(const std::string& posixName) {
  std::string out;
  gchar* type = g_content_type_guess(posixName.c_str(), nullptr, 0, nullptr);
  if (!type) return out;
  if (!g_content_type_is_unknown(type)) {
    if (GAppInfo* app = g_app_info_get_default_for_type(type, FALSE)) {
      if (const char* exe = g_app_info_get_executable(app)) {
        // A bare program name is looked up in PATH, so the result is a full path; a program that
        // is not found leaves it empty.
        if (gchar* found = g_find_program_in_path(exe)) {  // an absolute path stays as it is when it runs
          out = found;
          g_free(found);
        }
      }
      g_object_unref(app);
    }
  }
  g_free(type);
  return out;
}

}  // namespace plat::detail
