#pragma once
// An editor window for the tests: it records what the window tells it, in
// order, and lets a test act inside its idle and error callbacks.
#include <functional>
#include <string>
#include <vector>

#include "script/BasicEdit.h"
#include "win32/TextConv.h"

namespace edittest {

inline LPARAM Text(const std::u16string& text) { return reinterpret_cast<LPARAM>(text.c_str()); }

class EditorProbe : public plat::script::CWW_BasicEdit {
 public:
  void OnRunBegin() override { events.push_back("begin"); }
  void OnRunEnd() override { events.push_back("end"); }
  void OnStateChanged() override { ++stateChanges; }
  void OnClearDebug() override { events.push_back("clear"); }
  void OnDebugText(const CString& text) override { events.push_back("text " + plat::ToUtf8(text.str())); }
  void OnIdle() override {
    ++idles;
    if (whileIdle) whileIdle();
  }
  void OnError() override {
    events.push_back("error");
    if (whenError) whenError();
  }
  void OnActiveSheetChanged() override { events.push_back("active " + std::to_string(Send(plat::script::req::kActiveSheet))); }
  void OnSheetFile(int sheet) override { events.push_back("file " + std::to_string(sheet)); }
  bool OnEditorCommand(int command) override {
    commands.push_back(command);
    return command == handledCommand;
  }

  // The sheet's file name (1348, then the 1290 query).
  std::string SheetName(int sheet) {
    Send(plat::script::req::kSelectSheet, sheet);
    return plat::ToUtf8(QueryText(plat::script::req::kSheetFile).str());
  }
  std::string SheetText() { return plat::ToUtf8(QueryText(plat::script::req::kSheetText).str()); }
  LRESULT Command(int command, bool perform) {
    return Send(plat::script::req::kEditorCommand, static_cast<WPARAM>(command), perform ? 1 : 0);
  }

  std::vector<std::string> events;
  std::vector<int> commands;
  int handledCommand = -1;
  int stateChanges = 0;
  int idles = 0;
  std::function<void()> whileIdle;
  std::function<void()> whenError;
};

}  // namespace edittest
