/*
 * Checks that the type library in the test program's own TYPELIB resource reads back as described,
 * and that damaged copies of it are refused. The reading tests compare what the library and its
 * type descriptions report with tables written in the tests; those that start from a GUID get the
 * description through TypeLibTestInfo, which loads the library anew on each call. Descriptors such
 * as TLIBATTR, TYPEATTR and FUNCDESC stay the interface's property and go back through the
 * matching Release call, while names arrive as BSTRs that the test must free. The tables follow
 * the order of types and members in the library, so a change to that order has to be repeated in
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestLibrary.h"
#include "com/TypeInfo.h"
#include "win32/Resource.h"

namespace {

// Takes the BSTR over: it is copied and freed, so a caller must not use it again. A null BSTR has
// length 0 and gives an empty string; the literal stands in because a string must not be built
// from a null pointer. The length comes from the BSTR itself, so a null character inside the text
// does not cut the copy short.
std::u16string TypeLibTestTake(BSTR text) {
  std::u16string copy(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return copy;
}

// Returns a private copy, since resource memory is not for writing and the tests alter the bytes.
// A missing resource gives an empty vector: fatal assertions need a void function, so the caller's
// check on the size is what stops the test.
std::vector<BYTE> TypeLibTestResource() {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), u"TYPELIB");
  EXPECT_NE(found, nullptr);
  if (!found) return {};
  const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  return std::vector<BYTE>(bytes, bytes + SizeofResource(nullptr, found));
}

// Gives a null pointer after any failure, so callers assert on the result before using it. The
// local library pointer is released on return, which means the type description must stay usable
// with no library pointer held by the test.
_com_ptr_t<ITypeInfo> TypeLibTestInfo(REFGUID guid) {
  _com_ptr_t<ITypeLib> lib;
  EXPECT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
  _com_ptr_t<ITypeInfo> info;
  // After a failed load a call through the null pointer would raise E_POINTER and hide the failure
  // already reported.
  if (lib) {
    EXPECT_EQ(lib->GetTypeInfoOfGuid(guid, &info), S_OK);
  }
  return info;
}

TEST(TypeLib, TheLibraryAndItsTypesReadBack) {
  _com_ptr_t<ITypeLib> lib;
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(attr->guid == LIBID_ComTestLib);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 1033u);
  lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr;
  // Index -1 asks about the library itself; 0 and up would ask about one of its types.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(TypeLibTestTake(name), u"ComTestLib");
  EXPECT_EQ(TypeLibTestTake(doc), u"Test Object Library");
  // The types in their order, with their kinds and flags.
  struct Expected {
    const char16_t* name;
    TYPEKIND kind;
    WORD flags;
  };
  const Expected expected[] = {
      {u"Shade", TKIND_ENUM, 0},
      {u"Weight", TKIND_ENUM, 0},
      {u"IWidget", TKIND_DISPATCH,
       TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FHIDDEN | TYPEFLAG_FNONEXTENSIBLE},
      {u"IWidgets", TKIND_DISPATCH, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE},
      {u"_IWidgetEvents", TKIND_DISPATCH, TYPEFLAG_FDISPATCHABLE},
      {u"Widget", TKIND_COCLASS, TYPEFLAG_FCANCREATE},
      {u"Widgets", TKIND_COCLASS, 0},
      {u"IProbe", TKIND_DISPATCH, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE},
      {u"_IProbeEvents", TKIND_DISPATCH, TYPEFLAG_FDISPATCHABLE},
      {u"Probe", TKIND_COCLASS, TYPEFLAG_FCANCREATE},
  };
  // This must hold before the loop: a surplus type would go unnoticed by it, since it runs over
  // the table and not over the library.
  ASSERT_EQ(lib->GetTypeInfoCount(), std::size(expected));
  for (UINT i = 0; i < std::size(expected); ++i) {
    _com_ptr_t<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
    TYPEATTR* a = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
    EXPECT_EQ(a->typekind, expected[i].kind) << i;
    EXPECT_EQ(a->wTypeFlags, expected[i].flags) << i;
    info->ReleaseTypeAttr(a);
    // MEMBERID_NIL asks for the name of the type rather than of a member. The variable can be
    // reused because TypeLibTestTake has already freed its earlier string.
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(TypeLibTestTake(name), expected[i].name);
    _com_ptr_t<ITypeLib> containing;
    // 99 is no index of these ten types, so a call that succeeds without writing the index fails
    // the comparison below.
    UINT index = 99;
    ASSERT_EQ(info->GetContainingTypeLib(&containing, &index), S_OK);
    EXPECT_EQ(index, i);
  }
  _com_ptr_t<ITypeInfo> none;
  EXPECT_EQ(lib->GetTypeInfo(UINT(std::size(expected)), &none), TYPE_E_ELEMENTNOTFOUND);
  BOOL found = FALSE;
  // This name is none of the types listed above, so the search has to look further than type
  // names. The call returns S_OK whether or not the name exists; only the flag tells the two
  // apart.
  EXPECT_EQ(lib->IsName(const_cast<LPOLESTR>(u"DESCRIBE"), 0, &found), S_OK);
  EXPECT_TRUE(found);
  EXPECT_EQ(lib->IsName(const_cast<LPOLESTR>(u"Nothing"), 0, &found), S_OK);
  EXPECT_FALSE(found);
}

TEST(TypeLib, MembersKeepTheirIdsKindsParametersAndSlots) {
  _com_ptr_t<ITypeInfo> info = TypeLibTestInfo(IID_IWidget);
  ASSERT_TRUE(info);
  // One row for each function description, in library order. A property that can be read and
  // written takes two rows with the same id, so the row index is not the member id: id 1 fills
  // rows 0 and 1, and id 10 stands in row 11.
  struct Expected {
    MEMBERID id;
    INVOKEKIND kind;
    // The first count includes the retval parameter. Resize, {4, INVOKE_FUNC, 4, 2}, has width,
    // height, shade and pArea, of which height and shade are optional.
    SHORT params, optional;
  };
  const Expected expected[] = {
      {1, INVOKE_PROPERTYGET, 1, 0}, {1, INVOKE_PROPERTYPUT, 1, 0}, {2, INVOKE_PROPERTYGET, 1, 0},
      {3, INVOKE_FUNC, 4, 3},        {4, INVOKE_FUNC, 4, 2},        {5, INVOKE_FUNC, 3, 0},
      {6, INVOKE_PROPERTYGET, 2, 0}, {7, INVOKE_PROPERTYGET, 1, 0}, {7, INVOKE_PROPERTYPUT, 1, 0},
      {8, INVOKE_FUNC, 3, 0},        {9, INVOKE_FUNC, 3, 1},        {10, INVOKE_FUNC, 4, 1},
      {11, INVOKE_PROPERTYGET, 1, 0}, {11, INVOKE_PROPERTYPUT, 1, 0}, {12, INVOKE_PROPERTYGET, 1, 0},
      {13, INVOKE_FUNC, 0, 0},
  };
  TYPEATTR* a = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
  ASSERT_EQ(a->cFuncs, std::size(expected));
  // 16 members and 7 inherited slots make 23 pointers, which is 184 bytes where a pointer has 8.
  // By the same count member 4 lies at offset (4 + 7) * 8 = 88.
  EXPECT_EQ(a->cbSizeVft, (7 + std::size(expected)) * sizeof(void*));
  info->ReleaseTypeAttr(a);
  for (UINT n = 0; n < std::size(expected); ++n) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(info->GetFuncDesc(n, &f), S_OK);
    EXPECT_EQ(f->memid, expected[n].id) << n;
    EXPECT_EQ(f->invkind, expected[n].kind) << n;
    EXPECT_EQ(f->cParams, expected[n].params) << n;
    EXPECT_EQ(f->cParamsOpt, expected[n].optional) << n;
    // The member n sits in slot n + 7, after IUnknown's three and IDispatch's four.
    EXPECT_EQ(f->oVft, SHORT((n + 7) * sizeof(void*))) << n;
    // The function itself returns an HRESULT; the value a script or wrapper sees is the parameter
    // marked retval.
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, VT_HRESULT);
    info->ReleaseFuncDesc(f);
  }
  // Resize(in long width, in long height = 10, in Shade shade = 1, out retval long* pArea)
  FUNCDESC* resize = nullptr;
  ASSERT_EQ(info->GetFuncDesc(4, &resize), S_OK);
  // Refers into the descriptor, so it is valid only until ReleaseFuncDesc.
  const auto& p = resize->lprgelemdescParam;
  EXPECT_EQ(p[0].wParamFlags, PARAMFLAG_FIN);
  EXPECT_EQ(p[1].wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT);
  EXPECT_EQ(p[1].varDefaultValue.lVal, 10);
  EXPECT_EQ(p[2].tdesc.vt, VT_USERDEFINED);
  // 0 is also the position of Shade in the library's list of types.
  EXPECT_EQ(p[2].tdesc.hreftype, 0u);  // the enum Shade
  EXPECT_EQ(p[3].wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
  EXPECT_EQ(p[3].tdesc.vt, VT_I4);
  // The depth of the pointer is kept apart from the kind: long* reads as VT_I4 with one
  // indirection, not as VT_PTR with a nested description.
  EXPECT_EQ(p[3].tdesc.cIndirections, 1);
  info->ReleaseFuncDesc(resize);
  // Tint(in out OLE_COLOR* colour, in int step, in out optional VARIANT* mark, out retval ulong* pBefore)
  FUNCDESC* tint = nullptr;
  // Index 11 and not the id 10, because the properties with ids 1 and 7 each take an extra row for
  // their put.
  ASSERT_EQ(info->GetFuncDesc(11, &tint), S_OK);
  const auto& q = tint->lprgelemdescParam;
  EXPECT_EQ(q[0].wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
  EXPECT_EQ(q[0].tdesc.vt, VT_UI4);
  EXPECT_EQ(q[0].tdesc.cIndirections, 1);
  EXPECT_EQ(q[1].tdesc.vt, VT_INT);
  EXPECT_EQ(q[2].wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOUT | PARAMFLAG_FOPT);
  EXPECT_EQ(q[2].tdesc.vt, VT_VARIANT);
  EXPECT_EQ(q[3].tdesc.vt, VT_UI4);
  info->ReleaseFuncDesc(tint);
  // The unsigned kinds: Checksum's put takes VT_UI4, Depth gives VT_UI2.
  FUNCDESC* checksum = nullptr;
  ASSERT_EQ(info->GetFuncDesc(13, &checksum), S_OK);
  EXPECT_EQ(checksum->lprgelemdescParam[0].tdesc.vt, VT_UI4);
  info->ReleaseFuncDesc(checksum);
  FUNCDESC* depth = nullptr;
  ASSERT_EQ(info->GetFuncDesc(14, &depth), S_OK);
  EXPECT_EQ(depth->lprgelemdescParam[0].tdesc.vt, VT_UI2);
  info->ReleaseFuncDesc(depth);
  FUNCDESC* outOfRange = nullptr;
  // Valid indices are 0 to 15, so 16 is the first one past the end.
  EXPECT_EQ(info->GetFuncDesc(16, &outOfRange), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeLib, NamesFindIdsWithoutRegardToCase) {
  _com_ptr_t<ITypeInfo> info = TypeLibTestInfo(IID_IWidget);
  ASSERT_TRUE(info);
  struct Case {
    std::vector<const char16_t*> names;
    HRESULT hr;
    // The first name is looked up as a member and gives its id; the later ones are parameters of
    // that member and give positions from 0. So Resize with Height and Shade gives 4, 1, 2, as
    // width is 0. A name not found gives MEMBERID_NIL while the others are still filled in: Depth
    // is a member, but no parameter of Resize.
    std::vector<MEMBERID> ids;
  };
  const Case cases[] = {
      {{u"name"}, S_OK, {1}},
      {{u"RESIZE", u"Height", u"SHADE"}, S_OK, {4, 1, 2}},
      {{u"resize", u"depth"}, DISP_E_UNKNOWNNAME, {4, MEMBERID_NIL}},
      {{u"Nothing"}, DISP_E_UNKNOWNNAME, {MEMBERID_NIL}},
  };
  for (const Case& c : cases) {
    // The filler shows an entry the call left unwritten, also when the call fails.
    std::vector<MEMBERID> ids(c.names.size(), 12345);
    EXPECT_EQ(info->GetIDsOfNames(const_cast<LPOLESTR*>(c.names.data()), UINT(c.names.size()), ids.data()), c.hr)
        << std::string(c.names[0], c.names[0] + 1);
    EXPECT_EQ(ids, c.ids);
  }
  BSTR names[6] = {};
  UINT count = 0;
  ASSERT_EQ(info->GetNames(4, names, 6, &count), S_OK);
  // Keeps the loop below within the five expected names. The array has room for six, so the count
  // comes from the member and not from the space offered.
  ASSERT_EQ(count, 5u);
  const char16_t* expected[] = {u"Resize", u"width", u"height", u"shade", u"pArea"};
  for (UINT i = 0; i < count; ++i) EXPECT_EQ(TypeLibTestTake(names[i]), expected[i]);
  // The enums' members by name, with their values.
  _com_ptr_t<ITypeInfo> shade = TypeLibTestInfo({0x2B6F0A91, 0x0C7D, 0x4E38, {0x8F, 0x14, 0x6A, 0x9D, 0x2E, 0x5B, 0x7C, 0x01}});
  ASSERT_TRUE(shade);
  LPOLESTR deep[] = {const_cast<LPOLESTR>(u"SHADEDEEP")};
  MEMBERID id = 0;
  ASSERT_EQ(shade->GetIDsOfNames(deep, 1, &id), S_OK);
  // The lookup used capitals, yet the name comes back in the library's own spelling.
  ASSERT_EQ(shade->GetNames(id, names, 1, &count), S_OK);
  EXPECT_EQ(TypeLibTestTake(names[0]), u"shadeDeep");
  VARDESC* v = nullptr;
  // Takes the position among the enum's members, here the third, and not a member id.
  ASSERT_EQ(shade->GetVarDesc(2, &v), S_OK);
  EXPECT_EQ(v->varValue.lVal, shadeDeep);
  // The line above ties the library to the header's constant; the literal also notices when both
  // change together, and shows that the sign survives.
  EXPECT_EQ(v->varValue.lVal, -7);
  shade->ReleaseVarDesc(v);
}

TEST(TypeLib, ACoclassNamesItsDefaultAndSourceInterfaces) {
  _com_ptr_t<ITypeInfo> widget = TypeLibTestInfo(CLSID_Widget);
  ASSERT_TRUE(widget);
  const struct {
    const char16_t* name;
    // The default flag alone marks the interface the object implements; together with the source
    // flag it marks the one through which the object sends events.
    INT flags;
  } expected[] = {{u"IWidget", IMPLTYPEFLAG_FDEFAULT}, {u"_IWidgetEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
  for (UINT i = 0; i < 2; ++i) {
    HREFTYPE ref = 0;
    ASSERT_EQ(widget->GetRefTypeOfImplType(i, &ref), S_OK);
    INT flags = 0;
    ASSERT_EQ(widget->GetImplTypeFlags(i, &flags), S_OK);
    EXPECT_EQ(flags, expected[i].flags);
    _com_ptr_t<ITypeInfo> iface;
    // The reference has meaning only to the description that gave it out, so the same object must
    // resolve it.
    ASSERT_EQ(widget->GetRefTypeInfo(ref, &iface), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(iface->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(TypeLibTestTake(name), expected[i].name);
  }
  HREFTYPE ref = 0;
  EXPECT_EQ(widget->GetRefTypeOfImplType(2, &ref), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeLib, AShortOrForgedBlockIsRefusedNeverReadPast) {
  const std::vector<BYTE> whole = TypeLibTestResource();
  ASSERT_GT(whole.size(), 100u);
  // Every cut of the block, each in a buffer of exactly its length (the
  // address checker sees a read past it).
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    std::vector<BYTE> part(whole.begin(), whole.begin() + cut);
    ITypeLib* lib = nullptr;
    const HRESULT hr = plat::com::LoadTypeLibFromMemory(part.data(), part.size(), &lib);
    // Either code will do for any cut; what the test rules out is success.
    EXPECT_TRUE(hr == TYPE_E_INVDATAREAD || hr == TYPE_E_UNSUPFORMAT) << cut << ": " << hr;
    EXPECT_EQ(lib, nullptr);
  }
  // Each row writes its bytes over a fresh copy of the block, starting at the given offset.
  struct Forgery {
    const char* what;
    size_t at;
    std::vector<BYTE> bytes;
    HRESULT hr;
  };
  // The last row's length is 0xFFFFFFF0 in little-endian order. Added in 32 bits to 16, the offset
  // just after the length field, it wraps to 0, so a bounds check on such a sum would let it pass.
  const Forgery forgeries[] = {
      {"another magic", 0, {'X'}, TYPE_E_UNSUPFORMAT},
      {"another format", 4, {2, 0}, TYPE_E_UNSUPFORMAT},
      {"a string count beyond the block", 8, {0xFF, 0xFF, 0xFF, 0x7F}, TYPE_E_INVDATAREAD},
      {"a first string longer than the block", 12, {0xF0, 0xFF, 0xFF, 0xFF}, TYPE_E_INVDATAREAD},
  };
  for (const Forgery& f : forgeries) {
    std::vector<BYTE> forged = whole;
    // The furthest write ends at offset 16, which the size check at the top of the test keeps
    // inside the block.
    std::memcpy(forged.data() + f.at, f.bytes.data(), f.bytes.size());
    ITypeLib* lib = nullptr;
    EXPECT_EQ(plat::com::LoadTypeLibFromMemory(forged.data(), forged.size(), &lib), f.hr) << f.what;
  }
  std::vector<BYTE> longer = whole;
  // One byte left over is refused too, so the block must end exactly where its contents do.
  longer.push_back(0);
  ITypeLib* lib = nullptr;
  EXPECT_EQ(plat::com::LoadTypeLibFromMemory(longer.data(), longer.size(), &lib), TYPE_E_INVDATAREAD);
  // Every single byte changed at once to 0xFF: read or refused, never past the block.
  for (size_t at = 0; at < whole.size(); ++at) {
    std::vector<BYTE> forged = whole;
    forged[at] = 0xFF;
    ITypeLib* read = nullptr;
    const HRESULT hr = plat::com::LoadTypeLibFromMemory(forged.data(), forged.size(), &read);
    // Both outcomes pass, since some bytes may change without making the block unreadable; only a
    // success leaves a reference to release.
    if (SUCCEEDED(hr)) read->Release();
  }
}

}  // namespace
