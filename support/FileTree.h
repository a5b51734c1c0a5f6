#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Folder.h"
#include "RuntimeError.h"

namespace ciphora {

struct PathInfo {
    PathKind kind = PathKind::Missing;
    std::uint64_t size = 0;  // of a file
};

// What `path` names; a link is one (Link) unless `followLinks`, when it
// stands for what it leads to. Other is a device, a FIFO or a socket. One
// implementation per operating system.
PathInfo LookAt(const std::string& path, bool followLinks);

// The path that the links starting at `path` lead to; nothing when they
// lead nowhere. One implementation per operating system.
std::optional<std::string> LinkEnd(const std::string& path);

// The folders of a walk. Each is reached again only from the folder that
// holds it and is checked to be the folder it was, so a folder swapped for
// a link, or moved away, while the run goes on is refused, never followed;
// a folder held open stays the one walked, whatever name it is given, and
// one renamed within its folder is found again under its new name. No
// path grows with the depth: trees deeper than the system's limit on a
// path's length are reached whole.
class FolderTree {
public:
    using Index = std::size_t;

    // A folder the user named, as it stands now, a link at the end of its
    // path followed only when `followLink`; raises RuntimeError.
    Index AddRoot(const std::string& path, bool followLink = true);
    // The folder `name` in the folder `parent`, which was `identity` when
    // the walk met it.
    Index AddChild(Index parent, const std::string& name, const FileIdentity& identity);

    const FileIdentity& Identity(Index folder) const { return nodes_[folder].identity; }
    // Its path as the user would write it, for messages.
    std::string Path(Index folder) const;

    // The folder, held open, reached from the folders above it; raises
    // NameChanged when it or one of them is no longer what it was, and
    // RuntimeError when one cannot be opened.
    std::shared_ptr<const Folder> Reach(Index folder);

private:
    static constexpr Index kNoParent = ~Index{0};
    // Folders held open along the way down; above them, a folder is opened
    // again from below ("..") when the walk climbs back.
    static constexpr std::size_t kHeldFolders = 32;

    struct Node {
        Index parent;
        std::string name;  // a root's is its path
        FileIdentity identity;
    };
    struct Level {
        Index folder;
        std::shared_ptr<const Folder> open;  // null when let go
    };

    void Climb();
    void Descend(Index folder);
    // The folder `folder` in `parent`, under its name or, when it was
    // renamed within `parent`, under its new one.
    Folder ChildFoundAgain(const Folder& parent, Index folder);

    std::vector<Node> nodes_;
    std::vector<Level> chain_;  // from a root down to the folder reached last
};

// What a walk meets.
class TreeVisitor {
public:
    virtual ~TreeVisitor() = default;
    // A folder `name` in `parent`: whether to walk it.
    virtual bool Enter(FolderTree::Index parent, const std::string& name, const EntryInfo& info) = 0;
    // Anything else `name` in `folder` stands for; PathKind::Missing when it
    // went between the folder's listing and the look at it.
    virtual void Visit(FolderTree::Index folder, const std::string& name, const EntryInfo& info) = 0;
    // A folder that could not be read, or was not what it had been.
    virtual void Unreadable(FolderTree::Index folder, const RuntimeError& error) = 0;
};

// Visits every entry below the folder `root`, depth first in name order,
// links not followed.
void WalkTree(FolderTree& tree, FolderTree::Index root, TreeVisitor& visitor);

}  // namespace ciphora
