#pragma once
// ServerRootFolder: the server root, the folder holding "Mir200", as the browser's root box shows
// it (typed or picked; start-up takes it from "cyml"). The file browser is its one writer; the
// features that look for files of the tree read it when they need it (path() stays one object for
// the whole run, so a reference to it follows every change) or listen to changed.
#include <QObject>

#include <string>

namespace ms {

class ServerRootFolder : public QObject {
    Q_OBJECT
public:
    explicit ServerRootFolder(QObject* parent = nullptr)
        : QObject(parent) {}

    const std::string& path() const { return path_; }
    void setPath(std::string path) {
        if (path == path_) return;
        path_ = std::move(path);
        emit changed();
    }

signals:
    void changed();

private:
    std::string path_;
};

}  // namespace ms
