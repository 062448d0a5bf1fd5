#include "support/test_home.h"

#include "app/qt/app_context.h"
#include "app/qt/message_box.h"

namespace ms::test {

void useTestHome(const QTemporaryDir& home) {
    qputenv("MIRSCRIPT_HOME", home.path().toUtf8());
    initBaseFolder(home.path().toStdString());
    appContext().config().writeValue("ml", "sfdg", "2");
    MessageBoxScript::enable();
}

}  // namespace ms::test
