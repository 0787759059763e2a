// VXPrintTemplateContainerFile: its copy, reset, binary block and file path.
#include "src/app/printing/VXPrintTemplateContainerFile.h"

#include "base/RKFile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"

namespace {
// Ties a container to a fixed file of the database: it sets the flags such a container needs,
// stores the file id and turns it into a path. Load needs the base classes to have read
// SourceDatabaseId before it can judge whether the id belongs to the page's database.
constexpr WORD kContainerFileVersion = 1;
}  // namespace

VXPrintTemplateContainerFile::VXPrintTemplateContainerFile(const std::shared_ptr<VXPrintTemplatePage>& page)
    : VXPrintTemplateContainerImageBase(page) {
  Data.Flags = eFlagConsumesFile | eFlagAutoSuppress;
}

std::shared_ptr<VXPrintTemplateBase> VXPrintTemplateContainerFile::Clone() const {
  return std::make_shared<VXPrintTemplateContainerFile>(*this);
}

void VXPrintTemplateContainerFile::Reset() {
  VXPrintTemplateContainerImageBase::Reset();
  // Or-ing keeps other flags, where the constructor assigns: 16 becomes 19.
  Data.Flags |= eFlagConsumesFile | eFlagAutoSuppress;
  Reserved = 0;
  FileId = 0;
}

bool VXPrintTemplateContainerFile::Store(CRKFile& file) const {
  VXPrintTemplateContainerImageBase::Store(file);
  // The version word goes out twice and Load reads two; dropping one on either side would shift
  // both ids.
  file << kContainerFileVersion << kContainerFileVersion << Reserved << FileId;
  return true;
}

bool VXPrintTemplateContainerFile::Load(CRKFile& file) {
  if (!VXPrintTemplateContainerImageBase::Load(file)) return false;
  WORD version = 0;
  file >> version >> version >> Reserved >> FileId;
  // A file id means a file of one database only.
  if (Data.SourceDatabaseId.Compare(PageDatabaseId()) != 0) {
    // Cleared only after reading, so the stream still stands at the record's end.
    FileId = 0;
    Reserved = 0;
  }
  return true;
}

CString VXPrintTemplateContainerFile::GetContentText() const {
  // Only the fixed id counts; a file assigned through RenderFileId gives no text.
  if (FileId == 0) return CString();
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  if (!engine) return CString();
  CRKURI location;
  if (engine->GetFileURI(FileId, location) != rk::kEngineSuccess) return CString();
  return CString(location.WindowsPath());
}
