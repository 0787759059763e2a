// The service's edge for paths (see RKWSClientPaths.h).
#include "webservices/service/RKWSClientPaths.h"

#include <optional>
#include <string>

#include "win32/Paths.h"

namespace {

// Accepts "/x", "~", "~/x", "\\server" and "C:\x" or "C:/x". It refuses "~name/x" and also "C:x",
// which depends on the current folder of that drive. Each size test stands before the index it
// protects.
bool ClientPathsAbsolute(std::u16string_view sent) {
  if (sent.empty()) return false;
  const char16_t first = sent[0];
  if (first == u'/' || (first == u'~' && (sent.size() == 1 || sent[1] == u'/'))) return true;
  if (sent.size() >= 2 && sent[0] == u'\\' && sent[1] == u'\\') return true;
  const bool letter = (first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z');
  return letter && sent.size() >= 3 && sent[1] == u':' && (sent[2] == u'\\' || sent[2] == u'/');
}

}  // namespace

namespace rkws {

CString ClientPath(std::u16string_view windowsPath) {
  return CString(std::u16string_view(ClientPathText(windowsPath)));
}

std::u16string ClientPathText(std::u16string_view windowsPath) { return plat::DisplayPath(windowsPath); }

bool PathFromClient(const CString& sent, CString& windowsPath) {
  // Cleared first, so every false return leaves it empty. For that reason sent and windowsPath
  // must not be the same object.
  windowsPath.Empty();
  if (!ClientPathsAbsolute(sent.view())) return false;
  // An absolute form is not yet a valid path: the conversion can still refuse it by returning no
  // value.
  const std::optional<std::u16string> path = plat::PathFromUser(sent.view());
  if (!path) return false;
  windowsPath = CString(std::u16string_view(*path));
  return true;
}

}  // namespace rkws
