// The scripting tests' automation objects and their registration.
#include "support/ScriptTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "testsupport/OwnProgram.h"
#include "win32/TextConv.h"

namespace scripttest {

// Supplies the automation objects that scripts under test talk to, and registers them so that they
// can be created by class. ScriptTestClasses sets up the registry, the type library and the class
// factories for its lifetime; the application object hands out a database, a probe, files and
// categories, and event sources pass events on through a connection point. The probe is the
// measuring device: it records, changes or describes the values that reach it. RecordingHost notes
// the engine's state changes for the tests to compare.
std::string Utf8(std::u16string_view text) { return plat::ToUtf8(std::u16string(text)); }

namespace {

// The length is passed explicitly, so a zero character inside the text does not cut it short. The
// caller owns the BSTR.
BSTR ObjectsTestText(const std::u16string& s) { return SysAllocStringLen(s.c_str(), static_cast<UINT>(s.size())); }

// Sets the error information of a failing member, as the program's objects do.
HRESULT ObjectsTestFail(REFIID iid, HRESULT hr, const std::u16string& description) {
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetGUID(iid);
    // SetDescription takes a pointer to writable text, hence the copy.
    std::u16string text = description;
    create->SetDescription(text.data());
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(&info))) {
      // SetErrorInfo keeps its own reference, so both local ones are released. If any step here
      // fails, the caller still gets hr, just without a description.
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  return hr;
}

// Positions run from 1 to Count, as scripts expect, while the vector counts from 0. A position
// outside that range fails with a number and a description, which the error-info interface lets
// the caller pick up.
class CTestCollection final : public plat::com::IDispatchImpl<IRKCollection>,
                              public plat::com::ISupportErrorInfoImpl<IID_IRKCollection> {
 public:
  HRESULT get_Item(VARIANT index, VARIANT* pItem) override {
    VARIANT n;
    // The index may be anything that converts to a Long, such as the text "2"; the rest is a type
    // mismatch, not a range error.
    if (FAILED(VariantChangeType(&n, &index, 0, VT_I4))) return DISP_E_TYPEMISMATCH;
    // The test for below 1 comes first: a negative number cast to size_t would turn into a huge
    // one.
    if (n.lVal < 1 || static_cast<size_t>(n.lVal) > m_items.size())
      return ObjectsTestFail(IID_IRKCollection, static_cast<HRESULT>(0x800A0000 | 45101), u"Position out of range");
    *pItem = m_items[static_cast<size_t>(n.lVal - 1)];
    return S_OK;
  }
  HRESULT get_Count(LONG* pCount) override {
    *pCount = static_cast<LONG>(m_items.size());
    return S_OK;
  }
  // The count returned is also the new item's position.
  HRESULT Add(VARIANT item, LONG* pCount) override {
    m_items.push_back(item);
    *pCount = static_cast<LONG>(m_items.size());
    return S_OK;
  }
  HRESULT Remove(LONG index) override {
    if (index < 1 || static_cast<size_t>(index) > m_items.size())
      return ObjectsTestFail(IID_IRKCollection, static_cast<HRESULT>(0x800A0000 | 45101), u"Position out of range");
    // Later items move down by one: after Remove 1, the former item 2 is item 1.
    m_items.erase(m_items.begin() + (index - 1));
    return S_OK;
  }
  HRESULT get__NewEnum(IUnknown** ppEnum) override {
    IEnumVARIANT* e = nullptr;
    const HRESULT hr = plat::com::CreateEnumVARIANT(m_items, &e);
    *ppEnum = e;
    return hr;
  }

 private:
  std::vector<VARIANT> m_items;
};

// Keys and values lie in two vectors, and the same position in both makes one entry. Keys are
// compared exactly, case included, by a search from the front, and keep the order in which they
// were first added.
class CTestDictionary final : public plat::com::IDispatchImpl<IRKDictionary>,
                              public plat::com::ISupportErrorInfoImpl<IID_IRKDictionary> {
 public:
  // An unknown key is not an error: *pItem stays as the caller had it, and no entry is made.
  HRESULT get_Item(BSTR key, VARIANT* pItem) override {
    const auto at = Find(key);
    if (at != m_keys.size()) *pItem = m_values[at];
    return S_OK;
  }
  // Adds or replaces: putting "a" twice leaves a Count of 1 with the second value, in the first
  // one's place.
  HRESULT put_Item(BSTR key, VARIANT item) override {
    const auto at = Find(key);
    if (at == m_keys.size()) {
      m_keys.emplace_back(key, SysStringLen(key));
      m_values.push_back(item);
    } else {
      m_values[at] = item;
    }
    return S_OK;
  }
  HRESULT get_Count(LONG* pCount) override {
    *pCount = static_cast<LONG>(m_keys.size());
    return S_OK;
  }
  // Unlike put_Item it refuses a key already present, with number 457, and leaves the old value
  // alone. Past that check put_Item can only append.
  HRESULT Add(BSTR key, VARIANT item) override {
    if (Find(key) != m_keys.size())
      return ObjectsTestFail(IID_IRKDictionary, static_cast<HRESULT>(0x800A0000 | 457),
                             u"This key is already associated with an element of this collection");
    return put_Item(key, item);
  }
  HRESULT Exists(BSTR key, VARIANT_BOOL* pExists) override {
    *pExists = Find(key) != m_keys.size() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT Remove(BSTR key) override {
    const auto at = Find(key);
    if (at == m_keys.size()) return ObjectsTestFail(IID_IRKDictionary, E_INVALIDARG, u"Unknown Error");
    // Both vectors lose the same position; erasing from one alone would pair every later key with
    // the wrong value.
    m_keys.erase(m_keys.begin() + static_cast<long>(at));
    m_values.erase(m_values.begin() + static_cast<long>(at));
    return S_OK;
  }
  // The keys, in the order they came.
  HRESULT get__NewEnum(IUnknown** ppEnum) override {
    std::vector<VARIANT> keys;
    for (const auto& k : m_keys) keys.emplace_back(CString(k));
    IEnumVARIANT* e = nullptr;
    const HRESULT hr = plat::com::CreateEnumVARIANT(std::move(keys), &e);
    *ppEnum = e;
    return hr;
  }

 private:
  // Gives the key's position, or m_keys.size() when it is absent, which callers must test before
  // using it as an index. A null BSTR counts as the empty text, its length being 0.
  size_t Find(BSTR key) const {
    const std::u16string k(key ? key : u"", SysStringLen(key));
    for (size_t i = 0; i < m_keys.size(); ++i)
      if (m_keys[i] == k) return i;
    return m_keys.size();
  }
  std::vector<std::u16string> m_keys;
  std::vector<VARIANT> m_values;
};

// Makes a new Object for each request. Only IDispatch and IUnknown can be asked for at creation;
// other interfaces have to be queried from the object afterwards.
template <class Object>
class ObjectsTestFactory final : public IClassFactory {
 public:
  using IUnknown::QueryInterface;
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new Object;
    // Holds the object while the interface is chosen. When riid is known the count goes 1, 2 and
    // back to 1, the caller's reference; otherwise the Release below drops the last one and the
    // object goes with it.
    object->AddRef();
    HRESULT hr = E_NOINTERFACE;
    if (riid == IID_IDispatch || riid == IID_IUnknown) {
      *ppv = static_cast<IDispatch*>(object);
      object->AddRef();
      hr = S_OK;
    }
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Script for the registry entries of the three classes. %MODULE% is filled in by the
// ScriptTestClasses constructor when it runs the script.
constexpr const char16_t* kObjectsTestRegistry =
    uR"(HKCR
{
	NoRemove CLSID
	{
		ForceRemove {5B1C7E30-8A3D-4F61-9C02-3E4A5B6C7D81} = s 'RKCollection Class'
		{
			ProgID = s 'Orvida.RKCollection.1'
			VersionIndependentProgID = s 'Orvida.RKCollection'
			InprocServer32 = s '%MODULE%'
		}
		ForceRemove {5B1C7E31-8A3D-4F61-9C02-3E4A5B6C7D81} = s 'RKDictionary Class'
		{
			ProgID = s 'Orvida.RKDictionary.1'
			VersionIndependentProgID = s 'Orvida.RKDictionary'
			InprocServer32 = s '%MODULE%'
		}
		ForceRemove {5B1C7E36-8A3D-4F61-9C02-3E4A5B6C7D81} = s 'Probe Class'
		{
			ProgID = s 'Orvida.Probe'
			InprocServer32 = s '%MODULE%'
		}
	}
})";

}  // namespace

// ---- files and categories

HRESULT CTestFile::get_Name(BSTR* pName) {
  *pName = ObjectsTestText(m_name);
  return S_OK;
}
HRESULT CTestFile::get_Id(LONG* pId) {
  *pId = m_id;
  return S_OK;
}

// Positions start at 1, and a file's Id is its position. Each call makes a new object, so asking
// twice for the same file gives two objects with equal names and Ids.
HRESULT CTestFiles::get_Item(LONG index, IFile** pItem) {
  if (index < 1 || static_cast<size_t>(index) > m_names.size()) return DISP_E_BADINDEX;
  *pItem = new CTestFile(m_names[static_cast<size_t>(index - 1)], index);
  (*pItem)->AddRef();
  return S_OK;
}
HRESULT CTestFiles::get_Count(LONG* pCount) {
  *pCount = static_cast<LONG>(m_names.size());
  return S_OK;
}
HRESULT CTestFiles::get__NewEnum(IUnknown** ppEnum) {
  std::vector<VARIANT> files;
  for (size_t i = 0; i < m_names.size(); ++i)
    files.emplace_back(static_cast<IDispatch*>(new CTestFile(m_names[i], static_cast<LONG>(i + 1))));
  IEnumVARIANT* e = nullptr;
  const HRESULT hr = plat::com::CreateEnumVARIANT(std::move(files), &e);
  *ppEnum = e;
  return hr;
}

HRESULT CTestCategory::get_Name(BSTR* pName) {
  *pName = ObjectsTestText(m_name);
  return S_OK;
}

// ---- event sources

TestEventSource::TestEventSource(const IID& events)
    : m_events(events), m_point(new plat::com::ConnectionPoint(this, events)) {
  m_point->AddRef();
}
TestEventSource::~TestEventSource() {
  // The point was given this when it was made, and a client may hold it longer than the source
  // lives. Detaching before the release keeps it from reaching back to a destroyed source.
  m_point->Detach();
  m_point->Release();
}
HRESULT TestEventSource::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
  if (!ppCP) return E_POINTER;
  *ppCP = nullptr;
  // *ppCP is already null here, so a caller asking for another interface gets no stale pointer.
  if (riid != m_events) return CONNECT_E_NOCONNECTION;
  *ppCP = m_point;
  m_point->AddRef();
  return S_OK;
}
HRESULT TestEventSource::Fire(DISPID id, std::vector<VARIANT> args) {
  // The arguments come in script order and DISPPARAMS wants them last first. params points into
  // this vector, which therefore has to live until Fire returns.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params;
  params.rgvarg = reversed.empty() ? nullptr : reversed.data();
  params.cArgs = static_cast<UINT>(reversed.size());
  return m_point->Fire(id, &params);
}

