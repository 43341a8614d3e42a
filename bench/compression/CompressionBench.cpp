// -lh5- expansion against liblhasa, -lh5- compression (speed, and size against jlha's stream of
// the same bytes, compressed in the run when jlha-utils is installed), and the packet cipher
// against bare libgcrypt ECB. Every decoded output is compared byte for byte with the input.
//
// Inputs, 16 MiB each, built the same way on every Debian 12 machine with scripts/install-deps:
//   text:   the regular files under /usr/include/c++/12 and /usr/include/x86_64-linux-gnu/qt6,
//           sorted by path, concatenated, cut at 16 MiB (C++ headers);
//   binary: libQt6Core.so.6, libQt6Gui.so.6, libQt6Widgets.so.6 concatenated, cut at 16 MiB.
// QUARNEL_BENCH_DUMP=<folder> also writes them there (text.bin, binary.bin).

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

#include <unistd.h>

#include "client/core/LH5Codec.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"

namespace {

constexpr std::size_t InputSize = std::size_t(16) << 20;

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

bool JlhaInstalled() {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  for (size_t from = 0; from <= rest.size();) {
    const size_t colon = std::min(rest.find(':', from), rest.size());
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(from, colon - from)) / "jlha";
    if (colon > from && access(candidate.c_str(), X_OK) == 0) return true;
    from = colon + 1;
  }
  return false;
}

// The size of the -lh5- stream `jlha a0` writes for the data: bytes 7..10 of the level-0 header
// of the one member. 0 when jlha is not installed or wrote no -lh5- member.
double JlhaStreamBytes(const std::string& data) {
  if (data.empty() || !JlhaInstalled()) return 0;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quarnel-bench-jlha-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "input.bin", std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  const std::string command = "cd '" + folder.string() + "' && jlha a0q archive.lzh input.bin >/dev/null 2>&1";
  double bytes = 0;
  if (std::system(command.c_str()) == 0) {
    const std::string archive = ReadAll(folder / "archive.lzh");
    if (archive.size() > 22 && archive.compare(2, 5, "-lh5-") == 0) {
      const auto* b = reinterpret_cast<const unsigned char*>(archive.data());
      bytes = static_cast<double>(b[7] | (b[8] << 8) | (b[9] << 16) | (static_cast<std::uint32_t>(b[10]) << 24));
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return bytes;
}

// The expansion runs at three sizes ten times apart: the input's first 1/100, 1/10 and all.
constexpr int ExpandSizes = 3;
constexpr std::size_t ExpandDivisors[ExpandSizes] = {100, 10, 1};

struct TInput {
  std::string Data;
  std::string Stream;  // our -lh5- stream of Data
  double JlhaBytes;    // jlha's stream of Data; 0 when not measured
  std::string PrefixStreams[ExpandSizes];  // our streams of Data's prefixes
};

TInput& Input(int which) {
  static std::vector<TInput> loaded = [] {
    std::vector<TInput> v;
    v.push_back({BuildText(), {}, 0});
    v.push_back({BuildBinary(), {}, 0});
    for (TInput& in : v) {
      if (in.Data.size() == InputSize) {
        TLH5Encoder().Encode(in.Data, in.Data.size(), in.Stream);
        for (int k = 0; k < ExpandSizes; ++k) {
          const std::string_view prefix = std::string_view(in.Data).substr(0, InputSize / ExpandDivisors[k]);
          TLH5Encoder().Encode(prefix, prefix.size(), in.PrefixStreams[k]);
        }
        in.JlhaBytes = JlhaStreamBytes(in.Data);
      }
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

// Outside the timing: a decoded output that differs from the input ends the benchmark.
bool SameAsInput(benchmark::State& state, const TInput& in, const std::string& out) {
  state.PauseTiming();
  const bool same = out == in.Data;
  state.ResumeTiming();
  if (!same) state.SkipWithError("the decoded output differs from the input");
  return same;
}

// --- -lh5- ---------------------------------------------------------------------------------

// Outside the timing: a decoded output that differs from the input's prefix ends the benchmark.
bool SameAsPrefix(benchmark::State& state, const TInput& in, const std::string& out) {
  state.PauseTiming();
  const bool same = out == std::string_view(in.Data).substr(0, out.size()) && !out.empty();
  state.ResumeTiming();
  if (!same) state.SkipWithError("the decoded output differs from the input");
  return same;
}

// Arguments: the input (0 text, 1 binary) and the size (0 to 2, ten times apart). Both sides
// decode into one output sized once and reused, as a caller decoding many streams does.
void BM_LH5Expand_Ours(benchmark::State& state) {
  const TInput& in = Input(static_cast<int>(state.range(0)));
  if (!Ready(state, in)) return;
  const int k = static_cast<int>(state.range(1));
  const std::size_t size = InputSize / ExpandDivisors[k];
  std::string out;
  for (auto _ : state) {
    LH5DecodeInto(in.PrefixStreams[k], size, out);
    benchmark::DoNotOptimize(out.data());
    if (out.size() != size || !SameAsPrefix(state, in, out)) break;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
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
  const int k = static_cast<int>(state.range(1));
  const std::size_t size = InputSize / ExpandDivisors[k];
  char name[] = "-lh5-";
  std::string out;
  for (auto _ : state) {
    TLhasaSource source{&in.PrefixStreams[k], 0};
    LHADecoder* decoder = lha_decoder_new(lha_decoder_for_name(name), LhasaRead, &source, size);
    out.resize(size);
    std::size_t got = 0;
    while (got < out.size()) {
      std::size_t n = lha_decoder_read(decoder, reinterpret_cast<std::uint8_t*>(out.data()) + got, out.size() - got);
      if (n == 0) break;
      got += n;
    }
    lha_decoder_free(decoder);
    benchmark::DoNotOptimize(out.data());
    if (got != size) {
      state.SkipWithError("liblhasa stopped early");
      break;
    }
    if (!SameAsPrefix(state, in, out)) break;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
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
  if (in.JlhaBytes > 0) {
    state.counters["jlha_bytes"] = in.JlhaBytes;
    // At most 1.02 meets the goal: at most 2 % larger than jlha's stream.
    state.counters["vs_jlha"] = static_cast<double>(stream.size()) / in.JlhaBytes;
  } else {
    state.SetLabel("vs_jlha not measured (jlha-utils not installed)");
  }
}

// The container path the program uses, checksum included.
void BM_ExpandString(benchmark::State& state) {
  const TInput& in = Input(static_cast<int>(state.range(0)));
  if (!Ready(state, in)) return;
  std::string container = CompressString(in.Data, true);
  for (auto _ : state) {
    std::string out = ExpandString(container, true);
    benchmark::DoNotOptimize(out.data());
    if (!SameAsInput(state, in, out)) break;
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
BENCHMARK(BM_LH5Expand_Ours)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LH5Expand_Liblhasa)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandString)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LH5Compress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Argument: 1 for a private cipher instance per call, 0 for the shared one.
BENCHMARK(BM_EncryptText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecryptText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// Argument: 0 encrypt, 1 decrypt.
BENCHMARK(BM_GcryptEcb)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
