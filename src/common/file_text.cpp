/*
 * Detects how a text file's bytes are encoded and converts them to and from UTF-8 editor text.
 * detectFileEncoding checks for a signature first, then the zero-byte pattern of UTF-16, then a
 * strict UTF-8 check, and otherwise settles on GBK. decodeFileBytes strips the signature it found
 * and passes the body to decodeBody, while decodeFileBytesAs skips detection for an encoding the
 * caller picks. encodeFileText goes the other way, adding the signature only when the FileEncoding
 * records one, and encodingName and encodingFromName map encoding and signature pairs to display
 * names and back.
 */
#include "common/file_text.h"

#include <algorithm>

#include "common/huge_pages.h"
#include "common/text_codec.h"

namespace ms {

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view kUtf8Signature = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeSignature = "\xFF\xFE";
constexpr std::string_view kUtf16BeSignature = "\xFE\xFF";

// Text mostly made of ASCII in UTF-16 has a zero byte in nearly every unit, always on the same
// side. A GBK file padded with zero bytes has them on both sides, so it is not taken for UTF-16.
bool looksLikeUtf16(std::string_view bytes, bool* bigEndian) {
    // Odd lengths, and lengths below 2, are never taken for UTF-16.
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        if (bytes[i] == '\0') ++zeroEven;
        if (bytes[i + 1] == '\0') ++zeroOdd;
    }
    const size_t units = bytes.size() / 2;
    const size_t more = std::max(zeroEven, zeroOdd), fewer = std::min(zeroEven, zeroOdd);
    // Accepted only when zeros fill more than half the units on one side and the other side has at
    // most a quarter as many. For example, 100 units with 90 odd-side zeros and 10 even-side zeros
    // pass (180 > 100, 40 ≤ 90), giving little-endian; with 30 even-side zeros, 120 > 90 rejects
    // them.
    if (more * 2 <= units || fewer * 4 > more) return false;
    *bigEndian = zeroEven > zeroOdd;
    return true;
}

// True when bytes are valid UTF-8 with at least one 3- or 4-byte sequence and no 2-byte one.
bool looksLikeUtf8(std::string_view bytes) {
    bool wide = false;
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        // Narrowing the second byte's range rejects overlong forms (after E0 and F0), surrogates
        // (after ED) and code points above U+10FFFF (after F4).
        unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            return false;  // a 2-byte sequence (or invalid): GBK
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Every continuation byte must lie inside the input; with i + extra == n, the last one
        // would be missing.
        if (i + extra >= n) return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high) return false;
        for (int k = 2; k <= extra; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        wide = true;
        i += extra + 1;
    }
    // Pure ASCII returns false here, so it falls through to GBK.
    return wide;
}

std::string decodeBody(std::string_view body, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8: {
        std::string text;
        // A UTF-8 body is copied unchanged after reserveLarge. GBK is the only case that leaves
        // the switch and goes to toUtf8.
        reserveLarge(text, body.size());
        text.assign(body);
        return text;
    }
    case TextEncoding::Utf16Le:
        return decodeUtf16(body, false);
    case TextEncoding::Utf16Be:
        return decodeUtf16(body, true);
    case TextEncoding::Gbk:
        break;
    }
    return toUtf8(body);
}

std::string_view signatureOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        return kUtf8Signature;
    case TextEncoding::Utf16Le:
        return kUtf16LeSignature;
    case TextEncoding::Utf16Be:
        return kUtf16BeSignature;
    case TextEncoding::Gbk:
        break;
    }
    // GBK has no signature, so its view is empty.
    return {};
}

}  // namespace

FileEncoding detectFileEncoding(std::string_view bytes) {
    if (startsWith(bytes, kUtf8Signature)) return {TextEncoding::Utf8, true};
    if (startsWith(bytes, kUtf16LeSignature)) return {TextEncoding::Utf16Le, true};
    if (startsWith(bytes, kUtf16BeSignature)) return {TextEncoding::Utf16Be, true};
    bool bigEndian = false;
    if (looksLikeUtf16(bytes, &bigEndian))
        return {bigEndian ? TextEncoding::Utf16Be : TextEncoding::Utf16Le, false};
    if (looksLikeUtf8(bytes)) return {TextEncoding::Utf8, false};
    // The default FileEncoding, GBK without a signature, is the answer for anything not recognised
    // above.
    return {};
}

FileText decodeFileBytes(std::string_view bytes) {
    const FileEncoding encoding = detectFileEncoding(bytes);
    std::string_view body = bytes;
    if (encoding.signature) body.remove_prefix(signatureOf(encoding.encoding).size());
    return FileText{decodeBody(body, encoding.encoding), encoding};
}

FileText decodeFileBytesAs(std::string_view bytes, TextEncoding encoding) {
    FileEncoding chosen{encoding, false};
    std::string_view body = bytes;
    const std::string_view signature = signatureOf(encoding);
    // Only that encoding's own signature is removed: a UTF-8 mark on bytes reopened as UTF-16
    // stays in the body.
    if (!signature.empty() && startsWith(bytes, signature)) {
        chosen.signature = true;
        body.remove_prefix(signature.size());
    }
    return FileText{decodeBody(body, encoding), chosen};
}

std::string encodeFileText(std::string_view utf8, FileEncoding encoding, size_t* replaced) {
    if (replaced) *replaced = 0;
    // GBK returns before any signature is added, so a GBK FileEncoding never gets a signature,
    // even if its flag is set.
    if (encoding.encoding == TextEncoding::Gbk) return toGbk(utf8, replaced);
    std::string out(encoding.signature ? signatureOf(encoding.encoding) : std::string_view{});
    switch (encoding.encoding) {
    case TextEncoding::Utf8:
        out += utf8;
        break;
    case TextEncoding::Utf16Le:
        out += encodeUtf16(utf8, false, replaced);
        break;
    case TextEncoding::Utf16Be:
        out += encodeUtf16(utf8, true, replaced);
        break;
    case TextEncoding::Gbk:
        break;
    }
    return out;
}

std::string encodingName(FileEncoding encoding) {
    std::string name;
    switch (encoding.encoding) {
    case TextEncoding::Gbk:
        return "GBK";
    case TextEncoding::Utf8:
        name = "UTF-8";
        break;
    case TextEncoding::Utf16Le:
        name = "UTF-16LE";
        break;
    case TextEncoding::Utf16Be:
        name = "UTF-16BE";
        break;
    }
    return encoding.signature ? name + " (BOM)" : name;
}

// Tries the seven valid pairs (GBK only without a signature) against encodingName, so the two
// functions stay consistent: "UTF-16BE (BOM)" gives {Utf16Be, true}.
bool encodingFromName(std::string_view name, FileEncoding& encoding) {
    for (TextEncoding e :
         {TextEncoding::Gbk, TextEncoding::Utf8, TextEncoding::Utf16Le, TextEncoding::Utf16Be})
        for (bool signature : {false, true})
            if (!(e == TextEncoding::Gbk && signature) && encodingName({e, signature}) == name) {
                encoding = {e, signature};
                return true;
            }
    return false;
}

}  // namespace ms
