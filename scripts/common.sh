# Shared helpers for ./run and ./test. Sourced, not executed.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# A second checkout can run its tests beside this one on another port.
fixture_port=${INKVOYAGE_FIXTURE_PORT:-$(node --input-type=module \
  -e "import { DEFAULT_PORT } from '$repo_root/e2e/site/port.mjs'; console.log(DEFAULT_PORT)")}
fixture_url="https://127.0.0.1:${fixture_port}/"
http_test_port=${INKVOYAGE_HTTP_TEST_PORT:-18453}

configure_and_build() { # build_dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$repo_root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}

# Runs a command with an X display: the current one, or a private Xvfb.
with_display() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1600x1000x24" "$@"; fi
}
