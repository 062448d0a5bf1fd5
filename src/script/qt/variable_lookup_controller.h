#pragma once
// VariableLookupController: Enter in the code editor (command popup hidden) replaces a "#xm"
// marker in a variable save line by the save path the server's login script declares; the
// button "文件异常处理" (按钮11) gives every lone CR of the document an LF.
#include <QObject>

#include <memory>

#include "script/variable_lookup.h"

class QKeyEvent;

namespace ms {

class MainWindow;
class EditorControl;
class EditorTextBuffer;

class VariableLookupController : public QObject {
    Q_OBJECT
public:
    explicit VariableLookupController(MainWindow& window);
    ~VariableLookupController() override;

    void lookUpVariable();
    void repairLineEnds();

private:
    bool onKey(QKeyEvent* event);
    std::string serverRoot() const;

    MainWindow& window_;
    EditorControl& editor_;
    std::unique_ptr<EditorTextBuffer> buffer_;
    LoginScriptCache cache_;
};

}  // namespace ms
