// CCategory (Category.h): the look-up every member starts with, the
// category's own properties and their puts, the tree (parent, children,
// full name) and the alias. The file members are in CategoryFiles.cpp.
#include "src/app/atlclasses/Category.h"

#include <new>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Categories.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "ui/OleCtl.h"

namespace {

// Sealing is refused for these: the engine and the data grouper own them.
constexpr DWORD kCategoryUnsealable = CRKGroup5::eFlagSystem | CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild;
// Both bits of the assign action. put_AssignAction clears them together before it sets at most
// one, so a change from one action to the other leaves no old bit behind.
constexpr DWORD kCategoryAssignActions = CRKGroup5::eFlagExclusive | CRKGroup5::eFlagExclusiveSiblings;
// The engine's answer for a category it does not know (also: no engine).
constexpr DWORD kCategoryNotFound = rk::kEngineNotFound;
// put_IsSealed answers with this code when the record carries one of the kCategoryUnsealable bits.
constexpr DWORD kCategoryNotChangeable = 10008;

// The length is passed along, so the text is copied whole even if it holds a null character. The
// new string belongs to whoever receives it, in the end the caller of the property.
BSTR CategoryBstr(const CString& text) {
  return SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// VARIANT_TRUE is -1, with every bit set, so a C++ true cast to the type would give 1 and fail a
// comparison with VARIANT_TRUE.
VARIANT_BOOL CategoryBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// The mask may hold several bits and the bits outside it keep their state: flags 0x5 with mask 0x4
// become 0x1 when cleared and stay 0x5 when set.
void CategorySetFlag(CRKGroup5& record, DWORD mask, bool set) {
  if (set)
    record.Flags() |= mask;
  else
    record.Flags() &= ~mask;
}

}  // namespace

// Nothing here asks the engine whether the id exists. An object for an unknown id can be made, and
// its members report the error when they look the category up.
CCategory* CCategory::Create(UINT id) {
  try {
    return new CCategory(id);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Answers S_OK even when no object could be made, and then leaves the out pointer as it was. The
// caller must therefore set it to null first, as RelatedCategory does.
HRESULT CCategory::HandOut(UINT id, ICategory** ppCategory) {
  CCategory* category = Create(id);
  if (category != nullptr) RKHandOut(category, IID_ICategory, ppCategory);
  return S_OK;
}

// ---- the steps every member shares

HRESULT CCategory::EngineError(DWORD code) { return ReportEngineError(RKEngineErrorText(code)); }

// Fills the caller's own copy of the record, which PutField edits and then stores. Members that
// only read use SeeGroup, which needs no copy. A missing engine is reported like an unknown
// category.
HRESULT CCategory::LoadGroup(CRKGroup5& record) const {
  const CRKEngine5* engine = RKGetEngine();
  const DWORD result = engine ? engine->GetGroup(m_id, &record) : kCategoryNotFound;
  return result == rk::kEngineSuccess ? S_OK : EngineError(result);
}

// S_OK means the change may go on. The form selects which of two errors a script sees for a
// read-only database, so a put member has to keep the form it has now.
HRESULT CCategory::RefuseReadOnly(EReadOnly form) {
  if (!RKIsDatabaseReadOnly()) return S_OK;
  return form == EReadOnly::eRefusal45010 ? ReportReadOnly() : EngineError(rk::kEngineReadOnly);
}

// Writes the whole edited record back. The change flag comes from the put member and goes with the
// field it edited: the colour members pass rkcufColor, the description rkcufDescription, the
// others that come through PutField rkcufProperties.
HRESULT CCategory::Store(CRKEngine5& engine, const CRKGroup5& record, DWORD changeFlag) {
  const DWORD result = engine.SetGroup(&record, changeFlag, 0);
  return result == rk::kEngineSuccess ? S_OK : EngineError(result);
}

// Shows the catalog's record to a callback by reference instead of copying it. The callback should
// take out the values it needs and keep no reference to the record, as GetField, RelatedCategory
// and Children do.
template <typename See>
HRESULT CCategory::SeeGroup(See see) const {
  // Turns the callback into the interface that the catalog calls. It holds only a reference to the
  // callback, which is enough because both live until this function returns.
  struct Visitor final : CRKCatalog::CGroupVisitor {
    explicit Visitor(See& s) : seeing(s) {}
    void Visit(const CRKGroup5& group) override { seeing(group); }
    See& seeing;
  } visitor(see);
  CRKEngine5* engine = RKGetEngine();
  // Id 0 is the root, as the engine's own look-up reads it.
  const UINT id = m_id == 0 ? CRKGroup5::kRootId : m_id;
  const DWORD result = engine ? engine->Catalog().VisitGroup(id, visitor) : kCategoryNotFound;
  return result == rk::kEngineSuccess ? S_OK : EngineError(result);
}

// The out value is written only once the category was found.
template <typename T, typename Read>
HRESULT CCategory::GetField(T* pVal, int line, Read read) const {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, line, [&] {
    // The value is gathered in a local first, so a failed look-up leaves the caller's variable
    // untouched. For a BSTR, the assignment below also hands over ownership of the string.
    T value{};
    const HRESULT hr = SeeGroup([&](const CRKGroup5& record) { value = read(record); });
    if (SUCCEEDED(hr)) *pVal = value;
    return hr;
  });
}

// One set bit of the mask is enough for true. With the two bits get_IsDataDriven passes, a record
// that has just one of them already counts.
HRESULT CCategory::GetFlag(VARIANT_BOOL* pVal, DWORD mask, int line) const {
  return GetField(pVal, line, [&](const CRKGroup5& record) { return CategoryBool((record.Flags() & mask) != 0); });
}

// The refusal comes before the look-up, so a closed database answers the
// same for a category that is gone.
template <typename Change>
HRESULT CCategory::PutField(const char16_t* tracked, EReadOnly form, DWORD changeFlag, int line, Change change) {
  const CRKModuleState moduleState;
  // A null name gives the tracker no log and an empty text, which is how put_Description and
  // put_IsSealed run. The tracker is made before the read-only test, so it also covers refused
  // calls.
  CTZLogfileMethodTracker tracker(tracked ? COrvidaApp::CurrentLog() : nullptr, 10, tracked ? tracked : u"", line,
                                  kSource);
  const HRESULT refused = RefuseReadOnly(form);
  if (FAILED(refused)) return refused;
  return RKGuarded(kSource, line, [&] {
    // Load, change, store: the edit is made on a local copy, and an error from the look-up or from
    // the change returns before Store. A change callback can thus refuse a value without anything
    // being written.
    CRKGroup5 record;
    HRESULT hr = LoadGroup(record);
    if (FAILED(hr)) return hr;
    hr = change(record);
    if (FAILED(hr)) return hr;
    CRKEngine5* engine = RKGetEngine();
    return engine ? Store(*engine, record, changeFlag) : EngineError(kCategoryNotFound);
  });
}

// ---- name and description

HRESULT CCategory::get_Name(BSTR* pVal) {
  return GetField(pVal, __LINE__, [](const CRKGroup5& record) { return CategoryBstr(record.Name()); });
}

// Through the task: it checks the name against the siblings and renames
// the keywords of a keyword category in one transaction.
HRESULT CCategory::put_Name(BSTR newVal) {
  const CRKModuleState moduleState;
  // Tested before the argument, so an empty name on a read-only database gives the engine's
  // read-only error and not E_INVALIDARG.
  if (RKIsDatabaseReadOnly()) return EngineError(rk::kEngineReadOnly);
  if (newVal == nullptr || SysStringLen(newVal) == 0) return E_INVALIDARG;
  return RKGuarded(kSource, __LINE__, [&] {
    const CString name(newVal, static_cast<int>(SysStringLen(newVal)));
    // Starts as a failure, so the call reports an error if the callback below is not run.
    DWORD result = rk::kEngineFailed;
    WithTask([&](CRKTaskGroup& task) { result = task.RenameGroup(m_id, name); });
    return result == rk::kEngineSuccess ? S_OK : EngineError(result);
  });
}

HRESULT CCategory::get_Description(BSTR* pVal) {
  return GetField(pVal, __LINE__, [](const CRKGroup5& record) { return CategoryBstr(record.Description()); });
}

HRESULT CCategory::put_Description(BSTR newVal) {
  return PutField(nullptr, EReadOnly::eRefusal45010, rkcufDescription, __LINE__, [&](CRKGroup5& record) {
    // An empty text is refused, so this member cannot clear a description. The test runs inside
    // the change step, so a read-only database or an unknown category is reported first.
    if (newVal == nullptr || SysStringLen(newVal) == 0) return E_INVALIDARG;
    record.Description() = CString(newVal, static_cast<int>(SysStringLen(newVal)));
    return S_OK;
  });
}

// ---- colours

HRESULT CCategory::get_ColorCodeSettings(CategoryColorCodeSettings* pVal) {
  return GetField(pVal, __LINE__, [](const CRKGroup5& record) {
    return static_cast<CategoryColorCodeSettings>(record.ColorCodeSettings());
  });
}

HRESULT CCategory::put_ColorCodeSettings(CategoryColorCodeSettings newVal) {
  return PutField(u"CCategory::put_ColorCodeSettings", EReadOnly::eRefusal45010, rkcufColor, __LINE__,
                  [&](CRKGroup5& record) {
                    record.ColorCodeSettings() = static_cast<DWORD>(newVal);
                    return S_OK;
                  });
}

HRESULT CCategory::get_TextColor(ULONG* pVal) {
  return GetField(pVal, __LINE__, [](const CRKGroup5& record) { return static_cast<ULONG>(record.TextColor()); });
}

// The value is stored as given, without the translation put_BackgroundColor makes. Setting a
// colour also marks it as valid; put_TextColorValid can later drop the mark while the stored
// colour stays.
HRESULT CCategory::put_TextColor(ULONG newVal) {
  return PutField(u"CCategory::put_TextColor", EReadOnly::eRefusal45010, rkcufColor, __LINE__, [&](CRKGroup5& record) {
    record.TextColor() = static_cast<COLORREF>(newVal);
    record.Flags() |= eFlagTextColorValid;
    return S_OK;
  });
}

HRESULT CCategory::get_BackgroundColor(ULONG* pVal) {
  return GetField(pVal, __LINE__, [](const CRKGroup5& record) { return static_cast<ULONG>(record.BackColor()); });
}

// A system colour is stored as the colour it shows now; a value that is no
// colour keeps the old one, and the colour counts as set either way.
HRESULT CCategory::put_BackgroundColor(ULONG newVal) {
  return PutField(u"CCategory::put_BackgroundColor", EReadOnly::eRefusal45010, rkcufColor, __LINE__,
                  [&](CRKGroup5& record) {
                    COLORREF translated = record.BackColor();
                    // System colours have the high byte 0x80 and an index below it: 0x80000005 is
                    // the window background and becomes 0x00FFFFFF where that is white. A later
                    // change of the system's colours does not alter the stored value.
                    if (SUCCEEDED(OleTranslateColor(newVal, nullptr, &translated))) record.BackColor() = translated;
                    record.Flags() |= eFlagBackColorValid;
                    return S_OK;
                  });
}

HRESULT CCategory::get_TextColorValid(VARIANT_BOOL* pVal) { return GetFlag(pVal, eFlagTextColorValid, __LINE__); }

HRESULT CCategory::put_TextColorValid(VARIANT_BOOL newVal) {
  return PutField(u"CCategory::put_TextColorValid", EReadOnly::eRefusal45010, rkcufColor, __LINE__,
                  [&](CRKGroup5& record) {
                    // Only VARIANT_TRUE, which is -1, sets the bit; other values, 1 among them,
                    // clear it. The colour itself is not touched.
                    CategorySetFlag(record, eFlagTextColorValid, newVal == VARIANT_TRUE);
                    return S_OK;
                  });
}

HRESULT CCategory::get_BackgroundColorValid(VARIANT_BOOL* pVal) {
  return GetFlag(pVal, eFlagBackColorValid, __LINE__);
}

HRESULT CCategory::put_BackgroundColorValid(VARIANT_BOOL newVal) {
  return PutField(u"CCategory::put_BackgroundColorValid", EReadOnly::eRefusal45010, rkcufColor, __LINE__,
                  [&](CRKGroup5& record) {
                    CategorySetFlag(record, eFlagBackColorValid, newVal == VARIANT_TRUE);
                    return S_OK;
                  });
}

// ---- assignment settings, order and seal

HRESULT CCategory::get_AssignAction(CategoryAssignActions* pVal) {
  return GetField(pVal, __LINE__, [](const CRKGroup5& record) {
    // The order decides for a record with both bits: it reads as caaAll. put_AssignAction leaves
    // at most one of them.
    if (record.Flags() & CRKGroup5::eFlagExclusive) return caaAll;
    if (record.Flags() & CRKGroup5::eFlagExclusiveSiblings) return caaSibling;
    return caaNone;
  });
}

// The two actions exclude each other: a value that is neither leaves none.
HRESULT CCategory::put_AssignAction(CategoryAssignActions newVal) {
  return PutField(u"CCategory::put_AssignAction", EReadOnly::eEngine10501, rkcufProperties, __LINE__,
                  [&](CRKGroup5& record) {
                    // With eFlagExclusive set and caaSibling given, this line clears both bits and
                    // the second test below sets eFlagExclusiveSiblings alone. With caaNone
                    // neither test holds and both bits stay clear.
                    record.Flags() &= ~kCategoryAssignActions;
                    if (newVal == caaAll) record.Flags() |= CRKGroup5::eFlagExclusive;
                    if (newVal == caaSibling) record.Flags() |= CRKGroup5::eFlagExclusiveSiblings;
                    return S_OK;
                  });
}

HRESULT CCategory::get_DirectAssignmentsOnly(VARIANT_BOOL* pVal) {
  return GetFlag(pVal, CRKGroup5::eFlagNoChildFiles, __LINE__);
}

HRESULT CCategory::put_DirectAssignmentsOnly(VARIANT_BOOL newVal) {
  return PutField(u"CCategory::put_DirectAssignmentsOnly", EReadOnly::eEngine10501, rkcufProperties, __LINE__,
                  [&](CRKGroup5& record) {
                    // Any value but 0 counts as true here, so a caller that passes 1 sets the flag
                    // as well.
                    CategorySetFlag(record, CRKGroup5::eFlagNoChildFiles, newVal != 0);
                    return S_OK;
                  });
}

HRESULT CCategory::get_SortSequence(INT* pVal) {
  return GetField(pVal, __LINE__, [](const CRKGroup5& record) { return static_cast<INT>(record.SortSequence()); });
}

HRESULT CCategory::put_SortSequence(INT newVal) {
  return PutField(u"CCategory::put_SortSequence", EReadOnly::eEngine10501, rkcufProperties, __LINE__,
                  [&](CRKGroup5& record) {
                    record.SortSequence() = newVal;
                    return S_OK;
                  });
}

HRESULT CCategory::get_IsSealed(VARIANT_BOOL* pVal) { return GetFlag(pVal, CRKGroup5::eFlagSealed, __LINE__); }

HRESULT CCategory::put_IsSealed(VARIANT_BOOL newVal) {
  return PutField(nullptr, EReadOnly::eEngine10501, rkcufProperties, __LINE__, [&](CRKGroup5& record) {
    // The test needs the loaded flags, so it sits in the change step, and its error keeps Store
    // from running. It does not look at newVal, so taking a seal off such a category is refused
    // too.
    if (record.Flags() & kCategoryUnsealable) return EngineError(kCategoryNotChangeable);
    CategorySetFlag(record, CRKGroup5::eFlagSealed, newVal != 0);
    return S_OK;
  });
}

// ---- the kind of category

HRESULT CCategory::get_IsSystem(VARIANT_BOOL* pVal) { return GetFlag(pVal, CRKGroup5::eFlagSystem, __LINE__); }

HRESULT CCategory::get_IsDataDriven(VARIANT_BOOL* pVal) {
  // Covers the root of a data-driven tree and the categories below it; the next two members tell
  // them apart.
  return GetFlag(pVal, CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild, __LINE__);
}

HRESULT CCategory::get_IsDataDrivenRoot(VARIANT_BOOL* pVal) { return GetFlag(pVal, CRKGroup5::eFlagDDRoot, __LINE__); }

HRESULT CCategory::get_IsDataDrivenChild(VARIANT_BOOL* pVal) {
  return GetFlag(pVal, CRKGroup5::eFlagDDChild, __LINE__);
}

HRESULT CCategory::get_IsDataDrivenAuto(VARIANT_BOOL* pVal) { return GetFlag(pVal, CRKGroup5::eFlagDDAuto, __LINE__); }

HRESULT CCategory::get_IsKeywordRoot(VARIANT_BOOL* pVal) {
  return GetFlag(pVal, CRKGroup5::eFlagKeywordRoot, __LINE__);
}

HRESULT CCategory::get_IsKeywordChild(VARIANT_BOOL* pVal) {
  return GetFlag(pVal, CRKGroup5::eFlagKeywordChild, __LINE__);
}

// This bit is defined by the catalog class and not by CRKGroup5, but it is tested in the same
// flags field.
HRESULT CCategory::get_IsBuilderRoot(VARIANT_BOOL* pVal) { return GetFlag(pVal, CRKCatalog::eFlagBuilder, __LINE__); }

HRESULT CCategory::get_IsAlias(VARIANT_BOOL* pVal) {
  return GetField(pVal, __LINE__, [](const CRKGroup5& record) { return CategoryBool(record.IsAlias()); });
}

// ---- the tree and the alias

HRESULT CCategory::RelatedCategory(ICategory** ppCategory, int line, UINT (*related)(const CRKGroup5&)) const {
  // Shared by Parent and get_Alias, which differ only in the id they pick from the record. The
  // picker is a plain function pointer, so a lambda passed here cannot capture anything.
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppCategory)) return ReportInvalidArgument();
  *ppCategory = nullptr;
  return RKGuarded(kSource, line, [&] {
    UINT id = 0;
    // Only the id leaves the visit, and the new object is made after the visit has ended.
    const HRESULT hr = SeeGroup([&](const CRKGroup5& record) { id = related(record); });
    if (FAILED(hr)) return hr;
    // An id of 0 means there is no related category: the out pointer stays null and the call
    // succeeds, so a script gets Nothing and no error.
    return id == 0 ? S_OK : HandOut(id, ppCategory);
  });
}

