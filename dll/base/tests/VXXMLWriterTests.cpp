// The XML writer: the bytes of its documents in both encodings, line breaks
// and indentation, every value form, writing the file without ever losing the
// previous one, and documents read back through the DOM and the reading helpers.
#include "base/VXXMLWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXXML.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"

namespace {

const std::string kDecl8 = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";
const std::u16string kDecl16 = u"<?xml version=\"1.0\" encoding=\"utf-16\" ?>\r\n";

std::string Utf16Bytes(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

COLORREF Rgb(int r, int g, int b) { return static_cast<COLORREF>(r | g << 8 | b << 16); }

// The calls of the documented example: a text element, an element with an
// attribute holding a number, both closed.
void WriteExample(VXXMLWriter& w) {
  w.NodeOpen(u"root");
  w.NodeWrite(u"a", u"x<y");
  w.NodeOpen(u"b", u"k=\"v\"");
  w.NodeWrite(u"n", static_cast<__int64>(5));
  w.NodeClose();
  w.NodeClose();
}

const std::string kExamplePretty =
    "<root>\r\n"
    "\t<a>x&lt;y</a>\r\n"
    "\t<b k=\"v\">\r\n"
    "\t\t<n>5</n>\r\n"
    "\t</b>\r\n"
    "</root>\r\n";
const std::string kExampleFlat = "<root><a>x&lt;y</a><b k=\"v\"><n>5</n></b></root>";

// A UTF-8 document in memory; what the calls wrote after the declaration.
template <typename Calls>
std::string Body(Calls calls, bool pretty = true) {
  VXXMLWriter w;
  w.SetPretty(pretty);
  EXPECT_TRUE(w.CreateFileW(u"", true, false));
  calls(w);
  CStringA doc;
  EXPECT_TRUE(w.GetDocumentString(doc));
  const std::string bytes(doc.GetString(), static_cast<size_t>(doc.GetLength()));
  EXPECT_EQ(bytes.substr(0, kDecl8.size()), kDecl8);
  return bytes.substr(kDecl8.size());
}

// ---------------------------------------------------------------------------
// Bytes of whole documents

TEST(VXXMLWriter, WritesTheExampleDocumentToTheCharacter) {
  testsupport::TestFolder dir;
  VXXMLWriter w;
  EXPECT_FALSE(w.IsUTF8());
  EXPECT_TRUE(w.IsPretty());
  EXPECT_FALSE(w.HadError());
  ASSERT_TRUE(w.CreateFileW(dir.Win(u"out.xml").c_str(), true, false));
  EXPECT_TRUE(w.IsUTF8());
  WriteExample(w);
  EXPECT_TRUE(w.CloseFile());
  EXPECT_FALSE(w.HadError());
  EXPECT_EQ(dir.Read("out.xml"), kDecl8 + kExamplePretty);
  // Only the document is left in the folder: nothing written aside remains.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.xml"});
}

TEST(VXXMLWriter, WithoutPrettyPrintingOnlyTheDeclarationEndsALine) {
  EXPECT_EQ(Body(WriteExample, false), kExampleFlat);
}

TEST(VXXMLWriter, Utf16DocumentsAreLittleEndianWithOrWithoutByteOrderMark) {
  testsupport::TestFolder dir;
  const std::u16string body = u"<root>\r\n\t<a>\u00e9\u20ac\U0001F600</a>\r\n</root>\r\n";
  for (bool bom : {true, false}) {
    VXXMLWriter w;
    ASSERT_TRUE(w.CreateFileW(dir.Win(u"u16.xml").c_str(), false, bom));
    EXPECT_FALSE(w.IsUTF8());
    w.NodeOpen(u"root");
    w.NodeWrite(u"a", u"\u00e9\u20ac\U0001F600");
    ASSERT_TRUE(w.CloseFile());
    const std::string expected = (bom ? std::string("\xFF\xFE") : std::string()) + Utf16Bytes(kDecl16 + body);
    EXPECT_EQ(dir.Read("u16.xml"), expected) << "bom " << bom;

    CString wide;
    ASSERT_TRUE(w.GetDocumentString(wide));
    EXPECT_EQ(wide.str(), (bom ? std::u16string(u"\uFEFF") : std::u16string()) + kDecl16 + body);
    // The narrow form copies the same bytes unchanged.
    CStringA narrow;
    ASSERT_TRUE(w.GetDocumentString(narrow));
    EXPECT_EQ(std::string(narrow.GetString(), static_cast<size_t>(narrow.GetLength())), expected);
  }
}

TEST(VXXMLWriter, Utf8DocumentsCarryTheirByteOrderMarkOnlyWhenAsked) {
  testsupport::TestFolder dir;
  VXXMLWriter w;
  ASSERT_TRUE(w.CreateFileW(dir.Win(u"bom.xml").c_str(), true, true));
  w.NodeWrite(u"a", u"\u00e9\U0001F600");
  ASSERT_TRUE(w.CloseFile());
  EXPECT_EQ(dir.Read("bom.xml"), "\xEF\xBB\xBF" + kDecl8 + "<a>\xC3\xA9\xF0\x9F\x98\x80</a>");
  CStringA narrow;
  ASSERT_TRUE(w.GetDocumentString(narrow));
  EXPECT_EQ(std::string(narrow.GetString(), 3), "\xEF\xBB\xBF");
}

// ---------------------------------------------------------------------------
// Line breaks and indentation

TEST(VXXMLWriter, LineBreaksFollowWhatWasWrittenLast) {
  struct Case {
    const char* what;
    void (*calls)(VXXMLWriter&);
    bool pretty;
    std::string expected;
  };
  const Case cases[] = {
      {"opened and closed at once at depth 1",
       [](VXXMLWriter& w) {
         w.NodeOpen(u"root");
         w.NodeOpen(u"t");
         w.NodeClose();
         w.NodeClose();
       },
       true, "<root>\r\n\t<t>\r\n\t</t>\r\n</root>\r\n"},
      {"text set on an element: the end tag follows it",
       [](VXXMLWriter& w) {
         w.NodeOpen(u"root");
         w.NodeOpen(u"t");
         w.NodeSet(u"a&b");
         w.NodeClose();
         w.NodeClose();
       },
       true, "<root>\r\n\t<t>a&amp;b</t>\r\n</root>\r\n"},
      {"at depth 0 a bool gets a tab, a text none",
       [](VXXMLWriter& w) {
         w.NodeWrite(u"b", true);
         w.NodeWrite(u"s", u"x");
       },
       true, "\t<b>true</b><s>x</s>"},
      {"empty attributes: a blank in a start tag, none in a whole element",
       [](VXXMLWriter& w) {
         w.NodeOpen(u"e", u"");
         w.NodeWrite(u"v", u"x", u"");
         w.NodeWrite(u"u", static_cast<DWORD>(1), u"");
         w.NodeClose();
       },
       false, "<e ><v>x</v><u>1</u></e>"},
      {"whole elements after a closed element end their line",
       [](VXXMLWriter& w) {
         w.NodeOpen(u"root");
         w.NodeOpen(u"a");
         w.NodeClose();
         w.NodeWrite(u"n", static_cast<DWORD>(1));
         w.NodeWrite(u"m", static_cast<DWORD>(2));
         w.NodeClose();
       },
       true, "<root>\r\n\t<a>\r\n\t</a>\r\n\t<n>1</n>\r\n\t<m>2</m>\r\n</root>\r\n"},
      {"literals stand like child elements",
       [](VXXMLWriter& w) {
         w.NodeOpen(u"root");
         w.NodeOpen(u"g");
         w.NodeWriteLiteral(u"<!-- c -->", false);
         w.NodeWriteLiteral(u"a<b", true);
         w.NodeClose();
         w.NodeClose();
       },
       true, "<root>\r\n\t<g>\r\n\t\t<!-- c -->\r\n\t\ta&lt;b\r\n\t</g>\r\n</root>\r\n"},
      {"raw text is indented, nothing else",
       [](VXXMLWriter& w) {
         w.NodeOpen(u"root");
         w.Write(u"x&y", true);
         w.NodeOpen(u"g");
         w.CRLF();
         w.Write(u"<z/>", false);
         w.NodeClose();
         w.NodeClose();
       },
       true, "<root>x&amp;y\r\n\t<g>\r\n\t<z/>\r\n\t</g>\r\n</root>\r\n"},
      {"closing with nothing open does nothing",
       [](VXXMLWriter& w) {
         w.NodeClose();
         w.NodeOpen(u"r");
         w.NodeClose();
         w.NodeClose();
       },
       true, "<r>\r\n</r>\r\n"},
      {"pretty printing switched off part-way",
       [](VXXMLWriter& w) {
         w.NodeOpen(u"root");
         w.NodeWrite(u"a", u"1");
         w.SetPretty(false);
         w.NodeOpen(u"b");
         w.NodeWrite(u"c", u"2");
         w.NodeClose();
         w.NodeClose();
       },
       true, "<root>\r\n\t<a>1</a><b><c>2</c></b></root>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.calls, c.pretty), c.expected) << c.what;
}

// ---------------------------------------------------------------------------
// Value forms

TEST(VXXMLWriter, EveryValueTypeHasItsFixedForm) {
  struct Case {
    void (*calls)(VXXMLWriter&);
    std::string expected;
  };
  const Case cases[] = {
      {[](VXXMLWriter& w) { w.NodeWrite(u"n", static_cast<DWORD>(0)); }, "<n>0</n>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"n", static_cast<DWORD>(4294967295u)); }, "<n>4294967295</n>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"n", static_cast<__int64>(-5)); }, "<n>-5</n>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"n", static_cast<__int64>(INT64_MIN)); }, "<n>-9223372036854775808</n>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"b", true); }, "<b>true</b>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"b", false); }, "<b>false</b>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"c", Rgb(255, 0, 128)); }, "<c>#ff0080</c>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"c", Rgb(0, 0, 0)); }, "<c>#000000</c>"},
      // The highest byte is no part of the colour.
      {[](VXXMLWriter& w) { w.NodeWrite(u"c", static_cast<COLORREF>(0xFF0A0B0Cu)); }, "<c>#0c0b0a</c>"},
      {[](VXXMLWriter& w) { w.NodeWriteRGBA(u"c", Rgb(255, 0, 128), 255); }, "<c>rgba(255,0,128,1.00)</c>"},
      {[](VXXMLWriter& w) { w.NodeWriteRGBA(u"c", Rgb(1, 2, 3), 128); }, "<c>rgba(1,2,3,0.50)</c>"},
      {[](VXXMLWriter& w) { w.NodeWriteRGBA(u"c", Rgb(1, 2, 3), 0); }, "<c>rgba(1,2,3,0.00)</c>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 1.0); }, "<d>1.0</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 2.5, nullptr, 6); }, "<d>2.5</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 3.0, nullptr, 6); }, "<d>3.0</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", -0.5, nullptr, 3); }, "<d>-0.5</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 0.126, nullptr, 2); }, "<d>0.13</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 1.10, nullptr, 2); }, "<d>1.1</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 123.456, nullptr, 1); }, "<d>123.5</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 1e-7); }, "<d>0.0</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 1e20); }, "<d>100000000000000000000.0</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 1.0 / 3.0, nullptr, 20); }, "<d>0.33333333333333331483</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 1.0 / 3.0, nullptr, 25); }, "<d>0.33333333333333331483</d>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"t", u"&<>\"'"); }, "<t>&amp;&lt;&gt;&quot;&#x0027;</t>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"t", u"a\x01" u"b\tc"); }, "<t>a\xEF\xBF\xBD" "b\tc</t>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"t", static_cast<LPCWSTR>(nullptr)); }, "<t></t>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"t", u"x", u"a=\"1\" b='2'"); }, "<t a=\"1\" b='2'>x</t>"},
      {[](VXXMLWriter& w) { w.NodeWrite(u"d", 0.5, u"u=\"mm\"", 2); }, "<d u=\"mm\">0.5</d>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Body(c.calls, false), c.expected);
}

