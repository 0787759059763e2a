/*
 * Writes small XML configurations to a test folder, runs VXPIConfig::Load on them and checks the
 * formats, classes, metadata options and error text that come back. String helpers assemble the
 * documents, so a test spells out little more than the part it varies. Load can return false and
 * still hand back what it read before the fault, so several tests check the lists after a failure
 * too. Where the expected order of tags depends on collation, the test sets the en-US locale
 * before loading.
 */
#include "plugincore/VXPIConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestLocale.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

using ConfigOptions = SVXPIMetadataInfo::SOptions;

// Holds all that one Load call gives back. The metadata map is keyed by the extension in upper
// case with its dot, such as ".MP3".
struct ConfigRead {
  bool ok = false;
  VXPIConfigFormatList formats;
  VXPIClassInfoList classes;
  VXPIMetadataOptionsMap md;
  CString error;

  // Keeps the order in which Load left the list, so the tests can check sorting and content in one
  // comparison.
  std::vector<CString> Tags() const {
    std::vector<CString> tags;
    for (const SVXPIConfigFormat& f : formats) tags.push_back(f.Tag);
    return tags;
  }
  // The tag must match exactly, case included. The pointer leads into formats, so it holds only
  // while this object lives and the list is unchanged; it is null when no tag matches.
  const SVXPIConfigFormat* Format(const char16_t* tag) const {
    for (const SVXPIConfigFormat& f : formats)
      if (f.Tag == tag) return &f;
    return nullptr;
  }
};

// One format element: tag, id and the inner elements; extensions and a
// capability unless the inner text is given whole.
std::string FormatXml(const std::string& tag, const std::string& id, const std::string& inner = "",
                      const std::string& attributes = "") {
  // The attributes follow the closing quote of the id directly, so the text passed in must begin
  // with a space, as in " priority=\"7\"".
  return "<format tag=\"" + tag + "\" class=\"Image\" id=\"" + id + "\"" + attributes + ">" + inner + "</format>";
}

std::string Ext(const std::string& ext) { return "<extensions><ext>" + ext + "</ext></extensions>"; }
// A format without any capability element is refused, so nearly every test format carries this
// one.
const std::string kReadCap = "<capabilities><c>read</c></capabilities>";

// The second text lands after the formats element but inside the root, which is where the classes
// and metadata sections go.
std::string Document(const std::string& formats, const std::string& rest = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vxpiconfig>\n<formats>\n" + formats + "\n</formats>\n" + rest +
         "</vxpiconfig>\n";
}

class VXPIConfigTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file, so a test can read many documents in turn without results
  // mixing.
  ConfigRead Read(const std::string& xml, bool keep = true) {
    folder_.Write("vxpiconfig.xml", xml);
    return ReadFile(folder_.Win(u"vxpiconfig.xml"), keep);
  }
  // The lists start empty here, so the keep flag has nothing to act on; the test of that flag
  // calls Load with lists it filled itself.
  ConfigRead ReadFile(const std::u16string& path, bool keep = true) {
    ConfigRead r;
    VXPIConfig config;
    r.ok = config.Load(CString(path), r.formats, r.classes, r.md, r.error, keep);
    return r;
  }
  testsupport::TestFolder folder_;
};

