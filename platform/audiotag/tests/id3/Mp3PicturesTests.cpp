/*
 * Round-trips pictures through a generated MPEG file: the helper writes them, then the reader
 * opens the same file and its records are compared. A second test opens files without a tag,
 * without audio or not present, and checks the result given. All files live in a temporary folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "audiotag/Mp3Pictures.h"
#include "testsupport/MpegFrames.h"
#include "testsupport/TestFolder.h"

using plat::audiotag::Id3PictureToAdd;
using plat::audiotag::Mp3Pictures;

namespace {

// The text's bytes without a terminating null, so "back" gives 4.
std::vector<BYTE> Bytes(const std::string& text) { return std::vector<BYTE>(text.begin(), text.end()); }

}  // namespace

TEST(Mp3Pictures, GivesTheAttachedPicturesInTagOrder) {
  testsupport::TestFolder folder;
  testsupport::WriteMpegFrames(folder.Posix("a.mp3"));
  // Type 4 is added before type 3, so a reader that sorted by type would fail the checks below.
  ASSERT_TRUE(plat::audiotag::AddId3PicturesForTesting(
      folder.Win(u"a.mp3"), {{4, "image/png", Bytes("back")}, {3, "image/jpg", Bytes("front cover")}}));
  Mp3Pictures tag;
  ASSERT_EQ(tag.Open(folder.Win(u"a.mp3")), Mp3Pictures::Result::Pictures);
  ASSERT_EQ(tag.Pictures().size(), 2u);
  const auto& back = tag.Pictures()[0];
  EXPECT_EQ(back.type, 4u);
  EXPECT_EQ(back.mimeType, "image/png");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data), back.size), "back");
  const auto& front = tag.Pictures()[1];
  EXPECT_EQ(front.type, 3u);
  EXPECT_EQ(front.mimeType, "image/jpg");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(front.data), front.size), "front cover");
  // The frame's data: encoding, MIME text, type, description and the picture.
  EXPECT_GT(front.frameSize, front.size);
}

TEST(Mp3Pictures, TellsWhatIsMissing) {
  testsupport::TestFolder folder;
  testsupport::WriteMpegFrames(folder.Posix("bare.mp3"));
  std::ofstream(folder.Posix("text.mp3")) << "no audio here";
  Mp3Pictures tag;
  EXPECT_EQ(tag.Open(folder.Win(u"bare.mp3")), Mp3Pictures::Result::NoTag);
  // Either NotOpen or NoTag passes here; what matters is that plain text yields no pictures.
  EXPECT_NE(tag.Open(folder.Win(u"text.mp3")), Mp3Pictures::Result::Pictures);
  EXPECT_EQ(tag.Open(folder.Win(u"missing.mp3")), Mp3Pictures::Result::NotOpen);
  EXPECT_TRUE(tag.Pictures().empty());
}
