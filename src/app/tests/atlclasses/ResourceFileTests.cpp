// The resource-file object over files the test writes, as one table of
// loads: a regional language falls back to its base language, an unknown one
// to the fallback language, an x-default text serves every language, the
// first of two texts of a key stays, the two-character escapes are replaced
// unless dontparse reads as true, keys compare with case; a missing file
// loads nothing, with the parser's message, and keeps the languages asked
// for; no entity is resolved. The script members by name, through the
// registered library.
#include <gtest/gtest.h>

#include <string>

#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "src/app/atlclasses/ResourceFile.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr char kResourceFileStrings[] = R"(<ressource_file><strings>
  <string resid="hello"><s xml:lang="de">Hallo</s><s xml:lang="en">Hello</s></string>
  <string resid="same"><s xml:lang="x-default">Everywhere</s></string>
  <string resid="twice"><s xml:lang="en">First</s></string>
  <string resid="twice"><s xml:lang="en">Second</s></string>
  <string resid="lines"><s xml:lang="en">one\ntwo\tthree</s></string>
  <string resid="raw" dontparse="true"><s xml:lang="en">one\ntwo</s></string>
  <string resid="rawone" dontparse="1"><s xml:lang="en">one\ntwo</s></string>
  <string resid="maybe" dontparse="maybe"><s xml:lang="en">one\ntwo</s></string>
  <string resid="rawyes" dontparse=" Yes "><s xml:lang="en">one\ntwo</s></string>
  <string><s xml:lang="en">no key</s></string>
</strings></ressource_file>)";

std::string ResourceFileText(const CResourceFile& file, const char16_t* key) {
  return plat::ToUtf8(file.GetString(key).GetString());
}

TEST(ResourceFile, TextsComeInTheLanguageAskedForOrItsFallbacks) {
  testsupport::TestFolder folder;
  folder.Write("strings.xml", kResourceFileStrings);
  const struct Case {
    const char16_t* language;
    const char16_t* fallback;
    const char16_t* key;
    const char* text;
  } cases[] = {
      {u"de-CH", u"en", u"hello", "Hallo"},
      {u"fr", u"en", u"hello", "Hello"},
      {u"fr", u"", u"hello", ""},
      {u"fr", u"", u"same", "Everywhere"},
      {u"en", u"", u"twice", "First"},
      {u"en", u"", u"lines", "one\ntwo\tthree"},
      {u"en", u"", u"raw", "one\\ntwo"},
      {u"en", u"", u"rawone", "one\\ntwo"},
      {u"en", u"", u"maybe", "one\ntwo"},
      {u"en", u"", u"rawyes", "one\\ntwo"},
      {u"en", u"", u"Hello", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.language) + "/" + plat::ToUtf8(c.fallback) + " " + plat::ToUtf8(c.key));
    CResourceFile file(u"de-DE");
    CString error;
    ASSERT_TRUE(file.Load(folder.Win(u"strings.xml").c_str(), c.language, c.fallback, error))
        << plat::ToUtf8(error.GetString());
    EXPECT_EQ(ResourceFileText(file, c.key), c.text);
    EXPECT_EQ(file.LangID(), CString(c.language));
  }
}

TEST(ResourceFile, AMissingFileLoadsNothingAndKeepsTheLanguagesAskedFor) {
  testsupport::TestFolder folder;
  folder.Write("strings.xml", kResourceFileStrings);
  CResourceFile file(u"de-DE");
  EXPECT_EQ(file.LangID(), CString(u"de-DE"));
  CString error;
  ASSERT_TRUE(file.Load(folder.Win(u"strings.xml").c_str(), u"de", u"en", error));
  ASSERT_EQ(ResourceFileText(file, u"hello"), "Hallo");
  EXPECT_FALSE(file.Load(folder.Win(u"none.xml").c_str(), u"fr", u"it", error));
  EXPECT_EQ(plat::ToUtf8(error.Left(16).GetString()), "XML parser error");
  EXPECT_EQ(ResourceFileText(file, u"hello"), "");
  EXPECT_EQ(file.LangID(), CString(u"fr"));
  EXPECT_EQ(file.FallbackLangID(), CString(u"it"));
}

