// The code-edit view's maker, registered by the GUI library (ui/CodeEdit.h).
#include "ui/CodeEdit.h"

#include <atomic>

#include "ui/Gui.h"

namespace plat::ui {

namespace {
std::atomic<CodeEditMaker> g_codeEditMaker{nullptr};
}  // namespace

void SetCodeEditMaker(CodeEditMaker maker) { g_codeEditMaker = maker; }

std::unique_ptr<CodeEditView> MakeCodeEditView(HWND window, CodeEditInput* input) {
  const CodeEditMaker maker = g_codeEditMaker.load();
  if (!maker || !IsGuiThread()) return nullptr;
  return maker(window, input);
}

}  // namespace plat::ui
