// CApplication (Application.h): the file, folder and text utilities of
// scripts, thin layers over the base library's path, file and string
// helpers and the application's folders.
#include <new>
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXNLS.h"
#include "base/VXStringHelper.h"
#include "base/VXZip.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

namespace {

COrvidaApp* FilesApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

BSTR FilesText(const CString& text) { return SysAllocStringLen(text.GetString(), UINT(text.GetLength())); }

CString FilesString(BSTR text) { return text ? CString(std::u16string_view(text, SysStringLen(text))) : CString(); }

// A path a script gave: a Windows path as it is, a full POSIX one as its
// Windows form.
CString FilesPath(BSTR text) { return RKScriptFullPath(FilesString(text)); }

VARIANT_BOOL FilesBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// Whether the system can read the entry's attributes: a file or a folder.
bool FilesEntryExists(const CString& path) { return ::GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES; }

void FilesWarning(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(text, 1, line, CApplication::kSource);
}

// The four parts of a name. A bare name has no drive and no folder: the
// program's current folder, which the library would take for it, is no
// business of a script.
void FilesSplit(const CString& path, CString& drive, CString& dir, CString& name, CString& ext) {
  const std::u16string_view text = path.view();
  if (!text.empty() && text.find_first_of(u"\\/:") == std::u16string_view::npos) {
    const size_t dot = text.rfind(u'.');
    drive.Empty();
    dir.Empty();
    name = CString(text.substr(0, dot));
    ext = dot == std::u16string_view::npos ? CString() : CString(text.substr(dot));
    return;
  }
  VXFileSystem::FileSplit(path, &drive, &dir, &name, &ext);
}

// An optional out argument the caller passed: the value it points to.
VARIANT* FilesPassedOut(VARIANT* out) {
  if (out == nullptr) return nullptr;
  if (out->vt == (VT_BYREF | VT_VARIANT)) return out->pvarVal;
  if (out->vt == VT_ERROR && out->scode == DISP_E_PARAMNOTFOUND) return nullptr;
  return out;
}

void FilesPutText(VARIANT* out, const CString& text) {
  VARIANT* target = FilesPassedOut(out);
  if (target == nullptr) return;
  target->SetText(text);
}

// The texts as an array of VARIANTs (lower bound 0); no texts give an
// array without elements.
HRESULT FilesVariantArray(const std::vector<CString>& texts, VARIANT* out) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
  if (array == nullptr) return E_OUTOFMEMORY;
  for (LONG i = 0; i < static_cast<LONG>(texts.size()); ++i) {
    VARIANT element(texts[static_cast<size_t>(i)]);
    const HRESULT hr = SafeArrayPutElement(array, &i, &element);
    if (FAILED(hr)) {
      SafeArrayDestroy(array);
      return hr;
    }
  }
  out->AttachArray(array);
  return S_OK;
}

// A text member of one checked out value: the value null first, then the
// text the work gives.
template <typename Work>
HRESULT FilesTextMember(int line, BSTR* out, Work&& work) {
  if (out == nullptr) return RKReportInvalidArgument(CLSID_Application, IID_IApplication);
  *out = nullptr;
  return RKGuarded(CApplication::kSource, line, [&] {
    *out = FilesText(work());
    return S_OK;
  });
}

// A text member that takes one checked text.
template <typename Work>
HRESULT FilesPathMember(int line, BSTR in, BSTR* out, Work&& work) {
  if (in == nullptr) return RKReportInvalidArgument(CLSID_Application, IID_IApplication);
  return FilesTextMember(line, out, [&] { return work(FilesString(in)); });
}

// One of the application's folders (empty without an application).
HRESULT FilesAppFolder(int line, BSTR* out, CString (COrvidaApp::*folder)()) {
  return FilesTextMember(line, out, [folder] {
    COrvidaApp* app = FilesApp();
    return app ? (app->*folder)() : CString();
  });
}

// The longest path the copy takes: what the shell's copy was built for.
constexpr int kCopyPathLimit = MAX_PATH;

}  // namespace

// ---- paths

HRESULT CApplication::FormatFileSize(ULONGLONG Size, BSTR* Result) {
  const CRKModuleState moduleState;
  return FilesTextMember(__LINE__, Result, [&] { return VXNLS::Instance().FormatFileSize(Size); });
}

// No check: each out value the caller passed gets its part.
HRESULT CApplication::SplitFileName(BSTR FileName, VARIANT* Drive, VARIANT* Dir, VARIANT* Name, VARIANT* Extension) {
  const CRKModuleState moduleState;
  return RKGuarded(kSource, __LINE__, [&] {
    CString drive, dir, name, ext;
    FilesSplit(FilesString(FileName), drive, dir, name, ext);
    FilesPutText(Drive, drive);
    FilesPutText(Dir, dir);
    FilesPutText(Name, name);
    FilesPutText(Extension, ext);
    return S_OK;
  });
}

