// Message boxes of a program that a test starts: the answers listed in the
// environment are taken in turn, each box said on standard error with its
// caption, text and answer, and no box is shown for them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "ui/Dialogs.h"
#include "ui/MessageBox.h"

TEST(MessageBoxAnswers, ListedAnswersAreTakenInTurnAndEachBoxIsSaid) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,1,7");
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  const std::string errFile = dir.Posix("err.txt");
  const int saved = ::dup(2);
  const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
  const int first = MessageBoxW(nullptr, u"Orvida 5 runs.\r\n\r\nClose it.", u"RKDBConverter5", MB_OKCANCEL);
  const int second = MessageBoxW(nullptr, u"Cannot access it.", nullptr, MB_OK | MB_ICONERROR);
  const int third = MessageBoxW(nullptr, u"Delete?", u"Orvida", MB_YESNO);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_EQ(first, IDCANCEL);
  EXPECT_EQ(second, IDOK);
  EXPECT_EQ(third, IDNO);
  std::ifstream in(errFile, std::ios::binary);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said,
            "MessageBox [RKDBConverter5]: Orvida 5 runs.\r\n\r\nClose it. -> 2\n"
            "MessageBox [Error]: Cannot access it. -> 1\n"
            "MessageBox [Orvida]: Delete? -> 7\n");
}
