// Directory listings of clsFileRead.

#include <optional>

#include "ErrorTrap.h"
#include "clsFileRead.h"
#include "legacy/runtime/DirectorySearch.h"
#include "legacy/runtime/Platform.h"
#include "legacy/runtime/mdlFWriteLog.h"
#include "text/Text.h"

namespace ciphora {

namespace {

// Starting size of the name array, and in the fixed-size listing also the cap: indices 0 through
// 100 are stored, which makes 101 names.
constexpr std::int32_t kInitialCapacity = 100;
constexpr std::int32_t kGrowth = 50;
constexpr std::int32_t kDefaultLimit = 5000;

}  // namespace

std::int32_t clsFileRead::ReadDirFiles() {
    DoEvents();
    // A limit of 0 means the default of 5000 names, and that value is written back into
    // ReadDirFilesMaxNr.
    if (readDirFilesMaxNr_ == 0) readDirFilesMaxNr_ = kDefaultLimit;
    return ListDirectory("ReadDirFiles", false);
}

std::int32_t clsFileRead::ReadDirFiles100() {
    DoEvents();
    return ListDirectory("ReadDirFiles100", true);
}

// Fills vntDirFileNames_ from a DirectorySearch and sets nrRowsDirArray_. It then resets dirIndex_
// to 0, so the next ReadNextDirFile starts at the first name. If the search fails to start, no
// name comes back and the loop ends at once.
std::int32_t clsFileRead::ListDirectory(std::string_view procedure, bool fixedSize) {
    ErrorTrap trap(procedure, ErrTrapLevel >= 1);
    dirCapacity_ = kInitialCapacity;
    trap.Run([&] {
        // The last character of an empty name cannot be taken.
        if (directoryName_.empty()) throw RuntimeError(kInvalidProcedureCall);
        // The separator is added only when missing, so DirectoryName can be given with or without
        // it.
        if (directoryName_.back() != kPathSeparator) directoryName_ += kPathSeparator;
    });
    vntDirFileNames_ = NameListVariant::Array(dirCapacity_);
    if (IsBlank(dirFilePattern_)) dirFilePattern_ = "*.*";
    // Starting at -1 puts the first name at index 0 after the increment.
    dirIndex_ = -1;

    std::optional<DirectorySearch> search;
    std::optional<std::string> name;
    trap.Run([&] {
        search.emplace(directoryName_ + dirFilePattern_);
        name = search->Next();
    });
    for (;;) {
        DoEvents();
        if (!name || IsBlank(*name)) break;
        ++dirIndex_;
        if (fixedSize && dirIndex_ > kInitialCapacity) break;
        // With a limit of 5000, indices 0 to 4999 are stored and the loop leaves with dirIndex_ at
        // 5000.
        if (!fixedSize && dirIndex_ >= readDirFilesMaxNr_) {
            FWriteLog("clsFileRead.ReadDirFiles-System trying to read more than " + std::to_string(readDirFilesMaxNr_) +
                          " files-voluntary exit!",
                      "");
            break;
        }
        // The array grows by 50 only once the index passes dirCapacity_, so an index equal to the
        // capacity is stored without growing it.
        if (dirIndex_ > dirCapacity_) {
            dirCapacity_ += kGrowth;
            vntDirFileNames_.Preserve(dirCapacity_);
        }
        vntDirFileNames_.Store(dirIndex_, *name);
        if (fixedSize) {
            // In the fixed-size listing, a search error caught by the trap ends the listing like
            // an end of names.
            if (!trap.Run([&] { name = search->Next(); })) name.reset();
        } else {
            // Once names are stored, a failing search ends the listing with
            // what it has.
            try {
                name = search->Next();
            } catch (const RuntimeError&) {
                break;
            }
        }
    }

    trap.Arm();
    trap.Run([&] {
        // nrRowsDirArray_ takes the last index reached, not a count. Three names leave it at 2. A
        // single name leaves it at 0 and the array trimmed to 1. With no names, the unbounded
        // listing becomes Null, while the fixed one keeps its 100-slot array.
        if (dirIndex_ > 0) {
            nrRowsDirArray_ = dirIndex_;
            vntDirFileNames_.Preserve(dirIndex_);
        } else if (dirIndex_ == 0) {
            nrRowsDirArray_ = 0;
            vntDirFileNames_.Preserve(1);
        } else if (!fixedSize) {
            nrRowsDirArray_ = 0;
            vntDirFileNames_ = NameListVariant::Null();
        }
        dirIndex_ = 0;
    });
    return trap.Status(0);
}

std::int32_t clsFileRead::ReadNextDirFile() {
    DoEvents();
    // If the listing is not an array, FileName is left unchanged. Past the last entry, FileName is
    // emptied, and that empty name marks the end. The status is always 0.
    if (vntDirFileNames_.IsArray()) {
        fileName_.clear();
        if (dirIndex_ <= vntDirFileNames_.UBound()) {
            fileName_ = vntDirFileNames_[dirIndex_].value_or("");
            ++dirIndex_;
        }
    }
    return 0;
}

}  // namespace ciphora
