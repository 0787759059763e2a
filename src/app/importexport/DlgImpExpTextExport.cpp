// The text export's option dialog (see DlgImpExpTextExport.h).
#include "src/app/importexport/DlgImpExpTextExport.h"

#include <memory>
#include <optional>

#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgVarSel.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/importexport/DlgImpExpPresetManager.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "ui/CommDlg.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// The variable browser's kind of context for the text export.
constexpr int kTextDialogVariableKind = 3;
constexpr double kTextDialogHelpPoints = 9.0;

bool TextDialogIsDelimited(int format) {
  return format == CRKIETextExport::eFormatTextUTF8 || format == CRKIETextExport::eFormatTextUTF16;
}

CString TextDialogExtension(const CString& path) {
  const int dot = path.ReverseFind(u'.');
  const int separator = path.ReverseFind(u'\\');
  return dot > separator ? path.Mid(dot) : CString();
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgImpExpTextExport, CRKDialogBase)
ON_CBN_SELCHANGE(CDlgImpExpTextExport::kIDPreset, OnPresetChanged)
ON_CBN_SELCHANGE(CDlgImpExpTextExport::kIDFormat, OnFormatChanged)
ON_CBN_EDITCHANGE(CDlgImpExpTextExport::kIDFieldDelimiter, OnTextChanged)
ON_CBN_EDITCHANGE(CDlgImpExpTextExport::kIDRecordDelimiter, OnTextChanged)
ON_CBN_SELCHANGE(CDlgImpExpTextExport::kIDFieldDelimiter, OnTextChanged)
ON_CBN_SELCHANGE(CDlgImpExpTextExport::kIDRecordDelimiter, OnTextChanged)
ON_BN_CLICKED(CDlgImpExpTextExport::kIDPresetManager, OnPresetManager)
ON_BN_CLICKED(CDlgImpExpTextExport::kIDVariables, OnVariables)
ON_EN_CHANGE(CDlgImpExpTextExport::kIDFile, OnTextChanged)
ON_EN_CHANGE(CDlgImpExpTextExport::kIDFields, OnTextChanged)
ON_UPDATE_COMMAND_UI(IDOK, OnUpdateOK)
END_MESSAGE_MAP()

CDlgImpExpTextExport::CDlgImpExpTextExport(CRKIEManager& manager, const std::vector<UINT>& fileIds,
                                           const CRKImportExport::SScope& scope, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_IMPEXP_TEXT_EXPORT", pParent),
      m_manager(manager),
      m_fileIds(fileIds),
      m_scope(scope) {
  m_bUpdateDialogControls = true;
}

CDlgImpExpTextExport::~CDlgImpExpTextExport() { CRKIEManager::DeletePresets(m_presets); }

CString CDlgImpExpTextExport::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

CString CDlgImpExpTextExport::ItemText(int id) {
  CString text;
  GetDlgItemTextW(id, text);
  return text;
}

CString CDlgImpExpTextExport::NameForFormat(const CString& path, int format) {
  if (path.IsEmpty()) return path;
  const CString extension = TextDialogExtension(path);
  CString wanted;
  if (format == CRKIETextExport::eFormatXML)
    wanted = u".xml";
  else if (format == CRKIETextExport::eFormatJSON)
    wanted = u".json";
  else if (extension.CompareNoCase(u".xml") == 0 || extension.CompareNoCase(u".json") == 0)
    wanted = u".txt";
  if (wanted.IsEmpty() || extension == wanted) return path;
  CString changed = path;
  VXFileSystem::AppendExtension(changed, wanted);
  return changed;
}

BOOL CDlgImpExpTextExport::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  SetUpControls();
  FillSortDefinitions();
  FillPresets(VXSettingsStore::Instance()->GetStringUM(kLastPresetKey, u""));
  UpdateDialogControls(this, FALSE);
  return TRUE;
}