TEST(VXXMLWriter, CDataSectionsHoldTheirTextUnescaped) {
  std::u16string loneSurrogate = u"<a";
  loneSurrogate += static_cast<char16_t>(0xD800);
  loneSurrogate += u"b>";
  struct Case {
    std::u16string text;
    bool onlyWhenNeeded;
    std::string expected;
  };
  const Case cases[] = {
      {u"plain", false, "<s><![CDATA[plain]]></s>"},
      {u"plain \"q\" 'a'", true, "<s>plain \"q\" 'a'</s>"},
      {u"a<b & \"c\"", true, "<s><![CDATA[a<b & \"c\"]]></s>"},
      {u"x>y", true, "<s><![CDATA[x>y]]></s>"},
      {u"", false, "<s><![CDATA[]]></s>"},
      {u"", true, "<s></s>"},
      // "]]>" would end the section early: such a text goes out escaped.
      {u"a]]>b", false, "<s>a]]&gt;b</s>"},
      {u"<x>]]></x>", true, "<s>&lt;x&gt;]]&gt;&lt;/x&gt;</s>"},
      {u"a]]b", false, "<s><![CDATA[a]]b]]></s>"},
      // Characters XML cannot hold become U+FFFD, in a section and plain;
      // tab, line breaks and surrogate pairs stay.
      {u"<\x01\x1F>", false, "<s><![CDATA[<\xEF\xBF\xBD\xEF\xBF\xBD>]]></s>"},
      {u"a\x02", true, "<s>a\xEF\xBF\xBD</s>"},
      {u"<\t\r\n\U0001F600>", false, "<s><![CDATA[<\t\r\n\xF0\x9F\x98\x80>]]></s>"},
      {loneSurrogate, false, "<s><![CDATA[<a\xEF\xBF\xBD" "b>]]></s>"},
  };
  for (const Case& c : cases) {
    const std::u16string text = c.text;
    const bool needed = c.onlyWhenNeeded;
    EXPECT_EQ(Body([&](VXXMLWriter& w) { w.NodeWriteCDATA(u"s", text.c_str(), nullptr, needed); }, false), c.expected)
        << CString(text.c_str());
  }
  // Attributes, and the tab only below an open element.
  EXPECT_EQ(Body(
                [](VXXMLWriter& w) {
                  w.NodeWriteCDATA(u"s", u"1<2", u"k=\"v\"");
                  w.NodeOpen(u"r");
                  w.NodeWriteCDATA(u"s", u"1<2");
                  w.NodeClose();
                },
                true),
            "<s k=\"v\"><![CDATA[1<2]]></s><r>\r\n\t<s><![CDATA[1<2]]></s>\r\n</r>\r\n");
}

