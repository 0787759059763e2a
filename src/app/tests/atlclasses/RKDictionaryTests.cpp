// The dictionary: keys of every kind in one total order (found again and
// listed once whatever the insertion order), copies on put, the key list
// and enumeration, the JSON text read back by a JSON parser, filling from
// JSON, and making the object by its ProgID in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "com/Connect.h"
#include "src/app/atlclasses/OrvidaObjectMap.h"
#include "src/app/atlclasses/RKDictionary.h"
#include "src/app/tests/atlclasses/ServiceObjectFixture.h"
#include "web/JsonReader.h"
#include "win32/TextConv.h"

namespace {

class RKDictionaryObject : public ServiceObjectTest {
 protected:
  _com_ptr_t<IRKDictionary> m_dict{new CRKDictionary};
};

// The keys as "kind:text" in the dictionary's order.
std::vector<std::string> DictionaryKeys(IRKDictionary* dict) {
  std::vector<std::string> keys;
  VARIANT array;
  EXPECT_EQ(dict->get_Keys(&array), S_OK);
  EXPECT_EQ(array.vt, VT_ARRAY | VT_VARIANT);
  LONG lo = 1, hi = 0;
  SafeArrayGetLBound(array.parray, 1, &lo);
  SafeArrayGetUBound(array.parray, 1, &hi);
  EXPECT_EQ(lo, 0);
  for (LONG i = lo; i <= hi; ++i) {
    VARIANT key;
    SafeArrayGetElement(array.parray, &i, &key);
    VARIANT text;
    const bool hasText = SUCCEEDED(VariantChangeType(&text, &key, 0, VT_BSTR));
    keys.push_back(std::to_string(key.vt) + ":" + (hasText ? plat::ToUtf8(text.Text().view()) : "?"));
  }
  return keys;
}

std::string DictionaryJSON(IRKDictionary* dict) {
  BSTR json = nullptr;
  EXPECT_EQ(dict->GetJSON(&json), S_OK);
  return plat::ToUtf8(ServiceObjectTake(json));
}

// Every insertion order of keys of several kinds ends in the same order,
// each key found again; a number key equal to another number is the same
// entry, texts differing in case are two, a text "1" and a date 1 are
// entries of their own beside the number 1.
TEST_F(RKDictionaryObject, KeysOfEveryKindAreFoundAgainAndListedOnceInOneOrder) {
  std::vector<VARIANT> keys = {_variant_t(LONG(1)), _variant_t(u"a"), _variant_t(u"b"), _variant_t(2.5),
                               _variant_t(u"A")};
  const std::vector<std::string> expected = {"3:1", "5:2.5", "8:a", "8:A", "8:b"};
  std::vector<size_t> order = {0, 1, 2, 3, 4};
  do {
    ASSERT_EQ(m_dict->Clear(), S_OK);
    for (size_t i : order) ASSERT_EQ(m_dict->put_Item(keys[i], _variant_t(LONG(i))), S_OK);
    ULONG count = 0;
    ASSERT_EQ(m_dict->get_Count(&count), S_OK);
    EXPECT_EQ(count, 5u);
    for (size_t i = 0; i < keys.size(); ++i) {
      VARIANT_BOOL exists = VARIANT_FALSE;
      ASSERT_EQ(m_dict->get_Exists(keys[i], &exists), S_OK);
      EXPECT_EQ(exists, VARIANT_TRUE) << i;
      VARIANT value;
      ASSERT_EQ(m_dict->get_Item(keys[i], &value), S_OK);
      EXPECT_EQ(value.lVal, LONG(i));
    }
    EXPECT_EQ(DictionaryKeys(m_dict), expected);
  } while (std::next_permutation(order.begin(), order.end()));

  // Keys of the other kinds stand apart from these and from each other.
  const VARIANT others[] = {_variant_t::Null(),        _variant_t(u"1"), _variant_t::Of(VT_DATE, 1.0),
                            _variant_t::Of(VT_UI8, 1), _variant_t(1.0),  VARIANT(),
                            _variant_t::Error(7)};
  for (const VARIANT& k : others) ASSERT_EQ(m_dict->put_Item(k, _variant_t(u"other")), S_OK);
  // The unsigned 1 and the real 1.0 are the number 1 again.
  EXPECT_EQ(DictionaryKeys(m_dict),
            (std::vector<std::string>{"1:?", "3:1", "5:2.5",
                                      "7:" + plat::ToUtf8(_variant_t::Of(VT_DATE, 1.0).ToString().view()), "8:1", "8:a",
                                      "8:A", "8:b", "0:", "10:?"}));
  VARIANT one;
  ASSERT_EQ(m_dict->get_Item(_variant_t(LONG(1)), &one), S_OK);
  EXPECT_EQ(one.Text(), u"other");
  ASSERT_EQ(m_dict->Remove(_variant_t(u"A")), S_OK);
  ASSERT_EQ(m_dict->Remove(_variant_t(u"missing")), S_OK);
  VARIANT_BOOL exists = VARIANT_TRUE;
  ASSERT_EQ(m_dict->get_Exists(_variant_t(u"A"), &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_FALSE);
  ASSERT_EQ(m_dict->get_Exists(_variant_t(u"a"), &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_TRUE);
}

TEST_F(RKDictionaryObject, KeysAndValuesAreCopiesTakenOnPut) {
  LONG number = 5;
  CString text(u"before");
  BSTR textValue = SysAllocString(u"kept");
  const VARIANT byRefValue = _variant_t::ByRef(VT_BSTR, &textValue);
  const VARIANT byRefKey = _variant_t::ByRef(VT_I4, &number);
  ASSERT_EQ(m_dict->put_Item(byRefKey, byRefValue), S_OK);
  ASSERT_EQ(m_dict->putref_Item(_variant_t(u"second"), _variant_t(LONG(2))), S_OK);
  SysFreeString(textValue);
  textValue = SysAllocString(u"changed");
  number = 6;
  VARIANT value;
  ASSERT_EQ(m_dict->get_Item(_variant_t(LONG(5)), &value), S_OK);
  EXPECT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(value.Text(), u"kept");
  EXPECT_EQ(DictionaryKeys(m_dict), (std::vector<std::string>{"3:5", "8:second"}));
  SysFreeString(textValue);
  // A value read out is a copy too.
  value.SetText(u"edited");
  ASSERT_EQ(m_dict->get_Item(_variant_t(LONG(5)), &value), S_OK);
  EXPECT_EQ(value.Text(), u"kept");
}

TEST_F(RKDictionaryObject, AMissingKeyIsAnErrorWithItsTextAndAnEmptyDictionaryHasNoKeys) {
  SetErrorInfo(0, nullptr);
  VARIANT value;
  EXPECT_EQ(m_dict->get_Item(_variant_t(u"nothing"), &value), E_FAIL);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  ASSERT_NE(info, nullptr);
  BSTR description = nullptr;
  info->GetDescription(&description);
  DWORD help = 0;
  info->GetHelpContext(&help);
  info->Release();
  EXPECT_EQ(ServiceObjectTake(description).rfind(u"[45100] '", 0), 0u);
  EXPECT_EQ(help, 46000u);
  EXPECT_TRUE(DictionaryKeys(m_dict).empty());
  ULONG count = 7;
  ASSERT_EQ(m_dict->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(DictionaryJSON(m_dict), "{\r\n\r\n}\r\n");
  EXPECT_EQ(m_dict->GetJSON(nullptr), E_INVALIDARG);
}

TEST_F(RKDictionaryObject, TheEnumeratorVisitsCopiesOfTheKeysInOrder) {
  for (const char16_t* k : {u"c", u"a", u"b"}) ASSERT_EQ(m_dict->put_Item(_variant_t(k), _variant_t(LONG(0))), S_OK);
  _com_ptr_t<IUnknown> unknown;
  ASSERT_EQ(m_dict->__NewEnum(&unknown), S_OK);
  _com_ptr_t<IEnumVARIANT> keys(unknown);
  ASSERT_TRUE(keys);
  // Later changes of the dictionary do not reach an enumerator made before.
  ASSERT_EQ(m_dict->Clear(), S_OK);
  std::u16string visited;
  VARIANT key;
  ULONG fetched = 0;
  while (keys->Next(1, &key, &fetched) == S_OK && fetched == 1) visited += key.Text().view();
  EXPECT_EQ(visited, u"abc");
}

// Keys and values with every character JSON must escape come back whole
// through a JSON parser; values without a text are left out, numbers are
// texts.
TEST_F(RKDictionaryObject, TheJSONTextReadsBackThroughAJSONParser) {
  const std::u16string awkward[] = {
      u"quote \" here", u"back\\slash", u"tab\there", u"line\nfeed", std::u16string(u"one\u0001") + u"end", u"cr\r"};
  for (const std::u16string& t : awkward)
    ASSERT_EQ(m_dict->put_Item(_variant_t(t.c_str()), _variant_t(t.c_str())), S_OK);
  ASSERT_EQ(m_dict->put_Item(_variant_t(LONG(42)), _variant_t(2.5)), S_OK);
  VARIANT array;
  array.AttachArray(SafeArrayCreateVector(VT_VARIANT, 0, 1));
  ASSERT_EQ(m_dict->put_Item(_variant_t(u"an array"), array), S_OK);
  ASSERT_EQ(m_dict->put_Item(_variant_t(u"null"), _variant_t::Null()), S_OK);
  const std::string json = DictionaryJSON(m_dict);
  EXPECT_EQ(json.rfind("{\r\n\t\"42\":\"2.5\",\r\n", 0), 0u) << json;
  web::JsonValue parsed;
  std::string error;
  ASSERT_TRUE(web::ParseJson(json, parsed, error)) << error << "\n" << json;
  ASSERT_EQ(parsed.GetKind(), web::JsonValue::Kind::Object);
  std::vector<std::pair<std::string, std::string>> members;
  for (const auto& [name, value] : parsed.Members()) {
    ASSERT_EQ(value.GetKind(), web::JsonValue::Kind::String) << name;
    members.emplace_back(name, value.String());
  }
  std::vector<std::pair<std::string, std::string>> expected = {{"42", "2.5"}};
  for (const std::u16string& t : awkward) expected.emplace_back(plat::ToUtf8(t), plat::ToUtf8(t));
  std::sort(expected.begin() + 1, expected.end());
  std::sort(members.begin() + 1, members.end());
  EXPECT_EQ(members, expected);
}

TEST_F(RKDictionaryObject, SetJSONTakesOnlyAFlatObjectOfTextsAndRoundTrips) {
  struct Case {
    const char* what;
    const char16_t* json;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"an array", u"[\"a\", \"b\"]", {}},
      {"an object with a number", u"{\"a\": \"x\", \"b\": 2}", {}},
      {"a nested object", u"{\"a\": {\"b\": \"c\"}}", {}},
      {"malformed text", u"{\"a\": \"x\"", {}},
      {"nothing", u"", {}},
      {"an object of texts", u"{\"b\": \"2\", \"a\": \"1\", \"A\": \"3\"}", {"8:a", "8:A", "8:b"}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(m_dict->put_Item(_variant_t(u"earlier"), _variant_t(u"entry")), S_OK);
    EXPECT_EQ(m_dict->SetJSON(const_cast<BSTR>(c.json)), S_OK) << c.what;
    EXPECT_EQ(DictionaryKeys(m_dict), c.keys) << c.what;
  }
  EXPECT_EQ(m_dict->SetJSON(nullptr), S_OK);
  EXPECT_TRUE(DictionaryKeys(m_dict).empty());

  // Round trip: the text written is read back into the same entries.
  ASSERT_EQ(m_dict->SetJSON(const_cast<BSTR>(u"{\"k\\\"ey\": \"v\\\\al\\tue\", \"z\": \"\\u0001\"}")), S_OK);
  const std::string first = DictionaryJSON(m_dict);
  const std::u16string text = plat::FromUtf8(first);
  _com_ptr_t<IRKDictionary> again(new CRKDictionary);
  ASSERT_EQ(again->SetJSON(const_cast<BSTR>(text.c_str())), S_OK);
  EXPECT_EQ(DictionaryJSON(again), first);
  VARIANT value;
  ASSERT_EQ(again->get_Item(_variant_t(u"k\"ey"), &value), S_OK);
  EXPECT_EQ(value.Text(), u"v\\al\tue");
}

// Scripts make the dictionary by name, in this process; calls by name reach
// the members, the item as the default member.
TEST_F(RKDictionaryObject, IsMadeInProcessByItsProgIDAndCalledByName) {
  RKFillObjectMap();
  for (const char16_t* progID : {u"Orvida.RKDictionary", u"Orvida.RKDictionary.1"}) {
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(progID, &clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_RKDictionary);
    _com_ptr_t<IDispatch> dict;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&dict)),
              S_OK);
    VARIANT result;
    ASSERT_EQ(CallByName(dict, u"Item", DISPATCH_PROPERTYPUT, {_variant_t(u"key"), _variant_t(LONG(9))}, nullptr),
              S_OK);
    ASSERT_EQ(CallByName(dict, u"Item", DISPATCH_PROPERTYGET, {_variant_t(u"key")}, &result), S_OK);
    EXPECT_EQ(result.lVal, 9);
    ASSERT_EQ(CallByName(dict, u"Count", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_UI4);
    EXPECT_EQ(result.ulVal, 1u);
    ASSERT_EQ(CallByName(dict, u"Keys", DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_EQ(CallByName(dict, u"GetJSON", DISPATCH_METHOD, {}, &result), S_OK);
    EXPECT_EQ(result.Text(), u"{\r\n\t\"key\":\"9\"\r\n}\r\n");
  }
}

}  // namespace
