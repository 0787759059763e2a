#pragma once
// VXPrintTemplateBase: the common base of every object of a print template
// (the document, its pages, the containers on them). Template objects are
// held by std::shared_ptr; a container holds its page and a page its
// document only weakly (VXPrintTemplateContainer.h), so dropping the last
// outside reference to the document frees the whole tree.
//
// Binary form: each class writes its own block after its base's, the base a
// 16-bit version word 1 (read back and not checked). A container's Store and
// Load answer true and let the stream's exceptions (CRKException) pass to
// the caller; the readers of outside data catch them and answer false:
// VXPrintTemplateContainer::Create, and the Load of a page and of a document
// (which leave the object reset).
//
// Objects of one template are used from one thread at a time.
#include <memory>

#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class VXPrintTemplateBase : public CObject {
 public:
  // The type ids: what GetObjectType answers and what the binary form of a
  // container names its class by.
  enum EObjectType : int {
    eObjectBase = 100,
    eObjectPage = 200,
    eObjectDocument = 300,
    eObjectContainer = 1000,
    eObjectContainerFile = 1100,
    eObjectContainerText = 1200,
    eObjectContainerRect = 1300,
    eObjectContainerImage = 2000,
    eObjectContainerGraphic = 2100,
    eObjectContainerQR = 2200,
  };

  ~VXPrintTemplateBase() override = default;

  virtual int GetObjectType() const = 0;
  // The localised name of the object's type from the program's resource
  // file, or its internal name ("container.file"); empty for an unknown type.
  virtual CString GetObjectTypeName(bool localised) const;
  // A new object of the same class with the same settings.
  virtual std::shared_ptr<VXPrintTemplateBase> Clone() const = 0;
  // Resets the class's own data; the base has none.
  virtual void Reset() {}
  virtual bool Store(CRKFile& file) const;
  virtual bool Load(CRKFile& file);

  // The names of a type id: GetObjectTypeName for a type.
  static CString ObjectTypeName(int type, bool localised);

 protected:
  VXPrintTemplateBase() = default;
  VXPrintTemplateBase(const VXPrintTemplateBase&) = default;
  VXPrintTemplateBase& operator=(const VXPrintTemplateBase&) = default;
};
