// The pictures inside document archives: the thumbnail of OpenDocument
// files and the cover of EPUB books, read through the ZIP kit and the XML DOM.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "VXPIMultiMedia.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "base/VXZip.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"
#include "xml/XmlDom.h"

namespace {

CTZLLogfile* DocumentsLog() { return VXPlugInManager::Instance()->LogFile(); }

// The entry of that name (without regard to case), unpacked. The ZIP kit
// leaves the blob empty for entries it will not unpack (empty ones, 256 MiB
// and more): those are failures here.
bool DocumentsUnzip(VXZip& zip, const CString& name, VXBlob& blob) {
  int index = -1;
  VXZip::ZIPENTRY entry{};
  if (!zip.FindZIPEntry(name, true, index, entry)) return false;
  blob.Clear();
  return zip.UnZIPEntry(index, &blob) && blob.Size() > 0;
}

// The element's attribute, empty when it has none.
CString DocumentsAttribute(const IXMLDOMNodePtr& node, const char16_t* name) {
  CString value;
  IXMLDOMElementPtr element = node;
  if (element) VXXML::HasAttribute(element, name, value);
  return value;
}

// The archive entry a cover link names: a relative link is taken against
// the package document's folder, percent escapes (of UTF-8 bytes) are
// undone, and "." and ".." steps are followed. False for a link that climbs
// above the archive's root or holds a zero byte: it names nothing in the book.
bool DocumentsCoverEntry(const CString& packagePath, const CString& href, CString& entry) {
  CString link = href;
  const int lastSlash = packagePath.ReverseFind(u'/');
  if (href[0] != u'/' && lastSlash > 0) link = packagePath.Left(lastSlash + 1) + href;

  const std::string escaped = plat::ToUtf8(link.view());
  std::string path;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '%' && i + 2 < escaped.size() && std::isxdigit(static_cast<unsigned char>(escaped[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(escaped[i + 2]))) {
      path += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += escaped[i];
    }
  }

  // An escaped zero byte would cut the name short into another entry's.
  if (path.find('\0') != std::string::npos) return false;
  // Steps are followed after the escapes are undone, so an escaped ".." or
  // "/" cannot carry a link past the check.
  const bool rooted = !path.empty() && path[0] == '/';
  std::vector<std::string> steps;
  size_t start = rooted ? 1 : 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string step = path.substr(start, end - start);
    if (step == "..") {
      if (steps.empty()) return false;
      steps.pop_back();
    } else if (step != ".") {
      steps.push_back(step);
    }
    start = end + 1;
  }
  std::string joined = rooted ? "/" : "";
  for (size_t i = 0; i < steps.size(); ++i) joined += (i ? "/" : "") + steps[i];
  entry = CString(plat::FromUtf8(joined).c_str());
  return !entry.IsEmpty();
}

}  // namespace

bool VXPIMultiMedia::LoadXMLFromBlob(const VXBlob& blob, IXMLDOMDocument* document) {
  if (!document) return false;
  const CString temp = VXFileSystem::GetTempFileNameW();
  if (temp.IsEmpty()) return false;
  const auto remove = plat::MakeScopeExit([&] { DeleteFileW(temp); });
  {
    // Written plainly: a file read at once and deleted needs no flush to the disk.
    const HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const auto close = plat::MakeScopeExit([&] { CloseHandle(file); });
    DWORD written = 0;
    if (!WriteFile(file, blob.Buffer(), blob.Size(), &written, nullptr) || written != blob.Size()) return false;
  }
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = document->load(_variant_t(_bstr_t(temp)), &loaded);
  return SUCCEEDED(hr) && loaded == VARIANT_TRUE;
}

