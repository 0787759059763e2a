// CTagInfo (TagInfo.h): the definition's own texts and flags, and what the
// store tells of its key, group and short code.
#include "src/app/atlclasses/TagInfo.h"

#include <new>

#include "base/VXLangString.h"
#include "engine/core/RKEngine5.h"

namespace {

// Answers a script's questions about one tag definition. The text getters each hand a small reader
// to Text, which checks the out pointer, runs the reader inside RKGuarded and makes a new BSTR of
// its result; the two flag getters do their own check and read the held copy. Readers that need
// more than the copy fetch the store afresh on each call, and without an open database they work
// with empty texts in its place.
BSTR TagInfoBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// The application's store while a database is open; null otherwise.
VXMetabase* TagInfoStore() {
  // Not kept between calls, because a script may hold the object longer than the database stays
  // open.
  CRKEngine5* engine = RKGetEngine();
  return engine && engine->IsOpen() ? &engine->Metabase() : nullptr;
}

}  // namespace

CTagInfo* CTagInfo::Create(const VXMetabase::STag& tag) {
  try {
    return new CTagInfo(tag);
  } catch (const std::bad_alloc&) {
    // Covers the copying of the definition's texts as well as the object itself; callers have to
    // test for null.
    return nullptr;
  }
}

// The line is the calling getter's own, so the guard is told which property was read rather than a
// place in this shared helper.
template <typename Read>
HRESULT CTagInfo::Text(BSTR* pVal, int line, Read read) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, line, [&] {
    *pVal = TagInfoBstr(read());
    return S_OK;
  });
}

// Tests the lowest bit of the flags alone: 5 (binary 101) answers true, 4 (binary 100) false.
HRESULT CTagInfo::get_Writable(VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = (m_tag.flags & 0x1) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CTagInfo::get_Repeatable(VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = m_tag.IsRepeatable() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT CTagInfo::get_NativeType(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] { return m_tag.ntype; });
}

HRESULT CTagInfo::get_Key(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] {
    const VXMetabase* store = TagInfoStore();
    return store ? store->GetTagKey(m_tag.oid) : CString();
  });
}

HRESULT CTagInfo::get_ID(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] { return m_tag.id; });
}

HRESULT CTagInfo::get_Tag(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] { return m_tag.tag; });
}

HRESULT CTagInfo::get_Name(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] {
    const VXMetabase* store = TagInfoStore();
    // The language is the store's at the time of the call, not the one in use when the definition
    // was copied.
    return CString(VXLangString::FindByLang(m_tag.names, store ? store->LangID() : CString(), true,
                                            m_tag.tag.GetString()));
  });
}

HRESULT CTagInfo::get_Description(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] {
    const VXMetabase* store = TagInfoStore();
    return CString(VXLangString::FindByLang(m_tag.descriptions, store ? store->LangID() : CString(), true, u""));
  });
}

HRESULT CTagInfo::get_GroupID(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] {
    const VXMetabase* store = TagInfoStore();
    VXMetabase::STagGroup group;
    // The null test has to come first: GetTagGroup is reached only with a store, and group.id is
    // read only after it succeeded.
    return store && store->GetTagGroup(m_tag.oid, group) ? group.id : CString();
  });
}

HRESULT CTagInfo::get_GroupName(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] {
    const VXMetabase* store = TagInfoStore();
    VXMetabase::STagGroup group;
    // Leaving here lets the next line use the store without a test. Both returns build a CString
    // because a lambda with a deduced return type needs the same type from each.
    if (!store || !store->GetTagGroup(m_tag.oid, group)) return CString();
    return CString(VXLangString::FindByLang(group.names, store->LangID(), true, group.id.GetString()));
  });
}

HRESULT CTagInfo::get_ShortCode(BSTR* pVal) {
  return Text(pVal, __LINE__, [&] {
    const VXMetabase* store = TagInfoStore();
    // Reads the store's present definition, while get_Tag reads the same field from the copy; the
    // two can differ once the definition has changed.
    const VXMetabase::STag* definition = store ? store->GetTagDef(m_tag.oid) : nullptr;
    return definition ? definition->tag : CString();
  });
}