HRESULT CTestDatabase::get_Name(BSTR* pName) {
  *pName = ObjectsTestText(u"Pictures");
  return S_OK;
}

// ---- the probe

HRESULT CTestProbe::get_Value(LONG* pValue) {
  // Counted so that a test can tell how often a script's expression really read the property.
  ++reads;
  *pValue = value;
  return S_OK;
}
HRESULT CTestProbe::put_Value(LONG v) {
  value = v;
  return S_OK;
}
HRESULT CTestProbe::get_Text(BSTR* pText) {
  *pText = ObjectsTestText(text);
  return S_OK;
}
HRESULT CTestProbe::put_Text(BSTR t) {
  text.assign(t ? t : u"", SysStringLen(t));
  return S_OK;
}
// Shows how two arguments arrived, joined by a comma. An omitted one comes as VT_ERROR with
// DISP_E_PARAMNOTFOUND and prints as "-", so leaving out the first and giving 3 makes "-,3".
HRESULT CTestProbe::Describe(VARIANT first, VARIANT second, BSTR* pText) {
  std::u16string out;
  for (const VARIANT* v : {&first, &second}) {
    if (!out.empty()) out += u",";
    if (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND)
      out += u"-";
    else
      out += v->ToString().str();
  }
  *pText = ObjectsTestText(out);
  return S_OK;
}
HRESULT CTestProbe::Scale(LONG v, LONG factor, LONG* pResult) {
  *pResult = v * factor;
  return S_OK;
}
// Returns two results through out parameters: the text before the first space and the number of
// characters after it. "one two three" gives "one" and 13 - 3 - 1 = 9; without a space the head is
// the whole text and the rest 0.
HRESULT CTestProbe::Split(BSTR t, BSTR* head, LONG* rest) {
  const std::u16string all(t ? t : u"", SysStringLen(t));
  const size_t space = all.find(u' ');
  *head = ObjectsTestText(all.substr(0, space));
  *rest = space == std::u16string::npos ? 0 : static_cast<LONG>(all.size() - space - 1);
  return S_OK;
}
// Packs the low 16 bits of the number into an automation error code: 1234 is 0x4D2 and becomes
// 0x800A04D2. The description names the number as given, before the masking.
HRESULT CTestProbe::Fail(LONG number, LONG*) {
  return ObjectsTestFail(IID_IProbe, static_cast<HRESULT>(0x800A0000 | (number & 0xFFFF)),
                         u"The probe refused with " + plat::FromUtf8(std::to_string(number)));
}
HRESULT CTestProbe::get_Child(IProbe** pChild) {
  *pChild = new CTestProbe;
  (*pChild)->AddRef();
  return S_OK;
}
// Fails with a bare code and no error information, the counterpart to Fail, which sets a
// description.
HRESULT CTestProbe::Reject(LONG) { return E_INVALIDARG; }
HRESULT CTestProbe::get_Partner(IProbe** pPartner) {
  *pPartner = partner.GetInterfacePtr();
  // GetInterfacePtr adds no reference, so the caller's is added here. No partner is a success with
  // a null pointer, which a script sees as Nothing.
  if (*pPartner) (*pPartner)->AddRef();
  return S_OK;
}
HRESULT CTestProbe::putref_Partner(IProbe* p) {
  partner = p;
  return S_OK;
}
HRESULT CTestProbe::get_List(VARIANT* pList) {
  *pList = list;
  return S_OK;
}
HRESULT CTestProbe::put_List(VARIANT given) {
  list = given;
  return S_OK;
}

