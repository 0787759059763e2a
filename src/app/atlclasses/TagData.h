#pragma once
// CTagData: the stored metadata of one file for scripts (coclass TagData,
// interface ITagData), handed out by the File object's TagData member. It
// holds the file id and its own value set, read from the application's
// store when the object is made and not read again: a script sees the
// values as they were then plus its own updates (Update), and the database
// sees them only through WriteBack. The set is the store's cached one and
// the TagValues objects handed out share its records until a change, which
// copies first.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). A key that names no
// tag answers [45501]. WriteBack answers S_OK with its Result telling
// whether the values were stored (and, when asked, written into the file
// and given on to the file's versions); a failure is logged with its
// reason. A closed or read-only database is refused with [45010] and a
// false Result.
#include <memory>

#include "Orvida.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/atlclasses/RKComClass.h"

class CTagData : public CRKComClass<CTagData, ITagData, CLSID_TagData> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/TagData";

  // A new object with every stored value of the file (all tags, all
  // languages) and no reference yet; null when it cannot be made.
  static CTagData* Create(UINT fileId);
  // The class object's: no file, no values.
  CTagData();
  ~CTagData() override;

  UINT FileId() const { return m_fileId; }
  const VXMetabase::CTagValues& ValueSet() const { return *m_values; }

  // ITagData
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get___NewEnum(IUnknown** ppEnum) override;
  HRESULT Values(BSTR TagKey, ITagValues** pVal) override;
  HRESULT Update(ITagValues* TagValues) override;
  HRESULT WriteBack(VARIANT_BOOL Flush, VARIANT_BOOL* Result) override;

 private:
  explicit CTagData(UINT fileId);
  // The steps of WriteBack inside its transaction, each false with its
  // reason logged.
  bool StoreValues();
  bool WriteIntoFile();
  bool GiveToVersions(bool flush);
  bool Failed(const char16_t* step, int line) const;

  UINT m_fileId = 0;
  // The set to change: copied first while it is the store's cached set or
  // a TagValues object shares it.
  VXMetabase::CTagValues& ChangedValues();
  // The tag's record shared with the set.
  std::shared_ptr<const VXMetabase::CTagValues::STagData> SharedRecord(const VXMetabase::CTagValues::STagData& record) const;

  std::shared_ptr<const VXMetabase::CTagValues> m_values;
  // The set m_values points at when it is the object's own.
  VXMetabase::CTagValues* m_own = nullptr;
};