// ---------------------------------------------------------------------------
// Documents in memory

TEST(VXXMLWriter, DocumentsWithoutAFileStayInMemory) {
  VXXMLWriter fresh;
  CStringA narrow("old");
  CString wide(u"old");
  EXPECT_FALSE(fresh.GetDocumentString(narrow));
  EXPECT_FALSE(fresh.GetDocumentString(wide));
  EXPECT_TRUE(narrow.IsEmpty());
  EXPECT_TRUE(wide.IsEmpty());
  ASSERT_NE(fresh.GetDocument(), nullptr);
  EXPECT_TRUE(fresh.GetDocument()->IsOpen());

  // Without CreateFileW: UTF-16 elements, no declaration, no mark.
  fresh.NodeWrite(u"a", u"1");
  ASSERT_TRUE(fresh.GetDocumentString(wide));
  EXPECT_EQ(wide, u"<a>1</a>");
  EXPECT_EQ(fresh.GetDocument()->GetFileSize(), 16);
  EXPECT_TRUE(fresh.CloseFile());

  // An empty path: CloseFile closes what is open, writes nothing, and the
  // document can still be taken.
  testsupport::TestFolder dir;
  for (LPCWSTR path : {u"", static_cast<LPCWSTR>(nullptr)}) {
    VXXMLWriter w;
    ASSERT_TRUE(w.CreateFileW(path, true, false));
    w.NodeOpen(u"root");
    w.NodeWrite(u"a", u"x<y");
    EXPECT_TRUE(w.CloseFile());
    EXPECT_FALSE(w.HadError());
    ASSERT_TRUE(w.GetDocumentString(narrow));
    EXPECT_EQ(std::string(narrow.GetString()), kDecl8 + "<root>\r\n\t<a>x&lt;y</a>\r\n</root>\r\n");
    // Starting again empties the buffer.
    ASSERT_TRUE(w.CreateFileW(path, false, false));
    ASSERT_TRUE(w.GetDocumentString(wide));
    EXPECT_EQ(wide.str(), kDecl16);
  }
  EXPECT_TRUE(dir.Entries().empty());
}

