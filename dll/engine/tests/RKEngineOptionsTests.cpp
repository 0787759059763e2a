// The engine's options as the metadata store reads them, and the progress
// callback that answers only on the thread that opened the database.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/RKEngine5.h"
#include "win32/TextConv.h"

namespace {

// Checks two things the engine offers its callers: options registered as typed properties with
// defaults, and events passed to a progress callback. The first test walks a table of option ids
// and compares container, type and default value. The second moves the opener role from one thread
// to another and watches which thread's events reach the callback.
TEST(EngineOptions, RegisteredWithTheirContainerTypeAndDefault) {
  CRKEngine5 engine;
  // kNull stands for an option of string type that has no value yet, which differs from a kText
  // option with a default text.
  enum Kind { kInt, kBool, kText, kNull };
  struct Case {
    int id;
    int container;
    Kind kind;
    // Read for kInt and kBool, where any number but 0 means true; text is read for kText alone.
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
    // An ASSERT, since the checks below use the pointer and a null would crash the run.
    ASSERT_NE(property, nullptr) << c.id;
    const VXPropertyContainer* container = engine.VXPGetPropertyContainer(c.container);
    ASSERT_NE(container, nullptr) << c.id;
    // Compares addresses: the engine's lookup by id and the container's must give the same object,
    // not two equal ones.
    EXPECT_EQ(engine.VXPGetPropertyContainer(c.container)->GetProperty(c.id), property) << c.id;
    switch (c.kind) {
      case kInt:
        EXPECT_EQ(property->Template()->Properties().Type, VXPropertySchema::TypeInteger) << c.id;
        EXPECT_EQ(property->GetInt(), c.number) << c.id;
        break;
      case kBool:
        EXPECT_EQ(property->Template()->Properties().Type, VXPropertySchema::TypeBool) << c.id;
        EXPECT_EQ(property->GetBool(), c.number != 0) << c.id;
        break;
      case kText:
        EXPECT_EQ(property->Template()->Properties().Type, VXPropertySchema::TypeString) << c.id;
        EXPECT_EQ(property->GetString(), CString(c.text)) << c.id;
        break;
      case kNull:
        EXPECT_EQ(property->Template()->Properties().Type, VXPropertySchema::TypeString) << c.id;
        EXPECT_TRUE(property->IsNull()) << c.id;
        break;
    }
  }
  // The list getter answers for list options: 151 has two entries, while 165, registered above as
  // the plain text "|", gives an empty list. A null text option such as 184 reads as empty text.
  EXPECT_EQ(engine.GetTextListOption(151), (std::vector<CString>{u"|", u"."}));
  EXPECT_TRUE(engine.GetTextListOption(165).empty());
  EXPECT_TRUE(engine.GetTextOption(184).IsEmpty());
}

struct SProgressSeen {
  int calls = 0;
  UINT code = 0;
};

// Returns 7 so that the tests can tell an answer of the callback from the 0 that SendEvent gives
// when it calls nobody. The user value carries the address of the counters.
int EngineOptionsProgress(VXEvent* event, DWORD_PTR userValue) {
  auto* seen = reinterpret_cast<SProgressSeen*>(userValue);
  ++seen->calls;
  seen->code = event->Minor();
  return 7;
}

TEST(EngineOptions, SendEventCallsTheCallbackOnTheOpenerThreadOnly) {
  CRKEngine5 engine;
  VXEvent event(SEventID{104, 101}, 0, 0, nullptr, nullptr, nullptr, 100, 0);
  // No opener is set yet, so there is no callback to ask.
  EXPECT_EQ(engine.SendEvent(&event), 0);

  SProgressSeen seen;
  // Makes the calling thread, here the test's own, the opener.
  engine.SetOpenerForTesting(&EngineOptionsProgress, reinterpret_cast<DWORD_PTR>(&seen));
  EXPECT_EQ(engine.SendEvent(&event), 7);
  EXPECT_EQ(seen.calls, 1);
  // The minor code is the second number of the event's id, {104, 101}.
  EXPECT_EQ(seen.code, 101u);

  // Starts at -1 so that the 0 checked below must have come from SendEvent on the other thread.
  int elsewhere = -1;
  std::thread other([&] { elsewhere = engine.SendEvent(&event); });
  // The join has to come before the checks: it ensures the thread has finished writing elsewhere.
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
  // The role stays with the second thread even after that thread has ended, so this one gets 0 and
  // the count stays at 2.
  EXPECT_EQ(engine.SendEvent(&event), 0);
  EXPECT_EQ(seen.calls, 2);
}

}  // namespace
