# Sourced by a test that runs one of the README's examples exactly as it stands:
#   source readme_example.sh SOURCE_DIR BIN_DIR NAME   (the block between the README's
#   <!-- NAME:begin --> and <!-- NAME:end --> marks); the example's output is in $out.
# The example's scratch directory (mktemp -d) lands in one of ours, removed at the end.
set -euo pipefail
source_dir=$1
export KORV_BIN=$2
example=$3
cd "$source_dir"
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
script=$(sed -n "/<!-- $example:begin -->/,/<!-- $example:end -->/p" README.md | sed '1d;$d' | sed 's/^    //')
[ -n "$script" ] || { echo "no $example in README.md"; exit 1; }
