# SPDX-License-Identifier: Apache-2.0
# Sourced by the scripts that show windows (the dialog tests of both systems
# and the screenshots):
#   start_virtual_display DIR   # Xvfb of SCREEN_W x SCREEN_H (default
#                               # 1024 x 768), no TCP, its display number and
#                               # log in DIR; waits (bounded) until it is
#                               # ready, exports DISPLAY, unsets
#                               # WAYLAND_DISPLAY and sets virtual_display_pid;
#                               # stops the caller with status 1 when it fails
#   wait_for_end PID            # waits (30 s at most) for a child to end;
#                               # status 1 when it had to be killed
start_virtual_display() {
  local dir=$1
  Xvfb -displayfd 3 -screen 0 "${SCREEN_W:-1024}x${SCREEN_H:-768}x24" -nolisten tcp \
    3>"$dir/display" 2>"$dir/xvfb.log" &
  virtual_display_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
  done
  [ -s "$dir/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$dir/xvfb.log")" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$dir/display")"
  unset WAYLAND_DISPLAY
}

wait_for_end() {
  local pid=$1
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; return 0; }
    sleep 0.1
  done
  kill "$pid" 2>/dev/null
  return 1
}
