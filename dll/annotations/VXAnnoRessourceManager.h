#pragma once
// The catalogue of ready-made annotation content; one per process. It reads
// stickers and shape entries from the ".rkad" catalogue files of a folder,
// keeps the objects the user saved under a name as ".rkau" files of the user
// folder, maps kind identifiers to class ids and kinds, and holds the name
// new layers get.
#include <vector>

#include "annotations/RKAnnoExport.h"
#include "annotations/VXAnnoShapeBase.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

class CRKFile;
class CTZLLogfile;
class IXMLDOMDocument;
class VXAnnoLayer;
class VXAnnoObject;

class RKANNO_API VXAnnoRessourceManager {
 public:
  // Which style values a shape entry gave.
  enum EStyleFlags : DWORD {
    styleFrameColor = 0x01,
    styleFillColor = 0x02,
    styleFrameWidth = 0x04,
    styleTextOutlineColor = 0x08,
    styleTextFillColor = 0x10,
    styleTextOutlineWidth = 0x20,
  };
  struct SSticker {
    CString ID;
    CString Name;
    CString Desc;
    double BaseScale = 1.0;
    bool KeepAspect = false;
    CString File;  // relative to the catalogue folder
  };
  struct SShape {
    DWORD Reserved = 0;
    DWORD StyleFlags = 0;
    CString ID;
    CString Name;
    CString Desc;
    Gdiplus::PointF BaseScale{1.0f, 1.0f};
    CString File;  // the preview picture, relative to the catalogue folder
    Gdiplus::ARGB FrameColor = 0xFF000000;
    Gdiplus::ARGB FillColor = 0xFFFFFFFF;
    float FrameWidth = 1.0f;
    CString InitText;
    CString FontFace;
    int FontSize = 24;
    Gdiplus::ARGB TextOutlineColor = 0xFF000000;
    Gdiplus::ARGB TextFillColor = 0xFF000000;
    float TextOutlineWidth = 1.0f;
  };
  struct SUserObject {
    CString ID;  // new at every store
    CString Name;
    CString Description;
    VXAnnoObject::EClassID ClassID = VXAnnoObject::classNone;
    CString ClassData;
    CString FileName;  // full path of the ".rkau" file
  };

  virtual ~VXAnnoRessourceManager();
  // Created on first use, destroyed when the library is unloaded.
  static VXAnnoRessourceManager& Instance();

  // Creates the user folder when missing and keeps folders, log and language;
  // touches no list. Always true.
  bool Init(CTZLLogfile* log, const CString& ressourceFolder, const CString& userFolder, const CString& langId);
  // Replaces stickers and shapes by the catalogue files of the folder; the
  // error text gets the last file's parse error. False only when the folder
  // could not be listed.
  bool Load(CString& errorText);

  const std::vector<SSticker>& Stickers() const { return m_stickers; }
  const std::vector<SShape>& Shapes() const { return m_shapes; }
  bool GetSticker(const CString& id, SSticker& sticker) const;
  bool GetShape(const CString& id, SShape& shape) const;

  const CString& LangID() const { return m_langId; }
  const CString& RessourceFolder() const { return m_ressourceFolder; }
  const CString& UserFolder() const { return m_userFolder; }
  // "Layer" after construction; by reference, so that the program can replace it.
  CString& DefaultLayerName() { return m_defaultLayerName; }
  const COleDateTime& LastUserObjectUpdate() const { return m_lastUserObjectUpdate; }

  // Kind identifiers (exact, with case) to class ids and kinds; 0 for texts
  // that are none. The class id's first identifier, empty when there is none.
  static VXAnnoObject::EClassID MapStringID(const CString& id);
  static VXAnnoShapeBase::EType MapStringType(const CString& id);
  static CString MapClassIDToString(VXAnnoObject::EClassID classId);

  // A new picture the caller owns, also when it could not be read (its status
  // says why); null only without memory.
  static Gdiplus::Image* LoadImageW(const CString& path);

  // The user objects, sorted by name; read from the user folder on first use.
  const std::vector<SUserObject>& GetUserObjects();
  bool GetUserObject(const CString& id, SUserObject& object);
  bool LoadUserObjects();
  // The object of a ".rkau" file, added to the end of the layer when it
  // loaded. The object stays in the out pointer when its record fails to
  // load (the caller owns it then); null when none could be made.
  bool LoadUserObject(const CString& path, VXAnnoLayer* layer, VXAnnoObject*& object);
  // The name with every character other than letters, digits, blanks, '-'
  // and '_' made '_'; with the full path in the user folder with ".rkau".
  CString GetObjectFileName(const CString& name, bool fullPath) const;
  // Saves the object under the record's name and fills ID, FileName,
  // ClassID and ClassData. An older object of the same file name is replaced
  // only once the new file is whole.
  bool StoreUserObject(SUserObject& record, const VXAnnoObject* object);
  bool DeleteUserObject(const CString& id);

 private:
  VXAnnoRessourceManager();
  bool LoadXML(const CString& path, CString& errorText);
  bool LoadStickers(IXMLDOMDocument* document);
  bool LoadShapes(IXMLDOMDocument* document);
  // The header of an opened ".rkau" file after its signature.
  bool LoadUserObject(CRKFile* file, SUserObject& record);
  void SortUserObjects();

  CTZLLogfile* m_log = nullptr;
  CString m_langId;
  CString m_ressourceFolder;
  CString m_userFolder;
  CString m_defaultLayerName;
  std::vector<SSticker> m_stickers;
  std::vector<SShape> m_shapes;
  std::vector<SUserObject> m_userObjects;
  bool m_userObjectsPending = true;
  COleDateTime m_lastUserObjectUpdate;
};
