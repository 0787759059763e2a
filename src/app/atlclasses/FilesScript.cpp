// CFilesScript (FilesScript.h): the list and its bits, the look-ups by
// position, key and id, the changes in list order and the combinations.
#include "src/app/atlclasses/FilesScript.h"

#include <algorithm>
#include <new>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FileScript.h"

namespace {

// Room beyond an id when the bits grow to take it.
constexpr UINT kFilesScriptGrowth = 32;

// The path without its extension: drive and folder in folder form, then the name.
CString FilesScriptWithoutExtension(const CString& path) {
  // For C:\pics\cat.jpg the result is C:\pics\cat, which is what FindByKey compares with a path
  // key that has no dot.
  CString drive, folder, name;
  VXFileSystem::FileSplit(path, &drive, &folder, &name, nullptr);
  CString joined = drive + folder;
  VXFileSystem::AppendBackslash(joined);
  return joined + name;
}

}  // namespace

// Starts as a copy of the left side, so neither operand changes. Combine relies on this when it
// forms the bits to take away.
CBitVector operator&(const CBitVector& left, const CBitVector& right) {
  CBitVector both(left);
  both &= right;
  return both;
}

// The constructor copies the list and builds the bits, and both allocate. Running out of memory
// becomes null here, so callers test the pointer instead of catching.
CFilesScript* CFilesScript::Create(const std::vector<UINT>& files) {
  try {
    return new CFilesScript(files);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CFilesScript::CFilesScript(const std::vector<UINT>& files) : m_files(files), m_members(files) {}

// List and bits are replaced together; changing just one would let Contains and Item disagree.
void CFilesScript::SetFiles(const std::vector<UINT>& files) {
  m_files = files;
  m_members = files;
}

// fileId is written on success only. A null argument is reported as invalid, while a foreign
// object returns whatever failure RKGetScriptObject gives.
HRESULT CFilesScript::FileIdOf(IFile* file, UINT& fileId) {
  if (file == nullptr) return ReportInvalidArgument();
  CFileScript* object = nullptr;
  const HRESULT hr = RKGetScriptObject(file, IID_IFile, &object);
  if (FAILED(hr)) return hr;
  fileId = object->FileId();
  return S_OK;
}

HRESULT CFilesScript::FilesOf(IFiles* files, CFilesScript*& collection) {
  if (files == nullptr) return ReportInvalidArgument();
  return RKGetScriptObject(files, IID_IFiles, &collection);
}

void CFilesScript::Append(UINT fileId) {
  // A set bit guarantees that find succeeds, so erase is not handed end(), which would be
  // undefined. Appending 4 to 4, 9, 4 gives 9, 4, 4: one occurrence moves and the count stays the
  // same.
  if (m_members.Test(fileId)) m_files.erase(std::find(m_files.begin(), m_files.end(), fileId));
  m_files.push_back(fileId);
  m_members.Set(fileId, kFilesScriptGrowth);
}

void CFilesScript::Remove(UINT fileId) {
  // An id that is not in the list is no error. The test also protects the erase below, which needs
  // a real position.
  if (!m_members.Test(fileId)) return;
  const auto first = std::find(m_files.begin(), m_files.end(), fileId);
  const auto rest = m_files.erase(first);
  // A list made with repetitions still holds the file: its bit stays.
  if (std::find(rest, m_files.end(), fileId) == m_files.end()) m_members.Clear(fileId);
}

// Works on the bits alone and rebuilds the list from them, so the former order and all repetitions
// are lost: 7, 3, 7 combined by OR with 5 becomes 3, 5, 7.
HRESULT CFilesScript::Combine(const CBitVector& operand, RKBoolOp op) {
  switch (op) {
    case rkboOR: m_members |= operand; break;
    case rkboAND: m_members &= operand; break;
    // The operand is first cut down to the ids held here, so the complement is taken of a vector
    // that began as a copy of m_members. With 1, 2, 5 held and 2, 9 as operand, the cut gives 2,
    // and 1 and 5 remain.
    case rkboNOT: m_members &= ~(m_members & operand); break;
    case rkboXOR: m_members ^= operand; break;
    // Leaves before the list is rebuilt, so an unknown operation keeps the order and the
    // repetitions too.
    default: return E_INVALIDARG;
  }
  // Needed after every operation above: without it the list would still show the files from before
  // the combination.
  m_members.Convert(m_files);
  return S_OK;
}

bool CFilesScript::FindByKey(const CString& key, UINT& fileId) const {
  CRKEngine5* engine = RKGetEngine();
  if (engine == nullptr) return false;
  // The key's form decides what is compared: a slash of either kind selects the full path,
  // otherwise the file name. Without a dot the extension is left out, so the key cat matches
  // Cat.jpg, while cat.png does not.
  const bool path = key.Find(u'\\') >= 0 || key.Find(u'/') >= 0;
  const bool extension = key.Find(u'.') >= 0;
  // Reads the engine once for each entry until one matches, so a miss costs the whole list. With
  // equal names in different folders the earliest in list order wins.
  for (const UINT id : m_files) {
    CString candidate;
    if (path) {
      CRKURI location;
      // A file the catalogue dropped hides no later match.
      if (engine->GetFileURI(id, location) != rk::kEngineSuccess) continue;
      candidate = CString(location.WindowsPath().c_str());
      if (!extension) candidate = FilesScriptWithoutExtension(candidate);
    } else {
      CRKCatFile5 record;
      if (engine->GetFile(id, &record) != rk::kEngineSuccess) continue;
      candidate = record.Properties().Name;
      if (!extension) VXFileSystem::FileSplit(CString(record.Properties().Name), nullptr, nullptr, &candidate, nullptr);
    }
    if (candidate.CompareNoCase(key.GetString()) == 0) {
      fileId = id;
      return true;
    }
  }
  return false;
}

// Leaves pVal untouched when the object cannot be made. Item therefore presets Nothing, and
// get___NewEnum recognises the case by the variant's type.
HRESULT CFilesScript::HandOut(UINT fileId, VARIANT* pVal) {
  CFileScript* file = CFileScript::Create(fileId);
  return file ? RKHandOutDispatch(file, pVal) : S_OK;
}

HRESULT CFilesScript::get_Count(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = static_cast<LONG>(m_files.size());
  return S_OK;
}

HRESULT CFilesScript::Item(VARIANT Index, VARIANT* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = VARIANT(static_cast<IDispatch*>(nullptr));
  return RKGuarded(kSource, __LINE__, [&] {
    SRKItemIndex item;
    const HRESULT read = RKReadItemIndex(Index, m_files.size(), true, item);
    if (FAILED(read)) return read;
    // The position indexes the vector directly, so it is already counted from zero and within the
    // size that was passed to RKReadItemIndex.
    if (!item.byKey) return HandOut(m_files[item.position], pVal);
    UINT fileId = 0;
    // A key that matches no file is not an error: the script gets Nothing with S_OK.
    return FindByKey(item.key, fileId) ? HandOut(fileId, pVal) : S_OK;
  });
}

HRESULT CFilesScript::get___NewEnum(IUnknown** ppEnum) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(ppEnum)) return ReportInvalidArgument();
  *ppEnum = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The enumerator owns its copies: later changes of the list do not reach it.
    std::vector<VARIANT> items(m_files.size());
    for (size_t i = 0; i < m_files.size(); ++i) {
      const HRESULT hr = HandOut(m_files[i], &items[i]);
      if (FAILED(hr)) return E_FAIL;
      // An object that could not be made ends the filling; the rest stay empty.
      if (items[i].vt != VT_DISPATCH) {
        items[i].Clear();
        break;
      }
    }
    return RKMakeEnumerator(std::move(items), ppEnum);
  });
}

