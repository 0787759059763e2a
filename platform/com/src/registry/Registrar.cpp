// The registrar: registration scripts run on the user's class registry.
#include "com/ClassRegistry.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat::com {
namespace {

// One key of a script: its name, its default value, its named values and the keys below.
struct RegistrarKey {
  // Set by the word before the key's name in the script; RegistrarApply gives each mode its
  // meaning.
  enum Mode { kNormal, kNoRemove, kForceRemove, kDelete } mode = kNormal;
  std::u16string name;
  // Tells a default value set to an empty text from none at all.
  bool hasDefault = false;
  std::u16string defaultValue;
  std::vector<std::pair<std::u16string, std::u16string>> values;
  std::vector<RegistrarKey> keys;
};

// A recursive-descent parser over one text with a single position, m_at. Script reads the roots,
// KeysWithValues and OneKey call each other for nested blocks, and Name cuts out the words. A
// failure at a deeper level ends the whole parse with the lists perhaps partly filled, so they
// count only when Script returns true.
class RegistrarParser {
 public:
  RegistrarParser(const std::u16string& text, const std::vector<std::pair<std::u16string, std::u16string>>& repl)
      : m_text(text), m_repl(repl) {}

  bool Script(std::vector<RegistrarKey>* roots) {
    for (;;) {
      Skip();
      if (m_at >= m_text.size()) return true;
      std::u16string root;
      if (!Name(&root)) return false;
      // Both spellings mean the top of the class registry, so the root's name is checked and not
      // stored.
      if (!SameName(root, u"HKCR") && !SameName(root, u"HKEY_CLASSES_ROOT")) return false;
      Skip();
      if (!Take(u'{')) return false;
      if (!Keys(&roots->emplace_back().keys)) return false;
    }
  }

 private:
  static bool SameName(const std::u16string& a, const char16_t* b) {
    return CString(a.c_str()).CompareNoCase(b) == 0;
  }
  void Skip() {
    while (m_at < m_text.size() && (m_text[m_at] == u' ' || m_text[m_at] == u'\t' || m_text[m_at] == u'\r' ||
                                    m_text[m_at] == u'\n'))
      ++m_at;
  }
  bool Take(char16_t c) {
    // White space is passed over even when c does not follow.
    Skip();
    if (m_at < m_text.size() && m_text[m_at] == c) {
      ++m_at;
      return true;
    }
    return false;
  }
  // %NAME% from the list; %% is a percent sign; an unknown name fails.
  bool Replace(const std::u16string& raw, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != u'%') {
        *out += raw[i];
        continue;
      }
      // The text put in is not searched for percent signs again. With NAME standing for x,
      // "a%NAME%b%%" gives "axb%".
      const size_t end = raw.find(u'%', i + 1);
      if (end == std::u16string::npos) return false;
      const std::u16string name = raw.substr(i + 1, end - i - 1);
      if (name.empty()) {
        *out += u'%';
      } else {
        bool found = false;
        for (const auto& [key, value] : m_repl)
          if (SameName(key, name.c_str())) {
            *out += value;
            found = true;
          }
        if (!found) return false;
      }
      i = end;
    }
    return true;
  }
  // A word, or a text in single quotes ('' inside is one quote).
  bool Name(std::u16string* out) {
    Skip();
    std::u16string raw;
    if (m_at < m_text.size() && m_text[m_at] == u'\'') {
      ++m_at;
      for (;;) {
        if (m_at >= m_text.size()) return false;
        // 'it''s' is read as it's; a text still open at the end of the script fails.
        if (m_text[m_at] == u'\'') {
          if (m_at + 1 < m_text.size() && m_text[m_at + 1] == u'\'') {
            raw += u'\'';
            m_at += 2;
            continue;
          }
          ++m_at;
          break;
        }
        raw += m_text[m_at++];
      }
    } else if (m_at + 1 < m_text.size() && m_text[m_at] == u'{' && m_text[m_at + 1] > u' ') {
      // A name in braces (a class id), not the opening of a block.
      const size_t end = m_text.find(u'}', m_at);
      if (end == std::u16string::npos) return false;
      raw = m_text.substr(m_at, end + 1 - m_at);
      m_at = end + 1;
    } else {
      while (m_at < m_text.size() && m_text[m_at] > u' ' && m_text[m_at] != u'{' && m_text[m_at] != u'}' &&
             m_text[m_at] != u'=' && m_text[m_at] != u'\'')
        raw += m_text[m_at++];
      // A stray sign such as = gives an empty word here and fails; only a quoted text may be
      // empty.
      if (raw.empty()) return false;
    }
    // Replaced only after the word is cut out, so quotes, braces or spaces in a replacement stay
    // plain text and cannot change the script's structure.
    return Replace(raw, out);
  }
  // "= s 'text'" or "= d 'number'" (a number is kept as its text).
  bool Value(std::u16string* out) {
    if (!Take(u'=')) return false;
    std::u16string kind;
    if (!Name(&kind) || (!SameName(kind, u"s") && !SameName(kind, u"d"))) return false;
    return Name(out);
  }
  // The keys inside a root's braces (no values of its own there).
  bool Keys(std::vector<RegistrarKey>* keys) {
    RegistrarKey root;
    // A val entry directly under the root has no key to belong to; it lands in this throwaway
    // owner and fails the script.
    return KeysWithValues(&root, keys) && root.values.empty();
  }
  // Expects the opening brace to have been taken already and takes the closing one itself.
  bool KeysWithValues(RegistrarKey* owner, std::vector<RegistrarKey>* keys) {
    for (;;) {
      if (Take(u'}')) return true;
      if (m_at >= m_text.size()) return false;
      // Name moves on as it reads, so the place is kept: a word other than val is read again by
      // OneKey, which needs it as a modifier or as the key's name.
      const size_t before = m_at;
      std::u16string word;
      if (!Name(&word)) return false;
      if (SameName(word, u"val")) {
        std::u16string name, value;
        if (!Name(&name) || !Value(&value)) return false;
        owner->values.emplace_back(name, value);
        continue;
      }
      m_at = before;
      std::vector<RegistrarKey> one;
      // One key (with its own braces), read by Keys up to the next entry.
      if (!OneKey(&one)) return false;
      for (auto& k : one) keys->push_back(std::move(k));
    }
  }
  bool OneKey(std::vector<RegistrarKey>* keys) {
    std::u16string word;
    if (!Name(&word)) return false;
    RegistrarKey key;
    if (SameName(word, u"NoRemove")) key.mode = RegistrarKey::kNoRemove;
    else if (SameName(word, u"ForceRemove")) key.mode = RegistrarKey::kForceRemove;
    else if (SameName(word, u"Delete")) key.mode = RegistrarKey::kDelete;
    if (key.mode == RegistrarKey::kNormal) key.name = word;
    else if (!Name(&key.name)) return false;
    Skip();
    // Only looked at, since Value takes the equals sign itself.
    if (m_at < m_text.size() && m_text[m_at] == u'=') {
      if (!Value(&key.defaultValue)) return false;
      key.hasDefault = true;
    }
    if (Take(u'{')) {
      std::vector<RegistrarKey> inner;
      if (!KeysWithValues(&key, &inner)) return false;
      key.keys = std::move(inner);
    }
    keys->push_back(std::move(key));
    return true;
  }

  const std::u16string& m_text;
  const std::vector<std::pair<std::u16string, std::u16string>>& m_repl;
  size_t m_at = 0;
};

