/*
 * Keeps the folders of a walk as nodes in a vector, each holding its parent, name and identity,
 * and reaches any of them through a chain of open folders from its root down. Reach keeps the
 * longest prefix of the chain it shares with the wanted folder's way, climbs out of the rest and
 * descends. Each folder is reopened from the one above it and checked against its identity.
 * WalkTree goes depth first with a stack of frames holding each folder's sorted names, and reaches
 * the folder again for each look, so a changed folder reaches the visitor as an error.
 */
#include "FileTree.h"

#include "PathParts.h"

namespace ciphora {

FolderTree::Index FolderTree::AddRoot(const std::string& path, bool followLink) {
    const Folder opened = Folder::Open(path, followLink);
    nodes_.push_back({kNoParent, path, opened.Identity()});
    // Nodes are only ever appended, so an index stays valid for the tree's life.
    return nodes_.size() - 1;
}

FolderTree::Index FolderTree::AddChild(Index parent, const std::string& name, const FileIdentity& identity) {
    nodes_.push_back({parent, name, identity});
    return nodes_.size() - 1;
}

std::string FolderTree::Path(Index folder) const {
    const Node& node = nodes_[folder];
    if (node.parent == kNoParent) return node.name;
    std::string path = Path(node.parent);
    // A separator is added only when the parent's path does not already end in one, so a root
    // ending in a separator does not get a second one.
    if (kPathSeparators.find(path.back()) == std::string_view::npos) path += kPathSeparator;
    return path + node.name;
}

std::shared_ptr<const Folder> FolderTree::Reach(Index folder) {
    if (!chain_.empty() && chain_.back().folder == folder) return chain_.back().open;
    std::vector<Index> way;  // from the folder up to its root
    for (Index at = folder; at != kNoParent; at = nodes_[at].parent) way.push_back(at);
    try {
        std::size_t shared = 0;
        // Counts the levels the held chain shares with the way down from the root. For a chain
        // root, A, B and a target root, A, C that is 2, so one Climb and one Descend follow.
        while (shared < chain_.size() && shared < way.size() && chain_[shared].folder == way[way.size() - 1 - shared])
            ++shared;
        while (chain_.size() > shared) Climb();
        for (std::size_t depth = chain_.size(); depth < way.size(); ++depth) Descend(way[way.size() - 1 - depth]);
    } catch (...) {
        // What is held may be on the wrong way: the next reach starts afresh.
        chain_.clear();
        throw;
    }
    return chain_.back().open;
}

void FolderTree::Climb() {
    const Level left = chain_.back();
    chain_.pop_back();
    // Only a level that was let go is reopened, as the parent ("..") of the folder just left, and
    // checked against the identity recorded for it.
    if (chain_.empty() || chain_.back().open) return;
    const Index above = chain_.back().folder;
    chain_.back().open = std::make_shared<const Folder>(left.open->Parent(nodes_[above].identity));
}

void FolderTree::Descend(Index folder) {
    const Node& node = nodes_[folder];
    std::shared_ptr<const Folder> open;
    if (node.parent == kNoParent) {
        Folder root = Folder::Open(node.name);
        if (root.Identity() != node.identity) throw NameChanged();
        open = std::make_shared<const Folder>(std::move(root));
    } else {
        open = std::make_shared<const Folder>(ChildFoundAgain(*chain_.back().open, folder));
    }
    chain_.push_back({folder, std::move(open)});
    // At most kHeldFolders levels stay open. With 33 levels, the first level's folder is released,
    // and Climb reopens it later.
    if (chain_.size() > kHeldFolders) chain_[chain_.size() - 1 - kHeldFolders].open.reset();
}

Folder FolderTree::ChildFoundAgain(const Folder& parent, Index folder) {
    Node& node = nodes_[folder];
    try {
        return parent.Child(node.name, node.identity);
    } catch (const NameChanged&) {
        // Renamed within its folder, it is still the folder walked: it is
        // found by what it is, never by what took its old name.
        for (const std::string& name : parent.Names()) {
            const EntryInfo info = parent.Look(name);
            if (info.kind != PathKind::Folder || info.identity != node.identity) continue;
            // The node takes the new name, so later paths and reaches use it.
            node.name = name;
            return parent.Child(name, node.identity);
        }
        throw;
    }
}

void WalkTree(FolderTree& tree, FolderTree::Index root, TreeVisitor& visitor) {
    struct Frame {
        FolderTree::Index folder;
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Frame> frames;
    const auto enter = [&](FolderTree::Index folder) {
        try {
            frames.push_back({folder, tree.Reach(folder)->Names()});
        } catch (const RuntimeError& error) {
            visitor.Unreadable(folder, error);
        }
    };
    enter(root);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.names.size()) {
            frames.pop_back();
            continue;
        }
        const FolderTree::Index folder = frame.folder;
        const std::string& name = frame.names[frame.next++];
        EntryInfo info;
        try {
            info = tree.Reach(folder)->Look(name);
        } catch (const RuntimeError& error) {
            visitor.Unreadable(folder, error);
            // A folder that cannot be looked in is given up, with the rest of its names.
            frames.pop_back();
            continue;
        }
        if (info.kind == PathKind::Folder) {
            if (visitor.Enter(folder, name, info)) enter(tree.AddChild(folder, name, info.identity));
        } else {
            visitor.Visit(folder, name, info);
        }
    }
}

}  // namespace ciphora
