// CRKCollectionContainer (RKCollectionContainer.h): the list's members and
// its JSON form.
#include "src/app/atlclasses/RKCollectionContainer.h"

#include <iterator>
#include <string>
#include <utility>

#include "base/RKJSONString.h"
#include "geo/VXGeoUtil.h"

namespace {

// Holds script values in a vector and changes it in a fixed sequence: Position checks the index,
// RKStoredValue makes the list's own copy of an incoming value, and then the vector is altered.
// Elements that leave are parked in a local variable, whose end at the close of the lambda sets
// the moment of their release. The list members run inside RKQuietly, the JSON pair inside
// RKGuarded with a module state and a log source.
constexpr const char16_t* kRKCollectionContainerSource = u"atlclasses/RKCollectionContainer";
constexpr DWORD kRKCollectionContainerOutOfRange = 45101;

}  // namespace

// The limit is exclusive: callers pass the size to reach an existing element and the size plus one
// where the end is allowed too. In a list of three, Insert takes 3 and appends, while Remove
// refuses 3. The position is written only on success.
HRESULT CRKCollectionContainer::Position(const VARIANT& index, size_t limit, size_t& position) const {
  VARIANT number;
  // Resolves a variable passed by reference into a local variant, so the conversion in place on
  // the next line does not alter the caller's own value. A text such as "2" is then accepted as
  // position 2.
  HRESULT hr = VariantCopyInd(&number, &index);
  if (SUCCEEDED(hr)) hr = VariantChangeType(&number, &number, 0, VT_UI4);
  if (FAILED(hr)) return hr;
  if (number.ulVal >= limit) return ReportRefusal(kRKCollectionContainerOutOfRange);
  position = number.ulVal;
  return S_OK;
}

HRESULT CRKCollectionContainer::Remove(VARIANT Index) {
  return RKQuietly([&] {
    size_t position = 0;
    const HRESULT hr = Position(Index, m_items.size(), position);
    if (FAILED(hr)) return hr;
    // With elements a, b, c and position 1, b moves into this local, erase shifts c down to
    // position 1, and b is released only when the lambda ends.
    const VARIANT gone = std::move(m_items[position]);
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
    return S_OK;
  });
}

HRESULT CRKCollectionContainer::Add(VARIANT Item) {
  return RKQuietly([&] {
    m_items.push_back(RKStoredValue(Item));
    return S_OK;
  });
}

HRESULT CRKCollectionContainer::Insert(VARIANT Index, VARIANT Item) {
  return RKQuietly([&] {
    size_t position = 0;
    const HRESULT hr = Position(Index, m_items.size() + 1, position);
    if (FAILED(hr)) return hr;
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), RKStoredValue(Item));
    return S_OK;
  });
}

HRESULT CRKCollectionContainer::Clear() {
  return RKQuietly([&] {
    // The exchange empties the member before any old element ends, so an object that adds to the
    // list while it is being released adds to the new, empty one.
    const std::vector<VARIANT> gone = std::exchange(m_items, {});
    return S_OK;
  });
}

HRESULT CRKCollectionContainer::get_Count(ULONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<ULONG>(m_items.size());
  return S_OK;
}

HRESULT CRKCollectionContainer::__NewEnum(IUnknown** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return RKQuietly([&] { return RKMakeEnumerator(m_items, pVal); });
}

HRESULT CRKCollectionContainer::get_Item(VARIANT Index, VARIANT* Item) {
  if (Item == nullptr) return E_POINTER;
  return RKQuietly([&] {
    size_t position = 0;
    const HRESULT hr = Position(Index, m_items.size(), position);
    if (FAILED(hr)) return hr;
    *Item = m_items[position];
    return S_OK;
  });
}

HRESULT CRKCollectionContainer::put_Item(VARIANT Index, VARIANT newVal) {
  return RKQuietly([&] {
    size_t position = 0;
    const HRESULT hr = Position(Index, m_items.size(), position);
    if (FAILED(hr)) return hr;
    // The old element goes once the new one is in place.
    VARIANT gone = RKStoredValue(newVal);
    m_items[position].Swap(gone);
    return S_OK;
  });
}

HRESULT CRKCollectionContainer::GetJSON(BSTR* Result) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = nullptr;
  return RKGuarded(kRKCollectionContainerSource, __LINE__, [&] {
    std::u16string json = u"[\r\n";
    CString text;
    bool first = true;
    for (const VARIANT& item : m_items) {
      // Skipping happens before the comma is decided, and the flag rather than the index governs
      // the separators. If the first element has no text, the second is written without a leading
      // comma.
      if (!RKValueText(item, text)) continue;
      if (!first) json += u",\r\n";
      first = false;
      json += u'"';
      json += RKEscapeJSONString(text).view();
      json += u'"';
    }
    json += u"\r\n]\r\n";
    *Result = SysAllocStringLen(json.data(), static_cast<UINT>(json.size()));
    return S_OK;
  });
}

HRESULT CRKCollectionContainer::SetJSON(BSTR JSON) {
  const CRKModuleState moduleState;
  return RKGuarded(kRKCollectionContainerSource, __LINE__, [&] {
    // The list is emptied before the text is parsed, so the old elements do not come back when
    // parsing fails. They live on in this local until the new texts are in place. A null JSON is
    // read as an empty text.
    std::vector<VARIANT> gone = std::exchange(m_items, {});
    std::vector<CString> texts;
    // Text that is no array of texts leaves the list empty.
    if (!VXGeoUtil::JSON2Vector(CString(JSON ? JSON : u""), texts)) return S_OK;
    m_items.reserve(texts.size());
    for (CString& text : texts) m_items.emplace_back(std::move(text));
    return S_OK;
  });
}