HRESULT CApplication::GetPath(BSTR FileName, BSTR* Path) {
  const CRKModuleState moduleState;
  return FilesTextMember(__LINE__, Path, [&] {
    CString drive, dir, name, ext;
    FilesSplit(FilesString(FileName), drive, dir, name, ext);
    CString path = drive + dir;
    VXFileSystem::AppendBackslash(path);
    return path;
  });
}

HRESULT CApplication::GetNameExt(BSTR FileName, BSTR* NameExt) {
  const CRKModuleState moduleState;
  return FilesTextMember(__LINE__, NameExt,
                         [&] { return VXFileSystem::GetNameExtFromFileName(FilesString(FileName)); });
}

HRESULT CApplication::AppendBackslash(BSTR Source, BSTR* Dest) {
  const CRKModuleState moduleState;
  return FilesPathMember(__LINE__, Source, Dest, [](CString path) {
    VXFileSystem::AppendBackslash(path);
    return path;
  });
}

HRESULT CApplication::RemoveBackslash(BSTR Source, BSTR* Dest) {
  const CRKModuleState moduleState;
  return FilesPathMember(__LINE__, Source, Dest, [](CString path) {
    VXFileSystem::RemoveBackslash(path);
    return path;
  });
}

// The text is cut at its last dot wherever it is, a folder's too.
HRESULT CApplication::AppendExtension(BSTR Source, BSTR Extension, BSTR* Dest) {
  const CRKModuleState moduleState;
  if (Extension == nullptr) return ReportInvalidArgument();
  return FilesPathMember(__LINE__, Source, Dest, [&](CString path) {
    VXFileSystem::AppendExtension(path, FilesString(Extension));
    return path;
  });
}

HRESULT CApplication::GetSystemTempFolder(BSTR* Path) {
  const CRKModuleState moduleState;
  return FilesTextMember(__LINE__, Path, [] { return VXFileSystem::GetTempPathW(); });
}

// A new empty file: the name stays the caller's until it deletes it.
HRESULT CApplication::GetTemporaryFileName(BSTR* Path) {
  const CRKModuleState moduleState;
  return FilesTextMember(__LINE__, Path, [] {
    CString name;
    return VXFileSystem::GetTempFileNameW(VXFileSystem::GetTempPathW(), u"RKT", name) ? name : CString();
  });
}

// ---- the program's folders and the tests (no module state)

HRESULT CApplication::GetOrvidaScriptFolder(BSTR* Path) {
  return FilesAppFolder(__LINE__, Path, &COrvidaApp::GetScriptsFolder);
}

HRESULT CApplication::GetOrvidaResourceFolder(BSTR* Path) {
  return FilesAppFolder(__LINE__, Path, &COrvidaApp::GetResourceFolder);
}

HRESULT CApplication::GetCommonAppDataFolder(BSTR* Path) {
  return FilesAppFolder(__LINE__, Path, &COrvidaApp::GetAppDataFolder);
}

HRESULT CApplication::GetUserAppDataFolder(BSTR* Path) {
  return FilesAppFolder(__LINE__, Path, &COrvidaApp::GetUserAppDataFolder);
}

HRESULT CApplication::GetUserDocumentsFolder(BSTR* Path) {
  return FilesTextMember(__LINE__, Path, [] {
    COrvidaApp* app = FilesApp();
    if (app == nullptr) return CString();
    CString folder = app->GetDocumentsFolder();
    if (!folder.IsEmpty()) VXFileSystem::AppendBackslash(folder);
    return folder;
  });
}

// True for a folder too.
HRESULT CApplication::FileExists(BSTR FileName, VARIANT_BOOL* Result) {
  if (FileName == nullptr || Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    *Result = FilesBool(FilesEntryExists(FilesPath(FileName)));
    return S_OK;
  });
}

HRESULT CApplication::FolderExists(BSTR FolderName, VARIANT_BOOL* Result) {
  if (FolderName == nullptr || Result == nullptr) return ReportInvalidArgument();
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    *Result = FilesBool(VXFileSystem::DirectoryExistsStatic(FilesPath(FolderName)));
    return S_OK;
  });
}

// ---- text files, strings

