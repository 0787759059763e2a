// CTagValues (TagValues.h): the tag's record read by position, changed by
// marks, sorted, and the text a script's value stands for.
#include "src/app/atlclasses/TagValues.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "base/RKException.h"
#include "base/VXNLS.h"
#include "engine/core/RKEngine5.h"
#include "src/app/atlclasses/TagInfo.h"
#include "win32/Crt.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"

namespace {

constexpr DWORD kTagValuesNotRepeatable = 45502;
constexpr UINT kTagValuesChanged = VXMetabase::eValueUpdate;
constexpr UINT kTagValuesDeleted = VXMetabase::eValueDelete;
constexpr UINT kTagValuesRaw = VXMetabase::eValueUseRaw;
constexpr LCID kTagValuesEnglish = 1033;

// The application's store while a database is open; null otherwise.
VXMetabase* TagValuesStore() {
  CRKEngine5* engine = RKGetEngine();
  return engine && engine->IsOpen() ? &engine->Metabase() : nullptr;
}

CString TagValuesStoreLanguage() {
  const VXMetabase* store = TagValuesStore();
  return store ? store->LangID() : CString();
}

// The local zone's offset in minutes east of UTC at the local time given.
// The date's own offset, not today's: a summer date written in winter keeps
// its summer offset, as the clock on that day showed it.
int TagValuesZoneOffset(const COleDateTime& local) {
  SYSTEMTIME localTime{}, universal{};
  if (!local.GetAsSystemTime(localTime) || !TzSpecificLocalTimeToSystemTime(nullptr, &localTime, &universal))
    return 0;
  const double minutes = (DATE(local) - DATE(COleDateTime(universal))) * 24.0 * 60.0;
  return static_cast<int>(minutes < 0 ? minutes - 0.5 : minutes + 0.5);
}

CString TagValuesDateText(DATE date, UINT dataType) {
  const COleDateTime moment(date);
  const int offset = TagValuesZoneOffset(moment);
  const auto hours = static_cast<signed char>(offset / 60);
  const auto minutes = static_cast<signed char>(std::abs(offset % 60));
  switch (dataType) {
    case VXMetabase::STag::eDate: return VXNLS::FormatEXIFDate(moment);
    case VXMetabase::STag::eTime: return VXNLS::FormatEXIFTime(moment, hours, minutes, 0, true);
    default: return VXNLS::FormatEXIFDateTime(moment, hours, minutes, 0, true);
  }
}

// A TagValue's one dispatch interface is its ITagValue: handed out with its
// reference without asking the object for it (one made per value read).
HRESULT TagValuesHandOut(std::shared_ptr<const VXMetabase::STagValue> value, VARIANT* pVal) {
  CTagValue* object = CTagValue::Create(std::move(value));
  if (object == nullptr) return S_OK;
  IDispatch* dispatch = static_cast<ITagValue*>(object);
  dispatch->AddRef();
  pVal->AttachDispatch(dispatch);
  return S_OK;
}

}  // namespace

