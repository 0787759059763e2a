// The wrappers of the editor window (BasicEdit.h): the engine's load count,
// extensions, requests and the window's creation.
#include <atomic>

#include "edit/EditorWindow.h"

namespace plat::script {

namespace {
std::atomic<int> g_basicWrappersLoads{0};
std::atomic<int> g_basicWrappersAddObjectFaults{0};
}  // namespace

bool CWW_Basic::LoadEngine() {
  ++g_basicWrappersLoads;
  return RegisterEditorClass();
}

void CWW_Basic::UnloadEngine() {
  if (g_basicWrappersLoads > 0) --g_basicWrappersLoads;
}

int CWW_Basic::EngineLoadsForTesting() { return g_basicWrappersLoads.load(); }

AddObjectFaultForTesting::AddObjectFaultForTesting() { ++g_basicWrappersAddObjectFaults; }
AddObjectFaultForTesting::~AddObjectFaultForTesting() { --g_basicWrappersAddObjectFaults; }
bool AddObjectFaultForTesting::Active() { return g_basicWrappersAddObjectFaults.load() > 0; }

LRESULT CWW_Basic::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return m_hWnd ? SendMessageW(m_hWnd, message, wParam, lParam) : 0;
}

CString CWW_Basic::QueryText(UINT message) const {
  const LRESULT length = Send(message, 0, 0);
  if (length <= 0) return CString();
  std::u16string buffer(static_cast<size_t>(length) + 1, u'\0');
  const LRESULT got = Send(message, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return CString(buffer);
}

bool CWW_Basic::AddExtension(const CString& text, IDispatch* object, bool eventClass) {
  if (!m_hWnd) return false;
  if (Send(req::kExtension, 0, reinterpret_cast<LPARAM>(text.GetString())) != 0) return false;
  return Send(req::kAddObject, eventClass ? 1 : 0, reinterpret_cast<LPARAM>(object)) == 0;
}

CWW_BasicEdit::~CWW_BasicEdit() { DestroyEditor(); }

BOOL CWW_BasicEdit::Create(DWORD style, const RECT& rect, HWND parent, UINT id) {
  if (m_hWnd || !RegisterEditorClass()) return FALSE;
  const HWND hwnd = CreateWindowExW(0, kBasicEditClass, u"", style, rect.left, rect.top, rect.right - rect.left,
                                    rect.bottom - rect.top, parent,
                                    (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr,
                                    nullptr, this);
  return hwnd != nullptr;
}

void CWW_BasicEdit::DestroyEditor() {
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

void CWW_BasicEdit::UserCommand(int command) {
  if (!OnEditorCommand(command)) Send(req::kEditorCommand, static_cast<WPARAM>(command), 1);
}

}  // namespace plat::script
