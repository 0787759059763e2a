#pragma once
// Checks a value a user typed for a tag against the tag's data type before
// it is stored: numbers must look like numbers, dates like dates, and texts
// must fit the tag's length limit.
#include "engine/RKEngineExport.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API CTagValidator {
 public:
  // The store is not owned; its value separator splits list values.
  explicit CTagValidator(VXMetabase* metabase);
  CTagValidator(const CTagValidator& other);
  CTagValidator& operator=(const CTagValidator& other);
  virtual ~CTagValidator();

  // The id of a named validator ("ETDateTime" is 1), without regard to
  // case; 0 for an unknown name.
  static WORD GetValidatorID(LPCWSTR name);

  // By the tag's data type; an unknown type rejects every value, and so
  // does a check that throws.
  virtual bool Validate(const CString& value, const VXMetabase::STag& tag) const;

 protected:
  // The count is the longest text allowed (0 or less: no limit); for a
  // list tag each part between the store's value separators counts alone.
  bool ValidateString(const CString& value, const VXMetabase::STag& tag) const;
  // T, F, 1, 0, Y or N, in any case, with white space around.
  bool ValidateBool(const CString& value, const VXMetabase::STag& tag) const;
  // Digits, tabs, spaces and "+", and "-" unless unsigned; empty is valid.
  bool ValidateInt(const CString& value, const VXMetabase::STag& tag, bool isUnsigned) const;
  // As an integer, and also ",", "." and the exponent mark "E".
  bool ValidateFloat(const CString& value, const VXMetabase::STag& tag, bool isUnsigned) const;
  bool ValidateRational(const CString& value, const VXMetabase::STag& tag, bool isUnsigned) const;
  // What the free-text parsers of the user's locale read.
  bool ValidateDate(const CString& value, const VXMetabase::STag& tag) const;
  bool ValidateTime(const CString& value, const VXMetabase::STag& tag) const;
  bool ValidateDateTime(const CString& value, const VXMetabase::STag& tag) const;

 private:
  VXMetabase* m_metabase;
};