TEST(ResourceFile, ScriptsReachItsMembersByName) {
  testsupport::TestFolder folder;
  folder.Write("strings.xml", kResourceFileStrings);
  const CRegisteredLibraryForTesting library(folder.Posix("classes.reg"));
  CResourceFile* file = new CResourceFile(u"de-DE");
  file->AddRef();
  auto call = [&](const char16_t* name, std::vector<VARIANT> arguments, VARIANT& result) {
    std::u16string text = name;
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    if (HRESULT hr = file->GetIDsOfNames(IID_NULL, names, 1, 0, &id); FAILED(hr)) return hr;
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // As a script engine calls: a method or a property read.
    return file->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr);
  };
  VARIANT result;
  // The fallback language is English unless given.
  ASSERT_EQ(call(u"Load", {VARIANT(CString(folder.Win(u"strings.xml").c_str())), VARIANT(CString(u"fr"))}, result),
            S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_TRUE(result.boolVal);
  ASSERT_EQ(call(u"GetString", {VARIANT(CString(u"hello"))}, result), S_OK);
  EXPECT_EQ(result.ToString(), CString(u"Hello"));
  ASSERT_EQ(call(u"LangID", {}, result), S_OK);
  EXPECT_EQ(result.ToString(), CString(u"fr"));
  EXPECT_EQ(call(u"Save", {}, result), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(call(u"GetString", {}, result), DISP_E_BADPARAMCOUNT);
  // A failed load hands the parser's message back through the optional out argument.
  VARIANT message;
  std::vector<VARIANT> arguments{VARIANT(CString(folder.Win(u"none.xml").c_str())), VARIANT(CString(u"de")),
                                 VARIANT(CString(u"en"))};
  VARIANT out;
  out.vt = VT_BYREF | VT_VARIANT;
  out.pvarVal = &message;
  arguments.push_back(out);
  ASSERT_EQ(call(u"Load", arguments, result), S_OK);
  EXPECT_FALSE(result.boolVal);
  EXPECT_EQ(message.vt, VT_BSTR);
  EXPECT_EQ(plat::ToUtf8(message.ToString().Left(16).GetString()), "XML parser error");
  // Null out pointers are refused.
  EXPECT_EQ(file->get_LangID(nullptr), E_INVALIDARG);
  EXPECT_EQ(file->Load(nullptr, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
  SetErrorInfo(0, nullptr);  // the refusals' error information is the thread's: no later test inherits it
  file->Release();
}

// A malformed file names the parser's place; an entity naming a file of the
// test is never read; a large file loads whole.
TEST(ResourceFile, AMalformedFileSaysWhereAndNoEntityIsRead) {
  testsupport::TestFolder folder;
  folder.Write("secret.txt", "the secret text");
  folder.Write("broken.xml", "<ressource_file><strings>\n<string resid=\"a\"><s xml:lang=\"en\">A</s></strin>");
  folder.Write("entity.xml", "<?xml version=\"1.0\"?><!DOCTYPE ressource_file [<!ENTITY secret SYSTEM \"" +
                                 folder.Posix("secret.txt") +
                                 "\">]><ressource_file><strings><string resid=\"a\"><s xml:lang=\"en\">&secret;</s>"
                                 "</string></strings></ressource_file>");
  std::string many = "<ressource_file><strings>";
  for (int i = 0; i < 10000; ++i)
    many += "<string resid=\"k" + std::to_string(i) + "\"><s xml:lang=\"en\">v" + std::to_string(i) + "</s></string>";
  folder.Write("many.xml", many + "</strings></ressource_file>");

  CResourceFile file(u"en");
  CString error;
  EXPECT_FALSE(file.Load(folder.Win(u"broken.xml").c_str(), u"en", u"en", error));
  EXPECT_EQ(plat::ToUtf8(error.Left(17).GetString()), "XML parser error ");
  EXPECT_NE(plat::ToUtf8(error.GetString()).find(" at line 2: "), std::string::npos) << plat::ToUtf8(error.GetString());
  // The file as a person reads it: its POSIX path.
  EXPECT_NE(plat::ToUtf8(error.GetString()).find(" file: " + folder.Posix("broken.xml")), std::string::npos)
      << plat::ToUtf8(error.GetString());
  EXPECT_EQ(ResourceFileText(file, u"a"), "");

  file.Load(folder.Win(u"entity.xml").c_str(), u"en", u"en", error);
  EXPECT_EQ(ResourceFileText(file, u"a").find("secret text"), std::string::npos);

  ASSERT_TRUE(file.Load(folder.Win(u"many.xml").c_str(), u"en", u"en", error)) << plat::ToUtf8(error.GetString());
  EXPECT_EQ(ResourceFileText(file, u"k0"), "v0");
  EXPECT_EQ(ResourceFileText(file, u"k9999"), "v9999");
}

}  // namespace
