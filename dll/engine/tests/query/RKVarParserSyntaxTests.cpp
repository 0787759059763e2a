// Templates as their users write them: the variable syntax, parameters,
// unknown and self-referring variables, escapes, and the functions applied
// to a value, in two locales.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/engine/tests/support/VarParserTestSupport.h"
#include "engine/query/RKVarParser.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {

using varparsertest::Probe;
using varparsertest::TextContext;

std::string VarSyntaxUtf8(const CString& text) { return plat::ToUtf8(text.str()); }

// The variables every case of the syntax table may use.
void VarSyntaxFill(TextContext& context) {
  context.Set(u"File.Name", u"photo");
  context.Set(u"File.Ext", u"jpg");
  context.Set(u"Empty", u"");
  // The template {A^}B} reaches this name: the ^ keeps the first closing brace from ending the
  // variable.
  context.Set(u"A}B", u"ab");
  context.Set(u"A{B}C", u"abc");
  context.Set(u"X", u"{X}");
  // Y and Z refer to each other. {Y} gives <{Z}>, the Z in it gives [{Y}], and that Y is already
  // being expanded and stays as text: <[{Y}]>.
  context.Set(u"Y", u"<{Z}>");
  context.Set(u"Z", u"[{Y}]");
  context.Set(u"Amp", u"a&b");
  context.Set(u"Semi", u"a;b;c");
  context.SetList(u"List", {u"a", u"b", u"c"});
}

TEST(RKVarParserSyntax, TemplatesExpandAsWritten) {
  struct Case {
    const char16_t* text;
    // Third argument of Parse: true drops a variable that no context knows, false copies it to the
    // output as written, parameters included.
    bool skipUnknown;
    bool xmlEscape;
    const char16_t* expected;
    const char16_t* german = nullptr;  // null: as in English
  };
  // Only a plain space may follow the opening brace. A space before the closing one counts as part
  // of the name, so {File.Name } is unknown. Image.Name finds the value set as File.Name. An
  // unknown variable gets no functions: {Nope|default:x;to_upper} gives nothing, not X. A known
  // but empty one does: {Empty|default:{File.Ext|to_upper}.{Nope}} gives JPG, a dot and nothing
  // for Nope. limit:0 empties Semi before default looks at it, hence none.
  const Case cases[] = {
      {u"no variables at all", true, false, u"no variables at all"},
      {u"{}", true, false, u"{}"},
      {u"{ }", true, false, u"{ }"},
      {u"a{\nFile.Name}", true, false, u"a{\nFile.Name}"},
      {u"{ \r File.Name}", true, false, u"{ \r File.Name}"},
      {u"{ File.Name}", true, false, u"photo"},
      {u"{File.Name }", true, false, u""},
      {u"{File.Name }", false, false, u"{File.Name }"},
      {u"{Image.Name}.{Image.Ext}", true, false, u"photo.jpg"},
      {u"{A^}B}", true, false, u"ab"},
      {u"{A{B}C}", true, false, u"abc"},
      {u"{File.Name", true, false, u"{File.Name"},
      {u"{File.Name|default:{File.Ext}}", true, false, u"photo"},
      {u"{Empty|default:{File.Ext}}", true, false, u"jpg"},
      {u"{Empty|default:{File.Ext|to_upper}.{Nope}}", true, false, u"JPG."},
      {u"{File.Name|replace:o==0;replace:p==P}", true, false, u"Ph0t0"},
      {u"{File.Name|postfix:a~;b}", true, false, u"photoa;b"},
      {u"{File.Name|postfix:~~;b}", true, false, u"photo;b"},
      // The value is expanded once; inside it the variable stays text.
      {u"{X}", true, false, u"{X}"},
      {u"{Y}", true, false, u"<[{Y}]>"},
      {u"{Nope|default:x;to_upper}", true, false, u""},
      {u"{Nope|default:x;to_upper}", false, false, u"{Nope|default:x;to_upper}"},
      // The unknown outer variable is copied; the one inside it still expands.
      {u"a{{File.Name}}b", false, false, u"a{photo}b"},
      {u"a{{File.Name}}b", true, false, u"ab"},
      {u"{Amp}", true, true, u"a&amp;b"},
      {u"{Amp}", true, false, u"a&b"},
      {u"{Semi|index:1}", true, false, u"b"},
      {u"{Semi|index:LAST}", true, false, u"c"},
      {u"{Semi|limit:2}", true, false, u"a;b"},
      {u"{Semi|limit:0;default:none}", true, false, u"none"},
      {u"{Semi|Count: true ; LIMIT:2}", true, false, u"a;b"},
      // A whole list is joined by the locale's list separator.
      {u"{List}", true, false, u"a,b,c", u"a;b;c"},
      {u"{List|index:1}", true, false, u"a"},
      {u"{List|index:LAST}", true, false, u"c"},
      // With parameters but no index a list gives its whole value.
      {u"{List|to_upper}", true, false, u"A,B,C", u"A;B;C"},
  };
  // Each locale gets a parser and a context of its own, built after the locale is switched, so the
  // two passes share no values.
  for (const bool german : {false, true}) {
    varparsertest::ScopedNumberLocale locale(german ? "de_DE.UTF-8" : "en_US.UTF-8");
    CRKVarParser parser(nullptr);
    TextContext context(&parser);
    VarSyntaxFill(context);
    for (const Case& c : cases) {
      // A start value that no case expects: Parse has to overwrite it even when the result is
      // empty or the template has no variables.
      CString out = u"unchanged";
      EXPECT_TRUE(parser.Parse(c.text, out, c.skipUnknown, c.xmlEscape, false));
      EXPECT_EQ(VarSyntaxUtf8(out), VarSyntaxUtf8(german && c.german ? c.german : c.expected))
          << VarSyntaxUtf8(c.text) << " skip " << c.skipUnknown << (german ? " de" : " en");
    }
  }
}