// The input mixes cases and blanks on purpose. Class and language come back in lower case, plug-in
// and extensions in upper case, and the blanks around element texts are gone.
TEST_F(VXPIConfigTest, ReadsFormatsClassesAndMetadata) {
  const ConfigRead r = Read(Document(
      "<format tag=\"MP3\" class=\"Audio\" id=\"0x20\" priority=\"3\">"
      "<name><n xml:lang=\"en\">MP3 audio</n><n xml:lang=\"DE\">MP3-Ton</n><n>no language</n></name>"
      "<description><d xml:lang=\"en\">Sound</d></description>"
      "<plugin type=\"vxpimm\"/><wic> enabled </wic>"
      "<extensions><ext> .mp3 </ext><ext>.Mpa</ext></extensions>"
      "<metadata><iptc>r,w,d</iptc><exif>r</exif><xmp>r,w,x</xmp></metadata>"
      "<capabilities><c> Read </c><c>PLAY</c><c>quickthumb</c><c>alpha</c><c>unknown</c></capabilities>"
      "</format>",
      "<classes><class tag=\"audio\" id=\"7\"><name><n xml:lang=\"en\">Audio</n></name></class>"
      "<class tag=\"noid\"/><class id=\"8\"/></classes>"));
  ASSERT_TRUE(r.ok) << plat::ToUtf8(r.error.view());
  EXPECT_TRUE(r.error.IsEmpty());
  ASSERT_EQ(r.formats.size(), 1u);
  const SVXPIConfigFormat& f = r.formats[0];
  EXPECT_EQ(f.Tag, u"MP3");
  EXPECT_EQ(f.Class, u"audio");
  // The id is written as "0x20", so hexadecimal text with its prefix is accepted and gives 32.
  EXPECT_EQ(f.Id, 0x20u);
  EXPECT_EQ(f.Priority, 3);
  EXPECT_EQ(f.PlugIn, u"VXPIMM");
  EXPECT_EQ(f.WIC, SVXPIConfigFormat::WICEnabled);
  EXPECT_EQ(f.Extensions, (std::vector<CString>{u".MP3", u".MPA"}));
  // The entry without a language is dropped, and the order of the document is kept: English does
  // not move to the front or the back.
  EXPECT_EQ(f.Names, (std::vector<VXLangString>{VXLangString(u"en", u"MP3 audio"), VXLangString(u"de", u"MP3-Ton")}));
  EXPECT_EQ(f.Descriptions, (std::vector<VXLangString>{VXLangString(u"en", u"Sound")}));
  // Enabled is set although no capability asks for it. The word "unknown" adds no bit and does not
  // make the load fail.
  EXPECT_EQ(f.Flags, SVXPIConfigFormat::Enabled | SVXPIConfigFormat::Read | SVXPIConfigFormat::Play |
                         SVXPIConfigFormat::QuickThumb | SVXPIConfigFormat::Alpha);
  // Both extensions of the one format get an entry of their own with equal options.
  ASSERT_EQ(r.md.size(), 2u);
  for (const char16_t* ext : {u".MP3", u".MPA"}) {
    const ConfigOptions& o = r.md.at(ext);
    // The letters add up as r = 1, w = 2, x = 4 and d = 8, so "r,w,d" gives 1 + 2 + 8 = 0xB and
    // "r,w,x" gives 7.
    EXPECT_EQ(o.IPTC, 0xBu);
    EXPECT_EQ(o.EXIF, 0x1u);
    EXPECT_EQ(o.PDF, 0u);
    EXPECT_EQ(o.XMP, 0x7u);
    // Not written by default: EXIF and PDF are switched off; XMP sets no bit.
    EXPECT_EQ(o.User, 0x4u | 0x8u);
  }
  // The class without an id and the one without a tag are left out, yet the load still succeeds.
  ASSERT_EQ(r.classes.size(), 1u);
  EXPECT_EQ(r.classes[0].Tag, u"audio");
  EXPECT_EQ(r.classes[0].Id, 7);
  EXPECT_EQ(r.classes[0].Names, (std::vector<VXLangString>{VXLangString(u"en", u"Audio")}));
}

TEST_F(VXPIConfigTest, PlugInAndWICModeDefaults) {
  struct Case {
    std::string inner;
    const char16_t* plugIn;
    LONG wic;
  };
  // A missing plugin element, one without a type and one with an empty type all give the default
  // plug-in. The wic word is matched whatever its case, and a word such as "on" counts as 0, the
  // same as no word.
  const Case cases[] = {
      {"", u"VXPIIMGDEF", 0},
      {"<plugin/><wic>DISABLED</wic>", u"VXPIIMGDEF", 2},
      {"<plugin type=\"\"/><wic>on</wic>", u"VXPIIMGDEF", 0},
      {"<plugin type=\"VxPiMm\"/><wic/>", u"VXPIMM", 0},
  };
  for (const Case& c : cases) {
    const ConfigRead r = Read(Document(FormatXml("A", "1", c.inner + Ext(".a") + kReadCap)));
    ASSERT_TRUE(r.ok) << c.inner << " " << plat::ToUtf8(r.error.view());
    EXPECT_EQ(r.formats[0].PlugIn, c.plugIn) << c.inner;
    EXPECT_EQ(r.formats[0].WIC, c.wic) << c.inner;
  }
}

