#!/bin/sh
# The JSON report that the built program prints for the example node is
# accepted by Python's JSON parser. Exit 77 (skipped) without python3.
# Usage: check_json_tool.sh TALLY EXAMPLES_DIR
tally=$1
examples=$2
command -v python3 >/dev/null 2>&1 || exit 77
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cp -R "$examples"/. "$dir"/ || exit 1
cd "$dir" || exit 1
"$tally" --json - > out.json || exit 1
python3 -m json.tool out.json > /dev/null