TEST(RKVarParserSyntax, NamesParametersAndTheirSplitting) {
  Probe parser(nullptr);
  CRKVarParser::SVarParams params;
  CString name;
  int next = 0;
  const CString text = u"x{File.Name|Count: true ; LIMIT:2;replace:a==b;replace:c==d;to_upper;:odd}y";
  ASSERT_TRUE(parser.ParseVarName(text, 1, next, name, params));
  EXPECT_EQ(VarSyntaxUtf8(name), "File.Name");
  // next is the index just behind the closing brace. Here that is the final y, at the length minus
  // one.
  EXPECT_EQ(next, text.GetLength() - 1);
  std::vector<CString> values;
  // The key was written Count, so keys are found whatever their case. The stored value keeps its
  // spaces, and GetParamBool below still reads it as true.
  ASSERT_TRUE(params.GetParamValues(u"count", values));
  EXPECT_EQ(values, std::vector<CString>{u" true "});
  bool flag = false;
  EXPECT_TRUE(params.GetParamBool(u"count", flag));
  EXPECT_TRUE(flag);
  int limit = -1;
  EXPECT_TRUE(params.GetParamLimit(limit));
  EXPECT_EQ(limit, 2);
  // A repeated key keeps its values in the written order, and the call replaces what the vector
  // held from count.
  ASSERT_TRUE(params.GetParamValues(u"replace", values));
  EXPECT_EQ(values, (std::vector<CString>{u"a==b", u"c==d"}));
  // A key alone exists without a value; so does an item that starts with ':'.
  EXPECT_TRUE(params.Has(u"to_upper"));
  EXPECT_FALSE(params.GetParamBool(u"to_upper", flag));
  EXPECT_TRUE(params.Has(u":odd"));
  // Both start with values the call must replace: without an index parameter it returns false and
  // still sets mode to -1 and n to 0.
  int mode = 0, n = 7;
  EXPECT_FALSE(params.GetParamIndex(mode, n));
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(n, 0);

  // Equal lists give equal digests, different ones different digests, none none.
  CRKVarParser::SVarParams same, other, none;
  // The same parameters as in text, under another variable name, with keys in other case and in
  // another order. The digest has to ignore all of that. The two replace items keep their order
  // here.
  ASSERT_TRUE(parser.ParseVarName(u"{N|LIMIT:2;count: true ;to_upper;replace:a==b;replace:c==d;:odd}", 0, next,
                                  name, same));
  ASSERT_TRUE(parser.ParseVarName(u"{N|limit:3}", 0, next, name, other));
  ASSERT_TRUE(parser.ParseVarName(u"{N}", 0, next, name, none));
  EXPECT_FALSE(params.Hash.IsEmpty());
  EXPECT_EQ(same.Hash, params.Hash);
  EXPECT_NE(other.Hash, params.Hash);
  EXPECT_TRUE(none.Hash.IsEmpty());
  // Texts that only run together alike are different lists.
  CRKVarParser::SVarParams ab, a;
  // Key and value joined give abc in both lists, ab plus c and a plus bc, so a digest over the
  // bare characters could not tell them apart.
  ASSERT_TRUE(parser.ParseVarName(u"{N|ab:c}", 0, next, name, ab));
  ASSERT_TRUE(parser.ParseVarName(u"{N|a:bc}", 0, next, name, a));
  EXPECT_NE(ab.Hash, a.Hash);

  struct Split {
    const char16_t* text;
    char16_t separator;
    // Whether empty items stay. With true, a,,b, gives four items, the last one empty; with false,
    // a;b;;c gives three. An empty text gives no item even with true.
    bool keepEmpty;
    std::vector<CString> items;
  };
  // Separators inside a pair of braces do not split, so a{b;c}d;e has two items. A ~ makes a
  // following separator or brace plain text and vanishes itself; after ~~ the semicolon is still
  // plain text and neither ~ remains. A closing brace without an opening one is an ordinary
  // character, and the separator behind it still splits.
  for (const Split& c : {
           Split{u"a;b;;c", u';', false, {u"a", u"b", u"c"}},
           Split{u"a,,b,", u',', true, {u"a", u"", u"b", u""}},
           Split{u",a", u',', true, {u"", u"a"}},
           Split{u"", u',', true, {}},
           Split{u"a{b;c}d;e", u';', false, {u"a{b;c}d", u"e"}},
           Split{u"a~;b;c", u';', false, {u"a;b", u"c"}},
           Split{u"a~{b;c", u';', false, {u"a{b", u"c"}},
           Split{u"a~~;b", u';', false, {u"a;b"}},
           Split{u"}a;b", u';', false, {u"}a", u"b"}},
       }) {
    std::vector<CString> items;
    Probe::SplitParams(c.text, items, c.separator, c.keepEmpty);
    EXPECT_EQ(items, c.items) << VarSyntaxUtf8(c.text);
  }

  // This rule is narrower than what a variable may be called: File.Name works in a template, but a
  // dot is refused here, as are a leading digit and a letter outside ASCII.
  for (const auto& [candidate, valid] : std::vector<std::pair<const char16_t*, bool>>{
           {u"Name", true}, {u"_a1", true}, {u"a_B_9", true}, {u"1a", false}, {u"", false}, {u"a b", false},
           {u"a.b", false}, {u"\u00e4", false}, {u"a\n", false}})
    EXPECT_EQ(CRKVarParser::IsValidName(candidate), valid) << VarSyntaxUtf8(candidate);
}

