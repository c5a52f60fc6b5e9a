#include "xmlui/input_validator.h"

QInputValidator::QInputValidator(QObject* parent) : QIntValidator(parent) {}

QInputValidator::QInputValidator(int bottom, int top, QObject* parent)
    : QIntValidator(bottom, top, parent) {}

QValidator::State QInputValidator::validate(QString& input, int& pos) const {
    State state = QIntValidator::validate(input, pos);
    // Qt 6 lets a number above the top through as intermediate while it has no more digits than
    // the top; the number fields must refuse it as they are typed (45 is the top, 50 is refused).
    if (state == Intermediate) {
        bool ok = false;
        const qlonglong entered = input.toLongLong(&ok);
        if (ok && entered >= 0 && entered > top() && -entered < bottom()) state = Invalid;
    }
    if ((state == Acceptable || state == Intermediate) && input.startsWith(QLatin1Char('0'))) {
        return Invalid;
    }
    return state;
}
