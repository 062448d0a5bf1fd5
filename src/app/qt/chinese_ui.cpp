/*
 * Switches the application to Chinese. It sets the default locale, installs Qt's zh_CN catalogues
 * where they are found, and adds a fixed translator for the code editor's context menu. In a GUI
 * application it then makes the Windows Chinese font names fall back to installed CJK families and
 * appends those families to the default font.
 */
#include "app/qt/chinese_ui.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace ms {

namespace {
// The code editor's context menu comes without a Chinese translation.
class EditorMenuTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    // Reports itself as non-empty so Qt consults this translator, even though it loads no file.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        // Only texts of the QsciScintilla context are answered. A null QString lets Qt try the
        // other translators or keep the source text.
        if (!context || std::strcmp(context, "QsciScintilla") != 0 || !sourceText) return {};
        static const struct {
            const char* source;
            const char* chinese;
        } kTexts[] = {
            {"&Undo", "撤销(&U)"},  {"&Redo", "重做(&R)"}, {"Cu&t", "剪切(&T)"},   {"&Copy", "复制(&C)"},
            {"&Paste", "粘贴(&P)"}, {"Delete", "删除"},    {"Select All", "全选"},
        };
        for (const auto& t : kTexts)
            if (std::strcmp(t.source, sourceText) == 0) return QString::fromUtf8(t.chinese);
        return {};
    }
};

// Tried in this order: only the installed ones are used, and they keep this order in the fallback
// list.
const char* const kCjkFamilies[] = {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei",  "Noto Sans CJK SC",
                                    "Noto Sans SC",        "Source Han Sans SC", "AR PL UMing CN"};
}  // namespace

void installChineseInterface(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* name : {"qtbase_zh_CN", "qt_zh_CN"}) {
        auto* translator = new QTranslator(&app);
        // A catalogue that fails to load is deleted at once, and Qt's own texts stay untranslated.
        if (translator->load(QString::fromLatin1(name), folder)) app.installTranslator(translator);
        else delete translator;
    }
    app.installTranslator(new EditorMenuTranslator(&app));

    auto* gui = qobject_cast<QApplication*>(&app);
    // A plain QCoreApplication has no widgets or fonts to change.
    if (!gui) return;
    QStringList cjk;
    const QStringList installed = QFontDatabase::families();
    for (const char* family : kCjkFamilies)
        if (installed.contains(QString::fromUtf8(family))) cjk << QString::fromUtf8(family);
    if (cjk.isEmpty()) return;
    // Windows font names used by the program's looks resolve to an installed CJK font.
    for (const char* windowsName :
         {"宋体", "SimSun", "新宋体", "NSimSun", "黑体", "SimHei", "微软雅黑", "Microsoft YaHei"})
        QFont::insertSubstitutions(QString::fromUtf8(windowsName), cjk);
    QFont font = QApplication::font();
    // The current family stays first, so the CJK fonts are used only for glyphs it lacks.
    QStringList families{font.family()};
    families << cjk;
    font.setFamilies(families);
    QApplication::setFont(font);
}

}  // namespace ms
