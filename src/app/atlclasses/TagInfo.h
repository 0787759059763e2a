#pragma once
// CTagInfo: the automation object of one tag definition of the metadata
// store (coclass TagInfo, interface ITagInfo), handed out by the tag value
// objects and the search engine objects. It holds a copy of the definition
// taken when it was made and never refreshed; the key, group and short code
// are asked of the application's store by the definition's id.
//
// Used on the thread of the script engine that made it; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). A group or short code
// the store does not know gives an empty text with S_OK.
#include "Orvida.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/atlclasses/RKComClass.h"

class CTagInfo : public CRKComClass<CTagInfo, ITagInfo, CLSID_TagInfo> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/TagInfo";

  // A new object with a copy of the definition and no reference yet, or
  // null when it cannot be made.
  static CTagInfo* Create(const VXMetabase::STag& tag);
  // The class object's: an empty definition.
  CTagInfo() = default;
  explicit CTagInfo(const VXMetabase::STag& tag) : m_tag(tag) {}

  const VXMetabase::STag& Tag() const { return m_tag; }

  // ITagInfo
  HRESULT get_Writable(VARIANT_BOOL* pVal) override;
  HRESULT get_NativeType(BSTR* pVal) override;
  HRESULT get_Key(BSTR* pVal) override;
  HRESULT get_Repeatable(VARIANT_BOOL* pVal) override;
  HRESULT get_ID(BSTR* pVal) override;
  HRESULT get_Tag(BSTR* pVal) override;
  HRESULT get_Name(BSTR* pVal) override;
  HRESULT get_Description(BSTR* pVal) override;
  HRESULT get_GroupID(BSTR* pVal) override;
  HRESULT get_GroupName(BSTR* pVal) override;
  HRESULT get_ShortCode(BSTR* pVal) override;

 private:
  // The text the reader makes of the definition into the out text.
  template <typename Read>
  HRESULT Text(BSTR* pVal, int line, Read read) const;

  const VXMetabase::STag m_tag;
};
