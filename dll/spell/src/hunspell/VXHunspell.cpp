// The spell checker of VXHunspell.h over Debian's libhunspell: the folder
// list, the loaded dictionary with its encoding, and the user dictionary.
#include "spell/VXHunspell.h"

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "hunspell/SpellEncoding.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

constexpr int kHunspellLogLevel = 5;

std::optional<std::string> HunspellPosix(const CString& windowsPath) {
  // An empty path counts as no path, so callers handle it together with one that does not convert.
  if (windowsPath.IsEmpty()) return std::nullopt;
  return plat::ToPosixPath(windowsPath.view());
}

// The user dictionary's words, one per line; a line ending in CR (written on
// Windows) counts without it.
std::vector<std::u16string> HunspellReadWordList(const std::string& posixPath, bool* readable) {
  std::ifstream in(posixPath, std::ios::binary);
  *readable = bool(in);
  std::vector<std::u16string> words;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and lines that are not valid UTF-8 are left out; "Haus\r" gives "Haus", and a
    // lone "\r" gives nothing.
    if (!line.empty() && plat::IsValidUtf8(line)) words.push_back(plat::FromUtf8(line));
  }
  return words;
}

}  // namespace

// Open replaces checker and encoding together, so where one is set the other is too. customWords
// outlives each loaded dictionary and is what gets saved; taught belongs to the current checker
// alone and holds bytes in its encoding.
struct VXHunspell::Impl {
  CTZLLogfile* log = nullptr;
  std::vector<VXHunspellDic> dictionaries;
  std::unique_ptr<Hunspell> checker;
  std::unique_ptr<SpellEncoding> encoding;
  CString language;
  CString loadedPath;
  CString customPath;
  // The user's words in the order added; the set answers "already there?".
  std::vector<std::u16string> customWords;
  std::set<std::u16string> customSet;
  // The user's words the loaded dictionary did not know itself: only these
  // may be taken back (taking back one of its own would forbid it).
  std::vector<std::string> taught;

  // The caller passes its own __LINE__, since taken here it would give the same line for every
  // warning.
  void Warn(const CString& text, int line) const {
    if (log) log->AddWarning(text.GetString(), kHunspellLogLevel, line, RK_SOURCE_FILE);
  }
  // Makes one word known to the loaded dictionary (in its encoding).
  void Teach(const std::u16string& word) {
    // Words may be remembered before any dictionary is loaded; Open teaches them then.
    if (!checker || !encoding) return;
    auto bytes = encoding->FromUtf16(word);
    // A word the encoding cannot hold, such as a Cyrillic one under ISO8859-1, is not taught but
    // stays in customWords, so it gets another try with the next dictionary.
    if (!bytes || checker->spell(*bytes)) return;
    checker->add(*bytes);
    taught.push_back(std::move(*bytes));
  }
  // The words of another user dictionary are not this one's.
  void Forget() {
    // The removal must come before taught is cleared, as that list alone tells which words were
    // added to this checker.
    if (checker)
      for (const auto& bytes : taught) checker->remove(bytes);
    taught.clear();
    customWords.clear();
    customSet.clear();
  }
  void Remember(const std::u16string& word) {
    // A repeated word keeps its first place and is not listed twice, so the saved file has one
    // line for it.
    if (customSet.insert(word).second) customWords.push_back(word);
    Teach(word);
  }
};

// The log is kept as a plain pointer and not deleted here, so it must outlive this object.
VXHunspell::VXHunspell(CTZLLogfile* log) : m_impl(std::make_unique<Impl>()) { m_impl->log = log; }

VXHunspell::~VXHunspell() = default;

