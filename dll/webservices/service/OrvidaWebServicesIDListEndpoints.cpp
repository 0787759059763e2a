// The ID-list endpoints: reading, paging, changing, checking, saving,
// loading and deleting the lists of a session. The lists themselves are in
// OrvidaWebServicesIDLists.cpp, OrvidaWebServicesIDListStore.cpp and
// OrvidaWebServicesIDListValidate.cpp; the rest of the object in
// OrvidaWebServices.cpp.
//
// The ID-list lock is held only while a list is found, copied, made or
// changed: checks and the store's deletion run on copies after it is
// released, and a checked copy goes back only into a list still there.
// Replies are sent outside it, so that a slow client holds up nobody.
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/WinString.h"

namespace {

// The upper bound for one page. A larger pagesize is lowered to it without an error.
constexpr __int64 kIDListEndpointsMaxPageSize = 100000;
constexpr const char16_t* kIDListEndpointsMissing = u"An idlist with the given name does not exist.";
constexpr const char16_t* kIDListEndpointsSessionText =
    u"Unauthorized access or session expired. This request needs to be authenticated with a valid auth_token.";

// Sorts and removes duplicates, because set_union and set_difference in ApplyIDListOp need sorted
// input and would otherwise carry repeated ids into the result.
std::vector<UINT> IDListEndpointsSortedSet(std::vector<UINT> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

}  // namespace

// The common frame of the ID-list handlers: session check, parameters, list name, then the
// handler's own fill, whose result decides how the reply is sent. Once an error has been answered
// it returns true, since the request is dealt with.
bool COrvidaWebServices::AnswerIDListRequest(CRKWSRequestInfo* request, const char16_t* handlerName,
                                             int missingNameStatus, const IDListReplyFill& fill) {
  CTZLogfileMethodTracker tracker(m_log, 10, handlerName, __LINE__, RK_SOURCE_FILE);
  const unsigned __int64 start = TickCount();
  if (!ValidateSession(request, true)) return true;
  // A JSON body's members count as parameters only after the session
  // check: a token that stands only there is not seen.
  if (request->RequestMethod() == u"POST" && request->IsJSON()) request->JSONToParams();
  CString name;
  if (!IDListName(request, name, missingNameStatus)) return true;
  auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  // The fill must return eAnswered after sending anything itself, since the other two results make
  // this function send a reply. What it put into root is used for eBody alone.
  switch (fill(root, name)) {
    case EIDListReply::eAnswered:
      return true;
    case EIDListReply::eEmpty:
      return request->SendEmpty(204);
    case EIDListReply::eBody:
      break;
  }
  if (m_settings.DebugLevel > 0) JSONDebugInfo(request, root, start);
  // A list changes with every request of its session, read-only or not.
  return request->SendResponse(root->AsStringUTF8(), true, "application/json", "UTF-8", 200);
}

// Takes the first value when several are given. The status is a parameter because the size
// endpoint reports a missing name with 404 and the other endpoints with 400.
bool COrvidaWebServices::IDListName(CRKWSRequestInfo* request, CString& name, int status) {
  const CRKWSRequestInfo::SValues* values = request->GetParam(u"name");
  if (values && !values->values.empty()) {
    name = values->values.front();
    return true;
  }
  SendParameterError(request, status, 1102, u"Invalid parameter.", u"name", u"name parameter missing.");
  return false;
}

// Sends the reply but does not end the handler, so the caller still has to return eAnswered.
void COrvidaWebServices::IDListNotFound(CRKWSRequestInfo* request, const CString& description) {
  SendParameterError(request, 404, 1102, u"Invalid parameter.", u"name", description);
}

// Hands out a full copy, so that checking, paging and replying can go on without the lock while
// other requests change or delete the list. On false the caller's list is left as it was.
bool COrvidaWebServices::CopyIDList(const CString& key, SOIDList& list) {
  VXCriticalSectionLock lock(&m_csIDLists);
  const auto found = m_idLists.find(key);
  if (found == m_idLists.end()) return false;
  list = found->second;
  return true;
}

// Looks the entry up again because it may have been deleted since it was copied. Indexing the map
// instead would bring a deleted list back. The entry's readPosition is left alone.
void COrvidaWebServices::PutBackIDList(const CString& key, const SOIDList& list) {
  VXCriticalSectionLock lock(&m_csIDLists);
  const auto found = m_idLists.find(key);
  if (found == m_idLists.end()) return;
  found->second.oids = list.oids;
  found->second.reserved = list.reserved;
  found->second.flags = list.flags;
}

// Cuts ids down to the requested page and sets index to the position of its first id in the full
// list. Pages count from 0. It returns false only after answering a missing pagesize.
bool COrvidaWebServices::IDListPage(CRKWSRequestInfo* request, std::vector<UINT>& ids, size_t& index) {
  index = 0;
  // An empty list returns here, which also keeps count above zero for the clamping and division
  // below. Without a page parameter the whole list is returned.
  if (ids.empty() || !request->HasParam(u"page")) return true;
  __int64 page = 0, pageSize = 0;
  if (!request->GetParam(u"pagesize", pageSize)) {
    OutOfRangeJSONParameter(request, u"pagesize",
                            u"If the pagenum parameter is used, the pagesize parameter must also be specified.");
    return false;
  }
  request->GetParam(u"page", page);
  const __int64 count = static_cast<__int64>(ids.size());
  // Keeps the page size between 1 and the smaller of the limit and the list's length, so the
  // division below cannot be by zero. A pagesize of 500 on 250 ids becomes 250, and page 1 is then
  // already past the end.
  pageSize = std::min({std::max<__int64>(pageSize, 1), kIDListEndpointsMaxPageSize, count});
  page = std::max<__int64>(page, 0);
  // Compared before multiplying: a page far beyond the list must not wrap
  // round into it.
  if (page > count / pageSize || page * pageSize >= count) {
    // A page past the end is no error: the client gets an empty list with index 0 and can take
    // that as the end of paging.
    ids.clear();
    return true;
  }
  // With 250 ids and a pagesize of 100, page 2 passes the check (2 is not above 250 / 100 = 2, and
  // 200 is below 250). It starts at 200 and ends at 250, so it holds 50 ids.
  index = static_cast<size_t>(page * pageSize);
  const size_t end = std::min(ids.size(), index + static_cast<size_t>(pageSize));
  ids = std::vector<UINT>(ids.begin() + static_cast<std::ptrdiff_t>(index),
                          ids.begin() + static_cast<std::ptrdiff_t>(end));
  return true;
}

// Works on a copy throughout: the optional check and the paging shorten the copy, while the list
// in the table stays as it is.
bool COrvidaWebServices::HandlerGET_IDList(CRKWSRequestInfo* request) {
  return AnswerIDListRequest(
      request, u"COrvidaWebServices::HandlerGET_IDList", 400,
      [&](const std::shared_ptr<VXJSONNode>& root, const CString& name) {
        // The key finds the list in the table of all sessions' lists. The settings store is
        // addressed by the plain name together with the session's user and application.
        const CString key = GetIDListKey(request, name);
        SOIDList list;
        // A list only saved is loaded on first use and stays in the table.
        if (!CopyIDList(key, list) && !(LoadIDList(request, name) && CopyIDList(key, list))) {
          IDListNotFound(request, kIDListEndpointsMissing);
          return EIDListReply::eAnswered;
        }
        std::vector<UINT> removed;
        // The check comes before paging, so that page borders are counted over the ids that
        // remain. When it returns false the request has been answered already.
        if (IDListFlag(request, u"validate", false) && !ValidateIDList(request, list, name, removed, true))
          return EIDListReply::eAnswered;
        size_t index = 0;
        if (!IDListPage(request, list.oids, index)) return EIDListReply::eAnswered;
        // Taken after paging, so it is the number of ids in this reply and not the length of the
        // full list. For the last page of 250 ids at 100 a page, size is 50 and index is 200.
        root->AddElement(std::make_shared<VXJSONNode>(u"size", static_cast<unsigned __int64>(list.oids.size())));
        root->AddElement(std::make_shared<VXJSONNode>(u"index", static_cast<unsigned __int64>(index)));
        root->AddElement(std::make_shared<VXJSONNode>(u"id", list.oids));
        return EIDListReply::eBody;
      });
}

// Brings the saved list into the table, where it replaces the ids and flags of a list already
// there under that name and sets its read position back to 0.
bool COrvidaWebServices::HandlerGET_LoadIDList(CRKWSRequestInfo* request) {
  return AnswerIDListRequest(request, u"COrvidaWebServices::HandlerGET_LoadIDList", 400,
                             [&](const std::shared_ptr<VXJSONNode>&, const CString& name) {
                               CRKWSSession::SData session;
                               // LoadIDList also returns false when there is no session data.
                               // Checking this first keeps a lost session from being reported as a
                               // list that does not exist.
                               if (!GetSessionData(request, session)) {
                                 request->SendError(400, 2000, kIDListEndpointsSessionText, nullptr);
                                 return EIDListReply::eAnswered;
                               }
                               if (!LoadIDList(request, name)) {
                                 IDListNotFound(request, kIDListEndpointsMissing);
                                 return EIDListReply::eAnswered;
                               }
                               const CString key = GetIDListKey(request, name);
                               SOIDList list;
                               std::vector<UINT> removed;
                               // If the list is deleted between loading and copying, the check is
                               // skipped and the reply is still the empty success.
                               if (IDListFlag(request, u"validate", false) && CopyIDList(key, list)) {
                                 if (!ValidateIDList(request, list, name, removed, true))
                                   return EIDListReply::eAnswered;
                                 // Written back only when the check dropped something. This
                                 // changes the list in the table, and the saved copy keeps its ids
                                 // until the list is saved again.
                                 if (!removed.empty()) PutBackIDList(key, list);
                               }
                               return EIDListReply::eEmpty;
                             });
}

// Checks a list that is already in the table. Unlike HandlerGET_IDList it does not fall back on
// the store, so a list that is only saved is answered as not found.
bool COrvidaWebServices::HandlerGET_ValidateIDList(CRKWSRequestInfo* request) {
  return AnswerIDListRequest(request, u"COrvidaWebServices::HandlerGET_ValidateIDList", 400,
                             [&](const std::shared_ptr<VXJSONNode>& root, const CString& name) {
                               const bool update = IDListFlag(request, u"noupdate", true);
                               const CString key = GetIDListKey(request, name);
                               SOIDList list;
                               if (!CopyIDList(key, list)) {
                                 IDListNotFound(request, kIDListEndpointsMissing);
                                 return EIDListReply::eAnswered;
                               }
                               std::vector<UINT> removed;
                               if (!ValidateIDList(request, list, name, removed, true)) return EIDListReply::eAnswered;
                               if (!removed.empty() && update) PutBackIDList(key, list);
                               if (removed.empty()) {
                                 root->AddElement(std::make_shared<VXJSONNode>(u"result", u"ok"));
                               } else {
                                 root->AddElement(std::make_shared<VXJSONNode>(u"result", u"changed"));
                                 // These are the ids that were taken out, not the ones that
                                 // remain.
                                 root->AddElement(std::make_shared<VXJSONNode>(u"id", removed));
                               }
                               return EIDListReply::eBody;
                             });
}

// Changes the list in place and returns false only for an unknown operation, leaving the list
// untouched. The caller must hold the ID-list lock when the list is an entry of the table.
bool COrvidaWebServices::ApplyIDListOp(const CString& op, const std::vector<UINT>& given, bool haveIds,
                                       SOIDList& list) {
  if (op == u"set") {
    // Set keeps the order and any repeats of the given ids. An empty vector therefore clears the
    // list.
    list.oids = given;
    return true;
  }
  if (op != u"add" && op != u"remove") return false;
  // Add and remove without a selection succeed and change nothing. The operation's name is checked
  // first, so a wrong one is refused even then.
  if (!haveIds) return true;
  // Both inputs are brought to sorted sets, so the list loses its former order and repeats. Adding
  // 3, 2 to the list 5, 2, 5 gives 2, 3, 5, and removing 2 from that gives 3, 5.
  std::vector<UINT> mine = IDListEndpointsSortedSet(list.oids);
  const std::vector<UINT> theirs = IDListEndpointsSortedSet(given);
  std::vector<UINT> result;
  if (op == u"add")
    std::set_union(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(result));
  else
    std::set_difference(mine.begin(), mine.end(), theirs.begin(), theirs.end(), std::back_inserter(result));
  list.oids = std::move(result);
  return true;
}

// Changes a list, making it first if needed, and replies without a body. The parameters are parsed
// before the lock is taken, and the optional save runs after it is released.
bool COrvidaWebServices::HandlerPOST_IDList(CRKWSRequestInfo* request) {
  return AnswerIDListRequest(
      request, u"COrvidaWebServices::HandlerPOST_IDList", 400,
      [&](const std::shared_ptr<VXJSONNode>&, const CString& givenName) {
        // An empty name is filled in when the list is made.
        CString name = givenName, op;
        if (!request->GetParam(u"op", op)) {
          InvalidJSONParameter(request, u"op", u"op parameter missing.");
          return EIDListReply::eAnswered;
        }
        const bool autosave = IDListFlag(request, u"autosave", false);
        std::vector<UINT> ids;
        bool haveIds = false;
        if (!ParseFileOids(request, ids, &haveIds)) return EIDListReply::eAnswered;
        // Declared outside the locked block so that the copy outlives the lock and SaveIDList can
        // write it to the store without holding up other list requests.
        SOIDList saved;
        {
          // One lock covers finding, making and changing the list. Released in between, another
          // request could erase the entry and leave the iterator dangling.
          VXCriticalSectionLock lock(&m_csIDLists);
          auto found = m_idLists.find(GetIDListKey(request, name));
          if (found == m_idLists.end()) {
            // The session has a token, so a refusal that leaves a name is an
            // unknown sort term, which CreateIDList has answered itself.
            if (!CreateIDList(request, name, &ids) && !name.IsEmpty()) return EIDListReply::eAnswered;
            // The key is built anew because CreateIDList may have filled in an empty name, and the
            // earlier search result still points to the end of the table.
            found = m_idLists.find(GetIDListKey(request, name));
          }
          if (found == m_idLists.end()) {
            IDListNotFound(request, u"An idlist with the given name does not exist and cannot be created.");
            return EIDListReply::eAnswered;
          }
          if (!ApplyIDListOp(op, ids, haveIds, found->second)) {
            InvalidJSONParameter(request, u"op",
                                 u"op parameter specifies invalid operation. Supported are set,add,remove");
            return EIDListReply::eAnswered;
          }
          // Copied under the lock: a DELETE that comes now cannot take away what is saved.
          if (autosave) saved = found->second;
        }
        // A failed automatic save is not the request's failure.
        if (autosave) SaveIDList(request, saved, name);
        return EIDListReply::eEmpty;
      });
}

// Saves the list as it stands in the table. A name not found there is not refused at once: a list
// is made for it from no ids and then saved.
bool COrvidaWebServices::HandlerPOST_SaveIDList(CRKWSRequestInfo* request) {
  return AnswerIDListRequest(request, u"COrvidaWebServices::HandlerPOST_SaveIDList", 400,
                             [&](const std::shared_ptr<VXJSONNode>&, const CString& givenName) {
                               CString name = givenName;  // filled in when an unnamed list is made
                               CRKWSSession::SData session;
                               // SaveIDList returns false without session data too, and that would
                               // come out as an internal error. This check gives the client the
                               // session message instead.
                               if (!GetSessionData(request, session)) {
                                 request->SendError(400, 2000, kIDListEndpointsSessionText, nullptr);
                                 return EIDListReply::eAnswered;
                               }
                               // Stays held through SaveIDList, which gets the table's entry by
                               // reference. SaveIDList takes the store lock inside this one, so no
                               // code may take the ID-list lock while holding the store lock.
                               // LoadIDList keeps to that by releasing the store lock first.
                               VXCriticalSectionLock lock(&m_csIDLists);
                               auto found = m_idLists.find(GetIDListKey(request, name));
                               if (found == m_idLists.end()) {
                                 const std::vector<UINT> none;
                                 if (!CreateIDList(request, name, &none) && !name.IsEmpty())
                                   return EIDListReply::eAnswered;
                                 found = m_idLists.find(GetIDListKey(request, name));
                               }
                               if (found == m_idLists.end()) {
                                 IDListNotFound(request, kIDListEndpointsMissing);
                                 return EIDListReply::eAnswered;
                               }
                               if (SaveIDList(request, found->second, name)) return EIDListReply::eEmpty;
                               // Reached when the list could not be written to its stored form or
                               // the store did not accept it.
                               request->SendError(400, 1100, u"Internal error.", nullptr);
                               return EIDListReply::eAnswered;
                             });
}

// Reports the length of a list in the table without loading a saved one. Repeated ids are counted
// each time, since set can leave them in the list.
bool COrvidaWebServices::HandlerGET_IDListSize(CRKWSRequestInfo* request) {
  return AnswerIDListRequest(
      request, u"COrvidaWebServices::HandlerGET_IDListSize", 404,
      [&](const std::shared_ptr<VXJSONNode>& root, const CString& name) {
        SOIDList list;
        if (!CopyIDList(GetIDListKey(request, name), list)) {
          IDListNotFound(request, kIDListEndpointsMissing);
          return EIDListReply::eAnswered;
        }
        // The member called id carries the list's name here, while in the other replies it holds
        // file ids.
        root->AddElement(std::make_shared<VXJSONNode>(u"id", name));
        root->AddElement(std::make_shared<VXJSONNode>(u"size", static_cast<unsigned __int64>(list.oids.size())));
        return EIDListReply::eBody;
      });
}

bool COrvidaWebServices::HandlerDELETE_IDList(CRKWSRequestInfo* request) {
  return AnswerIDListRequest(request, u"COrvidaWebServices::HandlerDELETE_IDList", 400,
                             [&](const std::shared_ptr<VXJSONNode>&, const CString& name) {
                               // Carries the outcome out of the locked block, so that both the
                               // reply and the deletion in the store happen after the lock is
                               // released.
                               bool removed = false;
                               {
                                 VXCriticalSectionLock lock(&m_csIDLists);
                                 // Erasing by key returns how many entries went, here 0 or 1, so
                                 // finding and deleting are one step. Of two simultaneous requests
                                 // for the same list, one succeeds and the other gets the
                                 // not-found answer.
                                 removed = m_idLists.erase(GetIDListKey(request, name)) != 0;
                               }
                               if (!removed) {
                                 IDListNotFound(request, kIDListEndpointsMissing);
                                 return EIDListReply::eAnswered;
                               }
                               // Whether a saved copy was there does not matter to the client.
                               DeleteSavedIDList(request, name);
                               return EIDListReply::eEmpty;
                             });
}
