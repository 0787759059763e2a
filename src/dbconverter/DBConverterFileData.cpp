// CDBConverter::ProcessThumbnails and ProcessTransforms: per-file data
// carried over through the file map (DBConverter.h).
#include <map>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "src/dbconverter/DBConverter.h"
#include "src/dbconverter/Orvida4Tables.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"

namespace {
constexpr int kFileDataTrackLevel = 5;
constexpr UINT kFileDataThumbStep = 50;
constexpr UINT kFileDataTransformStep = 100;
// Room for 1 MiB, reserved once. The same buffer serves record after record, so a thumbnail up to
// this size causes no new allocation; a larger one makes the buffer grow.
constexpr size_t kFileDataThumbBuffer = 1048576;
constexpr int kFileDataJpegQuality = 85;
constexpr double kFileDataJpegOption = 0.1;
}  // namespace

// Supplies the readable path for warnings. A failed lookup gives an empty string, so the message
// still goes out with the file id and an empty pair of quotes.
CString CDBConverter::FilePathText(UINT fileId) const {
  CRKURI location;
  if (m_engine->GetFileURI(fileId, location) != 10001) return CString();
  return CString(location.WindowsPath().c_str());
}

void CDBConverter::ProcessThumbnails() {
  CTZLogfileMethodTracker track(m_log, kFileDataTrackLevel, u"CDBConverter::ProcessThumbnails", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Converting thumbnails.");
  __int64 count = 0;
  CString error;
  // The count comes before the walk because the progress range has to be announced first. r then
  // takes the result of the walk too, so one failure branch below serves both.
  int r = CountOrvida4Table(*m_source, orvida4::kThumbTable, count, error);
  UINT notFound = 0;
  if (r == 0) {
    WriteLine(Text(u"\t%lu thumbnails in database.", static_cast<UINT>(count)));
    m_counts.thumbnails = static_cast<UINT>(count);
    BeginStep(eStepThumbnails);
    Report(eReportUnits, m_counts.thumbnails);
    Report(eReportPosition, 0);
    SOrvida4Thumb old;
    old.data.reserve(kFileDataThumbBuffer);
    UINT done = 0;
    // The reader checks the announced size against the record's bytes before
    // it grows the buffer: a damaged size costs that record, not the memory.
    r = WalkOrvida4Table(
        *m_source, orvida4::kThumbTable,
        [&](UINT, CRKFile& in) {
          // Returning here passes over the current record and does not by itself end the walk;
          // records still delivered after an abort are left unconverted.
          if (m_abort.load()) return;
          ReadOrvida4Thumb(in, old);
          if (old.data.empty()) return;
          // m_fileMap leads from old file ids to new ones and is filled by AddFiles, so this step
          // has to run after the files were added.
          const auto newId = m_fileMap.find(old.fileId);
          if (newId == m_fileMap.end()) {
            ++notFound;
            return;
          }
          ConvertThumbnail(newId->second, old.data);
          // Counts converted records, so the first report comes at 50 and the next at 100. Records
          // without data or without a mapped file do not move the position.
          if (++done % kFileDataThumbStep == 0) Report(eReportPosition, done);
        },
        *this, error);
  }
  if (r != 0) {
    FailTableLoad(u"Failed to load thumbnails: [%ld] %s", r);
    return;
  }
  if (notFound != 0)
    AddWarning(Text(u"%lu file(s) not found in target database while mapping thumbnails.", notFound));
  WriteStepDuration(start);
}

// Decodes the old thumbnail through the plug-in manager, encodes it again as JPEG and stores it
// under the new file id. A thumbnail that cannot be decoded costs a warning and leaves m_failed
// alone, so the step goes on.
void CDBConverter::ConvertThumbnail(UINT fileId, const std::vector<BYTE>& data) {
  VXPIP image(m_log);
  VXPlugInManager* plugIns = m_engine->PlugInManager();
  if (plugIns == nullptr || !plugIns->ConvertCMPThumbnail(data.data(), static_cast<UINT>(data.size()), &image)) {
    AddWarning(Text(u"Failed to convert thumbnail for file [%lu] '%s'", fileId, FilePathText(fileId).GetString()));
    return;
  }
  if (!image.HasImage()) {
    AddWarning(Text(u"Failed to convert thumbnail image format for file [%lu] '%s'", fileId,
                    FilePathText(fileId).GetString()));
    return;
  }
  image.RemoveMetaData();
  const BYTE bpp = static_cast<BYTE>(image.BPP());
  VXBlob jpeg;
  // The colour depth picks the format: 24 bits per pixel are saved as eFormatJPG, 8 or fewer as
  // eFormatJPG8.
  if (!image.SaveToMemory(jpeg, bpp > 8 ? VXPIP::eFormatJPG : VXPIP::eFormatJPG8, bpp, kFileDataJpegQuality,
                          kFileDataJpegOption, true))
    return;
  CRKThumb thumb(fileId);
  thumb.Create(static_cast<UINT>(image.Width()), static_cast<UINT>(image.Height()), CRKThumb::eFormatJPEG,
               static_cast<UINT>(jpeg.Size()), jpeg.Buffer());
  m_engine->AddThumb(fileId, thumb);
}

// Works like ProcessThumbnails, but here the record's own oid is the old file id, so the lookup in
// m_fileMap uses the oid and not a field of the record.
void CDBConverter::ProcessTransforms() {
  CTZLogfileMethodTracker track(m_log, kFileDataTrackLevel, u"CDBConverter::ProcessTransforms", __LINE__,
                                RK_SOURCE_FILE);
  const COleDateTime start = COleDateTime::GetCurrentTime();
  WriteLine(u"-- Converting file transforms.");
  __int64 count = 0;
  CString error;
  int r = CountOrvida4Table(*m_source, orvida4::kTransformTable, count, error);
  if (r == 0) {
    m_counts.transforms = static_cast<UINT>(count);
    BeginStep(eStepTransforms);
    Report(eReportUnits, m_counts.transforms);
    Report(eReportPosition, 0);
    UINT done = 0;
    r = WalkOrvida4Table(
        *m_source, orvida4::kTransformTable,
        [&](UINT oid, CRKFile& in) {
          if (m_abort.load()) return;
          SOrvida4Transform old;
          ReadOrvida4Transform(in, old);
          if (const auto newId = m_fileMap.find(oid); newId != m_fileMap.end()) {
            CRKFileTransform5 transforms;
            // The items are replayed in their stored order, which matters: a quarter turn followed
            // by a mirror gives another picture than the mirror followed by the turn. An item of
            // another kind is passed over.
            for (const SOrvida4Transform::SItem& item : old.items) {
              if (item.kind == SOrvida4Transform::eRotate)
                transforms.Rotate(static_cast<float>(item.value), false);
              else if (item.kind == SOrvida4Transform::eMirror)
                transforms.Mirror(false);
              else if (item.kind == SOrvida4Transform::eFlip)
                transforms.Flip(false);
            }
            // A file whose record yields no transform is left untouched in the target, instead of
            // being given an empty list.
            if (!transforms.Transforms().empty()) m_engine->SetFileTransforms(newId->second, &transforms, true);
          }
          // Unlike the thumbnail count, this one includes records whose file is not mapped, so the
          // position follows the records read.
          if (++done % kFileDataTransformStep == 0) Report(eReportPosition, done);
        },
        *this, error);
  }
  if (r != 0) {
    FailTableLoad(u"Failed to load file transforms: [%ld] %s", r);
    return;
  }
  WriteStepDuration(start);
}
