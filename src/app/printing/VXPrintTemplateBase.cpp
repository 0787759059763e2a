// VXPrintTemplateBase: the type names and the base's binary block.
#include "src/app/printing/VXPrintTemplateBase.h"

#include "base/RKFile.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// Maps type ids to their names through one table, and writes and reads the version word that opens
// an object's binary form. GetObjectTypeName asks the virtual GetObjectType for the id and passes
// it to the static ObjectTypeName, which also serves callers that hold an id and no object. The
// container classes run Store and Load here before their own blocks, so both must move the stream
// by the same amount.
struct TemplateBaseTypeName {
  int type;
  const char16_t* stringId;
  const char16_t* internalName;
};
constexpr TemplateBaseTypeName kTemplateBaseTypeNames[] = {
    {VXPrintTemplateBase::eObjectBase, u"IDS_VXPRINTUI_OBJECTNAME_BASE", u"base"},
    {VXPrintTemplateBase::eObjectPage, u"IDS_VXPRINTUI_OBJECTNAME_PAGE", u"page"},
    // The document's internal name has always been this one; stored names rely on it.
    {VXPrintTemplateBase::eObjectDocument, u"IDS_VXPRINTUI_OBJECTNAME_DOCUMENT", u"container_base"},
    {VXPrintTemplateBase::eObjectContainer, u"IDS_VXPRINTUI_OBJECTNAME_CONTAINER", u"container"},
    {VXPrintTemplateBase::eObjectContainerFile, u"IDS_VXPRINTUI_OBJECTNAME_CONTAINER_FILE", u"container.file"},
    {VXPrintTemplateBase::eObjectContainerText, u"IDS_VXPRINTUI_OBJECTNAME_CONTAINER_TEXT", u"container.text"},
    {VXPrintTemplateBase::eObjectContainerRect, u"IDS_VXPRINTUI_OBJECTNAME_CONTAINER_RECT", u"container.rect"},
    {VXPrintTemplateBase::eObjectContainerImage, u"IDS_VXPRINTUI_OBJECTNAME_CONTAINER_IMAGE", u"container.image"},
    {VXPrintTemplateBase::eObjectContainerGraphic, u"IDS_VXPRINTUI_OBJECTNAME_CONTAINER_GRAPHIC",
     u"container.graphic"},
    {VXPrintTemplateBase::eObjectContainerQR, u"IDS_VXPRINTUI_OBJECTNAME_CONTAINER_QRCODE", u"container.qrcode"},
};

// The WORD type fixes the two bytes in the stream; Load reads into a WORD as well, and changing
// one alone would shift every field after it.
constexpr WORD kTemplateBaseVersion = 1;

}  // namespace

CString VXPrintTemplateBase::ObjectTypeName(int type, bool localised) {
  for (const TemplateBaseTypeName& name : kTemplateBaseTypeNames) {
    if (name.type != type) continue;
    // Id 1100 gives "container.file" unlocalised; an id without a row, such as 150, leaves the
    // loop and gives the empty string.
    return localised ? CRKResManager::Instance()->GetString(name.stringId) : CString(name.internalName);
  }
  return CString();
}

CString VXPrintTemplateBase::GetObjectTypeName(bool localised) const {
  return ObjectTypeName(GetObjectType(), localised);
}

bool VXPrintTemplateBase::Store(CRKFile& file) const {
  file << kTemplateBaseVersion;
  return true;
}

bool VXPrintTemplateBase::Load(CRKFile& file) {
  WORD version = 0;
  // The read only moves the stream on to the derived class's block; the value decides nothing.
  file >> version;
  return true;
}
