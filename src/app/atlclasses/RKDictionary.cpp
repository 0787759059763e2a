// CRKDictionary (RKDictionary.h): the key order and the members.
#include "src/app/atlclasses/RKDictionary.h"

#include <vector>

#include "base/RKJSONString.h"
#include "com/Connect.h"
#include "geo/VXGeoUtil.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/Nls.h"

namespace {

// Keeps the entries in a std::map whose comparison, KeyLess, settles both the order and which keys
// are the same. Keys given by scripts pass through RKStoredValue before they are looked up or
// stored, so a variable passed by reference counts by its value. The key array, the enumerator and
// GetJSON walk the map in that one order. SetJSON refills it with text keys only, so a number key
// 1 written out as "1" returns as a text, and a lookup by the number no longer finds it.
constexpr const char16_t* kRKDictionarySource = u"atlclasses/RKDictionary";

// The kinds in key order; the first four compare by VarCmp within.
enum RKDictionaryRank { kRankNull, kRankNumber, kRankDate, kRankText, kRankOther };

// Numeric types and booleans share one rank so that VarCmp can compare them across types: a VT_I4
// of 1 and a VT_R8 of 1.0 are the same key. Adding a type to a rank is right only if VarCmp can
// order it against the others there.
RKDictionaryRank RKDictionaryRankOf(VARTYPE vt) {
  switch (vt) {
    case VT_NULL:
      return kRankNull;
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_BOOL:
      return kRankNumber;
    case VT_DATE:
      return kRankDate;
    case VT_BSTR:
      return kRankText;
    default:
      return kRankOther;
  }
}

}  // namespace

// The map needs a strict order: for equal keys this must be false both ways round. Comparing ranks
// first keeps VarCmp from converting between kinds, so the number 5 comes before the text "10" by
// rank alone, although neither was converted.
bool CRKDictionary::KeyLess::operator()(const VARIANT& a, const VARIANT& b) const {
  const RKDictionaryRank ra = RKDictionaryRankOf(a.vt), rb = RKDictionaryRankOf(b.vt);
  if (ra != rb) return ra < rb;
  switch (ra) {
    case kRankNull:
      return false;
    case kRankText:
      // What VarCmp does for two texts, without copying them.
      return CompareStringW(LOCALE_USER_DEFAULT, 0, a.Text().GetString(), a.Text().GetLength(), b.Text().GetString(),
                            b.Text().GetLength()) == CSTR_LESS_THAN;
    case kRankNumber:
    case kRankDate:
      return VarCmp(&a, &b, LOCALE_USER_DEFAULT, 0) == VARCMP_LT;
    case kRankOther:
      break;
  }
  // For the remaining kinds the type number decides, then the raw 64 bits of the value. Two
  // references to one object are thus the same key, while two objects with equal contents are
  // different keys.
  if (a.vt != b.vt) return a.vt < b.vt;
  return a.ullVal < b.ullVal;
}

HRESULT CRKDictionary::get_Count(ULONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = ULONG(m_items.size());
  return S_OK;
}

HRESULT CRKDictionary::Clear() {
  m_items.clear();
  return S_OK;
}

