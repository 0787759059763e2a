// The file dialogs over Qt's widgets-based QFileDialog: a request in
// Windows' terms becomes the dialog's folder, name, filters and modes; the
// choice comes back through the drive table in Windows' form (ui/CommDlg.h).
#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "qt/GuiTesting.h"
#include "qt/GuiQt.h"
#include "ui/CommDlg.h"
#include "ui/MessageBox.h"
#include "user/GuiHost.h"
#include "win32/Module.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

QString FileDialogsQ(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
std::u16string FileDialogsU(const QString& text) { return text.toStdU16String(); }

// "Name\0*.a;*.b\0...\0\0" as pairs of a name and its patterns. An empty
// part is the list's end, as on Windows: a name without patterns is followed
// only by the closing NUL, and nothing after it may be read.
std::vector<std::pair<std::u16string, std::u16string>> FileDialogsFilters(LPCWSTR list) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  if (!list) return out;
  while (*list) {
    std::u16string name(list);
    list += name.size() + 1;
    if (!*list) break;
    std::u16string patterns(list);
    list += patterns.size() + 1;
    out.emplace_back(std::move(name), std::move(patterns));
  }
  return out;
}

// Qt's form of a filter: "Name (*.a *.b)".
QString FileDialogsQtFilter(const std::pair<std::u16string, std::u16string>& f) {
  QString patterns = FileDialogsQ(f.second);
  // Descriptions often name their patterns already ("Databases (*.rkd5)"):
  // the toolkit reads the last parenthesised group, so that one is ours alone.
  QString name = FileDialogsQ(f.first);
  const QString named = QLatin1Char('(') + patterns + QLatin1Char(')');
  if (name.endsWith(named)) name = name.left(name.size() - named.size()).trimmed();
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  const QString group = QLatin1Char('(') + patterns + QLatin1Char(')');
  return name.isEmpty() ? group : name + QLatin1Char(' ') + group;
}

// The folder (POSIX) of a Windows path, or empty when it has none.
QString FileDialogsPosixFolder(LPCWSTR windowsFolder) {
  if (!windowsFolder || !*windowsFolder) return {};
  const auto posix = plat::ToPosixPath(windowsFolder);
  return posix && QFileInfo(QString::fromStdString(*posix)).isDir() ? QString::fromStdString(*posix) : QString();
}

// The innermost file dialog that runs (for the test hooks).
QFileDialog* FileDialogsInnermost() {
  auto& running = plat::ui::qt::RunningToolkitPrompts();
  return running.empty() ? nullptr : dynamic_cast<QFileDialog*>(running.back());
}

// The initial name: a whole Windows path picks its folder too.
void FileDialogsStartAt(QFileDialog& dialog, const OPENFILENAMEW& ofn) {
  QString folder = FileDialogsPosixFolder(ofn.lpstrInitialDir);
  std::u16string name = ofn.lpstrFile ? std::u16string(ofn.lpstrFile) : std::u16string();
  const size_t cut = name.find_last_of(u'\\');
  if (cut != std::u16string::npos) {
    const std::u16string inFolder = name.substr(0, cut + 1);
    if (const QString f = FileDialogsPosixFolder(inFolder.c_str()); !f.isEmpty()) folder = f;
    name.erase(0, cut + 1);
  }
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  // The name as the user reads it and would type it: its real characters,
  // which the answer maps back to the Windows form.
  if (!name.empty()) dialog.selectFile(QString::fromStdString(plat::PosixNameOf(name)));
}

