// pictures OUTDIR: draws every picture of the program's resource tree that is ours to draw.
// The output is committed under resources/; run again after changing a drawing.

#include "tools/pictures/painting.h"
#include "xmlui/font_substitutes.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures OUTDIR   (OUTDIR is usually resources/)\n");
        return 2;
    }
    QUI::installFontSubstitutions();
    pictures::setOutputRoot(QString::fromLocal8Bit(argv[1]));
    bool ok = pictures::drawFramePictures();
    ok = pictures::drawControlPictures() && ok;
    ok = pictures::drawIconPictures() && ok;
    ok = pictures::drawLevelPictures() && ok;
    ok = pictures::drawTipPictures() && ok;
    std::printf("%d pictures written\n", pictures::savedCount());
    return ok ? 0 : 1;
}
