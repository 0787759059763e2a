// The language as Language.md documents it, one small script per topic with
// what it prints: statements, built-ins, conversions, precedence, On Error,
// ByRef, For Each, arrays; then the run-time faults (each with its number,
// never undefined behaviour) and the syntax errors, which reach the error
// callback with number, text and line while nothing of the source runs.
#include <gtest/gtest.h>

#include "support/ScriptRun.h"

namespace {

// Runs small scripts through an engine and compares what comes back with tables of expected
// results. A row for a working script goes through ConformanceMain, which makes a whole source of
// it, then RunScript, then ConformanceCheck, which wants a clean load, a clean run and the exact
// printed text. Rows for run-time faults load cleanly but must fail in the run with one error;
// rows for syntax errors must fail at load, with no output and no host event. RunScript builds a
// new engine and host for each source, so rows share no state and their order is free.
struct ConformanceCase {
  const char* topic;
  const char16_t* body;  // the statements of Sub Main
  const char16_t* printed;
  const char16_t* after = u"";  // procedures after Main
};

std::u16string ConformanceMain(const char16_t* body, const char16_t* after = u"") {
  return std::u16string(u"Option Explicit\r\nSub Main\r\n") + body + u"\r\nEnd Sub\r\n" + after;
}

// The checks are EXPECTs, so one bad row doesn't stop the rows after it. A message quotes the
// first error only when there is one, since errors[0] of an empty vector must not be touched. When
// the load gives no module, out.ran keeps its initial E_FAIL and the second check fails along with
// the first.
void ConformanceCheck(const ConformanceCase& c, const std::u16string& source) {
  const scripttest::ScriptOutcome out = scripttest::RunScript(source);
  EXPECT_EQ(out.loaded, S_OK) << c.topic << ": "
                              << (out.errors.empty() ? ""
                                                     : scripttest::Utf8(out.errors[0].text.str()) + " at " +
                                                           std::to_string(out.errors[0].line));
  EXPECT_EQ(out.ran, S_OK) << c.topic << ": "
                           << (out.errors.empty() ? ""
                                                  : scripttest::Utf8(out.errors[0].text.str()) + " at " +
                                                        std::to_string(out.errors[0].line));
  EXPECT_EQ(scripttest::Utf8(out.output), scripttest::Utf8(c.printed)) << c.topic;
}

// Items parted by semicolons print with nothing between them, so the expected texts run together:
// "105720" is 10, 5 and 720, and "00.51" is 0, 0.5 and 1. The counter of a For is one step past
// its limit afterwards: 10 To 1 Step -3 collects 10 7 4 1 and leaves i at -2. In the Exit row the
// inner loop adds 1 in each of three rounds, then the Do adds 10 until 33 is above 30; an Exit For
// that left both loops would start the Do from 1.
const ConformanceCase kStatements[] = {
    {"block If with ElseIf and Else",
     u"Dim i\r\nFor i = 1 To 3\r\nIf i = 1 Then\r\nDebug.Print \"one\"\r\nElseIf i = 2 Then\r\nDebug.Print \"two\"\r\n"
     u"Else\r\nDebug.Print \"many\"\r\nEnd If\r\nNext",
     u"one\r\ntwo\r\nmany\r\n"},
    {"single-line If with Else and several statements",
     u"Dim a: a = 5\r\nIf a > 3 Then Debug.Print \"big\": Debug.Print \"yes\" Else Debug.Print \"small\"\r\n"
     u"If a < 3 Then Debug.Print \"no\" Else Debug.Print \"else\"",
     u"big\r\nyes\r\nelse\r\n"},
    {"Select Case with lists, ranges, Is and Else",
     u"Dim v\r\nFor Each v In Array(1, 4, 7, 12, 9)\r\nSelect Case v\r\nCase 1, 2\r\nDebug.Print \"low\"\r\n"
     u"Case 3 To 8\r\nDebug.Print \"mid\" & v\r\nCase Is >= 10\r\nDebug.Print \"high\"\r\nCase Else\r\n"
     u"Debug.Print \"other\"\r\nEnd Select\r\nNext",
     u"low\r\nmid4\r\nmid7\r\nhigh\r\nother\r\n"},
    {"For with Step up and down, the counter after the loop",
     u"Dim i, s\r\nFor i = 10 To 1 Step -3\r\ns = s & i & \" \"\r\nNext i\r\nDebug.Print s; i\r\n"
     u"For i = 0 To 1 Step 0.5\r\nDebug.Print i;\r\nNext\r\nDebug.Print",
     u"10 7 4 1 -2\r\n00.51\r\n"},
    {"Do While, Do Until, Loop While, Loop Until, While Wend",
     u"Dim n\r\nDo While n < 3: n = n + 1: Loop\r\nDebug.Print n\r\nDo Until n = 0: n = n - 1: Loop\r\n"
     u"Debug.Print n\r\nDo: n = n + 2: Loop While n < 5\r\nDebug.Print n\r\nDo: n = n - 1: Loop Until n < 4\r\n"
     u"Debug.Print n\r\nWhile n < 10: n = n * 3: Wend\r\nDebug.Print n",
     u"3\r\n0\r\n6\r\n3\r\n27\r\n"},
    {"Exit For and Exit Do leave the inner loop only",
     u"Dim i, j, hits\r\nFor i = 1 To 3\r\nFor j = 1 To 10\r\nIf j = 2 Then Exit For\r\nhits = hits + "
     u"1\r\nNext\r\nNext\r\n"
     u"Do\r\nhits = hits + 10\r\nIf hits > 30 Then Exit Do\r\nLoop\r\nDebug.Print hits",
     u"33\r\n"},
    {"GoTo a label, and a Function's value",
     u"Dim k\r\nk = 0\r\nagain:\r\nk = k + 1\r\nIf k < 4 Then GoTo again\r\nDebug.Print k, Twice(k)", u"4\t8\r\n",
     u"Function Twice(x)\r\nTwice = x * 2\r\nEnd Function\r\n"},
    {"Const, Static-free recursion and a Private helper",
     u"Const Base = 10, Half = Base / 2\r\nDebug.Print Base; Half; Fact(6)", u"105720\r\n",
     u"Private Function Fact(n As Long) As Long\r\nIf n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\r\nEnd "
     u"Function\r\n"},
    {"End ends the whole run at once, without an error",
     u"Debug.Print \"before\"\r\nFinish\r\nDebug.Print \"not after\"", u"before\r\nin\r\n",
     u"Sub Finish\r\nDebug.Print \"in\"\r\nEnd\r\nDebug.Print \"never\"\r\nEnd Sub\r\n"},
    {"names without case, line continuation, Rem and ' comments",
     u"Dim Total ' a comment\r\nREM another\r\ntotal = 1 + _\r\n  2\r\nDEBUG.PRINT TOTAL", u"3\r\n"},
};

// Positions in texts count from 1 and 0 means not found: "3340" is InStr 3, InStr from 3 also 3,
// InStrRev 4, and 0 for the absent "z". An empty search text is found at the start position, but
// not in an empty text, hence 2 and 0 in the row of edges. Int goes down and Fix towards zero, so
// -2.5 gives -3 and -2, while Round(2.5) goes to the even 2. UBound of an empty Array() is -1.
// Month 14 of 2023 carries over into February 2024.
const ConformanceCase kBuiltins[] = {
    {"strings",
     u"Debug.Print Len(\"abc\"); Left(\"abcdef\", 2); Right(\"abcdef\", 2); Mid(\"abcdef\", 2, 3); Mid(\"abc\", 2)\r\n"
     u"Debug.Print InStr(\"hello\", \"l\"); InStr(3, \"hello\", \"l\"); InStrRev(\"hello\", \"l\"); InStr(\"a\", "
     u"\"z\")\r\n"
     u"Debug.Print UCase(\"aB\"); LCase(\"aB\"); \"[\" & Trim(\"  x  \") & \"]\"; \"[\" & LTrim(\" x \") & \"]\"; "
     u"\"[\" & RTrim(\" x \") & \"]\"\r\n"
     u"Debug.Print Replace(\"a-b-c\", \"-\", \"+\"); StrComp(\"a\", \"b\"); StrComp(\"A\", \"a\", 1); "
     u"StrReverse(\"abc\")\r\n"
     u"Debug.Print String(3, \"z\"); \"[\" & Space(2) & \"]\"; Chr(65); Asc(\"a\"); Hex(255); Oct(8)",
     u"3abefbcdbc\r\n3340\r\nABab[x][x ][ x]\r\na+b+c-10cba\r\nzzz[  ]A97FF10\r\n"},
    {"the edges of the string and number functions",
     u"Debug.Print InStr(\"\", \"\"); InStr(2, \"abc\", \"\"); InStr(4, \"abc\", \"c\"); InStrRev(\"abc\", \"\", 2); "
     u"Mid(\"abc\", 2, 100000000); Round(1E+300, 2); Hex(-1); Len(Null); IsNull(Int(Null))",
     u"0202bc1E+300FFFFFFFFNullTrue\r\n"},
    {"Split, Join, UBound, LBound and Array",
     u"Dim parts\r\nparts = Split(\"a,b,c\", \",\")\r\nDebug.Print UBound(parts); LBound(parts); Join(parts, \"|\")\r\n"
     u"Debug.Print UBound(Array()); Join(Array(1, 2, 3))",
     u"20a|b|c\r\n-11 2 3\r\n"},
    {"numbers",
     u"Debug.Print Abs(-3); Sgn(-2); Sqr(16); Int(-2.5); Fix(-2.5); Round(2.567, 2); Round(2.5)\r\n"
     u"Debug.Print 7 Mod 3; -7 Mod 3; 7 \\ 2; 2 ^ 10; Exp(0); Log(1)",
     u"3-14-3-22.572\r\n1-13102410\r\n"},
    {"tests of values",
     u"Dim e, o\r\nDebug.Print IsEmpty(e); IsNumeric(\"12.5\"); IsNumeric(\"x\"); IsNull(Null); IsArray(Array()); "
     u"IsObject(o)\r\n"
     u"Set o = Nothing\r\nDebug.Print IsObject(o); TypeName(1); TypeName(\"s\"); TypeName(1.5); TypeName(o); "
     u"VarType(True)\r\n"
     u"Debug.Print IIf(1 > 2, \"yes\", \"no\"); TypeName(Empty); IsDate(\"2020-01-02\")",
     u"TrueTrueFalseTrueTrueFalse\r\nTrueLongStringDoubleNothing11\r\nnoEmptyTrue\r\n"},
    {"dates",
     u"Dim d\r\nd = DateSerial(2024, 2, 29)\r\nDebug.Print Year(d); Month(d); Day(d); Weekday(d)\r\n"
     u"d = DateSerial(2023, 14, 1)\r\nDebug.Print Year(d); Month(d)\r\nd = #2021-03-04#\r\nDebug.Print Day(d + 1); "
     u"Hour(TimeSerial(5, 6, 7)); Minute(TimeSerial(5, 6, 7))",
     u"20242295\r\n20242\r\n556\r\n"},
};

// CLng and CInt round halves to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2, and a
// typed Integer given 7.5 holds 8. Plus adds as soon as one side is a number, so "1" + 2 is 3, but
// joins two texts, so "1" + "2" is 12. True counts as -1, which makes True + 1 zero. Null joined
// to a text with & vanishes, while Null + 1 stays Null. Val skips blanks inside the digits and
// stops at the first letter: " 12 34abc" is 1234.
const ConformanceCase kConversions[] = {
    {"conversion functions",
     u"Debug.Print CLng(\"12\") + 1; CLng(2.5); CLng(3.5); CInt(-2.5); CDbl(\"1.25\") * 2; CStr(1.5) & \"!\"\r\n"
     u"Debug.Print CBool(\"True\"); CBool(0); CBool(3); Val(\" 12 34abc\"); Val(\"x\"); Str(5); CStr(True)",
     u"1324-22.51.5!\r\nTrueFalseTrue12340 5True\r\n"},
    {"implicit conversions of the operators",
     u"Debug.Print \"1\" + 2; \"1\" + \"2\"; \"a\" & 1; 1 & 2; 3 / 4; 10 / 4 * 2; True + 1; Empty + 1; \"\" & Empty & "
     u"\"|\"\r\n"
     u"Debug.Print 1 = \"1\"; \"abc\" < \"abd\"; 2 < \"10\"; Null & \"x\"; IsNull(Null + 1)",
     u"312a1120.75501|\r\nTrueTrueTruexTrue\r\n"},
    {"typed variables convert what they are given",
     u"Dim n As Long, s As String, b As Boolean, d As Double, i As Integer\r\nn = \"41\": n = n + 1: s = 12: b = 1: d "
     u"= 1 / 8: i = 7.5\r\n"
     u"Debug.Print n; s & \"!\"; b; d; i; TypeName(n); TypeName(s); TypeName(i)",
     u"4212!True0.1258LongStringInteger\r\n"},
};

const ConformanceCase kPrecedence[] = {
    {"arithmetic",
     u"Debug.Print 2 + 3 * 4; (2 + 3) * 4; -2 ^ 2; 2 ^ 3 ^ 2; 7 \\ 2 * 3; 10 Mod 3 + 1; 1 + 10 Mod 3; 8 / 2 / 2",
     u"1420-4641222\r\n"},
    {"text, comparison and logic",
     u"Debug.Print \"a\" & 1 + 2; Not 1 = 2; 1 < 2 And 2 < 3; True Or False And False; True Xor True; Not 0\r\n"
     u"Debug.Print 5 And 3; 5 Or 3; False Eqv False; True Imp False; \"abc\" Like \"a*\"; \"a1\" Like \"[a-c]#\"",
     u"a3TrueTrueTrueFalse-1\r\n17TrueFalseTrueTrue\r\n"},
};

const ConformanceCase kOnError[] = {
    {"Resume Next goes on after the failing statement with Err set",
     u"Dim x\r\nOn Error Resume Next\r\nx = 1 / 0\r\nDebug.Print Err.Number; "
     u"Err.Description\r\nErr.Clear\r\nDebug.Print Err.Number; x = Empty",
     u"11Division by zero\r\n0True\r\n"},
    {"GoTo a handler, Resume Next back, Err.Raise with a number and text",
     u"On Error GoTo handler\r\nErr.Raise 1234, \"me\", \"custom trouble\"\r\nDebug.Print \"after\"\r\nExit Sub\r\n"
     u"handler:\r\nDebug.Print Err.Number; Err.Description\r\nResume Next",
     u"1234custom trouble\r\nafter\r\n"},
    {"an error in a callee without a handler reaches the caller's",
     u"On Error Resume Next\r\nInner\r\nDebug.Print \"caller\"; Err.Number\r\nEnd Sub\r\nSub Inner\r\nDim a(2)\r\na(5) "
     u"= 1\r\n"
     u"Debug.Print \"not here\"",
     u"caller9\r\n"},
    {"On Error GoTo 0 ends the handling; Resume runs the statement again",
     u"Dim tries\r\nOn Error GoTo fix\r\nDebug.Print 10 / tries\r\nOn Error GoTo 0\r\nExit Sub\r\nfix:\r\ntries = "
     u"5\r\nResume",
     u"2\r\n"},
};

// Parameters are by reference unless marked ByVal: only a becomes 2 in the first row, because (c)
// is an expression and passes a temporary. The parentheses of Call are just its argument list, so
// Call Bump(a) does change a: 1, then 2 through Outer, then 3. The array element stays 5. In the
// last row an omitted argument without a default prints as "-", so the four calls give -7, 17, 12
// and -3.
const ConformanceCase kByRef[] = {
    {"ByRef changes the caller's variable, ByVal and parentheses do not",
     u"Dim a, b, c\r\na = 1: b = 1: c = 1\r\nBump a\r\nKeep b\r\nBump (c)\r\nDebug.Print a; b; c\r\nEnd Sub\r\n"
     u"Sub Bump(x)\r\nx = x + 1\r\nEnd Sub\r\nSub Keep(ByVal x)\r\nx = x + 1",
     u"211\r\n"},
    {"a reference passed on, an array element by value, Call with parentheses",
     u"Dim a, arr(1)\r\na = 1\r\nOuter a\r\narr(0) = 5\r\nBump arr(0)\r\nCall Bump(a)\r\nDebug.Print a; arr(0)\r\nEnd "
     u"Sub\r\n"
     u"Sub Outer(ByRef y)\r\nBump y\r\nEnd Sub\r\nSub Bump(x)\r\nx = x + 1",
     u"35\r\n"},
    {"Optional arguments with defaults and IsMissing", u"Debug.Print Pick(); Pick(1); Pick(1, 2); Pick(, 3)",
     u"-71712-3\r\n",
     u"Function Pick(Optional a, Optional b = 7)\r\nIf IsMissing(a) Then Pick = \"-\" & b Else Pick = a & b\r\nEnd "
     u"Function\r\n"},
};

// The first row adds numbers up to 6 and then joins text to it, giving 6xy and then 6xy123 from
// the nested arrays. In the second, Exit For leaves before n counts the 6, so n is 1 and v still
// holds 6. The loop over an empty array neither runs its body, which would add 100, nor changes v,
// hence "16".
const ConformanceCase kForEach[] = {
    {"over an array, a Split result and an array of arrays",
     u"Dim v, w, s\r\nFor Each v In Array(1, 2, 3)\r\ns = s + v\r\nNext\r\nFor Each v In Split(\"x y\")\r\ns = s & "
     u"v\r\nNext\r\n"
     u"For Each v In Array(Array(1, 2), Array(3))\r\nFor Each w In v\r\ns = s & w\r\nNext\r\nNext\r\nDebug.Print s",
     u"6xy123\r\n"},
    {"Exit For inside For Each, and an empty array",
     u"Dim v, n\r\nFor Each v In Array(5, 6, 7)\r\nIf v = 6 Then Exit For\r\nn = n + 1\r\nNext\r\nFor Each v In "
     u"Array()\r\nn = n + 100\r\nNext\r\n"
     u"Debug.Print n; v",
     u"16\r\n"},
};

// A single number in Dim is the upper bound, with 0 as the lower, so a(2) has three elements.
// ReDim Preserve keeps b(1) and leaves the new b(3) Empty, while a plain ReDim drops the old
// contents. Erase puts a fixed Long array back to zeros and keeps its size, since a(2) can still
// be read. Assigning an array copies it: setting j(0) to 5 leaves i(0) at 1, printed as "15".
const ConformanceCase kArrays[] = {
    {"fixed, dynamic, two dimensions, ReDim Preserve, Erase",
     u"Dim a(2) As Long, b(), m(1, 2), i\r\na(2) = 9\r\nDebug.Print a(0); a(2); UBound(a)\r\nReDim b(1)\r\nb(0) = "
     u"\"x\": b(1) = \"y\"\r\n"
     u"ReDim Preserve b(3)\r\nDebug.Print b(1); UBound(b); IsEmpty(b(3))\r\nm(1, 2) = 12\r\nDebug.Print m(1, 2); "
     u"UBound(m, 2)\r\n"
     u"ReDim b(1 To 3)\r\nDebug.Print LBound(b); IsEmpty(b(1))\r\nErase a\r\nDebug.Print a(2)\r\ni = Array(1, "
     u"2)\r\nDim j: j = i: j(0) = 5\r\nDebug.Print i(0); j(0)",
     u"092\r\ny3True\r\n122\r\n1True\r\n0\r\n15\r\n"},
};

TEST(Conformance, StatementsBuiltinsConversionsAndPrecedence) {
  for (const ConformanceCase& c : kStatements) ConformanceCheck(c, ConformanceMain(c.body, c.after));
  for (const ConformanceCase& c : kBuiltins) ConformanceCheck(c, ConformanceMain(c.body, c.after));
  for (const ConformanceCase& c : kConversions) ConformanceCheck(c, ConformanceMain(c.body, c.after));
  for (const ConformanceCase& c : kPrecedence) ConformanceCheck(c, ConformanceMain(c.body, c.after));
}

TEST(Conformance, OnErrorByRefForEachAndArrays) {
  for (const ConformanceCase& c : kOnError) ConformanceCheck(c, ConformanceMain(c.body, c.after));
  for (const ConformanceCase& c : kByRef) ConformanceCheck(c, ConformanceMain(c.body, c.after));
  for (const ConformanceCase& c : kForEach) ConformanceCheck(c, ConformanceMain(c.body, c.after));
  for (const ConformanceCase& c : kArrays) ConformanceCheck(c, ConformanceMain(c.body, c.after));
}

struct FaultCase {
  const char* fault;
  // May end Main and add procedures of its own; the last one stays open for the End Sub that
  // ConformanceMain adds.
  const char16_t* body;
  LONG number;
  LONG line;  // in the whole source: Main's first statement is line 3
};

const FaultCase kFaults[] = {
    {"Long overflow", u"Dim n As Long\r\nn = 2147483647\r\nn = n + 1", 6, 5},
    {"conversion overflow", u"Debug.Print CInt(40000)", 6, 3},
    {"division by zero", u"Dim z\r\nDebug.Print 1 \\ z", 11, 4},
    {"Mod by zero", u"Debug.Print 5 Mod 0", 11, 3},
    {"type mismatch", u"Debug.Print \"a\" * 2", 13, 3},
    {"text to a Long", u"Dim n As Long\r\nn = \"many\"", 13, 4},
    {"index outside the bounds", u"Dim a(3)\r\na(4) = 1", 9, 4},
    {"index below the bounds", u"Dim a(3)\r\nDebug.Print a(-1)", 9, 4},
    {"Null where a value is needed", u"Dim n As Long\r\nn = Null", 94, 4},
    {"a member of Nothing", u"Dim o\r\nSet o = Nothing\r\nDebug.Print o.Name", 91, 5},
    {"Set of a number", u"Dim o\r\nSet o = 3", 424, 4},
    {"a missing argument", u"Need\r\nEnd Sub\r\nSub Need(a)", 449, 3},
    {"Resume without an error", u"Resume Next", 20, 3},
    {"a text too long to make", u"Dim s\r\ns = Space(2000000000)", 7, 4},
    {"an array too large to make", u"Dim a()\r\nReDim a(100000, 100000)", 7, 4},
    {"runaway recursion", u"Deeper 1\r\nEnd Sub\r\nSub Deeper(n)\r\nDeeper n + 1", 28, 6},
    {"ReDim Preserve with another count of dimensions", u"Dim a()\r\nReDim a(2)\r\nReDim Preserve a(2, 2)", 9, 5},
};

TEST(Conformance, RunTimeFaultsGiveTheirNumbersAndLines) {
  for (const FaultCase& c : kFaults) {
    const scripttest::ScriptOutcome out = scripttest::RunScript(ConformanceMain(c.body));
    EXPECT_EQ(out.loaded, S_OK) << c.fault;
    // Only failure is asked for here; which fault it was is judged by the error the host received.
    EXPECT_NE(out.ran, S_OK) << c.fault;
    // An ASSERT, because the lines below index errors[0]. It also holds the engine to reporting a
    // fault once, not again for each procedure it passes through on the way out.
    ASSERT_EQ(out.errors.size(), 1u) << c.fault;
    EXPECT_EQ(out.errors[0].number, c.number) << c.fault << ": " << scripttest::Utf8(out.errors[0].text.str());
    EXPECT_EQ(out.errors[0].line, c.line) << c.fault;
    // The name under which RunScript loads its text.
    EXPECT_EQ(scripttest::Utf8(out.errors[0].file.str()), "test.bas") << c.fault;
  }
}

struct SyntaxCase {
  const char* what;
  // The whole source, without ConformanceMain's wrapping: some rows need text that is broken at
  // module level or never closed, and Option Explicit is present only where the row is about it.
  const char16_t* source;
  LONG number;
  const char* text;
  LONG line;
};

const SyntaxCase kSyntax[] = {
    {"unclosed If", u"Sub Main\r\nDebug.Print 1\r\nIf 1 Then\r\nDebug.Print 2\r\nEnd Sub\r\n", 10001,
     "Expected: End If", 5},
    {"unclosed Sub", u"Sub Main\r\nDebug.Print 1\r\n", 10001, "Expected: End Sub", 3},
    {"unclosed For", u"Sub Main\r\nDim i\r\nFor i = 1 To 2\r\nEnd Sub\r\n", 10001, "Expected: Next", 4},
    {"Next without For", u"Sub Main\r\nDebug.Print 1\r\nNext\r\nEnd Sub\r\n", 10001, "Expected: End Sub", 3},
    {"unknown statement at module level", u"Class Thing\r\nSub Main\r\nEnd Sub\r\n", 10002,
     "Unknown statement: 'Class'", 1},
    {"unknown statement inside a procedure", u"Sub Main\r\nDebug.Print 1\r\n= 3\r\nEnd Sub\r\n", 10002,
     "Unknown statement: '='", 3},
    {"undeclared name under Option Explicit",
     u"Option Explicit\r\nSub Main\r\nDebug.Print 1\r\ncount = 2\r\nEnd Sub\r\n", 10003,
     "Variable not defined: 'count'", 4},
    {"unknown As type", u"Sub Main\r\nDebug.Print 1\r\nDim f As Gadget\r\nEnd Sub\r\n", 10004, "Unknown type: 'Gadget'",
     3},
    {"a procedure that is nowhere", u"Sub Main\r\nDebug.Print 1\r\nLaunch 3\r\nEnd Sub\r\n", 10007,
     "Sub or Function not defined: 'Launch'", 3},
    {"a name declared twice", u"Sub Main\r\nDim a\r\nDim A\r\nEnd Sub\r\n", 10005, "Duplicate declaration: 'A'", 3},
    {"an unclosed text", u"Sub Main\r\nDebug.Print \"open\r\nEnd Sub\r\n", 10001, "Expected: \"", 2},
    {"a character of no use", u"Sub Main\r\nDebug.Print 1 @ 2\r\nEnd Sub\r\n", 10006, "Invalid character", 2},
    {"too many arguments for a built-in", u"Sub Main\r\nDebug.Print Len(1, 2)\r\nEnd Sub\r\n", 10008,
     "Wrong number of arguments: 'Len'", 2},
    {"ReDim of a fixed array", u"Sub Main\r\nDim a(2)\r\nReDim a(3)\r\nEnd Sub\r\n", 10008,
     "Array already dimensioned: 'a'", 3},
    {"Static, which the language leaves out", u"Sub Main\r\nStatic n\r\nEnd Sub\r\n", 10002,
     "Unknown statement: 'Static'", 2},
    {"New, which the language leaves out", u"Sub Main\r\nDim o\r\nSet o = New Thing\r\nEnd Sub\r\n", 10008,
     "New is not supported; use CreateObject", 3},
    {"an undefined label", u"Sub Main\r\nGoTo nowhere\r\nEnd Sub\r\n", 10001, "Label not defined: 'nowhere'", 2},
};

// Repeats open, then places middle once, then repeats close: "(", "1", ")" and 2 give "((1))".
// With an empty middle and close it makes a flat chain, such as " + 1 + 1".
std::u16string ConformanceDeep(const char16_t* open, const char16_t* middle, const char16_t* close, int times) {
  std::u16string s;
  for (int i = 0; i < times; ++i) s += open;
  s += middle;
  for (int i = 0; i < times; ++i) s += close;
  return s;
}

// Depth has to be limited by the engine itself, since running out of native stack would end the
// test program instead of giving an error. The chain of + has no brackets, yet as a left-grouped
// tree it is as deep as it is long, so it needs the same limit as real nesting.
TEST(Conformance, SourcesTooDeepForTheStackAreSyntaxErrors) {
  // Nested parentheses, a long chain of one operator, nested blocks, nested signs.
  const std::u16string sources[] = {
      u"Sub Main\r\nDebug.Print " + ConformanceDeep(u"(", u"1", u")", 5000) + u"\r\nEnd Sub\r\n",
      u"Sub Main\r\nDebug.Print 1" + ConformanceDeep(u" + 1", u"", u"", 5000) + u"\r\nEnd Sub\r\n",
      u"Sub Main\r\n" + ConformanceDeep(u"If 1 Then\r\n", u"", u"End If\r\n", 5000) + u"End Sub\r\n",
      u"Sub Main\r\nDebug.Print " + ConformanceDeep(u"- ", u"1", u"", 5000) + u"\r\nEnd Sub\r\n",
  };
  for (const std::u16string& source : sources) {
    const scripttest::ScriptOutcome out = scripttest::RunScript(source);
    EXPECT_EQ(out.loaded, E_FAIL);
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.errors[0].number, 10008);
    EXPECT_EQ(scripttest::Utf8(out.errors[0].text.str()), "Expression too complex");
  }
  // Below the limit the same forms run.
  const scripttest::ScriptOutcome fine =
      scripttest::RunScript(u"Sub Main\r\nDebug.Print " + ConformanceDeep(u"(", u"1", u")", 200) +
                            ConformanceDeep(u" + 1", u"", u"", 200) + u"\r\nEnd Sub\r\n");
  // 200 parentheses around 1 and then 200 times + 1 make 201. The test leaves the exact limit open
  // between these depths and 5000, so it can be moved without changing the expectations here.
  EXPECT_EQ(fine.ran, S_OK);
  EXPECT_EQ(scripttest::Utf8(fine.output), "201\r\n");
}

TEST(Conformance, SyntaxErrorsReachTheErrorCallbackAndNothingRuns) {
  for (const SyntaxCase& c : kSyntax) {
    const scripttest::ScriptOutcome out = scripttest::RunScript(c.source);
    EXPECT_EQ(out.loaded, E_FAIL) << c.what;
    // Loading must give exactly one error: the first one found, with no further ones following
    // from it.
    ASSERT_EQ(out.errors.size(), 1u) << c.what;
    EXPECT_EQ(out.errors[0].number, c.number) << c.what;
    EXPECT_EQ(scripttest::Utf8(out.errors[0].text.str()), c.text) << c.what;
    EXPECT_EQ(out.errors[0].line, c.line) << c.what;
    // Many rows print something ahead of the broken line; empty output shows that even those
    // statements did not run.
    EXPECT_TRUE(out.output.empty()) << c.what;
    EXPECT_TRUE(out.events.empty()) << c.what;  // no run began
  }
}

}  // namespace
