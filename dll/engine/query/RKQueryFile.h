#pragma once
// The filters that look only at a file's catalogue record: its name or path
// against text patterns or a regular expression, its format, its size in a
// range or similar to the originals' sizes.
#include <vector>

#include "base/VXRegExp.h"
#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKQueryFileName : public CRKQueryBase {
 public:
  struct RKENGINE_API SParams {
    int Mode = eOpContains;  // 10, 20, 30, 40 or 1000; any other matches nothing
    bool Negate = false;
    CString Pattern;
    bool IgnoreExtension = true;
    bool FullPath = false;
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryFileName(CRKQuery* query);
  CRKQueryFileName(CRKQuery* query, const SParams& params);
  CRKQueryFileName(const CRKQueryFileName& other);
  CRKQueryFileName& operator=(const CRKQueryFileName& other);
  ~CRKQueryFileName() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 protected:
  // Both texts upper-cased, then compared by the mode.
  bool Match(const CString& subject, const CString& token) const;
  // all: at least one token and every one matches; else any.
  bool Match(const CString& subject, const std::vector<CString>& tokens, bool all) const;

 private:
  void Compile();

  SParams m_params;
  VXRegExp m_regExp;
};

class RKENGINE_API CRKQueryFileFormat : public CRKQueryBase {
 public:
  struct RKENGINE_API SParams {
    int Mode = 1;  // 0: compared with the originals
    bool Exclude = false;
    std::vector<UINT> Formats;
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryFileFormat(CRKQuery* query);
  CRKQueryFileFormat(CRKQuery* query, const SParams& params);
  CRKQueryFileFormat(const CRKQueryFileFormat& other);
  CRKQueryFileFormat& operator=(const CRKQueryFileFormat& other);
  ~CRKQueryFileFormat() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool RequiresOriginals() const override { return m_params.Mode == 0; }
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};

class RKENGINE_API CRKQueryFileSize : public CRKQueryBase {
 public:
  struct RKENGINE_API SParams {
    int Mode = 1;        // 1: a size range; any other: similar to the originals
    int Tolerance = 10;  // percent; not stored
    ULONGLONG MinSize = 0;       // 0: no lower bound
    ULONGLONG MaxSize = 100000;  // 0: no upper bound
    bool operator==(const SParams& other) const;
    bool operator!=(const SParams& other) const { return !(*this == other); }
  };

  explicit CRKQueryFileSize(CRKQuery* query);
  CRKQueryFileSize(CRKQuery* query, const SParams& params);
  CRKQueryFileSize(const CRKQueryFileSize& other);
  CRKQueryFileSize& operator=(const CRKQueryFileSize& other);
  ~CRKQueryFileSize() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  bool RequiresOriginals() const override { return m_params.Mode == 0; }
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};
