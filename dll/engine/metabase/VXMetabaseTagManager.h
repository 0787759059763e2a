#pragma once
// Which tag groups and tags the metadata store imports: the defaults of the
// configuration file's tag_manager section, the user's choices kept per
// database ("mb.tagmanager.data"), and what the import derives from them:
// the excluded tag ids and the exclusion arguments of the tool's requests.
//
// The import and the tool driver ask for the two derived caches from their
// own threads; the manager's lock guards the caches and the maps they are
// built from. The main program reads the two public maps on the thread that
// changes them through Update and Store.
#include <map>
#include <mutex>
#include <vector>

#include "base/BitVector.h"
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class IXMLDOMElement;
class VXMetabase;

class RKENGINE_API VXMetabaseTagManager {
 public:
  struct RKENGINE_API SData {
    enum : UINT {
      eInclude = 0x1,
      eExclude = 0x2,
      eProtect = 0x100,
      eConfigured = 0x200,
    };
    UINT flags = 0;
    // The entry's exclusion arguments for the tool.
    std::vector<CString> excludes;
    bool operator==(const SData& other) const { return flags == other.flags && excludes == other.excludes; }
  };
  // By group id or by tag id.
  using CDataMap = std::map<UINT, SData>;

  // The trim flag read from "db.compact.trim_tag_data" (false without one).
  explicit VXMetabaseTagManager(VXMetabase* metabase);
  VXMetabaseTagManager(const VXMetabaseTagManager& other);
  VXMetabaseTagManager& operator=(const VXMetabaseTagManager& other);
  virtual ~VXMetabaseTagManager();

  // The tag_manager section anew, the user's stored choices on top.
  bool LoadConfig(IXMLDOMElement* element);
  // The two maps as "mb.tagmanager.data"; a requested trim is recorded too.
  void Store();
  // The new maps; a trim is requested when they newly exclude something.
  void Update(const CDataMap& groups, const CDataMap& tags);
  // The ids whose settings differ between the new and the current map,
  // sorted into the three lists (emptied first).
  static void Compare(const CDataMap& newMap, const CDataMap& current, std::vector<UINT>& includes,
                      std::vector<UINT>& excludes, std::vector<UINT>& changed);
  // 0 when the tag is unknown.
  UINT GetTagGroup(UINT tagOid) const;
  bool GroupIncluded(UINT groupOid) const;
  // The tags the import drops, and the lines the tool's requests exclude
  // with: copies of the caches, built on first use after Store or LoadConfig.
  CBitVector GetExcludedTags();
  std::vector<CString> GetARGExcludes();
  void ResetTrim();
  bool NeedsTrim() const;

  // The settings, as the main program's tag manager dialog edits them.
  CDataMap m_groups;
  CDataMap m_tags;

 protected:
  // The stored choices on top of the maps; true also when none are stored.
  bool Load(CDataMap& groups, CDataMap& tags);
  void LoadNodes(IXMLDOMElement* element, bool groups, CDataMap& target);
  // The ids of the store's groups the text names (or, as a pattern, matches).
  std::vector<UINT> MatchGroup(const CString& text, bool regexp) const;

 private:
  void CopyFrom(const VXMetabaseTagManager& other);
  void ClearCaches();
  void LogException(int line) const;

  VXMetabase* m_metabase;
  CDataMap m_configuredGroups;
  std::vector<CString> m_immediate;
  bool m_trimRequested = false;
  std::vector<CString> m_argExcludes;
  CBitVector m_excludedTags;
  std::map<UINT, UINT> m_tagGroups;
  mutable std::recursive_mutex m_lock;
};