CTagValues* CTagValues::Create(UINT tagOid, std::shared_ptr<const SRecord> record) {
  try {
    return new CTagValues(tagOid, std::move(record));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CTagValues::CTagValues() : m_record(std::make_shared<const SRecord>()) {}
CTagValues::CTagValues(UINT tagOid, std::shared_ptr<const SRecord> record)
    : m_tagOid(tagOid), m_record(std::move(record)) {}
CTagValues::~CTagValues() = default;

CTagValues::SRecord& CTagValues::Changed() {
  if (m_own == nullptr || m_record.use_count() > 1) {
    auto own = std::make_shared<SRecord>(*m_record);
    m_own = own.get();
    m_record = std::move(own);
  }
  return *m_own;
}

std::shared_ptr<const VXMetabase::STagValue> CTagValues::ValueAt(size_t position) const {
  return {m_record, &m_record->values[position]};
}

const VXMetabase::STag& CTagValues::Definition() {
  if (!m_definition) {
    m_definition = std::make_unique<VXMetabase::STag>();
    // An unknown id leaves the empty definition: not repeatable, no type.
    if (VXMetabase* store = TagValuesStore()) store->GetTag(m_tagOid, *m_definition, nullptr, true);
  }
  return *m_definition;
}

CString CTagValues::TextOf(const VARIANT& value) {
  VARIANT copy;
  if (FAILED(VariantCopyInd(&copy, &value))) RKTHROW(10002, 0);
  if ((copy.vt & VT_TYPEMASK) == VT_DATE) return TagValuesDateText(copy.date, Definition().dtype);
  if (copy.vt == VT_BSTR) return copy.Text();
  if (FAILED(VariantChangeTypeEx(&copy, &copy, kTagValuesEnglish, 0, VT_BSTR))) RKTHROW(10002, 0);
  return copy.Text();
}

VXMetabase::STagValue CTagValues::NewRecord(const CString& text, bool raw) const {
  VXMetabase::STagValue record(m_tagOid);
  record.flags = kTagValuesChanged;
  if (raw) {
    record.raw = VXLangString(CString(), text.GetString());
    record.flags |= kTagValuesRaw;
  } else {
    record.value = VXLangString(TagValuesStoreLanguage(), text.GetString());
  }
  return record;
}

VXLangString CTagValues::Compared(const CString& text, bool raw) const {
  return VXLangString(raw ? CString() : TagValuesStoreLanguage(), text.GetString());
}

const VXLangString& CTagValues::PartOf(const VXMetabase::STagValue& value, bool raw) {
  return raw ? value.raw : value.value;
}

// The texts equal exactly, the languages ignoring case. A value without a
// language (as the metadata tool reports most) is the script's text in any
// language: otherwise no value read from a file would ever match what a
// script names, and Add would put a second copy beside it.
bool CTagValues::Matches(const VXMetabase::STagValue& value, const VXLangString& wanted, bool raw) {
  const VXLangString& part = PartOf(value, raw);
  return part.Value() == wanted.Value() &&
         (part.LangID().IsEmpty() || part.LangID().CompareNoCase(wanted.LangID().GetString()) == 0);
}

// A tag that holds one value keeps one record: the old ones go from the
// list, for a raw value as for a text (the store would otherwise receive
// two values for a one-value tag). A repeatable tag keeps them, marked.
void CTagValues::SetValue(const CString& text, bool raw) {
  std::vector<VXMetabase::STagValue>& values = Changed().values;
  if (Repeatable()) {
    for (VXMetabase::STagValue& record : values) record.flags |= kTagValuesDeleted;
  } else {
    values.clear();
  }
  values.push_back(NewRecord(text, raw));
}

bool CTagValues::AddValue(const CString& text, bool unique, bool raw) {
  if (unique) {
    const VXLangString wanted = Compared(text, raw);
    const std::vector<VXMetabase::STagValue>& values = m_record->values;
    const auto found = std::find_if(values.begin(), values.end(),
                                    [&](const VXMetabase::STagValue& record) { return Matches(record, wanted, raw); });
    if (found != values.end()) {
      // A value the script deleted comes back; a raw one stays as marked.
      const auto position = static_cast<size_t>(found - values.begin());
      if (!raw) Changed().values[position].flags &= ~kTagValuesDeleted;
      return false;
    }
  }
  Changed().values.push_back(NewRecord(text, raw));
  return true;
}

bool CTagValues::ReplaceValue(const CString& oldText, const CString& newText, bool raw) {
  const VXLangString wanted = Compared(oldText, raw);
  bool replaced = false;
  for (VXMetabase::STagValue& record : Changed().values) {
    if (!Matches(record, wanted, raw)) continue;
    (raw ? record.raw : record.value) = Compared(newText, raw);
    record.flags |= kTagValuesChanged;
    replaced = true;
  }
  return replaced;
}

bool CTagValues::RemoveValue(const CString& text, bool raw) {
  const VXLangString wanted = Compared(text, raw);
  bool removed = false;
  for (VXMetabase::STagValue& record : Changed().values) {
    if (!Matches(record, wanted, raw)) continue;
    record.flags |= kTagValuesDeleted;
    removed = true;
  }
  return removed;
}

void CTagValues::SortValues(bool raw) {
  std::vector<VXMetabase::STagValue>& values = Changed().values;
  std::sort(values.begin(), values.end(),
            [raw](const VXMetabase::STagValue& a, const VXMetabase::STagValue& b) {
              const VXLangString &left = PartOf(a, raw), &right = PartOf(b, raw);
              if (left.LangID() != right.LangID()) return wcscoll(left.LangID().GetString(), right.LangID().GetString()) < 0;
              return wcscoll(left.Value().GetString(), right.Value().GetString()) < 0;
            });
  for (VXMetabase::STagValue& record : values) record.flags |= kTagValuesChanged;
}

template <typename Work>
HRESULT CTagValues::Change(int line, Work work) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, line, [&] {
    work();
    return S_OK;
  });
}