void CDlgImpExpTextExport::SetUpControls() {
  FillCombo(this, kIDFormat, u"IDC_COMBO_FORMATS");
  FillCombo(this, kIDFieldDelimiter, u"IDC_FIELD_SEP");
  FillCombo(this, kIDRecordDelimiter, u"IDC_RECORD_DELIM");
  m_wndPreset.SubclassDlgItem(kIDPreset, this);
  m_wndFormat.SubclassDlgItem(kIDFormat, this);
  m_wndSort.SubclassDlgItem(kIDSort, this);
  if (m_wndFieldsHelp.SubclassDlgItem(kIDFieldsHelp, this)) {
    VXRMDialogData::SControlItem help;
    if (GetResData().GetControlData(u"#l_fields", help)) {
      CString text = help.strText;
      text.Replace(u"{fs}", CMarkupHelper::FormatFontSize(kTextDialogHelpPoints, this));
      m_wndFieldsHelp.SetMarkup(text);
    }
  }
  if (m_wndFile.SubclassDlgItem(kIDFile, this)) {
    m_wndFile.CreateBrowseButton(BES_XTP_SAVEFILE);
    m_wndFile.SetPosixPaths(true);
    VXRMDialogData::SControlItem cue;
    if (GetResData().GetControlData(u"#l_filename", cue)) m_wndFile.SetCueBanner(cue.strText.GetString());
    m_wndFile.SetDlgFilter(DialogText(u"mask").GetString());
    CString extension = DialogText(u"defext");
    extension.TrimLeft(u'.');
    m_wndFile.SetDlgDefExt(extension.GetString());
    m_wndFile.SetDlgStyle(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  }
}

// ---- the lists

void CDlgImpExpTextExport::FillSortDefinitions() {
  m_wndSort.ResetContent();
  m_wndSort.SetItemData(m_wndSort.AddString(DialogText(u"nosort").GetString()), 0);
  int selected = 0;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CRKEngine5* engine = app ? app->GetEngine() : nullptr) {
    std::vector<CRKSortDefinition*> definitions;
    engine->GetSortDefinitions(definitions);
    for (const CRKSortDefinition* definition : definitions) {
      if (!definition || (definition->Data().flags & CRKSortDefinition::eFlagCustomOrder)) continue;
      const int entry = m_wndSort.AddString(definition->Data().name.GetString());
      m_wndSort.SetItemData(entry, 1);
      if (definition->Data().flags & CRKSortDefinition::eFlagDefault) selected = entry;
    }
    CRKSortDefinition::FreeTVRKPSortDefinition(definitions);
  }
  m_wndSort.SetCurSel(selected);
}

void CDlgImpExpTextExport::FillPresets(const CString& wanted) {
  m_pCurrent = nullptr;
  m_wndPreset.ResetContent();
  CRKIEManager::DeletePresets(m_presets);
  m_manager.GetPresets(CRKIETextExport::kModuleId, m_presets);
  // First use: a file the user finds again (none where the desktop names
  // no documents folder, rather than one in whatever folder is current).
  if (m_presets.size() == 1)
    if (auto* only = dynamic_cast<SMyPreset*>(m_presets.front()); only && only->fileName.IsEmpty())
      if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
        if (const CString documents = app->GetDocumentsFolder(); !documents.IsEmpty())
          only->fileName = documents + kFirstUseName;
  const CString defaultText = DialogText(u"default_preset");
  int selected = 0;
  for (SPreset* preset : m_presets) {
    const CString text = preset->strName.IsEmpty() ? defaultText : preset->strName;
    const int entry = m_wndPreset.AddString(text.GetString());
    m_wndPreset.SetItemDataPtr(entry, preset);
    if (text == wanted) selected = entry;
  }
  if (m_wndPreset.GetCount() == 0) return;
  m_wndPreset.SetCurSel(selected);
  m_pCurrent = dynamic_cast<SMyPreset*>(static_cast<SPreset*>(m_wndPreset.GetItemDataPtr(selected)));
  if (m_pCurrent) ShowPreset(*m_pCurrent);
}

// ---- a preset in the controls

