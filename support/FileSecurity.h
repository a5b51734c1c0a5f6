#pragma once

#include <string>
#include <utility>
#include <vector>

#include "FileErrors.h"
#include "SystemFile.h"

namespace ciphora {

// What guards a file beyond its owner and permission bits, so that a file
// made from it guards its text as well: on POSIX systems its extended
// attributes, its access control list among them; on Windows its
// discretionary access control list. One implementation per operating
// system.
class FileSecurity {
public:
    // What `file` has; RuntimeError when it cannot be read.
    static FileSecurity Of(const SystemFile& file);

    // Gives `file` exactly what this holds: what it would otherwise have of
    // its own (an access control list inherited from its folder) goes, so
    // that nobody may read it who could not read the source. Raises
    // SecurityNotKept when the system refuses a piece.
    void GiveTo(const SystemFile& file) const;

private:
    struct Piece {
        std::string name;
        std::string value;
    };
    std::vector<Piece> pieces_;
};

// What a new file could not be given of the file it is made from: its owner
// and group, or a piece of its FileSecurity. Such a file must not take the
// other's place.
class SecurityNotKept : public WriteFailure {
public:
    SecurityNotKept(const RuntimeError& cause, std::string piece) : WriteFailure(cause), piece_(std::move(piece)) {}
    // What was not kept, as people are told: "its owner and group", "its
    // access control list", "its extended attribute user.origin".
    const std::string& Piece() const { return piece_; }

private:
    std::string piece_;
};

}  // namespace ciphora
