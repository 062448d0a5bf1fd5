#pragma once
// VariableLookupController: Enter in the code editor (command popup hidden) replaces a "#xm"
// marker in a variable save line by the save path the server's login script declares; the
// button "文件异常处理" (按钮11) gives every lone CR of the document an LF.
#include <QObject>

#include <memory>

#include "script/variable_lookup.h"

class QKeyEvent;
class QPushButton;
class QWidget;

namespace ms {

class EditorControl;
class ServerRootFolder;
class EditorTextBuffer;

class VariableLookupController : public QObject {
    Q_OBJECT
public:
    // popup: the command popup, which keeps Enter while it shows; repairButton: 按钮11.
    // root: the server tree whose login script names the variables.
    VariableLookupController(EditorControl& editor, QWidget& popup, QPushButton& repairButton,
                             const ServerRootFolder& root);
    ~VariableLookupController() override;

    void lookUpVariable();
    void repairLineEnds();

private:
    bool onKey(QKeyEvent* event);
    std::string serverRoot() const;

    EditorControl& editor_;
    QWidget& popup_;
    const ServerRootFolder& root_;
    std::unique_ptr<EditorTextBuffer> buffer_;
    LoginScriptCache cache_;
};

}  // namespace ms