void CDlgImpExpTextExport::ShowPreset(const SMyPreset& preset) {
  if (m_wndFile.GetSafeHwnd() && !preset.fileName.IsEmpty())
    m_wndFile.SetDlgInitialDir(VXFileSystem::GetPathFromFileName(preset.fileName).GetString());
  SetDlgItemTextW(kIDFile, preset.fileName.IsEmpty() ? CString() : ShownPath(preset.fileName));
  if (!SelectByItemData(&m_wndFormat, static_cast<DWORD>(preset.format))) m_wndFormat.SetCurSel(0);
  SetDlgItemTextW(kIDFieldDelimiter, preset.fieldSeparator.GetString());
  SetDlgItemTextW(kIDRecordDelimiter, preset.recordSeparator.GetString());
  CheckDlgButton(kIDFirstLine, (preset.options & SMyPreset::eHeaderLine) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kIDRecurse, (preset.options & SMyPreset::eSubItems) ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextW(kIDFields, preset.fields.GetString());
  const int sort = preset.sortDefinition.IsEmpty() ? -1 : m_wndSort.FindStringExact(0, preset.sortDefinition);
  m_wndSort.SetCurSel(sort > 0 ? sort : 0);
  EnableForFormat();
}

void CDlgImpExpTextExport::ReadControls(SMyPreset& preset) {
  const std::optional<CString> path = TypedPath(ItemText(kIDFile));
  preset.fileName = path ? *path : CString();
  preset.format = SelectedFormat();
  preset.fieldSeparator = ItemText(kIDFieldDelimiter);
  preset.recordSeparator = ItemText(kIDRecordDelimiter);
  preset.options &= ~static_cast<DWORD>(SMyPreset::eHeaderLine | SMyPreset::eSubItems);
  if (IsDlgButtonChecked(kIDFirstLine) == BST_CHECKED) preset.options |= SMyPreset::eHeaderLine;
  if (IsDlgButtonChecked(kIDRecurse) == BST_CHECKED) preset.options |= SMyPreset::eSubItems;
  preset.fields = ItemText(kIDFields);
  const int sort = m_wndSort.GetCurSel();
  preset.sortDefinition.Empty();
  if (sort > 0) m_wndSort.GetLBText(sort, preset.sortDefinition);
}

int CDlgImpExpTextExport::SelectedFormat() {
  const int selected = m_wndFormat.GetCurSel();
  return selected < 0 ? CRKIETextExport::eFormatTextUTF8 : static_cast<int>(m_wndFormat.GetItemData(selected));
}

void CDlgImpExpTextExport::SavePrompt() {
  if (!m_pCurrent || m_pCurrent->strName.IsEmpty()) return;
  std::unique_ptr<SPreset> clone(m_pCurrent->Clone());
  auto& shown = static_cast<SMyPreset&>(*clone);
  ReadControls(shown);
  if (shown.IsEqual(*m_pCurrent)) return;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", m_pCurrent->strName);
  const int answer = CRKResManager::Instance()->ShowTaskDialog(
      u"VXR_MSG_IMPEXP_PROMPTPRESETSAVE", this, CRKResManager::kButtonYes | CRKResManager::kButtonNo, &params);
  if (answer != IDYES) return;
  ReadControls(*m_pCurrent);
  m_manager.SavePreset(*m_pCurrent);
}

void CDlgImpExpTextExport::EnableForFormat() {
  const BOOL delimited = TextDialogIsDelimited(SelectedFormat()) ? TRUE : FALSE;
  for (const int id : {kIDFieldDelimiter, kIDRecordDelimiter, kIDFirstLine})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(delimited);
  UpdateDialogControls(this, FALSE);
}

void CDlgImpExpTextExport::OnUpdateOK(CCmdUI* pCmdUI) {
  const bool delimited = TextDialogIsDelimited(SelectedFormat());
  pCmdUI->Enable(!ItemText(kIDFile).IsEmpty() && !ItemText(kIDFields).IsEmpty() &&
                 (!delimited || (!ItemText(kIDFieldDelimiter).IsEmpty() && !ItemText(kIDRecordDelimiter).IsEmpty())));
}

void CDlgImpExpTextExport::OnTextChanged() { UpdateDialogControls(this, FALSE); }

// ---- the commands

void CDlgImpExpTextExport::OnPresetChanged() {
  SavePrompt();
  const int selected = m_wndPreset.GetCurSel();
  m_pCurrent = selected < 0 ? nullptr
                            : dynamic_cast<SMyPreset*>(static_cast<SPreset*>(m_wndPreset.GetItemDataPtr(selected)));
  if (m_pCurrent) ShowPreset(*m_pCurrent);
}

void CDlgImpExpTextExport::OnFormatChanged() {
  const CString typed = ItemText(kIDFile);
  if (!typed.IsEmpty()) {
    // The shown form is POSIX; the extension is changed in the stored form.
    const std::optional<CString> path = TypedPath(typed);
    if (path) {
      const CString changed = NameForFormat(*path, SelectedFormat());
      if (changed != *path) SetDlgItemTextW(kIDFile, ShownPath(changed));
    }
  }
  EnableForFormat();
}

void CDlgImpExpTextExport::OnPresetManager() {
  if (!m_pCurrent) return;
  SavePrompt();
  CDlgImpExpPresetManager manager(m_manager, CRKIETextExport::kModuleId, m_pCurrent, this);
  if (manager.DoModal() != IDOK) return;
  const CString name = m_pCurrent->strName.IsEmpty() ? DialogText(u"default_preset") : m_pCurrent->strName;
  m_pCurrent = nullptr;
  FillPresets(name);
}

void CDlgImpExpTextExport::OnVariables() {
  CDlgVarSel browser(m_fileIds.empty() ? 0 : m_fileIds.front(), this, kTextDialogVariableKind, u"dlg.varbrowser");
  if (browser.DoModal() != IDOK) return;
  SendDlgItemMessageW(kIDFields, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(browser.GetVariable().GetString()));
}

// ---- the end

void CDlgImpExpTextExport::OnOK() {
  SavePrompt();
  const int selected = m_wndPreset.GetCurSel();
  if (selected >= 0) {
    CString text;
    m_wndPreset.GetLBText(selected, text);
    VXSettingsStore::Instance()->SetStringUM(kLastPresetKey, text.GetString());
  }
  CRKImportExport* module = m_manager.FindModule(CRKIETextExport::kModuleId);
  std::unique_ptr<SPreset> made(module ? module->CreatePreset() : nullptr);
  auto* own = dynamic_cast<SMyPreset*>(made.get());
  if (!own) return;
  ReadControls(*own);
  CRKIETextExport::FieldList fields;
  const bool xml = own->format == CRKIETextExport::eFormatXML || own->format == CRKIETextExport::eFormatJSON;
  if (!CRKIETextExport::ParseFields(own->fields, fields, xml)) {
    CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_IMPEXP_TEXT_EXPORT_WARNINGS", this, CRKResManager::kButtonOK);
    return;
  }
  m_manager.SavePreset(*own);
  CRKDialogBase::OnOK();
}

void CDlgImpExpTextExport::OnCancel() {
  SavePrompt();
  CRKDialogBase::OnCancel();
}
