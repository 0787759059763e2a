#pragma once
// The category modules' catalogue: JPEG files in two folders on two
// volumes, checksums, and a category tree of three levels with a formula,
// a data-driven root with two levels, a keyword root, a system category
// with exportable children, colours and flags; the export run over it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/importexport/RKIEGroupsExport.h"
#include "src/app/tests/importexport/JpegCatalogueTest.h"
#include "src/app/tests/tasks/GroupTasksTestSupport.h"
#include "win32/TextConv.h"

namespace groupscataloguetest {

using GroupsPreset = CRKIEGroupsExport::SMyPreset;

// A manager whose cancel is pressed once the export has asked for progress
// a given number of times.
class CancellingManager : public CRKIEManager {
 public:
  int cancelAfter = -1;
  int asked = 0;
  bool IsCancelled() override { return cancelAfter >= 0 && ++asked > cancelAfter; }
};

class GroupsCatalogueTest : public imageexporttest::JpegCatalogueTest {
 public:
  void SetUp() override {
    SetUpCatalogue({"a", "b", "gone"}, 8, 8, u"categories");
    // A second folder: given its own volume below.
    std::filesystem::create_directories(dir_.Posix("other"));
    WriteJpeg("other/c.jpg", 8, 8);
    ASSERT_EQ(engine_->ScanFolders(std::vector<CString>{Win("other/")}, true, nullptr, nullptr, nullptr, 0), 10001u);
    engine_->ScanFiles(std::vector<CString>{Win("other/c.jpg")}, false);
    c_ = engine_->GetFile(Win("other/c.jpg"), 0);
    ASSERT_NE(c_, 0u);
    SetVolume(engine_->GetFileFolder(ids_[0]), u"VOL-ONE", u"2712847316");
    // 0x00A10B2C: written without leading zeros as A1-B2C.
    SetVolume(engine_->GetFileFolder(c_), u"VOL-TWO", u"10554156");
    SetChecksum(ids_[0], 0x0BADF00D);
    SetChecksum(c_, 0xFFFFFFFF);
    MakeTree();
  }

  void SetVolume(UINT folderId, const char16_t* mediaId, const char16_t* serial) {
    CRKFolder5 folder;
    ASSERT_EQ(engine_->GetFolder(folderId, &folder), 10001u);
    folder.MediaID() = mediaId;
    folder.MediaSerial() = serial;
    ASSERT_EQ(engine_->SetFolder(&folder, 0), 10001u);
  }

  void SetChecksum(UINT fileId, DWORD checksum) {
    CRKCatFile5 file;
    ASSERT_EQ(engine_->GetFile(fileId, &file), 10001u);
    file.Properties().CRC = checksum;
    ASSERT_EQ(engine_->SetFile(&file, false, 0), 10001u);
  }

  UINT Add(const char16_t* name, UINT parent, DWORD flags = 0) { return grouptaskstest::Add(*engine_, name, parent, flags); }
  void Change(UINT id, const std::function<void(CRKGroup5&)>& change) {
    CRKGroup5 group;
    ASSERT_EQ(engine_->GetGroup(id, &group), 10001u);
    change(group);
    ASSERT_EQ(engine_->SetGroup(&group, 0x82, 0), 10001u);
  }

