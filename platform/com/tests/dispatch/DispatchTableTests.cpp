#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/ClassRegistry.h"
#include "dispatch/TestWidget.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/TestFolder.h"

namespace {

// The tests' library registered in a registry file of the test's own.
class DispatchTable : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::com::SetClassRegistryPathForTesting(m_folder.Posix("classes.reg"));
    _com_ptr_t<ITypeLib> lib;
    ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
    ASSERT_EQ(RegisterTypeLib(lib, u"/opt/orvida/com_tests", nullptr), S_OK);
  }
  void TearDown() override { plat::com::SetClassRegistryPathForTesting(""); }
  testsupport::TestFolder m_folder;
};

// One late-bound call: the arguments as the caller writes them (first to
// last; the table reverses them into DISPPARAMS), the names of the named ones.
struct DispatchCase {
  const char* what;
  DISPID id;
  WORD flags;
  std::vector<_variant_t> args;
  std::vector<DISPID> named;  // for the last len(named) arguments, in that order
  HRESULT hr;
  _variant_t result;   // when hr is S_OK (compared as text)
  UINT argErr = 99;    // the index in rgvarg of a refused argument
};

// Objects for object arguments: a widget whose count is 5, and a dispatch object that is no widget.
IDispatch* OtherWidget() {
  static CTestWidget* other = [] {
    auto* w = new CTestWidget;
    w->AddRef();
    w->m_count = 5;
    return w;
  }();
  return other;
}
class DispatchTestForeign final : public IDispatch {
 public:
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};
IDispatch* ForeignObject() {
  static DispatchTestForeign* foreign = [] {
    auto* f = new DispatchTestForeign;
    f->AddRef();
    return f;
  }();
  return foreign;
}

_variant_t DispatchTestBoolOne() {
  _variant_t one(true);
  one.boolVal = 1;
  return one;
}

HRESULT DispatchTestCall(IDispatch* object, const DispatchCase& c, VARIANT* result, UINT* argErr) {
  // rgvarg: the named arguments first (in the order of their names), then the positional ones reversed.
  const size_t named = c.named.size();
  const size_t positional = c.args.size() - named;
  std::vector<_variant_t> rg;
  for (size_t i = 0; i < named; ++i) rg.push_back(c.args[positional + i]);
  for (size_t i = positional; i-- > 0;) rg.push_back(c.args[i]);
  std::vector<DISPID> names = c.named;
  DISPPARAMS params{rg.data(), names.data(), UINT(rg.size()), UINT(named)};
  return object->Invoke(c.id, IID_NULL, 1033, c.flags, &params, result, nullptr, argErr);
}

