// ITypeLib and ITypeInfo over the library read from its binary form.
#include <memory>

#include "com/TypeInfo.h"
#include "typelib/TypeLibModel.h"
#include "win32/Resource.h"
#include "win32/WinString.h"

namespace plat::com {
namespace {

using tlb::Library;
using tlb::TypeDesc;

// The copy takes its length from the string, not from a terminator, and belongs to whoever
// receives it, who frees it with SysFreeString.
BSTR TypeLibText(const std::u16string& text) { return SysAllocStringLen(text.data(), UINT(text.size())); }

// Names match without regard to case, so "count" finds "Count". A null name matches nothing, which
// lets callers pass array entries on unchecked.
bool TypeLibSameName(const std::u16string& a, const char16_t* b) {
  return b != nullptr && CString(a.c_str()).CompareNoCase(b) == 0;
}

// For VT_USERDEFINED, hreftype is the type's index in the library, the same number GetRefTypeInfo
// takes. For other kinds it is 0, which is also the index of the first type, so look at vt before
// using it.
TYPEDESC TypeLibDesc(const tlb::Type& t) {
  TYPEDESC d;
  d.vt = t.vt;
  d.cIndirections = t.indirections;
  d.hreftype = t.vt == VT_USERDEFINED ? t.ref : 0;
  return d;
}

class TypeLibObject;

// A view of one type in a loaded library. It copies nothing but the locale and version: the rest
// is read through m_type, which lies inside the library object, so the view holds a reference on
// that object for its whole life. Each request for a type makes a new view, so two views of one
// type have different addresses.
class TypeInfoObject final : public ITypeInfo {
 public:
  TypeInfoObject(TypeLibObject* lib, UINT index);

  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IID_ITypeInfo) {
      *ppv = static_cast<ITypeInfo*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }

  HRESULT GetTypeAttr(TYPEATTR** out) override {
    if (!out) return E_INVALIDARG;
    // The caller owns the structure until it hands it back to ReleaseTypeAttr, which deletes it.
    // The function and variable descriptions below follow the same pairing.
    auto* a = new TYPEATTR;
    a->guid = m_type.guid;
    a->lcid = m_lcid;
    a->typekind = m_type.kind;
    a->cFuncs = WORD(m_type.funcs.size());
    a->cVars = WORD(m_type.consts.size());
    a->cImplTypes = WORD(m_type.impls.size());
    // A dual interface's table starts with seven inherited slots, three of IUnknown and four of
    // IDispatch. With 3 members and 8-byte pointers the size is (7 + 3) * 8 = 80 bytes.
    a->cbSizeVft = (m_type.flags & TYPEFLAG_FDUAL) ? WORD((7 + m_type.funcs.size()) * sizeof(void*)) : 0;
    a->wTypeFlags = m_type.flags;
    a->wMajorVerNum = m_major;
    a->wMinorVerNum = m_minor;
    *out = a;
    return S_OK;
  }
  void ReleaseTypeAttr(TYPEATTR* p) override { delete p; }

  HRESULT GetFuncDesc(UINT index, FUNCDESC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= m_type.funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
    const tlb::Func& f = m_type.funcs[index];
    auto* d = new FUNCDESC;
    d->memid = f.id;
    d->invkind = f.kind;
    d->cParams = SHORT(f.params.size());
    // The stored slot already counts the seven inherited ones, so slot 7, the first own member,
    // gives byte offset 56 with 8-byte pointers. Without the dual flag the offset is reported as
    // 0.
    d->oVft = (m_type.flags & TYPEFLAG_FDUAL) ? SHORT(f.slot * sizeof(void*)) : 0;
    d->wFuncFlags = f.flags;
    d->elemdescFunc.tdesc = TypeLibDesc(f.result);
    for (const tlb::Param& p : f.params) {
      ELEMDESC e;
      e.tdesc = TypeLibDesc(p.type);
      e.wParamFlags = p.flags;
      e.varDefaultValue = p.defaultValue;
      if (p.flags & PARAMFLAG_FOPT) ++d->cParamsOpt;
      d->lprgelemdescParam.push_back(std::move(e));
    }
    *out = d;
    return S_OK;
  }
  void ReleaseFuncDesc(FUNCDESC* p) override { delete p; }

  HRESULT GetVarDesc(UINT index, VARDESC** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= m_type.consts.size()) return TYPE_E_ELEMENTNOTFOUND;
    auto* d = new VARDESC;
    // The library stores no ids for constants, so one is made from the position: the constant at
    // index 2 gets 0x40000002. GetNames, GetIDsOfNames and GetDocumentation use the same formula
    // and must change together with this one.
    d->memid = MEMBERID(0x40000000 + index);
    d->elemdescVar.tdesc.vt = VT_I4;
    d->varValue = _variant_t(m_type.consts[index].value);
    *out = d;
    return S_OK;
  }
  void ReleaseVarDesc(VARDESC* p) override { delete p; }