// A top-level category and the root itself have the parent 0: Nothing.
HRESULT CCategory::Parent(ICategory** pParent) {
  return RelatedCategory(pParent, __LINE__, [](const CRKGroup5& record) { return record.Parent(); });
}

HRESULT CCategory::get_Alias(ICategory** Alias) {
  return RelatedCategory(Alias, __LINE__, [](const CRKGroup5& record) { return record.Alias(); });
}

// The root's record lists no children: the top level stands for them.
HRESULT CCategory::Children(ICategories** pChildren) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pChildren)) return ReportInvalidArgument();
  *pChildren = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<UINT> ids;
    // The look-up comes first for the root as well, so an unknown category or a missing engine
    // ends the call before the engine is used below.
    const HRESULT hr = SeeGroup([&](const CRKGroup5& record) { ids = record.Children(); });
    if (FAILED(hr)) return hr;
    CRKEngine5* engine = RKGetEngine();
    if (m_id == engine->GetAllGroupOid()) {
      const DWORD result = engine->GetTopLevelGroups(ids);
      if (result != rk::kEngineSuccess) return EngineError(result);
    }
    // The list takes its own copy of the ids, so it keeps the children as they were at this call.
    // If it cannot be made, the script gets Nothing with S_OK.
    CCategories* children = CCategories::Create(ids);
    if (children != nullptr) RKHandOut(children, IID_ICategories, pChildren);
    return S_OK;
  });
}

// No look-up: the engine's full name answers for a category that is gone.
HRESULT CCategory::get_QualifiedName(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    CRKEngine5* engine = RKGetEngine();
    CString name;
    // The separator is the character CCategories::Item looks for in a name to choose between
    // matching full names and matching short ones.
    const DWORD result = engine ? engine->GetFullGroupName(m_id, name, u"|", false) : kCategoryNotFound;
    // The out value is written only after this test, so a failed call leaves the caller's variable
    // as it was.
    if (result != rk::kEngineSuccess) return EngineError(result);
    *pVal = CategoryBstr(name);
    return S_OK;
  });
}
