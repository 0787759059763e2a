// Message boxes of a program that a test starts: the answers listed in the
// environment are taken in turn, each box said on standard error with its
// caption, text and answer, and no box is shown for them; a program without
// a GUI says its boxes and answers their default buttons. Task dialogs
// take their answers from the same list. Modal dialogs take theirs from a
// list of their own, each answer a click of that button once the dialog shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/DialogTestControls.h"
#include "dialogs/TestDialogIds.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxDialog.h"
#include "ui/Dialogs.h"
#include "ui/MessageBox.h"
#include "ui/XTPTaskDialog.h"

namespace {

// What the boxes of the calls say on standard error.
std::string MessageBoxAnswersSaid(const std::function<void()>& boxes) {
  testsupport::TestFolder dir;
  const std::string errFile = dir.Posix("err.txt");
  const int saved = ::dup(2);
  const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(fd, 2);
  ::close(fd);
  boxes();
  ::dup2(saved, 2);
  ::close(saved);
  std::ifstream in(errFile, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(MessageBoxAnswers, ListedAnswersAreTakenInTurnAndEachBoxIsSaid) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "2,1,7");
  if (!testsupport::InFreshProcess()) return;
  int first = 0, second = 0, third = 0;
  const std::string said = MessageBoxAnswersSaid([&] {
    first = MessageBoxW(nullptr, u"Orvida 5 runs.\r\n\r\nClose it.", u"RKDBConverter5", MB_OKCANCEL);
    second = MessageBoxW(nullptr, u"Cannot access it.", nullptr, MB_OK | MB_ICONERROR);
    third = MessageBoxW(nullptr, u"Delete?", u"Orvida", MB_YESNO);
  });
  EXPECT_EQ(first, IDCANCEL);
  EXPECT_EQ(second, IDOK);
  EXPECT_EQ(third, IDNO);
  EXPECT_EQ(said,
            "MessageBox [RKDBConverter5]: Orvida 5 runs.\r\n\r\nClose it. -> 2\n"
            "MessageBox [Error]: Cannot access it. -> 1\n"
            "MessageBox [Orvida]: Delete? -> 7\n");
}

// A task dialog takes the next answer of the same list, said with its
// title and main instruction, and its result and selected button are that answer.
TEST(MessageBoxAnswers, TaskDialogsTakeTheirTurnInTheList) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6,1002");
  if (!testsupport::InFreshProcess()) return;
  INT_PTR box = 0, dialog = 0;
  int selected = 0;
  const std::string said = MessageBoxAnswersSaid([&] {
    box = MessageBoxW(nullptr, u"Go on?", u"Orvida", MB_YESNO);
    CXTPTaskDialog task;
    task.SetWindowTitle(u"Orvida");
    task.SetMainInstruction(u"The last session ended unexpectedly.");
    task.AddButton(u"Open the log", 1002);
    task.EnableCommandLinks();
    dialog = task.DoModal();
    selected = task.GetSelectedButtonId();
  });
  EXPECT_EQ(box, IDYES);
  EXPECT_EQ(dialog, 1002);
  EXPECT_EQ(selected, 1002);
  EXPECT_EQ(said,
            "MessageBox [Orvida]: Go on? -> 6\n"
            "MessageBox [Orvida]: The last session ended unexpectedly. -> 1002\n");
}

// A console program runs no GUI: its boxes are said on standard error and
// answer their default button at once (the last one where MB_DEFBUTTONn
// passes the buttons).
TEST(MessageBoxAnswers, WithoutAGuiABoxIsSaidAndAnswersItsDefaultButton) {
  testsupport::ScopedEnv noAnswers("ORVIDA_MESSAGEBOX_ANSWERS", "");
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {MB_OK | MB_ICONWARNING, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_YESNO | MB_DEFBUTTON3, IDNO},
  };
  std::vector<int> answers;
  const std::string said = MessageBoxAnswersSaid([&] {
    for (const Case& c : cases) answers.push_back(MessageBoxW(nullptr, u"Cannot map mapping object.", u"Launcher", c.type));
  });
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(answers[i], cases[i].answer) << "type " << cases[i].type;
  std::string expected;
  for (size_t i = 0; i < std::size(cases); ++i) expected += "MessageBox [Launcher]: Cannot map mapping object.\n";
  EXPECT_EQ(said, expected);
}

namespace {

// Records whether its opening ran before the answer came.
class MessageBoxAnswersDialog : public CDialog {
 public:
  MessageBoxAnswersDialog() : CDialog(IDD_TEST_OPTIONS) {}
  bool initialised = false;
  bool initialisedAtAnswer = false;

 protected:
  BOOL OnInitDialog() override {
    initialised = true;
    return CDialog::OnInitDialog();
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    initialisedAtAnswer = initialised;
    return CDialog::OnCommand(wParam, lParam);
  }
};

}  // namespace

// Each modal dialog in turn is opened and then answered by a click of the
// listed button; message boxes between them keep to their own list.
TEST(MessageBoxAnswers, ModalDialogsAreAnsweredInTurnByAClickOfTheListedButton) {
  testsupport::ScopedEnv dialogs("ORVIDA_DIALOG_ANSWERS", "2,1");
  testsupport::ScopedEnv boxes("ORVIDA_MESSAGEBOX_ANSWERS", "7");
  if (!testsupport::InFreshProcess()) return;
  dialogtest::RegisterDialogTestControls();
  INT_PTR first = 0, second = 0;
  int box = 0;
  bool firstOpened = false, secondOpened = false;
  const std::string said = MessageBoxAnswersSaid([&] {
    MessageBoxAnswersDialog a;
    first = a.DoModal();
    firstOpened = a.initialisedAtAnswer;
    box = MessageBoxW(nullptr, u"Delete?", u"Orvida", MB_YESNO);
    MessageBoxAnswersDialog b;
    second = b.DoModal();
    secondOpened = b.initialisedAtAnswer;
  });
  EXPECT_EQ(first, IDCANCEL);
  EXPECT_EQ(second, IDOK);
  EXPECT_EQ(box, IDNO);
  EXPECT_TRUE(firstOpened);
  EXPECT_TRUE(secondOpened);
  EXPECT_EQ(said,
            "Dialog [Options] -> 2\n"
            "MessageBox [Orvida]: Delete? -> 7\n"
            "Dialog [Options] -> 1\n");
}
