// Late binding onto the tests' automation objects: properties, methods,
// optional and out arguments, default members, With, call sites that meet
// objects of two types, and the errors of failed calls (438 naming the
// member, 450, 5, or the object's own error information), the safe arrays
// members give, read as the language's own arrays, and the language's
// arrays members receive as safe arrays (and write back by reference).
#include <gtest/gtest.h>

#include <functional>

#include "support/ScriptRun.h"

namespace {

// The source runs without error and prints the text.
void BindingExpectPrinted(const char* what, const std::u16string& source, ITypeLib* library, IDispatch* application,
                          const char16_t* printed) {
  const scripttest::ScriptOutcome out = scripttest::RunScript(source, library, application);
  // A run can fail without having recorded an error, so the message reads errors[0] when there is
  // one and stays blank otherwise.
  EXPECT_EQ(out.ran, S_OK) << what << ": "
                           << (out.errors.empty() ? ""
                                                  : scripttest::Utf8(out.errors[0].text.str()) + " at " +
                                                        std::to_string(out.errors[0].line));
  EXPECT_EQ(scripttest::Utf8(out.output), scripttest::Utf8(printed)) << what;
}

// One script that is to succeed. The body goes inside Sub Main without a last line break, which
// the test adds. The printed text is the whole output, so a Debug.Print ending in a semicolon
// leaves its last space and no line break.
struct BindingCase {
  const char* what;
  const char16_t* body;
  const char16_t* printed;
};

// The texts count on Value 7 and Text "probe" at the start of each case: Probe + 1 gives 8 because
// the default member yields 7. Scale(3) gives 30 and Scale(3, 2) gives 6, so a factor left out
// counts as 10 and must not arrive as 0. In the case of two types one o.Name meets databases and
// files in turn, so an id kept from the object before would ask for the wrong member.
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
    // The scripts share one probe, and some leave 12, "new" or "with" behind, so both values go
    // back before each case. Other changes, such as the Partner, are not undone.
    app->probe->value = 7;
    app->probe->text = u"probe";
    // Under Option Explicit a body has to Dim its variables, and a name such as Probe that did not
    // resolve would be an error instead of a new empty variable.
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

// Launch is not found and gives 438, while Scale is found but lacks its argument and gives 450;
// both texts end in the member's name. Reject and Fail refuse inside the call: without error
// information the script gets 5, with it the object's own number and text. The last two rows have
// no object to ask, so they fail with 91 for Nothing and 424 for the number 3.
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
    // No script here has an On Error, so the error ends the run. The caller sees DISP_E_EXCEPTION
    // whatever the number was, and the details are in the error list.
    EXPECT_EQ(out.ran, DISP_E_EXCEPTION) << c.what;
    // A second record would mean one failure was reported twice. ASSERT, because the next lines
    // index the list; it leaves the test, so later rows do not run.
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
  // 500 reads of 7 make 3500. The test sets no value, so it counts on a new probe holding 7.
  EXPECT_EQ(scripttest::Utf8(out.output), "3500\r\n");
  EXPECT_EQ(app->probe->reads, 500);
  // If the call site did not keep the id, this would grow with the loop while the printed sum
  // stayed right, so the output alone could not show it.
  EXPECT_EQ(app->probe->lookups, 1);
}

