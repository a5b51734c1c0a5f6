// The line readers over any file contents: they end, and what they hand out
// is the file's text.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzPlatform.h"
#include "legacy/reader/clsFileRead.h"
#include "text/Text.h"

namespace {

// Makes one temporary file the first time it is called and returns its path on every later call,
// so every input overwrites and reuses the same file.
const std::string& ScratchFile() {
    static const std::string path = [] {
        char name[] = "/tmp/ciphora-fuzz-lines-XXXXXX";
        const int descriptor = mkstemp(name);
        close(descriptor);
        return std::string(name);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ciphora;
    static fuzzing::QuietPlatform platform;
    if (size < 1) return 0;
    // The first byte only picks the reader's settings, so the file gets the bytes after it and
    // every check below measures against those.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        // The inner scope closes the stream, flushing the contents before the readers open the
        // file.
        std::ofstream file(ScratchFile(), std::ios::binary | std::ios::trunc);
        file << text;
    }

    // Pass 0 reads with ReadNextLine and pass 1 with ReadNextLine1310, over the same file and
    // settings.
    for (int trimmed = 0; trimmed < 2; ++trimmed) {
        clsFileRead reader;
        reader.FileName(ScratchFile());
        // Bit 0 set replaces the delimiter, and bit 1 then makes it empty rather than "\n": a
        // first byte of 3 gives "", 1 gives "\n", and 0 or 2 keep the reader's own.
        if (data[0] & 1) reader.LineDelimiter(data[0] & 2 ? "" : "\n");
        FUZZ_CHECK(reader.OpenFile() == 0);
        std::size_t handedOut = 0;
        for (std::size_t calls = 0;; ++calls) {
            // A reader that stops advancing aborts here after text size plus three calls instead
            // of looping forever.
            FUZZ_CHECK(calls <= text.size() + 3);
            // The end state is taken before the read, so one more read is still made and must
            // return 0 before the loop stops.
            const bool ended = reader.IsEndOfFile() == 1 && reader.IsEndOfLine() == 1 && IsBlank(reader.OutPutString());
            FUZZ_CHECK((trimmed ? reader.ReadNextLine1310() : reader.ReadNextLine()) == 0);
            if (ended) break;
            handedOut += reader.LineString().size();
        }
        FUZZ_CHECK(handedOut <= text.size());
        reader.CloseFile();
    }

    clsFileRead whole;
    whole.FileName(ScratchFile());
    FUZZ_CHECK(whole.LoadFileOutputString() == 0);
    FUZZ_CHECK(whole.OutPutString() == text);
    std::string joined;
    // Joining each line with CR LF must rebuild the text, either exactly or with one CR LF more at
    // its end.
    while (whole.BigStringPointer() <= static_cast<std::int32_t>(text.size())) {
        whole.ReadLineCrLf();
        joined += whole.LineString() + "\r\n";
    }
    FUZZ_CHECK(joined == text || joined == text + "\r\n");
    return 0;
}
