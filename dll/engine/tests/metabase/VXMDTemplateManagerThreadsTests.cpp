// One thread applies a template to 500 files, by a copy and by its place in
// the list under the manager's lock, while another renames, adds and
// removes templates: every application succeeds and reads nothing freed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dll/engine/tests/metabase/MDTemplateApplyTestSupport.h"
#include "testsupport/Eventually.h"

namespace {

using namespace mdapplytest;

constexpr UINT kMDTemplateThreadsFiles = 500;
constexpr int kMDTemplateThreadsApplications = 2;

TEST(VXMDTemplateManagerThreads, ApplyingWhileTheListChanges) {
  ApplyDatabase db(kMDTemplateThreadsFiles);
  VXMDTemplateManager& manager = db.Manager();
  VXMDTemplate applied = Template({mdtemplatetest::TagItem(sfvtest::kSubject, 0x4, {mdtemplatetest::Lang(u"", u"one;two")}),
                                   mdtemplatetest::TagItem(sfvtest::kHeadline, 0, {mdtemplatetest::Lang(u"", u"Head")}),
                                   mdtemplatetest::MakeItem(SDataItem::eTypeFlag, 1), mdtemplatetest::MakeItem(SDataItem::eTypeBookmark, 1),
                                   mdtemplatetest::MakeItem(SDataItem::eTypeDotRed, 1)},
                                  u"Applied");
  applied.ID() = u"APPLIED";
  ASSERT_TRUE(manager.SetTemplate(applied, false));
  std::vector<UINT> files;
  for (UINT file = 1; file <= kMDTemplateThreadsFiles; ++file) files.push_back(file);

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread editor([&] {
    for (int round = 0; !done.load(); ++round) {
      const std::u16string suffix = plat::FromUtf8(std::to_string(round));
      VXMDTemplate other = Template({mdtemplatetest::MakeItem(SDataItem::eTypeFlag, 2)}, (u"Other " + suffix).c_str());
      manager.SetTemplate(other, round % 8 == 0);
      // A rename: the template goes and comes back under another name with its id.
      VXMDTemplate renamed;
      if (manager.GetTemplate(u"APPLIED", renamed)) {
        manager.RemoveTemplateByID(u"APPLIED", false);
        renamed.Name() = (u"Applied " + suffix).c_str();
        manager.SetTemplate(renamed, false);
      }
      manager.RemoveTemplateByName((u"Other " + suffix).c_str(), false);
    }
  });

  int applications = 0;
  // The template is away for a moment at each rename: tried again until every
  // application ran (or the hang limit has passed).
  testsupport::Eventually([&] {
    if (applications % 2 == 0) {
      VXMDTemplate copy;
      if (!manager.GetTemplate(u"APPLIED", copy)) return false;
      if (!manager.ApplyTemplate(&copy, files)) ++failures;
    } else {
      VXCriticalSectionLock lock(&manager.Lock());
      VXMDTemplateManager::CTemplates::iterator position;
      if (!manager.GetTemplate(u"APPLIED", position)) return false;
      if (!manager.ApplyTemplate(VXMDTemplateManager::CTemplates::const_iterator(position), files)) ++failures;
    }
    return ++applications == kMDTemplateThreadsApplications;
  });
  done = true;
  editor.join();

  EXPECT_EQ(applications, kMDTemplateThreadsApplications);
  EXPECT_EQ(failures.load(), 0);
  for (UINT file : {1u, 250u, kMDTemplateThreadsFiles})
    EXPECT_EQ(db.Texts(file, {sfvtest::kSubject, sfvtest::kHeadline}),
              (std::vector<std::string>{"6|one", "6|two", "8|Head"}))
        << file;
  EXPECT_EQ(db.Members(11).size(), kMDTemplateThreadsFiles);
  // The list holds the applied template once, under its last name.
  size_t held = 0;
  {
    VXCriticalSectionLock lock(&manager.Lock());
    for (const VXMDTemplate& tmpl : manager.Templates()) held += tmpl.ID() == CString(u"APPLIED") ? 1 : 0;
  }
  EXPECT_EQ(held, 1u);
}

}  // namespace
