# Shared helpers for ./run and ./test. Sourced, not executed.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fixture_port=18443
fixture_url="https://127.0.0.1:${fixture_port}/"

configure_and_build() { # build_dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$repo_root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir"
}

# Runs a command with an X display: the current one, or a private Xvfb.
with_display() {
  if [[ -n "${DISPLAY:-}" ]]; then "$@"; else xvfb-run -a -s "-screen 0 1600x1000x24" "$@"; fi
}
