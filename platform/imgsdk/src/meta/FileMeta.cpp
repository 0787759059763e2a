// EXIF and IPTC of image files: read without decoding the picture, and
// merged into a copy written beside the target (the write-aside save).
#include <fcntl.h>
#include <unistd.h>

#include "codec/LoaderChoice.h"
#include "codec/Previews.h"
#include "meta/MetaState.h"
#include "posix/Fd.h"
#include "save/WriteAside.h"
#include "win32/ScopeExit.h"

namespace plat::img {

using meta::MetaState;

namespace {

// Exiv2's image of the file with its metadata read; null with the reason.
Exiv2::Image::AutoPtr FileMetaOpen(const CString& path, CString& error) {
  codec::LoadSource source;
  if (!codec::SourceOfPath(path, source, error)) return Exiv2::Image::AutoPtr();
  codec::EnsureExiv2();
  Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(source.posixPath, false);
  if (!image.get()) {
    error = u"the file's metadata cannot be read";
    return image;
  }
  image->readMetadata();
  return image;
}

// Each key the object holds replaces the file's values of that key; an
// empty field removes it. A maker note replaces the file's note whole.
void FileMetaMergeExif(Exiv2::ExifData& file, const Exiv2::ExifData& object) {
  bool note = false;
  for (const Exiv2::Exifdatum& datum : object) note = note || meta::IsMakerNoteField(datum);
  for (auto it = file.begin(); it != file.end();) {
    bool replaced = note && meta::IsMakerNoteField(*it);
    for (const Exiv2::Exifdatum& datum : object) replaced = replaced || datum.key() == it->key();
    it = replaced ? file.erase(it) : std::next(it);
  }
  for (const Exiv2::Exifdatum& datum : object)
    if (datum.size() > 0) file.add(datum);
}

void FileMetaMergeIptc(Exiv2::IptcData& file, Exiv2::IptcData object) {
  // One character set for both: UTF-8 when either has it.
  if (meta::IptcIsUtf8(object)) meta::IptcToUtf8(file);
  if (meta::IptcIsUtf8(file)) meta::IptcToUtf8(object);
  for (auto it = file.begin(); it != file.end();) {
    bool replaced = false;
    for (const Exiv2::Iptcdatum& datum : object) replaced = replaced || datum.key() == it->key();
    it = replaced ? file.erase(it) : std::next(it);
  }
  for (const Exiv2::Iptcdatum& datum : object) file.add(datum);
}

// The source's bytes into the descriptor; with an injected failure only
// part of them, as when a disc fills.
bool FileMetaCopy(const std::string& sourcePosix, int fd, CString& error) {
  const int in = ::open(sourcePosix.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    error = u"the source file cannot be read";
    return false;
  }
  auto closeIn = MakeScopeExit([&] { ::close(in); });
  const bool failPartWay = save::TakeInjectedSaveFailure();
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = posix::ReadFull(in, buffer.data(), buffer.size());
    if (n < 0) {
      error = u"the source file cannot be read";
      return false;
    }
    if (n == 0) return true;
    if (failPartWay) {
      posix::WriteAll(fd, buffer.data(), size_t(n) / 2);
      error = u"the file could not be written";
      return false;
    }
    if (!posix::WriteAll(fd, buffer.data(), size_t(n))) {
      error = u"the file could not be written";
      return false;
    }
    if (size_t(n) < buffer.size()) return true;
  }
}

}  // namespace

int ReadFileMeta(const CString& path, bool withThumbnail, bool allowEmpty, Meta& exif, Meta& iptc, CString& error) {
  exif = iptc = 0;
  error.Empty();
  try {
    const Exiv2::Image::AutoPtr image = FileMetaOpen(path, error);
    if (!image.get()) return 0;
    if (!allowEmpty && image->exifData().empty() && image->iptcData().empty()) {
      error = u"the file has no EXIF or IPTC";
      return 0;
    }
    auto exifObject = std::make_shared<MetaState>(MetaKind::EXIF);
    exifObject->exif = image->exifData();
    if (image->byteOrder() == Exiv2::bigEndian) exifObject->order = Exiv2::bigEndian;
    if (!withThumbnail) Exiv2::ExifThumb(exifObject->exif).erase();
    auto iptcObject = std::make_shared<MetaState>(MetaKind::IPTC);
    iptcObject->iptc = image->iptcData();
    exif = meta::AddMeta(std::move(exifObject));
    iptc = meta::AddMeta(std::move(iptcObject));
    return 1;
  } catch (const std::exception& e) {
    error = CString(meta::FromExiv2Text(e.what()).c_str());
  }
  if (exif) DestroyMeta(exif);
  if (iptc) DestroyMeta(iptc);
  exif = iptc = 0;
  return 0;
}

int MergeFileMeta(const CString& source, const CString& target, Meta exif, Meta iptc, CString& message) {
  message.Empty();
  const std::shared_ptr<MetaState> exifObject = exif ? meta::FindMeta(exif, MetaKind::EXIF) : nullptr;
  const std::shared_ptr<MetaState> iptcObject = iptc ? meta::FindMeta(iptc, MetaKind::IPTC) : nullptr;
  if ((exif && !exifObject) || (iptc && !iptcObject)) {
    message = u"the metadata object is not valid";
    return 0;
  }
  if (!exifObject && !iptcObject) {
    message = u"there is no metadata to merge";
    return 0;
  }
  codec::LoadSource from;
  if (!codec::SourceOfPath(source, from, message)) return 0;
  codec::EnsureExiv2();
  const bool written = save::WriteAside(
      target, false,
      [&](int fd, const std::string& tempPosix, CString& error) {
        if (!FileMetaCopy(from.posixPath, fd, error)) return false;
        try {
          // Exiv2 rewrites the copy through its path, in the same inode.
          Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(tempPosix, false);
          if (!image.get()) {
            error = u"the file's metadata cannot be written";
            return false;
          }
          image->readMetadata();
          if (exifObject) {
            Exiv2::ExifData merged = image->exifData();
            FileMetaMergeExif(merged, exifObject->exif);
            if (image->imageType() == Exiv2::ImageType::jpeg) {
              // Exiv2 would drop what does not fit a segment and succeed.
              std::vector<BYTE> block;
              if (!meta::EncodeExifBlock(merged, image->byteOrder(), block, error)) return false;
            }
            image->setExifData(merged);
          }
          if (iptcObject) {
            Exiv2::IptcData merged = image->iptcData();
            FileMetaMergeIptc(merged, iptcObject->iptc);
            image->setIptcData(merged);
          }
          // The XMP stays as the file has it.
          image->writeXmpFromPacket(true);
          image->writeMetadata();
          return true;
        } catch (const std::exception& e) {
          error = CString(meta::FromExiv2Text(e.what()).c_str());
          return false;
        }
      },
      message);
  return written ? 1 : 0;
}

}  // namespace plat::img
