#include "editing/qt/editor_control.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>

#include "common/text_codec.h"
#include "editing/qt/editor_accessibility.h"
#include "editing/qt/editor_accessible.h"
#include "editing/style_pieces.h"

namespace ms {

namespace {
using Base = QsciScintillaBase;

// Scintilla's colour values are 0x00BBGGRR.
long colourValue(const QColor& c) {
    return static_cast<long>(c.red()) | (static_cast<long>(c.green()) << 8) |
           (static_cast<long>(c.blue()) << 16);
}
constexpr unsigned long kModEventMask =
    Base::SC_MOD_CHANGESTYLE | Base::SC_MOD_CHANGEFOLD | Base::SC_MOD_CHANGEMARKER |
    Base::SC_MOD_BEFOREINSERT | Base::SC_MOD_BEFOREDELETE | Base::SC_MOD_CHANGEINDICATOR |
    Base::SC_MOD_CHANGELINESTATE | Base::SC_MOD_CHANGEMARGIN | Base::SC_MOD_CHANGEANNOTATION |
    Base::SC_MOD_CONTAINER | Base::SC_MOD_LEXERSTATE | Base::SC_MOD_INSERTCHECK | Base::SC_MOD_CHANGETABSTOPS;
}  // namespace

EditorControl::EditorControl(QWidget* parent)
    : QsciScintilla(parent) {
    // QScintilla's own accessible object converts byte positions to characters by counting from
    // the start of the text, on every change and every caret move, whether or not a tool
    // listens: in a 20 MiB script that scan costs more than everything else a key does. Qt
    // creates the object as soon as any accessibility event names the widget (a focus change is
    // enough). The editor's own object answers only when asked and counts within lines.
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(EditorAccessible::create);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    SendScintilla(Base::SCI_SETCODEPAGE, 65001UL);
    for (int style = 0; style < 32; ++style) copyToTwin(style);
    // Scintilla keeps the measured layout of the caret's line only by default, and measuring a
    // line costs time that grows with the square of its longest run of one style (Qt finds each
    // character's place from the run's start). A key repaints the caret's line and often its
    // neighbours, which were measured again on every key: long dialog lines made each key
    // several times dearer. The layouts of the lines on the screen are kept instead.
    SendScintilla(Base::SCI_SETLAYOUTCACHE, static_cast<unsigned long>(Base::SC_CACHE_PAGE));
    SendScintilla(Base::SCI_SETMARGINWIDTHN, 1UL, 0L);
    // Scripts are CR LF text and the segment pass splits at CR LF: Enter must insert CR LF here
    // too (Scintilla's default on Windows, LF elsewhere).
    SendScintilla(Base::SCI_SETEOLMODE, static_cast<unsigned long>(Base::SC_EOL_CRLF));
    // A byte of a script that is no GBK character is kept as the character U+F700 + byte; show it
    // as "xFE" rather than as an empty box. Zero bytes already show as "NUL".
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
        std::string character;
        appendUtf8(character, kStrayByteBase + b);
        char shown[4];
        std::snprintf(shown, sizeof shown, "x%02X", b);
        SendScintilla(Base::SCI_SETREPRESENTATION, character.c_str(), shown);
    }
    // Scintilla's after-change notifications go through QScintilla's accessibility code first,
    // which counts the characters from the start of the document up to the change: on every
    // key, a scan as long as the text before the caret. The before-change notifications do not,
    // so the editor takes those and reports each change itself once it is made (onModified).
    // The mask names kinds of change only: a notification passes when any of its bits is in
    // the mask, and the after-change ones also carry the SC_PERFORMED_* and SC_STARTACTION
    // bits.
    SendScintilla(Base::SCI_SETMODEVENTMASK, kModEventMask);
    // Scintilla sends its UI update from inside its paint. Listeners that style the text or mark
    // problems there make Scintilla give up that paint and repaint the whole view whenever what
    // they change lies outside the lines being painted. So typing announces the update as soon
    // as the key is handled, before the paint, and the update the paint then sends reaches the
    // listeners only when something moved on since.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) {
        reportChange();
        if (announcedEarly_) {
            announcedEarly_ = false;
            if (uiStamp() == announced_) return;
        }
        emit uiUpdated();
    });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int ch) {
        reportChange();
        const char32_t cp = static_cast<char32_t>(ch);
        emit charAdded(QString::fromUcs4(&cp, 1));
    });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &EditorControl::onModified);
    // After the connections above, so that tools hear of a change after the editor reported it.
    new EditorAccessibility(*this);
}

