#pragma once
// Owning handles of LittleCMS profiles and transforms for the Lab sources.
#include <lcms2.h>

#include <memory>

namespace plat::img::lab {

struct ProfileClose {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDelete {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileClose>;
using Transform = std::unique_ptr<void, TransformDelete>;

}  // namespace plat::img::lab
