#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing.
# Runs apt-get through sudo when not root. Safe to run again.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build
  googletest libgtest-dev libgmock-dev
  libcli11-dev nlohmann-json3-dev libbenchmark-dev
)
if [[ "${1:-}" == "--with-fuzz" ]]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=()
if [[ "$(id -u)" != 0 ]]; then
  sudo=(sudo)
fi
echo "installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
