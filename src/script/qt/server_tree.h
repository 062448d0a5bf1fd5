#pragma once
// ServerTree: the TreeIndex of the server's Envir folder (Mir200/Envir under the server root),
// read on a worker thread when first asked for and kept until invalidate() (a save) or until
// the root changes. Callbacks run on the GUI thread in the order asked; with no root, or a root
// without Envir, they get an empty tree (never null).
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <thread>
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
    // The Envir folder the tree reads for the current root (empty when there is none).
    std::string envirFolder() const;

private:
    void finish(std::shared_ptr<TreeIndex> tree, std::string root);

    const std::string& serverRoot_;
    std::shared_ptr<TreeIndex> tree_;
    std::string treeRoot_;
    std::vector<Ready> waiting_;
    std::thread worker_;
    bool building_ = false;
    unsigned generation_ = 0;
};

}  // namespace ms
