// CTagValue (TagValues.h): one value's texts and its tag's definition.
#include <atomic>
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

// The dispatch ids of Value and RAWValue in the object library.
constexpr DISPID kTagValueValueId = DISPID_VALUE, kTagValueRawId = 11;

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

// A script reads each value through IDispatch: the table's way makes a BSTR
// of the text, copies it into the result and frees it, for every value.
// Here the text is copied into the result once. Anything else (other
// members, arguments, no result, before the interface's type information
// has been found once) takes the table's way with its checks and answers.
HRESULT CTagValue::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                          VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) {
  using Table = plat::com::IDispatchImpl<ITagValue>;
  // The table's way loads the type information once and keeps it.
  static std::atomic<bool> typeInfoFound{false};
  const bool plain = pVarResult != nullptr && riid == IID_NULL && (wFlags & DISPATCH_PROPERTYGET) != 0 &&
                     (pDispParams == nullptr || (pDispParams->cArgs == 0 && pDispParams->cNamedArgs == 0)) &&
                     (dispIdMember == kTagValueValueId || dispIdMember == kTagValueRawId);
  if (!plain || !typeInfoFound.load(std::memory_order_acquire)) {
    const HRESULT hr =
        Table::Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    if (SUCCEEDED(hr) && plain) typeInfoFound.store(true, std::memory_order_release);
    return hr;
  }
  const CRKModuleState moduleState;
  pVarResult->Clear();
  pVarResult->SetText((dispIdMember == kTagValueValueId ? m_value->value : m_value->raw).Value());
  return S_OK;
}
