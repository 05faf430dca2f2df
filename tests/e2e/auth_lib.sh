# SPDX-License-Identifier: Apache-2.0
# Helpers of the authentication end-to-end tests (sourced after lib.sh).
#
#   auth_setup [afip-sim options]  # e2e_setup and sim_start with the options;
#                                  # sets M (a silent M run of the test CUIT)
#                                  # and TICKET (its testing ticket file)
#   auth_fake_hour ZONE            # "yyyy-mm-dd hh:30:00" in ZONE (a zone a whole
#                                  # number of hours from UTC), the first such time
#                                  # from now on: a fixed clock less than an hour
#                                  # ahead of the simulator's, so that the test
#                                  # certificates are valid and WSAA accepts it
#   auth_use_clock ZONE [TIME]     # following run_vezorad calls run with TZ=ZONE
#                                  # and, when TIME is given, a clock that starts
#                                  # at TIME (faketime)
#   auth_real_clock                # back to the plain binary and zone
#   auth_ticket_value FILE ELEMENT # text of the first ELEMENT of a ticket file
#   auth_set_expiration FILE TIME  # rewrites the expirationTime of a ticket file
#   auth_signed_request N          # loginTicketRequest of the N-th logged request
#   auth_mode FILE                 # permission bits, e.g. 600
#   auth_utf8 TEXT                 # a Windows-1252 text as UTF-8
#   auth_expect_derived_whole WHAT CRT KEY
#                                  # fails unless the certificate and the key are
#                                  # each absent or read by openssl whole (the key
#                                  # opened with $E2E_PASSWORD)

AUTH_REAL_BIN=$VEZORAD_BIN

auth_setup() {
  e2e_setup
  sim_start "$@"
  M=",,certif.pfx,S,,,$E2E_PASSWORD,M,20111111112,20261213"
  TICKET=tamugfc_${E2E_CUIT}_test.tkt
}

auth_fake_hour() {
  local now t
  now=$(date +%s)
  t=$((now - now % 3600 + 1800))
  ((t >= now)) || t=$((t + 3600))
  TZ=$1 date -d "@$t" "+%Y-%m-%d %H:%M:%S"
}

auth_use_clock() {
  local zone=$1 start=${2:-}
  cat >"$WORK/vezorad-clock" <<WRAP
#!/bin/sh
export TZ='$zone'
if [ -n '$start' ]; then exec faketime '$start' '$AUTH_REAL_BIN' "\$@"; fi
exec '$AUTH_REAL_BIN' "\$@"
WRAP
  chmod +x "$WORK/vezorad-clock"
  VEZORAD_BIN=$WORK/vezorad-clock
}

auth_real_clock() {
  VEZORAD_BIN=$AUTH_REAL_BIN
}

auth_ticket_value() {
  tr -d '\032' <"$1" | sed -n "s:.*<$2>\\(.*\\)</$2>.*:\\1:p" | head -n 1
}

auth_set_expiration() {
  sed -i "s#<expirationTime>[^<]*</expirationTime>#<expirationTime>$2</expirationTime>#" "$1"
}

auth_signed_request() {
  sim_request_body "$1" | sed -n 's:.*<in0>\(.*\)</in0>.*:\1:p' | base64 -d >"$WORK/.signed.der"
  openssl smime -verify -noverify -inform DER -in "$WORK/.signed.der" 2>/dev/null
}

auth_mode() {
  stat -c %a "$1"
}

auth_utf8() {
  printf '%s' "$1" | iconv -f CP1252 -t UTF-8
}

auth_expect_derived_whole() {
  local what=$1 crt=$2 key=$3
  if [[ -e $crt ]] && ! openssl x509 -in "$crt" -noout 2>/dev/null; then
    fail "$what: the certificate is not whole ($(stat -c %s "$crt") bytes)"
  fi
  if [[ -e $key ]] && ! openssl pkey -in "$key" -passin "pass:$E2E_PASSWORD" -noout 2>/dev/null; then
    fail "$what: the key is not whole ($(stat -c %s "$key") bytes)"
  fi
  return 0
}
