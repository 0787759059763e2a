#pragma once
// What the parts of the GUI library share among themselves.

namespace plat::ui::qt {

// Around every call from a Qt event into our code (a widget's event, a
// signal's lambda): the code may start a loop of Qt's (a dialog's exec), and
// that loop must pump our queue even though one of our own waits is lower
// on the stack.
class GuiHandlerScope {
 public:
  GuiHandlerScope();
  ~GuiHandlerScope();
  GuiHandlerScope(const GuiHandlerScope&) = delete;
  GuiHandlerScope& operator=(const GuiHandlerScope&) = delete;

 private:
  int* m_waits = nullptr;
  int m_saved = 0;
};

}  // namespace plat::ui::qt
