// CRKCodeEditor: the settings handler of every script editor host.
#include "src/app/scripting/RKCodeEditor.h"

#include "base/VXPropertyHandler.h"

CRKCodeEditor::CRKCodeEditor() : m_pProperties(std::make_unique<VXPropertyHandler>()) {}

CRKCodeEditor::~CRKCodeEditor() = default;

BOOL CRKCodeEditor::PreCreateWindow(CREATESTRUCTW& cs) {
  if (!CRKCommandBarsSiteBase::PreCreateWindow(cs)) return FALSE;
  SetupProperties();
  return TRUE;
}
