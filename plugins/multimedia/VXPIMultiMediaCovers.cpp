// The cover pictures of audio files: ID3v2 attached pictures of MP3 files
// (through the audio tag layer) and the picture blocks of FLAC files.
#include <array>
#include <string_view>

#include "VXPIMultiMedia.h"
#include "audiotag/Mp3Pictures.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "win32/TextConv.h"

namespace {

CTZLLogfile* CoversLog() { return VXPlugInManager::Instance()->LogFile(); }

// ID3v2 and FLAC share the picture type numbers.
enum ECoversPictureType : DWORD {
  kCoversOther = 0,
  kCoversFileIcon = 1,
  kCoversFrontCover = 3,
  kCoversLeaflet = 5,
  kCoversMedia = 6,
  kCoversLeadArtist = 7,
  kCoversArtist = 8,
};

// No picture of 64 MiB or more is loaded from an MP3 file.
constexpr size_t kCoversMaxMP3Picture = 0x4000000;
// Bounds of a FLAC picture block that is used.
constexpr DWORD kCoversMaxFLACMime = 1000;
constexpr DWORD kCoversMaxFLACSide = 10000;
constexpr DWORD kCoversMaxFLACPicture = 0x3200000;
constexpr BYTE kCoversFLACPictureBlock = 6;

// The FLAC picture types in the order they are wanted.
constexpr std::array<DWORD, 8> kCoversFLACPreference = {3, 5, 6, 7, 8, 9, 10, 1};

// Exactly the bytes asked for, else false.
bool CoversReadExact(CRKFile& file, void* buffer, UINT bytes) { return file.Read(buffer, bytes) == bytes; }

bool CoversReadBigEndian(CRKFile& file, DWORD& value) {
  BYTE bytes[4];
  if (!CoversReadExact(file, bytes, 4)) return false;
  value = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
  return true;
}

}  // namespace

bool VXPIMultiMedia::GetMP3CoverImage(const CString& path, VXPIP* image) {
  CTZLogfileMethodTracker tracker(CoversLog(), 10, u"VXPIMultiMedia::GetMP3CoverImage", __LINE__, RK_SOURCE_FILE);
  try {
    plat::audiotag::Mp3Pictures tag;
    if (tag.Open(path.view()) != plat::audiotag::Mp3Pictures::Result::Pictures) return false;
    const auto& frames = tag.Pictures();
    if (frames.empty()) return false;
    const plat::audiotag::Id3Picture* chosen = nullptr;
    if (frames.size() > 1) {
      for (const auto& frame : frames) {
        if (frame.type == kCoversFrontCover) {
          chosen = &frame;
          break;
        }
        if (frame.type == kCoversLeaflet) {
          chosen = &frame;
        } else if (!chosen && (frame.type == kCoversMedia || frame.type == kCoversLeadArtist ||
                               frame.type == kCoversArtist)) {
          chosen = &frame;
        }
      }
    }
    if (!chosen) chosen = &frames.front();
    if (chosen->frameSize == 0 || chosen->frameSize >= kCoversMaxMP3Picture || chosen->size == 0 ||
        chosen->size >= kCoversMaxMP3Picture)
      return false;
    const char* hint = CString(plat::FromUtf8(chosen->mimeType).c_str()).CompareNoCase(u"image/jpg") == 0 ? "jpg"
                                                                                                           : nullptr;
    return image->LoadData(chosen->data, static_cast<ULONG>(chosen->size), 0, 0, 0, VXPIP::eResampleSmooth, hint);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

const VXPIMultiMedia::SFLACPicture* VXPIMultiMedia::ChooseFLACPicture(const std::vector<SFLACPicture>& pictures) {
  for (DWORD type : kCoversFLACPreference) {
    for (const auto& picture : pictures) {
      if (picture.Type == type) return &picture;
    }
  }
  return pictures.empty() ? nullptr : &pictures.front();
}

bool VXPIMultiMedia::GetFLACCoverImage(const CString& path, VXPIP* image) {
  CTZLogfileMethodTracker tracker(CoversLog(), 10, u"VXPIMultiMedia::GetFLACCoverImage", __LINE__, RK_SOURCE_FILE);
  try {
    CRKFile file;
    if (!file.Open(std::u16string(path.view()), true, 0)) return false;
    char magic[4];
    if (!CoversReadExact(file, magic, 4) || std::string_view(magic, 4) != "fLaC") return false;

    std::vector<SFLACPicture> pictures;
    // Reads one picture block from its body's start; false when the file ends inside it.
    auto readPicture = [&]() {
      SFLACPicture picture;
      DWORD mimeLength = 0;
      if (!CoversReadBigEndian(file, picture.Type) || !CoversReadBigEndian(file, mimeLength)) return false;
      if (mimeLength >= kCoversMaxFLACMime) return true;  // not used, parsing goes on
      std::string mime(mimeLength, '\0');
      if (!CoversReadExact(file, mime.data(), mimeLength)) return false;
      picture.MimeType = CString(plat::FromUtf8(mime).c_str());
      const bool png = picture.MimeType.CompareNoCase(u"image/png") == 0;
      const bool jpeg = picture.MimeType.CompareNoCase(u"image/jpeg") == 0 && picture.Type != kCoversOther;
      if (!png && !jpeg) return true;
      DWORD descriptionLength = 0, width = 0, height = 0, depth = 0, colours = 0;
      if (!CoversReadBigEndian(file, descriptionLength)) return false;
      file.Seek(descriptionLength, CRKFile::eSeekCurrent);
      if (!CoversReadBigEndian(file, width) || !CoversReadBigEndian(file, height) ||
          !CoversReadBigEndian(file, depth) || !CoversReadBigEndian(file, colours) ||
          !CoversReadBigEndian(file, picture.Length))
        return false;
      LONGLONG position = 0;
      file.GetFilePosition(position);
      // A length past the end of the file is a block cut short.
      if (position + LONGLONG(picture.Length) > file.GetFileSize()) return false;
      picture.Position = static_cast<ULONGLONG>(position);
      if (width < kCoversMaxFLACSide && height < kCoversMaxFLACSide && picture.Length < kCoversMaxFLACPicture)
        pictures.push_back(std::move(picture));
      return true;
    };

    for (;;) {
      BYTE header[4];
      if (!CoversReadExact(file, header, 4)) break;
      const BYTE type = header[0] & 0x7F;
      const bool last = (header[0] & 0x80) != 0;
      const DWORD length = (DWORD(header[1]) << 16) | (DWORD(header[2]) << 8) | header[3];
      LONGLONG body = 0;
      file.GetFilePosition(body);
      if (type == kCoversFLACPictureBlock) {
        if (!readPicture()) break;
        file.Seek(body, CRKFile::eSeekBegin);
      }
      if (last) break;
      file.Seek(body + length, CRKFile::eSeekBegin);
    }

    const SFLACPicture* chosen = ChooseFLACPicture(pictures);
    if (!chosen) return false;
    file.Seek(static_cast<LONGLONG>(chosen->Position), CRKFile::eSeekBegin);
    VXBlob blob;
    blob.Create(chosen->Length);
    if (chosen->Length == 0 || !CoversReadExact(file, blob.Buffer(), chosen->Length)) return false;
    return image->LoadData(blob, 0, 0, 0, VXPIP::eResampleSmooth, nullptr);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
