#pragma once
// The attached pictures ("APIC" frames) of an MP3 file's ID3v2 tag.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audiotag/Export.h"
#include "win32/WinTypes.h"

namespace plat::audiotag {

struct Id3Picture {
  DWORD type = 0;          // the ID3v2 picture type: 3 front cover, 4 back cover, 5 leaflet page ...
  std::string mimeType;    // as the frame gives it
  size_t frameSize = 0;    // of the frame's data
  const BYTE* data = nullptr;  // the picture bytes, valid while the reader lives
  size_t size = 0;
};

// Reads the tag of one file, opened by its mapped path as an MPEG file with
// its audio properties read at average accuracy; the tag is never created.
class AUDIOTAGP_API Mp3Pictures {
 public:
  enum class Result {
    NotOpen,          // no such file, or not a valid MPEG file
    NoTag,            // no ID3v2 tag
    NoPictureFrames,  // a tag without an "APIC" frame list
    Pictures,         // Pictures() holds the frames in tag order
  };

  Mp3Pictures();
  ~Mp3Pictures();
  Mp3Pictures(const Mp3Pictures&) = delete;
  Mp3Pictures& operator=(const Mp3Pictures&) = delete;

  Result Open(std::u16string_view windowsPath);
  const std::vector<Id3Picture>& Pictures() const { return m_pictures; }

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::vector<Id3Picture> m_pictures;
};

// A picture to attach, for files the tests and benchmarks make.
struct Id3PictureToAdd {
  DWORD type = 3;
  std::string mimeType;
  std::vector<BYTE> bytes;
};
// Adds the pictures as "APIC" frames, in order, to the file's ID3v2 tag
// (made when missing) and saves it; false when the file is no MPEG file or
// cannot be written.
AUDIOTAGP_API bool AddId3PicturesForTesting(std::u16string_view windowsPath, const std::vector<Id3PictureToAdd>& pictures);

}  // namespace plat::audiotag
