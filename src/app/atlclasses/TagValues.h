#pragma once
// CTagValues: the values of one tag of one file (coclass TagValues,
// interface ITagValues), and CTagValue: a read-only copy of one of them
// (coclass TagValue, interface ITagValue). A TagData object hands out the
// first (Values, its enumerator), the first hands out the second (Item, its
// enumerator).
//
// A TagValues object holds the tag id and the tag's record, shared with the
// TagData's value set (and a TagValue with its value) until one of them
// changes: the changing side takes its own copy first, so no object ever
// sees another's change. Changes stay in it until the script hands it to
// TagData.Update and stores it with TagData.WriteBack. Nothing is ever taken out of the database here:
// values are marked (changed, deleted, raw) and the store acts on the marks
// when the set is written. The tag's definition is read from the store when
// a member first needs it (an unknown tag gives an empty definition, which
// is not repeatable).
//
// Used on the thread of the script engine that made them; no locks.
//
// Error rule: the method pattern (RKScriptHelper.h). Changes a tag that is
// not repeatable cannot take (Add while the list holds records, Remove)
// answer [45502] and change nothing; Item with an unusable index answers
// E_INVALIDARG without error information; an argument that cannot become
// text is an exception, logged, E_FAIL.
#include <memory>
#include <utility>

#include "Orvida.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/atlclasses/RKComClass.h"

class CTagValue : public CRKComClass<CTagValue, ITagValue, CLSID_TagValue> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/TagValue";
  // No member takes a TagValue back from a script: its objects, one per
  // value read, stay out of the live table.
  static constexpr bool kNeverTakenBack = true;

  // A new object with the value and no reference yet, or null when it
  // cannot be made. The value is never changed while an object holds it
  // (whoever changes the record it lies in copies it first).
  static CTagValue* Create(std::shared_ptr<const VXMetabase::STagValue> value);
  // The class object's: an empty value.
  CTagValue();
  explicit CTagValue(std::shared_ptr<const VXMetabase::STagValue> value) : m_value(std::move(value)) {}

  const VXMetabase::STagValue& Value() const { return *m_value; }

  // A script makes and drops one object per value it reads: the thread
  // keeps a few freed objects' memory for the next ones.
  static void* operator new(size_t size);
  static void operator delete(void* memory, size_t size) noexcept;

  // ITagValue
  HRESULT get_TagInfo(ITagInfo** pVal) override;
  HRESULT get_Value(BSTR* pVal) override;
  HRESULT get_RAWValue(BSTR* pVal) override;

  // IDispatch: Value and RAWValue read through it (as scripts read every
  // value) put the text into the result directly; the rest as the
  // interface's dispatch table says.
  HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                 VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

 private:
  const std::shared_ptr<const VXMetabase::STagValue> m_value;
};

class CTagValues : public CRKComClass<CTagValues, ITagValues, CLSID_TagValues> {
 public:
  static constexpr const char16_t* kSource = u"atlclasses/TagValues";
  using SRecord = VXMetabase::CTagValues::STagData;

  // A new object with the tag id and the record, no reference yet; null
  // when it cannot be made. The record is never changed while an object
  // holds it: the object copies it before its first change.
  static CTagValues* Create(UINT tagOid, std::shared_ptr<const SRecord> record);
  // The class object's: tag 0, no values.
  CTagValues();
  CTagValues(UINT tagOid, std::shared_ptr<const SRecord> record);
  ~CTagValues() override;

  UINT TagOid() const { return m_tagOid; }
  const SRecord& Record() const { return *m_record; }

  // ITagValues
  HRESULT get_TagInfo(ITagInfo** pVal) override;
  HRESULT get_Count(LONG* pVal) override;
  HRESULT get___NewEnum(IUnknown** ppEnum) override;
  HRESULT Item(VARIANT Index, VARIANT* pVal) override;
  HRESULT Clear() override;
  HRESULT Set(VARIANT NewValue) override;
  HRESULT Add(VARIANT NewValue, VARIANT_BOOL Unique, VARIANT_BOOL* Result) override;
  HRESULT Replace(VARIANT OldValue, VARIANT NewValue, VARIANT_BOOL* Result) override;
  HRESULT Remove(VARIANT Value, VARIANT_BOOL* Result) override;
  HRESULT Sort() override;
  HRESULT SetRaw(VARIANT NewValue) override;
  HRESULT AddRaw(VARIANT NewValue, VARIANT_BOOL Unique, VARIANT_BOOL* Result) override;
  HRESULT ReplaceRaw(VARIANT OldValue, VARIANT NewValue, VARIANT_BOOL* Result) override;
  HRESULT RemoveRaw(VARIANT Value, VARIANT_BOOL* Result) override;
  HRESULT SortRaw() override;

  // The text a script's value stands for, as the tag's type writes it: a
  // date as the metadata tool's date, time or date and time (with the
  // local zone's offset at that date), anything else by the English
  // conversion. Throws when the value has no text.
  CString TextOf(const VARIANT& value);

 private:
  // The definition, read from the store the first time.
  const VXMetabase::STag& Definition();
  // The record to change: the object's own, copied first while anyone else
  // (the value set, a TagValue) holds it.
  SRecord& Changed();
  // The value at the position, shared with the record it lies in.
  std::shared_ptr<const VXMetabase::STagValue> ValueAt(size_t position) const;
  bool Repeatable() { return Definition().IsRepeatable(); }
  // A new record of the tag with the text as its value (the store's
  // language) or, raw, as its raw value (no language, marked raw).
  VXMetabase::STagValue NewRecord(const CString& text, bool raw) const;
  // The value a member compares: the value (the store's language) or the
  // raw value (no language) of the text.
  VXLangString Compared(const CString& text, bool raw) const;
  static const VXLangString& PartOf(const VXMetabase::STagValue& value, bool raw);
  static bool Matches(const VXMetabase::STagValue& value, const VXLangString& wanted, bool raw);
  // The members' work, the value or raw form by the flag.
  void SetValue(const CString& text, bool raw);
  bool AddValue(const CString& text, bool unique, bool raw);
  bool ReplaceValue(const CString& oldText, const CString& newText, bool raw);
  bool RemoveValue(const CString& text, bool raw);
  void SortValues(bool raw);
  // The frames: Clear, Set and Sort without a result; Add, Replace and
  // Remove with their result set to false first and, for Add and Remove,
  // the refusal of a tag that is not repeatable (the guard's answer) before
  // any argument is read.
  template <typename Work>
  HRESULT Change(int line, Work work);
  template <typename Guard, typename Work>
  HRESULT ChangeWithResult(VARIANT_BOOL* Result, int line, Guard refused, Work work);

  const UINT m_tagOid = 0;
  std::shared_ptr<const SRecord> m_record;
  // The record m_record points at when it is the object's own copy.
  SRecord* m_own = nullptr;
  std::unique_ptr<VXMetabase::STag> m_definition;
};
