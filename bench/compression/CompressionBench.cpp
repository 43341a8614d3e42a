// -lh5- expansion against liblhasa, -lh5- compression (speed, and size against the figures
// measured once with jlha, see NOTES.md), and the packet cipher against bare libgcrypt ECB.
//
// Inputs, 16 MiB each, built the same way on every Debian 12 machine with scripts/install-deps:
//   text:   the regular files under /usr/include/c++/12 and /usr/include/x86_64-linux-gnu/qt6,
//           sorted by path, concatenated, cut at 16 MiB (C++ headers);
//   binary: libQt6Core.so.6, libQt6Gui.so.6, libQt6Widgets.so.6 concatenated, cut at 16 MiB.
// QUARNEL_BENCH_DUMP=<folder> also writes them there (text.bin, binary.bin) for jlha.

#include <benchmark/benchmark.h>
#include <gcrypt.h>
#include <lha_decoder.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "client/core/LH5Codec.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"

namespace {

constexpr std::size_t InputSize = std::size_t(16) << 20;

// Stream sizes of `jlha a0` on the same inputs (NOTES.md).
constexpr double JlhaTextBytes = 2982195;
constexpr double JlhaBinaryBytes = 7061495;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string Concatenate(const std::vector<std::string>& files) {
  std::string out;
  for (const std::string& f : files) {
    if (out.size() >= InputSize) break;
    out += ReadAll(f);
  }
  if (out.size() > InputSize) out.resize(InputSize);
  return out;
}

std::string BuildText() {
  std::vector<std::string> files;
  for (const char* root : {"/usr/include/c++/12", "/usr/include/x86_64-linux-gnu/qt6"}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->symlink_status().type() == std::filesystem::file_type::regular) files.push_back(it->path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return Concatenate(files);
}

std::string BuildBinary() {
  return Concatenate({"/usr/lib/x86_64-linux-gnu/libQt6Core.so.6", "/usr/lib/x86_64-linux-gnu/libQt6Gui.so.6",
                      "/usr/lib/x86_64-linux-gnu/libQt6Widgets.so.6"});
}

struct TInput {
  std::string Data;
  std::string Stream;  // our -lh5- stream of Data
  double JlhaBytes;
};

TInput& Input(int which) {
  static std::vector<TInput> loaded = [] {
    std::vector<TInput> v;
    v.push_back({BuildText(), {}, JlhaTextBytes});
    v.push_back({BuildBinary(), {}, JlhaBinaryBytes});
    for (TInput& in : v) {
      if (in.Data.size() == InputSize) TLH5Encoder().Encode(in.Data, in.Data.size(), in.Stream);
    }
    if (const char* dump = std::getenv("QUARNEL_BENCH_DUMP")) {
      std::ofstream(std::filesystem::path(dump) / "text.bin", std::ios::binary) << v[0].Data;
      std::ofstream(std::filesystem::path(dump) / "binary.bin", std::ios::binary) << v[1].Data;
    }
    return v;
  }();
  return loaded[static_cast<std::size_t>(which)];
}

bool Ready(benchmark::State& state, const TInput& in) {
  if (in.Data.size() == InputSize && !in.Stream.empty()) return true;
  state.SkipWithError("input files missing (see the comment at the top)");
  return false;
}

// --- -lh5- ---------------------------------------------------------------------------------

void BM_LH5Expand_Ours(benchmark::State& state) {
  const TInput& in = Input(static_cast<int>(state.range(0)));
  if (!Ready(state, in)) return;
  for (auto _ : state) {
    std::string out = LH5Decode(in.Stream, in.Data.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.Data.size()));
}

struct TLhasaSource {
  const std::string* Data;
  std::size_t Pos;
};

std::size_t LhasaRead(void* buf, std::size_t len, void* user) {
  auto* src = static_cast<TLhasaSource*>(user);
  std::size_t n = std::min(len, src->Data->size() - src->Pos);
  std::memcpy(buf, src->Data->data() + src->Pos, n);
  src->Pos += n;
  return n;
}

void BM_LH5Expand_Liblhasa(benchmark::State& state) {
  const TInput& in = Input(static_cast<int>(state.range(0)));
  if (!Ready(state, in)) return;
  char name[] = "-lh5-";
  for (auto _ : state) {
    TLhasaSource source{&in.Stream, 0};
    LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(name), LhasaRead, &source, in.Data.size());
    // Into one buffer of the whole size, as ours produces it.
    std::string out(in.Data.size(), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
      std::size_t n = lha_decoder_read(decoder, reinterpret_cast<std::uint8_t*>(out.data()) + got, out.size() - got);
      if (n == 0) break;
      got += n;
    }
    lha_decoder_free(decoder);
    if (got != in.Data.size()) state.SkipWithError("liblhasa stopped early");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.Data.size()));
}