// ---------------------------------------------------------------------------
// Files

TEST(VXXMLWriter, FilesAreReplacedWholeAndWrittenAgainOnRequest) {
  testsupport::TestFolder dir;
  dir.Write("out.xml", std::string(20000, 'o'));
  {
    VXXMLWriter w;
    ASSERT_TRUE(w.CreateFileW(dir.Win(u"out.xml").c_str(), true, false));
    WriteExample(w);
    ASSERT_TRUE(w.CloseFile());
    EXPECT_EQ(dir.Read("out.xml"), kDecl8 + kExamplePretty);
    // The buffer keeps the document: a second CloseFile writes it again.
    std::filesystem::remove(dir.Posix("out.xml"));
    EXPECT_TRUE(w.CloseFile());
    EXPECT_EQ(dir.Read("out.xml"), kDecl8 + kExamplePretty);
  }
  {
    // A new document finishes the pending one, closing its open elements.
    VXXMLWriter w;
    ASSERT_TRUE(w.CreateFileW(dir.Win(u"first.xml").c_str(), true, false));
    w.NodeOpen(u"root");
    w.NodeOpen(u"inner");
    ASSERT_TRUE(w.CreateFileW(dir.Win(u"second.xml").c_str(), true, false));
    EXPECT_EQ(dir.Read("first.xml"), kDecl8 + "<root>\r\n\t<inner>\r\n\t</inner>\r\n</root>\r\n");
    EXPECT_FALSE(dir.Exists("second.xml"));
    w.NodeWrite(u"only", true);
    ASSERT_TRUE(w.CloseFile());
    EXPECT_EQ(dir.Read("second.xml"), kDecl8 + "\t<only>true</only>");
  }
  {
    // The destructor writes nothing; DeleteFileW writes and then removes the file.
    { VXXMLWriter w;
      ASSERT_TRUE(w.CreateFileW(dir.Win(u"never.xml").c_str(), true, false));
      w.NodeWrite(u"a", u"1");
    }
    EXPECT_FALSE(dir.Exists("never.xml"));
    VXXMLWriter w;
    ASSERT_TRUE(w.CreateFileW(dir.Win(u"first.xml").c_str(), true, false));
    w.DeleteFileW();
    EXPECT_FALSE(dir.Exists("first.xml"));
  }
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out.xml", "second.xml"}));
}