  // The first name is the member's, followed by its parameters in order, up to cMax entries.
  // pcNames receives the number written, and the caller frees that many strings. A constant has
  // just its own name.
  HRESULT GetNames(MEMBERID memid, BSTR* names, UINT cMax, UINT* pcNames) override {
    if (!names || !pcNames) return E_INVALIDARG;
    *pcNames = 0;
    for (size_t c = 0; c < m_type.consts.size(); ++c)
      if (memid == MEMBERID(0x40000000 + c)) {
        if (cMax) names[(*pcNames)++] = TypeLibText(m_type.consts[c].name);
        return S_OK;
      }
    // A property's get names all its parameters (the put's value has no name of its own to add).
    const tlb::Func* found = nullptr;
    // The get and the put of a property share an id, so the search goes on after the first match.
    // With a get of one parameter and a put of two, the put is chosen; on a tie the earlier one
    // stays.
    for (const tlb::Func& f : m_type.funcs)
      if (f.id == memid && (!found || f.params.size() > found->params.size())) found = &f;
    if (!found) return TYPE_E_ELEMENTNOTFOUND;
    if (cMax) names[(*pcNames)++] = TypeLibText(found->name);
    for (const tlb::Param& p : found->params)
      if (*pcNames < cMax) names[(*pcNames)++] = TypeLibText(p.name);
    return S_OK;
  }

  // The first name is the member and the others are its parameters, whose ids are their positions
  // from 0. If "Item" has id 5 and parameters "row" and "col", asking for Item, col gives 5, 1.
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT cNames, MEMBERID* ids) override {
    if (!names || !ids || cNames == 0) return E_INVALIDARG;
    // The later check for an unknown parameter relies on this starting value, and names that match
    // nothing keep it for the caller.
    for (UINT i = 0; i < cNames; ++i) ids[i] = MEMBERID_NIL;
    const tlb::Func* member = nullptr;
    for (const tlb::Func& f : m_type.funcs)
      if (TypeLibSameName(f.name, names[0])) {
        member = &f;
        // The put of a property may name more parameters than its get; take the one with most.
        for (const tlb::Func& g : m_type.funcs)
          if (g.id == f.id && g.params.size() > member->params.size()) member = &g;
        break;
      }
    if (!member) {
      for (size_t c = 0; c < m_type.consts.size(); ++c)
        if (TypeLibSameName(m_type.consts[c].name, names[0])) {
          ids[0] = MEMBERID(0x40000000 + c);
          // A constant has no parameters, so further names cannot be resolved, but its own id is
          // still delivered.
          return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
        }
      return DISP_E_UNKNOWNNAME;
    }
    ids[0] = member->id;
    HRESULT hr = S_OK;
    // An unknown name does not end the loop, so the caller gets the ids of the names that did
    // match along with the error.
    for (UINT i = 1; i < cNames; ++i) {
      for (size_t p = 0; p < member->params.size(); ++p)
        if (TypeLibSameName(member->params[p].name, names[i])) ids[i] = MEMBERID(p);
      if (ids[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* context, BSTR* file) override {
    const std::u16string* n = nullptr;
    const std::u16string* h = nullptr;
    // MEMBERID_NIL asks about the type itself. Setting n here makes the searches below pass over
    // their entries.
    if (memid == MEMBERID_NIL) {
      n = &m_type.name;
      h = &m_type.help;
    }
    // The first function with the id supplies the text, so for a property the accessor listed
    // first decides which help is shown.
    for (const tlb::Func& f : m_type.funcs)
      if (!n && f.id == memid) n = &f.name, h = &f.help;
    for (size_t c = 0; c < m_type.consts.size() && !n; ++c)
      if (memid == MEMBERID(0x40000000 + c)) n = &m_type.consts[c].name, h = &m_type.consts[c].help;
    if (!n) return TYPE_E_ELEMENTNOTFOUND;
    if (name) *name = TypeLibText(*n);
    if (doc) *doc = TypeLibText(*h);
    // The library model has no help context or help file, so these outputs are set to fixed empty
    // values.
    if (context) *context = 0;
    if (file) *file = nullptr;
    return S_OK;
  }

  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override {
    if (!ref) return E_INVALIDARG;
    if (index >= m_type.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ref = m_type.impls[index].type;
    return S_OK;
  }
  HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
    if (!flags) return E_INVALIDARG;
    if (index >= m_type.impls.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = m_type.impls[index].flags;
    return S_OK;
  }
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) override;
  HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override;

 private:
  // Being private, the destructor is kept out of callers' reach: they give the object up through
  // Release.
  ~TypeInfoObject() override;

  TypeLibObject* m_lib;
  UINT m_index;
  // Points into the library's type list. It stays valid because m_lib is referenced and the list
  // is not changed once the library object is built.
  const TypeDesc& m_type;
  LCID m_lcid;
  WORD m_major, m_minor;
};

// Owns the library data, which stays unchanged after construction. Type views hold references to
// this object while it keeps none to them, so there is no cycle, and a view may outlive the
// caller's own library reference.
class TypeLibObject final : public ITypeLib {
 public:
  explicit TypeLibObject(Library lib) : m_lib(std::move(lib)) {}
  const Library& Data() const { return m_lib; }

  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IID_ITypeLib) {
      *ppv = static_cast<ITypeLib*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }

  UINT GetTypeInfoCount() override { return UINT(m_lib.types.size()); }
  HRESULT GetTypeInfo(UINT index, ITypeInfo** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (index >= m_lib.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *out = new TypeInfoObject(this, index);
    (*out)->AddRef();
    return S_OK;
  }
  HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (!kind) return E_INVALIDARG;
    if (index >= m_lib.types.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = m_lib.types[index].kind;
    return S_OK;
  }
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // If several types share a guid, the one listed first is returned.
    for (UINT i = 0; i < m_lib.types.size(); ++i)
      if (m_lib.types[i].guid == guid) return GetTypeInfo(i, out);
    return TYPE_E_ELEMENTNOTFOUND;
  }
  HRESULT GetLibAttr(TLIBATTR** out) override {
    if (!out) return E_INVALIDARG;
    auto* a = new TLIBATTR;
    a->guid = m_lib.guid;
    a->lcid = m_lib.lcid;
    a->wMajorVerNum = m_lib.major;
    a->wMinorVerNum = m_lib.minor;
    *out = a;
    return S_OK;
  }
  void ReleaseTLibAttr(TLIBATTR* p) override { delete p; }
  HRESULT GetDocumentation(INT index, BSTR* name, BSTR* doc, DWORD* context, BSTR* file) override {
    // Index -1 stands for the library itself. The count is cast to INT so that the comparison
    // stays signed; as an unsigned number, -1 would exceed any count.
    if (index < -1 || index >= INT(m_lib.types.size())) return TYPE_E_ELEMENTNOTFOUND;
    const std::u16string& n = index < 0 ? m_lib.name : m_lib.types[size_t(index)].name;
    const std::u16string& h = index < 0 ? m_lib.help : m_lib.types[size_t(index)].help;
    if (name) *name = TypeLibText(n);
    if (doc) *doc = TypeLibText(h);
    if (context) *context = 0;
    if (file) *file = nullptr;
    return S_OK;
  }
  // Looks through type, member, parameter and constant names. The result is S_OK whether or not
  // the name exists, so the answer is in found alone.
  HRESULT IsName(LPOLESTR name, ULONG, BOOL* found) override {
    if (!name || !found) return E_INVALIDARG;
    *found = FALSE;
    for (const TypeDesc& t : m_lib.types) {
      bool hit = TypeLibSameName(t.name, name);
      for (const auto& f : t.funcs) {
        hit = hit || TypeLibSameName(f.name, name);
        for (const auto& p : f.params) hit = hit || TypeLibSameName(p.name, name);
      }
      for (const auto& c : t.consts) hit = hit || TypeLibSameName(c.name, name);
      if (hit) {
        *found = TRUE;
        return S_OK;
      }
    }
    return S_OK;
  }

 private:
  ~TypeLibObject() override = default;
  Library m_lib;
};

TypeInfoObject::TypeInfoObject(TypeLibObject* lib, UINT index)
    : m_lib(lib), m_index(index), m_type(lib->Data().types[index]), m_lcid(lib->Data().lcid),
      m_major(lib->Data().major), m_minor(lib->Data().minor) {
  // This reference keeps m_type valid and is given back in the destructor.
  static_cast<ITypeLib*>(m_lib)->AddRef();
}

TypeInfoObject::~TypeInfoObject() { static_cast<ITypeLib*>(m_lib)->Release(); }

// A reference is a plain type index, so an index past the end gives the error of GetTypeInfo.
HRESULT TypeInfoObject::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) { return m_lib->GetTypeInfo(ref, out); }

