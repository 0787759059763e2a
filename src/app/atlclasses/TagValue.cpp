// CTagValue (TagValues.h): one value's texts and its tag's definition.
#include <memory>
#include <new>
#include <utility>

#include "engine/core/RKEngine5.h"
#include "src/app/atlclasses/TagInfo.h"
#include "src/app/atlclasses/TagValues.h"

namespace {

BSTR TagValueBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

}  // namespace

CTagValue::CTagValue() : m_value(std::make_shared<const VXMetabase::STagValue>()) {}

CTagValue* CTagValue::Create(std::shared_ptr<const VXMetabase::STagValue> value) {
  try {
    return new CTagValue(std::move(value));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HRESULT CTagValue::get_TagInfo(ITagInfo** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // An id the store does not know gives an empty definition.
    VXMetabase::STag tag;
    CRKEngine5* engine = RKGetEngine();
    if (engine && engine->IsOpen()) engine->Metabase().GetTag(m_value->oid, tag, nullptr, true);
    CTagInfo* info = CTagInfo::Create(tag);
    return info ? RKHandOut(info, IID_ITagInfo, pVal) : E_OUTOFMEMORY;
  });
}

HRESULT CTagValue::get_Value(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = TagValueBstr(m_value->value.Value());
  return S_OK;
}

HRESULT CTagValue::get_RAWValue(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = TagValueBstr(m_value->raw.Value());
  return S_OK;
}
