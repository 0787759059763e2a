#pragma once
// VXWICDiag: the codec report for technical support, "Orvida_WICDiag.txt":
// the image decoders installed and, for a file, how far they read it: its
// thumbnail, its embedded preview and its full-size image, each with the
// decoder, the size obtained, the time taken and the error of a failed step.
// The decoders are the imaging layer's loaders; thumbnail and preview are
// the smallest and the largest of the file's embedded previews, the full
// image is decoded by the loader the layer's header check picks.
//
// Runs on the user-interface thread. Error rule: the tests answer bool and
// keep a failed step's text in their record; a failure while writing the
// report is logged and the report file deleted; nothing throws.
#include <array>
#include <utility>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXWICDiag {
 public:
  static constexpr const char16_t* kReportName = u"Orvida_WICDiag.txt";

  enum EKind : int { eKindThumbnail = 0, eKindPreview = 1, eKindFull = 2 };

  // One read of a file.
  struct STestRecord {
    int nKind = eKindThumbnail;
    CString strFile;
    CString strDecoder;
    DWORD dwWidth = 0;
    DWORD dwHeight = 0;
    bool bFailed = true;
    CString strError;
    ULONGLONG ullElapsed = 0;  // milliseconds from the start to the size
  };
  // Friendly name and comma-separated extensions of each decoder.
  using CDecoderList = std::vector<std::pair<CString, CString>>;

  static bool ListDecoders(CDecoderList& decoders);
  // True when an image of the kind was obtained.
  static bool TestDecode(const CString& file, int kind, STestRecord& record);
  // Preview, thumbnail and full image into records 1, 0 and 2; true.
  bool TestFile(const CString& file, std::array<STestRecord, 3>& records);
  // file may be null or empty: the heading and the decoder list only.
  void WriteReport(const CString& reportPath, LPCWSTR file);
  // The report's text, as WriteReport writes it.
  CString BuildReport(LPCWSTR file);

  bool m_bThumbnail = false;
  bool m_bPreview = false;
  bool m_bFull = false;

 private:
  CString Verdict() const;
};
