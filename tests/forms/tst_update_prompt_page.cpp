// Which update prompt page a finished version check opens.
#include "forms/qloginform.h"

#include <QTest>

class TestUpdatePromptPage : public QObject {
    Q_OBJECT

private slots:
    void pages() {
        struct Case {
            bool newer, asked, silenced;
            int page;
        };
        const Case cases[] = {
            {true, false, false, 0},  // automatic offer
            {true, false, true, -1},  // "不再提示" for this version
            {true, true, true, 1},    // asked from the menu: the silence does not apply
            {true, true, false, 1},    {false, true, false, 2},  // asked and up to date
            {false, false, false, -1},  // automatic and up to date: nothing
        };
        for (const Case& c : cases)
            QCOMPARE(UpdatePromptPage(c.newer, c.asked, c.silenced), c.page);
    }
};

QTEST_GUILESS_MAIN(TestUpdatePromptPage)
#include "tst_update_prompt_page.moc"
