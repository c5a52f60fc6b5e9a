#pragma once
// QInputValidator: an integer validator that also refuses any text with a leading zero ("0"
// itself included) and any number above the top. An empty text stays intermediate.

#include <QIntValidator>

class QInputValidator : public QIntValidator {
    Q_OBJECT

public:
    explicit QInputValidator(QObject* parent = nullptr);
    QInputValidator(int bottom, int top, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
};
