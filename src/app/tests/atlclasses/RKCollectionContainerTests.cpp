// The value list of scripts: positions from 0 with the refusal [45101] and
// the conversion's own code for a position that is no unsigned number, the
// stored copies (references resolved, objects held until they go and let go
// then), the enumerator over copies, the JSON text read back by a JSON
// parser and by SetJSON, what SetJSON refuses to take, making the object by
// its ProgID in process, and a Basic script that makes and fills one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "com/TypeInfo.h"
#include "script/ScriptEngine.h"
#include "src/app/atlclasses/OrvidaObjectMap.h"
#include "src/app/atlclasses/RKCollectionContainer.h"
#include "src/app/tests/atlclasses/ServiceObjectFixture.h"
#include "web/JsonReader.h"
#include "win32/TextConv.h"

namespace {

// The tests drive the list through its IRKCollection interface and compare its whole contents
// after a call, not just the element touched. CollectionElements turns the list into texts that
// show type, value and order together, and CollectionRefusal turns the thread's error information
// into a number. Tests that need several starting states make a list for each case, the others use
// the fixture's own. The last two tests reach the same class from outside, by ProgID and by calls
// by name, and for that they fill the object map first.
class RKCollectionObject : public ServiceObjectTest {
 protected:
  // The container starts with no reference, so the one this pointer adds is the first and
  // releasing it destroys the list. Gtest makes a new fixture for each test, so the list always
  // starts empty.
  _com_ptr_t<IRKCollection> m_list{new CRKCollectionContainer};
};

// The elements as "kind:text" in order.
std::vector<std::string> CollectionElements(IRKCollection* list) {
  std::vector<std::string> elements;
  ULONG count = 0;
  EXPECT_EQ(list->get_Count(&count), S_OK);
  for (ULONG i = 0; i < count; ++i) {
    VARIANT item;
    EXPECT_EQ(list->get_Item(_variant_t(LONG(i)), &item), S_OK) << i;
    VARIANT text;
    // Converts into a second variant so that the element's own type stays readable: a text "a"
    // gives "8:a", the long 7 gives "3:7" and the double 2.5 gives "5:2.5". A value that cannot
    // become text shows as "?" after its type.
    const bool hasText = SUCCEEDED(VariantChangeType(&text, &item, 0, VT_BSTR));
    elements.push_back(std::to_string(item.vt) + ":" + (hasText ? plat::ToUtf8(text.Text().view()) : "?"));
  }
  return elements;
}

std::u16string CollectionJSON(IRKCollection* list) {
  BSTR json = nullptr;
  EXPECT_EQ(list->GetJSON(&json), S_OK);
  return ServiceObjectTake(json);
}

// The number a refusal's error information shows ("[45101] '...'"), 0 without one.
DWORD CollectionRefusal() {
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands the error object over and clears it from the thread, so a second call
  // straight after this one would give 0.
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return 0;
  BSTR text = nullptr;
  info->GetDescription(&text);
  GUID guid = GUID_NULL;
  info->GetGUID(&guid);
  DWORD help = 0;
  info->GetHelpContext(&help);
  info->Release();
  const std::u16string description = ServiceObjectTake(text);
  // Checked for each refusal that carries error information, whatever its number: it must name the
  // list's interface as its source and point to the same help context.
  EXPECT_EQ(guid, IID_IRKCollection) << plat::ToUtf8(description);
  EXPECT_EQ(help, 46000u) << plat::ToUtf8(description);
  // Error information without a leading number gives 1, which equals neither "none" nor an
  // expected code, so the comparison in the caller fails visibly.
  if (description.size() < 3 || description[0] != u'[') return 1;
  // With the bracket dropped, "45101] ..." is left, and stoul reads the digits and stops at the
  // closing bracket.
  return static_cast<DWORD>(std::stoul(plat::ToUtf8(description.substr(1))));
}

// Each case starts from the list "a", "b", "c" (or an empty one), runs one
// member and leaves the list as given; a refused position changes nothing.
TEST_F(RKCollectionObject, PositionsCountFromZeroAndOutsideOnesAreRefusedWithoutAChange) {
  // A position can fail in two ways. 3 is a valid unsigned number but lies outside a list of
  // three, so it gives E_FAIL with 45101; -1 cannot become an unsigned number at all, so it gives
  // the conversion's DISP_E_OVERFLOW and no error information. Insert allows one position more
  // than the other members, the one equal to Count.
  struct Case {
    const char* what;
    bool empty;
    std::function<HRESULT(IRKCollection*)> call;
    HRESULT result;
    DWORD refusal;  // 0: no error information
    std::vector<std::string> after;
  };
  const std::vector<std::string> abc = {"8:a", "8:b", "8:c"};
  auto at = [](LONG i) { return _variant_t(i); };
  // Captured by reference in the table, so it has to live as long as the cases. The table judges
  // only the result of a read; the values read are checked after the loop.
  VARIANT read;
  const Case cases[] = {
      {"Item 0", false, [&](IRKCollection* l) { return l->get_Item(at(0), &read); }, S_OK, 0, abc},
      {"Item 2 as a text", false, [&](IRKCollection* l) { return l->get_Item(_variant_t(u"2"), &read); }, S_OK, 0, abc},
      {"Item 3", false, [&](IRKCollection* l) { return l->get_Item(at(3), &read); }, E_FAIL, 45101, abc},
      {"Item -1", false, [&](IRKCollection* l) { return l->get_Item(at(-1), &read); }, DISP_E_OVERFLOW, 0, abc},
      {"Item of a word", false, [&](IRKCollection* l) { return l->get_Item(_variant_t(u"two"), &read); },
       DISP_E_TYPEMISMATCH, 0, abc},
      {"Insert at 0", false, [&](IRKCollection* l) { return l->Insert(at(0), _variant_t(u"z")); }, S_OK, 0,
       {"8:z", "8:a", "8:b", "8:c"}},
      {"Insert at 1", false, [&](IRKCollection* l) { return l->Insert(at(1), _variant_t(LONG(7))); }, S_OK, 0,
       {"8:a", "3:7", "8:b", "8:c"}},
      {"Insert at Count appends", false, [&](IRKCollection* l) { return l->Insert(at(3), _variant_t(u"z")); }, S_OK,
       0, {"8:a", "8:b", "8:c", "8:z"}},
      {"Insert at Count + 1", false, [&](IRKCollection* l) { return l->Insert(at(4), _variant_t(u"z")); }, E_FAIL,
       45101, abc},
      {"Insert at 0 of an empty list", true, [&](IRKCollection* l) { return l->Insert(at(0), _variant_t(u"z")); },
       S_OK, 0, {"8:z"}},
      {"Remove 1", false, [&](IRKCollection* l) { return l->Remove(at(1)); }, S_OK, 0, {"8:a", "8:c"}},
      {"Remove 3", false, [&](IRKCollection* l) { return l->Remove(at(3)); }, E_FAIL, 45101, abc},
      {"Remove -1", false, [&](IRKCollection* l) { return l->Remove(at(-1)); }, DISP_E_OVERFLOW, 0, abc},
      {"Remove on an empty list", true, [&](IRKCollection* l) { return l->Remove(at(0)); }, E_FAIL, 45101, {}},
      {"Item put 2", false, [&](IRKCollection* l) { return l->put_Item(at(2), _variant_t(2.5)); }, S_OK, 0,
       {"8:a", "8:b", "5:2.5"}},
      {"Item put 3", false, [&](IRKCollection* l) { return l->put_Item(at(3), _variant_t(2.5)); }, E_FAIL, 45101,
       abc},
      {"Clear", false, [&](IRKCollection* l) { return l->Clear(); }, S_OK, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new list for each case, so that an insertion or a removal does not reach the next one.
    _com_ptr_t<IRKCollection> list(new CRKCollectionContainer);
    if (!c.empty) {
      for (const char16_t* t : {u"a", u"b", u"c"}) ASSERT_EQ(list->Add(_variant_t(t)), S_OK);
    }
    // Clears what an earlier call may have left, so that the refusal read below belongs to this
    // case. It is also read before the elements are listed, because listing them makes further
    // calls on the list.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(c.call(list), c.result);
    EXPECT_EQ(CollectionRefusal(), c.refusal);
    EXPECT_EQ(CollectionElements(list), c.after);
  }
  // The elements read are the ones at those positions.
  _com_ptr_t<IRKCollection> list(new CRKCollectionContainer);
  for (const char16_t* t : {u"a", u"b", u"c"}) ASSERT_EQ(list->Add(_variant_t(t)), S_OK);
  for (LONG i = 0; i < 3; ++i) {
    ASSERT_EQ(list->get_Item(at(i), &read), S_OK);
    // Position 0 must give "a", 1 "b" and 2 "c".
    EXPECT_EQ(std::u16string(read.Text().view()), std::u16string(1, char16_t(u'a' + i)));
  }
  // A null out pointer is refused.
  EXPECT_EQ(list->get_Count(nullptr), E_POINTER);
  EXPECT_EQ(list->get_Item(at(0), nullptr), E_POINTER);
  EXPECT_EQ(list->__NewEnum(nullptr), E_POINTER);
  // GetJSON answers a null pointer with E_INVALIDARG, where the three members above give
  // E_POINTER.
  EXPECT_EQ(list->GetJSON(nullptr), E_INVALIDARG);
}

TEST_F(RKCollectionObject, ElementsAreCopiesAndAReferenceIsKeptAsTheValueItPointsTo) {
  BSTR text = SysAllocString(u"kept");
  LONG number = 1;
  ASSERT_EQ(m_list->Add(_variant_t::ByRef(VT_BSTR, &text)), S_OK);
  // The position is itself a reference to number, which is 1 here. The list holds one element, so
  // 1 equals Count and the text is appended.
  ASSERT_EQ(m_list->Insert(_variant_t::ByRef(VT_I4, &number), _variant_t(u"at the end")), S_OK)
      << "a position by reference is read too";
  ASSERT_EQ(m_list->Insert(_variant_t(LONG(0)), _variant_t::ByRef(VT_I4, &number)), S_OK);
  // Both variables change after they were added. A list that had kept their addresses would now
  // show "changed" and 6, and the types would carry the by-reference bit: 16387 instead of 3 for
  // the number.
  SysFreeString(text);
  text = SysAllocString(u"changed");
  number = 6;
  EXPECT_EQ(CollectionElements(m_list), (std::vector<std::string>{"3:1", "8:kept", "8:at the end"}));
  SysFreeString(text);
  // An element read out is a copy.
  VARIANT item;
  ASSERT_EQ(m_list->get_Item(_variant_t(LONG(1)), &item), S_OK);
  // Changes only the variant that was read out; reading the position again must still give the
  // stored text.
  item.SetText(u"edited");
  ASSERT_EQ(m_list->get_Item(_variant_t(LONG(1)), &item), S_OK);
  EXPECT_EQ(item.Text(), u"kept");
}

// The list holds one reference of an object while it is an element, and
// lets it go when it is removed, replaced or cleared, or the list goes.
TEST_F(RKCollectionObject, AnObjectIsHeldWhileItIsAnElementAndLetGoAfterwards) {
  // Held by a plain pointer with one reference of the test's own, so that no smart pointer changes
  // the count unnoticed. A list serves as the object because it is at hand and its Release returns
  // the count.
  IRKCollection* object = new CRKCollectionContainer;
  object->AddRef();
  // AddRef followed by Release leaves the count as it was, and what Release returns is that count.
  auto references = [&] {
    object->AddRef();
    return object->Release();
  };
  const ULONG own = references();
  const _variant_t element(static_cast<IDispatch*>(object));
  ASSERT_EQ(references(), own + 1);
  struct Case {
    const char* what;
    std::function<HRESULT(IRKCollection*)> let;
    // Set where the case has already released the list's only reference. The pointer is dead then,
    // and the loop must not release it again.
    bool listGone = false;
  };
  const Case cases[] = {
      {"cleared", [](IRKCollection* l) { return l->Clear(); }},
      {"removed", [](IRKCollection* l) { return l->Remove(_variant_t(LONG(1))); }},
      {"replaced", [](IRKCollection* l) { return l->put_Item(_variant_t(LONG(1)), _variant_t(u"text")); }},
      {"the list released",
       [](IRKCollection* l) {
         l->Release();
         return S_OK;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IRKCollection* list = new CRKCollectionContainer;
    list->AddRef();
    // The text takes position 0, so the object is at position 1, where the removing and replacing
    // cases look for it.
    ASSERT_EQ(list->Add(_variant_t(u"first")), S_OK);
    ASSERT_EQ(list->Add(element), S_OK);
    // One reference belongs to the test, one to the element variant and one to the list, and
    // reading the element out adds another until that variant is cleared. After the case has run,
    // the list's share must be gone, which leaves own + 1.
    EXPECT_EQ(references(), own + 2);
    VARIANT read;
    ASSERT_EQ(list->get_Item(_variant_t(LONG(1)), &read), S_OK);
    EXPECT_EQ(read.vt, VT_DISPATCH);
    EXPECT_EQ(references(), own + 3);
    read.Clear();
    ASSERT_EQ(c.let(list), S_OK);
    EXPECT_EQ(references(), own + 1);
    if (!c.listGone) list->Release();
  }
  // Gives up the test's own reference. The element variant still holds one, so the object goes
  // when that variant does.
  object->Release();
}

TEST_F(RKCollectionObject, TheEnumeratorVisitsCopiesOfTheElementsInOrder) {
  // The texts are out of alphabetical order, so that visiting them as "cab" shows the order of
  // adding and not a sorted one.
  for (const char16_t* t : {u"c", u"a", u"b"}) ASSERT_EQ(m_list->Add(_variant_t(t)), S_OK);
  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(m_list->__NewEnum(&unknown), S_OK);
  _com_ptr_t<IEnumVARIANT> elements(unknown);
  ASSERT_TRUE(elements);
  // Later changes of the list do not reach an enumerator made before.
  ASSERT_EQ(m_list->Clear(), S_OK);
  std::u16string visited;
  VARIANT element;
  ULONG fetched = 0;
  while (elements->Next(1, &element, &fetched) == S_OK && fetched == 1) visited += element.Text().view();
  EXPECT_EQ(visited, u"cab");
}

// The lines of the text, elements with no text left out.
TEST_F(RKCollectionObject, TheJSONTextHasOneElementALineAndLeavesOutValuesWithoutText) {
  // An empty list still writes the line breaks that surround the elements, hence the empty line
  // between the brackets.
  EXPECT_EQ(CollectionJSON(m_list), u"[\r\n\r\n]\r\n");
  ASSERT_EQ(m_list->Add(_variant_t(u"a")), S_OK);
  ASSERT_EQ(m_list->Add(_variant_t(LONG(1))), S_OK);
  // A number is written as a quoted text, so the result is always an array of texts, the only form
  // that SetJSON takes.
  EXPECT_EQ(CollectionJSON(m_list), u"[\r\n\"a\",\r\n\"1\"\r\n]\r\n");
  // An object without a default value, null and an array have no text; a
  // truth value is the platform's number for it.
  _com_ptr_t<IRKCollection> inner(new CRKCollectionContainer);
  // The object goes to the front, so leaving it out must not leave a comma or an empty line before
  // the first text.
  ASSERT_EQ(m_list->Insert(_variant_t(LONG(0)), _variant_t(static_cast<IDispatch*>(inner.GetInterfacePtr()))), S_OK);
  ASSERT_EQ(m_list->Add(_variant_t::Null()), S_OK);
  VARIANT array;
  array.AttachArray(SafeArrayCreateVector(VT_VARIANT, 0, 1));
  ASSERT_EQ(m_list->Add(array), S_OK);
  // True is stored as -1 in a variant, and that number is what its text shows.
  ASSERT_EQ(m_list->Add(_variant_t(true)), S_OK);
  ULONG count = 0;
  ASSERT_EQ(m_list->get_Count(&count), S_OK);
  EXPECT_EQ(count, 6u);
  // Of the six elements only "a", 1 and true have a text. Separators stand between written
  // elements only, so the null and the array in the middle leave no trace.
  EXPECT_EQ(CollectionJSON(m_list), u"[\r\n\"a\",\r\n\"1\",\r\n\"-1\"\r\n]\r\n");
}

// Every text comes back whole through a JSON parser and through SetJSON of
// a new list, which writes the same text again.
TEST_F(RKCollectionObject, TextsWithEveryCharacterJSONEscapesRoundTrip) {
  struct Case {
    const char* what;
    std::u16string text;
  };
  const Case cases[] = {
      {"empty", u""},
      {"quote", u"say \"cheese\""},
      {"backslash", u"C:\\photos\\"},
      {"CR LF", u"line one\r\nline two"},
      {"TAB", u"a\tb"},
      {"U+0001", std::u16string(u"one\u0001") + u"end"},
      {"non-BMP characters", u"camera \U0001F4F7 and \U0001D11E"},
      {"slash and umlauts", u"a/b \u00E4\u00F6\u00FC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _com_ptr_t<IRKCollection> list(new CRKCollectionContainer);
    // Puts the text under test second, so that it also follows a separator.
    ASSERT_EQ(list->Add(_variant_t(u"before")), S_OK);
    ASSERT_EQ(list->Add(_variant_t(CString(c.text.c_str(), static_cast<int>(c.text.size())))), S_OK);
    const std::u16string json = CollectionJSON(list);
    web::JsonValue parsed;
    std::string error;
    // The independent parser comes first: a round trip through the list's own reader alone would
    // not notice a mistake that its writer and reader share.
    ASSERT_TRUE(web::ParseJson(plat::ToUtf8(json), parsed, error)) << error << "\n" << plat::ToUtf8(json);
    ASSERT_EQ(parsed.GetKind(), web::JsonValue::Kind::Array);
    ASSERT_EQ(parsed.Elements().size(), 2u);
    EXPECT_EQ(parsed.Elements()[0].String(), "before");
    EXPECT_EQ(parsed.Elements()[1].String(), plat::ToUtf8(c.text));

    _com_ptr_t<IRKCollection> again(new CRKCollectionContainer);
    // SetJSON takes a BSTR, so the text is copied into an object that owns one and lives until the
    // call is over.
    const _bstr_t given(CString(json.c_str(), static_cast<int>(json.size())));
    ASSERT_EQ(again->SetJSON(const_cast<BSTR>(given.GetString())), S_OK);
    ULONG count = 0;
    ASSERT_EQ(again->get_Count(&count), S_OK);
    ASSERT_EQ(count, 2u);
    VARIANT item;
    ASSERT_EQ(again->get_Item(_variant_t(LONG(1)), &item), S_OK);
    EXPECT_EQ(item.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(item.Text().view()), c.text);
    EXPECT_EQ(CollectionJSON(again), json);
  }
}

// Each case starts from a list that holds an element: the text replaces
// it, or leaves the list empty, and the call succeeds.
TEST_F(RKCollectionObject, SetJSONTakesOnlyAnArrayOfTextsAndSucceedsEitherWay) {
  struct Case {
    const char* what;
    const char16_t* json;
    std::vector<std::string> after;
  };
  // An array is taken whole or not at all: in ["x", 2] the first element would do, yet the number
  // after it leaves the list empty rather than holding "x". A null pointer counts as no text and
  // is no error.
  const Case cases[] = {
      {"an array of two texts", u"[\"x\", \"y\\u00e4\"]", {"8:x", "8:y\u00e4"}},
      {"an empty array", u"[]", {}},
      {"an array holding a number", u"[\"x\", 2]", {}},
      {"an array holding an array", u"[\"x\", [\"y\"]]", {}},
      {"an object of texts", u"{\"a\": \"x\"}", {}},
      {"a lone text", u"\"x\"", {}},
      {"text that is no JSON", u"[\"x\"", {}},
      {"nothing", u"", {}},
      {"no text at all", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one list, so this adds to whatever the case before left. SetJSON must drop
    // all of it, and the element makes sure there is something to drop even after a case that
    // ended empty.
    ASSERT_EQ(m_list->Add(_variant_t(u"earlier")), S_OK);
    EXPECT_EQ(m_list->SetJSON(const_cast<BSTR>(c.json)), S_OK);
    EXPECT_EQ(CollectionElements(m_list), c.after);
  }
}

// Scripts make the list by name, in this process; calls by name reach the
// members, the item as the default member.
TEST_F(RKCollectionObject, IsMadeInProcessByItsProgIDAndCalledByName) {
  RKFillObjectMap();
  // The name with a version and the one without must both lead to the same class.
  for (const char16_t* progID : {u"Orvida.RKCollection", u"Orvida.RKCollection.1"}) {
    SCOPED_TRACE(plat::ToUtf8(progID));
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(progID, &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_RKCollection);
    _com_ptr_t<IDispatch> list;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&list)),
              S_OK);
    VARIANT result;
    ASSERT_EQ(CallByName(list, u"Add", DISPATCH_METHOD, {_variant_t(u"x")}, nullptr), S_OK);
    // Arguments are given in the order of the declaration, position before value. The list goes
    // from "x" to 9, "x" here, and the property put after it turns that into 9, "y"; for a put the
    // new value comes last.
    ASSERT_EQ(CallByName(list, u"Insert", DISPATCH_METHOD, {_variant_t(LONG(0)), _variant_t(LONG(9))}, nullptr), S_OK);
    ASSERT_EQ(CallByName(list, u"Item", DISPATCH_PROPERTYPUT, {_variant_t(LONG(1)), _variant_t(u"y")}, nullptr), S_OK);
    ASSERT_EQ(CallByName(list, u"Item", DISPATCH_PROPERTYGET, {_variant_t(LONG(0))}, &result), S_OK);
    EXPECT_EQ(result.lVal, 9);
    ASSERT_EQ(CallByName(list, u"Count", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    // The count arrives as an unsigned long, so it is read from ulVal, while the element 9 keeps
    // the signed type it was stored with.
    EXPECT_EQ(result.vt, VT_UI4);
    EXPECT_EQ(result.ulVal, 2u);
    ASSERT_EQ(CallByName(list, u"GetJSON", DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(result.Text(), u"[\r\n\"9\",\r\n\"y\"\r\n]\r\n");
  }
}

// What the script prints; its errors.
class CollectionScriptHost : public plat::script::IScriptHost {
 public:
  // Adds no line break of its own: the engine passes on those the script prints, and a trailing
  // semicolon in the script holds one back.
  void OnDebugText(const CString& text) override { printed += plat::ToUtf8(text.GetString()); }
  void OnError(const plat::script::ScriptErrorInfo& error) override {
    errors += std::to_string(error.number) + " line " + std::to_string(error.line) + ": " +
              plat::ToUtf8(error.text.GetString()) + "\n";
  }
  std::string printed, errors;
};

TEST_F(RKCollectionObject, ABasicScriptMakesAListByItsProgIDFillsItAndPrintsItsJSON) {
  RKFillObjectMap();
  _com_ptr_t<ITypeLib> library;
  // A null module stands for the running program, whose type library is handed to the engine
  // before the script runs.
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &library), S_OK);
  CollectionScriptHost host;
  plat::script::Engine engine(&host);
  engine.SetTypeLibrary(library);
  // The list grows to "Ann", 42, gets the quoted text in front, and c(2) then replaces the 42 by
  // "Bob" through the default member. The semicolon after GetJSON stops a second line break, since
  // that text already ends in one. Reading c(3) fails because the last position is 2, and Resume
  // Next lets the script print the start of the message.
  const CString source(
      u"Option Explicit\r\n"
      u"Sub Main\r\n"
      u"  Dim c, again, item\r\n"
      u"  Set c = CreateObject(\"Orvida.RKCollection\")\r\n"
      u"  c.Add \"Ann\"\r\n"
      u"  c.Add 42\r\n"
      u"  c.Insert 0, \"first \"\"quoted\"\"\"\r\n"
      u"  c(2) = \"Bob\"\r\n"
      u"  For Each item In c\r\n"
      u"    Debug.Print item\r\n"
      u"  Next\r\n"
      u"  Debug.Print c.GetJSON();\r\n"
      u"  Set again = CreateObject(\"Orvida.RKCollection.1\")\r\n"
      u"  again.SetJSON c.GetJSON()\r\n"
      u"  Debug.Print again.Count; \" \"; again(0)\r\n"
      u"  On Error Resume Next\r\n"
      u"  item = c(3)\r\n"
      u"  Debug.Print Left(Err.Description, 8)\r\n"
      u"End Sub\r\n");
  // The errors the host collected are shown if the run fails, since the result alone would not
  // name the script line.
  EXPECT_EQ(engine.RunText(source, u"C:\\collection.bas"), S_OK) << host.errors;
  EXPECT_EQ(host.printed,
            "first \"quoted\"\r\nAnn\r\nBob\r\n"
            "[\r\n\"first \\\"quoted\\\"\",\r\n\"Ann\",\r\n\"Bob\"\r\n]\r\n"
            "3 first \"quoted\"\r\n"
            "[45101] \r\n");
  // The refusal of c(3) was handled inside the script, so it must not be reported to the host.
  EXPECT_EQ(host.errors, "");
}

}  // namespace