void EditorControl::onModified(int position, int modificationType, const char*, int length, int, int, int,
                               int, int, int) {
    if (modificationType & (Base::SC_MOD_BEFOREINSERT | Base::SC_MOD_BEFOREDELETE)) {
        beginChange(modificationType, position, length);
        return;
    }
    if (loading_) return;
    if (modificationType & (Base::SC_MOD_INSERTTEXT | Base::SC_MOD_DELETETEXT)) emit textEdited();
}

void EditorControl::beginChange(int modificationType, int position, int length) {
    // The bytes of a load no longer match the text once anything else changes it.
    if (!loading_ && !loadedGbk_.empty()) std::string().swap(loadedGbk_);
    // The previous change is complete once the next one is announced.
    reportChange();
    ++edits_;
    PendingChange& p = pending_;
    p.active = true;
    p.insertion = modificationType & Base::SC_MOD_BEFOREINSERT;
    p.performed =
        modificationType & (Base::SC_PERFORMED_USER | Base::SC_PERFORMED_UNDO | Base::SC_PERFORMED_REDO);
    p.position = position;
    p.length = length;
    p.linesBefore = lineCount();
    p.deleted.clear();
    if (!p.insertion && !loading_ && length > 0) p.deleted = textRange(position, position + length);
    // A change made by a path that reports nothing itself (another widget calling into the
    // editor, a drag) is still reported before the next event is handled.
    if (!reportQueued_) {
        reportQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                reportQueued_ = false;
                reportChange();
            },
            Qt::QueuedConnection);
    }
}

void EditorControl::reportChange() {
    // A listener may change the text again; that change is announced and reported in turn.
    while (pending_.active) {
        PendingChange p = std::move(pending_);
        pending_ = PendingChange{};
        const int linesAdded = lineCount() - p.linesBefore;
        std::string inserted;
        if (p.insertion && !loading_) inserted = textRange(p.position, p.position + p.length);
        const std::string& bytes = p.insertion ? inserted : p.deleted;
        const int type = (p.insertion ? Base::SC_MOD_INSERTTEXT : Base::SC_MOD_DELETETEXT) | p.performed;
        emit SCN_MODIFIED(p.position, type, bytes.empty() ? nullptr : bytes.c_str(), p.length, linesAdded, 0,
                          0, 0, 0, 0);
    }
}

EditorControl::UiStamp EditorControl::uiStamp() const {
    return {SendScintilla(Base::SCI_GETCURRENTPOS), SendScintilla(Base::SCI_GETANCHOR),
            SendScintilla(Base::SCI_GETFIRSTVISIBLELINE), SendScintilla(Base::SCI_GETXOFFSET), edits_};
}

template <class Handle>
void EditorControl::announcingUi(Handle handle) {
    const UiStamp before = uiStamp();
    handle();
    reportChange();
    const UiStamp after = uiStamp();
    if (after == before) return;
    announced_ = after;
    announcedEarly_ = true;
    emit uiUpdated();
}

void EditorControl::paintEvent(QPaintEvent* event) {
    QsciScintilla::paintEvent(event);
    // An early announcement stands in for the update of the next paint only.
    announcedEarly_ = false;
}

std::string EditorControl::text() const { return std::string(textView()); }

std::string_view EditorControl::textView() const {
    const long len = length();
    if (len <= 0) return {};
    const char* p = reinterpret_cast<const char*>(SendScintilla(Base::SCI_GETCHARACTERPOINTER));
    return p ? std::string_view(p, static_cast<size_t>(len)) : std::string_view();
}

