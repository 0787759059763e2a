// The editor commands of the editor window (request 1344): whether each is
// enabled now, and what it does. Commands the engine does not offer (object
// and class modules, the dialog editor, references, browsing, properties)
// and those that need what this window does not have yet (open uses, help)
// are never enabled; open, save as, find and replace need the view's
// dialogs, so a window without a view (hidden, on a worker thread) offers
// none of them (repeat works there on the last find text).
#include <algorithm>

#include "edit/EditorNames.h"
#include "edit/EditorWindow.h"
#include "ui/Clipboard.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"

namespace plat::script {

bool EditorWindow::CommandEnabled(int command) const {
  const EditorSheet* sheet = Active();
  switch (command) {
    case cmd::kNew:
    case cmd::kNewCodeModule:
      return true;
    case cmd::kOpen:
      return m_view != nullptr;
    case cmd::kSaveAs:
      return sheet && m_view;
    case cmd::kSave:
      return sheet && (sheet->HasFile() || m_view);
    case cmd::kSaveAll:
      for (const auto& s : m_sheets)
        if (s->HasFile() && s->Modified()) return true;
      return false;
    case cmd::kClose:
      return sheet && Idle();
    case cmd::kCloseAll:
      return !m_sheets.empty() && Idle();
    case cmd::kDesignMode:
      return true;
    case cmd::kShowError:
      return m_engine.LastError().number != 0;
    default:
      return EditCommandEnabled(command, sheet) || DebugCommandEnabled(command, sheet);
  }
}

bool EditorWindow::EditCommandEnabled(int command, const EditorSheet* sheet) const {
  if (!sheet) return false;
  switch (command) {
    case cmd::kUndo:
      return sheet->CanUndo();
    case cmd::kRedo:
      return sheet->CanRedo();
    case cmd::kCut:
    case cmd::kCopy:
      return sheet->SelEnd() > sheet->SelStart();
    case cmd::kPaste:
      return IsClipboardFormatAvailable(CF_UNICODETEXT) != FALSE;
    case cmd::kSelectAll:
      return !sheet->Text().empty();
    case cmd::kFind:
    case cmd::kReplace:
      return m_view != nullptr;
    case cmd::kRepeat:
      return !m_findText.empty();
    case cmd::kCompleteWord:
      return !NameBefore(sheet->Text(), sheet->SelStart()).empty();
    case cmd::kParameterInfo:
      return !ParametersBefore(*sheet).empty();
    default:
      return false;
  }
}

bool EditorWindow::DebugCommandEnabled(int command, const EditorSheet* sheet) const {
  if (!sheet) return false;
  switch (command) {
    case cmd::kRun:
    case cmd::kStepInto:
    case cmd::kStepOver:
      return Idle() || Paused();
    case cmd::kPause:
    case cmd::kEnd:
      return !Idle();
    case cmd::kStepOut:
    case cmd::kStepToCursor:
    case cmd::kSetNext:
    case cmd::kShowNext:
      return Paused();
    case cmd::kQuickWatch:
    case cmd::kAddWatch:
      return Paused() && sheet->SelEnd() > sheet->SelStart();
    case cmd::kToggleBreakpoint:
      return true;
    case cmd::kClearBreakpoints:
      for (const auto& s : m_sheets)
        if (!s->Breakpoints().empty()) return true;
      return false;
    default:
      return false;
  }
}

namespace {

// The view's keys and the commands they give.
struct EditorCommandsKey {
  UINT key;
  bool ctrl;
  bool shift;
  int command;
};
constexpr EditorCommandsKey kEditorCommandsKeys[] = {
    {VK_F5, false, false, cmd::kRun},          {VK_CANCEL, true, false, cmd::kPause},
    {VK_F8, false, false, cmd::kStepInto},     {VK_F8, false, true, cmd::kStepOver},
    {VK_F8, true, true, cmd::kStepOut},        {VK_F8, true, false, cmd::kStepToCursor},
    {VK_F9, false, false, cmd::kToggleBreakpoint}, {VK_F9, true, true, cmd::kClearBreakpoints},
    {VK_F9, false, true, cmd::kQuickWatch},    {'Z', true, false, cmd::kUndo},
    {'Y', true, false, cmd::kRedo},            {'X', true, false, cmd::kCut},
    {'C', true, false, cmd::kCopy},            {'V', true, false, cmd::kPaste},
    {'A', true, false, cmd::kSelectAll},       {'F', true, false, cmd::kFind},
    {'H', true, false, cmd::kReplace},         {VK_F3, false, false, cmd::kRepeat},
    {VK_SPACE, true, false, cmd::kCompleteWord}, {VK_SPACE, true, true, cmd::kParameterInfo},
    {'S', true, false, cmd::kSave},            {'O', true, false, cmd::kOpen},
};

}  // namespace

bool EditorWindow::KeyPressed(UINT key, bool ctrl, bool shift) {
  for (const EditorCommandsKey& k : kEditorCommandsKeys) {
    if (k.key != key || k.ctrl != ctrl || k.shift != shift) continue;
    // The command may end the window (and this object) before it returns.
    UserCommand(k.command);
    return true;
  }
  return false;
}

// The host shows its context menu for this command.
void EditorWindow::ContextMenu() { UserCommand(32764); }

void EditorWindow::UserCommand(int command) {
  if (m_wrapper)
    m_wrapper->UserCommand(command);
  else
    SendMessageW(m_hwnd, req::kEditorCommand, static_cast<WPARAM>(command), 1);
}

void EditorWindow::Perform(int command) {
  EditorSheet* sheet = Active();
  switch (command) {
    case cmd::kNew:
    case cmd::kNewCodeModule:
      NewSheet();
      return;
    case cmd::kOpen: {
      CString file;
      if (AskFile(false, &file)) OpenSheet(file);
      return;
    }
    case cmd::kSave:
      SaveOrAsk(*sheet);
      return;
    case cmd::kSaveAs: {
      CString file;
      if (AskFile(true, &file)) SaveSheet(*sheet, file);
      return;
    }
    case cmd::kSaveAll:
      for (const auto& s : m_sheets)
        if (s->HasFile() && s->Modified()) SaveSheet(*s, s->File());
      return;
    case cmd::kClose:
      CloseSheet(m_active);
      return;
    case cmd::kCloseAll:
      Close();
      return;
    case cmd::kDesignMode:
      m_designMode = !m_designMode;
      return;
    case cmd::kShowError:
      ShowLine(m_engine.LastError().file, m_engine.LastError().line);
      return;
    default:
      if (!PerformEdit(command, sheet)) PerformDebug(command, sheet);
      return;
  }
}

bool EditorWindow::PerformEdit(int command, EditorSheet* sheet) {
  switch (command) {
    case cmd::kUndo:
      sheet->Undo();
      return true;
    case cmd::kRedo:
      sheet->Redo();
      return true;
    case cmd::kCut:
    case cmd::kCopy:
      if (plat::ui::SetClipboardText(m_hwnd, sheet->Selected()) && command == cmd::kCut) sheet->Type(std::u16string());
      return true;
    case cmd::kPaste:
      sheet->Type(plat::ui::ClipboardText(m_hwnd));
      return true;
    case cmd::kSelectAll:
      sheet->Select(0, static_cast<LONG>(sheet->Text().size()));
      return true;
    case cmd::kFind:
    case cmd::kReplace: {
      const bool replace = command == cmd::kReplace;
      if (!m_view->AskFind(replace, &m_findText, &m_replaceText, &m_matchCase)) return true;
      if (replace)
        ReplaceAll(*sheet);
      else
        FindNext(*sheet);
      return true;
    }
    case cmd::kRepeat:
      FindNext(*sheet);
      return true;
    case cmd::kCompleteWord:
      CompleteWord(*sheet);
      return true;
    case cmd::kParameterInfo:
      MessageBoxW(OwnerWindow(), CString(ParametersBefore(*sheet)).GetString(),
                  m_title.IsEmpty() ? nullptr : m_title.GetString(), MB_OK | MB_ICONINFORMATION);
      return true;
    default:
      return false;
  }
}

// Stepping into or over from no run starts one that pauses at its first statement.
bool EditorWindow::PerformDebug(int command, EditorSheet* sheet) {
  switch (command) {
    case cmd::kRun:
      if (Paused())
        m_engine.Continue();
      else
        RunSheet(*sheet);
      return true;
    case cmd::kPause:
      if (Paused())
        m_engine.Continue();
      else
        m_engine.Pause();
      return true;
    case cmd::kEnd:
      m_engine.Stop();
      return true;
    case cmd::kStepInto:
    case cmd::kStepOver:
      if (Idle()) {
        m_engine.Pause();
        RunSheet(*sheet);
      } else if (command == cmd::kStepInto) {
        m_engine.StepInto();
      } else {
        m_engine.StepOver();
      }
      return true;
    case cmd::kStepOut:
      m_engine.StepOut();
      return true;
    case cmd::kStepToCursor:
      m_engine.RunToLine(sheet->CaretLine());
      return true;
    case cmd::kSetNext:
      m_engine.SetNextStatement(sheet->CaretLine());
      return true;
    case cmd::kShowNext:
      ShowLine(m_engine.CurrentFile(), m_engine.CurrentLine());
      return true;
    case cmd::kQuickWatch:
    case cmd::kAddWatch:
      Evaluated(sheet->Selected(), command == cmd::kAddWatch);
      return true;
    case cmd::kToggleBreakpoint:
      ToggleBreakpoint(*sheet, sheet->CaretLine());
      return true;
    case cmd::kClearBreakpoints:
      for (const auto& s : m_sheets) s->Breakpoints().clear();
      return true;
    default:
      return false;
  }
}

void EditorWindow::ToggleBreakpoint(EditorSheet& sheet, LONG line) {
  if (!sheet.Breakpoints().insert(line).second) sheet.Breakpoints().erase(line);
}

// Activates the file's sheet and puts the caret at the line's start.
void EditorWindow::ShowLine(const CString& file, LONG line) {
  const int sheet = FindSheet(file);
  if (!sheet) return;
  Activate(sheet);
  const LONG at = m_sheets[sheet - 1]->LineStart(line);
  m_sheets[sheet - 1]->Select(at, at);
}

void EditorWindow::CompleteWord(EditorSheet& sheet) {
  const std::u16string prefix = NameBefore(sheet.Text(), sheet.SelStart());
  const std::u16string folded = FoldedName(prefix);
  std::vector<std::u16string> fits;
  std::vector<std::u16string> seen;
  const auto consider = [&](const std::u16string& name) {
    const std::u16string f = FoldedName(name);
    if (f.size() <= folded.size() || f.compare(0, folded.size(), folded) != 0) return;
    if (std::find(seen.begin(), seen.end(), f) != seen.end()) return;
    seen.push_back(f);
    fits.push_back(name);
  };
  for (const EditorName& n : TypeLibraryNames(m_library)) consider(n.name);
  for (const std::u16string& n : NamesInText(sheet.Text())) consider(n);
  if (fits.empty()) return;
  size_t common = fits[0].size();
  for (const std::u16string& f : seen) {
    size_t k = folded.size();
    while (k < common && k < f.size() && f[k] == seen[0][k]) ++k;
    common = k;
  }
  if (common <= prefix.size()) return;
  const LONG start = sheet.SelStart() - static_cast<LONG>(prefix.size());
  sheet.Select(start, sheet.SelStart());
  sheet.Type(fits[0].substr(0, common));
}

std::u16string EditorWindow::ParametersBefore(const EditorSheet& sheet) const {
  if (!m_library) return {};
  size_t at = static_cast<size_t>(sheet.SelStart());
  const std::u16string& text = sheet.Text();
  while (at > 0 && (text[at - 1] == u' ' || text[at - 1] == u'(')) --at;
  const std::u16string name = FoldedName(NameBefore(text, at));
  if (name.empty()) return {};
  for (const EditorName& n : TypeLibraryNames(m_library)) {
    if (!n.member || FoldedName(n.name) != name) continue;
    std::u16string shown = n.name + u"(";
    for (size_t i = 0; i < n.parameters.size(); ++i) shown += (i ? u", " : u"") + n.parameters[i];
    return shown + u")";
  }
  return {};
}

namespace {

// The text as the search compares it.
std::u16string EditorCommandsSearchForm(const std::u16string& text, bool matchCase) {
  if (matchCase) return text;
  CString lower(text);
  lower.MakeLower();
  return lower.str();
}

}  // namespace

bool EditorWindow::FindNext(EditorSheet& sheet) {
  const std::u16string text = EditorCommandsSearchForm(sheet.Text(), m_matchCase);
  const std::u16string find = EditorCommandsSearchForm(m_findText, m_matchCase);
  if (find.empty()) return false;
  size_t at = text.find(find, static_cast<size_t>(sheet.SelEnd()));
  if (at == std::u16string::npos) at = text.find(find);
  if (at == std::u16string::npos) return false;
  sheet.Select(static_cast<LONG>(at), static_cast<LONG>(at + find.size()));
  return true;
}

void EditorWindow::ReplaceAll(EditorSheet& sheet) {
  const std::u16string folded = EditorCommandsSearchForm(sheet.Text(), m_matchCase);
  const std::u16string find = EditorCommandsSearchForm(m_findText, m_matchCase);
  if (find.empty()) return;
  std::u16string result;
  size_t from = 0;
  for (size_t at = folded.find(find); at != std::u16string::npos; at = folded.find(find, from)) {
    result += sheet.Text().substr(from, at - from) + m_replaceText;
    from = at + find.size();
  }
  result += sheet.Text().substr(from);
  sheet.Retype(result);
  sheet.Select(0, 0);
}

}  // namespace plat::script
