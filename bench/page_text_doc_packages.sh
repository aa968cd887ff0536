# Sourced by the page-text benchmarks: installs the Debian documentation packages whose pages
# bench/page_text_pages.txt lists, and Chromium. They serve the benchmarks only, so they are
# installed here and not with the program's packages.
page_text_packages=(python3.11-doc sphinx-doc python-requests-doc libfmt-doc docutils-doc
                    doxygen-doc libjsoncpp-doc junit4-doc bash-doc nettle-dev nodejs valgrind
                    libxslt1-dev)

source "$(dirname "${BASH_SOURCE[0]}")/bench_packages.sh"

install_page_text_packages() {
    install_missing_packages "${page_text_packages[@]}" "$@"
}
