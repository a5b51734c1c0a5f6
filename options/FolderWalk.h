#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "Messages.h"
#include "Options.h"
#include "support/FileTree.h"

namespace ciphora {

// How the walks of one run (-r) go, whatever the mode: links are never
// followed, each folder is walked once however many operands reach it, and
// with -x a folder on another file system than the folder named is said and
// left. What the walk meets goes to the mode's Entries.
class FolderWalk final : private TreeVisitor {
public:
    class Entries {
    public:
        virtual ~Entries() = default;
        // What `name` in `folder` stands for, shown as `path`; a kind of
        // Missing when it went between the folder's listing and the look.
        virtual void Met(FolderTree::Index folder, const std::string& name, const EntryInfo& info,
                         const std::string& path) = 0;
        // A folder that could not be read, or that changed (NameChanged).
        virtual void Unreadable(const std::string& path, const RuntimeError& error) = 0;
    };

    FolderWalk(const Options& options, FolderTree& tree, Messages& messages, Entries& entries)
        : options_(options), tree_(tree), messages_(messages), entries_(entries) {}

    // Walks the folder `root` of the tree, unless a walk of this run went
    // through it already.
    void Walk(FolderTree::Index root);

    // The path of `name` in `folder`, as messages show it.
    std::string PathOf(FolderTree::Index folder, const std::string& name) const;

private:
    bool Enter(FolderTree::Index parent, const std::string& name, const EntryInfo& info) override;
    void Visit(FolderTree::Index folder, const std::string& name, const EntryInfo& info) override;
    void Unreadable(FolderTree::Index folder, const RuntimeError& error) override;

    const Options& options_;
    FolderTree& tree_;
    Messages& messages_;
    Entries& entries_;
    std::set<FileIdentity> walked_;
    std::uint64_t device_ = 0;  // of the folder named, for -x
};

}  // namespace ciphora
