#pragma once
// The login window's error bubble ("请输入有效QX号"), shown over its input page when the typed
// number is not an account. The login window places, shows and hides it.

#include "xmlui/layout_widget.h"

class QTipForm : public QLayoutWidget {
    Q_OBJECT

public:
    explicit QTipForm(QWidget* parent = nullptr);
};
