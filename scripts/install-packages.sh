#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: when every package is already installed, apt is not asked at all.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format
  # the fuzz build: clang 19 (libstdc++'s <expected> needs its concepts level) and libFuzzer
  clang-19 libclang-rt-19-dev
  # native host
  libgtk-3-dev libwebkit2gtk-4.1-dev libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # devstack
  libboost1.81-dev libsqlite3-dev libqrencode-dev libsodium-dev
  # running and end-to-end tests without a display
  xvfb xauth webkit2gtk-driver dbus-x11 imagemagick curl x11-utils xclip xdotool
  # the interface is Chinese: a CJK font; Liberation stands in for Helvetica and Arial
  fonts-wqy-zenhei fonts-liberation
  # page build
  nodejs
  # package checks: Debian's package checker, the desktop-entry and AppStream validators,
  # and the manual-page formatter that lintian runs
  lintian desktop-file-utils appstream man-db
  # benchmarks: a child's own peak memory (/usr/bin/time); libjpeg-turbo's djpeg and cjpeg as
  # the thumbnail baseline; the start-up probe's X libraries; the sqlite3 command line as the
  # message search baseline
  time libjpeg-turbo-progs libx11-dev libxdamage-dev sqlite3
)

export DEBIAN_FRONTEND=noninteractive
if ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi
# dpkg-query prints one status per package it knows ("ii" when installed) and nothing for
# the ones it has never seen, so count the installed ones.
installed=$(dpkg-query -W -f='${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null | grep -c '^ii' || true)
if [ "$installed" -eq "${#packages[@]}" ]; then
  exit 0
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}"
