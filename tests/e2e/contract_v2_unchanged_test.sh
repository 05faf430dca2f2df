#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# T, M, L1, L2 and CC keep their requests and files with the contract
# setting v2: against the simulator speaking the current contract (whose
# answers carry the transfer option and the agent's report inside the
# voucher) they post the same request bodies and write the same files as
# with the setting v1 against the first contract's answers of the same data,
# only the SOAPAction being the current contract's. The one difference the
# data itself makes: the current contract names the agent's CBU only for an
# invoice the agent accepted, so for an invoice the agent refused that one
# column of L2 and CC is empty (the data set's seed 12 holds one invoice of
# each kind).
set -u
source "${E2E_LIB:-$(dirname "$0")/lib.sh}"
source "$(dirname "${BASH_SOURCE[0]}")/queries_common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/paging_common.sh"
q_start --data-size 20 --data-seed 12

# code | values | result file | operation
RUNS=(
  "T||tamugfc_tabla_tiposderetenciones.csv|consultarTiposFormasCancelacion consultarTiposMotivosRechazo consultarTiposAjustesOperacion consultarTiposRetenciones"
  "M|30222222223,20240521|tamucae.csv|consultarMontoObligadoRecepcion"
  "L1|E|tamugfc_listadoctasctes.csv|consultarCtasCtes"
  "L1|R|tamugfc_listadoctasctes.csv|consultarCtasCtes"
  "L2|E|tamugfc_listadocbtes.csv|consultarComprobantes"
  "L2|R|tamugfc_listadocbtes.csv|consultarComprobantes"
)

# run_all CONTRACT: every run above, then CC for every account L1 listed;
# each run's result file and request bodies kept in $WORK/CONTRACT/.
run_all() {
  local contract=$1 i=0 run code values file op accounts account
  mkdir -p "$WORK/$contract"
  : >"$WORK/$contract/accounts"
  for run in "${RUNS[@]}"; do
    IFS='|' read -r code values file op <<<"$run"
    i=$((i + 1))
    IFS=, read -r -a args <<<"$values"
    q_run S "$code" "${args[@]}"
    [[ -s out/$file ]] || fail "$contract $code $values: no $file"
    cp "out/$file" "$WORK/$contract/$i.csv"
    q_posted >/dev/null
    cat "$WORK"/posted.* >"$WORK/$contract/$i.posted"
    # shellcheck disable=SC2086
    [[ $contract == v2 ]] && v2_check_actions $op
    [[ $code == L1 ]] && tr -d '\r' <"out/$file" | cut -d, -f5-8 >>"$WORK/$contract/accounts"
    assert_absent out/tamuerro.txt
  done
  while IFS= read -r account; do
    i=$((i + 1))
    IFS=, read -r -a args <<<"$account"
    q_run S CC "${args[@]}"
    [[ -s out/tamugfc_listadocuenta.csv ]] || fail "$contract CC $account: no file"
    cp out/tamugfc_listadocuenta.csv "$WORK/$contract/$i.csv"
    q_posted >/dev/null
    cat "$WORK"/posted.* >"$WORK/$contract/$i.posted"
    [[ $contract == v2 ]] && v2_check_actions consultarCtaCte
  done <"$WORK/$contract/accounts"
}

export VEZORAD_WSFECRED_CONTRACT=v1
run_all v1
v2_sim --data-size 20 --data-seed 12
run_all v2

assert_eq 16 "$(wc -l <"$WORK/v1/accounts" | tr -d ' ')" "accounts of both roles"
# Equal files, or lines that differ only where the first contract names the
# agent's CBU (2850...) and the current one leaves it out.
same_but_refused_cbu() {
  awk -F, '{ sub(/\r$/, "") }
    NR == FNR { a[FNR] = $0; n = FNR; next }
    { if (!(FNR in a)) exit 1
      if (a[FNR] == $0) next
      k = split(a[FNR], f, ","); if (k != NF) exit 1
      d = 0
      for (i = 1; i <= NF; i++) if (f[i] != $i) { d++; if ($i != "" || f[i] !~ /^2850[0-9]+$/) exit 1 }
      if (d != 1) exit 1; m++ }
    END { if (FNR != n) exit 1 }' "$1" "$2"
}
for f in "$WORK"/v1/*.csv "$WORK"/v1/*.posted; do
  name=${f##*/}
  cmp -s "$f" "$WORK/v2/$name" && continue
  [[ $name == *.csv ]] && same_but_refused_cbu "$f" "$WORK/v2/$name" && continue
  fail "$name differs between the settings v1 and v2"
  diff <(tr -d '\r' <"$f") <(tr -d '\r' <"$WORK/v2/$name") | head -6 >&2
done
# An invoice the agent accepted keeps its CBU with either setting: in L2
# (issuer) and in CC, as many times as with v1. CF names it.
q_run S CF
cbus=$(tr -d '\r' <out/tamugfc_listadoinformados.csv | awk -F, '$13 == "S" { print $16 }')
assert_eq 1 "$(wc -w <<<"$cbus" | tr -d ' ')" "invoices the agent accepted"
for cbu in $cbus; do
  assert_eq 2 "$(cat "$WORK"/v1/*.csv | grep -c ",$cbu")" "lines of the CBU $cbu with v1"
  assert_eq 2 "$(cat "$WORK"/v2/*.csv | grep -c ",$cbu")" "lines of the CBU $cbu with v2"
done

# The requests kept for the comparison carry the ticket's token and sign:
# none is left behind.
rm -f "$WORK"/v1/*.posted "$WORK"/v2/*.posted
