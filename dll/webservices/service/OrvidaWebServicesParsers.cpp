// The request parameter parsers' shared part: the three parameter replies,
// the ID-list key, image sizes, template variables, the "id" values and the
// session's restriction of an id list. The id parsers are in
// OrvidaWebServicesParsersOids.cpp and OrvidaWebServicesParsersCategories.cpp.
//
// Nothing here logs: a malformed parameter is the client's, and the reply
// tells it what is wrong.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/WinString.h"

namespace {

// The largest edge a custom size may ask for; a larger number asks for it.
constexpr __int64 kParsersLargestEdge = 99999;
// The bit of CacheFlags that lets clients ask for sizes of their own.
constexpr DWORD kParsersCustomSizes = 1;

constexpr const char16_t* kParsersImageSizeText =
    u"The imagesize parameter is invalid or missing. Supported are: imagesize=N*, imagesize=T and optionally also "
    u"imagesize=L*, imagesize=S* and imagesize=WxH";

// The decimal number at the start of the text (one sign allowed, 0 without
// digits); a longer number stops at the largest edge, so no client number
// can overflow on its way to a size.
__int64 ParsersEdgeNumber(const CString& text) {
  int i = 0;
  const int length = text.GetLength();
  const bool negative = length > 0 && text[0] == u'-';
  if (length > 0 && (text[0] == u'-' || text[0] == u'+')) ++i;
  __int64 value = 0;
  for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = std::min(value * 10 + (text[i] - u'0'), kParsersLargestEdge + 1);
  return negative ? -value : std::min(value, kParsersLargestEdge);
}

// A custom size: "L" long edge, "S" short edge, "WxH" or one number a box.
// An edge below 1 is no size: the cache and the dimension formulas divide by
// it.
bool ParsersCustomSize(const CString& text, SImageSize& size) {
  if (text[0] == u'L' || text[0] == u'S') {
    const __int64 edge = ParsersEdgeNumber(text.Mid(1));
    if (edge < 1) return false;
    size.Type = text[0] == u'L' ? SImageSize::eLongEdge : SImageSize::eShortEdge;
    size.Size = static_cast<LONG>(edge);
    return true;
  }
  const int x = text.Find(u'X', 1);
  const __int64 width = ParsersEdgeNumber(x > 0 ? text.Left(x) : text);
  const __int64 height = x > 0 ? ParsersEdgeNumber(text.Mid(x + 1)) : width;
  if (width < 1 || height < 1) return false;
  size.Type = SImageSize::eBox;
  size.Width = static_cast<LONG>(width);
  size.Height = static_cast<LONG>(height);
  return true;
}

}  // namespace

void COrvidaWebServices::SendParameterError(CRKWSRequestInfo* request, DWORD code, const CString& message,
                                            const CString& name, const CString& description) {
  SendParameterError(request, 400, code, message, name, description);
}

void COrvidaWebServices::SendParameterError(CRKWSRequestInfo* request, int status, DWORD code,
                                            const CString& message, const CString& name,
                                            const CString& description) {
  auto details = std::make_shared<VXJSONNode>(u"details", VXJSONNode::TypeObject);
  details->AddElement(std::make_shared<VXJSONNode>(u"parameter", name));
  details->AddElement(std::make_shared<VXJSONNode>(u"description", description));
  request->SendError(status, code, message, details);
}

void COrvidaWebServices::OutOfRangeJSONParameter(CRKWSRequestInfo* request, const CString& name,
                                                 const CString& description) {
  SendParameterError(request, 1103, u"Parameter out of range.", name, description);
}

void COrvidaWebServices::InvalidRegExpJSONParameter(CRKWSRequestInfo* request, const CString& name) {
  SendParameterError(request, 1104, u"Invalid regular expression.", name, u"Invalid regular expression.");
}

CString COrvidaWebServices::GetIDListKey(CRKWSRequestInfo* request, const CString& name) const {
  return request->AuthToken() + u"|" + name;
}

bool COrvidaWebServices::ParseImageSize(CRKWSRequestInfo* request, SImageSize& size, bool reportError) const {
  CString text;
  if (request->GetParam(u"imagesize", text) && !text.IsEmpty()) {
    text.Trim();
    text.MakeUpper();
    if (text.IsEmpty()) return true;
    if (text == u"T") {
      size.Type = SImageSize::eThumbnail;
      return true;
    }
    const auto named = m_settings.CacheSizes.find(text);
    if (named != m_settings.CacheSizes.end()) {
      size.Type = named->second == 0 ? SImageSize::eFull : SImageSize::eLongEdge;
      size.Size = named->second;
      return true;
    }
    if ((m_settings.CacheFlags & kParsersCustomSizes) != 0 && ParsersCustomSize(text, size)) return true;
  }
  if (reportError) SendParameterError(request, 1102, u"Invalid parameter.", u"imagesize", kParsersImageSizeText);
  return false;
}

bool COrvidaWebServices::ParseVariables(CRKWSRequestInfo* request, std::map<CString, CString>& variables) const {
  variables.clear();
  for (const auto& [name, values] : request->Params()) {
    if (values.values.empty() || name.GetLength() < 3) continue;
    CString prefix = name.Left(3);
    if (prefix.MakeUpper() != u"VAR") continue;
    variables.emplace(name.Mid(3), values.values.front());
  }
  return true;
}

bool COrvidaWebServices::ParseIdValues(CRKWSRequestInfo* request, std::vector<UINT>& oids) {
  const CRKWSRequestInfo::SValues* values = request->GetParam(u"id");
  if (values && values->GetOids(oids)) return true;
  OutOfRangeJSONParameter(request, u"id", u"One or more id values out of range.");
  return false;
}

void COrvidaWebServices::RestrictToSession(CRKWSRequestInfo* request, std::vector<UINT>& oids, DWORD kind) {
  CRKWSSession::SData session;
  // The caller checked the session; one that ended since may see nothing.
  if (!GetSessionData(request, session)) {
    oids.clear();
    return;
  }
  RestrictToAccess(session.Access, oids, kind);
}

void COrvidaWebServices::RestrictToAccess(const CRKWSACL::SACLSet& access, std::vector<UINT>& oids, DWORD kind) const {
  if ((access.Flags & kind) == 0) return;
  if (kind == CRKWSACL::SACLSet::eFiles) {
    ApplyACL(oids, access.Files);
    return;
  }
  const CBitVector& allowed = kind == CRKWSACL::SACLSet::eFolders       ? access.Folders
                              : kind == CRKWSACL::SACLSet::eCategories  ? access.Categories
                              : kind == CRKWSACL::SACLSet::eCollections ? access.Collections
                                                                        : access.TimelineNodes;
  // Sorted instead of turned into a bit vector: an id near the top of the
  // range would make that vector half a gigabyte.
  ApplyACL(oids, allowed);
  std::sort(oids.begin(), oids.end());
  oids.erase(std::unique(oids.begin(), oids.end()), oids.end());
}