template <typename Guard, typename Work>
HRESULT CTagValues::ChangeWithResult(VARIANT_BOOL* Result, int line, Guard refused, Work work) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(Result)) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, line, [&] {
    if (refused()) return ReportRefusal(kTagValuesNotRepeatable);
    *Result = work() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CTagValues::get_TagInfo(ITagInfo** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CTagInfo* info = CTagInfo::Create(Definition());
    return info ? RKHandOut(info, IID_ITagInfo, pVal) : E_OUTOFMEMORY;
  });
}

HRESULT CTagValues::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_record->values.size());
  return S_OK;
}

HRESULT CTagValues::Item(VARIANT Index, VARIANT* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT(static_cast<IDispatch*>(nullptr));
  return RKGuarded(kSource, __LINE__, [&] {
    SRKItemIndex item;
    const HRESULT read = RKReadItemIndex(Index, m_record->values.size(), false, item);
    return FAILED(read) ? read : TagValuesHandOut(ValueAt(item.position), pVal);
  });
}

HRESULT CTagValues::get___NewEnum(IUnknown** ppEnum) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppEnum)) return ReportInvalidArgument();
  *ppEnum = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The record as it is now: a change copies it first.
    return RKMakeEnumerator(
        m_record->values.size(),
        [record = m_record](size_t i, VARIANT* item) { TagValuesHandOut({record, &record->values[i]}, item); },
        ppEnum);
  });
}

// Values of other languages than the store's are the script's to keep.
HRESULT CTagValues::Clear() {
  return Change(__LINE__, [&] {
    const CString language = TagValuesStoreLanguage();
    for (VXMetabase::STagValue& record : Changed().values) {
      const CString& own = record.value.LangID();
      if (own.IsEmpty() || own == language) record.flags |= kTagValuesDeleted;
    }
  });
}

HRESULT CTagValues::Set(VARIANT NewValue) {
  return Change(__LINE__, [&] { SetValue(TextOf(NewValue), false); });
}

HRESULT CTagValues::SetRaw(VARIANT NewValue) {
  return Change(__LINE__, [&] { SetValue(TextOf(NewValue), true); });
}

HRESULT CTagValues::Add(VARIANT NewValue, VARIANT_BOOL Unique, VARIANT_BOOL* Result) {
  return ChangeWithResult(
      Result, __LINE__, [&] { return !Repeatable() && !m_record->values.empty(); },
      [&] { return AddValue(TextOf(NewValue), Unique != VARIANT_FALSE, false); });
}

HRESULT CTagValues::AddRaw(VARIANT NewValue, VARIANT_BOOL Unique, VARIANT_BOOL* Result) {
  return ChangeWithResult(
      Result, __LINE__, [&] { return !Repeatable() && !m_record->values.empty(); },
      [&] { return AddValue(TextOf(NewValue), Unique != VARIANT_FALSE, true); });
}

HRESULT CTagValues::Replace(VARIANT OldValue, VARIANT NewValue, VARIANT_BOOL* Result) {
  return ChangeWithResult(
      Result, __LINE__, [] { return false; },
      [&] { return ReplaceValue(TextOf(OldValue), TextOf(NewValue), false); });
}

HRESULT CTagValues::ReplaceRaw(VARIANT OldValue, VARIANT NewValue, VARIANT_BOOL* Result) {
  return ChangeWithResult(
      Result, __LINE__, [] { return false; },
      [&] { return ReplaceValue(TextOf(OldValue), TextOf(NewValue), true); });
}

HRESULT CTagValues::Remove(VARIANT Value, VARIANT_BOOL* Result) {
  return ChangeWithResult(
      Result, __LINE__, [&] { return !Repeatable(); }, [&] { return RemoveValue(TextOf(Value), false); });
}

HRESULT CTagValues::RemoveRaw(VARIANT Value, VARIANT_BOOL* Result) {
  return ChangeWithResult(
      Result, __LINE__, [&] { return !Repeatable(); }, [&] { return RemoveValue(TextOf(Value), true); });
}

HRESULT CTagValues::Sort() {
  return Change(__LINE__, [&] { SortValues(false); });
}

HRESULT CTagValues::SortRaw() {
  return Change(__LINE__, [&] { SortValues(true); });
}
