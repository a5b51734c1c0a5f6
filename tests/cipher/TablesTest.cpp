/*
 * Checks the built-in substitution tables: every stage is a permutation of 0 to 255 with a
 * matching inverse, and no two stages are the same. It also checks that IsPermutation,
 * EveryStageIsAPermutation and InverseUndoesForward catch hand-made faults, and that WithInverse
 * and InverseOf derive inverses from the forward stages alone.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "cipher/SubstitutionTables.h"

namespace ciphora {
namespace {

TEST(SubstitutionTables, EveryStageIsAPermutationAndItsInverse) {
    const SubstitutionTables& tables = DefaultSubstitutionTables();
    for (int stage = 0; stage < kStages; ++stage) {
        std::set<int> values;
        for (int v = 0; v < 256; ++v) {
            // 256 distinct values out of 256 lookups proves the stage is one-to-one.
            values.insert(tables.forward[stage][v]);
            // The inverse must undo the forward stage from both sides.
            EXPECT_EQ(tables.forward[stage][tables.inverse[stage][v]], v) << "stage " << stage;
            EXPECT_EQ(tables.inverse[stage][tables.forward[stage][v]], v) << "stage " << stage;
        }
        EXPECT_EQ(values.size(), 256u);
    }
    EXPECT_TRUE(EveryStageIsAPermutation(tables.forward));
    EXPECT_TRUE(EveryStageIsAPermutation(tables.inverse));
    EXPECT_TRUE(InverseUndoesForward(tables));
}

TEST(SubstitutionTables, StagesDiffer) {
    const SubstitutionTables& tables = DefaultSubstitutionTables();
    for (int a = 0; a < kStages; ++a)
        for (int b = a + 1; b < kStages; ++b) {
            bool differ = false;
            // Two stages differ if any one entry differs.
            for (int v = 0; v < 256; ++v) differ |= tables.forward[a][v] != tables.forward[b][v];
            EXPECT_TRUE(differ) << a << " and " << b;
        }
}

StageTable Identity() {
    StageTable stage;
    // Entry v holds v, a permutation that faults can be made from.
    std::iota(stage.begin(), stage.end(), Byte{0});
    return stage;
}

// The checks that guard the stored tables must see each kind of fault.
TEST(SubstitutionTables, ChecksCatchATableThatIsNoPermutationOrNoInverse) {
    StageTable repeated = Identity();
    // 7 now appears twice and 200 never.
    repeated[200] = 7;
    StageTable swapped = Identity();
    // Swapping two entries keeps a permutation, so the checks must accept it.
    std::swap(swapped[0], swapped[255]);
    struct Case {
        const char* name;
        StageTable stage;
        bool permutation;
    };
    const Case cases[] = {
        {"identity", Identity(), true},
        {"two swapped", swapped, true},
        {"a value twice", repeated, false},
        {"all zero", StageTable{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPermutation(c.stage), c.permutation) << c.name;
        StageTables stages = DefaultSubstitutionTables().forward;
        // Stage 3 of otherwise valid tables carries the case, so the whole-table check must find a
        // fault in one stage.
        stages[3] = c.stage;
        EXPECT_EQ(EveryStageIsAPermutation(stages), c.permutation) << c.name;
        // WithInverse is used only on permutations, because a table with a repeated value has no
        // inverse.
        if (c.permutation) {
            EXPECT_TRUE(InverseUndoesForward(WithInverse(stages))) << c.name;
        }
    }

    SubstitutionTables broken = DefaultSubstitutionTables();
    // Two swapped inverse entries give a set of tables whose forward stages are still valid but
    // whose inverse is wrong.
    std::swap(broken.inverse[4][10], broken.inverse[4][11]);
    EXPECT_FALSE(InverseUndoesForward(broken));
    broken = DefaultSubstitutionTables();
    // Copying entry 1 over entry 0 repeats a value in stage 0, so no inverse can undo it.
    broken.forward[0][0] = broken.forward[0][1];
    EXPECT_FALSE(InverseUndoesForward(broken));
}

TEST(SubstitutionTables, TheInverseIsDerivedFromTheForwardStages) {
    const SubstitutionTables& tables = DefaultSubstitutionTables();
    // The stored inverse equals one derived from the forward stages.
    EXPECT_EQ(WithInverse(tables.forward), tables);
    StageTables forward{};
    for (StageTable& stage : forward) stage = Identity();
    // In stage 1, 3 maps to 250 and 250 to 3, so the inverse swaps them back. Stage 0 stays the
    // identity.
    std::swap(forward[1][3], forward[1][250]);
    const StageTables inverse = InverseOf(forward);
    EXPECT_EQ(inverse[1][250], 3);
    EXPECT_EQ(inverse[1][3], 250);
    EXPECT_EQ(inverse[0], Identity());
}

}  // namespace
}  // namespace ciphora
