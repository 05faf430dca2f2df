# SPDX-License-Identifier: Apache-2.0
# The simulator refuses a second login for the same certificate and service
# only within a short lapse after the last ticket it issued (10 minutes by
# default, `--replay-lapse MINUTES`), as WSAA does, not for the whole life of
# that ticket; `--no-replay-check` still turns the refusal off. Each output
# folder below is an installation of its own that signs with the same
# certificate; the simulator runs on a clock the test moves.
source "$E2E_LIB"
source "$(dirname "${BASH_SOURCE[0]}")/auth_lib.sh"
e2e_setup
FAKETIME_LIB=$(find /usr/lib /usr/local/lib -name libfaketimeMT.so.1 2>/dev/null | head -n 1)
[[ -n $FAKETIME_LIB ]] || { fail "libfaketime is required (Debian package faketime)"; exit 1; }

cat >sim-clock <<WRAP
#!/bin/sh
export LD_PRELOAD='$FAKETIME_LIB' FAKETIME_TIMESTAMP_FILE='$WORK/sim.clock' FAKETIME_NO_CACHE=1
exec '$AFIP_SIM_BIN' "\$@"
WRAP
chmod +x sim-clock
AFIP_SIM_BIN=$WORK/sim-clock
# Moves the simulator's clock to the given offset from the real one.
sim_clock() { printf '%s\n' "$1" >"$WORK/sim.clock"; }

REFUSED='PROBLEMAS CON EL TICKET DE ACCESO - ns1:coe.alreadyAuthenticated - El CEE ya posee un TA valido para el acceso al WSN solicitado\r\n'
# Runs the query of an installation whose output folder is $1; sets RESULT to
# "ticket" when it got its ticket and its result, "refused" when WSAA refused
# the login, anything else otherwise.
query_from() {
  mkdir -p "$1"
  rm -f "$VEZORAD_BOX_LOG"
  run_vezorad ",,certif.pfx,S,,$1/,$E2E_PASSWORD,M,20111111112,20261213"
  if [[ -s $1/tamucae.csv && ! -e $1/tamuerro.txt && $(box_count) == 0 ]]; then
    RESULT=ticket
  elif [[ -f $1/tamuerro.txt ]] && cmp -s "$1/tamuerro.txt" <(printf "$REFUSED"); then
    RESULT=refused
  else
    RESULT="exit $RC, error file: $(cat "$1/tamuerro.txt" 2>/dev/null)"
  fi
}

# ---- the default lapse: ten minutes.
sim_clock +0
sim_start
query_from a
assert_eq ticket "$RESULT" "first login"
query_from b
assert_eq refused "$RESULT" "second login at once"
sim_clock +9m
query_from b
assert_eq refused "$RESULT" "second login nine minutes later"
sim_clock +11m
query_from b
assert_eq ticket "$RESULT" "second login eleven minutes later"
query_from c
assert_eq refused "$RESULT" "third login right after the second"
assert_eq 5 "$(sim_requests LoginCms)" "logins with the default lapse"
sim_stop

# ---- a lapse of two minutes, as in production.
sim_clock +0
sim_start --replay-lapse 2
query_from d
assert_eq ticket "$RESULT" "first login, two-minute lapse"
query_from e
assert_eq refused "$RESULT" "second login at once, two-minute lapse"
sim_clock +3m
query_from e
assert_eq ticket "$RESULT" "second login three minutes later, two-minute lapse"
sim_stop

# ---- the check turned off.
sim_clock +0
sim_start --no-replay-check
query_from f
assert_eq ticket "$RESULT" "first login without the check"
query_from g
assert_eq ticket "$RESULT" "second login without the check"
