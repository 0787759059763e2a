#pragma once
// CRKViewHistory: the places a tree window of the database view visited,
// newest first, for its back command and its history menu. An entry is
// named by its key text (the tree's node key, compared exactly) and carries
// the node's object id and a caption. The history is kept per database as a
// file value of the database's part of the settings store (DBIDInstance,
// this user on this machine) under a key the owner chooses.
//
// Stored form (CRKFile stream): WORD version 1, DWORD count, per entry WORD
// version 1, key, DWORD number, caption; then the signed current index.
//
// Main thread only; nothing is shared between histories.
//
// Error rule: Store and Load log a failure and answer false; a history that
// cannot be loaded is empty (current index -1). No member throws.
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CMenu;

class CRKViewHistory {
 public:
  struct SEntry {
    SEntry() = default;
    SEntry(LPCWSTR pszKey, DWORD nNumber, LPCWSTR pszCaption)
        : m_strKey(pszKey ? pszKey : u""), m_nNumber(nNumber), m_strCaption(pszCaption ? pszCaption : u"") {}
    bool operator==(const SEntry&) const = default;
    CString m_strKey;
    DWORD m_nNumber = 0;
    CString m_strCaption;
  };

  CRKViewHistory() = default;
  virtual ~CRKViewHistory() = default;

  // The menu text of an entry: its key, unless a derived history says more.
  virtual CString FormatEntry(const SEntry& entry) const;
  // One item per entry, newest first, from the first command number on.
  virtual bool AppendToMenu(CMenu* pMenu, UINT nFirstCommand) const;
  virtual bool Store(LPCWSTR pszKey) const;
  virtual bool Load(LPCWSTR pszKey);

  // The entry becomes current: an entry with its key is made current where
  // it stands (its number and caption kept); a new one goes in front,
  // dropping the oldest at the maximum.
  void Add(const SEntry& entry);
  // Removes the entry with the entry's key; the current index stays inside.
  void Remove(const SEntry& entry);
  // Steps to the next older entry; false at the oldest (or when empty).
  bool Back(SEntry& entry);

  // At least 1.
  void SetMaximum(UINT nMaximum) { m_nMaximum = nMaximum ? nMaximum : 1; }
  UINT GetMaximum() const { return m_nMaximum; }
  int GetCurrentIndex() const { return m_nCurrent; }
  const std::vector<SEntry>& GetEntries() const { return m_entries; }

 private:
  void Clear();

  int m_nCurrent = -1;
  std::vector<SEntry> m_entries;
  UINT m_nMaximum = 1;
};