int VXHunspell::ParseDicFolder(const CString& folder) {
  // Cleared first, so that a missing folder leaves an empty list and not the previous folder's.
  m_impl->dictionaries.clear();
  const auto posix = HunspellPosix(folder);
  std::error_code ec;
  if (!posix || !std::filesystem::is_directory(*posix, ec)) {
    m_impl->Warn(u"VXHunspell: no dictionary folder '" + folder + u"'", __LINE__);
    return 0;
  }
  // The error_code overloads keep file system errors from being thrown. An error left in ec by the
  // checks in the body does not end the loop, because increment sets ec anew before the condition
  // reads it; a failed increment does end it, and the entries found so far stay.
  for (auto it = std::filesystem::directory_iterator(*posix, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::filesystem::path& aff = it->path();
    // The comparison is case-sensitive: "de_DE.aff" is taken and paired with "de_DE.dic", while
    // "de_DE.AFF" is passed over.
    if (aff.extension() != ".aff") continue;
    std::filesystem::path dic = aff;
    dic.replace_extension(".dic");
    if (!std::filesystem::is_regular_file(dic, ec) || !std::filesystem::is_regular_file(aff, ec)) continue;
    const auto affWin = plat::ToWindowsPath(aff.string());
    const auto dicWin = plat::ToWindowsPath(dic.string());
    const std::string stem = aff.stem().string();
    if (!affWin || !dicWin || !plat::IsValidUtf8(stem)) continue;
    m_impl->dictionaries.push_back({CString(plat::FromUtf8(stem)), CString(*dicWin), CString(*affWin)});
  }
  // A directory is iterated in no specified order; sorting gives the same list each time.
  std::sort(m_impl->dictionaries.begin(), m_impl->dictionaries.end(),
            [](const VXHunspellDic& a, const VXHunspellDic& b) { return a.m_language.str() < b.m_language.str(); });
  return int(m_impl->dictionaries.size());
}

const std::vector<VXHunspellDic>& VXHunspell::GetDictionaries() const { return m_impl->dictionaries; }

bool VXHunspell::Open(const CString& affFile, const CString& dicFile, const char* key) {
  const auto aff = HunspellPosix(affFile);
  const auto dic = HunspellPosix(dicFile);
  std::error_code ec;
  // Checked beforehand because Hunspell's constructor does not report a missing file to its
  // caller.
  if (!aff || !dic || !std::filesystem::is_regular_file(*aff, ec) || !std::filesystem::is_regular_file(*dic, ec)) {
    m_impl->Warn(u"VXHunspell: missing dictionary files '" + affFile + u"', '" + dicFile + u"'", __LINE__);
    return false;
  }
  // The new checker and encoding are built in locals and moved in only once the encoding is valid,
  // so a failed call leaves the dictionary loaded before in use.
  auto checker = std::make_unique<Hunspell>(aff->c_str(), dic->c_str(), key);
  auto encoding = std::make_unique<SpellEncoding>(checker->get_dict_encoding());
  if (!encoding->IsValid()) {
    m_impl->Warn(u"VXHunspell: unknown encoding of '" + affFile + u"'", __LINE__);
    return false;
  }
  m_impl->checker = std::move(checker);
  m_impl->encoding = std::move(encoding);
  // These words went away with the old checker, so nothing needs removing. The list must be empty
  // before the loop below fills it for the new one.
  m_impl->taught.clear();
  m_impl->loadedPath = dicFile;
  m_impl->language = CString(plat::FromUtf8(std::filesystem::path(*dic).stem().string()));
  for (const auto& word : m_impl->customWords) m_impl->Teach(word);
  return true;
}

bool VXHunspell::SwitchDic(const VXHunspellDic& dictionary, const char* key) {
  if (!Open(dictionary.m_affFile, dictionary.m_dicFile, key)) return false;
  // Replaces the code Open derived from the dictionary file's name with the list entry's. After a
  // failed Open the old language stays, matching the dictionary still loaded.
  m_impl->language = dictionary.m_language;
  return true;
}

bool VXHunspell::IsReady() const { return m_impl->checker != nullptr; }

CString VXHunspell::GetCurrentDicLanguage() const { return m_impl->language; }

CString VXHunspell::GetLoadedDicPath() const { return m_impl->loadedPath; }

bool VXHunspell::Spell(const CString& word) const {
  if (!m_impl->checker) return false;
  const auto bytes = m_impl->encoding->FromUtf16(word.view());
  // A word without a form in the dictionary's encoding answers false and never reaches Hunspell.
  return bytes && m_impl->checker->spell(*bytes);
}

std::vector<CString> VXHunspell::Suggest(const CString& word) const {
  std::vector<CString> out;
  if (!m_impl->checker) return out;
  const auto bytes = m_impl->encoding->FromUtf16(word.view());
  if (!bytes) return out;
  for (const std::string& s : m_impl->checker->suggest(*bytes))
    if (auto text = m_impl->encoding->ToUtf16(s)) out.emplace_back(std::move(*text));
  return out;
}

bool VXHunspell::LoadCustomDictionary(const CString& file, const char* dicName) {
  const auto posix = HunspellPosix(file);
  if (dicName || !posix) return false;
  bool readable = false;
  const auto words = HunspellReadWordList(*posix, &readable);
  if (!readable) {
    m_impl->Warn(u"VXHunspell: cannot read the user dictionary '" + file + u"'", __LINE__);
    return false;
  }
  // Reached only after the file was read, so an unreadable file leaves the current words and path
  // as they were. Forget has to run before the loop, or it would drop the new words too.
  m_impl->Forget();
  m_impl->customPath = file;
  for (const auto& word : words) m_impl->Remember(word);
  return true;
}

bool VXHunspell::CreateCustomDictionary(const CString& file, const char* dicName) {
  if (dicName) return false;
  // With the list emptied first, the save below writes an empty file, replacing the content of one
  // that exists. If that write fails, the new path and the empty list remain.
  m_impl->Forget();
  m_impl->customPath = file;
  return SaveCustomDictionary();
}

bool VXHunspell::CustomDictionaryAddWord(const CString& word, const char* dicName) {
  // A word with a line break would come back as two words.
  if (dicName || m_impl->customPath.IsEmpty() || word.IsEmpty() || word.view().find_first_of(u"\r\n") != std::u16string_view::npos) return false;
  // The word is remembered before the write, so after a failed write it is still known, and the
  // next successful save includes it. False can therefore mean "known but not stored".
  m_impl->Remember(word.str());
  return SaveCustomDictionary();
}

bool VXHunspell::SaveCustomDictionary() const {
  if (m_impl->customPath.IsEmpty()) return false;
  std::string content;
  // Each word ends in a line feed, the last one too: "Haus" and "Boot" give the 10 bytes
  // "Haus\nBoot\n".
  for (const auto& word : m_impl->customWords) content += plat::ToUtf8(word) + "\n";
  const DWORD err = plat::WriteFileAside(m_impl->customPath.view(), [&](HANDLE file) {
    DWORD written = 0;
    // An empty list needs no write and counts as success; otherwise a write of fewer bytes than
    // asked is a failure as well.
    return content.empty() || (WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr) &&
                               written == content.size());
  });
  if (err != ERROR_SUCCESS) {
    m_impl->Warn(u"VXHunspell: cannot write the user dictionary '" + m_impl->customPath + u"'", __LINE__);
    return false;
  }
  return true;
}

CString VXHunspell::GetCustomDictionaryPath() const { return m_impl->customPath; }
