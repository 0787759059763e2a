#pragma once
// The pending changes of files as change items per file (remove a tag,
// remove a list item, set a value, add a list item) with the tool's writer
// names, and the items of one file as the commands of an argument writer,
// with the XMP housekeeping values (creator tool, document ids, instance id).
// Used by one thread at a time; no lock of its own.
#include <map>
#include <string>
#include <vector>

#include "base/VXLangString.h"
#include "engine/RKEngineExport.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API VXMetabaseTagDiff {
 public:
  struct RKENGINE_API SDiffItem {
    enum EKind : int { eNone = 0, eDelete = 1, eDeleteItem = 2, eSet = 3, eInsertItem = 4 };
    // 0x1: the value text is the stored value's raw text.
    enum : UINT { eRawValue = 0x1 };

    SDiffItem() = default;
    void Clear() { *this = SDiffItem(); }
    // By tag id, then by kind.
    bool operator<(const SDiffItem& other) const;
    bool operator==(const SDiffItem& other) const;
    // "[label] (tag id) writer 'value' [lang]".
    std::u16string ToString() const;

    int nKind = eNone;
    UINT nTagOid = 0;
    std::u16string strWriterID;
    VXLangString value;
    UINT nFlags = 0;
  };
  using CItems = std::vector<SDiffItem>;
  // The changes of one file. 0x1: a tag unsafe for write-back took part;
  // 0x2: an item names a tag other than the rating and the label.
  struct RKENGINE_API SDiff {
    enum : UINT { eUnsafe = 0x1, eNotOnlyRatingLabel = 0x2 };
    UINT nFlags = 0;
    CItems items;
  };
  using CDiffMap = std::map<UINT, SDiff>;
  using CValueMap = std::map<UINT, VXMetabase::CTagValues>;
  // CreateDiff flags: 0x1 the promotion hooks, 0x2 the program's own tags.
  enum : ULONG { ePromote = 0x1, eQuelltarTags = 0x2 };

  explicit VXMetabaseTagDiff(CRKEngine5* engine);
  VXMetabaseTagDiff(const VXMetabaseTagDiff&) = default;
  VXMetabaseTagDiff& operator=(const VXMetabaseTagDiff&) = default;

  // ---- Virtual operations, in slot order ----
  virtual ~VXMetabaseTagDiff();
  // Replaces the diff. False, with an empty diff, when the transaction
  // cannot begin, the values cannot be read, or on an exception: nothing of
  // the batch may be written then.
  virtual bool CreateDiff(const std::vector<UINT>& files, ULONG flags, LPCWSTR langID);
  virtual bool CreateDiff(UINT fileId, ULONG flags, LPCWSTR langID);
  virtual std::u16string ToString() const;
  // The files share one format and have equal items, neighbour by neighbour.
  virtual bool CanFold() const;
  // The writer reset and filled with the file's commands; false (writer
  // empty) when the diff has no entry for the file.
  virtual bool ToWriter(UINT fileId, VXETWrapper::Writer& writer);

  const CDiffMap& Diff() const { return m_diff; }
  const CString& LangID() const { return m_strLangID; }
  bool SameFormat() const { return m_bSameFormat; }

 protected:
  virtual void PromotePre(CValueMap::iterator entry, CItems& items, ULONG flags);
  virtual void PromotePost(CValueMap::iterator entry, CItems& items, ULONG flags);
  virtual void AddQuelltarTags(CValueMap::iterator entry, CItems& items, ULONG flags);
  // The region XML of the regions tag (standard slot 155) as it is to be
  // written; false for every other tag and for XML that does not load.
  virtual bool ProcessXML(UINT fileId, CItems::iterator item, VXMetabase::STag& definition, VXLangString& value);

  CRKEngine5* m_pEngine;
  CDiffMap m_diff;
  CString m_strLangID;
  bool m_bSameFormat = false;
};
