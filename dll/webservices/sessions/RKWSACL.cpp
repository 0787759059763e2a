// The access-list records; their processing belongs to the service object.
#include "webservices/sessions/RKWSACL.h"

void CRKWSACL::SACLSet::Clear() {
  Flags = 0;
  for (CBitVector* set : {&Folders, &Categories, &Collections, &TimelineNodes, &Files}) set->Reset();
}
