/*
 * Reads and writes shortcut files by moving fields between m_Data and one shell link object, which
 * also provides the file interface. Create, Load, Resolve and Save all go through Initialize,
 * which makes that object on first use. Loading runs from the file to the link object to m_Data,
 * with an optional resolve in between. Saving runs the other way, so a record given to Create or
 * edited through Data reaches the disk only with Save. Failures come back as false, and Load and
 * Save also log the exceptions whose type they know.
 */
#include "base/VXFileSystemLink.h"

#include <exception>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "com/ComError.h"
#include "win32/Afx.h"

// Declares a local that lives to the end of its scope, so it belongs at the top of a method. The
// name is joined to the class prefix as adjacent literals and must itself be a u"" literal.
#define LINK_TRACK(name) \
  CTZLogfileMethodTracker track_(m_pLog, 50, u"VXFileSystemLink::" name, __LINE__, RK_SOURCE_FILE)

VXFileSystemLink::SData::SData() : m_pIDL(nullptr), m_nHotKey(0), m_nIconIndex(0), m_nShowCmd(SW_SHOW) {}

// Each record frees its list in the destructor, so a shared pointer would be freed twice.
VXFileSystemLink::SData::SData(const SData& other)
    : m_strPath(other.m_strPath),
      m_pIDL(::ILClone(other.m_pIDL)),
      m_strArguments(other.m_strArguments),
      m_strDescription(other.m_strDescription),
      m_nHotKey(other.m_nHotKey),
      m_strIconLocation(other.m_strIconLocation),
      m_nIconIndex(other.m_nIconIndex),
      m_nShowCmd(other.m_nShowCmd),
      m_strWorkingDirectory(other.m_strWorkingDirectory) {}

// Self-assignment has to leave first, as Create(link.Data()) would bring it about; otherwise
// m_pIDL would be cloned and swapped for nothing. The clone is taken before the old list is freed.
VXFileSystemLink::SData& VXFileSystemLink::SData::operator=(const SData& other) {
  if (this == &other) return *this;
  LPITEMIDLIST copy = ::ILClone(other.m_pIDL);
  ::CoTaskMemFree(m_pIDL);
  m_pIDL = copy;
  m_strPath = other.m_strPath;
  m_strArguments = other.m_strArguments;
  m_strDescription = other.m_strDescription;
  m_nHotKey = other.m_nHotKey;
  m_strIconLocation = other.m_strIconLocation;
  m_nIconIndex = other.m_nIconIndex;
  m_nShowCmd = other.m_nShowCmd;
  m_strWorkingDirectory = other.m_strWorkingDirectory;
  return *this;
}

VXFileSystemLink::SData::~SData() { ::CoTaskMemFree(m_pIDL); }

VXFileSystemLink::VXFileSystemLink(CTZLLogfile* pLog) : m_pLog(pLog) {}

// The tracker writes to m_pLog here too, so the log must outlive this object.
VXFileSystemLink::~VXFileSystemLink() {
  LINK_TRACK(u"~VXFileSystemLink");
  m_pPersistFile = nullptr;
  m_pShellLink = nullptr;
}

bool VXFileSystemLink::Initialize() {
  LINK_TRACK(u"Initialize");
  // The flag is set before the attempt, so creation is tried once per object; after a failure each
  // later call returns false without trying again.
  if (!m_bInitialized) {
    m_bInitialized = true;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<LPVOID*>(&link))) &&
        link) {
      // Attach takes over the reference that CoCreateInstance returned, without adding another.
      m_pShellLink.Attach(link);
      m_pPersistFile = m_pShellLink;  // asks the object for its file interface
    }
  }
  return m_pShellLink && m_pPersistFile;
}

// On false m_Data keeps its former contents.
bool VXFileSystemLink::Create(const SData& data) {
  LINK_TRACK(u"Create");
  if (!Initialize()) return false;
  m_Data = data;
  return true;
}

bool VXFileSystemLink::Load(const CString& strPath) { return InnerLoad(strPath, false, nullptr, 0); }

bool VXFileSystemLink::LoadAndResolve(const CString& strPath, CWnd* pWnd, DWORD nFlags) {
  return InnerLoad(strPath, true, pWnd, nFlags);
}

