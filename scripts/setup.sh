#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev libgl-dev libfontconfig-dev fonts-liberation \
  libgtest-dev libgmock-dev libbenchmark-dev \
  clang libclang-rt-14-dev \
  poppler-utils xdg-utils binutils locales \
  librsvg2-bin dpkg-dev file desktop-file-utils appstream lintian \
  coinor-libclp-dev coinor-libcbc-dev libgmp-dev
