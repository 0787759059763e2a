// The engine's options as the metadata store reads them, and the progress
// callback that answers only on the thread that opened the database.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "dll/engine/tests/support/EngineObjectTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "win32/SystemInfo.h"
#include "win32/TextConv.h"

namespace {

// Each row pins one option's container, value type and default on a freshly built engine. A
// changed default, a type switched between integer and bool, or an option moved to another
// container fails here with the option's id in the message.
TEST(EngineOptions, RegisteredWithTheirContainerTypeAndDefault) {
  CRKEngine5 engine;
  enum Kind { kInt, kBool, kText, kNull };
  // The kind decides which column is read: number for kInt and kBool, text for kText, neither for
  // kNull. Row {160, 0, kInt, 2, nullptr} therefore expects integer 2 in container 0, and its null
  // text is ignored.
  struct Case {
    int id;
    int container;
    Kind kind;
    __int64 number;
    const char16_t* text;
  };
  const Case cases[] = {
      {60, 0, kInt, 0, nullptr},       {71, 0, kInt, 1, nullptr},       {72, 0, kInt, 1, nullptr},
      {100, 0, kInt, 0, nullptr},      {120, 0, kInt, 0, nullptr},      {130, 0, kInt, 1, nullptr},
      {143, 0, kInt, 0, nullptr},      {144, 0, kInt, 1, nullptr},      {150, 0, kBool, 1, nullptr},
      {160, 0, kInt, 2, nullptr},      {161, 0, kBool, 1, nullptr},     {162, 0, kBool, 0, nullptr},
      {163, 0, kBool, 0, nullptr},     {167, 0, kBool, 0, nullptr},     {164, 0, kText, 0, u";"},
      {165, 0, kText, 0, u"|"},        {180, 0, kBool, 1, nullptr},     {181, 0, kBool, 0, nullptr},
      {182, 0, kInt, 1, nullptr},      {184, 0, kNull, 0, nullptr},     {187, 0, kNull, 0, nullptr},
      {199, 0, kBool, 1, nullptr},     {230, 0, kBool, 1, nullptr},     {250, 0, kBool, 1, nullptr},
      {251, 0, kText, 0, u"Persons"},  {252, 0, kBool, 1, nullptr},     {253, 0, kText, 0, u"Persons"},
      {10, 3, kNull, 0, nullptr},      {20, 3, kNull, 0, nullptr},      {30, 3, kNull, 0, nullptr},
      {140, 3, kNull, 0, nullptr},     {5011, 3, kText, 0, u"@Builder"}, {5300, 3, kText, 0, u"NEF Buddy Files"},
      {5400, 3, kText, 0, u"NEF Versioning"}, {6000, 3, kText, 0, u"Collections"}, {6310, 3, kText, 0, u"Three Month"},
      {6780, 3, kText, 0, u"Region"},
  };
  for (const Case& c : cases) {
    const VXProperty* property = engine.VXPGetProperty(c.id);
    // ASSERT ends the test here because the checks below dereference the pointer; the value checks
    // use EXPECT so that one run reports each wrong row.
    ASSERT_NE(property, nullptr) << c.id;
    const VXPropertyContainer* container = engine.VXPGetPropertyContainer(c.container);
    ASSERT_NE(container, nullptr) << c.id;
    // Compares addresses, not values: the lookup through the engine and the one through the
    // container must give the same object, so a value set through one is seen through the other.
    EXPECT_EQ(engine.VXPGetPropertyContainer(c.container)->GetProperty(c.id), property) << c.id;
    switch (c.kind) {
      case kInt:
        EXPECT_EQ(property->Template()->Properties().Type, VXPropertySchema::TypeInteger) << c.id;
        EXPECT_EQ(property->GetInt(), c.number) << c.id;
        break;
      case kBool:
        EXPECT_EQ(property->Template()->Properties().Type, VXPropertySchema::TypeBool) << c.id;
        // Bool rows keep their default as 0 or 1 in the number column, hence the comparison with
        // 0.
        EXPECT_EQ(property->GetBool(), c.number != 0) << c.id;
        break;
      case kText:
        EXPECT_EQ(property->Template()->Properties().Type, VXPropertySchema::TypeString) << c.id;
        EXPECT_EQ(property->GetString(), CString(c.text)) << c.id;
        break;
      case kNull:
        // A null option still has a type: it is registered as a string, and what sets it apart
        // from an empty text is IsNull.
        EXPECT_EQ(property->Template()->Properties().Type, VXPropertySchema::TypeString) << c.id;
        EXPECT_TRUE(property->IsNull()) << c.id;
        break;
    }
  }
  EXPECT_EQ(engine.GetTextListOption(151), (std::vector<CString>{u"|", u"."}));
  // The table above expects 165 to hold the text "|", yet its list form has no entries, while 151
  // gives two. The text and list getters are not interchangeable.
  EXPECT_TRUE(engine.GetTextListOption(165).empty());
  // 184 is null in the table above; read as text, it comes back empty.
  EXPECT_TRUE(engine.GetTextOption(184).IsEmpty());
}

// Filled by the callback through the DWORD_PTR user value, so it has to outlive each SendEvent
// that may reach it. The fields are plain integers: a count made on another thread may be read
// here only after that thread is joined.
struct SProgressSeen {
  int calls = 0;
  UINT code = 0;
};

int EngineOptionsProgress(VXEvent* event, DWORD_PTR userValue) {
  auto* seen = reinterpret_cast<SProgressSeen*>(userValue);
  ++seen->calls;
  seen->code = event->Minor();
  // Any value but 0 would do: SendEvent gives 0 when no callback answers, so 7 shows that the
  // callback's own result came back.
  return 7;
}

TEST(EngineOptions, AllTemplatesInTheirOrderAndContainers) {
  CRKEngine5 engine;
  // Order matters here, not just membership. The first 44 ids, 50 up to the out-of-sequence 40,
  // make up container 0, and the storage test below expects the same first and last id.
  const std::vector<int> head = {50,  60,  70,  71,  80,  72,  90,  91,  100, 110, 120, 130, 143, 144, 150,
                                 151, 160, 161, 162, 163, 167, 164, 165, 174, 179, 180, 181, 182, 184, 187,
                                 186, 195, 196, 199, 200, 210, 220, 230, 250, 251, 252, 253, 300, 40,  500,
                                 510, 520, 600, 640, 620, 650, 660, 630, 670, 680, 690, 800, 810, 820, 830,
                                 1100, 10, 20,  30,  35,  140, 92};
  const auto& templates = engine.VXPGetSchemaContainer()->Templates();
  // 67 ids in head plus 116 names make 183. A new template needs this total, the list or name
  // range, and its container's count below changed together.
  ASSERT_EQ(templates.size(), 183u);
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(templates[i]->ID(), head[i]) << i;
  // Then the names, ascending from 5000 to 7220, all in container 3.
  for (size_t i = head.size(); i < templates.size(); ++i) {
    // Strictly less also rules out duplicate ids. The first pass compares the last entry of head,
    // 92, with 5000, so the step between the two groups is covered as well.
    EXPECT_LT(templates[i - 1]->ID(), templates[i]->ID()) << i;
    EXPECT_EQ(engine.VXPGetPropertyContainer(3)->GetProperty(templates[i]->ID()) != nullptr, true);
  }
  EXPECT_EQ(templates[head.size()]->ID(), 5000);
  EXPECT_EQ(templates.back()->ID(), 7220);
  struct Count {
    int container;
    size_t count;
  };
  // The counts add up to the 183 templates: 44 + 3 + 13 + 122 + 1. Container 3 holds the 116 names
  // and six ids from head, such as 10 and 140.
  for (const Count c : {Count{0, 44}, Count{1, 3}, Count{2, 13}, Count{3, 122}, Count{4, 1}})
    EXPECT_EQ(engine.VXPGetPropertyContainer(c.container)->Properties().size(), c.count) << c.container;
}

// Nothing runs between the constructor and these reads, so the values have to be in place without
// a start-up call, a database or stored settings.
TEST(EngineOptions, DefaultsRightAfterConstruction) {
  CRKEngine5 engine;
  EXPECT_EQ(engine.VXPGetProperty(60)->GetInt(), 0);
  EXPECT_EQ(engine.VXPGetProperty(600)->GetInt(), 1);
  EXPECT_EQ(engine.VXPGetProperty(800)->GetInt(), 400);
  EXPECT_EQ(engine.GetTextListOption(151), (std::vector<CString>{u"|", u"."}));
  EXPECT_EQ(engine.GetTextListOption(179), (std::vector<CString>{u".crw", u".cr2", u".nef", u".nrw"}));
  EXPECT_TRUE(engine.VXPGetProperty(184)->IsNull());
  EXPECT_TRUE(engine.VXPGetProperty(620)->GetString().IsEmpty());
  EXPECT_FALSE(engine.VXPGetProperty(820)->GetBool());
  EXPECT_EQ(engine.VXPGetProperty(830)->GetInt(), 10);
  EXPECT_EQ(engine.VXPGetProperty(CRKEngine5::eOptUpdateQueueWorkerLimit)->GetInt(), 0);
  EXPECT_EQ(engine.GetTextOption(5500), CString(u"WHO|person"));
  EXPECT_EQ(engine.GetTextOption(7220), CString(u"Category History"));
  EXPECT_EQ(engine.GetTextOption(5053),
            CString(u"All files which are not part of any category, whether directly assigned, by formula or as a "
                    u"member of a data-driven category."));
}

// The ids a stored container holds and a value of each, read back on a connection of its own.
std::vector<int> EngineOptionsStoredIds(VXSettingsStore& store, const CRKEngine5& schema, LPCWSTR key,
                                        LPCWSTR machine, VXPropertyContainer& read) {
  std::vector<int> ids;
  // A key absent for this machine gives an empty list, which callers compare directly. The ids
  // keep the container's own order, so callers can test the sequence too.
  if (!store.Get(key, read, schema.VXPGetSchemaContainer(), machine)) return ids;
  for (const VXProperty* property : read.Properties()) ids.push_back(property->Template()->ID());
  return ids;
}

TEST(EngineOptions, ChangedOptionsAreStoredByContainerAndTheComputer) {
  engineobjecttest::EngineDatabase db;
  CRKEngine5& engine = db.Engine();
  // At least one option is changed in each of the five containers, so a value landing under the
  // wrong key shows up below.
  engine.VXPGetProperty(50)->SetInt(0);
  engine.VXPGetProperty(253)->SetString(u"Faces");
  engine.VXPGetProperty(510)->SetBool(true);
  engine.VXPGetProperty(670)->SetInt(90);
  engine.VXPGetProperty(1100)->SetString(u"D:\\Cache");
  engine.VXPGetProperty(5021)->SetString(u"@Stichwörter");
  // One call after all the setters handles the whole batch: it writes the containers and acts on
  // option 50, whose 0 produces the log line checked next.
  engine.OnPropertiesChanged();
  EXPECT_NE(db.LogText().find("Background folder updates disabled"), std::string::npos);

  char16_t computer[256] = {};
  // In and out: the buffer's capacity in characters going in, the name's length coming back.
  DWORD size = 256;
  ASSERT_TRUE(::GetComputerNameW(computer, &size));
  // A second engine supplies the templates for reading. It still has its defaults, so a value such
  // as 90 for option 670 can only have come from the store.
  const CRKEngine5 schema;
  db.ReadSettings([&](VXSettingsStore& store) {
    VXPropertyContainer settings, plugin, cache, perComputer, elsewhere;
    const std::vector<int> settingsIds = EngineOptionsStoredIds(store, schema, u"config.settings", nullptr, settings);
    // Two options of this container were changed but all 44 are stored: a container is written
    // whole. ASSERT also guards front() and back(), which are undefined on an empty vector.
    ASSERT_EQ(settingsIds.size(), 44u);
    EXPECT_EQ(settingsIds.front(), 50);
    EXPECT_EQ(settingsIds.back(), 40);
    EXPECT_EQ(settings.GetProperty(50)->GetInt(), 0);
    EXPECT_EQ(settings.GetProperty(253)->GetString(), CString(u"Faces"));
    // Null survives the round trip and does not turn into an empty text.
    EXPECT_TRUE(settings.GetProperty(184)->IsNull());
    EXPECT_EQ(EngineOptionsStoredIds(store, schema, u"config.plugin", nullptr, plugin), (std::vector<int>{500, 510, 520}));
    EXPECT_TRUE(plugin.GetProperty(510)->GetBool());
    EXPECT_EQ(EngineOptionsStoredIds(store, schema, u"config.cachemanager", nullptr, cache),
              (std::vector<int>{600, 640, 620, 650, 660, 630, 670, 680, 690, 800, 810, 820, 830}));
    EXPECT_EQ(cache.GetProperty(670)->GetInt(), 90);
    // The same key is read twice, here with the computer's name and below without one; the name is
    // part of what identifies the entry.
    EXPECT_EQ(EngineOptionsStoredIds(store, schema, u"config.settings.computer", computer, perComputer),
              std::vector<int>{1100});
    EXPECT_EQ(perComputer.GetProperty(1100)->GetString(), CString(u"D:\\Cache"));
    // Kept for this computer only; the names (container 3) are never stored.
    EXPECT_TRUE(EngineOptionsStoredIds(store, schema, u"config.settings.computer", nullptr, elsewhere).empty());
    std::vector<CString> keys;
    store.GetKeys(keys);
    for (const CString& key : keys) EXPECT_EQ(key.Find(u"5021"), -1);
  });
}

TEST(EngineOptions, WithoutADatabaseNothingIsStoredOrRestarted) {
  CTZLLogfile log;
  testsupport::TestFolder dir;
  log.Open(dir.Win(u"engine.log"), 50);
  CRKEngine5 engine(&log, nullptr, nullptr);
  // The same change that logs a line in the test above. Here the log is open but no database is,
  // so the missing line shows that the change was not acted on.
  engine.VXPGetProperty(50)->SetInt(0);
  engine.OnPropertiesChanged();
  EXPECT_FALSE(engine.Settings()->IsOpen());
  EXPECT_EQ(engineobjecttest::ReadLog(log, dir.Posix("engine.log")).find("Background folder updates"),
            std::string::npos);
  EXPECT_FALSE(engine.UpdateQueueBusy());
}

TEST(EngineOptions, SendEventCallsTheCallbackOnTheOpenerThreadOnly) {
  CRKEngine5 engine;
  VXEvent event(SEventID{104, 101}, 0, 0, nullptr, nullptr, nullptr, 100, 0);
  // With no callback registered the answer is 0 and the call still returns normally.
  EXPECT_EQ(engine.SendEvent(&event), 0);

  SProgressSeen seen;
  // Registers the callback and also makes the calling thread the opener, which is why the thread
  // that makes this call matters.
  engine.SetOpenerForTesting(&EngineOptionsProgress, reinterpret_cast<DWORD_PTR>(&seen));
  EXPECT_EQ(engine.SendEvent(&event), 7);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.code, 101u);

  // Starts at a value SendEvent does not return here, so the 0 below proves that the worker's call
  // finished and was answered.
  int elsewhere = -1;
  std::thread other([&] { elsewhere = engine.SendEvent(&event); });
  // The join has to come before the reads: elsewhere and seen are unsynchronised.
  other.join();
  EXPECT_EQ(elsewhere, 0);
  EXPECT_EQ(seen.calls, 1);

  // Another thread that opens becomes the opener; this one no longer is.
  std::thread opener([&] {
    engine.SetOpenerForTesting(&EngineOptionsProgress, reinterpret_cast<DWORD_PTR>(&seen));
    elsewhere = engine.SendEvent(&event);
  });
  opener.join();
  EXPECT_EQ(elsewhere, 7);
  EXPECT_EQ(seen.calls, 2);
  // The opener thread has already ended, yet the role does not fall back to this thread: the
  // answer is 0 and the count stays at 2.
  EXPECT_EQ(engine.SendEvent(&event), 0);
  EXPECT_EQ(seen.calls, 2);
}

}  // namespace
