#pragma once
// Real engine catalogues for the tests of the folder and category models:
// one written straight into its tables (testsupport::CatalogTables) and then
// opened, the engine's own events collected from its queue and handed to a
// model as the main frame hands them, and a listener that notes what the
// model raised while each event's node was still valid.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "src/app/application/AppEvent.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace treemodelstest {

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.view()); }

// A new catalogue of the name in the folder, its tables then written by
// write on a connection of its own (inside one transaction), then opened
// writable; null when any step fails.
inline std::unique_ptr<CRKEngine5> OpenWrittenCatalogue(CTZLLogfile* log, VXFileSystem* files,
                                                        const testsupport::TestFolder& folder,
                                                        const std::u16string& name,
                                                        const std::function<bool(CRKSQLite&)>& write) {
  auto engine = std::make_unique<CRKEngine5>(log, nullptr, files);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
  const std::u16string path = folder.Win(name + u".rkd5");
  if (engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return nullptr;
  engine->Close(nullptr, 0);
  {
    CRKSQLite db;
    if (db.Open(path.c_str(), 1, false, true, true, 10) != 0) return nullptr;
    CSQLiteTransaction transaction(&db, true, u"OpenWrittenCatalogue", __LINE__);
    if (!transaction.BeginTrans()) return nullptr;
    if (!write(db) || !transaction.Commit()) return nullptr;
  }
  if (engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) != 10001u) return nullptr;
  return engine;
}

// A folder record below its parent (0: a root folder) on the medium of the
// serial (a decimal text) and label.
inline CRKFolder5 Folder(UINT id, const char16_t* location, UINT parent, const char16_t* serial,
                         const char16_t* label, std::vector<UINT> children = {}) {
  CRKFolder5 folder(CRKURI(location, true), id, parent);
  folder.MediaSerial() = serial;
  folder.MediaID() = label;
  folder.Children() = std::move(children);
  return folder;
}

// The engine's events since the last look, as the frame's dispatcher would
// hand them on: each one's record of type 15 to the receiver, in order.
class EngineEvents {
 public:
  explicit EngineEvents(CRKEngine5& engine) : engine_(engine), listener_(0x7E57, 0) {
    engine_.JoinEventQueue(&listener_);
  }
  ~EngineEvents() { engine_.LeaveEventQueue(&listener_); }
  EngineEvents(const EngineEvents&) = delete;
  EngineEvents& operator=(const EngineEvents&) = delete;

  // Everything raised before the call is delivered by the flush.
  VXEventArray Take() {
    if (engine_.EventQueue()) engine_.EventQueue()->Flush();
    VXEventArray events;
    listener_.GetEvents(events);
    return events;
  }
  template <typename Receiver>
  void HandTo(Receiver& receiver) {
    for (VXEvent& event : Take()) Hand(receiver, event);
  }
  template <typename Receiver>
  static void Hand(Receiver& receiver, VXEvent& event) {
    receiver.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  }
  VXEventQueueListener& Listener() { return listener_; }

 private:
  CRKEngine5& engine_;
  VXEventQueueListener listener_;
};

// One application event a model raised: its type, the key of the node it
// carried (read during the dispatch), its parameter and value, and the
// group and code of its engine event (0 when none).
struct Raised {
  int type = 0;
  std::string key;
  int param = 0;
  int value = 0;
  UINT group = 0, code = 0;
  bool operator==(const Raised&) const = default;
};

inline std::string Text(const std::vector<Raised>& raised) {
  std::string text;
  for (const Raised& r : raised) {
    text += std::to_string(r.type);
    if (!r.key.empty()) text += " " + r.key;
    if (r.param) text += " p" + std::to_string(r.param);
    if (r.group) text += " (" + std::to_string(r.group) + "/" + std::to_string(r.code) + ")";
    text += "; ";
  }
  return text;
}

// The sink for a model of Node type: notes every event it is handed.
template <typename NodePtr>
std::function<void(const SAppEvent&)> Recorder(std::vector<Raised>& into) {
  return [&into](const SAppEvent& e) {
    Raised r;
    r.type = e.m_nType;
    if (auto* node = static_cast<const NodePtr*>(e.m_pData); node && *node) r.key = Utf8((*node)->GetKey());
    r.param = e.m_nParam;
    r.value = e.m_nValue;
    if (e.m_pEvent) {
      r.group = e.m_pEvent->Major();
      r.code = e.m_pEvent->Minor();
    }
    into.push_back(r);
  };
}

}  // namespace treemodelstest
