// The entries of the file chooser's drive list: where a user keeps files. That is the
// root, the home directory, and the mounted volumes that hold user files: disks and
// removable media (a block device, not a loop image of a package), and network shares.
// Pseudo file systems (proc, sysfs, cgroups, devices), memory file systems (tmpfs),
// container layers (overlay), package images (squashfs, snaps) and the system's own
// mounts (/boot, /var, /run, ...) are left out; removable media under /run/media stay.
#pragma once

#include <string>
#include <vector>

namespace kestor {

struct MountedVolume {
  std::string root;    // where it is mounted, as an absolute clean path
  std::string device;  // what is mounted: "/dev/sdb1", "server:/export", "//host/share"
  std::string type;    // the file system type: "ext4", "nfs4", "cifs", "fuse.sshfs"
};

// True when the volume is one a user keeps files on.
bool HoldsUserFiles(const MountedVolume& volume);

// The drive list: "/" first, then the home directory (when it is not "/"), then the
// roots of the volumes that hold user files, in name order and each once.
std::vector<std::string> DriveRoots(const std::vector<MountedVolume>& volumes,
                                    const std::string& home);

}  // namespace kestor
