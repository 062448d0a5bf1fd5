#include <QApplication>
#include <Qsci/qsciscintilla.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QsciScintilla editor;
    editor.SendScintilla(QsciScintillaBase::SCI_SETCODEPAGE, 65001);
    editor.resize(849, 578);
    editor.show();
    return app.exec();
}
