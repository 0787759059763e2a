#pragma once
// The program's spell checker: the Hunspell dictionaries of one folder, one
// of them loaded, and the user's own dictionary of added words.
//
// Words are UTF-16 at this interface; they reach Hunspell in the encoding
// its affix file names on its "SET" line and come back from it as UTF-16. A
// word that the dictionary's encoding cannot hold is not a known word, and a
// suggestion that does not convert back is not offered.
//
// The user dictionary is a UTF-8 text file with one word per line. Its words
// are known under every dictionary loaded later; adding a word writes the
// whole file anew, aside and renamed, so a file is never seen half written.
//
// One thread at a time (the user-interface thread); nothing here throws.
// Error rule: calls answer with bool (or an empty result) and log the reason
// of a failure to the log given at construction, when there is one.
#include <memory>
#include <vector>

#include "spell/VXSpellExport.h"
#include "win32/WinString.h"

class CTZLLogfile;

// One dictionary of the folder: its language code (the files' name, such as
// "de_DE") and its dictionary and affix files as Windows paths.
struct VXSPELL_API VXHunspellDic {
  CString m_language;
  CString m_dicFile;
  CString m_affFile;
};

class VXSPELL_API VXHunspell {
 public:
  explicit VXHunspell(CTZLLogfile* log);
  ~VXHunspell();
  VXHunspell(const VXHunspell&) = delete;
  VXHunspell& operator=(const VXHunspell&) = delete;

  // Lists the folder's dictionaries: every "<code>.aff" beside a
  // "<code>.dic", ordered by code. The number found; 0 for a missing folder.
  int ParseDicFolder(const CString& folder);
  const std::vector<VXHunspellDic>& GetDictionaries() const;

  // Loads the dictionary of these files in place of any loaded one; key is
  // the password of an encrypted dictionary (null for none). The words of
  // the user dictionary stay known.
  bool Open(const CString& affFile, const CString& dicFile, const char* key = nullptr);
  // Open for an entry of the folder's list.
  bool SwitchDic(const VXHunspellDic& dictionary, const char* key = nullptr);
  bool IsReady() const;
  // The loaded dictionary's language code and dictionary file; empty before a load.
  CString GetCurrentDicLanguage() const;
  CString GetLoadedDicPath() const;

  // Whether the word is known; false when nothing is loaded.
  bool Spell(const CString& word) const;
  // Hunspell's suggestions in its order (it gives at most 15).
  std::vector<CString> Suggest(const CString& word) const;

  // Reads the user dictionary from this file and makes its words known.
  // dicName is reserved for named dictionaries and must be null.
  bool LoadCustomDictionary(const CString& file, const char* dicName = nullptr);
  // Starts an empty user dictionary in this file and writes it.
  bool CreateCustomDictionary(const CString& file, const char* dicName = nullptr);
  // Adds a word to the user dictionary, knows it at once and writes the file.
  bool CustomDictionaryAddWord(const CString& word, const char* dicName = nullptr);
  bool SaveCustomDictionary() const;
  CString GetCustomDictionaryPath() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
