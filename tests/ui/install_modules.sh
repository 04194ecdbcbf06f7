#!/usr/bin/env bash
# Installs the test's node modules (playwright-core, as package-lock.json pins it) into the build
# tree, once. Exit 77 (skipped) only when node or npm cannot be found.
set -euo pipefail
source_dir="$1"
build_dir="$2"
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "SKIP: node and npm are needed for the browser test of insignias ui (./run deps installs them)"
  exit 77
fi
if [ -f "$build_dir/node_modules/playwright-core/package.json" ] &&
   cmp -s "$source_dir/package-lock.json" "$build_dir/package-lock.json"; then
  echo "node modules present in $build_dir"
  exit 0
fi
mkdir -p "$build_dir"
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$build_dir/"
cd "$build_dir"
npm ci --no-audit --no-fund --loglevel=error