HRESULT CFilesScript::Get(ULONGLONG OID, IFile** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return RKGuarded(kSource, __LINE__, [&] {
    // The high half is no part of a file id.
    const UINT fileId = static_cast<UINT>(OID & 0xFFFFFFFFu);
    // An OID of 0x0000000500000007 asks for file 7. A file outside the collection gives Nothing
    // with S_OK, even if the catalogue knows it.
    if (!m_members.Test(fileId)) return S_OK;
    CFileScript* file = CFileScript::Create(fileId);
    return file ? RKHandOut(file, IID_IFile, pVal) : S_OK;
  });
}

HRESULT CFilesScript::Contains(IFile* File, VARIANT_BOOL* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return RKGuarded(kSource, __LINE__, [&] {
    UINT fileId = 0;
    const HRESULT hr = FileIdOf(File, fileId);
    if (FAILED(hr)) return hr;
    *pVal = m_members.Test(fileId) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  });
}

HRESULT CFilesScript::Clear() {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CFilesScript::Clear", __LINE__, kSource);
  // List and bits are emptied in one call, as each is useless without the other.
  m_files.clear();
  m_members.Clear();
  return S_OK;
}

// The method name and line come from the calling member, so the log and the guard point at AddFile
// or RemoveFile and not at this shared frame. The work runs only with a valid id, so a bad
// argument leaves the collection unchanged.
template <typename Work>
HRESULT CFilesScript::WithFile(IFile* File, const char16_t* method, int line, Work work) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, method, line, kSource);
  return RKGuarded(kSource, line, [&] {
    UINT fileId = 0;
    const HRESULT hr = FileIdOf(File, fileId);
    return FAILED(hr) ? hr : work(fileId);
  });
}

