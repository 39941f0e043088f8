#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
# As root it installs them with apt-get; otherwise it names them and the command to run.
# A second run with everything present installs nothing.
set -euo pipefail

# One package a line.
packages=(
  cmake ninja-build g++ ccache python3
  libgtest-dev libgmock-dev libbenchmark-dev
  openssl
  # the SNMP agent the device-query tests talk to, and its command-line tools
  snmpd snmp
  python3-pil python3-fonttools
  clang libclang-rt-14-dev
  # the formatter whose style .clang-format gives (scripts/check_format.sh)
  clang-format-14
  libjpeg62-turbo-dev
  libpng-dev
  libfreetype-dev fonts-liberation2 fonts-urw-base35 fonts-dejavu-core fonts-ipafont-gothic fonts-ipafont-mincho
  # run-time libraries of the independent PCL XL interpreter the render tests use
  libfontconfig1 libfreetype6 libpng16-16 libexpat1 libbrotli1 zlib1g
)

# One query for the whole list: the packages installed, one a line.
# (dpkg-query fails when any of them is unknown to it: that one is missing then.)
installed=" $({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true; } |
  awk '$1 == "ii" { sub(/:.*/, "", $2); print $2 }' | tr '\n' ' ') "
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: install them with: sudo apt-get update && sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
