/*
 * Tests which embedded picture becomes the thumbnail of an MP3 or FLAC file. Each test writes
 * audio files into its own folder, loads them through the plug-in and reads the choice off the
 * width of the result, so competing pictures in one file need different widths. MP3 files are made
 * with the tag helper. FLAC files are put together byte by byte with FlacWriter, which can also
 * declare lengths and sizes that its data does not have.
 */
#include <gtest/gtest.h>

#include "MultiMediaTestFiles.h"
#include "audiotag/Mp3Pictures.h"
#include "testsupport/MpegFrames.h"

using plat::audiotag::Id3PictureToAdd;
using vxpimmtest::MultiMediaTest;
using vxpimmtest::PictureBytes;

namespace {

class Covers : public MultiMediaTest {
 protected:
  // An MP3 file with these pictures, each (type, width) a PNG of that width.
  void WriteMp3(const std::string& name, const std::vector<std::pair<DWORD, int>>& pictures,
                const std::string& mime = "image/png") {
    // The frames come first: the pictures are added to a file that already exists.
    testsupport::WriteMpegFrames(Posix(name));
    std::vector<Id3PictureToAdd> frames;
    for (const auto& [type, width] : pictures) frames.push_back({type, mime, PictureBytes(folder.root, width, 10)});
    // In a helper, a failed assertion leaves only the helper; the test itself goes on and fails at
    // its load.
    ASSERT_TRUE(plat::audiotag::AddId3PicturesForTesting(Win(name).view(), frames));
  }
};

// A FLAC file written block by block.
class FlacWriter {
 public:
  // The stream marker. Blocks follow in the order of the calls, and nothing closes the stream by
  // itself: the caller has to flag its last block.
  FlacWriter() { bytes_ = {'f', 'L', 'a', 'C'}; }
  // A block header; the length is the body's unless given.
  void Block(BYTE type, const std::vector<BYTE>& body, bool last = false, long length = -1) {
    // A given length changes only the header, never the body, so a block can claim more bytes than
    // follow it.
    const DWORD n = length < 0 ? static_cast<DWORD>(body.size()) : static_cast<DWORD>(length);
    // One byte holds the type and, in its top bit, the last-block flag; three bytes of length
    // follow, highest first. A last block of type 6 starts with 0x86, and a body of 34 bytes gives
    // 00 00 22.
    bytes_.push_back(static_cast<BYTE>(type | (last ? 0x80 : 0)));
    bytes_.push_back(static_cast<BYTE>(n >> 16));
    bytes_.push_back(static_cast<BYTE>(n >> 8));
    bytes_.push_back(static_cast<BYTE>(n));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
  }
  // By default a front cover in PNG. Width and height are only what the block declares; the real
  // size is in the data, and that is what a loaded image shows.
  struct Picture {
    DWORD type = 3;
    std::string mime = "image/png";
    DWORD width = 10, height = 10;
    std::vector<BYTE> data;
    long mimeLength = -1;  // as declared, else the text's
  };
  // Lays out the body of a FLAC picture block: type, MIME text, description, width, height, colour
  // depth, palette size and data, each text and the data preceded by its length.
  static std::vector<BYTE> PictureBody(const Picture& p) {
    std::vector<BYTE> body;
    auto u32 = [&](DWORD v) {
      // Numbers in a picture block are big-endian: 1000 becomes 00 00 03 E8.
      for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<BYTE>(v >> shift));
    };
    u32(p.type);
    u32(p.mimeLength < 0 ? static_cast<DWORD>(p.mime.size()) : static_cast<DWORD>(p.mimeLength));
    body.insert(body.end(), p.mime.begin(), p.mime.end());
    const std::string description = "cover";
    u32(static_cast<DWORD>(description.size()));
    body.insert(body.end(), description.begin(), description.end());
    u32(p.width);
    u32(p.height);
    u32(24);
    u32(0);
    u32(static_cast<DWORD>(p.data.size()));
    body.insert(body.end(), p.data.begin(), p.data.end());
    return body;
  }
  void Write(const std::string& posix) const {
    std::ofstream(posix, std::ios::binary).write(reinterpret_cast<const char*>(bytes_.data()),
                                                 static_cast<std::streamsize>(bytes_.size()));
  }
  std::vector<BYTE> bytes_;
};

}  // namespace