namespace {

// Declared ahead because the two functions call each other: an array's elements may be arrays
// again.
std::u16string ObjectsDescribe(const VARIANT& v);

// A safe array's elements in the order they lie (the first index fastest).
std::u16string ObjectsDescribeArray(VARTYPE kind, SAFEARRAY* array) {
  std::u16string out = u"array " + plat::FromUtf8(std::to_string(kind));
  if (!array) return out + u" (none)";
  const UINT dims = SafeArrayGetDim(array);
  std::vector<LONG> lower(dims), upper(dims);
  size_t total = 1;
  out += u" (";
  for (UINT d = 0; d < dims; ++d) {
    // Safe array dimensions are numbered from 1, the vectors here from 0.
    SafeArrayGetLBound(array, d + 1, &lower[d]);
    SafeArrayGetUBound(array, d + 1, &upper[d]);
    out += (d ? u", " : u"") + plat::FromUtf8(std::to_string(lower[d]) + " to " + std::to_string(upper[d]));
    // An empty dimension, such as 0 to -1, makes the total 0 and the loop below is skipped. The
    // max keeps a negative span from becoming a huge count.
    total *= static_cast<size_t>(std::max<LONG>(0, upper[d] - lower[d] + 1));
  }
  out += u") {";
  std::vector<LONG> at = lower;
  for (size_t k = 0; k < total; ++k) {
    VARIANT element;
    if (kind == VT_VARIANT) {
      EXPECT_EQ(SafeArrayGetElement(array, at.data(), &element), S_OK);
    } else if (kind == VT_BSTR) {
      BSTR text = nullptr;
      EXPECT_EQ(SafeArrayGetElement(array, at.data(), &text), S_OK);
      element = VARIANT(CString(text, static_cast<int>(SysStringLen(text))));
      // SafeArrayGetElement gave out a copy of the text, which is freed once the variant holds its
      // own.
      SysFreeString(text);
    } else {
      // The element's bytes go into the union through llVal, which has room for eight, and vt set
      // beforehand says which member they are to be read as.
      element.vt = kind;
      EXPECT_EQ(SafeArrayGetElement(array, at.data(), &element.llVal), S_OK);
    }
    out += (k ? u" " : u"") + ObjectsDescribe(element);
    // Steps like a counter whose first digit moves fastest: with bounds 0 to 1 and 0 to 2 the
    // order is (0,0), (1,0), (0,1), (1,1) and so on. A dimension past its upper bound restarts at
    // its lower one and carries into the next.
    for (UINT d = 0; d < dims; ++d) {
      if (++at[d] <= upper[d]) break;
      at[d] = lower[d];
    }
  }
  return out + u"}";
}

// Writes the type's number and the value, so that tests see how a value was passed and not only
// what it was: a Long 5 is "3:5", and a Long array of 1 and 2 is "array 3 (0 to 1) {3:1 3:2}". A
// probe is described by its Text, another object as "object", a null one as "Nothing".
std::u16string ObjectsDescribe(const VARIANT& v) {
  if (v.vt == VT_EMPTY) return u"Empty";
  if (v.vt & VT_ARRAY) return ObjectsDescribeArray(static_cast<VARTYPE>(v.vt & VT_TYPEMASK), v.parray);
  std::u16string text = plat::FromUtf8(std::to_string(v.vt)) + u":";
  if (v.vt == VT_DISPATCH) {
    IProbe* probe = nullptr;
    if (v.pdispVal) v.pdispVal->QueryInterface(&probe);
    if (!probe) return text + (v.pdispVal ? u"object" : u"Nothing");
    BSTR name = nullptr;
    probe->get_Text(&name);
    probe->Release();
    text += std::u16string(name ? name : u"", SysStringLen(name));
    SysFreeString(name);
    return text;
  }
  return text + v.ToString().str();
}

// Makes a Long array counted from 0; the caller takes it over.
SAFEARRAY* ObjectsNumbers(std::initializer_list<LONG> numbers) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(numbers.size()));
  LONG at = 0;
  for (LONG n : numbers) {
    SafeArrayPutElement(array, &at, &n);
    ++at;
  }
  return array;
}

}  // namespace

