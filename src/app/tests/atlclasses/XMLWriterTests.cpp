// The XML writer: documents in memory and on disk in both encodings with
// and without a mark, elements closed by CloseFile, escaping, the number,
// boolean and colour forms, every file read back by xmllint, a failing
// write that keeps the old file, and names and attributes that would make
// no XML refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/app/atlclasses/XMLWriter.h"
#include "src/app/tests/atlclasses/ServiceObjectFixture.h"
#include "testsupport/FileFaults.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/ToolOutput.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

class XMLWriterObject : public ServiceObjectTest {
 protected:
  BSTR B(const char16_t* text) { return const_cast<BSTR>(text); }
  std::u16string Document() {
    BSTR text = nullptr;
    EXPECT_EQ(m_writer->GetDocumentString(&text), S_OK);
    return ServiceObjectTake(text);
  }
  std::string Bytes() {
    VARIANT data;
    EXPECT_EQ(m_writer->GetDocumentData(&data), S_OK);
    EXPECT_EQ(data.vt, VT_ARRAY | VT_UI1);
    LONG lo = 1;
    SafeArrayGetLBound(data.parray, 1, &lo);
    EXPECT_EQ(lo, 0);
    return std::string(static_cast<const char*>(data.parray->pvData), data.parray->rgsabound[0].cElements);
  }
  bool Create(const std::u16string& name, bool utf8, bool mark) {
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(m_writer->CreateFile(B(name.c_str()), utf8 ? VARIANT_TRUE : VARIANT_FALSE,
                                   mark ? VARIANT_TRUE : VARIANT_FALSE, &result),
              S_OK);
    return result == VARIANT_TRUE;
  }
  bool Close() {
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(m_writer->CloseFile(&result), S_OK);
    return result == VARIANT_TRUE;
  }
  // A small document of nested elements, closed by CloseFile.
  void WriteSample() {
    const VARIANT none = _variant_t::Error(DISP_E_PARAMNOTFOUND);
    ASSERT_EQ(m_writer->NodeOpen(B(u"library"), _variant_t(u"version=\"2\"")), S_OK);
    ASSERT_EQ(m_writer->NodeWrite(B(u"title"), B(u"Caf\u00e9 & \"friends\""), none), S_OK);
    ASSERT_EQ(m_writer->NodeOpen(B(u"shelf"), none), S_OK);
    ASSERT_EQ(m_writer->NodeWriteLiteral(B(u"<!-- a comment -->"), VARIANT_FALSE), S_OK);
    ASSERT_EQ(m_writer->NodeWriteInteger(B(u"count"), 12, none), S_OK);
  }

  _com_ptr_t<IXMLWriter> m_writer{new CXMLWriter};
};

const char kUtf8Declaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";

TEST_F(XMLWriterObject, InMemoryDocumentsBeginWithTheirMarkAndDeclaration) {
  struct Case {
    bool utf8, mark;
    std::string bytesStart;
    std::u16string textStart;
  };
  const std::u16string utf16Declaration = u"<?xml version=\"1.0\" encoding=\"utf-16\" ?>\r\n";
  std::string utf16Bytes;
  for (char16_t c : utf16Declaration) utf16Bytes += {char(c & 0xFF), char(c >> 8)};
  const Case cases[] = {
      {true, true, std::string("\xEF\xBB\xBF") + kUtf8Declaration, u"\uFEFF" + plat::FromUtf8(kUtf8Declaration)},
      {true, false, kUtf8Declaration, plat::FromUtf8(kUtf8Declaration)},
      {false, true, "\xFF\xFE" + utf16Bytes, u"\uFEFF" + utf16Declaration},
      {false, false, utf16Bytes, utf16Declaration},
  };
  const std::vector<std::string> entries = m_folder.Entries();
  for (const Case& c : cases) {
    const std::string label = std::string(c.utf8 ? "UTF-8" : "UTF-16") + (c.mark ? " with mark" : "");
    ASSERT_TRUE(Create(u"", c.utf8, c.mark)) << label;
    WriteSample();
    ASSERT_TRUE(Close()) << label;
    const std::u16string text = Document();
    EXPECT_EQ(text.rfind(c.textStart, 0), 0u) << label;
    EXPECT_EQ(Bytes().rfind(c.bytesStart, 0), 0u) << label;
    // Both open elements closed, innermost first, and nothing after them.
    const size_t shelf = text.find(u"</shelf>"), library = text.find(u"</library>");
    ASSERT_NE(shelf, std::u16string::npos) << label;
    EXPECT_LT(shelf, library) << label;
    EXPECT_EQ(text.substr(library), u"</library>\r\n") << label;
  }
  EXPECT_EQ(m_folder.Entries(), entries);  // nothing on disk for documents in memory
}

