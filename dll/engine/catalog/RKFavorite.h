#pragma once
// Favourites: the user's shortcuts to categories, folders, collections,
// scripts, programs, templates and presets, grouped into named sets. Both
// are kept as streams that older versions of the program must still read.
//
// Favourite stream: word version (2), text id, int kind, texts name and
// description, dwords flags, icon, background colour, text colour, the id
// list, the name list, four words of the two hot keys (key, modifiers),
// then from version 2 the two extra texts.
// Set stream: word version (1), dwords id, flags, count, the favourites.
#include <vector>

#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class RKENGINE_API CRKFavorite {
 public:
  enum EType : int {
    eTypeNone = 0,
    eTypeGroup = 10,  // with more than one id it assigns several categories
    eTypeFolder = 20,
    eTypeScript = 30,
    eTypeCollection = 40,
    eTypeApplication = 50,  // the program's path is the first name
    eTypeMDTemplate = 100,
    eTypeRenamerPreset = 300,
    eTypeImportExport = 400,
    eTypePrintTemplate = 500,
  };
  // Bits of SData::Flags.
  enum : DWORD {
    eFlagBackColor = 0x01,
    eFlagIcon = 0x02,
    eFlagTextColor = 0x08,
    eFlagFill = 0x10,
  };
  static constexpr WORD kVersion = 2;

  struct RKENGINE_API SData {
    CString ID;  // GUID text
    EType Type = eTypeNone;
    CString Name;
    CString Description;
    DWORD Flags = 0;
    int Icon = 0;
    DWORD BackColor = 0xFFFFFF;  // RGB
    DWORD TextColor = 0;         // RGB
    std::vector<UINT> IDs;
    std::vector<CString> Names;
    WORD HotKey1 = 0;
    WORD HotKeyModifiers1 = 0;
    WORD HotKey2 = 0;
    WORD HotKeyModifiers2 = 0;
    CString Extra1;  // from version 2
    CString Extra2;  // from version 2

    void Reset() { *this = SData(); }
  };

  // A new favourite has a new GUID, upper case and without braces.
  CRKFavorite();
  CRKFavorite(const CRKFavorite& other) = default;
  CRKFavorite& operator=(const CRKFavorite& other) = default;
  virtual ~CRKFavorite();

  virtual void Store(CRKFile* file) const;
  // A stream cut short throws the stream's CRKException and leaves the
  // favourite as it was; a version-1 stream gives empty extra texts.
  virtual void Load(CRKFile* file);
  // Ids or names refer to something, or the kind needs no reference (5).
  virtual bool IsValid() const;

  SData& Data() { return m_data; }
  const SData& Data() const { return m_data; }

 private:
  SData m_data;
};

class RKENGINE_API CRKFavoriteSet {
 public:
  // Bits of Flags.
  enum : UINT {
    eFlagSystem = 0x1,
    eFlagFolderLRU = 0x400,  // the recently used folders
    eFlagGroupLRU = 0x800,   // the recently used categories
  };
  static constexpr WORD kVersion = 1;

  CRKFavoriteSet() = default;
  CRKFavoriteSet(const CRKFavoriteSet& other) = default;
  CRKFavoriteSet& operator=(const CRKFavoriteSet& other) = default;
  virtual ~CRKFavoriteSet();

  // Drops the id (when not 0) and the names equal to a listed name
  // (ignoring case) from the favourites of the kind, then every favourite
  // left without references. True when a reference was dropped.
  virtual bool RemoveReferences(CRKFavorite::EType type, UINT id, const std::vector<CString>* names = nullptr);
  virtual void Store(CRKFile* file) const;
  // Replaces the favourites; a stream cut short throws the stream's
  // CRKException and leaves the set as it was.
  virtual void Load(CRKFile* file);

  UINT Oid() const { return m_oid; }
  UINT& Oid() { return m_oid; }
  UINT Flags() const { return m_flags; }
  UINT& Flags() { return m_flags; }
  // Kept in the set's table row, not in its stream.
  const CString& Name() const { return m_name; }
  CString& Name() { return m_name; }
  const std::vector<CRKFavorite>& Favorites() const { return m_favorites; }
  std::vector<CRKFavorite>& Favorites() { return m_favorites; }

  bool IsSystem() const { return (m_flags & eFlagSystem) != 0; }
  bool IsFolderLRU() const { return (m_flags & eFlagFolderLRU) != 0; }
  bool IsGroupLRU() const { return (m_flags & eFlagGroupLRU) != 0; }

 private:
  UINT m_oid = 0;
  UINT m_flags = 0;
  CString m_name;
  std::vector<CRKFavorite> m_favorites;
};