void BM_LH5Compress(benchmark::State& state) {
  const TInput& in = Input(static_cast<int>(state.range(0)));
  if (!Ready(state, in)) return;
  TLH5Encoder encoder;
  std::string stream;
  for (auto _ : state) {
    encoder.Encode(in.Data, in.Data.size(), stream);
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.Data.size()));
  state.counters["stream_bytes"] = static_cast<double>(stream.size());
  state.counters["jlha_bytes"] = in.JlhaBytes;
  // Below 1.02 meets the goal: at most 2 % larger than jlha's stream.
  state.counters["vs_jlha"] = static_cast<double>(stream.size()) / in.JlhaBytes;
}

// The container path the program uses, checksum included.
void BM_ExpandString(benchmark::State& state) {
  const TInput& in = Input(static_cast<int>(state.range(0)));
  if (!Ready(state, in)) return;
  std::string container = CompressString(in.Data, true);
  for (auto _ : state) {
    std::string out = ExpandString(container, true);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.Data.size()));
}

// --- Packet cipher -------------------------------------------------------------------------

constexpr std::size_t CipherSize = std::size_t(1) << 20;

std::string CipherInput() {
  std::string data(CipherSize, '\0');
  std::mt19937 rng(1);
  for (auto& c : data) c = static_cast<char>(rng());
  return data;
}

void SetBenchKey() {
  SetPacketKey("BenchKey0123456789abcdefghijklmno");
}

void BM_EncryptText(benchmark::State& state) {
  SetBenchKey();
  std::string data = CipherInput();
  for (auto _ : state) {
    std::string out = EncryptText(data, state.range(0) != 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CipherSize));
}

void BM_DecryptText(benchmark::State& state) {
  SetBenchKey();
  std::string text = EncryptText(CipherInput(), true);
  for (auto _ : state) {
    std::string out = DecryptText(text, state.range(0) != 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CipherSize));
}

// One bulk ECB call of libgcrypt over the same bytes: the yardstick for both directions.
void BM_GcryptEcb(benchmark::State& state) {
  gcry_check_version(nullptr);
  std::string data = CipherInput();
  gcry_cipher_hd_t h;
  gcry_cipher_open(&h, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0);
  gcry_cipher_setkey(h, "BenchKey01234567", 16);
  for (auto _ : state) {
    if (state.range(0) == 0) {
      gcry_cipher_encrypt(h, data.data(), data.size(), nullptr, 0);
    } else {
      gcry_cipher_decrypt(h, data.data(), data.size(), nullptr, 0);
    }
    benchmark::DoNotOptimize(data.data());
  }
  gcry_cipher_close(h);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CipherSize));
}

}  // namespace

// Argument 0 is the text input, 1 the binary one.
BENCHMARK(BM_LH5Expand_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LH5Expand_Liblhasa)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandString)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LH5Compress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Argument: 1 for a private cipher instance per call, 0 for the shared one.
BENCHMARK(BM_EncryptText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Argument: 0 encrypt, 1 decrypt.
BENCHMARK(BM_GcryptEcb)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
