# Shared by the scripts: installs what is missing and knows the build folders.
# shellcheck shell=bash

SIGNALO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc)}
# Compiles are cached by path relative to the checkout, so another clone of the tree (CI's)
# reuses them.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$SIGNALO_ROOT}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

# Installs the Debian packages named that are not installed yet.
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The program's standard dialogs speak German or English through qt6-translations-l10n; its own
# English texts are collected and compiled by lupdate and lrelease (qt6-l10n-tools, with their
# CMake functions in qt6-tools-dev); its window font is
# DejaVu Sans Condensed where installed. The install test checks the desktop entry with
# desktop-file-validate (desktop-file-utils); cpack's Debian package looks up the libraries'
# packages with dpkg-shlibdeps (dpkg-dev). The network port tests start a mosquitto broker and
# ser2net of their own on 127.0.0.1.
BUILD_PACKAGES=(cmake ninja-build ccache g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev libqcustomplot-dev libserialport-dev libsimdjson-dev libmosquitto-dev qt6-translations-l10n
    qt6-l10n-tools qt6-tools-dev fonts-dejavu-core fonts-dejavu-extra desktop-file-utils dpkg-dev mosquitto
    ser2net)
SANITIZER_PACKAGES=(clang libclang-rt-14-dev)
# The fuzz targets build the engine alone with clang; the ports need the serial and MQTT libraries.
FUZZ_PACKAGES=(cmake ninja-build pkg-config libserialport-dev libmosquitto-dev libsimdjson-dev clang
    libclang-rt-14-dev)

# configure <dir> <cmake args...>
# Configures quietly; when configuring fails, its whole output is shown.
configure() {
    local dir=$1
    shift
    mkdir -p "$dir"
    local log="$dir/configure.log"
    if ! cmake -S "$SIGNALO_ROOT" -B "$dir" -G Ninja "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "Configuring $dir failed (output above, also in $log)." >&2
        return 1
    fi
}

# build <dir> [targets...]: builds everything or the targets named, showing the compiler's output.
build() {
    local dir=$1
    shift
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    if ! cmake --build "$dir" -j "$JOBS" "${targets[@]}"; then
        echo "Building $dir failed (output above)." >&2
        return 1
    fi
}

# configure_and_build <dir> <cmake args...>
configure_and_build() {
    configure "$@"
    build "$1"
}
