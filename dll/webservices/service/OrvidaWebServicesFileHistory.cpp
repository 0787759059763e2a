// The history events of one file in its record of a files reply, oldest
// first, with the keys "historyfields" selects; a page's histories are read
// at once. The rest of the object is in
// OrvidaWebServices.cpp.
//
// Error rule: a history that cannot be read gives an empty array; a user
// who is gone gives an empty name. Nothing here fails the request.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"

namespace {

struct FileHistoryTypeName {
  int type;
  const char16_t* name;
};

constexpr FileHistoryTypeName kFileHistoryTypeNames[] = {
    {CRKFileHistoryEvent::eAdded, u"added"},
    {CRKFileHistoryEvent::eUpdated, u"updated"},
    {CRKFileHistoryEvent::eMoved, u"moved"},
    {CRKFileHistoryEvent::eCopied, u"copied"},
    {CRKFileHistoryEvent::eRenamed, u"renamed"},
    {CRKFileHistoryEvent::eCategoriesChanged, u"categories changed"},
    {CRKFileHistoryEvent::eMetadataChanged, u"metadata changed"},
    {CRKFileHistoryEvent::eAnnotationsChanged, u"annotations changed"},
    {CRKFileHistoryEvent::eViewed, u"viewed"},
    {CRKFileHistoryEvent::ePrinted, u"printed"},
    {CRKFileHistoryEvent::eEmailed, u"emailed"},
    {CRKFileHistoryEvent::eEdited, u"edited"},
    {CRKFileHistoryEvent::eUserDefined, u"user-defined event"},
};

const char16_t* FileHistoryTypeNameOf(int type) {
  for (const FileHistoryTypeName& entry : kFileHistoryTypeNames)
    if (entry.type == type) return entry.name;
  return u"unknown";
}

// The keys "historyfields" selects; without it every key.
struct FileHistoryFields {
  const std::set<CString>* names = nullptr;
  bool Wants(const char16_t* name) const { return !names || names->count(name) != 0; }
};

// User names by id for one call: the events of one user cost one read.
class FileHistoryUsers {
 public:
  explicit FileHistoryUsers(CRKEngine5& engine) : m_engine(engine) {}
  const CString& Name(__int64 id) {
    auto found = m_names.find(id);
    if (found != m_names.end()) return found->second;
    CRKEngine5::SUserInfo user;
    if (!m_engine.GetUser(id, user)) user.name.Empty();
    return m_names.emplace(id, user.name).first->second;
  }

 private:
  CRKEngine5& m_engine;
  std::map<__int64, CString> m_names;
};

std::shared_ptr<VXJSONNode> FileHistoryEventNode(const CRKFileHistoryEvent::SData& data, const FileHistoryFields& f,
                                                 FileHistoryUsers& users) {
  auto event = std::make_shared<VXJSONNode>(u"event", VXJSONNode::TypeObject);
  auto add = [&event](const std::shared_ptr<VXJSONNode>& node) { event->AddElement(node); };
  if (f.Wants(u"type")) {
    add(std::make_shared<VXJSONNode>(u"type", static_cast<LONG>(data.type)));
    add(std::make_shared<VXJSONNode>(u"name", FileHistoryTypeNameOf(data.type)));
  }
  if (f.Wants(u"id")) add(std::make_shared<VXJSONNode>(u"id", data.oid));
  if (f.Wants(u"id2")) add(std::make_shared<VXJSONNode>(u"id2", data.oid2));
  if (f.Wants(u"datetime")) add(std::make_shared<VXJSONNode>(u"dateTime", data.ts, VXJSONNode::DateTime));
  if (f.Wants(u"title")) add(std::make_shared<VXJSONNode>(u"title", data.title));
  if (f.Wants(u"text")) add(std::make_shared<VXJSONNode>(u"text", data.tdata));
  if (f.Wants(u"user")) add(std::make_shared<VXJSONNode>(u"user", users.Name(data.userid)));
  return event;
}

}  // namespace

// A page's histories and what writing them needs once.
struct COrvidaWebServicesHistoryPage {
  explicit COrvidaWebServicesHistoryPage(CRKEngine5& engine) : users(engine) {}
  FileHistoryFields fields;
  std::set<CString> selectedNames;
  FileHistoryUsers users;
  std::map<UINT, std::vector<CRKFileHistoryEvent>> events;

  void ReadFields(CRKWSRequestInfo* request) {
    if (const CRKWSRequestInfo::SValues* selected = request->GetParam(u"historyfields")) {
      selectedNames.insert(selected->values.begin(), selected->values.end());
      fields.names = &selectedNames;
    }
  }
};

namespace {

void FileHistoryWrite(COrvidaWebServicesHistoryPage& page, const std::vector<CRKFileHistoryEvent>* events,
                      std::shared_ptr<VXJSONNode>& fileNode) {
  auto history = std::make_shared<VXJSONNode>(u"history", VXJSONNode::TypeArray);
  if (events)
    for (const CRKFileHistoryEvent& event : *events)
      history->AddElement(FileHistoryEventNode(event.Data(), page.fields, page.users));
  fileNode->AddElement(history);
}

}  // namespace

bool COrvidaWebServices::JSONFileHistory(CRKWSRequestInfo* request, UINT fileId,
                                         std::shared_ptr<VXJSONNode>& fileNode) {
  COrvidaWebServicesHistoryPage page(*m_engine);
  page.ReadFields(request);
  std::vector<CRKFileHistoryEvent> events;
  CRKFileHistory* store = m_engine->FileHistory();
  const bool read = store && store->GetHistory(fileId, events, false, nullptr);
  FileHistoryWrite(page, read ? &events : nullptr, fileNode);
  return true;
}

std::shared_ptr<COrvidaWebServicesHistoryPage> COrvidaWebServices::FilesHistoryPage(CRKWSRequestInfo* request,
                                                                                    const std::vector<UINT>& fileIds) {
  auto page = std::make_shared<COrvidaWebServicesHistoryPage>(*m_engine);
  page->ReadFields(request);
  // A table that cannot be read leaves every record's array empty, as each
  // file's own read would.
  CRKFileHistory* store = m_engine->FileHistory();
  if (store && !store->GetHistories(fileIds, page->events)) page->events.clear();
  return page;
}

void COrvidaWebServices::JSONFileHistory(COrvidaWebServicesHistoryPage& page, UINT fileId,
                                         std::shared_ptr<VXJSONNode>& fileNode) {
  const auto found = page.events.find(fileId);
  FileHistoryWrite(page, found != page.events.end() ? &found->second : nullptr, fileNode);
}
