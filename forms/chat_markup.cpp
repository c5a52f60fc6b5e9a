/*
 * Scans viewer chat text for bracket tags with plain find, so tags match only in their exact
 * spelling and case. Picture references are cut out, emoticon runs are split from the plain text
 * around them, and each emoticon run is mapped to a resource path by its marker.
 */
#include "forms/chat_markup.h"

namespace {

const std::string kImgOpen = "[img]";
const std::string kImgClose = "[/img]";
const std::string kEmtsOpen = "[emts]";
const std::string kEmtsClose = "[/emts]";

// Reads at most four characters from `from` and stops at the first non-digit, so "_sys_12ab" gives
// 12. No digits, or `from` past the end, gives 0.
int LeadingNumber(const std::string& s, std::size_t from) {
    const std::string window = s.substr(std::min(from, s.size()), 4);
    int n = 0;
    for (char c : window) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Only ASCII letters, digits and underscore pass, and an empty name fails, so a name can never
// carry a separator or a dot.
bool IsSafeName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string StripPictureRefs(std::string text) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t s = text.find(kImgOpen, from);
        if (s == std::string::npos) break;
        const std::size_t e = text.find(kImgClose, s + kImgOpen.size());
        if (e == std::string::npos) break;
        text.erase(s, e + kImgClose.size() - s);
        // Removing one reference can join two halves into a new "[img]": look again from the
        // start of the joint rather than past it.
        from = s >= kImgOpen.size() ? s - kImgOpen.size() + 1 : 0;
    }
    return text;
}

std::vector<MarkupSegment> SplitEmotionText(const std::string& text) {
    std::vector<MarkupSegment> segments;
    std::size_t p = 0;
    for (;;) {
        const std::size_t s = text.find(kEmtsOpen, p);
        if (s == std::string::npos) break;
        // Searching from the opening tag is fine because "[/emts]" cannot begin there. Text
        // between runs becomes a segment only when it is not empty.
        const std::size_t e = text.find(kEmtsClose, s);
        if (e == std::string::npos) break;
        if (s > p) segments.push_back({MarkupSegment::Text, text.substr(p, s - p)});
        segments.push_back({MarkupSegment::Emotion, text.substr(s, e + kEmtsClose.size() - s)});
        p = e + kEmtsClose.size();
    }
    // Trailing text becomes the last segment, including any unclosed "[emts]". Empty input gives
    // no segments.
    if (p < text.size()) segments.push_back({MarkupSegment::Text, text.substr(p)});
    return segments;
}

QString EmotionPath(const std::string& segment) {
    // Markers are tried in the order sys, fable, qx, so a run holding more than one uses the first
    // of these that is found.
    std::size_t at = segment.find("_sys_");
    if (at != std::string::npos)
        return QStringLiteral(":/emotions/sys/%1.gif").arg(LeadingNumber(segment, at + 5));
    if (segment.find("_fable_") != std::string::npos) {
        const std::size_t hash = segment.find('#');
        const std::size_t close = segment.find(kEmtsClose);
        // The name lies between the first '#' and the closing tag. If either is missing, or the
        // tag comes before the '#', there is no path.
        if (hash == std::string::npos || close == std::string::npos || close < hash) return {};
        const std::string name = segment.substr(hash + 1, close - hash - 1);
        if (!IsSafeName(name)) return {};
        return QStringLiteral(":/emotions/fable/%1.ani").arg(QString::fromLatin1(name.c_str()));
    }
    at = segment.find("_qx_");
    if (at != std::string::npos)
        return QStringLiteral(":/emotions/vip/%1.gif").arg(LeadingNumber(segment, at + 4));
    return {};
}
