#pragma once
// The engine's variable context (id 0): the current file of a parser and
// its metadata values, which the parser reads for "File.MD." variables and
// through which it finds the file for "File.AT." variables.
#include <array>
#include <memory>

#include "engine/RKEngineExport.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKVarParser.h"
#include "win32/WinTypes.h"

class VXProperty;

class RKENGINE_API CRKVarParserContextEngine : public CRKVarParserContext {
 public:
  // The property ids of the file variables. The level variables of the two
  // category families follow their first ids: level N at 49 + N (153 + 1 + N
  // for the direct ones), level -N at 99 + N (204 + N).
  enum EVars : int {
    eVarOID = 1,
    eVarLTID = 2,
    eVarNameExt = 3,
    eVarFullName = 4,
    eVarName = 5,
    eVarExt = 6,
    eVarFolder = 7,
    eVarPath = 8,
    eVarFolderFriendlyName = 9,
    eVarFolderDescription = 10,
    eVarFolderMediaSerialNumber = 11,
    eVarFolderMediaLabel = 12,
    eVarSize = 13,
    eVarMegapixel = 14,
    eVarCRC = 15,
    eVarCRCHex = 16,
    eVarModified = 17,
    eVarCreated = 18,
    eVarMetadataImport = 19,
    eVarWidth = 20,
    eVarHeight = 21,
    eVarLongEdge = 22,
    eVarShortEdge = 23,
    eVarBPP = 24,
    eVarAspectRatio = 25,
    eVarPendingUpdate = 26,
    eVarMetadataModified = 27,
    eVarDateTime = 28,
    eVarNameExtS = 31,
    eVarFullNameS = 32,
    eVarNameS = 33,
    eVarExtS = 34,
    eVarFolderS = 35,
    eVarPathS = 36,
    eVarReadOnly = 37,
    eVarOffline = 38,
    eVarClass = 39,
    eVarFormat = 40,
    eVarCacheFileName = 42,
    eVarAdded = 44,
    eVarUpdated = 45,
    eVarCategories = 48,
    eVarCategoriesLevel0 = 49,
    eVarCategoriesLevelMinus0 = 99,
    eVarCategoriesRoot = 149,
    eVarCategoriesLeaf = 150,
    eVarCategoriesDirect = 153,
    eVarCategoriesDirectLevel0 = 154,
    eVarCategoriesDirectLevelMinus0 = 204,
    eVarCategoriesDirectRoot = 254,
    eVarCategoriesDirectLeaf = 255,
    eVarBookmark = 258,
    eVarProtected = 259,
    eVarFlag = 260,
    eVarDot = 261,
    eVarPins = 262,
    eVarLabel = 263,
    eVarRating = 264,
    eVarLabelColor = 265,
    eVarRelations = 268,
    eVarBuddyFiles = 269,
    eVarRelationsIsMaster = 270,
    eVarRelationsIsVersion = 271,
    eVarRelationsStackCount = 272,
    eVarRelationsStackState = 273,
    eVarRelationsColor = 274,
    eVarStackIsTop = 275,
    eVarStackIsElement = 276,
    eVarStackCount = 277,
    eVarStackState = 278,
    eVarStackColor = 279,
    eVarAnnotations = 282,
    eVarAnnotationsSticker = 283,
    eVarAnnotationsShape = 284,
    eVarAnnotationsCallout = 285,
    eVarAnnotationsPolygon = 286,
    eVarAnnotationsRegion = 287,
  };
  // Levels 0 to 49 and -0 to -49 of each category family.
  static constexpr int kCategoryLevels = 50;

  // Registers itself with the parser (id 0); no file yet.
  explicit CRKVarParserContextEngine(CRKVarParser* parser);
  // The handler, the parser and the file; prepared groups and metadata
  // values start empty in the copy.
  CRKVarParserContextEngine(const CRKVarParserContextEngine& other);
  CRKVarParserContextEngine& operator=(const CRKVarParserContextEngine& other);
  ~CRKVarParserContextEngine() override;

  CRKVarParserContext* Clone() const override;
  void Create() override;

  // Makes the file current; its values are prepared when they are first
  // read, or at once (PrepareData) with prepare set. File 0: none.
  void SetFile(UINT fileOid, bool prepare);
  UINT FileOid() const { return m_fileOid; }
  // The current file's metadata values, read once per file; null when they
  // cannot be read (or the context has no engine).
  VXMetabase::CTagValues* GetTagValues();

  // Fills the value of the property's group for the current file: once per
  // file for most groups, at every read for the file's state and short paths.
  void PrepareProperty(VXProperty* property) override;

 protected:
  // No file, nothing prepared, no metadata values.
  void ClearData();
  // The file record's variables; the group counts as prepared even when the
  // record cannot be read.
  void PrepareFileData();
  // The category variables of one family: all categories, or those the file
  // is assigned to directly.
  void PrepareCategoryData(bool direct);
  // The qualified names of the collections below the root that hold the
  // file, into the variable.
  void EnumCollections(UINT fileOid, int rootCollection, int variable);

  // One flag per group of variables already prepared for the current file.
  static constexpr size_t kGroupCount = 8;

  UINT m_fileOid = 0;
  std::array<BYTE, kGroupCount> m_preparedGroups{};
  std::unique_ptr<VXMetabase::CTagValues> m_tagValues;
};
