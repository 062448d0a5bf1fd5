#pragma once
// ServerTree: the TreeIndex of the server's Envir folder (Mir200/Envir under the server root),
// read on a worker thread when first asked for and kept until invalidate() (a save), until the
// root changes or until the open texts differ from those it was read with. Callbacks run on the
// GUI thread in the order asked; with no root, or a root without Envir, they get an empty tree
// (never null).
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ms {

class CommandTable;
class TreeIndex;

class ServerTree : public QObject {
    Q_OBJECT
public:
    ServerTree(const std::string& serverRoot, QObject* parent = nullptr);
    ~ServerTree() override;

    using Ready = std::function<void(std::shared_ptr<const TreeIndex> tree)>;
    void withTree(Ready ready);
    void invalidate();
    // What the editor holds of the tree's files: GBK text by path (any spelling of it), asked at
    // every withTree. Those texts are read instead of the files, so checks, references and
    // renames see changes not yet saved.
    using OpenTexts = std::function<std::unordered_map<std::string, std::string>()>;
    void setOpenTexts(OpenTexts source) { openTexts_ = std::move(source); }
    // The Envir folder the tree reads for the current root (empty when there is none).
    std::string envirFolder() const;

private:
    void finish(std::shared_ptr<TreeIndex> tree, std::string root);
    // The open texts keyed by the paths the tree gives its files.
    std::unordered_map<std::string, std::string> currentTexts() const;

    const std::string& serverRoot_;
    std::shared_ptr<TreeIndex> tree_;
    std::string treeRoot_;
    OpenTexts openTexts_;
    std::unordered_map<std::string, std::string> treeTexts_;      // what tree_ was read with
    std::unordered_map<std::string, std::string> buildingTexts_;  // what the worker reads with
    std::vector<Ready> waiting_;
    std::thread worker_;
    bool building_ = false;
    unsigned generation_ = 0;
};

}  // namespace ms
