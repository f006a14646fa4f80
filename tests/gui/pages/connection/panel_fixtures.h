#pragma once

#include <QComboBox>
#include <QString>

#include <gtest/gtest.h>

namespace gui_test {

// A child of a panel's form by its object name; a missing one fails the test.
template <class T>
T* named_child(const QObject* parent, const QString& name)
{
    auto* widget = parent->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
}

// As a user's choice in a list: the entry becomes current, then the list reports the pick.
inline void pick(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

} // namespace gui_test
