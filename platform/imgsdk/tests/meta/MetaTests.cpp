/*
 * Tests metadata objects in two ways: in memory, where values are set and read back through one
 * handle, and through files, where exiftool stands as the independent second reader and writer. In
 * the file tests a small picture is saved into a temporary folder, exiftool or MergeFileMeta puts
 * metadata into it, and the other side reads it back. Handles are plain ids that must be destroyed
 * once, so a wrapper owns them until the end of the scope. Texts are UTF-16 on the SDK's side and
 * UTF-8 in exiftool's arguments and output, hence the converters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImagingTestSession.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingMeta.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

using namespace plat::img;
using imaging_test::OwnedSession;
using testsupport::TestFolder;
using testsupport::ToolOutput;

namespace {

// An object that ends with the test.
class MetaTestsObject {
 public:
  explicit MetaTestsObject(MetaKind kind) : m_id(NewMeta(kind)) {}
  // Takes over an id made elsewhere, such as those ReadFileMeta fills in; the caller must not
  // destroy it as well. Zero is accepted and means no object.
  explicit MetaTestsObject(Meta id) : m_id(id) {}
  ~MetaTestsObject() {
    if (m_id) DestroyMeta(m_id);
  }
  // A copy would destroy the same id a second time.
  MetaTestsObject(const MetaTestsObject&) = delete;
  MetaTestsObject& operator=(const MetaTestsObject&) = delete;
  // Lets the wrapper stand wherever an SDK call takes a Meta; the wrapper still owns the id.
  operator Meta() const { return m_id; }

 private:
  Meta m_id;
};

CString MetaTestsWin(const TestFolder& folder, const std::string& name) {
  return CString(folder.Win(plat::FromUtf8(name)));
}

std::string MetaTestsUtf8(const CString& text) {
  return plat::ToUtf8(std::u16string_view(text.GetString(), text.GetLength()));
}

// A patterned picture of the size saved in the format.
bool MetaTestsSave(const TestFolder& folder, const std::string& name, int code, int width, int height) {
  // Three samples a pixel, wrapped to a byte: pixel 52 has red 260, stored as 4, and from pixel
  // 201 on the blue goes below zero and continues from 255.
  std::vector<BYTE> rgb;
  for (int i = 0; i < width * height; ++i) {
    rgb.push_back(BYTE(i * 5));
    rgb.push_back(BYTE(i * 11));
    rgb.push_back(BYTE(200 - i));
  }
  OwnedSession session;
  return imaging_test::LoadRgb(session, width, height, rgb) &&
         SaveFile(session, MetaTestsWin(folder, name), code, false) == 1;
}

// Values with spaces, such as a two-word artist, go in as one element without quotes.
std::string MetaTestsTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"exiftool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return ToolOutput(command);
}

}  // namespace

TEST(SdkMeta, NumbersTakeTheFieldsOwnType) {
  struct Row {
    const char* key;
    // One number for each component of the field: a latitude takes three, degrees, minutes and
    // seconds.
    std::vector<double> values;
    bool ok;
  };
  const Row rows[] = {
      {"Exif.Image.XResolution", {72.5}, true},
      {"Exif.Image.Orientation", {8}, true},
      {"Exif.Image.Orientation", {3.5}, false},     // SHORT holds no fraction
      {"Exif.Image.Orientation", {65536}, false},   // nor more than 16 bits
      {"Exif.GPSInfo.GPSAltitude", {-5}, false},    // RATIONAL is unsigned
      {"Exif.Photo.ExposureBiasValue", {-0.7}, true},  // SRATIONAL
      {"Exif.GPSInfo.GPSLatitude", {48, 51, 29.88}, true},
      {"Exif.Photo.PixelXDimension", {4294967295.0}, true},  // LONG
      {"Exif.Image.Make", {1}, false},  // a text field
      {"Exif.Image.XResolution", {}, false},
  };
  for (const Row& row : rows) {
    // The row without values has no first element to print, so it is tested for before values[0]
    // is read.
    SCOPED_TRACE(row.key + std::string(" ") + (row.values.empty() ? "" : std::to_string(row.values[0])));
    // A fresh object for each row, so after a refused write the read below must fail too: no
    // earlier value can answer for it.
    MetaTestsObject exif(MetaKind::EXIF);
    EXPECT_EQ(SetExifNumbers(exif, row.key, row.values), row.ok ? 1 : 0);
    std::vector<double> read;
    EXPECT_EQ(GetExifNumbers(exif, row.key, read), row.ok ? 1 : 0);
    if (row.ok) {
      // Must stop the test on a mismatch, because the loop indexes row.values by the size of read.
      ASSERT_EQ(read.size(), row.values.size());
      for (size_t i = 0; i < read.size(); ++i) EXPECT_DOUBLE_EQ(read[i], row.values[i]);
    } else {
      EXPECT_FALSE(GetMetaErrorText(exif).IsEmpty());
    }
  }
  // A new object, so the error text checked at the end can come only from the two refused calls
  // below. The first is refused although "72" looks like a number.
  MetaTestsObject exif(MetaKind::EXIF);
  EXPECT_EQ(SetExifText(exif, "Exif.Image.XResolution", u"72"), 0);
  EXPECT_EQ(SetExifText(exif, "Exif.Image.NoSuchField", u"72"), 0);  // Exiv2's exception becomes the text
  EXPECT_FALSE(GetMetaErrorText(exif).IsEmpty());
}

TEST(SdkMeta, HandlesAreCheckedByKind) {
  MetaTestsObject iptc(MetaKind::IPTC);
  CString text;
  EXPECT_TRUE(IsMeta(iptc, MetaKind::IPTC));
  EXPECT_FALSE(IsMeta(iptc, MetaKind::EXIF));
  // A live handle of the wrong kind is refused just like a dead one.
  EXPECT_EQ(GetExifText(iptc, "Exif.Image.Make", text), 0);
  // Kept as a bare id because the test destroys it itself and then goes on using the stale value.
  const Meta gone = NewMeta(MetaKind::EXIF);
  ASSERT_NE(gone, 0u);
  EXPECT_EQ(DestroyMeta(gone), 1);
  EXPECT_EQ(DestroyMeta(gone), 0);
  EXPECT_EQ(SetExifText(gone, "Exif.Image.Make", u"x"), 0);
  EXPECT_EQ(DestroyMeta(0), 0);
  // A picture without metadata gives no object and says why.
  OwnedSession session;
  ASSERT_TRUE(imaging_test::LoadRgb(session, 2, 2, std::vector<BYTE>(12, 9)));
  // There is no object to carry the reason, so the text is read from the session.
  EXPECT_EQ(GetPictureMeta(session, MetaKind::EXIF), 0u);
  EXPECT_FALSE(GetLastErrorText(session).IsEmpty());
  EXPECT_EQ(SetPictureMeta(session, gone), 0);
}

TEST(SdkMeta, IptcTextsKeepTheirCharacterSet) {
  TestFolder folder;
  ASSERT_TRUE(MetaTestsSave(folder, "latin.jpg", kFormatJPEG, 16, 16));
  ASSERT_TRUE(MetaTestsSave(folder, "utf8.jpg", kFormatJPEG, 16, 16));
  // Accents Windows-1252 holds stay in it, with no character set named.
  MetaTestsObject latin(MetaKind::IPTC);
  // é, à and ü all have a code in Windows-1252.
  ASSERT_EQ(SetIptcTexts(latin, "Iptc.Application2.Caption", {CString(u"Café à Zürich")}), 1);
  CString message;
  // The second path is the file written, as the later merge into utf8.jpg shows; the same path
  // twice edits the file in place.
  ASSERT_EQ(MergeFileMeta(MetaTestsWin(folder, "latin.jpg"), MetaTestsWin(folder, "latin.jpg"), 0, latin, message), 1)
      << MetaTestsUtf8(message);
  // exiftool prints no line for a tag that is absent, so a single line of output also proves that
  // no character set was recorded.
  EXPECT_EQ(MetaTestsTool({"-s3", "-IPTC:Caption-Abstract", "-IPTC:CodedCharacterSet", folder.Posix("latin.jpg")}),
            "Café à Zürich\n");
  // A text it cannot hold turns the record into UTF-8, the texts before included.
  ASSERT_EQ(SetIptcTexts(latin, "Iptc.Application2.Keywords", {CString(u"Łódź"), CString(u"Ærø")}), 1);
  // Ł and ź are outside Windows-1252 while Ærø is inside, so one list carries both kinds. The
  // caption set earlier is still in the object and is written along with them.
  ASSERT_EQ(MergeFileMeta(MetaTestsWin(folder, "latin.jpg"), MetaTestsWin(folder, "utf8.jpg"), 0, latin, message), 1)
      << MetaTestsUtf8(message);
  EXPECT_EQ(MetaTestsTool({"-s3", "-n", "-IPTC:Caption-Abstract", "-IPTC:Keywords", "-IPTC:CodedCharacterSet",
                           folder.Posix("utf8.jpg")}),
            "Café à Zürich\nŁódź, Ærø\n.%G\n");  // exiftool prints the escape as a dot
  // More than one value for a dataset that takes one fails and changes nothing.
  EXPECT_EQ(SetIptcTexts(latin, "Iptc.Application2.Caption", {CString(u"a"), CString(u"b")}), 0);
  std::vector<CString> texts;
  // Still the first caption, not "a" or "b".
  ASSERT_EQ(GetIptcTexts(latin, "Iptc.Application2.Caption", texts), 1);
  EXPECT_EQ(texts, std::vector<CString>{CString(u"Café à Zürich")});

  // What exiftool writes, in either set, reads back as it was.
  struct Row {
    const char* charset;
    const char* text;
  };
  for (const Row row : {Row{"UTF8", "Señor Ærø Łódź"}, Row{"", "Señor à la plage"}}) {
    SCOPED_TRACE(row.charset);
    // Saved anew for each row, so the second row does not start with the first one's IPTC record.
    ASSERT_TRUE(MetaTestsSave(folder, "tool.jpg", kFormatJPEG, 16, 16));
    // With -q a successful write prints nothing; -echo3 prints "ran" after processing, so empty
    // output means the tool did not run.
    std::vector<std::string> arguments{"-overwrite_original", "-q", "-echo3", "ran"};
    // Without a named set exiftool is told to write Windows-1252, and the reader has to manage
    // without a declaration in the file.
    if (*row.charset) arguments.push_back(std::string("-IPTC:CodedCharacterSet=") + row.charset);
    else arguments.insert(arguments.end(), {"-charset", "iptc=cp1252"});
    arguments.push_back(std::string("-IPTC:ObjectName=") + row.text);
    arguments.push_back(folder.Posix("tool.jpg"));
    ASSERT_NE(MetaTestsTool(arguments), "");
    Meta exifId = 0, iptcId = 0;
    CString error;
    ASSERT_EQ(ReadFileMeta(MetaTestsWin(folder, "tool.jpg"), true, false, exifId, iptcId, error), 1)
        << MetaTestsUtf8(error);
    MetaTestsObject exif(exifId), iptc(iptcId);
    ASSERT_EQ(GetIptcTexts(iptc, "Iptc.Application2.ObjectName", texts), 1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(MetaTestsUtf8(texts[0]), row.text);
  }
}

TEST(SdkMeta, MergeReplacesKeysAndKeepsTheRestOfTheFile) {
  TestFolder folder;
  ASSERT_TRUE(MetaTestsSave(folder, "keep.jpg", kFormatJPEG, 24, 16));
  // The option given twice makes two keywords, so the merge below has a list to replace.
  ASSERT_NE(MetaTestsTool({"-overwrite_original", "-q", "-echo3", "ran", "-EXIF:Artist=Ann Example",
                           "-EXIF:Make=Old Make", "-XMP-dc:Title=Harbour", "-IPTC:Keywords=one",
                           "-IPTC:Keywords=two", "-IPTC:City=Oslo", folder.Posix("keep.jpg")}),
            "");
  MetaTestsObject exif(MetaKind::EXIF), iptc(MetaKind::IPTC);
  ASSERT_EQ(SetExifText(exif, "Exif.Image.Make", u"New Make"), 1);
  ASSERT_EQ(SetExifText(exif, "Exif.Image.Artist", u"x"), 1);
  // Refused even with no bytes, so the artist stays "x", as the output below confirms.
  ASSERT_EQ(SetExifBytes(exif, "Exif.Image.Artist", nullptr, 0), 0);  // ASCII takes no bytes
  ASSERT_EQ(SetIptcTexts(iptc, "Iptc.Application2.Keywords", {CString(u"three")}), 1);
  CString message;
  ASSERT_EQ(MergeFileMeta(MetaTestsWin(folder, "keep.jpg"), MetaTestsWin(folder, "keep.jpg"), exif, iptc, message), 1)
      << MetaTestsUtf8(message);
  // Lines come in the order asked for. "three" alone shows that a key's whole list is replaced,
  // not added to; title and city were in neither object and survive.
  EXPECT_EQ(MetaTestsTool({"-s3", "-EXIF:Make", "-EXIF:Artist", "-XMP-dc:Title", "-IPTC:Keywords", "-IPTC:City",
                           folder.Posix("keep.jpg")}),
            "New Make\nx\nHarbour\nthree\nOslo\n");
  // An empty UNDEFINED field removes the file's.
  ASSERT_EQ(SetExifBytes(exif, "Exif.Photo.UserComment", reinterpret_cast<const BYTE*>("ASCII\0\0\0note"), 12), 1);
  ASSERT_EQ(MergeFileMeta(MetaTestsWin(folder, "keep.jpg"), MetaTestsWin(folder, "keep.jpg"), exif, 0, message), 1);
  // The 12 bytes were the eight-byte character code "ASCII" padded with zeros and four bytes of
  // text; exiftool prints the text only.
  EXPECT_EQ(MetaTestsTool({"-s3", "-EXIF:UserComment", folder.Posix("keep.jpg")}), "note\n");
  ASSERT_EQ(SetExifBytes(exif, "Exif.Photo.UserComment", nullptr, 0), 1);
  ASSERT_EQ(MergeFileMeta(MetaTestsWin(folder, "keep.jpg"), MetaTestsWin(folder, "keep.jpg"), exif, 0, message), 1);
  // The comment's line is gone altogether, while the make in the same object is still written.
  EXPECT_EQ(MetaTestsTool({"-s3", "-EXIF:UserComment", "-EXIF:Make", folder.Posix("keep.jpg")}), "New Make\n");
}

TEST(SdkMeta, TiffMetadataMergedIntoAnotherTiffKeepsItsPicture) {
  TestFolder folder;
  // The two files differ in size and compression, so a structural tag carried over from the source
  // would show in the target.
  ASSERT_TRUE(MetaTestsSave(folder, "source.tif", kFormatTIFF, 48, 32));
  ASSERT_TRUE(MetaTestsSave(folder, "target.tif", kFormatTIFFLZW, 20, 10));
  ASSERT_NE(MetaTestsTool({"-overwrite_original", "-q", "-echo3", "ran", "-EXIF:Model=Source Camera",
                           folder.Posix("source.tif")}),
            "");
  OwnedSession before;
  ASSERT_EQ(LoadFile(before, MetaTestsWin(folder, "target.tif"), 0, 0), 1);
  std::vector<BYTE> expected;
  ASSERT_EQ(GetSamples(before, expected), 1);
  // The source's directory holds its own size, strips and compression.
  Meta exifId = 0, iptcId = 0;
  CString error;
  ASSERT_EQ(ReadFileMeta(MetaTestsWin(folder, "source.tif"), false, true, exifId, iptcId, error), 1);
  // Wrapped before the next ASSERT, which could otherwise leave the test with both objects alive.
  MetaTestsObject exif(exifId), iptc(iptcId);
  CString message;
  ASSERT_EQ(MergeFileMeta(MetaTestsWin(folder, "target.tif"), MetaTestsWin(folder, "target.tif"), exif, iptc, message),
            1)
      << MetaTestsUtf8(message);
  // With -n the compression prints as its TIFF number, 5 for LZW. A width of 48 here would be the
  // source's.
  EXPECT_EQ(MetaTestsTool({"-s3", "-EXIF:Model", "-EXIF:ImageWidth", "-EXIF:Compression", "-n",
                           folder.Posix("target.tif")}),
            "Source Camera\n20\n5\n");
  OwnedSession after;
  ASSERT_EQ(LoadFile(after, MetaTestsWin(folder, "target.tif"), 0, 0), 1);
  std::vector<BYTE> samples;
  ASSERT_EQ(GetSamples(after, samples), 1);
  // Equal samples show that the strips are still found and decoded after the directory was
  // rewritten.
  EXPECT_EQ(samples, expected);
}
