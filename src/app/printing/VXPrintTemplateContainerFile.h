#pragma once
// VXPrintTemplateContainerFile: a container that shows a file of the
// database: a fixed one (FileId) or, with FileId 0, the file of the print
// set that the renderer assigns to it. A new or reset one consumes a file and
// is left out when it has none (SData::Flags 3).
//
// Binary block after the image base's: two version words, Reserved and
// FileId (u32). A copy pasted into a template of another database (its
// SourceDatabaseId differs, case-sensitive, from the page's document's) loses
// its file: FileId and Reserved are 0 after Load. Errors as in
// VXPrintTemplateContainer.h.
#include <memory>

#include "src/app/printing/VXPrintTemplateContainerImageBase.h"

class VXPrintTemplateContainerFile : public VXPrintTemplateContainerImageBase {
 public:
  explicit VXPrintTemplateContainerFile(const std::shared_ptr<VXPrintTemplatePage>& page);
  VXPrintTemplateContainerFile(const VXPrintTemplateContainerFile& other) = default;

  int GetObjectType() const override { return eObjectContainerFile; }
  std::shared_ptr<VXPrintTemplateBase> Clone() const override;
  // Image settings to defaults, consumes-file and auto-suppress set, no file.
  void Reset() override;
  bool Store(CRKFile& file) const override;
  bool Load(CRKFile& file) override;
  // FileId when one is fixed, else RenderFileId.
  DWORD GetFileId() const override { return FileId != 0 ? FileId : Data.RenderFileId; }
  // The Windows path of FileId from the open database's engine; empty for
  // no file, a file the engine does not know, or no engine.
  CString GetContentText() const override;

  DWORD Reserved = 0;  // always 0
  DWORD FileId = 0;    // 0: none fixed
};
