#include "volumes.h"

#include <algorithm>
#include <string_view>

namespace kestor {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// True when path is dir or lies below it.
bool Within(std::string_view path, std::string_view dir) {
  return path == dir || (StartsWith(path, dir) && path.size() > dir.size() && path[dir.size()] == '/');
}

// Network file systems: their device names a server, not a local device.
bool IsNetworkType(std::string_view type) {
  constexpr std::string_view kNetwork[] = {"nfs",        "nfs4",       "cifs",      "smb3",
                                           "smbfs",      "9p",         "afs",       "ceph",
                                           "glusterfs",  "davfs",      "fuse.sshfs", "fuse.rclone",
                                           "fuse.davfs2", "fuse.glusterfs"};
  return std::find(std::begin(kNetwork), std::end(kNetwork), type) != std::end(kNetwork);
}

// Mount points of the system itself; user media below /run/media are the exception.
bool IsSystemPlace(std::string_view root) {
  if (Within(root, "/run/media")) return false;
  constexpr std::string_view kSystem[] = {"/boot", "/efi", "/proc", "/sys", "/dev", "/run",
                                          "/snap", "/var", "/usr",  "/etc", "/tmp"};
  return std::any_of(std::begin(kSystem), std::end(kSystem),
                     [root](std::string_view dir) { return Within(root, dir); });
}

}  // namespace

bool HoldsUserFiles(const MountedVolume& volume) {
  if (volume.root.empty() || volume.root == "/" || IsSystemPlace(volume.root)) return false;
  if (IsNetworkType(volume.type)) return true;
  // A disk or removable medium: a block device; loop images of packages are no disk.
  if (!StartsWith(volume.device, "/dev/") || StartsWith(volume.device, "/dev/loop")) return false;
  return volume.type != "squashfs" && volume.type != "overlay" && volume.type != "tmpfs";
}

std::vector<std::string> DriveRoots(const std::vector<MountedVolume>& volumes,
                                    const std::string& home) {
  std::vector<std::string> found;
  for (const MountedVolume& volume : volumes)
    if (HoldsUserFiles(volume)) found.push_back(volume.root);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());

  std::vector<std::string> roots{"/"};
  if (!home.empty() && home != "/") roots.push_back(home);
  for (const std::string& root : found)
    if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
  return roots;
}

}  // namespace kestor
