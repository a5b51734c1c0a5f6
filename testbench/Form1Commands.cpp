// The bench's commands: string and edit commands, the generator cycle
// experiment, the table generator, file commands and timing commands.

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <cmath>
#include <cstdio>

#include "CommandFrame.h"
#include "Form1.h"
#include "legacy/runtime/NumberedFiles.h"
#include "legacy/runtime/Platform.h"
#include "legacy/runtime/RichTextBox.h"
#include "text/Text.h"

namespace ciphora {

namespace {

constexpr std::size_t kTruncateTo = 62000;
constexpr int kCopyLimit = 7870;
constexpr int kCycleSteps = 99999;
constexpr std::size_t kPendingChunk = 60000;
constexpr const char* kDornOutput = "d:\\dorn\\output.txt";
constexpr const char* kCycleOutput = "d:\\output.txt";

// One step of the generator cycle experiment: a value 0 <= x < 1.
double CycleStep(double x) {
    // Each half raises a constant to the power x + 1, keeps five decimals and takes the fractional
    // part, so the result always lies in 0 <= x < 1.
    x = std::pow(3456.78, x + 1);
    x = std::floor(x * 100000) / 100000;
    // The subtraction can go negative, and x - floor(x) still gives the fraction: -0.84821 - (-1)
    // = 0.15179.
    x = x - 2.34821;
    x = x - std::floor(x);
    x = std::pow(5273.849, x + 1);
    x = std::floor(x * 100000) / 100000;
    return x - std::floor(x);
}

// Elapsed seconds as the platform writes a double: up to 15 significant
// digits, with the user's decimal separator.
std::string SecondsText(double seconds) {
    char text[40];
    // With %.15g, 0.125 prints as "0.125"; under a locale whose separator is "," the loop below
    // makes it "0,125".
    const int length = std::snprintf(text, sizeof text, "%.15g", seconds);
    // A negative snprintf result (an encoding error) gives an empty text instead of a bad length.
    std::string result(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    const QString separator = QLocale().decimalPoint();
    if (separator.size() == 1 && separator[0] != QLatin1Char('.')) {
        const char local = separator[0].toLatin1();
        for (char& c : result)
            if (c == '.') c = local;
    }
    return result;
}

}  // namespace

// ---- String commands ----

void Form1::Encrypt() {
    // Enciphers the text InputOrSample gives and puts the cipher text into the upper area,
    // replacing its content.
    RunCommand("Command17_Click", {true, true, true, true, false, true, true, true}, [this](Steps& steps) {
        steps.Do([this] { RichTextBox1->SetText(cipher_->EncryptString(InputOrSample())); });
        steps.Do([this] { ShowFigures(); });
        steps.Do([] { DoEvents(); });
    });
}

void Form1::Deencrypt() {
    RunCommand("Command5_Click", {true, false, true, true, true, true, true, true}, [this](Steps& steps) {
        steps.Do([this] {
            // Text() of text the user typed has CR LF breaks; text the program set comes back byte
            // for byte, so deciphering the cipher text shown there needs no conversion.
            const std::string text = RichTextBox1->Text();
            RichTextBox1->SetText(cipher_->DeEncryptString(TrimBlanks(text)));
        });
    });
}

void Form1::EncryptWithCheck() {
    RunCommand("Command4_Click", {true, true, true, true, false, true, true, true}, [this](Steps& steps) {
        // The locals are declared outside the steps so that each later step sees what the earlier
        // ones stored.
        std::string input, cipherText, deciphered;
        steps.Do([&] {
            input = InputOrSample();
            cipherText = cipher_->EncryptString(input);
            RichTextBox2->SetText(cipherText);
        });
        steps.Do([this] { ShowFigures(); });
        steps.Do([&] { deciphered = cipher_->DeEncryptString(cipherText); });
        steps.Do([&] {
            // A clean round trip ends the step without touching Text2 or processing events.
            if (input == deciphered) return;
            const std::string report = ProblemReport(input, deciphered);
            // ProblemReport is empty when the texts agree over their common length and differ only
            // in length, and then Text2 keeps its old content.
            if (!report.empty()) SetText(Text2, report);
            DoEvents();
        });
    });
}

// ---- Edit commands ----

void Form1::ClearText() { RichTextBox1->SetText(""); }

void Form1::CheckLength() {
    const std::string text = RichTextBox1->Text();
    // Counts the bytes after TrimBlanks; each line break the user typed counts as two (CR LF).
    SetText(Text1, Decimal(static_cast<long long>(TrimBlanks(text).size())));
    Text1->repaint();
}

// Keeps the first 62000 bytes; a shorter text is set back unchanged.
void Form1::Truncate() { RichTextBox1->SetText(RichTextBox1->Text().substr(0, kTruncateTo)); }

void Form1::TwoToOne() {
    RichTextBox1->SetText(RichTextBox2->Text());
    RichTextBox2->SetText("");
}

void Form1::End() { endProgram_(); }

void Form1::TimePress() { lngTimePress_ = 1; }

void Form1::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // A key with no text, such as Shift, leaves the value alone; a character outside Latin-1
    // converts to 0, which MakeNewKeyArray does not take as a press.
    if (!text.isEmpty()) lngTimePress_ = static_cast<unsigned char>(text[0].toLatin1());
    QWidget::keyPressEvent(event);
}

// ---- The generator cycle experiment ----

void Form1::GeneratorCycle() {
    RunCommand("Command1_Click", {false, false, true, false, false, false, true, false}, [this](Steps& steps) {
        steps.Do([this] {
            const double seed = 0.56743;
            double x = seed;
            std::string pending;
            for (int i = 1; i <= kCycleSteps; ++i) {
                // Events are processed on every step so the window stays responsive through up to
                // 99999 steps.
                DoEvents();
                DoEvents();
                x = CycleStep(x);
                // A return to within 0.00001 of the seed replaces everything flushed so far with
                // the step number; values still pending are appended after it once the loop ends.
                if (seed - 0.00001 <= x && x <= seed + 0.00001) {
                    RichTextBox1->SetText(Decimal(i));
                    RichTextBox1->repaint();
                    break;
                }
                // Each value is recorded as floor(x * 256), 0..255: x = 0.5 gives "128,".
                pending += Decimal(static_cast<long long>(std::floor(x * 256))) + ",";
                // Collecting values in pending and flushing only past 60000 bytes avoids
                // rebuilding the area's whole text on every step.
                if (pending.size() > kPendingChunk) {
                    RichTextBox1->SetText(RichTextBox1->Text() + pending);
                    pending.clear();
                }
            }
            RichTextBox1->SetText(RichTextBox1->Text() + pending);
            RichTextBox1->show();
        });
        steps.Do([this] {
            // The area's text is written to the mapped output path in RTF form through a separate
            // RichTextBox.
            RichTextBox saver;
            saver.Text(RichTextBox1->Text());
            saver.SaveFile(drives_.Map(kCycleOutput), rtfText);
        });
    });
}

// ---- The table generator ----

void Form1::MakeNewKeyArray() {
    // Unlike the other commands, this one drives its own Steps and lets failed steps be skipped,
    // because the key waits run between its steps.
    Steps steps("Command2_Click");
    steps.SkipFailures();
    steps.Do([this] { Command3->setFocus(); });
    steps.Do([this] { DisableControls(); });
    steps.Do([this] {
        Command3->setEnabled(true);
        Command3->setFocus();
    });
    generator_.Clear();
    // Resetting before the first stage keeps a key pressed earlier from counting as the first
    // press.
    lngTimePress_ = 0;
    for (int stage = 0; stage < kStages; ++stage) {
        generator_.BeginStage(stage);
        for (;;) {
            // WaitForEvents blocks until an event arrives; a key press sets lngTimePress_ through
            // keyPressEvent and releases the wait.
            while (lngTimePress_ == 0) {
                // A window closed while it waits gives up the run.
                if (!isVisible()) {
                    EnableControls();
                    return;
                }
                CurrentPlatform().WaitForEvents();
            }
            // Cleared before the press is used, so each press counts once.
            lngTimePress_ = 0;
            const TableGenerator::Press press = generator_.PressAt(Timer());
            // A wasted press is consumed without feedback; only a placed press updates the count
            // on screen.
            if (press == TableGenerator::Press::StageComplete) break;
            if (press == TableGenerator::Press::Placed) {
                RichTextBox1->SetText(Decimal(generator_.Count()));
                RichTextBox1->repaint();
            }
        }
    }
    steps.Do([this] { Command3->setEnabled(false); });
    RichTextBox1->SetText("");
    // While hidden, the area stores text without redrawing it, which keeps the line-by-line build
    // below cheap.
    RichTextBox1->hide();
    // Finish must run before Lines, turning the fill numbers 1..256 into the values 0..255.
    generator_.Finish();
    for (const std::string& line : generator_.Lines()) {
        DoEvents();
        RichTextBox1->SetText(RichTextBox1->Text() + line);
    }
    RichTextBox1->show();
    DoEvents();
    steps.Do([this] { EnableControls(); });
}

// ---- File commands ----

void Form1::EncryptFileCommand() { RunFileOperation("Command11_Click", true, &clsEncrypt::EncryptFile); }

void Form1::DeEncryptFileCommand() { RunFileOperation("Command12_Click", false, &clsEncrypt::DeEncryptFile); }

// The path typed into the upper area (or the fixed file) through the cipher's
// file operation into the fixed file, showing the operation's result.
void Form1::RunFileOperation(std::string_view procedure, bool enableAfter, FileOperation operation) {
    // enableAfter becomes the frame's last flag, the only one in which encrypting and deciphering
    // a file differ.
    RunCommand(procedure, {false, false, true, true, true, true, true, enableAfter}, [this, operation](Steps& steps) {
        std::string input;
        std::int32_t result = 0;
        steps.Do([&] {
            const std::string typed(TrimBlanks(RichTextBox1->Text()));
            // An empty upper area falls back to the fixed file, so input and output are then the
            // same path.
            input = drives_.Map(typed.empty() ? kDornOutput : typed);
        });
        steps.Do([this] { RichTextBox1->SetText(""); });
        // Calls the given member of clsEncrypt on the current cipher; its int32 result is shown in
        // the upper area.
        steps.Do([&] { result = ((*cipher_).*operation)(input, drives_.Map(kDornOutput)); });
        steps.Do([&] { RichTextBox1->SetText(Decimal(result)); });
    });
}

void Form1::EncFile() {
    RunCommand("Command18_Click", {true, true, true, true, false, true, true, true}, [this](Steps& steps) {
        steps.Do([this] {
            // The names are set on the cipher, and the same paths are passed to EncryptFile as
            // well.
            cipher_->FileNameIn(AppFilePath("input.txt"));
            cipher_->FileNameOut(AppFilePath("output.txt"));
        });
        steps.Do([this] { cipher_->EncryptFile(AppFilePath("input.txt"), AppFilePath("output.txt")); });
        steps.Do([] { DoEvents(); });
    });
}

void Form1::DeEncFile() {
    RunCommand("Command19_Click", {true, true, true, true, false, true, true, true}, [this](Steps& steps) {
        steps.Do([this] {
            // The reverse of EncFile: reads output\output and writes input\input.
            cipher_->FileNameOut(AppFilePath("input\\input"));
            cipher_->FileNameIn(AppFilePath("output\\output"));
        });
        steps.Do([this] { cipher_->DeEncryptFile(AppFilePath("output\\output"), AppFilePath("input\\input")); });
        steps.Do([] { DoEvents(); });
    });
}

void Form1::CopyBytes() {
    RunCommand("Command20_Click", {true, true, true, false, false, false, true, true}, [this](Steps& steps) {
        std::int32_t input = 0, output = 0;
        steps.Do([&] {
            input = NumberedFiles::FreeFile();
            NumberedFiles::OpenForInput(input, AppFilePath("input\\input"), this);
        });
        steps.Do([&] {
            // The second number is taken only after the first file is open.
            output = NumberedFiles::FreeFile();
            NumberedFiles::OpenForAppend(output, AppFilePath("output\\output"), this);
        });
        steps.Do([&] {
            // Copies one byte at a time, at most 7870 of them, stopping early at the end of the
            // input.
            for (int i = 0; i < kCopyLimit && !NumberedFiles::Eof(input); ++i) {
                const char byte = NumberedFiles::ReadChar(input);
                NumberedFiles::Write(output, std::string_view(&byte, 1));
                DoEvents();
            }
        });
        steps.Do([] { DoEvents(); });
        // Each file is closed in its own step.
        steps.Do([&] { NumberedFiles::Close(input); });
        steps.Do([&] { NumberedFiles::Close(output); });
    });
}

// ---- Timing commands ----

void Form1::RunTimingCommand(void (*experiment)(const std::function<void(double)>&)) {
    // All four timing experiments run under the same procedure name and frame; each figure they
    // report becomes one line.
    RunCommand("SpeedTest_Click", {false, false, true, false, false, false, true, false},
               [this, experiment](Steps& steps) {
                   steps.Do([this, experiment] { experiment([this](double seconds) { AddTimingLine(seconds); }); });
               });
}

void Form1::AddTimingLine(double seconds) {
    // Each figure rebuilds the area's text with one more line ended by CR LF.
    RichTextBox1->SetText(RichTextBox1->Text() + SecondsText(seconds) + "\r\n");
}

}  // namespace ciphora
