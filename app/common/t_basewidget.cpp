/*
 * Keeps the data view shared by all pages as one static value, set by init and reset, and lets
 * redrawing pages follow the main window's change signals. A redrawing page looks up the main
 * window through its parent's top-level window when it is built. A data-view change and every
 * visual change lead to redraw. connect_parent_signal checks that the parent declares the signal
 * before it connects.
 */
#include "common/t_basewidget.h"

#include "shell/t_mainwindow.h"

#include <QDebug>
#include <QMetaObject>

namespace Korvel::GUI {

namespace {
// Starting view in kilo units, unlike the struct's own default of no conversion.
T_DataViewCustomStruct kilo_view()
{
    T_DataViewCustomStruct view;
    view.val_view.e_val_view = T_DataViewCustomStructAction::C_ValView_Kilo;
    return view;
}

// Registered before main, so a record can travel in a QVariant from the first request on.
[[maybe_unused]] const int waiter_widget_type = qRegisterMetaType<T_WaiterWidget>("Korvel::GUI::T_WaiterWidget");
} // namespace

// A static initialiser, so pages built before init already see kilo units.
T_DataViewCustomStruct T_BaseWidget::data_view_stat = kilo_view();

bool connect_parent_signal(QObject* parent, const char* signal, QObject* receiver, const char* method)
{
    // SIGNAL() puts a code character before the signature.
    if (parent == nullptr || signal == nullptr || *signal == '\0' ||
        parent->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + 1).constData()) < 0)
        return false;
    // Reached only when the parent declares the signal; it still gives false when the receiver
    // lacks the method.
    return static_cast<bool>(QObject::connect(parent, signal, receiver, method));
}

T_BaseWidget::T_BaseWidget(QWidget* parent)
    : QWidget(parent)
{
}

void T_BaseWidget::init(const T_DataViewCustomStruct& data_view)
{
    // Skips self-assignment when the main window passes data_view_stat itself.
    if (&data_view != &data_view_stat)
        data_view_stat = data_view;
}

void T_BaseWidget::reset()
{
    data_view_stat = kilo_view();
}

T_RedrawWidget::T_RedrawWidget(QWidget* parent)
    : T_BaseWidget(parent)
{
    // The parent's window() is used, so a page nested deep inside the main window still connects;
    // a null parent or another top level leaves the page unconnected.
    auto* main_window = qobject_cast<T_MainWindow*>(parent ? parent->window() : nullptr);
    if (!main_window) {
        qDebug() << "Не могу получить указатель на главное окно. Не могу подключить слоты обработки события "
                    "изменения настроек меню.";
        return;
    }
    connect(main_window, &T_MainWindow::upd_settings, this, &T_RedrawWidget::upd_settings);
    connect(main_window, &T_MainWindow::upd_visual, this, &T_RedrawWidget::upd_visual);
}

void T_RedrawWidget::upd_settings(E_SettMenuActionType type)
{
    // Only a data-view change redraws; C_SettMenuAct_RFDefault, for one, is ignored.
    if (type != C_SettMenuAct_DataView)
        return;
    qDebug() << "Реагирую на изменение настроек отображения данных приложения.";
    redraw();
}

void T_RedrawWidget::upd_visual()
{
    qDebug() << "Реагирую на изменение настроек меню Вид. Объект: " << objectName();
    redraw();
}

} // namespace Korvel::GUI