// Two comparisons work together here. The search for a record to replace ignores case, while the
// check for a taken id compares tags exactly. So "jpeg" with id 10 replaces "JPEG", but "jpeg"
// with id 1 finds that id held by a tag that differs and fails.
TEST_F(VXPIConfigTest, RepeatedTagReplacesItsRecordUnlessTheIdIsTaken) {
  // By character codes "jpeg" would sort after "PNG"; the expected order needs a collation that
  // puts j before P in either case.
  configtest::ScopedCrtLocale locale(u"en-US");
  ASSERT_TRUE(locale.ok());
  struct Case {
    const char* name;
    std::string second;  // follows JPEG id 1 and PNG id 2; GIF id 3 comes last
    bool ok;
    std::vector<CString> tags;
    CString error;
  };
  const Case cases[] = {
      // Another case, another id: the record takes the earlier one's place.
      {"new id", FormatXml("jpeg", "10", Ext(".jpe") + kReadCap), true, {u"GIF", u"jpeg", u"PNG"}, u""},
      // The same tag and id: replaced as well.
      {"same tag", FormatXml("JPEG", "1", Ext(".jpe") + kReadCap), true, {u"GIF", u"JPEG", u"PNG"}, u""},
      // The earlier id with the tag in another case: tags compare exactly there.
      {"earlier id", FormatXml("jpeg", "1", Ext(".jpe") + kReadCap), false, {u"JPEG", u"PNG"},
       u"Duplicate format id (1) for tag jpeg loading/processing configuration)"},
      {"other's id", FormatXml("TIFF", "2", Ext(".tif") + kReadCap), false, {u"JPEG", u"PNG"},
       u"Duplicate format id (2) for tag TIFF loading/processing configuration)"},
  };
  for (const Case& c : cases) {
    const ConfigRead r = Read(Document(FormatXml("JPEG", "1", Ext(".jpg") + kReadCap) +
                                       FormatXml("PNG", "2", Ext(".png") + kReadCap) + c.second +
                                       FormatXml("GIF", "3", Ext(".gif") + kReadCap)));
    EXPECT_EQ(r.ok, c.ok) << c.name;
    // In the failing cases GIF is absent, since reading the formats stops at the duplicate; JPEG
    // and PNG, read before it, stay.
    EXPECT_EQ(r.Tags(), c.tags) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
  }
  // The offending format's options were taken before its id was checked.
  const ConfigRead r = Read(Document(FormatXml("JPEG", "1", Ext(".jpg") + kReadCap) +
                                     FormatXml("TIFF", "1", Ext(".tif") + kReadCap)));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.md.count(u".TIF"), 1u);
  // A replaced record keeps none of the earlier one's extensions.
  const ConfigRead replaced = Read(Document(FormatXml("JPEG", "1", Ext(".jpg") + kReadCap) +
                                            FormatXml("Jpeg", "5", Ext(".jpe") + kReadCap)));
  ASSERT_EQ(replaced.formats.size(), 1u);
  EXPECT_EQ(replaced.formats[0].Extensions, std::vector<CString>{u".JPE"});
}

// ".tif" and ".TIF" become one key, and the later format replaces the whole entry instead of
// merging into it.
TEST_F(VXPIConfigTest, SharedExtensionTakesTheLaterFormatsOptions) {
  const ConfigRead r = Read(Document(
      FormatXml("TIFF", "1", Ext(".tif") + "<metadata><iptc>r,w,d</iptc></metadata>" + kReadCap) +
      FormatXml("GEOTIFF", "2", Ext(".TIF") + "<metadata><exif>r,d</exif></metadata>" + kReadCap)));
  ASSERT_TRUE(r.ok) << plat::ToUtf8(r.error.view());
  ASSERT_EQ(r.md.size(), 1u);
  const ConfigOptions& o = r.md.at(u".TIF");
  // The first format asked for 0xB here; nothing of it is left.
  EXPECT_EQ(o.IPTC, 0u);
  EXPECT_EQ(o.EXIF, 0x9u);
  // A kind without the letter d sets its bit in User: 0x2 for IPTC, 0x4 for EXIF, 0x8 for PDF.
  // EXIF has "r,d" here, so only 0x2 and 0x8 are set.
  EXPECT_EQ(o.User, 0x2u | 0x8u);
  // Only the options are shared by key; both formats go on listing the extension.
  EXPECT_EQ(r.Format(u"TIFF")->Extensions, std::vector<CString>{u".TIF"});
  EXPECT_EQ(r.Format(u"GEOTIFF")->Extensions, std::vector<CString>{u".TIF"});
}