TEST_F(Covers, TheManagerLoadsThePlugInWithItsInformation) {
  EXPECT_TRUE(vxpimgrtest::PlugInFolder::Loaded(folder.Posix("vxpimm5E.rkpi")));
  const SVXPIPlugInInfo* info = plugIn->GetPlugInInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->ShortName, CString(u"VXPIMM"));
  EXPECT_EQ(info->Name, CString(u"Orvida Multi-Multimedia Format Support"));
  EXPECT_EQ(info->Version, 0x0101);
  EXPECT_EQ(info->Value1, 1u);
  EXPECT_EQ(info->Value3, 1u);
  // The delivered configuration gives every reader's tag to this plug-in.
  for (const char16_t* ext : {u".MP3", u".FLAC", u".ODT", u".EPUB", u".PDF", u".MP4"})
    EXPECT_EQ(VXPlugInManager::Instance()->GetPlugInForExtension(ext), plugIn) << plat::ToUtf8(ext);
  // The plug-in loads from files, not from memory. The test writes no x.mp3, so the result of
  // OpenFile says nothing about a file being there.
  EXPECT_FALSE(plugIn->LoadData(nullptr, 0, nullptr, nullptr));
  EXPECT_TRUE(plugIn->OpenFile(Win("x.mp3")));
  EXPECT_TRUE(plugIn->ReservedQuery(0));
  EXPECT_TRUE(plugIn->CloseFile());
}

// The order the cases pin down: type 3 wins wherever it stands, then type 5, then the first of
// types 7 and 8, then the first picture of all. In the third case 8 is taken, 5 replaces it and
// the later 7 does not replace 5, which gives 42.
TEST_F(Covers, MP3PicturePreference) {
  struct Case {
    const char* name;
    std::vector<std::pair<DWORD, int>> pictures;  // type, width
    int expectedWidth;
  } cases[] = {
      {"front cover anywhere", {{4, 21}, {8, 22}, {3, 23}, {5, 24}}, 23},
      {"back cover then leaflet", {{4, 31}, {5, 32}}, 32},
      {"leaflet replaces artist", {{8, 41}, {5, 42}, {7, 43}}, 42},
      {"artist only while none chosen", {{2, 51}, {7, 52}, {8, 53}}, 52},
      {"nothing preferred: the first", {{4, 61}, {0, 62}}, 61},
      {"one frame of any type", {{4, 71}}, 71},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference points into the array, so the difference is the case's index and each case
    // gets a file of its own.
    const std::string name = "case" + std::to_string(&c - cases) + ".mp3";
    WriteMp3(name, c.pictures);
    VXPIP image;
    ASSERT_TRUE(Load(name, image));
    EXPECT_EQ(image.Width(), c.expectedWidth);
    EXPECT_EQ(LastError().first, 0);
  }
}

TEST_F(Covers, MP3JpegNamedImageJpgAndFilesWithoutPictures) {
  // "image/jpg" is not a registered type: the hint says what it is.
  testsupport::WriteMpegFrames(Posix("jpg.mp3"));
  ASSERT_TRUE(plat::audiotag::AddId3PicturesForTesting(
      Win("jpg.mp3").view(), {{3, "image/jpg", PictureBytes(folder.root, 40, 30, VXPIP::eFormatJPG)}}));
  VXPIP image;
  ASSERT_TRUE(Load("jpg.mp3", image));
  EXPECT_EQ(image.Width(), 40);

  testsupport::WriteMpegFrames(Posix("bare.mp3"));
  std::ofstream(Posix("broken.mp3")) << "not an MPEG stream";
  for (const char* name : {"bare.mp3", "broken.mp3"}) {
    SCOPED_TRACE(name);
    VXPIP none;
    // The result is left unchecked; what counts is that no picture comes out.
    Load(name, none);
    EXPECT_FALSE(none.HasImage());
  }
}

