// SPDX-License-Identifier: Apache-2.0
// The transactions' own work on long answers, in memory (fake platform): the
// voucher walk, the account walk and the row walk, at two sizes, so that the
// time per record can be compared (it should not grow with the answer).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/fake/fake_platform.h"
#include "queries/current_accounts.h"
#include "queries/operation.h"
#include "queries/vouchers.h"
#include "util/run_context.h"

namespace vezorad {
namespace {

std::string Envelope(const std::string& inner) {
  return "<?xml version='1.0' encoding='UTF-8'?><S:Envelope "
         "xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Header><info><ambiente>T"
         "</ambiente><fecha>2024-05-21T08:02:11</fecha><id>v</id></info></S:Header><S:Body>"
         "<ns2:r xmlns:ns2=\"http://ar.gob.afip.wsfecred/FECredService/\">" +
         inner + "</ns2:r></S:Body></S:Envelope>";
}

// Builds `count` voucher records separated by CR LF. They are identical except for nroCmp, which
// runs from 0 to count-1, so the answer grows linearly with `count`.
std::string Vouchers(long count) {
  std::string inner = "<arrayComprobantes>";
  for (long i = 0; i < count; ++i) {
    inner +=
        "<comprobante>\r\n<cuitEmisor>30222222223</cuitEmisor>\r\n<razonSocialEmi>INSUMOS DEL "
        "LITORAL SA</razonSocialEmi>\r\n<codTipoCmp>201</codTipoCmp>\r\n<ptovta>5</ptovta>\r\n"
        "<nroCmp>" + std::to_string(i) +
        "</nroCmp>\r\n<cuitReceptor>30444444440</cuitReceptor>\r\n<razonSocialRecep>"
        "METALURGICA NORTE SRL</razonSocialRecep>\r\n<tipoCodAuto>E</tipoCodAuto>\r\n"
        "<codAutorizacion>74183527796514</codAutorizacion>\r\n<fechaEmision>2024-04-26"
        "</fechaEmision>\r\n<fechaPuestaDispo>2024-04-29</fechaPuestaDispo>\r\n<importeTotal>"
        "6250000.00</importeTotal>\r\n<codMoneda>PES</codMoneda>\r\n<cotizacionMoneda>1"
        "</cotizacionMoneda>\r\n<arraySubtotalesIVA>\r\n<subtotalIVA>\r\n<codigo>5</codigo>\r\n"
        "<baseImponible>5165289.26</baseImponible>\r\n<importe>1084710.74</importe>\r\n"
        "</subtotalIVA>\r\n</arraySubtotalesIVA>\r\n<codCtaCte>1500012</codCtaCte>\r\n<estado>"
        "\r\n<estado>Recepcionado</estado>\r\n<fechaHoraEstado>2024-04-30T00:00:00.000-03:00"
        "</fechaHoraEstado>\r\n</estado>\r\n</comprobante>\r\n";
  }
  return Envelope(inner + "</arrayComprobantes>");
}

// Same shape as Vouchers for the account list. Only codCtaCte varies, from 0 to count-1.
std::string Accounts(long count) {
  std::string inner = "<arrayInfosCtaCte>";
  for (long i = 0; i < count; ++i) {
    inner += "<infoCtaCte>\r\n<codCtaCte>" + std::to_string(i) +
             "</codCtaCte>\r\n<estadoCtaCte>\r\n<estado>Aceptada</estado>\r\n<fechaHoraEstado>"
             "2024-04-29T16:02:10.000-03:00</fechaHoraEstado>\r\n</estadoCtaCte>\r\n"
             "<idFacturaCredito>\r\n<CUITEmisor>30222222223</CUITEmisor>\r\n<codTipoCmp>201"
             "</codTipoCmp>\r\n<ptoVta>5</ptoVta>\r\n<nroCmp>1198</nroCmp>\r\n"
             "</idFacturaCredito>\r\n<importeTotalFC>4812345.67</importeTotalFC>\r\n<saldo>"
             "4712345.67</saldo>\r\n<saldoAceptado>4618098.76</saldoAceptado>\r\n<codMoneda>PES"
             "</codMoneda>\r\n</infoCtaCte>\r\n";
  }
  return Envelope(inner + "</arrayInfosCtaCte>");
}

// A fresh fake platform and run context, so files written by one iteration never carry into the
// next. `run` is declared last because its initializer reads `settings` and `fake.services`, and
// members are built in declaration order.
struct Fixture {
  platform::FakePlatform fake;
  RunSettings settings;
  RunContext run{settings, fake.services};
};

void BM_VoucherWalk(benchmark::State& state) {
  // The answer is built once, outside the timed loop, so only the walk and the fixture are timed.
  const std::string answer = Vouchers(state.range(0));
  for (auto _ : state) {
    // The fixture's cost falls inside every timed iteration. It does not depend on the record
    // count, so it adds the same amount at both sizes.
    Fixture f;
    DETALLECBTES(f.run, answer);
    // Keeps the written files observable, so the compiler cannot drop the walk as having no
    // effect.
    benchmark::DoNotOptimize(f.fake.files.files);
  }
  // Items are records. Comparing items per second between the 10000 and 100000 runs shows whether
  // the cost per record grows.
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(answer.size()));
}
BENCHMARK(BM_VoucherWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AccountWalk(benchmark::State& state) {
  const std::string answer = Accounts(state.range(0));
  for (auto _ : state) {
    Fixture f;
    DETALLECTASCTES(f.run, answer);
    benchmark::DoNotOptimize(f.fake.files.files);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AccountWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RowWalk(benchmark::State& state) {
  // Built by hand, without reading any XML, so only RowWalk is timed. It holds a list marker, then
  // for each row a COMPROBANTE marker followed by 18 field entries.
  ResponseDigest digest{{"ARRAYCOMPROBANTES", ""}};
  for (long i = 0; i < state.range(0); ++i) {
    digest.push_back({"COMPROBANTE", ""});
    for (int f = 0; f < 18; ++f) digest.push_back({"CUITEMISOR", "30222222223"});
  }
  for (auto _ : state) {
    Fixture f;
    // The 18 passed here equals the number of entries pushed after each row marker above.
    // "out.csv" lands in the fake platform's files.
    RowWalk(f.run, digest, "ARRAYCOMPROBANTES", "COMPROBANTE", true, 18, "out.csv");
    benchmark::DoNotOptimize(f.fake.files.files);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RowWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vezorad

BENCHMARK_MAIN();
