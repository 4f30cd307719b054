#!/usr/bin/env bash
# Installs the Debian packages the build needs, if any is missing.
# Runs apt-get through sudo when not root. Safe to run again.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build
  googletest libgtest-dev libgmock-dev
  libcli11-dev nlohmann-json3-dev libbenchmark-dev
  cmark
  # The README's way to debug a case, which its check runs.
  gdb
  linux-libc-dev
)
# linux-libc-dev has the kernel's Landlock header, for confining tool runs.
# --with-clang: clang++ 14 for the `clang` preset.
# --with-fuzz: clang and its sanitizer runtimes for the libFuzzer targets.
# --with-windows: the mingw-w64 cross compiler (posix thread model) and Wine
# for the `windows` preset; GoogleTest is built for it from the sources the
# googletest package installs. Debian's wine64 leaves its program off the
# PATH; the wine package adds the `wine`, `wineboot` and `wineserver` commands.
for option in "$@"; do
  case "$option" in
    --with-clang) packages+=(clang-14) ;;
    --with-fuzz) packages+=(clang-14 libclang-rt-14-dev) ;;
    --with-windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest) ;;
    *)
      echo "usage: deps.sh [--with-clang] [--with-fuzz] [--with-windows]" >&2
      exit 2
      ;;
  esac
done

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
