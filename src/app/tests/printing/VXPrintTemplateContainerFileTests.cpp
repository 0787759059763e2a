// The file container's content: the Windows path of its fixed file, from
// the engine of the open database (a real catalogue of the test), and no
// text for no file, a file the catalogue lacks, or no engine.
#include <gtest/gtest.h>

#include <memory>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/TestFolder.h"

TEST(VXPrintTemplateContainerFile, TheContentIsThePathOfTheFixedFileInTheOpenDatabase) {
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  COrvidaApp app;
  printtest::OnePage t;
  auto container = t.Add<VXPrintTemplateContainerFile>(u"picture");
  container->FileId = 2;
  EXPECT_TRUE(container->GetContentText().IsEmpty()) << "no engine";

  auto engine = apptest::OpenFixtureCatalogue(&log, &files, folder, u"print", 3);
  ASSERT_NE(engine, nullptr);
  app.LendEngineForTesting(engine.get());
  const struct {
    DWORD fileId;
    const char* path;
  } cases[] = {{2, "C:\\Fixture\\IMG_2.jpg"}, {3, "C:\\Fixture\\IMG_3.jpg"}, {0, ""}, {44, ""}};
  for (const auto& c : cases) {
    container->FileId = c.fileId;
    EXPECT_EQ(printtest::Utf8(container->GetContentText()), c.path) << c.fileId;
  }
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
}
