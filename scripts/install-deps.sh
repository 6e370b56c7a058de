#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when any
# of them is missing, and the packages named as arguments (`make bench`
# asks for hyperfine and jq this way).
set -euo pipefail
packages=(cmake g++ clang clang-format make libgtest-dev libncurses-dev tmux less libwpd-tools bc time mandoc
          dpkg-dev file lintian
          nlohmann-json3-dev jq python3 parallel cmark-gfm python3-html5lib)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
