/*
 * Writes favourites and sets of them to a stream, reads them back, and removes references to
 * deleted objects. A set stores its own header and count, then lets each favourite write itself,
 * so Store and Load must keep the same field order at both levels. Both loads read into locals
 * first and change the members last.
 */
#include "engine/catalog/RKFavorite.h"

#include <algorithm>

#include "base/RKFile.h"
#include "base/VXGUID.h"

CRKFavorite::CRKFavorite() { VXGUID::GenerateGUID(m_data.ID, false, false); }

CRKFavorite::~CRKFavorite() = default;

void CRKFavorite::Store(CRKFile* file) const {
  const SData& d = m_data;
  *file << kVersion << d.ID << static_cast<int>(d.Type) << d.Name << d.Description;
  *file << d.Flags << d.Icon << d.BackColor << d.TextColor << d.IDs << d.Names;
  *file << d.HotKey1 << d.HotKeyModifiers1 << d.HotKey2 << d.HotKeyModifiers2;
  *file << d.Extra1 << d.Extra2;
}

void CRKFavorite::Load(CRKFile* file) {
  SData d;
  WORD version = 0;
  int type = 0;
  *file >> version >> d.ID >> type >> d.Name >> d.Description;
  *file >> d.Flags >> d.Icon >> d.BackColor >> d.TextColor >> d.IDs >> d.Names;
  *file >> d.HotKey1 >> d.HotKeyModifiers1 >> d.HotKey2 >> d.HotKeyModifiers2;
  // A version 1 favourite ends before these texts; reading them regardless would consume the start
  // of the next favourite in a set.
  if (version >= 2) *file >> d.Extra1 >> d.Extra2;
  d.Type = static_cast<EType>(type);
  // Reached only when every read succeeded; the loaded ID replaces the GUID the constructor
  // generated.
  m_data = std::move(d);
}

bool CRKFavorite::IsValid() const {
  return !m_data.IDs.empty() || !m_data.Names.empty() || m_data.Type == static_cast<EType>(5);
}

CRKFavoriteSet::~CRKFavoriteSet() = default;

bool CRKFavoriteSet::RemoveReferences(CRKFavorite::EType type, UINT id, const std::vector<CString>* names) {
  bool removed = false;
  std::vector<CRKFavorite> kept;
  kept.reserve(m_favorites.size());
  for (CRKFavorite& favorite : m_favorites) {
    CRKFavorite::SData& d = favorite.Data();
    if (d.Type == type) {
      if (id != 0) {
        const size_t before = d.IDs.size();
        d.IDs.erase(std::remove(d.IDs.begin(), d.IDs.end(), id), d.IDs.end());
        removed |= d.IDs.size() != before;
      }
      if (names && !names->empty()) {
        const size_t before = d.Names.size();
        d.Names.erase(std::remove_if(d.Names.begin(), d.Names.end(),
                                     [names](const CString& name) {
                                       return std::any_of(names->begin(), names->end(), [&](const CString& listed) {
                                         return name.CompareNoCase(listed) == 0;
                                       });
                                     }),
                      d.Names.end());
        removed |= d.Names.size() != before;
      }
    }
    // This test covers favourites of the other kinds too, so one that was already without
    // references goes as well, and that alone does not make the result true.
    if (favorite.IsValid()) kept.push_back(std::move(favorite));
  }
  m_favorites = std::move(kept);
  return removed;
}

void CRKFavoriteSet::Store(CRKFile* file) const {
  *file << kVersion << m_oid << m_flags << static_cast<DWORD>(m_favorites.size());
  for (const CRKFavorite& favorite : m_favorites) favorite.Store(file);
}

void CRKFavoriteSet::Load(CRKFile* file) {
  WORD version = 0;
  UINT oid = 0, flags = 0;
  DWORD count = 0;
  *file >> version >> oid >> flags >> count;
  // The count is not trusted for an allocation: each favourite read stops at
  // the stream's end.
  std::vector<CRKFavorite> favorites;
  for (DWORD i = 0; i < count; ++i) {
    CRKFavorite favorite;
    favorite.Load(file);
    favorites.push_back(std::move(favorite));
  }
  // Nothing is assigned until all favourites are read: with a count of 3 and data for 2, the third
  // read throws before this point. The name is left alone.
  m_oid = oid;
  m_flags = flags;
  m_favorites = std::move(favorites);
}
