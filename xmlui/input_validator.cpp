#include "xmlui/input_validator.h"

QInputValidator::QInputValidator(QObject* parent) : QIntValidator(parent) {}

QInputValidator::QInputValidator(int bottom, int top, QObject* parent)
    : QIntValidator(bottom, top, parent) {}

QValidator::State QInputValidator::validate(QString& input, int& pos) const {
    const State state = QIntValidator::validate(input, pos);
    if ((state == Acceptable || state == Intermediate) && input.startsWith(QLatin1Char('0'))) {
        return Invalid;
    }
    return state;
}
