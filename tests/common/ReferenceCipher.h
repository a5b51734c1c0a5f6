/*
 * Models the cipher one character at a time. Encrypt advances five counters for each byte. It then
 * passes the byte through five stages, each adding a counter modulo 256 and looking the sum up in
 * a forward table. The result is written as three decimal digits, with CR LF after each 60 digits
 * and after a partial last line. Decrypt gathers three digits at a time, reduces codes above 255,
 * and undoes the stages in reverse with the inverse tables.
 */
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cipher/CipherKey.h"
#include "cipher/SubstitutionTables.h"

namespace ciphora::testing {

// The cipher written out step by step, one character at a time, as a model
// that the fast engine must agree with.
class ReferenceCipher {
public:
    ReferenceCipher(const SubstitutionTables& tables, const CipherKey& key) : tables_(tables), key_(key) {}

    std::string Encrypt(const std::string& plain) const {
        Counters counters(key_);
        std::string cipher, line;
        for (unsigned char a : plain) {
            // Counters advance before each character, so the first one already uses key plus 2 on
            // the first stage.
            counters.Advance();
            int v = a;
            for (int stage = 0; stage < 5; ++stage) {
                v += counters.c[stage];
                if (v > 255) v -= 256;
                v = tables_.forward[stage][v];
            }
            // Writes v in three digits with leading zeros: 7 becomes "007".
            line += static_cast<char>('0' + v / 100);
            line += static_cast<char>('0' + v / 10 % 10);
            line += static_cast<char>('0' + v % 10);
            if (line.size() >= 60) {
                cipher += line + "\r\n";
                line.clear();
            }
        }
        if (!line.empty()) cipher += line + "\r\n";
        return cipher;
    }

    // Codes above 255 are reduced, each reduction noted in `reductions`.
    std::string Decrypt(const std::string& text, std::vector<int>* reductions = nullptr) const {
        Counters counters(key_);
        const std::size_t length = text.size();
        std::size_t q = 0, m = 0;
        std::string plain;
        while (3 * (m + 1) <= length) {
            std::string code;
            // Non-digit characters such as line ends are skipped while the three digits are
            // gathered.
            while (code.size() < 3 && q < length) {
                const char c = text[q++];
                if (c >= '0' && c <= '9') code += c;
            }
            if (code.empty()) break;
            int v = std::stoi(code);
            ++m;
            // At most three reductions: 300 becomes 44 after one note, and 999 becomes 231 after
            // three.
            for (int i = 0; i < 3 && v > 255; ++i) {
                if (reductions) reductions->push_back(v);
                v -= 256;
            }
            counters.Advance();
            for (int stage = 4; stage >= 0; --stage) {
                // Looking up the inverse table and then subtracting undoes the forward
                // add-then-lookup, stage by stage in reverse order.
                v = tables_.inverse[stage][v] - counters.c[stage];
                if (v < 0) v += 256;
            }
            plain += static_cast<char>(v);
        }
        return plain;
    }

private:
    struct Counters {
        explicit Counters(const CipherKey& key) : key(key) {
            // Each counter starts one past its key value.
            for (int i = 0; i < 5; ++i) c[i] = (key.values[i] + 1) % 256;
        }
        void Advance() {
            for (int i = 0; i < 5; ++i) {
                c[i] = (c[i] + 1) % 256;
                // Carries on to the next counter only when this one reaches its key value.
                // Starting at key plus 1, the first carry comes on the 255th advance and later
                // ones every 256.
                if (c[i] != key.values[i]) break;
            }
        }
        CipherKey key;
        std::array<int, 5> c{};
    };

    const SubstitutionTables& tables_;
    CipherKey key_;
};

}  // namespace ciphora::testing