TEST_F(XMLWriterObject, TheFiveSpecialCharactersAreEscapedInContentAndRawWhereAsked) {
  const VARIANT none = _variant_t::Error(DISP_E_PARAMNOTFOUND);
  ASSERT_TRUE(Create(u"", true, false));
  const char16_t* special = u"a&b<c>d\"e'f";
  ASSERT_EQ(m_writer->NodeWrite(B(u"written"), B(special), none), S_OK);
  ASSERT_EQ(m_writer->NodeOpen(B(u"set"), none), S_OK);
  ASSERT_EQ(m_writer->NodeSet(B(special)), S_OK);
  ASSERT_EQ(m_writer->NodeClose(), S_OK);
  ASSERT_EQ(m_writer->NodeWriteLiteral(B(special), VARIANT_FALSE), S_OK);
  ASSERT_EQ(m_writer->Write(B(special), VARIANT_FALSE), S_OK);
  ASSERT_EQ(m_writer->NodeWriteLiteral(B(u"<&>"), VARIANT_TRUE), S_OK);
  ASSERT_TRUE(Close());
  const std::u16string text = Document();
  const std::u16string escaped = u"a&amp;b&lt;c&gt;d&quot;e&#x0027;f";
  EXPECT_NE(text.find(u"<written>" + escaped + u"</written>"), std::u16string::npos) << plat::ToUtf8(text);
  EXPECT_NE(text.find(u"<set>" + escaped + u"</set>"), std::u16string::npos) << plat::ToUtf8(text);
  size_t raw = 0, count = 0;
  while ((raw = text.find(special, raw)) != std::u16string::npos) ++count, ++raw;
  EXPECT_EQ(count, 2u) << plat::ToUtf8(text);
  EXPECT_NE(text.find(u"&lt;&amp;&gt;"), std::u16string::npos);
}

TEST_F(XMLWriterObject, NumbersBooleansAndColoursTakeTheirForms) {
  const VARIANT none = _variant_t::Error(DISP_E_PARAMNOTFOUND);
  struct Case {
    const char* what;
    std::function<HRESULT()> write;
    const char16_t* element;
  };
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  CString windowText;
  windowText.Format(u"<c>#%02x%02x%02x</c>", GetRValue(window), GetGValue(window), GetBValue(window));
  const Case cases[] = {
      {"0.1", [&] { return m_writer->NodeWriteDouble(B(u"d"), 0.1, none); }, u"<d>0.1</d>"},
      {"a million", [&] { return m_writer->NodeWriteDouble(B(u"d"), 1000000, none); }, u"<d>1000000.0</d>"},
      {"2.5", [&] { return m_writer->NodeWriteDouble(B(u"d"), 2.5, none); }, u"<d>2.5</d>"},
      {"-3", [&] { return m_writer->NodeWriteDouble(B(u"d"), -3, none); }, u"<d>-3.0</d>"},
      {"an integer", [&] { return m_writer->NodeWriteInteger(B(u"i"), -9000000000LL, none); },
       u"<i>-9000000000</i>"},
      {"true", [&] { return m_writer->NodeWriteBoolean(B(u"b"), VARIANT_TRUE, none); }, u"<b>true</b>"},
      {"1 counts as false", [&] { return m_writer->NodeWriteBoolean(B(u"b"), VARIANT_BOOL(1), none); },
       u"<b>false</b>"},
      {"pure red", [&] { return m_writer->NodeWriteColor(B(u"c"), 0x0000FF, none); }, u"<c>#ff0000</c>"},
      {"a mix", [&] { return m_writer->NodeWriteColor(B(u"c"), 0x336699, none); }, u"<c>#996633</c>"},
      {"the window colour", [&] { return m_writer->NodeWriteColor(B(u"c"), 0x80000000 | COLOR_WINDOW, none); },
       windowText.GetString()},
      {"with attributes", [&] { return m_writer->NodeWriteInteger(B(u"n"), 1, _variant_t(u"unit='mm'")); },
       u"<n unit='mm'>1</n>"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Create(u"", true, false)) << c.what;
    ASSERT_EQ(c.write(), S_OK) << c.what;
    EXPECT_NE(Document().find(c.element), std::u16string::npos) << c.what << "\n" << plat::ToUtf8(Document());
  }
}

