#pragma once
// The markup viewers' chat texts carry: picture references "[img]...[/img]" (never shown) and
// emoticons "[emts]marker[/emts]" drawn inline. Texts are UTF-8 as the server sends them.

#include <QString>

#include <string>
#include <vector>

// Removes every picture reference, from "[img]" through the next "[/img]", tags included. An
// "[img]" without a closing tag stays as it is.
std::string StripPictureRefs(std::string text);

struct MarkupSegment {
    enum Kind { Text = 0, Emotion = 1 };
    Kind kind;
    std::string text;  // Emotion: the whole run including its tags

    bool operator==(const MarkupSegment& o) const { return kind == o.kind && text == o.text; }
};

// Plain text and complete emoticon runs in order; an "[emts]" without its "[/emts]" is text.
std::vector<MarkupSegment> SplitEmotionText(const std::string& text);

// The resource of one emoticon run: ":/emotions/sys/N.gif" for "_sys_N", ":/emotions/vip/N.gif"
// for "_qx_N" (N read from the four characters after the marker, leading digits only), and
// ":/emotions/fable/NAME.ani" for "_fable_#NAME". Empty when the marker is unknown, and for a
// fable name that is not made of ASCII letters, digits and "_": the name comes from a viewer and
// must not walk the resource tree.
QString EmotionPath(const std::string& segment);
