#pragma once
// CRKTaskGeoLocations: the database's list of named places replaced as one
// undoable step. The geo map window makes one, hands it the edited list and
// gives it to the task manager when the list was stored:
//
//   auto* task = new CRKTaskGeoLocations;
//   if (task->SetLocations(places, 0)) manager->Add(task); else delete task;
//
// Before storing, the task keeps the list as the geo-location manager
// returns it (sorted); Undo stores that list back in that order.
//
// Everything runs on the user-interface thread.
//
// Error rule: an operation answers false, logged (source RKTasksGeoLocations),
// when the store fails or an exception ends it; after a failed SetLocations
// the task stays not undoable.
#include <vector>

#include "engine/places/RKGeoLocation.h"
#include "src/app/tasks/RKTaskBase.h"

class CRKTaskGeoLocations : public CRKTaskBase {
 public:
  CRKTaskGeoLocations();
  ~CRKTaskGeoLocations() override;

  // The user value travels with the engine's change event (10000, 1000).
  virtual bool SetLocations(const std::vector<CRKGeoLocation>& locations, ULONG nUserValue);
  bool Undo() override;

  // 1 once the new list was stored.
  int State() const { return m_nState; }
  const std::vector<CRKGeoLocation>& PreviousLocations() const { return m_previous; }

 private:
  int m_nState = 0;
  std::vector<CRKGeoLocation> m_previous;
};
