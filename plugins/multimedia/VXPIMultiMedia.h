#pragma once
// The multimedia and document plug-in VXPIMM: thumbnail-sized pictures of
// audio, video, office, PDF, vector and e-book files (covers of MP3 and FLAC
// files, the thumbnail inside OpenDocument files, the cover of EPUB books, a
// decode through the image layer's codecs, or what the desktop's thumbnailers
// make), and viewer windows for code, text, HTML and RTF files.
//
// Files come from anywhere: every reader bounds what it reads and loads, and
// a damaged file gives no picture rather than a fault.
#include <vector>

#include "plugincore/VXPIFileFormat.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXBlob;
class IXMLDOMDocument;

class VXPIMultiMedia : public VXPIFileFormat {
 public:
  // The error classes of this plug-in.
  static constexpr EErrorClass ECException = static_cast<EErrorClass>(2);  // an exception ended the operation
  static constexpr EErrorClass ECShell = static_cast<EErrorClass>(8);      // a shell call failed

  // One usable picture block of a FLAC file.
  struct SFLACPicture {
    ULONGLONG Position = 0;  // of the picture data in the file
    DWORD Length = 0;
    DWORD Type = 0;
    CString MimeType;
  };

  VXPIMultiMedia();
  ~VXPIMultiMedia() override;

  bool Initialize(const CString& folder) override;
  void Terminate() override;
  SVXPIPlugInInfo* GetPlugInInfo() override;
  void ReservedHook(DWORD value) override;

  bool OpenFile(CString path) override;
  bool ReservedQuery(DWORD value) override;
  bool CloseFile() override;
  // Decides by the format tag and class of the file's extension; the flag is
  // not read. True when the image holds a picture of the file.
  bool LoadFile(CString path, VXPIP* image, SLoadInfo* options, bool quick) override;
  // The plug-in converts no data blocks: false.
  bool LoadData(const BYTE* data, UINT size, VXPIP* image, SLoadInfo* options) override;
  // Only noted: running loads are not interrupted.
  void AbortLoad() override;
  VXPIStageWindow* GetStageWindow(const UINT& formatId, DWORD style, CWnd* parent, UINT controlId) override;

  // ---- the readers LoadFile chooses from; each catches and logs its own exceptions
  // The ID3v2 attached picture of an MP3 file, front cover first.
  bool GetMP3CoverImage(const CString& path, VXPIP* image);
  // The picture block of a FLAC file, by a preference of picture types.
  bool GetFLACCoverImage(const CString& path, VXPIP* image);
  // "Thumbnails/thumbnail.png" of an OpenDocument file.
  bool GetODFThumbnail(const CString& path, VXPIP* image);
  // The cover of an EPUB book, brought down to the wanted size.
  bool GetEPUBCoverImage(const CString& path, VXPIP* image, int wantedSize);
  // Through the image layer's codecs: a thumbnail, else the whole file.
  bool GetWICThumbnail(const CString& path, VXPIP* image, int wantedSize);
  // The shell's image extraction at the size; a COM result code.
  HRESULT ShellExtractImage(const CString& path, int wantedSize, VXPIP* image);
  // The shell item image factory at the size.
  bool ShellExtractThumb(const CString& path, VXPIP* image, int width, int height);

  // Writes the blob to a temporary file, loads the document from it and
  // deletes the file; true when the document reports a successful load.
  static bool LoadXMLFromBlob(const VXBlob& blob, IXMLDOMDocument* document);
  // The one size every thumbnail operation receives: the larger side of the
  // box, 2000 when there is none.
  static int WantedSize(const SLoadInfo* options);

 private:
  // The wanted FLAC picture among the recorded ones.
  static const SFLACPicture* ChooseFLACPicture(const std::vector<SFLACPicture>& pictures);
  // Logs the exception being handled, with the source line.
  static void LogCurrentException(int line);
  // Steps 3 to 9 of LoadFile: true when a picture was produced.
  bool LoadByFormat(const CString& path, VXPIP* image, int wantedSize);
  // The shell's picture of a document format, with the size retries.
  bool LoadFromShell(const CString& path, VXPIP* image, int wantedSize);
};
