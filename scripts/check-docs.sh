#!/usr/bin/env bash
# Checks the documents: the Markdown of docs/, README.md and CONTRIBUTING.md
# (mdl, with the rules of .mdl_style.rb), and that CONTRIBUTING.md's layout
# table has a row for every folder of src/.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
if ! mdl -s .mdl_style.rb docs README.md CONTRIBUTING.md; then
    echo "check-docs: the Markdown above needs mending"
    status=1
fi
for dir in src/*/; do
    name=$(basename "$dir")
    # A row names the folder as `name/` or, for hosts/, its own folders (`hosts/qt`).
    if ! grep -Eq "^\| .*\`$name(/[a-z]*)?\`" CONTRIBUTING.md && ! grep -Eq "^\| .*\`$name/" CONTRIBUTING.md; then
        echo "check-docs: CONTRIBUTING.md has no row for src/$name/"
        status=1
    fi
done
[ "$status" -eq 0 ] && echo "check-docs: the documents are in order"
exit "$status"
