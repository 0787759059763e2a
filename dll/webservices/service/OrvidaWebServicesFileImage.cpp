// GET /v1/files/image: the picture of one file, sent as the file itself (not
// JSON): the image cache's image of a size (made on demand when missing),
// the thumbnail or the fallback picture of the web folder, or the original
// for sessions allowed to.
//
// A file outside the session's access set, and a protected one without the
// right, never leaves here: the related file that stands in for an
// original passes the same checks as the file asked for.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/WinString.h"

namespace {

constexpr DWORD kFileImageEngineOk = 10001;
constexpr const char16_t* kFileImageFallback = u"resources\\img\\404-file-256.png";

}  // namespace

bool COrvidaWebServices::FileImageAllowed(const CRKWSSession::SData& session, UINT file) {
  if ((session.Access.Flags & CRKWSACL::SACLSet::eFiles) != 0 && !session.Access.Files.Test(file)) return false;
  return (session.Rights & CRKWSSession::SData::eRightProtectedFiles) != 0 ||
         !m_engine->CollectionManager().GetFileProtection(file);
}

bool COrvidaWebServices::HandlerGET_FilesImage(CRKWSRequestInfo* request) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"COrvidaWebServices::HandlerGET_FilesImage", __LINE__, RK_SOURCE_FILE);
  if (!ValidateSession(request, true)) return true;
  UINT file = 0;
  if (!request->HasParam(u"id")) {
    SendParameterError(request, 1102, u"Invalid parameter.", u"id", u"id parameter missing.");
    return true;
  }
  request->GetParam(u"id", file);
  CRKWSSession::SData session;
  GetSessionData(request, session);
  if ((session.Access.Flags & CRKWSACL::SACLSet::eFiles) != 0 && !session.Access.Files.Test(file)) {
    request->SendError(400, 1106, u"This file is not inaccessible (ACL).", nullptr);
    return true;
  }
  CString sizeText;
  request->GetParam(u"imagesize", sizeText);
  const bool original = sizeText == u"original";
  if (original && (session.Rights & CRKWSSession::SData::eRightOriginalFiles) == 0) {
    SendParameterError(request, 1102, u"Invalid parameter.", u"imagesize",
                       u"The server does not allow to download original files.");
    return true;
  }
  SImageSize size;
  if (!original && !ParseImageSize(request, size, true)) return true;
  if (!FileImageAllowed(session, file)) {
    request->SendError(404, 1105, u"This file is protected.", nullptr);
    return true;
  }

  if (original) {
    // The web or thumbnail file stands in for the original only when the
    // session may be sent that one too.
    CRKRelationManager& relations = m_engine->RelationManager();
    UINT chosen = file;
    for (const EVerb verb : {eVerbWeb, eVerbThumbnail}) {
      const UINT related = relations.GetVerbFile(file, verb);
      if (related != 0 && related != file && FileImageAllowed(session, related)) {
        chosen = related;
        break;
      }
    }
    CRKURI location;
    if (m_engine->GetFileURI(chosen, location) != kFileImageEngineOk) {
      request->SendError(404, 1107, u"No image is available for this file.", nullptr);
      return true;
    }
    return request->SendFile(CString(location.WindowsPath().c_str()), nullptr);
  }

  auto* images = static_cast<CRKWSImageCache*>(m_caches[eCacheImage].get());
  // The cache's images of a file show its web stand-in when it has one; a
  // stand-in the session may not be sent leaves the file without an image.
  if (images) {
    const UINT proxy = images->ResolveProxy(file);
    if (proxy != file && !FileImageAllowed(session, proxy)) images = nullptr;
  }
  CString path;
  if (images && images->GetCachedImage(file, size, false, path)) return request->SendFile(path, nullptr);
  // An image the cache lacks is made now, as the workers would make it (a
  // picture smaller than the size at its own size): a file that has a
  // picture is never answered 404 for want of a worker's round.
  if (images && images->GetCachedImage(file, size, true, path)) return request->SendFile(path, nullptr);
  if (request->HasParam(u"default")) {
    if (images && size.Type != SImageSize::eThumbnail && size.Size > 0) {
      SImageSize thumbnail;
      thumbnail.Type = SImageSize::eThumbnail;
      if (images->GetCachedImage(file, thumbnail, true, path)) return request->SendFile(path, nullptr);
    }
    return request->SendFile(RootFolder() + kFileImageFallback, nullptr);
  }
  request->SendError(404, 1107, u"No image is available for this file.", nullptr);
  return true;
}
