#pragma once
// Writing help with the server's names in a parameter of an item, monster, map or magic type:
// a list of the names the server has that match what is typed (pinyin initials), most used
// first, chosen with Enter, Tab or a double click; hovering a name shows what the server knows
// of it; F12 on a map id opens MapInfo.txt at its line. The use counts live in a file of our own.
// Its key handler must come before the one F12 otherwise goes to (the label navigation).
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/server_name_help.h"

class QKeyEvent;
class QListWidget;

namespace ms {

class DocumentController;
class EditorControl;
class ScriptAnalysis;
class ServerDataWatch;

class NameHelpController : public QObject {
    Q_OBJECT
public:
    // usesPath: the use-count file (UTF-8), read now and written after every choice.
    NameHelpController(EditorControl& editor, const ScriptAnalysis& analysis, const ServerDataWatch& data,
                       DocumentController* documents, std::string usesPath, QObject* parent = nullptr);

    QListWidget* list() const { return list_; }
    // Which parameters of the command set name items, maps...; nothing is offered without them.
    void setParameters(std::function<std::shared_ptr<const NameParameters>()> parameters) {
        parameters_ = std::move(parameters);
    }
    void refresh();
    void choose();
    // Opens MapInfo.txt at the line of the map id at position; false when none is there.
    bool openMapAt(long position);

private:
    bool handleKey(QKeyEvent* event);
    void close();
    void showHover(int position, int x, int y);
    // The name argument at a position of the editor, with the line it is in (GBK).
    struct Here {
        NameArgument argument;
        GbkText line;
        long lineStart = 0;
        size_t byte = 0;  // the position within the line
    };
    std::optional<Here> argumentAt(long position) const;

    EditorControl& editor_;
    const ScriptAnalysis& analysis_;
    std::function<std::shared_ptr<const NameParameters>()> parameters_;
    const ServerDataWatch& data_;
    DocumentController* documents_;
    std::string usesPath_;
    NameUseCounts uses_;
    QListWidget* list_ = nullptr;
    ServerKind kind_ = ServerKind::Item;
    long anchorLineStart_ = -1;  // where the listed argument's line starts
    long anchorBegin_ = -1;      // and the argument itself
};

}  // namespace ms
