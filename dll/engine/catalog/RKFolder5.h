#pragma once
// The folder record of the catalogue: the folder's location, the medium it
// lives on, its place in the folder tree, its own files, the file shown for
// it and its display settings.
//
// Stored form (little-endian, as CRKFile writes its values): word 0x0060,
// dword id, word 0x0060 (the reader does not test the words), dword flags,
// double last update, texts medium id, medium serial and comment, the
// location as dword protocol type, byte folder flag and text, dword parent,
// the child and file id lists, dwords thumbnail and icon index, texts
// friendly name and last selection, dwords colour-code settings, text
// colour and back colour.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKDBObject.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class RKENGINE_API CRKFolder5 : public CRKDBObject {
 public:
  // Folder bits of Flags.
  enum : DWORD {
    eFlagPending = 0x1,    // waits for a rescan
    eFlagTextColor = 0x4,  // the text colour is the folder's own
    eFlagBackColor = 0x8,  // the background colour is the folder's own
  };

  struct RKENGINE_API SData {
    DATE LastUpdate = 0;  // last change of the child or file lists, UTC
    CString MediaID;
    CString MediaSerial;  // a decimal or hexadecimal number text
    CString Comment;
    CRKURI URI;
    UINT ParentFolder = 0;
    std::vector<UINT> Children;  // insertion order, no duplicates
    std::vector<UINT> Files;     // insertion order, no duplicates
    UINT Thumbnail = 0;
    int IconIndex = -1;
    CString FriendlyNameText;
    DWORD Flags = 0;
    CString LastSel;
    DWORD ColorCodeSettings = 0;
    COLORREF TextColor = COLORREF(0);
    COLORREF BackColor = COLORREF(0xFFFFFF);
  };

  explicit CRKFolder5(UINT oid = 0);
  CRKFolder5(const CRKURI& uri, UINT oid, UINT parentFolder);
  CRKFolder5(const CRKFolder5& other);
  CRKFolder5& operator=(const CRKFolder5& other);
  ~CRKFolder5() override;

  DATE LastUpdate() const { return m_data.LastUpdate; }
  DATE& LastUpdate() { return m_data.LastUpdate; }
  const CString& MediaID() const { return m_data.MediaID; }
  CString& MediaID() { return m_data.MediaID; }
  const CString& MediaSerial() const { return m_data.MediaSerial; }
  CString& MediaSerial() { return m_data.MediaSerial; }
  const CString& Comment() const { return m_data.Comment; }
  CString& Comment() { return m_data.Comment; }
  const CRKURI& URI() const { return m_data.URI; }
  CRKURI& URI() { return m_data.URI; }
  UINT ParentFolder() const { return m_data.ParentFolder; }
  UINT& ParentFolder() { return m_data.ParentFolder; }
  const std::vector<UINT>& Children() const { return m_data.Children; }
  std::vector<UINT>& Children() { return m_data.Children; }
  // The file list changes only through the members below, so that the
  // record can tell what changed in it (FilesChangesSince).
  const std::vector<UINT>& Files() const { return m_data.Files; }
  UINT Thumbnail() const { return m_data.Thumbnail; }
  UINT& Thumbnail() { return m_data.Thumbnail; }
  int IconIndex() const { return m_data.IconIndex; }
  int& IconIndex() { return m_data.IconIndex; }
  DWORD Flags() const { return m_data.Flags; }
  DWORD& Flags() { return m_data.Flags; }
  const CString& LastSel() const { return m_data.LastSel; }
  CString& LastSel() { return m_data.LastSel; }
  DWORD ColorCodeSettings() const { return m_data.ColorCodeSettings; }
  DWORD& ColorCodeSettings() { return m_data.ColorCodeSettings; }
  COLORREF TextColor() const { return m_data.TextColor; }
  COLORREF& TextColor() { return m_data.TextColor; }
  COLORREF BackColor() const { return m_data.BackColor; }
  COLORREF& BackColor() { return m_data.BackColor; }

  // The medium serial read as a decimal number, cut to its low 32 bits; 0
  // for a text that is no number.
  DWORD MediaSerialDW() const;
  // The medium serial read as an unsigned 32-bit number (0x: hexadecimal, a
  // leading 0: octal) shown as the system shows volume serials, "%X-%X" of
  // its high and low 16 bits; a text that is no number gives "0-0".
  CString MediaSerialWindows() const;
  // The user's name for the folder, else the last element of its location.
  CString FriendlyName() const;
  void SetFriendlyName(const CString& text) { m_data.FriendlyNameText = text; }
  // The user's name alone, empty when none was given.
  const CString& FriendlyNameText() const { return m_data.FriendlyNameText; }

  // The id lists hold each id once. Adding an id already there and removing
  // one that is not change nothing, not even the last-update time; any
  // other change stamps the folder.
  void AddChild(UINT id);
  void RemoveChild(UINT id);
  // The first file added to a folder without thumbnail becomes it; removing
  // the thumbnail makes the first remaining file (or none) the thumbnail.
  void AddFile(UINT id);
  void RemoveFile(UINT id);
  // List changes alone: the thumbnail and the last-update time stay.
  void SetFiles(std::vector<UINT> files);
  void InsertFileAt(size_t at, UINT id);  // at most Files().size()
  void RemoveFileAt(size_t at);           // below Files().size()

  // The file list's state: equal states of one record hold equal lists. A
  // copied, assigned or read record starts a new base, as does a list set
  // whole; the count grows with each file added or taken out.
  struct SFilesState {
    uint64_t base = 0;  // never 0 in a record
    uint64_t changes = 0;
    bool operator==(const SFilesState&) const = default;
  };
  SFilesState FilesState() const { return m_filesState; }
  // Calls each(id, added) for the files added to and taken out of the list
  // since it was in the state, in their order, and returns true; false,
  // calling nothing, when the record does not know them all (another base,
  // too many changes since). Each call changes whether the list names the
  // id.
  template <class Each>
  bool FilesChangesSince(const SFilesState& since, Each&& each) const {
    if (since.base != m_filesState.base || since.changes > m_filesState.changes ||
        m_filesState.changes - since.changes > m_filesKnown)
      return false;
    for (uint64_t change = since.changes; change < m_filesState.changes; ++change) {
      const SFileChange& noted = m_filesLog[change % kFilesLogSize];
      each(noted.id, noted.added);
    }
    return true;
  }
  // LastUpdate := now (UTC).
  void Touch();

  // Locations without the folder flag first, then the texts ignoring case:
  // a strict weak ordering, as CRKURI orders.
  bool operator<(const CRKFolder5& other) const;

 protected:
  const SData& Properties() const { return m_data; }

 private:
  struct SFileChange {
    UINT id = 0;
    bool added = false;
  };
  static constexpr size_t kFilesLogSize = 16;

  void NewFilesBase();
  void NoteFileChange(UINT id, bool added);
  // After a removal of the id: whether the list still names it. A list that
  // names no id twice (as AddFile keeps it) answers without a search.
  bool FilesStillName(UINT id);

  SData m_data;
  SFilesState m_filesState;
  uint64_t m_filesKnown = 0;  // changes in m_filesLog, up to its size
  enum class EFilesRepeat : uint8_t { eUnknown, eNone, eSome };
  EFilesRepeat m_filesRepeat = EFilesRepeat::eNone;  // whether the list names an id twice
  std::array<SFileChange, kFilesLogSize> m_filesLog{};

  friend RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKFolder5& folder);
  friend RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKFolder5& folder);
};

// A record cut short throws the stream's CRKException and leaves the record
// as it was. The protocol type is not read back: it follows from the text.
RKENGINE_API CRKFile& operator<<(CRKFile& file, const CRKFolder5& folder);
RKENGINE_API CRKFile& operator>>(CRKFile& file, CRKFolder5& folder);
