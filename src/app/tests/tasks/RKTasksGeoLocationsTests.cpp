// The geo-locations task on a real database's settings: the stored list is
// replaced and Undo through the task manager stores the previous list in
// the order the manager returned it (sorted); a store the database refuses
// answers false and leaves the task off the stack; a new database's default
// places go through the task, off the undo stack, and end in the same bytes
// as the manager's own store of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TasksTestSupport.h"
#include "base/RKMemFile.h"
#include "engine/places/RKGeoLocationManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGeoLocations.h"
#include "testsupport/FreshProcess.h"
#include "win32/TextConv.h"

namespace {

CRKGeoLocation GeoTaskPlace(const char16_t* name) {
  CRKGeoLocation place;
  place.Data.id = name;
  place.Data.name = name;
  place.Data.latitude = 10.5;
  return place;
}

std::vector<CRKGeoLocation> GeoTaskPlaces(std::initializer_list<const char16_t*> names) {
  std::vector<CRKGeoLocation> places;
  for (const char16_t* name : names) places.push_back(GeoTaskPlace(name));
  return places;
}

// The stored value's bytes; "none" without one.
std::string GeoTaskStored(CRKEngine5& engine) {
  CRKMemFile file(false, 4096, 4096);
  if (!engine.Settings()->GetFileU(u"geo.locations", &file)) return "none";
  return std::string(reinterpret_cast<const char*>(file.GetBuffer()), static_cast<size_t>(file.GetFileSize()));
}

// The bytes the manager itself stores for the list, the stored value put
// back afterwards.
std::string GeoTaskBytesOf(CRKEngine5& engine, const std::vector<CRKGeoLocation>& places) {
  std::vector<CRKGeoLocation> before;
  const bool had = engine.GeoLocationManager().GetLocations(before);
  EXPECT_TRUE(engine.GeoLocationManager().SetLocations(places, 0));
  const std::string bytes = GeoTaskStored(engine);
  if (had) EXPECT_TRUE(engine.GeoLocationManager().SetLocations(before, 0));
  return bytes;
}

std::vector<std::string> GeoTaskNames(CRKEngine5& engine) {
  std::vector<CRKGeoLocation> places;
  engine.GeoLocationManager().GetLocations(places);
  std::vector<std::string> names;
  for (const CRKGeoLocation& place : places) names.push_back(plat::ToUtf8(place.Data.name.view()));
  return names;
}

}  // namespace

TEST(TaskGeoLocations, UndoStoresThePreviousListInTheManagersOrder) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(1);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  ASSERT_TRUE(program.framed.program.App().StartTaskManagerForTesting());
  CRKTaskManager* manager = program.framed.program.App().GetTaskManager();
  ASSERT_NE(manager, nullptr);
  manager->Clear();

  // Stored out of order; the manager returns them sorted, and that is the
  // order the undo writes.
  const std::string sorted = GeoTaskBytesOf(engine, GeoTaskPlaces({u"Athens", u"Bern", u"Cork"}));
  ASSERT_TRUE(engine.GeoLocationManager().SetLocations(GeoTaskPlaces({u"Cork", u"Athens", u"Bern"}), 0));
  ASSERT_NE(GeoTaskStored(engine), sorted);

  auto* task = new CRKTaskGeoLocations;
  EXPECT_EQ(task->ID(), CString(rktask::kIdGeoLocations));
  ASSERT_TRUE(task->SetLocations(GeoTaskPlaces({u"Zurich", u"Oslo"}), 7));
  EXPECT_TRUE(task->CanUndo());
  EXPECT_EQ(task->State(), 1);
  EXPECT_EQ(GeoTaskNames(engine), (std::vector<std::string>{"Oslo", "Zurich"}));
  manager->Add(task);
  ASSERT_EQ(manager->UndoQueueLength(), 1u);

  ASSERT_TRUE(manager->Undo());
  EXPECT_EQ(GeoTaskStored(engine), sorted);
  EXPECT_EQ(manager->UndoQueueLength(), 0u);
}

TEST(TaskGeoLocations, AStoreTheDatabaseRefusesLeavesTheTaskNotUndoable) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(1);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  ASSERT_TRUE(engine.GeoLocationManager().SetLocations(GeoTaskPlaces({u"Paris"}), 0));
  const std::string before = GeoTaskStored(engine);
  ASSERT_EQ(engine.DB().Execute(u"CREATE TRIGGER geo_task_refuse_insert BEFORE INSERT ON dbset BEGIN SELECT "
                                u"RAISE(ABORT, 'refused'); END; CREATE TRIGGER geo_task_refuse_update BEFORE UPDATE "
                                u"ON dbset BEGIN SELECT RAISE(ABORT, 'refused'); END;"),
            0);
  ASSERT_TRUE(program.framed.program.App().StartTaskManagerForTesting());
  CRKTaskManager* manager = program.framed.program.App().GetTaskManager();
  manager->Clear();

  auto* task = new CRKTaskGeoLocations;
  EXPECT_FALSE(task->SetLocations(GeoTaskPlaces({u"Rome"}), 0));
  EXPECT_FALSE(task->CanUndo());
  EXPECT_EQ(task->State(), 0);
  // The task's own undo of a list it never stored changes nothing.
  EXPECT_TRUE(task->Undo());
  manager->Add(task);
  EXPECT_EQ(manager->UndoQueueLength(), 0u);
  EXPECT_EQ(GeoTaskStored(engine), before);
}

TEST(TaskGeoLocations, ANewDatabasesDefaultPlacesGoThroughTheTaskOffTheUndoStack) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(1);
  ASSERT_TRUE(program.ready);
  CRKEngine5& engine = *program.engine;
  ASSERT_TRUE(program.framed.program.App().StartTaskManagerForTesting());
  CRKTaskManager* manager = program.framed.program.App().GetTaskManager();
  manager->Clear();
  ASSERT_EQ(GeoTaskStored(engine), "none");

  program.Frame().SetupNewDatabaseDefaults();
  EXPECT_EQ(manager->UndoQueueLength(), 0u);
  EXPECT_EQ(GeoTaskNames(engine),
            (std::vector<std::string>{"Frankfurt, Germany", "London, U.K.", "New York, USA", "Paris, France"}));
  // The ids are new each time, so the figure to meet is the manager's own
  // store of the very list the task stored.
  std::vector<CRKGeoLocation> stored;
  ASSERT_TRUE(engine.GeoLocationManager().GetLocations(stored));
  const std::string written = GeoTaskStored(engine);
  EXPECT_EQ(GeoTaskBytesOf(engine, stored), written);
  // Four places of the stream's version 1.
  ASSERT_GE(written.size(), 6u);
  EXPECT_EQ(written.substr(0, 6), std::string("\x01\x00\x04\x00\x00\x00", 6));
}