TEST_F(DispatchTable, UnpacksTheArgumentsAndCallsTheMember) {
  const _variant_t missing = _variant_t::Error(DISP_E_PARAMNOTFOUND);
  const std::vector<DispatchCase> cases = {
      {"property get", 1, DISPATCH_PROPERTYGET, {}, {}, S_OK, _variant_t(u"first")},
      {"a get may be called as method or get", 2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, {}, S_OK,
       _variant_t(LONG(3))},
      {"arguments arrive in their order", 3, DISPATCH_METHOD, {_variant_t(u"a"), _variant_t(LONG(2)), _variant_t(3.5)},
       {}, S_OK, _variant_t(u"a,2,3.5")},
      {"omitted optionals are VT_ERROR", 3, DISPATCH_METHOD, {_variant_t(u"a")}, {}, S_OK, _variant_t(u"a,-,-")},
      {"an optional skipped in the middle", 3, DISPATCH_METHOD, {_variant_t(u"a"), missing, _variant_t(u"c")}, {},
       S_OK, _variant_t(u"a,-,c")},
      {"a named argument", 3, DISPATCH_METHOD, {_variant_t(u"a"), _variant_t(u"z")}, {2}, S_OK,
       _variant_t(u"a,-,z")},
      {"defaults fill omitted arguments", 4, DISPATCH_METHOD, {_variant_t(LONG(7))}, {}, S_OK, _variant_t(LONG(70))},
      {"arguments are converted", 4, DISPATCH_METHOD, {_variant_t(u"6"), _variant_t(2.0)}, {}, S_OK,
       _variant_t(LONG(12))},
      {"a required one missing", 4, DISPATCH_METHOD, {}, {}, DISP_E_BADPARAMCOUNT, {}},
      {"a required one given as missing", 4, DISPATCH_METHOD, {missing}, {}, DISP_E_PARAMNOTOPTIONAL, {}, 0},
      {"too many arguments", 4, DISPATCH_METHOD,
       {_variant_t(LONG(1)), _variant_t(LONG(1)), _variant_t(LONG(1)), _variant_t(LONG(1))}, {},
       DISP_E_BADPARAMCOUNT, {}},
      {"a wrong type (the second of two is rgvarg[0])", 4, DISPATCH_METHOD, {_variant_t(LONG(1)), _variant_t(u"x")},
       {}, DISP_E_TYPEMISMATCH, {}, 0},
      {"a number too big", 4, DISPATCH_METHOD, {_variant_t(1e12)}, {}, DISP_E_OVERFLOW, {}, 0},
      {"a named argument that is no parameter", 3, DISPATCH_METHOD, {_variant_t(u"a")}, {9}, DISP_E_PARAMNOTFOUND,
       {}, 0},
      {"a named argument given twice", 3, DISPATCH_METHOD, {_variant_t(u"a"), _variant_t(u"b")}, {0},
       DISP_E_PARAMNOTFOUND, {}, 0},
      {"a member that is not there", 42, DISPATCH_METHOD, {}, {}, DISP_E_MEMBERNOTFOUND, {}},
      {"a put of a get-only property", 2, DISPATCH_PROPERTYPUT, {_variant_t(LONG(1))}, {DISPID_PROPERTYPUT},
       DISP_E_MEMBERNOTFOUND, {}},
      {"a put without DISPID_PROPERTYPUT", 1, DISPATCH_PROPERTYPUT, {_variant_t(u"x")}, {}, DISP_E_BADPARAMCOUNT, {}},
      {"an object result", 6, DISPATCH_PROPERTYGET, {_variant_t(LONG(0))}, {}, S_OK, _variant_t(u"first")},
      {"an enum result", 7, DISPATCH_PROPERTYGET, {}, {}, S_OK, _variant_t(LONG(0))},
      {"a boolean and a double", 8, DISPATCH_METHOD, {_variant_t(true), _variant_t(LONG(2))}, {}, S_OK,
       _variant_t(true)},
      {"a number 1 converts to true", 8, DISPATCH_METHOD, {_variant_t::Of(VT_I2, 1), _variant_t(LONG(2))}, {}, S_OK,
       _variant_t(true)},
      {"a VT_BOOL holding 1 is no VARIANT_TRUE", 8, DISPATCH_METHOD, {DispatchTestBoolOne(), _variant_t(LONG(2))}, {},
       S_OK, _variant_t(false)},
      {"an object argument, the optional one omitted", 9, DISPATCH_METHOD, {_variant_t(OtherWidget())}, {}, S_OK,
       _variant_t(LONG(5))},
      {"two object arguments", 9, DISPATCH_METHOD, {_variant_t(OtherWidget()), _variant_t(OtherWidget())}, {}, S_OK,
       _variant_t(LONG(105))},
      {"an object of another interface", 9, DISPATCH_METHOD, {_variant_t(ForeignObject())}, {}, DISP_E_TYPEMISMATCH,
       {}, 0},
      {"a number for an object", 9, DISPATCH_METHOD, {_variant_t(LONG(1))}, {}, DISP_E_TYPEMISMATCH, {}, 0},
      {"a null object reaches the member", 9, DISPATCH_METHOD, {_variant_t(static_cast<IDispatch*>(nullptr))}, {},
       E_POINTER, {}},
  };
  for (const DispatchCase& c : cases) {
    CTestWidget* widget = new CTestWidget;
    _com_ptr_t<IWidget> hold(widget);
    _variant_t result(u"untouched");
    UINT argErr = 99;
    EXPECT_EQ(DispatchTestCall(widget, c, &result, &argErr), c.hr) << c.what;
    EXPECT_EQ(argErr, c.argErr) << c.what;
    if (c.hr != S_OK) continue;
    if (result.vt == VT_DISPATCH) {
      // The object handed back: the same widget, read through its own dispatch.
      ASSERT_EQ(result.pdispVal, static_cast<IDispatch*>(widget)) << c.what;
      continue;
    }
    EXPECT_EQ(result.vt, c.result.vt) << c.what;
    EXPECT_EQ(result.ToString(), c.result.ToString()) << c.what;
  }
}

