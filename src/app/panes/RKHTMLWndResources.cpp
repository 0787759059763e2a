// CRKHTMLWnd::CHTMLWnd (RKHTMLWnd.h): the resource files a page loads
// (loadResourceFile), found in the page's own folder and kept until the
// file or the languages asked for change.
//
// A page shows text from files of unknown origin, and what its script does
// may be steered by that text: a page may therefore name files beside it and
// below it, never a full path or one that climbs out with "..", so that no
// page reads what else the user can read.
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/ResourceFile.h"
#include "src/app/panes/RKHTMLWnd.h"
#include "win32/FileApi.h"
#include "win32/TextConv.h"

namespace {

constexpr const char16_t* kResourcesSource = u"RKHTMLWnd";

void ResourcesLog(bool bError, const CString& text, int line) {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (!log) return;
  if (bError)
    log->AddError(text.GetString(), line, kResourcesSource);
  else
    log->AddWarning(text.GetString(), 1, line, kResourcesSource);
}

CString ResourcesUILanguage() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetLanguage() : CString();
}

int ResourcesHexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A file: address's path with its escapes decoded (as UTF-8); false for a
// broken escape.
bool ResourcesDecodeFileURL(const CString& strPath, CString& strDecoded) {
  std::string bytes;
  std::u16string run;
  for (int i = 0; i <= strPath.GetLength(); ++i) {
    if (i < strPath.GetLength() && strPath[i] != u'%') {
      run += strPath[i];
      continue;
    }
    bytes += plat::ToUtf8(run);
    run.clear();
    if (i == strPath.GetLength()) break;
    const int high = i + 2 < strPath.GetLength() ? ResourcesHexDigit(strPath[i + 1]) : -1;
    const int low = high >= 0 ? ResourcesHexDigit(strPath[i + 2]) : -1;
    if (low < 0) return false;
    bytes += static_cast<char>(high * 16 + low);
    i += 2;
  }
  strDecoded = plat::FromUtf8(bytes).c_str();
  return true;
}

// The page's file as a Windows path: the location as it is, or a file:
// address's path (a POSIX path there is one of drive C:).
bool ResourcesPagePath(const CString& strPageURL, CString& strPage) {
  strPage = strPageURL;
  if (strPage.Left(5).CompareNoCase(u"file:") == 0) {
    CString path = strPage.Mid(5);
    path.Replace(u"/", u"\\");
    path.TrimLeft(u"\\");
    if (!ResourcesDecodeFileURL(path, strPage)) return false;
    if (strPage.GetLength() < 2 || strPage[1] != u':') strPage = u"C:\\" + strPage;
  }
  strPage.Replace(u"/", u"\\");
  const bool drive = strPage.GetLength() > 2 && strPage[1] == u':' && strPage[2] == u'\\';
  const bool share = strPage.Left(2) == u"\\\\";
  return drive || share;
}

}  // namespace

bool CRKHTMLWnd::CHTMLWnd::ResolvePageFile(const CString& strPageURL, const CString& strName, CString& strPath) {
  strPath.Empty();
  CString name = strName;
  name.Replace(u"/", u"\\");
  if (name.IsEmpty() || name[0] == u'\\' || name.Find(u':') >= 0) return false;
  for (int start = 0; start <= name.GetLength();) {
    int end = name.Find(u'\\', start);
    if (end < 0) end = name.GetLength();
    if (name.Mid(start, end - start) == u"..") return false;
    start = end + 1;
  }
  CString page;
  if (!ResourcesPagePath(strPageURL, page)) return false;
  const int folderEnd = page.ReverseFind(u'\\');
  if (folderEnd < 0) return false;
  strPath = page.Left(folderEnd + 1) + name;
  return true;
}

CResourceFile* CRKHTMLWnd::CHTMLWnd::LoadResourceFile(const CString& strName, const CString& strLanguage,
                                                      const CString& strFallback) {
  CString path;
  if (!ResolvePageFile(m_pOwner ? m_pOwner->GetURL() : CString(), strName, path)) {
    ResourcesLog(true, u"loadResourceFile: \"" + strName + u"\" is refused: a page reads the files of its own folder",
                 __LINE__);
    return nullptr;
  }
  if (!m_pResourceFile) {
    m_pResourceFile = new CResourceFile(ResourcesUILanguage());
    m_pResourceFile->AddRef();
  }
  FILETIME created{}, accessed{}, written{};
  const bool dated = VXFileSystem::GetFileTime(path, created, accessed, written);
  if (dated && !m_strResourceFilePath.IsEmpty() && m_strResourceFilePath == path &&
      ::CompareFileTime(&written, &m_ftResourceFileTime) == 0 && !strLanguage.IsEmpty() &&
      strLanguage == m_pResourceFile->LangID() && strFallback == m_pResourceFile->FallbackLangID())
    return m_pResourceFile;
  m_strResourceFilePath.Empty();
  CString error;
  if (!m_pResourceFile->Load(path, strLanguage.IsEmpty() ? ResourcesUILanguage() : strLanguage, strFallback,
                             error)) {
    ResourcesLog(false, error, __LINE__);
    return nullptr;
  }
  // The time read before the load: a change while loading loads again.
  if (dated) {
    m_strResourceFilePath = path;
    m_ftResourceFileTime = written;
  }
  return m_pResourceFile;
}