  void MakeTree() {
    places_ = Add(u"Places", 0, 0x1000 | 0x2);
    Change(places_, [](CRKGroup5& g) {
      g.Description() = u"Where the pictures were taken & why";
      g.TextColor() = RGB(0x40, 0x80, 0xFF);
      g.IconIndex() = 5;
      g.SortSequence() = 2;
      g.ColorCodeSettings() = 1;
    });
    europe_ = Add(u"Europe", places_, 0x2000 | 0x8);
    Change(europe_, [](CRKGroup5& g) {
      g.BackColor() = RGB(0x10, 0x20, 0x30);
      g.ColorCodeSettings() = 2;
    });
    rome_ = Add(u"Rome <old>", europe_, 0x4 | 0x8 | 0x10 | 0x40);
    Change(rome_, [](CRKGroup5& g) { g.ColorCodeSettings() = 3; });
    ASSERT_EQ(engine_->AddGroupFiles(rome_, std::vector<UINT>{ids_[1], ids_[0], c_}, false, 0), 10001u);
    recent_ = Add(u"Recent", 0);
    Change(recent_, [&](CRKGroup5& g) {
      ASSERT_EQ(g.SetExpression(engine_->Catalog(), u"\"Places|Europe\"").Code, 10001);
    });

    grouptaskstest::PutKeywordTags(*engine_);
    camera_ = Add(u"By keyword", 0);
    VXDataGrouper::SData data;
    VXDataGrouper::SLevel first;
    first.tag = 901;
    first.langid = u"de";
    first.flags = VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eProcessHierarchies |
                  VXDataGrouper::SLevel::eTokenize | VXDataGrouper::SLevel::eSubString |
                  VXDataGrouper::SLevel::eAutoGroup | VXDataGrouper::SLevel::eInvertFilter;
    first.datatype = VXDataGrouper::SLevel::eReal;
    first.normalize = 2;
    first.othername = u"Others";
    first.hiersep = {u" ", u"\t"};
    first.normsep = {u"-"};
    first.substrstart = 1;
    first.substrlen = 4;
    first.tokensep = {u",", u"\r\n"};
    first.replace = {{u"a b", u"x"}};
    first.filter = {u"no pets"};
    first.range = {{2.5, 7.9}, {-2.5, 0.0}};
    first.autogroupstart = 2;
    first.autogrouplen = 3;
    first.fileext = {u"JPG", u"TIF"};
    VXDataGrouper::SLevel second;
    second.tag = 902;
    second.flags = VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eTrimBlanks;
    VXDataGrouper::SLevel off;
    off.tag = 903;
    off.flags = VXDataGrouper::SLevel::eTrimBlanks;
    data.levels = {first, second, off};
    ASSERT_TRUE(engine_->DataGrouperManager()->SetGroupData(camera_, data));
    // The definition made it a data-driven root; its files are not written.
    ASSERT_EQ(engine_->AddGroupFiles(camera_, ids_[0], false, 0), 10001u);
    Add(u"Generated", camera_, CRKGroup5::eFlagDDChild);

    keywords_ = Add(u"Keywords", 0, CRKGroup5::eFlagKeywordRoot);
    keywordChild_ = Add(u"Holiday", keywords_, CRKGroup5::eFlagKeywordChild);
    // The engine marks a keyword category made below a keyword root as a
    // generated one; one the user made by hand carries the keyword bit alone.
    Change(keywordChild_, [](CRKGroup5& g) { g.Flags() = CRKGroup5::eFlagKeywordChild; });
    generatedKeyword_ = Add(u"Generated keyword", keywords_, CRKGroup5::eFlagKeywordChild);
    system_ = Add(u"Workflow", 0, CRKGroup5::eFlagSystem);
    systemChild_ = Add(u"To do", system_);
  }

  // Runs the export without a window; the preset's file is the target.
  bool Export(const std::vector<UINT>& chosen, DWORD options, const std::string& name,
              CRKIEManager* manager = nullptr) {
    std::unique_ptr<CRKImportExport::SPreset> made(exporter_.CreatePreset());
    auto* preset = dynamic_cast<GroupsPreset*>(made.get());
    preset->Options = options;
    preset->File = CString(dir_.Win(plat::FromUtf8(name)).c_str());
    SExecutionContext context;
    context.type = exctCategory;
    for (const UINT id : chosen) context.ids.push_back(id);
    return exporter_.Run(manager ? manager : manager_.get(), nullptr, nullptr, preset, &context, u"");
  }

  static void ExpectXmllintAccepts(const std::string& path) {
    // xmllint --noout says nothing either way: its exit code tells.
    EXPECT_EQ(testsupport::ToolOutputOnce({"sh", "-c", "xmllint --noout \"$0\" 2>&1 && echo accepted", path}),
              "accepted\n")
        << path;
  }

  CRKIEGroupsExport exporter_;
  UINT c_ = 0, places_ = 0, europe_ = 0, rome_ = 0, recent_ = 0, camera_ = 0, keywords_ = 0, generatedKeyword_ = 0, keywordChild_ = 0, system_ = 0,
       systemChild_ = 0;
};

}  // namespace groupscataloguetest