// Fields are copied one at a time and the first failing getter ends the load, so after false
// m_Data can hold new values in the fields read so far and old ones in the rest.
bool VXFileSystemLink::InnerLoad(const CString& strPath, bool bResolve, CWnd* pWnd, DWORD nFlags) {
  LINK_TRACK(u"InnerLoad");
  try {
    if (!Initialize()) return false;
    const HRESULT hr = m_pPersistFile->Load(strPath, STGM_READ);
    if (FAILED(hr)) {
      if (m_pLog) {
        CString text;
        // The code is printed as bare hex digits: a file that is not found, 0x80070002, appears as
        // 80070002.
        text.Format(u"Failed to load shell link %s with error %0X", strPath.GetString(), static_cast<DWORD>(hr));
        m_pLog->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
      }
      return false;
    }
    // A target that moved is looked for before the fields are read; the
    // outcome does not matter to the load.
    if (bResolve) Resolve(pWnd, nFlags);

    char16_t buffer[MAX_PATH];
    WIN32_FIND_DATAW find{};
    if (FAILED(m_pShellLink->GetPath(buffer, MAX_PATH, &find, SLGP_UNCPRIORITY))) return false;
    m_Data.m_strPath = buffer;
    LPITEMIDLIST pidl = nullptr;
    // The shell allocates this list and the caller owns it. The old one is freed only once the new
    // one has arrived, so a failure here leaves m_pIDL valid.
    if (FAILED(m_pShellLink->GetIDList(&pidl))) return false;
    ::CoTaskMemFree(m_Data.m_pIDL);
    m_Data.m_pIDL = pidl;
    if (FAILED(m_pShellLink->GetWorkingDirectory(buffer, MAX_PATH))) return false;
    m_Data.m_strWorkingDirectory = buffer;
    int icon = 0;
    if (FAILED(m_pShellLink->GetIconLocation(buffer, MAX_PATH, &icon))) return false;
    m_Data.m_strIconLocation = buffer;
    m_Data.m_nIconIndex = icon;
    if (FAILED(m_pShellLink->GetDescription(buffer, MAX_PATH))) return false;
    m_Data.m_strDescription = buffer;
    if (FAILED(m_pShellLink->GetArguments(buffer, MAX_PATH))) return false;
    m_Data.m_strArguments = buffer;
    WORD hotKey = 0;
    if (FAILED(m_pShellLink->GetHotkey(&hotKey))) return false;
    m_Data.m_nHotKey = hotKey;
    int show = 0;
    if (FAILED(m_pShellLink->GetShowCmd(&show))) return false;
    m_Data.m_nShowCmd = show;
    return true;
  } catch (const _com_error& e) {
    if (m_pLog) m_pLog->AddError(static_cast<DWORD>(e.Error()), e.ErrorMessage(), __LINE__, RK_SOURCE_FILE);
  } catch (const CRKException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
  }
  return false;
}

// Works on the link object alone and leaves m_Data as it was; InnerLoad calls it before the
// getters so that they see the resolved target.
bool VXFileSystemLink::Resolve(CWnd*, DWORD nFlags) {
  LINK_TRACK(u"Resolve");
  if (!Initialize()) return false;
  // No window of ours is ever shown by the link object, so none is handed on.
  return SUCCEEDED(m_pShellLink->Resolve(nullptr, nFlags));
}

bool VXFileSystemLink::Save(const CString& strPath) {
  LINK_TRACK(u"Save");
  try {
    if (!Initialize()) return false;
    // A record without an id list is described by its path alone.
    if (m_Data.m_pIDL && FAILED(m_pShellLink->SetIDList(m_Data.m_pIDL))) return false;
    if (FAILED(m_pShellLink->SetPath(m_Data.m_strPath))) return false;
    if (FAILED(m_pShellLink->SetWorkingDirectory(m_Data.m_strWorkingDirectory))) return false;
    if (FAILED(m_pShellLink->SetIconLocation(m_Data.m_strIconLocation, m_Data.m_nIconIndex))) return false;
    if (FAILED(m_pShellLink->SetDescription(m_Data.m_strDescription))) return false;
    if (FAILED(m_pShellLink->SetArguments(m_Data.m_strArguments))) return false;
    // The shell takes a 16-bit key: Ctrl+Alt+K is 0x064B, with K (0x4B) in the low byte and the
    // modifiers (2 + 4) above it. Higher bits are cut off.
    if (FAILED(m_pShellLink->SetHotkey(static_cast<WORD>(m_Data.m_nHotKey & 0xFFFF)))) return false;
    m_pShellLink->SetShowCmd(m_Data.m_nShowCmd);
    // TRUE makes strPath the current file of the link object.
    return SUCCEEDED(m_pPersistFile->Save(strPath, TRUE));
  } catch (const _com_error& e) {
    if (m_pLog) m_pLog->AddError(static_cast<DWORD>(e.Error()), e.ErrorMessage(), __LINE__, RK_SOURCE_FILE);
  } catch (const CRKException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
  }
  return false;
}