void FileDialogsSetUp(QFileDialog& dialog, const OPENFILENAMEW& ofn, bool save) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // The overwrite question is ours (a message box of the program's).
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  if (save)
    dialog.setFileMode(QFileDialog::AnyFile);
  else if (ofn.Flags & OFN_ALLOWMULTISELECT)
    dialog.setFileMode(QFileDialog::ExistingFiles);
  else
    dialog.setFileMode((ofn.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (ofn.lpstrTitle) dialog.setWindowTitle(FileDialogsQ(ofn.lpstrTitle));
  if (ofn.lpstrDefExt && *ofn.lpstrDefExt) {
    std::u16string ext(ofn.lpstrDefExt);
    if (ext.front() == u'.') ext.erase(0, 1);
    dialog.setDefaultSuffix(FileDialogsQ(ext));
  }
  QStringList filters;
  for (const auto& f : FileDialogsFilters(ofn.lpstrFilter)) filters << FileDialogsQtFilter(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const qsizetype index = ofn.nFilterIndex >= 1 ? static_cast<qsizetype>(ofn.nFilterIndex) - 1 : 0;
    dialog.selectNameFilter(filters.value(std::min(index, filters.size() - 1)));
  }
  FileDialogsStartAt(dialog, ofn);
}

// The Windows paths of the choice; empty when one of them has none.
std::vector<std::u16string> FileDialogsWindowsPaths(const QStringList& chosen) {
  std::vector<std::u16string> out;
  for (const QString& path : chosen) {
    const auto windows = plat::ToWindowsPath(QDir::cleanPath(path).toStdString());
    if (!windows) return {};
    out.push_back(*windows);
  }
  return out;
}

// "<path> already exists.\nDo you want to replace it?" answered Yes.
bool FileDialogsMayReplace(HWND owner, const OPENFILENAMEW& ofn, const std::u16string& path) {
  const std::u16string title = ofn.lpstrTitle ? ofn.lpstrTitle : u"Save As";
  const std::u16string text = path + u" already exists.\nDo you want to replace it?";
  return MessageBoxW(owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
}

// Windows' form into the caller's buffer: one path, or the folder and the
// names each ending in a NUL; false when it does not fit.
bool FileDialogsAnswer(OPENFILENAMEW& ofn, const std::vector<std::u16string>& paths) {
  std::u16string answer;
  WORD offset = 0;
  if (paths.size() == 1) {
    answer = paths[0];
    const size_t cut = answer.find_last_of(u'\\');
    offset = static_cast<WORD>(cut == std::u16string::npos ? 0 : cut + 1);
  } else {
    std::u16string folder = paths[0].substr(0, paths[0].find_last_of(u'\\'));
    if (folder.size() == 2) folder.push_back(u'\\');  // "C:" is the root "C:\"
    answer = folder;
    answer.push_back(u'\0');
    offset = static_cast<WORD>(answer.size());
    for (const auto& p : paths) {
      answer += p.substr(p.find_last_of(u'\\') + 1);
      answer.push_back(u'\0');
    }
  }
  if (answer.size() + 1 > ofn.nMaxFile) {
    if (ofn.lpstrFile && ofn.nMaxFile > 0) ofn.lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(answer.size() + 1, 0xFFFF));
    plat::ui::qt::CommonDialogError() = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::copy(answer.begin(), answer.end(), ofn.lpstrFile);
  ofn.lpstrFile[answer.size()] = u'\0';
  ofn.nFileOffset = offset;
  const std::u16string first = paths[0].substr(paths[0].find_last_of(u'\\') + 1);
  const size_t dot = first.rfind(u'.');
  ofn.nFileExtension = paths.size() == 1 && dot != std::u16string::npos ? static_cast<WORD>(offset + dot + 1) : 0;
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > first.size()) {
    std::copy(first.begin(), first.end(), ofn.lpstrFileTitle);
    ofn.lpstrFileTitle[first.size()] = u'\0';
  }
  return true;
}

BOOL FileDialogsRun(LPOPENFILENAMEW ofn, bool save) {
  if (!plat::ui::qt::CommonDialogCanRun(ofn, ofn ? ofn->lStructSize : 0, sizeof(OPENFILENAMEW))) return FALSE;
  QFileDialog dialog;
  FileDialogsSetUp(dialog, *ofn, save);
  std::vector<std::u16string> paths;
  for (;;) {
    const int accepted = plat::ui::qt::ExecToolkitPrompt(dialog, ofn->hwndOwner);
    paths = accepted == QDialog::Accepted ? FileDialogsWindowsPaths(dialog.selectedFiles()) : std::vector<std::u16string>();
    const bool asks = save && (ofn->Flags & OFN_OVERWRITEPROMPT) && paths.size() == 1 &&
                      QFileInfo::exists(dialog.selectedFiles().value(0));
    if (!asks || FileDialogsMayReplace(ofn->hwndOwner, *ofn, paths[0])) break;
  }
  // Nothing of the initial name stays behind a cancel.
  if (ofn->lpstrFile && ofn->nMaxFile > 0) ofn->lpstrFile[0] = u'\0';
  if (paths.empty()) return FALSE;
  const QStringList filters = dialog.nameFilters();
  if (const qsizetype index = filters.indexOf(dialog.selectedNameFilter()); index >= 0)
    ofn->nFilterIndex = static_cast<DWORD>(index + 1);
  return FileDialogsAnswer(*ofn, paths) ? TRUE : FALSE;
}

// ---- the folder dialog

// The window SHBrowseForFolderW's callback talks to: BFFM_SETSELECTIONW
// moves the dialog to the folder (a path with wParam TRUE, else an item list).
QFileDialog* g_fileDialogsBrowsing = nullptr;

LRESULT CALLBACK FileDialogsBrowseProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != BFFM_SETSELECTIONW) return DefWindowProcW(hwnd, message, wParam, lParam);
  WCHAR path[MAX_PATH] = {};
  const WCHAR* folder = reinterpret_cast<const WCHAR*>(lParam);
  if (!wParam) folder = SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path) ? path : nullptr;
  const QString posix = FileDialogsPosixFolder(folder);
  if (g_fileDialogsBrowsing && !posix.isEmpty()) g_fileDialogsBrowsing->setDirectory(posix);
  return TRUE;
}

