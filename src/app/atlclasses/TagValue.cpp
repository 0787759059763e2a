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

// The memory of freed objects the thread keeps for its next ones (a run of
// values read one after another needs a handful); the rest goes back to the
// allocator, and so does all of it when the thread ends. An object dropped
// after that (by the destructor of another of the thread's objects) goes
// straight back. Under the address sanitizer every object has memory of its
// own, so that a use after the end is still seen.
thread_local bool t_tagValueMemoryGone = false;

class CTagValueMemory {
 public:
  static constexpr size_t kKept = 64;
  ~CTagValueMemory() {
    for (size_t i = 0; i < m_count; ++i) ::operator delete(m_blocks[i]);
    m_count = 0;
    t_tagValueMemoryGone = true;
  }
  void* Take() { return m_count > 0 ? m_blocks[--m_count] : ::operator new(sizeof(CTagValue)); }
  void Give(void* memory) noexcept {
    if (m_count < kKept)
      m_blocks[m_count++] = memory;
    else
      ::operator delete(memory);
  }

 private:
  void* m_blocks[kKept];
  size_t m_count = 0;
};

CTagValueMemory* TagValueMemory(size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  (void)size;
  return nullptr;
#else
  if (size != sizeof(CTagValue) || t_tagValueMemoryGone) return nullptr;
  thread_local CTagValueMemory memory;
  return &memory;
#endif
}

// The dispatch ids of Value and RAWValue in the object library.
constexpr DISPID kTagValueValueId = DISPID_VALUE, kTagValueRawId = 11;

}  // namespace

CTagValue::CTagValue() : m_value(std::make_shared<const VXMetabase::STagValue>()) {}

void* CTagValue::operator new(size_t size) {
  CTagValueMemory* kept = TagValueMemory(size);
  return kept ? kept->Take() : ::operator new(size);
}

void CTagValue::operator delete(void* memory, size_t size) noexcept {
  if (CTagValueMemory* kept = TagValueMemory(size))
    kept->Give(memory);
  else
    ::operator delete(memory);
}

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
