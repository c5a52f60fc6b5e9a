#pragma once
// The pictures a page may load, and nothing else: the program's own icons and emoticons from its
// resources, cached gift icons from the data folder by number, and ANI emoticons (which browsers
// cannot read) turned into a PNG strip of their frames once per picture, when a page first asks
// for it. GUI thread only.

#include <QByteArray>
#include <QString>

#include <optional>

struct PagePicture {
    QByteArray bytes;
    QByteArray contentType;
};

struct StripInfo {
    int frames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int frameMs = 0;
};

// The page's URL of a picture the overlay shows (":/assistant/...", ":/emotions/...", a cached
// gift icon "<data folder>N.png"), relative to the page's base; empty when a page cannot have it.
QString PictureUrl(const QString& path);

// The frames of an ANI emoticon at `path` as PictureUrl serves them; nothing for another picture
// or one that cannot be read. Read from the file's header only (the frames are not decoded) and
// remembered per picture the program ships.
std::optional<StripInfo> AniStripInfo(const QString& path);

// How many ANI emoticons were turned into strips so far in this process.
int StripsMade();

// The picture at `relative` (what follows "pic/" in a page's URL); nothing when the name is not
// one PictureUrl gives out or the picture is missing.
std::optional<PagePicture> LoadPagePicture(const QByteArray& relative);
