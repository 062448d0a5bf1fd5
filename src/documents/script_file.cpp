#include "documents/script_file.h"

#include "common/text_codec.h"

namespace ms {

std::string decodeScriptBytes(std::string_view bytes, bool detectSignature) {
    if (detectSignature && bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        // The UTF-16 signature stays as the text's first (invisible) character, as the file has it.
        if (b0 == 0xFF && b1 == 0xFE) return utf16ToUtf8(bytes);
        if (b0 == 0xEF && b1 == 0xBB)
            return std::string(bytes.size() >= 3 ? bytes.substr(3) : std::string_view{});
    }
    return toUtf8(bytes);
}

const char* scriptEncodingName(std::string_view bytes, bool detectSignature) {
    if (detectSignature && bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) return "UTF-16LE";
        if (b0 == 0xEF && b1 == 0xBB) return "UTF-8";
    }
    return "GBK";
}

std::string withTxtSuffix(const std::string& path) {
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0) return path;
    return path + ".txt";
}

std::string unencodableQuestion(size_t count) {
    return "文档中有 " + std::to_string(count) +
           " 个字符无法用 GBK 编码保存，保存后它们将变成“?”。\r\n是否仍然保存?";
}

}  // namespace ms
