/*
 * Makes a temporary folder and mounts it on the first letter from Z down to D that does not
 * resolve yet and accepts the mount; destruction unmounts it, then deletes the folder.
 */
#include "scratch_drive.h"

#include <stdlib.h>

#include <filesystem>

#include "txfile_host.h"

namespace cli {

ScratchDrive::ScratchDrive() {
    if (!mkdtemp(dir_)) return;
    made_ = true;
    for (char l = 'Z'; l >= 'D' && !letter_; --l) {
        char root[4] = {l, ':', '\\', 0}, host[4096];
        if (txfile_host_resolve(root, host, sizeof host) != 0 && txfile_host_mount(l, dir_) == 0)
            letter_ = l;
    }
}

ScratchDrive::~ScratchDrive() {
    if (letter_) txfile_host_unmount(letter_);
    std::error_code ec;
    if (made_) std::filesystem::remove_all(dir_, ec);
}

}  // namespace cli
