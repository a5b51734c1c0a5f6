#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "support/InputWatch.h"
#include "support/SystemFile.h"

namespace ciphora {
namespace {

// Both ends of a pipe, the reading one as a SystemFile.
struct Pipe {
    Pipe() {
        int ends[2];
        if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
        reading.emplace(SystemFile::Adopt(ends[0], "pipe"));
        writing = ends[1];
    }
    ~Pipe() { CloseWriting(); }
    void CloseWriting() {
        if (writing >= 0) ::close(writing);
        writing = -1;
    }
    std::optional<SystemFile> reading;
    int writing = -1;
};

// The watch ends as soon as there is something to read: input waiting, or
// the end of the input, long before a budget of a minute is spent.
TEST(InputWatch, EndsAtInputOrAtItsEndNotAtTheBudget) {
    constexpr std::chrono::seconds kBudget{60};
    for (const bool closed : {false, true}) {
        Pipe pipe;
        if (closed)
            pipe.CloseWriting();
        else
            ASSERT_EQ(::write(pipe.writing, "x", 1), 1);
        const auto start = std::chrono::steady_clock::now();
        WatchForInput(*pipe.reading, std::chrono::duration_cast<std::chrono::microseconds>(kBudget));
        EXPECT_LT(std::chrono::steady_clock::now() - start, kBudget / 2) << (closed ? "closed" : "input waiting");
    }
}

}  // namespace
}  // namespace ciphora
