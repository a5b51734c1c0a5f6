/*
 * Tests that the timing commands append CRLF-ended lines to RichTextBox1 and keep earlier text.
 * Their figures are differences of platform timer readings, written in the default locale's number
 * format. Command1's cycle list is written to d/output.txt with a busy pointer while it runs.
 */
#include <QLocale>

#include "BenchFixture.h"

namespace ciphora {
namespace {

using testing::BenchTest;

// Counts line feeds only; every line these commands add ends in CRLF.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST_F(BenchTest, EachTimingCommandAddsItsLines) {
    // Command6 adds 11 lines and each of the others adds one. The count accumulates, since
    // "earlier" itself has no line feed.
    const std::pair<QPushButton*, std::size_t> commands[] = {
        {form.Command6, 11}, {form.Command7, 1}, {form.Command9, 1}, {form.Command10, 1}};
    form.RichTextBox1->SetText("earlier");
    std::size_t expected = 0;
    for (auto [button, lines] : commands) {
        Click(button);
        expected += lines;
        EXPECT_EQ(Lines(form.RichTextBox1->Text()), expected);
        ExpectSettled();
    }
    EXPECT_TRUE(form.RichTextBox1->Text().starts_with("earlier"));
    EXPECT_TRUE(form.RichTextBox1->Text().ends_with("\r\n"));
}

TEST_F(BenchTest, FiguresComeFromTheTimerInTheUsersNumberFormat) {
    // Two readings, 100 and 101.5, make the figure 1.5.
    platform.timerReadings = {100.0f, 101.5f};
    form.RichTextBox1->SetText("");
    Click(form.Command7);
    EXPECT_EQ(form.RichTextBox1->Text(), "1.5\r\n");

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    platform.timerReadings = {200.0f, 200.25f};
    Click(form.Command9);
    // The C locale is restored before any expectation can fail, so later tests keep the default
    // format. The line written earlier keeps its point.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(form.RichTextBox1->Text(), "1.5\r\n0,25\r\n");
}

TEST_F(BenchTest, TheCycleExperimentSavesItsList) {
    // Command1 writes d/output.txt under the drive root, so the folder must exist.
    std::filesystem::create_directories(drives.Path() / "d");
    Click(form.Command1);
    const std::string text = form.RichTextBox1->Text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(testing::ReadFile(DrivePath("d/output.txt")), text);
    // Numbers 0..255, each followed by a comma, perhaps after a step count.
    EXPECT_EQ(text.find_first_not_of("0123456789,"), std::string::npos);
    EXPECT_EQ(text.back(), ',');
    EXPECT_TRUE(form.RichTextBox1->isVisible());
    ExpectSettled();
    // The pointer turns busy once and back to default once.
    EXPECT_EQ(platform.pointers, (std::vector<MousePointer>{MousePointer::Busy, MousePointer::Default}));
}

}  // namespace
}  // namespace ciphora