// An md element names one extension as its text and changes only the word of its kind. The kind is
// matched whatever its case, as "XMP" and "pdf" show.
TEST_F(VXPIConfigTest, MetadataSectionAppliesAfterTheFormats) {
  const ConfigRead r = Read(Document(FormatXml("JPEG", "1", Ext(".jpg") + "<metadata><iptc>r,w,d</iptc></metadata>" +
                                                                   kReadCap),
                                     "<metadata>"
                                     "<md format=\"XMP\" options=\"r,w\">.jpg</md>"
                                     "<md format=\"thm\" options=\"r,w\"> .thm </md>"
                                     "<md format=\"thm\" options=\"r\">.THR</md>"
                                     "<md format=\"pdf\" options=\"r,d\">.pdf</md>"
                                     "<md format=\"raw\" options=\"r\">.xyz</md>"
                                     "<md format=\"exif\">.noopts</md>"
                                     "<md options=\"r\">.noformat</md>"
                                     "</metadata>"));
  ASSERT_TRUE(r.ok) << plat::ToUtf8(r.error.view());
  // The format's own options stay, the XMP word is set; User is not touched.
  const ConfigOptions& jpg = r.md.at(u".JPG");
  EXPECT_EQ(jpg.IPTC, 0xBu);
  EXPECT_EQ(jpg.XMP, 0x3u);
  // These bits come from the format's own metadata: IPTC has its d there, so 0x2 stays clear,
  // while EXIF and PDF lack it.
  EXPECT_EQ(jpg.User, 0x4u | 0x8u);
  // Extensions no format lists start from the default record.
  const ConfigOptions& thm = r.md.at(u".THM");
  // 14 is 2 + 4 + 8, the default with all three kinds switched off. The thm kind adds 0x100 when
  // its options include w.
  EXPECT_EQ(thm.User, 14u | 0x100u);
  EXPECT_EQ(thm.IPTC | thm.EXIF | thm.PDF | thm.XMP, 0u);
  // With "r" alone the thm kind adds no bit, so the default 14 remains.
  EXPECT_EQ(r.md.at(u".THR").User, 14u);
  EXPECT_EQ(r.md.at(u".PDF").PDF, 0x9u);
  // The d given for PDF does not clear 0x8 here, unlike a d inside a format's own metadata
  // element.
  EXPECT_EQ(r.md.at(u".PDF").User, 14u);
  // An unknown kind still adds the entry; an element without both attributes does not.
  EXPECT_EQ(r.md.at(u".XYZ").User, 14u);
  EXPECT_EQ(r.md.count(u".NOOPTS"), 0u);
  EXPECT_EQ(r.md.count(u".NOFORMAT"), 0u);
}

TEST_F(VXPIConfigTest, OptionsTextLetters) {
  struct Case {
    std::string text;
    DWORD value;
  };
  // The text is split at commas and a part counts only if it is exactly one known letter in either
  // case. In "r, w" the second part is a blank and w, so only r counts; "rw" is one unknown part;
  // empty parts are skipped. Quotes hold a part together, so "\"r,w\",d" leaves just d, which is
  // 8.
  const Case cases[] = {
      {"R,W,D", 0xB}, {"r,w,d", 0xB}, {"r, w", 0x1}, {"x", 0x4}, {"r,,w", 0x3},
      {"rw", 0x0},    {"", 0x0},      {"\"r,w\",d", 0x8}, {"d,R,x,W", 0xF},
  };
  for (const Case& c : cases) {
    const ConfigRead r =
        Read(Document(FormatXml("A", "1", Ext(".a") + "<metadata><iptc>" + c.text + "</iptc></metadata>" + kReadCap)));
    ASSERT_TRUE(r.ok) << c.text;
    EXPECT_EQ(r.md.at(u".A").IPTC, c.value) << c.text;
  }
}

