/*
 * Reads a file through numbered files in chunks of up to 1024 characters and cuts the buffered
 * text into lines. OpenFile builds fullPath_ from the directory and file name and opens it under a
 * number this reader owns. ReadNext fills outPutString_ with the next chunk and sets isBinary_.
 * ReadLine joins chunks until the delimiter appears, hands out the text before it in lineString_,
 * and keeps the rest buffered. ReadLineCrLf instead walks the buffer with a 1-based pointer. The
 * destructor closes the files this reader owns.
 */
#include "clsFileRead.h"

#include "ErrorTrap.h"
#include "legacy/runtime/NumberedFiles.h"
#include "legacy/runtime/Platform.h"
#include "legacy/runtime/mdlFWriteLog.h"
#include "legacy/runtime/mdlFileExist.h"
#include "text/Text.h"

namespace ciphora {

namespace {

constexpr std::size_t kChunkSize = 1024;
constexpr std::string_view kCrLf = "\r\n";
// The line readers resume this many characters after a delimiter's start.
constexpr std::size_t kDelimiterSkip = 2;

// What a blank LineDelimiter is replaced by.
std::string DefaultDelimiter(bool trimmedReader) { return trimmedReader ? "\r\n" : "\n\n"; }

bool TrapsArmed() { return ErrTrapLevel >= 1; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A position at or past the end gives an empty string.
std::string After(const std::string& text, std::size_t position) {
    return position < text.size() ? text.substr(position) : std::string();
}

}  // namespace

clsFileRead::clsFileRead() : lineDelimiter_(kCrLf), fieldDelimiter_("\t") {}

clsFileRead::~clsFileRead() { NumberedFiles::CloseOwnedBy(this); }

void clsFileRead::AppendSeparator() {
    // A separator is added only to a directory that is not blank and does not already end with
    // one.
    if (!IsBlank(directoryName_) && directoryName_.back() != kPathSeparator) directoryName_ += kPathSeparator;
}

std::int32_t clsFileRead::OpenFile() {
    DoEvents();
    ErrorTrap trap("OpenFile", TrapsArmed());
    AppendSeparator();
    fullPath_ = directoryName_ + fileName_;
    if (FileExist(fullPath_) == 0) {
        FWriteLog("clsFileRead.OpenFile-Not Found: " + fullPath_, "");
        return -1;
    }
    // Ten above the lowest free number, but never a number that another
    // reader's or command's file holds: closing that would hand its owner
    // this file's bytes. Our own previous file under it is closed.
    trap.Run([&] { fileNumber_ = NumberedFiles::FirstNumberFor(NumberedFiles::FreeFile() + 10, this); });
    trap.Run([&] { NumberedFiles::Close(fileNumber_); });
    trap.Run([&] { NumberedFiles::OpenForInput(fileNumber_, fullPath_, this); });
    // A missing file returns -1 before any step runs. Otherwise the result is 0 unless a step was
    // trapped, in which case it is that step's error number.
    return trap.Status(0);
}

std::int32_t clsFileRead::CloseFile() {
    DoEvents();
    NumberedFiles::Close(fileNumber_);
    return 0;
}

std::int32_t clsFileRead::ReadNext() {
    DoEvents();
    ErrorTrap trap("ReadNext", TrapsArmed());
    outPutString_.clear();

    bool atEnd = true;  // a trapped failure of the test goes on as at the end
    trap.Run([&] { atEnd = NumberedFiles::Eof(fileNumber_); });
    if (atEnd) {
        isEndOfFile_ = 1;
        isBinary_ = false;
        return trap.Status(-1);
    }

    std::string chunk;
    chunk.reserve(kChunkSize);
    std::size_t high = 0;
    // Characters are read one at a time. A read failure ends the chunk early, sets the end flag
    // and returns -1 with the partial chunk.
    while (chunk.size() < kChunkSize) {
        try {
            chunk += NumberedFiles::ReadChar(fileNumber_);
        } catch (const RuntimeError&) {
            // Reading past the end is how the last chunk ends.
            isEndOfFile_ = 1;
            outPutString_ = std::move(chunk);
            return -1;
        }
        if (static_cast<unsigned char>(chunk.back()) > 127) ++high;
    }
    isEndOfFile_ = 0;
    outPutString_ = std::move(chunk);
    DoEvents();
    // The chunk counts as binary when bytes above 127 outnumber the rest. With 600 such bytes in
    // 1024, 600 > 424 gives binary; with 512 it does not.
    isBinary_ = high > kChunkSize - high;
    return 0;
}

std::int32_t clsFileRead::ReadNextLine() { return ReadLine(LineStyle::AsItStands); }

std::int32_t clsFileRead::ReadNextLine1310() { return ReadLine(LineStyle::Trimmed); }

std::int32_t clsFileRead::ReadLine(LineStyle style) {
    const bool trimmed = style == LineStyle::Trimmed;
    DoEvents();
    lineString_.clear();
    // At the end with nothing buffered, the call returns an empty line with end-of-line set.
    if (isEndOfFile_ == 1 && IsBlank(outPutString_)) {
        isEndOfLine_ = 1;
        return 0;
    }
    if (IsBlank(outPutString_)) {
        std::string kept;
        if (!trimmed) {
            // The untrimmed reader with no file number reports end of line and end of file
            // together.
            if (fileNumber_ == 0) {
                isEndOfLine_ = 1;
                isEndOfFile_ = 1;
                return 0;
            }
            kept = std::move(outPutString_);
        }
        const std::int32_t status = ReadNext();
        // A status above 0 is a trapped error number and is returned as it stands.
        outPutString_ = kept + outPutString_;
        if (status > 0) return status;
        if (status == -1) {
            isEndOfLine_ = 1;
            // The trimmed reader hands out the chunk from the next call on.
            if (trimmed) return 0;
        }
    }
    if (IsBlank(lineDelimiter_)) lineDelimiter_ = DefaultDelimiter(trimmed);

    // Chunks are appended until the delimiter appears or the file ends.
    while (!Contains(outPutString_, lineDelimiter_)) {
        std::string kept = std::move(outPutString_);
        const std::int32_t status = ReadNext();
        // On a trapped error, the text gathered so far becomes the line.
        if (status > 0) {
            lineString_ = std::move(kept);
            return status;
        }
        outPutString_ = kept + outPutString_;
        if (status == -1 && !Contains(outPutString_, lineDelimiter_)) {
            // The end of the file: what is left is the last line.
            lineString_ = trimmed ? std::string(TrimBlanks(outPutString_)) : std::move(outPutString_);
            outPutString_.clear();
            isEndOfLine_ = 1;
            if (trimmed) isEndOfFile_ = 1;
            return 0;
        }
    }

    const std::size_t position = outPutString_.find(lineDelimiter_);
    // With CR LF, the buffer "ab\r\ncd" gives the line "ab" and the rest "cd". The trimmed reader
    // trims both parts.
    std::string line = outPutString_.substr(0, position);
    std::string rest = After(outPutString_, position + kDelimiterSkip);
    lineString_ = trimmed ? std::string(TrimBlanks(line)) : std::move(line);
    outPutString_ = trimmed ? std::string(TrimBlanks(rest)) : std::move(rest);
    return 0;
}

std::int32_t clsFileRead::ReadLineCrLf() {
    DoEvents();
    lineString_.clear();
    const auto length = static_cast<std::int64_t>(outPutString_.size());
    // bigStringPointer_ is 1-based. Once it passes the end, each call returns an empty line.
    if (length == 0 || bigStringPointer_ > length) return 0;
    if (bigStringPointer_ < 1) bigStringPointer_ = 1;
    const auto start = static_cast<std::size_t>(bigStringPointer_ - 1);
    const std::size_t found = outPutString_.find(kCrLf, start);
    if (found != std::string::npos) {
        lineString_ = outPutString_.substr(start, found - start);
        // The pointer moves to the character after the CR LF. For "ab\r\ncd", found is 2, so the
        // pointer becomes 5 and the next line is "cd".
        bigStringPointer_ = static_cast<std::int32_t>(found + 1 + kCrLf.size());
    } else {
        lineString_ = outPutString_.substr(start);
        // Without a CR LF, the rest of the buffer is the line and the pointer moves past the end.
        bigStringPointer_ = static_cast<std::int32_t>(length + 1);
    }
    return 0;
}

// These four methods do nothing and return 0.
std::int32_t clsFileRead::LoadFileOutputStringNEW() { return 0; }

std::int32_t clsFileRead::LoadFileOSTILL990907() { return 0; }

std::int32_t clsFileRead::ReadNextTILL99907() { return 0; }

std::int32_t clsFileRead::ReadNextOLD() { return 0; }

}  // namespace ciphora
