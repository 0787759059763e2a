// The category formula language: formulas with their written token lists,
// postfix lists or error codes and positions, in one table; token
// positions; and nesting deep enough to exhaust any thread's stack if the
// conversion recursed once per bracket.
#include <gtest/gtest.h>

#include <string>

#include "engine/catalog/RKGroupParser.h"
#include "win32/TextConv.h"

namespace {

using Parser = CRKGroupParser;

// A token list as text: blanks "_", operators and brackets as written,
// operands as kind[.flags]:text.
std::string ParserTokensText(const Parser::STokenList& tokens) {
  std::string out;
  for (const Parser::SToken& t : tokens) {
    if (!out.empty()) out += ' ';
    if (t.Type == Parser::eTokenBlank) {
      out += '_';
    } else if (t.Type & (Parser::kOperatorMask | Parser::eTokenOpen | Parser::eTokenClose)) {
      out += plat::ToUtf8(t.Text.str());
    } else {
      out += std::to_string(t.Type);
      if (t.Flags) out += "." + std::to_string(t.Flags);
      out += ":" + plat::ToUtf8(t.Text.str());
    }
  }
  return out;
}

struct ParserCase {
  const char16_t* formula;
  int code;      // of Tokenize, or of ConvertToStack when Tokenize passed
  int position;  // the error position (length of the text after success)
  const char* written;
  const char* postfix;  // empty when the conversion fails
};

const ParserCase kParserCases[] = {
    // A AND B with blanks: the blanks stay, in front of the operator.
    {u"\"A\" AND \"B\"", 10001, 11, "2:A _ AND _ 2:B", "2:A _ _ 2:B AND"},
    {u"\"Big Trip\"", 10001, 10, "2:Big Trip", "2:Big Trip"},
    {u"\"(A) or B\"", 10001, 10, "2:(A) or B", "2:(A) or B"},
    {u"Alpha AND \"B\"", 15003, -1, "", ""},
    {u"\"A\" OR Beta", 15003, 7, "2:A _ OR _", ""},
    {u"\"A\" \"B\"", 15015, 7, "2:A _", ""},
    {u"\"A\" AND AND \"B\"", 15000, 15, "2:A _ AND _ AND _ 2:B", ""},
    {u"AND \"A\"", 15000, 7, "AND _ 2:A", ""},
    {u"(\"A\"", 15005, 4, "( 2:A", ""},
    {u"\"A\")", 15004, 4, "2:A", ""},
    {u"\"A\" AND )", 15004, 9, "2:A _ AND _", ""},
    {u" \"A\"", 15008, 1, "", ""},
    {u"\"A\" ", 10001, 4, "2:A _", "2:A _"},
    {u"\"A\" OR (AND \"B\")", 15008, 11, "2:A _ OR _ (", ""},
    {u"\"A\"(\"B\")", 15009, 4, "2:A", ""},
    {u"\"@Category[A]\"(\"B\")", 15009, 15, "32:Category[A]", ""},
    {u"\"Bogus@x\"", 15006, -1, "", ""},
    {u"\"A\" OR \"Bogus@x\"", 15006, 7, "2:A _ OR _", ""},
    {u"\"A\" OR x", 15002, 7, "2:A _ OR _", ""},
    {u"\"A\" OR \"\"", 15001, 7, "2:A _ OR _", ""},
    {u"\"A\" OR \"B", 15003, 7, "2:A _ OR _", ""},
    {u"", 15007, 0, "", ""},
    // Names that begin with '@' and match no keyword are categories.
    {u"\"@All\"", 10001, 6, "2:@All", "2:@All"},
    {u"\"@Keywords|Places\"", 10001, 18, "2:@Keywords|Places", "2:@Keywords|Places"},
    // Keywords and operators in any case; prefixes lose their blanks after '@'.
    {u"\"@folder[C:\\x]\" or \"catdistinct@  A\"", 10001, 36, "4:folder[C:\\x] _ OR _ 2.6:A",
     "4:folder[C:\\x] _ _ 2.6:A OR"},
    {u"\"@FOLDERREGEXP[x]\"\tNot\n\"@RFolderRegExp[y]\"", 10001, 42,
     "64:FOLDERREGEXP[x] _ NOT _ 128:RFolderRegExp[y]", "64:FOLDERREGEXP[x] _ _ 128:RFolderRegExp[y] NOT"},
    {u"\"@CatNoRecurse[a]\" AND \"@CatDistinct[b;c]\"", 10001, 42, "32.1:CatNoRecurse[a] _ AND _ 32.2:CatDistinct[b;c]",
     "32.1:CatNoRecurse[a] _ _ 32.2:CatDistinct[b;c] AND"},
    {u"\"Folder@C:\\a\" OR \"RFolder@C:\\b\" OR \"Category@N\" OR \"CatNoRecurse@M\"", 10001, 67,
     "4.4:C:\\a _ OR _ 8.4:C:\\b _ OR _ 2.4:N _ OR _ 2.5:M", "4.4:C:\\a _ _ 8.4:C:\\b _ OR _ 2.4:N _ OR _ 2.5:M OR"},
    {u"\"@UnCategorized\" OR \"@Unassigned\" OR \"@FileRegExp[\\.jpg$]\"", 10001, 58,
     "65536:UnCategorized _ OR _ 131072:Unassigned _ OR _ 256:FileRegExp[\\.jpg$]",
     "65536:UnCategorized _ _ 131072:Unassigned _ OR _ 256:FileRegExp[\\.jpg$] OR"},
    {u"\"@Rating[3]\" AND \"@Label[Red]\" AND \"@Collection[Mine]\"", 10001, 54,
     "262144:Rating[3] _ AND _ 524288:Label[Red] _ AND _ 1048576:Collection[Mine]",
     "262144:Rating[3] _ _ 524288:Label[Red] _ AND _ 1048576:Collection[Mine] AND"},
    // One precedence, to the left; brackets group. The blanks after an
    // operand stay in front of the operator that follows it.
    {u"\"A\" OR \"B\" AND \"C\"", 10001, 18, "2:A _ OR _ 2:B _ AND _ 2:C", "2:A _ _ 2:B _ OR _ 2:C AND"},
    {u"\"A\" OR (\"B\" AND \"C\")", 10001, 20, "2:A _ OR _ ( 2:B _ AND _ 2:C )", "2:A _ _ 2:B _ _ 2:C AND OR"},
    {u"((\"A\") NOT ( \"B\" ))", 10001, 19, "( ( 2:A ) _ NOT _ ( _ 2:B _ ) )", "2:A _ _ _ 2:B _ NOT"},
};

TEST(GroupParser, FormulasGiveTheirTokensPostfixListsOrErrors) {
  for (const ParserCase& c : kParserCases) {
    const std::string formula = plat::ToUtf8(c.formula);
    Parser parser;
    Parser::STokenList tokens;
    Parser::SError error = parser.Parse(c.formula, tokens);
    EXPECT_EQ(ParserTokensText(tokens), c.written) << formula;
    if (error.Code == 10001) {
      EXPECT_EQ(error.Position, c.position) << formula;
      const Parser::STokenList written = tokens;
      error = parser.ConvertToStack(tokens);
      if (error.Code != 10001) {
        EXPECT_EQ(tokens, written) << formula << ": a failed conversion keeps the list";
      }
    }
    EXPECT_EQ(error.Code, c.code) << formula;
    if (error.Code == 10001) {
      EXPECT_EQ(ParserTokensText(tokens), c.postfix) << formula;
    } else if (c.code != 15000) {
      EXPECT_EQ(error.Position, c.position) << formula;
    }
  }
}

TEST(GroupParser, TokensKnowThePositionAfterThem) {
  Parser parser;
  Parser::STokenList tokens;
  ASSERT_EQ(parser.Parse(u"\"A\" AND (\"Big B\")", tokens).Code, 10001);
  std::vector<int> positions;
  for (const Parser::SToken& t : tokens) positions.push_back(t.Position);
  EXPECT_EQ(positions, (std::vector<int>{3, 4, 7, 8, 9, 16, 17}));
  // Parse starts afresh after an error.
  ASSERT_EQ(parser.Parse(u"\"A\" \"B\"", tokens).Code, 15015);
  EXPECT_EQ(parser.Parse(u"\"A\"", tokens).Code, 10001);
}

TEST(GroupParser, NestingOfAnyDepthConverts) {
  constexpr size_t kDepth = 100000;
  const std::u16string open(kDepth, u'(');
  const std::u16string close(kDepth, u')');
  struct Case {
    std::u16string formula;
    int code;
    const char* postfix;
  };
  const Case cases[] = {
      {open + u"\"A\"" + close, 10001, "2:A"},
      {open + u"\"A\" OR \"B\"" + close + u" AND \"C\"", 10001, "2:A _ _ 2:B OR _ _ 2:C AND"},
  };
  for (const Case& c : cases) {
    Parser parser;
    Parser::STokenList tokens;
    Parser::SError error = parser.Parse(CString(c.formula), tokens);
    if (error.Code == 10001) error = parser.ConvertToStack(tokens);
    EXPECT_EQ(error.Code, c.code) << c.formula.size();
    if (c.code == 10001) {
      EXPECT_EQ(ParserTokensText(tokens), c.postfix);
    }
  }
  // A list that never passed Tokenize: the conversion finds the missing brackets itself.
  Parser::STokenList unbalanced(kDepth);
  for (Parser::SToken& t : unbalanced) t.Type = Parser::eTokenOpen, t.Text = u"(";
  unbalanced.push_back({Parser::eTokenGroup, u"A", 0, 0});
  Parser parser;
  EXPECT_EQ(parser.ConvertToStack(unbalanced).Code, 15005);
}

}  // namespace
