#include "SubstitutionTables.h"

namespace ciphora {

namespace {

// Only the enciphering stages are stored (made by tools/MakeDefaultTables);
// deciphering derives its stages from them as the program is compiled.
constexpr StageTables kForward = {{
#include "DefaultForwardTables.inc"
}};
static_assert(EveryStageIsAPermutation(kForward), "every built-in stage is a permutation of 0..255");

constexpr SubstitutionTables kDefault = WithInverse(kForward);
static_assert(InverseUndoesForward(kDefault), "the derived stages undo the built-in ones");

}  // namespace

const SubstitutionTables& DefaultSubstitutionTables() { return kDefault; }

}  // namespace ciphora