// Each encoding on disk, read back by xmllint; the files hold exactly the
// bytes GetDocumentData gives.
TEST_F(XMLWriterObject, EveryFileWrittenIsXMLThatXmllintReads) {
  struct Case {
    const char* name;
    bool utf8, mark, pretty;
  };
  const Case cases[] = {{"utf8-mark.xml", true, true, true},
                        {"utf8.xml", true, false, false},
                        {"utf16-mark.xml", false, true, true},
                        {"utf16.xml", false, false, true}};
  for (const Case& c : cases) {
    m_writer->put_Pretty(c.pretty ? VARIANT_TRUE : VARIANT_FALSE);
    ASSERT_TRUE(Create(m_folder.Win(plat::FromUtf8(c.name)), c.utf8, c.mark)) << c.name;
    WriteSample();
    ASSERT_EQ(m_writer->NodeWriteDouble(B(u"price"), 0.1, _variant_t(u"currency=\"EUR\"")), S_OK);
    ASSERT_TRUE(Close()) << c.name;
    EXPECT_EQ(m_folder.Read(c.name), Bytes()) << c.name;
    const std::string read = testsupport::ToolOutputOnce({"xmllint", "--encode", "utf-8", m_folder.Posix(c.name)});
    EXPECT_NE(read.find("<title>Caf\xC3\xA9 &amp; \"friends\"</title>"), std::string::npos) << c.name << "\n" << read;
    EXPECT_NE(read.find("<price currency=\"EUR\">0.1</price>"), std::string::npos) << c.name << "\n" << read;
  }
  // A POSIX path is taken as a person types it.
  ASSERT_TRUE(Create(plat::FromUtf8(m_folder.Posix("posix.xml")), true, false));
  WriteSample();
  ASSERT_TRUE(Close());
  EXPECT_FALSE(testsupport::ToolOutputOnce({"xmllint", m_folder.Posix("posix.xml")}).empty());
}

// Out of room half-way (a file-size limit in a child process): CloseFile
// says so and the file that was there before keeps its bytes; nothing is
// left beside it.
TEST_F(XMLWriterObject, AFailingWriteOverAnExistingFileLeavesItByteForByte) {
  const std::string before = "<?xml version=\"1.0\"?>\n<old>kept</old>\n";
  m_folder.Write("target.xml", before);
  const std::vector<std::string> entriesBefore = m_folder.Entries();
  const testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    const testsupport::ScopedFileSizeLimit limit(16 * 1024);
    if (!limit.ok()) return 2;
    if (!Create(m_folder.Win(u"target.xml"), true, true)) return 3;
    const VARIANT none = _variant_t::Error(DISP_E_PARAMNOTFOUND);
    for (int i = 0; i < 5000; ++i) m_writer->NodeWriteInteger(B(u"row"), i, none);
    out = Close() ? "closed" : "failed";
    return 0;
  });
  ASSERT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.out, "failed");
  EXPECT_EQ(m_folder.Read("target.xml"), before);
  EXPECT_EQ(m_folder.Entries(), entriesBefore);
}