// A member's safe array of each kind the runtime holds reads as an array of
// the language: bounds, indexing, VarType, For Each; the kind of a string
// array with no array behind it is a dynamic array not yet dimensioned.
TEST(LateBinding, SafeArraysFromMembersAreTheLanguagesArrays) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  // A separate probe with its own text, so that "inner" in the output shows the array's element
  // was reached and not the application's probe.
  _com_ptr_t<scripttest::CTestProbe> inner(new scripttest::CTestProbe);
  inner->text = u"inner";
  // Builds a one-dimensional safe array from variants and returns it in a variant. Strings,
  // objects and variants have their own branch below; what is left is read from lVal, which fits
  // VT_I4 but not a kind of another size.
  const auto vector = [](VARTYPE kind, LONG lower, std::vector<VARIANT> items) {
    SAFEARRAY* array = SafeArrayCreateVector(kind, lower, static_cast<ULONG>(items.size()));
    VARIANT held;
    held.AttachArray(array);
    for (LONG i = 0; i < static_cast<LONG>(items.size()); ++i) {
      // SafeArrayPutElement takes an index within the array's bounds, not an offset: with lower 1,
      // items 0 to 2 go to 1 to 3.
      LONG at = lower + i;
      VARIANT& item = items[static_cast<size_t>(i)];
      BSTR text = kind == VT_BSTR ? SysAllocString(item.Text().GetString()) : nullptr;
      // SafeArrayPutElement wants the pointer itself for a BSTR or an interface, but the address
      // of the value for the other kinds.
      void* element = kind == VT_BSTR       ? static_cast<void*>(text)
                      : kind == VT_DISPATCH ? static_cast<void*>(item.pdispVal)
                      : kind == VT_VARIANT  ? static_cast<void*>(&item)
                                            : static_cast<void*>(&item.lVal);
      EXPECT_EQ(SafeArrayPutElement(array, &at, element), S_OK);
      // The array has stored its own copy of the string, so this one is freed. For the other kinds
      // text is null, which SysFreeString accepts.
      SysFreeString(text);
    }
    return held;
  };
  // Each list is a function, so its array is made when its case runs. The strings print True, then
  // 8200 (8192 for an array plus 8 for strings), the bounds 0 and 1, and element 1, b. The numbers
  // print the bounds 1 and 3 and the sum 3 + 5 + 8 = 16.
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
      {"two dimensions",
       [] {
         // A bound is the count and then the lower bound: the first dimension runs from 0 to 1,
         // the second from 1 to 2.
         const SAFEARRAYBOUND bounds[] = {{2, 0}, {2, 1}};
         SAFEARRAY* grid = SafeArrayCreate(VT_I4, 2, bounds);
         // The first index varies fastest in pvData, so 1, 2, 3, 4 land at (0, 1), (1, 1), (0, 2),
         // (1, 2). The script reads (1, 2) as 4 and (0, 1) as 1.
         for (LONG k = 0; k < 4; ++k) static_cast<LONG*>(grid->pvData)[k] = k + 1;
         VARIANT held;
         held.AttachArray(grid);
         return held;
       },
       u"Debug.Print LBound(Probe.List, 2); UBound(Probe.List, 2); Probe.List(1, 2); Probe.List(0, 1)", u"1241\r\n"},
      {"an array in a variant",
       [&] {
         // This local hides the probe of the same name. It becomes element 0 of the outer array,
         // which the script copies to n before indexing it.
         VARIANT inner = vector(VT_BSTR, 0, {VARIANT(u"in")});
         return vector(VT_VARIANT, 0, {inner, VARIANT(u"out")});
       },
       u"s = Probe.List\r\nn = s(0)\r\nDebug.Print IsArray(n); UBound(n); n(0); s(1)", u"True0inout\r\n"},
      {"no array behind the kind",
       [] {
         VARIANT none;
         // The kind says array but the pointer is null. IsArray still has to be True, For Each
         // makes no pass, so n stays Empty and prints as nothing, and UBound raises 9.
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

// The arrays a script makes reach a member as safe arrays of variants with
// the script's bounds: texts, numbers, variants, objects, arrays in arrays,
// two dimensions, no elements, one not dimensioned (Empty), by value and by
// reference, and as the value a property is set to.
TEST(LateBinding, ArraysOfTheLanguageReachMembersAsSafeArrays) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  // Inspect answers with the element type, the bounds, then type and value of the elements: 3 is a
  // Long, 5 a Double, 8 a string, 9 an object, 11 a Boolean, 12 a variant. The Long array arrives
  // with element type 12 and its unset n(2) as 3:0, yet VarType(n) stays 8195, so the variable
  // keeps its type. With g(i, j) = i * 10 + j, the order -1, 9, 0, 10 shows i changing first. The
  // nested case starts at level 1 and its loop adds 59, so level 60 passes and level 61 gives 28.
  const struct {
    const char* what;
    const char16_t* body;
    const char16_t* printed;
  } cases[] = {
      {"texts", u"Debug.Print Probe.Inspect(Array(\"a\", \"b\"))", u"array 12 (0 to 1) {8:a 8:b}\r\n"},
      {"a typed array of numbers from 1, by reference",
       u"Dim n(1 To 3) As Long\r\nn(1) = 3: n(3) = 8\r\nDebug.Print Probe.Inspect(n)\r\nDebug.Print VarType(n); n(3)",
       u"array 12 (1 to 3) {3:3 3:0 3:8}\r\n81958\r\n"},
      {"variants", u"Debug.Print Probe.Inspect(Array(CLng(1), \"two\", 2.5, True, Empty))",
       u"array 12 (0 to 4) {3:1 8:two 5:2.5 11:-1 Empty}\r\n"},
      {"objects and Nothing",
       u"Dim o(1) As Object\r\nSet o(0) = Probe\r\nDebug.Print Probe.Inspect(o); \" \"; Probe.Inspect(Array(Nothing))",
       u"array 12 (0 to 1) {9:probe 9:Nothing} array 12 (0 to 0) {9:Nothing}\r\n"},
      {"arrays in arrays", u"Debug.Print Probe.Inspect(Array(\"x\", Array(\"y\", Array()), \"z\"))",
       u"array 12 (0 to 2) {8:x array 12 (0 to 1) {8:y array 12 (0 to -1) {}} 8:z}\r\n"},
      {"two dimensions, the first index fastest",
       u"Dim g(1, -1 To 1), i, j\r\nFor i = 0 To 1\r\nFor j = -1 To 1\r\ng(i, j) = i * 10 + j\r\nNext\r\nNext\r\n"
       u"Debug.Print Probe.Inspect(g)",
       u"array 12 (0 to 1, -1 to 1) {3:-1 3:9 3:0 3:10 3:1 3:11}\r\n"},
      {"no elements", u"Debug.Print Probe.Inspect(Array())", u"array 12 (0 to -1) {}\r\n"},
      {"60 arrays in one another, and one more (28)",
       u"Dim a, i, t\r\na = Array()\r\nFor i = 2 To 60\r\na = Array(a)\r\nNext\r\nOn Error Resume Next\r\n"
       u"t = Probe.Inspect(a)\r\nDebug.Print Err.Number; Len(t) > 0\r\nt = Probe.Inspect(Array(a))\r\nDebug.Print Err.Number",
       u"0True\r\n28\r\n"},
      {"not dimensioned", u"Dim u()\r\nDebug.Print Probe.Inspect(u); \" \"; Probe.Inspect((u))", u"Empty Empty\r\n"},
      {"a variable in parentheses, by value", u"Dim v\r\nv = Array(\"p\")\r\nDebug.Print Probe.Inspect((v))",
       u"array 12 (0 to 0) {8:p}\r\n"},
      {"a property set to an array and read back",
       u"Probe.List = Array(\"p\", 2)\r\nDebug.Print Probe.Inspect(Probe.List); UBound(Probe.List)",
       u"array 12 (0 to 1) {8:p 3:2}1\r\n"},
  };
  for (const auto& c : cases) {
    const std::u16string source = std::u16string(u"Sub Main\r\n") + c.body + u"\r\nEnd Sub\r\n";
    BindingExpectPrinted(c.what, source, classes.Library(), app, c.printed);
  }
  // This looks at what the last case left in the list, so a case added after it must not set
  // Probe.List.
  EXPECT_EQ(app->probe->list.vt, VT_ARRAY | VT_VARIANT) << "the property got a safe array";
  app->probe->list.Clear();
}

// A member that changes the array a variable hands it by reference: the
// change comes back into the variable (in place, new bounds, arrays in it),
// a typed array keeps its type, a fixed one refuses new bounds (10), an
// array variable refuses a value that is no array (13) and takes Empty as
// not dimensioned, a variant takes whatever the member left; through a
// procedure's reference and a module's variable too. Nothing comes back
// when the member leaves the array as it was.
TEST(LateBinding, AMemberChangesAnArrayPassedByReference) {
  scripttest::ScriptTestClasses classes;
  _com_ptr_t<scripttest::CTestApplication> app(new scripttest::CTestApplication);
  // The first argument of Change picks what the member does: 0 leaves the array, 1 writes
  // "changed" to the first element, 2 gives a new array 1 to 3 of x, y, z, 3 gives the number 42,
  // 4 gives Empty, and 5 puts an array into the first element. The refused cases also show the old
  // array is intact: 102kept is error 10, upper bound 2 and f(0), and 131 is error 13 and upper
  // bound 1.
  const struct {
    const char* what;
    const char16_t* body;
    const char16_t* printed;
  } cases[] = {
      {"left as it was",
       u"Dim a(1 To 2) As String\r\na(1) = \"a\"\r\nProbe.Change 0, a\r\n"
       u"Debug.Print a(1); VarType(a); LBound(a)",
       u"a82001\r\n"},
      {"an element changed in a typed array",
       u"Dim a(1 To 2) As String\r\na(2) = \"b\"\r\nProbe.Change 1, a\r\nDebug.Print a(1); a(2); VarType(a)",
       u"changedb8200\r\n"},
      {"an element of two dimensions",
       u"Dim g(1, 1)\r\ng(1, 1) = 4\r\nProbe.Change 1, g\r\nDebug.Print g(0, 0); g(1, 1)",
       u"changed4\r\n"},
      {"new bounds for a dynamic array",
       u"Dim d()\r\nReDim d(5)\r\nProbe.Change 2, d\r\nDebug.Print LBound(d); UBound(d); d(1); d(3); VarType(d(2))",
       u"13xz8\r\n"},
      {"new bounds for an array not dimensioned", u"Dim d()\r\nProbe.Change 2, d\r\nDebug.Print UBound(d); d(2)",
       u"3y\r\n"},
      {"new bounds refused by a fixed array",
       u"Dim f(2)\r\nf(0) = \"kept\"\r\nOn Error Resume Next\r\nProbe.Change 2, f\r\n"
       u"Debug.Print Err.Number; UBound(f); f(0)",
       u"102kept\r\n"},
      {"an array in the array",
       u"Dim v, w\r\nv = Array(\"a\", \"b\")\r\nProbe.Change 5, v\r\nw = v(0)\r\n"
       u"Debug.Print UBound(w); w(1); v(1)",
       u"12b\r\n"},
      {"a number into a variant", u"Dim v\r\nv = Array(1)\r\nProbe.Change 3, v\r\nDebug.Print IsArray(v); v",
       u"False42\r\n"},
      {"a number refused by an array variable",
       u"Dim d()\r\nReDim d(1)\r\nOn Error Resume Next\r\nProbe.Change 3, d\r\nDebug.Print Err.Number; UBound(d)",
       u"131\r\n"},
      {"Empty into an array variable",
       u"Dim d()\r\nReDim d(3)\r\nProbe.Change 4, d\r\nOn Error Resume Next\r\nn = UBound(d)\r\n"
       u"Debug.Print IsArray(d); Err.Number",
       u"True9\r\n"},
      {"Empty into a variant", u"Dim v\r\nv = Array(1)\r\nProbe.Change 4, v\r\nDebug.Print IsEmpty(v)", u"True\r\n"},
      {"through a procedure's reference", u"Dim d()\r\nFill d\r\nDebug.Print UBound(d); d(3)", u"3z\r\n"},
      {"a module's variable", u"ReDim m(0)\r\nProbe.Change 2, m\r\nDebug.Print UBound(m); m(1)", u"3x\r\n"},
  };
  for (const auto& c : cases) {
    // The sources all carry the module's array m and Fill, whether the body uses them or not.
    // Fill's x is by reference, as no ByVal says otherwise, so the member's new array has to
    // travel through x into d. A body must not declare n again.
    const std::u16string source = std::u16string(u"Dim m()\r\nSub Fill(x)\r\nProbe.Change 2, x\r\nEnd Sub\r\n"
                                                 u"Sub Main\r\nDim n\r\n") +
                                  c.body + u"\r\nEnd Sub\r\n";
    BindingExpectPrinted(c.what, source, classes.Library(), app, c.printed);
  }
}

}  // namespace
