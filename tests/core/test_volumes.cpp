/*
 * Checks which mounted volumes are offered as places for user files and in what order their roots
 * are listed. The first test puts single mounts through the filter; the second passes a whole
 * mount list and a home directory and compares the finished list. Mounts are literal data, so the
 * results don't depend on the machine running them.
 */
#include "volumes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestor;

TEST(DriveList, OnlyVolumesThatHoldUserFiles) {
  struct Case {
    MountedVolume volume;
    bool listed;
  };
  // The file system type alone does not decide: ext4 is listed at /home but not at /boot or on a
  // loop device, and /run/media counts although /run and /run/user do not.
  const Case cases[] = {
      // Pseudo, memory and system mounts.
      {{"/proc", "proc", "proc"}, false},
      {{"/sys", "sysfs", "sysfs"}, false},
      {{"/sys/fs/cgroup", "cgroup2", "cgroup2"}, false},
      {{"/dev", "udev", "devtmpfs"}, false},
      {{"/dev/shm", "tmpfs", "tmpfs"}, false},
      {{"/run", "tmpfs", "tmpfs"}, false},
      {{"/run/user/1000", "tmpfs", "tmpfs"}, false},
      {{"/run/user/1000/gvfs", "gvfsd-fuse", "fuse.gvfsd-fuse"}, false},
      {{"/var/lib/docker/overlay2/abc/merged", "overlay", "overlay"}, false},
      {{"/snap/core22/1033", "/dev/loop3", "squashfs"}, false},
      {{"/boot", "/dev/sda2", "ext4"}, false},
      {{"/boot/efi", "/dev/sda1", "vfat"}, false},
      {{"/var", "/dev/sda5", "btrfs"}, false},
      {{"/tmp", "tmpfs", "tmpfs"}, false},
      {{"/mnt/image", "/dev/loop7", "ext4"}, false},
      {{"/", "/dev/sda3", "ext4"}, false},  // the root is listed anyway, first
      // Other disks, removable media and network shares.
      {{"/data", "/dev/sdb1", "xfs"}, true},
      {{"/home", "/dev/nvme0n1p4", "ext4"}, true},
      {{"/media/anna/STICK", "/dev/sdc1", "vfat"}, true},
      {{"/run/media/anna/CARD", "/dev/mmcblk0p1", "exfat"}, true},
      {{"/mnt/share", "server:/export", "nfs4"}, true},
      {{"/mnt/office", "//host/share", "cifs"}, true},
      {{"/home/anna/remote", "anna@host:", "fuse.sshfs"}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HoldsUserFiles(c.volume), c.listed) << c.volume.root << " " << c.volume.type;
}

TEST(DriveList, RootHomeThenVolumesInNameOrder) {
  const std::vector<MountedVolume> volumes = {
      {"/proc", "proc", "proc"},
      {"/", "overlay", "overlay"},
      {"/mnt/share", "server:/export", "nfs"},
      {"/data", "/dev/sdb1", "ext4"},
      {"/data", "/dev/sdb1", "ext4"},  // mounted twice
      {"/home/anna", "/dev/sdc1", "ext4"},
  };
  // /proc is dropped, /data appears once, and /home/anna keeps its place as home without a second
  // entry as a volume. /data precedes /mnt/share although it was mounted later in the input.
  EXPECT_EQ(DriveRoots(volumes, "/home/anna"),
            (std::vector<std::string>{"/", "/home/anna", "/data", "/mnt/share"}));
  // With no mounts the root is still listed, and a home equal to it adds no duplicate.
  EXPECT_EQ(DriveRoots({}, "/"), (std::vector<std::string>{"/"}));
}
