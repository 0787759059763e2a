#pragma once
// The codec engine as the savers need it: started once per process.
namespace plat::img::save {

// False when libvips cannot start.
bool EnsureSaveEngine();

}  // namespace plat::img::save
