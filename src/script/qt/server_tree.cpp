/*
 * Caches a TreeIndex of the Envir folder, read together with the editor's open texts. withTree
 * answers at once on a cache hit. Otherwise it queues the callback and starts a worker build, or
 * marks a running build stale. The worker posts its result back through a queued invokeMethod.
 * There finish accepts it, or withTree is re-run for every waiter when generation_ or the root
 * changed meanwhile.
 */
#include "script/qt/server_tree.h"

#include <filesystem>

#include "common/path_resolve.h"
#include "common/utf8_path.h"
#include "script/tree_index.h"

namespace ms {

ServerTree::ServerTree(const std::string& serverRoot, QObject* parent)
    : QObject(parent),
      serverRoot_(serverRoot) {}

ServerTree::~ServerTree() {
    // The worker captures this, so destruction waits for it to end.
    if (worker_.joinable()) worker_.join();
}

std::string ServerTree::envirFolder() const {
    if (serverRoot_.empty()) return {};
    std::error_code ec;
    const std::string envir = resolvePath(joinPath(serverRoot_, "Mir200/Envir"));
    // A missing folder gives an empty root, and the worker then leaves its tree unbuilt.
    if (!std::filesystem::is_directory(envir, ec)) return {};
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(envir, ec);
    // If canonicalisation fails, the resolved but unnormalised path is used.
    return ec ? envir : canonical.string();
}

void ServerTree::invalidate() {
    // A build in flight now carries an old generation and is discarded. The null tree_ forces the
    // next withTree to read again.
    ++generation_;
    tree_.reset();
}

std::unordered_map<std::string, std::string> ServerTree::currentTexts() const {
    std::unordered_map<std::string, std::string> out;
    if (!openTexts_) return out;
    for (auto& [path, text] : openTexts_()) {
        // The tree names its files below the canonical Envir folder.
        std::error_code ec;
        const std::filesystem::path canonical =
            std::filesystem::weakly_canonical(pathFromUtf8(resolvePath(path)), ec);
        // Two spellings of one file resolve to the same key, so the later text replaces the
        // earlier.
        out.insert_or_assign(TreeIndex::textKey(ec ? path : genericUtf8FromPath(canonical)), std::move(text));
    }
    return out;
}

void ServerTree::withTree(Ready ready) {
    const std::string root = envirFolder();
    std::unordered_map<std::string, std::string> texts = currentTexts();
    // A hit needs the same tree object, root and open texts.
    if (tree_ && treeRoot_ == root && texts == treeTexts_) {
        ready(tree_);
        return;
    }
    waiting_.push_back(std::move(ready));
    if (building_) {
        // The worker reads older texts: its tree goes to no one, and the read starts again.
        if (texts != buildingTexts_) ++generation_;
        return;
    }
    // Any earlier worker has already posted its result; joining frees the thread object for reuse.
    if (worker_.joinable()) worker_.join();
    building_ = true;
    buildingTexts_ = texts;
    const unsigned generation = generation_;
    worker_ = std::thread([this, root, generation, texts = std::move(texts)]() mutable {
        auto tree = std::make_shared<TreeIndex>();
        tree->setTexts(std::move(texts));
        if (!root.empty()) tree->build(root);
        QMetaObject::invokeMethod(
            this,
            [this, tree, root, generation] {
                // This runs on the object's thread after the worker's lambda has posted it.
                building_ = false;
                if (worker_.joinable()) worker_.join();
                if (generation != generation_ || root != envirFolder()) {
                    // Saved or moved while reading: read again for the callers still waiting.
                    std::vector<Ready> again = std::move(waiting_);
                    waiting_.clear();
                    // The first re-call starts a new build, because building_ is false; the rest
                    // queue behind it.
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
    treeTexts_ = std::move(buildingTexts_);
    buildingTexts_.clear();
    treeRoot_ = std::move(root);
    std::vector<Ready> ready = std::move(waiting_);
    waiting_.clear();
    for (Ready& r : ready) r(tree_);
}

}  // namespace ms
