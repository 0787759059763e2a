#pragma once
// What the annotation task tests share: the tasks' texts (each title its
// own id, the new layer's name "New layer"), the bytes of a container as
// VXAnnoContainer::Store writes them, and the test view that stands in for
// the annotation windows: on application event 43 of this family, for the
// file of its container, it rewinds the task's snapshot and loads the
// container from it.
#include <string>

#include "TasksTestSupport.h"
#include "annotations/VXAnnoContainer.h"
#include "base/RKMemFile.h"
#include "src/app/application/AppEvent.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTasksAnnotations.h"

namespace annotaskstest {

inline std::string Strings() {
  std::string strings = appevents::String("VXR_VIEWER_ANNO_LAYERNAME_NEW", "New layer");
  for (const char* id :
       {"VXR_TASKMAN_ANNOTATIONS_LAYER_EDIT", "VXR_TASKMAN_ANNOTATIONS_LAYER_ADD", "VXR_TASKMAN_ANNOTATIONS_LAYER_RENAME",
        "VXR_TASKMAN_ANNOTATIONS_LAYER_DELETE", "VXR_TASKMAN_ANNOTATIONS_LAYER_ALPHA",
        "VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD", "VXR_TASKMAN_ANNOTATIONS_OBJECT_DUPLICATE",
        "VXR_TASKMAN_ANNOTATIONS_OBJECT_RESET", "VXR_TASKMAN_ANNOTATIONS_OBJECT_DELETE",
        "VXR_TASKMAN_ANNOTATIONS_OBJECT_MOVE", "VXR_TASKMAN_ANNOTATIONS_OBJECT_MODIFY", "VXR_TASKMAN_ANNOTATIONS_OBJECT_TAG",
        "VXR_TASKMAN_ANNOTATIONS_DETECT_FACES", "VXR_TASKMAN_ANNOTATIONS_DELETE_FACES",
        "VXR_TASKMAN_ANNOTATIONS_WRITE_XMP", "VXR_TASKMAN_ANNOTATIONS_READ_XMP",
        "VXR_TASKMAN_ANNOTATIONS_DETECT_FACES_HEADLINE", "VXR_TASKMAN_ANNOTATIONS_DELETE_FACES_HEADLINE",
        "VXR_TASKMAN_ANNOTATIONS_WRITE_XMP_HEADLINE", "VXR_TASKMAN_ANNOTATIONS_READ_XMP_HEADLINE"})
    strings += appevents::String(id, id);
  return strings;
}

inline std::string Messages() {
  return "<msg resid=\"VXR_MSG_ANNOTATIONS_FACES_NOCASCADE\"><m xml:lang=\"x-default\"><cap>No face cascade</cap>"
         "</m></msg>";
}

// Everything Store writes for the container, every layer.
inline std::string Bytes(const VXAnnoContainer& container) {
  CRKMemFile file(false, 4096, 4096);
  if (!container.Store(&file, nullptr)) return "not stored";
  const LONGLONG size = file.GetFileSize();
  std::string bytes(static_cast<size_t>(size), '\0');
  file.Rewind();
  file.Read(bytes.data(), static_cast<UINT>(size));
  return bytes;
}

inline std::string Name(const CRKTaskAnnotations& task) { return plat::ToUtf8(std::u16string(task.Name().GetString())); }

// The stand-in of an annotation window over the container, heard on the frame.
class TestView {
 public:
  TestView(CMainFrame& frame, VXAnnoContainer& container) : frame_(frame), container_(container) {
    frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, [this](const SAppEvent& e) {
      if (e.m_nType != rktask::kAppEventTaskUndone || e.m_strText != rktask::kIdAnnotations) return;
      auto* task = dynamic_cast<CRKTaskAnnotations*>(static_cast<VXTask*>(e.m_pData));
      if (!task || task->GetFileId() != container_.FileOid()) return;
      task->GetSnapshot()->Rewind();
      reloaded = container_.Load(task->GetSnapshot());
      ++heard;
    });
  }
  ~TestView() { frame_.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eFolderTree, nullptr); }
  TestView(const TestView&) = delete;
  TestView& operator=(const TestView&) = delete;

  int heard = 0;
  bool reloaded = false;

 private:
  CMainFrame& frame_;
  VXAnnoContainer& container_;
};

}  // namespace annotaskstest