HRESULT CApplication::WriteTextFile(BSTR FileName, BSTR Text, VARIANT_BOOL UTF8, VARIANT_BOOL WriteBOM,
                                    VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result) *Result = VARIANT_FALSE;
  if (FileName == nullptr || Text == nullptr) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    const CString target = FilesPath(FileName);
    if (VXFileSystem::IsReadOnly(target) || VXFileSystem::DirectoryExistsStatic(target)) return S_OK;
    // The new text goes beside the old one first: the old file is replaced
    // only by a complete new one, never left half written.
    CString aside;
    if (!VXFileSystem::GetTempFileNameW(VXFileSystem::GetPathFromFileName(target), u"RKT", aside)) return S_OK;
    const CRKFile::EFileEncoding encoding = UTF8 != 0 ? CRKFile::eEncodingUTF8 : CRKFile::eEncodingUTF16LE;
    const bool written = CRKFile::WriteTextFile(aside.GetString(), FilesString(Text), encoding,
                                                WriteBOM == VARIANT_TRUE) &&
                         VXFileSystem::RenameFile(aside, target, false);
    if (!written) VXFileSystem::DeleteFileW(aside, false);
    if (Result) *Result = FilesBool(written);
    return S_OK;
  });
}

HRESULT CApplication::ReadTextFile(BSTR FileName, BSTR* Text, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result) *Result = VARIANT_FALSE;
  if (FileName == nullptr || Text == nullptr) return ReportInvalidArgument();
  *Text = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    CString text;
    if (!CRKFile::ReadTextFile(FilesPath(FileName).GetString(), text, 0, true)) return S_OK;
    *Text = FilesText(text);
    if (Result) *Result = VARIANT_TRUE;
    return S_OK;
  });
}

HRESULT CApplication::ReadTextFileJS(BSTR FileName, BSTR* Text) {
  VARIANT_BOOL read = VARIANT_FALSE;
  return ReadTextFile(FileName, Text, &read);
}

// No check; no tokens leave the result empty, not an empty array.
HRESULT CApplication::Tokenize(BSTR Text, BSTR Delimiter, BSTR Escape, VARIANT_BOOL ReturnEmptyTokens,
                               VARIANT* Tokens) {
  const CRKModuleState moduleState;
  if (Tokens == nullptr) return E_POINTER;
  VariantInit(Tokens);
  return RKGuarded(kSource, __LINE__, [&] {
    const CString escape = FilesString(Escape);
    std::vector<CString> tokens;
    const CString text = FilesString(Text);
    if (text.IsEmpty()) return S_OK;
    if (!VXStringHelper::TokenizeAtAny(text, tokens, FilesString(Delimiter),
                                       escape.IsEmpty() ? TCHAR(0) : escape[0], ReturnEmptyTokens == VARIANT_TRUE,
                                       false))
      return E_FAIL;
    return tokens.empty() ? S_OK : FilesVariantArray(tokens, Tokens);
  });
}

HRESULT CApplication::GenerateGUID(BSTR* Result) {
  const CRKModuleState moduleState;
  return FilesTextMember(__LINE__, Result, [] {
    CString text;
    VXGUID::GenerateGUID(text, false, false);
    return text;
  });
}

// ---- folders, archives and checksums

HRESULT CApplication::CopyFolder(BSTR SourceFolder, BSTR DestFolder, VARIANT_BOOL ShowUI, VARIANT FileMask,
                                 VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return E_POINTER;
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    CString mask;
    RKOptionalString(FileMask, u"*", mask);
    CString source = FilesPath(SourceFolder);
    VXFileSystem::AppendBackslash(source);
    source += mask;
    const CString target = FilesPath(DestFolder);
    // A longer path was once cut to the limit: another, shorter path that
    // may exist and would be copied in its place.
    if (source.GetLength() > kCopyPathLimit || target.GetLength() > kCopyPathLimit) {
      CString text;
      text.Format(u"Application::CopyFolder refused a path longer than %d characters", kCopyPathLimit);
      FilesWarning(text, __LINE__);
      return S_OK;
    }
    std::u16string from(source.view()), to(target.view());
    from.append(2, u'\0');
    to.append(2, u'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_COPY;
    operation.pFrom = from.c_str();
    operation.pTo = to.c_str();
    // Without ShowUI the copy asks nothing and replaces what is there; with
    // it, no question can be asked here, so an existing file stops the copy
    // and nothing is replaced unseen.
    operation.fFlags = ShowUI == 0 ? FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI : 0;
    const int code = SHFileOperationW(&operation);
    if (code == 0) {
      *Result = VARIANT_TRUE;
    } else {
      CString text;
      text.Format(u"Application::CopyFolder failed with code %d", code);
      FilesWarning(text, __LINE__);
    }
    return S_OK;
  });
}

