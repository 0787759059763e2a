/*
 * Tests the thumbnails of OpenDocument files and the covers of EPUB books, both read out of ZIP
 * archives. Most archives are put together by WriteZip from named entries; the one with a false
 * size is written byte by byte. An EPUB load goes from META-INF/container.xml to the package file,
 * from there to the cover item and its href, and on to the picture entry. As pictures differ in
 * width, the width of the result tells which entry was reached.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "MultiMediaTestFiles.h"
#include "base/VXZip.h"

using vxpimmtest::MultiMediaTest;
using vxpimmtest::PictureBytes;

namespace {

class Documents : public MultiMediaTest {
 protected:
  // A ZIP archive of these entries, written through the ZIP kit.
  void WriteZip(const std::string& name, const std::vector<std::pair<std::string, std::vector<BYTE>>>& entries) {
    VXZip zip;
    ASSERT_TRUE(zip.CreateZIP(Win(name)));
    int n = 0;
    for (const auto& [entry, bytes] : entries) {
      // The archive takes its entries from files on disk. The counter keeps these apart, even for
      // entries whose own names contain folders.
      const std::string source = name + ".entry" + std::to_string(n++);
      // The stream is a temporary, so it is flushed and closed at the end of the statement, before
      // AddFile reads the file.
      std::ofstream(Posix(source), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(zip.AddFile(Win(source), CString(plat::FromUtf8(entry).c_str())));
    }
    ASSERT_TRUE(zip.CloseZIP());
  }
  static std::vector<BYTE> Text(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }
  // The smallest container file that leads to a package; the path counts from the root of the
  // archive.
  static std::vector<BYTE> Container(const std::string& packagePath) {
    return Text("<?xml version=\"1.0\"?><container version=\"1.0\" "
                "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile full-path=\"" +
                packagePath + "\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>");
  }
  // Both parts go in as raw XML, so callers must pass well-formed elements and escape where XML
  // asks for it.
  static std::vector<BYTE> Package(const std::string& metadata, const std::string& manifest) {
    return Text("<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                "<metadata>" + metadata + "</metadata><manifest>" + manifest + "</manifest></package>");
  }
};

}  // namespace

// The entry's name differs in case from the usual Thumbnails/thumbnail.png and must be found all
// the same.
TEST_F(Documents, OpenDocumentThumbnailInAnyCase) {
  WriteZip("a.odt", {{"mimetype", Text("application/vnd.oasis.opendocument.text")},
                     {"thumbnails/THUMBNAIL.png", PictureBytes(folder.root, 48, 30)}});
  VXPIP image;
  ASSERT_TRUE(Load("a.odt", image));
  EXPECT_EQ(image.Width(), 48);
  EXPECT_EQ(image.Height(), 30);

  // Two ways to have no thumbnail: a sound archive without the entry, and a file that is no
  // archive. Both must fail and leave the image empty.
  WriteZip("none.odt", {{"content.xml", Text("<a/>")}});
  std::ofstream(Posix("plain.odt")) << "not an archive";
  for (const char* name : {"none.odt", "plain.odt"}) {
    SCOPED_TRACE(name);
    VXPIP nothing;
    EXPECT_FALSE(Load(name, nothing));
    EXPECT_FALSE(nothing.HasImage());
  }
}

TEST_F(Documents, AnArchiveDeclaringAHugeEntryFails) {
  // One stored entry that claims 4 GiB unpacked, with 4 bytes of data.
  const std::string name = "Thumbnails/thumbnail.png";
  std::vector<BYTE> zip;
  // ZIP numbers are little-endian: 0x0102 is written as 02 01.
  auto u16 = [&](unsigned v) {
    zip.push_back(BYTE(v));
    zip.push_back(BYTE(v >> 8));
  };
  auto u32 = [&](DWORD v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // 256 bytes short of 4 GiB. The local header and the central directory both claim it, so the two
  // agree with each other.
  const DWORD huge = 0xFFFFFF00;
  u32(0x04034b50);
  // The comma operator runs its operands from left to right, so the fields land in the order they
  // are written.
  u16(20), u16(0), u16(8), u16(0), u16(0), u32(0x12345678), u32(4), u32(huge), u16(name.size()), u16(0);
  zip.insert(zip.end(), name.begin(), name.end());
  u32(0x00000003);  // deflate data of nothing much
  // The offset of the central directory, which the end record has to give along with the
  // directory's size.
  const DWORD central = static_cast<DWORD>(zip.size());
  u32(0x02014b50);
  u16(20), u16(20), u16(0), u16(8), u16(0), u16(0), u32(0x12345678), u32(4), u32(huge), u16(name.size()), u16(0),
      u16(0), u16(0), u16(0), u32(0), u32(0);
  zip.insert(zip.end(), name.begin(), name.end());
  const DWORD centralSize = static_cast<DWORD>(zip.size()) - central;
  // The end record: one entry, the size and offset of the directory, and no comment.
  u32(0x06054b50);
  u16(0), u16(0), u16(1), u16(1), u32(centralSize), u32(central), u16(0);
  std::ofstream(Posix("huge.odt"), std::ios::binary)
      .write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  VXPIP image;
  EXPECT_FALSE(Load("huge.odt", image));
  EXPECT_FALSE(image.HasImage());
}

// The cover is looked for by the cover-image property, then by the id in the cover meta, then as
// the first JPEG item. In the first two cases another picture stands in the manifest first, so
// taking simply the first one would give the wrong width.
TEST_F(Documents, EPUBCoverFoundEachWay) {
  const std::vector<BYTE> jpeg = PictureBytes(folder.root, 60, 40, VXPIP::eFormatJPG);
  const std::vector<BYTE> png = PictureBytes(folder.root, 50, 40);
  struct Case {
    const char* name;
    // The meta with quotes in its content checks that the id is compared as plain text. Set
    // between single quotes in a query, it would read as "id x, or an item of type image/png",
    // match the PNG and give 50. As no item has that id and there is no JPEG item, the answer is
    // no cover.
    std::string metadata, manifest;
    int expectedWidth;  // 0: no cover
  } cases[] = {
      {"by the cover-image property", "",
       "<item id=\"x\" href=\"images/other.png\" media-type=\"image/png\"/>"
       "<item id=\"c\" href=\"images/cover.jpg\" media-type=\"image/jpeg\" properties=\"cover-image\"/>",
       60},
      {"by the cover meta", "<meta name=\"cover\" content=\"pic\"/>",
       "<item id=\"first\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"/>"
       "<item id=\"pic\" href=\"images/other.png\" media-type=\"image/png\"/>",
       50},
      {"by the first JPEG item", "",
       "<item id=\"t\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/>"
       "<item id=\"j\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"/>",
       60},
      {"a cover id never changes the query", "<meta name=\"cover\" content=\"x' or @media-type='image/png\"/>",
       "<item id=\"pic\" href=\"images/other.png\" media-type=\"image/png\"/>", 0},
      {"an item that is no picture", "<meta name=\"cover\" content=\"t\"/>",
       "<item id=\"t\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/>", 0},
      {"no cover item at all", "", "<item id=\"t\" href=\"text.xhtml\" media-type=\"application/xhtml+xml\"/>", 0},
  };
  // Each archive also has an images/cover.jpg at its root, 33 wide. A result of 33 would mean that
  // the href was resolved from the root and not from the package's folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "case" + std::to_string(&c - cases) + ".epub";
    // The package in a folder: the href is taken relative to it.
    WriteZip(name, {{"mimetype", Text("application/epub+zip")},
                    {"META-INF/container.xml", Container("OEBPS/content.opf")},
                    {"OEBPS/content.opf", Package(c.metadata, c.manifest)},
                    {"OEBPS/images/cover.jpg", jpeg},
                    {"OEBPS/images/other.png", png},
                    {"images/cover.jpg", PictureBytes(folder.root, 33, 33)}});
    VXPIP image;
    EXPECT_EQ(Load(name, image), c.expectedWidth != 0);
    // An image that was never loaded has width 0, so the same comparison serves the cases without
    // a cover.
    EXPECT_EQ(image.Width(), c.expectedWidth);
  }
}

// The proportions stay 2:1 and nothing is enlarged. A box of 300 scales 2400x1200 by 1/8 to
// 300x150, and a box of 3000 leaves the cover as it is. Without a box the longer side comes down
// to 2000; this is not a limit for all loads, as the 3000 case keeps 2400.
TEST_F(Documents, EPUBCoverComesDownToTheWantedSize) {
  WriteZip("big.epub", {{"META-INF/container.xml", Container("content.opf")},
                        {"content.opf", Package("", "<item id=\"c\" href=\"cover.jpg\" media-type=\"image/jpeg\"/>")},
                        {"cover.jpg", PictureBytes(folder.root, 2400, 1200, VXPIP::eFormatJPG)}});
  struct Case {
    LONG box;
    int width, height;
  } cases[] = {{300, 300, 150}, {0, 2000, 1000}, {3000, 2400, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    VXPIP image;
    ASSERT_TRUE(Load("big.epub", image, c.box));
    EXPECT_EQ(image.Width(), c.width);
    EXPECT_EQ(image.Height(), c.height);
  }
}

// The package and its cover are complete, and the container gets its rootfile element only through
// the entity. The declaration has to make the load fail, not just leave the entity empty.
TEST_F(Documents, AContainerWithADocumentTypeLoadsNothing) {
  // Were the entity fetched, it would name a package whose cover loads.
  std::ofstream(Posix("rootfile.xml")) << "<rootfile full-path=\"content.opf\"/>";
  const std::string container =
      "<?xml version=\"1.0\"?><!DOCTYPE container [<!ENTITY rf SYSTEM \"file://" + Posix("rootfile.xml") +
      "\">]><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>&rf;"
      "</rootfiles></container>";
  WriteZip("dtd.epub", {{"META-INF/container.xml", Text(container)},
                        {"content.opf", Package("", "<item id=\"c\" href=\"cover.jpg\" media-type=\"image/jpeg\"/>")},
                        {"cover.jpg", PictureBytes(folder.root, 64, 48, VXPIP::eFormatJPG)}});
  VXPIP image;
  EXPECT_FALSE(Load("dtd.epub", image));
  EXPECT_FALSE(image.HasImage());
}

// An href is unescaped and then resolved step by step from the package's folder. From OEBPS,
// "../Images/c%20over.jpg" becomes "Images/c over.jpg", which is 61 wide. A path that climbs above
// the root at some step fails as a whole, even if later steps lead back into the book.
TEST_F(Documents, EPUBCoverLinksClimbAndEscapeWithinTheBook) {
  struct Case {
    const char* name;
    std::string packagePath, href;
    int expectedWidth;  // 0: no cover
  } cases[] = {
      {"up from the package's folder, with an escaped blank", "OEBPS/content.opf", "../Images/c%20over.jpg", 61},
      {"escapes of UTF-8 bytes", "OEBPS/content.opf", "../Images/%C3%A9t%C3%A9.jpg", 62},
      {"an escaped step up is a step up", "OEBPS/content.opf", "%2E%2E/Images/c%20over.jpg", 61},
      {"steps to the same folder and back", "OEBPS/content.opf", "./pics/../images/./cover.jpg", 60},
      {"a plain link as before", "OEBPS/content.opf", "images/cover.jpg", 60},
      // Were the step above the root dropped, these would find the covers at the root.
      {"climbing out of the book from a folder", "OEBPS/content.opf", "../../Images/c%20over.jpg", 0},
      {"climbing out of the book from the root", "content.opf", "../Images/c%20over.jpg", 0},
      {"out and back in", "OEBPS/content.opf", "../../OEBPS/images/cover.jpg", 0},
      // Were the name cut at the zero byte, it would name the entry "Images/c".
      {"an escaped zero byte", "OEBPS/content.opf", "../Images/c%00.jpg", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "links" + std::to_string(&c - cases) + ".epub";
    // The four pictures are 60 to 63 wide, so a wrong turn shows which entry was taken. The one
    // named "Images/c" is there only for the zero-byte case: a width of 63 would mean that the
    // name was cut short.
    WriteZip(name, {{"META-INF/container.xml", Container(c.packagePath)},
                    {c.packagePath, Package("", "<item id=\"c\" href=\"" + c.href +
                                                    "\" media-type=\"image/jpeg\" properties=\"cover-image\"/>")},
                    {"OEBPS/images/cover.jpg", PictureBytes(folder.root, 60, 40, VXPIP::eFormatJPG)},
                    {"Images/c over.jpg", PictureBytes(folder.root, 61, 40, VXPIP::eFormatJPG)},
                    {"Images/\xC3\xA9t\xC3\xA9.jpg", PictureBytes(folder.root, 62, 40, VXPIP::eFormatJPG)},
                    {"Images/c", PictureBytes(folder.root, 63, 40, VXPIP::eFormatJPG)}});
    VXPIP image;
    EXPECT_EQ(Load(name, image), c.expectedWidth != 0);
    EXPECT_EQ(image.Width(), c.expectedWidth);
  }
}
