// SPDX-License-Identifier: Apache-2.0
// The XML reader against pugixml (DOM) and libxml2 (xmlReadMemory) on a
// voucher-list answer shaped like the service's (one line, S: and ns2:
// prefixes, the info header), and the reader plus the digest.
//
//   xml_bench                       Google Benchmark timings (5 MB and 50 MB)
//   xml_bench --memory=ours|pugixml|libxml2|digest [--megabytes=50]
//                                   one read in this process; prints the peak
//                                   resident size before and after it
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <pugixml.hpp>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fake/fake_platform.h"
#include "soap/digest.h"
#include "soap/xml_reader.h"
#include "util/run_context.h"

namespace {

// One voucher as the service writes it, numbers varied by `i`.
void AppendVoucher(std::string& out, std::size_t i) {
  // n starts at 1000 for the first voucher and is spliced into nroCmp, codAutorizacion,
  // importeTotal (giving e.g. "1000250.00") and codCtaCte. Records therefore differ in several
  // fields while keeping the same shape.
  const std::string n = std::to_string(1000 + i);
  out += "<comprobante><cuitEmisor>30222222223</cuitEmisor><razonSocialEmi>INSUMOS DEL LITORAL SA"
         "</razonSocialEmi><codTipoCmp>201</codTipoCmp><ptovta>5</ptovta><nroCmp>";
  out += n;
  out += "</nroCmp><cuitReceptor>30444444440</cuitReceptor><razonSocialRecep>METALURGICA NORTE "
         "SRL</razonSocialRecep><tipoCodAuto>E</tipoCodAuto><codAutorizacion>7418352779";
  out += n;
  out += "</codAutorizacion><fechaEmision>2024-04-26</fechaEmision><fechaPuestaDispo>2024-04-29"
         "</fechaPuestaDispo><fechaVenPago>2024-06-10</fechaVenPago><fechaVenAcep>2024-05-29"
         "</fechaVenAcep><importeTotal>";
  out += n;
  out += "250.00</importeTotal><codMoneda>PES</codMoneda><cotizacionMoneda>1</cotizacionMoneda>"
         "<CBUEmisor>0110599520000012345678</CBUEmisor><arraySubtotalesIVA><subtotalIVA><codigo>5"
         "</codigo><baseImponible>5165289.26</baseImponible><importe>1084710.74</importe>"
         "</subtotalIVA></arraySubtotalesIVA><estado><estado>Aceptada</estado><fechaHoraEstado>"
         "2024-05-02T10:15:00.000-03:00</fechaHoraEstado></estado><codCtaCte>";
  out += n;
  // The &amp; entity makes every reader decode one character reference per record.
  out += "</codCtaCte><esPostAceptacion>N</esPostAceptacion><razonSocial>A &amp; B</razonSocial>"
         "</comprobante>";
}

// Appends vouchers while the text plus the closing tail is still below `bytes`. The result is
// therefore at least `bytes` long and exceeds it by less than one voucher.
std::string VoucherAnswer(std::size_t bytes) {
  std::string out;
  // The extra room absorbs the tail and the last voucher's overshoot, so the string is not
  // reallocated while it grows.
  out.reserve(bytes + 4096);
  out += "<?xml version='1.0' encoding='UTF-8'?><S:Envelope xmlns:S=\"http://schemas.xmlsoap.org/"
         "soap/envelope/\"><S:Header><info xmlns=\"https://ar.gob.afip.wsfecred/FECredService/\">"
         "<ambiente>Testing - FI1</ambiente><fecha>2024-05-21T08:02:11</fecha><id>v1.0.0</id>"
         "</info></S:Header><S:Body><ns2:consultarComprobantesResponse xmlns:ns2=\"http://"
         "ar.gob.afip.wsfecred/FECredService/\"><consultarCmpReturn><arrayComprobantes>";
  const std::string tail =
      "</arrayComprobantes><nroPagina>1</nroPagina><hayMas>N</hayMas></consultarCmpReturn>"
      "</ns2:consultarComprobantesResponse></S:Body></S:Envelope>";
  for (std::size_t i = 0; out.size() + tail.size() < bytes; ++i) AppendVoucher(out, i);
  out += tail;
  return out;
}

// Both sizes are built on the first call and kept for the whole process. Any value other than 5
// returns the 50 MB text.
const std::string& Answer(std::size_t megabytes) {
  static const std::string five = VoucherAnswer(5u << 20);
  static const std::string fifty = VoucherAnswer(50u << 20);
  return megabytes == 5 ? five : fifty;
}

void ReadOurs(const std::string& text) {
  vezorad::TXmlDocument doc;
  // Any result other than 1 aborts, so a failed read cannot be reported as a fast one.
  if (doc.Read(text) != 1) std::abort();
  // Using the root's first child keeps the read from being optimized away.
  benchmark::DoNotOptimize(doc.oRoot()->oChild());
}

void ReadPugixml(const std::string& text) {
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size())) std::abort();
  benchmark::DoNotOptimize(doc.first_child());
}

