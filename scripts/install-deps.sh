#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when some are missing.
set -euo pipefail

packages=(
  cmake g++ make ccache pkg-config locales
  libgtest-dev libgmock-dev
  libboost-dev libboost-date-time-dev libboost-filesystem-dev libboost-system-dev
  libssl-dev
  qtbase5-dev libqt5serialport5-dev libqwt-qt5-dev xvfb xauth fonts-dejavu-core
  libxcb1-dev # bench_startup watches the X server for the main window's map
  qttranslations5-l10n # Qt's own Russian texts: file dialogs, standard buttons, context menus
  libbenchmark-dev
  libxlsxwriter-dev
  python3-openpyxl # the tests read the written workbooks back
)

as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The number-format tests need a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  "${as_root[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