HRESULT TypeInfoObject::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
  if (!lib) return E_INVALIDARG;
  *lib = m_lib;
  m_lib->AddRef();
  if (index) *index = m_index;
  return S_OK;
}

}  // namespace

// The data is decoded into the object's own strings and lists, so the caller may free the block
// afterwards. On failure the output stays null and the reader's error is passed on.
HRESULT LoadTypeLibFromMemory(const void* bytes, size_t size, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  Library lib;
  const HRESULT hr = tlb::ReadBinary(static_cast<const BYTE*>(bytes), size, &lib);
  if (FAILED(hr)) return hr;
  *pptlib = new TypeLibObject(std::move(lib));
  (*pptlib)->AddRef();
  return S_OK;
}

HRESULT LoadTypeLibFromModule(HMODULE module, ITypeLib** pptlib) {
  if (!pptlib) return E_INVALIDARG;
  *pptlib = nullptr;
  // The library is expected as resource number 1 of type TYPELIB. A module without it gives
  // TYPE_E_CANTLOADLIBRARY, while a block that is found but unreadable gives the reader's own
  // error.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), u"TYPELIB");
  if (!found) return TYPE_E_CANTLOADLIBRARY;
  const void* bytes = LockResource(LoadResource(module, found));
  return LoadTypeLibFromMemory(bytes, SizeofResource(module, found), pptlib);
}

}  // namespace plat::com