// Much the same preference as for MP3, with limits on what a block may declare. Where a block has
// to be skipped, it is of type 3 and would win if it were used, so the width of the type 4 picture
// after it proves the skip.
TEST_F(Covers, FLACPicturePreferenceAndBounds) {
  auto picture = [&](DWORD type, int width, const std::string& mime = "image/png") {
    FlacWriter::Picture p;
    p.type = type;
    p.mime = mime;
    p.data = PictureBytes(folder.root, width, 10, mime == "image/jpeg" ? VXPIP::eFormatJPG : VXPIP::eFormatPNG);
    return p;
  };
  const std::vector<BYTE> streamInfo(34, 0);
  struct Case {
    const char* name;
    std::vector<FlacWriter::Picture> pictures;
    int expectedWidth;  // 0: no picture
  };
  FlacWriter::Picture longMime = picture(3, 11);
  longMime.mimeLength = 1000;
  FlacWriter::Picture wide = picture(3, 12);
  // Only the declared width is out of bounds; the PNG inside is really 12 wide.
  wide.width = 10000;
  std::vector<Case> cases = {
      {"back cover and artist: the artist", {picture(4, 21), picture(8, 22)}, 22},
      {"front cover before the rest", {picture(1, 31), picture(9, 32), picture(3, 33)}, 33},
      {"none preferred: the first", {picture(4, 41), picture(2, 42)}, 41},
      {"type 0 JPEG is not used", {picture(0, 51, "image/jpeg")}, 0},
      {"type 0 PNG is", {picture(0, 52)}, 52},
      {"other types of JPEG are", {picture(4, 53, "image/jpeg")}, 53},
      {"a MIME length of 1000 is skipped", {longMime, picture(4, 61)}, 61},
      {"a width of 10000 is skipped", {wide, picture(4, 62)}, 62},
      {"no picture block", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlacWriter flac;
    flac.Block(0, streamInfo);
    for (const auto& p : c.pictures) {
      std::vector<BYTE> body = FlacWriter::PictureBody(p);
      if (p.mimeLength >= 0) {
        // The declared length is not read: the block ends after its numbers.
        body.resize(8);
      }
      flac.Block(6, body);
    }
    // A padding block carries the last-block flag, so the picture blocks before it are ordinary
    // ones.
    flac.Block(1, std::vector<BYTE>(16, 0), true);
    const std::string name = "case" + std::to_string(&c - cases.data()) + ".flac";
    flac.Write(Posix(name));
    VXPIP image;
    const bool loaded = Load(name, image);
    // A file without a usable picture has to fail the load, not just leave the image empty.
    EXPECT_EQ(loaded, c.expectedWidth != 0);
    if (c.expectedWidth) {
      EXPECT_EQ(image.Width(), c.expectedWidth);
    }
  }
}

TEST_F(Covers, FLACParsingEndsAtABlockCutShortOrTheLastBlock) {
  const std::vector<BYTE> streamInfo(34, 0);
  FlacWriter::Picture artist;
  artist.type = 8;
  artist.data = PictureBytes(folder.root, 25, 10);
  // The copy differs in type and picture. The front cover would beat the artist, so a result of 25
  // rather than 26 shows that its block was not used.
  FlacWriter::Picture front = artist;
  front.type = 3;
  front.data = PictureBytes(folder.root, 26, 10);

  // The picture recorded before a block cut short still counts.
  FlacWriter cut;
  cut.Block(0, streamInfo);
  cut.Block(6, FlacWriter::PictureBody(artist));
  std::vector<BYTE> shortBody = FlacWriter::PictureBody(front);
  const size_t fullLength = shortBody.size();
  // The missing 20 bytes come off the end of the PNG data, while the header still declares the
  // full length.
  shortBody.resize(shortBody.size() - 20);
  cut.Block(6, shortBody, true, static_cast<long>(fullLength));
  cut.Write(Posix("cut.flac"));
  VXPIP image;
  ASSERT_TRUE(Load("cut.flac", image));
  EXPECT_EQ(image.Width(), 25);

  // Nothing after the last block is read.
  FlacWriter last;
  // The last-block flag is already on the stream information, so the complete front cover after it
  // must be ignored.
  last.Block(0, streamInfo, true);
  last.Block(6, FlacWriter::PictureBody(front));
  last.Write(Posix("last.flac"));
  VXPIP none;
  EXPECT_FALSE(Load("last.flac", none));

  // Not a FLAC stream, or a block header cut short.
  std::ofstream(Posix("magic.flac")) << "fLaX and more";
  // The marker is right, but only the type byte of a picture block follows, without its length.
  std::ofstream(Posix("header.flac")) << "fLaC" << '\x06';
  for (const char* name : {"magic.flac", "header.flac"}) {
    SCOPED_TRACE(name);
    VXPIP nothing;
    EXPECT_FALSE(Load(name, nothing));
  }
}