// Registering walks the whole tree and creates it; unregistering walks down only through NoRemove
// keys and deletes the normal and ForceRemove keys it meets, with all below them. For a NoRemove
// CLSID holding a ForceRemove X, registering empties and rebuilds CLSID\X, while unregistering
// deletes CLSID\X and leaves CLSID.
void RegistrarApply(ClassRegistry& registry, const std::u16string& parent, const RegistrarKey& key, bool registering) {
  const std::u16string path = parent.empty() ? key.name : parent + u"\\" + key.name;
  if (key.mode == RegistrarKey::kDelete) {
    // A Delete entry acts only while registering; unregistering does not bring the key back, and
    // keys written below it are ignored either way.
    if (registering) registry.DeleteKey(path);
    return;
  }
  if (registering) {
    if (key.mode == RegistrarKey::kForceRemove) registry.DeleteKey(path);
    registry.CreateKey(path);
    if (key.hasDefault) registry.SetValue(path, u"", key.defaultValue);
    for (const auto& [name, value] : key.values) registry.SetValue(path, name, value);
    for (const RegistrarKey& k : key.keys) RegistrarApply(registry, path, k, true);
    return;
  }
  if (key.mode == RegistrarKey::kNoRemove) {
    for (const RegistrarKey& k : key.keys) RegistrarApply(registry, path, k, false);
    return;
  }
  registry.DeleteKey(path);
}

}  // namespace

HRESULT RunRegistryScript(const std::u16string& script,
                          const std::vector<std::pair<std::u16string, std::u16string>>& replacements,
                          bool registering) {
  std::vector<RegistrarKey> roots;
  RegistrarParser parser(script, replacements);
  // The whole script is parsed before the registry is loaded, so a mistake in it changes nothing.
  if (!parser.Script(&roots)) return E_INVALIDARG;
  ClassRegistry registry;
  registry.Load();
  for (const RegistrarKey& root : roots)
    for (const RegistrarKey& key : root.keys) RegistrarApply(registry, u"", key, registering);
  return registry.Save();
}

HRESULT UpdateRegistryFromResource(HMODULE module, UINT id, bool registering,
                                   const std::vector<std::pair<std::u16string, std::u16string>>& replacements) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), u"REGISTRY");
  if (!found) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  // The length comes from the resource, as its bytes need not end in a null.
  const std::string text(bytes, SizeofResource(module, found));
  if (!plat::IsValidUtf8(text)) return E_INVALIDARG;
  return RunRegistryScript(plat::FromUtf8(text), replacements, registering);
}

}  // namespace plat::com