void EditorControl::setDocumentText(const std::string& utf8, std::string gbk) {
    loading_ = true;
    std::string().swap(loadedGbk_);
    // A load is not an edit: keeping the old text in the undo history would cost a copy of it
    // and let undo bring back another document's text.
    SendScintilla(Base::SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(Base::SCI_CLEARALL);
    // Scintilla sizes its text and style buffers to what it is given, leaving no room: one of
    // the first keys typed would then copy both whole buffers into new memory (tens of
    // milliseconds in a 20 MiB script). Room for a sixth more, as Scintilla itself grows them,
    // is set aside before the text goes in.
    SendScintilla(Base::SCI_ALLOCATE, static_cast<unsigned long>(utf8.size() + utf8.size() / 6 + 4096));
    if (!utf8.empty())
        SendScintilla(Base::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
    // Kept from here on: the clearing was reported while the text went in, the insertion is
    // reported below, and whoever hears of it may take the bytes.
    loadedGbk_ = std::move(gbk);
    SendScintilla(Base::SCI_EMPTYUNDOBUFFER);
    SendScintilla(Base::SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(Base::SCI_SETSAVEPOINT);
    SendScintilla(Base::SCI_GOTOPOS, 0UL);
    reportChange();
    loading_ = false;
    ++loads_;
    emit documentLoaded();
}

bool EditorControl::takeLoadedGbk(std::string& out) {
    if (loadedGbk_.empty()) return false;
    out = std::move(loadedGbk_);
    loadedGbk_.clear();
    return true;
}

long EditorControl::length() const { return SendScintilla(Base::SCI_GETLENGTH); }

std::string EditorControl::textRange(long start, long end) const {
    if (start < 0) start = 0;
    const long len = length();
    if (end > len) end = len;
    if (end <= start) return {};
    const char* p = reinterpret_cast<const char*>(
        SendScintilla(Base::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    return p ? std::string(p, static_cast<size_t>(end - start)) : std::string();
}

int EditorControl::lineCount() const { return static_cast<int>(SendScintilla(Base::SCI_GETLINECOUNT)); }

int EditorControl::lineFromPosition(long pos) const {
    if (pos < 0) return 0;
    return static_cast<int>(SendScintilla(Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos)));
}

long EditorControl::positionFromLine(int line) const {
    if (line < 0) return 0;
    const long p = SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return p < 0 ? length() : p;
}

long EditorControl::lineEndPosition(int line) const {
    if (line < 0) return 0;
    return SendScintilla(Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
}

std::string EditorControl::lineText(int line) const {
    if (line < 0 || line >= lineCount()) return {};
    const long start = SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long len = SendScintilla(Base::SCI_LINELENGTH, static_cast<unsigned long>(line));
    return textRange(start, start + len);
}

long EditorControl::currentPos() const { return SendScintilla(Base::SCI_GETCURRENTPOS); }

void EditorControl::gotoPos(long pos) {
    if (pos < 0) return;
    SendScintilla(Base::SCI_GOTOPOS, static_cast<unsigned long>(pos));
}

void EditorControl::setSel(long anchor, long caret) {
    if (anchor < 0) return;
    SendScintilla(Base::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

void EditorControl::selectAllText() { SendScintilla(Base::SCI_SELECTALL); }
long EditorControl::selectionStart() const { return SendScintilla(Base::SCI_GETSELECTIONSTART); }
long EditorControl::selectionEnd() const { return SendScintilla(Base::SCI_GETSELECTIONEND); }

QPoint EditorControl::caretPoint() const {
    const unsigned long pos = static_cast<unsigned long>(currentPos());
    return QPoint(static_cast<int>(SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(pos))),
                  static_cast<int>(SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(pos))));
}

void EditorControl::insertTextAt(long pos, const std::string& utf8) {
    // Scintilla reads up to the terminating zero that c_str() guarantees.
    SendScintilla(Base::SCI_INSERTTEXT, static_cast<uintptr_t>(pos < 0 ? -1 : pos), utf8.c_str());
    reportChange();
}

void EditorControl::replaceSelection(const std::string& utf8) {
    SendScintilla(Base::SCI_REPLACESEL, static_cast<uintptr_t>(0), utf8.c_str());
    reportChange();
}

void EditorControl::emptyUndoBuffer() { SendScintilla(Base::SCI_EMPTYUNDOBUFFER); }

void EditorControl::append(const QString& text) {
    QsciScintilla::append(text);
    reportChange();
}
void EditorControl::clear() {
    QsciScintilla::clear();
    reportChange();
}
void EditorControl::cut() {
    QsciScintilla::cut();
    reportChange();
}
void EditorControl::insert(const QString& text) {
    QsciScintilla::insert(text);
    reportChange();
}
void EditorControl::insertAt(const QString& text, int line, int index) {
    QsciScintilla::insertAt(text, line, index);
    reportChange();
}
void EditorControl::paste() {
    QsciScintilla::paste();
    reportChange();
}
void EditorControl::redo() {
    QsciScintilla::redo();
    reportChange();
}
void EditorControl::removeSelectedText() {
    QsciScintilla::removeSelectedText();
    reportChange();
}
void EditorControl::replaceSelectedText(const QString& text) {
    QsciScintilla::replaceSelectedText(text);
    reportChange();
}
void EditorControl::setText(const QString& text) {
    QsciScintilla::setText(text);
    reportChange();
}
void EditorControl::undo() {
    QsciScintilla::undo();
    reportChange();
}
void EditorControl::indent(int line) {
    QsciScintilla::indent(line);
    reportChange();
}
void EditorControl::unindent(int line) {
    QsciScintilla::unindent(line);
    reportChange();
}
void EditorControl::setIndentation(int line, int indentation) {
    QsciScintilla::setIndentation(line, indentation);
    reportChange();
}

int EditorControl::firstVisibleLine() const {
    return static_cast<int>(SendScintilla(Base::SCI_GETFIRSTVISIBLELINE));
}
int EditorControl::linesOnScreen() const { return static_cast<int>(SendScintilla(Base::SCI_LINESONSCREEN)); }
void EditorControl::lineScroll(int columns, int lines) {
    SendScintilla(Base::SCI_LINESCROLL, static_cast<unsigned long>(static_cast<long>(columns)),
                  static_cast<long>(lines));
}

bool EditorControl::findText(int flags, long start, long end, const std::string& utf8, long& foundStart,
                             long& foundEnd) {
    foundStart = foundEnd = -1;
    if (utf8.empty()) return false;
    const long len = length();
    start = std::clamp(start, 0L, len);
    end = std::clamp(end, 0L, len);
    SendScintilla(Base::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags & 6));
    SendScintilla(Base::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
    SendScintilla(Base::SCI_SETTARGETEND, static_cast<unsigned long>(end));
    const long at =
        SendScintilla(Base::SCI_SEARCHINTARGET, static_cast<uintptr_t>(utf8.size()), utf8.c_str());
    if (at < 0) return false;
    foundStart = SendScintilla(Base::SCI_GETTARGETSTART);
    foundEnd = SendScintilla(Base::SCI_GETTARGETEND);
    return true;
}

// Every style below 32 has a twin (style_pieces.h) that must draw exactly like it: each change
// to a style is copied to its twin whole.
void EditorControl::styleSetFore(int style, const QColor& colour) {
    SendScintilla(Base::SCI_STYLESETFORE, static_cast<unsigned long>(style), colourValue(colour));
    copyToTwin(style);
}
void EditorControl::styleSetBack(int style, const QColor& colour) {
    SendScintilla(Base::SCI_STYLESETBACK, static_cast<unsigned long>(style), colourValue(colour));
    copyToTwin(style);
}
void EditorControl::styleSetFont(int style, const QString& family) {
    const QByteArray name = family.toUtf8();
    SendScintilla(Base::SCI_STYLESETFONT, static_cast<uintptr_t>(style), name.constData());
    copyToTwin(style);
}
void EditorControl::styleSetSize(int style, int points) {
    SendScintilla(Base::SCI_STYLESETSIZE, static_cast<unsigned long>(style), static_cast<long>(points));
    copyToTwin(style);
}
void EditorControl::copyToTwin(int style) {
    if (style < 0 || style >= 32) return;
    const unsigned long from = static_cast<unsigned long>(style);
    const unsigned long to = static_cast<unsigned long>(twinStyle(style));
    static constexpr std::pair<unsigned, unsigned> kAttributes[] = {
        {Base::SCI_STYLEGETFORE, Base::SCI_STYLESETFORE},
        {Base::SCI_STYLEGETBACK, Base::SCI_STYLESETBACK},
        {Base::SCI_STYLEGETSIZEFRACTIONAL, Base::SCI_STYLESETSIZEFRACTIONAL},
        {Base::SCI_STYLEGETWEIGHT, Base::SCI_STYLESETWEIGHT},  // may be negative: a Qt weight
        {Base::SCI_STYLEGETITALIC, Base::SCI_STYLESETITALIC},
        {Base::SCI_STYLEGETUNDERLINE, Base::SCI_STYLESETUNDERLINE},
        {Base::SCI_STYLEGETEOLFILLED, Base::SCI_STYLESETEOLFILLED},
        {Base::SCI_STYLEGETCHARACTERSET, Base::SCI_STYLESETCHARACTERSET},
        {Base::SCI_STYLEGETCASE, Base::SCI_STYLESETCASE},
        {Base::SCI_STYLEGETVISIBLE, Base::SCI_STYLESETVISIBLE},
        {Base::SCI_STYLEGETCHANGEABLE, Base::SCI_STYLESETCHANGEABLE},
        {Base::SCI_STYLEGETHOTSPOT, Base::SCI_STYLESETHOTSPOT},
    };
    for (auto [get, set] : kAttributes) SendScintilla(set, to, SendScintilla(get, from));
    // A style never given a font reads as an empty name and draws with a font Scintilla picks;
    // naming the empty font would make the twin draw in the system's default face instead.
    // uintptr_t, which is unsigned long only where long has a pointer's width (not on Windows),
    // picks the text overload on every system.
    const long length =
        SendScintilla(Base::SCI_STYLEGETFONT, static_cast<uintptr_t>(from), static_cast<char*>(nullptr));
    if (length <= 0) return;
    std::vector<char> font(static_cast<size_t>(length) + 1, 0);
    SendScintilla(Base::SCI_STYLEGETFONT, static_cast<uintptr_t>(from), font.data());
    SendScintilla(Base::SCI_STYLESETFONT, static_cast<uintptr_t>(to), font.data());
}
void EditorControl::startStyling(long pos) {
    if (pos < 0) return;
    SendScintilla(Base::SCI_STARTSTYLING, static_cast<unsigned long>(pos), 0L);
}
void EditorControl::setStyling(long len, int style) {
    if (len <= 0) return;
    SendScintilla(Base::SCI_SETSTYLING, static_cast<unsigned long>(len), static_cast<long>(style));
}
std::vector<char> EditorControl::stylesIn(long start, long end) const {
    start = std::max(start, 0L);
    end = std::min(end, length());
    if (end <= start) return {};
    // Scintilla hands out text and style interleaved, a byte of each per position, and a
    // terminating pair.
    std::vector<char> pairs(static_cast<size_t>(end - start) * 2 + 2);
    SendScintilla(Base::SCI_GETSTYLEDTEXT, start, end, pairs.data());
    std::vector<char> out(static_cast<size_t>(end - start));
    for (size_t i = 0; i < out.size(); ++i) out[i] = pairs[2 * i + 1];
    return out;
}

void EditorControl::clearDocumentStyle() { SendScintilla(Base::SCI_CLEARDOCUMENTSTYLE); }
void EditorControl::setMarginWidthN(int margin, int pixels) {
    SendScintilla(Base::SCI_SETMARGINWIDTHN, static_cast<unsigned long>(margin), static_cast<long>(pixels));
}
void EditorControl::markerDefine(int marker, int symbol) {
    SendScintilla(Base::SCI_MARKERDEFINE, static_cast<unsigned long>(marker), static_cast<long>(symbol));
}
void EditorControl::markerAdd(int line, int marker) {
    if (line < 0) return;
    SendScintilla(Base::SCI_MARKERADD, static_cast<unsigned long>(line), static_cast<long>(marker));
}
void EditorControl::markerDeleteAll(int marker) {
    SendScintilla(Base::SCI_MARKERDELETEALL, static_cast<unsigned long>(static_cast<long>(marker)));
}

intptr_t EditorControl::send(unsigned int message, uintptr_t wParam, intptr_t lParam) const {
    // Scintilla's direct entry takes and answers pointer-sized values; SendScintilla's are long.
    using Direct = intptr_t (*)(intptr_t, unsigned int, uintptr_t, intptr_t);
    const auto direct = reinterpret_cast<Direct>(SendScintillaPtrResult(Base::SCI_GETDIRECTFUNCTION));
    const auto self = reinterpret_cast<intptr_t>(SendScintillaPtrResult(Base::SCI_GETDIRECTPOINTER));
    const intptr_t result = direct(self, message, wParam, lParam);
    // A message may have changed the text; reporting the change is not a change of the editor.
    const_cast<EditorControl*>(this)->reportChange();
    return result;
}

void EditorControl::addKeyHandler(KeyHandler handler) {
    if (handler) keyHandlers_.push_back(std::move(handler));
}

void EditorControl::keyPressEvent(QKeyEvent* event) {
    announcingUi([this, event] {
        for (const KeyHandler& h : keyHandlers_) {
            if (h(event)) {
                event->accept();
                return;
            }
        }
        const bool ctrlOrAlt =
            event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (event->key() == Qt::Key_Backspace) {
            emit characterInput(QStringLiteral("\b"));
        } else if (!ctrlOrAlt && !event->text().isEmpty() && event->text().at(0).isPrint()) {
            emit characterInput(event->text());
        }
        QsciScintilla::keyPressEvent(event);
    });
}

void EditorControl::inputMethodEvent(QInputMethodEvent* event) {
    announcingUi([this, event] {
        if (!event->commitString().isEmpty()) emit characterInput(event->commitString());
        QsciScintilla::inputMethodEvent(event);
    });
}

void EditorControl::dropEvent(QDropEvent* event) {
    QsciScintilla::dropEvent(event);
    reportChange();
}

void EditorControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        emit rightButtonPressed(event->position().toPoint(), event->modifiers());
    QsciScintilla::mousePressEvent(event);
    reportChange();  // a middle-button paste
}

void EditorControl::mouseReleaseEvent(QMouseEvent* event) {
    QsciScintilla::mouseReleaseEvent(event);
    reportChange();
    if (event->button() == Qt::LeftButton)
        emit leftButtonReleased(event->position().toPoint(), event->modifiers());
}

}  // namespace ms
