/*
 * Runs the -r walks of one run, sharing one set of folder identities across them so that no folder
 * is walked twice, and hands each entry met to the mode's Entries.
 */
#include "FolderWalk.h"

#include <string_view>

#include "support/PathParts.h"
#include "text/Text.h"

namespace ciphora {

void FolderWalk::Walk(FolderTree::Index root) {
    if (!walked_.insert(tree_.Identity(root)).second) return;
    // Later Enter calls compare each folder's device with this one for -x.
    device_ = tree_.Identity(root).device;
    WalkTree(tree_, root, *this);
}

std::string FolderWalk::PathOf(FolderTree::Index folder, const std::string& name) const {
    const std::string path = tree_.Path(folder);
    // A separator is added only when the folder's path does not already end in one.
    return kPathSeparators.find(path.back()) == std::string_view::npos ? path + kPathSeparator + name : path + name;
}

bool FolderWalk::Enter(FolderTree::Index parent, const std::string& name, const EntryInfo& info) {
    // Returning false keeps the walk out of a folder that this or an earlier walk already went
    // through.
    if (walked_.contains(info.identity)) return false;
    if (options_.oneFileSystem && info.identity.device != device_) {
        messages_.Notice(ShownName(PathOf(parent, name)) + ": is on another file system; skipped");
        return false;
    }
    walked_.insert(info.identity);
    return true;
}

void FolderWalk::Visit(FolderTree::Index folder, const std::string& name, const EntryInfo& info) {
    entries_.Met(folder, name, info, PathOf(folder, name));
}

void FolderWalk::Unreadable(FolderTree::Index folder, const RuntimeError& error) {
    entries_.Unreadable(tree_.Path(folder), error);
}

}  // namespace ciphora
