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
#include <span>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "webservices/http/RKWSJSONWriter.h"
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

// An event is a named object in an array: written wrapped in a nameless one, as the tree writes it.
void FileHistoryWriteEvent(const CRKFileHistoryEvent::SData& data, const FileHistoryFields& f, FileHistoryUsers& users,
                           CRKWSJSONWriter& out) {
  out.BeginObject();
  out.Key("event").BeginObject();
  if (f.Wants(u"type")) {
    out.Key("type").Int(data.type);
    out.Key("name").String(FileHistoryTypeNameOf(data.type));
  }
  if (f.Wants(u"id")) out.Key("id").UInt(data.oid);
  if (f.Wants(u"id2")) out.Key("id2").UInt(data.oid2);
  if (f.Wants(u"datetime")) out.Key("dateTime").Date(data.ts, VXJSONNode::DateTime);
  if (f.Wants(u"title")) out.Key("title").String(data.title.view());
  if (f.Wants(u"text")) out.Key("text").String(data.tdata.view());
  if (f.Wants(u"user")) out.Key("user").String(users.Name(data.userid).view());
  out.End();
  out.End();
}

}  // namespace

// A page's histories and what writing them needs once.
struct COrvidaWebServicesHistoryPage {
  explicit COrvidaWebServicesHistoryPage(CRKEngine5& engine) : users(engine) {}
  FileHistoryFields fields;
  std::set<CString> selectedNames;
  FileHistoryUsers users;
  CRKFileHistoryPage events;

  void ReadFields(CRKWSRequestInfo* request) {
    if (const CRKWSRequestInfo::SValues* selected = request->GetParam(u"historyfields")) {
      selectedNames.insert(selected->values.begin(), selected->values.end());
      fields.names = &selectedNames;
    }
  }
};

namespace {

// The "history" array, the value of its member.
void FileHistoryWrite(COrvidaWebServicesHistoryPage& page, std::span<const CRKFileHistoryEvent> events,
                      CRKWSJSONWriter& out) {
  out.BeginArray();
  for (const CRKFileHistoryEvent& event : events) FileHistoryWriteEvent(event.Data(), page.fields, page.users, out);
  out.End();
}

}  // namespace

bool COrvidaWebServices::JSONFileHistory(CRKWSRequestInfo* request, UINT fileId,
                                         std::shared_ptr<VXJSONNode>& fileNode) {
  COrvidaWebServicesHistoryPage page(*m_engine);
  page.ReadFields(request);
  std::vector<CRKFileHistoryEvent> events;
  CRKFileHistory* store = m_engine->FileHistory();
  const bool read = store && store->GetHistory(fileId, events, false, nullptr);
  // Written as a page's records write it, and hung in the tree whole.
  std::string text;
  CRKWSJSONWriter out(text, 1, CRKWSJSONWriter::eAfterName);
  FileHistoryWrite(page, read ? std::span<const CRKFileHistoryEvent>(events) : std::span<const CRKFileHistoryEvent>(),
                   out);
  fileNode->AddElement(VXJSONNode::Written(u"history", std::move(text), 1));
  return true;
}

std::shared_ptr<COrvidaWebServicesHistoryPage> COrvidaWebServices::FilesHistoryPage(CRKWSRequestInfo* request,
                                                                                    const std::vector<UINT>& fileIds) {
  auto page = std::make_shared<COrvidaWebServicesHistoryPage>(*m_engine);
  page->ReadFields(request);
  // A table that cannot be read leaves every record's array empty, as each
  // file's own read would.
  CRKFileHistory* store = m_engine->FileHistory();
  if (store && !store->GetHistories(fileIds, page->events)) page->events.Clear();
  return page;
}

void COrvidaWebServices::JSONFileHistory(COrvidaWebServicesHistoryPage& page, UINT fileId, CRKWSJSONWriter& record) {
  record.Key("history");
  FileHistoryWrite(page, page.events.Of(fileId), record);
}
