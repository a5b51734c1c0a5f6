#include <gtest/gtest.h>

#include "support/PathParts.h"

namespace ciphora {
namespace {

TEST(PathParts, APathIsCutAtItsLastSeparator) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
    };
    const Case cases[] = {
        {"input.txt", ".", "input.txt"},   // no directory: the current one
        {"/input.txt", "/", "input.txt"},  // the root keeps its separator
        {"dir/sub/input.txt", "dir/sub", "input.txt"},
        {"dir/", "dir", ""},
        {"", ".", ""},
#ifdef _WIN32
        {"C:\\dir\\input.txt", "C:\\dir", "input.txt"},
        {"dir/sub\\input.txt", "dir/sub", "input.txt"},  // either separator
        {"\\input.txt", "\\", "input.txt"},
#endif
    };
    for (const Case& c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
}

// A name typed with a separator or "." after it would have the system
// follow a link that stands there.
TEST(PathParts, TrailingSeparatorsAndDotsGo) {
    const std::pair<const char*, const char*> cases[] = {
        {"tree", "tree"},
        {"tree/", "tree"},
        {"tree//", "tree"},
        {"tree/.", "tree"},
        {"tree/././/", "tree"},
        {"a/b/.", "a/b"},
        {"/", "/"},
        {"/.", "/"},
        {".", "."},
        {"./", "."},
        {"tree/..", "tree/.."},
        {"tree.", "tree."},
#ifdef _WIN32
        {"C:\\", "C:\\"},
        {"C:\\.", "C:\\"},
        {"tree\\", "tree"},
        {"tree\\.\\", "tree"},
#endif
    };
    for (const auto& [typed, left] : cases) EXPECT_EQ(WithoutTrailingDots(typed), left) << typed;
}

}  // namespace
}  // namespace ciphora