TEST(RKVarParserSyntax, ContextsAnswerLastAddedFirstAndListTheirNames) {
  CRKVarParser parser(nullptr);
  TextContext first(&parser), second(&parser, 20000);
  first.Set(u"Same", u"first");
  first.Set(u"Only.First", u"1");
  second.Set(u"Same", u"second");
  CString out;
  // Both contexts define Same. second was registered later, so it answers; it does not know
  // Only.First, and the search goes on to first.
  ASSERT_TRUE(parser.Parse(u"{Same}/{Only.First}", out, true, false, false));
  EXPECT_EQ(VarSyntaxUtf8(out), "second/1");
  EXPECT_EQ(second.prepared, 1);
  EXPECT_EQ(first.prepared, 1);
  std::vector<CString> names;
  // The names come sorted across both contexts, and a name they share is listed twice. The second
  // call refills the list instead of adding to it.
  EXPECT_TRUE(parser.GetVars(names, false));
  EXPECT_EQ(names, (std::vector<CString>{u"Only.First", u"Same", u"Same"}));
  EXPECT_TRUE(parser.GetVars(names, true));
  EXPECT_EQ(names, (std::vector<CString>{u"{Only.First}", u"{Same}", u"{Same}"}));
  // A name that is itself a template is looked up expanded.
  first.Set(u"Which", u"Only.First");
  ASSERT_NE(parser.GetVar(u"{Which}"), nullptr);
  EXPECT_EQ(VarSyntaxUtf8(parser.GetVar(u"{Which}")->GetString()), "1");
  EXPECT_EQ(parser.GetVar(u"Nothing"), nullptr);
}

