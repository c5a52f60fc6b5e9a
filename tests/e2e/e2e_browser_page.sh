#!/usr/bin/env bash
# How the browser-source page draws strips and both alignments, in headless chromium
# (tests/e2e/browser/page_render_test.mjs) against the page's own files; no program, no X.
# Usage: e2e_browser_page.sh OUTPUT_DIR
set -euo pipefail
out="$1"
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

command -v chromium >/dev/null || fail "chromium is missing (scripts/install-deps.sh installs it)"
command -v npm >/dev/null || fail "npm is missing (scripts/install-deps.sh installs it)"
rm -rf "${out}"
mkdir -p "${out}/node"
# playwright-core as locked, installed beside the output rather than in the source tree.
cp "${here}/browser/package.json" "${here}/browser/package-lock.json" \
    "${here}/browser/page_render_test.mjs" "${out}/node/"
(cd "${out}/node" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) || fail "npm ci failed"
node "${out}/node/page_render_test.mjs" "${here}/../../pagefeed/page" "$out"
