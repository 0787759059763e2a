#pragma once
// An engine as the programs make it (its log, the file system layer) on a
// catalogue of folders on two media: C: (the test's own folder) and D:
// (mapped to a folder of the test), real folders on disk, plus a memory
// card and a network drive that are not there. Names differ only in case
// between media and folders.
//
//   1 C:<test>\cat\                   C: medium           []
//   2 C:<test>\cat\Photos\           C: medium, in 1      [1 a.jpg, 2 B.jpg]
//   3 C:<test>\cat\Photos\Summer\    C: medium, in 2      [3 A.JPG]   time as on disk
//   4 C:<test>\cat\Photos\Winter\    C: medium, in 2      []          time 0
//   5 D:\Photos\                      D: medium           []
//   6 D:\Photos\SUMMER\               D: medium, in 5      [4 a.jpg]
//   7 D:\Photos\SUMMER\Beach\         D: medium, in 6      [5 c.jpg]
//   8 D:\Photos\                      "CARD" serial 4242   [6 d.jpg]
//   9 Q:\Elsewhere\                   "NET" serial 7       []   (Q: is not mapped)
// The media of C: and D: are what the volumes report. Records are stored
// without parents; opening the catalogue links them by location.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "base/VXFileSystem.h"
#include "dll/engine/tests/support/CatalogMirrorSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/DriveTable.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace enginefolderstest {

// Every catalogue event (group 10000) as "code(first,second)" or "code(first,second,text)", in order.
class FolderEventQueue : public VXEventQueue {
 public:
  bool RaiseEvent(VXEvent* event) override {
    // The category cache's notices are not the folders' events.
    if (event->Major() != CRKEngine5::kEventGroup || event->Minor() == 550) return true;
    std::string text = std::to_string(event->Minor()) + "(" + std::to_string(event->Data1()) + "," +
                       std::to_string(event->Data2());
    if (!event->String1().IsEmpty()) text += "," + plat::ToUtf8(event->String1().GetString());
    std::lock_guard<std::mutex> lock(mutex_);
    seen_ += (seen_.empty() ? "" : " ") + text + ")";
    return true;
  }
  // What was raised since the last call.
  std::string Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string seen;
    seen.swap(seen_);
    return seen;
  }

 private:
  std::mutex mutex_;
  std::string seen_;
};

struct Medium {
  CString id;
  CString serial;
};

inline Medium VolumeMedium(const std::u16string& path) {
  Medium medium;
  VXFileSystem::SVolumeInfo info;
  if (VXFileSystem::GetVolumeInfoStatic(CString(path.c_str()), info)) {
    medium.id = info.m_strVolumeName;
    medium.id.MakeUpper();
    medium.serial.Format(u"%lu", static_cast<DWORD>(info.m_dwSerialNumber));
  }
  return medium;
}

class EngineFolders : public ::testing::Test {
 protected:
  EngineFolders() : drives_(u"D:=" + plat::FromUtf8(dir_.Posix("d"))), path_(dir_.Win(u"folders.rkd5")) {
    log_.Open(dir_.Win(u"engine.log"), 50);
  }

  void SetUp() override {
    ASSERT_TRUE(drives_.ok());
    for (const char* folder : {"cat/Photos/Summer", "cat/Photos/Winter", "d/Photos/SUMMER/Beach"})
      std::filesystem::create_directories(dir_.Posix(folder));
    cMedium_ = VolumeMedium(C(u""));
    dMedium_ = VolumeMedium(u"D:\\Photos\\");
    {
      CRKEngine5 maker(&log_, nullptr, &fs_);
      ASSERT_EQ(maker.DB().Create(path_.c_str(), catalogtest::kCatalogTestSync, true, true, true), 0);
      ASSERT_EQ(maker.AttachBlobStoresForTesting(true), 0);
      // Removing a folder removes its files with their relations and metadata values.
      ASSERT_TRUE(maker.RelationManager().Create());
      maker.Metabase().SetCreateLoadsToolListForTesting(false);
      ASSERT_TRUE(maker.Metabase().Create(&maker.DB(), u"en", u"en"));
      testsupport::CatalogTables tables(maker.DB());
      const struct {
        std::u16string location;
        const Medium* medium;
        std::vector<UINT> files;
      } folders[] = {
          {C(u""), &cMedium_, {}},
          {C(u"Photos\\"), &cMedium_, {1, 2}},
          {C(u"Photos\\Summer\\"), &cMedium_, {3}},
          {C(u"Photos\\Winter\\"), &cMedium_, {}},
          {u"D:\\Photos\\", &dMedium_, {}},
          {u"D:\\Photos\\SUMMER\\", &dMedium_, {4}},
          {u"D:\\Photos\\SUMMER\\Beach\\", &dMedium_, {5}},
          {u"D:\\Photos\\", &card_, {6}},
          {u"Q:\\Elsewhere\\", &network_, {}},
      };
      UINT id = 0;
      for (const auto& f : folders) {
        CRKFolder5 folder(CRKURI(f.location, true), ++id, 0);
        folder.MediaID() = f.medium->id;
        folder.MediaSerial() = f.medium->serial;
        folder.SetFiles(f.files);
        // Folder 3 carries its time from disk (nothing to refresh), the others 0.
        if (id == 3) CRKCatalog().TouchFolder(folder);
        ASSERT_EQ(tables.Put(folder), 0);
      }
      const struct {
        const char16_t* name;
        UINT folder;
      } files[] = {{u"a.jpg", 2}, {u"B.jpg", 2}, {u"A.JPG", 3}, {u"a.jpg", 6}, {u"c.jpg", 7}, {u"d.jpg", 8}};
      UINT fileId = 0;
      for (const auto& f : files) {
        CRKCatFile5 file(f.name, ++fileId, f.folder);
        file.Properties().Size = 100 * fileId;
        ASSERT_EQ(tables.Put(file), 0);
      }
      testsupport::PutSpecialGroups(tables);
      ASSERT_EQ(tables.PutHeader(9, 6, 3), 0);
    }
    Reopen();
  }

