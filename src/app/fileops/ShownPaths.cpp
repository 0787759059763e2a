// The POSIX forms a person reads, made only here and in plat::DisplayPath.
#include "src/app/fileops/ShownPaths.h"

#include <string>

#include "base/VXFileSystem.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

CString ShownPath(std::u16string_view windowsPath) {
  if (windowsPath.empty()) return CString();
  return CString(plat::DisplayPath(windowsPath).c_str());
}

CString ShownName(const CString& windowsName) { return ShownPath(windowsName.view()); }

CString TypedName(const CString& typed) {
  // Empty text is handed back too, so a caller sees exactly what was typed in both refused cases.
  if (typed.IsEmpty() || typed.Find(u'/') >= 0) return typed;
  return CString(plat::WindowsNameOf(plat::ToUtf8(typed.view())).c_str());
}

CString ShownPathLines(const CString& windowsPaths) {
  const std::u16string_view text = windowsPaths.view();
  std::u16string shown;
  shown.reserve(text.size());
  size_t start = 0;
  while (start <= text.size()) {
    // A run of line-end characters is copied as one piece, so blank lines survive: in "C:\a", CR
    // LF CR LF, "C:\b" the first path ends at 4, the next starts at 8, and the four characters
    // between go over unchanged.
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    if (end > start) shown += plat::DisplayPath(text.substr(start, end - start));
    size_t next = end;
    while (next < text.size() && (text[next] == u'\r' || text[next] == u'\n')) ++next;
    shown += text.substr(end, next - end);
    if (next >= text.size()) break;
    start = next;
  }
  return CString(shown.c_str());
}

CString ShownMountPoint(const CString& drive) {
  if (drive.IsEmpty()) return CString();
  std::u16string root(drive.view());
  // "D:" and "D:\" are converted in the same form, and the test for an unmapped drive below
  // compares against that form.
  if (root.back() != u'\\') root += u'\\';
  std::u16string shown = plat::DisplayPath(root);
  // An unmapped drive or share comes back as it was: it stays as written.
  if (shown == root) return drive;
  // The length test keeps the root: "/" stays, "/mnt/data/" loses its last character.
  if (shown.size() > 1 && shown.back() == u'/') shown.pop_back();
  return CString(shown.c_str());
}

CString ShownDrive(const CString& drive, VXFileSystem* files) {
  const CString mount = ShownMountPoint(drive);
  CString label;
  VXFileSystem::SVolumeInfo volume;
  // Without a file system, or when the volume cannot be read, the label stays empty and the mount
  // point stands alone.
  if (files && files->GetVolumeInfo(drive, volume)) label = volume.m_strVolumeName;
  label.Trim();
  if (label.IsEmpty()) return mount;
  const int slash = mount.ReverseFind(u'/');
  // For "/media/ann/CARD" the last slash is at 10 and the name is "CARD", so a label "card" is not
  // added. For "/" the name is empty, so a label does follow.
  const CString last = slash >= 0 ? mount.Mid(slash + 1) : mount;
  if (last.CompareNoCase(label) == 0) return mount;
  return mount + u" (" + label + u")";
}

std::optional<CString> TypedPath(const CString& typed) {
  // A pasted path often brings its line end; a blank may be part of a name.
  CString text = typed;
  text.Trim(u"\r\n\t");
  if (text.IsEmpty()) return std::nullopt;
  const std::optional<std::u16string> windows = plat::PathFromUser(text.view());
  if (!windows) return std::nullopt;
  return CString(windows->c_str());
}
