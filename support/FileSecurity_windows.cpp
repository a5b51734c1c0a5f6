/*
 * Captures a file's discretionary access control list and gives it to another file. Of reads the
 * list through the file's native handle and keeps a copy of the whole self-relative security
 * descriptor as one named piece. GiveTo copies each piece back into writable memory, takes the
 * list out of it and sets that list on the target as protected.
 */
#include "FileSecurity.h"

#include <windows.h>

#include <aclapi.h>

namespace ciphora {

namespace {

HANDLE Native(const SystemFile& file) { return reinterpret_cast<HANDLE>(file.NativeHandle()); }

constexpr const char* kDiscretionaryAcl = "its access control list";

}  // namespace

// The discretionary access control list, kept whole in its self-relative
// form: who may read the file and who may not.
FileSecurity FileSecurity::Of(const SystemFile& file) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = ::GetSecurityInfo(Native(file), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                          nullptr, nullptr, &descriptor);
    // Failure is raised with the system's error code and an empty path.
    if (error != ERROR_SUCCESS) throw FileError(static_cast<long>(error), "");
    FileSecurity security;
    const DWORD length = ::GetSecurityDescriptorLength(descriptor);
    // The descriptor's full length is copied, so the stored bytes stand alone once LocalFree
    // releases the system's buffer.
    security.pieces_.push_back({kDiscretionaryAcl, std::string(static_cast<const char*>(descriptor), length)});
    ::LocalFree(descriptor);
    return security;
}

// Set as protected: the folder's inheritable entries would give more.
void FileSecurity::GiveTo(const SystemFile& file) const {
    for (const Piece& piece : pieces_) {
        // The stored value is const, so a copy gives the mutable buffer the list is read through.
        std::string copy = piece.value;
        auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(copy.data());
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL list = nullptr;
        if (!::GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted))
            throw SecurityNotKept(FileError(static_cast<long>(::GetLastError()), ""), piece.name);
        // When the stored descriptor holds no list, a null one is passed in its place.
        const DWORD error = ::SetSecurityInfo(Native(file), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                              nullptr, present ? list : nullptr, nullptr);
        if (error != ERROR_SUCCESS) throw SecurityNotKept(FileError(static_cast<long>(error), ""), piece.name);
    }
}

}  // namespace ciphora