template <typename Work>
HRESULT CFilesScript::WithFiles(IFiles* Files, const char16_t* method, int line, Work work) {
  const CRKModuleState moduleState;
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, method, line, kSource);
  return RKGuarded(kSource, line, [&] {
    CFilesScript* other = nullptr;
    const HRESULT hr = FilesOf(Files, other);
    return FAILED(hr) ? hr : work(*other);
  });
}

HRESULT CFilesScript::AddFile(IFile* File) {
  return WithFile(File, u"CFilesScript::AddFile", __LINE__, [&](UINT fileId) {
    Append(fileId);
    return S_OK;
  });
}

HRESULT CFilesScript::RemoveFile(IFile* File) {
  return WithFile(File, u"CFilesScript::RemoveFile", __LINE__, [&](UINT fileId) {
    Remove(fileId);
    return S_OK;
  });
}

// The other list as the call found it: the collection itself may be the other.
HRESULT CFilesScript::AddFiles(IFiles* Files) {
  return WithFiles(Files, u"CFilesScript::AddFiles", __LINE__, [&](const CFilesScript& other) {
    // Append and Remove erase from m_files, which would invalidate the loop's iterators if other
    // is this object. Adding 1, 2, 3 to itself moves each id to the end in turn and finishes as 1,
    // 2, 3 again.
    const std::vector<UINT> adding = other.m_files;
    for (const UINT fileId : adding) Append(fileId);
    return S_OK;
  });
}

HRESULT CFilesScript::RemoveFiles(IFiles* Files) {
  return WithFiles(Files, u"CFilesScript::RemoveFiles", __LINE__, [&](const CFilesScript& other) {
    const std::vector<UINT> removing = other.m_files;
    // Each entry of the other list takes away one occurrence: 5, 5, 8 less 5 leaves 5, 8, and
    // Contains still answers True for 5.
    for (const UINT fileId : removing) Remove(fileId);
    return S_OK;
  });
}

HRESULT CFilesScript::Copy(IFiles* Files) {
  return WithFiles(Files, u"CFilesScript::Copy", __LINE__, [&](const CFilesScript& other) {
    // Copying a collection onto itself changes nothing, so it is skipped. Unlike the combinations,
    // a copy keeps order and repetitions.
    if (&other != this) SetFiles(std::vector<UINT>(other.m_files));
    return S_OK;
  });
}

HRESULT CFilesScript::CombineFile(IFile* File, RKBoolOp BoolOp) {
  return WithFile(File, u"CFilesScript::CombineFile", __LINE__, [&](UINT fileId) {
    CBitVector operand;
    // A set of one, so a single file follows the same rules as a collection: AND with it leaves
    // that file or nothing, and XOR toggles it.
    operand.Set(fileId, kFilesScriptGrowth);
    return Combine(operand, BoolOp);
  });
}

HRESULT CFilesScript::CombineFiles(IFiles* Files, RKBoolOp BoolOp) {
  return WithFiles(Files, u"CFilesScript::CombineFiles", __LINE__, [&](const CFilesScript& other) {
    // The other's bits are its list's exactly (the class's rule), so they
    // stand for it without a second build; copied only when the other is
    // this collection, whose bits the combination changes.
    if (&other != this) return Combine(other.m_members, BoolOp);
    const CBitVector operand(other.m_members);
    return Combine(operand, BoolOp);
  });
}
