// The editor window's procedure, its requests and the engine's callbacks
// (EditorWindow.h); the editor commands are in EditorCommands.cpp.
#include "edit/EditorWindow.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "ui/MessageBox.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace plat::script {

namespace {

// Answers the window's messages and connects the sheets a person edits, the script engine and the
// host's wrapper. Proc finds the object in the window's user data and hands a message to Request,
// which tries the sheet, run and settings groups in turn; afterwards Proc brings the engine's
// breakpoints and the view up to date. Calls from the view and the engine don't come through Proc,
// so several of those handlers refresh the view themselves. Sheets are numbered from 1, and 0
// means none. A run may outlive its window, and then RunSheet deletes the object.
std::u16string EditorWindowTextOf(LPARAM lParam) {
  const auto* text = reinterpret_cast<const char16_t*>(lParam);
  return text ? std::u16string(text) : std::u16string();
}

// The two-step query: the length first, then the text into the caller's buffer.
LRESULT EditorWindowAnswerText(const std::u16string& text, WPARAM wParam, LPARAM lParam) {
  // wParam counts the terminator too: "hello" with 4 gives "hel", a null character and the answer
  // 3. The length query answers 5, so the caller needs room for 6.
  if (wParam == 0 || lParam == 0) return static_cast<LRESULT>(text.size());
  auto* buffer = reinterpret_cast<char16_t*>(lParam);
  const size_t count = std::min<size_t>(text.size(), wParam - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<LRESULT>(count);
}

// A file name as a host passes it to run or load: in double quotes or not.
CString EditorWindowUnquoted(LPARAM lParam) {
  std::u16string text = EditorWindowTextOf(lParam);
  // Both quotes must be there; the size test keeps a lone quote from counting as both ends.
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') text = text.substr(1, text.size() - 2);
  return CString(text);
}

bool EditorWindowIsUtf16Feature(const std::u16string& text) {
  return text == u"StoreUTF-16 True" || text == u"$Feature StoreUTF-16 On";
}

// Tells which messages skip the view's refresh in Proc. An editor command with lParam 0 only asks
// whether it is enabled; another value performs it. A question missing from this list just costs a
// refresh, while a changing message listed here would leave the view out of date.
bool EditorWindowIsQuestion(UINT message, LPARAM lParam) {
  switch (message) {
    case req::kEditorCommand:
      return lParam == 0;
    case req::kDesignMode: case req::kErrorFile: case req::kErrorLine: case req::kErrorText: case req::kSheetFile:
    case req::kPaused: case req::kRunning: case req::kSheetCount: case req::kSelectSheet: case req::kActiveSheet:
    case req::kFindSheet: case req::kErrorNumber: case req::kGetFontHeight: case req::kGetTabWidth:
    case req::kGetFolder: case req::kSheetText: case req::kCaretLine: case req::kSheetModified: case req::kSheetMarks:
      return true;
    default:
      return false;
  }
}

// COLORREF has red in its lowest byte: (0, 0, 192) becomes 0xC00000.
COLORREF EditorWindowRgb(int r, int g, int b) { return static_cast<COLORREF>(r | (g << 8) | (b << 16)); }

}  // namespace

EditorWindow::EditorWindow(HWND hwnd, CWW_BasicEdit* wrapper) : m_hwnd(hwnd), m_wrapper(wrapper) {
  // RefreshView looks colours up by the kind ColourSource gives each piece, and passes entries 7
  // and 8 to ShowLayout. kColour can replace these defaults.
  m_colours[SourceColour::kKeyword] = EditorWindowRgb(0, 0, 192);
  m_colours[SourceColour::kComment] = EditorWindowRgb(0, 128, 0);
  m_colours[SourceColour::kText] = EditorWindowRgb(160, 0, 0);
  m_colours[SourceColour::kNumber] = EditorWindowRgb(128, 0, 128);
  m_colours[8] = EditorWindowRgb(240, 240, 240);
}

EditorWindow::~EditorWindow() = default;

LRESULT CALLBACK EditorWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null before WM_NCCREATE has stored the object and after WM_NCDESTROY has cleared it; messages
  // at those times go to DefWindowProcW.
  auto* self = reinterpret_cast<EditorWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* wrapper = static_cast<CWW_BasicEdit*>(create->lpCreateParams);
    self = new (std::nothrow) EditorWindow(hwnd, wrapper);
    // FALSE from WM_NCCREATE makes the creation of the window fail.
    if (!self) return FALSE;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (wrapper) wrapper->m_hWnd = hwnd;
    return TRUE;
  }
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  // The view goes before the window's widget that holds it.
  if (message == WM_DESTROY) self->m_view.reset();
  if (message == WM_NCDESTROY) {
    // Cleared first, so that a message arriving during the rest of the teardown no longer finds
    // the object.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    if (self->m_wrapper) self->m_wrapper->Detach();
    self->m_wrapper = nullptr;
    // A run on this thread's stack still uses the window's engine.
    if (self->m_runs > 0) {
      // Deleting here would take the engine away from under the run. The object stays until the
      // outermost RunSheet sees m_gone and deletes it.
      self->m_gone = true;
      self->m_engine.Stop();
    } else {
      delete self;
    }
    return 0;
  }
  try {
    const LRESULT result = self->Request(message, wParam, lParam);
    // self may be deleted by now, so only its address is compared with the window's user data, and
    // it is used only when they match.
    if (GetWindowLongPtrW(hwnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(self)) self->SyncBreakpoints();
    // The request may have ended with the window (a run that destroyed it).
    // A question changes nothing to show: hosts ask them in every idle turn.
    if (!EditorWindowIsQuestion(message, lParam) && GetWindowLongPtrW(hwnd, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(self))
      self->RefreshView();
    return result;
  } catch (const std::exception&) {
    // An exception must not leave a window procedure into the system's code, so every
    // std::exception ends here with this error and the answer 0.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

// Each group sets `known` to false only in its default case, so it is set to true again before the
// next group. The first group that knows the message answers it, even with 0, and DefWindowProcW
// gets just the rest.
LRESULT EditorWindow::Request(UINT message, WPARAM wParam, LPARAM lParam) {
  bool known = true;
  LRESULT result = RequestOfSheets(message, wParam, lParam, &known);
  if (known) return result;
  known = true;
  result = RequestOfRuns(message, wParam, lParam, &known);
  if (known) return result;
  known = true;
  result = RequestOfSettings(message, wParam, lParam, &known);
  if (known) return result;
  return DefWindowProcW(m_hwnd, message, wParam, lParam);
}

LRESULT EditorWindow::RequestOfSheets(UINT message, WPARAM wParam, LPARAM lParam, bool* known) {
  EditorSheet* active = Active();
  switch (message) {
    case req::kOpenFile:
      // OpenSheet gives a sheet number, but the host gets 0 for success and 1 for failure.
      return OpenSheet(EditorWindowUnquoted(lParam)) ? 0 : 1;
    case req::kSheetCount:
      return static_cast<LRESULT>(m_sheets.size());
    case req::kSelectSheet:
      // The selected sheet is the one kSheetFile reports on, which need not be the active one. A
      // number out of range selects none and answers 0.
      m_selected = wParam >= 1 && wParam <= m_sheets.size() ? static_cast<int>(wParam) : 0;
      return m_selected;
    case req::kActiveSheet:
      return m_active;
    case req::kActivateSheet:
      if (wParam < 1 || wParam > m_sheets.size()) return 1;
      Activate(static_cast<int>(wParam));
      return 0;
    case req::kFindSheet:
      return FindSheet(EditorWindowUnquoted(lParam));
    case req::kSheetFile:
      return EditorWindowAnswerText(m_selected ? m_sheets[m_selected - 1]->Name().str() : std::u16string(), wParam,
                                    lParam);
    case req::kSheetText:
      return EditorWindowAnswerText(active ? active->Text() : std::u16string(), wParam, lParam);
    case req::kTypeText:
      if (!active) return 1;
      active->Type(EditorWindowTextOf(lParam));
      return 0;
    case req::kSetSelection:
      if (!active) return 1;
      active->Select(static_cast<LONG>(wParam), static_cast<LONG>(lParam));
      return 0;
    case req::kCaretLine:
      return active ? active->CaretLine() : 0;
    case req::kSheetModified:
      return active && active->Modified() ? 1 : 0;
    case req::kSheetMarks:
      return MarksOf(static_cast<LONG>(wParam));
    case req::kEditorCommand:
      if (lParam == 0) return CommandEnabled(static_cast<int>(wParam)) ? 1 : 0;
      if (CommandEnabled(static_cast<int>(wParam))) Perform(static_cast<int>(wParam));
      return 0;
    case WM_CLOSE:
      // DefWindowProcW would destroy the window on WM_CLOSE, so the message ends here.
      return Close();
    default:
      *known = false;
      return 0;
  }
}

LRESULT EditorWindow::RequestOfRuns(UINT message, WPARAM wParam, LPARAM lParam, bool* known) {
  switch (message) {
    case req::kDesignMode:
      return m_designMode ? 1 : 0;
    case req::kSetDesignMode:
      m_designMode = lParam != 0;
      return 0;
    case req::kExtension:
      // Kept for the next kAddObject, which uses it up.
      m_extension = EditorWindowTextOf(lParam);
      return 0;
    case req::kAddObject:
      return AddObject(wParam, reinterpret_cast<IDispatch*>(lParam));
    case req::kErrorNumber:
      return m_engine.LastError().number;
    case req::kErrorText:
      return EditorWindowAnswerText(m_engine.LastError().text.str(), wParam, lParam);
    case req::kErrorLine:
      return m_engine.LastError().line;
    case req::kErrorFile:
      return EditorWindowAnswerText(m_engine.LastError().file.str(), wParam, lParam);
    case req::kRunning:
      return Idle() ? 0 : 1;
    case req::kPaused:
      return Paused() ? 1 : 0;
    case req::kRunQuoted: {
      // The sheet is opened and made active even when a run is going on and the answer is 1.
      const int sheet = OpenSheet(EditorWindowUnquoted(lParam));
      if (!sheet || !Idle()) return 1;
      // The object may be deleted when RunSheet returns, so nothing but a constant follows.
      RunSheet(*m_sheets[sheet - 1]);
      return 0;
    }
    case req::kPause:
      if (lParam)
        m_engine.Pause();
      else
        m_engine.Continue();
      return 0;
    case req::kStop:
      m_engine.Stop();
      return 0;
    case req::kLoadModule: {
      IDispatch* module = nullptr;
      // A failure and a null module both give -1. Otherwise the host gets the pointer itself, and
      // nothing is released here.
      if (FAILED(m_engine.LoadModule(EditorWindowUnquoted(lParam), &module)) || !module) return -1;
      return reinterpret_cast<LRESULT>(module);
    }
    case req::kBindHandler: {
      IDispatch* handler = nullptr;
      if (FAILED(m_engine.BindHandler(CString(EditorWindowTextOf(lParam)), &handler)) || !handler) return -1;
      return reinterpret_cast<LRESULT>(handler);
    }
    default:
      *known = false;
      return 0;
  }
}

LRESULT EditorWindow::RequestOfSettings(UINT message, WPARAM wParam, LPARAM lParam, bool* known) {
  switch (message) {
    case req::kOptions: {
      // wParam is the mask of the flags to change and lParam holds their new values: options 0101
      // with mask 0011 and value 0010 become 0110. A mask of 0 changes nothing and so just reads
      // the options.
      m_options = (m_options & ~static_cast<LPARAM>(wParam)) | (lParam & static_cast<LPARAM>(wParam));
      // The flag is the window's style bit too, which hosts read back at close.
      LONG_PTR style = GetWindowLongPtrW(m_hwnd, GWL_STYLE);
      style = (m_options & opt::kUnicodeFiles) ? (style | 0x10) : (style & ~static_cast<LONG_PTR>(0x10));
      SetWindowLongPtrW(m_hwnd, GWL_STYLE, style);
      return m_options;
    }
    case req::kColour:
      if (wParam >= 16) return 1;
      m_colours[wParam] = static_cast<COLORREF>(lParam);
      return 0;
    case req::kGetFontHeight:
      return m_fontHeight;
    case req::kSetFontHeight:
      // Only the low 16 bits count: 0x1000C sets 12.
      m_fontHeight = static_cast<LONG>(lParam & 0xFFFF);
      return 0;
    case req::kGetTabWidth:
      return m_tabWidth;
    case req::kSetTabWidth:
      m_tabWidth = static_cast<LONG>(lParam & 0xFFFF);
      return 0;
    case req::kGetFolder:
      return EditorWindowAnswerText(m_folder.str(), wParam, lParam);
    case req::kSetFolder:
      m_folder = CString(EditorWindowTextOf(lParam));
      return 0;
    case req::kTitle:
      m_title = CString(EditorWindowTextOf(lParam));
      return 0;
    case req::kDialogDescription:
      m_description = CString(EditorWindowTextOf(lParam));
      return 0;
    case req::kDialogExtension:
      m_defaultExtension = CString(EditorWindowTextOf(lParam));
      return 0;
    case req::kBigIcon:
    case req::kSmallIcon:
      // The comparison is the index: 0 for the big icon, 1 for the small one.
      m_icons[message == req::kSmallIcon] = reinterpret_cast<HICON>(lParam);
      return 0;
    // Accepted without effect, and kept from DefWindowProcW.
    case req::kLoadState:
    case req::kLayout:
    case req::kHostKind:
    case req::kBeforeClose:
      return 0;
    default:
      *known = false;
      return 0;
  }
}

// The application class's object also gives the scripts the names of its
// type library (their `As` types).
LRESULT EditorWindow::AddObject(WPARAM kind, IDispatch* object) {
  // The text is taken and cleared whatever the outcome, so one kExtension serves one kAddObject;
  // without a new one the next sees an empty text.
  const std::u16string text = std::exchange(m_extension, std::u16string());
  if (AddObjectFaultForTesting::Active()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 1;
  }
  if (kind == 0 && EditorWindowIsUtf16Feature(text) && !object) {
    m_storeUtf16 = true;
    return 0;
  }
  if (kind == 0 && text == u"{}") {
    // A null object is passed on too. It, or an object without type information, leaves m_library
    // as it was and still answers 0.
    m_engine.SetApplicationClass(object);
    ITypeInfo* info = nullptr;
    if (object && SUCCEEDED(object->GetTypeInfo(0, 1033, &info)) && info) {
      ITypeLib* library = nullptr;
      UINT index = 0;
      if (SUCCEEDED(info->GetContainingTypeLib(&library, &index)) && library) {
        m_engine.SetTypeLibrary(library);
        m_library = library;
        // GetTypeInfo and GetContainingTypeLib each hand over a reference, so each is released
        // once here.
        library->Release();
      }
      info->Release();
    }
    return 0;
  }
  if (kind == 1 && SUCCEEDED(m_engine.AddEventClass(CString(text), object))) return 0;
  SetLastError(ERROR_INVALID_PARAMETER);
  return 1;
}

// Closes every sheet, asking about each unsaved one; nonzero when the person
// kept one (that sheet and the ones after it stay open). The window stays:
// its settings are still asked for after it closed.
LRESULT EditorWindow::Close() {
  if (!Idle()) return 1;
  // CloseSheet erases the sheet, so the next one becomes number 1 and the loop comes to an end.
  while (!m_sheets.empty())
    if (!CloseSheet(1)) return 1;
  return 0;
}

// ---- sheets

int EditorWindow::FindSheet(const CString& file) const {
  // Case doesn't matter, and a sheet without a file is found by its untitled name. Among equal
  // names the lowest number wins.
  for (size_t i = 0; i < m_sheets.size(); ++i)
    if (m_sheets[i]->Name().CompareNoCase(file.GetString()) == 0) return static_cast<int>(i + 1);
  return 0;
}

// Each opening reports the sheet's file, an open one's too: the host's list
// of recent files puts it in front again.
int EditorWindow::OpenSheet(const CString& file) {
  // An open sheet is used as it is, with its unsaved changes; the file is read only when no sheet
  // has its name.
  int sheet = FindSheet(file);
  if (!sheet) {
    std::u16string text;
    if (file.IsEmpty() || !ReadSourceFile(file, &text)) return 0;
    m_sheets.push_back(std::make_unique<EditorSheet>(file, std::move(text), 0));
    sheet = static_cast<int>(m_sheets.size());
  }
  if (m_wrapper) m_wrapper->OnSheetFile(sheet);
  Activate(sheet);
  return sheet;
}

int EditorWindow::NewSheet() {
  // Closing a sheet doesn't lower m_untitled, so a later new sheet doesn't take an earlier one's
  // name.
  m_sheets.push_back(std::make_unique<EditorSheet>(CString(), std::u16string(), ++m_untitled));
  const int sheet = static_cast<int>(m_sheets.size());
  Activate(sheet);
  return sheet;
}

void EditorWindow::Activate(int sheet) {
  if (m_active == sheet) return;
  m_active = sheet;
  if (m_wrapper) m_wrapper->OnActiveSheetChanged();
}

bool EditorWindow::MaySetAside(int sheet) {
  EditorSheet& s = *m_sheets[sheet - 1];
  if (!s.Modified()) return true;
  const CString text = CString(u"Save the changes to ") + CString(plat::DisplayPath(s.Name().str())) + u"?";
  // Cancel is the default button, so Enter keeps the sheet open. A failed save and an answer other
  // than yes or no also count as a refusal, which stops the closing.
  switch (MessageBoxW(OwnerWindow(), text.GetString(), m_title.IsEmpty() ? nullptr : m_title.GetString(),
                      MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3)) {
    case IDYES:
      return SaveOrAsk(s);
    case IDNO:
      return true;
    default:
      return false;
  }
}

bool EditorWindow::CloseSheet(int sheet) {
  if (!MaySetAside(sheet)) return false;
  // Needs the sheet's applied name and lines, so it comes before the erase.
  DropBreakpoints(*m_sheets[sheet - 1]);
  m_sheets.erase(m_sheets.begin() + (sheet - 1));
  m_selected = 0;
  const int before = m_active;
  // Keeps the same sheet active when an earlier one goes, and otherwise finds a neighbour. With
  // three sheets: active 3, closing 1 gives 2; active 2, closing 2 stays 2, now the former third;
  // active 3, closing 3 gives 2. Closing the only sheet gives 0.
  if (m_active > sheet || m_active > static_cast<int>(m_sheets.size())) --m_active;
  // The number may be the same though another sheet now stands behind it, so closing the active
  // sheet is reported too.
  if (m_active != before || sheet == before) {
    if (m_wrapper) m_wrapper->OnActiveSheetChanged();
  }
  return true;
}

// The breakpoints go with the sheet's new name.
bool EditorWindow::SaveSheet(EditorSheet& sheet, const CString& file) {
  // Taken before SaveAs, which gives the sheet its new name.
  const CString before = sheet.Name();
  const bool utf16 = m_storeUtf16 || (m_options & (opt::kUnicodeFiles | opt::kStoreUtf16)) != 0;
  const DWORD error = sheet.SaveAs(file, utf16);
  if (error) {
    SetLastError(error);
    return false;
  }
  if (before.CompareNoCase(file.GetString()) != 0) {
    // Moves the breakpoints to the new name in the engine before the wrapper hears of the new
    // file. When the names differ only in case, neither happens here.
    SyncBreakpoints();
    for (size_t i = 0; i < m_sheets.size(); ++i)
      if (m_sheets[i].get() == &sheet && m_wrapper) m_wrapper->OnSheetFile(static_cast<int>(i + 1));
  }
  return true;
}

bool EditorWindow::SaveOrAsk(EditorSheet& sheet) {
  if (sheet.HasFile()) return SaveSheet(sheet, sheet.File());
  CString file;
  // A cancelled file dialog counts as not saved, so MaySetAside refuses and the sheet stays open.
  return AskFile(true, &file) && SaveSheet(sheet, file);
}

bool EditorWindow::AskFile(bool save, CString* chosen) {
  // The view shows the dialog, so without a view the answer is the same as for a cancelled one.
  if (!m_view) return false;
  // Leading stars and dots are dropped: "*.bas" becomes "bas".
  std::u16string extension = m_defaultExtension.str();
  while (!extension.empty() && (extension.front() == u'*' || extension.front() == u'.')) extension.erase(0, 1);
  std::u16string file;
  if (!m_view->AskFile(save, m_folder.str(), m_description.str(), extension, &file)) return false;
  *chosen = CString(file);
  const size_t slash = file.rfind(u'\\');
  // The folder keeps its last backslash and is where the next dialog is told to start:
  // "C:\src\a.bas" leaves "C:\src\".
  if (slash != std::u16string::npos) m_folder = CString(file.substr(0, slash + 1));
  return true;
}

void EditorWindow::DropBreakpoints(EditorSheet& sheet) {
  // The engine still knows the lines under appliedName, which may differ from Name() by now. The
  // sheet's own breakpoints stay, so SyncBreakpoints can set them again under a new name.
  for (LONG line : sheet.appliedLines) m_engine.SetBreakpoint(sheet.appliedName, line, false);
  sheet.appliedLines.clear();
}

void EditorWindow::SyncBreakpoints() {
  // Sends only the difference: applied {2, 5} against {2, 6} clears 5 and sets 6. After a change
  // of name the applied set is empty, so all the sheet's lines are set anew.
  for (const auto& s : m_sheets) {
    if (s->appliedName != s->Name()) {
      DropBreakpoints(*s);
      s->appliedName = s->Name();
    }
    for (LONG line : s->appliedLines)
      if (!s->Breakpoints().count(line)) m_engine.SetBreakpoint(s->appliedName, line, false);
    for (LONG line : s->Breakpoints())
      if (!s->appliedLines.count(line)) m_engine.SetBreakpoint(s->appliedName, line, true);
    s->appliedLines = s->Breakpoints();
  }
}

LRESULT EditorWindow::MarksOf(LONG line) const {
  const EditorSheet* sheet = Active();
  if (!sheet) return 0;
  // The marks are bits, so one line can carry several. The current line counts only during a
  // pause, and names are compared without regard to case.
  LRESULT marks = sheet->Breakpoints().count(line) ? mark::kBreakpoint : 0;
  if (Paused() && m_engine.CurrentLine() == line && m_engine.CurrentFile().CompareNoCase(sheet->Name()) == 0)
    marks |= mark::kCurrent;
  if (m_errorLine == line && m_errorFile.CompareNoCase(sheet->Name()) == 0) marks |= mark::kError;
  return marks;
}

// ---- running

bool EditorWindow::RunSheet(EditorSheet& sheet) {
  if (!Idle()) return false;
  // The engine must have the present breakpoints before the run starts, and the last run's error
  // mark goes with the two lines that follow.
  SyncBreakpoints();
  m_errorFile.Empty();
  m_errorLine = 0;
  if (m_wrapper) m_wrapper->OnClearDebug();
  // When the window is destroyed during RunText, this count tells Proc to leave the object alive.
  ++m_runs;
  // Text and name are passed as copies, and the sheet isn't touched after the call, so the run
  // doesn't depend on the sheet staying open.
  const HRESULT hr = m_engine.RunText(CString(sheet.Text()), sheet.Name());
  // Only the outermost run deletes the object. After this call a caller must not use the object
  // unless it knows that the window still exists.
  if (--m_runs == 0 && m_gone) {
    delete this;
    return false;
  }
  return SUCCEEDED(hr);
}

void EditorWindow::RefreshView() {
  if (!m_viewAsked && IsWindowVisible(m_hwnd)) {
    // Set before the attempt, so the view is asked for once even if none comes, and isn't made
    // again after WM_DESTROY has dropped it.
    m_viewAsked = true;
    m_view = plat::ui::MakeCodeEditView(m_hwnd, this);
  }
  if (!m_view) return;
  const EditorSheet* sheet = Active();
  std::vector<plat::ui::CodeEditColour> colours;
  std::vector<plat::ui::CodeEditLineMarks> marks;
  if (sheet) {
    for (const SourceColour& c : ColourSource(sheet->Text())) colours.push_back({c.start, c.length, m_colours[c.kind]});
    // Line breaks plus one: "a\nb" has 2 lines and an empty text has 1.
    const LONG lines = 1 + static_cast<LONG>(std::count(sheet->Text().begin(), sheet->Text().end(), u'\n'));
    for (LONG line = 1; line <= lines; ++line)
      if (const LRESULT m = MarksOf(line)) marks.push_back({line, static_cast<unsigned>(m)});
  }
  m_view->ShowLayout(static_cast<int>(m_tabWidth), m_colours[7], m_colours[8]);
  // The text goes before the marks and the selection, which are lines and positions in it.
  m_view->ShowText(sheet ? sheet->Text() : std::u16string(), colours);
  m_view->ShowMarks(marks);
  if (sheet) m_view->ShowSelection(sheet->SelStart(), sheet->SelEnd());
}

void EditorWindow::Typed(const std::u16string& text) {
  // Retype ignores an unchanged text, so a repeated report from the view adds no undo step.
  if (EditorSheet* sheet = Active()) sheet->Retype(text);
  SyncBreakpoints();
  RefreshView();
}

void EditorWindow::Selected(LONG start, LONG end) {
  // Only recorded, with no refresh: the view reports a selection it already has.
  if (EditorSheet* sheet = Active()) sheet->Select(start, end);
}

void EditorWindow::MarginClicked(LONG line) {
  if (EditorSheet* sheet = Active()) ToggleBreakpoint(*sheet, line);
  // The click comes from the view and not through Proc, so the engine and the view are brought up
  // to date here.
  SyncBreakpoints();
  RefreshView();
}

void EditorWindow::OnRunBegin() {
  if (m_wrapper) m_wrapper->OnRunBegin();
}

void EditorWindow::OnRunEnd() {
  if (m_wrapper) m_wrapper->OnRunEnd();
}

void EditorWindow::OnStateChanged(RunState) {
  // Refreshed first, so that the current-line mark fits the new state when the wrapper hears of
  // it.
  RefreshView();
  if (m_wrapper) m_wrapper->OnStateChanged();
}

void EditorWindow::OnDebugText(const CString& text) {
  if (m_wrapper) m_wrapper->OnDebugText(text);
}

void EditorWindow::OnIdle() {
  if (m_wrapper) m_wrapper->OnIdle();
}

void EditorWindow::OnError(const ScriptErrorInfo& error) {
  // Stored before the refresh, since MarksOf takes the error mark from these two. They stay until
  // the next RunSheet clears them.
  m_errorFile = error.file;
  m_errorLine = error.line;
  RefreshView();
  if (m_wrapper) m_wrapper->OnError();
}

HWND EditorWindow::OwnerWindow() {
  // The window itself is the owner unless the wrapper puts another one in its place.
  HWND owner = m_hwnd;
  if (m_wrapper) m_wrapper->OnOwnerWindow(&owner);
  return owner;
}

ScriptDialogAnswer EditorWindow::ShowDialog(const ScriptDialog& dialog) {
  ScriptDialogAnswer answer;
  if (dialog.kind == ScriptDialog::Kind::kInput) {
    answer.text = dialog.defaultText;
    return answer;
  }
  // The script's own title wins; an empty one gives way to the window's title.
  answer.button = MessageBoxW(dialog.owner, dialog.prompt.GetString(),
                              dialog.title.IsEmpty() ? m_title.GetString() : dialog.title.GetString(),
                              static_cast<UINT>(dialog.buttons));
  return answer;
}

// Quick watch shows the value in a box; an added watch writes it to the
// debug output, where the host shows the run's texts.
void EditorWindow::Evaluated(const std::u16string& expression, bool toOutput) {
  VARIANT value;
  CString shown = CString(expression) + u" = ";
  // The value is read only after success. A failure becomes part of the shown line, so the person
  // gets an answer either way.
  if (SUCCEEDED(m_engine.Evaluate(CString(expression), &value))) {
    shown += value.ToString();
  } else {
    shown += u"<cannot be evaluated>";
  }
  if (toOutput)
    OnDebugText(shown + u"\r\n");
  else
    MessageBoxW(OwnerWindow(), shown.GetString(), m_title.IsEmpty() ? nullptr : m_title.GetString(), MB_OK);
}

// ---- the window class

bool RegisterEditorClass() {
  // The first call registers the class and later ones return its result, even a failure; call_once
  // makes other threads wait for it. A class that already exists counts as registered.
  static std::once_flag once;
  static bool registered = false;
  std::call_once(once, [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &EditorWindow::Proc;
    wc.lpszClassName = kBasicEditClass;
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  });
  return registered;
}

}  // namespace plat::script
