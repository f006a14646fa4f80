#pragma once

// The one line a push page gives for a read that came back with parts the meter refused or that could not be
// taken: the objects named, grouped by why.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Korvel::GUI {

class T_PushRefusals {
public:
    // An object of the read (or some of its attributes) and why it is not there.
    void add(const QString& object, const QString& reason);
    bool empty() const { return by_reason.isEmpty(); }
    // "A, B: reason; C: other reason": the objects in the order added, each reason said once.
    QString text() const;

private:
    QVector<QPair<QString, QStringList>> by_reason;
};

} // namespace Korvel::GUI
