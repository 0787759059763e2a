#pragma once
// What the web-service tests serve: a database made by the engine and filled
// through it, as a scan and a user would leave it, in a folder of the test.
//
//   Photos\                 beach.jpg (2015-03-10), harbour.jpg (2016-06-15)
//   Photos\Private\         family.jpg (2016-06-20)
//   Photos\Private\2016\    birthday.jpg (2016-11-02), party.jpg (2017-01-05)
//
// The files are real files on disk; each carries its capture date, so the
// timeline has year, month and day nodes for them. Categories: Places with
// Paris (beach, family) and Rome (birthday), People with Ann (harbour,
// party). Collections: the stored pins Red (beach, birthday) and Green
// (party) below their container Pins. Every id a test needs is a member.
//
// The engine runs without ExifTool and without plug-ins; one thread at a
// time builds the fixture, after which the engine's own locks hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/TestFolder.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

namespace testsupport {

struct WebServiceFixture {
  static constexpr DWORD kEngineOk = 10001;
  // The stored pins and their container: built-in collections of every database.
  static constexpr int kPins = CRKCollectionManager::eTypePinRoot;
  static constexpr int kRedPin = CRKCollectionManager::eTypePinRed;
  static constexpr int kGreenPin = CRKCollectionManager::eTypePinGreen;

  WebServiceFixture() : databasePath(dir.Win(u"catalogue.rkd5")) {
    log.Open(dir.Win(u"engine.log"), 50);
    MakeEngine();
    EXPECT_EQ(engine->Create(CString(databasePath.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()), kEngineOk);
    EXPECT_EQ(engine->Open(CString(databasePath.c_str()), nullptr, 0, false, true, false), kEngineOk);
    photos = AddFolder("Photos");
    privateFolder = AddFolder("Photos/Private");
    private2016 = AddFolder("Photos/Private/2016");
    beach = AddFile(photos, "Photos", u"beach.jpg", 2015, 3, 10);
    harbour = AddFile(photos, "Photos", u"harbour.jpg", 2016, 6, 15);
    family = AddFile(privateFolder, "Photos/Private", u"family.jpg", 2016, 6, 20);
    birthday = AddFile(private2016, "Photos/Private/2016", u"birthday.jpg", 2016, 11, 2);
    party = AddFile(private2016, "Photos/Private/2016", u"party.jpg", 2017, 1, 5);
    places = AddCategory(u"Places", 0, {});
    paris = AddCategory(u"Paris", places, {beach, family});
    rome = AddCategory(u"Rome", places, {birthday});
    people = AddCategory(u"People", 0, {});
    ann = AddCategory(u"Ann", people, {harbour, party});
    CRKCollectionManager& collections = engine->CollectionManager();
    EXPECT_TRUE(collections.SetCollectionOids(kRedPin, std::vector<UINT>{beach, birthday}, true));
    EXPECT_TRUE(collections.SetCollectionOids(kGreenPin, std::vector<UINT>{party}, true));
    year2015 = Node({CRKTimelineNode::eYear, 2015, 2015, 0, 0});
    year2016 = Node({CRKTimelineNode::eYear, 2016, 2016, 0, 0});
    year2017 = Node({CRKTimelineNode::eYear, 2017, 2017, 0, 0});
    june2016 = Node({CRKTimelineNode::eMonth, 2016, 6, 0, 0});
  }
  ~WebServiceFixture() {
    if (engine && engine->IsOpen()) engine->Close(nullptr, 0);
  }
  WebServiceFixture(const WebServiceFixture&) = delete;
  WebServiceFixture& operator=(const WebServiceFixture&) = delete;

  CRKEngine5& Engine() { return *engine; }
  // The folder's catalogue path as the access lists test it: "C:\...\Photos".
  CString FolderPath(const std::string& relative) const { return CString(dir.Win(Win(relative)).c_str()); }
  // The timeline node's id; 0 when the timeline has no such node.
  UINT Node(const CRKTimelineNode::SKey& key) {
    CRKTimeline* timeline = engine->Timeline();
    const CRKTimelineNode* node = timeline ? timeline->GetNode(key) : nullptr;
    EXPECT_NE(node, nullptr) << key.type << "/" << key.year << "/" << key.value;
    return node ? static_cast<UINT>(node->ID()) : 0;
  }
  // Every node below the node (the node itself excluded), as the timeline lists them.
  std::vector<UINT> NodesBelow(UINT node) {
    std::vector<UINT> ids;
    EXPECT_TRUE(engine->Timeline()->GetNodeChildren(static_cast<int>(node), ids, true)) << node;
    return ids;
  }

  TestFolder dir;
  std::u16string databasePath;
  CTZLLogfile log;
  VXFileSystem fileSystem;
  std::unique_ptr<CRKEngine5> engine;

  UINT photos = 0, privateFolder = 0, private2016 = 0;
  UINT beach = 0, harbour = 0, family = 0, birthday = 0, party = 0;
  UINT places = 0, paris = 0, rome = 0, people = 0, ann = 0;
  UINT year2015 = 0, year2016 = 0, year2017 = 0, june2016 = 0;

 private:
  static std::u16string Win(const std::string& relative) {
    std::u16string path(relative.begin(), relative.end());
    for (char16_t& c : path)
      if (c == u'/') c = u'\\';
    return path;
  }
  void MakeEngine() {
    engine = std::make_unique<CRKEngine5>(&log, nullptr, &fileSystem);
    engine->VXPGetProperty(1100)->SetString(CString(dir.Win(u"cache").c_str()));
    engine->VXPGetProperty(35)->SetString(u"fixture");
    // No tool: the opening compares no tool version and rebuilds no tag table.
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(dir.Win(u"no-tool").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
  }
  UINT AddFolder(const std::string& relative) {
    std::filesystem::create_directories(dir.Posix(relative));
    UINT id = 0;
    EXPECT_EQ(engine->AddFolder(FolderPath(relative) + u"\\", id), kEngineOk) << relative;
    return id;
  }
  UINT AddFile(UINT folder, const std::string& relative, const char16_t* name, int year, int month, int day) {
    dir.Write(relative + "/" + std::string(name, name + std::char_traits<char16_t>::length(name)), "x");
    CRKCatFile5 file{CString(name), 0, folder};
    file.Properties().DateTime = static_cast<DATE>(COleDateTime(year, month, day, 12, 0, 0));
    file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
    EXPECT_EQ(engine->AddFile(&file), kEngineOk) << relative;
    return file.Oid();
  }
  UINT AddCategory(const char16_t* name, UINT parent, const std::vector<UINT>& files) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    EXPECT_EQ(engine->AddGroup(&group, false), kEngineOk);
    if (!files.empty()) {
      EXPECT_EQ(engine->AddGroupFiles(group.Oid(), files, false, 0), kEngineOk);
    }
    return group.Oid();
  }
};

}  // namespace testsupport
