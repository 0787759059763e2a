#pragma once
// CGroupWndConfig: which category tree pages the category panel shows, as
// seven entries (tab caption, full path of the root category, enabled),
// kept per database and workspace under the workspace key (index 0) of
// "grouppanel.config.defs" in the per-database store, per user and machine,
// as a stream: version word 1, count, then per entry enabled, path and
// caption. Both panels (side pane and viewer) share it.
//
// GUI thread only. Error rule: nothing throws. Load answers the defaults
// (entry 0 enabled, captioned "VXR_GROUPPANEL_TABCAP_GROUPS", the others
// cleared) when nothing is stored or the stream cannot be read; Save logs
// a failure and keeps the object as it is. Both log as GroupWndConfig.
#include <array>

#include "win32/WinString.h"

class CRKFile;

class CGroupWndConfig {
 public:
  static constexpr int kEntries = 7;
  static constexpr const char16_t* kKeySuffix = u"grouppanel.config.defs";
  static constexpr const char16_t* kLogSource = u"GroupWndConfig";

  struct SEntry {
    CString strCaption;
    CString strPath;
    bool bEnabled = false;
  };

  CGroupWndConfig() = default;
  virtual ~CGroupWndConfig() = default;

  void Load();
  bool Save() const;
  // Clears every entry, then reads the stored form; throws what the stream
  // throws when it ends early (Load turns that into the defaults).
  void Read(CRKFile& stream);
  void Write(CRKFile& stream) const;
  // Every entry cleared, entry 0 enabled with the main caption.
  void SetDefaults();
  // The key of the current workspace.
  static CString StoreKey();

  SEntry& Entry(int nIndex) { return m_entries[static_cast<size_t>(nIndex)]; }
  const SEntry& Entry(int nIndex) const { return m_entries[static_cast<size_t>(nIndex)]; }

 private:
  void Clear();

  std::array<SEntry, kEntries> m_entries;
};
