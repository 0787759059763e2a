// The ID3v2 attached pictures of MP3 files through TagLib.
#include "audiotag/Mp3Pictures.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "win32/Paths.h"

namespace plat::audiotag {

// Owns what the public records depend on: the open file and the byte vectors that their data
// pointers lead into.
struct Mp3Pictures::Impl {
  std::unique_ptr<TagLib::MPEG::File> file;
  // The picture bytes the records point into.
  std::vector<TagLib::ByteVector> bytes;
};

Mp3Pictures::Mp3Pictures() : m_impl(std::make_unique<Impl>()) {}
Mp3Pictures::~Mp3Pictures() = default;

Mp3Pictures::Result Mp3Pictures::Open(std::u16string_view windowsPath) {
  // The records go first because they point into the bytes that the next line frees. Pointers
  // taken from an earlier Open are invalid from then on, even if this one fails.
  m_pictures.clear();
  m_impl = std::make_unique<Impl>();
  const auto posix = plat::ToPosixPath(windowsPath);
  if (!posix) return Result::NotOpen;
  m_impl->file = std::make_unique<TagLib::MPEG::File>(posix->c_str(), true, TagLib::AudioProperties::Average);
  if (!m_impl->file->isValid() || !m_impl->file->isOpen()) return Result::NotOpen;
  // The reader keeps an empty tag of its own for files without one.
  if (!m_impl->file->hasID3v2Tag()) return Result::NoTag;
  // The false argument asks TagLib not to create a tag, so reading leaves the file's tags as they
  // were.
  TagLib::ID3v2::Tag* tag = m_impl->file->ID3v2Tag(false);
  if (!tag) return Result::NoTag;
  const TagLib::ID3v2::FrameListMap& frames = tag->frameListMap();
  const auto list = frames.find("APIC");
  if (list == frames.end()) return Result::NoPictureFrames;
  // Room for the whole list up front keeps the stored vectors from being moved while records are
  // made from them.
  m_impl->bytes.reserve(list->second.size());
  for (TagLib::ID3v2::Frame* frame : list->second) {
    const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
    // A frame listed under "APIC" that is not a picture object is skipped, so Pictures can be
    // returned with fewer records than frames, or with none.
    if (!picture) continue;
    m_impl->bytes.push_back(picture->picture());
    // The const reference picks the const data(), which returns the stored buffer without
    // detaching a copy.
    const TagLib::ByteVector& data = m_impl->bytes.back();
    Id3Picture record;
    record.type = static_cast<DWORD>(picture->type());
    record.mimeType = picture->mimeType().to8Bit(true);
    record.frameSize = frame->size();
    record.data = reinterpret_cast<const BYTE*>(data.data());
    record.size = data.size();
    m_pictures.push_back(std::move(record));
  }
  return Result::Pictures;
}

bool AddId3PicturesForTesting(std::u16string_view windowsPath, const std::vector<Id3PictureToAdd>& pictures) {
  const auto posix = plat::ToPosixPath(windowsPath);
  if (!posix) return false;
  // Audio properties are not read, as only the tag is changed.
  TagLib::MPEG::File file(posix->c_str(), false);
  if (!file.isValid()) return false;
  // True creates the tag when the file has none. Pictures already there stay, since addFrame below
  // appends.
  TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
  for (const auto& add : pictures) {
    auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setType(static_cast<TagLib::ID3v2::AttachedPictureFrame::Type>(add.type));
    frame->setMimeType(TagLib::String(add.mimeType, TagLib::String::Latin1));
    frame->setPicture(TagLib::ByteVector(reinterpret_cast<const char*>(add.bytes.data()),
                                         static_cast<unsigned int>(add.bytes.size())));
    tag->addFrame(frame);  // the tag owns it
  }
  // Writes the ID3v2 tag alone, and StripNone leaves other kinds of tag in the file.
  return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone);
}

}  // namespace plat::audiotag
