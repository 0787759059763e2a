#pragma once
// The name or Windows path of many files in a row, each exactly as its
// location (the folder's location followed by the name, GetFileURI's form)
// gives them, for the filters and look-ups that walk the catalogue's file
// columns. A name without separators keeps its place at the end of the
// location, so it is appended to what the folder's location gives, computed
// once a folder; any other name goes through a location of its own.
// One walk, one thread.
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/RKURI.h"
#include "win32/WinTypes.h"

class CRKFileSubjects {
 public:
  explicit CRKFileSubjects(bool fullPath) : m_fullPath(fullPath) {}

  static bool HasSeparator(std::u16string_view text) { return text.find_first_of(u"/\\") != std::u16string_view::npos; }

  // The file's name (or Windows path) into subject, from its name, its
  // folder's id and that folder's location.
  void Subject(std::u16string_view name, UINT folderId, const std::u16string& location, std::u16string& subject) {
    const bool plain = !name.empty() && !HasSeparator(name);
    if (plain && !m_fullPath && (location.empty() || location.back() == u'/' || location.back() == u'\\')) {
      subject.assign(name);
      return;
    }
    if (plain && m_fullPath) {
      auto found = m_prefixes.find(folderId);
      if (found == m_prefixes.end()) {
        // A one-letter name stands for any name without separators.
        std::u16string path = CRKURI(location + u"x", false).WindowsPath();
        path.pop_back();
        found = m_prefixes.emplace(folderId, std::move(path)).first;
      }
      subject.assign(found->second);
      subject.append(name);
      return;
    }
    CRKURI uri;
    uri.Set(location + std::u16string(name), false);
    subject = m_fullPath ? uri.WindowsPath() : uri.FileName();
  }

 private:
  bool m_fullPath;
  std::unordered_map<UINT, std::u16string> m_prefixes;
};