TEST_F(XMLWriterObject, NamesAndAttributesThatWouldMakeNoXMLAreRefusedAndNothingIsWritten) {
  const VARIANT none = _variant_t::Error(DISP_E_PARAMNOTFOUND);
  struct Case {
    const char16_t* name;
    const char16_t* attributes;  // null: none given
    bool accepted;
  };
  const Case cases[] = {
      {u"a b", nullptr, false},
      {u"<a", nullptr, false},
      {u"a\"", nullptr, false},
      {u"a'", nullptr, false},
      {u"", nullptr, false},
      {u"1a", nullptr, false},
      {u"a>", nullptr, false},
      {u"ns:name-1.x", nullptr, true},
      {u"_\u00e9l\u00e9ment", nullptr, true},
      {u"a", u"id=\"1\" type='x'", true},
      {u"a", u"  id = \"1\"  ", true},
      {u"a", u"ref=\"&amp;&#38;&#x26;\"", true},
      {u"a", u"", true},
      {u"a", u"id=1", false},
      {u"a", u"a b=\"1\"", false},
      {u"a", u"x=\"<\"", false},
      {u"a", u"x=\"1\"y=\"2\"", false},
      {u"a", u"x=\"1\" x=\"2\"", false},
      {u"a", u"x=\"1", false},
      {u"a", u"x=\"&\"", false},
      {u"a", u"x=\"1\">", false},
  };
  for (const Case& c : cases) {
    const std::string label = plat::ToUtf8(c.name) + " " + (c.attributes ? plat::ToUtf8(c.attributes) : "-");
    const VARIANT attributes = c.attributes ? _variant_t(c.attributes) : none;
    using Member = std::function<HRESULT()>;
    const Member members[] = {
        [&] { return m_writer->NodeOpen(B(c.name), attributes); },
        [&] { return m_writer->NodeWrite(B(c.name), B(u"v"), attributes); },
        [&] { return m_writer->NodeWriteInteger(B(c.name), 1, attributes); },
        [&] { return m_writer->NodeWriteDouble(B(c.name), 1, attributes); },
        [&] { return m_writer->NodeWriteBoolean(B(c.name), VARIANT_TRUE, attributes); },
        [&] { return m_writer->NodeWriteColor(B(c.name), 0, attributes); },
    };
    for (const Member& member : members) {
      ASSERT_TRUE(Create(u"", true, false));
      const std::u16string empty = Document();
      EXPECT_EQ(member(), c.accepted ? S_OK : E_INVALIDARG) << label;
      if (!c.accepted) {
        EXPECT_EQ(Document(), empty) << label;
      }
    }
  }
  // Required texts and results.
  EXPECT_EQ(m_writer->NodeOpen(nullptr, none), E_INVALIDARG);
  EXPECT_EQ(m_writer->NodeSet(nullptr), E_INVALIDARG);
  EXPECT_EQ(m_writer->NodeWrite(B(u"a"), nullptr, none), E_INVALIDARG);
  EXPECT_EQ(m_writer->Write(nullptr, VARIANT_TRUE), E_INVALIDARG);
  EXPECT_EQ(m_writer->CreateFile(nullptr, VARIANT_TRUE, VARIANT_TRUE, nullptr), E_INVALIDARG);
  EXPECT_EQ(m_writer->CloseFile(nullptr), E_INVALIDARG);
  EXPECT_EQ(m_writer->GetDocumentString(nullptr), E_INVALIDARG);
}

TEST_F(XMLWriterObject, DeleteFileDoesNothingBeforeADocumentAndDeletesTheFileAfter) {
  EXPECT_EQ(m_writer->DeleteFile(), S_OK);
  EXPECT_EQ(Document(), u"");
  ASSERT_TRUE(Create(m_folder.Win(u"gone.xml"), true, true));
  WriteSample();
  ASSERT_TRUE(Close());
  ASSERT_TRUE(std::filesystem::exists(m_folder.Posix("gone.xml")));
  EXPECT_EQ(m_writer->DeleteFile(), S_OK);
  EXPECT_FALSE(std::filesystem::exists(m_folder.Posix("gone.xml")));
  // Pretty is on from the start; only VARIANT_TRUE switches it on.
  VARIANT_BOOL pretty = VARIANT_FALSE;
  ASSERT_EQ(m_writer->get_Pretty(&pretty), S_OK);
  EXPECT_EQ(pretty, VARIANT_TRUE);
  ASSERT_EQ(m_writer->put_Pretty(VARIANT_BOOL(1)), S_OK);
  ASSERT_EQ(m_writer->get_Pretty(&pretty), S_OK);
  EXPECT_EQ(pretty, VARIANT_FALSE);
}

// By name, with the defaults of the library: UTF-8 with a mark.
TEST_F(XMLWriterObject, CallsByNameTakeTheDefaults) {
  VARIANT result;
  ASSERT_EQ(CallByName(m_writer, u"CreateFile", DISPATCH_METHOD, {_variant_t(u"")}, &result), S_OK);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  ASSERT_EQ(CallByName(m_writer, u"NodeWriteBoolean", DISPATCH_METHOD, {_variant_t(u"flag")}, nullptr), S_OK);
  ASSERT_EQ(CallByName(m_writer, u"GetDocumentString", DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_EQ(result.Text().view().substr(0, 6), u"\uFEFF<?xml");
  EXPECT_NE(result.Text().Find(u"<flag>true</flag>"), -1);
}

}  // namespace
