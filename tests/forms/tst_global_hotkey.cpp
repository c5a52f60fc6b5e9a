// The hot key's key table and modifier translation, and that it stays off without X11.
#include "forms/global_hotkey.h"
#include "xmlui/hotkey_line_edit.h"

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

    // Every key the settings window's editor records must be one the grab can map; otherwise
    // the stored hot key silently never fires. Walks every Qt key code the editor could see,
    // on the main keyboard and on the keypad.
    void everyKeyTheEditorRecordsCanBeGrabbed() {
        QList<int> qtKeys;
        for (int k = 0x20; k <= 0xFF; ++k) qtKeys << k;
        for (int k = 0x01000000; k <= 0x0100FFFF; ++k) qtKeys << k;  // the named keys
        int recorded = 0;
        for (const Qt::KeyboardModifiers mods :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
            for (const int key : qtKeys) {
                // Modifier keys alone only set modifier bits; the editor records no key for them.
                if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt) continue;
                const int vk = QUI::windowsVirtualKey(key, mods);
                if (vk == 0) continue;
                ++recorded;
                QVERIFY2(VirtualKeyToKeySym(vk) != 0,
                         qPrintable(QStringLiteral("Qt key 0x%1%2 -> virtual key %3")
                                        .arg(key, 0, 16)
                                        .arg(mods ? QStringLiteral(" (keypad)") : QString())
                                        .arg(vk)));
            }
        }
        QVERIFY(recorded > 0);  // the walk reached the editor's table at all
    }

    // Keys the grab cannot use are refused at the editor: nothing is stored and the field says so.
    void editorRefusesKeysTheGrabCannotUse() {
        struct Case {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            quint16 storedKey;
            const char* shown;
        };
        const Case cases[] = {
            {Qt::Key_CapsLock, Qt::ControlModifier, 0, "无"},
            {Qt::Key_NumLock, Qt::ControlModifier, 0, "无"},
            {Qt::Key_Super_L, Qt::ControlModifier, 91, "Ctrl+Win"},
            {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 109, "Ctrl+小键盘-"},
        };
        for (const Case& c : cases) {
            QUI::QHotKeyLineEdit editor;
            editor.setHotKey(2, 65);
            QTest::keyPress(&editor, c.key, c.mods);
            QTest::keyRelease(&editor, c.key, c.mods);
            QCOMPARE(editor.hotKey().second, c.storedKey);
            if (c.storedKey == 0) QCOMPARE(editor.hotKey().first, quint16(0));
            QCOMPARE(editor.text(), QString::fromUtf8(c.shown));
        }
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