HRESULT CRKDictionary::get_Exists(VARIANT Key, VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return RKQuietly([&] {
    *pVal = m_items.count(RKStoredValue(Key)) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CRKDictionary::Remove(VARIANT Key) {
  return RKQuietly([&] {
    // Erasing by key does nothing when the key is absent, so removing a missing key also answers
    // S_OK.
    m_items.erase(RKStoredValue(Key));
    return S_OK;
  });
}

HRESULT CRKDictionary::get_Keys(VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  // Cleared first, so a failure below leaves an empty result and not an old array. get_Item
  // differs: it writes its result only when the key is found.
  pVal->Clear();
  return RKQuietly([&] {
    SAFEARRAY* keys = SafeArrayCreateVector(VT_VARIANT, 0, ULONG(m_items.size()));
    if (keys == nullptr) return E_FAIL;
    VARIANT array;
    // The local variant takes over the array, which is why no separate destroy call follows; on
    // success it is moved to the caller.
    array.AttachArray(keys);
    void* data = nullptr;
    SafeArrayAccessData(keys, &data);
    VARIANT* slot = static_cast<VARIANT*>(data);
    // The slot pointer runs without a bound check: the array was made with exactly as many
    // elements as the map has, and the map does not change in between.
    for (const auto& item : m_items) *slot++ = item.first;
    SafeArrayUnaccessData(keys);
    *pVal = std::move(array);
    return S_OK;
  });
}

HRESULT CRKDictionary::get_Item(VARIANT Key, VARIANT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return RKQuietly([&] {
    // A find and not operator[], which would add an empty entry for a missing key.
    const auto it = m_items.find(RKStoredValue(Key));
    if (it == m_items.end()) {
      // The number shown is 45100; its message is the resource manager's for 55100.
      CString text;
      text.Format(u"[%lu] '%s'", DWORD(45100), CRKResManager::Instance()->GetErrorMessage(55100).GetString());
      return ReportEngineError(text);
    }
    *pVal = it->second;
    return S_OK;
  });
}

HRESULT CRKDictionary::put_Item(VARIANT Key, VARIANT newVal) {
  return RKQuietly([&] {
    // When the key exists, only its value is replaced and the stored key stays as it was: storing
    // under 1.0 after an integer 1 leaves the integer as the key.
    m_items.insert_or_assign(RKStoredValue(Key), RKStoredValue(newVal));
    return S_OK;
  });
}

HRESULT CRKDictionary::putref_Item(VARIANT Key, VARIANT newVal) { return put_Item(Key, newVal); }

HRESULT CRKDictionary::__NewEnum(IUnknown** ppEnum) {
  if (ppEnum == nullptr) return E_POINTER;
  *ppEnum = nullptr;
  return RKQuietly([&] {
    std::vector<VARIANT> keys;
    keys.reserve(m_items.size());
    // The enumerator works on this separate vector, so a script may add or remove entries during a
    // walk without disturbing it.
    for (const auto& item : m_items) keys.push_back(item.first);
    return RKMakeEnumerator(std::move(keys), ppEnum);
  });
}

HRESULT CRKDictionary::GetJSON(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (pVal == nullptr) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kRKDictionarySource, __LINE__, [&] {
    std::u16string json = u"{\r\n";
    CString key, value;
    bool first = true;
    for (const auto& item : m_items) {
      // Both texts are fetched before anything is written, so a skipped entry leaves neither half
      // a line nor a stray comma.
      if (!RKValueText(item.first, key) || !RKValueText(item.second, value)) continue;
      if (!first) json += u",\r\n";
      first = false;
      json += u"\t\"";
      json += RKEscapeJSONString(key).view();
      json += u"\":\"";
      json += RKEscapeJSONString(value).view();
      json += u'"';
    }
    json += u"\r\n}\r\n";
    *pVal = SysAllocStringLen(json.data(), UINT(json.size()));
    return S_OK;
  });
}

HRESULT CRKDictionary::SetJSON(BSTR JSON) {
  const CRKModuleState moduleState;
  return RKGuarded(kRKDictionarySource, __LINE__, [&] {
    m_items.clear();
    std::map<CString, CString> pairs;
    // A text that is no flat object of texts leaves the dictionary empty.
    if (!VXGeoUtil::JSON2Map(CString(JSON ? JSON : u""), pairs)) return S_OK;
    // The pairs arrive in CString order and are sorted anew by KeyLess. Should two names compare
    // equal there, they share one entry and the later one's text wins.
    for (const auto& [name, text] : pairs) m_items.insert_or_assign(VARIANT(name), VARIANT(text));
    return S_OK;
  });
}
