#!/usr/bin/env bash
# Installs every Debian package the two builds, their tests and the benchmarks need.
# Safe to run again; needs root (or sudo).
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Wine runs the 32-bit Windows build; its 32-bit loader comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi

$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config git \
  clang clang-format libclang-rt-dev \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  g++-mingw-w64-i686 binutils-mingw-w64-i686 libz-mingw-w64-dev \
  wine wine32:i386 xvfb xauth \
  libsndfile1-dev libkissfft-dev libcairo2-dev libfontconfig-dev fonts-dejavu-core libexpat1-dev zlib1g-dev \
  libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev xdotool openbox \
  sox espeak-ng time strace util-linux \
  parallel slurm-wlm munge openssh-server openssh-client \
  lv2-dev lilv-utils liblilv-dev sordi ladspa-sdk jalv jackd2 x11-utils \
  python3 mandoc groff-base bash-completion dpkg-dev lintian \
  >/dev/null