// A document larger than one page of the file-size limit below.
void WriteLargeDocument(VXXMLWriter& w) {
  w.NodeOpen(u"root");
  for (DWORD i = 0; i < 1000; ++i) w.NodeWrite(u"item", i);
  w.NodeClose();
}

TEST(VXXMLWriter, AFailedWriteLeavesThePreviousFileAsItWas) {
  testsupport::TestFolder dir;
  const std::string old = kDecl8 + "<old/>";
  struct Case {
    const char* what;
    // Prepares the failure; returns what undoes it.
    std::function<std::function<void()>()> prepare;
    bool oldFileThere;  // else the name is taken by a folder
  };
  const Case cases[] = {
      {"the write stops part-way (file size limit)",
       [] {
         struct rlimit previous;
         ::getrlimit(RLIMIT_FSIZE, &previous);
         auto handler = ::signal(SIGXFSZ, SIG_IGN);
         struct rlimit small = previous;
         small.rlim_cur = 4096;
         ::setrlimit(RLIMIT_FSIZE, &small);
         return std::function<void()>([previous, handler] {
           ::setrlimit(RLIMIT_FSIZE, &previous);
           ::signal(SIGXFSZ, handler);
         });
       },
       true},
      {"a reader holds the file and does not let it be replaced",
       [&dir] {
         HANDLE h = ::CreateFileW(dir.Win(u"out.xml").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         EXPECT_NE(h, INVALID_HANDLE_VALUE);
         return std::function<void()>([h] { ::CloseHandle(h); });
       },
       true},
      {"the file is read-only",
       [&dir] {
         std::filesystem::permissions(dir.Posix("out.xml"), std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
         return std::function<void()>([&dir] {
           std::filesystem::permissions(dir.Posix("out.xml"), std::filesystem::perms::owner_write,
                                        std::filesystem::perm_options::add);
         });
       },
       true},
      {"the name is a folder",
       [&dir] {
         std::filesystem::remove(dir.Posix("out.xml"));
         std::filesystem::create_directory(dir.Posix("out.xml"));
         return std::function<void()>([&dir] { std::filesystem::remove(dir.Posix("out.xml")); });
       },
       false},
  };
  for (const Case& c : cases) {
    dir.Write("out.xml", old);
    VXXMLWriter w;
    ASSERT_TRUE(w.CreateFileW(dir.Win(u"out.xml").c_str(), true, false));
    WriteLargeDocument(w);
    const std::function<void()> undo = c.prepare();
    const bool closed = w.CloseFile();
    const std::vector<std::string> entries = dir.Entries();
    const bool folder = std::filesystem::is_directory(dir.Posix("out.xml"));
    undo();
    EXPECT_FALSE(closed) << c.what;
    EXPECT_TRUE(w.HadError()) << c.what;
    if (c.oldFileThere)
      EXPECT_TRUE(dir.Read("out.xml") == old) << c.what << ": the old file was changed";
    else
      EXPECT_TRUE(folder) << c.what;
    // Nothing written aside is left behind.
    EXPECT_EQ(entries, std::vector<std::string>{"out.xml"}) << c.what;
    // The document is kept; with the obstacle gone the next document is written.
    CStringA doc;
    EXPECT_TRUE(w.GetDocumentString(doc));
    ASSERT_TRUE(w.CreateFileW(dir.Win(u"out.xml").c_str(), true, false));
    EXPECT_FALSE(w.HadError());
    WriteLargeDocument(w);
    EXPECT_TRUE(w.CloseFile()) << c.what;
    EXPECT_EQ(dir.Read("out.xml"), std::string(doc.GetString())) << c.what;
  }
}

TEST(VXXMLWriter, TheErrorStaysUntilTheNextDocument) {
  testsupport::TestFolder dir;
  VXXMLWriter w;
  // CreateFileW does not touch the file; the missing folder shows at CloseFile.
  ASSERT_TRUE(w.CreateFileW(dir.Win(u"missing\\out.xml").c_str(), true, false));
  w.NodeWrite(u"a", u"1");
  EXPECT_FALSE(w.CloseFile());
  EXPECT_TRUE(w.HadError());
  EXPECT_TRUE(dir.Entries().empty());
  w.NodeWrite(u"b", u"2");
  EXPECT_TRUE(w.HadError());
  std::filesystem::create_directory(dir.Posix("missing"));
  // The recorded failure is not written over by a later CloseFile of the same document.
  EXPECT_FALSE(w.CloseFile());
  EXPECT_FALSE(dir.Exists("missing/out.xml"));
  // A new document clears it (finishing the failed one adds nothing).
  EXPECT_TRUE(w.CreateFileW(dir.Win(u"missing\\out.xml").c_str(), true, false));
  EXPECT_FALSE(w.HadError());
  EXPECT_TRUE(w.CloseFile());
  EXPECT_EQ(dir.Read("missing/out.xml"), kDecl8);
}

// ---------------------------------------------------------------------------
// Reading back

TEST(VXXMLWriter, DocumentsReadBackThroughTheDomAndTheReadingHelpers) {
  testsupport::TestFolder dir;
  const std::u16string markup = u"<b>bold</b> & \"more\"";
  const std::u16string special = u"a&b<c>\"d\" 'e' \u00e9\U0001F600";
  std::u16string broken = u"c\x01t";
  broken += static_cast<char16_t>(0xDC00);
  broken += u"l\uFFFF";
  for (bool utf8 : {true, false})
    for (bool bom : {true, false})
      for (bool pretty : {true, false}) {
        const std::string where =
            std::string(utf8 ? "utf-8" : "utf-16") + (bom ? " bom" : "") + (pretty ? " pretty" : "");
        VXXMLWriter w;
        w.SetPretty(pretty);
        ASSERT_TRUE(w.CreateFileW(dir.Win(u"rt.xml").c_str(), utf8, bom));
        w.NodeOpen(u"root", u"version=\"2\"");
        w.NodeWrite(u"text", special.c_str());
        w.NodeWriteCDATA(u"markup", markup.c_str());
        w.NodeWriteCDATA(u"end", u"x]]>y");
        w.NodeWriteCDATA(u"ctl", broken.c_str());
        w.NodeWrite(u"escaped", broken.c_str());
        w.NodeOpen(u"values");
        w.NodeWrite(u"u", static_cast<DWORD>(4000000000u));
        w.NodeWrite(u"i", static_cast<__int64>(-12345));
        w.NodeWrite(u"d", 0.126, nullptr, 2);
        w.NodeWrite(u"b", true);
        w.NodeWrite(u"c", Rgb(255, 0, 128));
        w.NodeWriteRGBA(u"rgba", Rgb(1, 2, 3), 128);
        w.NodeClose();
        w.NodeOpen(u"set");
        w.NodeSet(u"1 < 2");
        ASSERT_TRUE(w.CloseFile()) << where;

        IXMLDOMDocument2Ptr doc;
        ASSERT_EQ(IXMLDOMDocument::CreateInstance(&doc), S_OK);
        ASSERT_TRUE(doc->load(_variant_t(CString(dir.Win(u"rt.xml").c_str()))))
            << where << ": " << doc->GetparseError()->Getreason().str();
        IXMLDOMElementPtr root = doc->GetdocumentElement();
        CString value;
        EXPECT_TRUE(VXXML::HasAttribute(root, u"version", value));
        EXPECT_EQ(value, u"2") << where;
        EXPECT_TRUE(VXXML::GetChildNode(root, u"text", value));
        EXPECT_EQ(value.str(), special) << where;
        EXPECT_TRUE(VXXML::GetChildNode(root, u"markup", value));
        EXPECT_EQ(value.str(), markup) << where;
        EXPECT_TRUE(VXXML::GetChildNode(root, u"end", value));
        EXPECT_EQ(value, u"x]]>y") << where;
        EXPECT_TRUE(VXXML::GetChildNode(root, u"ctl", value));
        EXPECT_EQ(value, u"c\uFFFDt\uFFFDl\uFFFD") << where;
        EXPECT_TRUE(VXXML::GetChildNode(root, u"escaped", value));
        EXPECT_EQ(value, u"c\uFFFDt\uFFFDl\uFFFD") << where;
        EXPECT_TRUE(VXXML::GetChildNode(root, u"set", value));
        EXPECT_EQ(value, u"1 < 2") << where;

        IXMLDOMElementPtr values = root->selectSingleNode(u"values");
        ASSERT_TRUE(values) << where;
        unsigned int u = 0;
        EXPECT_TRUE(VXXML::GetChildNode(values, u"u", value) && VXXML::ParseInt(value, u));
        EXPECT_EQ(u, 4000000000u) << where;
        __int64 i = 0;
        EXPECT_TRUE(VXXML::GetChildNode(values, u"i", value) && VXXML::ParseInt(value, i));
        EXPECT_EQ(i, -12345) << where;
        double d = 0;
        EXPECT_TRUE(VXXML::GetChildNode(values, u"d", value) && VXXML::ParseDouble(value, d));
        EXPECT_DOUBLE_EQ(d, 0.13) << where;
        bool b = false;
        EXPECT_TRUE(VXXML::GetChildNode(values, u"b", value) && VXXML::ParseBool(value, b));
        EXPECT_TRUE(b) << where;
        COLORREF color{};
        EXPECT_TRUE(VXXML::GetChildNode(values, u"c", value) && VXXML::ParseColor(value, color));
        EXPECT_EQ(color, Rgb(255, 0, 128)) << where;
        EXPECT_TRUE(VXXML::GetChildNode(values, u"rgba", value) && VXXML::ParseColorRGBA(value, color));
        EXPECT_EQ(static_cast<uint32_t>(color), static_cast<uint32_t>(Rgb(1, 2, 3)) | 127u << 24) << where;
      }
}
}  // namespace
