// CRKPaG: where restoring puts each packet and each recorded folder, and the
// checks that keep a package from elsewhere inside the folders it is meant
// for. A package is a file from another machine and may have been made by
// anyone: every path it names is refused unless it is a plain path (no
// empty, "." or ".." component, no character Windows forbids) that lands
// below the folder its kind allows, with no link at an existing folder below
// that folder nor at the target. The restore itself is in RKPaGRestore.cpp.
#include <algorithm>

#include "base/VXFileSystem.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPaG.h"
#include "win32/FileApi.h"
#include "win32/FolderChain.h"

namespace {

constexpr const char16_t* kPlacesSettingsKey = u"etFileSettingsDB";
constexpr const char16_t* kPlacesDatabaseExtension = u".rkd5";

// The kinds restored into this computer's folder of their key.
constexpr struct {
  ULONGLONG kind;
  const char16_t* key;
} kPlacesFolderKinds[] = {
    {pag::etFolderCache, u"etFolderCache"},     {pag::etFolderConfig, u"etFolderConfig"},
    {pag::etFolderScripts, u"etFolderScripts"}, {pag::etFolderPresets, u"etFolderPresets"},
    {pag::etFolderPrinting, u"etFolderPrinting"}, {pag::etFolderApp, u"etFolderApp"},
    {pag::etFolderUser, u"etFolderUser"},
};

const char16_t* PlacesFolderKey(ULONGLONG kind) {
  for (const auto& entry : kPlacesFolderKinds)
    if (entry.kind == kind) return entry.key;
  return nullptr;
}

CString PlacesFolderForm(CString path) {
  if (!path.IsEmpty()) VXFileSystem::AppendBackslash(path);
  return path;
}

bool PlacesStartsWith(const CString& text, const CString& prefix) {
  return !prefix.IsEmpty() && text.GetLength() >= prefix.GetLength() &&
         text.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

// A name Windows takes as it is: not empty, "." or "..", none of the
// characters it forbids, no trailing dot or space (which it would drop).
bool PlacesIsPlainName(const CString& name) {
  if (name.IsEmpty() || name == u"." || name == u"..") return false;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    if (c < 0x20 || std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) return false;
  }
  const char16_t last = name[name.GetLength() - 1];
  return last != u'.' && last != u' ';
}

// Every backslash-separated component of a relative path is a plain name;
// an empty path has none.
bool PlacesIsPlainPath(const CString& relative) {
  int start = 0;
  while (start <= relative.GetLength() && !relative.IsEmpty()) {
    int end = relative.Find(u'\\', start);
    if (end < 0) end = relative.GetLength();
    if (!PlacesIsPlainName(relative.Mid(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// An absolute path's root ("X:\" or "\\server\share\") and the rest after it.
bool PlacesSplitRoot(const CString& path, CString& rest) {
  int after = -1;
  if (path.GetLength() >= 3 && path[1] == u':' && path[2] == u'\\' &&
      ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'))) {
    after = 3;
  } else if (path.Left(2) == u"\\\\") {
    const int server = path.Find(u'\\', 2);
    const int share = server > 2 ? path.Find(u'\\', server + 1) : -1;
    if (share > server + 1) after = share + 1;
  }
  if (after < 0) return false;
  rest = path.Mid(after);
  return true;
}

// A relative file path into its folders and its name, both plain.
bool PlacesSplitFile(const CString& relative, CString& below, CString& name) {
  if (relative.IsEmpty() || !PlacesIsPlainPath(relative)) return false;
  const int last = relative.ReverseFind(u'\\');
  below = last < 0 ? CString() : relative.Left(last);
  name = relative.Mid(last + 1);
  return true;
}

CString PlacesLookUp(const std::map<CString, CString>& map, const char16_t* key) {
  const auto found = map.find(key);
  return found != map.end() ? PlacesFolderForm(found->second) : CString();
}

}  // namespace

CString CRKPaG::SRestorePlace::Folder() const {
  CString folder = PlacesFolderForm(root);
  if (!below.IsEmpty()) folder += below + u"\\";
  return folder;
}

CString CRKPaG::MapRestoreFolder(const CString& folder) {
  CString restoreRoot;
  {
    std::lock_guard<std::mutex> guard(m_RunSummary.m_lock);
    restoreRoot = m_RunSummary.m_strRestoreRoot;
  }
  SRestorePlace place;
  return PlaceRestoreFolder(folder, restoreRoot, place) ? place.Folder() : CString();
}

bool CRKPaG::PlaceRestoreFolder(const CString& folder, const CString& restoreRoot, SRestorePlace& place) const {
  CString rest;
  if (!PlacesSplitRoot(folder, rest)) return false;
  if ((m_RunSettings.m_dwFlags & pag::eRunRestoreToTargetFolder) != 0) {
    // Only the folder part counts: of a path without a trailing backslash
    // the last component is a name.
    rest = rest.Left(rest.ReverseFind(u'\\') + 1);
    VXFileSystem::RemoveBackslash(rest);
    if (!rest.IsEmpty() && !PlacesIsPlainPath(rest)) return false;
    place = {restoreRoot, rest, CString()};
    return true;
  }
  const CString path = PlacesFolderForm(folder);
  for (const auto& [key, packed] : m_OriginalData.m_FolderMap) {
    const CString packedFolder = PlacesFolderForm(packed);
    if (!PlacesStartsWith(path, packedFolder)) continue;
    const CString local = PlacesLookUp(m_AppFolderMap, key.GetString());
    CString below = path.Mid(packedFolder.GetLength());
    VXFileSystem::RemoveBackslash(below);
    if (local.IsEmpty() || (!below.IsEmpty() && !PlacesIsPlainPath(below))) return false;
    place = {local, below, CString()};
    return true;
  }
  return false;
}

bool CRKPaG::PlaceRestorePacket(const SPacketHeader& packet, const CString& restoreRoot, SRestorePlace& place) const {
  if ((m_RunSettings.m_dwFlags & pag::eRunRestoreToTargetFolder) == 0) return PlaceRecordedPacket(packet, place);
  CString rest;
  place.root = restoreRoot;
  return PlacesSplitRoot(packet.strPath, rest) && PlacesSplitFile(rest, place.below, place.name);
}

bool CRKPaG::PlaceRecordedPacket(const SPacketHeader& packet, SRestorePlace& place) const {
  const CString& path = packet.strPath;
  CString rest, below, name;
  if (!PlacesSplitRoot(path, rest) || !PlacesSplitFile(rest, below, name)) return false;
  if (const char16_t* key = PlacesFolderKey(packet.ullKind)) {
    // Only a leading packed folder is replaced, never one met inside the path.
    const CString packed = PlacesLookUp(m_OriginalData.m_FolderMap, key);
    const CString local = PlacesLookUp(m_AppFolderMap, key);
    if (local.IsEmpty() || !PlacesStartsWith(path, packed)) return false;
    place.root = local;
    return PlacesSplitFile(path.Mid(packed.GetLength()), place.below, place.name);
  }
  switch (packet.ullKind) {
    case pag::etFileSettingsDB:
      place = {PlacesLookUp(m_AppFolderMap, kPlacesSettingsKey), CString(), name};
      return !place.root.IsEmpty();
    case pag::etFileDatabase:
      place = {VXFileSystem::GetPathFromFileName(path), CString(), name};
      return VXFileSystem::GetExtFromFileName(name).CompareNoCase(kPlacesDatabaseExtension) == 0;
    case pag::etFileCompanion:
      return PlaceCompanion(path, place);
    default:
      // Other folders (10), kinds this program never packs, and kinds with
      // an upper half: nothing says where they may go.
      return false;
  }
}

// A companion lies in the folder of one of the package's databases and its
// name begins with that database's name.
bool CRKPaG::PlaceCompanion(const CString& path, SRestorePlace& place) const {
  const CString folder = VXFileSystem::GetPathFromFileName(path);
  const CString name = VXFileSystem::GetNameExtFromFileName(path);
  for (const SPacketHeader& packet : m_package->GetPackets()) {
    if (packet.nType != SPacketHeader::eFile || packet.ullKind != pag::etFileDatabase) continue;
    const CString database = VXFileSystem::GetNameExtFromFileName(packet.strPath);
    if (VXFileSystem::GetPathFromFileName(packet.strPath).CompareNoCase(folder) != 0 ||
        !PlacesStartsWith(name, database))
      continue;
    place = {folder, CString(), name};
    return true;
  }
  return false;
}

// The target by its exact name: a link at another case of it is replaced by
// the restore's rename, never written through. Places in the folder of the
// one before share its opening.
bool CRKPaG::RestorePlaceHoldsNoLink(const SRestorePlace& place, SRestoreChain& last) {
  const CString folder = place.Folder();
  if (last.chain == nullptr || folder.CompareNoCase(last.folder) != 0) {
    last.chain = std::make_unique<plat::FolderChain>();
    last.folder = folder;
    last.result = plat::OpenFolderChainNoLinks(place.root.GetString(), place.below.GetString(), false, last.chain.get());
  }
  if (last.result == ERROR_STOPPED_ON_SYMLINK) return false;
  return last.result != ERROR_SUCCESS || place.name.IsEmpty() || !last.chain->HoldsLink(place.name.GetString());
}

bool CRKPaG::CheckRestorePlaces(const CString& restoreRoot) {
  SRestorePlace place;
  SRestoreChain last;
  for (const SFolderInfo& folder : m_OriginalData.m_Folders) {
    if (PlaceRestoreFolder(folder.m_strPath, restoreRoot, place) && RestorePlaceHoldsNoLink(place, last)) continue;
    RefuseRestorePath(folder.m_strPath);
    return false;
  }
  for (const SPacketHeader& packet : m_package->GetPackets()) {
    if (packet.nType != SPacketHeader::eFile) continue;
    if (PlaceRestorePacket(packet, restoreRoot, place) && RestorePlaceHoldsNoLink(place, last)) continue;
    RefuseRestorePath(packet.strPath);
    return false;
  }
  return true;
}

void CRKPaG::RefuseRestorePath(const CString& path) {
  CString line;
  line.Format(u"Error: Refused packet path %s.", path.GetString());
  WriteProtocolLine(line);
  SetFailure(u"VXR_ERRMSG_FRM_EXTRACTFILEFAILED", &path);
}
