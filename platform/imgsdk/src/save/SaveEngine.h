#pragma once
// The codec engine as the savers need it: started once per process, and the
// one untrusted saver the SDK uses (ImageMagick's, for PSD) allowed by name.
namespace plat::img::save {

// False when libvips cannot start.
bool EnsureSaveEngine();

}  // namespace plat::img::save