// No check of the in arguments; a folder that cannot be read gives S_OK
// and an empty result.
HRESULT CApplication::EnumerateFolder(BSTR FolderName, VARIANT_BOOL Recursive, VARIANT FileMaskRegExp,
                                      VARIANT* FileNames) {
  const CRKModuleState moduleState;
  if (FileNames == nullptr) return E_POINTER;
  VariantInit(FileNames);
  return RKGuarded(kSource, __LINE__, [&] {
    CString expression;
    RKOptionalString(FileMaskRegExp, CString(), expression);
    const bool regExp = !expression.IsEmpty();
    const std::vector<CString> masks{regExp ? expression : CString(u"*.*")};
    const CString path = FilesPath(FolderName);
    if (!VXFileSystem::DirectoryExistsStatic(path)) return S_OK;
    CRKEngine5* engine = RKGetEngine();
    VXFSFolder folder;
    const DWORD flags = Recursive == VARIANT_TRUE ? DWORD(VXFSFolder::LoadRecursive) : DWORD(0);
    if (!folder.Load(engine ? engine->FileSystem() : nullptr, path, flags, masks, regExp, 0, nullptr,
                     nullptr))
      return S_OK;
    std::vector<VXFSFile> files;
    folder.Files(files, true, false);
    std::vector<CString> names;
    names.reserve(files.size());
    for (const VXFSFile& file : files) names.push_back(file.FullName());
    return FilesVariantArray(names, FileNames);
  });
}

HRESULT CApplication::CreateFolder(BSTR FolderName, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return E_POINTER;
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    if (VXFileSystem::CreateDirectoryW(FilesPath(FolderName))) {
      *Result = VARIANT_TRUE;
    } else {
      CString text;
      text.Format(u"Application::CreateFolder failed with code: %lu", static_cast<ULONG>(::GetLastError()));
      FilesWarning(text, __LINE__);
    }
    return S_OK;
  });
}

HRESULT CApplication::CreateZIP(BSTR ZIPFileName, BSTR FileNames, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Result == nullptr) return E_POINTER;
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    std::vector<CString> names;
    VXStringHelper::Tokenize(FilesString(FileNames), names, u'|', u'"', false, false);
    const CString archivePath = FilesPath(ZIPFileName);
    VXZip archive;
    if (!archive.CreateZIP(archivePath)) return S_OK;
    // A name that names nothing is skipped; a file that is there and could
    // not be added leaves an archive without it, so there is none at all.
    bool complete = true;
    for (const CString& name : names) {
      const CString path = RKScriptFullPath(name);
      if (!FilesEntryExists(path)) continue;
      if (!archive.AddFile(path, VXFileSystem::GetNameExtFromFileName(path))) {
        complete = false;
        break;
      }
    }
    const bool closed = archive.CloseZIP();
    if (closed && complete)
      *Result = VARIANT_TRUE;
    else
      VXFileSystem::DeleteFileW(archivePath, false);
    return S_OK;
  });
}

HRESULT CApplication::GetFileMD5(BSTR FileName, BSTR* Result) {
  const CRKModuleState moduleState;
  return FilesTextMember(__LINE__, Result, [&] {
    CString digest;
    return VXFileSystem::GetFileMD5(FilesPath(FileName), digest) ? digest : CString();
  });
}

HRESULT CApplication::GetFileSHA1(BSTR FileName, BSTR* Result) {
  const CRKModuleState moduleState;
  return FilesTextMember(__LINE__, Result, [&] {
    CString digest;
    return VXFileSystem::GetFileSHA1(FilesPath(FileName), digest) ? digest : CString();
  });
}

HRESULT CApplication::GetFileCRC32(BSTR FileName, ULONG* CRC, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (CRC == nullptr || Result == nullptr) return ReportInvalidArgument();
  *CRC = 0;
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    DWORD crc = 0;
    if (VXFileSystem::GetFileCRC(FilesPath(FileName), crc)) {
      *CRC = crc;
      *Result = VARIANT_TRUE;
    }
    return S_OK;
  });
}

HRESULT CApplication::GetFileSize(BSTR FileName, ULONGLONG* Size, VARIANT_BOOL* Result) {
  const CRKModuleState moduleState;
  if (Size == nullptr || Result == nullptr) return ReportInvalidArgument();
  *Size = 0;
  *Result = VARIANT_FALSE;
  return RKGuarded(kSource, __LINE__, [&] {
    ULONGLONG size = 0;
    if (VXFileSystem::GetFileSize(FilesPath(FileName), size)) {
      *Size = size;
      *Result = VARIANT_TRUE;
    }
    return S_OK;
  });
}
