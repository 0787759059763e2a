// Late binding onto the tests' automation objects: properties, methods,
// optional and out arguments, default members, With, call sites that meet
// objects of two types, and the errors of failed calls (438 naming the
// member, 450, 5, or the object's own error information), and the safe
// arrays members give, read as the language's own arrays.
#include <gtest/gtest.h>

#include <functional>

#include "support/ScriptRun.h"

namespace {

// The source runs without error and prints the text.
void BindingExpectPrinted(const char* what, const std::u16string& source, ITypeLib* library, IDispatch* application,
                          const char16_t* printed) {
  const scripttest::ScriptOutcome out = scripttest::RunScript(source, library, application);
  EXPECT_EQ(out.ran, S_OK) << what << ": "
                           << (out.errors.empty() ? ""
                                                  : scripttest::Utf8(out.errors[0].text.str()) + " at " +
                                                        std::to_string(out.errors[0].line));
  EXPECT_EQ(scripttest::Utf8(out.output), scripttest::Utf8(printed)) << what;
}

struct BindingCase {
  const char* what;
  const char16_t* body;
  const char16_t* printed;
};

const BindingCase kBindingCases[] = {
    {"properties and the default member", u"Debug.Print Probe.Value; \" \"; Probe; \" \"; Probe.Text; \" \"; Probe + 1",
     u"7 7 probe 8\r\n"},
    {"property puts", u"Probe.Value = 12\r\nProbe.Text = \"new\"\r\nDebug.Print Probe.Value; Probe.Text", u"12new\r\n"},
    {"optional arguments left out, by place and in the middle",
     u"Debug.Print Probe.Describe(); \" \"; Probe.Describe(1); \" \"; Probe.Describe(, \"b\"); \" \"; Probe.Scale(3); "
     u"\" \"; Probe.Scale(3, 2)",
     u"-,- 1,- -,b 30 6\r\n"},
    {"out arguments come back into the variables",
     u"Dim head, rest\r\nProbe.Split \"ab cde\", head, rest\r\nDebug.Print head; rest", u"ab3\r\n"},
    {"a member of what a member gives, and With",
     u"Debug.Print Probe.Child.Text\r\nWith Probe\r\n.Text = \"with\"\r\nDebug.Print .Text; .Value\r\nEnd With",
     u"probe\r\nwith7\r\n"},
    {"one call site, objects of two types with other ids for the name",
     u"Dim o\r\nFor Each o In Array(Application.Database, Files(1), Application.Database, Files(2))\r\nDebug.Print "
     u"o.Name; \" \";\r\nNext",
     u"Pictures a.jpg Pictures b.jpg "},
    {"For Each over an object's enumerator",
     u"Dim f\r\nFor Each f In Files\r\nDebug.Print f.Name; f.Id; \" \";\r\nNext\r\nDebug.Print Files.Count",
     u"a.jpg1 b.jpg2 2\r\n"},
    {"a property set by reference",
     u"Dim c\r\nSet c = Probe.Child\r\nc.Text = \"partner\"\r\nSet Probe.Partner = c\r\nDebug.Print "
     u"Probe.Partner.Text; Probe.Partner Is c",
     u"partnerTrue\r\n"},
    {"Set, Is and Nothing",
     u"Dim a, b\r\nSet a = Probe\r\nSet b = Probe\r\nDebug.Print a Is b; a Is Nothing; TypeName(a)\r\nSet a = "
     u"Nothing\r\nDebug.Print a Is Nothing",
     u"TrueFalseProbe\r\nTrue\r\n"},
    {"the object's own error under On Error Resume Next",
     u"On Error Resume Next\r\nProbe.Fail 45001\r\nDebug.Print Err.Number; \" \"; Err.Description",
     u"45001 The probe refused with 45001\r\n"},
};

TEST(LateBinding, MembersOfTheTestObjects) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  for (const BindingCase& c : kBindingCases) {
    app->probe->value = 7;
    app->probe->text = u"probe";
    const std::u16string source = std::u16string(u"Option Explicit\r\nSub Main\r\n") + c.body + u"\r\nEnd Sub\r\n";
    BindingExpectPrinted(c.what, source, classes.Library(), app, c.printed);
  }
}

struct CallErrorCase {
  const char* what;
  const char16_t* statement;
  LONG number;
  const char* text;
};

const CallErrorCase kCallErrors[] = {
    {"a member the object lacks", u"Probe.Launch 1", 438, "Object doesn't support this property or method: 'Launch'"},
    {"a required argument left out", u"Debug.Print Probe.Scale()", 450,
     "Wrong number of arguments or invalid property assignment: 'Scale'"},
    {"an argument that does not convert", u"Debug.Print Probe.Scale(\"many\")", 13, "Type mismatch"},
    {"a refusal without error information", u"Probe.Reject 1", 5, "Invalid procedure call or argument"},
    {"the object's error information", u"Probe.Fail 45001", 45001, "The probe refused with 45001"},
    {"a member of Nothing", u"Dim o\r\nSet o = Nothing\r\no.Text = 1", 91,
     "Object variable or With block variable not set"},
    {"a member of a number", u"Dim o\r\no = 3\r\no.Text = 1", 424, "Object required"},
};

