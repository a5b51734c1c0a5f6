/*
 * Builds a Decipherment from a verdict and length, measuring the key's first group against any
 * detected shift.
 */
#include "Decipherment.h"

namespace ciphora {

Decipherment Judged(const TextVerdict& text, Byte firstGroup, std::uint64_t length) {
    Decipherment judged;
    judged.text = text;
    if (text.shift) judged.firstGroupOffBy = FirstGroupOffBy(firstGroup, *text.shift);
    judged.length = length;
    return judged;
}

}  // namespace ciphora
