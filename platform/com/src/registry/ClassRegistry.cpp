// The per-user class registry file.
//
// The file: the line "Orvida class registry 1", then one line per key
// ("K" tab path) followed by its values ("V" tab name tab text); a backslash
// in a name or text is written "\\", a tab "\t", a line break "\n", a
// carriage return "\r".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "com/ClassRegistry.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"
#include "win32/WinString.h"

namespace plat::com {
namespace {

// The registry lives in memory as a flat list of keys with full paths: Load fills it from the
// file, lookups and edits work on the list alone, and nothing reaches the disk until Save writes
// the file anew. Names are matched without regard to case but keep their stored spelling. The tree
// is implied by the backslashes in the paths: CreateKey adds the parents of a key, while DeleteKey
// and SubKeys find what lies below one by its prefix. A value with an empty name is the key's
// default value.
constexpr char kRegistryHeader[] = "Orvida class registry 1";

std::mutex g_registryTestLock;
std::string g_registryTestPath;

std::string RegistryEscape(const std::u16string& text) {
  std::string out;
  // Works on UTF-8 bytes: those of a multi-byte character are all 0x80 or higher, so none is taken
  // for a backslash, tab or line break.
  for (char c : plat::ToUtf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Undoes RegistryEscape. A lone backslash at the end, an unknown escape or bytes that are not
// UTF-8 fail, and out is then left untouched.
bool RegistryUnescape(const std::string& text, std::u16string* out) {
  std::string raw;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      raw += text[i];
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\': raw += '\\'; break;
      case 't': raw += '\t'; break;
      case 'n': raw += '\n'; break;
      case 'r': raw += '\r'; break;
      default: return false;
    }
  }
  if (!plat::IsValidUtf8(raw)) return false;
  *out = plat::FromUtf8(raw);
  return true;
}

// Empty fields are kept and at least one is returned, even for an empty line, so f[0] in Load
// exists; a default value's line gives "V", "" and its text.
std::vector<std::string> RegistryFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool RegistrySameName(const std::u16string& a, const std::u16string& b) {
  return CString(a.c_str()).CompareNoCase(b.c_str()) == 0;
}

}  // namespace

void SetClassRegistryPathForTesting(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_registryTestLock);
  // An empty path brings back the user's own file.
  g_registryTestPath = path;
}

std::string ClassRegistry::Path() {
  {
    std::lock_guard<std::mutex> guard(g_registryTestLock);
    if (!g_registryTestPath.empty()) return g_registryTestPath;
  }
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  // A relative XDG_DATA_HOME is ignored; with HOME=/home/u the base is then /home/u/.local/share.
  if (data && *data == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : "") + "/.local/share";
  }
  return base + "/orvida/classes.reg";
}

