// The hot key's key table and modifier translation, and that it stays off without X11.
#include "forms/global_hotkey.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <X11/X.h>
#include <X11/keysym.h>

class TestGlobalHotKey : public QObject {
    Q_OBJECT

private slots:
    void virtualKeysMapToKeySyms() {
        struct Case {
            int vk;
            unsigned long sym;
        };
        const Case cases[] = {
            {0x41, XK_a},
            {0x5A, XK_z},
            {0x30, XK_0},
            {0x39, XK_9},
            {0x70, XK_F1},
            {0x7B, XK_F12},
            {0x60, XK_KP_0},
            {0x6B, XK_KP_Add},
            {186, XK_semicolon},
            {187, XK_equal},
            {191, XK_slash},
            {192, XK_grave},
            {220, XK_backslash},
            {0x20, XK_space},
            {0x2E, XK_Delete},
            {0x10, 0},
            {0, 0},
            {0xFF, 0},
        };
        for (const Case& c : cases) QCOMPARE(VirtualKeyToKeySym(c.vk), c.sym);
    }

    void modifierBitsTranslate() {
        QCOMPARE(ModifiersToX11Mask(0), 0u);
        QCOMPARE(ModifiersToX11Mask(1), unsigned(ShiftMask));
        QCOMPARE(ModifiersToX11Mask(2), unsigned(ControlMask));
        QCOMPARE(ModifiersToX11Mask(4), unsigned(Mod1Mask));
        QCOMPARE(ModifiersToX11Mask(7), unsigned(ShiftMask | ControlMask | Mod1Mask));
    }

    void offWithoutAnX11Connection() {
        // The tests run offscreen: there is no connection to grab on.
        GlobalHotKey key;
        QSignalSpy spy(&key, &GlobalHotKey::activated);
        QVERIFY(!key.setHotKey(2, 0x41));
        QVERIFY(!key.isGrabbed());
        QVERIFY(!key.setHotKey(0, 0));
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TestGlobalHotKey)
#include "tst_global_hotkey.moc"