TEST_F(VXPIConfigTest, SortsByPriorityThenTagCollation) {
  configtest::ScopedCrtLocale locale(u"en-US");
  ASSERT_TRUE(locale.ok());
  // The document order differs from the expected one throughout. Zulu goes first with -5 and Last
  // ends the list with 7; the four formats at 0 are ordered by collation, which puts apple before
  // Banana. "x9" begins with a letter and so reads as 0.
  const ConfigRead r = Read(Document(FormatXml("cherry", "1", Ext(".c") + kReadCap) +
                                     FormatXml("Banana", "2", Ext(".b") + kReadCap) +
                                     FormatXml("Last", "3", Ext(".l") + kReadCap, " priority=\"7\"") +
                                     FormatXml("apple", "4", Ext(".a") + kReadCap, " priority=\"0\"") +
                                     FormatXml("Zulu", "5", Ext(".z") + kReadCap, " priority=\"-5\"") +
                                     FormatXml("Digits", "6", Ext(".d") + kReadCap, " priority=\"x9\"")));
  ASSERT_TRUE(r.ok) << plat::ToUtf8(r.error.view());
  // A missing priority and one without digits count as 0.
  EXPECT_EQ(r.Tags(), (std::vector<CString>{u"Zulu", u"apple", u"Banana", u"cherry", u"Digits", u"Last"}));
}

// The faulty format stands between two good ones. A, read before it, stays; C, behind it, is never
// reached; the classes and metadata sections are still read.
TEST_F(VXPIConfigTest, FaultyFormatEndsTheSectionKeepingTheRest) {
  struct Case {
    const char* name;
    std::string faulty;
    CString error;
  };
  const Case cases[] = {
      {"no extension", FormatXml("B", "2", kReadCap), u""},
      {"no capability", FormatXml("B", "2", Ext(".b")), u""},
      // A capability element counts whatever its word.
      {"no tag", "<format class=\"x\" id=\"2\">" + Ext(".b") + kReadCap + "</format>",
       u"Error while parsing format tag() id(2)"},
      {"no class", "<format tag=\"B\" id=\"2\">" + Ext(".b") + kReadCap + "</format>",
       u"Error while parsing format tag(B) id(2)"},
      {"bad id", FormatXml("B", "two", Ext(".b") + kReadCap), u"Error while parsing format tag(B) id(two)"},
  };
  for (const Case& c : cases) {
    const ConfigRead r =
        Read(Document(FormatXml("A", "1", Ext(".a") + kReadCap) + c.faulty + FormatXml("C", "3", Ext(".c") + kReadCap),
                      "<classes><class tag=\"image\" id=\"1\"/></classes>"
                      "<metadata><md format=\"xmp\" options=\"r\">.c</md></metadata>"));
    // A format without extensions or capabilities fails with an empty error text, so the return
    // value is the only sign of failure in those two cases.
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.Tags(), std::vector<CString>{u"A"}) << c.name;
    EXPECT_EQ(r.classes.size(), 1u) << c.name;
    // This entry comes from the metadata section, not from format C, which was not read.
    EXPECT_EQ(r.md.count(u".C"), 1u) << c.name;
  }
  // An unknown word satisfies the demand for a capability but sets no flag, so the format loads
  // with Enabled alone.
  const ConfigRead unknownWord = Read(Document(FormatXml("A", "1", Ext(".a") + "<capabilities><c>fly</c></capabilities>")));
  EXPECT_TRUE(unknownWord.ok);
  EXPECT_EQ(unknownWord.formats[0].Flags, static_cast<DWORD>(SVXPIConfigFormat::Enabled));
}

