/*
 * Tests of the substitution-table generator. Command2 is driven through the platform's wait hook:
 * each wait is answered with a timer reading and a Command3 click. The printed lines are then
 * parsed back into forward and inverse tables, and each stage is checked to be a permutation whose
 * inverse matches. TableGenerator is also tested directly for which cell a press fills, when a
 * press is wasted, and how coarse late timer readings still reach odd cells.
 */
#include <random>
#include <regex>
#include <set>

#include "BenchFixture.h"

namespace ciphora {
namespace {

using testing::BenchTest;

// Reads the generator's lines back into tables, checking their form.
SubstitutionTables ParseLines(const std::string& text, int& lines) {
    // Only text that matches the line pattern is read, and anything else is skipped without
    // notice. That is why the caller compares the count in `lines` with the number of line feeds.
    // at() throws on a stage or index outside the tables.
    SubstitutionTables tables;
    // A line must end in CRLF and name lngKE (forward) or lngKD (inverse), then the index, the
    // stage and the value.
    const std::regex line(R"((lngKE|lngKD)\((\d+),(\d+)\) = (\d+)\r\n)");
    lines = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it, ++lines) {
        const auto& match = *it;
        const int a = std::stoi(match[2]), stage = std::stoi(match[3]), value = std::stoi(match[4]);
        StageTables& table = match[1] == "lngKE" ? tables.forward : tables.inverse;
        table.at(stage).at(a) = static_cast<Byte>(value);
    }
    return tables;
}

TEST_F(BenchTest, TheGeneratorBuildsFivePermutationsFromPresses) {
    // A fixed seed makes the press moments the same on every run.
    std::mt19937 random(5);
    int presses = 0;
    platform.onWait = [&] {
        // Each wait is answered by one press at a random moment of the second.
        platform.timerReadings = {static_cast<float>(40000 + presses) + static_cast<float>(random() % 256) / 256.0f};
        ++presses;
        Click(form.Command3);
        for (QWidget* control : form.findChildren<QPushButton*>())
            if (control != form.Command3) {
                // An ASSERT inside the lambda only returns from the lambda, but the failure is
                // still recorded for the test.
                ASSERT_FALSE(control->isEnabled());
            }
    };
    Click(form.Command2);

    EXPECT_GE(presses, 1270);
    int lines = 0;
    const std::string text = form.RichTextBox1->Text();
    const SubstitutionTables tables = ParseLines(text, lines);
    // 2560 lines is 256 values times two tables times five stages.
    EXPECT_EQ(lines, 2560);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2560);
    EXPECT_TRUE(text.starts_with("lngKE(0,0) = "));
    for (int stage = 0; stage < kStages; ++stage) {
        std::set<int> values;
        for (int v = 0; v < 256; ++v) {
            values.insert(tables.forward[stage][v]);
            EXPECT_EQ(tables.inverse[stage][tables.forward[stage][v]], v);
            // The form's own generator holds the same forward values that it printed.
            EXPECT_EQ(tables.forward[stage][v], form.lngKGen().lngKGen(v, stage));
        }
        EXPECT_EQ(values.size(), 256u) << "stage " << stage;
    }
    EXPECT_TRUE(form.RichTextBox1->isVisible());
    ExpectSettled();

    clsEncrypt cipher(tables);
    cipher.KKey(Form1::kTestKey);
    const std::string plain = testing::RandomBytes(5000, 8);
    EXPECT_EQ(cipher.DeEncryptString(cipher.EncryptString(plain)), plain);
    // Text encrypted with the generated tables must differ from text encrypted with the default
    // tables.
    EXPECT_NE(cipher.EncryptString(plain), clsEncrypt().EncryptString(plain));
}

TEST(TableGenerator, PressesPlaceWasteAndFillAsDescribed) {
    TableGenerator generator;
    generator.Clear();
    generator.BeginStage(0);
    // r = 250: cells 250..255 fill one after the other, then the press is wasted.
    const float at250 = 100.0f + 250.0f / 256.0f;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(generator.PressAt(at250), TableGenerator::Press::Placed);
    EXPECT_EQ(generator.PressAt(at250), TableGenerator::Press::Wasted);
    EXPECT_EQ(generator.Count(), 6);
    // r = 253 reaches only 253..255, all taken: no wrap-around to 0.
    EXPECT_EQ(generator.PressAt(100.0f + 253.0f / 256.0f), TableGenerator::Press::Wasted);
    // lngKGen gives the order in which a cell was filled: cell 250 took the first press and cell
    // 255 the sixth.
    EXPECT_EQ(generator.lngKGen(250, 0), 1);
    EXPECT_EQ(generator.lngKGen(255, 0), 6);

    // Presses walk the cells from 0 upward; a press on a taken cell is wasted, and the loop moves
    // on until 253 cells are filled.
    for (int cell = 0; generator.Count() < 253; ++cell) generator.PressAt(100.0f + static_cast<float>(cell) / 256.0f);
    EXPECT_EQ(generator.PressAt(0.0f), TableGenerator::Press::StageComplete);
    std::set<int> values;
    for (int v = 0; v < 256; ++v) values.insert(generator.lngKGen(v, 0));
    EXPECT_EQ(values.size(), 256u);
    // 256 distinct values with 256 the largest: every cell is numbered, including those the
    // presses never reached.
    EXPECT_EQ(*values.rbegin(), 256);
}

TEST(TableGenerator, LateTimerReadingsAreEvenButStillReachOddCells) {
    TableGenerator generator;
    generator.Clear();
    generator.BeginStage(1);
    // After 65,536 seconds a single-precision reading moves in steps of 1/128.
    const float late = 70000.0f + 3.0f / 256.0f;
    EXPECT_EQ(generator.PressAt(late), TableGenerator::Press::Placed);
    EXPECT_EQ(generator.PressAt(late), TableGenerator::Press::Placed);
    int placedEven = -1, placedOdd = -1;
    for (int v = 0; v < 256; ++v) {
        // The cell numbered 1 took the first press and the cell numbered 2 the second press at the
        // same reading.
        if (generator.lngKGen(v, 1) == 1) placedEven = v;
        if (generator.lngKGen(v, 1) == 2) placedOdd = v;
    }
    EXPECT_EQ(placedEven % 2, 0);
    EXPECT_EQ(placedOdd, placedEven + 1);
}

}  // namespace
}  // namespace ciphora
