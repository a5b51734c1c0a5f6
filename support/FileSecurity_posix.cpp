/*
 * Copies a file's extended attributes, its access control list among them, onto another file. Of
 * lists the attribute names and reads each value into pieces_. GiveTo first removes an inherited
 * access control list the source lacked, then sets each piece the target does not already hold
 * with the same value. Sized does the size-then-read handshake for both the name list and the
 * values.
 */
#include "FileSecurity.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

namespace ciphora {

namespace {

int Descriptor(const SystemFile& file) { return static_cast<int>(file.NativeHandle()); }

// Where the system keeps a file's access control list.
constexpr std::string_view kAccessAcl = "system.posix_acl_access";

bool Unsupported(int error) { return error == ENOTSUP || error == ENOSYS; }

// Reads a list or a value whose size the system tells first; it may grow
// between the two calls.
template <typename Call>
std::optional<std::string> Sized(Call call) {
    // ERANGE on the second call means the value grew past the size just reported, so the loop asks
    // for the size again.
    for (;;) {
        const ssize_t wanted = call(nullptr, 0);
        if (wanted < 0) {
            // A missing attribute or a file system without them gives nullopt, which reads as
            // having nothing rather than as an error.
            if (errno == ENODATA || Unsupported(errno)) return std::nullopt;
            throw FileError(errno, "");
        }
        // An attribute with an empty value yields an empty string, not nullopt, so it is still
        // copied.
        if (wanted == 0) return std::string();
        std::string buffer(static_cast<std::size_t>(wanted), '\0');
        const ssize_t got = call(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        if (errno != ERANGE) {
            if (errno == ENODATA) return std::nullopt;
            throw FileError(errno, "");
        }
    }
}

std::vector<std::string> NamesOf(const SystemFile& file) {
    const std::optional<std::string> list =
        Sized([&](char* buffer, std::size_t size) { return ::flistxattr(Descriptor(file), buffer, size); });
    std::vector<std::string> names;
    if (!list) return names;
    // Names come each ended by a NUL: "a\0bc\0" gives "a" and "bc". A tail without a NUL is taken
    // whole.
    for (std::size_t at = 0; at < list->size();) {
        const std::size_t end = list->find('\0', at);
        names.push_back(list->substr(at, end - at));
        at = end == std::string::npos ? list->size() : end + 1;
    }
    return names;
}

std::optional<std::string> ValueOf(const SystemFile& file, const std::string& name) {
    return Sized(
        [&](char* buffer, std::size_t size) { return ::fgetxattr(Descriptor(file), name.c_str(), buffer, size); });
}

std::string PieceNamed(std::string_view name) {
    return name == kAccessAcl ? "its access control list" : "its extended attribute " + std::string(name);
}

}  // namespace

FileSecurity FileSecurity::Of(const SystemFile& file) {
    FileSecurity security;
    // A name removed between listing and reading gives nullopt and is skipped.
    for (std::string& name : NamesOf(file))
        if (std::optional<std::string> value = ValueOf(file, name))
            security.pieces_.push_back({std::move(name), std::move(*value)});
    return security;
}

void FileSecurity::GiveTo(const SystemFile& file) const {
    const auto held = [&](std::string_view name) {
        return std::any_of(pieces_.begin(), pieces_.end(), [&](const Piece& piece) { return piece.name == name; });
    };
    // A folder's default list makes one for every file made in it.
    const std::string inherited(kAccessAcl);
    // Only removed when the source had none; if the source held one, the loop below overwrites it
    // instead.
    if (!held(inherited) && ValueOf(file, inherited) && ::fremovexattr(Descriptor(file), inherited.c_str()) != 0)
        throw SecurityNotKept(FileError(errno, ""), PieceNamed(inherited));
    for (const Piece& piece : pieces_) {
        // A label the system gave it already is not set again.
        if (ValueOf(file, piece.name) == piece.value) continue;
        if (::fsetxattr(Descriptor(file), piece.name.c_str(), piece.value.data(), piece.value.size(), 0) != 0)
            throw SecurityNotKept(FileError(errno, ""), PieceNamed(piece.name));
    }
}

}  // namespace ciphora
