#pragma once
// The protocol of CRKTaskFile (RKTasksFile.h), shared by the sources that
// hold its parts: the engine's file-operation protocol, whose entries the
// undo reads back.
#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "src/app/tasks/RKTasksFile.h"

struct CRKTaskFile::SProtocol {
  CRKEngine5::CRKEngine5FileOpProtocol protocol;
};