// The form in which keys are compared: lower case and without trailing backslashes, so "CLSID\"
// and "clsid" are the same key.
std::u16string ClassRegistry::Folded(const std::u16string& key) {
  CString folded(key.c_str());
  folded.MakeLower();
  std::u16string out(folded.view());
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

ClassRegistry::Key* ClassRegistry::Find(const std::u16string& key) {
  const std::u16string folded = Folded(key);
  // The pointer returned goes into m_keys and is void once a key is added or deleted, which is why
  // SetValue calls CreateKey before Find.
  for (Key& k : m_keys)
    if (Folded(k.path) == folded) return &k;
  return nullptr;
}

const ClassRegistry::Key* ClassRegistry::Find(const std::u16string& key) const {
  return const_cast<ClassRegistry*>(this)->Find(key);
}

ClassRegistry::State ClassRegistry::Load() {
  m_keys.clear();
  const std::string path = Path();
  std::ifstream in(path, std::ios::binary);
  if (!in) return State::kMissing;
  std::string line;
  int number = 0;
  // Read into a local list, so that a damaged line anywhere leaves the registry empty rather than
  // half filled.
  std::vector<Key> keys;
  auto damaged = [&](const char* why) {
    std::fprintf(stderr, "The class registry %s is damaged (line %d: %s); it is read as empty.\n", path.c_str(), number,
                 why);
    return State::kDamaged;
  };
  if (!std::getline(in, line) || line != kRegistryHeader) return damaged("not a class registry");
  ++number;
  while (std::getline(in, line)) {
    ++number;
    const std::vector<std::string> f = RegistryFields(line);
    if (f[0] == "K" && f.size() == 2) {
      Key k;
      if (!RegistryUnescape(f[1], &k.path) || k.path.empty()) return damaged("a bad key");
      keys.push_back(std::move(k));
    } else if (f[0] == "V" && f.size() == 3 && !keys.empty()) {
      std::u16string name, value;
      if (!RegistryUnescape(f[1], &name) || !RegistryUnescape(f[2], &value)) return damaged("a bad value");
      keys.back().values.emplace_back(std::move(name), std::move(value));
    } else {
      return damaged("a line that is neither key nor value");
    }
  }
  // getline also stops on a read error, which must not pass for the end of the file.
  if (in.bad()) return damaged("cannot be read");
  m_keys = std::move(keys);
  return State::kRead;
}

HRESULT ClassRegistry::Save() const {
  std::string text = std::string(kRegistryHeader) + "\n";
  for (const Key& k : m_keys) {
    text += "K\t" + RegistryEscape(k.path) + "\n";
    for (const auto& [name, value] : k.values) text += "V\t" + RegistryEscape(name) + "\t" + RegistryEscape(value) + "\n";
  }
  const std::string path = Path();
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) {
    // The folders up to the file's, private to the user.
    for (size_t at = 1; at <= slash; ++at)
      if (path[at] == '/' || at == slash) {
        // For /a/b/c.reg this makes /a and then /a/b. Results are not checked: a folder that
        // exists already is fine, and one that could not be made shows when the file is written.
        const std::optional<std::u16string> folder = plat::ToWindowsPath(path.substr(0, at));
        if (folder) CreateDirectoryW(folder->c_str(), nullptr);
      }
  }
  const std::optional<std::u16string> target = plat::ToWindowsPath(path);
  if (!target) return REGDB_E_WRITEREGDB;
  return WriteFileAside(*target, text.data(), text.size()) == ERROR_SUCCESS ? S_OK : REGDB_E_WRITEREGDB;
}

bool ClassRegistry::KeyExists(const std::u16string& key) const { return Find(key) != nullptr; }

bool ClassRegistry::GetValue(const std::u16string& key, const std::u16string& name, std::u16string* value) const {
  const Key* k = Find(key);
  if (!k) return false;
  for (const auto& [n, v] : k->values)
    if (RegistrySameName(n, name)) {
      if (value) *value = v;
      return true;
    }
  return false;
}

void ClassRegistry::CreateKey(const std::u16string& key) {
  size_t at = 0;
  while (at != std::u16string::npos) {
    // Walks from the top: A\B\C adds A, then A\B, then A\B\C, each only if it is missing.
    at = key.find(u'\\', at + 1);
    const std::u16string part = key.substr(0, at);
    if (!part.empty() && !Find(part)) m_keys.push_back({part, {}});
  }
}

void ClassRegistry::SetValue(const std::u16string& key, const std::u16string& name, const std::u16string& value) {
  CreateKey(key);
  Key* k = Find(key);
  for (auto& [n, v] : k->values)
    if (RegistrySameName(n, name)) {
      v = value;
      return;
    }
  k->values.emplace_back(name, value);
}

void ClassRegistry::DeleteKey(const std::u16string& key) {
  const std::u16string folded = Folded(key);
  std::erase_if(m_keys, [&](const Key& k) {
    // The character after the prefix must be a backslash: deleting A\B takes A\B\C along but
    // leaves A\BC.
    const std::u16string f = Folded(k.path);
    return f == folded || (f.size() > folded.size() && f.compare(0, folded.size(), folded) == 0 &&
                           f[folded.size()] == u'\\');
  });
}

std::vector<std::u16string> ClassRegistry::SubKeys(const std::u16string& key) const {
  const std::u16string folded = Folded(key);
  std::vector<std::u16string> names;
  for (const Key& k : m_keys) {
    const std::u16string f = Folded(k.path);
    // Direct children only: with CLSID\X and CLSID\X\ProgID present, CLSID gives X alone. The name
    // is cut from the stored path at the folded length, so lower-casing must not change the
    // length.
    if (f.size() > folded.size() + 1 && f.compare(0, folded.size(), folded) == 0 && f[folded.size()] == u'\\' &&
        f.find(u'\\', folded.size() + 1) == std::u16string::npos)
      names.push_back(k.path.substr(folded.size() + 1));
  }
  return names;
}

bool ClassRegistry::HasSubKeys(const std::u16string& key) const { return !SubKeys(key).empty(); }

}  // namespace plat::com
