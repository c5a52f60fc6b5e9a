/*
 * Picks out which families of a fixed CJK list are installed, keeping the list's order, and
 * registers that list as substitutes for each design family name, so Qt tries them in that order
 * whenever a design family is asked for.
 */
#include "xmlui/font_substitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace QUI {

void installFontSubstitutions() {
    static const char* const kInstalled[] = {
        "WenQuanYi Micro Hei", "Noto Sans CJK SC",  "Noto Sans SC",
        "Source Han Sans SC",  "WenQuanYi Zen Hei", "Droid Sans Fallback",
    };
    const QStringList families = QFontDatabase::families();
    QStringList found;
    for (const char* name : kInstalled) {
        const QString family = QString::fromLatin1(name);
        // The match ignores case, but the list's own spelling is what gets stored.
        if (families.contains(family, Qt::CaseInsensitive)) found.append(family);
    }
    // With none installed, no substitutions are added at all.
    if (found.isEmpty()) return;
    static const char* const kDesign[] = {
        "Microsoft YaHei", "Microsoft Yahei", "微软雅黑", "SimSun", "宋体", "SimHei"};
    for (const char* name : kDesign) {
        QFont::insertSubstitutions(QString::fromUtf8(name), found);
    }
}

}  // namespace QUI
