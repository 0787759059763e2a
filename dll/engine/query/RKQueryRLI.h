#pragma once
// The filters on what the system keeps about a file beside its record:
// ratings, labels, bookmarks, protection, flags, colour dots and pins (all
// through the system collections), the file states (rejected, pending
// write-back, version, master, stacked, buddy, off-line, read-only), and the
// version chains of the files a query starts from. The simple rating and
// label filters are kept for callers of the library; no query creates them.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKQueryRLI : public CRKQueryBase {
 public:
  // Entry types; the comment names the group each belongs to.
  enum EItemType : int {
    eItemRating = 1,        // rating: the value 1 to 5
    eItemRatingNone = 2,    // rating
    eItemRatingReject = 3,  // rating
    eItemFlagOn = 10,       // flag
    eItemFlagOff = 20,
    eItemFlagNone = 30,
    eItemDotRed = 100,  // colour dot
    eItemDotGreen = 110,
    eItemDotBlue = 120,
    eItemDotNone = 130,
    eItemPinRed = 200,  // pin
    eItemPinGreen = 210,
    eItemPinBlue = 220,
    eItemPinNone = 230,
    eItemBookmark = 300,       // bookmark
    eItemNoBookmark = 310,     // bookmark: the scope without the bookmarks
    eItemProtected = 350,      // protection
    eItemNotProtected = 360,   // protection: the scope without the protected files
    eItemLabel = 1000,         // label: the text; empty is "no label"
  };
  enum : DWORD { eFlagAll = 1, eFlagInvert = 4 };

  struct RKENGINE_API SItem {
    int Type = 0;
    double Value = 0.0;
    CString Text;
    SItem() = default;
    SItem(int type, double value, const CString& text = CString()) : Type(type), Value(value), Text(text) {}
    bool operator==(const SItem& other) const {
      return Type == other.Type && Value == other.Value && Text == other.Text;
    }
  };
  struct RKENGINE_API SParams {
    DWORD Flags = eFlagAll;
    std::vector<SItem> Items;
    // The entries compared in sorted order: their order carries no meaning.
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryRLI(CRKQuery* query);
  CRKQueryRLI(CRKQuery* query, const SParams& params);
  CRKQueryRLI(const CRKQueryRLI& other);
  CRKQueryRLI& operator=(const CRKQueryRLI& other);
  ~CRKQueryRLI() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

class RKENGINE_API CRKQueryAttr : public CRKQueryBase {
 public:
  struct RKENGINE_API SParams {
    bool Buddies = false;
    bool Offline = false;
    bool ReadOnly = false;  // not stored
    bool Versions = false;
    bool StackElements = false;
    bool Rejected = false;
    bool Match = false;  // set: keep the files in the chosen states; clear: drop them
    bool PendingWB = false;
    bool Masters = false;
    bool NotStacked = false;  // not stored
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryAttr(CRKQuery* query);
  CRKQueryAttr(CRKQuery* query, const SParams& params);
  CRKQueryAttr(const CRKQueryAttr& other);
  CRKQueryAttr& operator=(const CRKQueryAttr& other);
  ~CRKQueryAttr() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

class RKENGINE_API CRKQueryVersions : public CRKQueryBase {
 public:
  // Bit 0: automatic versions lead to their masters too, not only manual ones.
  enum : DWORD { eFlagAutomatic = 1 };
  struct RKENGINE_API SParams {
    DWORD Flags = eFlagAutomatic;
    int RelationType = 0;  // stored and compared only
    std::vector<UINT> Definitions;  // empty: every definition
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryVersions(CRKQuery* query);
  CRKQueryVersions(CRKQuery* query, const SParams& params);
  CRKQueryVersions(const CRKQueryVersions& other);
  CRKQueryVersions& operator=(const CRKQueryVersions& other);
  ~CRKQueryVersions() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool RequiresOriginals() const override { return true; }
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

class RKENGINE_API CRKQueryRating : public CRKQueryBase {
 public:
  enum EMode : int { eModeEqual = 0, eModeGreater = 1, eModeLess = 2, eModeRejected = 3 };
  struct RKENGINE_API SParams {
    int Mode = eModeGreater;
    int Rating = 0;
    bool operator==(const SParams& other) const { return Mode == other.Mode && Rating == other.Rating; }
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryRating(CRKQuery* query);
  CRKQueryRating(CRKQuery* query, const SParams& params);
  CRKQueryRating(const CRKQueryRating& other);
  CRKQueryRating& operator=(const CRKQueryRating& other);
  ~CRKQueryRating() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

class RKENGINE_API CRKQueryLabel : public CRKQueryBase {
 public:
  // Listed: one of the labels; unlisted: a label that is none of them; any:
  // every label; none: no label.
  enum EMode : int { eModeListed = 0, eModeUnlisted = 1, eModeAny = 2, eModeNone = 3 };
  struct RKENGINE_API SParams {
    int Mode = eModeListed;
    std::vector<CString> Labels;
    bool operator==(const SParams& other) const { return Mode == other.Mode && Labels == other.Labels; }
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryLabel(CRKQuery* query);
  CRKQueryLabel(CRKQuery* query, const SParams& params);
  CRKQueryLabel(const CRKQueryLabel& other);
  CRKQueryLabel& operator=(const CRKQueryLabel& other);
  ~CRKQueryLabel() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};