TEST_F(VXPIConfigTest, KeepDecidesWhetherEarlierRecordsStay) {
  const std::string xml = Document(FormatXml("A", "1", Ext(".a") + kReadCap));
  folder_.Write("vxpiconfig.xml", xml);
  VXPIConfig config;
  // Filled by hand and passed to Load directly, because the fixture's helpers begin with empty
  // lists.
  ConfigRead r;
  SVXPIConfigFormat earlier;
  earlier.Tag = u"USER";
  earlier.Id = 99;
  r.formats.push_back(earlier);
  r.md[u".OLD"] = ConfigOptions();
  ASSERT_TRUE(config.Load(CString(folder_.Win(u"vxpiconfig.xml")), r.formats, r.classes, r.md, r.error, true));
  // The kept record is sorted in with the new one; its id 99 does not clash with id 1.
  EXPECT_EQ(r.Tags(), (std::vector<CString>{u"A", u"USER"}));
  EXPECT_EQ(r.md.size(), 2u);
  // The same lists go in again, now with keep off: USER and ".OLD" disappear, and only what the
  // file itself gives is left.
  ASSERT_TRUE(config.Load(CString(folder_.Win(u"vxpiconfig.xml")), r.formats, r.classes, r.md, r.error, false));
  EXPECT_EQ(r.Tags(), std::vector<CString>{u"A"});
  EXPECT_EQ(r.md.size(), 1u);
}

TEST_F(VXPIConfigTest, UnreadableFileGivesTheLineAndReason) {
  const ConfigRead broken = Read("<?xml version=\"1.0\"?>\n<vxpiconfig>\n<formats>\n<format tag=\"A\">\n</formats>\n");
  EXPECT_FALSE(broken.ok);
  // Only the beginning of the text is compared, as the reason after it is the parser's own
  // wording; the next check makes sure that some reason follows.
  EXPECT_TRUE(broken.error.Find(u"Error in configuration file, line 5: ") == 0) << plat::ToUtf8(broken.error.view());
  EXPECT_GT(broken.error.GetLength(), CString(u"Error in configuration file, line 5: ").GetLength());
  EXPECT_TRUE(broken.formats.empty());

  const ConfigRead missing = ReadFile(folder_.Win(u"none.xml"));
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.error.Find(u"Error in configuration file, line 0: ") == 0) << plat::ToUtf8(missing.error.view());
}

// The three documents try an external document type, an entity that names a local file, and a
// parameter entity fetched over HTTP. Each must fail at the declaration itself, before any format
// is read.
TEST_F(VXPIConfigTest, DocumentTypeDeclarationsAreRefusedFetchingNothing) {
  // Would answer any request, so a fetch would show up in the connection count checked at the end.
  nettest::HttpPeer peer([](const nettest::Request&) { return std::string("HTTP/1.1 200 OK\r\n\r\n"); });
  folder_.Write("secret.txt", "SECRET-CONTENT");
  const std::string secret = "file://" + folder_.Posix("secret.txt");
  const std::string documents[] = {
      "<?xml version=\"1.0\"?>\n<!DOCTYPE vxpiconfig SYSTEM \"" + peer.Url("/config.dtd") + "\">\n" +
          "<vxpiconfig><formats>" + FormatXml("A", "1", Ext(".a") + kReadCap) + "</formats></vxpiconfig>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE vxpiconfig [<!ENTITY ext SYSTEM \"" + secret + "\">]>\n" +
          "<vxpiconfig><formats>" + FormatXml("A", "1", "<extensions><ext>&ext;</ext></extensions>" + kReadCap) +
          "</formats></vxpiconfig>",
      "<?xml version=\"1.0\"?>\n<!DOCTYPE vxpiconfig [<!ENTITY % remote SYSTEM \"" + peer.Url("/remote.dtd") +
          "\"> %remote;]>\n<vxpiconfig/>",
  };
  for (const std::string& xml : documents) {
    const ConfigRead r = Read(xml);
    EXPECT_FALSE(r.ok) << xml;
    EXPECT_TRUE(r.error.Find(u"Error in configuration file, line 2: ") == 0) << plat::ToUtf8(r.error.view());
    // Find gives a negative value when the text is absent, so the content of the local file has
    // not leaked into the message.
    EXPECT_LT(r.error.Find(u"SECRET"), 0);
    EXPECT_TRUE(r.formats.empty());
    EXPECT_TRUE(r.md.empty());
  }
  EXPECT_EQ(peer.Connections(), 0);
}

}  // namespace