void ReadLibxml2(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_HUGE);
  if (doc == nullptr) std::abort();
  benchmark::DoNotOptimize(doc);
  // The free happens inside the timed loop, so libxml2's timing includes teardown, as the other
  // readers' timings include their destructors.
  xmlFreeDoc(doc);
}

// Each call builds its own fake platform and context, so their setup is part of the digest timing.
// An empty digest aborts the run.
std::size_t ReadAndDigest(const std::string& text) {
  vezorad::platform::FakePlatform fake;
  vezorad::RunSettings settings;
  vezorad::RunContext run{settings, fake.services};
  const vezorad::ResponseDigest digest = vezorad::LEERXMLREC(run, text, "TODOS");
  if (digest.empty()) std::abort();
  return digest.size();
}

// The reader is a template argument, so each registration below is its own instantiation with a
// direct call. All of them share the cached text from Answer.
template <void (*Reader)(const std::string&)>
void BM_Read(benchmark::State& state) {
  const std::string& text = Answer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) Reader(text);
  // Iterations times the text size lets the library report throughput in bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadAndDigest(benchmark::State& state) {
  const std::string& text = Answer(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadAndDigest(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_Read<ReadOurs>)->Name("Ours")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<ReadPugixml>)->Name("Pugixml")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read<ReadLibxml2>)->Name("Libxml2")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndDigest)->Name("OursReadDigest")->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond);

// ru_maxrss is the process's peak resident size, a high-water mark that never decreases. Its unit
// is kilobytes on Linux.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int MeasureMemory(const std::string& which, std::size_t megabytes) {
  // The text is built before `before` is taken, so its own memory is already in the peak. The
  // growth then measures only what the read adds.
  const std::string text = VoucherAnswer(megabytes << 20);
  const long before = PeakKilobytes();
  if (which == "ours") {
    vezorad::TXmlDocument doc;
    // The document goes out of scope before `after` is taken; that makes no difference, because
    // the peak keeps the highest value reached.
    doc.Read(text);
    std::printf("ours ");
  } else if (which == "pugixml") {
    ReadPugixml(text);
    std::printf("pugixml ");
  } else if (which == "libxml2") {
    ReadLibxml2(text);
    std::printf("libxml2 ");
  } else if (which == "digest") {
    ReadAndDigest(text);
    std::printf("digest ");
  } else {
    std::fprintf(stderr, "unknown reader %s\n", which.c_str());
    return 2;
  }
  const long after = PeakKilobytes();
  // Input in kilobytes, the unit of ru_maxrss. For a 50 MB input of 51200 KB, a peak rise of
  // 102400 KB prints growth 2.00x.
  const double input = static_cast<double>(text.size()) / 1024.0;
  std::printf("input %.1f MB, peak before %.1f MB, peak after %.1f MB, growth %.2fx input, "
              "whole process %.2fx input\n",
              input / 1024.0, before / 1024.0, after / 1024.0, (after - before) / input,
              after / input);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string memory;
  std::size_t megabytes = 50;
  // These flags are scanned before benchmark::Initialize. A non-numeric --megabytes throws from
  // std::stoul, and --megabytes has no effect without --memory.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--memory=", 9) == 0) memory = argv[i] + 9;
    if (std::strncmp(argv[i], "--megabytes=", 12) == 0) megabytes = std::stoul(argv[i] + 12);
  }
  // With --memory given, the benchmark library is never initialized and no timing runs.
  if (!memory.empty()) return MeasureMemory(memory, megabytes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