TEST(LateBinding, FailedCallsGiveTheirErrors) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  for (const CallErrorCase& c : kCallErrors) {
    const std::u16string source = std::u16string(u"Sub Main\r\n") + c.statement + u"\r\nEnd Sub\r\n";
    const scripttest::ScriptOutcome out = scripttest::RunScript(source, classes.Library(), app);
    EXPECT_EQ(out.ran, DISP_E_EXCEPTION) << c.what;
    ASSERT_EQ(out.errors.size(), 1u) << c.what;
    EXPECT_EQ(out.errors[0].number, c.number) << c.what;
    EXPECT_EQ(scripttest::Utf8(out.errors[0].text.str()), c.text) << c.what;
  }
}

TEST(LateBinding, CallSitesKeepTheirIdsAcrossCalls) {
  // The property read of a loop asks for the name once, and reads 500 times.
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  const scripttest::ScriptOutcome out = scripttest::RunScript(
      u"Sub Main\r\nDim i, p, s\r\nSet p = Probe\r\nFor i = 1 To 500\r\ns = s + p.Value\r\nNext\r\nDebug.Print "
      u"s\r\nEnd Sub\r\n",
      classes.Library(), app);
  EXPECT_EQ(out.ran, S_OK);
  EXPECT_EQ(scripttest::Utf8(out.output), "3500\r\n");
  EXPECT_EQ(app->probe->reads, 500);
  EXPECT_EQ(app->probe->lookups, 1);
}

// A member's safe array of each kind the runtime holds reads as an array of
// the language: bounds, indexing, VarType, For Each; the kind of a string
// array with no array behind it is a dynamic array not yet dimensioned.
TEST(LateBinding, SafeArraysFromMembersAreTheLanguagesArrays) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  _com_ptr_t<scripttest::CTestProbe> inner(new scripttest::CTestProbe);
  inner->text = u"inner";
  const auto vector = [](VARTYPE kind, LONG lower, std::vector<VARIANT> items) {
    SAFEARRAY* array = SafeArrayCreateVector(kind, lower, static_cast<ULONG>(items.size()));
    VARIANT held;
    held.AttachArray(array);
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
      LONG at = lower + i;
      VARIANT& item = items[static_cast<size_t>(i)];
      BSTR text = kind == VT_BSTR ? SysAllocString(item.Text().GetString()) : nullptr;
      void* element = kind == VT_BSTR       ? static_cast<void*>(text)
                      : kind == VT_DISPATCH ? static_cast<void*>(item.pdispVal)
                      : kind == VT_VARIANT  ? static_cast<void*>(&item)
                                            : static_cast<void*>(&item.lVal);
      EXPECT_EQ(SafeArrayPutElement(array, &at, element), S_OK);
      SysFreeString(text);
    }
    return held;
  };
  const struct {
    const char* what;
    std::function<VARIANT()> list;
    const char16_t* body;
    const char16_t* printed;
  } cases[] = {
      {"strings", [&] { return vector(VT_BSTR, 0, {VARIANT(u"C:\\a.tif"), VARIANT(u"b")}); },
       u"Debug.Print IsArray(Probe.List); VarType(Probe.List); LBound(Probe.List); UBound(Probe.List); Probe.List(1)\r\n"
       u"For Each s In Probe.List\r\nDebug.Print s; \" \";\r\nNext",
       u"True820001b\r\nC:\\a.tif b "},
      {"numbers from 1", [&] { return vector(VT_I4, 1, {VARIANT(LONG(3)), VARIANT(LONG(5)), VARIANT(LONG(8))}); },
       u"For Each s In Probe.List\r\nn = n + s\r\nNext\r\nDebug.Print LBound(Probe.List); UBound(Probe.List); n",
       u"1316\r\n"},
      {"variants", [&] { return vector(VT_VARIANT, 0, {VARIANT(u"x"), VARIANT(2.5)}); },
       u"For Each s In Probe.List\r\nDebug.Print TypeName(s); \" \";\r\nNext", u"String Double "},
      {"objects", [&] { return vector(VT_DISPATCH, 0, {VARIANT(static_cast<IDispatch*>(inner.GetInterfacePtr()))}); },
       u"For Each s In Probe.List\r\nDebug.Print s.Text\r\nNext", u"inner\r\n"},
      {"no array behind the kind",
       [] {
         VARIANT none;
         none.vt = VT_ARRAY | VT_BSTR;
         none.parray = nullptr;
         return none;
       },
       u"For Each s In Probe.List\r\nn = n + 1\r\nNext\r\nDebug.Print IsArray(Probe.List); n\r\n"
       u"On Error Resume Next\r\nn = UBound(Probe.List)\r\nDebug.Print Err.Number",
       u"True\r\n9\r\n"},
  };
  for (const auto& c : cases) {
    app->probe->list = c.list();
    const std::u16string source = std::u16string(u"Sub Main\r\nDim s, n\r\n") + c.body + u"\r\nEnd Sub\r\n";
    BindingExpectPrinted(c.what, source, classes.Library(), app, c.printed);
  }
  app->probe->list.Clear();
}

}  // namespace
