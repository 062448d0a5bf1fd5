#include "script/qt/server_tree.h"

#include <filesystem>

#include "common/path_resolve.h"
#include "script/tree_index.h"

namespace ms {

ServerTree::ServerTree(const std::string& serverRoot, QObject* parent)
    : QObject(parent),
      serverRoot_(serverRoot) {}

ServerTree::~ServerTree() {
    if (worker_.joinable()) worker_.join();
}

std::string ServerTree::envirFolder() const {
    if (serverRoot_.empty()) return {};
    std::error_code ec;
    const std::string envir = resolvePath(joinPath(serverRoot_, "Mir200/Envir"));
    if (!std::filesystem::is_directory(envir, ec)) return {};
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(envir, ec);
    return ec ? envir : canonical.string();
}

void ServerTree::invalidate() {
    ++generation_;
    tree_.reset();
}

void ServerTree::withTree(Ready ready) {
    const std::string root = envirFolder();
    if (tree_ && treeRoot_ == root) {
        ready(tree_);
        return;
    }
    waiting_.push_back(std::move(ready));
    if (building_) return;
    if (worker_.joinable()) worker_.join();
    building_ = true;
    const unsigned generation = generation_;
    worker_ = std::thread([this, root, generation] {
        auto tree = std::make_shared<TreeIndex>();
        if (!root.empty()) tree->build(root);
        QMetaObject::invokeMethod(
            this,
            [this, tree, root, generation] {
                building_ = false;
                if (worker_.joinable()) worker_.join();
                if (generation != generation_ || root != envirFolder()) {
                    // Saved or moved while reading: read again for the callers still waiting.
                    std::vector<Ready> again = std::move(waiting_);
                    waiting_.clear();
                    for (Ready& r : again) withTree(std::move(r));
                    return;
                }
                finish(tree, root);
            },
            Qt::QueuedConnection);
    });
}

void ServerTree::finish(std::shared_ptr<TreeIndex> tree, std::string root) {
    tree_ = std::move(tree);
    treeRoot_ = std::move(root);
    std::vector<Ready> ready = std::move(waiting_);
    waiting_.clear();
    for (Ready& r : ready) r(tree_);
}

}  // namespace ms
