// The library's one-call functions on the kernel benchmarks' 16 MiB, into
// reused buffers: they should run at the kernel's speed (the best path). And
// on 64 MiB, the size the Python package is measured on
// (benchmarks/python_speed.sh): into a reused buffer, and into a new one for
// each call, as a new result needs it; in one thread and in two.

#include <benchmark/benchmark.h>

#include <optional>
#include <random>
#include <vector>

#include "ciphora/ciphora.h"
#include "support/LargeMemory.h"

namespace {

std::vector<char> PrintableText(std::size_t size) {
    std::mt19937 random(1);
    std::vector<char> bytes(size);
    for (char& b : bytes) b = static_cast<char>(' ' + random() % 95);
    return bytes;
}

const std::vector<char>& Plain() {
    static const std::vector<char> plain = PrintableText(16u << 20);
    return plain;
}

const std::vector<char>& Plain64MiB() {
    static const std::vector<char> plain = PrintableText(64u << 20);
    return plain;
}

ciphora_key Key() {
    ciphora_key key;
    ciphora_key_parse("117032209004188", &key);
    return key;
}

void BM_LibraryEncipher(benchmark::State& state) {
    const ciphora_key key = Key();
    const auto& plain = Plain();
    std::vector<char> out(ciphora_enciphered_size(plain.size()));
    std::size_t written = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ciphora_encipher(&key, plain.data(), plain.size(), out.data(), out.size(), &written));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

void BM_LibraryDecipher(benchmark::State& state) {
    const ciphora_key key = Key();
    const auto& plain = Plain();
    std::vector<char> cipher(ciphora_enciphered_size(plain.size()));
    std::size_t size = 0;
    ciphora_encipher(&key, plain.data(), plain.size(), cipher.data(), cipher.size(), &size);
    std::vector<char> back(ciphora_deciphered_bound(size));
    std::size_t written = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ciphora_decipher(&key, cipher.data(), size, back.data(), back.size(), &written, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Where a call writes: a buffer kept from call to call, or, with `fresh`, a
// new one each time, with the advice of large pages that the Python
// package's results get.
class Output {
public:
    Output(std::size_t size, bool fresh) : size_(size), fresh_(fresh) {
        if (!fresh_) kept_.emplace(size_);
    }
    // Room for the next call.
    ciphora::LargeBuffer& Next() {
        if (fresh_) kept_.emplace(size_);
        return *kept_;
    }

private:
    std::size_t size_;
    bool fresh_;
    std::optional<ciphora::LargeBuffer> kept_;
};

void BM_LibraryEncipher64MiB(benchmark::State& state) {
    const ciphora_key key = Key();
    const auto& plain = Plain64MiB();
    const std::size_t size = ciphora_enciphered_size(plain.size());
    Output output(size, state.range(0) != 0);
    std::size_t written = 0;
    for (auto _ : state) {
        ciphora::LargeBuffer& out = output.Next();
        benchmark::DoNotOptimize(
            ciphora_encipher(&key, plain.data(), plain.size(), reinterpret_cast<char*>(out.data()), size, &written));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

void BM_LibraryDecipher64MiB(benchmark::State& state) {
    const ciphora_key key = Key();
    const auto& plain = Plain64MiB();
    std::vector<char> cipher(ciphora_enciphered_size(plain.size()));
    std::size_t size = 0;
    ciphora_encipher(&key, plain.data(), plain.size(), cipher.data(), cipher.size(), &size);
    const std::size_t bound = ciphora_deciphered_bound(size);
    Output output(bound, state.range(0) != 0);
    std::size_t written = 0;
    for (auto _ : state) {
        ciphora::LargeBuffer& out = output.Next();
        benchmark::DoNotOptimize(ciphora_decipher(&key, cipher.data(), size, out.data(), bound, &written, nullptr));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}

}  // namespace

BENCHMARK(BM_LibraryEncipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryDecipher)->Unit(benchmark::kMillisecond);
// In one thread and in two at once, each with its own buffers.
BENCHMARK(BM_LibraryEncipher64MiB)
    ->ArgName("fresh")
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LibraryDecipher64MiB)
    ->ArgName("fresh")
    ->Arg(0)
    ->Arg(1)
    ->Threads(1)
    ->Threads(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