TEST_F(DispatchTable, PutsAndOutArgumentsReachTheCaller) {
  _com_ptr_t<IWidget> widget(new CTestWidget);
  // A put names its value DISPID_PROPERTYPUT.
  _variant_t value(u"second");
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS putParams{&value, &put, 1, 1};
  ASSERT_EQ(widget->Invoke(1, IID_NULL, 1033, DISPATCH_PROPERTYPUT, &putParams, nullptr, nullptr, nullptr), S_OK);
  BSTR name = nullptr;
  ASSERT_EQ(widget->get_Name(&name), S_OK);
  EXPECT_EQ(std::u16string(name), u"second");
  SysFreeString(name);
  // An enum put takes a number in any form.
  _variant_t shade(u"1");
  DISPPARAMS shadeParams{&shade, &put, 1, 1};
  ASSERT_EQ(widget->Invoke(7, IID_NULL, 1033, DISPATCH_PROPERTYPUT, &shadeParams, nullptr, nullptr, nullptr), S_OK);
  Shade now = shadeLight;
  widget->get_Shade(&now);
  EXPECT_EQ(now, shadeDark);
  // Split(text, out head, out rest): the out arguments by reference, a
  // VARIANT reference taking any kind.
  BSTR head = SysAllocString(u"old");  // what the reference held is freed
  _variant_t restHolder;
  _variant_t args[3] = {_variant_t::ByRef(VT_VARIANT, &restHolder), _variant_t::ByRef(VT_BSTR, &head),
                        _variant_t(u"ab cde")};
  DISPPARAMS splitParams{args, nullptr, 3, 0};
  ASSERT_EQ(widget->Invoke(5, IID_NULL, 1033, DISPATCH_METHOD, &splitParams, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(std::u16string(head), u"ab");
  EXPECT_EQ(restHolder.vt, VT_I4);
  EXPECT_EQ(restHolder.lVal, 3);
  SysFreeString(head);
  // An out argument that is no reference of its kind is refused before the call.
  LONG wrong = 0;
  args[1] = _variant_t::ByRef(VT_I4, &wrong);
  UINT argErr = 99;
  EXPECT_EQ(widget->Invoke(5, IID_NULL, 1033, DISPATCH_METHOD, &splitParams, nullptr, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 1u);
  args[1] = _variant_t(u"by value");
  EXPECT_EQ(widget->Invoke(5, IID_NULL, 1033, DISPATCH_METHOD, &splitParams, nullptr, nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  // Forged blocks: more names than arguments, arguments without their array.
  DISPPARAMS forged{args, nullptr, 3, 1};
  EXPECT_EQ(widget->Invoke(5, IID_NULL, 1033, DISPATCH_METHOD, &forged, nullptr, nullptr, nullptr), E_INVALIDARG);
  DISPPARAMS noArray{nullptr, nullptr, 2, 0};
  EXPECT_EQ(widget->Invoke(5, IID_NULL, 1033, DISPATCH_METHOD, &noArray, nullptr, nullptr, nullptr), E_INVALIDARG);
}

// Tint(in out colour, step, in out optional mark): a number written back
// only through a reference (of its kind, another number kind, or a
// VARIANT), a VARIANT changed in place where the caller holds it.
TEST_F(DispatchTable, InOutArgumentsAreReadAndWrittenBackThroughTheCallersReference) {
  CTestWidget* object = new CTestWidget;
  _com_ptr_t<IWidget> widget(object);
  auto call = [&](std::vector<_variant_t> args, _variant_t* result) {
    std::vector<_variant_t> rg(args.rbegin(), args.rend());
    DISPPARAMS params{rg.data(), nullptr, UINT(rg.size()), 0};
    return widget->Invoke(10, IID_NULL, 1033, DISPATCH_METHOD, &params, result, nullptr, nullptr);
  };
  ULONG colour = 0x102030;
  VARIANT_BOOL flag = VARIANT_FALSE;
  _variant_t before;
  ASSERT_EQ(call({_variant_t::ByRef(VT_UI4, &colour), _variant_t(LONG(5)), _variant_t::ByRef(VT_BOOL, &flag)}, &before),
            S_OK);
  EXPECT_EQ(colour, 0x102035u);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(before.vt, VT_UI4);
  EXPECT_EQ(before.ulVal, 0x102030u);
  // Through a reference of another number kind, and a VARIANT's.
  LONG asLong = 7;
  ASSERT_EQ(call({_variant_t::ByRef(VT_I4, &asLong), _variant_t(LONG(-2))}, &before), S_OK);
  EXPECT_EQ(asLong, 5);
  EXPECT_EQ(object->m_lastMark, u"missing");
  _variant_t holder(LONG(40)), boolHolder(false);
  ASSERT_EQ(call({_variant_t::ByRef(VT_VARIANT, &holder), _variant_t(LONG(2)), _variant_t::ByRef(VT_VARIANT, &boolHolder)},
                 &before),
            S_OK);
  EXPECT_EQ(holder.vt, VT_UI4);
  EXPECT_EQ(holder.ulVal, 42u);
  EXPECT_EQ(boolHolder.boolVal, VARIANT_TRUE);
  // By value: read, nothing goes back; a text mark is left as it came.
  ASSERT_EQ(call({_variant_t(LONG(9)), _variant_t(LONG(1)), _variant_t(u"x")}, &before), S_OK);
  EXPECT_EQ(before.ulVal, 9u);
  EXPECT_EQ(object->m_lastMark, u"other");
  // A reference of a kind that is no number stays untouched; the required
  // in-out argument cannot be left out.
  BSTR text = SysAllocString(u"12");
  ASSERT_EQ(call({_variant_t::ByRef(VT_BSTR, &text), _variant_t(LONG(1))}, &before), S_OK);
  EXPECT_EQ(std::u16string(text), u"12");
  EXPECT_EQ(before.ulVal, 12u);
  SysFreeString(text);
  EXPECT_EQ(call({}, &before), DISP_E_BADPARAMCOUNT);
}

// Unsigned members travel as their own kinds, whole above the signed range;
// what does not fit is refused before the member runs.
TEST_F(DispatchTable, UnsignedValuesKeepTheirKindsAndRange) {
  _com_ptr_t<IWidget> widget(new CTestWidget);
  DISPID put = DISPID_PROPERTYPUT;
  struct Case {
    const char* what;
    _variant_t value;
    HRESULT result;
    ULONG stored;
  };
  const Case cases[] = {{"a text above the signed range", _variant_t(u"4000000000"), S_OK, 4000000000u},
                        {"a double", _variant_t(3.0), S_OK, 3u},
                        {"a negative number", _variant_t(LONG(-1)), DISP_E_OVERFLOW, 3u},
                        {"a text that is no number", _variant_t(u"many"), DISP_E_TYPEMISMATCH, 3u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _variant_t value = c.value;
    DISPPARAMS params{&value, &put, 1, 1};
    EXPECT_EQ(widget->Invoke(11, IID_NULL, 1033, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), c.result);
    _variant_t got;
    DISPPARAMS none;
    ASSERT_EQ(widget->Invoke(11, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &got, nullptr, nullptr), S_OK);
    EXPECT_EQ(got.vt, VT_UI4);
    EXPECT_EQ(got.ulVal, c.stored);
  }
  _variant_t depth;
  DISPPARAMS none;
  ASSERT_EQ(widget->Invoke(12, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &depth, nullptr, nullptr), S_OK);
  EXPECT_EQ(depth.vt, VT_UI2);
  EXPECT_EQ(depth.uiVal, 65535);
  // A member without parameters.
  ASSERT_EQ(widget->Invoke(13, IID_NULL, 1033, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  _variant_t after;
  ASSERT_EQ(widget->Invoke(11, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &after, nullptr, nullptr), S_OK);
  EXPECT_EQ(after.ulVal, 0u);
}

TEST_F(DispatchTable, NamesAndTheTypeDescriptionComeFromTheLibrary) {
  _com_ptr_t<IWidget> widget(new CTestWidget);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"rEsIzE"), const_cast<LPOLESTR>(u"HEIGHT")};
  DISPID ids[2] = {};
  ASSERT_EQ(widget->GetIDsOfNames(IID_NULL, names, 2, 1033, ids), S_OK);
  EXPECT_EQ(ids[0], 4);
  EXPECT_EQ(ids[1], 1);
  UINT count = 0;
  ASSERT_EQ(widget->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  _com_ptr_t<ITypeInfo> info;
  ASSERT_EQ(widget->GetTypeInfo(0, 1033, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_TRUE(attr->guid == IID_IWidget);
  info->ReleaseTypeAttr(attr);
  _com_ptr_t<ITypeLib> lib;
  ASSERT_EQ(info->GetContainingTypeLib(&lib, nullptr), S_OK);
  EXPECT_EQ(lib->GetTypeInfoCount(), 10u);
  _com_ptr_t<ITypeInfo> second;
  EXPECT_EQ(widget->GetTypeInfo(1, 1033, &second), DISP_E_BADINDEX);
  // The interface by its id, and an id the object does not answer.
  void* asked = nullptr;
  ASSERT_EQ(widget->QueryInterface(IID_IWidget, &asked), S_OK);
  static_cast<IWidget*>(asked)->Release();
  ASSERT_EQ(widget->QueryInterface(IID_IDispatch, &asked), S_OK);
  static_cast<IDispatch*>(asked)->Release();
  EXPECT_EQ(widget->QueryInterface(IID_IWidgets, &asked), E_NOINTERFACE);
}

TEST_F(DispatchTable, TheEarlyBoundMembersSitInDeclarationOrder) {
  // A pointer to a virtual member holds its table offset + 1: the members
  // follow one another in the order the description declares them.
  using Get = HRESULT (IWidget::*)(BSTR*);
  using Put = HRESULT (IWidget::*)(BSTR);
  using Flag = HRESULT (IWidget::*)(VARIANT_BOOL, DOUBLE, VARIANT_BOOL*);
  auto offset = [](auto member) {
    ptrdiff_t raw = 0;
    static_assert(sizeof(member) >= sizeof(raw));
    std::memcpy(&raw, &member, sizeof raw);
    return raw - 1;
  };
  const ptrdiff_t first = offset(Get(&IWidget::get_Name));
  EXPECT_EQ(offset(Put(&IWidget::put_Name)) - first, ptrdiff_t(sizeof(void*)));
  EXPECT_EQ(offset(Flag(&IWidget::Flag)) - first, ptrdiff_t(9 * sizeof(void*)));
}

TEST(DispatchTableUnregistered, LateBoundCallsFailUntilTheLibraryIsRegistered) {
  // The type description is kept once loaded: a process of its own.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  plat::com::SetClassRegistryPathForTesting(folder.Posix("classes.reg"));
  _com_ptr_t<IWidget> widget(new CTestWidget);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Name")};
  DISPID id = 0;
  EXPECT_EQ(widget->GetIDsOfNames(IID_NULL, names, 1, 1033, &id), TYPE_E_LIBNOTREGISTERED);
  DISPPARAMS none;
  _variant_t result;
  EXPECT_EQ(widget->Invoke(1, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            TYPE_E_LIBNOTREGISTERED);
  _com_ptr_t<ITypeInfo> info;
  EXPECT_EQ(widget->GetTypeInfo(0, 1033, &info), TYPE_E_LIBNOTREGISTERED);
  // Early-bound calls work all the same.
  BSTR name = nullptr;
  ASSERT_EQ(widget->get_Name(&name), S_OK);
  SysFreeString(name);
  _com_ptr_t<ITypeLib> lib;
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
  ASSERT_EQ(RegisterTypeLib(lib, u"/opt/orvida/com_tests", nullptr), S_OK);
  EXPECT_EQ(widget->Invoke(1, IID_NULL, 1033, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.ToString(), u"first");
  plat::com::SetClassRegistryPathForTesting("");
}

}  // namespace
