// The loops that every vector path of the kernel runs: lines are taken a
// batch at a time, a short last batch of plain text is copied so that whole
// vectors can be read from it, and deciphering stops at the first line that
// is not canonical. Written once and included by each vector kernel, inside
// its own namespace (and its own processor target), after it defines
// kBatchLines and kBatchCodes, the lines of a batch and their codes. The
// kernel then takes the loops for the batches it defines:
//
//   EncipherLines<EncipherBatches>    EncipherBatches built from an EncipherRun; its
//     void Encipher(const Byte* plain, std::size_t lines, std::uint64_t first, Byte* out)
//                                     writes the canonical lines of a batch
//                                     whose plain text may be read in whole
//                                     vectors up to kBatchCodes
//   DecipherLines<DecipherBatches>    DecipherBatches built from a DecipherRun; its
//     std::size_t Decipher(const Byte* text, std::size_t lines, std::uint64_t first, Byte* plain)
//                                     deciphers the canonical lines at the
//                                     start of a batch and says how many
//                                     there were

// No include guard: each kernel includes it once, in its own namespace.
// NOLINTBEGIN(llvm-header-guard)

template <class Batches>
void EncipherLines(const EncipherRun& run, const Byte* plain, std::size_t lines, std::uint64_t first, Byte* out) {
    Batches batches(run);
    alignas(64) Byte lastBatch[kBatchCodes];
    while (lines > 0) {
        const std::size_t batch = std::min(lines, kBatchLines);
        const std::size_t count = batch * kCodesPerLine;
        // The vectors of a short batch read whole vectors, so it is copied.
        const Byte* source = plain;
        if (count < kBatchCodes) source = std::copy(plain, plain + count, lastBatch) - count;
        batches.Encipher(source, batch, first, out);
        plain += count;
        out += batch * kLineLength;
        first += count;
        lines -= batch;
    }
}

// Stops at the first line that is not canonical; reads no further than the
// batch of lines that holds it.
template <class Batches>
std::size_t DecipherLines(const DecipherRun& run, const Byte* text, std::size_t size, std::size_t lines,
                          std::uint64_t first, Byte* plain) {
    lines = std::min<std::size_t>(lines, size / kLineLength);
    Batches batches(run);
    std::size_t done = 0;
    while (done < lines) {
        const std::size_t batch = std::min(lines - done, kBatchLines);
        const std::size_t parsed = batches.Decipher(text, batch, first, plain);
        text += parsed * kLineLength;
        plain += parsed * kCodesPerLine;
        first += parsed * kCodesPerLine;
        done += parsed;
        if (parsed < batch) break;
    }
    return done;
}

static_assert(kStepCodesMultiple % kCodesPerLine == 0, "a line is a step");
static_assert(kBatchCodes == kBatchLines * kCodesPerLine, "a batch is whole lines");

// NOLINTEND(llvm-header-guard)
