// The engine's records as the programs copy and construct them across the
// library's border: one row per member, each checking what the member gives.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineMachineConfig.h"
#include "engine/scan/RKEngineQueueMonitor.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKVarParser.h"
#include "plugincore/VXPIFileFormat.h"
#include "win32/OleDateTime.h"

namespace {

// The engine is one object per database: the programs never copy it.
static_assert(!std::is_copy_constructible_v<CRKEngine5> && !std::is_copy_assignable_v<CRKEngine5>);

// Overrides Clone and Create and leaves CreateProperty alone, so the call in the last row of the
// table reaches the base's own implementation.
class ExportedRecordsContext : public CRKVarParserContext {
 public:
  // The 7 is the number that the last row reads back through ID(), so the two must change
  // together.
  ExportedRecordsContext() : CRKVarParserContext(nullptr, 7) {}
  // The copy comes from new through the implicit copy constructor, so whoever calls Clone has to
  // delete it.
  CRKVarParserContext* Clone() const override { return new ExportedRecordsContext(*this); }
  void Create() override {}
};

// Each row gives an empty text when the member behaves, else what differs.
struct ExportedRecordsRow {
  // Printed after a failed comparison, so it is the text that tells which row went wrong.
  const char* member;
  // Held as std::function because some rows capture the engine and others capture nothing, yet
  // they share one array.
  std::function<std::string()> check;
};

// The text passed as what must not be empty: an empty result counts as a pass, so a failing check
// would go unnoticed.
std::string ExportedRecordsExpect(bool holds, const char* what) { return holds ? std::string() : what; }

TEST(RKEngineExportedRecords, EachMemberGivesWhatTheProgramsRelyOn) {
  // Declared ahead of the table because several rows capture it by reference; it has to outlive
  // the loop that runs them.
  CRKEngine5 engine(nullptr, nullptr, nullptr);
  const ExportedRecordsRow rows[] = {
      {"CRKEngine5 made and destroyed again",
       [] {
         // Each pass ends the object's life before the next begins, so the second construction
         // runs after a complete destruction. The row has nothing to compare and passes once both
         // rounds get through.
         for (int i = 0; i < 2; ++i) CRKEngine5 another(nullptr, nullptr, nullptr);
         return std::string();
       }},
      {"CRKEngineUpdateQueue::SEntry from id, type, flags and priority",
       [] {
         // The clock is read before and after the construction, and the entry's stamp must lie
         // between the two. Both bounds are inclusive, since all three readings may be equal on a
         // coarse clock.
         const double before = static_cast<DATE>(COleDateTime::GetCurrentTime());
         // Although five numbers go in, rowid is expected to stay 0, and the entry must start
         // unlocked with no data.
         const CRKEngineUpdateQueue::SEntry e(7, CRKEngineUpdateQueue::eCore, 0x30, 5, 99);
         const double after = static_cast<DATE>(COleDateTime::GetCurrentTime());
         return ExportedRecordsExpect(e.oid == 7 && e.type == CRKEngineUpdateQueue::eCore && e.flags == 0x30 &&
                                          e.priority == 5 && e.rowid == 0 && !e.locked && e.bdata.empty() &&
                                          e.ts >= before && e.ts <= after,
                                      "fields or time stamp");
       }},
      {"CRKEngineUpdateQueue::SEntry default",
       [] {
         // A const object without an initializer compiles only if the type supplies its own
         // default values, so this line also guards against fields left unset.
         const CRKEngineUpdateQueue::SEntry e;
         return ExportedRecordsExpect(e.oid == 0 && e.type == CRKEngineUpdateQueue::eNone && e.flags == 0 &&
                                          e.priority == 0 && e.ts > 0,
                                      "defaults");
       }},
      {"CRKEngineMachineConfig copy and assignment",
       [&engine] {
         CRKEngineMachineConfig config(&engine);
         config.Machines()[u"HOST"] = {{CRKEngineMachineConfig::eEntryFolder, u"C:\\a\\", u"C:\\b\\"}};
         CRKEngineMachineConfig copy(config);
         copy.Machines()[u"HOST"][0].Target = u"C:\\c\\";
         // Starts with a null engine, so finding &engine afterwards proves that assignment carries
         // the pointer over along with the map.
         CRKEngineMachineConfig assigned(nullptr);
         assigned = config;
         // Assigning through a reference to the same object must leave engine and map as they
         // were; an operator that cleared its target first would lose the entries.
         CRKEngineMachineConfig& self = assigned;
         assigned = self;
         return ExportedRecordsExpect(copy.Engine() == &engine && assigned.Engine() == &engine &&
                                          assigned.Machines() == config.Machines() &&
                                          config.Machines().at(u"HOST")[0].Target == u"C:\\b\\",
                                      "engine or map");
       }},
      {"CRKEngineQueueMonitor constructor and destructor",
       [&engine] {
         // Held by pointer so that the destructor can be run inside the check, while the engine is
         // still alive.
         auto monitor = std::make_unique<CRKEngineQueueMonitor>(&engine);
         const bool named = monitor->Name() == u"Engine.QueueMonitor";
         CRKEngineQueueMonitor::CRKEQML& listener = monitor->Listener();
         // All listener answers are gathered into one flag before the monitor is reset, so nothing
         // reads through the reference afterwards. Event 500 is the counterexample: without it a
         // listener that accepts everything would pass.
         const bool wants = listener.ID() == 1000 && listener.Priority() == 100000 && listener.WantEvent(300) &&
                            listener.WantEvent(10000) && listener.WantEvent(400) && listener.WantEvent(5700) &&
                            !listener.WantEvent(500);
         monitor.reset();
         return ExportedRecordsExpect(named && wants, "name or listener");
       }},
      {"the sort-key record's defaults",
       [] {
         const CRKSortDefinition::SSortKey key;
         return ExportedRecordsExpect(key.Key == 20 && key.Order == CRKSortDefinition::eAscending &&
                                          static_cast<int>(key.CompareMode) == 0 && key.Id == 0 && key.ValueKind == 0,
                                      "key 20, order and option words 0");
       }},
      {"CRKEngine5::SLabelDef from its name and two numbers",
       [] {
         const CRKEngine5::SLabelDef label{u"Red", static_cast<COLORREF>(0x0000FF), 1};
         // The copy is checked field by field and also with ==, so a comparison that wrongly
         // reports a difference fails the row too.
         const CRKEngine5::SLabelDef copy = label;
         return ExportedRecordsExpect(copy.Name == u"Red" && static_cast<DWORD>(copy.Color) == 0xFF &&
                                          copy.Flags == 1 && copy == label,
                                      "name, colour or flags");
       }},
      {"VXPIFileFormat::SLoadInfo default: full size, reduced size allowed",
       [] {
         const VXPIFileFormat::SLoadInfo info;
         return ExportedRecordsExpect(info.Page == 0 && info.BoxWidth == 0 && info.BoxHeight == 0 && info.LowRes &&
                                          info.HintWidth == 0 && info.HintHeight == 0 && info.Switch1 == 1 &&
                                          info.Switch2 == 0 && info.Switch3 == 0,
                                      "0, 0, 0, 1, 0, 0, then 1 and 0");
       }},
      {"CRKVarParserContext::CreateProperty of the base",
       [] {
         ExportedRecordsContext context;
         return ExportedRecordsExpect(context.CreateProperty(u"Any.Name") == nullptr && context.ID() == 7,
                                      "no property");
       }},
  };
  // EXPECT_EQ lets the loop go on after a failing row, so one run reports every member that
  // differs.
  for (const ExportedRecordsRow& row : rows) EXPECT_EQ(row.check(), "") << row.member;
}

}  // namespace