bool VXPIMultiMedia::GetODFThumbnail(const CString& path, VXPIP* image) {
  CTZLogfileMethodTracker tracker(DocumentsLog(), 10, u"VXPIMultiMedia::GetODFThumbnail", __LINE__, RK_SOURCE_FILE);
  try {
    VXZip zip;
    if (!zip.OpenZIP(path, nullptr)) return false;
    VXBlob blob;
    if (!DocumentsUnzip(zip, u"Thumbnails/thumbnail.png", blob)) return false;
    return image->LoadData(blob, 0, 0, 0, VXPIP::eResampleSmooth, "png");
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIMultiMedia::GetEPUBCoverImage(const CString& path, VXPIP* image, int wantedSize) {
  CTZLogfileMethodTracker tracker(DocumentsLog(), 10, u"VXPIMultiMedia::GetEPUBCoverImage", __LINE__, RK_SOURCE_FILE);
  try {
    VXZip zip;
    if (!zip.OpenZIP(path, nullptr)) return false;
    VXBlob blob;
    if (!DocumentsUnzip(zip, u"META-INF/container.xml", blob)) return false;

    IXMLDOMDocumentPtr document;
    {
      const HRESULT hr = IXMLDOMDocument::CreateInstance(&document);
      if (FAILED(hr) || !document) {
        if (CTZLLogfile* log = DocumentsLog()) {
          CString text;
          text.Format(u"Cannot create MSXML6 instance. Make sure MSXML is installed on your machine. HRESULT: %X",
                      static_cast<DWORD>(hr));
          log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
        }
        return false;
      }
    }
    document->Putasync(false);
    document->PutvalidateOnParse(true);
    document->PutresolveExternals(false);
    if (FAILED(document->setProperty(u"SelectionNamespaces",
                                     _variant_t(_bstr_t(u"xmlns:opf='http://www.idpf.org/2007/opf' "
                                                        u"xmlns:container='urn:oasis:names:tc:opendocument:xmlns:"
                                                        u"container'")))))
      return false;

    if (!LoadXMLFromBlob(blob, document)) return false;
    const CString packagePath = DocumentsAttribute(
        document->selectSingleNode(u"container:container/container:rootfiles/container:rootfile"), u"full-path");
    if (packagePath.IsEmpty() || !DocumentsUnzip(zip, packagePath, blob) || !LoadXMLFromBlob(blob, document))
      return false;

    IXMLDOMNodePtr item = document->selectSingleNode(u"opf:package/opf:manifest/opf:item[@properties='cover-image']");
    if (!item) {
      const CString coverId = DocumentsAttribute(
          document->selectSingleNode(u"opf:package/opf:metadata/opf:meta[@name='cover']"), u"content");
      if (!coverId.IsEmpty()) {
        // Compared here rather than put into the expression: the id is the
        // book's text and must not change what the query selects.
        IXMLDOMNodeListPtr items = document->selectNodes(u"opf:package/opf:manifest/opf:item");
        const LONG count = items ? items->Getlength() : 0;
        for (LONG i = 0; i < count && !item; ++i) {
          IXMLDOMNodePtr candidate = items->Getitem(i);
          if (DocumentsAttribute(candidate, u"id") == coverId) item = candidate;
        }
      }
    }
    if (!item) item = document->selectSingleNode(u"opf:package/opf:manifest/opf:item[@media-type='image/jpeg']");
    if (!item) return false;

    CString href = DocumentsAttribute(item, u"href");
    CString mediaType = DocumentsAttribute(item, u"media-type");
    mediaType.MakeUpper();
    if (href.IsEmpty() ||
        (mediaType.Find(u"JPG") < 0 && mediaType.Find(u"JPEG") < 0 && mediaType.Find(u"PNG") < 0))
      return false;
    CString entry;
    if (!DocumentsCoverEntry(packagePath, href, entry) || !DocumentsUnzip(zip, entry, blob)) return false;
    if (!image->LoadData(blob, 0, 0, 0, VXPIP::eResampleSmooth, nullptr)) return false;
    const int larger = std::max(image->Width(), image->Height());
    if (larger > wantedSize) {
      // The larger side comes down to the wanted size; the sides keep their proportion.
      const int width = std::max(1, static_cast<int>(static_cast<LONGLONG>(image->Width()) * wantedSize / larger));
      const int height = std::max(1, static_cast<int>(static_cast<LONGLONG>(image->Height()) * wantedSize / larger));
      image->Resize(width, height, VXPIP::eResampleFinest, true);
    }
    return image->HasImage();
  } catch (const _com_error& e) {
    if (CTZLLogfile* log = DocumentsLog()) {
      CString text;
      text.Format(u"Error loading/processing configuration (%s)", e.ErrorMessage().GetString());
      log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}
