# Sourced by the page-text benchmarks: installs the Debian documentation packages whose pages
# bench/page_text_pages.txt lists, and Chromium. They serve the benchmarks only, so they are
# installed here and not with the program's packages.
page_text_packages=(python3.11-doc sphinx-doc python-requests-doc libfmt-doc docutils-doc
                    doxygen-doc libjsoncpp-doc junit4-doc bash-doc nettle-dev nodejs valgrind
                    libxslt1-dev)

install_page_text_packages() {
    local missing=()
    for package in "${page_text_packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    local sudo_cmd=()
    [[ "$(id -u)" == 0 ]] || sudo_cmd=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
