// VXWICDiag: the codec report over the imaging layer's loaders (see
// VXWICDiag.h).
#include "src/app/application/VXWICDiag.h"

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingSdk.h"
#include "src/app/application/OrvidaApp.h"
#include "win32/FileApi.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

// Result codes of the steps that fail inside the imaging layer, with the
// layer's own text beside them.
constexpr DWORD kWICDiagFailed = 0x80004005;
constexpr DWORD kWICDiagNoDecoder = 0x88982F50;
constexpr DWORD kWICDiagNoThumbnail = 0x88982F44;
constexpr DWORD kWICDiagNoPreview = 0x88982F81;

CString WICDiagStep(const char16_t* format, DWORD code, const CString& text) {
  CString message;
  message.Format(format, code, text.GetString());
  return message;
}

// Releases the layer's session whatever way the test ends.
struct WICDiagSession {
  plat::img::Session id = plat::img::NewSession();
  ~WICDiagSession() {
    if (id) plat::img::DestroySession(id);
  }
};

bool WICDiagFail(VXWICDiag::STestRecord& record, const char16_t* format, DWORD code, const CString& text) {
  record.strError = WICDiagStep(format, code, text);
  return false;
}

bool WICDiagImageSize(const CString& file, int kind, VXWICDiag::STestRecord& record, plat::img::Session session) {
  if (kind == VXWICDiag::eKindFull) {
    plat::img::PictureInfo info;
    if (plat::img::LoadFile(session, file, 0, 0) != 1 || plat::img::GetPictureInfo(session, info) != 1)
      return WICDiagFail(record, u"GetFrame failed (%X %s).", kWICDiagFailed, plat::img::GetLastErrorText(session));
    record.dwWidth = static_cast<DWORD>(info.width);
    record.dwHeight = static_cast<DWORD>(info.height);
    return true;
  }
  std::vector<std::pair<ULONG, ULONG>> sizes;
  CString error;
  if (plat::img::GetEmbeddedPreviewSizes(file, sizes, error) != 1) {
    if (kind == VXWICDiag::eKindThumbnail) return WICDiagFail(record, u"GetThumbnail failed (%X %s).", kWICDiagNoThumbnail, error);
    return WICDiagFail(record, u"GetPreview failed (%X %s).", kWICDiagNoPreview, error);
  }
  const std::pair<ULONG, ULONG>& size = kind == VXWICDiag::eKindThumbnail ? sizes.front() : sizes.back();
  record.dwWidth = size.first;
  record.dwHeight = size.second;
  return true;
}

bool WICDiagDecode(const CString& file, int kind, VXWICDiag::STestRecord& record, ULONGLONG start) {
  WICDiagSession session;
  if (!session.id)
    return WICDiagFail(record, u"Failed to create factory (%X %s).", kWICDiagFailed, u"no session of the imaging layer");
  if (::GetFileAttributesW(file.GetString()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return WICDiagFail(record, u"InitializeFromFilename failed (%X %s).", HRESULT_FROM_WIN32(error),
                       COrvidaApp::SystemErrorText(error));
  }
  CString decoder, error;
  if (plat::img::GetFileLoader(file, decoder, error) != 1)
    return WICDiagFail(record, u"CreateDecoderFromStream failed (%X %s).", kWICDiagNoDecoder, error);
  plat::img::FileInfo info;
  if (plat::img::GetFileInfo(file, 0, info) != 1)
    return WICDiagFail(record, u"GetFrameCount failed (%X %s).", kWICDiagFailed, u"the file's header cannot be read");
  if (info.pages == 0) {
    record.strError = u"No frames found in file.";
    return false;
  }
  record.strDecoder = decoder;
  if (!WICDiagImageSize(file, kind, record, session.id)) return false;
  record.ullElapsed = ::GetTickCount64() - start;
  record.bFailed = false;
  return true;
}

}  // namespace

bool VXWICDiag::ListDecoders(CDecoderList& decoders) {
  decoders.clear();
  for (const plat::img::LoaderInfo& loader : plat::img::GetLoaders())
    decoders.emplace_back(loader.name.IsEmpty() ? CString(u"Unknown") : loader.name,
                          loader.extensions.IsEmpty() ? CString(u"none") : loader.extensions);
  return true;
}

bool VXWICDiag::TestDecode(const CString& file, int kind, STestRecord& record) {
  const ULONGLONG start = ::GetTickCount64();
  record = STestRecord{};
  record.nKind = kind;
  record.strFile = file;
  try {
    return WICDiagDecode(file, kind, record, start);
  } catch (...) {
    record.bFailed = true;
    return false;
  }
}

bool VXWICDiag::TestFile(const CString& file, std::array<STestRecord, 3>& records) {
  m_bPreview = TestDecode(file, eKindPreview, records[1]);
  m_bThumbnail = TestDecode(file, eKindThumbnail, records[0]);
  m_bFull = TestDecode(file, eKindFull, records[2]);
  return true;
}

CString VXWICDiag::BuildReport(LPCWSTR file) {
  CString text = u"WIC Codec Report - for diagnostic purposes.\r\n\r\nList of installed codecs:\r\n";
  CDecoderList decoders;
  ListDecoders(decoders);
  for (const auto& [name, extensions] : decoders) {
    CString line;
    line.Format(u"\tCodec '%s' for extensions %s\r\n", name.GetString(), extensions.GetString());
    text += line;
  }
  if (!file || !*file) return text;
  CString heading;
  heading.Format(u"\r\n\r\nTesting file '%s'\r\n", file);
  text += heading;
  std::array<STestRecord, 3> records;
  TestFile(file, records);
  const char16_t* blocks[3] = {u"\tThumbnail: Codec '%s'\r\n\t\t(%s) %lux%lu pixel in %lu ms.\r\n",
                               u"\tPreview: Codec '%s'\r\n\t\t(%s) %lux%lu pixel in %lu ms.\r\n",
                               u"\tFull resolution: Codec '%s'\r\n\t\t(%s) %lux%lu pixel in %lu ms.\r\n"};
  for (int i = 0; i < 3; ++i) {
    CString block;
    block.Format(blocks[i], records[i].strDecoder.GetString(), records[i].strError.GetString(), records[i].dwWidth,
                 records[i].dwHeight, static_cast<DWORD>(records[i].ullElapsed));
    text += block;
  }
  const CString verdict = Verdict();
  if (!verdict.IsEmpty()) text += u"\r\n" + verdict;
  return text;
}

CString VXWICDiag::Verdict() const {
  if (m_bPreview && m_bFull && m_bThumbnail)
    return u"RESULT: A codec for this file format is installed and it looks like it fully supports the format.";
  if (m_bFull && m_bThumbnail)
    return u"RESULT: A codec for this file format is installed and it looks like it fully supports the format. The "
           u"file does not contain an embedded preview.";
  if (m_bPreview) return CString();
  if (!m_bFull && !m_bThumbnail) return u"RESULT: It looks like no WIC codec is installed which can handle this file.";
  if (!m_bFull)
    return u"RESULT: It looks like no WIC codec is installed which can handle the embedded preview or full-size image "
           u"data in this file. Only a thumbnail could be extracted.";
  return CString();
}

void VXWICDiag::WriteReport(const CString& reportPath, LPCWSTR file) {
  try {
    if (CRKFile::WriteTextFile(reportPath.GetString(), BuildReport(file), CRKFile::eEncodingUTF8, true)) return;
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddError(u"VXWICDiag::WriteReport: the report could not be written.", __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  ::DeleteFileW(reportPath.GetString());
}
