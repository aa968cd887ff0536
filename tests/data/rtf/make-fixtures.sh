#!/bin/sh
# Regenerates the rich text fixtures from our own sources with real writers. Run by hand when
# the sources change; the results are committed, so neither the tests nor CI need the writers.
# Debian packages: libreoffice-writer, pandoc, enscript.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

HOME="$work" libreoffice --headless --infilter="HTML (StarWriter)" \
    --convert-to "rtf:Rich Text Format" --outdir "$work" source.html >/dev/null
mv "$work/source.rtf" libreoffice.rtf
pandoc -s -f html -t rtf -o pandoc.rtf source.html
# source.c is Latin-1 on purpose: enscript writes its bytes as they are.
enscript --quiet --color --highlight=c --language=rtf --encoding=latin1 -o enscript.rtf source.c
