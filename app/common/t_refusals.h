#pragma once

// The one line a page gives for a read that came back with parts the meter refused or that could not be taken:
// the objects named, grouped by why.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Korvel::GUI {

class T_Refusals {
public:
    // An object of the read (or some of its attributes) and why it is not there.
    void add(const QString& object, const QString& reason);
    bool empty() const { return by_reason.isEmpty(); }
    // The objects added, each reason's counted.
    int count() const;
    // "A, B: reason; C: other reason": the objects in the order added, each reason said once. With named_at_most,
    // a reason names that many of its objects and counts the rest ("A, B и ещё 3: reason").
    QString text(int named_at_most = -1) const;
    // The objects joined, cut after named_at_most of them as text cuts them.
    static QString listed(const QStringList& objects, int named_at_most = -1);

private:
    QVector<QPair<QString, QStringList>> by_reason;
};

} // namespace Korvel::GUI