  // A new engine on the file, as a new start of the program.
  void Reopen(bool readOnly = false, int busySeconds = 10) {
    engine_.reset();
    engine_ = std::make_unique<CRKEngine5>(&log_, nullptr, &fs_);
    ASSERT_EQ(engine_->DB().Open(path_.c_str(), catalogtest::kCatalogTestSync, readOnly, true, true, busySeconds), 0);
    ASSERT_EQ(engine_->AttachBlobStoresForTesting(!readOnly), 0);
    engine_->Catalog().Open();
    if (!readOnly) {
      // The metadata values on the connection, as removing files needs them.
      engine_->Metabase().SetCreateLoadsToolListForTesting(false);
      ASSERT_TRUE(engine_->Metabase().Create(&engine_->DB(), u"en", u"en"));
    }
    engine_->SetEventQueue(&queue_);
    queue_.Take();
  }

  // A path in the test's catalogued folder on C: (folder form when it ends in a backslash).
  std::u16string C(const std::u16string& relative) const { return dir_.Win(u"cat") + u"\\" + relative; }
  std::string CText(const std::u16string& relative) const { return plat::ToUtf8(C(relative)); }

  CRKEngine5& Engine() { return *engine_; }
  FolderEventQueue& Events() { return queue_; }
  const std::u16string& Path() const { return path_; }
  const testsupport::TestFolder& Dir() const { return dir_; }
  ::testing::AssertionResult MatchesReopened() {
    return catalogtest::CatalogMatchesReopened(engine_->Catalog(), path_);
  }

  CRKFolder5 Folder(UINT id) {
    CRKFolder5 folder;
    EXPECT_EQ(engine_->GetFolder(id, &folder), 10001u) << "folder " << id;
    return folder;
  }

  // Each folder as "id", "id<parent" and "{children}", a child whose parent
  // field names another folder marked '!'; then "[files]" when it has any.
  std::string Tree() {
    std::vector<UINT> ids;
    engine_->GetFolders(ids);
    std::string out;
    for (UINT id : ids) {
      const CRKFolder5 folder = Folder(id);
      out += (out.empty() ? "" : " ") + std::to_string(id);
      if (folder.ParentFolder() != 0) out += "<" + std::to_string(folder.ParentFolder());
      if (!folder.Children().empty()) {
        out += "{";
        for (size_t i = 0; i < folder.Children().size(); ++i) {
          const UINT child = folder.Children()[i];
          CRKFolder5 record;
          out += (i ? "," : "") + std::to_string(child);
          if (engine_->Catalog().LookupFolder(child, record) != 10001u || record.ParentFolder() != id) out += "!";
        }
        out += "}";
      }
      if (!folder.Files().empty()) out += "[" + catalogtest::MirrorIds(folder.Files()) + "]";
    }
    return out;
  }

  testsupport::TestFolder dir_;
  testsupport::ScopedDriveTable drives_;
  std::u16string path_;
  CTZLLogfile log_;
  VXFileSystem fs_;
  FolderEventQueue queue_;
  Medium cMedium_, dMedium_;
  Medium card_{u"CARD", u"4242"};
  Medium network_{u"NET", u"7"};
  std::unique_ptr<CRKEngine5> engine_;
};

// The tree as the fixture opens it.
inline constexpr const char* kFoldersTree = "1{2} 2<1{3,4}[1,2] 3<2[3] 4<2 5{6} 6<5{7}[4] 7<6[5] 8[6] 9";

}  // namespace enginefolderstest
