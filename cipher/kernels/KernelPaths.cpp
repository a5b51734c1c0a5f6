/*
 * Describes every kernel path, including paths not built for this target, in a table indexed by
 * KernelPath. It answers which paths this processor can run, from slowest to fastest. The best
 * path and the default path are each computed once, at the first call. The default honours the
 * environment variable only when it names an available path.
 */
#include "KernelPaths.h"

#include <cstdlib>
#include <iterator>

#include "ScalarKernel.h"
#if CIPHORA_X86_KERNELS
#include "Avx2Kernel.h"
#include "Avx512Kernel.h"
#endif
#if CIPHORA_NEON_KERNEL
#include "NeonKernel.h"
#endif
#if CIPHORA_WASM_SIMD_KERNEL
#include "WasmSimdKernel.h"
#endif

namespace ciphora {

namespace {

// Used for paths whose build flag already implies support. Never is used for paths not built here,
// which keep their names but are never available.
[[maybe_unused]] bool Always() { return true; }
[[maybe_unused]] bool Never() { return false; }

// Every path, in the order of KernelPath, which is also slowest first.
constexpr KernelPathDescription kPaths[] = {
    {KernelPath::Scalar, "scalar", scalar::Available, nullptr},
#if CIPHORA_X86_KERNELS
    {KernelPath::Avx2, "avx2", avx2::Available, &avx2::kKernel},
    {KernelPath::Avx512, "avx512", avx512::Available, &avx512::kKernel},
#else
    {KernelPath::Avx2, "avx2", Never, nullptr},
    {KernelPath::Avx512, "avx512", Never, nullptr},
#endif
#if CIPHORA_NEON_KERNEL
    {KernelPath::Neon, "neon", Always, &neon::kKernel},
#else
    {KernelPath::Neon, "neon", Never, nullptr},
#endif
// The module that has this path is only loaded where the engine has SIMD.
#if CIPHORA_WASM_SIMD_KERNEL
    {KernelPath::WasmSimd, "simd128", Always, &wasm_simd::kKernel},
#else
    {KernelPath::WasmSimd, "simd128", Never, nullptr},
#endif
};

// Describe indexes kPaths by the enum value, so entry i must be the path whose value is i.
constexpr bool InEnumOrder() {
    for (std::size_t i = 0; i < std::size(kPaths); ++i)
        if (static_cast<std::size_t>(kPaths[i].path) != i) return false;
    return true;
}
static_assert(std::size(kPaths) == static_cast<std::size_t>(KernelPath::WasmSimd) + 1, "every path is described");
static_assert(InEnumOrder(), "the descriptions are in the order of KernelPath");

}  // namespace

// `path` must be one of the KernelPath enumerators, since it is used directly as an array index.
const KernelPathDescription& Describe(KernelPath path) { return kPaths[static_cast<std::size_t>(path)]; }

bool IsAvailable(KernelPath path) { return Describe(path).available(); }

std::vector<KernelPath> AvailableKernelPaths() {
    std::vector<KernelPath> paths;
    // The result is slowest first because kPaths is.
    for (const KernelPathDescription& description : kPaths)
        if (IsAvailable(description.path)) paths.push_back(description.path);
    return paths;
}

KernelPath BestKernelPath() {
    // The last available path is the fastest, and it is computed once.
    static const KernelPath best = AvailableKernelPaths().back();
    return best;
}

KernelPath DefaultKernelPath() {
    static const KernelPath chosen = [] {
        const char* name = std::getenv(kKernelPathVariable);
        const std::optional<KernelPath> forced = name != nullptr ? KernelPathNamed(name) : std::nullopt;
        // An unknown name or an unavailable path falls back to the best path, not to an error.
        return forced && IsAvailable(*forced) ? *forced : BestKernelPath();
    }();
    return chosen;
}

std::string_view KernelPathName(KernelPath path) { return Describe(path).name; }

std::optional<KernelPath> KernelPathNamed(std::string_view name) {
    // An exact, case-sensitive comparison with each name; the result is nullopt when no path has
    // that name.
    for (const KernelPathDescription& description : kPaths)
        if (description.name == name) return description.path;
    return std::nullopt;
}

}  // namespace ciphora
