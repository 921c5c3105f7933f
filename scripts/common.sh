# Shared helpers for ./run and ./test. Sourced, not executed.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The Node.js that scripts/install-deps brings when the PATH has none new enough. Once it is there
# it goes first on the PATH, so every script, tier and build step started from here runs on it.
node_tools_dir=$repo_root/build/tools/node
use_tools_node() {
  if [[ -x "$node_tools_dir/bin/node" && ":$PATH:" != *":$node_tools_dir/bin:"* ]]; then
    export PATH="$node_tools_dir/bin:$PATH"
    hash -r
  fi
}
use_tools_node

# install-deps, then its Node.js (if it brought one) for the rest of the calling script.
install_deps() {
  "$repo_root/scripts/install-deps"
  use_tools_node
}

# A second checkout can run its tests beside this one on another port. Read without node: on a
# fresh machine there is none until install-deps has run.
fixture_port=${INKVOYAGE_FIXTURE_PORT:-$(sed -nE 's/^export const DEFAULT_PORT = ([0-9]+);$/\1/p' \
  "$repo_root/e2e/site/port.mjs")}
: "${fixture_port:?scripts/common.sh: no DEFAULT_PORT in e2e/site/port.mjs}"
fixture_url="https://127.0.0.1:${fixture_port}/"
http_test_port=${INKVOYAGE_HTTP_TEST_PORT:-18453}

# With `build_target` set, only that target (and what it needs) is built.
configure_and_build() { # build_dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$repo_root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" ${build_target:+--target "$build_target"}
}

# Runs a command with an X display: the current one, or a private Xvfb.
with_display() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1600x1000x24" "$@"; fi
}
