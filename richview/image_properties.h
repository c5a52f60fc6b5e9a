#pragma once
// User properties that the rich view adds to the formats of its document.

#include <QTextFormat>

enum RichTextProperty {
    // Image format: the file the picture was loaded from (text).
    ImageFilePath = QTextFormat::UserProperty + 1,
    // Image format: the picture's frames come from the view's animation pool (boolean).
    Animated = QTextFormat::UserProperty + 3,
    // Block format: the paragraph holds at least one animated picture (integer 1). Shares its
    // number with Animated; the two live on different kinds of format.
    HasAnimation = QTextFormat::UserProperty + 3,
    // Image format: text of the hover tip shown while the pointer rests on the picture.
    HoverTip = QTextFormat::UserProperty + 5,
};