// The functions have an order of their own, which can differ from the written one.
// prefix:{File.Ext};replace:jpg==JPG turns x into jpgx, because replace runs before the prefix is
// added; pereplace runs after it and gives JPGx. Escaping also comes before the prefix, so a <b>
// given as prefix stays markup.
TEST(RKVarParserSyntax, FunctionsApplyInTheirOrder) {
  struct Case {
    // The value before any function. to_upper makes {File.Ext} into {FILE.EXT}, a name no context
    // knows, so that case ends empty.
    const char16_t* value;
    const char16_t* parameters;
    const char16_t* expected;
    // With true the value is escaped for markup even without an escape parameter, but the
    // LineBreak tag written by escape:true is not escaped again.
    bool xmlEscape = false;
  };
  // substrr counts from the right: 1,2 on abcdef drops f and takes de; 5,3 would start at 6 - 5 -
  // 3 = -2, starts at 0 instead and gives abc. Without an else text, contains keeps the value
  // while numcomp gives nothing. Repeated numcomp items append their results: for 12, gte gives a,
  // ne gives d, and the unknown operator takes its else text f. strcomp with logical reads digits
  // as numbers, so file2 comes before file10. datecomp takes times 0.4 seconds apart as equal,
  // 09.8 and 10.2 included, but not times 0.6 apart.
  const Case cases[] = {
      {u"", u"default:x", u"x"},
      {u"", u"default:<{File.Ext}>", u"<jpg>"},
      {u"", u"prefix:p;postfix:q;length", u""},
      {u"", u"", u""},
      {u"abc", u"hasvalue:yes;to_upper", u"YES"},
      {u"abc", u"to_upper;to_lower", u"abc"},
      {u"abcdef", u"contains:cd,has,no", u"has"},
      {u"abcdef", u"contains:zz,has,no", u"no"},
      {u"abcdef", u"contains:zz,has", u"abcdef"},
      {u"abcdef", u"contains:ab,1;contains:ef,2;contains:zz,3", u"12"},
      {u"abcdef", u"contains:CD,has,no", u"has"},
      {u"abcdef", u"contains:CD,has,no,TRUE", u"no"},
      {u"abcdef", u"contains:cd,,no", u""},
      {u"abcd", u"is:abc,y,n", u"n"},
      {u"abc", u"is:ABC,y,n", u"y"},
      {u"abc", u"is:ABC,y,n,true", u"n"},
      {u"abc", u"contains:b,abc;is:abc,whole", u"whole"},
      {u"abcdef", u"substr:2", u"cdef"},
      {u"abcdef", u"substr:2,2", u"cd"},
      {u"abcdef", u"substr:10", u""},
      {u"abcdef", u"substr:6", u""},
      {u"abcdef", u"substr:-3,2", u"ab"},
      {u"abcdef", u"substr:4,10", u"ef"},
      {u"abcdef", u"substr:1,-2", u""},
      {u"abcdef", u"limitstr:3,...", u"abc..."},
      {u"abc", u"limitstr:3,...", u"abc"},
      {u"abcdef", u"limitstr:0", u""},
      {u"abcdef", u"substrr:2", u"abcd"},
      {u"abcdef", u"substrr:1,2", u"de"},
      {u"abcdef", u"substrr:7", u""},
      {u"abcdef", u"substrr:6", u""},
      {u"abcdef", u"substrr:-1", u""},
      {u"abcdef", u"substrr:5,3", u"abc"},
      {u"abcdef", u"right:0", u""},
      {u"abcdef", u"right:2", u"ef"},
      {u"abcdef", u"right:9", u"abcdef"},
      {u"a\r\nb\nc", u"replace:{cr}{lf}=={t};replace:{lf}==+", u"a\tb+c"},
      {u"aXb", u"replace:==z;replace:X", u"aXb"},
      {u"abc", u"length", u"3"},
      {u"abc", u"replace:b==bbbb;length", u"6"},
      {u"1,234", u"numformat:INT,05", u"01234"},
      {u"1.234.567", u"numformat:INT,0", u"1234567"},
      {u"FF", u"numformat:HEX,0", u"255"},
      {u"0x1f", u"numformat:HEX,4", u"  31"},
      {u"42", u"numformat:INT,+5", u"  +42"},
      {u"42", u"numformat:INT,x-5y;postfix:|", u"42   |"},
      {u"3.7", u"numformat:FLOAT,8", u"4"},
      {u"3.14159", u"numformat:FLOAT,08,2", u"00003.14"},
      {u"3.14159", u"numformat:FLOAT,0,20", u"3.1415900000000"},
      {u"42", u"numformat:INT", u""},
      {u"42", u"numformat:TEXT,5", u""},
      {u"9,5", u"numcomp:gt,10,big", u""},
      {u"9,5", u"numcomp:lt,10,small,big", u"small"},
      {u"abc", u"numcomp:lt,5,short,long,length", u"short"},
      {u"12", u"numcomp:gte,12,a,b;numcomp:ne,12,c,d;numcomp:what,1,e,f", u"adf"},
      {u"7", u"numcomp:gt,1,yes;numcomp:gt", u"7"},
      {u"5", u"between:1,10,in,out", u"in"},
      {u"abcdefghijkl", u"between:1,10,in,out,length", u"out"},
      {u"10", u"between:1,10,in", u"in"},
      {u"file2", u"strcomp:file10,less,equal,greater,logical", u"less"},
      {u"file2", u"strcomp:file10,less,equal,greater", u"greater"},
      {u"File2", u"strcomp:file10,less,equal,greater,logicalnocase", u"less"},
      {u"abc", u"strcomp:ABC,less,equal,greater,nocase", u"equal"},
      {u"b", u"strcomp:a,less,equal,greater,whatever", u"greater"},
      {u"a", u"strcomp:b,less", u"less"},
      {u"2024-05-06T07:08:09.0", u"datecomp:eq,2024-05-06T07:08:09.4,same,other", u"same"},
      {u"2024-05-06T07:08:09.0", u"datecomp:eq,2024-05-06T07:08:09.6,same,other", u"other"},
      {u"2024-05-06T07:08:09.0", u"datecomp:lt,2024-05-06T07:08:09.4,earlier,not", u"not"},
      {u"2024-05-06T07:08:09.0", u"datecomp:lt,2024-05-06T07:08:09.6,earlier,not", u"earlier"},
      {u"2024-05-06T07:08:09.8", u"datecomp:eq,2024-05-06T07:08:10.2,same,other", u"same"},
      {u"2024-05-06T07:08:09.0", u"datecomp:lte,2024-05-06T07:08:09.4,earlier,not", u"earlier"},
      {u"2024-05-06", u"datecomp:gt,2024-05-05,later,not;datecomp:ne,2024-05-06,a,b", u"laterb"},
      {u"someday", u"datecomp:eq,2024-05-06,same,other", u""},
      {u"2024-05-06", u"datecomp:eq", u"2024-05-06"},
      {u"a&b\r\nc\td", u"escape:true", u"a&amp;b<LineBreak/>cd"},
      {u"a&b\r\nc\td", u"escape:false", u"a&amp;b\r\nc\td"},
      {u"a&b\nc\td", u"htmlescape:true", u"a&amp;b<br/>cd"},
      {u"a&b\nc", u"htmlescape:no", u"a&amp;b\nc"},
      {u"a&b", u"escape:true;prefix:<b>", u"<b>a&amp;b"},
      {u"a&b", u"prefix:<{File.Ext}>", u"<jpg>a&amp;b", true},
      {u"a\nb", u"escape:true", u"a<LineBreak/>b", true},
      {u"x", u"prefix:{File.Ext};replace:jpg==JPG", u"jpgx"},
      {u"x", u"prefix:{File.Ext};pereplace:jpg==JPG", u"JPGx"},
      {u"a b", u"pereplace: ==_", u"a_b"},
      {u"a\nb", u"pereplace:{lf}=={t}", u"a\tb"},
      {u"a\nb", u"pereplace:a{lf}==z", u"a\nb"},
      {u"x", u"postfix:-{File.Ext}-{Nope}", u"x-jpg-{Nope}"},
      // Markup is shown: a name's escaped characters show as themselves, escaped
      // for the markup where they need it; a text that is no markup keeps them.
      {u"12\uF03A30 sunset.jpg", u"", u"12:30 sunset.jpg", true},
      {u"C:\\pics\\quote's \uF022double\uF022 \uF03C1\uF03E.jpg", u"", u"C:\\pics\\quote&#x0027;s &quot;double&quot; &lt;1&gt;.jpg",
       true},
      {u"what is this\uF03F.jpg", u"to_upper", u"WHAT IS THIS?.JPG", true},
      {u"DSC_2001.JPG", u"", u"DSC_2001.JPG", true},
      {u"12\uF03A30 sunset.jpg", u"", u"12\uF03A30 sunset.jpg"},
      // A value holding a variable expands after the functions, unknown names dropped.
      {u"{File.Ext}", u"to_upper", u""},
      {u"{File.Ext}", u"", u"jpg"},
  };
  // There is no German column, as each case must give the same text in both locales: numformat
  // writes 3.14 with a dot under German too, and reads both 1,234 and 1.234.567 as whole numbers.
  for (const bool german : {false, true}) {
    varparsertest::ScopedNumberLocale locale(german ? "de_DE.UTF-8" : "en_US.UTF-8");
    Probe parser(nullptr);
    TextContext context(&parser);
    VarSyntaxFill(context);
    for (const Case& c : cases)
      EXPECT_EQ(VarSyntaxUtf8(parser.Apply(c.value, c.parameters, c.xmlEscape)), VarSyntaxUtf8(c.expected))
          << VarSyntaxUtf8(c.value) << " | " << VarSyntaxUtf8(c.parameters) << (german ? " de" : " en");
    // A text parameter expands, keeping what it does not know.
    EXPECT_EQ(VarSyntaxUtf8(parser.ParseTextParam(u"{File.Ext}{Nope}")), "jpg{Nope}");
    EXPECT_EQ(VarSyntaxUtf8(parser.ParseTextParam(u"plain")), "plain");
  }
}

}  // namespace