HRESULT CTestProbe::Inspect(VARIANT value, BSTR* pText) {
  *pText = ObjectsTestText(ObjectsDescribe(value));
  return S_OK;
}

// Alters the caller's variant in the way that how selects, to show what comes back through a
// by-reference argument. The first-element modes write into the existing array; the later ones
// replace or clear the whole value.
HRESULT CTestProbe::Change(LONG how, VARIANT* value) {
  switch (how) {
    case kChangeNothing:
      return S_OK;
    case kChangeFirstElement:
    case kChangeFirstToArray: {
      if (value->vt != (VT_ARRAY | VT_VARIANT) || !value->parray) return E_INVALIDARG;
      std::vector<LONG> first(SafeArrayGetDim(value->parray));
      // The first element lies at the lower bounds, which need not be 0: an array declared 1 To 3
      // starts at 1.
      for (UINT d = 0; d < first.size(); ++d) SafeArrayGetLBound(value->parray, d + 1, &first[d]);
      VARIANT changed(u"changed");
      if (how == kChangeFirstToArray) changed.AttachArray(ObjectsNumbers({1, 2}));
      // The array receives a copy of the element, a nested array included.
      return SafeArrayPutElement(value->parray, first.data(), &changed);
    }
    case kChangeToNewTexts: {
      SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 1, 3);
      LONG at = 1;
      for (const char16_t* text : {u"x", u"y", u"z"}) {
        BSTR copy = SysAllocString(text);
        // For texts the BSTR itself is passed, not its address. The array stores a copy, so this
        // one is freed right after.
        SafeArrayPutElement(texts, &at, copy);
        SysFreeString(copy);
        ++at;
      }
      value->AttachArray(texts);
      return S_OK;
    }
    case kChangeToNumber:
      *value = VARIANT(LONG(42));
      return S_OK;
    case kChangeToEmpty:
      value->Clear();
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

// ---- the application

CTestApplication::CTestApplication()
    : TestEventSource(DIID__IApplicationEvents), database(new CTestDatabase), probe(new CTestProbe) {}
HRESULT CTestApplication::get_Version(BSTR* pVersion) {
  *pVersion = ObjectsTestText(u"5.0");
  return S_OK;
}
HRESULT CTestApplication::Output(BSTR text) {
  outputs.emplace_back(text ? text : u"", SysStringLen(text));
  return S_OK;
}
// The same database each time, in contrast to get_Files, which makes a new list at every call.
HRESULT CTestApplication::get_Database(IDatabase** pDatabase) {
  *pDatabase = database.GetInterfacePtr();
  (*pDatabase)->AddRef();
  return S_OK;
}
// Hands out the application's one probe, so what a script does to it can be read afterwards from
// the test's side.
HRESULT CTestApplication::get_Probe(IProbe** pProbe) {
  *pProbe = probe.GetInterfacePtr();
  (*pProbe)->AddRef();
  return S_OK;
}
HRESULT CTestApplication::get_Files(IFiles** pFiles) {
  *pFiles = new CTestFiles({u"a.jpg", u"b.jpg"});
  (*pFiles)->AddRef();
  return S_OK;
}
HRESULT CTestApplication::MakeCategory(BSTR name, ICategory** pCategory) {
  *pCategory = new CTestCategory(std::u16string(name ? name : u"", SysStringLen(name)));
  (*pCategory)->AddRef();
  return S_OK;
}

// ---- registration

ScriptTestClasses::ScriptTestClasses() {
  // Comes before any registration, so that the entries go to a file in the test's own folder.
  plat::com::SetClassRegistryPathForTesting(m_folder.Posix("classes.reg"));
  EXPECT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &m_library), S_OK);
  if (m_library) {
    EXPECT_EQ(RegisterTypeLib(m_library, u"/opt/orvida/script_tests", nullptr), S_OK);
  }
  EXPECT_EQ(plat::com::RunRegistryScript(kObjectsTestRegistry, {{u"MODULE", u"script_tests"}}, true), S_OK);
  IClassFactory* factories[] = {new ObjectsTestFactory<CTestCollection>, new ObjectsTestFactory<CTestDictionary>,
                                new ObjectsTestFactory<CTestProbe>};
  const CLSID* ids[] = {&CLSID_RKCollection, &CLSID_RKDictionary, &CLSID_Probe};
  // factories and ids are matched by position; a further class needs an entry in both and a higher
  // bound here.
  for (size_t i = 0; i < 3; ++i) {
    // Holds the factory through the registration, which keeps a reference of its own until the
    // cookie is revoked. The Release below gives up only this one.
    factories[i]->AddRef();
    DWORD cookie = 0;
    EXPECT_EQ(CoRegisterClassObject(*ids[i], factories[i], CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    m_cookies.push_back(cookie);
    factories[i]->Release();
  }
}

// Revokes the factories by their cookies before the library is released. The library pointer may
// be null, as loading it was only EXPECTed to succeed.
ScriptTestClasses::~ScriptTestClasses() {
  for (DWORD cookie : m_cookies) CoRevokeClassObject(cookie);
  if (m_library) m_library->Release();
  plat::com::SetClassRegistryPathForTesting("");
}

void RecordingHost::OnStateChanged(plat::script::RunState s) {
  events.push_back(s == plat::script::RunState::kPaused    ? "paused"
                   : s == plat::script::RunState::kRunning ? "running"
                                                           : "idle");
  // Called after "paused" is recorded, so events set off by the callback follow it in the list.
  // Without a callback the pause is only noted.
  if (s == plat::script::RunState::kPaused && whilePaused) whilePaused();
}

// Builds the path from the folder of the test program and gives it in Windows form, as the engine
// takes it; a path that can't be converted gives an empty text.
std::u16string ScriptDataFile(const std::string& name) {
  const auto windows = plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/testdata/script/" + name);
  return windows ? *windows : std::u16string();
}

}  // namespace scripttest