HWND FileDialogsBrowseWindow() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FileDialogsBrowseProc;
    wc.lpszClassName = u"OrvidaFolderBrowser";
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, u"OrvidaFolderBrowser", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

PIDLIST_ABSOLUTE FileDialogsBrowse(LPBROWSEINFOW info) {
  if (!info || !plat::ui::detail::GuiThreadHost()) return nullptr;
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setFileMode(QFileDialog::Directory);
  if (info->lpszTitle) dialog.setWindowTitle(FileDialogsQ(info->lpszTitle));
  HWND talk = FileDialogsBrowseWindow();
  const auto gone = plat::MakeScopeExit([&] {
    g_fileDialogsBrowsing = nullptr;
    if (talk) DestroyWindow(talk);
  });
  g_fileDialogsBrowsing = &dialog;
  if (info->lpfn && talk) info->lpfn(talk, BFFM_INITIALIZED, 0, info->lParam);
  if (plat::ui::qt::ExecToolkitPrompt(dialog, info->hwndOwner) != QDialog::Accepted) return nullptr;
  const std::vector<std::u16string> chosen = FileDialogsWindowsPaths(dialog.selectedFiles().mid(0, 1));
  if (chosen.empty()) return nullptr;
  if (info->pszDisplayName) {
    const std::u16string& path = chosen[0];
    std::u16string name = path.size() > 3 ? path.substr(path.find_last_of(u'\\') + 1) : path;
    name.resize(std::min<size_t>(name.size(), MAX_PATH - 1));
    std::copy(name.begin(), name.end(), info->pszDisplayName);
    info->pszDisplayName[name.size()] = u'\0';
  }
  return plat::ItemIdListFromPath(chosen[0]);
}

}  // namespace

void plat::ui::qt::InstallFolderDialog() {
  plat::UpdateShellUiProviders([](plat::ShellUiProviders& p) { p.browseForFolder = FileDialogsBrowse; });
}

BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn) { return FileDialogsRun(lpofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn) { return FileDialogsRun(lpofn, true); }

// Libraries below the GUI (the toolkit's browse edit) find the dialogs where
// a Windows program finds them, in comdlg32, once this library is loaded.
namespace {
const bool g_fileDialogsRegistered =
    (plat::RegisterSystemFunction(u"comdlg32.dll", "GetOpenFileNameW", reinterpret_cast<FARPROC>(&GetOpenFileNameW)),
     plat::RegisterSystemFunction(u"comdlg32.dll", "GetSaveFileNameW", reinterpret_cast<FARPROC>(&GetSaveFileNameW)),
     true);
}  // namespace
DWORD CommDlgExtendedError() { return plat::ui::qt::CommonDialogError(); }

// ---- test hooks

namespace plat::ui {

bool FileDialogShownForTesting(FileDialogStateForTesting* state) {
  QFileDialog* d = FileDialogsInnermost();
  if (!d || !d->isVisible()) return false;
  state->folder = d->directory().absolutePath().toStdString();
  state->save = d->acceptMode() == QFileDialog::AcceptSave;
  state->multiple = d->fileMode() == QFileDialog::ExistingFiles;
  state->title = FileDialogsU(d->windowTitle());
  state->filters.clear();
  for (const QString& f : d->nameFilters()) state->filters.push_back(FileDialogsU(f));
  state->selectedFilter = FileDialogsU(d->selectedNameFilter());
  const auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  state->typedName = edit ? FileDialogsU(edit->text()) : std::u16string();
  state->enabled = d->isEnabled();
  return true;
}

bool AnswerFileDialogForTesting(const std::u16string& typed, bool accept) {
  QFileDialog* d = FileDialogsInnermost();
  if (!d) return false;
  if (!accept) {
    d->reject();
    return true;
  }
  // As the user types into the name field and presses the dialog's button:
  // typing replaces the name the dialog started with, so what the views
  // still hold selected (the initial file) is not chosen as well.
  for (QAbstractItemView* view : d->findChildren<QAbstractItemView*>())
    if (view->selectionModel()) view->selectionModel()->clearSelection();
  if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    edit->setText(FileDialogsQ(typed));
  else
    d->selectFile(FileDialogsQ(typed));
  static_cast<QDialog*>(d)->accept();  // what its Open or Save button does
  return true;
}

bool SelectFileDialogFilterForTesting(int index) {
  QFileDialog* d = FileDialogsInnermost();
  if (!d) return false;
  const QStringList filters = d->nameFilters();
  if (index < 0 || index >= filters.size()) return false;
  d->selectNameFilter(filters[index]);
  return true;
}

}  // namespace plat::ui
