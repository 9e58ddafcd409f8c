# The set-up shared by the checks that play the game in a real X window: the tools they
# need, a private Xvfb on a display of its own, and the clean-up of it and of the game.
# Source it after `cd` to the repository; it defines `work` (a scratch folder), `game_pid`
# (set it to the game's pid so the clean-up ends the game too), need_tools and start_xvfb.

work="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# need_tools "what did not run" tool... : skip when a tool is missing: a message and exit 77,
# which ctest reports as skipped (SKIP_RETURN_CODE in CMakeLists.txt).
need_tools() {
  local what=$1
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIPPED: $tool is not installed (scripts/bootstrap installs it); $what did not run"
      exit 77
    fi
  done
}

# start_xvfb WxHxDEPTH [Xvfb options...] : start Xvfb, wait for it, point DISPLAY at it.
start_xvfb() {
  local screen=$1
  shift
  Xvfb -displayfd 3 -screen 0 "$screen" "$@" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
  fi
  export DISPLAY=":$(head -1 "$work/display")"
  for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
  export SDL_AUDIODRIVER=dummy
}
