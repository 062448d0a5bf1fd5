#pragma once
// Find, go to line and replace on the code editor's text. All searches run forward from the
// caret to the end of the document, with no whole-word rule; none wraps around. Find takes case
// into account only when asked (the server does not); replace always does. Texts are UTF-8; an empty search
// text finds nothing and changes nothing.
#include <string>

#include "editing/text_buffer.h"

namespace ms {

inline constexpr const char* kNotFoundMessage = "未找到";
inline constexpr const char* kEmptyReplaceMessage = "欲替换内容不能为空";
inline constexpr const char* kReplaceQuestion =
    "是否从当前位置进行所有可能的替换?\r\n点击是进行全部替换 \r\n点击否只进行一次替换\r\n不替换请点取消";

// The line number a find-box text asks for: full-width forms narrowed, then a leading decimal
// integer ("25", "２５", "12abc"); 0 or less means the text is to be searched instead.
int requestedLine(const std::string& utf8);

enum class FindOutcome { Nothing, WentToLine, Found, NotFound };

// A positive number scrolls so that line n (1-based) is the first visible line, caret unmoved;
// other text is searched from the caret and the match selected (caret at its end) and scrolled
// to the top of the view. Empty text does nothing. Without matchCase ASCII letters match either case.
FindOutcome findOrGoToLine(TextBuffer& buffer, const std::string& utf8, bool matchCase = true);

// Replaces every occurrence after the caret; each search starts after the text just put in, so
// a replacement containing the searched text never loops. Returns the count.
int replaceAllFromCaret(TextBuffer& buffer, const std::string& find, const std::string& with);

// Replaces the first occurrence after the caret; false (nothing changed) when there is none.
bool replaceOnceFromCaret(TextBuffer& buffer, const std::string& find, const std::string& with);

// "替换完华!\r\n总共替换" + count + "次".
std::string replaceAllReport(int count);

}  // namespace ms
